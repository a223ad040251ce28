#include "competitions/pistol/pistol.h"

#include "competitions/pistol/FramePistolenKonfiguration.h"
#include "competitions/pistol/FramePistolenStamm.h"
#include "core/mainwindow/FrameRegistry.h"

void RegisterPistol() {
    RegisterFrame(QStringLiteral("PistolenKonfiguration"), [] { return new TfrmFramePistolenKonfiguration; });
    RegisterFrame(QStringLiteral("PistolenBewerbe"), [] { return new TfrmFramePistolenBewerbe; });
    RegisterFrame(QStringLiteral("PistolenKlassen"), [] { return new TfrmFramePistolenKlassen; });
    RegisterFrame(QStringLiteral("PistolenRunden"), [] { return new TfrmFramePistolenRunden; });
}
