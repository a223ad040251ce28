/*
 * Copies competitions in a test database, once through KopiereBewerb directly and once through the
 * dialog as the list opens it, and then looks at what arrived in each table. The fixture builds a
 * source competition with a row in each of the tables listed in kTables, so a table that is copied
 * too often or not at all shows up as a wrong row count. The copy's id, returned by copy(), is the
 * key for the checks that follow. The last two tests leave competitions aside and exercise
 * CopyTableData and csLocate on plain datasets.
 */
#include "CoreFixture.h"

#include "core/datamodule/global_helpers.h"
#include "core/mainwindow/BewerbKopieren.h"
#include "core/tools/DBTools.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"

#include <QClipboard>
#include <QDateEdit>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

using Item = TBewerbKopie::Item;

namespace {

// Every table a copy may fill, with the kinds whose full copy fills it from
// the source below (empty: every kind).
struct Expected {
    const char* table;
    QList<int> kinds;
};
// Read against one kind at a time: for kind 1 the copy must have a row in MANNSCHAFT, PUNKTE and
// DURCHGANG besides the tables with an empty list, and none in DURCHGANG2, FESTSERIEN or
// DURCHGANG3. A table that the copy starts to fill for another kind needs that kind added here,
// and a table missing from this list is not checked by the first test.
const Expected kTables[] = {
    {"TURNIERKLASSEN", {}},
    {"EHRENBEWERB", {}},
    {"MANNSCHAFT", {1, 3, 6, 7, 12, 13}},
    {"PUNKTE", {1, 3, 6, 7, 12, 13}},
    {"TEILNEHMER", {}},
    {"EHRENERGEBNIS", {}},
    {"UNTERBEWERB", {6, 7, 10, 13}}, // kind 7: its own three positions
    {"FESTKLASSEN", {10}},
    {"FESTMANNSCHAFT", {10}},
    {"FESTMANNSCHAFTTEILNEHMER", {10}},
    {"FESTTEILNEHMERKLASSEN", {10}},
    {"PISTOLENBEWERB", {13}},
    {"PISTOLENKLASSEN", {13}},
    {"PISTOLENMANNSCHAFT", {13}},
    {"PISTOLEN_TEILNEHMER_BEWERB", {13}},
    {"PISTOLENMANNSCHAFTTEILNEHMER", {13}},
    {"RNDMTEI", {6, 7}},
    {"DURCHGANG", {1, 3, 12}},
    {"DURCHGANG2", {6, 7}},
    {"FESTSERIEN", {10}},
    {"DURCHGANG3", {13}},
    {"FINALE", {}},
    {"FINALE2013", {}},
    {"EHRENSCHUSS", {}},
};

} // namespace

// Builds on an open database and adds the source rows, the call of the copy and short queries
// bound to a competition id. Expected values in the tests, such as 99 for SUMME1 or 17 for
// SCHUETZEN_NR, come from source().
class Kopieren : public OpenCoreDb {
protected:
    // The map is taken by value, so the id can be added without touching the caller's map. An id
    // already in the map is replaced.
    void row(const QString& table, QVariantMap values, int bewerbId) {
        values.insert("BEWERB_ID", bewerbId);
        testsupport::insertRow(conn(), table, values);
    }
    // A competition with one row in every table a copy reads.
    void source(int id, int art) {
        // The flags are mixed on purpose for the checks: a lower-case "t" must arrive as "T", a
        // "J" in SCHUSS_BILD as "F", while the "J" in PUNKTEWERTUNG stays. The time 9:00 in
        // DATUM_VON shows whether the copy starts its dates at midnight.
        testsupport::insertRow(conn(), "BEWERB",
                               {{"BEWERB_ID", id},
                                {"BEW_ART_ID", art},
                                {"BEZEICHNUNG", QString("Quelle %1").arg(id)},
                                {"FINALE", "t"},
                                {"SCHUSS_BILD", "J"},
                                {"PUNKTEWERTUNG", "J"},
                                {"VERANSTALTER", "SG Tell"},
                                {"DATUM_VON", QDateTime(QDate(2024, 3, 1), QTime(9, 0))}});
        const QVariantMap t{{"TEILNEHMER_ID", 1}};
        row("TURNIERKLASSEN", {{"TURNIERKLASSEN_ID", 1}, {"DISZIPLIN", "LG"}}, id);
        row("EHRENBEWERB", {{"EHRENBEWERB_ID", 5}, {"BEZEICHNUNG", "Meisterscheibe"}}, id);
        row("MANNSCHAFT", {{"MANNSCHAFT_ID", 2}, {"BEZEICHNUNG", "Team"}}, id);
        row("PUNKTE", {{"TYP", "E"}, {"RANG", 1}, {"PUNKTE", 10}}, id);
        // The link to team 2 is what has to become null in a copy without team assignments.
        row("TEILNEHMER", {{"TEILNEHMER_ID", 1}, {"SCHUETZEN_NR", 17}, {"MANNSCHAFT_ID", 2}}, id);
        row("EHRENERGEBNIS", {{"EHRENBEWERB_ID", 5}, {"TEILNEHMER_ID", 1}, {"RANG", 3}}, id);
        // The name differs from the three positions of kind 7, so a source row copied there by
        // mistake would be seen.
        row("UNTERBEWERB", {{"UNTERBEWERB_ID", 1}, {"BEZEICHNUNG", "Runde A"}}, id);
        // Festival and pistol rows go in whatever the kind, since only a filled source table can
        // prove that the copy leaves it out.
        row("FESTKLASSEN", {{"UNTERBEWERB_ID", 1}, {"FESTKLASSEN_ID", 1}}, id);
        row("FESTMANNSCHAFT", {{"UNTERBEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}}, id);
        row("FESTMANNSCHAFTTEILNEHMER", {{"UNTERBEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}, {"TEILNEHMER_ID", 1}}, id);
        row("FESTTEILNEHMERKLASSEN", {{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"FESTKLASSEN_ID", 1}}, id);
        row("PISTOLENBEWERB", {{"PISTOLENBEWERB_ID", 1}}, id);
        row("PISTOLENKLASSEN", {{"PISTOLENBEWERB_ID", 1}, {"PISTOLENKLASSEN_ID", 1}}, id);
        row("PISTOLENMANNSCHAFT", {{"PISTOLENBEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}, {"PISTOLENKLASSEN_ID", 1}}, id);
        row("PISTOLEN_TEILNEHMER_BEWERB", {{"PISTOLENBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}}, id);
        row("PISTOLENMANNSCHAFTTEILNEHMER",
            {{"PISTOLENBEWERB_ID", 1}, {"UNTERBEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}, {"TEILNEHMER_ID", 1}}, id);
        row("RNDMTEI", {{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"MANNSCHAFT_ID", 2}}, id);
        // Stored sums that do not match the shots: copied as they are.
        row("DURCHGANG", {{"TEILNEHMER_ID", 1}, {"R1", 10.5}, {"SUMME1", 99}, {"SUMME60", 99}}, id);
        row("DURCHGANG2", {{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"R1", 9.0}, {"SUMME60", 55}}, id);
        row("FESTSERIEN", {{"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"SERIEN_ID", 1}, {"SUMME", 88}}, id);
        row("DURCHGANG3", {{"PISTOLENBEWERB_ID", 1}, {"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 1}}, id);
        row("FINALE", {{"TEILNEHMER_ID", 1}}, id);
        row("FINALE2013", {{"TEILNEHMER_ID", 1}}, id);
        row("EHRENSCHUSS", {{"EHRENBEWERB_ID", 5}, {"TEILNEHMER_ID", 1}, {"SCHUSS_NR", 1}, {"R", 10.2}}, id);
        // The rows above went in by SQL, past the dataset, which would otherwise not know the new
        // competition.
        dm().TBewerb.Refresh();
    }
    // The five ticks stand in the order shooters, teams, team assignments, rounds, shot data, the
    // index order of Item that TickRules uses too. The dates are fixed, so tests can compare them,
    // and the result is the id of the new competition.
    int copy(int from, std::array<bool, 5> items = {true, true, true, true, true}, const QString& titel = "Kopie") {
        TBewerbKopie k;
        k.quelle = from;
        k.titel = titel;
        k.von = QDate(2025, 5, 1);
        k.bis = QDate(2025, 5, 2);
        k.items = items;
        return KopiereBewerb(dm(), k, {});
    }
    // The condition is joined with "and", so the default "1 = 1" keeps the statement valid when a
    // test wants all rows of the competition. Table and condition become SQL text; only the id is
    // bound.
    int rows(const QString& table, int bewerbId, const QString& where = "1 = 1") {
        return count("select count(*) from " + table + " where bewerb_id = :B and " + where, {{"B", bewerbId}});
    }
    // The statement must contain the parameter :B, which receives the id.
    QVariant value(const QString& sql, int bewerbId) { return conn().selectValue(sql, {{"B", bewerbId}}); }
    // The dialog as the competition list opens it, answered with OK.
    bool runDialog(int id, int& result) {
        // Registered before RunDialog, because that call comes back only after the dialog has been
        // closed.
        testsupport::whenModal<TfrmBewerbKopieren>([](TfrmBewerbKopieren* d) { d->ButtonOK->click(); });
        return RunDialog("BewerbKopieren", nullptr, {id}, &result);
    }
};

TEST_F(Kopieren, EveryKindCopiesItsOwnTablesAndNoOthers) {
    for (int art : {1, 3, 6, 7, 10, 12, 13}) {
        // Source ids lie at least 100 apart, 100 and 300 for instance, which leaves room between
        // them for the ids of the copies.
        source(100 * art, art);
        const int neu = copy(100 * art);
        for (const Expected& e : kTables) {
            const bool filled = e.kinds.isEmpty() || e.kinds.contains(art);
            const int n = rows(e.table, neu);
            if (QLatin1String(e.table) == QLatin1String("UNTERBEWERB") && art == 7)
                EXPECT_EQ(n, 3) << art; // the three positions
            else
                EXPECT_EQ(n, filled ? 1 : 0) << e.table << " kind " << art;
        }
    }
}

TEST_F(Kopieren, TheNewRowTakesTheSourcesSetUpAndTheFlagsAsBooleans) {
    source(4, 1);
    // Ten characters longer than the 50 that BEZEICHNUNG holds, so the copy has to cut the title
    // rather than fail.
    const QString longTitle(60, QChar('x'));
    const int neu = copy(4, {true, true, true, true, true}, longTitle);
    // The source is the only competition and has id 4, so the copy takes the next one.
    EXPECT_EQ(neu, 5);
    auto b = data::Dataset::query(conn(), "select * from bewerb where bewerb_id = :B", {{"B", neu}});
    b->Open();
    EXPECT_EQ(b->FieldByName("BEZEICHNUNG").AsString(), longTitle.left(50));
    EXPECT_EQ(b->FieldByName("FINALE").AsString(), "T");
    // The source holds "J" here, and only a "t" or "T" counts as true for this kind of flag.
    EXPECT_EQ(b->FieldByName("SCHUSS_BILD").AsString(), "F");
    EXPECT_EQ(b->FieldByName("PUNKTEWERTUNG").AsString(), "J");
    EXPECT_EQ(b->FieldByName("VERANSTALTER").AsString(), "SG Tell");
    // Both dates come from the request, not from the source, and carry no time of day.
    EXPECT_EQ(b->FieldByName("DATUM_VON").AsDateTime(), QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
    EXPECT_EQ(b->FieldByName("DATUM_BIS").AsDateTime(), QDateTime(QDate(2025, 5, 2), QTime(0, 0)));
    // The new row's rules gave it its event; the honour targets are the source's only.
    EXPECT_EQ(count("select count(*) from ereignis where bewerb_id = :B", {{"B", neu}}), 1);
    // list() joins the names of all rows, so a further target created along with the new
    // competition would appear beside "Meisterscheibe" and break the comparison.
    EXPECT_EQ(value("select list(bezeichnung) from ehrenbewerb where bewerb_id = :B", neu).toString(),
              "Meisterscheibe");
    // Stored sums travel as stored, not recomputed.
    EXPECT_EQ(value("select summe1 from durchgang where bewerb_id = :B", neu).toDouble(), 99.0);
    EXPECT_EQ(value("select r1 from durchgang where bewerb_id = :B", neu).toDouble(), 10.5);
    EXPECT_EQ(value("select rang from ehrenergebnis where bewerb_id = :B", neu).toInt(), 3);
    // After the copy the competition list stands on the new row, ready to be opened.
    EXPECT_EQ(dm().TBewerb.FieldByName("BEWERB_ID").AsInteger(), neu);
}

TEST_F(Kopieren, OnlyShootersGivesParticipantsWithoutTeams) {
    source(1, 1);
    const int neu = copy(1, {true, false, false, false, false});
    EXPECT_EQ(rows("TEILNEHMER", neu), 1);
    EXPECT_EQ(rows("TEILNEHMER", neu, "mannschaft_id is null"), 1);
    // Honour results go with the participants, while the single honour shots, checked below,
    // belong to the shot data.
    EXPECT_EQ(rows("EHRENERGEBNIS", neu), 1);
    EXPECT_EQ(rows("MANNSCHAFT", neu), 0);
    EXPECT_EQ(rows("DURCHGANG", neu), 0);
    EXPECT_EQ(rows("EHRENSCHUSS", neu), 0);
    // Teams without memberships keep the teams.
    const int zwei = copy(1, {true, true, false, false, false});
    // The team arrives even though nobody is assigned to it, because teams and assignments are
    // separate ticks.
    EXPECT_EQ(rows("MANNSCHAFT", zwei), 1);
    EXPECT_EQ(rows("TEILNEHMER", zwei, "mannschaft_id is null"), 1);
}

TEST_F(Kopieren, ALeagueWithoutRoundsCopiesNoRoundDataButItsSetUp) {
    source(6, 6);
    const int neu = copy(6, {true, true, true, false, true});
    // Shot data is ticked here, yet DURCHGANG2 stays empty: its rows belong to a round, and no
    // round was copied. Honour shots have no round and so still arrive, as the next loop shows.
    for (const char* t : {"UNTERBEWERB", "RNDMTEI", "DURCHGANG2"}) EXPECT_EQ(rows(t, neu), 0) << t;
    for (const char* t : {"TURNIERKLASSEN", "PUNKTE", "EHRENBEWERB", "FINALE", "EHRENSCHUSS"})
        EXPECT_EQ(rows(t, neu), 1) << t;
}

TEST_F(Kopieren, ThreePositionsGetTheirOwnPositionsAndKeepTheirAssignmentsAndResults) {
    source(7, 7);
    TfrmBewerbKopieren dlg(nullptr, 7);
    // The dialog is never shown, so the handler that fills it is called by hand.
    dlg.FormShow();
    // The user cannot untick the positions of a three-position competition; the item is disabled
    // and stays ticked, because the copy creates them in any case.
    EXPECT_FALSE(dlg.CheckListBoxDATEN->item(Item::RundenBewerbe)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(dlg.Checked(Item::RundenBewerbe));
    const int neu = copy(7);
    // The inner query sorts first, since list() itself promises no order. Position 1 must read
    // "Kniend" and not the source's "Runde A".
    EXPECT_EQ(value("select list(unterbewerb_id || ':' || bezeichnung, ',') from "
                    "(select * from unterbewerb where bewerb_id = :B order by unterbewerb_id)",
                    neu)
                  .toString(),
              "1:Kniend,2:Liegend,3:Stehend");
    // The assignment keeps its team and hangs on position 1, which exists in the copy under the
    // same number.
    EXPECT_EQ(rows("RNDMTEI", neu, "mannschaft_id = 2"), 1);
    EXPECT_EQ(value("select summe60 from durchgang2 where bewerb_id = :B", neu).toDouble(), 55.0);
}

TEST_F(Kopieren, AFestivalKeepsItsClassesAssignmentsAndSeriesAndOneClassOne) {
    source(10, 10);
    // Opened once, the festival has its placeholder class 1.
    dm().OpenBewerb(10);
    dm().CloseBewerb(10);
    // The check after the copy would prove nothing if the source itself had no class 1 or had it
    // twice.
    ASSERT_EQ(rows("TURNIERKLASSEN", 10, "turnierklassen_id = 1"), 1);
    const int neu = copy(10);
    EXPECT_EQ(rows("TURNIERKLASSEN", neu, "turnierklassen_id = 1"), 1);
    EXPECT_EQ(rows("FESTKLASSEN", neu), 1);
    EXPECT_EQ(rows("FESTTEILNEHMERKLASSEN", neu), 1);
    EXPECT_EQ(value("select summe from festserien where bewerb_id = :B", neu).toDouble(), 88.0);
}

TEST_F(Kopieren, TickRules) {
    source(1, 1);
    TfrmBewerbKopieren dlg(nullptr, 1);
    dlg.FormShow();
    EXPECT_EQ(dlg.EditTITEL->text(), "Quelle 1");
    EXPECT_EQ(dlg.JvDateEditVON->date(), QDate::currentDate());
    // A long title pasted in stops at the column's 50 characters, visibly.
    dlg.EditTITEL->clear();
    // The clipboard is used because pasting, unlike setText, passes through the length limit of
    // the input field.
    QGuiApplication::clipboard()->setText(QString(300, QChar('x')));
    dlg.EditTITEL->paste();
    EXPECT_EQ(dlg.EditTITEL->text(), QString(50, QChar('x')));
    dlg.EditTITEL->setText("Quelle 1");
    // Ticks before the click, the item clicked, and the ticks the rules must leave.
    struct Case {
        std::array<bool, 5> before;
        int clicked;
        std::array<bool, 5> after;
    };
    // Unticking shooters drops assignments and shot data but leaves the teams. Unticking teams
    // drops the assignments. Ticking assignments brings in shooters and teams, ticking shot data
    // brings in the shooters, and unticking shot data changes nothing else.
    const Case cases[] = {
        {{true, true, true, true, true}, Item::Schuetzen, {false, true, false, true, false}},
        {{true, true, true, true, true}, Item::Mannschaften, {true, false, false, true, true}},
        {{false, false, false, true, false}, Item::Mannschaftszuordnung, {true, true, true, true, false}},
        {{false, true, false, true, false}, Item::Schussdaten, {true, true, false, true, true}},
        {{true, true, true, true, true}, Item::Schussdaten, {true, true, true, true, false}},
    };
    for (const Case& c : cases) {
        // With signals on, the rules would already react while the starting ticks are set one by
        // one, and the case would begin from another state than the one written in the table.
        dlg.CheckListBoxDATEN->blockSignals(true);
        for (int i = 0; i < 5; ++i) dlg.SetChecked(i, c.before[size_t(i)]);
        dlg.CheckListBoxDATEN->blockSignals(false);
        // A click toggles the item; the rules follow.
        dlg.SetChecked(c.clicked, !c.before[size_t(c.clicked)]);
        std::array<bool, 5> got;
        for (int i = 0; i < 5; ++i) got[size_t(i)] = dlg.Checked(i);
        EXPECT_EQ(got, c.after) << "clicked " << c.clicked;
    }
}

// Texts cut to a column with a character outside the Basic Multilingual
// Plane across the cut (two UTF-16 units): the copy's title, by the copy and
// through its dialog, the note of a backup mode that no backup held, and the
// name of the scoring system's start list keep whole characters.
TEST_F(Kopieren, TextsAreCutToTheirColumnsInWholeCharacters) {
    // One character that QString stores as two units, a surrogate pair.
    const QString smile = QString::fromUcs4(U"\U0001F600");
    // Counted in units the limit of 50 would fall inside the last pair: "a" and 24 pairs make 49
    // units, so unit 50 is the first half of the 25th. Counted in characters the title has 26 and
    // fits uncut.
    const QString titel = "a" + smile.repeated(25); // 26 characters, 51 units
    source(1, 1);
    conn().execute("update bewerb set bezeichnung = :T where bewerb_id = 1", {{"T", titel}});
    dm().TBewerb.Refresh();
    const auto newestTitle = [this] {
        // The highest id belongs to the newest competition, which is the copy the case has just
        // made.
        return conn().selectValue("select bezeichnung from bewerb order by bewerb_id desc rows 1").toString();
    };
    const backupstate::Holder holder{"p" + smile.repeated(200), 7, 0, QDateTime::currentDateTimeUtc()};
    // The fixed beginning has 83 characters, so 157 of the 200 smileys fit before the note reaches
    // 240 characters. The rest of the name and whatever follows it are cut off.
    const QString note =
        "Die Datenbank war im Sicherungsmodus, ohne dass eine Sicherung lief (begonnen von p";
    // Each case runs one cutting function and returns its text. The first two create a copy and
    // read its title back from the database; the last also turns "x" into "X", so the expected
    // text differs from the input there.
    const struct {
        const char* what;
        std::function<QString()> cut;
        QString expected;
    } cases[] = {
        {"the copy",
         [&] {
             copy(1, {true, true, true, true, true}, titel);
             return newestTitle();
         },
         titel},
        {"the copy's dialog",
         [&] {
             // Catches the message after the copy, which would otherwise wait for a user.
             platform::ScriptedMessages msgs;
             int result = 0;
             runDialog(1, result);
             return newestTitle();
         },
         titel},
        {"the backup mode's note", [&] { return TDM1::BackupModeEndedText(holder); },
         note + smile.repeated(240 - int(note.size()))},
        {"the start list", [&] { return BewerbOhneUmlaute("x" + smile.repeated(20)); },
         "X" + smile.repeated(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.cut(), c.expected);
    }
}

TEST_F(Kopieren, AFailureAtTheLastStepLeavesNothingBehind) {
    source(3, 1);
    conn().execute("create exception zelvo_testfehler 'Testfehler beim Kopieren'");
    // Competition 3 is spared, so the trigger can only hit the honour shot that goes into the
    // copy, after other tables have already been filled.
    conn().execute("create trigger zelvo_testfehler_t for ehrenschuss before insert as "
                   "begin if (new.bewerb_id <> 3) then exception zelvo_testfehler; end");
    const int bewerbe = dm().TBewerb.RecordCount();
    // Includes EREIGNIS and EHRENBEWERB, because a new competition also brings rows there that a
    // rollback has to remove.
    auto counts = [&] {
        QList<int> n;
        for (const char* t : {"BEWERB", "EREIGNIS", "EHRENBEWERB", "TEILNEHMER", "TURNIERKLASSEN"})
            n << count(QString("select count(*) from ") + t);
        return n;
    };
    const QList<int> before = counts();
    platform::ScriptedMessages msgs;
    int result = -1;
    // RunDialog reports that the dialog ran, not that the copy succeeded; the failure is seen in
    // the message.
    EXPECT_TRUE(runDialog(3, result));
    ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("|").toStdString();
    EXPECT_EQ(msgs.shown()[0].kind, platform::MessageKind::Error);
    EXPECT_TRUE(msgs.shown()[0].text.startsWith("Schwerer Fehler - Kopieren des Bewerbs nicht möglich!\r\r"));
    EXPECT_TRUE(msgs.shown()[0].text.contains("Testfehler beim Kopieren"));
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(dm().TBewerb.RecordCount(), bewerbe);
    // Id 4 would have been the copy of competition 3, so the dataset must not show it either.
    EXPECT_FALSE(dm().TBewerb.Locate("BEWERB_ID", 4));
    EXPECT_FALSE(conn().inTransaction());
    // Without the fault the same dialog copies and says so.
    conn().execute("drop trigger zelvo_testfehler_t");
    msgs.clear();
    EXPECT_TRUE(runDialog(3, result));
    EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb wurde kopiert!"});
    // The failed attempt has not used up the id: the second copy still gets 4.
    EXPECT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 4));
    EXPECT_EQ(result, QDialog::Accepted);
}

// ---------------------------------------------------------------- table-copy helpers

TEST_F(Kopieren, CopyTableDataMatchesColumnsByNameAndUpdatesOrAppendsOnItsKeys) {
    source(1, 1);
    row("TEILNEHMER", {{"TEILNEHMER_ID", 2}, {"SCHUETZEN_NR", 18}}, 1);
    // The target competition 9 already has participant 1, with another number.
    row("TEILNEHMER", {{"TEILNEHMER_ID", 1}, {"SCHUETZEN_NR", 99}, {"SCHEIBE_VON", 4}}, 9);
    // A source with a column the target lacks.
    auto src = data::Dataset::query(conn(), "select t.*, 'x' as gibt_es_nicht from teilnehmer t where bewerb_id = 1");
    data::Dataset target(conn(), "TEILNEHMER");
    QProgressBar bar;
    // Participant 1 exists in competition 9 and is updated, participant 2 is appended there. The
    // extra column has no partner in the target and is passed over.
    CopyTableData(*src, target, 9, QStringLiteral("TEILNEHMER_ID"), &bar);
    // One step for each source row; the bar is back at 0 when the copy is done.
    EXPECT_EQ(bar.maximum(), 2);
    EXPECT_EQ(bar.value(), 0);
    // The helper closes the source, so a caller who wants to read on has to open it again.
    EXPECT_FALSE(src->Active());
    EXPECT_EQ(rows("TEILNEHMER", 9), 2);
    EXPECT_EQ(value("select schuetzen_nr from teilnehmer where bewerb_id = :B and teilnehmer_id = 1", 9).toInt(), 17);
    EXPECT_EQ(value("select schuetzen_nr from teilnehmer where bewerb_id = :B and teilnehmer_id = 2", 9).toInt(), 18);
    // Every column of the source row, null included, over the old one.
    EXPECT_TRUE(value("select scheibe_von from teilnehmer where bewerb_id = :B and teilnehmer_id = 1", 9).isNull());

    // Overload 2 puts the new id into every row; overload 1, here into a
    // second database, keeps them.
    auto all = data::Dataset::query(conn(), "select * from punkte where bewerb_id = 1");
    data::Dataset punkte(conn(), "PUNKTE");
    CopyTableData(*all, punkte, 12);
    EXPECT_EQ(rows("PUNKTE", 12), 1);
    const QString second = dir.filePath("zweite.fdb");
    ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, second));
    // A copied file inherits the template's permissions, which may be read-only, and the database
    // must be writable.
    QFile::setPermissions(second, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    data::ConnectionParams p;
    p.file = second;
    p.mainDatabase = false;
    data::Connection other(p);
    other.open();
    data::Dataset there(other, "PUNKTE");
    CopyTableData(*all, there);
    // Competition 1 is kept as the id, since overload 1 gets no other one.
    EXPECT_EQ(other.selectValue("select count(*) from punkte where bewerb_id = 1 and punkte = 10").toInt(), 1);
    other.close();
}

TEST_F(Kopieren, CsLocateFindsTheFirstMatchOrStaysWhereItWas) {
    data::Dataset k(conn(), "KLASSEN");
    k.Open();
    // Row 3 is used as the starting place next, and it must differ from the first and be there.
    ASSERT_GE(k.RecordCount(), 3);
    k.setRecNo(3);
    const int start = k.FieldByName("KLASSEN_ID").AsInteger();
    // Without a match the cursor has to return from the search to row 3.
    EXPECT_FALSE(csLocate(k, "BEZEICHNUNG", "gibt es nicht"));
    EXPECT_EQ(k.FieldByName("KLASSEN_ID").AsInteger(), start);
    EXPECT_FALSE(k.ControlsDisabled());
    k.First();
    const QString name = k.FieldByName("BEZEICHNUNG").AsString();
    const int id = k.FieldByName("KLASSEN_ID").AsInteger();
    // Starting from the last row shows that the search begins at the top and not at the current
    // row.
    k.Last();
    EXPECT_TRUE(csLocate(k, "BEZEICHNUNG", name));
    EXPECT_EQ(k.RecNo(), 1);
    k.Last();
    // Numbers compare as numbers.
    EXPECT_TRUE(csLocate(k, "KLASSEN_ID", QString(" %1.0").arg(id)));
    EXPECT_EQ(k.FieldByName("KLASSEN_ID").AsInteger(), id);
    auto empty = data::Dataset::query(conn(), "select * from klassen where 1 = 2");
    empty->Open();
    EXPECT_FALSE(csLocate(*empty, "BEZEICHNUNG", name));
    // An unknown column is an error and not a missing match. The controls must be enabled again
    // even on this way out.
    EXPECT_THROW(csLocate(k, "GIBT_ES_NICHT", "1"), std::exception);
    EXPECT_FALSE(k.ControlsDisabled());
}
