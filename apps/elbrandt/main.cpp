// Elbrandt: sets where the competition programs find their database.
#include "core/widgets/Application.h"
#include "utilities/elbrandt/TfrmMain.h"
#include "utilities/utilities.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Elbrandt");
    RegisterUtilities();
    CreateDbConfig();
    int result = 0;
    {
        elbrandt::TfrmMain window;
        window.show();
        if (!app.EndRequested()) result = app.exec();
    }
    FreeDbConfig();
    return result;
}
