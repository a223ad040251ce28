// The 24-shot elimination final frame: read-outs through the reader double,
// shot assignment by stand number, ranks, messages and the final list.
#include "ChampionshipFixture.h"
#include "TestSupport.h"

#include "competitions/championship/final/Finale2013.h"
#include "competitions/championship/final/Finale2013Steps.h"
#include "competitions/championship/final/FrameFinale2013.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"
#include "report/PreviewDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <memory>

using platform::MessageKind;

namespace {

// Championship 1 with the final class 1: finalists 11..18, finalist 10 + i
// on stand 9 - i (so stand order is the reverse of the id order).
class Finale2013Frame : public ChampionshipDb {
protected:
    // The order matters: the competition, the class flagged as a final class and the eight rows
    // must be stored before InitStatus loads the frame. Without a class with finale = 'T'
    // InitStatus reports an error and leaves the grid empty.
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        conn().execute("update bewerb set finale2013 = 'T' where bewerb_id = 1");
        klasse(1, 1, 40);
        conn().execute("update turnierklassen set finale = 'T' where turnierklassen_id = 1");
        for (int i = 1; i <= 8; ++i) finalist(10 + i, 1, 9 - i);
        oeffne(1, 11);
        ZelvoConfig->SetTyp(0);
        frame = std::make_unique<TfrmFrameFinale2013>();
        frame->InitStatus(nullptr);
    }
    // Exit comes first because it gives the shared TFinale2013 dataset its index and filter back;
    // the frame then goes before the base class tears the database down. Tests that leave the
    // frame themselves run Exit twice, so a second call has to be harmless.
    void TearDown() override {
        frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    // Stores the person twice, as a participant and as a row of the final, under the same surname,
    // which the tests later look for in schuss_log. The competition is fixed at 1.
    void finalist(int id, int klasseId, const QVariant& stand) {
        teilnehmer(1, id, klasseId, QString("Finalist%1").arg(id));
        conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, "
                       "verein, standnummer) values (1, :T, :K, :Z, 'Anna', 'SV Tell', :S)",
                       {{"T", id}, {"K", klasseId}, {"Z", QString("Finalist%1").arg(id)}, {"S", stand}});
    }
    // Ring `ring` on shots from..to of the finalists.
    void shots(const QList<int>& who, int from, int to, double ring) {
        // The column name cannot be a bound parameter, so the shot number is put into the SQL
        // text. Only the ring columns change; totals and ranks stay as they were until the frame
        // computes them.
        for (int t : who)
            for (int s = from; s <= to; ++s)
                conn().execute(QString("update finale2013 set v_r%1 = :R where bewerb_id = 1 and teilnehmer_id = :T")
                                   .arg(s),
                               {{"R", ring}, {"T", t}});
    }
    // Reads the stored row and not the frame's dataset, so a check sees what reached the database.
    // A column without a value comes back as a null QVariant, which the tests tell apart from 0.
    QVariant f(int id, const QString& column) {
        return conn().selectValue("select " + column + " from finale2013 where bewerb_id = 1 and teilnehmer_id = :T",
                                  {{"T", id}});
    }
    // The reader fills shots 1.. with these rings (Teiler 100 + k, x k, y -k).
    void liest(const QList<double>& rings) {
        // The list is captured by value because the reader runs later, at the click. Shots count
        // from 1 and the list from 0: shot 6 gets rings[5], x 6, y -6 and Teiler 106. Shots past
        // the end of the list are left untouched.
        readerFill = [rings](SchussArray& s) {
            for (int k = 1; k <= rings.size(); ++k) s[k] = {rings[k - 1], 1.0 * k, -1.0 * k, 100.0 + k, false, true};
        };
    }
    // Gives the step that is due next, while LabelSTEP names the step just read: after the first
    // read-out the label says VORRUNDE_1 and step() is 2.
    int step() { return frame->CalculateStep(); }
    const QList<int> all8{11, 12, 13, 14, 15, 16, 17, 18};
    std::unique_ptr<TfrmFrameFinale2013> frame;
};

} // namespace

TEST_F(Finale2013Frame, FirstReadOutGivesFiveShotsToEachFinalistInStandOrderAndLogsEachShot) {
    QList<double> rings;
    for (int k = 1; k <= 40; ++k) rings << 5.0 + k / 10.0;
    // A second decimal on ring and Teiler of the first shot shows the rounding to one decimal:
    // 10.46 is stored as 10.5 and 123.46 as 123.5.
    rings[0] = 10.46;
    liest(rings);
    // Wraps the filler set by liest. The init-capture copies the old function before the
    // assignment replaces it, so the new one can run it first and then change a single value.
    readerFill = [fill = readerFill](SchussArray& s) {
        fill(s);
        s[1].teiler = 123.46;
    };
    EXPECT_EQ(frame->DBGridFINALE->model()->rowCount(), 8);
    frame->ButtonEINLESEN->click();
    // 8 finalists with 5 shots each make 40.
    EXPECT_EQ(reader.args, (QVariantList{40, true}));
    EXPECT_EQ(reader.owner, frame.get());
    EXPECT_EQ(frame->LabelSTEP->text(), "VORRUNDE_1");
    // Stand 1 is finalist 18, stand 2 finalist 17, ...
    for (int stand = 1; stand <= 8; ++stand) {
        const int id = 19 - stand;
        // Each stand owns five consecutive shots: stand 2, shot 3 is rings[7], that is 5.8. The
        // loop starts at 2 because shot 1 of stand 1 is stored rounded and is checked separately
        // below.
        for (int j = 2; j <= 5; ++j)
            EXPECT_DOUBLE_EQ(f(id, QString("v_r%1").arg(j)).toDouble(), rings[(stand - 1) * 5 + j - 1])
                << "stand " << stand << " shot " << j;
        EXPECT_TRUE(f(id, "v_r6").isNull());
    }
    EXPECT_DOUBLE_EQ(f(18, "v_r1").toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(f(18, "v_t1").toDouble(), 123.5);
    // The first shot of stand 2 is the sixth of the read-out, hence x 6 and y -6.
    EXPECT_DOUBLE_EQ(f(17, "v_x1").toDouble(), 6.0);
    EXPECT_DOUBLE_EQ(f(17, "v_y1").toDouble(), -6.0);
    EXPECT_EQ(count("select count(*) from schuss_log"), 40);
    EXPECT_EQ(count("select count(*) from schuss_log where r2 = 0 and zuname starting with 'Finalist'"), 40);
    // Finalist 11 on stand 8 gets shots 36 to 40; the first is 5 + 36 / 10 = 8.6.
    EXPECT_EQ(count("select count(*) from schuss_log where zuname = 'Finalist11' and r1 = 8.6"), 1);
    EXPECT_FALSE(VonMaschine);
    // Ranked by TOTAL: stand 8 (finalist 11) read the highest shots.
    EXPECT_EQ(f(11, "rang").toInt(), 1);
    EXPECT_DOUBLE_EQ(f(11, "vorrunde").toDouble(), f(11, "total").toDouble());
    EXPECT_EQ(step(), 2);
}

TEST_F(Finale2013Frame, EachReaderGetsTheFinalsArgumentsForTheShotsOfTheStep) {
    ZelvoConfig->SetRueckgabe(2);
    liest(QList<double>(40, 9.5));
    struct Case {
        int typ;
        QVariantList args;
        const char* label;
    } cases[] = {{1, {40, true}, "VORRUNDE_1"},
                 {2, {40, true, 1, 2}, "VORRUNDE_2"},
                 {3, {0, 16, 1, true}, "VORRUNDE_3"},
                 // all eight level after 12 shots
                 {4, {0, 8, 1, true}, "STECHEN_12"}};
    // The cases build on each other: every click stores its shots and moves the final on one step.
    // The shot counts follow as 8 x 5, 8 x 5, 8 x 2 and 8 x 1, and the equal rings of 9.5 lead to
    // the shoot-off in the last case.
    for (const Case& c : cases) {
        ZelvoConfig->SetTyp(c.typ);
        frame->ButtonEINLESEN->click();
        EXPECT_EQ(reader.args, c.args) << "TYP " << c.typ;
        EXPECT_EQ(frame->LabelSTEP->text(), c.label);
    }
    EXPECT_EQ(reader.count, 4);
}

TEST_F(Finale2013Frame, ShootOffShotsGoToTheTiedOnTheLowestTotalAndOnlyTheBestSevenShootOn) {
    // After 12 shots finalists 16, 17, 18 (stands 3, 2, 1) are level at places 6-8.
    shots({11, 12, 13, 14, 15}, 1, 12, 10.0);
    shots({16, 17, 18}, 1, 12, 9.0);
    // The shots were written by SQL alone, so this click works out totals and ranks: 120 for the
    // first five, 108 for the three tied.
    frame->ButtonBERECHNEN->click();
    ASSERT_EQ(step(), 4);

    // Stand order: 18 takes shot 1, 17 shot 2, 16 shot 3; 18 and 16 stay level.
    liest({9.0, 10.5, 9.0, 7.0, 7.0, 7.0, 7.0, 7.0});
    frame->ButtonEINLESEN->click();
    // The reader is asked for one shot for each of the eight, although only three are tied. The
    // five surplus shots of 7.0 are neither stored nor logged.
    EXPECT_EQ(reader.args, (QVariantList{8, true}));
    EXPECT_EQ(frame->LabelSTEP->text(), "STECHEN_12");
    EXPECT_DOUBLE_EQ(f(18, "st12").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(f(17, "st12").toDouble(), 10.5);
    EXPECT_DOUBLE_EQ(f(16, "st12").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(f(18, "st12_t").toDouble(), 101.0);
    for (int id : {11, 12, 13, 14, 15}) EXPECT_TRUE(f(id, "st12").isNull()) << id;
    EXPECT_EQ(count("select count(*) from schuss_log"), 3);
    EXPECT_EQ(step(), 4);

    // Again for the three on the lowest TOTAL: now 16 beats 18.
    liest({9.0, 10.5, 10.0});
    frame->ButtonEINLESEN->click();
    EXPECT_DOUBLE_EQ(f(16, "st12").toDouble(), 10.0);
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(f(18, "rang").toInt(), 8);

    // Shots 13 and 14 for the best seven by TOTAL, then ST12, in stand order.
    liest(QList<double>(14, 9.9));
    // Seven finalists with two shots each make 14; finalist 18 is out and gets none.
    frame->ButtonEINLESEN->click();
    EXPECT_EQ(reader.args, (QVariantList{14, true}));
    EXPECT_TRUE(f(18, "v_r13").isNull());
    for (int id : {11, 12, 13, 14, 15, 16, 17}) EXPECT_DOUBLE_EQ(f(id, "v_r14").toDouble(), 9.9) << id;
    // 16 and 17 are level after 14 shots (ST12 no longer counts).
    EXPECT_EQ(step(), 6);
}

TEST_F(Finale2013Frame, ReadOutWithoutRingsStoresNothing) {
    struct Case {
        int typ;
        std::function<void(SchussArray&)> fill;
        int readers;
    } cases[] = {{0, nullptr, 1},                                                    // cancelled
                 {2, [](SchussArray& s) { s[1] = {0, 1, 1, 50, false, true}; }, 1}, // a zero shot only
                 {7, nullptr, 0}};                                                  // no reader for TYP 7
    for (const Case& c : cases) {
        // Resets the double, so that the number of reader calls is counted for each case alone.
        reader = {};
        // Left over from another dialog: must not pass for this read-out.
        schuesse[1] = {9.9, 1, 1, 30, false, true};
        ZelvoConfig->SetTyp(c.typ);
        readerFill = c.fill;
        frame->ButtonEINLESEN->click();
        EXPECT_EQ(reader.count, c.readers) << c.typ;
        EXPECT_FALSE(VonMaschine) << c.typ;
        EXPECT_EQ(count("select count(*) from finale2013 where v_r1 is not null or v_t1 is not null"), 0) << c.typ;
        EXPECT_EQ(count("select count(*) from schuss_log"), 0) << c.typ;
        // The step must not move on, so the same read-out can be repeated.
        EXPECT_EQ(step(), 1) << c.typ;
    }
}

TEST_F(Finale2013Frame, MessagesStopTheReadOut) {
    platform::ScriptedMessages msgs;
    conn().execute("update finale2013 set standnummer = null where teilnehmer_id = 14");
    frame->ButtonEINLESEN->click();
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Die Standnummern wurden noch nicht zugeteilt!"));
    EXPECT_EQ(reader.count, 0);
    // Finalist 14 gets a number outside 1 to 8; the click below needs every stand number filled,
    // not a particular one.
    conn().execute("update finale2013 set standnummer = 9 where teilnehmer_id = 14");

    // After 24 shots the last two level, then a deciding ST24.
    shots(all8, 1, 12, 9.0);
    // From here one finalist fewer shoots on every two shots, giving totals of 108, 126, 144, 162,
    // 180 and 198 for 18 down to 13, and 216 for both 11 and 12. The tie of all eight after 12
    // shots no longer holds the final back once later shots are stored.
    shots({11, 12, 13, 14, 15, 16, 17}, 13, 14, 9.0);
    shots({11, 12, 13, 14, 15, 16}, 15, 16, 9.0);
    shots({11, 12, 13, 14, 15}, 17, 18, 9.0);
    shots({11, 12, 13, 14}, 19, 20, 9.0);
    shots({11, 12, 13}, 21, 22, 9.0);
    shots({11, 12}, 23, 24, 9.0);
    ASSERT_EQ(step(), 16);
    // In stand order 12 (stand 7) takes the 10.4 and 11 (stand 8) the 9.8. The sum of the ranks
    // below is 1 + 2 = 3 whichever of them wins.
    liest({10.4, 9.8});
    msgs.clear();
    frame->ButtonEINLESEN->click();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_EQ(reader.args, (QVariantList{2, true}));
    EXPECT_EQ(step(), 17);
    EXPECT_EQ(f(11, "rang").toInt() + f(12, "rang").toInt(), 3);
    frame->ButtonEINLESEN->click();
    EXPECT_EQ(frame->LabelSTEP->text(), "FERTIG");
    EXPECT_EQ(msgs.texts(), QStringList{"Das Finale wurde beendet!"});
    // Still the one call of the ST24 read-out: a finished final shows its message without starting
    // the reader.
    EXPECT_EQ(reader.count, 1);

    // A class of one finalist has no final to shoot.
    conn().execute("delete from finale2013 where teilnehmer_id <> 11");
    QStringList leer;
    for (int n = 1; n <= 24; ++n) leer << QString("v_r%1 = null").arg(n);
    // Clears the 24 shots of finalist 11, so that a complete series is not what ends the final
    // here.
    conn().execute("update finale2013 set " + leer.join(", "));
    frame->SetFilter(1);
    msgs.clear();
    frame->ButtonEINLESEN->click();
    EXPECT_EQ(msgs.texts(), QStringList{"Das Finale wurde beendet!"});
    EXPECT_EQ(reader.count, 1);
}

TEST_F(Finale2013Frame, WithoutFinalClassTheGridStaysEmpty) {
    frame->Exit();
    bewerb(2, "A", 0, "F", 1, "Ohne Finale");
    klasse(2, 1, 40);
    // A row of the final does exist, so the empty grid below comes from the missing final class
    // and not from missing rows.
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, standnummer) "
                   "values (2, 1, 1, 1)");
    teilnehmer(2, 1, 1);
    oeffne(2, 1);
    platform::ScriptedMessages msgs;
    frame->InitStatus(nullptr);
    EXPECT_TRUE(msgs.contains(MessageKind::Error,
                              QString::fromUtf8("Bei diesem Bewerb wurden noch keine Klassen für das Finale definiert!")));
    EXPECT_EQ(dm().TFinale2013.RecordCount(), 0);
    EXPECT_EQ(frame->DBGridFINALE->model()->rowCount(), 0);
    EXPECT_EQ(frame->LabelSTEP->text(), "");
}

TEST_F(Finale2013Frame, ClassBoxFiltersByStandNumberAndLeavingRestoresTheTable) {
    klasse(1, 2, 60);
    conn().execute("update turnierklassen set finale = 'T' where turnierklassen_id = 2");
    finalist(21, 2, 2);
    finalist(22, 2, 1);
    // Leaves and enters again so that the class box picks up class 2, which was flagged after
    // SetUp had filled it.
    frame->Exit();
    frame->InitStatus(nullptr);
    ASSERT_EQ(frame->JvDBSearchComboBoxTURNIERKLASSEN->count(), 2);
    data::Dataset& t = dm().TFinale2013;
    EXPECT_EQ(t.IndexFieldNames(), "BEWERB_ID;TURNIERKLASSEN_ID;STANDNUMMER");
    EXPECT_EQ(t.FieldByName("TEILNEHMER_ID").AsInteger(), 18);

    // "Berechnen" before any shot numbers the rows 1..n.
    frame->ButtonBERECHNEN->click();
    // All totals are 0, yet eight different ranks are expected: equal totals do not share a rank.
    EXPECT_EQ(count("select count(distinct rang) from finale2013 where turnierklassen_id = 1 and total = 0"), 8);

    frame->JvDBSearchComboBoxTURNIERKLASSEN->setCurrentIndex(1);
    ASSERT_EQ(t.RecordCount(), 2);
    // Finalist 22 is on stand 1 and comes before 21 on stand 2, although the id is higher.
    EXPECT_EQ(t.FieldByName("TEILNEHMER_ID").AsInteger(), 22);
    EXPECT_EQ(frame->DBGridFINALE->model()->rowCount(), 2);

    frame->Exit();
    EXPECT_EQ(t.IndexFieldNames(), "BEWERB_ID;TEILNEHMER_ID");
    EXPECT_EQ(t.Filter(), "BEWERB_ID = :BEWERB_ID");
    // Both classes are visible again, 8 + 2 rows, which shows that the class filter is gone.
    EXPECT_EQ(t.RecordCount(), 10);
}

TEST_F(Finale2013Frame, ASmallerClassSkipsTheFirstEliminations) {
    // Leaves finalists 11 to 15 on stands 8 down to 4.
    conn().execute("delete from finale2013 where teilnehmer_id > 15");
    frame->SetFilter(1);
    shots({11, 12, 13}, 1, 12, 10.0);
    shots({14, 15}, 1, 12, 9.0);
    liest(QList<double>(10, 9.5));
    frame->ButtonEINLESEN->click();
    // 4th and 5th level after 12 shots: a shoot-off first, then all five shoot on.
    EXPECT_EQ(frame->LabelSTEP->text(), "STECHEN_12");
    EXPECT_EQ(reader.args, (QVariantList{5, true}));
    EXPECT_EQ(count("select count(*) from finale2013 where st12 is not null"), 2);
    // The first shoot-off gave both 9.5 and decided nothing. Now 15 on stand 4 gets 9.5 and 14 on
    // stand 5 gets 9.0.
    liest({9.5, 9.0});
    frame->ButtonEINLESEN->click();
    liest(QList<double>(10, 9.5));
    frame->ButtonEINLESEN->click();
    // Five finalists with two shots each. With five left nobody drops out yet, so the loser of the
    // shoot-off also gets shots 13 and 14.
    EXPECT_EQ(reader.args, (QVariantList{10, true}));
    EXPECT_EQ(count("select count(*) from finale2013 where v_r14 = 9.5"), 5);
}

TEST_F(Finale2013Frame, PrintingRanksTheClassFirst) {
    shots({13}, 1, 5, 10.0);
    ZelvoConfig->SetVorschau(true);
    // Has to be set up before the click, because the modal preview blocks there until it is
    // closed.
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    frame->SpeedButtonPRINT->click();
    // "Berechnen" was not clicked, so rank and total (5 x 10.0) come from the printing itself.
    EXPECT_EQ(f(13, "rang").toInt(), 1);
    EXPECT_DOUBLE_EQ(f(13, "total").toDouble(), 50.0);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Finale'"), 1);
}

TEST_F(Finale2013Frame, AFailureWhileStoringKeepsNothingOfTheReadOut) {
    conn().execute("create exception e_finale_test 'kein Protokoll'");
    // Finalist 13 is on stand 6, neither first nor last in stand order. The failure of one log row
    // must also undo the rings, ranks and log rows of the others.
    conn().execute("create trigger t_finale_test for schuss_log before insert as begin "
                   "if (new.zuname = 'Finalist13') then exception e_finale_test; end");
    liest(QList<double>(40, 9.5));
    platform::ScriptedMessages msgs;
    frame->ButtonEINLESEN->click();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    EXPECT_FALSE(VonMaschine);
    EXPECT_EQ(count("select count(*) from finale2013 where v_r1 is not null or rang is not null"), 0);
    EXPECT_EQ(count("select count(*) from schuss_log"), 0);
    // The dataset must be open with its eight rows after the failure, so that work in the frame
    // can go on.
    EXPECT_EQ(dm().TFinale2013.RecordCount(), 8);
    EXPECT_EQ(step(), 1);
}

TEST_F(Finale2013Frame, BothGridsEditTheFinalRowsButNotTheComputedTotals) {
    auto* left = frame->DBGridFINALE->model();
    auto* right = frame->DBGridFINALE2->model();
    const int row = dm().TFinale2013.currentRow();
    // The id is taken before the edits, so the checks follow the finalist even though the stand
    // number, part of the sort order, changes.
    const int teilnehmer = dm().TFinale2013.FieldByName("TEILNEHMER_ID").AsInteger();
    EXPECT_TRUE(left->flags(left->index(row, 0)) & Qt::ItemIsEditable) << "Stand";
    EXPECT_FALSE(left->flags(left->index(row, 4)) & Qt::ItemIsEditable) << "Vorrunde";
    EXPECT_FALSE(left->flags(left->index(row, 5)) & Qt::ItemIsEditable) << "Total";
    EXPECT_TRUE(left->setData(left->index(row, 0), 5, Qt::EditRole));
    EXPECT_TRUE(right->setData(right->index(row, 2), 10.4, Qt::EditRole));
    EXPECT_EQ(f(teilnehmer, "standnummer").toInt(), 5);
    EXPECT_NEAR(f(teilnehmer, "v_r3").toDouble(), 10.4, 1e-9);
}
