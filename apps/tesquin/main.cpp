// Tesquin, the update installer: started by hand in an unpacked update
// package, it installs the package into the installation of this computer.
#include "core/widgets/Application.h"
#include "installer/Tesquin.h"
#include "installer/installer.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Tesquin");
    app.setApplicationDisplayName(QStringLiteral("Tesquin"));
    RegisterInstaller();
    int result = 0;
    {
        tesquin::TfrmMain window; // holds the database location for its lifetime
        app.OnOrderlyEnd = [&window] { window.CloseWhenDone(); };
        window.show();
        if (!app.EndRequested()) result = app.exec();
    }
    return result;
}
