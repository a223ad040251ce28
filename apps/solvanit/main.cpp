// Solvanit, the shot display: replays the targets the display server sends.
#include "core/widgets/Application.h"
#include "displays/TClient.h"
#include "displays/displays.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Solvanit");
    RegisterDisplays();
    displays::TClient window;
    app.OnOrderlyEnd = [&window] {
        window.hide();
        QApplication::quit();
    };
    window.showMaximized();
    if (app.EndRequested()) return 0;
    return app.exec();
}
