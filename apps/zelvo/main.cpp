// Zelvo, the competition program: the application and its one main window.
#include "core/Main.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Zelvo");
    QApplication::setApplicationDisplayName("Zelvo");
    TfrmMain window;
    window.show();
    return app.exec();
}
