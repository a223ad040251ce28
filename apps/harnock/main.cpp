// Harnock: sets where the quick evaluation program finds its database.
#include "core/widgets/Application.h"
#include "utilities/harnock/TMain.h"
#include "utilities/utilities.h"

int main(int argc, char** argv) {
    TZelvoApplication app(argc, argv, "Harnock");
    RegisterUtilities();
    QApplication::setStyle(QStringLiteral("Fusion"));
    harnock::TMain window;
    window.show();
    return app.EndRequested() ? 0 : app.exec();
}
