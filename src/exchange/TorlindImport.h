#pragma once
// The competitions of a Torlind database (the older club program's
// Firebird file, only read) taken over into the main database: the list of
// its competitions of kinds we support that KONVERT_BEWERB does not record
// yet, and the import of the chosen ones with their classes, teams,
// participants, members, results, finals, festival data and honour shots.
//
// The file is outside input: opened as a file of one program with its
// database triggers off, and checked before anything is read (every table
// and column the import reads must be there). Torlind keys become our keys;
// the competition row, the members, and the classes, clubs and places made
// by name go through the data module, every other row is a bound insert
// (texts cut to our columns). Import runs inside the caller's transaction and
// throws on any failure.
#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

#include <functional>
#include <memory>

class TDM1;

namespace data {
class Connection;
}

class TTorlindImport {
public:
    using Status = std::function<void(const QString&)>;
    TTorlindImport(TDM1& dm, Status status);
    ~TTorlindImport();

    // Opens the file; empty on success, else the German reason (the file
    // is closed again then).
    QString Open(const QString& path);
    void Close();
    bool IsOpen() const;

    struct Bewerb {
        int nr = 0;
        QString bezeichnung;
        QDate von, bis;
        QString bewerbsart;
    };
    // Kinds 1, 3, 6, 7, 10 and 12 by WETTBEWERBS_NR, without those in KONVERT_BEWERB.
    QList<Bewerb> Bewerbe();

    // One competition; false when it is not taken (already converted, or its
    // kind is not offered here: the box's text goes to Hinweise).
    bool Importieren(int wettbewerbsNr);
    // Why competitions were not taken, for the boxes the caller shows once
    // the import's transaction is done: shown while it runs they would keep
    // the member register's lock and the rows taken so far from every other
    // station for as long as they stay open.
    struct Hinweis {
        bool fehler;
        QString text;
    };
    QList<Hinweis> Hinweise;
    void HinweiseZeigen();

    // Empty when the open file may be read, else the German refusal.
    static QString CheckFile(data::Connection& file);

    // A Torlind file (of competitions or of members) opened by the rules
    // above, checked for the tables and columns given: empty on success,
    // else the German refusal ("Die Datei ist keine gültige
    // Torlind-Datenbank: " + what is missing, or the engine's reason), the
    // file closed again.
    static QString OpenFile(data::Connection& file, const QString& path,
                            const QList<QPair<QString, QStringList>>& tables);
    static QString CheckTables(data::Connection& file, const QList<QPair<QString, QStringList>>& tables);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
