// Rovendal, the report display: pages through the printed lists that Zelvo
// stored and the display server announces.
#include "core/datamodule/db_config.h"
#include "core/widgets/Application.h"
#include "displays/displays.h"
#include "displays/rovendal/RovendalDM.h"
#include "displays/rovendal/TfrmMain.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Rovendal");
    RegisterDisplays();
    DbConfig = new TDbConfig;
    int result = 0;
    {
        rovendal::TfrmMain window;
        rovendal::DM1 = new rovendal::TDM1;
        app.OnOrderlyEnd = [&window] { window.close(); };
        window.showMaximized();
        if (!app.EndRequested()) result = app.exec();
        delete rovendal::DM1;
        rovendal::DM1 = nullptr;
    }
    delete DbConfig; // writes the location back
    DbConfig = nullptr;
    return result;
}
