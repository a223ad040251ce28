/*
 * Hands the launchers a factory for each league frame and for the round-combining dialog, stored
 * under a string key. Nothing is built at registration: each lambda creates a new widget when it
 * is called, the frames without a parent, the dialog with the owner it is given.
 */
#include "competitions/league/league.h"

#include "competitions/league/FrameRundenAuswerten.h"
#include "competitions/league/FrameRundenDrucken.h"
#include "competitions/league/FrameRundenKlassen.h"
#include "competitions/league/FrameRundenKonfiguration.h"
#include "competitions/league/FrameRundenMannschaft.h"
#include "competitions/league/FrameRundenRunden.h"
#include "competitions/league/FrameRundenTeilnehmer.h"
#include "competitions/league/KombinierenRunde.h"
#include "competitions/league/RundenAuswerten.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/widgets/dialoge.h"

void RegisterLeague() {
    RegisterFrame(QStringLiteral("RundenAuswerten"), [] { return new TfrmFrameRundenAuswerten; });
    RegisterFrame(QStringLiteral("RundenKonfiguration"), [] { return new TfrmFrameRundenKonfiguration; });
    RegisterFrame(QStringLiteral("RundenKlassen"), [] { return new TfrmFrameRundenKlassen; });
    RegisterFrame(QStringLiteral("RundenRunden"), [] { return new TfrmFrameRundenRunden; });
    // The key differs from the class name here; lookups go by the key, so it can't be changed to
    // match on its own.
    RegisterFrame(QStringLiteral("RundenSchuetzen"), [] { return new TfrmFrameRundenTeilnehmer; });
    RegisterFrame(QStringLiteral("RundenMannschaft"), [] { return new TfrmFrameRundenMannschaft; });
    RegisterFrame(QStringLiteral("RundenDrucken"), [] { return new TfrmFrameRundenDrucken; });
    // The round dialog's tool button for kind 6.
    RegisterDialog(QString::fromLatin1(kKombinierenRundeDialog), [](QWidget* owner, const QVariantList& args) {
        // The parameters are set before the dialog is returned, so the launcher receives it ready
        // to show.
        auto* dlg = new TfrmKombinierenRunde(owner);
        dlg->SetParam(args);
        return dlg;
    });
}
