// Zelvo, the competition program: the application and its one main window.
#include "competitions/championship/championship.h"
#include "competitions/league/league.h"
#include "competitions/festival/festival.h"
#include "competitions/pistol/pistol.h"
#include "core/core.h"
#include "core/widgets/Application.h"
#include "core/mainwindow/Main.h"
#include "exchange/exchange.h"
#include "scoring/scoring.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Zelvo");
    RegisterCore();
    RegisterScoring();
    RegisterChampionship();
    RegisterLeague();
    RegisterFestival();
    RegisterPistol();
    RegisterExchange();
    TfrmMain window;
    app.OnOrderlyEnd = [&window] { window.OrderlyEnd(); };
    window.show();
    if (app.EndRequested()) return 0;
    return app.exec();
}
