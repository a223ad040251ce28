/*
 * Checks the data module's rules for festival and pistol competitions, honour targets and sales:
 * how keys are numbered, which defaults and display names a row gets, how a festival series is
 * summed and audited, and what a delete takes with it. Many of these rules read the current
 * competition, sub-competition, participant or pistol event, so a test seeds by SQL, calls
 * makeCurrent to place those cursors and only then posts through a dataset. Two further fixtures
 * build on the first, one for series and their scoring, the other for a full set of rows below two
 * competitions. The delete tests compare row counts of the whole set before and after, which
 * catches rows removed by mistake as well as rows left behind.
 */
#include "AskedYes.h"
#include "CoreFixture.h"

#include "data/Error.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <array>

namespace {

using data::Dataset;

// Unlike a fixture that connects in SetUp, this one leaves the moment to the test through start().
// A test can thereby change the database first, as the cascade tests do with their triggers.
class FestRulesDb : public CoreDb {
protected:
    void start() {
        openDm();
        // ASSERT_TRUE in a helper returns from the helper only. The failure is recorded, but the
        // test body goes on after the call.
        ASSERT_TRUE(DM1->Connected());
    }
    TDM1& dm() { return *DM1; }
    data::Connection& conn() { return DM1->IBODatabase; }
    int count(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toInt(); }

    // The id is also used as the day in June 2026, so only 1 to 30 gives a valid date. Without a
    // start number the column stays null.
    void bewerb(int id, int art, const QVariant& startSerienNr = {}) {
        conn().execute(
            "insert into bewerb (bewerb_id, bezeichnung, datum_von, datum_bis, bew_art_id, finale, "
            "mann_einteilung, schuss_bild, mannschaftswertung, start_seriennr) "
            "values (:ID, :N, :V, :V, :ART, 'F', 0, 'N', 'N', :S)",
            {{"ID", id},
             {"N", QString("Bewerb %1").arg(id)},
             {"V", QDateTime(QDate(2026, 6, id), QTime(9, 0))},
             {"ART", art},
             {"S", startSerienNr}});
    }
    void unterbewerb(int bewerbId, int id) {
        conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (:B, :U, :N)",
                       {{"B", bewerbId}, {"U", id}, {"N", QString("Runde %1").arg(id)}});
    }
    void teilnehmer(int bewerbId, int id) {
        // The shooter is added only if missing, because the same participant id is used in several
        // competitions and shares one shooter. The system table rdb$database has a single row, so
        // the select yields one row or none.
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "select :S, 'Zuname', 'Vorname', date '1970-01-01', 1, 'A' from rdb$database "
                       "where not exists (select 1 from schuetzen where schuetzen_id = :S)",
                       {{"S", id}});
        // Participant id, shooter id and shooter number are all the same value, which lets later
        // checks use one number for any of them.
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :T, :T, :T, 1, 1)",
                       {{"B", bewerbId}, {"T", id}});
    }
    // The current competition, sub-competition and participant, as an
    // opened competition has them.
    void makeCurrent(int bewerbId, const QVariant& unterbewerbId = {}, const QVariant& teilnehmerId = {}) {
        // The order counts: the competitions are read again so that rows seeded by SQL are found,
        // then the two lists below are narrowed to this competition, and only then is a row
        // located in them. A search before the filter could stop at the same id in another
        // competition.
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        const QVariantMap p{{"B", bewerbId}};
        dm().TUnterbewerb.setFilter("BEWERB_ID = :B", p);
        dm().TTeilnehmer.setFilter("BEWERB_ID = :B", p);
        // Without an id the cursor stays where the filter leaves it, so a test that depends on a
        // certain sub-competition or participant has to pass it.
        if (unterbewerbId.isValid()) {
            ASSERT_TRUE(dm().TUnterbewerb.Locate("UNTERBEWERB_ID", unterbewerbId));
        }
        if (teilnehmerId.isValid()) {
            ASSERT_TRUE(dm().TTeilnehmer.Locate("TEILNEHMER_ID", teilnehmerId));
        }
    }
    // The filter is set before a closed dataset is opened. A dataset that is already open is only
    // filtered anew.
    void open(Dataset& ds, int bewerbId) {
        ds.setFilter("BEWERB_ID = :B", {{"B", bewerbId}});
        if (!ds.Active()) ds.Open();
    }
    // One insert per row: "insert into t (...) values" + each row's values.
    void insertRows(const QString& head, const QStringList& rows) {
        // The values are pasted in as SQL text, so strings need their quotes and null is written
        // as a word.
        for (const QString& r : rows)
            conn().execute(head + " values (" + r + ")");
    }
    // Returns the key that the rule gave to the new row. The row is left current, so a test can go
    // on to read its other fields.
    template <class Fill> int post(Dataset& ds, const char* key, Fill fill) {
        ds.Append();
        fill(ds);
        ds.Post();
        return ds.FieldByName(key).AsInteger();
    }
};

// --- keys and defaults ---

TEST_F(FestRulesDb, KeysAreLargestPlusOneWithinTheirScope) {
    // For each table the seeded keys differ between the right scope and its neighbours, so the
    // number expected below can only come from counting within the right one.
    start();
    bewerb(1, 13);
    bewerb(2, 13);
    for (int b : {1, 2}) {
        unterbewerb(b, 1);
        unterbewerb(b, 2);
        teilnehmer(b, 1);
        teilnehmer(b, 2);
    }
    // Competition 2 holds larger keys everywhere: they must not count for competition 1.
    for (int e : {1, 2, 7})
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole) values (1, :E, 'E', 3, 1, 1, 1, '+', 1, 2, 2.9)",
                       {{"E", e}});
    // If honour targets were numbered across competitions, this 20 would turn the expected 8 into
    // 21. In competition 1 the keys are 1, 2 and 7, so 8 also shows that the gap after 2 is not
    // filled.
    conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                   "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                   "ehren_anzahl_gesamt, faktor_pistole) values (2, 20, 'E', 3, 1, 1, 1, '+', 1, 2, 2.9)");
    conn().execute("insert into pistolenbewerb values (1, 3, 'P3', 'FP')");
    conn().execute("insert into pistolenbewerb values (1, 4, 'P4', 'SP')");
    conn().execute("insert into pistolenbewerb values (2, 9, 'P9', 'SP')");
    // Event 3 has class 5, event 4 has class 2 and the other competition has class 8. The next
    // class of event 3 is therefore 6.
    insertRows(
        "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, klassen_id, schuss)",
        {"1, 3, 5, 1, 30", "1, 4, 2, 1, 30", "2, 4, 8, 1, 30"});
    // Event 4 exists as a number in both competitions, but only competition 2 has a team there,
    // number 9. A team added to event 4 of competition 1 must start at 1.
    insertRows("insert into pistolenmannschaft (bewerb_id, pistolenbewerb_id, mannschaft_id, "
               "pistolenklassen_id, bezeichnung)",
               {"1, 3, 6, 5, 'M'", "2, 4, 9, 8, 'M'"});
    // Sub-competition 1 already has class 4, sub-competition 2 only class 1. As sub-competition 2
    // will be current, the next class is 2.
    insertRows("insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id)",
               {"1, 1, 4, 1", "1, 2, 1, 1", "2, 2, 9, 1"});
    // The only team of competition 1 sits in sub-competition 1. The new team is posted under
    // sub-competition 2 and still gets 4, because teams are counted over the whole competition.
    insertRows("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id)",
               {"1, 3, 'M', 1", "2, 9, 'M', 2"});
    // The largest sale of participant 1 is 2 and that of participant 2 is 6. A sale for
    // participant 1 must become 3, although participant 2 is the current one.
    insertRows(
        "insert into serien_verkauf (bewerb_id, teilnehmer_id, serien_verkauf_id, stueck, datum, preis)",
        {"1, 1, 2, 1, current_timestamp, 1", "1, 2, 6, 1, current_timestamp, 1",
         "2, 1, 9, 1, current_timestamp, 1"});
    insertRows("insert into munition_verkauf (bewerb_id, teilnehmer_id, munitions_id, munition_verkauf_id, "
               "stueck, datum, preis)",
               {"1, 1, 1, 4, 1, current_timestamp, 1", "2, 1, 1, 9, 1, current_timestamp, 1"});

    // Sub-competition 2 and participant 2 are current: the sales are numbered
    // per the row's own participant all the same.
    makeCurrent(1, 2, 2);
    TDM1& d = dm();
    for (Dataset* ds : {&d.TEhrenbewerb, &d.TPistolenBewerb, &d.TPistolenKlassen, &d.TPistolenMannschaft,
                        &d.TFestklassen, &d.TFestmannschaft, &d.TSerien_Verkauf, &d.TMunition_Verkauf})
        open(*ds, 1);
    ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 3));

    EXPECT_EQ(post(d.TEhrenbewerb, "EHRENBEWERB_ID",
                   [](Dataset& ds) {
                       ds.FieldByName("BEWERB_ID").SetAsInteger(1);
                       ds.FieldByName("BEZEICHNUNG").SetAsString("Neu");
                   }),
              8);
    // Neither the competition nor the key is typed here. Both come from the rule, which takes the
    // competition that is current.
    EXPECT_EQ(post(d.TPistolenBewerb, "PISTOLENBEWERB_ID",
                   [](Dataset& ds) {
                       ds.FieldByName("BEZEICHNUNG").SetAsString("Neu");
                       ds.FieldByName("ART").SetAsString("OSP");
                   }),
              5);
    EXPECT_EQ(d.TPistolenBewerb.FieldByName("BEWERB_ID").AsInteger(), 1);
    // Classes and teams count within the current pistol event.
    ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 3));
    // The event posted before became the current row, so event 3 has to be located again.
    // Otherwise the class would be counted, and stored, under event 5.
    EXPECT_EQ(post(d.TPistolenKlassen, "PISTOLENKLASSEN_ID",
                   [](Dataset& ds) {
                       ds.FieldByName("KLASSEN_ID").SetAsInteger(1);
                       ds.FieldByName("SCHUSS").SetAsInteger(40);
                   }),
              6);
    EXPECT_EQ(d.TPistolenKlassen.FieldByName("PISTOLENBEWERB_ID").AsInteger(), 3);
    EXPECT_EQ(d.TPistolenKlassen.FieldByName("BEWERB_ID").AsInteger(), 1);
    // These are the seeded class 5 and the new class 6. Class 2 of event 4 is not shown, although
    // the filter set by the test covers the whole competition.
    EXPECT_EQ(d.TPistolenKlassen.RecordCount(), 2) << "the classes of the current event only";
    EXPECT_EQ(post(d.TPistolenMannschaft, "MANNSCHAFT_ID",
                   [](Dataset& ds) {
                       ds.FieldByName("PISTOLENKLASSEN_ID").SetAsInteger(5);
                       ds.FieldByName("BEZEICHNUNG").SetAsString("Team");
                   }),
              7);
    EXPECT_EQ(d.TPistolenMannschaft.FieldByName("PISTOLENBEWERB_ID").AsInteger(), 3);
    ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 4));
    EXPECT_EQ(post(d.TPistolenMannschaft, "MANNSCHAFT_ID",
                   [](Dataset& ds) {
                       ds.FieldByName("PISTOLENKLASSEN_ID").SetAsInteger(2);
                       ds.FieldByName("BEZEICHNUNG").SetAsString("Team");
                   }),
              1);
    // Festival classes count per current sub-competition, festival teams per competition.
    EXPECT_EQ(post(d.TFestklassen, "FESTKLASSEN_ID",
                   [](Dataset& ds) { ds.FieldByName("KLASSEN_ID").SetAsInteger(1); }),
              2);
    // The sub-competition was not typed either. It is taken from the current row of the
    // sub-competitions.
    EXPECT_EQ(d.TFestklassen.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(post(d.TFestmannschaft, "MANNSCHAFT_ID",
                   [](Dataset& ds) { ds.FieldByName("BEZEICHNUNG").SetAsString("Team"); }),
              4);
    EXPECT_EQ(d.TFestmannschaft.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    EXPECT_EQ(d.TFestmannschaft.FieldByName("BEWERB_ID").AsInteger(), 1);
    // Builds the function that fills a sale for the given participant. It serves both sales
    // tables: only one of them has MUNITIONS_ID, and FindField is used to ask for it without
    // requiring it.
    auto sale = [](int teilnehmerId) {
        return [teilnehmerId](Dataset& ds) {
            ds.FieldByName("BEWERB_ID").SetAsInteger(1);
            ds.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
            ds.FieldByName("STUECK").SetAsInteger(1);
            ds.FieldByName("DATUM").SetAsDateTime(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
            ds.FieldByName("PREIS").SetAsFloat(2.5);
            if (ds.FindField("MUNITIONS_ID")) ds.FieldByName("MUNITIONS_ID").SetAsInteger(1);
        };
    };
    EXPECT_EQ(post(d.TSerien_Verkauf, "SERIEN_VERKAUF_ID", sale(1)), 3);
    // Participant 3 has no sale yet, so the numbering starts at 1 instead of continuing after
    // participant 1 or 2.
    EXPECT_EQ(post(d.TSerien_Verkauf, "SERIEN_VERKAUF_ID", sale(3)), 1);
    EXPECT_EQ(post(d.TMunition_Verkauf, "MUNITION_VERKAUF_ID", sale(1)), 5);
    EXPECT_EQ(post(d.TMunition_Verkauf, "MUNITION_VERKAUF_ID", sale(2)), 1);

    // An edited row keeps its key.
    ASSERT_TRUE(d.TEhrenbewerb.Locate("EHRENBEWERB_ID", 2));
    // Keys are given to new rows only. If an edit were numbered again, this row would move from 2
    // to the next free number and the count below would be 0.
    d.TEhrenbewerb.Edit();
    d.TEhrenbewerb.FieldByName("BEZEICHNUNG").SetAsString("Umbenannt");
    d.TEhrenbewerb.Post();
    EXPECT_EQ(count("select count(*) from ehrenbewerb where bewerb_id = 1 and ehrenbewerb_id = 2 "
                    "and bezeichnung = 'Umbenannt'"),
              1);
}

TEST_F(FestRulesDb, FestivalSeriesNumbersFollowTheCurrentParticipantAndTheStartNumber) {
    start();
    // The third value is the competition's start number 5000, from which the external series
    // numbers are counted.
    bewerb(1, 10, 5000);
    unterbewerb(1, 1);
    unterbewerb(1, 2);
    teilnehmer(1, 1);
    teilnehmer(1, 2);
    // Participant 1 has series 1 and 4 in sub-competition 1 and series 9 in sub-competition 2.
    // With sub-competition 1 current the next is 5; counting over both would give 10.
    insertRows("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id)",
               {"1, 1, 1, 1", "1, 1, 1, 4", "1, 2, 1, 9"});
    makeCurrent(1, 1, 1);
    Dataset& s = dm().TFestserien;
    open(s, 1);
    // Posts a series and returns its number together with the external one. An external number is
    // written before the post only if the caller gives one.
    auto serie = [&](const QVariant& ext = {}) {
        s.Append();
        if (ext.isValid()) s.FieldByName("SERIEN_ID_EXT").setValue(ext);
        s.Post();
        return std::make_pair(s.FieldByName("SERIEN_ID").AsInteger(),
                              s.FieldByName("SERIEN_ID_EXT").AsInteger());
    };
    // Existing series without external number: the start number decides.
    EXPECT_EQ(serie(), std::make_pair(5, 5001));
    EXPECT_EQ(s.FieldByName("UNTERBEWERB_ID").AsInteger(), 1);
    EXPECT_EQ(s.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    // The printed mark must be null on a new series, not merely empty.
    EXPECT_TRUE(s.FieldByName("GEDRUCKT").IsNull());
    EXPECT_EQ(serie(), std::make_pair(6, 5002));
    // A series that brings its external number keeps it.
    EXPECT_EQ(serie(7000), std::make_pair(7, 7000));
    // Once external numbers exist, the largest one leads. After 7000 was brought in, the next is
    // 7001 and not 5003, while the internal number just goes on from 7 to 8.
    EXPECT_EQ(serie(), std::make_pair(8, 7001));

    ASSERT_TRUE(dm().TTeilnehmer.Locate("TEILNEHMER_ID", 2));
    // Only the participant changed, the sub-competition is still 1. The numbering starts afresh
    // because participant 2 has no series there.
    EXPECT_EQ(serie().first, 1);
    // No current participant: series 1, the row has no participant to post with.
    dm().TTeilnehmer.setFilter("BEWERB_ID = :B", {{"B", -1}});
    // The filter on -1 leaves no participant to take the number from. The test makes sure of this
    // first, since a remaining row would lead to an ordinary number.
    ASSERT_TRUE(dm().TTeilnehmer.IsEmpty());
    s.Append();
    s.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    s.FieldByName("UNTERBEWERB_ID").SetAsInteger(2);
    s.Post();
    // Participant 1 already has series 9 in sub-competition 2. The result is still 1 and not 10,
    // so the number does not follow from the participant typed into the row.
    EXPECT_EQ(s.FieldByName("SERIEN_ID").AsInteger(), 1);
}

TEST_F(FestRulesDb, NewRowsGetTheirDefaults) {
    start();
    bewerb(1, 10);
    unterbewerb(1, 3);
    // Sub-competition 3 is the only one, so the 3 found in the new class shows that the value
    // comes from the current row and is not a fixed number.
    makeCurrent(1, 3);
    Dataset& k = dm().TFestklassen;
    open(k, 1);
    // The checks run before anything is posted, so they see what the append itself fills in.
    k.Append();
    EXPECT_EQ(k.FieldByName("BEWERB_ID").AsInteger(), 1);
    EXPECT_EQ(k.FieldByName("UNTERBEWERB_ID").AsInteger(), 3);
    EXPECT_EQ(k.FieldByName("ZUSCHLAG_ART").AsString(), "G");
    EXPECT_EQ(k.FieldByName("MIT_ZUSCHLAG").AsString(), "F");
    EXPECT_EQ(k.FieldByName("ZUSCHLAG").Value(), QVariant(0.0));
    EXPECT_EQ(k.FieldByName("EXPORT_ANZAHL").Value().toInt(), 0);
    // The check before this one would also accept null, which converts to 0. This one makes sure
    // that a real 0 is stored.
    EXPECT_FALSE(k.FieldByName("EXPORT_ANZAHL").IsNull());
    k.Cancel();

    Dataset& e = dm().TEhrenbewerb;
    open(e, 1);
    e.Append();
    // Both sides are compared as text, so integers, decimals and strings can share one list.
    const QList<QPair<const char*, QVariant>> expected = {
        {"EHREN_ANZAHL_GESAMT", 2}, {"FAKTOR_PISTOLE", 2.9},
        {"TEILER_WERT_ART", 1},     {"TEILER_SORTIERUNG", "+"},
        {"TEILER_DEZIMALEN", 1},    {"SCHUSS_PRO_SCHEIBE", 1},
        {"SCHEIBEN_TYPE_ID", 3},    {"BAND", 1},
        {"BEZUGSTEILER", 0.0}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(e.FieldByName(field).Value().toString(), value.toString()) << field;
    EXPECT_TRUE(e.FieldByName("BEWERB_ID").IsNull()) << "set by whoever inserts the honour target";
    e.FieldByName("BEWERB_ID").SetAsInteger(1);
    e.FieldByName("BEZEICHNUNG").SetAsString("Ehrenscheibe");
    e.Post();

    // Rule 4 shows three Teilers; going back to another rule keeps three.
    auto rule = [&](int art, const QVariant& anzahl = {}) {
        // Changes the scoring rule, and the count too if one is given, and returns the count as
        // stored in the table. The calls build on one another, each starting from the state the
        // last one left.
        e.Edit();
        e.FieldByName("TEILER_WERT_ART").SetAsInteger(art);
        if (anzahl.isValid()) e.FieldByName("EHREN_ANZAHL_GESAMT").setValue(anzahl);
        e.Post();
        return count("select ehren_anzahl_gesamt from ehrenbewerb where bewerb_id = 1");
    };
    // The count was 2 by default. Changing to rule 4 raises it to 3, and the next call shows that
    // leaving rule 4 does not lower it again.
    EXPECT_EQ(rule(4), 3);
    EXPECT_EQ(rule(2), 3);
    EXPECT_EQ(rule(1, 2), 2);
    EXPECT_EQ(rule(4, 5), 5) << "a count typed together with the rule stays";
    // The rule is 4 before and after this post, so nothing changed to it. Only the change to rule
    // 4 raises the count, which lets the user set it back to 2 afterwards.
    EXPECT_EQ(rule(4, 2), 2) << "re-posting rule 4 does not raise the count again";

    dm().TPistolenBewerb.Open();
    // Fills in only the label and the kind. The post succeeds because the rule supplies the key
    // and the competition from the current one.
    ASSERT_NO_THROW(post(dm().TPistolenBewerb, "PISTOLENBEWERB_ID", [](Dataset& ds) {
        ds.FieldByName("BEZEICHNUNG").SetAsString("Freie Pistole");
        ds.FieldByName("ART").SetAsString("FP");
    }));
    EXPECT_EQ(dm().TPistolenBewerb.FieldByName("BEWERB_ID").AsInteger(), 1);
}

// --- follow-up work and display columns ---

TEST_F(FestRulesDb, HonourShotWithRingGivesTheEventWithoutRingNothing) {
    start();
    bewerb(1, 1);
    teilnehmer(1, 1);
    teilnehmer(1, 2);
    makeCurrent(1);
    Dataset& s = dm().TEhrenschuss;
    // Everything but the participant and the ring value is the same for each shot. An invalid r
    // leaves the ring empty, while the Teiler is always set, so the two shots differ just in what
    // decides about the event.
    auto shot = [&](int teilnehmerId, const QVariant& r) {
        s.Append();
        s.FieldByName("BEWERB_ID").SetAsInteger(1);
        s.FieldByName("EHRENBEWERB_ID").SetAsInteger(1);
        s.FieldByName("TEILNEHMER_ID").SetAsInteger(teilnehmerId);
        s.FieldByName("SCHUSS_NR").SetAsInteger(1);
        s.FieldByName("R").setValue(r);
        s.FieldByName("T").SetAsFloat(55.5);
        s.Post();
    };
    // Counts through the event, so only links to an event of competition 1 are found. The
    // shooter's id equals the participant's id here.
    auto links = [&](int schuetzenId) {
        return count(
            "select count(*) from schuetzen_ereignis se join ereignis e on e.ereignis_id = se.ereignis_id "
            "where e.bewerb_id = 1 and se.schuetzen_id = :S",
            {{"S", schuetzenId}});
    };
    // A Teiler alone does not count as taking part. Nothing is created, not even the event that
    // the link would refer to.
    shot(2, QVariant());
    EXPECT_EQ(links(2), 0);
    EXPECT_EQ(count("select count(*) from ereignis where bewerb_id = 1"), 0);
    // The event does not exist yet, as the check above shows. The rule therefore has to create it
    // and link the shooter in the same step.
    shot(1, 10.2);
    EXPECT_EQ(links(1), 1);
}

TEST_F(FestRulesDb, PistolAssignmentPutsTheParticipantIntoEveryRound) {
    start();
    bewerb(1, 13);
    // Two rounds are seeded before the assignment, so one posted row must lead to two rows, one
    // for each round.
    unterbewerb(1, 1);
    unterbewerb(1, 2);
    teilnehmer(1, 1);
    conn().execute("insert into pistolenbewerb values (1, 1, 'FP', 'FP')");
    makeCurrent(1);
    Dataset& a = dm().TPistolen_Teilnehmer_Bewerb;
    open(a, 1);
    a.Append();
    a.FieldByName("BEWERB_ID").SetAsInteger(1);
    a.FieldByName("TEILNEHMER_ID").SetAsInteger(1);
    a.FieldByName("PISTOLENBEWERB_ID").SetAsInteger(1);
    a.FieldByName("PISTOLENKLASSEN_ID").SetAsInteger(1);
    // The row does not name a round. The rule goes through the sub-competitions of the competition
    // by itself.
    a.Post();
    EXPECT_EQ(count("select count(*) from pistolenmannschaftteilnehmer where bewerb_id = 1 and "
                    "pistolenbewerb_id = 1 and teilnehmer_id = 1"),
              2);
}

TEST_F(FestRulesDb, DisplayColumnsShowTheNames) {
    start();
    bewerb(1, 13);
    bewerb(2, 13);
    // The new ids start at 901 to stay clear of the classes that the test database may already
    // hold.
    insertRows("insert into klassen (klassen_id, bezeichnung)", {"901, 'Junioren'", "902, 'Senioren'"});
    conn().execute("insert into munition (munition_id, bezeichnung) values (901, 'Match 22')");
    conn().execute("insert into pistolenbewerb values (1, 1, 'FP', 'FP')");
    conn().execute("insert into pistolenbewerb values (2, 1, 'FP', 'FP')");
    // Same event and class numbers in the other competition, another age class.
    insertRows(
        "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, klassen_id, schuss)",
        {"1, 1, 1, 901, 30", "2, 1, 1, 902, 30"});
    conn().execute("insert into pistolenmannschaft (bewerb_id, pistolenbewerb_id, mannschaft_id, "
                   "pistolenklassen_id, bezeichnung) values (1, 1, 1, 1, 'Team')");
    conn().execute(
        "insert into munition_verkauf (bewerb_id, teilnehmer_id, munitions_id, munition_verkauf_id, "
        "stueck, datum, preis) values (1, 1, 901, 1, 50, current_timestamp, 7.5)");
    // Age classes and ammunition were added by SQL, so their datasets are read again before the
    // display columns look names up in them.
    dm().TKlassen.Refresh();
    dm().TMunition.Refresh();
    makeCurrent(1);
    TDM1& d = dm();
    for (Dataset* ds :
         {&d.TPistolenBewerb, &d.TPistolenKlassen, &d.TPistolenMannschaft, &d.TMunition_Verkauf})
        open(*ds, 1);
    // The team leads to class 1 of event 1 and from there to age class 901. A lookup without the
    // competition could end at 902 and show "Senioren".
    EXPECT_EQ(d.TPistolenMannschaft.FieldByName("KLASSEN_BEZEICHNUNG").AsString(), "Junioren");
    EXPECT_EQ(d.TPistolenKlassen.FieldByName("KLASSEN_BEZEICHNUNG").AsString(), "Junioren");
    EXPECT_EQ(d.TMunition_Verkauf.FieldByName("MUNITION").AsString(), "Match 22");
}

TEST_F(FestRulesDb, FestivalDisplayColumns) {
    start();
    bewerb(1, 10);
    bewerb(2, 10);
    for (int b : {1, 2})
        for (int u : {1, 2})
            unterbewerb(b, u);
    teilnehmer(1, 1);
    insertRows("insert into klassen (klassen_id, bezeichnung)", {"901, 'Junioren'", "902, 'Senioren'"});
    conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (901, 'Gold')");
    // Class 1 of sub-competition 2 is the juniors here, the seniors in competition 2.
    insertRows("insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id)",
               {"1, 2, 1, 901", "2, 2, 1, 902", "1, 1, 1, 902"});
    conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id, "
                   "festklassen_id) values (1, 1, 'Team', 2, 1)");
    conn().execute("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id) "
                   "values (1, 2, 'Ohne Klasse', 2)");
    conn().execute("insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
                   "ist_kombiniert) values (1, 2, 1, 1, 'F')");
    conn().execute("insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, abzeichen_id, "
                   "datum) values (1, 2, 1, 901, current_timestamp)");
    dm().TKlassen.Refresh();
    dm().TAbzeichen.Refresh();
    // Sub-competition 1 is made current although the teams, the entry and the badge belong to 2.
    // The checks below depend on this difference.
    makeCurrent(1, 1);
    TDM1& d = dm();
    for (Dataset* ds : {&d.TFestklassen, &d.TFestmannschaft, &d.TFestteilnehmerklassen})
        open(*ds, 1);
    ASSERT_TRUE(d.TFestmannschaft.Locate("MANNSCHAFT_ID", 1));
    // The team belongs to sub-competition 2, where class 1 means the juniors. In the current
    // sub-competition 1 the same number means the seniors, so the name must be looked up with the
    // team's own sub-competition.
    EXPECT_EQ(d.TFestmannschaft.FieldByName("KLASSEN_BEZEICHNUNG").AsString(), "Junioren");
    ASSERT_TRUE(d.TFestmannschaft.Locate("MANNSCHAFT_ID", 2));
    // A team without a class shows null, not the name left over from the row before it.
    EXPECT_TRUE(d.TFestmannschaft.FieldByName("KLASSEN_BEZEICHNUNG").IsNull());
    // The festival classes hold sub-competition 1's classes: no name for an entry in 2.
    EXPECT_TRUE(d.TFestteilnehmerklassen.FieldByName("ALTERKLASSEN_BEZEICHNUNG").IsNull());

    // The badge list moves the current sub-competition to the badge's.
    open(d.TFestabzeichenteilnehmer, 1);
    EXPECT_EQ(d.TFestabzeichenteilnehmer.FieldByName("ABZEICHEN").AsString(), "Gold");
    EXPECT_EQ(d.TFestabzeichenteilnehmer.FieldByName("UNTERBEWERB").AsString(), "Runde 2");
    // Reading the badge's display column has moved the cursor from 1 to 2. Code that relies on the
    // current sub-competition has to expect this after the badges were opened.
    EXPECT_EQ(d.TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), 2);
    // Sub-competition 2 is now current, so the festival classes hold its class 1. Reading the
    // entries again lets the name be found that was null before.
    d.TFestteilnehmerklassen.Refresh();
    EXPECT_EQ(d.TFestteilnehmerklassen.FieldByName("ALTERKLASSEN_BEZEICHNUNG").AsString(), "Junioren");
}

// --- festival series sums ---

namespace {

// Adds what the series tests need: sub-competitions with a scoring rule, a way to start a series
// with given shots, and counters for the audit rows and the event links.
class FestSerienDb : public FestRulesDb {
protected:
    // A sub-competition of 10 shots per series on target type 3 (inner tens
    // from 10.2) with its scoring rule and point blocks (anz, von, bis).
    void wertung(int bewerbId, int id, const QString& art, const QList<std::array<int, 3>>& blocks = {}) {
        unterbewerb(bewerbId, id);
        // The target type and the shots per series are the same in all these tests. They decide
        // which shots count as inner tens and where a series ends.
        conn().execute("update unterbewerb set wertungs_art = :A, schuss_pro_serie = 10, scheibentyp_id = 3 "
                       "where bewerb_id = :B and unterbewerb_id = :U",
                       {{"A", art}, {"B", bewerbId}, {"U", id}});
        // The first block goes to the columns anz1, von1 and bis1, the second to anz2, von2 and
        // bis2, and so on. The column number is part of a name and cannot be bound, so it is
        // pasted in.
        for (int n = 0; n < blocks.size(); ++n)
            conn().execute(QString("update unterbewerb set anz%1 = :A, von%1 = :V, bis%1 = :I "
                                   "where bewerb_id = :B and unterbewerb_id = :U")
                               .arg(n + 1),
                           {{"A", blocks[n][0]}, {"V", blocks[n][1]}, {"I", blocks[n][2]}, {"B", bewerbId},
                            {"U", id}});
    }
    Dataset& serien(int bewerbId) {
        Dataset& s = dm().TFestserien;
        // The scoring rule was written by SQL after the data module had opened, so the
        // sub-competitions are read again before a series is posted against them.
        dm().TUnterbewerb.Refresh();
        open(s, bewerbId);
        return s;
    }
    // A new series of the current participant in the current sub-competition.
    void neueSerie(const QList<double>& ringe, const QList<double>& teiler = {}) {
        // Leaves the series unposted so that the caller can still change fields. Shots without a
        // given Teiler get 100, 101, 102 and so on, which makes the best Teiler 100 and the second
        // best 101.
        Dataset& s = dm().TFestserien;
        s.Append();
        for (int i = 0; i < ringe.size(); ++i) {
            s.FieldByName(QString("R%1").arg(i + 1)).SetAsFloat(ringe[i]);
            s.FieldByName(QString("T%1").arg(i + 1)).SetAsFloat(i < teiler.size() ? teiler[i] : 100.0 + i);
        }
    }
    int audits(const QString& where = "1 = 1") { return count("select count(*) from handeingabe where " + where); }
    int links(int schuetzenId) {
        return count("select count(*) from schuetzen_ereignis se join ereignis e on e.ereignis_id = se.ereignis_id "
                     "where e.bewerb_id = 1 and se.schuetzen_id = :S",
                     {{"S", schuetzenId}});
    }
};

} // namespace

TEST_F(FestSerienDb, TheSumFollowsTheScoringRule) {
    start();
    // One series under one scoring rule with the results expected from it: the sum, the numbers of
    // tens, nines and inner tens, and the two best Teilers.
    struct Case {
        const char* what;
        QString art;
        QList<std::array<int, 3>> blocks;
        QList<double> ringe, teiler;
        double summe;
        int anz10, anz9, anzIz;
        double schlecker, schlecker2;
    };
    // Ten shots count and the eleventh must not. The first ten add up to 91.7, with four values
    // from 10.0 up, three from 9.0 to 9.9 and three of at least 10.2.
    const QList<double> zehntel{10.3, 9.8, 10.2, 9.0, 8.5, 10.0, 7.1, 9.9, 10.9, 6.0, 10.0 /* shot 11 */};
    // Four tens, three nines and three eights. With one point per ten and one per two nines this
    // gives 4 + 1 = 5, as the third nine is left over. A block of one point per three shots from 8
    // to 10 gives 10 / 3, cut to 3. A block whose upper bound is below its lower one adds nothing,
    // nor does one that asks for 0 shots.
    const QList<double> vierZehnerDreiNeuner{10, 10, 10, 10, 9, 9, 9, 8, 8, 8};
    const Case cases[] = {
        // Shot 2: a Teiler 0 below 10.9 is none; shot 9: 10.9 with Teiler 0 is the best.
        {"Ringe mit Zehnteln", "1", {}, zehntel, {101, 0, 103, 104, 105, 106, 107, 108, 0, 110, 1}, 91.7, 4, 3, 3,
         0.0, 101.0},
        {"Punkte je Block", "5", {{{1, 10, 10}}, {{2, 9, 9}}}, vierZehnerDreiNeuner, {}, 5, 4, 3, 0, 100.0, 101.0},
        {"Block mit BIS unter VON", "5", {{{1, 10, 10}}, {{2, 9, 9}}, {{1, 9, 8}}, {{0, 1, 10}}},
         vierZehnerDreiNeuner, {}, 5, 4, 3, 0, 100.0, 101.0},
        {"Punkte abgeschnitten", "5", {{{3, 8, 10}}}, vierZehnerDreiNeuner, {}, 3, 4, 3, 0, 100.0, 101.0},
    };
    bewerb(1, 10);
    teilnehmer(1, 1);
    int u = 0;
    for (const Case& c : cases)
        wertung(1, ++u, c.art, c.blocks);
    // The sub-competitions were numbered from 1 in the order of the cases, so the counter starts
    // again to pair each case with its own.
    u = 0;
    for (const Case& c : cases) {
        makeCurrent(1, ++u, 1);
        Dataset& s = serien(1);
        neueSerie(c.ringe, c.teiler);
        s.Post();
        EXPECT_DOUBLE_EQ(s.FieldByName("SUMME").AsFloat(), c.summe) << c.what;
        EXPECT_EQ(s.FieldByName("ANZ10").AsInteger(), c.anz10) << c.what;
        EXPECT_EQ(s.FieldByName("ANZ9").AsInteger(), c.anz9) << c.what;
        EXPECT_EQ(s.FieldByName("ANZ_IZ").AsInteger(), c.anzIz) << c.what;
        // In the first case the Teiler 0 of the 10.9 is the best and 101 the second best. The 0 of
        // the second shot is passed over, and the 1 of the eleventh lies beyond the series.
        EXPECT_DOUBLE_EQ(s.FieldByName("SCHLECKER").AsFloat(), c.schlecker) << c.what;
        EXPECT_DOUBLE_EQ(s.FieldByName("SCHLECKER2").AsFloat(), c.schlecker2) << c.what;
    }

    // Rule 6 computes nothing, whatever the shots hold.
    wertung(1, 9, "6");
    makeCurrent(1, 9, 1);
    Dataset& s = serien(1);
    neueSerie(vierZehnerDreiNeuner);
    // The typed sum must survive although all ten rings are filled. Under the rules tested above
    // it would be replaced by the computed one.
    s.FieldByName("SUMME").SetAsFloat(77);
    s.Post();
    EXPECT_DOUBLE_EQ(s.FieldByName("SUMME").AsFloat(), 77);
    EXPECT_TRUE(s.FieldByName("ANZ10").IsNull());
}

TEST_F(FestSerienDb, TypedSeriesStayAsTypedAndShotSeriesAreAudited) {
    start();
    // The audit row records the computer's name, so a fixed one is set to have something known to
    // compare with.
    platform::setComputerNameForTesting("STAND-1");
    bewerb(1, 10);
    teilnehmer(1, 1);
    wertung(1, 3, "1");
    makeCurrent(1, 3, 1);
    Dataset& s = serien(1);
    s.Append();
    // Sum, tens and best Teiler are typed without a single ring. There is nothing to compute them
    // from, so the post has to leave them alone.
    s.FieldByName("SUMME").SetAsFloat(88);
    s.FieldByName("ANZ10").SetAsInteger(3);
    s.FieldByName("SCHLECKER").SetAsFloat(44.4);
    s.Post();
    s.Edit();
    s.FieldByName("SUMME").SetAsFloat(89);
    s.FieldByName("T1").SetAsFloat(12); // no ring: still a typed series
    s.Post();
    EXPECT_EQ(count("select count(*) from festserien where summe = 89 and anz10 = 3 and schlecker = 44.4"), 1);
    EXPECT_EQ(audits(), 0);

    // One ring, even 0, makes a shot series.
    neueSerie({0.0});
    // The typed 50 is expected to be overwritten. As soon as one ring is present the sum comes
    // from the shots, here 0.
    s.FieldByName("SUMME").SetAsFloat(50);
    s.Post();
    // Number 1 is the typed series above, so this one is 2. The audit row is searched by this
    // number at the end.
    const int serie = s.FieldByName("SERIEN_ID").AsInteger();
    EXPECT_EQ(serie, 2);
    EXPECT_DOUBLE_EQ(s.FieldByName("SUMME").AsFloat(), 0);
    EXPECT_EQ(s.FieldByName("ANZ10").AsInteger(), 0);
    EXPECT_EQ(audits(), 0); // a new series is not audited
    s.Edit();
    s.FieldByName("R2").SetAsFloat(9.5); // a shot never shot before: no correction
    s.FieldByName("R12").SetAsFloat(9.5); // beyond the series' shots: not audited
    s.Post();
    // The sum is 0 + 9.5. The 9.5 in R12 lies beyond the ten shots and adds nothing.
    EXPECT_DOUBLE_EQ(s.FieldByName("SUMME").AsFloat(), 9.5);
    EXPECT_EQ(audits(), 0);
    s.Edit();
    s.FieldByName("R2").SetAsFloat(8.5); // a shot that held a value is corrected
    s.Post();
    // The name is reset before the remaining checks, so that it does not carry over into other
    // tests.
    platform::setComputerNameForTesting({});
    EXPECT_DOUBLE_EQ(s.FieldByName("SUMME").AsFloat(), 8.5);
    EXPECT_EQ(audits(), 1);
    // The audit row has to name the exact shot and hold both the old and the new value. Counting
    // with all conditions at once shows that they belong to the same row.
    EXPECT_EQ(audits("bewerb_id = 1 and unterbewerb_id = 3 and teilnehmer_id = 1 and serien_id = 2 and "
                     "schuss_nr = 2 and r_alt = '9.5' and r_neu = '8.5' and pc_name = 'STAND-1'"),
              1);
}

TEST_F(FestSerienDb, ACorrectionThatCannotBeStoredLeavesNoAudit) {
    start();
    bewerb(1, 10);
    teilnehmer(1, 1);
    wertung(1, 1, "1");
    makeCurrent(1, 1, 1);
    Dataset& s = serien(1);
    // All three shots hold a value, so a later change to any of them is a correction that would be
    // audited.
    neueSerie({9, 9, 9});
    s.Post();
    // The trigger is installed after the series was stored, and it fails each later update of
    // festserien. The exception is committed first, so that it exists when the trigger refers to
    // it.
    withConnection([](data::Connection& c) {
        c.startTransaction();
        c.execute("create exception zelvo_serie_gesperrt 'gesperrt'");
        c.commit();
        c.startTransaction();
        c.execute("create trigger zt_serie for festserien before update as begin exception zelvo_serie_gesperrt; end");
        c.commit();
    });
    s.Edit();
    s.FieldByName("R1").SetAsFloat(10);
    // A database error comes through as it is here and is not turned into a refusal with a
    // message.
    EXPECT_THROW(s.Post(), data::DbError);
    // The audit row and the series have to be stored together or not at all. A transaction left
    // open could still bring the audit row in with a later commit.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(audits(), 0);
    // The failed post leaves the series in edit mode, so the change is discarded explicitly.
    s.Cancel();
}

TEST_F(FestSerienDb, OnlyAFirstSeriesWithAResultGivesTheEvent) {
    start();
    bewerb(1, 10);
    wertung(1, 1, "1");
    for (int t : {1, 2, 3})
        teilnehmer(1, t);
    // Participant 1 shoots six tens and four nines, 96, in the first series and gets the link. A
    // first series of 0 gives none, and the same 96 as a second series does not make up for it.
    const struct {
        int teilnehmer;
        QList<QList<double>> serien; // in the order they are shot
        int links;
    } cases[] = {
        {1, {{10, 10, 10, 10, 10, 10, 9, 9, 9, 9}}, 1}, // 96
        {2, {{0}}, 0},
        {3, {{0}, {10, 10, 10, 10, 10, 10, 9, 9, 9, 9}}, 0},
    };
    for (const auto& c : cases) {
        // The participant has to be made current for each case, because a new series belongs to
        // the current one.
        makeCurrent(1, 1, c.teilnehmer);
        Dataset& s = serien(1);
        for (const QList<double>& ringe : c.serien) {
            neueSerie(ringe);
            s.Post();
        }
        EXPECT_EQ(links(c.teilnehmer), c.links) << c.teilnehmer;
    }
}

TEST_F(FestSerienDb, DeletingASeriesDeletesItsCombinedCopies) {
    start();
    for (int b : {1, 2}) {
        bewerb(b, 10);
        for (int u : {1, 2, 3})
            unterbewerb(b, u);
        teilnehmer(b, 1);
        teilnehmer(b, 2);
        // bewerb, unterbewerb, teilnehmer, serie, org_unterbewerb, org_serie, kombiniert
        insertRows("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, "
                   "org_unterbewerb_id, org_serien_id, kombiniert)",
                   {QString("%1, 1, 1, 1, null, null, 'Q'").arg(b), QString("%1, 1, 1, 2, null, null, null").arg(b),
                    QString("%1, 2, 1, 1, 1, 1, 'Z'").arg(b), QString("%1, 3, 1, 1, 1, 1, 'Z'").arg(b),
                    QString("%1, 2, 1, 2, 1, 2, 'Z'").arg(b), QString("%1, 1, 2, 1, null, null, null").arg(b),
                    QString("%1, 2, 2, 1, 1, 1, 'Z'").arg(b)});
    }
    const QString rest = "select count(*) from festserien where bewerb_id = 1";
    platform::ScriptedMessages msgs;

    // A failing delete of the copies keeps the series and tells why.
    data::Connection& c = conn();
    // Uses the data module's own connection, as it is already open. The exception and the trigger
    // are committed one after the other, so the trigger finds the exception.
    c.startTransaction();
    c.execute("create exception zelvo_kopie_gesperrt 'Kopie gesperrt'");
    c.commit();
    c.startTransaction();
    // Only rows marked 'Z' fail. The delete of the chosen series would go through by itself, which
    // makes the cascade to its copies the part that fails.
    c.execute("create trigger zt_kopie for festserien before delete as begin "
              "if (old.kombiniert = 'Z') then exception zelvo_kopie_gesperrt; end");
    c.commit();
    makeCurrent(1, 1, 1);
    Dataset& s = serien(1);
    ASSERT_TRUE(dm().LocateFestSerie(1, 1, 1, 1));
    EXPECT_THROW(testsupport::refusalShown([&] { s.Delete(); }), data::Abort);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, platform::MessageKind::Information);
    EXPECT_TRUE(msgs.shown()[0].text.startsWith("Es gab Probleme beim Löschen der kombinierten Serien!"))
        << msgs.shown()[0].text.toStdString();
    // All seven rows are still there, the chosen series among them, so a failing copy stops the
    // whole delete.
    EXPECT_EQ(count(rest), 7);
    c.startTransaction();
    c.execute("drop trigger zt_kopie");
    c.commit();

    msgs.clear();
    // Noted before the delete to see that the dataset drops the copies too, and not just the row
    // it was asked to delete.
    const int shown = s.RecordCount();
    ASSERT_TRUE(dm().LocateFestSerie(1, 1, 1, 1));
    s.Delete();
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    // Gone: the series and its copies in sub-competitions 2 and 3.
    EXPECT_EQ(count(rest), 4);
    // No copy of the deleted series is left for this participant. The total of 4 above makes sure
    // that participant 2's copy with the same source numbers was spared.
    EXPECT_EQ(count(rest + " and teilnehmer_id = 1 and org_serien_id = 1"), 0);
    EXPECT_EQ(count("select count(*) from festserien where bewerb_id = 2"), 7);
    EXPECT_EQ(s.RecordCount(), shown - 3);

    // A copy goes alone; its source keeps its mark.
    ASSERT_TRUE(dm().LocateFestSerie(1, 2, 1, 2));
    s.Delete();
    // Deleting works downwards only: the source in sub-competition 1 stays when its copy is
    // removed. The total falls by exactly one, from 4 to 3.
    EXPECT_EQ(count(rest + " and unterbewerb_id = 1 and serien_id = 2 and teilnehmer_id = 1"), 1);
    EXPECT_EQ(count(rest), 3);
}

// --- delete cascades ---

class FestCascadeDb : public FestRulesDb {
protected:
    // Two competitions, each with pistol events, honour targets and festival
    // sub-competitions 1 and 2 and rows below every one of them.
    void fill() {
        for (int b : {1, 2}) {
            // Competition 1 is of kind 10, so deleting its sub-competition runs the festival
            // cascade. Competition 2 is of kind 13 and mainly serves to show that nothing crosses
            // over.
            bewerb(b, b == 1 ? 10 : 13);
            teilnehmer(b, 1);
            for (int x : {1, 2}) {
                // X is used as the number of the pistol event, the honour target and the
                // sub-competition alike. One pair of numbers thus addresses all three branches
                // when the rows are counted.
                const QVariantMap p{{"B", b}, {"X", x}};
                unterbewerb(b, x);
                conn().execute("insert into pistolenbewerb values (:B, :X, 'P', 'FP')", p);
                conn().execute(
                    "insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, "
                    "klassen_id, schuss) values (:B, :X, 1, 1, 30)",
                    p);
                conn().execute("insert into pistolenmannschaft (bewerb_id, pistolenbewerb_id, mannschaft_id, "
                               "pistolenklassen_id, bezeichnung) values (:B, :X, 1, 1, 'M')",
                               p);
                // The rounds of both pistol events lie in sub-competition 1. Deleting the festival
                // sub-competition 1 must not take those of event 2, and the comparison of all
                // counts would show it.
                conn().execute("insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, "
                               "unterbewerb_id, teilnehmer_id) values (:B, :X, 1, 1)",
                               p);
                conn().execute("insert into pistolen_teilnehmer_bewerb (bewerb_id, teilnehmer_id, "
                               "pistolenbewerb_id, pistolenklassen_id) values (:B, 1, :X, 1)",
                               p);
                conn().execute("insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
                               "teilnehmer_id) values (:B, :X, 1, 1)",
                               p);
                conn().execute(
                    "insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, "
                    "scheiben_type_id, schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, "
                    "teiler_dezimalen, ehren_anzahl_gesamt, faktor_pistole) "
                    "values (:B, :X, 'E', 3, 1, 1, 1, '+', 1, 2, 2.9)",
                    p);
                conn().execute(
                    "insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r) "
                    "values (:B, :X, 1, 1, 10.1)",
                    p);
                conn().execute("insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id, rang) "
                               "values (:B, :X, 1, 1)",
                               p);
                conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id) "
                               "values (:B, :X, 1, 1)",
                               p);
                conn().execute(
                    "insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id) "
                    "values (:B, :X, 1, 1)",
                    p);
                conn().execute(
                    "insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id) "
                    "values (:B, :X, 'M', :X)",
                    p);
                conn().execute(
                    "insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                    "teilnehmer_id) values (:B, :X, :X, 1)",
                    p);
                conn().execute("insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, "
                               "festklassen_id, ist_kombiniert) values (:B, :X, 1, 1, 'F')",
                               p);
                conn().execute(
                    "insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, "
                    "abzeichen_id, datum) values (:B, :X, 1, 1, current_timestamp)",
                    p);
            }
            // A series of sub-competition 2 combined from sub-competition 1.
            conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, "
                           "org_unterbewerb_id, org_serien_id, kombiniert) values (:B, 2, 1, 2, 1, 1, 'Z')",
                           {{"B", b}});
        }
    }
    // Rows per table of one competition and pistol event, honour target or sub-competition.
    QMap<QString, int> rows(int b, int x) {
        // Each table is counted by the key it hangs on. Rows that carry both an event and a
        // sub-competition are counted under their pistol event.
        QMap<QString, int> out;
        auto add = [&](const QString& table, const QString& column) {
            out[table] =
                count("select count(*) from " + table + " where bewerb_id = :B and " + column + " = :X",
                      {{"B", b}, {"X", x}});
        };
        for (const char* t : {"pistolenbewerb", "pistolenklassen", "pistolenmannschaft",
                              "pistolenmannschaftteilnehmer", "pistolen_teilnehmer_bewerb", "durchgang3"})
            add(t, "pistolenbewerb_id");
        for (const char* t : {"ehrenbewerb", "ehrenschuss", "ehrenergebnis"})
            add(t, "ehrenbewerb_id");
        for (const char* t : {"unterbewerb", "festserien", "festklassen", "festmannschaft",
                              "festmannschaftteilnehmer", "festteilnehmerklassen", "festabzeichenteilnehmer"})
            add(t, "unterbewerb_id");
        return out;
    }
    QMap<QString, int> all() {
        // The keys have the form table/competition/number, for example "festserien/1/2", which
        // counts 2 because of the combined series. Comparing two such maps shows at once which
        // table gained or lost rows.
        QMap<QString, int> out;
        for (int b : {1, 2})
            for (int x : {1, 2}) {
                const QMap<QString, int> r = rows(b, x);
                for (auto it = r.begin(); it != r.end(); ++it)
                    out[QString("%1/%2/%3").arg(it.key()).arg(b).arg(x)] = it.value();
            }
        return out;
    }
    // The three deletes of competition 1's pistol event, honour target and
    // festival sub-competition 1.
    void deleteAll() {
        TDM1& d = dm();
        // The sub-competitions are filtered to competition 1 here, while the two other datasets
        // are opened for it just below. Each locate can thus only find a row of competition 1.
        makeCurrent(1, 1);
        open(d.TPistolenBewerb, 1);
        open(d.TEhrenbewerb, 1);
        ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 1));
        d.TPistolenBewerb.Delete();
        ASSERT_TRUE(d.TEhrenbewerb.Locate("EHRENBEWERB_ID", 1));
        d.TEhrenbewerb.Delete();
        ASSERT_TRUE(d.TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
        d.TUnterbewerb.Delete();
    }
    void failingTriggers() {
        withConnection([](data::Connection& c) {
            c.startTransaction();
            c.execute("create exception zelvo_test_fehler 'Testfehler beim Loeschen'");
            c.commit();
            c.startTransaction();
            // One table is taken from each of the three cascades, so each of them fails on a row
            // below the deleted one. The condition on competition 1 leaves deletes in competition
            // 2 working.
            for (const char* t : {"pistolenklassen", "ehrenschuss", "festabzeichenteilnehmer"})
                c.execute(QString("create trigger zt_%1 for %1 before delete as begin "
                                  "if (old.bewerb_id = 1) then exception zelvo_test_fehler; end")
                              .arg(t));
            c.commit();
        });
    }
};

TEST_F(FestCascadeDb, DeletesRemoveEverythingBelowTheRowAndNothingElse) {
    start();
    fill();
    QMap<QString, int> want = all();
    // A table without rows would pass the later checks whatever the cascade did, so each count has
    // to be at least 1 to begin with.
    for (auto it = want.begin(); it != want.end(); ++it)
        ASSERT_GE(it.value(), 1) << it.key().toStdString();
    platform::ScriptedMessages msgs;
    deleteAll();
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    // Only the keys ending in /1/1 are expected to become 0. The rest of the map keeps its old
    // numbers, which turns it into the full picture after the three deletes.
    for (auto it = want.begin(); it != want.end(); ++it)
        if (it.key().endsWith("/1/1")) it.value() = 0;
    EXPECT_EQ(all(), want);
    EXPECT_FALSE(dm().TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 1));
    EXPECT_FALSE(dm().TEhrenbewerb.Locate("EHRENBEWERB_ID", 1));
    // The series combined from the deleted sub-competition stays, freed of its source.
    EXPECT_EQ(count("select count(*) from festserien where bewerb_id = 1 and unterbewerb_id = 2 "
                    "and serien_id = 2 and org_unterbewerb_id is null and org_serien_id is null"),
              1);
    // The same combined series in competition 2 still refers to its source, so the references were
    // cleared for competition 1 alone.
    EXPECT_EQ(count("select count(*) from festserien where bewerb_id = 2 and org_unterbewerb_id = 1"), 1);

    // A new honour target takes the deleted one's number, but none of its shots.
    Dataset& e = dm().TEhrenbewerb;
    // Removes the remaining honour target 2 by SQL, so that the numbering starts at 1 again and
    // the new target gets the number of the one deleted through the dataset.
    conn().execute("delete from ehrenbewerb where bewerb_id = 1");
    e.Refresh();
    e.Append();
    e.FieldByName("BEWERB_ID").SetAsInteger(1);
    e.FieldByName("BEZEICHNUNG").SetAsString("Ehrenscheibe Rot");
    e.Post();
    EXPECT_EQ(e.FieldByName("EHRENBEWERB_ID").AsInteger(), 1);
    EXPECT_EQ(count("select count(*) from ehrenschuss where bewerb_id = 1 and ehrenbewerb_id = 1"), 0);
}

// Every cascade of these rules keeps a row below that another station
// changed or stored while the delete's question was open: the refusal says
// whose row it was and what was stored, nothing goes; the next delete
// deletes the rest as always.
TEST_F(FestCascadeDb, EveryCascadeKeepsARowAnotherStationChangedSinceTheQuestion) {
    start();
    fill();
    TDM1& d = dm();
    // The participant is made current too, because one of the cases deletes a series.
    makeCurrent(1, 1, 1);
    // The order of the cases is needed. The first deletes pistol event 1, so the team case uses
    // event 2. The sub-competition comes last, because its delete also takes the team and the
    // series that the cases before it work on.
    const struct {
        Dataset* ds;
        const char* key;
        QVariant value;
        QString refusal, change, told;
    } cases[] = {
        {&d.TPistolenBewerb, "PISTOLENBEWERB_ID", 1, "Der Pistolenbewerb konnte nicht gelöscht werden!",
         "update durchgang3 set summe60 = 290 where bewerb_id = 1 and pistolenbewerb_id = 1",
         "ein Ergebnis von „P“ geändert"},
        {&d.TEhrenbewerb, "EHRENBEWERB_ID", 1, "Die Ehrenscheibe konnte nicht gelöscht werden!",
         "update ehrenergebnis set rang = 2 where bewerb_id = 1 and ehrenbewerb_id = 1",
         "ein Ehrenscheibenergebnis von „E“ geändert"},
        {&d.TPistolenMannschaft, "PISTOLENBEWERB_ID;MANNSCHAFT_ID", QVariantList{2, 1},
         "Die Mannschaft konnte nicht gelöscht werden!",
         "update pistolenmannschaftteilnehmer set mannschaft_id = 1 where bewerb_id = 1 and "
         "pistolenbewerb_id = 2",
         "eine Mannschaftszuordnung von „M“ gespeichert"},
        {&d.TFestmannschaft, "MANNSCHAFT_ID", 1, "Die Mannschaft konnte nicht gelöscht werden!",
         "update festmannschaftteilnehmer set teilnehmer_id = 1 where bewerb_id = 1 and mannschaft_id = 1",
         "eine Mannschaftszuordnung von „M“ geändert"},
        {&d.TFestserien, "UNTERBEWERB_ID;SERIEN_ID", QVariantList{1, 1},
         "Es gab Probleme beim Löschen der kombinierten Serien!",
         "update festserien set r1 = 5 where bewerb_id = 1 and unterbewerb_id = 2 and serien_id = 2",
         "eine Serie von Zuname Vorname (Schützen Nr. 1) geändert"},
        {&d.TUnterbewerb, "UNTERBEWERB_ID", 1, "Der Unterbewerb konnte nicht gelöscht werden!",
         "update festabzeichenteilnehmer set abzeichen_id = 2 where bewerb_id = 1 and unterbewerb_id = 1",
         "ein Abzeichen von „Runde 1“ geändert"},
    };
    // Each case runs twice on the same row: first with a change from the other station in between,
    // which must be refused, then without one, which must succeed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + std::string(" ") + c.refusal.toStdString());
        if (c.ds != &d.TUnterbewerb) open(*c.ds, 1);
        // Earlier cases have deleted rows in several tables, so the dataset is read again before
        // the key is searched.
        c.ds->Refresh();
        const QVariant& key = c.value;
        SCOPED_TRACE(c.change.toStdString());
        ASSERT_TRUE(c.ds->Locate(QString::fromLatin1(c.key), key));
        QMap<QString, int> before;
        // Delete calls this between asking and deleting, and true stands for a confirmed question.
        // The counts are taken after the other station's change, so they describe the state that
        // the refusal has to leave untouched.
        auto changes = [&] {
            // Some changes write the value a row already has, such as teilnehmer_id = 1 for the
            // festival team. That still counts as a change. In the pistol team case the row
            // belonged to no team before, so it is reported as stored and not as changed.
            andereStation()->execute(c.change);
            before = all();
            return true;
        };
        try {
            c.ds->Delete(changes);
            ADD_FAILURE() << "deleted";
        } catch (const data::Refused& r) {
            // The text consists of the cascade's own refusal, an empty line and the sentence about
            // what was stored meanwhile.
            EXPECT_EQ(r.text(), c.refusal + "\n\n" + testsupport::storedMeanwhile(c.told));
        }
        EXPECT_EQ(all(), before);
        EXPECT_FALSE(conn().inTransaction());
        ASSERT_TRUE(c.ds->Locate(QString::fromLatin1(c.key), key));
        // With no change in between, the same row can be deleted. The refused attempt must not
        // have left anything behind that blocks it.
        c.ds->Delete();
        EXPECT_FALSE(c.ds->Locate(QString::fromLatin1(c.key), key));
    }
}

TEST_F(FestCascadeDb, AFailingStatementRollsTheWholeDeleteBack) {
    // Has to run before start(), so that the triggers are committed when the data module connects.
    // Filling the tables afterwards is not affected, as they only react to deletes.
    failingTriggers();
    start();
    fill();
    const QMap<QString, int> before = all();
    TDM1& d = dm();
    makeCurrent(1, 1);
    open(d.TPistolenBewerb, 1);
    open(d.TEhrenbewerb, 1);
    platform::ScriptedMessages msgs;
    struct Case {
        Dataset* ds;
        const char* key;
        QString refusal;
    };
    for (const Case& c :
         {Case{&d.TPistolenBewerb, "PISTOLENBEWERB_ID", "Der Pistolenbewerb konnte nicht gelöscht werden!"},
          Case{&d.TEhrenbewerb, "EHRENBEWERB_ID", "Die Ehrenscheibe konnte nicht gelöscht werden!"}}) {
        // The recorder is shared by both cases, so it is emptied to let each expect exactly one
        // message.
        msgs.clear();
        ASSERT_TRUE(c.ds->Locate(c.key, 1));
        EXPECT_THROW(testsupport::refusalShown([&] { c.ds->Delete(); }), data::Abort) << c.key;
        ASSERT_EQ(msgs.shown().size(), 1) << c.key;
        EXPECT_TRUE(msgs.texts().first().startsWith(c.refusal)) << msgs.texts().first().toStdString();
        // The message has to carry the database's own text after the general refusal, so that the
        // user can see the cause.
        EXPECT_TRUE(msgs.texts().first().contains("Testfehler beim Loeschen")) << c.key;
        EXPECT_TRUE(c.ds->Locate(c.key, 1)) << "the row stays in the dataset";
    }
    // The festival sub-competition's cascade lets the database's error go on.
    ASSERT_TRUE(d.TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
    // No message is expected here and any kind of exception is accepted. What counts are the
    // checks after it: the row is still there and no transaction is left open.
    EXPECT_ANY_THROW(d.TUnterbewerb.Delete());
    EXPECT_TRUE(d.TUnterbewerb.Locate("UNTERBEWERB_ID", 1));
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(all(), before);
    // One combined series in each competition still refers to its source. Clearing that reference
    // is part of the cascade and has to be undone with it, which the row counts alone would not
    // show.
    EXPECT_EQ(count("select count(*) from festserien where org_unterbewerb_id = 1"), 2);
}

TEST_F(FestCascadeDb, InsideACallersTransactionTheCascadeJoinsIt) {
    failingTriggers();
    start();
    fill();
    const QMap<QString, int> before = all();
    TDM1& d = dm();
    // Makes competition 1 current at first; the move to competition 2 follows inside the
    // transaction.
    makeCurrent(1, 1);
    open(d.TPistolenBewerb, 2); // competition 2 has no failing trigger
    platform::ScriptedMessages msgs;

    // Success: the caller's rollback takes the cascade back with its own work.
    d.StartTransaction();
    // An unrelated row written by the caller. Whether it is there at the end shows who decided
    // about the transaction.
    conn().execute("insert into munition (munition_id, bezeichnung) values (900, 'Vom Aufrufer')");
    makeCurrent(2);
    ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 1));
    d.TPistolenBewerb.Delete();
    // The cascade joined the running transaction and must not commit it. Its deletes can already
    // be seen on this connection, as the next check shows.
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(rows(2, 1)["durchgang3"], 0);
    d.Rollback();
    // If the cascade had committed, the deleted rows would stay away and the caller's row would
    // still be there.
    EXPECT_EQ(all(), before);
    EXPECT_EQ(count("select count(*) from munition where munition_id = 900"), 0);

    // Failure: the cascade's work goes, the caller's stays for the caller.
    open(d.TPistolenBewerb, 1);
    makeCurrent(1);
    d.StartTransaction();
    // The same key 900 can be used again because the rollback above removed the first one.
    conn().execute("insert into munition (munition_id, bezeichnung) values (900, 'Vom Aufrufer')");
    ASSERT_TRUE(d.TPistolenBewerb.Locate("PISTOLENBEWERB_ID", 1));
    EXPECT_THROW(testsupport::refusalShown([&] { d.TPistolenBewerb.Delete(); }), data::Abort);
    EXPECT_EQ(msgs.shown().size(), 1);
    // Fatal on purpose: the commit below only makes sense while the caller's transaction is still
    // running.
    ASSERT_TRUE(conn().inTransaction());
    // The rows deleted before the trigger fired are back, although the transaction was never
    // ended. The cascade therefore has to undo its own part alone.
    EXPECT_EQ(all(), before);
    d.Commit();
    // The caller's row is stored by the caller's commit. The last check adds that this commit does
    // not bring in any part of the failed delete.
    EXPECT_EQ(count("select count(*) from munition where munition_id = 900"), 1);
    EXPECT_EQ(all(), before);
}

} // namespace
