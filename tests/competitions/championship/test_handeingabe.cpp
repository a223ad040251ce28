/*
 * Drives the dialogs that change a stored shooting result by hand: typing whole series, inserting
 * a single shot, and copying a championship result into a league round. HandTest builds a
 * competition down to one result row and leaves that row in edit; the dialogs then change the open
 * row, and the test itself cancels or posts it. KombinierenTest works on stored rows instead, so
 * its checks read the database through SQL. Message boxes are scripted, and their texts, kinds and
 * answers are part of what is checked. The last two tests look only at which dialogs and pages get
 * registered.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/Handeingabe.h"
#include "competitions/championship/Kombinieren.h"
#include "competitions/championship/Schuss_Einfuegen.h"
#include "competitions/championship/Serien_Handeingabe.h"
#include "competitions/championship/championship.h"
#include "core/mainwindow/FrameRegistry.h"
#include "core/widgets/FrameStandard.h"
#include "core/widgets/dialoge.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using platform::Answer;
using platform::MessageKind;

namespace {

const QString kWertebereich100 = "Der Wertebereich liegt zwischen 0 und 100,00";
const QString kWertebereich109 = "Der Wertebereich liegt zwischen 0 und 109,00";

// A participant's result row in edit, as the result dialog holds it.
class HandTest : public ChampionshipDb {
protected:
    // Leaves participant 2 of competition 1 as the current row of TDurchgang, in edit state. The
    // keys are fixed, so a test that calls this in a loop deletes the rows of the previous pass
    // first.
    void zeile(int schuss, bool zehntel = false) {
        bewerb(1);
        klasse(1, 1, schuss, 3, zehntel);
        teilnehmer(1, 2, 1);
        // At most 40 shots are stored, even for a class of 60. With ring 9 each full series of ten
        // comes to 90, the figure the tests start from.
        ergebnis(1, 2, std::min(schuss, 40), 9.0);
        oeffne(1, 2);
        // A failed ASSERT leaves only this helper, not the calling test, which would then run on
        // with a row that is not in edit.
        ASSERT_TRUE(dm().LocateDurchgang(1, 2));
        ASSERT_TRUE(dm().LocateTurnierklassen(1, 1));
        d().Edit();
    }
    data::Dataset& d() { return dm().TDurchgang; }
    double f(const QString& name) { return d().FieldByName(name).AsFloat(); }
    bool null(const QString& name) { return d().FieldByName(name).IsNull(); }
};

} // namespace

// The number of open series does not follow plain rounding: 14 shots give 1 and 15 already give 2,
// while 59 still give 5 and only 60 give 6. The second half checks that the dialog enables exactly
// as many edits as FreieSerien() counts.
TEST_F(HandTest, SeriesThatTheShotCountReaches) {
    struct Case {
        int schuss, frei;
    } cases[] = {{10, 1}, {14, 1}, {15, 2}, {20, 2}, {30, 3}, {40, 4}, {50, 5}, {59, 5}, {60, 6}};
    for (const Case& c : cases) EXPECT_EQ(FreieSerien(c.schuss), c.frei) << c.schuss;

    for (int schuss : {10, 15, 40, 60}) {
        // Dependent rows go first and the competition last, since participants refer to shooters,
        // classes and competitions. Without this, zeile() would insert the same keys twice.
        conn().execute("delete from durchgang");
        conn().execute("delete from teilnehmer");
        conn().execute("delete from schuetzen");
        conn().execute("delete from turnierklassen");
        conn().execute("delete from bewerb");
        zeile(schuss);
        TfrmSerien_Handeingabe dlg;
        dlg.show();
        // The edits are counted from 1 like the series themselves, so index 0 of EditS is not used
        // here.
        for (int n = 1; n <= 6; ++n)
            EXPECT_EQ(dlg.EditS[size_t(n)]->isEnabled(), n <= FreieSerien(schuss)) << schuss << " Serie " << n;
        EXPECT_EQ(dlg.Edit60->text().isEmpty(), schuss < 60) << schuss;
        EXPECT_EQ(dlg.EditS[1]->text(), "90");
        dlg.reject();
        // Ends the edit without writing, so the next pass does not delete a row that is still
        // being edited.
        d().Cancel();
    }
}

// The upper limit is part of the range: 100 passes without tenths and 109 with them, ten shots of
// 10.9 at best. Empty and non-numeric text is refused like a number out of range, with the same
// message.
TEST_F(HandTest, SeriesRangeOnLeavingAndOnOk) {
    // The cases with a decimal comma, such as 99,5 and 109,1, are numbers only under German number
    // rules.
    GermanNumbers german;
    struct Case {
        bool zehntel;
        const char* text;
        bool ok;
    } cases[] = {{false, "105", false}, {false, "100", true}, {false, "99,5", true}, {false, "", false},
                 {false, "abc", false}, {false, "-1", false}, {true, "109", true},   {true, "109,1", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(SerieGueltig(c.text, c.zehntel), c.ok) << c.text;
        EXPECT_EQ(WertebereichText(c.zehntel), c.zehntel ? kWertebereich109 : kWertebereich100);
    }

    zeile(40);
    TfrmSerien_Handeingabe dlg;
    dlg.show();
    platform::ScriptedMessages msgs;
    dlg.EditS[3]->setText("105");
    // The exit handler is called directly, and its result tells whether the edit may be left. On a
    // refusal the focus has to be back in the faulty edit, so the user can correct it at once.
    EXPECT_FALSE(dlg.EditSExit(3));
    EXPECT_EQ(msgs.texts(), QStringList{kWertebereich100});
    EXPECT_EQ(msgs.shown().first().kind, MessageKind::Information);
    EXPECT_EQ(dlg.focusWidget(), dlg.EditS[3]);
    dlg.EditS[3]->setText("100");
    EXPECT_TRUE(dlg.EditSExit(3));
    // An accepted series is added up at once: 90 + 90 + 100 + 90 = 370.
    EXPECT_EQ(dlg.Edit40->text(), "370");

    // Enter on the default button with a bad series: the message, nothing written.
    msgs.clear();
    dlg.EditS[2]->setText("150");
    // The key goes to series 1 while the bad value stands in series 2. OK therefore has to check
    // every open series, not just the focused one, and move the focus to the one it refuses.
    QTest::keyClick(dlg.EditS[1], Qt::Key_Return);
    EXPECT_EQ(msgs.texts(), QStringList{kWertebereich100});
    EXPECT_EQ(dlg.focusWidget(), dlg.EditS[2]);
    EXPECT_TRUE(dlg.isVisible());
    // The row is still in edit, so a value written before the check would show up here. Both the
    // series sum and the single shots must be the old ones.
    EXPECT_DOUBLE_EQ(f("SUMME2"), 90);
    EXPECT_DOUBLE_EQ(f("R1"), 9);
}

// Typed series replace the shots: once the sums come from the user, single shots would contradict
// them, so they are emptied. The total is 95 + 96 + 97 + 98 = 386, and in a class of 40 shots
// SUMME60 carries the same figure as SUMME40.
TEST_F(HandTest, OkWritesTheSeriesAndClearsTheShots) {
    GermanNumbers german;
    zeile(40);
    TfrmSerien_Handeingabe dlg;
    dlg.show();
    const char* serien[] = {"", "95", "96", "97", "98"};
    for (int n = 1; n <= 4; ++n) dlg.EditS[size_t(n)]->setText(serien[n]);
    // Text that is no number counts as 0 in this edit. The ring counts behave differently: there a
    // word is an error that keeps the dialog open.
    dlg.EditIZ->setText("x");
    dlg.EditSCHLECKER->setText("12,5");
    dlg.EditANZ[10]->setText("8");
    dlg.ButtonOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);

    EXPECT_DOUBLE_EQ(f("SUMME40"), 386);
    EXPECT_DOUBLE_EQ(f("SUMME60"), 386);
    EXPECT_DOUBLE_EQ(f("SCHLECKER"), 12.5);
    EXPECT_EQ(d().FieldByName("ANZ_IZ").AsInteger(), 0);
    EXPECT_EQ(d().FieldByName("ANZ10").AsInteger(), 8);
    // Runs to 60 although the class has 40 shots, because the whole row has to be emptied. Rings
    // and coordinates become null, but a Teiler becomes 9999.9, the mark for none, as 0 would be a
    // real value.
    for (int n = 1; n <= 60; ++n) {
        for (const char* kind : {"R", "X", "Y"}) EXPECT_TRUE(null(QString("%1%2").arg(kind).arg(n))) << kind << n;
        EXPECT_DOUBLE_EQ(f(QString("T%1").arg(n)), 9999.9) << n;
    }
    // The dialog only fills the row; posting or cancelling remains with its caller.
    EXPECT_EQ(d().State(), data::DatasetState::Edit);

    // The sums must survive this call although no shots are left to add up. The stored series are
    // therefore compared with the typed ones only afterwards.
    dm().TDurchgangCalcFields();
    d().Post();
    for (int n = 1; n <= 4; ++n)
        EXPECT_DOUBLE_EQ(stored(1, 2, QString("summe%1").arg(n)).toDouble(), QString(serien[n]).toDouble()) << n;
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 386);
}

// Teilers and rings carry no thousands separator, whatever the locale; the
// mark of no Teiler shows as nothing and is kept when nothing is typed.
TEST_F(HandTest, BestTeilersShowWithoutSeparatorAndNoneAsNothing) {
    // This locale groups thousands with a comma, so a plain locale conversion would show 1,234.5
    // here.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    zeile(40);
    d().FieldByName("SCHLECKER").SetAsFloat(1234.5);
    d().FieldByName("SCHLECKER2").SetAsFloat(9999.9);
    {
        TfrmSerien_Handeingabe dlg;
        dlg.show();
        EXPECT_EQ(dlg.EditSCHLECKER->text(), "1234.5");
        EXPECT_EQ(dlg.EditSCHLECKER2->text(), "");
        // The value is far out of range and is then cancelled. Had it reached the row, the second
        // dialog would load it and refuse its OK.
        dlg.EditS[1]->setText("1000");
        dlg.ButtonABBRUCH->click();
    }
    d().FieldByName("SCHLECKER").SetAsFloat(9999.9);
    TfrmSerien_Handeingabe dlg;
    dlg.show();
    EXPECT_EQ(dlg.EditSCHLECKER->text(), "");
    dlg.ButtonOK->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(f("SCHLECKER"), 9999.9);
    EXPECT_DOUBLE_EQ(f("SCHLECKER2"), 9999.9);
    // The default locale holds for the whole process, so it is set back for the tests that follow.
    QLocale::setDefault(QLocale::c());
}

TEST_F(HandTest, AValueAFieldRefusesKeepsTheDialogOpen) {
    zeile(40);
    TfrmSerien_Handeingabe dlg;
    dlg.show();
    platform::ScriptedMessages msgs;
    // The word cannot go into an integer field. The failure is reported as an error, and both
    // buttons have to stay usable so that the user can correct the entry or give up.
    dlg.EditANZ[9]->setText("neun");
    dlg.ButtonOK->click();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown().first().kind, MessageKind::Error);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.ButtonOK->isEnabled());
    EXPECT_TRUE(dlg.ButtonABBRUCH->isEnabled());
}

// Inserting at position p moves the shots from p onwards back by one, and the last shot of the
// class drops out. At position 40 nothing is left to move, so the new shot simply takes the place
// of the old one.
TEST_F(HandTest, InsertingAShot) {
    GermanNumbers german;
    struct Case {
        const char* position;
        const char* ring;
        const char* teiler;
        bool ok;
    } cases[] = {
        {"5", "9", "250", true}, {"40", "9", "250", true}, {"5", "9", "", true},
        {"0", "9", "250", false}, {"61", "9", "250", false}, {"", "9", "250", false}, {"5", "x", "250", false},
        {"5", "12", "250", false}, // beyond the target's rings
    };
    for (const Case& c : cases) {
        conn().execute("delete from durchgang");
        conn().execute("delete from teilnehmer");
        conn().execute("delete from schuetzen");
        conn().execute("delete from turnierklassen");
        conn().execute("delete from bewerb");
        zeile(40);
        // Shot n carries ring 9, Teiler 30 + n.
        TfrmSchuss_Einfuegen dlg;
        dlg.show();
        dlg.MaskEditSCHUSS->setText(c.position);
        dlg.MaskEditR->setText(c.ring);
        dlg.MaskEditT->setText(c.teiler);
        dlg.MaskEditX->setText("1200");
        dlg.MaskEditY->setText("300");
        platform::ScriptedMessages msgs;
        dlg.BitBtnEINFUEGEN->click();
        // An empty position converts to 0 here, which does no harm because p is used only for the
        // accepted cases.
        const int p = QString(c.position).toInt();
        if (!c.ok) {
            ASSERT_EQ(msgs.shown().size(), 1) << c.position << " " << c.ring;
            EXPECT_TRUE(msgs.shown().first().text.startsWith(QString::fromUtf8("Fehler beim Einfügen des Schusses:\n\n")))
                << msgs.shown().first().text.toStdString();
            EXPECT_TRUE(dlg.isVisible());
            // A refused shot must not leave the row half shifted, so each Teiler is compared with
            // its starting value.
            for (int n = 1; n <= 40; ++n) EXPECT_DOUBLE_EQ(f(QString("T%1").arg(n)), 30 + n) << n;
        } else {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            for (int n = 1; n < p; ++n) EXPECT_DOUBLE_EQ(f(QString("T%1").arg(n)), 30 + n) << n;
            // With p = 5, T4 stays 34, T5 becomes 250, T6 takes the old 35 and T40 the old 69; the
            // old 70 is gone.
            for (int n = p + 1; n <= 40; ++n) EXPECT_DOUBLE_EQ(f(QString("T%1").arg(n)), 30 + n - 1) << n;
            EXPECT_DOUBLE_EQ(f(QString("R%1").arg(p)), 9);
            // An empty Teiler is entered as 0 and not as the 9999.9 that marks a shot without one.
            EXPECT_DOUBLE_EQ(f(QString("T%1").arg(p)), QString(c.teiler).isEmpty() ? 0 : 250);
            EXPECT_DOUBLE_EQ(f(QString("X%1").arg(p)), 1200);
            EXPECT_DOUBLE_EQ(f(QString("Y%1").arg(p)), 300);
        }
        EXPECT_DOUBLE_EQ(f("T41"), 9999.9); // beyond the class nothing moves in
        d().Cancel();
    }
}

TEST_F(HandTest, TheTenKeyTypesTenIntoTheShotNumber) {
    zeile(40);
    ZelvoConfig->SetZehner("+");
    TfrmSchuss_Einfuegen dlg;
    dlg.show();
    dlg.MaskEditSCHUSS->setText("4");
    // The configured key replaces what was typed: 4 becomes 10, not 410. Digits typed afterwards
    // are appended as usual, and no range is applied while typing.
    QTest::keyClick(dlg.MaskEditSCHUSS, '+');
    EXPECT_EQ(dlg.MaskEditSCHUSS->text(), "10");
    QTest::keyClick(dlg.MaskEditSCHUSS, '7');
    EXPECT_EQ(dlg.MaskEditSCHUSS->text(), "107");
}

TEST_F(HandTest, TheLeagueRowServesTheLeagueKinds) {
    bewerb(10, "A", 0, "F", 6, "Rundenwettkampf");
    klasse(10, 1, 40);
    teilnehmer(10, 20, 1);
    conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (10, 1, 'Runde 1')");
    oeffne(10, 20);
    // The addresses are compared because the dialogs have to edit the very dataset that is open,
    // not a copy. The choice follows the current row of TBewerb: kind 6 leads to the league table,
    // kind 12 to the ordinary one.
    EXPECT_EQ(&HandErgebnisZeile(), &dm().TDurchgang2);
    dm().TBewerb.Locate("BEWERB_ID", 10);
    bewerb(11, "A", 0, "F", 12, "Vorderlader");
    // The competition was inserted past the open dataset, so it has to be read again before it can
    // be located.
    dm().TBewerb.Refresh();
    dm().TBewerb.Locate("BEWERB_ID", 11);
    EXPECT_EQ(&HandErgebnisZeile(), &dm().TDurchgang);
}

namespace {

// A championship result of participant 2 (competition 1) and a league
// (competition 10) whose participant 20 has the same names.
class KombinierenTest : public ChampionshipDb {
protected:
    // Sets up the source result, a league with two rounds as the target, and a shown dialog. Aaron
    // sorts before Anna, so finding participant 20 selected proves a match by name and not just
    // the first row.
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 40);
        teilnehmer(1, 2, 1);
        ergebnis(1, 2, 40, 9.0);
        bewerb(10, "A", 0, "F", 6, "Rundenwettkampf");
        klasse(10, 1, 40);
        teilnehmer(10, 19, 1, "Huber", "Aaron"); // listed first
        teilnehmer(10, 20, 1);
        for (int r : {1, 2}) {
            conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (10, :R, :N)",
                           {{"R", r}, {"N", QString("Runde %1").arg(r)}});
            conn().execute("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von, scheibe_bis) "
                           "values (10, :R, 20, 1, 2)",
                           {{"R", r}});
        }
        oeffne(1, 2);
        dlg = std::make_unique<TfrmKombinieren>();
        dlg->SetParam({1, 2, 2, "Huber", "Anna"});
        dlg->show();
    }
    // A stored league result of participant 20 in round 1.
    void ligaErgebnis(const QVariant& summe60) {
        // Ring, Teiler and count differ from those of the source result, so a column left over
        // from the old row would be noticed after the copy.
        conn().execute("insert into durchgang2 (bewerb_id, unterbewerb_id, teilnehmer_id, summe60, r1, t1, anz10) "
                       "values (10, 1, 20, :S, 3, 77, 5)",
                       {{"S", summe60}});
    }
    QVariant liga(const QString& column) {
        return conn().selectValue("select " + column +
                                  " from durchgang2 where bewerb_id = 10 and unterbewerb_id = 1 and teilnehmer_id = 20");
    }
    std::unique_ptr<TfrmKombinieren> dlg;
};

} // namespace

TEST_F(KombinierenTest, OnlyLeaguesWithRoundsAreOffered) {
    bewerb(11, "A", 0, "F", 6, "Liga ohne Runden");
    bewerb(12, "A", 0, "F", 7, "Dreistellung");
    conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (12, 1, 'Kniend')");
    bewerb(13, "A", 0, "F", 6, "Andere Liga");
    conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (13, 1, 'Runde 1')");
    // SetUp() has already shown the dialog, so its lists must be filled again to take in the new
    // competitions. Competition 11 drops out for want of rounds, and 12 because its kind is no
    // league although it has a sub-competition. The rest is sorted by name.
    dlg->FormShow();
    QStringList offered;
    for (int i = 0; i < dlg->ComboBewerb->count(); ++i) offered << dlg->ComboBewerb->itemText(i);
    EXPECT_EQ(offered, (QStringList{"Andere Liga", "Rundenwettkampf"}));
    EXPECT_EQ(dlg->LabelSCHUETZE->text(), "2 Anna Huber");
}

TEST_F(KombinierenTest, TheLeagueParticipantWithEqualNamesIsChosen) {
    dlg->ComboBewerb->setCurrentIndex(0);
    EXPECT_EQ(dlg->ComboTeilnehmer->currentData().toInt(), 20);
    EXPECT_EQ(dlg->ComboTeilnehmer->currentText(), QString::fromUtf8("20, Huber Anna, Schüler LG 40"));
    EXPECT_EQ(dlg->ComboUnterbewerb->count(), 2);
    // A name spelled differently: the list stays on its first row.
    dlg->SetParam({1, 2, 2, "Hueber", "Anna"});
    dlg->RefreshSchuetze();
    EXPECT_EQ(dlg->ComboTeilnehmer->currentData().toInt(), 19);
}

TEST_F(KombinierenTest, AStoredRoundResultIsReplacedOnlyAfterAsking) {
    ligaErgebnis(300);
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::No);
    dlg->ButtonOK->click();
    EXPECT_EQ(msgs.texts(), QStringList{QString::fromUtf8(
                                "Achtung! Es snd bereits Schussdaten vorhanden!\r\rMöchten sie diese wirklich überschreiben?")});
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_DOUBLE_EQ(liga("summe60").toDouble(), 300);

    msgs.answer(Answer::Yes);
    dlg->ButtonOK->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from durchgang2"), 1);
    // Samples sums, the first and last shot, counts and best Teilers, plus t41, which lies beyond
    // the 40 shots of the class.
    for (const char* col : {"summe60", "summe40", "summe1", "r1", "r40", "t1", "t40", "x7", "anz10", "anz9",
                            "schlecker", "schlecker2", "t41"})
        EXPECT_EQ(liga(col), stored(1, 2, col)) << col;
    // The target range moves along with the result, from 1-2 to the 7-8 of the championship start.
    // Round 2 was not chosen and keeps its own.
    EXPECT_EQ(conn().selectValue("select scheibe_von || '-' || scheibe_bis from rndmtei where bewerb_id = 10 "
                                 "and unterbewerb_id = 1 and teilnehmer_id = 20"),
              "7-8");
    EXPECT_EQ(conn().selectValue("select scheibe_von from rndmtei where unterbewerb_id = 2").toInt(), 1);
}

TEST_F(KombinierenTest, ARowWithoutTotalIsReplacedWithoutAsking) {
    // A typed null, so that the total is stored as NULL. The row does hold a shot, which shows
    // that the total alone decides whether the user is asked.
    ligaErgebnis(QVariant(QMetaType::fromType<double>()));
    platform::ScriptedMessages msgs;
    dlg->ButtonOK->click();
    EXPECT_TRUE(msgs.shown().isEmpty());
    EXPECT_DOUBLE_EQ(liga("summe60").toDouble(), 360);
}

// The old row and the target range must both be as before when the insert fails, and no
// transaction may stay open. The league row has to be stored before the trigger exists, or the
// trigger would refuse it too.
TEST_F(KombinierenTest, AFailingCopyKeepsTheOldRowAndTheDialog) {
    ligaErgebnis(300);
    conn().execute("create exception kein_kombinieren 'Kombinieren gesperrt'");
    conn().execute("create trigger durchgang2_gesperrt for durchgang2 before insert as "
                   "begin exception kein_kombinieren; end");
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    dlg->ButtonOK->click();
    ASSERT_EQ(msgs.shown().size(), 2);
    // The first message is the question about overwriting, the second the database error.
    EXPECT_EQ(msgs.shown().at(1).kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown().at(1).text.contains("Kombinieren gesperrt")) << msgs.shown().at(1).text.toStdString();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_DOUBLE_EQ(liga("summe60").toDouble(), 300);
    EXPECT_EQ(conn().selectValue("select scheibe_von from rndmtei where unterbewerb_id = 1").toInt(), 1);
}

TEST_F(KombinierenTest, NothingChosenWritesNothing) {
    conn().execute("delete from rndmtei");
    conn().execute("delete from unterbewerb");
    dlg->FormShow();
    EXPECT_EQ(dlg->ComboBewerb->count(), 0);
    // With no league to choose, OK closes the dialog as accepted and asks nothing.
    dlg->ButtonOK->click();
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(count("select count(*) from durchgang2"), 0);
}

TEST(Championship, TheResultDialogsToolsAreRegistered) {
    RegisterChampionship();
    for (const char* name : {"Serien_Handeingabe", "Schuss_Einfuegen", "Kombinieren"})
        EXPECT_TRUE(DialogRegistered(name)) << name;
}

TEST(Championship, TheMuzzleLoaderPagesShowTheirOwnFrames) {
    RegisterChampionship();
    QStringList pages;
    for (const auto& [page, make] : RegisteredFrames()) {
        // A page name met a second time is skipped, so repeated registration does not change the
        // list. Sorting below makes it independent of the order of registration.
        if (!page.startsWith("Vorderlader") || pages.contains(page)) continue;
        std::unique_ptr<TfrmFrameStandard> frame(make());
        EXPECT_EQ(frame->objectName(), "frmFrame" + page);
        pages << page;
    }
    pages.sort();
    EXPECT_EQ(pages, (QStringList{"VorderladerAuswerten", "VorderladerDrucken", "VorderladerKlassen",
                                  "VorderladerKonfiguration", "VorderladerMannschaft", "VorderladerTeilnehmer"}));
}
