#pragma once
// The import of a transfer file (BewerbExport.h) into the main database:
// the master data its rows point to matched by name and completed, then the
// competition inserted as a new one or, when a copy with the same identity
// (BEWERB_ORIG, BEW_ART_ID, LAND_ORIG, BEZIRK_ORIG) exists, merged into it.
//
// The file is outside input. It is attached with its database triggers off
// and checked before anything is read: it must hold no procedures,
// functions, packages or triggers, and every table and column the import
// reads must be there with a type that fits ours. Rows are read through our
// own column lists (names from our schema) and joins, never the file's views,
// and written by bound statements past the data module's rules, keys as in
// the file; master data, members and the competition row go through the
// data module's datasets, whose rules give keys and follow-up rows.
//
// DoImport runs inside the caller's transaction and throws on any failure
// (the German refusal of a file, the engine's error, or data::Abort after
// the box for a file without competition); the caller rolls back.
#include <QString>

#include <functional>

class QProgressBar;
class TDM1;

namespace data {
class Connection;
}

class TBewerbImport {
public:
    using Status = std::function<void(const QString&)>;
    // The local copy's sub-competition to update (kinds 6 and 13): its
    // UNTERBEWERB_ID, 0 for none; the copy is the current row of TBewerb.
    using Chooser = std::function<int()>;

    TBewerbImport(TDM1& dm, Status status, Chooser chooser, QProgressBar* progress = nullptr);
    ~TBewerbImport();

    void DoImport(const QString& fileName);

    // The imported competition's name and local id (after DoImport).
    QString bewerb_bezeichnung;
    int bewerbId = 0;
    // Told the competition's name as soon as it is known.
    std::function<void(const QString&)> OnName;

    // Empty when the open file may be read, else the German refusal.
    static QString CheckFile(data::Connection& file, data::Connection& main);

private:
    struct Impl;
    Impl* d;
};
