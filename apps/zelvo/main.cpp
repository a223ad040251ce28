// Zelvo, the competition program: the application and its one main window.
#include "competitions/championship/championship.h"
#include "competitions/league/league.h"
#include "competitions/festival/festival.h"
#include "competitions/pistol/pistol.h"
#include "core/core.h"
#include "core/widgets/Application.h"
#include "core/mainwindow/Main.h"
#include "exchange/UpdateReplace.h"
#include "exchange/exchange.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "scoring/scoring.h"

#include <cstdio>

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Zelvo");
    RegisterCore();
    RegisterScoring();
    RegisterChampionship();
    RegisterLeague();
    RegisterFestival();
    RegisterPistol();
    RegisterExchange();
    // An online update killed while it put its files in place is completed
    // (or undone) before anything of the installation is used.
    QString failure;
    const bool finished =
        exchange::finishUnfinishedUpdate(platform::programDir(), [&](const QString& text, int severity) {
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
            if (severity == exchange::Fehler) failure = text;
        });
    if (!finished) platform::showError(failure);
    TfrmMain window;
    app.OnOrderlyEnd = [&window] { window.OrderlyEnd(); };
    window.show();
    if (app.EndRequested()) return 0;
    return app.exec();
}
