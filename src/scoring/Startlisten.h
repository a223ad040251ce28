#pragma once
// Start lists of the open competition for the networked scoring systems: a
// CSV file per competition in the folder the system reads, named after the
// competition (upper case, no umlauts, "/" and "\" as "-", at most 35
// characters) with ".csv".
//
// A file is written anew through a temporary file that replaces the old one
// only when complete (an interrupted write keeps the previous list), as UTF-8
// with a byte-order mark and CR LF after every line. Field texts cannot break
// the peers' formats: in Disag fields ";", CR and LF become a blank, in the
// Meyton name double quotes and line breaks are dropped; well-formed data is
// written unchanged.
//
// The Disag list holds only the participants whose shooter number is above
// the competition's DISAG_EXPORT; after writing it, DISAG_EXPORT becomes the
// competition's highest shooter number. The Meyton list holds every row of
// the data module's participant dataset in its current order.
#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>

class TDM1;

namespace startlisten {

// CheckPath(folder) + BewerbOhneUmlaute(bezeichnung) + ".csv".
QString Dateiname(const QString& folder, const QString& bezeichnung);
// A folder is set and exists.
bool OrdnerVorhanden(const QString& folder);
// Replaces the file with the lines; throws std::runtime_error with a German
// message when it cannot be written (the old file stays).
void Schreiben(const QString& path, const QStringList& lines);
// Deletes the regular files ending in ".csv" directly in the folder (not
// below it, not folders or links of such a name); nothing for an empty
// folder text. The number deleted.
int CsvDateienLoeschen(const QString& folder);

struct DisagTeilnehmer {
    QString vorname, zuname;
    QDate gebDatum; // invalid: none
    QString verein;
    int schuetzenNr = 0;
    QString geschlecht, strasse, plz, ort;
};
// vorname;zuname;birth year (1899 without);club;number;sex;street;post code;town
QString DisagZeile(const DisagTeilnehmer& t);
QString MeytonKopf();
QString MeytonZeile(int schuetzenNr, const QString& zuname, const QString& vorname, int schuetzenId);

// The two exports of the open competition (the data module's current
// BEWERB row). Status lines go to status; messages are shown through the
// platform's message functions.
class TStartlistenExport {
public:
    using Status = std::function<void(const QString&)>;
    TStartlistenExport(TDM1& dm, Status status) : dm_(dm), status_(std::move(status)) {}

    // False when nothing was written (no folder, nobody new).
    bool Disag(const QString& folder);
    bool Meyton(const QString& folder);

private:
    void status(const QString& line) {
        if (status_) status_(line);
    }
    TDM1& dm_;
    Status status_;
};

} // namespace startlisten
