/*
 * Runs the festival scoring frame through read-outs, typed totals, inserted shots and the
 * combining of series, and checks the festserien rows that result. SetUp builds five
 * sub-competitions of different sizes, and waehle() moves the frame's two queries to the
 * participant and sub-competition a test works on. Shots come either from liest(), which fills the
 * reader's buffer for the next click, or from serie(), which inserts a finished series by SQL and
 * refreshes DM1's dataset. Several tests make a write fail halfway or ask for something forbidden,
 * and then check that neither rows nor marks were left behind.
 */
#include "FestivalFixture.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/festival/FestAuswertenDialoge.h"
#include "competitions/festival/FestSerien.h"
#include "competitions/festival/FrameFestAuswerten.h"
#include "core/datamodule/global.h"
#include "core/widgets/DBControls.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::whenModal;

namespace {

// Festival 1: sub-competitions 1 "Luftgewehr" (10 shots, 3 allowed), 2 "Zielscheibe" (20 shots,
// tenths, a combination source of 1), 3 "Zeit" (rule 6), 4 "Fünfzehner" (15 shots), 5 "Dreißiger"
// (30 shots); participant 1 entered in 1, 2 (combined with 1) and 3; participant 2 in 1.
class FestAuswerten : public FestivalReaderDb {
protected:
    void SetUp() override {
        FestivalReaderDb::SetUp();
        DoSenden = false;
        fest(1);
        unterbewerb(1, 1, "Luftgewehr", "1", 10, 3);
        unterbewerb(1, 2, "Zielscheibe", "1", 20, 12);
        // Sub-competition 2 keeps tenths while 1 does not, which the read-out and combining tests
        // rely on.
        conn().execute("update unterbewerb set zehntel = 'J' where unterbewerb_id = 2");
        unterbewerb(1, 3, "Zeit", "6", 1, 12);
        unterbewerb(1, 4, "Fünfzehner", "1", 15, 12);
        unterbewerb(1, 5, "Dreißiger", "1", 30, 12);
        for (int u = 1; u <= 5; ++u)
            festklasse(1, u, 1, 7);
        teilnehmer(1, 1, "Huber", "Anna");
        teilnehmer(1, 2, "Maier", "Bert");
        eintrag(1, 1, 1, 1);
        // Enters participant 1 in sub-competition 2 with 1 as the place its series are combined
        // into.
        kombiniert(2, 1);
        eintrag(1, 3, 1, 1);
        eintrag(1, 1, 2, 1);
        oeffne(1);
        frame = std::make_unique<TfrmFrameFestAuswerten>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // TearDown also runs when SetUp stopped early, so the frame may not exist. Otherwise it is
        // left through Exit() and destroyed before the base class clears up.
        if (frame) frame->Exit();
        frame.reset();
        FestivalReaderDb::TearDown();
    }
    void kombiniert(int quelle, int ziel) {
        conn().execute(
            "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
            "mannschaft, ist_kombiniert, kombiniert) values (1, :U, 1, 1, 'F', 'T', :Z)",
            {{"U", quelle}, {"Z", ziel}});
    }
    // The participant is selected before the sub-competition. The last check makes sure DM1's own
    // table has followed the frame's query. A failed ASSERT ends this helper but not the calling
    // test.
    void waehle(int teilnehmerId, int unterbewerbId) {
        ASSERT_TRUE(frame->QTeilnehmer->Locate("TEILNEHMER_ID", teilnehmerId));
        ASSERT_TRUE(frame->QUnterbewerb->Locate("UNTERBEWERB_ID", unterbewerbId));
        ASSERT_EQ(DM1->TUnterbewerb.FieldByName("UNTERBEWERB_ID").AsInteger(), unterbewerbId);
    }
    // n valid shots of the ring among the 120 records, the others invalid.
    void liest(int n, double ring = 9) {
        readerFill = [=](SchussArray& b) {
            for (int i = 1; i <= 120; ++i) {
                // Valid shots sit at records 4, 8, 12 and so on, so n = 25 reaches record 100. The
                // gaps show that a read-out gathers shots by their flag and does not stop at the
                // first invalid record. Up to 30 shots fit.
                b[i].gueltig = i % 4 == 0 && i / 4 <= n;
                b[i].ring = b[i].gueltig ? ring : 0;
                b[i].teiler = 50 + i;
                b[i].x = 1;
                b[i].y = 2;
            }
        };
    }
    int serien(int u, int t = 1) {
        return count("select count(*) from festserien where bewerb_id = 1 and unterbewerb_id = :U "
                     "and teilnehmer_id = :T",
                     {{"U", u}, {"T", t}});
    }
    // The column name is joined into the statement because a bound parameter cannot stand for a
    // column. A NULL comes back as a null QVariant, which schussZahl() and several checks depend
    // on.
    QVariant wert(int u, int s, const QString& col, int t = 1) {
        return conn().selectValue("select " + col +
                                      " from festserien where bewerb_id = 1 and unterbewerb_id = :U "
                                      "and teilnehmer_id = :T and serien_id = :S",
                                  {{"U", u}, {"T", t}, {"S", s}});
    }
    int schussZahl(int u, int s) {
        int n = 0;
        // A place counts as a shot as soon as its ring is not NULL, so a ring of 0 is counted too.
        for (int i = 1; i <= 60; ++i)
            if (!wert(u, s, QString("R%1").arg(i)).isNull()) ++n;
        return n;
    }
    // A stored series with the rings given (Teiler 30 + n, x n, y -n).
    void serie(int u, int s, const QList<double>& ringe, const QString& extra = {}) {
        // Columns and values grow side by side and must stay in the same order. Series s gets the
        // external number 100 + s and the targets 7 to 8, fixed values that can be recognised in a
        // copy later.
        QString cols =
            "bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, serien_id_ext, scheibe_von, scheibe_bis";
        QString vals = QString(":B, :U, 1, :S, %1, 7, 8").arg(100 + s);
        double sum = 0;
        for (int n = 1; n <= ringe.size(); ++n) {
            cols += QString(", r%1, t%1, x%1, y%1").arg(n);
            vals += QString(", %1, %2, %3, %4").arg(ringe[n - 1]).arg(30 + n).arg(n).arg(-n);
            sum += ringe[n - 1];
        }
        cols += ", summe";
        vals += QString(", %1").arg(sum);
        if (!extra.isEmpty()) {
            // extra has the form name=value for one further column. The value goes into the
            // statement as it stands, so a text needs its own quotes, as in mannschaft='M'.
            cols += ", " + extra.section('=', 0, 0);
            vals += ", " + extra.section('=', 1);
        }
        conn().execute("insert into festserien (" + cols + ") values (" + vals + ")",
                       {{"B", 1}, {"U", u}, {"S", s}});
        // The row was inserted past the dataset, which has to read again before the frame can work
        // with it.
        DM1->TFestserien.Refresh();
    }
    // Looks through the messages shown so far, not just the last one, and wants the exact text.
    bool shown(const QString& text) {
        for (const auto& m : messages.shown())
            if (m.text == text) return true;
        return false;
    }
    std::unique_ptr<TfrmFrameFestAuswerten> frame;
};

TEST_F(FestAuswerten, TheReaderGetsItsArgumentsPerTyp) {
    conn().execute("update unterbewerb set schuss_pro_scheibe = 5 where unterbewerb_id = 1");
    DM1->TUnterbewerb.Refresh();
    frame->TeilnehmerChange();
    waehle(1, 1);
    ZelvoConfig->SetRueckgabe(1);
    // Far above the three series SetUp allows, so that limit cannot refuse one of the five
    // read-outs.
    conn().execute("update unterbewerb set serien_erlaubt = 99 where unterbewerb_id = 1");
    frame->TeilnehmerChange();
    waehle(1, 1);
    const std::pair<int, QVariantList> cases[] = {{0, {100, false}},
                                                  {1, {60, false}},
                                                  {2, {60, false, 5, 1}},
                                                  {3, {0, 120, 5, false}},
                                                  {4, {0, 120, 5, false}}};
    for (const auto& [typ, args] : cases) {
        ZelvoConfig->SetTyp(typ);
        frame->BitBtnAUSWERTEN->click();
        EXPECT_EQ(reader.args, args) << typ;
    }
    EXPECT_EQ(reader.count, 5);
}

TEST_F(FestAuswerten, AReadOutBecomesSeriesOfTheSubCompetitionsSize) {
    conn().execute("update unterbewerb set serien_erlaubt = 12 where unterbewerb_id = 1");
    frame->TeilnehmerChange();
    waehle(1, 1);
    // A reading without a valid shot must not create an empty series.
    liest(0);
    frame->BitBtnAUSWERTEN->click();
    EXPECT_EQ(serien(1), 0);

    // 25 shots at 10 per series give 10, 10 and a short series of 5. Sub-competition 1 has no
    // tenths, so a 10.7 is stored as 10 and the first sum is 100, not 107.
    liest(25, 10.7);
    frame->CheckBoxMANNSCHAFT->setChecked(true);
    frame->CheckBoxSENDEN->setChecked(true);
    frame->BitBtnAUSWERTEN->click();
    ASSERT_EQ(serien(1), 3);
    EXPECT_EQ(schussZahl(1, 1), 10);
    EXPECT_EQ(schussZahl(1, 2), 10);
    EXPECT_EQ(schussZahl(1, 3), 5);
    EXPECT_DOUBLE_EQ(wert(1, 1, "r1").toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(wert(1, 1, "summe").toDouble(), 100.0);
    for (int s = 1; s <= 3; ++s)
        EXPECT_EQ(wert(1, s, "mannschaft"), "M");
    // The log gets one row for the whole read-out, not one for each of the three series, and the
    // empty reading before it added none.
    EXPECT_EQ(count("select count(*) from schuss_log"), 1);
    // After storing, no record may still be flagged valid, or its shot could be taken again with
    // the next reading.
    for (int n = 1; n <= 120; ++n)
        EXPECT_FALSE(schuesse[n].gueltig) << n;
}

// A read-out's series are stored with their shot-log row or not at all:
// when the row cannot be logged, no series stays and one message says so.
TEST_F(FestAuswerten, AReadOutWhoseShotLogCannotBeWrittenKeepsNoSeries) {
    // Makes the insert into the shot log fail. The 25 shots would form three series, and those
    // have to vanish together with the log row.
    failingTrigger(file, "schuss_log", "before insert");
    frame->TeilnehmerChange();
    waehle(1, 1);
    liest(25);
    frame->CheckBoxSENDEN->setChecked(true);
    frame->BitBtnAUSWERTEN->click();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_EQ(messages.shown().first().kind, platform::MessageKind::Error);
    EXPECT_EQ(serien(1), 0);
    EXPECT_EQ(count("select count(*) from schuss_log"), 0);
    // The dataset must not go on showing series that the database no longer has.
    EXPECT_EQ(DM1->TFestserien.RecordCount(), 0);
    EXPECT_TRUE(frame->BitBtnAUSWERTEN->isEnabled());
}

TEST_F(FestAuswerten, NoReadOutOnceTheAllowedSeriesAreShot) {
    waehle(1, 1);
    // Two shots each are enough here: the limit counts series, whether they are full or not.
    for (int s = 1; s <= 3; ++s)
        serie(1, s, {9, 9});
    frame->BitBtnAUSWERTEN->click();
    // The limit is checked before the reader starts, so the shots are not read and then thrown
    // away.
    EXPECT_EQ(reader.count, 0);
    EXPECT_TRUE(shown("Maximale Anzahl erlaubter Serien erreicht!"));

    // A navigator insert is refused the same way.
    frame->DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_EQ(DM1->TFestserien.State(), data::DatasetState::Browse);
    EXPECT_EQ(serien(1), 3);
}

TEST_F(FestAuswerten, TypedTotalsAreSpreadOverTheShots) {
    // Places are filled with the highest ring until the rest fits into one shot. 95 gives nine
    // tens and a 5, and 90 leaves a 0 for the last place. With tenths, nine times 10.9 is 98.1, so
    // 6.4 remains of 104.5.
    const struct {
        double summe;
        bool zehntel;
        QList<double> ringe;
    } cases[] = {{95, false, {10, 10, 10, 10, 10, 10, 10, 10, 10, 5}},
                 {90, false, {10, 10, 10, 10, 10, 10, 10, 10, 10, 0}},
                 {104.5, true, {10.9, 10.9, 10.9, 10.9, 10.9, 10.9, 10.9, 10.9, 10.9, 6.4}}};
    for (const auto& c : cases) {
        const auto ringe = festserien::Verteilen(c.summe, 10, c.zehntel);
        ASSERT_TRUE(ringe.has_value()) << c.summe;
        ASSERT_EQ(ringe->size(), 10);
        for (int i = 0; i < 10; ++i)
            EXPECT_NEAR((*ringe)[i], c.ringe[i], 1e-9) << c.summe << " " << i;
    }
    // Ten shots without tenths reach 100 at most, so 101 cannot be spread. A total of 0 gives no
    // result either.
    EXPECT_FALSE(festserien::Verteilen(101, 10, false).has_value());
    EXPECT_FALSE(festserien::Verteilen(0, 10, false).has_value());

    waehle(1, 1);
    // The answers are used up in this order within one click: 95 is stored, 101 is refused with a
    // message and asked again, 90 is stored, and 0 ends the entry.
    messages.answerText("95");
    messages.answerText("101");
    messages.answerText("90");
    messages.answerText("0");
    frame->SpeedButtonHANDEINGABE->click();
    EXPECT_TRUE(shown("Die Seriensumme ist ungültig!"));
    ASSERT_EQ(serien(1), 2);
    EXPECT_DOUBLE_EQ(wert(1, 1, "summe").toDouble(), 95);
    EXPECT_DOUBLE_EQ(wert(1, 1, "r10").toDouble(), 5);
    EXPECT_EQ(wert(1, 1, "anz10").toInt(), 9);
    EXPECT_DOUBLE_EQ(wert(1, 2, "summe").toDouble(), 90);

    // The third reaches the allowed number; the fourth is refused and ends the loop.
    messages.answerText("80");
    messages.answerText("70");
    frame->SpeedButtonHANDEINGABE->click();
    EXPECT_EQ(serien(1), 3);
    // Four prompts belong to the first click and two to the second.
    EXPECT_EQ(messages.prompts().size(), 6);
}

TEST_F(FestAuswerten, ASeriesCombinesIntoTheTargetsSize) {
    // Shots 3 and 4 carry tenths and both fall into the first half, so the two copies differ in
    // their sums and ring counts.
    QList<double> ringe;
    for (int n = 1; n <= 20; ++n)
        ringe << (n == 3 ? 9.6 : n == 4 ? 10.7 : 9.0);
    serie(2, 1, ringe, "mannschaft='M'");
    waehle(1, 2);
    ASSERT_TRUE(frame->SpeedButtonKOMBINIEREN->isEnabled());
    frame->SpeedButtonKOMBINIEREN->click();
    ASSERT_EQ(serien(1), 2);
    // The source is marked "Q" and its copies "Z". The 20 shots fill two series of the target's
    // 10.
    EXPECT_EQ(wert(2, 1, "kombiniert"), "Q");
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(wert(1, s, "kombiniert"), "Z");
        EXPECT_EQ(wert(1, s, "org_unterbewerb_id").toInt(), 2);
        EXPECT_EQ(wert(1, s, "org_serien_id").toInt(), 1);
        EXPECT_EQ(wert(1, s, "scheibe_von").toInt(), 7);
        EXPECT_EQ(wert(1, s, "scheibe_bis").toInt(), 8);
        EXPECT_EQ(wert(1, s, "serien_id_ext").toInt(), 101);
        // These columns are not taken over. The source has 'M' for the team, yet the copies hold
        // NULL.
        for (const char* empty : {"anz_iz", "schlecker", "schlecker2", "mannschaft", "gedruckt"})
            EXPECT_TRUE(wert(1, s, empty).isNull()) << empty;
    }
    // The second copy starts with the source's shot 11, so its Teiler is 30 + 11 = 41 and its
    // position 11/-11.
    EXPECT_DOUBLE_EQ(wert(1, 2, "r1").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(wert(1, 2, "t1").toDouble(), 41);
    EXPECT_DOUBLE_EQ(wert(1, 2, "x1").toDouble(), 11);
    EXPECT_DOUBLE_EQ(wert(1, 2, "y1").toDouble(), -11);
    // The copy keeps the tenths although the target counts whole rings when reading: 72 + 9.6 +
    // 10.7 = 92.3. The ring counts go by whole rings, so the 9.6 joins the eight nines and the
    // 10.7 counts as a ten.
    EXPECT_DOUBLE_EQ(wert(1, 1, "summe").toDouble(), 8 * 9.0 + 9.6 + 10.7);
    EXPECT_EQ(wert(1, 1, "anz9").toInt(), 9);
    EXPECT_EQ(wert(1, 1, "anz10").toInt(), 1);
    EXPECT_DOUBLE_EQ(wert(1, 2, "summe").toDouble(), 90);
}

TEST_F(FestAuswerten, CombiningNeedsATargetNoLargerThanTheSource) {
    QList<double> ringe(20, 9.0);
    serie(2, 1, ringe);
    waehle(1, 2);
    ASSERT_TRUE(DM1->TFestserien.Locate("SERIEN_ID", 1));
    // 20 shots fill one series of 15. The remaining 5 do not start a second one, unlike in a
    // read-out, where a short last series is stored.
    ASSERT_TRUE(festserien::Kombinieren(*DM1, DM1->TFestserien, 4));
    EXPECT_EQ(serien(4), 1);
    EXPECT_EQ(schussZahl(4, 1), 15);
    // Mark and copy are removed so that the next refusal can come from the size alone. After the
    // refresh the cursor is put back on the source series, which Kombinieren() works from.
    conn().execute("update festserien set kombiniert = null where unterbewerb_id = 2");
    conn().execute("delete from festserien where unterbewerb_id = 4");
    DM1->TFestserien.Refresh();
    ASSERT_TRUE(DM1->TFestserien.Locate("SERIEN_ID", 1));
    // The target wants 30 shots and the source has 20, so the answer is false, with no copy and no
    // mark on the source.
    EXPECT_FALSE(festserien::Kombinieren(*DM1, DM1->TFestserien, 5));
    EXPECT_EQ(serien(5), 0);
    EXPECT_TRUE(wert(2, 1, "kombiniert").isNull());
}

TEST_F(FestAuswerten, AFailedCopyLeavesNoCopyAndNoMark) {
    serie(2, 1, QList<double>(20, 9.0));
    waehle(1, 2);
    // Just the second copy is made to fail. The first has been inserted by then, so the test shows
    // that it is taken back as well.
    failingTrigger(file, "festserien", "before insert", "new.kombiniert = 'Z' and new.serien_id = 2");
    frame->SpeedButtonKOMBINIEREN->click();
    EXPECT_EQ(serien(1), 0);
    EXPECT_TRUE(wert(2, 1, "kombiniert").isNull());
    // An open transaction would draw later writes into the failed attempt.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(messages.shown().isEmpty());
    EXPECT_EQ(DM1->TFestserien.State(), data::DatasetState::Browse);
}

TEST_F(FestAuswerten, CombiningIsRefusedForCopiesTwiceAndWhileEditing) {
    serie(2, 1, QList<double>(20, 9.0), "org_unterbewerb_id=2");
    // serie() takes one extra column, so the second half of the origin is set here. A series with
    // an origin is itself a copy and may not be combined further.
    conn().execute("update festserien set org_serien_id = 1 where unterbewerb_id = 2");
    DM1->TFestserien.Refresh();
    waehle(1, 2);
    frame->SpeedButtonKOMBINIEREN->click();
    EXPECT_TRUE(shown("Dieser Bewerb entstammt einem Kombiniervorgang und kann nicht mehr weiter kombiniert "
                      "werden:\nBewerb 2, Serie 1"));
    EXPECT_EQ(serien(1), 0);

    conn().execute("update festserien set org_serien_id = null, org_unterbewerb_id = null");
    // With its own origin cleared, the series counts as a source again. This row in
    // sub-competition 3 names it as origin, which is how an earlier combination is recognised.
    conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, kombiniert, "
                   "org_unterbewerb_id, org_serien_id) values (1, 3, 1, 1, 'Z', 2, 1)");
    DM1->TFestserien.Refresh();
    frame->SpeedButtonKOMBINIEREN->click();
    EXPECT_TRUE(shown("Dieser Bewerb wurde bereits mit folgendem Bewerb kombiniert:\nBewerb 3, Serie 1"));
    EXPECT_EQ(serien(1), 0);

    // The copy in sub-competition 3 still exists, yet the message about unfinished editing has to
    // appear.
    DM1->TFestserien.Edit();
    frame->SpeedButtonKOMBINIEREN->click();
    EXPECT_TRUE(shown("Die Datenbank ist noch in Bearbeitung!"));
    DM1->TFestserien.Cancel();
    EXPECT_EQ(serien(1), 0);
}

TEST_F(FestAuswerten, AnInsertedShotMovesTheLaterOnesUp) {
    waehle(1, 1);
    serie(1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The handler that fills in the dialog is installed before the click, because the click does
    // not return while the modal dialog is open.
    auto insert = [&](const QString& nr) {
        whenModal<TfrmFestSch_einfuegen>([nr](TfrmFestSch_einfuegen* d) {
            d->EditSCHUSS->setText(nr);
            d->EditRING->setText("8");
            d->EditTEILER->setText("123,4");
            d->EditX->setText("5");
            d->EditY->setText("6");
            d->ButtonEINFUEGEN->click();
        });
        frame->SpeedButtonEINFUEGEN->click();
    };
    // The 8 takes place 3, the old shots 3 to 9 move to 4 to 10, and the old tenth shot drops out,
    // so the series keeps its size.
    insert("3");
    const QList<double> expected{1, 2, 8, 3, 4, 5, 6, 7, 8, 9};
    for (int n = 1; n <= 10; ++n)
        EXPECT_DOUBLE_EQ(wert(1, 1, QString("r%1").arg(n)).toDouble(), expected[n - 1]) << n;
    EXPECT_DOUBLE_EQ(wert(1, 1, "t3").toDouble(), 123.4);
    // Teilers move together with their rings: the old third shot had 30 + 3 = 33 and now stands in
    // place 4.
    EXPECT_DOUBLE_EQ(wert(1, 1, "t4").toDouble(), 33);
    EXPECT_DOUBLE_EQ(wert(1, 1, "x3").toDouble(), 5);
    EXPECT_GT(count("select count(*) from handeingabe where bewerb_id = 1"), 0);

    // Number 11 lies outside the series and is refused, which leaves the last shot as the first
    // insertion made it.
    insert("11");
    EXPECT_TRUE(shown("Die Schussnummer muss zwischen 1 und 10 liegen!"));
    EXPECT_DOUBLE_EQ(wert(1, 1, "r10").toDouble(), 9);
    // The number 0 inserts nothing, so the table of manual entries must not grow.
    const int before = count("select count(*) from handeingabe");
    insert("0");
    EXPECT_EQ(count("select count(*) from handeingabe"), before);
}

TEST_F(FestAuswerten, ATimeIsTypedAsTheTotal) {
    waehle(1, 3);
    // Under rule 6 there are no single shots to read or spread, so the shot-based buttons are off
    // and the total is entered directly in SUMME.
    EXPECT_FALSE(frame->SpeedButtonHANDEINGABE->isEnabled());
    EXPECT_FALSE(frame->BitBtnAUSWERTEN->isEnabled());
    EXPECT_FALSE(frame->BitBtnANLAGEN->isEnabled());
    data::Dataset& s = DM1->TFestserien;
    frame->DBNavigator->BtnClick(TNavigateBtn::nbInsert);
    ASSERT_EQ(s.State(), data::DatasetState::Insert);
    s.FieldByName("SUMME").SetAsFloat(31.5);
    frame->DBNavigator->BtnClick(TNavigateBtn::nbPost);
    EXPECT_DOUBLE_EQ(wert(3, 1, "summe").toDouble(), 31.5);

    waehle(1, 1);
    // The buttons follow the selected sub-competition and must come back on the way to an ordinary
    // one.
    EXPECT_TRUE(frame->SpeedButtonHANDEINGABE->isEnabled());
    EXPECT_TRUE(frame->BitBtnAUSWERTEN->isEnabled());
}

TEST_F(FestAuswerten, AnUnknownShooterNumberSelectsTheFirstParticipant) {
    // Starts on participant 2, so that landing on the first record is a real move.
    ASSERT_TRUE(frame->QTeilnehmer->Locate("TEILNEHMER_ID", 2));
    frame->EditSCHUETZEN_NR->setText("99");
    frame->SchuetzenNrExit();
    EXPECT_TRUE(shown("Der gesuchte Schütze wurde nicht gefunden!"));
    EXPECT_EQ(frame->QTeilnehmer->RecNo(), 1);
    // The field is rewritten too, so it does not keep a number that fits nobody.
    EXPECT_EQ(frame->EditSCHUETZEN_NR->text(), "1");
    frame->EditSCHUETZEN_NR->setText("2");
    frame->SchuetzenNrExit();
    EXPECT_EQ(frame->QTeilnehmer->FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    // DM1's participant table has to move along with the frame's query.
    EXPECT_EQ(DM1->TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger(), 2);
}

TEST_F(FestAuswerten, TheRangeDialogReadsItsNumbers) {
    TfrmSerie_von_bis d;
    d.Zeige(1, 9999);
    EXPECT_EQ(d.EditVON->text(), "1");
    EXPECT_EQ(d.EditBIS->text(), "9999");
    // Text that is no number reads as 0.
    d.EditVON->setText("x");
    EXPECT_EQ(d.Von(), 0);
}

} // namespace
