// Two workstations at once on one database of the test server, each a
// program of its own (zelvo-test-station) started at the same sign: the
// festival series' external numbers, the first open of a new festival
// competition, the import of one transfer file, and of one member list, also
// while the other station enters a member by hand; and every other write
// that stores a row naming a thing once.
#include "OtherStation.h"
#include "StationProgram.h"
#include "TorlindFixture.h"

#include "core/datamodule/RowLock.h"
#include "core/widgets/DBControls.h"
#include "exchange/BewerbExport.h"
#include "exchange/BewerbImport.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <iostream>
#include <utility>

namespace {

class TwoStations : public TorlindDb {
protected:
    void SetUp() override {
        TorlindDb::SetUp();
        server = testsupport::testServer();
        if (!server.available()) GTEST_SKIP() << "no test server (tools/test-peers)";
        name = testsupport::uniqueName("stationen");
        onServer = QDir(server.folder).filePath(name);
        ASSERT_NO_FATAL_FAILURE(freshDatabase());
        work = dir.filePath("stationen");
        ASSERT_TRUE(QDir().mkpath(work));
    }
    void TearDown() override {
        db.reset();
        if (!onServer.isEmpty()) QFile::remove(onServer);
        TorlindDb::TearDown();
    }
    int n(const QString& sql, const QVariantMap& p = {}) { return db->selectValue(sql, p).toInt(); }
    // The database on the server as the template has it, open on db.
    void freshDatabase() {
        db.reset();
        QFile::remove(onServer);
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, onServer));
        QFile::setPermissions(onServer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther);
        db = std::make_unique<data::Connection>(server.params(name));
        db->open();
    }

    // Both stations with the same task, started together; their error
    // output, empty when both ended well.
    QString both(const QStringList& task, const QStringList& second = {}) {
        QDir(work).remove("los");
        std::unique_ptr<QProcess> stations[2];
        for (int i = 0; i < 2; ++i) {
            const QString station = QString("PC-%1").arg(i + 1);
            QDir(work).remove(station + ".bereit");
            stations[i] = std::make_unique<QProcess>();
            QStringList args{server.host, server.params(name).file, work, station};
            args << (i == 1 && !second.isEmpty() ? second : task);
            stations[i]->start(ZELVO_TEST_STATION, args);
        }
        QDeadlineTimer limit(60000);
        while (!QFile::exists(work + "/PC-1.bereit") || !QFile::exists(work + "/PC-2.bereit")) {
            if (limit.hasExpired() || stations[0]->state() == QProcess::NotRunning ||
                stations[1]->state() == QProcess::NotRunning)
                break;
            QThread::msleep(5);
        }
        QFile go(work + "/los");
        go.open(QIODevice::WriteOnly);
        go.close();
        QString errors;
        for (auto& s : stations) {
            if (!s->waitForFinished(300000)) errors += "hangs\n";
            if (s->exitCode() != 0)
                errors +=
                    QString::fromUtf8(s->readAllStandardError()) + QString(" (exit %1)\n").arg(s->exitCode());
        }
        return errors;
    }
    void festival(int id) {
        testsupport::insertRow(*db, "BEWERB",
                               {{"BEWERB_ID", id},
                                {"BEW_ART_ID", 10},
                                {"BEZEICHNUNG", QString("Fest %1").arg(id)},
                                {"FINALE", "F"},
                                {"SCHUSS_BILD", "N"},
                                {"MANNSCHAFTSWERTUNG", "S"},
                                {"START_SERIENNR", 0}});
    }

    // Shooter t, born on the day, participant t of the competition (number t, class 1).
    void participant(int bewerbId, int t, const QString& zuname, const QDate& born) {
        testsupport::insertRow(*db, "SCHUETZEN",
                               {{"SCHUETZEN_ID", t},
                                {"ZUNAME", zuname},
                                {"VORNAME", "Max"},
                                {"GEB_DATUM", QDateTime(born, QTime())},
                                {"VEREIN_ID", 1},
                                {"STATUS", "A"}});
        testsupport::insertRow(*db, "TEILNEHMER",
                               {{"BEWERB_ID", bewerbId},
                                {"TEILNEHMER_ID", t},
                                {"SCHUETZEN_ID", t},
                                {"SCHUETZEN_NR", t},
                                {"TURNIERKLASSEN_ID", 1},
                                {"VEREIN_ID", 1}});
    }

    // A transfer file of the championship "Kreismeisterschaft" with participants shooters.
    void transferFile(const QString& path, int participants) {
        QList<TransferShooter> shooters;
        for (int i = 1; i <= participants; ++i)
            shooters.append({100 + i, QString("Schütze%1").arg(i), "Max", QDate(1970, 1, 1).addDays(i)});
        ExchangeDb::transferFile(path, shooters);
    }
    // A member list of new members "Mitglied0001" … "Mitglied<n>", first name
    // Max, born 1970 (1 January), without numbers: the import proposes them.
    QString memberList(int n) {
        const QString path = dir.filePath("mitglieder.csv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZUNAME;VORNAME;GEBURTSJAHR\r\n");
        for (int i = 1; i <= n; ++i)
            f.write(QString("Mitglied%1;Max;1970\r\n").arg(i, 4, 10, QChar('0')).toUtf8());
        return path;
    }
    // Each member once, each number once (and none without).
    void eachMemberAndNumberOnce(int members) {
        EXPECT_EQ(n("select count(*) from schuetzen"), members);
        EXPECT_EQ(n("select count(distinct zuname || '|' || vorname || '|' || geb_datum) from schuetzen"),
                  members);
        EXPECT_EQ(n("select count(distinct schuetzen_nummer) from schuetzen"), members);
    }

    // This process as a workstation on the server's database.
    void stationOnServer() {
        for (data::Dataset* d : DM1->BaseTables())
            d->Close();
        DM1->IBODatabase.close();
        DM1->IBODatabase.setParams(server.params(name));
        DM1->IBODatabase.open();
        for (data::Dataset* d : DM1->BaseTables())
            d->Open();
    }

    testsupport::TestServer server;
    QString name, onServer, work;
    std::unique_ptr<data::Connection> db;
};

TEST_F(TwoStations, FestivalSeriesGetDistinctExternalNumbers) {
    festival(1);
    testsupport::insertRow(
        *db, "UNTERBEWERB",
        {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", 1}, {"BEZEICHNUNG", "Glück"}, {"SCHUSS_PRO_SERIE", 1}});
    const int participants = 20, perStation = 50;
    for (int t = 1; t <= participants; ++t)
        participant(1, t, QString("Schütze%1").arg(t), QDate(1970, 1, 1));
    ASSERT_EQ(both({"serien", "1", QString::number(perStation)}), "");
    const int all = n("select count(*) from festserien where bewerb_id = 1");
    const int distinct = n("select count(distinct serien_id_ext) from festserien where bewerb_id = 1");
    std::cout << "external numbers: " << distinct << " distinct of " << all << "\n";
    EXPECT_EQ(all, 2 * perStation);
    EXPECT_EQ(distinct, all);
    EXPECT_EQ(n("select max(serien_id_ext) from festserien where bewerb_id = 1"), all);
}

TEST_F(TwoStations, BothFirstOpensOfANewFestivalSucceed) {
    QStringList task{"oeffnen"};
    for (int id = 11; id <= 20; ++id) {
        festival(id);
        task << QString::number(id);
    }
    ASSERT_EQ(both(task), "");
    EXPECT_EQ(
        n("select count(*) from turnierklassen where bewerb_id between 11 and 20 and turnierklassen_id = 1 "
          "and disziplin = 'DUMMY'"),
        10);
    EXPECT_EQ(n("select count(*) from turnierklassen where bewerb_id between 11 and 20"), 10);
    EXPECT_EQ(n("select count(*) from klassen where bezeichnung = 'Allgemeine Klasse'"), 1);
}

TEST_F(TwoStations, TwoImportsOfOneTransferFileLeaveOneCopy) {
    const QString first = dir.filePath("eins.FDB"), second = dir.filePath("zwei.FDB");
    const int participants = 30;
    transferFile(first, participants);
    // Each station reads a copy of its own: a transfer file is one program's at a time.
    ASSERT_TRUE(QFile::copy(first, second));
    ASSERT_EQ(both({"import", first}, {"import", second}), "");
    EXPECT_EQ(n("select count(*) from bewerb where bezeichnung = 'Kreismeisterschaft'"), 1);
    EXPECT_EQ(n("select count(*) from teilnehmer"), participants);
    EXPECT_EQ(n("select count(*) from schuetzen"), participants);
    EXPECT_EQ(n("select count(*) from vereine where bezeichnung = 'SV Musterdorf'"), 1);
    EXPECT_EQ(n("select count(*) from klassen where bezeichnung = 'Schützenklasse'"), 1);
    EXPECT_EQ(n("select count(*) from turnierklassen"), 1);
}

// Both stations import the same new list at once: the second waits for the
// first and then finds its members.
TEST_F(TwoStations, TwoImportsOfOneMemberListStoreEachMemberOnce) {
    const int members = 400;
    ASSERT_EQ(both({"mitglieder", memberList(members)}), "");
    eachMemberAndNumberOnce(members);
}

// Station 2 begins a new member by hand and saves him while station 1's
// import of a list is under way: the save waits for the import. A member of
// the list is not stored a second time (the user is told), another one gets
// a number of his own.
TEST_F(TwoStations, AMemberEnteredByHandDuringAListImportIsStoredOnce) {
    const int members = 300;
    const QString list = memberList(members);
    const struct {
        const char* zuname;
        const char* told; // station 2's words; empty: saved
    } cases[] = {
        {"Mitglied0300", "PC-2: Der Schütze „Mitglied0300 Max“, geboren am 01.01.1970, wurde inzwischen an "
                         "einer anderen Station angelegt (Mitglied Nr. 300). Ist es ein anderer Schütze, "
                         "speichern Sie noch einmal; sonst brechen Sie die Eingabe ab.\n (exit 1)\n"},
        {"Handeingabe", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zuname);
        db->execute("delete from schuetzen");
        QDir(work).remove("PC-1.zeile");
        // Station 2 saves once station 1 has imported a third of the list.
        EXPECT_EQ(both({"mitglieder", list, "Importiere Mitglied0100 Max ..."},
                       {"erfassen", c.zuname, "Max", "1970-01-01", "PC-1.zeile"}),
                  QString::fromUtf8(c.told));
        eachMemberAndNumberOnce(*c.told ? members : members + 1);
        EXPECT_EQ(n("select count(*) from schuetzen where zuname = :Z", {{"Z", c.zuname}}), 1);
    }
}

// Station A (the fixture's connection) holds the lock of the competition
// kind as its import does; this process is station B and imports the same
// competition.
// PC-1 asks whether to delete Huber Anna; while its question is open PC-2
// changes her result and saves it. PC-1's delete takes nothing (its box
// names her and what was stored), PC-2's result stays; the next delete
// deletes her with it.
TEST_F(TwoStations, ADeleteAskedBeforeAnotherStationSavedAResultKeepsItAndTheNextDeletes) {
    auto row = [&](const QString& table, const QVariantMap& values) {
        testsupport::insertRow(*db, table, values);
    };
    row("BEWERB", {{"BEWERB_ID", 1}, {"BEW_ART_ID", 1}, {"BEZEICHNUNG", "Kreismeisterschaft"}});
    row("VEREINE", {{"VEREIN_ID", 30}, {"BEZEICHNUNG", "SV Musterdorf"}});
    row("TURNIERKLASSEN", {{"BEWERB_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 1}, {"SCHUSS", 40}});
    row("SCHUETZEN",
        {{"SCHUETZEN_ID", 2}, {"ZUNAME", "Huber"}, {"VORNAME", "Anna"}, {"VEREIN_ID", 30}, {"STATUS", "A"}});
    row("TEILNEHMER", {{"BEWERB_ID", 1},
                       {"TEILNEHMER_ID", 2},
                       {"SCHUETZEN_ID", 2},
                       {"SCHUETZEN_NR", 2},
                       {"TURNIERKLASSEN_ID", 1},
                       {"VEREIN_ID", 30}});
    row("DURCHGANG", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 2}, {"R1", 9}, {"SUMME1", 9}, {"SUMME60", 9}});
    const QString errors =
        both({"loeschen", "1", "2", "PC-2.gespeichert"}, {"ergebnis", "1", "2", "7", "PC-1.frage"});
    EXPECT_EQ(errors,
              QString::fromUtf8("PC-1: Der Teilnehmer konnte nicht gelöscht werden!\n\nAn einer anderen "
                                "Station wurde inzwischen ein Ergebnis von Huber Anna (Schützen Nr. 2) "
                                "geändert; es wurde nichts gelöscht. Bitte prüfen Sie es und löschen Sie "
                                "noch einmal, wenn trotzdem alles weg soll.\n (exit 1)\n"));
    EXPECT_EQ(db->selectValue("select r1 from durchgang where teilnehmer_id = 2").toDouble(), 7.0);
    EXPECT_EQ(n("select count(*) from teilnehmer"), 1);

    stationOnServer();
    testsupport::bewerbOeffnen(1, {&DM1->TTeilnehmer});
    ASSERT_TRUE(DM1->LocateTeilnehmer(1, 2));
    platform::ScriptedMessages boxes;
    boxes.answer(platform::Answer::Yes);
    TDBNavigator navigator;
    navigator.setDataSource(&DM1->TTeilnehmer);
    navigator.BtnClick(TNavigateBtn::nbDelete);
    navigator.setDataSource(nullptr);
    EXPECT_EQ(boxes.texts(), QStringList{"Datensatz löschen?"});
    EXPECT_EQ(n("select count(*) from teilnehmer") + n("select count(*) from durchgang"), 0);
}

TEST_F(TwoStations, AStationWaitingForAnothersLockSaysWhyAndMayStop) {
    const QString file = dir.filePath("eins.FDB");
    transferFile(file, 3);
    stationOnServer();
    db->startTransaction();
    ASSERT_TRUE(LockRow(*db, "BEW_ART", "BEW_ART_ID", 1,
                        {"importiert gerade den Bewerb „Kreismeisterschaft“", "Nicht importiert."}));
    const QString waits =
        "Ein anderer Arbeitsplatz importiert gerade den Bewerb „Kreismeisterschaft“. Es wird "
        "gewartet, bis er fertig ist (";
    auto import = [&] {
        TBewerbImport import(
            *DM1, [](const QString&) {}, [] { return -1; });
        DM1->RunInTransaction([&] { import.DoImport(file); });
    };
    auto stored = [&] {
        return n("select count(*) from bewerb where bezeichnung = 'Kreismeisterschaft'") +
               n("select count(*) from schuetzen") +
               n("select count(*) from vereine where bezeichnung = 'SV "
                 "Musterdorf'");
    };

    {
        // Cancelled at the third word.
        testsupport::ScriptedWait wait;
        wait.goOn = [](int calls) { return calls < 3; };
        try {
            import();
            ADD_FAILURE() << "imported";
        } catch (const LockWaitError& e) {
            EXPECT_TRUE(e.cancelled());
            EXPECT_EQ(e.text(),
                      "Das Warten auf den anderen Arbeitsplatz wurde abgebrochen (er importiert gerade den "
                      "Bewerb „Kreismeisterschaft“). Der Bewerb „Kreismeisterschaft“ wurde nicht "
                      "importiert; es wurde nichts geändert.");
        }
        ASSERT_EQ(wait.texts.size(), 3);
        EXPECT_TRUE(wait.texts[0].startsWith(waits)) << wait.texts[0].toStdString();
        // The time waited so far, in the singular in its first second.
        for (int i = 0; i < 3; ++i) {
            const int s = wait.seconds[i];
            EXPECT_TRUE(wait.texts[i].endsWith(s == 1 ? QString("(1 Sekunde) …")
                                                      : "(" + QString::number(s) + " Sekunden) …"))
                << wait.texts[i].toStdString();
        }
        // About a second: not at once, and long before the engine's lock time-out.
        EXPECT_GE(wait.firstAfterMs, 900);
        EXPECT_LT(wait.firstAfterMs, 5000);
        EXPECT_EQ(wait.ends, 1);
        EXPECT_EQ(stored(), 0);
    }
    // The wait runs out.
    for (const auto& [waitSeconds, waited] : {std::pair{2, "2 Sekunden"}, std::pair{1, "1 Sekunde"}}) {
        testsupport::ScriptedWait wait;
        try {
            DM1->RunInTransaction([&] {
                LockRow(DM1->IBODatabase, "BEW_ART", "BEW_ART_ID", 1,
                        {"importiert", "Der Bewerb „Kreismeisterschaft“ wurde nicht importiert."},
                        waitSeconds);
            });
            ADD_FAILURE() << "locked";
        } catch (const LockWaitError& e) {
            EXPECT_FALSE(e.cancelled());
            EXPECT_EQ(e.text(), QString("Ein anderer Arbeitsplatz importiert gerade den Bewerb "
                                        "„Kreismeisterschaft“; auf ihn wurde %1 lang gewartet. Der Bewerb "
                                        "„Kreismeisterschaft“ wurde nicht importiert. Bitte versuchen Sie es "
                                        "später noch einmal.")
                                    .arg(waited));
        }
        if (waitSeconds == 2) {
            EXPECT_GE(wait.texts.size(), 2);
        }
        EXPECT_EQ(wait.ends, 1);
    }
    {
        // Station A ends while B waits: B goes on and imports.
        testsupport::ScriptedWait wait;
        wait.goOn = [&](int calls) {
            if (calls == 2) db->commit();
            return true;
        };
        import();
        EXPECT_EQ(wait.texts.size(), 2);
        EXPECT_EQ(wait.ends, 1);
        EXPECT_EQ(n("select count(*) from bewerb where bezeichnung = 'Kreismeisterschaft'"), 1);
        EXPECT_EQ(n("select count(*) from schuetzen"), 3);
    }
}

// Each way of storing a row that names a thing once (a badge given, a
// Torlind competition and the Torlind members with their conversion rows,
// the clubs and places a member list brings), run by both stations at the
// same moment on a database of its own: the rows counted afterwards.
TEST_F(TwoStations, WhatBothStationsStoreAtOnceIsStoredOnce) {
    // The Torlind database: a competition of three participants and twenty
    // members, one of them in an event; a copy of its own for each station.
    tbewerb(11, 1);
    tklasse(11);
    for (int t = 1; t <= 3; ++t)
        tteilnehmer(11, t, QString("Teilnehmer%1").arg(t), "Max", QDate(1970, 1, t));
    const int torlindMembers = 20;
    for (int m = 1; m <= torlindMembers; ++m)
        testsupport::insertRow(tl(), "MITGLIED",
                               {{"MITGLIEDS_NR", 100 + m},
                                {"ZUNAME", QString("Torlind%1").arg(m)},
                                {"VORNAME", "Eva"},
                                {"GEB_DATUM", QDateTime(QDate(1980, 1, 1).addDays(m), QTime())},
                                {"AEN_DATUM", QDateTime(QDate(2021, 1, 1), QTime())},
                                {"VEREINS_NR", 1}});
    tl().execute("insert into ereignis values (10, 'Vereinsmeisterschaft', :V, :V)",
                 {{"V", QDateTime(QDate(2020, 3, 1), QTime(10, 0))}});
    tl().execute("insert into mitereig values (101, 10)");
    torlindDb->close();
    const QString copies[] = {dir.filePath("torlind1.fdb"), dir.filePath("torlind2.fdb")};
    for (const QString& c : copies)
        ASSERT_TRUE(QFile::copy(torlindDb->file(), c));
    // Member lists of new members of one new club and place: 50, and of the
    // club of a transfer file's participants so many that the list's import
    // still runs when the file's reaches its clubs.
    auto memberList = [&](const QString& file, const QString& club, int members) {
        const QString path = dir.filePath(file);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ZUNAME;VORNAME;GEBURTSJAHR;VEREIN;PLZ;ORT\r\n");
        for (int i = 1; i <= members; ++i)
            f.write(QString("Mitglied%1;Max;1970;%2;4711;Neudorf\r\n").arg(i).arg(club).toUtf8());
        return path;
    };
    const int manyMembers = 1500;
    const QString list = memberList("neudorf.csv", "SV Neudorf", 50),
                  musterdorf = memberList("musterdorf.csv", "SV Musterdorf", manyMembers);
    const QString transfer = dir.filePath("transfer.FDB");
    transferFile(transfer, 10);
    auto badge = [&] {
        festival(1);
        testsupport::insertRow(*db, "UNTERBEWERB",
                               {{"BEWERB_ID", 1},
                                {"UNTERBEWERB_ID", 1},
                                {"BEZEICHNUNG", "Meisterscheibe"},
                                {"SCHUSS_PRO_SERIE", 10}});
        participant(1, 1, "Werner", QDate(1970, 1, 1));
        testsupport::insertRow(*db, "ABZEICHEN", {{"ABZEICHEN_ID", 1}, {"BEZEICHNUNG", "Gold"}});
    };
    // A championship that came without its event (as an import of a
    // competition without results leaves it): ten participants, no result.
    auto withoutEvent = [&] {
        testsupport::insertRow(*db, "BEWERB",
                               {{"BEWERB_ID", 2},
                                {"BEW_ART_ID", 1},
                                {"BEZEICHNUNG", "Vereinsmeisterschaft"},
                                {"FINALE", "F"},
                                {"SCHUSS_BILD", "N"},
                                {"MANNSCHAFTSWERTUNG", "S"}});
        testsupport::insertRow(
            *db, "TURNIERKLASSEN",
            {{"BEWERB_ID", 2}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 1}, {"SCHUSS", 10}});
        for (int t = 1; t <= 10; ++t)
            participant(2, t, QString("Schütze%1").arg(t), QDate(1970, 1, t));
    };
    struct Count {
        const char* sql;
        int rows;
    };
    const struct Case {
        const char* path;
        std::function<void()> setUp;
        std::function<QStringList(int station)> task;
        QList<Count> counts;
        const char* told; // the box one station shows; empty: none
    } cases[] = {
        {"Abzeichen zuteilen",
         badge,
         [](int) {
             return QStringList{"abzeichen", "1", "1", "1", "1"};
         },
         {{"select count(*) from festabzeichenteilnehmer", 1}},
         ""},
        {"Torlind-Bewerb importieren",
         {},
         [&](int station) {
             return QStringList{"torlind", copies[station], "11"};
         },
         {{"select count(*) from bewerb where bezeichnung = 'Torlind 11'", 1},
          {"select count(*) from konvert_bewerb where wettbewerbs_nr = 11", 1},
          {"select count(*) from konvert_bewerb", 1},
          {"select count(*) from teilnehmer", 3},
          {"select count(*) from schuetzen", 3},
          {"select count(*) from vereine where bezeichnung = 'SV Torlind'", 1}},
         "Bewerb wurde bereits importiert ..."},
        {"Torlind-Mitglieder importieren",
         {},
         [&](int station) {
             return QStringList{"torlind-mitglieder", copies[station]};
         },
         {{"select count(*) from schuetzen", torlindMembers},
          {"select count(*) from konvert_mitglied", torlindMembers},
          {"select count(distinct mitglieds_nr) from konvert_mitglied", torlindMembers},
          {"select count(distinct schuetzen_id) from konvert_mitglied", torlindMembers},
          {"select count(*) from ereignis where bezeichnung = 'Vereinsmeisterschaft'", 1},
          {"select count(*) from schuetzen_ereignis", 1},
          {"select count(*) from vereine where bezeichnung = 'SV Torlind'", 1}},
         ""},
        {"Mitgliederliste mit Verein und Ort importieren",
         {},
         [&](int) {
             return QStringList{"mitglieder", list};
         },
         {{"select count(*) from schuetzen", 50},
          {"select count(*) from vereine where bezeichnung = 'SV Neudorf'", 1},
          {"select count(*) from orte where bezeichnung = 'Neudorf'", 1}},
         ""},
        {"Erste Ergebnisse eines Bewerbs ohne Ereignis speichern",
         withoutEvent,
         [](int station) {
             QStringList task{"ergebnisse", "2"};
             for (int t = 1; t <= 5; ++t)
                 task << QString::number(station * 5 + t);
             return task;
         },
         {{"select count(*) from durchgang where bewerb_id = 2 and summe60 = 100", 10},
          {"select count(*) from ereignis where bewerb_id = 2", 1},
          {"select count(*) from schuetzen_ereignis", 10}},
         ""},
        {"Transferdatei und Mitgliederliste mit demselben Verein importieren",
         {},
         [&](int station) {
             return station == 0 ? QStringList{"import", transfer} : QStringList{"mitglieder", musterdorf};
         },
         {{"select count(*) from schuetzen", manyMembers + 10},
          {"select count(*) from teilnehmer", 10},
          {"select count(*) from vereine where bezeichnung = 'SV Musterdorf'", 1}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_NO_FATAL_FAILURE(freshDatabase()); // a database of its own
        if (c.setUp) c.setUp();
        for (const char* station : {"PC-1", "PC-2"})
            QDir(work).remove(QString(station) + ".meldungen");
        EXPECT_EQ(both(c.task(0), c.task(1)), "");
        for (const Count& count : c.counts)
            EXPECT_EQ(n(count.sql), count.rows) << count.sql;
        QStringList told;
        for (const char* station : {"PC-1", "PC-2"}) {
            QFile f(QDir(work).filePath(QString(station) + ".meldungen"));
            if (f.open(QIODevice::ReadOnly)) told << QString::fromUtf8(f.readAll()).trimmed();
        }
        EXPECT_EQ(told, *c.told ? QStringList{c.told} : QStringList{});
    }
}

} // namespace
