/*
 * Drives the dialogs and frames that enter participants in pistol events, change their class,
 * targets and team, and delete them, and checks the outcome by counting rows. An event entry, its
 * round entries (team and targets) and its results in durchgang3 are separate tables that have to
 * change together. Many tests let a second connection act as another workstation, which commits or
 * holds a row while the code under test asks or waits. The objects that answer message boxes and
 * collect their texts must exist before the click. Teams extends the Entries data and keeps a team
 * frame open for the whole test.
 */
#include "AskedYes.h"
#include "OtherStation.h"
#include "PistolFixture.h"

#include "competitions/championship/SuchBox.h"
#include "competitions/pistol/FramePistolenMannschaft.h"
#include "competitions/pistol/FramePistolenTeilnehmer.h"
#include "competitions/pistol/PistolenDialoge.h"
#include "competitions/pistol/pistol.h"
#include "data/Contention.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Competition 1: events 1 "Pokal SGKP" (classes 1 Herren, 2 Damen) and 2
// "Pokal FP" (class 1 Senioren), three rounds, participants 1 and 2.
class Entries : public PistolDb {
protected:
    void SetUp() override {
        PistolDb::SetUp();
        RegisterPistol();
        bewerb(1);
        event(1, 1, "Pokal SGKP");
        event(1, 2, "Pokal FP", "FP");
        klasse(1, 1, 1, 101);
        klasse(1, 1, 2, 102, 40);
        klasse(1, 2, 1, 103);
        for (int u = 1; u <= 3; ++u)
            runde(1, u);
        teilnehmer(1, 1, "Maier", "Anna");
        teilnehmer(1, 2, "Berger", "Paul");
        oeffne(1);
    }
    // The condition is joined into the statement as it stands; the default 1 = 1 counts the whole
    // table.
    int entries(const QString& where = "1 = 1") {
        return count("select count(*) from pistolen_teilnehmer_bewerb where " + where);
    }
    int roundEntries(const QString& where = "1 = 1") {
        return count("select count(*) from pistolenmannschaftteilnehmer where " + where);
    }
    // Maier Anna's only entry, in event 1, with her results of rounds 1 to 3.
    void entryWithResults() {
        // Clears what the case before left behind, so the method can be called again in a loop.
        // Results and round entries go before the entries they belong to.
        for (const char* table : {"durchgang3", "pistolenmannschaftteilnehmer", "pistolen_teilnehmer_bewerb"})
            conn().execute(QString("delete from %1").arg(table));
        eintrag(1, 1, 1, 1);
        for (int u = 1; u <= 3; ++u) {
            rundeneintrag(1, 1, u, 1);
            result(1, u, 1);
        }
    }
    // Writes the result alone. Callers that need an entry or a round entry for it store those
    // themselves.
    void result(int p, int u, int t, int summe60 = 285) {
        testsupport::insertRow(conn(), "durchgang3",
                               {{"bewerb_id", 1},
                                {"pistolenbewerb_id", p},
                                {"unterbewerb_id", u},
                                {"teilnehmer_id", t},
                                {"summe60", summe60}});
    }
};

} // namespace

// Follows the dialog twice: once with a row that is still valid, and once with a row that has
// become outdated since the list was read.
TEST_F(Entries, AssigningAnEventMakesOneEntryWithARoundEntryPerRoundAndRemovesTheEventFromTheList) {
    TfrmPistolenbewerbZuordnen dlg;
    dlg.SetParam(1, 1);
    EXPECT_EQ(dlg.LabelNAME->text(), "Maier Anna");
    data::Dataset* q = dlg.QKlassen();
    // One row per class of each event: two for event 1 and one for event 2.
    ASSERT_EQ(q->RecordCount(), 3);
    // Class numbers start again in each event, so event and class are both needed to hit one row.
    ASSERT_TRUE(q->Locate("PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID", QVariantList{1, 2}));
    dlg.ButtonZUORDNENClick();
    EXPECT_EQ(entries("teilnehmer_id = 1 and pistolenbewerb_id = 1 and pistolenklassen_id = 2"), 1);
    // Three rounds give three round entries, each without a team and with targets 0 until someone
    // assigns them.
    EXPECT_EQ(roundEntries("teilnehmer_id = 1 and pistolenbewerb_id = 1 and mannschaft_id is null "
                           "and scheibe_von = 0 and scheibe_bis = 0"),
              3);
    ASSERT_EQ(q->RecordCount(), 1) << "both classes of the event leave the list";
    EXPECT_EQ(q->FieldByName("PISTOLENBEWERB_ID").AsInteger(), 2);
    EXPECT_TRUE(dlg.ButtonZUORDNEN->isEnabled());
    EXPECT_EQ(dm().IBODatabase.inTransaction(), false);

    // Meanwhile another workstation entered him in event 2: the stale row is refused.
    eintrag(1, 2, 1, 1);
    platform::ScriptedMessages msgs;
    dlg.ButtonZUORDNENClick();
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Information,
                              "Der Schütze nimmt am gewählten Berwerb schon teil!"));
    // One entry is from the first click and one from the other workstation; the refused click
    // added none.
    EXPECT_EQ(entries("teilnehmer_id = 1"), 2);
    // The other workstation's entry was stored without round entries, so one found here would come
    // from the refused click.
    EXPECT_EQ(roundEntries("teilnehmer_id = 1 and pistolenbewerb_id = 2"), 0);
}

// Another station enters the same shooter in the same event and commits
// while ours waits for the key (both passed the dialog's check): he has one
// entry, which counts as done when it is the class chosen here and is told
// naming him otherwise; held past the lock time-out, nothing is stored and
// he is told to try again.
TEST_F(Entries, AnEntryAnotherStationMakesWhileOursWaitsIsStoredOnce) {
    using testsupport::Meanwhile;
    const QString anna = QString::fromUtf8("Maier Anna (Schützen Nr. 1)");
    const struct {
        const char* name;
        Meanwhile what;
        int theirClass;
        QString told; // the start of the box; empty: none
        int stored;   // her entries in the event afterwards (of the other station's class)
        bool changed; // the dialog reports a change
    } cases[] = {
        {"the same class", Meanwhile::ChangesAndCommits, 2, {}, 1, true},
        {"another class", Meanwhile::ChangesAndCommits, 1,
         anna + QString::fromUtf8(" wurde inzwischen an einer anderen Station in „Pokal SGKP“ eingetragen"),
         1, false},
        {"held past the time-out", Meanwhile::HoldsPastTimeOut, 2,
         anna + QString::fromUtf8(" wird gerade an einer anderen Station in „Pokal SGKP“ eingetragen"), 0,
         false},
    };
    // Keeps the case that holds the key past the time-out short, as ours really waits that long.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the entry of the case before, so that the new dialog offers event 1 again.
        conn().execute("delete from pistolen_teilnehmer_bewerb");
        TfrmPistolenbewerbZuordnen dlg;
        dlg.SetParam(1, 1);
        // Ours chooses class 2 each time; whether the other station's class is 2 as well decides
        // between silent success and a message.
        ASSERT_TRUE(dlg.QKlassen()->Locate("PISTOLENBEWERB_ID;PISTOLENKLASSEN_ID", QVariantList{1, 2}));
        testsupport::OtherStation other(andereStation());
        // Sets up the other station's insert of the same key, to run while our write is under way.
        other.meanwhile(
            c.what,
            {"insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
             "pistolenklassen_id) values (1, 1, 1, :K)"},
            {}, {{"K", c.theirClass}});
        platform::ScriptedMessages msgs;
        dlg.ButtonZUORDNENClick();
        // The other station must be done before the rows are counted, otherwise its open insert
        // could still affect the result.
        other.finish();
        const QString shown = msgs.texts().join("|");
        if (c.told.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(msgs.shown().size() == 1 && shown.startsWith(c.told)) << shown.toStdString();
        // Words of a raw database error must not reach the user. The comparison is case-sensitive,
        // so German text with "Pistolen" would not trip it.
        for (const char* word : {"violation", "UNIQUE", "PISTOLEN", "key"})
            EXPECT_FALSE(shown.contains(QLatin1String(word))) << shown.toStdString();
        // After the time-out the count is 0: neither our insert nor the one that was held remains.
        EXPECT_EQ(entries("teilnehmer_id = 1 and pistolenbewerb_id = 1"), c.stored);
        EXPECT_EQ(entries(QString("teilnehmer_id = 1 and pistolenklassen_id = %1").arg(c.theirClass)),
                  c.stored);
        // Closing reports the change when the entry he was to have is there.
        dlg.ButtonSCHLIESSEN->click();
        // The first case reports a change although the row came from the other station, because
        // the participant has the entry that was asked for. Another class or a time-out reports
        // none.
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.changed);
        // The event is offered again exactly when no entry exists, so after a time-out the user
        // can simply repeat the assignment.
        EXPECT_EQ(dlg.QKlassen()->Locate("PISTOLENBEWERB_ID", 1), c.stored == 0);
        EXPECT_FALSE(dm().IBODatabase.inTransaction());
    }
}

// First the delete is made to fail, then answered with No, then carried out. The same data in a
// second event shows that nothing beyond the chosen entry is touched.
TEST_F(Entries, DeletingAnEntryTakesItsResultsAndRoundEntriesInOneUnit) {
    for (int p : {1, 2}) {
        eintrag(1, p, 1, 1);
        for (int u = 1; u <= 3; ++u) {
            rundeneintrag(1, p, u, 1);
            result(p, u, 1);
        }
    }
    // The entries were inserted by SQL past this open table, which has to reread them before the
    // frame uses it.
    dm().TPistolen_Teilnehmer_Bewerb.Refresh();
    TfrmFramePistolenTeilnehmer frame;
    frame.InitStatus(nullptr);
    // The frame shows the entries of the current participant, so he is located before the grids
    // are refreshed.
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    frame.RefreshGrids();
    ASSERT_EQ(frame.QBewerbe()->RecordCount(), 2);
    EXPECT_EQ(frame.QRunden()->RecordCount(), 6);
    EXPECT_TRUE(frame.ButtonBEWERB_LOESCHEN->isEnabled());

    conn().execute("create exception e_eintrag_test 'gesperrt'");
    // The trigger blocks just the delete of the entry itself. Results and round entries deleted in
    // the same unit must come back, which the unchanged counts 2, 6 and 6 prove.
    conn().execute("create trigger t_eintrag_test for pistolen_teilnehmer_bewerb before delete as "
                   "begin exception e_eintrag_test; end");
    {
        platform::ScriptedMessages msgs;
        msgs.answer(platform::Answer::Yes);
        frame.ButtonBEWERB_LOESCHENClick();
        EXPECT_EQ(msgs.shown().size(), 2) << "the question and the error";
    }
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(roundEntries(), 6);
    EXPECT_EQ(count("select count(*) from durchgang3"), 6);
    conn().execute("drop trigger t_eintrag_test");

    {
        platform::ScriptedMessages msgs;
        // No answer has been scripted yet, and the question then counts as declined.
        frame.ButtonBEWERB_LOESCHENClick(); // No
        EXPECT_EQ(entries(), 2);
        msgs.answer(platform::Answer::Yes);
        // The row is chosen by event because the list holds two and the checks below are made per
        // event.
        ASSERT_TRUE(frame.QBewerbe()->Locate("PISTOLENBEWERB_ID", 1));
        frame.ButtonBEWERB_LOESCHENClick();
        EXPECT_TRUE(msgs.contains(platform::MessageKind::Question, "Möchten sie den Bewerb löschen?"));
    }
    EXPECT_EQ(entries("pistolenbewerb_id = 1"), 0);
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 1"), 0);
    EXPECT_EQ(count("select count(*) from durchgang3 where pistolenbewerb_id = 1"), 0);
    EXPECT_EQ(entries("pistolenbewerb_id = 2"), 1);
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 2"), 3);
    EXPECT_EQ(count("select count(*) from durchgang3 where pistolenbewerb_id = 2"), 3);
    EXPECT_EQ(frame.QBewerbe()->RecordCount(), 1);
}

// A result of the entry another station changed or stored while the
// question was open stays with the entry: the box names the shooter and what
// was stored, nothing is deleted; the next delete deletes it all.
TEST_F(Entries, AResultOfTheEntryStoredOrChangedAtTheQuestionKeepsItAndTheNextDeleteDeletesIt) {
    const QString who = QString::fromUtf8("Maier Anna (Schützen Nr. 1) im Bewerb „Pokal SGKP“");
    // The first statement alters a result that was there when the question was asked. The second
    // adds one in round 4, beyond the three the entry had, so comparing the known results alone
    // would not notice it.
    const struct {
        const char* sql;
        QString told;
    } cases[] = {
        {"update durchgang3 set summe60 = 290 where unterbewerb_id = 1", "ein Ergebnis von %1 geändert"},
        {"insert into durchgang3 (bewerb_id, pistolenbewerb_id, unterbewerb_id, teilnehmer_id, summe60) "
         "values (1, 1, 4, 1, 280)",
         "ein Ergebnis von %1 gespeichert"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        entryWithResults();
        TfrmFramePistolenTeilnehmer frame;
        frame.InitStatus(nullptr);
        ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
        frame.RefreshGrids();
        // Clicks delete, answers yes and runs the given action while the question is open. It
        // returns the texts told to the user, so an empty string means the delete went through
        // silently.
        auto remove = [&](std::function<void()> meanwhile) {
            testsupport::AskedYes asked;
            asked.meanwhile = std::move(meanwhile);
            frame.ButtonBEWERB_LOESCHENClick();
            return asked.told.join('|');
        };
        EXPECT_EQ(remove([&] { andereStation()->execute(c.sql); }),
                  testsupport::storedMeanwhile(c.told.arg(who)));
        EXPECT_EQ(entries(), 1);
        EXPECT_EQ(roundEntries(), 3);
        // At least three, because the insert case leaves four results and the update case three.
        EXPECT_GE(count("select count(*) from durchgang3"), 3);
        // The frame is not refreshed by the test in between. The refused delete must have taken up
        // the new state itself, or this one would be refused too.
        EXPECT_EQ(remove({}), QString());
        // Counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
        EXPECT_EQ(entries() + roundEntries() + count("select count(*) from durchgang3"), 0);
    }
}

// An entry another station moved to another class since the list showed
// it, committed before the delete or held through it (the busy message)
// and committed then: the conflict's message, the entry kept with its
// results and shown in its class now; the next delete deletes it.
TEST_F(Entries, AnEntryAnotherStationChangedSinceItWasShownStaysAndTheNextDeleteDeletesIt) {
    const QString who = QString::fromUtf8("Maier Anna (Schützen Nr. 1) im Bewerb „Pokal SGKP“");
    const QString change = "update pistolen_teilnehmer_bewerb set pistolenklassen_id = 2 where bewerb_id = 1 "
                           "and pistolenbewerb_id = 1 and teilnehmer_id = 1";
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    // The first pass commits the change before the delete. The second holds it through one delete,
    // which ends busy, and commits it before the next.
    for (const bool afterBusy : {false, true}) {
        SCOPED_TRACE(afterBusy ? "after the busy message" : "changed before");
        entryWithResults();
        TfrmFramePistolenTeilnehmer frame;
        frame.InitStatus(nullptr);
        ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
        frame.RefreshGrids();
        ASSERT_EQ(frame.QBewerbe()->FieldByName("KLASSE").AsString(), "Herren");
        // Collects every box except the question itself, so an empty string stands for a delete
        // without complaint.
        auto remove = [&] {
            platform::ScriptedMessages msgs;
            msgs.answer(platform::Answer::Yes);
            frame.ButtonBEWERB_LOESCHENClick();
            QStringList told;
            for (const auto& m : msgs.shown())
                if (m.kind != platform::MessageKind::Question) told << m.text;
            return told.join('|');
        };
        auto kept = [&] {
            return entries("pistolenklassen_id = 2") == 1 && roundEntries() == 3 &&
                   count("select count(*) from durchgang3") == 3;
        };
        if (afterBusy) {
            testsupport::OtherStation other(andereStation());
            // The row is changed but not committed, so our delete runs into its lock.
            other.takeAndHold({change});
            // Stands in for the wait box and records its text, which must name the entry being
            // waited for.
            testsupport::ScriptedWait box;
            QElapsedTimer waited;
            waited.start();
            EXPECT_EQ(remove(),
                      data::contentionMessage(data::Contention::Held, data::WriteKind::Delete, who));
            // One second more than the lock time-out: the delete may wait for the lock once, but
            // must not go through a second full wait.
            EXPECT_LE(waited.elapsed(), 1000 * (testsupport::kShortLockTimeoutSeconds + 1));
            ASSERT_FALSE(box.texts.isEmpty()) << "the wait box";
            EXPECT_TRUE(box.texts.first().startsWith(
                "Ein anderer Arbeitsplatz ändert gerade den Datensatz von " + who))
                << box.texts.first().toStdString();
            // The held change is not committed, so our connection still sees class 1, and the
            // entry has survived the delete.
            EXPECT_EQ(entries("pistolenklassen_id = 1"), 1);
            // From here the row differs from what the frame shows, and the second pass joins the
            // first one.
            other.connection().commit();
        } else {
            andereStation()->execute(change);
        }
        // The lock is gone, but the user agreed to delete an entry of Herren that is now in Damen,
        // so the delete is refused once more.
        EXPECT_EQ(remove(), data::contentionMessage(data::Contention::Changed, data::WriteKind::Delete, who));
        EXPECT_TRUE(kept());
        // The refusal has already reloaded the list, so the next question is about the entry as it
        // is now.
        EXPECT_EQ(frame.QBewerbe()->FieldByName("KLASSE").AsString(), "Damen");
        EXPECT_EQ(remove(), QString());
        EXPECT_EQ(entries() + roundEntries() + count("select count(*) from durchgang3"), 0);
        EXPECT_FALSE(conn().inTransaction());
    }
}

// Both events hold the participant in a class numbered 1, so a change that ignored the event would
// move both entries.
TEST_F(Entries, ChangingTheClassOffersTheOtherClassesAndKeepsTheResults) {
    eintrag(1, 1, 1, 1);
    eintrag(1, 2, 1, 1);
    result(1, 1, 1, 570);
    {
        TfrmPistolenbewerbAendern dlg;
        dlg.SetParam(1, 2, 1, 1);
        EXPECT_FALSE(dlg.ButtonAENDERN->isEnabled()) << "event 2 has one class";
    }
    TfrmPistolenbewerbAendern dlg;
    dlg.SetParam(1, 1, 1, 1);
    ASSERT_TRUE(dlg.ButtonAENDERN->isEnabled());
    // Event 1 has two classes and the present one is left out, which leaves class 2 as the current
    // row.
    ASSERT_EQ(dlg.QKlassen()->RecordCount(), 1);
    dlg.ButtonAENDERNClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(entries("pistolenbewerb_id = 1 and pistolenklassen_id = 2"), 1);
    EXPECT_EQ(entries("pistolenbewerb_id = 2 and pistolenklassen_id = 1"), 1);
    // count hands back the first value of the statement, here the ring total itself: the result
    // was neither deleted nor altered by the change of class.
    EXPECT_EQ(count("select summe60 from durchgang3"), 570);
}

TEST_F(Entries, TargetNumbersTakeDigitsOnlyAndAnEmptyFieldIsZero) {
    eintrag(1, 1, 1, 1);
    rundeneintrag(1, 1, 2, 1, {}, 4, 5);
    // Reads both targets back from the database as one text such as 4/5, whatever the dialog
    // shows.
    auto stored = [&] {
        return conn()
            .selectValue("select scheibe_von || '/' || scheibe_bis from pistolenmannschaftteilnehmer "
                         "where unterbewerb_id = 2")
            .toString();
    };
    {
        TfrmEditPistolenScheibenNummer dlg;
        dlg.SetParam(1, 1, 1, 2);
        EXPECT_EQ(dlg.LabelPISTOLENBEWERB->text(), "Pokal SGKP");
        EXPECT_EQ(dlg.LabelRUNDE->text(), "Runde 2");
        EXPECT_EQ(dlg.EditSCHEIBE_VON->text(), "4");
        dlg.EditSCHEIBE_VON->clear();
        // Typed key by key, so the field's input check applies to each character. The text holds
        // eleven digits, 1 to 9, 0 and 1; the first ten stay.
        QTest::keyClicks(dlg.EditSCHEIBE_VON, "1a2b345678901");
        EXPECT_EQ(dlg.EditSCHEIBE_VON->text(), "1234567890") << "letters and an 11th digit are not taken";
        // Cancelling drops the typed number, and the row keeps 4/5.
        dlg.ButtonABBRUCH->click();
        EXPECT_EQ(stored(), "4/5");
    }
    TfrmEditPistolenScheibenNummer dlg;
    dlg.SetParam(1, 1, 1, 2);
    dlg.EditSCHEIBE_VON->setText("12");
    // An empty field is stored as 0, not as null, so the targets read 12/0.
    dlg.EditSCHEIBE_BIS->clear();
    dlg.ButtonOKClick();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(stored(), "12/0");
}

// While a new participant is being inserted there is no stored one to search from, enter or
// delete, so those buttons stay locked until the insert ends.
TEST_F(Entries, InsertingAParticipantOpensTheChooserAndLocksTheListButtonsUntilPostOrCancel) {
    TfrmFramePistolenTeilnehmer frame;
    frame.show();
    frame.InitStatus(nullptr);
    EXPECT_TRUE(frame.ToolButtonSUCHEN->isEnabled());
    EXPECT_TRUE(frame.ButtonBEWERB_HINZUFUEGEN->isEnabled());
    bool chooser = false;
    // Has to be set up before the click, because the chooser is modal. Rejecting it leaves the
    // insert open, and the panel can then be filled in by hand.
    testsupport::whenModal<QDialog>([&](QDialog* d) {
        chooser = true;
        d->reject();
    });
    frame.DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(chooser);
    EXPECT_TRUE(frame.PanelTEILNEHMER->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{
             frame.ToolButtonSUCHEN, frame.ToolButtonTEILNEHMERLISTE, frame.ButtonBEWERB_HINZUFUEGEN,
             frame.ButtonBEWERB_LOESCHEN, frame.ButtonKLASSE_WECHSELN})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Cancel must bring back both sides: the panel is closed for input and the five buttons work
    // again.
    frame.DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_FALSE(frame.PanelTEILNEHMER->isEnabled());
    for (QWidget* w : std::initializer_list<QWidget*>{
             frame.ToolButtonSUCHEN, frame.ToolButtonTEILNEHMERLISTE, frame.ButtonBEWERB_HINZUFUEGEN,
             frame.ButtonBEWERB_LOESCHEN, frame.ButtonKLASSE_WECHSELN})
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    frame.Exit();
}

namespace {

// Event 1 with teams 1 to 3 (class 1); participants 1 to 4 entered, round
// entries in rounds 1 and 2 with targets; participant 4 has none in round 1.
class Teams : public Entries {
protected:
    void SetUp() override {
        Entries::SetUp();
        teilnehmer(1, 3, "Zorn", "Eva");
        teilnehmer(1, 4, "Adler", "Tom");
        for (int t = 1; t <= 4; ++t)
            eintrag(1, 1, t, 1);
        for (int m = 1; m <= 3; ++m)
            team(1, 1, m, 1, QString("Team %1").arg(m));
        for (int u : {1, 2}) {
            // The targets encode participant and round: 11 and 21 in round 1, 12 and 22 in round
            // 2. A later check can tell by them that a row was kept and not made anew.
            rundeneintrag(1, 1, u, 1, 3, 10 + u, 10 + u);
            rundeneintrag(1, 1, u, 2, 3, 20 + u, 20 + u);
            rundeneintrag(1, 1, u, 3, 1, 30 + u, 30 + u);
        }
        rundeneintrag(1, 1, 2, 4, 2);
        rundeneintrag(1, 2, 1, 1, 1); // another event
        // Opened a second time, because the teams and round entries were added after
        // Entries::SetUp had opened the competition.
        oeffne(1);
        frame = std::make_unique<TfrmFramePistolenMannschaft>();
        frame->show();
        frame->InitStatus(nullptr);
    }
    // The frame works on the tables of the fixture, so it is left and destroyed before the base
    // class takes them down. gtest runs TearDown even after a failed SetUp, hence the check for a
    // frame.
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        Entries::TearDown();
    }
    std::unique_ptr<TfrmFramePistolenMannschaft> frame;
};

} // namespace

// Participant 4 has an event entry but no row for round 1, so a list built from round entries
// alone would miss him.
TEST_F(Teams, AParticipantWithoutRoundEntryIsUnassignedAndAssigningInsertsHisRoundEntry) {
    EXPECT_EQ(frame->Runde(), 1);
    // Team 2 has a member in round 2 only, so its member list for the chosen round 1 starts empty.
    ASSERT_TRUE(dm().TPistolenMannschaft.Locate("MANNSCHAFT_ID", 2));
    frame->RefreshMitglieder();
    data::Dataset* frei = frame->QNichtZugeordnet();
    EXPECT_EQ(frame->QMitglieder()->RecordCount(), 0);
    ASSERT_EQ(frei->RecordCount(), 1);
    EXPECT_EQ(frei->FieldByName("ZUNAME").AsString(), "Adler");
    frame->ButtonZUORDNEN->click();
    EXPECT_EQ(roundEntries(
                  "unterbewerb_id = 1 and teilnehmer_id = 4 and mannschaft_id = 2 and pistolenbewerb_id = 1"),
              1);
    EXPECT_EQ(frame->QMitglieder()->RecordCount(), 1);
    EXPECT_EQ(frame->QNichtZugeordnet()->RecordCount(), 0);

    // Removing him from the team clears the team number and keeps the round entry.
    frame->ButtonENTFERNEN->click();
    EXPECT_EQ(roundEntries("unterbewerb_id = 1 and teilnehmer_id = 4 and mannschaft_id is null"), 1);
}

// Another station stores a round entry of a participant (each is one row of
// its key) and commits while ours waits to store the same: ours finds it
// and stores no second one; held past the lock time-out, ours stops with the
// German message. Both ways that store round entries: the round entries of
// the event entries, and the assignment to a team.
TEST_F(Teams, ARoundEntryAnotherStationStoresMeanwhileIsStoredOnce) {
    using testsupport::Meanwhile;
    // Each path returns what the user would be told: the first takes the text of the exception,
    // the second the boxes shown. In the first, the missing rounds 1 and 3 are added without a
    // team and round 2 keeps team 2. In the second, round 1 ends in team 2 although the other
    // station stored it without a team.
    const struct {
        const char* path;
        std::function<QString()> write; // what the user is told
        const char *stored, *who;
    } paths[] = {
        {"round entries of the event entries",
         [&] {
             try {
                 dm().UpdatePistolenbewerbzurodnung();
             } catch (const data::DbError& e) {
                 return e.message();
             }
             return QString();
         },
         "1|<null>|2|2|3|<null>", "Pistolenpokal"},
        {"team assignment",
         [&] {
             platform::ScriptedMessages msgs;
             frame->ButtonZUORDNEN->click();
             return msgs.texts().join('|');
         },
         "1|2|2|2", "Adler Tom"},
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    // Participant 4's round entries of event 1 as "round|team|round|team ...".
    auto stored = [&] {
        data::Query q(conn(), "select unterbewerb_id, mannschaft_id from pistolenmannschaftteilnehmer where "
                              "pistolenbewerb_id = 1 and teilnehmer_id = 4 order by unterbewerb_id");
        q.exec();
        QStringList out;
        while (q.next())
            out << q.value(0).toString() << (q.value(1).isNull() ? QString("<null>") : q.value(1).toString());
        return out.join('|');
    };
    for (const auto& p : paths) {
        for (const Meanwhile what : {Meanwhile::ChangesAndCommits, Meanwhile::HoldsPastTimeOut}) {
            SCOPED_TRACE(std::string(p.path) + ": " + testsupport::describe(what));
            // Every case starts from a single round entry, round 2 in team 2, so round 1 is the
            // row both stations want to store.
            conn().execute("delete from pistolenmannschaftteilnehmer where teilnehmer_id = 4");
            rundeneintrag(1, 1, 2, 4, 2);
            ASSERT_TRUE(dm().TPistolenMannschaft.Locate("MANNSCHAFT_ID", 2));
            frame->RefreshMitglieder();
            const QString before = stored();
            testsupport::OtherStation other(andereStation());
            other.meanwhile(what,
                            {"insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, "
                             "unterbewerb_id, teilnehmer_id, scheibe_von, scheibe_bis) values (1, 1, 1, 4, 0, 0)"},
                            {});
            const QString told = p.write();
            other.finish();
            if (what == Meanwhile::HoldsPastTimeOut) {
                EXPECT_EQ(told, QString("Die Daten von %1 werden gerade an einer anderen Station geändert; es "
                                        "wurde nichts geändert. Bitte versuchen Sie es gleich noch einmal.")
                                    .arg(p.who));
                // Nothing of ours may remain. For the first path that includes round 3, which the
                // other station never touched.
                EXPECT_EQ(stored(), before);
                continue;
            }
            EXPECT_EQ(told, QString());
            EXPECT_EQ(stored(), QString::fromLatin1(p.stored));
        }
    }
}

TEST_F(Teams, ResettingClearsTheChosenEventAndRoundOnly) {
    platform::ScriptedMessages msgs;
    msgs.answer(platform::Answer::Yes);
    frame->ToolButtonZURUECKSETZEN->click();
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 1 and unterbewerb_id = 1 and mannschaft_id is not null"), 0);
    // The four participants each have a team in round 2, and a reset of round 1 leaves these
    // assignments alone.
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 1 and unterbewerb_id = 2 and mannschaft_id is not null"), 4);
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 2 and mannschaft_id = 1"), 1);
}

// In the chosen round the members' rows go with the team. In round 2 the rows stay with their
// targets 12 and 22, and only the team number is cleared.
TEST_F(Teams, ADeletedTeamTakesItsRoundEntriesOfTheChosenRoundAndIsForgottenElsewhere) {
    ASSERT_TRUE(dm().TPistolenMannschaft.Locate("MANNSCHAFT_ID", 3));
    // Turns off the navigator's own question, which this test does not answer.
    frame->DBNavigatorSTAMMDATEN->ConfirmDelete = false;
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbDelete);
    EXPECT_EQ(count("select count(*) from pistolenmannschaft where mannschaft_id = 3"), 0);
    EXPECT_EQ(roundEntries("pistolenbewerb_id = 1 and unterbewerb_id = 1 and teilnehmer_id in (1, 2)"), 0);
    EXPECT_EQ(roundEntries("unterbewerb_id = 2 and teilnehmer_id in (1, 2) and mannschaft_id is null "
                           "and scheibe_von in (12, 22)"),
              2);
    EXPECT_EQ(roundEntries("mannschaft_id = 3"), 0);

    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    dm().TPistolenMannschaft.FieldByName("BEZEICHNUNG").setValue("Neu");
    dm().TPistolenMannschaft.FieldByName("PISTOLENKLASSEN_ID").setValue(1);
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    // The new team takes number 3 again, the one just freed. Round entries still pointing to 3
    // would make the old members turn up in the new team, which the empty member list below rules
    // out.
    EXPECT_EQ(
        conn().selectValue("select mannschaft_id from pistolenmannschaft where bezeichnung = 'Neu'").toInt(),
        3);
    frame->RefreshMitglieder();
    EXPECT_EQ(frame->QMitglieder()->RecordCount(), 0);
}

// Each key starts a search of its own: B after M finds Berger and does not look for a name
// beginning with MB.
TEST_F(Teams, ATypedLetterMovesToTheFirstSurnameWithIt) {
    ASSERT_TRUE(dm().TPistolenMannschaft.Locate("MANNSCHAFT_ID", 3));
    frame->RefreshMitglieder();
    data::Dataset* m = frame->QMitglieder();
    ASSERT_EQ(m->RecordCount(), 2);
    QTest::keyClick(frame->DBGridMITGLIEDER, Qt::Key_M);
    EXPECT_EQ(m->FieldByName("ZUNAME").AsString(), "Maier");
    QTest::keyClick(frame->DBGridMITGLIEDER, Qt::Key_B);
    EXPECT_EQ(m->FieldByName("ZUNAME").AsString(), "Berger");
}
