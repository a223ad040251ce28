// Zelvo, the competition program: the application and its one main window.
#include "competitions/championship/championship.h"
#include "core/Main.h"
#include "scoring/scoring.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvo");
    QApplication::setApplicationDisplayName("Zelvo");
    RegisterScoring();
    RegisterChampionship();
    TfrmMain window;
    window.show();
    return app.exec();
}
