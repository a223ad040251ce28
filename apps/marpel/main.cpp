// Marpel, the quick evaluation program: one shooter's series on its own
// small database, its main window and data module.
#include "marpel/Main.h"
#include "core/widgets/Application.h"
#include "marpel/config.h"
#include "marpel/dm.h"
#include "marpel/marpel.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Marpel");
    app.setApplicationDisplayName(QStringLiteral("Marpel"));
    RegisterMarpel();
    marpel::LoadConfig();
    marpel::TfrmMain window;
    marpel::DM1 = new marpel::TDM1();
    // A signal ends the program as the window's "Ende" would, without the question.
    app.OnOrderlyEnd = [&window] { window.OrderlyEnd(); };
    window.show();
    int rc = 0;
    if (!app.EndRequested()) rc = app.exec();
    delete marpel::DM1;
    marpel::DM1 = nullptr;
    return rc;
}
