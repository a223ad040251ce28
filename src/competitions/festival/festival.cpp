#include "competitions/festival/festival.h"

#include "competitions/festival/FrameFestBewerbe.h"
#include "competitions/festival/FrameFestKlassen.h"
#include "competitions/festival/FrameFestKonfiguration.h"
#include "competitions/festival/FrameFestMannschaft.h"
#include "competitions/festival/FrameFestTeilnehmer.h"
#include "core/mainwindow/FrameRegistry.h"

void RegisterFestival() {
    RegisterFrame(QStringLiteral("FestKonfiguration"), [] { return new TfrmFrameFestKonfiguration; });
    RegisterFrame(QStringLiteral("FestBewerbe"), [] { return new TfrmFrameFestBewerbe; });
    RegisterFrame(QStringLiteral("FestKlassen"), [] { return new TfrmFrameFestKlassen; });
    RegisterFrame(QStringLiteral("FestMannschaft"), [] { return new TfrmFrameFestMannschaft; });
    RegisterFrame(QStringLiteral("FestTeilnehmer"), [] { return new TfrmFrameFestTeilnehmer; });
}
