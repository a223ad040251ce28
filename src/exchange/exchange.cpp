/*
 * Connects the exchange dialogs and the updater to the program. The dialogs are registered at
 * once; for the updater only a factory is stored, and a new TTamsorn is made each time it is
 * called.
 */
#include "exchange/exchange.h"

#include "exchange/BewerbExportieren.h"
#include "exchange/BewerbImportieren.h"
#include "exchange/StammdatenExport.h"
#include "exchange/StammdatenImport.h"
#include "exchange/StammdatenLoeschen.h"
#include "exchange/TamsornTools.h"
#include "exchange/Torlind_Bewerbe_Import.h"

#include "core/mainwindow/Main.h"

void RegisterExchange() {
    RegisterBewerbExportieren();
    RegisterBewerbImportieren();
    RegisterTorlindBewerbeImport();
    RegisterStammdatenImport();
    RegisterStammdatenExport();
    RegisterStammdatenLoeschen();
    // The check at exit talks to the maker's servers.
    TfrmMain::UpdaterFactory = [] { return std::make_unique<exchange::TTamsorn>(); };
}
