// Brumlet, the member anonymiser: renames the member register of the
// competition database that the location settings name.
#include "core/widgets/Application.h"
#include "utilities/brumlet/TfrmMain.h"
#include "utilities/utilities.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Brumlet");
    RegisterUtilities();
    CreateDbConfig();
    int result = 0;
    {
        brumlet::TfrmMain window;
        window.show();
        if (!app.EndRequested()) result = app.exec();
    }
    FreeDbConfig();
    return result;
}
