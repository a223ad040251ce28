#include "utilities/utilities.h"

#include "core/datamodule/db_config.h"
#include "platform/Messages.h"

void RegisterUtilities() {
    // The utilities place nothing in core's registries: each makes its one
    // window in main. The call stays the programs' single entry into the
    // library, as every subsystem has one.
}

bool CreateDbConfig() {
    delete DbConfig;
    DbConfig = new TDbConfig;
    if (DbConfig->ReadAtStart()) return true;
    platform::showError(QStringLiteral("Fehler beim Öffnen der DB-Konfiguration!"));
    return false;
}

bool FreeDbConfig() {
    if (!DbConfig) return true;
    const bool written = DbConfig->WriteConfig();
    delete DbConfig; // writes the same values once more; the result above counts
    DbConfig = nullptr;
    if (written) return true;
    platform::showError(QStringLiteral("Fehler beim Schreiben der DB-Konfiguration!"));
    return false;
}
