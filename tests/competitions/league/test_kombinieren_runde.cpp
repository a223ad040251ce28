/*
 * Tests the dialog that copies a stored league round result, together with its targets, into a
 * participant's championship entry. SetUp leaves it open on "Meisterschaft B" with a source result
 * in place; the tests then change tables by SQL, press "OK" or call Kombinieren, and read
 * durchgang and teilnehmer back. A result already stored for the chosen participant leads to a
 * question, so the answer has to be scripted before the click. The remaining cases cover a copy
 * that fails halfway and the way into the dialog from the round dialog.
 */
#include "RundenAuswertenFixture.h"

#include "TestSupport.h"
#include "competitions/league/KombinierenRunde.h"
#include "competitions/league/league.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

using platform::Answer;
using platform::MessageKind;

namespace {

// Compared with the shown text character by character, including the two carriage returns, so a
// change to the dialog's question has to be made here too.
const QString kFrage = QString::fromUtf8(
    "Achtung! Es snd bereits Schussdaten vorhanden!\r\rMöchten sie diese wirklich überschreiben?");

// Participant 2 (Huber Anna) of league 1 with a stored result in round 2 on
// targets 11 to 14; championships "Meisterschaft B" (20: Huber Aaron 30,
// Huber Anna 31) and "Meisterschaft A" (21), besides competitions of other kinds.
class KombinierenRunde : public RundenAuswertenTest {
protected:
    void SetUp() override {
        RundenAuswertenTest::SetUp();
        standard();
        // 40 shots of 9.5 make the 380 that the tests expect as the copied total.
        ergebnis(40, 9.5);
        // The championship with the lower id has the later name, so a list sorted by id would
        // differ from one sorted by name.
        bewerb(20, 1, "A", 0, "Meisterschaft B");
        bewerb(21, 1, "A", 0, "Meisterschaft A");
        bewerb(22, 3, "A", 0, "Beste Serien");
        bewerb(23, 6, "A", 0, "Andere Liga");
        klasse(20, 1, 40);
        teilnehmer(20, 30, 1, "Huber", "Aaron", 130);
        teilnehmer(20, 31, 1, "Huber", "Anna", 131);
        // Both participants start on targets 3 to 4, different from the source's 11 to 14, so a
        // copied range shows and so does one given to the wrong participant.
        conn().execute("update teilnehmer set scheibe_von = 3, scheibe_bis = 4 where bewerb_id = 20");
        oeffne(1);
        kombi = std::make_unique<TfrmKombinierenRunde>();
        kombi->SetParam({1, 2, 2, "Anna", "Huber", 2});
        kombi->show();
        // Index 1 because the list is sorted by name; choosing a championship also fills the
        // participants.
        kombi->ComboBewerb->setCurrentIndex(1); // Meisterschaft B
    }
    void TearDown() override {
        kombi.reset();
        RundenAuswertenTest::TearDown();
    }
    // A stored championship result of participant 31.
    void meisterErgebnis(const QVariant& summe60) {
        // R1 and T1 get values of their own, so anything left over from the old row would differ
        // from the source after copying.
        conn().execute(
            "insert into durchgang (bewerb_id, teilnehmer_id, summe60, r1, t1) values (20, 31, :S, 3, 77)",
            {{"S", summe60}});
    }
    QVariant meister(const QString& column) {
        return conn().selectValue("select " + column +
                                  " from durchgang where bewerb_id = 20 and teilnehmer_id = 31");
    }
    QString scheiben(int teilnehmer) {
        return conn()
            .selectValue("select scheibe_von || '-' || scheibe_bis from teilnehmer where bewerb_id = 20 and "
                         "teilnehmer_id = :T",
                         {{"T", teilnehmer}})
            .toString();
    }
    std::unique_ptr<TfrmKombinierenRunde> kombi;
};

} // namespace

TEST_F(KombinierenRunde, OnlyChampionshipsAreOfferedAndTheSameNamesChosen) {
    EXPECT_EQ(kombi->windowTitle(), "Schussdaten mit Meisterschaft kombinieren");
    EXPECT_EQ(kombi->LabelSCHUETZE->text(), "2 Anna Huber");
    QStringList offered;
    for (int i = 0; i < kombi->ComboBewerb->count(); ++i)
        offered << kombi->ComboBewerb->itemText(i);
    // Competitions 22 and 23 are of kinds 3 and 6 and must be missing, as must the source league
    // itself.
    EXPECT_EQ(offered, (QStringList{"Meisterschaft A", "Meisterschaft B"}));
    EXPECT_EQ(kombi->ComboTeilnehmer->count(), 2);
    // Aaron comes first in the list but shares only the surname; the preselection needs both
    // names.
    EXPECT_EQ(kombi->ComboTeilnehmer->currentData().toInt(), 31);
    EXPECT_EQ(kombi->ComboTeilnehmer->currentText(), QString::fromUtf8("31, Huber Anna, Schüler LG 40"));
    EXPECT_TRUE(kombi->ButtonOK->isEnabled());

    // A championship without participants: nothing to choose, "OK" locked.
    kombi->ComboBewerb->setCurrentIndex(0);
    EXPECT_EQ(kombi->ComboTeilnehmer->count(), 0);
    EXPECT_FALSE(kombi->ButtonOK->isEnabled());
    kombi->ComboBewerb->setCurrentIndex(1);
    EXPECT_TRUE(kombi->ButtonOK->isEnabled());
}

// Only names equal to the source's, letter for letter, preselect a
// participant; otherwise none is chosen and "OK" waits for the user's choice.
TEST_F(KombinierenRunde, OnlyAnExactNameMatchIsPreselected) {
    // Only the case of the letters differs now, and that is enough to prevent the match.
    conn().execute("update schuetzen set zuname = 'huber', vorname = 'anna' where schuetzen_id = 131");
    // Setting the index a combo box already has sends no change signal, so the selection goes to
    // the other championship and back to load the changed names.
    kombi->ComboBewerb->setCurrentIndex(0);
    kombi->ComboBewerb->setCurrentIndex(1);
    ASSERT_EQ(kombi->ComboTeilnehmer->count(), 2);
    EXPECT_EQ(kombi->ComboTeilnehmer->currentIndex(), -1);
    EXPECT_FALSE(kombi->ButtonOK->isEnabled());
    kombi->ComboTeilnehmer->setCurrentIndex(kombi->ComboTeilnehmer->findData(31));
    EXPECT_TRUE(kombi->ButtonOK->isEnabled());
    kombi->ButtonOK->click();
    EXPECT_EQ(kombi->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(meister("summe60").toDouble(), 380.0);
}

TEST_F(KombinierenRunde, AStoredResultIsReplacedOnlyAfterAsking) {
    meisterErgebnis(300);
    // What the round dialog holds unsaved is not copied.
    ASSERT_TRUE(dm().TDurchgang2.Active() || (dm().TDurchgang2.Open(), true));
    dm().TDurchgang2.Refresh();
    ASSERT_TRUE(dm().LocateDurchgang2(1, 2, 2));
    dm().TDurchgang2.Edit();
    // The stored value is 9.5. The check of r1 further down tells whether the copy came from the
    // table or from this open edit.
    dm().TDurchgang2.FieldByName("R1").SetAsFloat(3);

    platform::ScriptedMessages msgs;
    // "No" leaves the old total of 300 in place and the dialog open, so the same dialog can be
    // used for the second try.
    msgs.answer(Answer::No);
    kombi->ButtonOK->click();
    EXPECT_EQ(msgs.texts(), QStringList{kFrage});
    EXPECT_TRUE(kombi->isVisible());
    EXPECT_DOUBLE_EQ(meister("summe60").toDouble(), 300);

    msgs.answer(Answer::Yes);
    kombi->ButtonOK->click();
    EXPECT_EQ(kombi->result(), QDialog::Accepted);
    // Drops the open edit, so the 3 is not written.
    dm().TDurchgang2.Cancel();
    // Still one row: the old result is replaced, not joined by a second one.
    EXPECT_EQ(count("select count(*) from durchgang where bewerb_id = 20 and teilnehmer_id = 31"), 1);
    for (const char* col : {"summe60", "summe40", "summe1", "summe4", "r1", "r40", "t1", "t40", "x7", "y7",
                            "anz_iz", "schlecker", "schlecker2", "t41"})
        EXPECT_EQ(meister(col), stored(col)) << col;
    EXPECT_DOUBLE_EQ(meister("r1").toDouble(), 9.5);
    EXPECT_TRUE(meister("summe_zuschlag").isNull()) << "no handicap total";
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 30"), 0);
    EXPECT_EQ(scheiben(31), "11-14");
    EXPECT_EQ(scheiben(30), "3-4");
    EXPECT_EQ(count("select count(*) from handeingabe"), 0);
}

TEST_F(KombinierenRunde, TargetsComeOnlyFromAnAssignedRound) {
    // A first target of 0 and a missing assignment both leave the championship's targets alone.
    // The changes to rndmtei carry over from case to case, so the deletion has to stay last: an
    // update after it would find no row.
    const struct {
        const char* zuordnung; // the source round's assignment
        const char* danach;
    } cases[] = {{"update rndmtei set scheibe_von = 0, scheibe_bis = 0 where unterbewerb_id = 2", "3-4"},
                 {"update rndmtei set scheibe_von = 21, scheibe_bis = 22 where unterbewerb_id = 2", "21-22"},
                 {"delete from rndmtei where unterbewerb_id = 2", "3-4"}};
    for (const auto& c : cases) {
        conn().execute(c.zuordnung);
        // Without a stored result there is nothing to ask about, so no answer is scripted.
        conn().execute("delete from durchgang");
        conn().execute("update teilnehmer set scheibe_von = 3, scheibe_bis = 4 where bewerb_id = 20");
        platform::ScriptedMessages msgs;
        // Called directly to get its return value. The result is copied in each case, whatever
        // happens to the targets.
        EXPECT_TRUE(kombi->Kombinieren());
        EXPECT_TRUE(msgs.shown().isEmpty()) << "nothing stored, no question";
        EXPECT_EQ(scheiben(31), c.danach) << c.zuordnung;
        EXPECT_DOUBLE_EQ(meister("summe60").toDouble(), 380);
    }
}

TEST_F(KombinierenRunde, AFailingCopyKeepsTheOldRowShowsTheErrorAndStaysOpen) {
    // Must come before the trigger is created, which would reject this insert as well.
    meisterErgebnis(300);
    conn().execute("create exception kein_kombinieren 'Kombinieren gesperrt'");
    conn().execute("create trigger durchgang_gesperrt for durchgang before insert as "
                   "begin exception kein_kombinieren; end");
    platform::ScriptedMessages msgs;
    msgs.answer(Answer::Yes);
    kombi->ButtonOK->click();
    // The question comes first, then the error raised by the trigger, with the database's text in
    // it.
    ASSERT_EQ(msgs.shown().size(), 2);
    EXPECT_EQ(msgs.shown().at(1).kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown().at(1).text.contains("Kombinieren gesperrt"))
        << msgs.shown().at(1).text.toStdString();
    EXPECT_TRUE(kombi->isVisible());
    EXPECT_NE(kombi->result(), QDialog::Accepted);
    // No transaction may stay open, and the old total and targets show that no half of the copy
    // was kept.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_DOUBLE_EQ(meister("summe60").toDouble(), 300);
    EXPECT_EQ(scheiben(31), "3-4");
}

TEST_F(KombinierenRunde, TheRoundDialogsButtonOpensItForItsParticipant) {
    RegisterLeague();
    TfrmRundenAuswerten& f = zeige();
    QString label;
    int offered = -1;
    // Set up before the click, which returns only when the dialog is closed. The values are copied
    // out because the dialog does not outlive the click.
    testsupport::whenModal<TfrmKombinierenRunde>([&](TfrmKombinierenRunde* k) {
        label = k->LabelSCHUETZE->text();
        offered = k->ComboBewerb->count();
        k->ButtonABBRUCH->click();
    });
    f.SpeedButtonKOMBINIEREN->click();
    EXPECT_EQ(label, "2 Anna Huber");
    EXPECT_EQ(offered, 2);
    EXPECT_EQ(d().State(), data::DatasetState::Edit) << "the row in edit again";
}
