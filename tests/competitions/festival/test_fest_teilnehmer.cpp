/*
 * Drives the dialogs and the participant pane of a festival against a database and checks both the
 * stored rows and what the user is told. One fixture fills festival 1 and opens it; a second one
 * adds the pane and a way to bring a participant's row up on its page. The tests click the real
 * buttons with scripted answers and then count rows through the same connection. Several let a
 * second station write while a click is waiting or a question is open, with a shortened lock
 * time-out, and expect one clean outcome and no transaction left open.
 */
#include "AskedYes.h"
#include "FestivalFixture.h"
#include "OtherStation.h"

#include "competitions/festival/FestTeilnehmerDialoge.h"
#include "competitions/festival/FrameFestTeilnehmer.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/widgets/DBControls.h"
#include "data/Contention.h"
#include "data/Query.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <gtest/gtest.h>

using testsupport::whenModal;

namespace {

// Festival 1: A "Luftgewehr 10" (10 shots; classes 1 Männer, 2 Damen), B "Luftgewehr 20"
// (20 shots; class 1 Männer), C "Kleinkaliber" (30 shots; class 1 Männer), D "Armbrust"
// (10 shots; class 1 Damen). Participants 1 (Huber Anna) and 2 (Maier Bert).
class FestTeilnehmer : public FestivalDb {
protected:
    // The rows are written before oeffne(1). A participant added after it needs a
    // TTeilnehmer.Refresh(), as in the last test.
    void SetUp() override {
        FestivalDb::SetUp();
        fest(1);
        unterbewerb(1, 1, "Luftgewehr 10", "1", 10);
        unterbewerb(1, 2, "Luftgewehr 20", "1", 20);
        unterbewerb(1, 3, "Kleinkaliber", "1", 30);
        unterbewerb(1, 4, "Armbrust", "1", 10);
        // Class numbers count within a sub-competition, so class 1 is Männer in 1 to 3 but Damen
        // in 4. The last argument decides which: 7 gives Männer, 8 gives Damen.
        festklasse(1, 1, 1, 7);
        festklasse(1, 1, 2, 8);
        festklasse(1, 2, 1, 7);
        festklasse(1, 3, 1, 7);
        festklasse(1, 4, 1, 8);
        teilnehmer(1, 1, "Huber", "Anna");
        teilnehmer(1, 2, "Maier", "Bert");
        conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (1, 'Gold')");
        conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (2, 'Silber')");
        oeffne(1);
    }
    // Counts over all sub-competitions of festival 1, so a combined entry counts as two.
    int entries(int t) {
        return count("select count(*) from festteilnehmerklassen where bewerb_id = 1 and teilnehmer_id = :T",
                     {{"T", t}});
    }
    void serie(int u, int t, int s) {
        conn().execute("insert into festserien (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id) "
                       "values (1, :U, :T, :S)",
                       {{"U", u}, {"T", t}, {"S", s}});
    }
    // The time is fixed, so badges made here don't depend on the clock that some tests set.
    void abzeichen(int u, int t, int a) {
        conn().execute(
            "insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, abzeichen_id, "
            "datum) values (1, :U, :T, :A, :D)",
            {{"U", u}, {"T", t}, {"A", a}, {"D", QDateTime(QDate(2026, 6, 1), QTime(10, 0))}});
    }
    // Serves two purposes: it makes the row current, which is the choice the dialog acts on, and
    // its result tells whether the grid offers that class at all. Both keys are needed because
    // class numbers repeat between sub-competitions.
    static bool selectClass(TfrmFestBewerbZuordnen& d, int u, int k) {
        data::Dataset& q = *d.QKlassen;
        return q.Locate("UNTERBEWERB_ID;FESTKLASSEN_ID", QVariantList{u, k});
    }
    // Keeps the order of the box, so comparing the result checks the sorting as well as the
    // content.
    static QStringList items(QComboBox* box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    // Searches every message since the last clear, not just the newest one, so a text that
    // appeared earlier in the same test also counts.
    bool shown(const QString& text) {
        for (const auto& m : messages.shown())
            if (m.text.contains(text)) return true;
        return false;
    }
};

// The chosen class is the combined entry ('T', with kombiniert naming the target's
// sub-competition, here 1). The target gets an ordinary entry ('F', kombiniert null), as if it had
// been chosen by itself.
TEST_F(FestTeilnehmer, ACombinedEntryMakesBothEntriesInOneUnit) {
    TfrmFestBewerbZuordnen d;
    d.Prepare(1, 1);
    ASSERT_TRUE(selectClass(d, 2, 1)); // B, Männer
    d.CheckBoxKOMBINIERT->setChecked(true);
    const int target = d.ComboBoxKOMBINIERT->findText("Luftgewehr 10 / Männer");
    // findText gives -1 for a missing text, and setCurrentIndex(-1) would quietly clear the
    // selection, so the test stops here instead.
    ASSERT_GE(target, 0);
    d.ComboBoxKOMBINIERT->setCurrentIndex(target);
    d.ButtonZUORDNEN->click();
    EXPECT_TRUE(d.Ergebnis);
    // The tick is gone after a successful click, so the next assignment in the same dialog isn't
    // combined by accident.
    EXPECT_FALSE(d.CheckBoxKOMBINIERT->isChecked());
    EXPECT_EQ(
        count("select count(*) from festteilnehmerklassen where bewerb_id = 1 and teilnehmer_id = 1 "
              "and unterbewerb_id = 2 and festklassen_id = 1 and ist_kombiniert = 'T' and kombiniert = 1 "
              "and mannschaft = 'F'"),
        1);
    EXPECT_EQ(
        count("select count(*) from festteilnehmerklassen where bewerb_id = 1 and teilnehmer_id = 1 "
              "and unterbewerb_id = 1 and festklassen_id = 1 and ist_kombiniert = 'F' and kombiniert is null "
              "and mannschaft = 'F'"),
        1);
    // The grid no longer offers the two sub-competitions.
    EXPECT_FALSE(selectClass(d, 2, 1));
    // Class 2 was not chosen, yet it disappears too: an entry in one class of a sub-competition
    // takes all its classes out of the grid.
    EXPECT_FALSE(selectClass(d, 1, 2));
    EXPECT_TRUE(selectClass(d, 3, 1));
}

TEST_F(FestTeilnehmer, AFailureAtTheSecondEntryStoresNeither) {
    // The trigger rejects just the target's row, the one with ist_kombiniert 'F'. The 'T' row for
    // sub-competition 2 gets past it, so a count of zero below shows that this row was not kept
    // either.
    failingTrigger(file, "festteilnehmerklassen", "before insert", "new.ist_kombiniert = 'F'");
    TfrmFestBewerbZuordnen d;
    d.Prepare(1, 1);
    ASSERT_TRUE(selectClass(d, 2, 1));
    d.CheckBoxKOMBINIERT->setChecked(true);
    d.ComboBoxKOMBINIERT->setCurrentIndex(d.ComboBoxKOMBINIERT->findText("Luftgewehr 10 / Männer"));
    d.ButtonZUORDNEN->click();
    EXPECT_FALSE(d.Ergebnis);
    EXPECT_EQ(entries(1), 0);
    // A transaction left open after the failure would keep its locks and draw later statements
    // into it.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_FALSE(messages.shown().isEmpty());
}

// Another station enters the same shooter in a sub-competition and commits
// while ours waits for the key (both passed the dialog's check): he has one
// entry there, which counts as done when it is the entry chosen here and is
// told otherwise, naming him, the sub-competition and the class he is in
// there (another class; the same class, but ours combined it; ours combined
// with the sub-competition theirs entered him in); held past the lock
// time-out, nothing is stored and he is told to try again.
TEST_F(FestTeilnehmer, AnEntryAnotherStationMakesWhileOursWaitsIsStoredOnce) {
    using testsupport::Meanwhile;
    const QString anna = QString::fromUtf8("Huber Anna (Schützen Nr. 1)");
    const QString otherwise =
        QString::fromUtf8(" eingetragen, anders als hier gewählt; es wurde nichts geändert.");
    // An empty told stands for success: no box, and Ergebnis true. That includes the cases where
    // the row came from the other station, because the shooter then has the entry that was wanted.
    const struct {
        const char* name;
        Meanwhile what;
        int unterbewerb, klasse; // ours
        const char* combined;    // ours combines it with this target; none: not combined
        int theirsIn, theirClass;
        QString told;       // the start of the box; empty: none
        QStringList stored; // her entries afterwards: "sub-competition/class/combined"
    } cases[] = {
        {"the entry chosen here", Meanwhile::ChangesAndCommits, 1, 1, nullptr, 1, 1, {}, {"1/1/F"}},
        {"another class",
         Meanwhile::ChangesAndCommits,
         1,
         1,
         nullptr,
         1,
         2,
         anna +
             QString::fromUtf8(
                 " wurde inzwischen an einer anderen Station in „Luftgewehr 10“, Klasse „Damen“,") +
             otherwise,
         {"1/2/F"}},
        {"ours combined",
         Meanwhile::ChangesAndCommits,
         2,
         1,
         "Luftgewehr 10 / Männer",
         2,
         1,
         anna +
             QString::fromUtf8(
                 " wurde inzwischen an einer anderen Station in „Luftgewehr 20“, Klasse „Männer“,") +
             otherwise,
         {"2/1/F"}},
        {"ours combined with where theirs entered her",
         Meanwhile::ChangesAndCommits,
         2,
         1,
         "Luftgewehr 10 / Männer",
         1,
         2,
         anna +
             QString::fromUtf8(
                 " wurde inzwischen an einer anderen Station in „Luftgewehr 10“, Klasse „Damen“,") +
             otherwise,
         {"1/2/F"}},
        {"ours combined with where theirs entered her as chosen here",
         Meanwhile::ChangesAndCommits,
         2,
         1,
         "Luftgewehr 10 / Männer",
         1,
         1,
         {},
         {"1/1/F", "2/1/T"}},
        {"held past the time-out",
         Meanwhile::HoldsPastTimeOut,
         2,
         1,
         nullptr,
         2,
         1,
         anna + QString::fromUtf8(" wird gerade an einer anderen Station in „Luftgewehr 20“ eingetragen"),
         {}},
    };
    // The waiting side is our connection, so the short time-out is set here. It keeps the held
    // case from stalling the test run.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses participant 1. An entry left from the case before would remove its
        // sub-competition from the grid and make selectClass fail.
        conn().execute("delete from festteilnehmerklassen");
        messages.clear();
        // The dialog is prepared before the other station writes, so its grid still offers the
        // class and the conflict shows up only at the click.
        TfrmFestBewerbZuordnen d;
        d.Prepare(1, 1);
        ASSERT_TRUE(selectClass(d, c.unterbewerb, c.klasse));
        d.CheckBoxKOMBINIERT->setChecked(c.combined != nullptr);
        if (c.combined) d.ComboBoxKOMBINIERT->setCurrentIndex(d.ComboBoxKOMBINIERT->findText(c.combined));
        testsupport::OtherStation other(andereStation());
        // Set up before the click, since the click blocks in the insert while the other station
        // acts. Its row is never a combined one, which is why '2/1/F' in the results means theirs
        // and '2/1/T' ours.
        other.meanwhile(c.what,
                        {"insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, "
                         "festklassen_id, mannschaft, ist_kombiniert) values (1, :U, 1, :K, 'F', 'F')"},
                        {}, {{"U", c.theirsIn}, {"K", c.theirClass}});
        d.ButtonZUORDNEN->click();
        // The other station is finished before the table is read. In the held case nothing is
        // expected in it, neither our row nor theirs.
        other.finish();
        const QString shown = messages.texts().join("|");
        if (c.told.isEmpty())
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
        else
            EXPECT_TRUE(messages.shown().size() == 1 && shown.startsWith(c.told)) << shown.toStdString();
        // Words of the database's own error text must not reach the user; he is told about people
        // and sub-competitions instead.
        for (const char* word : {"violation", "UNIQUE", "FESTTEILNEHMER", "key"})
            EXPECT_FALSE(shown.contains(QLatin1String(word))) << shown.toStdString();
        // Each entry becomes one text such as '2/1/T' for sub-competition 2, class 1, combined.
        // Sorting by that text gives the order in which the cases list their rows.
        data::Query q(conn(),
                      "select unterbewerb_id || '/' || festklassen_id || '/' || ist_kombiniert "
                      "from festteilnehmerklassen where bewerb_id = 1 and teilnehmer_id = 1 order by 1");
        q.exec();
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString();
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(d.Ergebnis, c.told.isEmpty());
        // The grid has to match the table after failures too. Where theirs entered her in 1 and
        // ours chose 2, the stored '1/2/F' doesn't match '^2/', so the filtered list is empty and
        // sub-competition 2 must still be offered. In the first case '1/1/F' matches '^1/', so 1
        // must be gone.
        EXPECT_EQ(selectClass(d, c.unterbewerb, c.klasse),
                  stored.filter(QRegularExpression(QString("^%1/").arg(c.unterbewerb))).isEmpty())
            << "the grid offers what she is not entered in";
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_F(FestTeilnehmer, TheTargetsHaveNoMoreShotsPerSeriesAndAreNotEnteredYet) {
    // The arguments are festival, sub-competition, participant and class, so participant 1 stands
    // in Armbrust here. Its 10 shots would otherwise make it a target in both lists below.
    eintrag(1, 4, 1, 1); // already in Armbrust
    TfrmFestBewerbZuordnen d;
    d.Prepare(1, 1);
    ASSERT_TRUE(selectClass(d, 2, 1)); // 20 shots
    // Of the sub-competitions with at most 20 shots, Armbrust is already entered and Luftgewehr 20
    // is the selected one itself, which leaves the two classes of Luftgewehr 10. Sorting goes by
    // text, so Damen comes before Männer although its class number is higher.
    EXPECT_EQ(items(d.ComboBoxKOMBINIERT), (QStringList{"Luftgewehr 10 / Damen", "Luftgewehr 10 / Männer"}));
    ASSERT_TRUE(selectClass(d, 3, 1)); // 30 shots
    // Moving to another row rebuilds the list: with 30 shots as the limit, Luftgewehr 20 becomes a
    // target as well.
    EXPECT_EQ(items(d.ComboBoxKOMBINIERT),
              (QStringList{"Luftgewehr 10 / Damen", "Luftgewehr 10 / Männer", "Luftgewehr 20 / Männer"}));

    // A stale list: the selected sub-competition as target, then an entry made meanwhile.
    ASSERT_TRUE(selectClass(d, 2, 1));
    d.CheckBoxKOMBINIERT->setChecked(true);
    // An item carries its sub-competition and class as data. This one points at the selected row,
    // 2/1, which the dialog doesn't offer by itself, so the check at the click has to catch it.
    d.ComboBoxKOMBINIERT->addItem("alt", QVariantList{2, 1});
    d.ComboBoxKOMBINIERT->setCurrentIndex(d.ComboBoxKOMBINIERT->count() - 1);
    d.ButtonZUORDNEN->click();
    EXPECT_TRUE(shown("Ein Bewerb kann nicht mit sich selbet kombiniert werden!"));
    // Without the tick the next click passes the check for combining with itself and reaches the
    // one for an existing entry.
    d.CheckBoxKOMBINIERT->setChecked(false);
    // Written straight to the table, so the grid still has sub-competition 2 as its current row
    // and the dialog must look again when clicked.
    eintrag(1, 2, 1, 1);
    d.ButtonZUORDNEN->click();
    EXPECT_TRUE(shown("Der Schütze nimmt am gewählten Berwerb schon teil!"));
    // The two are the Armbrust entry from the start and the one just inserted; neither click added
    // anything.
    EXPECT_EQ(entries(1), 2);
    EXPECT_FALSE(d.Ergebnis);
}

// Adds the pane to the festival already filled and opened. InitStatus and Exit belong together:
// Exit runs before the pane is destroyed, and both happen before the base fixture takes its own
// part down.
class FestTeilnehmerFrame : public FestTeilnehmer {
protected:
    void SetUp() override {
        FestTeilnehmer::SetUp();
        frame = std::make_unique<TfrmFrameFestTeilnehmer>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // The pointer is still null when the set-up ended before the pane was made, and TearDown
        // runs even then.
        if (frame) frame->Exit();
        frame.reset();
        FestTeilnehmer::TearDown();
    }
    // Makes the participant current and shows the page with his entries. A failed ASSERT in here
    // leaves just this helper; the calling test goes on.
    void current(int t) {
        ASSERT_TRUE(DM1->TTeilnehmer.Locate("TEILNEHMER_ID", t));
        // Setting the page that is already showing changes nothing in a QTabWidget, so going by
        // way of the overview forces a page change and with it a fresh list for the current
        // participant.
        frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetUEBERSICHT);
        frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetBEWERBE);
    }
    // Huber Anna's only entry, in sub-competition 1, with a series and a badge; her row current.
    void entryWithSeriesAndBadge() {
        // The deletes have no where clause, so every pass of a loop starts from exactly one entry,
        // one series and one badge, whatever the pass before left.
        for (const char* t : {"festabzeichenteilnehmer", "festserien", "festteilnehmerklassen"})
            conn().execute(QString("delete from %1").arg(t));
        eintrag(1, 1, 1, 1);
        serie(1, 1, 1);
        abzeichen(1, 1, 1);
        current(1);
    }
    std::unique_ptr<TfrmFrameFestTeilnehmer> frame;
};

TEST_F(FestTeilnehmerFrame, RemovingACombinationTakesTheTargetAlongButNotTheOtherWay) {
    // Participant 1 has the pair that a combined assignment makes: 2 with 'T' and kombiniert 1,
    // and the plain entry in 1. Participant 2 has an entry, a series and a badge in 2 as well, to
    // show that a removal stays with its own participant.
    conn().execute(
        "insert into festteilnehmerklassen (bewerb_id, unterbewerb_id, teilnehmer_id, festklassen_id, "
        "mannschaft, ist_kombiniert, kombiniert) values (1, 2, 1, 1, 'F', 'T', 1)");
    eintrag(1, 1, 1, 1);
    eintrag(1, 2, 2, 1);
    serie(2, 1, 1);
    serie(1, 1, 1);
    serie(2, 2, 1);
    abzeichen(2, 1, 1);
    abzeichen(1, 1, 2);
    abzeichen(2, 2, 1);
    current(1);
    ASSERT_EQ(frame->QBewerbe->RecordCount(), 2);
    EXPECT_EQ(frame->QBewerbe->FieldByName("BEZEICHNUNG").AsString(), "Luftgewehr 10");
    ASSERT_TRUE(frame->QBewerbe->Locate("UNTERBEWERB_ID", 2));
    // The list resolves kombiniert to the name of the target, so the user can see which entry goes
    // with which.
    EXPECT_EQ(frame->QBewerbe->FieldByName("KOMBIBEWERB").AsString(), "Luftgewehr 10");

    // The target alone can't be removed, since the entry in 2 would go on naming it in kombiniert.
    // The box sends the user to the starting entry instead, and both rows stay.
    ASSERT_TRUE(frame->QBewerbe->Locate("UNTERBEWERB_ID", 1));
    frame->ButtonBEWERB_MINUS->click();
    EXPECT_TRUE(
        shown("Dieser Bewerb ist durch Kombinieren entstanden. Sie müssen den Ausgangsbewerb löschen"));
    EXPECT_EQ(entries(1), 2);

    ASSERT_TRUE(frame->QBewerbe->Locate("UNTERBEWERB_ID", 2));
    messages.answer(platform::Answer::No);
    frame->ButtonBEWERB_MINUS->click();
    EXPECT_EQ(entries(1), 2);
    messages.answer(platform::Answer::Yes);
    frame->ButtonBEWERB_MINUS->click();
    // Confirming on the combined entry removes both rows, and the series of both sub-competitions
    // go with them.
    EXPECT_EQ(entries(1), 0);
    EXPECT_EQ(count("select count(*) from festserien where teilnehmer_id = 1"), 0);
    // Badges are treated differently from series: the one in the combined sub-competition 2 goes,
    // the one in the target, sub-competition 1, stays.
    EXPECT_EQ(
        count("select count(*) from festabzeichenteilnehmer where teilnehmer_id = 1 and unterbewerb_id = 2"),
        0);
    EXPECT_EQ(
        count("select count(*) from festabzeichenteilnehmer where teilnehmer_id = 1 and unterbewerb_id = 1"),
        1);
    EXPECT_EQ(entries(2), 1);
    EXPECT_EQ(count("select count(*) from festserien where teilnehmer_id = 2"), 1);
    EXPECT_EQ(count("select count(*) from festabzeichenteilnehmer where teilnehmer_id = 2"), 1);
    EXPECT_EQ(frame->QBewerbe->RecordCount(), 0);
}

// A series or badge of the entry another station changed or stored while
// the question was open stays with the entry: the box names the shooter and
// what was stored, nothing is removed; the next removal removes it all.
TEST_F(FestTeilnehmerFrame, ARowOfTheEntryStoredOrChangedAtTheQuestionKeepsItAndTheNextRemovalRemovesIt) {
    const QString who = QString::fromUtf8("Huber Anna (Schützen Nr. 1) im Bewerb „Luftgewehr 10“");
    // The %1 in told is filled with the shooter and sub-competition from who, so the first text
    // begins 'eine Serie von Huber Anna'.
    const struct {
        const char* sql;
        QString told;
    } cases[] = {
        {"update festserien set r1 = 5 where teilnehmer_id = 1",
         QString::fromUtf8("eine Serie von %1 geändert")},
        {"insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, abzeichen_id, "
         "datum) "
         "values (1, 1, 1, 2, current_timestamp)",
         QString::fromUtf8("ein Abzeichen von %1 gespeichert")},
    };
    auto rows = [&](const QString& table) {
        return count(QString("select count(*) from %1 where teilnehmer_id = 1").arg(table));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        entryWithSeriesAndBadge();
        // Clicks the button, answers yes and runs the given function while the question is open.
        // The result is what was told apart from that, so an empty string means the removal went
        // through without a word.
        auto remove = [&](std::function<void()> meanwhile) {
            testsupport::AskedYes asked;
            asked.meanwhile = std::move(meanwhile);
            frame->ButtonBEWERB_MINUS->click();
            return asked.told.join('|');
        };
        EXPECT_EQ(remove([&] { andereStation()->execute(c.sql); }),
                  testsupport::storedMeanwhile(c.told.arg(who)));
        EXPECT_EQ(rows("festteilnehmerklassen"), 1);
        // After the update there are still one series and one badge, which makes 2; after the
        // insert there are one series and two badges, which makes 3. A lower sum would mean that
        // something was removed.
        EXPECT_GE(rows("festserien") + rows("festabzeichenteilnehmer"), 2);
        // With nothing happening at the question, the second attempt succeeds: what the other
        // station stored is known by now and goes too.
        EXPECT_EQ(remove({}), QString());
        EXPECT_EQ(rows("festteilnehmerklassen") + rows("festserien") + rows("festabzeichenteilnehmer"), 0);
        EXPECT_FALSE(conn().inTransaction());
    }
}

// An entry another station moved to another class since the list showed
// it, committed before the removal or held through it (the busy message)
// and committed then: the conflict's message, the entry kept with its
// series and badge and shown in its class now; the next removal removes it.
TEST_F(FestTeilnehmerFrame, AnEntryAnotherStationChangedSinceItWasShownStaysAndTheNextRemovalRemovesIt) {
    const QString who = QString::fromUtf8("Huber Anna (Schützen Nr. 1) im Bewerb „Luftgewehr 10“");
    const QString change = "update festteilnehmerklassen set festklassen_id = 2 where bewerb_id = 1 "
                           "and unterbewerb_id = 1 and teilnehmer_id = 1";
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    auto rows = [&](const QString& table) {
        return count(QString("select count(*) from %1 where teilnehmer_id = 1").arg(table));
    };
    for (const bool afterBusy : {false, true}) {
        SCOPED_TRACE(afterBusy ? "after the busy message" : "changed before");
        entryWithSeriesAndBadge();
        // The pane must have read the old class before the other station changes it; otherwise
        // there would be no difference for the removal to notice.
        ASSERT_EQ(frame->QBewerbe->FieldByName("ALTERSKLASSE").AsString(), QString::fromUtf8("Männer"));
        // The scripted answers live for one click, so every attempt brings its own single yes.
        // Questions are left out of the result, which makes an empty string mean that nothing but
        // the question was shown.
        auto remove = [&] {
            platform::ScriptedMessages msgs;
            msgs.answer(platform::Answer::Yes);
            frame->ButtonBEWERB_MINUS->click();
            QStringList told;
            for (const auto& m : msgs.shown())
                if (m.kind != platform::MessageKind::Question) told << m.text;
            return told.join('|');
        };
        if (afterBusy) {
            testsupport::OtherStation other(andereStation());
            // The update is made but not committed, so its lock on the row meets our removal.
            other.takeAndHold({change});
            QElapsedTimer waited;
            waited.start();
            EXPECT_EQ(remove(),
                      data::contentionMessage(data::Contention::Held, data::WriteKind::Delete, who));
            // The limit is the time-out plus one second, in milliseconds. It fails if the removal
            // waits for the lock a second time or tries again by itself.
            EXPECT_LE(waited.elapsed(), 1000 * (testsupport::kShortLockTimeoutSeconds + 1));
            // Our connection still reads the committed class 1 while the other station holds its
            // change to 2.
            EXPECT_EQ(count("select festklassen_id from festteilnehmerklassen"), 1);
            other.connection().commit();
        } else {
            andereStation()->execute(change);
        }
        // Expected in both passes: the busy message leaves the list at the class it showed, so the
        // removal after the commit still compares with the old one.
        EXPECT_EQ(remove(), data::contentionMessage(data::Contention::Changed, data::WriteKind::Delete, who));
        EXPECT_EQ(count("select festklassen_id from festteilnehmerklassen where teilnehmer_id = 1"), 2);
        EXPECT_EQ(rows("festserien") + rows("festabzeichenteilnehmer"), 2);
        // The conflict brings the list up to date, and that is why the same click works the next
        // time.
        EXPECT_EQ(frame->QBewerbe->FieldByName("ALTERSKLASSE").AsString(), "Damen");
        EXPECT_EQ(remove(), QString());
        EXPECT_EQ(rows("festteilnehmerklassen") + rows("festserien") + rows("festabzeichenteilnehmer"), 0);
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_F(FestTeilnehmer, ChangingTheClassKeepsSeriesBadgesAndRank) {
    eintrag(1, 1, 1, 1);
    // The rank shows how the class is changed: a row deleted and inserted anew would come back
    // without the 3.
    conn().execute("update festteilnehmerklassen set rang = 3 where teilnehmer_id = 1");
    serie(1, 1, 1);
    abzeichen(1, 1, 1);
    TfrmFestBewerbAendern d;
    d.Prepare(1, 1, 1, 1);
    // The dialog offers the classes other than the present one, so of Männer and Damen just Damen
    // is left.
    ASSERT_EQ(d.QKlassen->RecordCount(), 1);
    EXPECT_EQ(d.QKlassen->FieldByName("BEZEICHNUNG").AsString(), "Damen");
    EXPECT_TRUE(d.ButtonAENDERN->isEnabled());
    d.ButtonAENDERN->click();
    EXPECT_TRUE(d.Ergebnis);
    EXPECT_EQ(
        count("select count(*) from festteilnehmerklassen where teilnehmer_id = 1 and festklassen_id = 2 "
              "and rang = 3"),
        1);
    EXPECT_EQ(count("select count(*) from festserien where teilnehmer_id = 1"), 1);
    EXPECT_EQ(count("select count(*) from festabzeichenteilnehmer where teilnehmer_id = 1"), 1);

    TfrmFestBewerbAendern other;
    // Sub-competition 2 has Männer as its single class, so there is nothing to change to and the
    // button is off.
    other.Prepare(1, 2, 1, 1);
    EXPECT_FALSE(other.ButtonAENDERN->isEnabled());
}

TEST_F(FestTeilnehmer, ABadgeIsGivenOncePerSubCompetition) {
    eintrag(1, 1, 1, 1);
    eintrag(1, 2, 1, 1);
    abzeichen(1, 1, 1);
    // Fixed because the dialog takes the time of day from the clock; the day comes from the date
    // field.
    platform::setClockForTesting(QDateTime(QDate(2026, 6, 2), QTime(14, 30, 5)));
    TfrmFestAbzeichenZuteilen d;
    d.Prepare(1, 1);
    EXPECT_EQ(items(d.ComboBoxUNTERBEWERB), (QStringList{"Luftgewehr 10", "Luftgewehr 20"}));
    d.ComboBoxUNTERBEWERB->setCurrentIndex(0);
    // She already has Gold in Luftgewehr 10, so Silber remains there. In Luftgewehr 20 both are
    // still open, because badges are counted per sub-competition.
    EXPECT_EQ(items(d.ComboBoxABZEICHEN), QStringList{"Silber"});
    d.ComboBoxUNTERBEWERB->setCurrentIndex(1);
    EXPECT_EQ(items(d.ComboBoxABZEICHEN), (QStringList{"Gold", "Silber"}));
    d.DateEditZEITPUNKT->setDate(QDate(2026, 6, 1));
    d.ButtonZUTEILEN->click();
    // The day picked, 1 June, is joined with the clock's 14:30:05, although the clock itself
    // stands at 2 June.
    EXPECT_EQ(
        conn().selectValue("select datum from festabzeichenteilnehmer where unterbewerb_id = 2").toDateTime(),
        QDateTime(QDate(2026, 6, 1), QTime(14, 30, 5)));
    // The fixed time is taken out again so that it doesn't reach the tests that follow.
    platform::setClockForTesting({});

    TfrmFestAbzeichenZuteilen none;
    none.Prepare(1, 2); // entered nowhere
    EXPECT_FALSE(none.ButtonZUTEILEN->isEnabled());
}

// Another station gives her the same badge in the same sub-competition
// while ours waits for the key (both dialogs offered it): she has it once,
// which counts as given; held past the lock time-out, nothing is given and
// she is told to try again.
TEST_F(FestTeilnehmer, ABadgeAnotherStationGivesWhileOursWaitsIsStoredOnce) {
    using testsupport::Meanwhile;
    eintrag(1, 1, 1, 1);
    // stored counts the badges of both stations together: 1 when theirs was committed, 0 when it
    // was only held.
    const struct {
        Meanwhile what;
        QString told; // empty: given
        int stored;
    } cases[] = {
        {Meanwhile::ChangesAndCommits, {}, 1},
        {Meanwhile::HoldsPastTimeOut,
         QString::fromUtf8(
             "Huber Anna (Schützen Nr. 1) bekommt gerade an einer anderen Station das Abzeichen "
             "„Gold“ in „Luftgewehr 10“; es wurde nichts zugeteilt. Bitte versuchen Sie es gleich "
             "noch einmal."),
         0},
    };
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const auto& c : cases) {
        SCOPED_TRACE(testsupport::describe(c.what));
        conn().execute("delete from festabzeichenteilnehmer");
        messages.clear();
        TfrmFestAbzeichenZuteilen d;
        d.Prepare(1, 1);
        // Gold is badge 1, the one the other station inserts below; with another one preselected
        // the two would not collide.
        ASSERT_EQ(d.ComboBoxABZEICHEN->currentText(), "Gold");
        testsupport::OtherStation other(andereStation());
        other.meanwhile(c.what,
                        {"insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, "
                         "abzeichen_id, datum) values (1, 1, 1, 1, current_timestamp)"},
                        {});
        d.ButtonZUTEILEN->click();
        other.finish();
        EXPECT_EQ(messages.texts(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        // The dialog closes as accepted even though the row is the other station's, and is
        // rejected only when she was left without the badge.
        EXPECT_EQ(d.result(), c.told.isEmpty() ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(count("select count(*) from festabzeichenteilnehmer"), c.stored);
        EXPECT_FALSE(conn().inTransaction());
    }
}

TEST_F(FestTeilnehmer, ASaleIsNumberedPerParticipant) {
    // Participant 1 already has sales 1 to 3. Numbering over the whole festival would give
    // participant 2 a 4; per participant he starts at 1.
    for (int n = 1; n <= 3; ++n)
        conn().execute(
            "insert into serien_verkauf (bewerb_id, teilnehmer_id, serien_verkauf_id, stueck, datum, "
            "preis) values (1, 1, :N, 1, current_timestamp, 2)",
            {{"N", n}});
    platform::setClockForTesting(QDateTime(QDate(2026, 6, 2), QTime(9, 0)));
    TfrmFestSerienZuordnen d;
    d.Prepare(1, 2);
    EXPECT_EQ(d.DateEditDATUM->date(), QDate(2026, 6, 2));
    EXPECT_EQ(d.EditSTUECK->text(), "0");
    // With no sub-competition selected the click must store nothing and leave Ergebnis false.
    d.ComboBoxAUSWAHL->setCurrentIndex(-1);
    d.ButtonKAUFEN->click();
    EXPECT_FALSE(d.Ergebnis);
    EXPECT_EQ(count("select count(*) from serien_verkauf where teilnehmer_id = 2"), 0);
    d.ComboBoxAUSWAHL->setCurrentIndex(d.ComboBoxAUSWAHL->findText("Armbrust"));
    d.EditSTUECK->setText("3");
    // The price is typed with a decimal comma and has to arrive as 4.5.
    d.EditPREIS->setText("4,5");
    d.ButtonKAUFEN->click();
    EXPECT_TRUE(d.Ergebnis);
    EXPECT_EQ(count("select count(*) from serien_verkauf where teilnehmer_id = 2 and serien_verkauf_id = 1 "
                    "and unterbewerb_id = 4 and stueck = 3 and preis = 4.5"),
              1);
    // A sale keeps the day alone: the clock says 9:00, but midnight is stored.
    EXPECT_EQ(conn().selectValue("select datum from serien_verkauf where teilnehmer_id = 2").toDateTime(),
              QDateTime(QDate(2026, 6, 2), QTime(0, 0)));
    platform::setClockForTesting({});
}

// Built on the plain fixture because the larger one creates four sub-competitions in its set-up.
TEST_F(FestivalDb, WithoutSubCompetitionNoSeriesCanBeSold) {
    fest(1);
    teilnehmer(1, 1);
    oeffne(1);
    TfrmFestSerienZuordnen d;
    d.Prepare(1, 1);
    EXPECT_FALSE(d.ButtonKAUFEN->isEnabled());
}

// Each delete button of the lists asks first and deletes the current row,
// also one whose time another tool stored finer than a millisecond.
TEST_F(FestTeilnehmerFrame, DeletingASaleOrABadgeAsksFirstAndDeletesItsRow) {
    // The times end in .1234 seconds on purpose. A QDateTime holds milliseconds, so the value read
    // back is .123, and a delete that looked for its row by that time would find none.
    const struct {
        const char* table;
        const char* insert;
        // Pointers to members let one loop body work the page and button of each list.
        QWidget* TfrmFrameFestTeilnehmer::*page;
        QPushButton* TfrmFrameFestTeilnehmer::*button;
        const char* question;
    } cases[] = {
        {"serien_verkauf",
         "insert into serien_verkauf (bewerb_id, teilnehmer_id, serien_verkauf_id, stueck, datum, preis) "
         "values (1, 1, 1, 1, timestamp '2026-05-01 10:00:00.1234', 2)",
         &TfrmFrameFestTeilnehmer::TabSheetSERIEN, &TfrmFrameFestTeilnehmer::ButtonSERIEN_MINUS,
         "Möchten sie den Serienverkauf löschen?"},
        {"munition_verkauf",
         "insert into munition_verkauf (bewerb_id, teilnehmer_id, munitions_id, munition_verkauf_id, stueck, "
         "datum, preis) values (1, 1, 1, 1, 1, timestamp '2026-05-01 10:00:00.1234', 2)",
         &TfrmFrameFestTeilnehmer::TabSheetMUNITION, &TfrmFrameFestTeilnehmer::ButtonMUNITION_MINUS,
         "Möchten sie den Munitionsverkauf löschen?"},
        {"festabzeichenteilnehmer",
         "insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, abzeichen_id, "
         "datum) values (1, 1, 1, 1, timestamp '2026-05-01 10:00:00.1234')",
         &TfrmFrameFestTeilnehmer::TabSheetABZEICHEN, &TfrmFrameFestTeilnehmer::ButtonABZEICHEN_MINUS,
         "Möchten sie das zugeordnete Abzeichen löschen?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        conn().execute(c.insert);
        const QString rows = QStringLiteral("select count(*) from %1").arg(c.table);
        ASSERT_TRUE(DM1->TTeilnehmer.Locate("TEILNEHMER_ID", 1));
        // The row was inserted behind the pane's back, so the change of page is needed to get it
        // into the list and make it current.
        frame->PageControlSTAMMDATEN->setCurrentWidget(frame->TabSheetUEBERSICHT);
        frame->PageControlSTAMMDATEN->setCurrentWidget((*frame).*c.page);
        messages.answer(platform::Answer::No);
        ((*frame).*c.button)->click();
        EXPECT_EQ(count(rows), 1);
        // Stops the test when no box appeared, because last() must not be called on an empty list.
        ASSERT_FALSE(messages.shown().isEmpty());
        EXPECT_EQ(messages.shown().last().text, c.question);
        messages.answer(platform::Answer::Yes);
        ((*frame).*c.button)->click();
        EXPECT_EQ(count(rows), 0);
        // The question comes again on the second click; the earlier no isn't remembered.
        EXPECT_EQ(messages.shown().last().text, c.question);
    }
}

TEST_F(FestTeilnehmerFrame, APickedShooterBringsHisClubOnlyWhenTheParticipantHasNone) {
    conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, verein_id, status, geb_datum) "
                   "values (20, 'Zangl', 'Carl', 2, 'A', '1980-01-01')");
    // Arranged before the click, since the modal dialog keeps the call from returning until it is
    // closed.
    whenModal<TfrmSchuetzeWaehlen>([](TfrmSchuetzeWaehlen* d) {
        d->EditZUNAME->setText("Zangl");
        d->ButtonOK->click();
    });
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& t = DM1->TTeilnehmer;
    ASSERT_EQ(t.State(), data::DatasetState::Insert);
    EXPECT_EQ(frame->PageControlSTAMMDATEN->currentWidget(), frame->TabSheetDETAIL);
    EXPECT_EQ(t.FieldByName("SCHUETZEN_ID").AsInteger(), 20);
    // A new participant has no club yet, so the shooter's club 2 is taken over.
    EXPECT_EQ(t.FieldByName("VEREIN_ID").AsInteger(), 2);
    EXPECT_TRUE(frame->ToolButtonSCHUETZE_WAEHLEN->isEnabled());
    EXPECT_FALSE(frame->ToolButtonSUCHEN->isEnabled());
    // The unfinished insert is dropped before the cursor moves, so no half-filled participant gets
    // stored.
    t.Cancel();

    ASSERT_TRUE(t.Locate("TEILNEHMER_ID", 1));
    frame->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    whenModal<TfrmSchuetzeWaehlen>([](TfrmSchuetzeWaehlen* d) {
        d->EditZUNAME->setText("Zangl");
        d->ButtonOK->click();
    });
    frame->ToolButtonSCHUETZE_WAEHLEN->click();
    EXPECT_EQ(t.FieldByName("SCHUETZEN_ID").AsInteger(), 20);
    // Participant 1 already belongs to club 1 and keeps it; picking Zangl changes just the
    // shooter.
    EXPECT_EQ(t.FieldByName("VEREIN_ID").AsInteger(), 1);
    t.Cancel();
}

// Starts from the plain fixture, which has no participant, so there is first nobody for the lists
// to belong to.
TEST_F(FestivalDb, TheListButtonsFollowTheCurrentParticipant) {
    fest(1);
    oeffne(1);
    TfrmFrameFestTeilnehmer frame;
    frame.InitStatus(nullptr);
    frame.PageControlSTAMMDATEN->setCurrentWidget(frame.TabSheetBEWERBE);
    EXPECT_FALSE(frame.ButtonBEWERB_PLUS->isEnabled());
    EXPECT_FALSE(frame.ButtonSERIEN_MINUS->isEnabled());
    // The pane is left before it is set up a second time, so the buttons are worked out afresh for
    // the new participant.
    frame.Exit();
    teilnehmer(1, 1);
    DM1->TTeilnehmer.Refresh();
    frame.InitStatus(nullptr);
    frame.PageControlSTAMMDATEN->setCurrentWidget(frame.TabSheetMUNITION);
    // The participant has no entries, sales or badges, yet the minus buttons are on as well: they
    // depend on there being a participant, not on rows in their lists. This holds for pages that
    // aren't showing, too.
    for (QPushButton* b : {frame.ButtonBEWERB_PLUS, frame.ButtonKLASSE, frame.ButtonABZEICHEN_MINUS,
                           frame.ButtonSERIEN_PLUS, frame.ButtonMUNITION_MINUS})
        EXPECT_TRUE(b->isEnabled());
    frame.Exit();
}

} // namespace
