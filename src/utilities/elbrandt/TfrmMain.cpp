/*
 * Connects the shared location dialog to the global DbConfig. FormShow copies server and file into
 * the fields, and Save hands both back to DbConfig together.
 */
#include "utilities/elbrandt/TfrmMain.h"

#include "core/datamodule/db_config.h"
#include "core/tools/ToolUnit.h"

#include <QLineEdit>

namespace elbrandt {

namespace {
const char* const kCaption = "Zelvo DB Manager";
}

// The 1 preselects the second filter, the Firebird one.
TfrmMain::TfrmMain(QWidget* parent)
    : TOrtDialog({QString::fromLatin1(kCaption),
                  QStringLiteral("Datenbank:"),
                  {QStringLiteral("All files (*)"), QStringLiteral("Firebird Database (*.fdb)"),
                   QStringLiteral("Interbase Database (*.gdb)")},
                  1},
                 parent) {
    setObjectName(QStringLiteral("frmMain"));
}

void TfrmMain::FormShow() {
    // Without a DbConfig the fields stay as they are and Save does nothing; the title is still
    // extended by the result of GetPCName.
    if (DbConfig) {
        EditSERVER->setText(DbConfig->GetServerName());
        FilenameEditDATABASE->setText(DbConfig->GetDatabaseFileName());
    }
    setWindowTitle(QString::fromLatin1(kCaption) + QStringLiteral(" - ") + GetPCName());
}

void TfrmMain::Save() {
    if (DbConfig) DbConfig->SetDatabaseName(EditSERVER->text(), FilenameEditDATABASE->text());
}

} // namespace elbrandt
