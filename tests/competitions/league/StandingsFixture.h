/*
 * Builds a small competition straight through SQL and row inserts, so that tests of standings and
 * reports start from known table contents. SetUp stores two clubs; a test then calls bewerb,
 * followed by the classes, participants, rounds and results it needs, which are tied to
 * competition 1. The writers go past the datasets of the data module, so the competition record
 * has to be read again and located after each direct change. What the code under test produced is
 * read back by SQL or from the exported file.
 */
#pragma once
// A league (or three-position) competition on a fresh list database: a club,
// classes, participants, rounds and stored round results written directly,
// and helpers that read the work tables back.
#include "CoreFixture.h"

#include "data/Query.h"
#include "report/PreviewDialog.h"

#include <QFile>

class StandingsDb : public ListDb {
protected:
    // Club 1 has to exist because teilnehmer writes it unless told otherwise; club 2 is there for
    // tests that need a second one.
    void SetUp() override {
        ListDb::SetUp();
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tell')");
        conn().execute("insert into vereine (verein_id, bezeichnung) values (2, 'SG Adler')");
    }

    // Competition 1 of the given kind, current in the data module.
    void bewerb(int art = 6, const QVariantMap& werte = {}) {
        QVariantMap v{{"BEWERB_ID", 1},
                      {"BEZEICHNUNG", "Rundenwettkampf"},
                      {"BEW_ART_ID", art},
                      {"DATUM_VON", QDateTime(QDate(2024, 3, 1), QTime())},
                      {"DATUM_BIS", QDateTime(QDate(2024, 3, 2), QTime())},
                      {"FINALE", "F"},
                      {"FINALE2013", "F"},
                      {"WERTUNGSART", "A"},
                      {"ANZAHL_BESTE_SERIEN", 0},
                      {"MANN_EINTEILUNG", 1},
                      {"MANN_ANZAHL_GEWERTET", 3},
                      {"MANN_ANZAHL_WERTUNGSART", 2},
                      {"SCHUSS_BILD", "F"},
                      {"MANNSCHAFTSWERTUNG", "N"},
                      {"PUNKTEWERTUNG", "N"},
                      {"ZUSCHLAG_EINZELWERTUNG", "T"},
                      {"ZUSCHLAG_MANNSCHAFTSWERTUNG", "T"},
                      {"STREICHER", 0},
                      {"STREICHER_MANNSCHAFT", 0},
                      {"SCHNITT_BEI_RUNDEN", "T"},
                      {"SCHNITT_RUNDEN", "A"},
                      {"FAKTOR_PISTOLE", 2.9}};
        // Assigning by key both replaces a default and adds a column: passing SCHNITT_BEI_RUNDEN
        // "F" changes that one value. Keys must be upper case like the defaults, since a
        // lower-case key would become a second entry for the same column.
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(conn(), "BEWERB", v);
        aktuell();
    }
    // The column name is joined into the statement because a name cannot be bound; the value is.
    void setBewerb(const QString& column, const QVariant& value) {
        conn().execute("update bewerb set " + column + " = :V where bewerb_id = 1", {{"V", value}});
        aktuell();
    }
    // The rows are written past TBewerb, so it is refreshed first and then put on competition 1,
    // the record the report forms receive in Setup.
    void aktuell() {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // Class id with its master class (named "Herren" + id) and the given shots.
    void klasse(int id, int schuss = 40, const QVariantMap& werte = {}) {
        // Matching on the key lets a master class be written again without a duplicate. The offset
        // keeps the two class ids apart: klasse(1) uses master class 101, "Herren1".
        conn().execute(
            "update or insert into klassen (klassen_id, bezeichnung) values (:ID, :N) matching (klassen_id)",
            {{"ID", 100 + id}, {"N", QString("Herren%1").arg(id)}});
        QVariantMap v{{"BEWERB_ID", 1},        {"TURNIERKLASSEN_ID", id}, {"KLASSEN_ID", 100 + id},
                      {"DISZIPLIN", "LG"},     {"SCHUSS", schuss},        {"SCHUSS_PRO_SCHEIBE", 1},
                      {"SCHEIBEN_TYPE_ID", 3}, {"FINALE", "F"},           {"ANZAHL_IM_FINALE", 0},
                      {"ZEHNTEL", "F"},        {"TEILERWERTUNG", "T"},    {"ZUSCHLAG", 0},
                      {"ZUSCHLAG_ART", "F"},   {"SORTIERUNG", id},        {"BAND", 1},
                      {"SERIENGROESSE", 10}};
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(conn(), "TURNIERKLASSEN", v);
    }
    // Participant id = shooter id = shooter number.
    void teilnehmer(int id, int klassenId, const QString& zuname = {}, const QString& vorname = "Anna",
                    int verein = 1) {
        // Default names are padded to three digits, so id 7 becomes "Schuetze007" and sorting by
        // name equals sorting by id up to 999.
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, :V, :G, :VE, 'A')",
                       {{"ID", id},
                        {"Z", zuname.isEmpty() ? QString("Schuetze%1").arg(id, 3, 10, QChar('0')) : zuname},
                        {"V", vorname},
                        {"VE", verein},
                        {"G", QDateTime(QDate(1970, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, scheibe_von, scheibe_bis, finale) "
                       "values (1, :ID, :ID, :ID, :K, :VE, 1, 1, 'F')",
                       {{"ID", id}, {"K", klassenId}, {"VE", verein}});
    }
    void runde(int id, const QString& name = {}) {
        testsupport::insertRow(conn(), "UNTERBEWERB",
                               {{"BEWERB_ID", 1},
                                {"UNTERBEWERB_ID", id},
                                {"BEZEICHNUNG", name.isEmpty() ? QString("Runde %1").arg(id) : name},
                                {"DATUM_VON", QDateTime(QDate(2024, 3, 1), QTime())},
                                {"DATUM_BIS", QDateTime(QDate(2024, 3, 2), QTime())}});
    }
    // A stored round result; further columns (SUMME1.., ANZ10.., R1..) by name.
    void ergebnis(int runde, int teilnehmer, double summe60, const QVariantMap& werte = {}) {
        // SUMME40 repeats summe60 unless werte names it.
        QVariantMap v{{"BEWERB_ID", 1},     {"UNTERBEWERB_ID", runde}, {"TEILNEHMER_ID", teilnehmer},
                      {"SUMME60", summe60}, {"SUMME40", summe60},      {"ANZ_IZ", 0}};
        for (auto it = werte.begin(); it != werte.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(conn(), "DURCHGANG2", v);
    }
    void row(const QString& table, const QVariantMap& v) { testsupport::insertRow(conn(), table, v); }

    QVariant value(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p); }
    // Collects the first column in the order the database returns it, so a test that compares
    // sequences needs an "order by" in its statement.
    QList<int> ids(const QString& sql) {
        data::Query q(conn(), sql);
        q.exec();
        QList<int> out;
        while (q.next())
            out.append(q.value(0).toInt());
        return out;
    }
    // An unreadable file gives an empty list, so callers check the number of lines before
    // indexing. Splitting at the line feed leaves an empty last element after a final line break.
    QList<QByteArray> csv(const QString& name) {
        QFile f(dir.filePath("export/" + name));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().split('\n');
    }
    // Has to be called before the preview opens, because the modal dialog holds up the caller
    // until it is closed.
    void closePreview() {
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    }
};
