// The competition import: insert and merge by the competition's identity,
// the master data matched by name, the rows of every kind's tables, and the
// files that are refused or fail, each leaving the database as it was.
#include "ExchangeFixture.h"
#include "OtherStation.h"

#include "data/Schema.h"
#include "data/Script.h"
#include "exchange/BewerbExport.h"
#include "exchange/BewerbImportieren.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using platform::MessageKind;

// Fixture for tests that build a transfer file and import it. newFile() copies the empty template,
// competition(), people() and put() fill it, import() drives the real dialog, and n() and rows()
// read what was stored. The ids in a file are fixed, while the database may assign its own, so
// tests look rows up by the competition's id here or by name.
class BewerbImport : public ExchangeDb {
protected:
    // A fresh transfer file from the build's template, open for filling.
    QString newFile(const QString& name = "transfer.FDB") {
        // A file of that name is removed first, so the result is an empty template and never a
        // file with rows from an earlier call.
        const QString f = dir.filePath(name);
        QFile::remove(f);
        // CopyTemplate reports by text; an empty result is what the test takes as success.
        EXPECT_TRUE(bewerbexport::CopyTemplate(templateFile, f).isEmpty());
        return f;
    }
    // Takes the connection as a parameter, so the same helpers can fill a transfer file or this
    // station's own database.
    void put(data::Connection& c, const QString& table, const QVariantMap& v) {
        testsupport::insertRow(c, table, v);
    }
    // A competition with its identity, one class, one club, members and participants.
    void competition(data::Connection& c, int id, int art, int orig = 0,
                     const QString& name = "Kreismeisterschaft") {
        // BEWERB_ORIG, LAND_ORIG and BEZIRK_ORIG carry the identity. With orig left at 0 the
        // competition is its own original: id 7 gets BEWERB_ORIG 7. Given id 3 and orig 1, the row
        // is a copy of competition 1. The other two identity values are constant, so files built
        // here differ only by number.
        put(c, "BEWERB",
            {{"BEWERB_ID", id},
             {"BEW_ART_ID", art},
             {"BEZEICHNUNG", name},
             {"BEWERB_ORIG", orig ? orig : id},
             {"LAND_ORIG", "01.02.2020 10:00:00"},
             {"BEZIRK_ORIG", "PC-A"},
             {"FAKTOR_PISTOLE", 2.75},
             {"FINALE", "F"},
             {"SCHUSS_BILD", "N"},
             {"MANNSCHAFTSWERTUNG", "S"}});
    }
    void people(data::Connection& c, int bewerbId, int n = 2) {
        // The ids of class, club and members are fixed numbers, so this is meant to be called once
        // for each file or database.
        put(c, "KLASSEN", {{"KLASSEN_ID", 40}, {"BEZEICHNUNG", "Schützenklasse"}, {"UIT", "F"}});
        put(c, "VEREINE", {{"VEREIN_ID", 30}, {"BEZEICHNUNG", "SV Musterdorf"}});
        put(c, "TURNIERKLASSEN",
            {{"BEWERB_ID", bewerbId},
             {"TURNIERKLASSEN_ID", 1},
             {"KLASSEN_ID", 40},
             {"MIT_ZUSCHLAG", "F"},
             {"TEILERWERTUNG", "T"}});
        // i is also the day of birth in January 1970, so n must not exceed 31. Member 2 becomes
        // "Schütze2 Max", born 02.01.1970, which a test below waits for as a status line.
        for (int i = 1; i <= n; ++i) {
            put(c, "SCHUETZEN",
                {{"SCHUETZEN_ID", 100 + i},
                 {"ZUNAME", QString("Schütze%1").arg(i)},
                 {"VORNAME", "Max"},
                 {"GEB_DATUM", QDateTime(QDate(1970, 1, i), QTime())},
                 {"VEREIN_ID", 30},
                 {"STATUS", "A"}});
            put(c, "TEILNEHMER",
                {{"BEWERB_ID", bewerbId},
                 {"TEILNEHMER_ID", i},
                 {"SCHUETZEN_ID", 100 + i},
                 {"SCHUETZEN_NR", i},
                 {"TURNIERKLASSEN_ID", 1},
                 {"VEREIN_ID", 30}});
        }
    }
    // Runs the dialog on the file; sub: the answer of the sub-competition
    // choice; before: what the test sets up on the dialog before the start.
    std::unique_ptr<TfrmBewerbImportieren>
    import(const QString& f, int sub = 0, const std::function<void(TfrmBewerbImportieren&)>& before = {}) {
        // The dialog is returned after the run, so the caller can still look at its result, its
        // buttons and its status list.
        auto d = std::make_unique<TfrmBewerbImportieren>();
        d->FormShow();
        // Replaces the question for the sub-competition, so no choice window opens and waits for
        // input. The argument is ignored and the answer is fixed for the whole run.
        d->GetUnterbewerb = [sub](int) { return sub; };
        d->EditPFAD->setText(f);
        // Runs after the path is set and before the import starts, so signals connected here see
        // the first step as well.
        if (before) before(*d);
        d->BitBtnIMPORTClick();
        return d;
    }
    // The value is read as an integer, so a null comes back as 0. Fractions have to be scaled in
    // the SQL, as the test of the pistol factor does.
    int n(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toInt(); }
    QStringList lines(TfrmBewerbImportieren& d) {
        QStringList out;
        for (int i = 0; i < d.ListBoxSTATUS->count(); ++i)
            out << d.ListBoxSTATUS->item(i)->text();
        return out;
    }
};

TEST_F(BewerbImport, InsertsThenUpdatesTheSameCompetition) {
    const QString f = newFile();
    {
        // The block closes the test's own connection to the file before the dialog opens it. The
        // same pattern is used wherever a file is filled.
        auto c = openFile(f);
        competition(*c, 7, 1);
        people(*c, 7);
        for (int e : {1, 2})
            put(*c, "EHRENBEWERB",
                {{"BEWERB_ID", 7}, {"EHRENBEWERB_ID", e}, {"BEZEICHNUNG", QString("Scheibe %1").arg(e)}});
        for (int t : {1, 2})
            put(*c, "DURCHGANG", {{"BEWERB_ID", 7}, {"TEILNEHMER_ID", t}, {"SUMME60", 500 + t}});
    }
    platform::ScriptedMessages msgs;
    auto d = import(f);
    // If the import fails, the status list is printed, which names the step that was reached.
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."})
        << lines(*d).join("\n").toStdString();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    ASSERT_EQ(n("select count(*) from bewerb"), 1);
    // The competition may have another id here than the 7 in the file, so the following queries
    // use the id found and not the number from the file.
    const int id = n("select bewerb_id from bewerb");
    EXPECT_EQ(n("select bewerb_orig from bewerb"), 7);
    EXPECT_EQ(rows(conn(), "select bezeichnung from ehrenbewerb where bewerb_id = :B", {{"B", id}}),
              (QStringList{"Scheibe 1", "Scheibe 2"}));
    EXPECT_EQ(n("select count(*) from teilnehmer where bewerb_id = :B", {{"B", id}}), 2);
    EXPECT_EQ(n("select count(*) from durchgang where bewerb_id = :B", {{"B", id}}), 2);
    EXPECT_EQ(n("select count(*) from schuetzen"), 2);
    // The test put no EREIGNIS row into the file, so this one is made by the import itself.
    EXPECT_EQ(n("select count(*) from ereignis where bewerb_id = :B", {{"B", id}}), 1);

    {
        auto c = openFile(f);
        // For the second run participant 2 and the result disappear from the file, and the
        // remaining result changes from 501 to 555.
        c->execute("delete from durchgang where teilnehmer_id = 2");
        c->execute("delete from teilnehmer where teilnehmer_id = 2");
        c->execute("update durchgang set summe60 = 555");
    }
    msgs.clear();
    import(f);
    EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
    EXPECT_EQ(n("select count(*) from bewerb"), 1);
    // Results are replaced: only 1|555 is left, and 2|502 from the first run is gone.
    // Participants, checked next, are merged, so number 2 stays although the file no longer has
    // it.
    EXPECT_EQ(rows(conn(), "select teilnehmer_id, summe60 from durchgang"), QStringList{"1|555"})
        << "emptied first";
    EXPECT_EQ(n("select count(*) from teilnehmer"), 2) << "a participant deleted in the source stays";
    // The members were found again by the second run; otherwise their number would have grown.
    EXPECT_EQ(n("select count(*) from schuetzen"), 2);
}

// This station imports through the test server (when one runs) while another
// station works on the same database.
class BewerbImportZweiStationen : public BewerbImport {
protected:
    // GoogleTest runs the constructor before SetUp(), so the flag is in place by the time the
    // fixture is set up.
    BewerbImportZweiStationen() { ueberServer = true; }
    // The file f of a competition with three participants and their
    // results, imported once: the competition's id here.
    int importedOnce(const QString& f) {
        {
            // Three participants, because the tests let the import work on an early one while the
            // other station touches number 3, whose turn is still to come.
            auto c = openFile(f);
            competition(*c, 7, 1);
            people(*c, 7, 3);
            for (int t : {1, 2, 3})
                put(*c, "DURCHGANG", {{"BEWERB_ID", 7}, {"TEILNEHMER_ID", t}, {"SUMME60", 500 + t}});
        }
        platform::ScriptedMessages msgs;
        import(f);
        EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
        // Only one competition exists at this point, so the query needs no condition.
        return n("select bewerb_id from bewerb");
    }
};

TEST_F(BewerbImportZweiStationen, AParticipantDeletedElsewhereDuringTheParticipantsStepIsImported) {
    const QString f = newFile();
    const int id = importedOnce(f);
    platform::ScriptedMessages msgs;
    auto andere = andereStation();
    // Once the step has read the participants it holds and written the first
    // (participant 1), the other station deletes participant 3.
    bool deleted = false;
    // import() returns the dialog only after the run, but the callback needs it during the run.
    // watch() fills this pointer before the start.
    const TfrmBewerbImportieren* dialog = nullptr;
    // Hooked to the progress bar. The signal is handled at once, between two rows of the import,
    // so the moment of the interference is exact and needs no timing or second thread.
    auto deleteThird = [&](int written) {
        const int lines = dialog->ListBoxSTATUS->count();
        // Three conditions pick the moment: not done yet, exactly one row written, and the
        // participants' step as the last status line. Without the last one an earlier step
        // reaching progress 1 would trigger it. The test for zero lines comes before item(lines -
        // 1), which would otherwise be asked for line -1.
        if (deleted || written != 1 || lines == 0 ||
            dialog->ListBoxSTATUS->item(lines - 1)->text() != "Teilnehmer kopieren ...")
            return;
        andere->execute("delete from teilnehmer where bewerb_id = :B and teilnehmer_id = 3", {{"B", id}});
        deleted = true;
    };
    auto watch = [&](TfrmBewerbImportieren& d) {
        dialog = &d;
        QObject::connect(d.ProgressBar, &QProgressBar::valueChanged, deleteThird);
    };
    msgs.clear();
    import(f, 0, watch);
    // Proves that the interference took place. If the status text changed, the callback would
    // never act and the checks below would pass without testing anything.
    ASSERT_TRUE(deleted);
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
    // Read through the other station's connection, which shows what was really committed.
    // Participant 3, deleted during the step, must be back with its number.
    EXPECT_EQ(
        rows(*andere, "select teilnehmer_id, schuetzen_nr from teilnehmer where bewerb_id = :B", {{"B", id}}),
        (QStringList{"1|1", "2|2", "3|3"}));
    EXPECT_EQ(rows(*andere, "select teilnehmer_id, summe60 from durchgang where bewerb_id = :B", {{"B", id}}),
              (QStringList{"1|501", "2|502", "3|503"}));
}

// Another station writes rows that a repeated import of a competition is
// about to write, once the status line of their step shows: the import ends
// with every row of the file stored; rows held past the lock time-out stop
// it with the German message alone (no "serious error", no engine words),
// nothing of it written, and a rerun finishes.
TEST_F(BewerbImportZweiStationen, AnotherStationsWriteDuringAStepOfTheImport) {
    using testsupport::Meanwhile;
    // Each entry names a status line and a row of participant 3 that the step has yet to write.
    // For the first two the lock message names the competition. In the third the line of member 2
    // is the signal and member 3 is the row held, so the message names that person.
    const struct {
        const char* path;
        const char* line; // the status line at which the other station writes
        const char *change, *remove, *who;
    } paths[] = {
        {"the writer's upsert", "Teilnehmer kopieren ...",
         "update teilnehmer set schuetzen_nr = 33 where bewerb_id = :B and teilnehmer_id = 3",
         "delete from teilnehmer where bewerb_id = :B and teilnehmer_id = 3", "Kreismeisterschaft"},
        {"the step's delete", "Schussdaten ...",
         "update durchgang set summe60 = 1 where bewerb_id = :B and teilnehmer_id = 3",
         "delete from durchgang where bewerb_id = :B and teilnehmer_id = 3", "Kreismeisterschaft"},
        {"the member writer", "Schütze2 Max 02.01.1970",
         "update schuetzen set tel_privat = 'fremd' where zuname = 'Schütze3'",
         "delete from schuetzen where zuname = 'Schütze3'", "Schütze3 Max"},
    };
    const QString f = newFile();
    const int id = importedOnce(f);
    platform::ScriptedMessages msgs;
    // Left joins keep a participant's line even if its result or member is lost. The loss then
    // shows as <null> in the comparison instead of a line that is silently absent.
    const QString storedSql = "select t.teilnehmer_id, t.schuetzen_nr, d.summe60, s.zuname, s.tel_privat from "
                              "teilnehmer t left join durchgang d on d.bewerb_id = t.bewerb_id and "
                              "d.teilnehmer_id = t.teilnehmer_id left join schuetzen s on s.schuetzen_id = "
                              "t.schuetzen_id where t.bewerb_id = :B";
    // The file holds no private phone number, so <null> also means that the 'fremd' written by the
    // other station has been overwritten by the import.
    const QStringList file{"1|1|501|Schütze1|<null>", "2|2|502|Schütze2|<null>", "3|3|503|Schütze3|<null>"};
    ASSERT_EQ(rows(conn(), storedSql, {{"B", id}}), file);
    // Shortens the wait for a locked row, so the case that runs into the time-out ends soon.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& p : paths) {
        // Every path is combined with every kind of interference. This works in one database
        // because each round has to end with the same stored rows it began with.
        for (const Meanwhile what : testsupport::kEveryMeanwhile) {
            SCOPED_TRACE(std::string(p.path) + ": " + testsupport::describe(what));
            testsupport::OtherStation other(andereStation());
            bool taken = false;
            auto watch = [&](TfrmBewerbImportieren& d) {
                // The status line is added before the step does its work, and the signal is
                // handled at once. The other station thus writes just before the import reaches
                // the row. The dialog is the context object, so the connection ends with it.
                QObject::connect(d.ListBoxSTATUS->model(), &QAbstractItemModel::rowsInserted, &d,
                                 [&, list = d.ListBoxSTATUS](const QModelIndex&, int first) {
                                     // "taken" limits it to the first matching line. The new line
                                     // is read by its index, because the signal carries only
                                     // positions.
                                     if (taken || list->item(first)->text() != QString::fromUtf8(p.line)) return;
                                     taken = true;
                                     // Both statements are handed over, and the kind of
                                     // interference decides what is done with them.
                                     other.meanwhile(what, {p.change}, {p.remove}, {{"B", id}});
                                 });
            };
            msgs.clear();
            import(f, 0, watch);
            // Ends the other station's part before the checks and, after a time-out, before the
            // import is run again.
            other.finish();
            ASSERT_TRUE(taken);
            // Only here may the import fail. One box is expected, so the general error text of
            // other failures must not appear. For the other kinds the success text is checked
            // right away.
            if (what == Meanwhile::HoldsPastTimeOut) {
                EXPECT_EQ(msgs.texts(), QStringList{QString("Die Daten von %1 werden gerade an einer anderen "
                                                            "Station geändert; es wurde nichts geändert. Bitte "
                                                            "versuchen Sie es gleich noch einmal.")
                                                        .arg(QString::fromUtf8(p.who))});
                // These are also the rows from before the run, so equality shows that the steps
                // already done were rolled back too.
                EXPECT_EQ(rows(conn(), storedSql, {{"B", id}}), file) << "nothing of the import is stored";
                msgs.clear();
                import(f);
            }
            // Reached by every kind: directly after a run that got through, or after the rerun
            // that follows a time-out.
            EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
            EXPECT_EQ(rows(conn(), storedSql, {{"B", id}}), file);
        }
    }
}

// Another station stores a key of a table without primary key during the
// step that imports that table and commits while the import waits for it:
// the key is stored once, with the file's values.
TEST_F(BewerbImportZweiStationen, AKeyAnotherStationStoresDuringTheStepIsStoredOnce) {
    // The last column of each entry is the value that differs between the stations, such as RANG
    // or MANNSCHAFT_ID. The columns before it identify the row or are constant.
    const struct {
        int art;
        const char *table, *step, *columns, *values; // values: %1 competition, %2 participant, %3 the value
    } cases[] = {
        {10, "FESTTEILNEHMERKLASSEN", "Klassenzuordnung kopieren ...",
         "BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, FESTKLASSEN_ID, IST_KOMBINIERT, RANG", "%1, 1, %2, 1, 'F', %3"},
        {13, "PISTOLEN_TEILNEHMER_BEWERB", "Klassenzuordnung kopieren ...",
         "BEWERB_ID, PISTOLENBEWERB_ID, TEILNEHMER_ID, PISTOLENKLASSEN_ID", "%1, 1, %2, %3"},
        {13, "PISTOLENMANNSCHAFTTEILNEHMER", "Mannschaftenszuordnung kopieren ...",
         "BEWERB_ID, PISTOLENBEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, MANNSCHAFT_ID", "%1, 1, 1, %2, %3"},
        {1, "EHRENERGEBNIS", "Ehrenbewerbergebnisse kopieren ...",
         "BEWERB_ID, EHRENBEWERB_ID, TEILNEHMER_ID, RANG", "%1, 1, %2, %3"},
    };
    testsupport::OtherStation other(andereStation());
    int fileId = 20;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        // The numbers run from 21 to 24. With its own number each file has its own identity, so
        // each case starts as a new competition in the shared database.
        ++fileId;
        // Section -1 is the last name in the list, for example RANG for the first entry. It is the
        // column read at the end.
        const QString value = QString(k.columns).section(", ", -1);
        // Fills the value pattern first and then the statement. For the first case insert(21, 1,
        // 11) ends in "values (21, 1, 1, 1, 'F', 11)". The same function serves the file and the
        // database, with the competition's id from the respective side.
        auto insert = [&](int bewerb, int teilnehmer, int v) {
            return QString("insert into %1 (%2) values (%3)")
                .arg(k.table, k.columns, QString(k.values).arg(bewerb).arg(teilnehmer).arg(v));
        };
        const QString f = newFile(QString("%1-%2.FDB").arg(k.table).arg(&k - cases));
        {
            auto c = openFile(f);
            competition(*c, fileId, k.art);
            people(*c, fileId, 3);
            // Round 1 has to exist in the file, because the import is answered with
            // sub-competition 1.
            put(*c, "UNTERBEWERB", {{"BEWERB_ID", fileId}, {"UNTERBEWERB_ID", 1}, {"BEZEICHNUNG", "Runde 1"}});
            for (int t : {1, 2})
                c->execute(insert(fileId, t, 10 + t));
        }
        platform::ScriptedMessages msgs;
        import(f, 1);
        ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
        // Found by the original's number, since competitions of earlier cases are still in the
        // database.
        const int id = n("select bewerb_id from bewerb where bewerb_orig = :O", {{"O", fileId}});
        // Added only after the first import, so the key of participant 3 is in the file but not
        // yet in the database when the second import begins.
        openFile(f)->execute(insert(fileId, 3, 13));
        // Once the step has written its first row, the other station stores
        // the key of the file's third row and commits a moment later.
        bool stored = false;
        const TfrmBewerbImportieren* dialog = nullptr;
        // Reacts after the first row of the step. By then the import has passed the point where it
        // could have seen the key before starting to write.
        auto storeThird = [&](int written) {
            const int lines = dialog->ListBoxSTATUS->count();
            if (stored || written != 1 || lines == 0 || dialog->ListBoxSTATUS->item(lines - 1)->text() != k.step)
                return;
            // Stores the same key with 99, while the file has 13. The two values tell later whose
            // row survived.
            other.takeAndCommit({insert(id, 3, 99)});
            stored = true;
        };
        msgs.clear();
        import(f, 1, [&](TfrmBewerbImportieren& d) {
            dialog = &d;
            QObject::connect(d.ProgressBar, &QProgressBar::valueChanged, storeThird);
        });
        // The callback depends on the step's text and on progress 1; without this check a run that
        // never met the other station would pass.
        ASSERT_TRUE(stored) << "the step wrote no row";
        other.finish();
        EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
        // Exactly three lines, and 3|13 and not 3|99: the key is there once and the file's value
        // has replaced the other station's.
        EXPECT_EQ(rows(other.connection(),
                       QString("select teilnehmer_id, %1 from %2 where bewerb_id = :B").arg(value, k.table),
                       {{"B", id}}),
                  (QStringList{"1|11", "2|12", "3|13"}));
    }
}

// A file from a database that stored a key of a table without primary key
// twice (before those keys were unique) imports as a new competition with
// each key once: also a festival entry in two classes of one sub-competition
// and a member of two teams of one.
TEST_F(BewerbImport, AKeyTheFileHoldsTwiceIsStoredOnce) {
    // The last value is the part that differs between the two rows of one key. The second entry
    // puts it in FESTKLASSEN_ID, so the same participant stands in two classes, and the team
    // entries put it in MANNSCHAFT_ID.
    const struct {
        int art;
        const char *table, *columns, *values; // values: %1 participant, %2 the value
    } cases[] = {
        {10, "FESTTEILNEHMERKLASSEN",
         "BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, FESTKLASSEN_ID, IST_KOMBINIERT, RANG",
         "7, 1, %1, 1, 'F', %2"},
        {10, "FESTTEILNEHMERKLASSEN",
         "BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, FESTKLASSEN_ID, IST_KOMBINIERT", "7, 1, %1, %2, 'F'"},
        {10, "FESTMANNSCHAFTTEILNEHMER", "BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, MANNSCHAFT_ID",
         "7, 1, %1, %2"},
        {13, "PISTOLEN_TEILNEHMER_BEWERB", "BEWERB_ID, PISTOLENBEWERB_ID, TEILNEHMER_ID, PISTOLENKLASSEN_ID",
         "7, 1, %1, %2"},
        {13, "PISTOLENMANNSCHAFTTEILNEHMER",
         "BEWERB_ID, PISTOLENBEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, MANNSCHAFT_ID", "7, 1, 1, %1, %2"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.table);
        // The index of the case is part of the name, because FESTTEILNEHMERKLASSEN occurs twice
        // and would otherwise use the same file name.
        const QString f = newFile(QString("%1-%2.FDB").arg(k.table).arg(&k - cases));
        {
            auto c = openFile(f);
            // The file comes from the current template, whose unique constraint would reject the
            // second row. Dropping it gives the file the form in which such duplicates could be
            // stored.
            data::runScript(*c, QString("ALTER TABLE %1 DROP CONSTRAINT UQ_%1;").arg(k.table));
            competition(*c, 7, k.art);
            people(*c, 7, 2);
            // Participant 1 gets two rows, with 11 and 21, and participant 2 one row, with 12. The
            // import has to make one row of the first two and leave the third alone.
            for (const auto& [t, v] : {std::pair{1, 11}, std::pair{1, 21}, std::pair{2, 12}})
                c->execute(QString("insert into %1 (%2) values (%3)")
                               .arg(k.table, k.columns, QString(k.values).arg(t).arg(v)));
        }
        platform::ScriptedMessages msgs;
        import(f, 1);
        ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
        // Competitions of earlier passes may still be in the database, so the highest id is taken.
        const int id = n("select max(bewerb_id) from bewerb");
        // Only the number of rows for each participant is checked. Which of the two values is kept
        // is left open.
        EXPECT_EQ(rows(conn(), QString("select teilnehmer_id, count(*) from %1 where bewerb_id = :B group by 1")
                                   .arg(k.table),
                       {{"B", id}}),
                  (QStringList{"1|1", "2|1"}));
    }
}

TEST_F(BewerbImport, ARoundTripUpdatesTheOriginalAndACopysFileIsInsertedEachTime) {
    // Here is installation A with its original, id 1.
    competition(conn(), 1, 1, 1, "Original");
    // The competition was written by SQL, so the dataset has to be refreshed before the import.
    DM1->TBewerb.Refresh();
    // B's copy of it (id 3 there) comes back.
    const QString fromB = newFile("b.FDB");
    {
        auto c = openFile(fromB);
        // Id 3 in the file, but BEWERB_ORIG 1 and the same other identity values as the local
        // competition 1. This is what makes it a copy of that original.
        competition(*c, 3, 1, 1, "Aus B");
        people(*c, 3, 1);
    }
    // Run twice to show that the result is stable: the second import must find the same row and
    // not add one.
    for (int round = 0; round < 2; ++round) {
        platform::ScriptedMessages msgs;
        import(fromB);
        ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Aus B\" wurde importiert."});
        // The name comes from the file, while the id and the identity stay those of the original.
        // A single line also means that no second competition was added.
        EXPECT_EQ(
            rows(conn(), "select bewerb_id, bewerb_orig, land_orig, bezirk_orig, bezeichnung from bewerb"),
            QStringList{"1|1|01.02.2020 10:00:00|PC-A|Aus B"})
            << "round " << round;
    }
    // In a third installation C the copy's file is new each time.
    for (const char* t :
         {"teilnehmer", "turnierklassen", "ehrenbewerb", "schuetzen_ereignis", "ereignis", "bewerb"})
        conn().execute(QString("delete from ") + t);
    // The rows were deleted by SQL, so the dataset must be brought up to date before the next
    // import.
    DM1->TBewerb.Refresh();
    // The original is gone now, so the same file finds nothing to update and each round adds a
    // competition.
    for (int round = 0; round < 2; ++round) {
        platform::ScriptedMessages msgs;
        import(fromB);
        ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Aus B\" wurde importiert."});
    }
    // The new rows carry 3, the competition's id in the file, and not 1, the number of the
    // original there. Two entries show that the second round did not update the first.
    EXPECT_EQ(rows(conn(), "select bewerb_orig from bewerb"), (QStringList{"3", "3"}));
}

TEST_F(BewerbImport, APistolUpdateReplacesOnlyTheChosenRound) {
    // Fills either side with two rounds of two events. Each sum is summe + 10 * round + event, so
    // a value tells where it came from: 112 is the local round 1, event 2, and 321 is the file's
    // round 2, event 1.
    auto pistol = [&](data::Connection& c, int id, int summe) {
        // Both sides name competition 1 as the original, so the file's competition 1 is merged
        // into the local one with id 5.
        competition(c, id, 13, 1);
        people(c, id);
        for (int u : {1, 2})
            put(c, "UNTERBEWERB",
                {{"BEWERB_ID", id}, {"UNTERBEWERB_ID", u}, {"BEZEICHNUNG", QString("Runde %1").arg(u)}});
        for (int e : {1, 2})
            put(c, "PISTOLENBEWERB",
                {{"BEWERB_ID", id}, {"PISTOLENBEWERB_ID", e}, {"BEZEICHNUNG", "LP"}, {"ART", "STD"}});
        for (int u : {1, 2})
            for (int e : {1, 2})
                put(c, "DURCHGANG3",
                    {{"BEWERB_ID", id},
                     {"PISTOLENBEWERB_ID", e},
                     {"UNTERBEWERB_ID", u},
                     {"TEILNEHMER_ID", 1},
                     {"SUMME60", summe + 10 * u + e}});
    };
    pistol(conn(), 5, 100);
    DM1->TBewerb.Refresh();
    const QString f = newFile();
    {
        auto c = openFile(f);
        pistol(*c, 1, 300);
        // The import must cope with a file without FINALE2013, whereas one without FINALE is
        // refused, as the test of damaged files shows.
        c->execute("drop table finale2013");
    }
    platform::ScriptedMessages msgs;
    import(f, 2);
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
    // Round 2 was chosen: it now has the file's 321 and 322, and round 1 keeps the local 111 and
    // 112 although the file holds 311 and 312.
    EXPECT_EQ(
        rows(conn(), "select unterbewerb_id, pistolenbewerb_id, summe60 from durchgang3 where bewerb_id = 5"),
        (QStringList{"1|1|111", "1|2|112", "2|1|321", "2|2|322"}));
    // Multiplied by 100 because n() reads whole numbers: 2.75 becomes 275, and a factor that lost
    // its decimals would show.
    EXPECT_EQ(n("select faktor_pistole * 100 from bewerb where bewerb_id = 5"), 275);

    // No round chosen (a local copy without rounds): no result row deleted or copied.
    conn().execute("update durchgang3 set summe60 = 1");
    msgs.clear();
    import(f, 0);
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
    // The update above set all four sums to 1. Any row replaced from the file would show a value
    // above 300, and a deleted one would lower the count.
    EXPECT_EQ(n("select count(*) from durchgang3 where summe60 = 1"), 4);
}

TEST_F(BewerbImport, AFileWithoutCompetitionChangesNothing) {
    const QString f = newFile();
    {
        auto c = openFile(f);
        // Class, club and members are there, but no BEWERB row. Without that row none of them may
        // be taken over.
        people(*c, 7);
    }
    // Counted beforehand because a new database already has classes, so zero would be the wrong
    // expectation.
    const int vereine = n("select count(*) from vereine"), klassen = n("select count(*) from klassen");
    platform::ScriptedMessages msgs;
    auto d = import(f);
    // Here the specific reason comes first and the general text second, the reverse of the order
    // in the tests with engine errors or refused files.
    EXPECT_EQ(msgs.texts(), (QStringList{"Die Exportdatei enthält keine Daten!",
                                         "Beim Importieren der Daten ist ein schwerer Fehler aufgetreten"}));
    EXPECT_EQ(lines(*d).mid(lines(*d).size() - 2), (QStringList{"", "FEHLER: Import fehlgeschlagen!"}));
    EXPECT_EQ(n("select count(*) from vereine"), vereine);
    EXPECT_EQ(n("select count(*) from klassen"), klassen);
    EXPECT_EQ(n("select count(*) from schuetzen"), 0);
    EXPECT_NE(d->result(), QDialog::Accepted);
    // Nothing was changed, so the same dialog may be used for another attempt.
    EXPECT_TRUE(d->BitBtnIMPORT->isEnabled());
}

TEST_F(BewerbImport, AFailureInTheLastTableLeavesNothing) {
    const QString f = newFile();
    {
        auto c = openFile(f);
        competition(*c, 7, 1);
        people(*c, 7);
        put(*c, "EHRENBEWERB", {{"BEWERB_ID", 7}, {"EHRENBEWERB_ID", 1}, {"BEZEICHNUNG", "Rot"}});
        // Needed to make the failure happen: the trigger below acts on an insert into this table,
        // and without a row the import would succeed.
        put(*c, "EHRENSCHUSS",
            {{"BEWERB_ID", 7}, {"EHRENBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"SCHUSS_NR", 1}});
    }
    conn().execute("create exception zelvo_testfehler 'Testfehler'");
    // The failure is raised by this station's database and not by the file. It comes when the
    // competition, participants, members and target shots' parent rows have been written, so
    // everything has to be rolled back.
    conn().execute("create trigger zelvo_testfehler_t for ehrenschuss before insert as begin exception "
                   "zelvo_testfehler; end");
    platform::ScriptedMessages msgs;
    auto d = import(f);
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_EQ(msgs.texts()[0], "Beim Importieren der Daten ist ein schwerer Fehler aufgetreten");
    // The second box must pass on the text of the database's error.
    EXPECT_TRUE(msgs.texts()[1].contains("Testfehler"));
    for (const char* t : {"BEWERB", "TEILNEHMER", "SCHUETZEN", "TURNIERKLASSEN", "EHRENBEWERB", "EREIGNIS"})
        EXPECT_EQ(n(QString("select count(*) from ") + t), 0) << t;
    EXPECT_EQ(n("select count(*) from vereine where bezeichnung = 'SV Musterdorf'"), 0);
    // The dataset is checked besides the tables, because it could still show the competition that
    // was rolled back.
    EXPECT_TRUE(DM1->TBewerb.IsEmpty());
}

TEST_F(BewerbImport, MasterDataIsMatchedExactlyByName) {
    // Differs from the file's "SV Musterdorf" only in the case of one letter and must not be taken
    // for the same club.
    row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "Sv Musterdorf"}});
    // Id 2 here and 31 in the file: the match has to be made by name, and references to 31 have to
    // be turned into 2.
    row("VEREINE", {{"VEREIN_ID", 2}, {"BEZEICHNUNG", "Gilde"}});
    // The member as known here. The file has the same name with another birth date, title and
    // status and with no salutation, so the result shows for each field which side wins.
    row("SCHUETZEN", {{"SCHUETZEN_ID", 1},
                      {"ZUNAME", "Huber"},
                      {"VORNAME", "Anna"},
                      {"VEREIN_ID", 1},
                      {"STATUS", "A"},
                      {"GEB_DATUM", QDateTime(QDate(1980, 5, 5), QTime())},
                      {"TITEL", "alt"},
                      {"ANREDE_ID", 2}});
    const QString f = newFile();
    {
        auto c = openFile(f);
        competition(*c, 7, 1);
        people(*c, 7, 1);
        // Widened in the file so that words fit in, where otherwise a single letter T or F is
        // stored.
        c->execute("alter table turnierklassen alter mit_zuschlag type varchar(10)");
        // The expected reading is T for "true", "Yes" and "y", whatever the case of the letters,
        // and F for everything else here, including "ja" and the empty text.
        const QStringList values{"true", "Yes", "y", "ja", ""};
        for (int i = 0; i < values.size(); ++i)
            put(*c, "TURNIERKLASSEN",
                {{"BEWERB_ID", 7},
                 {"TURNIERKLASSEN_ID", 10 + i},
                 {"KLASSEN_ID", 40},
                 {"MIT_ZUSCHLAG", values[i]},
                 {"TEILERWERTUNG", values[i].left(1)}});
        put(*c, "VEREINE", {{"VEREIN_ID", 31}, {"BEZEICHNUNG", "Gilde"}});
        // Huber: another birth date, no salutation, no place, no own club text.
        put(*c, "SCHUETZEN",
            {{"SCHUETZEN_ID", 200},
             {"ZUNAME", "Huber"},
             {"VORNAME", "Anna"},
             {"VEREIN_ID", 99},
             {"STATUS", "P"},
             {"GEB_DATUM", QDateTime(QDate(1975, 1, 1), QTime())},
             {"TITEL", "neu"}});
        // The participant's club is 31, "Gilde", while the member's own club number 99 is not in
        // the file. The member's club expected below can therefore only come from this row.
        put(*c, "TEILNEHMER",
            {{"BEWERB_ID", 7},
             {"TEILNEHMER_ID", 2},
             {"SCHUETZEN_ID", 200},
             {"SCHUETZEN_NR", 2},
             {"TURNIERKLASSEN_ID", 1},
             {"VEREIN_ID", 31}});
    }
    platform::ScriptedMessages msgs;
    import(f);
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb \"Kreismeisterschaft\" wurde importiert."});
    EXPECT_EQ(n("select count(*) from vereine where bezeichnung = 'SV Musterdorf'"), 1) << "case counts";
    EXPECT_EQ(n("select count(*) from vereine where bezeichnung = 'Gilde'"), 1);
    EXPECT_EQ(
        rows(conn(),
             "select turnierklassen_id, mit_zuschlag from turnierklassen where turnierklassen_id >= 10"),
        (QStringList{"10|T", "11|T", "12|T", "13|F", "14|F"}));
    // The birth date 1980 from here is kept. Title, status and club come from the file, and the
    // salutation 2 is emptied because the file has none.
    EXPECT_EQ(
        rows(conn(),
             "select s.geb_datum, s.titel, s.status, s.anrede_id, s.orte_id, v.bezeichnung from schuetzen s "
             "join vereine v on v.verein_id = s.verein_id where s.schuetzen_id = 1"),
        QStringList{"05.05.1980|neu|P|<null>|<null>|Gilde"});
    // Huber and the one member from people(). A third row would mean that the different birth date
    // had made Huber a new person.
    EXPECT_EQ(n("select count(*) from schuetzen"), 2);
    EXPECT_EQ(n("select count(*) from teilnehmer t join schuetzen s on s.schuetzen_id = t.schuetzen_id where "
                "s.zuname = 'Huber'"),
              1);
}

TEST_F(BewerbImport, DamagedFilesAreRefusedOrFailWithoutAChange) {
    // One intact file is the starting point, and every case damages a new copy of it. What fails
    // is then due to the damage and not to the content.
    const QString good = newFile("gut.FDB");
    {
        auto c = openFile(good);
        competition(*c, 7, 10);
        people(*c, 7);
    }
    const QString sp = "Die Exportdatei enthält unzulässige Datenbankobjekte!";
    // The refusals start with this text and go on with the table or the table and column that do
    // not fit.
    const QString refusal = "Die Datei ist keine gültige Exportdatei: ";
    struct Case {
        const char* name;
        std::function<void(const QString&)> damage;
        QString message; // the start of the last box, empty: any
    };
    // Makes a damage function from a list of statements. The list is captured by value because the
    // function runs later in the loop, when the temporary list is gone.
    auto sql = [this](const QStringList& statements) {
        return [this, statements](const QString& f) {
            auto c = openFile(f);
            for (const QString& s : statements)
                c->execute(s);
        };
    };
    const QList<Case> cases{
        {"random bytes",
         [](const QString& f) {
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             // The bytes are computed and therefore the same in every run: byte 0 is 0 and byte 1
             // is 7919 % 251 = 138. The largest product is about 554 million and fits into an int.
             QByteArray b(70000, '\0');
             for (int i = 0; i < b.size(); ++i)
                 b[i] = char((i * 7919) % 251);
             file.write(b);
         },
         refusal},
        {"a text file",
         [](const QString& f) {
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             file.write("Kein Wettkampf;sondern Text\n");
         },
         refusal},
        {"cut in half",
         [](const QString& f) {
             QFile file(f);
             // ReadWrite keeps the content. WriteOnly would empty the file on opening, and there
             // would be no half left to keep.
             file.open(QIODevice::ReadWrite);
             file.resize(file.size() / 2);
         },
         {}},
        {"no FINALE", sql({"drop table finale"}), refusal + "FINALE"},
        {"SCHUETZEN without a column", sql({"alter table punkte drop punkte"}), refusal + "PUNKTE.PUNKTE"},
        {"a text where a number belongs",
         sql({"alter table bewerb drop faktor_pistole", "alter table bewerb add faktor_pistole varchar(10)"}),
         refusal + "BEWERB.FAKTOR_PISTOLE"},
        {"a text longer than ours",
         sql({"alter table turnierklassen alter disziplin type varchar(400)",
              "update turnierklassen set disziplin = lpad('', 300, 'x')"}),
         {}},
        {"a null key",
         sql({"alter table festmannschaftteilnehmer alter teilnehmer_id drop not null",
              "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id) values (7, 1, "
              "1)"}),
         {}},
        {"a stored procedure", sql({"create procedure p as begin end"}), sp},
        {"a trigger", sql({"create trigger t for vereine before insert as begin end"}), sp},
    };
    const int vereine = n("select count(*) from vereine");
    for (const Case& c : cases) {
        const QString f = dir.filePath(QString("kaputt.FDB"));
        QFile::remove(f);
        ASSERT_TRUE(QFile::copy(good, f));
        // QFile::copy takes over the permissions of the source, so the copy is made writable
        // before it is damaged.
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        c.damage(f);
        platform::ScriptedMessages msgs;
        auto d = import(f);
        // The general text comes first and the reason last. At least two boxes are required, and
        // the number is left open because some damage is reported by the database engine.
        const QStringList texts = msgs.texts();
        ASSERT_GE(texts.size(), 2) << c.name;
        EXPECT_EQ(texts[0], "Beim Importieren der Daten ist ein schwerer Fehler aufgetreten") << c.name;
        // For cases without a text only the failure itself and the unchanged database are checked,
        // since the wording is not fixed.
        if (!c.message.isEmpty()) {
            EXPECT_TRUE(texts.last().startsWith(c.message)) << c.name << ": " << texts.last().toStdString();
        }
        EXPECT_EQ(lines(*d).last(), "FEHLER: Import fehlgeschlagen!") << c.name;
        // Checked after every case, because all cases share one database and a leftover would also
        // spoil the ones that follow.
        EXPECT_EQ(n("select count(*) from bewerb"), 0) << c.name;
        EXPECT_EQ(n("select count(*) from schuetzen"), 0) << c.name;
        EXPECT_EQ(n("select count(*) from vereine"), vereine) << c.name;
    }
}

TEST_F(BewerbImport, AMissingFileIsRefused) {
    platform::ScriptedMessages msgs;
    import(dir.filePath("gibtsnicht.FDB"));
    import("");
    // A path that does not exist and an empty path get the same text, with one box each and no
    // general error box after it.
    EXPECT_EQ(msgs.texts(), (QStringList{"Die Exportdatei wurde nicht gefunden!",
                                         "Die Exportdatei wurde nicht gefunden!"}));
}

// A file whose columns were widened: every text longer than ours refuses the
// file alike, naming the column; one that fits is stored and shown as stored.
TEST_F(BewerbImport, OverLongTextsRefuseTheFileAndAFittingOneIsShownAsStored) {
    const QString good = newFile("gut.FDB");
    {
        auto c = openFile(good);
        competition(*c, 7, 1);
        people(*c, 7);
    }
    struct Case {
        const char* column; // table.column widened in the file
        const char* row;    // the row that gets the long text
        int length;
        const char* refused; // the column named, empty: imported
    };
    // Clubs and members are tested with 51 and 21 characters, and the competition's name once with
    // 1000 and once with 50. The last case is the counterpart that has to be imported although its
    // column was widened as well.
    const Case cases[] = {
        {"BEWERB.BEZEICHNUNG", "", 1000, "BEWERB.BEZEICHNUNG"},
        {"VEREINE.BEZEICHNUNG", "", 51, "VEREINE.BEZEICHNUNG"},
        {"SCHUETZEN.ZUNAME", "where schuetzen_id = 101", 21, "SCHUETZEN.ZUNAME"},
        {"BEWERB.BEZEICHNUNG", "", 50, ""},
    };
    for (const Case& k : cases) {
        const QString f = dir.filePath("lang.FDB");
        QFile::remove(f);
        ASSERT_TRUE(QFile::copy(good, f));
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Splits "SCHUETZEN.ZUNAME" into the table and the column. Both parts are used for the SQL
        // and for looking up the permitted length.
        const QString table = QString(k.column).section('.', 0, 0), column = QString(k.column).section('.', 1);
        // An umlaut takes two bytes in UTF-8, so 50 of them are 100 bytes. The case that fits
        // passes only if characters are counted and not bytes.
        const QString text = QString(k.length, QChar(u'ä'));
        {
            auto c = openFile(f);
            // Ten characters wider than the text, for example 61 for a text of 51, so the file
            // itself can hold it.
            c->execute(QString("alter table %1 alter %2 type varchar(%3)").arg(table, column).arg(k.length + 10));
            // The text is bound as a parameter. The condition limits the change to one member; the
            // tables without a condition hold a single row in this file.
            c->execute(QString("update %1 set %2 = :T %3").arg(table, column, k.row), {{"T", text}});
        }
        platform::ScriptedMessages msgs;
        auto d = import(f);
        if (QString(k.refused).isEmpty()) {
            // The name must appear uncut in the message and in the stored row, all 50 characters
            // of it.
            EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb \"" + text + "\" wurde importiert."}) << k.column;
            EXPECT_EQ(rows(conn(), "select bezeichnung from bewerb"), QStringList{text}) << k.column;
            continue;
        }
        ASSERT_EQ(msgs.texts().size(), 2) << k.column;
        // The message names the column, the length found and the length allowed. The last is read
        // from this database's schema, so the test follows if a column is changed there.
        EXPECT_EQ(msgs.texts()[1], QString("Die Exportdatei enthält einen zu langen Text: %1 hat bis zu %2 "
                                           "Zeichen, erlaubt sind %3.")
                                       .arg(k.refused)
                                       .arg(k.length)
                                       .arg(conn().schema().table(table).column(column)->size))
            << k.column;
        EXPECT_EQ(lines(*d).last(), "FEHLER: Import fehlgeschlagen!") << k.column;
        for (const char* t : {"BEWERB", "SCHUETZEN", "TEILNEHMER"})
            EXPECT_EQ(n(QString("select count(*) from ") + t), 0) << k.column << " " << t;
        // Clubs are searched by the start of the long text, because the table may hold others. A
        // club that was cut to fit and stored would also be found.
        EXPECT_EQ(n("select count(*) from vereine where bezeichnung starting with 'ää'"), 0) << k.column;
    }
}
