/*
 * Connects the shared location dialog to the settings record marpel::cfg_rec, which is loaded anew
 * each time the program shows the window.
 */
#include "utilities/harnock/TMain.h"

#include "marpel/config.h"
#include "platform/Messages.h"

#include <QLineEdit>

namespace harnock {

TMain::TMain(QWidget* parent)
    : TOrtDialog({QStringLiteral("Main"), QStringLiteral("Database:"), {QStringLiteral("All files (*)")}, 0},
                 parent) {
    setObjectName(QStringLiteral("Main"));
}

void TMain::FormShow() {
    marpel::LoadConfig();
    EditSERVER->setText(marpel::cfg_rec.server);
    FilenameEditDATABASE->setText(marpel::cfg_rec.database);
}

void TMain::Save() {
    // Only these two fields change before the record is stored. If storing fails, they keep the
    // new values in memory, and the window closes after the message.
    marpel::cfg_rec.server = EditSERVER->text();
    marpel::cfg_rec.database = FilenameEditDATABASE->text();
    if (!marpel::SaveConfig())
        platform::showError(QStringLiteral("Die Einstellungen konnten nicht gespeichert werden!"));
}

} // namespace harnock
