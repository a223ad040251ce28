/*
 * Builds the surroundings that transfer tests run in and gives them short ways to fill both ends.
 * SetUp extends the base fixture with a writable template copy, from which transferFile makes a
 * filled file at a path of the test's choosing. Rows for the main database go in through row and
 * bewerb, while files are reached over separate connections from openFile. Tests can then compare
 * contents as text with rows, or as raw bytes with digest.
 */
#pragma once
// The exchange tests' database: the list fixture's data module and
// settings, a program folder of the test with the build's transfer-file
// template in it, and helpers that fill competitions and read transfer files.
#include "CoreFixture.h"
#include "TestDatabase.h"

#include "exchange/BewerbExport.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QDate>
#include <QFile>
#include <QList>
#include <QStringList>

class ExchangeDb : public ListDb {
protected:
    // The base runs first because the program folder is made under its dir. The ASSERT lines end
    // this method at the first failure, so the settings after them are then not made.
    void SetUp() override {
        ListDb::SetUp();
        programDir = dir.filePath("programm");
        ASSERT_TRUE(QDir().mkpath(programDir));
        platform::setProgramDirForTesting(programDir);
        templateFile = programDir + "/ZELVOEXPORT.FDB";
        ASSERT_TRUE(QFile::copy(ZELVO_EXPORT_DB, templateFile));
        // QFile::copy carries the source's permissions over, so a read-only build template would
        // give a copy that can't be written.
        QFile::setPermissions(templateFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        setInstallation(platform::installation::TransferPassword, "plovendar");
    }
    void TearDown() override {
        platform::setProgramDirForTesting({});
        ListDb::TearDown();
    }

    void row(const QString& table, const QVariantMap& values) {
        testsupport::insertRow(conn(), table, values);
    }
    // The date follows the id, which keeps competitions distinct and in id order by date: id 7
    // without a name becomes "Bewerb 7" on 2020-01-08 at 9:00.
    void bewerb(int id, int art, const QString& name = {}) {
        row("BEWERB", {{"BEWERB_ID", id},
                       {"BEW_ART_ID", art},
                       {"BEZEICHNUNG", name.isEmpty() ? QString("Bewerb %1").arg(id) : name},
                       {"DATUM_VON", QDateTime(QDate(2020, 1, 1).addDays(id), QTime(9, 0))}});
        // The row went in through the connection, not through TBewerb, so the open dataset has to
        // be refreshed before select can count on finding it.
        DM1->TBewerb.Refresh();
    }
    // A missing id is a fatal failure, but it ends only this helper; the calling test body runs
    // on.
    void select(int id) { ASSERT_TRUE(DM1->TBewerb.Locate("BEWERB_ID", id)); }

    // A connection of its own on a transfer file (or any local file).
    std::unique_ptr<data::Connection> openFile(const QString& file) {
        data::ConnectionParams p;
        p.file = file;
        p.mainDatabase = false;
        auto c = std::make_unique<data::Connection>(p);
        c->open();
        return c;
    }
    struct TransferShooter {
        int schuetzenId;
        QString zuname, vorname;
        QDate born;
    };
    // A transfer file of the championship "Kreismeisterschaft" (competition
    // 7, class 40, club 30) with these shooters as its participants 1, 2, …
    void transferFile(const QString& path, const QList<TransferShooter>& shooters) {
        // CopyTemplate reports success as an empty text; anything else is its message and stops
        // the filling here.
        ASSERT_EQ(bewerbexport::CopyTemplate(templateFile, path), "");
        auto c = openFile(path);
        testsupport::insertRow(*c, "BEWERB",
                               {{"BEWERB_ID", 7},
                                {"BEW_ART_ID", 1},
                                {"BEZEICHNUNG", "Kreismeisterschaft"},
                                {"BEWERB_ORIG", 7},
                                {"LAND_ORIG", "01.02.2020 10:00:00"},
                                {"BEZIRK_ORIG", "PC-A"},
                                {"FINALE", "F"},
                                {"SCHUSS_BILD", "N"},
                                {"MANNSCHAFTSWERTUNG", "S"}});
        testsupport::insertRow(*c, "KLASSEN",
                               {{"KLASSEN_ID", 40}, {"BEZEICHNUNG", "Schützenklasse"}, {"UIT", "F"}});
        testsupport::insertRow(*c, "VEREINE", {{"VEREIN_ID", 30}, {"BEZEICHNUNG", "SV Musterdorf"}});
        testsupport::insertRow(
            *c, "TURNIERKLASSEN",
            {{"BEWERB_ID", 7}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 40}, {"MIT_ZUSCHLAG", "F"}});
        // Counted up before use, so shooters 501 and 502 become participants 1 and 2, with the
        // same value as SCHUETZEN_NR. An empty list leaves a competition without participants.
        int nr = 0;
        for (const TransferShooter& s : shooters) {
            ++nr;
            testsupport::insertRow(*c, "SCHUETZEN",
                                   {{"SCHUETZEN_ID", s.schuetzenId},
                                    {"ZUNAME", s.zuname},
                                    {"VORNAME", s.vorname},
                                    {"GEB_DATUM", QDateTime(s.born, QTime())},
                                    {"VEREIN_ID", 30},
                                    {"STATUS", "A"}});
            testsupport::insertRow(*c, "TEILNEHMER",
                                   {{"BEWERB_ID", 7},
                                    {"TEILNEHMER_ID", nr},
                                    {"SCHUETZEN_ID", s.schuetzenId},
                                    {"SCHUETZEN_NR", nr},
                                    {"TURNIERKLASSEN_ID", 1},
                                    {"VEREIN_ID", 30}});
        }
    }
    // Every row of the query, each as its values joined by "|", sorted.
    static QStringList rows(data::Connection& c, const QString& sql, const QVariantMap& params = {}) {
        auto q = data::Dataset::query(c, sql, params);
        q->Open();
        QStringList out;
        for (q->First(); !q->Eof(); q->Next()) {
            QStringList values;
            // A null shows as "<null>" to stay distinct from an empty text: the values 2 and null
            // give "2|<null>".
            for (int i = 0; i < q->FieldCount(); ++i)
                values << (q->Fields(i).IsNull() ? QStringLiteral("<null>") : q->Fields(i).AsString());
            out << values.join('|');
        }
        // Sorting makes comparisons independent of the fetch order, so an ORDER BY in the query
        // has no effect on the result. The order is that of text: "10" comes before "2".
        out.sort();
        return out;
    }
    // Returns the whole content rather than a hash, so equal results mean identical bytes. A file
    // that can't be opened gives an empty array.
    static QByteArray digest(const QString& file) {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString programDir;
    QString templateFile;
};
