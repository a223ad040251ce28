/*
 * Exercises the data module's upkeep routines: events and shooter links, honour shots, festival
 * series, deletes by key, placeholder classes, pistol assignments and the CSV export. The tests
 * put rows into the tables with plain SQL, call the routine through dm(), and read the outcome
 * back with SQL. Such rows bypass the module's open datasets, so a dataset has to be refreshed
 * before a routine can find them in it. Several routines work on the row TBewerb currently stands
 * on, which is why makeCurrent comes before those calls. Many routines are called twice, because a
 * repeat must not add rows.
 */
#include "CoreFixture.h"
#include "OtherStation.h"

#include "core/datamodule/RowLock.h"
#include "core/datamodule/config.h"
#include "data/Error.h"
#include "data/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Fixture with one insert helper for each table the tests fill often, plus two counters for the
// event tables. The helpers set little beyond keys and fixed filler values, and they refer to club
// 1 and tournament class 1 without creating them.
class MaintenanceDb : public OpenCoreDb {
protected:

    // The id doubles as the day in May 2026: id 3 runs from 3 May 09:00 to 4 May 18:00. Ids
    // therefore have to stay between 1 and 30, or one of the dates becomes invalid.
    void bewerb(int id, int art, const QString& name = "Bewerb") {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, datum_von, datum_bis, bew_art_id, finale, "
            "mann_einteilung, schuss_bild, mannschaftswertung) "
            "values (:ID, :N, :V, :B, :ART, 'T', 0, 'N', 'N')",
            {{"ID", id},
             {"N", name},
             {"V", QDateTime(QDate(2026, 5, id), QTime(9, 0))},
             {"B", QDateTime(QDate(2026, 5, id + 1), QTime(18, 0))},
             {"ART", art}});
    }
    // Refresh comes first so that Locate can see a row just inserted by SQL. A failed ASSERT_TRUE
    // leaves only this helper; the test records the failure but carries on with the wrong current
    // row.
    void makeCurrent(int bewerbId) {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
    }
    void schuetze(int id) {
        conn().execute(
            "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
            "values (:ID, :Z, 'Vorname', :G, 1, 'A')",
            {{"ID", id}, {"Z", QString("Schütze %1").arg(id)}, {"G", QDateTime(QDate(1970, 1, 1), QTime())}});
    }
    // The id is bound to two columns, so the participant number and schuetzen_nr are equal. The
    // shooter must be created separately with schuetze().
    void teilnehmer(int bewerbId, int id, int schuetzenId) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :ID, :S, :ID, 1, 1)",
                       {{"B", bewerbId}, {"ID", id}, {"S", schuetzenId}});
    }
    // Without a key the empty QVariant stores NULL, which stands for a shot that came from no
    // outside source.
    void ehrenschuss(int bewerbId, int ehrenbewerbId, int teilnehmerId, int nr, const QVariant& key = {}) {
        conn().execute(
            "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, key_extern) "
            "values (:B, :E, :T, :NR, 9.5, :K)",
            {{"B", bewerbId}, {"E", ehrenbewerbId}, {"T", teilnehmerId}, {"NR", nr}, {"K", key}});
    }
    // org names the sub-competition a combined series was taken from; an empty QVariant stores
    // NULL and marks the participant's own series.
    void festserie(int bewerbId, int unterbewerbId, int teilnehmerId, int serie, const QVariant& org,
                   const QVariant& key = {}) {
        conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, "
                       "org_unterbewerb_id, key_extern) values (:B, :U, :T, :S, :O, :K)",
                       {{"B", bewerbId},
                        {"U", unterbewerbId},
                        {"T", teilnehmerId},
                        {"S", serie},
                        {"O", org},
                        {"K", key}});
    }
    // Counts through the event, so a link whose event row is gone does not show up here.
    int links(int bewerbId) {
        return count(
            "select count(*) from schuetzen_ereignis se join ereignis e on e.ereignis_id = se.ereignis_id "
            "where e.bewerb_id = :B",
            {{"B", bewerbId}});
    }
    int events(int bewerbId) {
        return count("select count(*) from ereignis where bewerb_id = :B", {{"B", bewerbId}});
    }
};

} // namespace

TEST_F(MaintenanceDb, UpdateEreignisseCreatesTheEventAndOneLink) {
    bewerb(1, 1, "Kreismeisterschaft");
    bewerb(2, 1);
    schuetze(1);
    teilnehmer(1, 1, 1);
    makeCurrent(1);
    // The argument is the shooter; the competition comes from the current TBewerb row. The second
    // call has to find both the event and the link already there.
    dm().UpdateEreignisse(1);
    dm().UpdateEreignisse(1);
    EXPECT_EQ(events(1), 1);
    EXPECT_EQ(links(1), 1);
    // Counted without the join, so a stray link to another event, or to none, would be noticed as
    // well.
    EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 1);
    data::Query q(conn(), "select bezeichnung, datum_von, datum_bis from ereignis where bewerb_id = 1");
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kreismeisterschaft");
    EXPECT_EQ(q.value(1).toDateTime(), QDateTime(QDate(2026, 5, 1), QTime(9, 0)));
    EXPECT_EQ(q.value(2).toDateTime(), QDateTime(QDate(2026, 5, 2), QTime(18, 0)));
    q.close();

    // By participant: only a participant the dataset shows counts.
    schuetze(2);
    teilnehmer(1, 2, 2);
    // Participant 2 was inserted by SQL, and the next call looks participants up in this dataset.
    dm().TTeilnehmer.Refresh();
    // Takes participant and competition. Participant 2 leads to shooter 2 and adds the second
    // link; participant 9 does not exist and must change nothing.
    dm().UpdateEreignisseUeberTeilnehmer(2, 1);
    dm().UpdateEreignisseUeberTeilnehmer(9, 1);
    EXPECT_EQ(links(1), 2);
    EXPECT_EQ(events(1), 1);
    EXPECT_EQ(events(2), 0);
}

TEST_F(MaintenanceDb, UpdateEreignisseDropsALinkItCannotPost) {
    bewerb(1, 1);
    schuetze(1);
    makeCurrent(1);
    // Makes posting the link fail while the event itself can still be posted, which separates the
    // two steps.
    dm().TSchuetzen_Ereignis.BeforePost = [](data::Dataset&) { throw data::DbError("gesperrt"); };
    EXPECT_NO_THROW(dm().UpdateEreignisse(1));
    dm().TSchuetzen_Ereignis.BeforePost = nullptr;
    // Browse shows that the half-made link was dropped; a dataset left in insert state would
    // disturb the next user of it.
    EXPECT_EQ(dm().TSchuetzen_Ereignis.State(), data::DatasetState::Browse);
    EXPECT_EQ(events(1), 1);
    EXPECT_EQ(links(1), 0);
    // With the handler gone, the event kept from the failed run is reused and just the link is
    // added.
    dm().UpdateEreignisse(1);
    EXPECT_EQ(links(1), 1);
}

TEST_F(MaintenanceDb, UpdateEreignisseBewerbGivesEveryParticipantTheEventOnceTheCompetitionHasResults) {
    bewerb(1, 1, "Import");
    bewerb(2, 1, "Ohne Ergebnisse");
    bewerb(3, 13, "Nur Pistole");
    bewerb(4, 1, "Offen");
    for (int s = 1; s <= 3; ++s) {
        schuetze(s);
        teilnehmer(1, s, s);
        teilnehmer(2, s, s);
        teilnehmer(3, s, s);
    }
    // A single row with a total of 0, for one of three participants, is enough: competition 1 then
    // counts as having results and all three get their link. CleanUpEreignise judges differently,
    // as a zero row does not keep an event there.
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, summe60) values (1, 2, 0)");
    // Competition 3 has a result in the pistol table alone, and that does not lead to an event
    // here.
    conn().execute(
        "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, summe60) "
        "values (3, 1, 1, 1, 95)");
    makeCurrent(4); // the import works while another competition is open
    dm().UpdateEreignisseBewerb(1);
    dm().UpdateEreignisseBewerb(2);
    dm().UpdateEreignisseBewerb(3);
    EXPECT_EQ(links(1), 3);
    EXPECT_EQ(conn().selectValue("select bezeichnung from ereignis where bewerb_id = 1").toString(),
              "Import");
    EXPECT_EQ(events(2), 0);
    EXPECT_EQ(events(3), 0);
    EXPECT_EQ(events(4), 0);
    // The routine takes its competition as an argument and must leave the user's current row where
    // it was.
    EXPECT_EQ(dm().TBewerb.FieldByName("BEWERB_ID").AsInteger(), 4);
    dm().UpdateEreignisseBewerb(1);
    EXPECT_EQ(links(1), 3);
    EXPECT_EQ(events(1), 1);
}

TEST_F(MaintenanceDb, CleanUpEreigniseKeepsTheEventOfACompetitionWithResults) {
    struct Case {
        const char* name;
        // A null pointer means that no result is inserted for the case.
        const char* result; // one statement for competition 1, participant 1
        // True expects the event and both links to be gone, false expects the event and both links
        // to remain.
        bool removed;
    };
    // In the three durchgang tables a total above 0 is what keeps the event; a row with 0 does
    // not. For festival series and honour shots the mere row is enough, as these inserts give no
    // ring value at all.
    const Case cases[] = {
        {"nothing", nullptr, true},
        {"zero championship row",
         "insert into durchgang (bewerb_id, teilnehmer_id, summe60) values (1, 1, 0)", true},
        {"zero league row",
         "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe60) values (1, 1, 1, 0)",
         true},
        {"zero pistol row",
         "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, summe60) "
         "values (1, 1, 1, 1, 0)",
         true},
        {"championship result", "insert into durchgang (bewerb_id, teilnehmer_id, summe60) values (1, 1, 93)",
         false},
        {"league result",
         "insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe60) values (1, 1, 1, 380)",
         false},
        {"pistol result",
         "insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, summe60) "
         "values (1, 1, 1, 1, 95)",
         false},
        {"festival series",
         "insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id) values (1, 1, 1, 1)",
         false},
        {"honour shot",
         "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr) values (1, 1, 1, 1)",
         false},
    };
    bewerb(1, 1);
    bewerb(2, 1);
    schuetze(1);
    schuetze(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Results of the previous case would otherwise keep the event alive and hide a wrong
        // removal.
        for (const char* t : {"durchgang", "durchgang2", "durchgang3", "festserien", "ehrenschuss"})
            conn().execute(QString("delete from ") + t);
        // Restores the starting point for each case: one event per competition with shooters 1 and
        // 2 linked. An earlier case may have removed the event of competition 1.
        for (int b : {1, 2}) {
            makeCurrent(b);
            dm().UpdateEreignisse(1);
            dm().UpdateEreignisse(2);
        }
        if (c.result) conn().execute(c.result);
        dm().CleanUpEreignise(1);
        EXPECT_EQ(events(1), c.removed ? 0 : 1);
        EXPECT_EQ(links(1), c.removed ? 0 : 2);
        // Competition 2 never has results in this test, yet its event must survive because the
        // clean-up was asked for competition 1.
        EXPECT_EQ(events(2), 1);
        EXPECT_EQ(links(2), 2);
    }
}

TEST_F(MaintenanceDb, CleanedUpEventIsCreatedAgainByTheNextResult) {
    bewerb(1, 1);
    schuetze(1);
    makeCurrent(1);
    dm().UpdateEreignisse(1);
    dm().CleanUpEreignise(1);
    ASSERT_EQ(events(1), 0);
    // Nothing is refreshed in between, so the routine must notice by itself that the event it
    // created before no longer exists.
    dm().UpdateEreignisse(1);
    EXPECT_EQ(events(1), 1);
    EXPECT_EQ(links(1), 1);
}

TEST_F(MaintenanceDb, HonourShots) {
    // No shots gives 0, so that maximum plus one yields 1 for the first shot.
    EXPECT_EQ(dm().GetMaxEhrenschuss(1, 1, 1), 0);
    // After competition, honour event and participant come r, t, x, y and the outside key, as the
    // query below confirms. The shot number is not passed; the routine assigns it.
    dm().InsertEhrenschuss(1, 1, 1, 10.2, 35.5, -120, 80, "D/1");
    dm().InsertEhrenschuss(1, 1, 1, 9.1, 410.0, 300, -20, "D/1");
    // Numbering runs separately for each honour event: this is shot 1 of event 2, although event 1
    // already has two shots.
    dm().InsertEhrenschuss(1, 2, 1, 8.0, 700.0, 0, 0, "");
    EXPECT_EQ(dm().GetMaxEhrenschuss(1, 1, 1), 2);
    EXPECT_EQ(dm().GetMaxEhrenschuss(1, 2, 1), 1);
    EXPECT_EQ(count("select count(*) from ehrenschuss where bewerb_id = 1 and ehrenbewerb_id = 1 and "
                    "teilnehmer_id = 1 "
                    "and schuss_nr = 1 and r = 10.2 and t = 35.5 and x = -120 and y = 80 and key_extern = :K",
                    {{"K", "D/1"}}),
              1);

    // A repeated import of the same hit replaces it, numbered as the next shot.
    ehrenschuss(1, 3, 1, 1);
    // The values 7 and 3 form the key M/7/3. Rings and t arrive as tenths: 104 is stored as 10.4
    // and 2215 as 221.5, while x and y are kept unchanged.
    dm().InsertMeytonEhrenschuss(1, 3, 1, 7, 3, 150, -40, 104, 2215);
    dm().InsertMeytonEhrenschuss(1, 3, 1, 7, 3, 150, -40, 104, 2215);
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 3"), 2);
    data::Query q(conn(), "select schuss_nr, r, t, x, y from ehrenschuss where key_extern = :K");
    q.bind("K", "M/7/3").exec();
    ASSERT_TRUE(q.next());
    // Still 2 after the second import. Had the old row been counted when the new number was
    // chosen, it would be 3.
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_DOUBLE_EQ(q.value(1).toDouble(), 10.4);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 221.5);
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 150);
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), -40);
    EXPECT_FALSE(q.next());
    q.close();
    EXPECT_EQ(dm().TEhrenschuss.State(), data::DatasetState::Browse);

    // Deletes by outside key: per participant and for all of them.
    ehrenschuss(1, 4, 1, 1, "D/9");
    ehrenschuss(1, 4, 2, 1, "D/9");
    ehrenschuss(1, 4, 2, 2, "D/8");
    ehrenschuss(1, 4, 3, 1);
    // Four rows exist. This removes the D/9 shot of participant 2 and leaves that participant's
    // D/8 shot, so three remain.
    dm().DeleteEhrenschussExtern(1, 4, 2, "D/9");
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 4"), 3);
    // Without a participant the key applies to the whole honour event: the D/9 shot of participant
    // 1 goes, leaving D/8 and the shot without a key.
    dm().DeleteEhrenschussExtern(1, 4, "D/9");
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 4"), 2);
    // A 60-character key that no row carries must neither raise an error nor delete anything.
    dm().DeleteEhrenschussExtern(1, 4, QString(60, 'D'));
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 4"), 2);
    // Ignores the key and removes whatever participant 2 still has, here the D/8 shot.
    dm().DeleteEhrenschuss(1, 4, 2);
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 4"), 1);
    dm().DeleteEhrenschuss(1, 4, 2); // nothing left to delete
    EXPECT_EQ(count("select count(*) from ehrenschuss where ehrenbewerb_id = 4 and teilnehmer_id = 3"), 1);
}

TEST_F(MaintenanceDb, FestivalSeriesDeletes) {
    // Participant 1 in sub-competition 2: own series, one combined into 5 from 2, one of 3.
    auto fill = [&] {
        // Starts from the same six rows before each delete. The rows for sub-competition 3,
        // participant 2 and competition 2 differ from the target in one key part each, so a
        // missing condition would show.
        conn().execute("delete from festserien");
        festserie(1, 2, 1, 1, {}, "D/A");
        festserie(1, 2, 1, 2, {}, "D/B");
        festserie(1, 5, 1, 1, 2, "D/A");
        festserie(1, 3, 1, 1, {}, "D/A");
        festserie(1, 2, 2, 1, {}, "D/A");
        festserie(2, 2, 1, 1, {}, "D/A");
    };
    auto left = [&] {
        // Lists the surviving rows as competition/sub-competition/participant/series. The fixed
        // sort order makes the joined text comparable.
        QStringList out;
        data::Query q(conn(), "select bewerb_id, unterbewerb_id, teilnehmer_id, serien_id from festserien "
                              "order by 1, 2, 3, 4");
        q.exec();
        while (q.next())
            out << QString("%1/%2/%3/%4")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(2).toInt())
                       .arg(q.value(3).toInt());
        return out.join(' ');
    };
    fill();
    // Removes both own series in sub-competition 2 and also 1/5/1/1, because its
    // org_unterbewerb_id is 2.
    dm().DeleteFestSerien(1, 2, 1);
    EXPECT_EQ(left(), "1/2/2/1 1/3/1/1 2/2/1/1");
    fill();
    // The key narrows the delete: series 2 with D/B stays, while the combined series in 5 carries
    // D/A and goes.
    dm().DeleteFestSerienExtern(1, 2, 1, "D/A");
    EXPECT_EQ(left(), "1/2/1/2 1/2/2/1 1/3/1/1 2/2/1/1");
    fill();
    // Without a participant, the D/A series of participant 2 goes too; sub-competition 3 and
    // competition 2 remain untouched.
    dm().DeleteFestSerienExtern(1, 2, "D/A");
    EXPECT_EQ(left(), "1/2/1/2 1/3/1/1 2/2/1/1");
}

TEST_F(MaintenanceDb, DeletesByCompetitionAndByKey) {
    for (int b : {1, 2})
        for (int e : {1, 2})
            conn().execute(
                "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                "ehren_anzahl_gesamt, faktor_pistole) values (:B, :E, 'Ehre', 3, 1, 0, 0, 'A', 1, 1, 1)",
                {{"B", b}, {"E", e}});
    dm().DeleteEhrenbewerb(1);
    EXPECT_EQ(count("select count(*) from ehrenbewerb where bewerb_id = 1"), 0);
    EXPECT_EQ(count("select count(*) from ehrenbewerb where bewerb_id = 2"), 2);

    const int before = count("select count(*) from klassen");
    // Relies on class 3 being present in the database the fixture provides.
    dm().Delete_RefData_ByID("KLASSEN", "KLASSEN_ID", 3);
    EXPECT_EQ(count("select count(*) from klassen"), before - 1);
    // Names are accepted in lower case too, and deleting a row that is already gone is no error.
    dm().Delete_RefData_ByID("klassen", "klassen_id", 3); // nothing left
    EXPECT_EQ(count("select count(*) from klassen"), before - 1);
    // Only names of the schema reach the statement.
    EXPECT_THROW(dm().Delete_RefData_ByID("KLASSEN", "KLASSEN_ID = 1 or 1", 3), data::DbError);
    EXPECT_THROW(dm().Delete_RefData_ByID("KLASSEN; drop table anrede", "KLASSEN_ID", 3), data::DbError);
    EXPECT_THROW(dm().Delete_RefData_ByID("TEILNEHMER_V1", "TEILNEHMER_ID", 3), data::DbError);
    EXPECT_EQ(count("select count(*) from klassen"), before - 1);
}

// The class of a new festival's placeholder is being added at another
// station (an import, which holds the member register) when ours opens the
// festival: ours waits for it and finds that class, which is there once.
TEST_F(MaintenanceDb, FestDummyWaitsForTheClassAnotherStationIsAdding) {
    bewerb(2, 10);
    makeCurrent(2);
    // Read before the other station inserts, so this is the id its new class will get and the one
    // our festival must end up pointing to.
    const int klasse = count("select max(klassen_id) + 1 from klassen");
    testsupport::OtherStation other(andereStation());
    other.takeAndHold(
        {"insert into klassen (klassen_id, bezeichnung, uit) values (:K, 'Allgemeine Klasse', 'F')"},
        {{"K", klasse}});
    LockMemberRegister(other.connection(), {"importiert gerade den Bewerb „Fest“", "Nicht importiert."});
    // Has to be arranged before FestDummy, since that call blocks this thread until the other
    // station commits.
    other.commitAfter(300);
    dm().FestDummy();
    other.finish();
    EXPECT_EQ(count("select count(*) from klassen where bezeichnung = 'Allgemeine Klasse'"), 1);
    // count() returns the first column of the first row, so here it delivers a class id rather
    // than a number of rows.
    EXPECT_EQ(count("select klassen_id from turnierklassen where bewerb_id = 2 and turnierklassen_id = 1"),
              klasse);
}

TEST_F(MaintenanceDb, FestDummyPlacesOnePlaceholderClassWhateverFilterTheClassesStillCarry) {
    bewerb(1, 1);  // championship
    bewerb(2, 10); // festival
    bewerb(3, 13); // pistol
    // The championship's own class has number 1, the same number the placeholder gets. Under a
    // leftover filter it must not be taken for the placeholder of another competition.
    conn().execute(
        "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
        "schuss_pro_scheibe) values (1, 1, 40, 'T', 7, 'LG', 1)");
    auto classes = [&](int b) {
        return count("select count(*) from turnierklassen where bewerb_id = :B", {{"B", b}});
    };
    // This is the dataset whose filter the test changes between calls; the filter stays on until
    // it is set again.
    data::Dataset& tk = dm().TTurnierklassen;
    const int klassenBefore = count("select count(*) from klassen");

    // The championship was open; the festival is opened before its own filter is set.
    tk.setFilter("BEWERB_ID = :B", {{"B", 1}});
    makeCurrent(2);
    // The filter still shows competition 1, so the placeholder made by the first call is invisible
    // in the dataset. The second call must nevertheless not add another.
    dm().FestDummy();
    dm().FestDummy();
    tk.setFilter("BEWERB_ID = :B", {{"B", 2}});
    dm().FestDummy();
    // Then the pistol competition, with the festival's filter still on.
    makeCurrent(3);
    dm().FestDummy();
    dm().FestDummy();
    tk.setFilter("BEWERB_ID = :B", {{"B", 3}});
    dm().FestDummy();
    // The championship again, then the festival again.
    tk.setFilter("BEWERB_ID = :B", {{"B", 1}});
    makeCurrent(2);
    // The festival's placeholder has existed for a while but is hidden by the championship filter
    // once more.
    dm().FestDummy();

    EXPECT_EQ(classes(1), 1);
    for (int b : {2, 3}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(classes(b), 1);
        data::Query q(
            conn(), "select tk.turnierklassen_id, tk.disziplin, tk.schuss, tk.finale, tk.schuss_pro_scheibe, "
                    "tk.scheiben_type_id, k.bezeichnung from turnierklassen tk "
                    "join klassen k on k.klassen_id = tk.klassen_id where tk.bewerb_id = :B");
        q.bind("B", b).exec();
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_EQ(q.value(1).toString(), "DUMMY");
        EXPECT_EQ(q.value(2).toInt(), 10);
        EXPECT_EQ(q.value(3).toString(), "F");
        EXPECT_EQ(q.value(4).toInt(), 1);
        EXPECT_TRUE(q.value(5).isNull());
        EXPECT_EQ(q.value(6).toString(), "Allgemeine Klasse");
    }
    // Festival and pistol competition share one row in klassen, so two placeholders raise the
    // count by just 1.
    EXPECT_EQ(count("select count(*) from klassen"), klassenBefore + 1);

    // Other kinds get no placeholder.
    bewerb(4, 6);
    makeCurrent(4);
    dm().FestDummy();
    EXPECT_EQ(classes(4), 0);
}

TEST_F(MaintenanceDb, PistolAssignmentsCoverEveryRoundOnce) {
    bewerb(1, 13);
    bewerb(2, 13);
    // Two rounds in each competition. Each assignment of a participant to a pistol event needs one
    // row per round.
    for (int b : {1, 2})
        for (int u : {1, 2})
            conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id) values (:B, :U)",
                           {{"B", b}, {"U", u}});
    // Participant 1 in pistol events 1 and 2, participant 2 in event 1; one row exists with its team.
    conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, pistolenbewerb_id, "
                   "pistolenklassen_id) values (1, 1, 1, 1)");
    conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, pistolenbewerb_id, "
                   "pistolenklassen_id) values (1, 1, 2, 1)");
    conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, pistolenbewerb_id, "
                   "pistolenklassen_id) values (1, 2, 1, 1)");
    conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, pistolenbewerb_id, "
                   "pistolenklassen_id) values (2, 1, 1, 1)");
    // Already present for event 1, round 2, participant 2, with team 4 and target 7. The update
    // must keep these values and not add a second row.
    conn().execute("insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
                   "teilnehmer_id, mannschaft_id, scheibe_von, scheibe_bis) values (1, 1, 2, 2, 4, 7, 7)");
    makeCurrent(1);
    dm().UpdatePistolenbewerbzurodnung();
    dm().UpdatePistolenbewerbzurodnung();
    // Three assignments times two rounds make 6 rows: the existing one plus 5 new ones. The second
    // run adds nothing.
    EXPECT_EQ(count("select count(*) from pistolenmannschaftteilnehmer where bewerb_id = 1"), 6);
    EXPECT_EQ(count("select count(*) from (select distinct pistolenbewerb_id, unterbewerb_id, teilnehmer_id "
                    "from pistolenmannschaftteilnehmer where bewerb_id = 1)"),
              6);
    // New rows start without a team and with targets 0 to 0.
    EXPECT_EQ(
        count(
            "select count(*) from pistolenmannschaftteilnehmer where bewerb_id = 1 and mannschaft_id is null "
            "and scheibe_von = 0 and scheibe_bis = 0"),
        5);
    EXPECT_EQ(count("select mannschaft_id from pistolenmannschaftteilnehmer where bewerb_id = 1 and "
                    "pistolenbewerb_id = 1 and unterbewerb_id = 2 and teilnehmer_id = 2"),
              4);
    // Competition 2 also has an assignment and two rounds, but it is not current and so gets no
    // rows.
    EXPECT_EQ(count("select count(*) from pistolenmannschaftteilnehmer where bewerb_id = 2"), 0);
}

TEST_F(MaintenanceDb, ListExportWritesTheRowsOrderedByDisciplineAndRank) {
    bewerb(1, 1);
    schuetze(1);
    schuetze(2);
    teilnehmer(1, 1, 1);
    teilnehmer(1, 2, 2);
    // Ranks run against the participant numbers: participant 1 is second and participant 2 first,
    // so an export in insertion order would fail.
    conn().execute("insert into gesamt (bewerb_id, teilnehmer_id, disziplin, rang, summe60) values (1, 1, "
                   "'LG', 2, 95.5)");
    conn().execute(
        "insert into gesamt (bewerb_id, teilnehmer_id, disziplin, rang, summe60) values (1, 2, 'LG', 1, 98)");
    dm().Insert_Ascii_Export_Einzel(9, "alt", "alt", 1, 1, 1); // emptied by the fill
    QDir exportDir(dir.filePath("export"));
    ASSERT_TRUE(exportDir.mkpath("."));
    TZelvoConfig cfg(conn());
    // The global points at a local object and must be reset before cfg goes out of scope, or later
    // code would use a dangling pointer.
    ZelvoConfig = &cfg;
    cfg.SetDatebExportPfad(exportDir.path());
    auto ranking = data::Dataset::query(conn(), "select * from gesamt order by rang");
    ranking->Open();
    dm().Fill_Ascii_Export_Einzel("GESAMT", *ranking, "Einzel", true);
    ZelvoConfig = nullptr;

    EXPECT_EQ(count("select count(*) from ascii_export_einzel"), 2);
    EXPECT_EQ(count("select count(*) from ascii_export_einzel where unterberwerb_bezeichnung = :N",
                    {{"N", "Einzel"}}),
              2);
    QFile f(exportDir.filePath("GESAMT.CSV"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file is Latin-1 with CRLF line ends; decoding it otherwise would break the ü compared
    // below. Skipping empty parts drops the piece after the last line end, leaving a header and
    // two rows.
    const QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains("ZUNAME"));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("\"Schütze 2\""))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("\"Schütze 1\""))) << lines[2].toStdString();
    EXPECT_TRUE(lines[1].startsWith("\"1\"")) << lines[1].toStdString();
}

TEST_F(MaintenanceDb, ListExportWithoutItsFolderWritesNothing) {
    TZelvoConfig cfg(conn());
    ZelvoConfig = &cfg;
    // This folder is never created, so the export has a path configured but nowhere to write.
    cfg.SetDatebExportPfad(dir.filePath("fehlt"));
    // Gives the export a row, so that a missing file cannot be explained by an empty table.
    dm().Insert_Ascii_Export_Einzel(1, "", "", 1, 1, 1);
    auto rows = data::Dataset::query(conn(), "select * from ascii_export_einzel");
    dm().ExportDataSet(*rows, "GESAMT");
    ZelvoConfig = nullptr;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehlt/GESAMT.CSV")));
    // Joining folder and file name without a separator would put the file here, next to the
    // missing folder, where writing would succeed.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("fehltGESAMT.CSV")));
}
