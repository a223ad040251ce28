#include "competitions/league/league.h"

#include "competitions/league/FrameRundenDrucken.h"
#include "competitions/league/FrameRundenKlassen.h"
#include "competitions/league/FrameRundenKonfiguration.h"
#include "competitions/league/FrameRundenMannschaft.h"
#include "competitions/league/FrameRundenRunden.h"
#include "competitions/league/FrameRundenTeilnehmer.h"
#include "core/mainwindow/FrameRegistry.h"

void RegisterLeague() {
    RegisterFrame(QStringLiteral("RundenKonfiguration"), [] { return new TfrmFrameRundenKonfiguration; });
    RegisterFrame(QStringLiteral("RundenKlassen"), [] { return new TfrmFrameRundenKlassen; });
    RegisterFrame(QStringLiteral("RundenRunden"), [] { return new TfrmFrameRundenRunden; });
    RegisterFrame(QStringLiteral("RundenSchuetzen"), [] { return new TfrmFrameRundenTeilnehmer; });
    RegisterFrame(QStringLiteral("RundenMannschaft"), [] { return new TfrmFrameRundenMannschaft; });
    RegisterFrame(QStringLiteral("RundenDrucken"), [] { return new TfrmFrameRundenDrucken; });
}
