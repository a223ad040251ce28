// The competition import from a Torlind database: the list, the kinds, the
// mapping of the tables that matter, members by the change-date rule, and
// files that are refused, each leaving the database as it was.
#include "OtherStation.h"
#include "TorlindFixture.h"

#include "core/datamodule/db_config.h"
#include "exchange/BewerbExport.h"
#include "exchange/BewerbImport.h"
#include "exchange/Torlind_Bewerbe_Import.h"
#include "platform/Clock.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>

// Drives the import dialog against a Torlind file and reads the outcome back with SQL from the
// station's own database. A test fills Torlind through the fixture's helpers and tl(), calls
// open() to load the list, then importRows() to select rows and press the import button; conn(),
// lastLine() and the recorded boxes show what came of it. Row numbers count in the list as it
// stands at that moment, and an imported competition leaves it, so a second import of row 0 takes
// the next one.
class TorlindBewerbe : public TorlindDb {
protected:
    // No box may block a test: every one is recorded.
    platform::ScriptedMessages quiet;
    // An empty path stands for the fixture's own Torlind file. Opening goes through the edit field
    // and the button handler, so a file that is refused still yields a dialog, only with an empty
    // list.
    std::unique_ptr<TfrmTorlind_Bewerbe_Import> open(const QString& path = {}) {
        auto d = std::make_unique<TfrmTorlind_Bewerbe_Import>();
        d->EditDATENBANK->setText(path.isEmpty() ? torlindDb->file() : path);
        d->ButtonOPENClick();
        return d;
    }
    QStringList listed(TfrmTorlind_Bewerbe_Import& d) {
        QStringList out;
        for (const auto& b : d.Liste())
            out << QString::number(b.nr);
        return out;
    }
    // The old selection is cleared first, since Select only adds to it. An empty list of rows
    // therefore presses the button with nothing selected, which is a case of its own below.
    void importRows(TfrmTorlind_Bewerbe_Import& d, const QList<int>& rows) {
        d.DBGridBEWERBE->clearSelection();
        for (int r : rows)
            d.DBGridBEWERBE->selectionModel()->select(d.DBGridBEWERBE->model()->index(r, 0),
                                                      QItemSelectionModel::Select |
                                                          QItemSelectionModel::Rows);
        d.ButtonIMPORTClick();
    }
    // Status lines start with the time, as in "10:00:00 : ", which is 8 + 3 = 11 characters;
    // mid(11) leaves the bare text. The list must hold at least one line, as item() gives null for
    // row -1.
    QString lastLine(TfrmTorlind_Bewerbe_Import& d) {
        return d.ListBoxSTATUS->item(d.ListBoxSTATUS->count() - 1)->text().mid(11);
    }
    // The first value of the result as an int, so a fraction has to be scaled in the SQL before it
    // gets here.
    int n(const QString& sql, const QVariantMap& p = {}) { return conn().selectValue(sql, p).toInt(); }
};

TEST_F(TorlindBewerbe, ListsTheSupportedKindsAndDropsImportedOnes) {
    // Five kinds go in and the list is to offer three: 11, 13 and 14 stay, while kinds 2 and 13
    // (competitions 12 and 15) are left out.
    for (const auto& [nr, art] : QList<QPair<int, int>>{{11, 1}, {12, 2}, {13, 6}, {14, 10}, {15, 13}})
        tbewerb(nr, art);
    tklasse(11);
    tteilnehmer(11, 1, "Maier", "Sepp", QDate(1960, 2, 3));
    platform::ScriptedMessages msgs;
    auto d = open();
    ASSERT_EQ(listed(*d), (QStringList{"11", "13", "14"}));
    EXPECT_EQ(d->DBGridBEWERBE->item(0, 1)->text(), "01.05.2021");
    // Row 0 is competition 11, the one given a class and a participant above.
    importRows(*d, {0});
    EXPECT_EQ(msgs.texts(), QStringList{});
    EXPECT_EQ(lastLine(*d), "1 Bewerbe importiert ...");
    EXPECT_EQ(listed(*d), (QStringList{"13", "14"}));
    EXPECT_EQ(
        rows(conn(),
             "select b.bezeichnung, k.wettbewerbs_nr from konvert_bewerb k join bewerb b on b.bewerb_id = "
             "k.bewerb_id"),
        QStringList{"Torlind 11|11"});
    EXPECT_EQ(rows(conn(),
                   "select teilnehmer_id, schuetzen_nr, turnierklassen_id, standard_ersatz from teilnehmer"),
              QStringList{"1|1|1|S"});
    EXPECT_EQ(rows(conn(), "select zuname, status, anrede_id from schuetzen"), QStringList{"Maier|F|1"})
        << "Herr";
    EXPECT_TRUE(d->ListBoxSTATUS->item(0)->text().contains(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d : ")));
}

namespace {
// Boxes answered as ScriptedMessages does, noting at each whether the
// station's transaction was still open (and its locks held) behind it.
struct HeldAtTheBox : platform::ScriptedMessages {
    // One entry for each box, in the order shown; false means that no transaction was open while
    // the user was reading.
    QList<bool> held;
    platform::Answer show(platform::MessageKind kind, const QString& text, const QString& caption,
                          bool withCancel) override {
        // Noted before the base class answers, so it is the state at the moment the box appears.
        held << DM1->IBODatabase.inTransaction();
        return ScriptedMessages::show(kind, text, caption, withCancel);
    }
};
} // namespace

TEST_F(TorlindBewerbe, AlreadyConvertedNothingSelectedAndAClashThatUndoesAll) {
    tbewerb(21, 1);
    tbewerb(22, 1);
    auto d = open();
    // Importing with no selection is no error: the handler runs through, reports a count of 0 and
    // writes nothing.
    importRows(*d, {});
    EXPECT_EQ(lastLine(*d), "0 Bewerbe importiert ...");
    EXPECT_EQ(n("select count(*) from bewerb"), 0);
    // 21 was converted by another workstation after the list was filled.
    conn().execute("insert into konvert_bewerb (bewerb_id, wettbewerbs_nr) values (99, 21)");
    HeldAtTheBox msgs;
    // Row 0 is 21 and row 1 is 22. A competition already converted is passed over with a box and
    // the run goes on, unlike the key clash further down, which undoes the whole selection.
    importRows(*d, {0, 1});
    EXPECT_EQ(msgs.texts(), QStringList{"Bewerb wurde bereits importiert ..."});
    EXPECT_EQ(msgs.held, QList<bool>{false}) << "the box came while the import held its rows";
    EXPECT_EQ(lastLine(*d), "1 Bewerbe importiert ...");
    EXPECT_EQ(rows(conn(), "select bezeichnung from bewerb"), QStringList{"Torlind 22"});

    // A key clash in the second competition: neither stays.
    tbewerb(23, 1);
    tbewerb(24, 1);
    // The same class twice in Torlind gives the same key twice here. The clash sits in 24, so 23
    // has already been worked through when it strikes.
    tklasse(24);
    tklasse(24);
    // The new competitions were written straight into Torlind, so the dialog has to read its list
    // again. 21 and 22 are gone from it because both now stand in konvert_bewerb.
    d->RefreshBewerbe();
    ASSERT_EQ(listed(*d), (QStringList{"23", "24"}));
    msgs.clear();
    importRows(*d, {0, 1});
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, platform::MessageKind::Error);
    // Only 22 from the earlier run is left. The 2 in konvert_bewerb are the row put in by hand for
    // 21 and the one for 22; a 3 would mean that 23 had survived the rollback.
    EXPECT_EQ(n("select count(*) from bewerb"), 1);
    EXPECT_EQ(n("select count(*) from konvert_bewerb"), 2);
    // The failure must leave the dialog usable: button enabled again and progress back at 0.
    EXPECT_TRUE(d->ButtonIMPORT->isEnabled());
    EXPECT_EQ(d->ProgressBar->value(), 0);
}

TEST_F(TorlindBewerbe, AKindNoLongerOfferedIsNotTaken) {
    conn().execute("update bew_art set aktiv = 'N' where bew_art_id = 12");
    tbewerb(31, 12);
    // Created before open(), so a box raised while the list is loading would be counted as well.
    HeldAtTheBox msgs;
    auto d = open();
    importRows(*d, {0});
    EXPECT_EQ(msgs.texts(), QStringList{"Diese Bewerbsart wird nicht mehr unterstützt!\r\r< Vorderlader >"});
    EXPECT_EQ(msgs.held, QList<bool>{false}) << "the box came while the import held its rows";
    EXPECT_EQ(lastLine(*d), "0 Bewerbe importiert ...");
    EXPECT_EQ(n("select count(*) from bewerb"), 0);
    EXPECT_EQ(n("select count(*) from konvert_bewerb"), 0);
}

TEST_F(TorlindBewerbe, HonourShotsGoToTheFirstThreeTargets) {
    tbewerb(41, 1);
    // Three cases in one row: 123 is a real value, -1 stands for no shot, and 0 is a shot that
    // must be kept. Columns not named stay null and may not produce a shot either.
    tl().execute("insert into ehren (wettbewerbs_nr, teilnehmer_nr, r1, g1, b2) values (41, 1, 123, -1, 0)");
    auto d = open();
    importRows(*d, {0});
    ASSERT_EQ(quiet.texts(), QStringList{});
    const int id = n("select bewerb_id from bewerb");
    // The letter picks the target and the digit the shot: r1 = 123 becomes 1|1|123 and b2 = 0
    // becomes 3|2|0. g1 = -1 leaves no row.
    EXPECT_EQ(rows(conn(), "select ehrenbewerb_id, schuss_nr, t from ehrenschuss where bewerb_id = :B",
                   {{"B", id}}),
              (QStringList{"1|1|123", "3|2|0"}));
    // All three targets are created, even the one without a stored shot.
    EXPECT_EQ(n("select count(*) from ehrenbewerb where bewerb_id = :B", {{"B", id}}), 3);
    // Scaled by 100 because n() returns an int: a factor of 2.75 arrives as 275, where the plain
    // value would lose its fraction.
    EXPECT_EQ(n("select faktor_pistole * 100 from ehrenbewerb where bewerb_id = :B and ehrenbewerb_id = 1",
                {{"B", id}}),
              275);
}

TEST_F(TorlindBewerbe, AFestivalGetsThePlaceholderClassAndTeilersFromPositions) {
    tbewerb(51, 10);
    tteilnehmer(51, 1, "Fest", "Franz", QDate(1950, 1, 1), 0);
    // The participant was created with class number 0; null is the state in which Torlind names no
    // class at all.
    tl().execute("update teilnehm set klassen_nr = null");
    tl().execute(
        "insert into u_bewerb (wettbewerbs_nr, unterbewerbs_nr, bezeichnung) values (51, 1, 'Glück')");
    // The expected t1 is the distance of the shot from the centre: x1 = 3 and y1 = 4 give the root
    // of 9 + 16, which is 5. The ring value 9 in r1 has no part in it.
    tl().execute(
        "insert into serien (wettbewerbs_nr, teilnehmer_nr, unterbewerbs_nr, serien_nr, r1, x1, y1) values "
        "(51, 1, 1, 1, 9, 3, 4)");
    auto d = open();
    importRows(*d, {0});
    EXPECT_EQ(
        rows(conn(),
             "select tk.turnierklassen_id, tk.schuss, tk.disziplin, k.bezeichnung from turnierklassen tk "
             "join klassen k on k.klassen_id = tk.klassen_id"),
        QStringList{"1|10|DUMMY|Allgemeine Klasse"});
    EXPECT_EQ(rows(conn(), "select serien_id, t1 from festserien"), QStringList{"1|5"});
    EXPECT_EQ(rows(conn(), "select bezeichnung from unterbewerb"), QStringList{"Glück"});
}

// Torlind keeps a participant's festival entries and team memberships
// without a key: one held twice, or in two classes (two teams) of one
// sub-competition, is stored once.
TEST_F(TorlindBewerbe, AFestivalEntryTorlindHoldsTwiceIsStoredOnce) {
    tbewerb(52, 10);
    tteilnehmer(52, 1, "Fest", "Franz", QDate(1950, 1, 1), 0);
    // The two rows differ only in mannschaft. The single row stored has to carry T, so the team
    // mark is not lost along with the duplicate.
    for (const char* mannschaft : {"F", "T"})
        tl().execute("insert into festteka (wettbewerbs_nr, unterbewerbs_nr, teilnehmer_nr, klassen_nr, mannschaft, "
                     "ist_kombiniert) values (52, 1, 1, 1, :M, 'F')",
                     {{"M", mannschaft}});
    // Here the class differs. The check below groups by sub-competition and participant alone, so
    // it asks for one row but leaves open which class is kept.
    for (int klasse : {1, 2})
        tl().execute("insert into festteka (wettbewerbs_nr, unterbewerbs_nr, teilnehmer_nr, klassen_nr, mannschaft, "
                     "ist_kombiniert) values (52, 2, 1, :K, 'F', 'F')",
                     {{"K", klasse}});
    // Covers both forms at once: team 1 twice is a plain duplicate, team 2 is a second membership
    // in the same sub-competition. One row may remain of the three.
    for (int team : {1, 1, 2})
        tl().execute("insert into festmtei (wettbewerbs_nr, unterbewerbs_nr, mannschafts_nr, teilnehmer_nr) "
                     "values (52, 1, :M, 1)",
                     {{"M", team}});
    auto d = open();
    importRows(*d, {0});
    EXPECT_EQ(
        rows(conn(),
             "select unterbewerb_id, teilnehmer_id, festklassen_id, mannschaft from festteilnehmerklassen "
             "where unterbewerb_id = 1"),
        QStringList{"1|1|1|T"});
    EXPECT_EQ(rows(conn(),
                   "select unterbewerb_id, teilnehmer_id, count(*) from festteilnehmerklassen group by 1, 2"),
              (QStringList{"1|1|1", "2|1|1"}));
    EXPECT_EQ(
        rows(conn(),
             "select unterbewerb_id, teilnehmer_id, count(*) from festmannschaftteilnehmer group by 1, 2"),
        QStringList{"1|1|1"});
}

// Torlind keeps the badges given without a key: one given twice to a
// participant in a sub-competition is given once, at the date read last.
TEST_F(TorlindBewerbe, ABadgeTorlindGaveTwiceIsGivenOnce) {
    tbewerb(53, 10);
    tteilnehmer(53, 1, "Fest", "Franz", QDate(1950, 1, 1), 0);
    tl().execute("insert into abzeichen (abzeichen_nr, bezeichnung) values (4, 'Gold')");
    // The days are written in the order 1, 2 and the row kept must show day 2, which proves that
    // the later one replaces the earlier instead of being dropped.
    for (int day : {1, 2})
        tl().execute(
            "insert into abzeichzu (wettbewerbs_nr, unterbewerbs_nr, teilnehmer_nr, abzeichen_nr, datum) "
            "values (53, 1, 1, 4, :D)",
            {{"D", QDateTime(QDate(2021, 5, day), QTime(10, 0))}});
    auto d = open();
    importRows(*d, {0});
    EXPECT_EQ(lastLine(*d), "1 Bewerbe importiert ...");
    EXPECT_EQ(rows(conn(), "select unterbewerb_id, teilnehmer_id, abzeichen_id, extract(day from datum) from "
                           "festabzeichenteilnehmer"),
              QStringList{"1|1|4|2"});
}

TEST_F(TorlindBewerbe, AThreePositionCompetitionTakesTorlindsRounds) {
    tbewerb(61, 7);
    tklasse(61);
    tteilnehmer(61, 1, "Drei", "Stellung", QDate(1990, 1, 1));
    // Each round gets a name, a participant and a sum of its own, 90 + u, so 91, 92 and 93. Rounds
    // mixed up in the import would show as a sum beside the wrong number.
    for (int u = 1; u <= 3; ++u) {
        tl().execute(
            "insert into rndbewer (wettbewerbs_nr, unterbewerbs_nr, bezeichnung) values (61, :U, :B)",
            {{"U", u}, {"B", QString("Stellung %1").arg(u)}});
        tl().execute(
            "insert into rndmtei (wettbewerbs_nr, unterbewerbs_nr, teilnehmer_nr) values (61, :U, 1)",
            {{"U", u}});
        tl().execute("insert into durchg2 (wettbewerbs_nr, unterbewerbs_nr, teilnehmer_nr, summe60) values "
                     "(61, :U, 1, :S)",
                     {{"U", u}, {"S", 90 + u}});
    }
    platform::ScriptedMessages msgs;
    auto d = open();
    importRows(*d, {0});
    ASSERT_EQ(msgs.texts(), QStringList{});
    EXPECT_EQ(rows(conn(), "select unterbewerb_id, bezeichnung from unterbewerb"),
              (QStringList{"1|Stellung 1", "2|Stellung 2", "3|Stellung 3"}));
    EXPECT_EQ(n("select count(*) from rndmtei"), 3);
    EXPECT_EQ(rows(conn(), "select unterbewerb_id, summe60 from durchgang2"),
              (QStringList{"1|91", "2|92", "3|93"}));
}

TEST_F(TorlindBewerbe, MembersByTheChangeDateRule) {
    row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "Ortsverein"}});
    row("ORTE", {{"ORTE_ID", 1}, {"PLZ", "11111"}, {"BEZEICHNUNG", "Altdorf"}});
    // Puts the one local member back to a known state, with the given change date. The birth date
    // differs from Torlind's on purpose: the counts of 1 below show that he is still found and not
    // added a second time.
    auto huber = [&](const QDate& aen) {
        conn().execute("delete from schuetzen");
        row("SCHUETZEN", {{"SCHUETZEN_ID", 1},
                          {"ZUNAME", "Huber"},
                          {"VORNAME", "Anna"},
                          {"VEREIN_ID", 1},
                          {"STATUS", "A"},
                          {"ORTE_ID", 1},
                          {"GEB_DATUM", QDateTime(QDate(1980, 5, 5), QTime())},
                          {"AEN_DATUM", QDateTime(aen, QTime(12, 0))},
                          {"STRASSE", "Alte Gasse"}});
        // The rows were replaced by SQL behind the back of TSchuetzen, so it has to reload before
        // the import uses it.
        DM1->TSchuetzen.Refresh();
    };
    tbewerb(71, 1, QDate(2021, 5, 1));
    tbewerb(72, 1, QDate(2021, 5, 1));
    for (int nr : {71, 72}) {
        tklasse(nr);
        tteilnehmer(nr, 1, "Huber", "Anna", QDate(1975, 1, 1));
    }
    tl().execute("update teilnehm set strasse = 'Neue Gasse'");
    auto d = open();
    // The competition starts on 1 May 2021. A change on 1 April is older, so Torlind's data win;
    // the one on 1 June further down is newer, so the local street stays.
    huber(QDate(2021, 4, 1));
    importRows(*d, {0});
    EXPECT_EQ(rows(conn(), "select count(*), max(strasse), max(orte_id), max(anrede_id) from schuetzen"),
              QStringList{"1|Neue Gasse|1|1"})
        << "changed before the start: overwritten, place kept, no salutation is Herr";
    huber(QDate(2021, 6, 1));
    // Row 0 is now 72, as 71 left the list with the first import.
    importRows(*d, {0});
    EXPECT_EQ(rows(conn(), "select count(*), max(strasse) from schuetzen"), QStringList{"1|Alte Gasse"});
    // Both participants point to member 1, so a member whose data are kept is still linked to his
    // participant.
    EXPECT_EQ(n("select count(*) from teilnehmer where schuetzen_id = 1"), 2);
}

// Another station writes the member a participant of the competition
// stands for, once the participants' step shows: the import ends with the
// member as Torlind has him; a member held past the lock time-out stops it
// with the German message alone, nothing of it written, and a rerun
// finishes.
TEST_F(TorlindBewerbe, AnotherStationsWriteOfAParticipantsMemberDuringTheImport) {
    using testsupport::Meanwhile;
    row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "Ortsverein"}});
    for (int nr : {81, 82, 83}) {
        tbewerb(nr, 1, QDate(2021, 5, 1));
        tklasse(nr);
        tteilnehmer(nr, 1, "Huber", "Anna", QDate(1975, 1, 1));
    }
    tl().execute("update teilnehm set strasse = 'Neue Gasse'");
    // Keeps the pass that waits for a held lock short.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    auto d = open();
    // The count in the last column catches a second member created beside the first, so one line
    // tells id, street and number of members.
    const QString member = "select s.schuetzen_id, s.strasse, (select count(*) from schuetzen) from schuetzen s";
    int imported = 0;
    // Each pass uses up one competition from the top of the list, so there must be at least as
    // many set up above as there are values in kEveryMeanwhile.
    for (const Meanwhile what : testsupport::kEveryMeanwhile) {
        SCOPED_TRACE(testsupport::describe(what));
        // The pass before has changed the member, so each one starts again from the old street and
        // a change date before the competition.
        conn().execute("delete from schuetzen");
        row("SCHUETZEN", {{"SCHUETZEN_ID", 1},
                          {"ZUNAME", "Huber"},
                          {"VORNAME", "Anna"},
                          {"VEREIN_ID", 1},
                          {"STATUS", "A"},
                          {"GEB_DATUM", QDateTime(QDate(1975, 1, 1), QTime())},
                          {"AEN_DATUM", QDateTime(QDate(2021, 4, 1), QTime(12, 0))},
                          {"STRASSE", "Alte Gasse"}});
        DM1->TSchuetzen.Refresh();
        testsupport::OtherStation other(andereStation());
        bool taken = false;
        // The signal is delivered directly, inside the import's own call that adds the status
        // line. The other station therefore acts in the middle of the import, at a fixed point and
        // without a second thread in the test.
        auto connection = QObject::connect(
            d->ListBoxSTATUS->model(), &QAbstractItemModel::rowsInserted, d.get(),
            [&, list = d->ListBoxSTATUS](const QModelIndex&, int first) {
                // endsWith, because the line begins with the time. taken lets the other station
                // act once only, even if the line should come again.
                if (taken || !list->item(first)->text().endsWith("Importiere Teilnehmer ...")) return;
                taken = true;
                other.meanwhile(what, {"update schuetzen set strasse = 'Woanders' where schuetzen_id = 1"},
                                {"delete from schuetzen where schuetzen_id = 1"});
            });
        platform::ScriptedMessages msgs;
        importRows(*d, {0});
        // The handler refers to other, taken and what, which end with this pass, while the dialog
        // lives on. Without this, the rerun and the next pass would call it again.
        QObject::disconnect(connection);
        other.finish();
        // Guards against a hollow success: if the wording of the status line changed, the other
        // station would never act and the checks below would still hold.
        ASSERT_TRUE(taken);
        if (what == Meanwhile::HoldsPastTimeOut) {
            EXPECT_EQ(msgs.texts(), QStringList{"Die Daten von Huber Anna werden gerade an einer anderen Station "
                                                "geändert; es wurde nichts geändert. Bitte versuchen Sie es "
                                                "gleich noch einmal."});
            // imported has not been raised yet in this pass, so the count must be that of the
            // passes before.
            EXPECT_EQ(n("select count(*) from bewerb"), imported) << "nothing of the import is stored";
            EXPECT_EQ(rows(conn(), member), QStringList{"1|Alte Gasse|1"});
            // Cleared so that the check for no boxes after this block judges the rerun alone. The
            // competition that failed is still at row 0.
            msgs.clear();
            importRows(*d, {0});
        }
        EXPECT_TRUE(msgs.texts().isEmpty()) << msgs.texts().join('|').toStdString();
        EXPECT_EQ(lastLine(*d), "1 Bewerbe importiert ...");
        EXPECT_EQ(n("select count(*) from bewerb"), ++imported);
        EXPECT_EQ(rows(conn(), member), QStringList{"1|Neue Gasse|1"});
    }
}

TEST_F(TorlindBewerbe, DamagedFilesAreRefused) {
    tbewerb(81, 1);
    const int before = n("select count(*) from bewerb");
    struct Case {
        const char* name;
        std::function<QString()> make;
        QString message;
    };
    const QString refusal = "Die Datei ist keine gültige Torlind-Datenbank: ";
    // The files are made inside the loop, one before each attempt, not here. The last two cases
    // damage the same Torlind file in turn, so EHREN is still missing in the last one, and the
    // order of the cases matters.
    const QList<Case> cases{
        {"random bytes",
         [&] {
             const QString f = dir.filePath("zufall.gdb");
             // The file is closed, and so written out in full, when the lambda returns and before
             // the dialog opens it.
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             QByteArray b(50000, '\0');
             for (int i = 0; i < b.size(); ++i)
                 b[i] = char((i * 131) % 256);
             file.write(b);
             return f;
         },
         refusal},
        {"a text file",
         [&] {
             const QString f = dir.filePath("text.gdb");
             QFile file(f);
             file.open(QIODevice::WriteOnly);
             file.write("kein Torlind\n");
             return f;
         },
         refusal},
        {"no EHREN",
         [&] {
             tl().execute("drop table ehren");
             return torlindDb->file();
         },
         refusal + "EHREN"},
        {"TEILNEHM without KLASSEN_NR",
         [&] {
             tl().execute("alter table teilnehm drop klassen_nr");
             return torlindDb->file();
         },
         refusal + "TEILNEHM.KLASSEN_NR"},
    };
    for (const Case& c : cases) {
        const QString f = c.make();
        platform::ScriptedMessages msgs;
        auto d = open(f);
        ASSERT_EQ(msgs.texts().size(), 1) << c.name;
        // Only the start is compared, since the first two cases leave open what follows the
        // general refusal.
        EXPECT_TRUE(msgs.texts()[0].startsWith(c.message)) << c.name << ": " << msgs.texts()[0].toStdString();
        EXPECT_TRUE(d->Liste().isEmpty()) << c.name;
        EXPECT_FALSE(d->ButtonIMPORT->isEnabled()) << c.name;
        EXPECT_EQ(n("select count(*) from bewerb"), before) << c.name;
    }
}

TEST_F(TorlindBewerbe, ANullWhereOursNeedsAValueRollsBackAndALongTextIsCut) {
    tbewerb(91, 1);
    tklasse(91);
    tteilnehmer(91, 1, "Lang", "Text", QDate(1970, 1, 1));
    tl().execute("update turnier set disziplin = null, band = null");
    // lpad fills the empty text up to 60 times z. This plays no part in the first import, which
    // fails; the second one has to cut it to 20.
    tl().execute("update teilnehm set zuname = lpad('', 60, 'z')");
    tl().execute("update turnier set schuss = null");
    platform::ScriptedMessages msgs;
    auto d = open();
    importRows(*d, {0});
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, platform::MessageKind::Error);
    EXPECT_EQ(n("select count(*) from bewerb"), 0);
    // The member is undone together with the competition, so no half of an import stays behind.
    EXPECT_EQ(n("select count(*) from schuetzen"), 0);

    // With the values filled in, the same dialog can try again: the rollback left the competition
    // in its list.
    tl().execute("update turnier set schuss = 40, disziplin = 'LG', band = 1");
    msgs.clear();
    importRows(*d, {0});
    EXPECT_EQ(msgs.texts(), QStringList{});
    EXPECT_EQ(rows(conn(), "select char_length(zuname) from schuetzen"), QStringList{"20"});
}

// Each installation's Torlind competition is a competition of that
// installation: the transfer file of one, imported into the other, is a
// second competition there, not an update of the local one.
TEST_F(TorlindBewerbe, TwoInstallationsKeepTheirTorlindCompetitionsApart) {
    tbewerb(1, 1, QDate(2021, 5, 1), "Torlind A");
    tbewerb(2, 1, QDate(2021, 5, 1), "Torlind B");
    for (int nr : {1, 2}) {
        tklasse(nr);
        tteilnehmer(nr, 1, "Maier", "Sepp", QDate(1960, 2, 3));
    }
    // What identifies a competition across installations: the expected rows show the time of the
    // import, the computer name and a number beside the title.
    auto identity = [&] {
        return rows(conn(), "select bezeichnung, land_orig, bezirk_orig, bewerb_orig from bewerb");
    };
    // Installation A takes Torlind A and exports it.
    platform::setComputerNameForTesting("PC-A");
    platform::setClockForTesting(QDateTime(QDate(2024, 3, 1), QTime(10, 0)));
    // The dialog is a temporary and is gone at the end of the statement, so none is still attached
    // when DM1 changes to the other database.
    importRows(*open(), {0});
    ASSERT_EQ(identity(), QStringList{"Torlind A|01.03.2024 10:00:00|PC-A|1"});
    const QString transfer = dir.filePath("a.FDB");
    ASSERT_EQ(bewerbexport::CopyTemplate(templateFile, transfer), "");
    {
        // The inner block ends the connection to the transfer file before the import further down
        // reads it.
        auto target = openFile(transfer);
        bewerbexport::ExportTables(conn(), *target, n("select bewerb_id from bewerb"), [](const QString&) {});
    }
    // Installation B, a database of its own, takes Torlind B, then A's file.
    const QString b = dir.filePath("b.fdb");
    ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, b));
    // QFile::copy takes over the permissions of the template, which may be read-only, while the
    // database has to be written.
    QFile::setPermissions(b, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    DbConfig->SetDatabaseName("", b);
    DM1->OpenDB();
    // An empty table proves that conn() now speaks to installation B and no longer to A.
    ASSERT_EQ(n("select count(*) from bewerb"), 0);
    platform::setComputerNameForTesting("PC-B");
    platform::setClockForTesting(QDateTime(QDate(2024, 3, 2), QTime(11, 0)));
    // Row 1, because nothing is converted in this database yet and so both Torlind competitions
    // are listed again.
    importRows(*open(), {1});
    ASSERT_EQ(identity(), QStringList{"Torlind B|02.03.2024 11:00:00|PC-B|1"});
    {
        TBewerbImport import(*DM1, [](const QString&) {}, [] { return -1; });
        DM1->RunInTransaction([&] { import.DoImport(transfer); });
    }
    // Both carry the number 1, so only time and computer name keep them apart. A match by number
    // alone would have overwritten Torlind B.
    EXPECT_EQ(identity(), (QStringList{"Torlind A|01.03.2024 10:00:00|PC-A|1", "Torlind B|02.03.2024 11:00:00|PC-B|1"}));
    // Clock and computer name are global settings; cleared so that later tests do not run with the
    // pinned values.
    platform::setClockForTesting({});
    platform::setComputerNameForTesting({});
}

TEST_F(TorlindBewerbe, ParticipantsWithoutClassGoIntoOneClassOfTheirOwn) {
    tbewerb(5, 1);
    tklasse(5, 1);
    tklasse(5, 2);
    tteilnehmer(5, 1, "Ohne", "Anton", QDate(1960, 1, 1), 0);
    tteilnehmer(5, 2, "Ohne", "Berta", QDate(1961, 1, 1), 0);
    tteilnehmer(5, 3, "Mit", "Carl", QDate(1962, 1, 1), 2);
    // Turns the 0 of Anton and Berta into null; Carl keeps class 2.
    tl().execute("update teilnehm set klassen_nr = null where klassen_nr = 0");
    tbewerb(6, 1);
    tklasse(6);
    tteilnehmer(6, 1, "Mit", "Dora", QDate(1963, 1, 1));
    platform::ScriptedMessages msgs;
    auto d = open();
    importRows(*d, {0, 1});
    ASSERT_EQ(msgs.texts(), QStringList{});
    EXPECT_EQ(lastLine(*d), "2 Bewerbe importiert ...");
    const int id = n("select bewerb_id from konvert_bewerb where wettbewerbs_nr = 5");
    // The added class takes the next free number after 1 and 2, so both participants without one
    // share class 3 and Carl stays in 2.
    EXPECT_EQ(rows(conn(),
                   "select t.teilnehmer_id, t.turnierklassen_id from teilnehmer t where t.bewerb_id = :B",
                   {{"B", id}}),
              (QStringList{"1|3", "2|3", "3|2"}));
    // The new class has to be complete, with shots, discipline, target type and flags all set, not
    // just a name to hang participants on.
    EXPECT_EQ(rows(conn(),
                   "select k.bezeichnung, tk.schuss, tk.finale, tk.disziplin, tk.scheiben_type_id, tk.zehntel, "
                   "tk.mit_zuschlag from turnierklassen tk join klassen k on k.klassen_id = tk.klassen_id "
                   "where tk.bewerb_id = :B and tk.turnierklassen_id = 3",
                   {{"B", id}}),
              QStringList{"ohne Klasse|40|F|LG|3|F|F"});
    QStringList status;
    for (int i = 0; i < d->ListBoxSTATUS->count(); ++i)
        status << d->ListBoxSTATUS->item(i)->text().mid(11);
    // Exactly one such line for two imported competitions: the two participants are reported
    // together, and competition 6 adds no line of its own.
    EXPECT_EQ(status.filter("ohne Klasse"),
              QStringList{"2 Teilnehmer ohne Klasse in die Klasse \"ohne Klasse\" eingeteilt."});
    EXPECT_EQ(n("select count(*) from turnierklassen tk join konvert_bewerb k on k.bewerb_id = tk.bewerb_id "
                "where k.wettbewerbs_nr = 6"),
              1)
        << "no such class where every participant has one";
}
