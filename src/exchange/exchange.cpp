#include "exchange/exchange.h"

#include "exchange/BewerbExportieren.h"
#include "exchange/BewerbImportieren.h"
#include "exchange/Torlind_Bewerbe_Import.h"

void RegisterExchange() {
    RegisterBewerbExportieren();
    RegisterBewerbImportieren();
    RegisterTorlindBewerbeImport();
}
