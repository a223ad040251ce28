#pragma once
// The quick evaluation program's settings: one record, mirrored in the
// current user's settings store under "Software\Marpel". Every value is kept
// as text (integers in decimal, the boolean "0"/"1"); a number that is
// missing or no number reads as its default. LoadConfig fills the defaults
// of the database and the logo, SaveConfig writes all nine values back, so
// replaced defaults are stored too. No widgets here: the database-location
// dialog uses the same two routines.
#include <QString>

namespace marpel {

struct TCfgRec {
    QString logo;
    QString verein;
    int typ = 0;
    int port = 0;
    bool vorschau = true;
    int winkel_band = 90;
    QString database;
    QString server;
    int rueckgabe = 0;
};

// The settings of this run (read at load and again as the program says).
extern TCfgRec cfg_rec;

void LoadConfig();
// False when the store could not be written.
bool SaveConfig();

// The key of the settings store.
inline constexpr const char* kConfigKey = "Software\\Marpel";
// The default database: under the shared documents folder when the system
// has one, else "daten/marpel.fdb" in the program folder.
QString DefaultDatabase();
// The program folder's "Marpel-128.ico".
QString DefaultLogo();

} // namespace marpel
