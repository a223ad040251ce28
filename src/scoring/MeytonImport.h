#pragma once
// Import of results from the Meyton scoring system's database ("SSMDB2" on a
// MySQL or MariaDB server, read only) into the open competition, for the
// championship, the league (and three-position competition) and the festival.
//
// The connection goes through Qt's QMYSQL driver with host, port, user,
// password and protocol of the settings; the password is read only to
// connect and shows up in no text. Every query binds its values. A start
// list belongs to the competition by its converted name (BewerbOhneUmlaute).
//
// Championship and league: the targets of the discipline shown go into the
// result row of the target chosen in QUnterbewerb (the championship, a round,
// or an honour target), all in one transaction: an error rolls every target
// back and is shown with the target it happened on. Festival: every discipline of the start list
// in one transaction, each into the sub-competition or honour target of its
// name; a series is added once per Meyton target (key "M/<ScheibenID>"); any
// error rolls the whole run back. No import writes hand corrections
// (HANDEINGABE rows), whether a result row is new or imported again.
#include "scoring/DisagXml.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

class TDM1;
namespace data {
class Dataset;
}

class TMeytonImport {
public:
    using Status = std::function<void(const QString&)>;
    using Art = disagxml::Art;

    struct Startliste {
        QString name;
        QVariant id;
    };
    // One target of a start list: the twelve columns the dialog shows.
    struct Scheibe {
        QVariantList werte; // ScheibenID, StartNr, Nachname, Vorname, Klasse, Verein, Rangliste,
                            // Trefferzahl, TotalRing, TotalRing01, BesterTeiler01, Zeitstempel
        qint64 scheibenId() const { return werte.value(0).toLongLong(); }
        int startNr() const { return werte.value(1).toInt(); }
        QString nachname() const { return werte.value(2).toString(); }
        QString vorname() const { return werte.value(3).toString(); }
    };
    static const QStringList& ScheibenSpalten();

    TMeytonImport(TDM1& dm, Art art, Status status = {});
    ~TMeytonImport();
    TMeytonImport(const TMeytonImport&) = delete;
    TMeytonImport& operator=(const TMeytonImport&) = delete;

    Art art() const { return art_; }

    // Connects with the settings; empty on success, else the driver's message.
    QString OpenDB();
    void CloseDB();
    bool Connected() const;

    // The competition's targets (TYP, UNTERBEWERB_ID, BEZEICHNUNG, ZEHNTEL,
    // SCHUSS_PRO_SERIE), "U" rows first, then by name.
    data::Dataset& QUnterbewerb() { return *ziele_; }
    void ZieleOeffnen();

    // The name the competition's start lists carry on the Meyton side.
    static QString StartlistenName(const QString& bewerb);
    QList<Startliste> Startlisten();
    QStringList Disziplinen(const QVariant& startlistenId);
    QList<Scheibe> Scheiben(const QVariant& startlistenId, const QString& disziplin);

    // Championship and league: the targets into the current QUnterbewerb row.
    void Importieren(const QList<Scheibe>& scheiben);
    // Festival: every discipline of the start list.
    void ImportiereFest(const QVariant& startlistenId);
    // The closing message of an import; clears fehler.
    void Abschluss();

    bool fehler = false;

private:
    // One hit of a target as the import uses it.
    struct Treffer {
        int nr = 0; // Treffer
        int x = 0;
        int y = 0;
        int ring01 = 0;
        int teiler01 = 0;
    };
    void walk(const QList<Scheibe>& scheiben);
    // The hits of all the targets, each target's in the order of their
    // numbers, read in few queries instead of one per target.
    void leseAlleTreffer(const QList<Scheibe>& scheiben);
    const QVector<Treffer>& trefferVon(qint64 scheibenId) const;
    void leseTreffer(qint64 scheibenId, int teilnehmerId);
    void ehrenschuss(qint64 scheibenId, int teilnehmerId);
    void festserie(qint64 scheibenId, int teilnehmerId);
    void ergebnis(qint64 scheibenId, int teilnehmerId);
    void useDatabase();
    void status(const QString& line) {
        if (status_) status_(line);
    }

    TDM1& dm_;
    Art art_;
    Status status_;
    std::unique_ptr<data::Dataset> ziele_;
    QString connection_;
    QHash<qint64, QVector<Treffer>> treffer_;
};
