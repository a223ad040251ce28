#include "competitions/league/league.h"

#include "competitions/league/FrameRundenKlassen.h"
#include "competitions/league/FrameRundenKonfiguration.h"
#include "competitions/league/FrameRundenRunden.h"
#include "core/mainwindow/FrameRegistry.h"

void RegisterLeague() {
    RegisterFrame(QStringLiteral("RundenKonfiguration"), [] { return new TfrmFrameRundenKonfiguration; });
    RegisterFrame(QStringLiteral("RundenKlassen"), [] { return new TfrmFrameRundenKlassen; });
    RegisterFrame(QStringLiteral("RundenRunden"), [] { return new TfrmFrameRundenRunden; });
}
