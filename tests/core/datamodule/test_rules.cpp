/*
 * Checks what the data module does on its own when rows are posted to or deleted from its
 * datasets: it fills keys and defaults, refuses bad input, adds follow-up rows and deletes
 * dependent ones. A test seeds rows with plain SQL, opens a competition so that the datasets see
 * them, acts through a dataset and then counts rows with SQL on the same connection. The seeding
 * helpers go around the dataset rules on purpose, so a row that appears later must come from the
 * rule under test. Failures inside a cascade are provoked by database triggers that react to the
 * marker value 666, and these must be in place before the data module connects.
 */
#include "CoreFixture.h"

#include "data/Error.h"

#include <QRegularExpression>
#include "data/Query.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

namespace {

// Statements that fail on a marked row (SCHEIBE_VON 666, FESTKLASSEN_ID 666),
// to see that a cascade keeps everything when one of its statements fails.
const char* const kFailingTriggers[] = {
    "create exception zelvo_test_fehler 'Testfehler'",
    "create trigger rndmtei_test_fehler for rndmtei before delete as begin "
    "if (old.scheibe_von = 666) then exception zelvo_test_fehler; end",
    "create trigger festtk_test_fehler for festteilnehmerklassen before delete as begin "
    "if (old.festklassen_id = 666) then exception zelvo_test_fehler; end",
    "create trigger pmt_test_fehler for pistolenmannschaftteilnehmer before delete as begin "
    "if (old.scheibe_von = 666) then exception zelvo_test_fehler; end",
};

// Each test starts with the failing triggers installed and the data module connected. The triggers
// stay silent until a test writes 666 into one of the watched columns, so ordinary deletes are not
// disturbed.
class RulesDb : public CoreDb {
protected:
    void SetUp() override {
        // The base fixture has to be set up first, since the connection used for the triggers and
        // the data module both build on it.
        CoreDb::SetUp();
        withConnection([](data::Connection& c) {
            c.startTransaction();
            // The order of the array matters: the exception is created first because each trigger
            // names it.
            for (const char* ddl : kFailingTriggers) c.execute(ddl);
            c.commit();
        });
        openDm();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // data module that has no connection.
        ASSERT_TRUE(DM1->Connected());
    }
    TDM1& dm() { return *DM1; }
    data::Connection& conn() { return DM1->IBODatabase; }
    // Reads the first value of any query, not just counts. A null turns into 0 here, so where null
    // and 0 must be told apart the field has to be asked directly.
    int count(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toInt(); }
    // Runs the statement with those of the values that it uses.
    void exec(const QString& sql, const QVariantMap& values) {
        // One shared map of values can serve many statements because only the placeholders that
        // occur are bound. The word boundary keeps a short name from matching a longer one: with
        // "D" in the map, ":D" matches but ":DATUM" would not. The insert into finale uses :B and
        // :T, so D is dropped for it.
        QVariantMap used;
        for (auto it = values.begin(); it != values.end(); ++it)
            if (sql.contains(QRegularExpression(":" + it.key() + "\\b"))) used.insert(it.key(), it.value());
        conn().execute(sql, used);
    }

    // A competition posted through the dataset, as the new-competition dialog does.
    int newBewerb(int art, const QString& name = "Neu") {
        // BEWERB_ID is left unset so that the rule has to assign it. After Post the new row is
        // still the current one, which is why the key can be read back from the same dataset.
        data::Dataset& b = dm().TBewerb;
        b.Append();
        b.FieldByName("BEZEICHNUNG").SetAsString(name);
        b.FieldByName("BEW_ART_ID").SetAsInteger(art);
        b.FieldByName("FINALE").SetAsString("T");
        b.FieldByName("SCHUSS_BILD").SetAsString("F");
        b.FieldByName("DATUM_VON").SetAsDateTime(QDateTime(QDate(2026, 6, 1), QTime(8, 0)));
        b.FieldByName("DATUM_BIS").SetAsDateTime(QDateTime(QDate(2026, 6, 2), QTime(18, 0)));
        b.Post();
        return b.FieldByName("BEWERB_ID").AsInteger();
    }
    // Inserted past the dataset, so none of the follow-up work of a new competition happens: no
    // honour targets, no event, no sub-competitions. Tests that count such rows rely on starting
    // from nothing.
    void bewerb(int id, int art) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:ID, :N, :ART, 'T', 1, 'F', 'S')",
                       {{"ID", id}, {"N", QString("Bewerb %1").arg(id)}, {"ART", art}});
    }
    // The refresh comes first because the competition was inserted by SQL, and OpenBewerb is to
    // find it in the dataset. Rows seeded before this call are the ones the opened datasets start
    // with.
    void open(int bewerbId) {
        dm().TBewerb.Refresh();
        dm().OpenBewerb(bewerbId);
        dm().SetStandardFilter();
        dm().SetStandardIndex();
    }
    // A number of 0 stands for "same as the participant id". Shooter, class and club are 1 for
    // each row, so a test that wants names shown has to create those records itself.
    void teilnehmerSql(int bewerbId, int id, int nr = 0) {
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :ID, 1, :NR, 1, 1)",
                       {{"B", bewerbId}, {"ID", id}, {"NR", nr ? nr : id}});
    }
    // A participant appended through the dataset; false when refused.
    bool appendTeilnehmer(const QVariant& nr, const QVariant& verein, const QVariant& klasse) {
        data::Dataset& t = dm().TTeilnehmer;
        t.Append();
        t.FieldByName("SCHUETZEN_ID").SetAsInteger(1);
        // An invalid number leaves the field untouched, which lets the rule assign the next one.
        // Club and class are written even when invalid, so the checks meet an empty field.
        if (nr.isValid()) t.FieldByName("SCHUETZEN_NR").setValue(nr);
        t.FieldByName("VEREIN_ID").setValue(verein);
        t.FieldByName("TURNIERKLASSEN_ID").setValue(klasse);
        // Only data::Abort counts as a refusal; any other exception leaves the helper and fails
        // the test. The Cancel takes the dataset out of its insert state, so the next append
        // starts from a fresh row.
        try {
            t.Post();
            return true;
        } catch (const data::Abort&) {
            t.Cancel();
            return false;
        }
    }
    // Table and column names are pasted into the text because a statement parameter can only stand
    // for a value. They come from literals in the tests.
    int rowsOf(const QString& table, int bewerbId, const QString& column, int id) {
        return count(QString("select count(*) from %1 where bewerb_id = :B and %2 = :ID").arg(table, column),
                     {{"B", bewerbId}, {"ID", id}});
    }
};

} // namespace

TEST_F(RulesDb, ANewCompetitionGetsItsIdentityHonourTargetsEventAndPositions) {
    // Two kinds are created so that the common follow-up rows can be compared with those that
    // depend on the kind: 7 gets three positions, 1 gets none.
    const int first = newBewerb(1, "Meisterschaft");
    const int second = newBewerb(7, "Dreistellung");
    EXPECT_EQ(second, first + 1);
    for (int id : {first, second}) {
        SCOPED_TRACE(id);
        // After the second post the first competition is no longer current, so each is located
        // again before its fields are read.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", id));
        EXPECT_EQ(dm().TBewerb.FieldByName("BEWERB_ORIG").AsInteger(), id);
        // The origin is this computer's name cut to 50 characters, so the comparison has to cut it
        // the same way or it would fail on a longer name.
        EXPECT_EQ(dm().TBewerb.FieldByName("BEZIRK_ORIG").AsString(), platform::computerName().left(50));
        EXPECT_FALSE(dm().TBewerb.FieldByName("LAND_ORIG").AsString().isEmpty());
        // A competition created here has its own id as origin and no import mark. The copy at the
        // end of the test shows the opposite case.
        EXPECT_EQ(dm().TBewerb.FieldByName("IMPORTIERT").AsString(), "");
        EXPECT_EQ(dm().TBewerb.FieldByName("ZUSCHLAG_EINZELWERTUNG").AsString(), "T");
        EXPECT_EQ(dm().TBewerb.FieldByName("FAKTOR_PISTOLE").AsFloat(), 2.9);
        data::Query q(conn(), "select ehrenbewerb_id, bezeichnung from ehrenbewerb where bewerb_id = :B "
                              "order by ehrenbewerb_id");
        q.bind("B", id);
        q.exec();
        QStringList targets;
        while (q.next()) targets.append(q.value(0).toString() + " " + q.value(1).toString());
        EXPECT_EQ(targets, QStringList({"1 Ehrenscheibe Rot", "2 Ehrenscheibe Grün", "3 Ehrenscheibe Blau"}));
        EXPECT_EQ(count("select count(*) from ereignis where bewerb_id = :B", {{"B", id}}), 1);
    }
    data::Query q(conn(), "select unterbewerb_id, bezeichnung from unterbewerb where bewerb_id = :B "
                          "order by unterbewerb_id");
    // Bound to the second competition, the one of kind 7. The order by makes the list comparable,
    // since a query without it promises no row order.
    q.bind("B", second);
    q.exec();
    QStringList positions;
    while (q.next()) positions.append(q.value(0).toString() + " " + q.value(1).toString());
    EXPECT_EQ(positions, QStringList({"1 Kniend", "2 Liegend", "3 Stehend"}));
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = :B", {{"B", first}}), 0);

    // Posting the competition again adds nothing.
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", second));
    // An edit runs through the same post as an insert. If the follow-up work did not tell the two
    // apart, the counts below would come out doubled, as 6, 2 and 6.
    dm().TBewerb.Edit();
    dm().TBewerb.FieldByName("VERANSTALTER").SetAsString("Verein");
    dm().TBewerb.Post();
    EXPECT_EQ(count("select count(*) from ehrenbewerb where bewerb_id = :B", {{"B", second}}), 3);
    EXPECT_EQ(count("select count(*) from ereignis where bewerb_id = :B", {{"B", second}}), 1);
    EXPECT_EQ(count("select count(*) from unterbewerb where bewerb_id = :B", {{"B", second}}), 3);

    // A copy that brings its origin keeps it and shows as imported.
    data::Dataset& b = dm().TBewerb;
    b.Append();
    b.FieldByName("BEZEICHNUNG").SetAsString("Kopie");
    b.FieldByName("BEW_ART_ID").SetAsInteger(1);
    b.FieldByName("FINALE").SetAsString("T");
    b.FieldByName("SCHUSS_BILD").SetAsString("F");
    // Set before the post, 40 is taken as the origin and is not replaced by the new row's own id.
    // That alone is what makes the row count as imported and gives it the mark "J".
    b.FieldByName("BEWERB_ORIG").SetAsInteger(40);
    b.Post();
    EXPECT_EQ(b.FieldByName("BEWERB_ORIG").AsInteger(), 40);
    EXPECT_EQ(b.FieldByName("IMPORTIERT").AsString(), "J");
}

TEST_F(RulesDb, AnExistingEventOfTheCompetitionIsNotDuplicated) {
    // A cancelled new row leaves no pending follow-up for the next post.
    dm().TBewerb.Append();
    // Cancelling has to reset NeuerBewerb as well. The post further down must decide afresh
    // whether follow-up work is due.
    dm().TBewerb.Cancel();
    EXPECT_FALSE(dm().NeuerBewerb);
    // The event refers to competition 1 before that exists. The competition posted next gets key
    // 1, as the test checks, and so finds an event that is already its own.
    conn().execute("insert into ereignis (ereignis_id, bezeichnung, bewerb_id) values (9, 'Alt', 1)");
    // The event was written by SQL, so the open dataset has to be read again before the rule can
    // find it there.
    dm().TEreignis.Refresh();
    EXPECT_EQ(newBewerb(1), 1);
    EXPECT_EQ(count("select count(*) from ereignis where bewerb_id = 1"), 1);
}

TEST_F(RulesDb, TheFirstClassGetsTheDefaultsAndTheNextCopiesTheCurrentOne) {
    bewerb(1, 1);
    open(1);
    data::Dataset& k = dm().TTurnierklassen;
    // The table holds no class of this competition yet, so there is nothing to copy and the fixed
    // defaults apply. They are present straight after Append, before any field is typed.
    k.Append();
    EXPECT_EQ(k.FieldByName("SCHUSS").AsInteger(), 40);
    EXPECT_EQ(k.FieldByName("DISZIPLIN").AsString(), "LG");
    EXPECT_EQ(k.FieldByName("SCHEIBEN_TYPE_ID").AsInteger(), 3);
    EXPECT_EQ(k.FieldByName("SERIENGROESSE").AsInteger(), 10);
    EXPECT_EQ(k.FieldByName("BAND").AsInteger(), 1);
    EXPECT_EQ(k.FieldByName("SCHUSS_PRO_SCHEIBE").AsInteger(), 1);
    EXPECT_EQ(k.FieldByName("ZUSCHLAG_ART").AsString(), "N");
    EXPECT_EQ(k.FieldByName("FINALE").AsString(), "F");
    EXPECT_EQ(k.FieldByName("ZEHNTEL").AsString(), "F");
    EXPECT_EQ(k.FieldByName("TEILERWERTUNG").AsString(), "T");
    // Each field whose default was checked above now gets a different value, for example 60
    // instead of 40 shots and LP instead of LG. Otherwise the copy tested below could not be told
    // from a row that just received the defaults again.
    k.FieldByName("BEWERB_ID").SetAsInteger(1);
    k.FieldByName("KLASSEN_ID").SetAsInteger(5);
    k.FieldByName("SCHUSS").SetAsInteger(60);
    k.FieldByName("DISZIPLIN").SetAsString("LP");
    k.FieldByName("FINALE").SetAsBoolean(true);
    k.FieldByName("ANZAHL_IM_FINALE").SetAsInteger(8);
    k.FieldByName("SCHEIBEN_TYPE_ID").SetAsInteger(2);
    k.FieldByName("BAND").SetAsInteger(5);
    k.FieldByName("SCHUSS_PRO_SCHEIBE").SetAsInteger(2);
    k.FieldByName("DISZIPLIN_MANNSCHAFT").SetAsString("Mannschaft LP");
    k.FieldByName("ZEHNTEL").SetAsBoolean(true);
    k.FieldByName("SERIENGROESSE").SetAsInteger(5);
    k.FieldByName("TEILERWERTUNG").SetAsBoolean(false);
    k.FieldByName("MIT_ZUSCHLAG").SetAsBoolean(true);
    k.FieldByName("ZUSCHLAG").SetAsFloat(2.5);
    k.FieldByName("ZUSCHLAG_ART").SetAsString("F");
    k.Post();
    EXPECT_EQ(k.FieldByName("TURNIERKLASSEN_ID").AsInteger(), 1);
    EXPECT_EQ(k.FieldByName("KLASSEN_BEZEICHNUNG").AsString(), "Junioren");
    // The label is put together from the class name, the discipline and the number of shots:
    // "Junioren", "LP" and 60. Class 5 is not inserted here, so the test database has to bring it.
    EXPECT_EQ(k.FieldByName("BEZEICHNUNG").AsString(), "Junioren LP 60");

    ASSERT_TRUE(dm().LocateTurnierklassen(1, 1));
    // The row that is current when Insert is called is the one copied, so the locate before it
    // decides the source.
    k.Insert();
    const QStringList copied = {"SCHUSS", "FINALE", "ANZAHL_IM_FINALE", "KLASSEN_ID", "DISZIPLIN",
                                "SCHUSS_PRO_SCHEIBE", "SCHEIBEN_TYPE_ID", "BAND", "DISZIPLIN_MANNSCHAFT",
                                "ZEHNTEL", "SERIENGROESSE", "TEILERWERTUNG", "MIT_ZUSCHLAG", "ZUSCHLAG",
                                "ZUSCHLAG_ART"};
    QVariantMap values;
    // The values are taken before the post, while the new row is current and nothing but the
    // copying has filled it. They are kept as text so that numbers, flags and strings can be
    // compared in one loop.
    for (const QString& f : copied) values.insert(f, k.FieldByName(f).AsString());
    k.FieldByName("BEWERB_ID").SetAsInteger(1);
    k.Post();
    EXPECT_EQ(k.FieldByName("TURNIERKLASSEN_ID").AsInteger(), 2);
    ASSERT_TRUE(dm().LocateTurnierklassen(1, 1));
    // Row 1 is current again here, so the loop compares the source with what the second row held
    // right after Insert.
    for (const QString& f : copied) EXPECT_EQ(values.value(f).toString(), k.FieldByName(f).AsString()) << f.toStdString();
}

TEST_F(RulesDb, ParticipantChecksRefuseWithTheirMessages) {
    bewerb(1, 1);
    bewerb(2, 1);
    bewerb(3, 12);
    bewerb(4, 10);
    bewerb(5, 13);
    // Number 5 is taken in competition 1 and number 7 in competition 2. The first two cases use
    // these to show that a number has to be unique within its own competition only.
    teilnehmerSql(1, 1, 5);
    teilnehmerSql(2, 1, 7);
    // One attempt to add a participant and its outcome. An empty message means the post must
    // succeed, and only then is klasseAfter looked at.
    struct Case {
        int bewerb;
        QVariant nr, verein, klasse;
        QString message; // empty: accepted
        int klasseAfter;
    };
    // Each refused case breaks a single rule and uses a free number otherwise, so the message can
    // only come from the check it is meant for. A missing class is worded differently in
    // competition 3, of kind 12. In kinds 10 and 13 it is no reason to refuse: the class becomes
    // 1, even where 7 was given.
    const Case cases[] = {
        {1, 5, 1, 1, "Diese Schützennummer wurde bereits vergeben!", 0},
        {1, 7, 1, 1, "", 1}, // another competition's number
        {1, 8, QVariant(), 1, "Dem Teilnehmer muss ein Verein zugeordnet sein!", 0},
        {1, 9, 1, QVariant(), "Dem Teilnehmer muss eine Klasse zugeordnet sein!", 0},
        {3, 1, 1, QVariant(), "Dem Teilnehmer muss ein Bewerb zugeordnet sein!", 0},
        {4, 1, 1, QVariant(), "", 1},
        {5, 1, 1, 7, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " in " + std::to_string(c.bewerb));
        open(c.bewerb);
        // A new recorder for each case keeps messages of an earlier refusal out of the comparison.
        platform::ScriptedMessages messages;
        const bool posted = appendTeilnehmer(c.nr, c.verein, c.klasse);
        EXPECT_EQ(posted, c.message.isEmpty());
        if (posted) {
            EXPECT_TRUE(messages.shown().isEmpty());
            EXPECT_EQ(dm().TTeilnehmer.FieldByName("TURNIERKLASSEN_ID").AsInteger(), c.klasseAfter);
        } else {
            EXPECT_EQ(messages.texts(), QStringList({c.message}));
        }
    }
    // Its own unchanged number is accepted on a second post.
    open(1);
    // The uniqueness check must leave out the row being posted. Participant 1 already holds number
    // 5, and without that exception editing any other field would be refused as a duplicate.
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    platform::ScriptedMessages messages;
    dm().TTeilnehmer.Edit();
    dm().TTeilnehmer.FieldByName("ZUSCHLAG").SetAsInteger(3);
    dm().TTeilnehmer.Post();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_EQ(count("select zuschlag from teilnehmer where bewerb_id = 1 and teilnehmer_id = 1"), 3);
}

TEST_F(RulesDb, ANewParticipantGetsItsKeyNumberAndDefaultsAndShowsItsShooter) {
    bewerb(1, 1);
    bewerb(2, 1);
    // Number 40 belongs to the other competition. If numbering looked beyond the opened one, the
    // new participant would get 41 instead of the expected 1.
    teilnehmerSql(2, 1, 40);
    conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                   "values (1, 'Huber', 'Anna', :G, 1, 'A')",
                   {{"G", QDateTime(QDate(1990, 3, 1), QTime())}});
    conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SV Tal')");
    // The participant's class name is not stored with this row. It is built from class 5, the
    // discipline LG and 40 shots, which gives the "Junioren LG 40" expected below.
    conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                   "disziplin, schuss_pro_scheibe) values (1, 1, 40, 'F', 5, 'LG', 1)");
    // Opened only after the shooter, club and class exist, because the participant's display
    // columns take their texts from these records.
    open(1);
    ASSERT_TRUE(appendTeilnehmer(QVariant(), 1, 1));
    data::Dataset& t = dm().TTeilnehmer;
    EXPECT_EQ(t.FieldByName("TEILNEHMER_ID").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("SCHUETZEN_NR").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("SCHEIBE_VON").AsInteger(), 1);
    EXPECT_EQ(t.FieldByName("FINALE").AsString(), "F");
    EXPECT_EQ(t.FieldByName("STANDARD_ERSATZ").AsString(), "S");
    EXPECT_EQ(t.FieldByName("ZUNAME").AsString(), "Huber");
    EXPECT_EQ(t.FieldByName("VEREIN_BEZEICHNUNG").AsString(), "SV Tal");
    EXPECT_EQ(t.FieldByName("KLASSEN_BEZEICHNUNG").AsString(), "Junioren LG 40");
    ASSERT_TRUE(appendTeilnehmer(QVariant(), 1, 1));
    // The second participant without a number gets the largest number of this competition plus
    // one, so 1 is followed by 2.
    EXPECT_EQ(t.FieldByName("SCHUETZEN_NR").AsInteger(), 2);
}

// Names typed with blanks around them are stored without.
TEST_F(RulesDb, AShootersNamesLoseTheirOuterBlanks) {
    data::Dataset& s = dm().TSchuetzen;
    // The shooters may already be open from connecting the data module, so they are opened only
    // when needed.
    if (!s.Active()) s.Open();
    s.Append();
    s.FieldByName("ZUNAME").SetAsString("  Adler ");
    s.FieldByName("VORNAME").SetAsString(" Anna");
    s.FieldByName("VEREIN_ID").SetAsInteger(1);
    s.Post();
    // The bar marks where one name ends and the next begins, so a blank left on the inner side of
    // either name would show. A blank left in front of the surname would find no row at all.
    EXPECT_EQ(conn()
                  .selectValue("select zuname || '|' || vorname from schuetzen where zuname starting 'Adler'")
                  .toString(),
              "Adler|Anna");
}

TEST_F(RulesDb, BlockBoundsAndTimeScoringOfASubCompetition) {
    bewerb(1, 10);
    open(1);
    data::Dataset& u = dm().TUnterbewerb;
    platform::ScriptedMessages messages;
    u.Append();
    // From 5 to 3 is an empty range. It sits in the second block, while the first is left blank,
    // so the check has to look at more than the first pair.
    u.FieldByName("VON2").SetAsInteger(5);
    u.FieldByName("BIS2").SetAsInteger(3);
    EXPECT_THROW(u.Post(), data::Abort);
    EXPECT_EQ(messages.texts(), QStringList({"Von mus kleiner oder gleich Bis sein!"}));
    // The refused row stays in its insert state with its values. The test goes on to correct this
    // same row instead of appending another.
    EXPECT_EQ(u.State(), data::DatasetState::Insert);
    EXPECT_EQ(count("select count(*) from unterbewerb"), 0);
    // Empty bounds count 1 and pass; "6" forces tenths.
    u.FieldByName("VON2").Clear();
    u.FieldByName("BIS2").Clear();
    // The lower bound of block 3 stays empty and counts as 1, so 1 to 1 is the tightest range that
    // still passes.
    u.FieldByName("BIS3").SetAsInteger(1);
    u.FieldByName("WERTUNGS_ART").SetAsString("6");
    u.Post();
    EXPECT_EQ(u.FieldByName("UNTERBEWERB_ID").AsInteger(), 1);
    // Nothing typed ZEHNTEL. It follows from scoring rule "6", set just before the post.
    EXPECT_EQ(u.FieldByName("ZEHNTEL").AsString(), "J");
    EXPECT_EQ(u.FieldByName("SCHUSS_PRO_SERIE").AsInteger(), 10);
    EXPECT_EQ(u.FieldByName("BEWERB_ID").AsInteger(), 1);
}

TEST_F(RulesDb, LeagueRoundsAndParticipantsGetOneRoundRowEach) {
    bewerb(1, 6);
    teilnehmerSql(1, 1);
    teilnehmerSql(1, 2);
    open(1);
    data::Dataset& u = dm().TUnterbewerb;
    u.Append();
    u.FieldByName("BEZEICHNUNG").SetAsString("Runde 1");
    u.Post();
    // Two participants exist when round 1 is posted, so it brings two rows. The second round adds
    // two more, and a third participant then gets one row in each of the two rounds, which makes 2
    // + 2 + 2 = 6.
    EXPECT_EQ(count("select count(*) from rndmtei where bewerb_id = 1 and unterbewerb_id = 1"), 2);
    EXPECT_EQ(count("select count(*) from rndmtei where mannschaft_id is null and scheibe_von = 0 "
                    "and scheibe_bis = 0"),
              2);
    u.Append();
    u.Post();
    EXPECT_EQ(count("select count(*) from rndmtei"), 4);
    ASSERT_TRUE(appendTeilnehmer(QVariant(), 1, 1));
    EXPECT_EQ(count("select count(*) from rndmtei where teilnehmer_id = 3"), 2);
    // Posting again adds no second row.
    ASSERT_TRUE(dm().LocateUnterbewerb(1, 1));
    // Both sides of the pairing are posted again, first the round and then the participant. Either
    // could create the rows, so each has to check whether the pair is already there.
    u.Edit();
    u.FieldByName("BEZEICHNUNG").SetAsString("Runde eins");
    u.Post();
    dm().TTeilnehmer.Edit();
    dm().TTeilnehmer.FieldByName("ZUSCHLAG").SetAsInteger(1);
    dm().TTeilnehmer.Post();
    EXPECT_EQ(count("select count(*) from rndmtei"), 6);
    // The dataset must show the same six rows as the table, although the rules added them after it
    // was opened.
    EXPECT_EQ(dm().TRndmtei.RecordCount(), 6);
}

TEST_F(RulesDb, DeletingALeagueParticipantRemovesItsRowsOrNothing) {
    bewerb(1, 6);
    bewerb(2, 6);
    // One row per participant is seeded in each of these ten tables, so a full set counts 10 and a
    // completed cascade leaves 0.
    const QStringList tables = {"durchgang2", "rndmtei", "finale", "finale2013", "handeingabe",
                                "serien_verkauf", "munition_verkauf", "ehrenschuss", "ehrenergebnis", "gesamt"};
    // The second participant and the second competition are there to show that the cascade matches
    // on both keys. Participant 1 exists in both competitions.
    for (int b : {1, 2})
        for (int t : {1, 2}) {
            teilnehmerSql(b, t);
            const QVariantMap p{{"B", b}, {"T", t}, {"D", QDateTime(QDate(2026, 1, 1), QTime())}};
            exec("insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id) values (:B, 1, :T)", p);
            exec("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von) "
                           "values (:B, 1, :T, 0)", p);
            exec("insert into finale (bewerb_id, teilnehmer_id) values (:B, :T)", p);
            exec("insert into finale2013 (bewerb_id, teilnehmer_id) values (:B, :T)", p);
            exec("insert into handeingabe (bewerb_id, teilnehmer_id, unterbewerb_id, serien_id, schuss_nr, "
                           "datum) values (:B, :T, 1, 1, 1, :D)", p);
            exec("insert into serien_verkauf (bewerb_id, teilnehmer_id, serien_verkauf_id, stueck, datum, "
                           "preis) values (:B, :T, 1, 1, :D, 2)", p);
            exec("insert into munition_verkauf (bewerb_id, teilnehmer_id, munitions_id, "
                           "munition_verkauf_id, stueck, datum, preis) values (:B, :T, 1, 1, 1, :D, 2)", p);
            exec("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr) "
                           "values (:B, 1, :T, 1)", p);
            exec("insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id) values (:B, 1, :T)", p);
            exec("insert into gesamt (bewerb_id, teilnehmer_id) values (:B, :T)", p);
        }
    open(1);
    auto rowsOfParticipant = [&](int b, int t) {
        int n = 0;
        for (const QString& table : tables) n += rowsOf(table, b, "teilnehmer_id", t);
        return n;
    };
    // Makes sure that the full set exists first, as otherwise a later count of 0 would prove
    // nothing.
    ASSERT_EQ(rowsOfParticipant(1, 1), tables.size());

    // One failing statement: nothing goes, the participant stays, the user is told.
    conn().execute("update rndmtei set scheibe_von = 666 where bewerb_id = 1 and teilnehmer_id = 1");
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    {
        platform::ScriptedMessages messages;
        EXPECT_THROW(testsupport::refusalShown([&] { dm().TTeilnehmer.Delete(); }), data::Abort);
        // Fatal on purpose, because the next line reads the first message and there has to be one.
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_TRUE(messages.texts().first().startsWith("Der Teilnehmer konnte nicht gelöscht werden!"));
    }
    // The full count shows that rows deleted before the failing statement came back, and that the
    // row itself was kept with them.
    EXPECT_EQ(rowsOfParticipant(1, 1), tables.size());
    EXPECT_EQ(count("select count(*) from teilnehmer where bewerb_id = 1 and teilnehmer_id = 1"), 1);
    EXPECT_EQ(dm().TTeilnehmer.RecordCount(), 2);

    // Removes the marker, so the same delete can now go through. This also shows that the failed
    // attempt left the data module usable.
    conn().execute("update rndmtei set scheibe_von = 0");
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    dm().TTeilnehmer.Delete();
    EXPECT_EQ(rowsOfParticipant(1, 1), 0);
    EXPECT_EQ(count("select count(*) from teilnehmer where bewerb_id = 1 and teilnehmer_id = 1"), 0);
    EXPECT_EQ(rowsOfParticipant(1, 2), tables.size());
    EXPECT_EQ(rowsOfParticipant(2, 1), tables.size());
    // The table still has three such rows, but the dataset is limited to the opened competition
    // and there only participant 2 is left.
    EXPECT_EQ(dm().TRndmtei.RecordCount(), 1);
}

TEST_F(RulesDb, AFinal2013PostSumsItsShots) {
    bewerb(1, 1);
    // The shots are placed around the limits of the two sums: 8 and 9 on either side of the first,
    // 20 and 21 on either side of the second. A sum that ends one shot too early or too late gives
    // a different result.
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, v_r1, v_r2, v_r8, v_r9, v_r20, v_r21) "
                   "values (1, 1, 10.1, 10.2, 9.9, 10.5, 10.9, 10.0)");
    open(1);
    data::Dataset& f = dm().TFinale2013;
    ASSERT_EQ(f.RecordCount(), 1);
    f.Edit();
    f.FieldByName("V_R3").SetAsFloat(10.3);
    f.Post();
    // The first sum covers shots 1 to 8: 10.1 + 10.2 + 10.3 + 9.9 = 40.5. The total adds shots 9
    // and 20, 10.5 + 10.9, and reaches 61.9. Shot 21 with its 10.0 is not counted.
    EXPECT_DOUBLE_EQ(f.FieldByName("VORRUNDE").AsFloat(), 40.5);
    EXPECT_DOUBLE_EQ(f.FieldByName("TOTAL").AsFloat(), 61.9);
    EXPECT_DOUBLE_EQ(conn().selectValue("select total from finale2013").toDouble(), 61.9);
}

// Everything below a deleted sub-competition goes with it, nothing of other
// sub-competitions or competitions; a failing statement keeps all of it.
TEST_F(RulesDb, DeletingASubCompetitionRemovesItsRowsOrNothing) {
    // One kind of competition with the tables its cascade has to clear. The statement in fail
    // writes 666 into one of these tables.
    struct Case {
        int art;
        QStringList tables;
        const char* fail; // makes one statement of the cascade fail
    };
    const Case cases[] = {
        {6, {"durchgang2", "rndmtei"}, "update rndmtei set scheibe_von = 666 where bewerb_id = :B and unterbewerb_id = 1"},
        {10,
         {"festserien", "festklassen", "festmannschaftteilnehmer", "festmannschaft", "festteilnehmerklassen",
          "festabzeichenteilnehmer"},
         "update festteilnehmerklassen set festklassen_id = 666 where bewerb_id = :B and unterbewerb_id = 1"},
        {13, {"durchgang3", "pistolenmannschaftteilnehmer"},
         "update pistolenmannschaftteilnehmer set scheibe_von = 666 where bewerb_id = :B and unterbewerb_id = 1"},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art);
        // Each case works on its own pair, 10 and 11, then 20 and 21, then 30 and 31, because the
        // rows of earlier cases stay in the database.
        const int b = ++id * 10, other = b + 1;
        for (int bb : {b, other}) {
            bewerb(bb, c.art);
            for (int u : {1, 2}) {
                const QVariantMap p{{"B", bb}, {"U", u}, {"D", QDateTime(QDate(2026, 1, 1), QTime())}};
                // All tables are filled whatever the kind is. The case then names the ones its
                // cascade is responsible for, and each has exactly one row per sub-competition.
                exec("insert into unterbewerb (bewerb_id, unterbewerb_id) values (:B, :U)", p);
                exec("insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id) values (:B, :U, 1)", p);
                exec("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von) "
                               "values (:B, :U, 1, 0)", p);
                exec("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id) "
                               "values (:B, :U, 1, 1)", p);
                exec("insert into festklassen (bewerb_id, unterbewerb_id, festklassen_id, klassen_id) "
                               "values (:B, :U, 1, 1)", p);
                exec("insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id) "
                               "values (:B, :U, 'M', :U)", p);
                exec("insert into festmannschaftteilnehmer (bewerb_id, unterbewerb_id, mannschaft_id, "
                               "teilnehmer_id) values (:B, :U, :U, 1)", p);
                exec("insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, "
                               "festklassen_id, ist_kombiniert) values (:B, :U, 1, 1, 'N')", p);
                exec("insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, "
                               "abzeichen_id, datum) values (:B, :U, 1, 1, :D)", p);
                exec("insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
                               "teilnehmer_id) values (:B, 1, :U, 1)", p);
                exec("insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, "
                               "unterbewerb_id, teilnehmer_id, scheibe_von) values (:B, 1, :U, 1, 0)", p);
            }
        }
        // A series of sub-competition 2 combined from sub-competition 1.
        conn().execute("update festserien set org_unterbewerb_id = 1, org_serien_id = 1 "
                       "where bewerb_id = :B and unterbewerb_id = 2",
                       {{"B", b}});
        open(b);
        // Counts the rows below one sub-competition over the tables of the case. With one row in
        // each, the full number equals the number of tables.
        auto below = [&](int bb, int u) {
            int n = 0;
            for (const QString& t : c.tables) n += rowsOf(t, bb, "unterbewerb_id", u);
            return n;
        };
        // The marker is set only now, after the competition was opened, and only in
        // sub-competition 1 of the first competition of the pair.
        conn().execute(c.fail, {{"B", b}});
        ASSERT_TRUE(dm().LocateUnterbewerb(b, 1));
        {
            platform::ScriptedMessages messages;
            EXPECT_THROW(testsupport::refusalShown([&] { dm().TUnterbewerb.Delete(); }), data::Abort);
            EXPECT_EQ(messages.shown().size(), 1);
        }
        EXPECT_EQ(below(b, 1), c.tables.size());
        EXPECT_EQ(rowsOf("unterbewerb", b, "unterbewerb_id", 1), 1);

        // The three resets together undo whichever marker the case had set, so they can run for
        // each kind alike.
        conn().execute("update rndmtei set scheibe_von = 0");
        conn().execute("update festteilnehmerklassen set festklassen_id = 1");
        conn().execute("update pistolenmannschaftteilnehmer set scheibe_von = 0");
        ASSERT_TRUE(dm().LocateUnterbewerb(b, 1));
        dm().TUnterbewerb.Delete();
        EXPECT_EQ(below(b, 1), 0);
        EXPECT_EQ(rowsOf("unterbewerb", b, "unterbewerb_id", 1), 0);
        EXPECT_EQ(below(b, 2), c.tables.size());
        EXPECT_EQ(below(other, 1), c.tables.size());
        EXPECT_EQ(rowsOf("unterbewerb", other, "unterbewerb_id", 1), 1);
        if (c.art == 10) {
            // The series in sub-competition 2 was combined from the deleted one. It stays, but its
            // reference must be cleared because the source is gone.
            EXPECT_EQ(count("select count(*) from festserien where bewerb_id = :B and org_unterbewerb_id is not null",
                            {{"B", b}}),
                      0);
        }
        // Closes this competition before the next case opens another one on the same data module.
        dm().CloseBewerb(b);
    }
}

TEST_F(RulesDb, InsideATransactionACascadeKeepsTheCallersWorkWhenItFails) {
    bewerb(1, 6);
    teilnehmerSql(1, 1);
    teilnehmerSql(1, 2);
    // Participant 1's round row already carries the marker, so the cascade is bound to fail when
    // it reaches rndmtei.
    conn().execute("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von) values (1, 1, 1, 666)");
    open(1);
    dm().StartTransaction();
    // This change stands for the caller's own unfinished work. It concerns participant 2, so the
    // failing delete of participant 1 has no reason to touch it.
    conn().execute("update teilnehmer set zuschlag = 4 where teilnehmer_id = 2");
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    {
        platform::ScriptedMessages messages;
        EXPECT_THROW(testsupport::refusalShown([&] { dm().TTeilnehmer.Delete(); }), data::Abort);
    }
    // The cascade may undo only its own steps. If it rolled back the whole transaction, the commit
    // below would have nothing to store and the surcharge of 4 would be lost.
    EXPECT_TRUE(conn().inTransaction());
    dm().Commit();
    EXPECT_EQ(count("select zuschlag from teilnehmer where teilnehmer_id = 2"), 4);
    EXPECT_EQ(count("select count(*) from teilnehmer"), 2);
    EXPECT_EQ(count("select count(*) from rndmtei"), 1);
}

TEST_F(RulesDb, DeletingACompetitionRowClearsItsLinksInsideTheCallersTransaction) {
    bewerb(1, 1);
    bewerb(2, 1);
    for (int b : {1, 2}) {
        const QVariantMap p{{"B", b}};
        exec("insert into konvert_bewerb (bewerb_id, wettbewerbs_nr) values (:B, 7)", p);
        exec("insert into ereignis (ereignis_id, bezeichnung, bewerb_id) values (:B, 'E', :B)", p);
        exec("insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id) values (:B, 1, 1)", p);
    }
    dm().TBewerb.Refresh();
    // The four numbers are the competitions, their conversion entries, their honour results and
    // the events that no longer belong to any competition. Nothing deleted reads 2, 2, 2, 0.
    auto links = [&] {
        return QList<int>{count("select count(*) from bewerb"), count("select count(*) from konvert_bewerb"),
                          count("select count(*) from ehrenergebnis"),
                          count("select count(*) from ereignis where bewerb_id is null")};
    };
    // Inside a running transaction the rule leaves the commit to the caller:
    // a rollback brings back the row and its links.
    dm().StartTransaction();
    // A second change by the caller. It must vanish with the rollback too, which shows that the
    // delete did not commit in between.
    conn().execute("update bewerb set veranstalter = 'Vorher' where bewerb_id = 2");
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    dm().TBewerb.Delete();
    EXPECT_TRUE(conn().inTransaction());
    dm().Rollback();
    EXPECT_EQ(conn().selectValue("select veranstalter from bewerb where bewerb_id = 2").toString(), "");
    EXPECT_EQ(links(), (QList<int>{2, 2, 2, 0}));
    // Without one, the row and its links go together.
    dm().TBewerb.Refresh();
    ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    dm().TBewerb.Delete();
    EXPECT_FALSE(conn().inTransaction());
    // One of each kind is left for competition 2. The event of the deleted competition is not
    // removed but loses its link, hence the last 1 and the unchanged two events in the next check.
    EXPECT_EQ(links(), (QList<int>{1, 1, 1, 1}));
    EXPECT_EQ(count("select count(*) from ereignis"), 2);
}
