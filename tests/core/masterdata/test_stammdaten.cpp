/*
 * Checks the master data tables, the forms and printed lists over them, and the about box against
 * a test database. Rows put in with plain SQL go past the datasets, so a dataset is refreshed
 * before the test looks for them there. The test then acts through a dataset or a form and
 * compares the dataset's state with what SQL finds in the tables. Messages are caught by a
 * ScriptedMessages object, and a modal dialog is answered by a callback registered before the call
 * that opens it. Settings, clock and program directory are shared state that has to be put back
 * after use.
 */
#include "CoreFixture.h"

#include "core/widgets/DBControls.h"
#include "core/masterdata/Stammdaten.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using platform::MessageKind;

// The data module with a settings object, as the main window leaves them.
class MasterData : public OpenCoreDb {
protected:
    // The base goes first because the settings object is built on its connection. ZelvoConfig is a
    // global pointer, and the fixture owns what it points to until TearDown.
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
    }
    // Undoes SetUp in reverse: the settings go while the connection they were built on still
    // exists, and the pointer is cleared so that nothing stale is left for the next test. Setting
    // the clock to an empty value ends a time fixed by the test.
    void TearDown() override {
        platform::setClockForTesting({});
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    void verein(int id, const QString& name) {
        conn().execute("insert into vereine (verein_id, bezeichnung) values (:I, :B)", {{"I", id}, {"B", name}});
    }
    // The shooter belongs to club 1, so the tests create that club first. Key and shooter number
    // are separate arguments, which lets a test tell the two counters apart. Status 'A' differs
    // from the 'F' that a newly appended shooter gets.
    void schuetze(int id, int nummer) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                       "schuetzen_nummer) values (:I, 'HUBER', 'Anna', '1990-03-04', 1, 'A', :N)",
                       {{"I", id}, {"N", nummer}});
    }
    void bewerb(int id) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:I, :B, 1, 'F', 1, 'F', 'S')",
                       {{"I", id}, {"B", QString("Bewerb %1").arg(id)}});
    }
    // Brings these five datasets up to date after inserts by SQL. The event table is not among
    // them; a test that needs it refreshes it itself.
    void refreshAll() {
        for (data::Dataset* d : {&dm().TVereine, &dm().TKlassen, &dm().TSchuetzen, &dm().TOrte, &dm().TBewerb})
            d->Refresh();
    }
};

// A refused Post throws Abort and leaves the dataset in the state it was in, Insert or Edit, so
// the user can correct the row and post again. The first half does just that: the same insert goes
// through once a name is set.
TEST_F(MasterData, ClubWithoutNameIsRefusedOnInsertAndOnEdit) {
    platform::ScriptedMessages msgs;
    data::Dataset& v = dm().TVereine;
    v.Insert();
    EXPECT_THROW(v.Post(), data::Abort);
    EXPECT_TRUE(msgs.contains(MessageKind::Error, "Der Name des Vereins darf nicht leer sein!"));
    EXPECT_EQ(v.State(), data::DatasetState::Insert);
    EXPECT_EQ(count("select count(*) from vereine"), 0);

    v.FieldByName("BEZEICHNUNG").SetAsString("SG Au");
    v.Post();
    // In an empty table the first key is 1.
    EXPECT_EQ(v.FieldByName("VEREIN_ID").AsInteger(), 1);
    v.Edit();
    v.FieldByName("BEZEICHNUNG").SetAsString("");
    // Without this the message from the refused insert would still be in the list and the count
    // below would be 2.
    msgs.clear();
    EXPECT_THROW(v.Post(), data::Abort);
    EXPECT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(v.State(), data::DatasetState::Edit);
    // Asked by SQL because the dataset still holds the emptied name in its edited row.
    EXPECT_EQ(conn().selectValue("select bezeichnung from vereine where verein_id = 1").toString(), "SG Au");
}

// A single row with key 41 tells the largest key from a row count: the next key has to be 42, not
// 2.
TEST_F(MasterData, MasterTablesTakeTheLargestKeyPlusOne) {
    conn().execute("insert into orte (orte_id, plz, bezeichnung) values (41, '1', 'A')");
    refreshAll();
    data::Dataset& o = dm().TOrte;
    o.Append();
    o.FieldByName("BEZEICHNUNG").SetAsString("Zell");
    o.Post();
    EXPECT_EQ(o.FieldByName("ORTE_ID").AsInteger(), 42);
    // After the post the dataset still stands on the new row, although the table also holds 'A'.
    EXPECT_EQ(o.FieldByName("BEZEICHNUNG").AsString(), "Zell");
    data::Dataset& k = dm().TKlassen;
    k.Append();
    // A new class starts as 'F', a value the guard in the next test lets through. The row is not
    // posted; the default is there as soon as Append returns.
    EXPECT_EQ(k.FieldByName("UIT").AsString(), "F");
}

// The guard depends on the UIT column and the setting together. With the setting off, 'T', 't' and
// 'Y' are refused, while 'F' and an empty column are free. With it on, a 'T' row can be edited and
// deleted like the others.
TEST_F(MasterData, OfficialClassesAreGuardedUnlessTheSettingAllowsIt) {
    const struct {
        const char* uit; // nullptr: empty
        bool setting;
        bool guarded;
    } cases[] = {{"T", false, true}, {"t", false, true}, {"Y", false, true}, {"T", true, false},
                 {"F", false, false}, {nullptr, false, false}};
    // Every case gets a row of its own, 901 to 906, because a guarded row survives its case and
    // would clash with a key used again.
    int id = 900;
    for (const auto& c : cases) {
        ++id;
        // A std::string must not be built from a null pointer, so the empty case is traced under a
        // text of its own.
        SCOPED_TRACE(std::string(c.uit ? c.uit : "(leer)") + (c.setting ? " an" : " aus"));
        // An empty QVariant is bound as SQL null, so the last case tests a null column and not an
        // empty string.
        conn().execute("insert into klassen (klassen_id, bezeichnung, uit) values (:I, 'Schüler', :U)",
                       {{"I", id}, {"U", c.uit ? QVariant(QString(c.uit)) : QVariant()}});
        ZelvoConfig->SetUIT(c.setting);
        data::Dataset& k = dm().TKlassen;
        k.Refresh();
        ASSERT_TRUE(k.Locate("KLASSEN_ID", id));
        platform::ScriptedMessages msgs;
        // Both refusals throw Abort and show an information message, each with its own text. The
        // row must still be in the table afterwards and still be the current one.
        if (c.guarded) {
            EXPECT_THROW(k.Edit(), data::Abort);
            EXPECT_EQ(k.State(), data::DatasetState::Browse);
            EXPECT_TRUE(msgs.contains(MessageKind::Information, "UIT-Klassen können nicht verändert werden!"));
            EXPECT_THROW(testsupport::refusalShown([&] { k.Delete(); }), data::Abort);
            EXPECT_TRUE(msgs.contains(MessageKind::Information, "UIT-Klassen können nicht gelöscht werden!"));
            EXPECT_EQ(count("select count(*) from klassen where klassen_id = :I", {{"I", id}}), 1);
            EXPECT_EQ(k.FieldByName("KLASSEN_ID").AsInteger(), id);
        } else {
            k.Edit();
            k.FieldByName("BEZEICHNUNG").SetAsString("Jugend");
            k.Post();
            EXPECT_EQ(conn().selectValue("select bezeichnung from klassen where klassen_id = :I", {{"I", id}}), "Jugend");
            // Delete takes the current row, so the cursor is set explicitly again after the post.
            ASSERT_TRUE(k.Locate("KLASSEN_ID", id));
            k.Delete();
            EXPECT_EQ(count("select count(*) from klassen where klassen_id = :I", {{"I", id}}), 0);
            EXPECT_TRUE(msgs.shown().isEmpty());
        }
    }
}

// Follows one shooter from Append through two posts. The defaults are there before the first post.
// The key and the shooter number are counted separately: the existing row has 7 and 41, so the new
// one gets 8 and 42.
TEST_F(MasterData, NewShooterGetsItsDefaultsAndTimeStamps) {
    verein(1, "SG Au");
    schuetze(7, 41);
    refreshAll();
    const QDateTime first(QDate(2024, 5, 4), QTime(10, 15, 0));
    // The clock is fixed before Append so that the time stamps can be compared exactly.
    platform::setClockForTesting(first);
    data::Dataset& s = dm().TSchuetzen;
    s.Append();
    EXPECT_EQ(s.FieldByName("SCHUETZEN_NUMMER").AsInteger(), 42);
    EXPECT_EQ(s.FieldByName("STATUS").AsString(), "F");
    EXPECT_EQ(s.FieldByName("ABBUCHER").AsString(), "N");
    // The first of January in the year 100 stands for a missing birth date, so the column holds a
    // real date even when nobody has entered one.
    EXPECT_EQ(s.FieldByName("GEB_DATUM").AsDate(), QDate(100, 1, 1));
    s.FieldByName("ZUNAME").SetAsString("MAIER");
    s.FieldByName("VORNAME").SetAsString("Max");
    s.FieldByName("VEREIN_ID").SetAsInteger(1);
    s.Post();
    EXPECT_EQ(s.FieldByName("SCHUETZEN_ID").AsInteger(), 8);
    EXPECT_EQ(s.FieldByName("ERF_DATUM").AsDateTime(), first);
    EXPECT_EQ(s.FieldByName("AEN_DATUM").AsDateTime(), first);
    EXPECT_EQ(s.FieldByName("GEB_DATUM").AsDate(), QDate(100, 1, 1)); // stored as such
    EXPECT_EQ(s.FieldByName("SCHUETZEN_NAME").AsString(), "MAIER Max, "); // no birth date shows none
    EXPECT_EQ(s.FieldByName("VEREIN").AsString(), "SG Au");

    // Three days pass between the posts, so the two stamps can be told apart: the edit must move
    // AEN_DATUM and leave ERF_DATUM at the time of creation.
    const QDateTime later = first.addDays(3);
    platform::setClockForTesting(later);
    s.Edit();
    s.FieldByName("VORNAME").SetAsString("Moritz");
    s.Post();
    EXPECT_EQ(s.FieldByName("ERF_DATUM").AsDateTime(), first);
    EXPECT_EQ(s.FieldByName("AEN_DATUM").AsDateTime(), later);
}

// Deletes the same shooter three times: refused because he takes part in a competition, failed by
// the database, and at last carried out. The first two must leave every row in place; the third
// also removes the rows that hang on him.
TEST_F(MasterData, ShooterOfAnyCompetitionStaysOtherwiseHisRowsGoWithHim) {
    verein(1, "SG Au");
    schuetze(7, 41);
    bewerb(1);
    bewerb(2);
    // He takes part in competition 2, while competition 1 is the one opened below. The refusal
    // therefore has to come from a look at all competitions, since the opened one has no
    // participants.
    conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                   "turnierklassen_id, verein_id) values (2, 1, 7, 1, 1, 1)");
    conn().execute("insert into ereignis (ereignis_id, bezeichnung) values (1, 'KM 2024')");
    conn().execute("insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (7, 1)");
    conn().execute("insert into konvert_mitglied (mitglieds_nr, schuetzen_id) values (1234, 7)");
    refreshAll();
    dm().OpenBewerb(1);
    data::Dataset& s = dm().TSchuetzen;
    ASSERT_TRUE(s.Locate("SCHUETZEN_ID", 7));
    {
        platform::ScriptedMessages msgs;
        EXPECT_THROW(testsupport::refusalShown([&] { s.Delete(); }), data::Abort);
        EXPECT_TRUE(msgs.contains(
            MessageKind::Error,
            "Der Schütze kann nicht gelöscht werden, da er in mindestens einem Bewerb verwendet wird!"));
        EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 1);
        EXPECT_EQ(count("select count(*) from schuetzen"), 1);
    }
    // With no participant left, the check on competitions no longer stands in the way and the next
    // attempt reaches the database.
    conn().execute("delete from teilnehmer");

    // A row delete that fails keeps everything, and says why.
    conn().execute("create exception zelvo_testfehler 'Testfehler beim Loeschen'");
    // The trigger fails the delete of the shooter row itself. Dependent rows that were already
    // removed by then have to come back, which is what the counts of schuetzen_ereignis and
    // konvert_mitglied below check.
    conn().execute("create trigger zelvo_testfehler_t for schuetzen before delete as begin exception "
                   "zelvo_testfehler; end");
    {
        platform::ScriptedMessages msgs;
        EXPECT_THROW(testsupport::refusalShown([&] { s.Delete(); }), data::Abort);
        // Must stop the test on failure, as the next lines read the first message by index.
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_TRUE(msgs.shown()[0].text.startsWith("Der Schütze konnte nicht gelöscht werden!"));
        EXPECT_TRUE(msgs.shown()[0].text.contains("Testfehler beim Loeschen"));
        EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 1);
        EXPECT_EQ(count("select count(*) from konvert_mitglied"), 1);
        EXPECT_EQ(count("select count(*) from schuetzen"), 1);
    }
    // While the trigger exists the last delete would fail in the same way.
    conn().execute("drop trigger zelvo_testfehler_t");

    ASSERT_TRUE(s.Locate("SCHUETZEN_ID", 7));
    s.Delete();
    EXPECT_EQ(count("select count(*) from schuetzen"), 0);
    EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 0);
    EXPECT_EQ(count("select count(*) from konvert_mitglied"), 0);
    // The event stays; what goes is its link to the shooter.
    EXPECT_EQ(count("select count(*) from ereignis"), 1);
}

// Two shooters exist and the cursor is set to the second, so the 8 in the new assignment can only
// come from the current row of TSchuetzen. It is filled in by Append, before anything is posted.
TEST_F(MasterData, EventOfANewAssignmentIsNamedAndItsShooterIsTheCurrentOne) {
    verein(1, "SG Au");
    schuetze(7, 41);
    schuetze(8, 42);
    conn().execute("insert into ereignis (ereignis_id, bezeichnung) values (3, 'Gaumeisterschaft')");
    refreshAll();
    // The event was inserted by SQL and refreshAll leaves this table out.
    dm().TEreignis.Refresh();
    ASSERT_TRUE(dm().TSchuetzen.Locate("SCHUETZEN_ID", 8));
    data::Dataset& se = dm().TSchuetzen_Ereignis;
    se.Append();
    EXPECT_EQ(se.FieldByName("SCHUETZEN_ID").AsInteger(), 8);
    se.FieldByName("EREIGNIS_ID").SetAsInteger(3);
    se.Post();
    // Only the key 3 was set; the name belongs to that row of the event table.
    EXPECT_EQ(se.FieldByName("EREIGNIS_BEZEICHNUNG").AsString(), "Gaumeisterschaft");
}

// Letters from a to z are raised and everything else stays as it is: in "münCHEN äz" the m, n and
// z change, while ü and ä remain small. This needs no database, hence no fixture.
TEST(MasterDataSearch, OnlyAToZAreFolded) {
    EXPECT_EQ(UpperCaseAsciiOnly("münCHEN äz"), QString("MüNCHEN äZ"));
}

// The places form over a few places, shown as the menu shows it (not modal here).
class PlacesForm : public MasterData {
protected:
    // The rows go in and the table is refreshed before the form is built. Sorted by name or by
    // key, AUGSBURG comes first and REGENSBURG last, which the search test relies on.
    void SetUp() override {
        MasterData::SetUp();
        conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (1, '86150', 'AUGSBURG', 'D')");
        conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (2, '80331', 'MÜNCHEN', 'D')");
        conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (3, '93047', 'REGENSBURG', 'D')");
        dm().TOrte.Refresh();
        form = std::make_unique<TfrmOrte>();
        form->show();
    }
    // A test that ends early can leave the table in Insert or Edit, so that is cancelled first.
    // The form is then destroyed while the database it shows is still there.
    void TearDown() override {
        if (dm().TOrte.State() != data::DatasetState::Browse) dm().TOrte.Cancel();
        form.reset();
        MasterData::TearDown();
    }
    // The search moves the cursor of the table, so its result is read from the current row and not
    // from the form.
    QString searchFor(const QString& text) {
        form->EditSUCHEN->setText(text);
        form->SpeedButtonSUCHEN->click();
        return dm().TOrte.FieldByName("BEZEICHNUNG").AsString();
    }
    std::unique_ptr<TfrmOrte> form;
};

// "münchen" becomes "MüNCHEN", which differs from the stored "MÜNCHEN" in the ü, so the search
// runs through to REGENSBURG. "mÜnchen" becomes an exact match.
TEST_F(PlacesForm, SearchFoldsOnlyAToZAndEndsOnTheLastRowWithoutMatch) {
    EXPECT_EQ(form->windowTitle(), "Orte");
    EXPECT_EQ(searchFor("MÜNCHEN"), "MÜNCHEN");
    // The last search ended on MÜNCHEN. Back on the first row, the next result shows where its own
    // search stopped.
    dm().TOrte.First();
    EXPECT_EQ(searchFor("münchen"), "REGENSBURG");
    dm().TOrte.First();
    EXPECT_EQ(searchFor("mÜnchen"), "MÜNCHEN");
    // No First() here on purpose: the cursor is on MÜNCHEN and the hit lies above it, so the
    // search has to begin at the top and not at the current row.
    EXPECT_EQ(searchFor("8615"), "AUGSBURG"); // any field
    // An empty text counts as no match and also ends on the last row.
    EXPECT_EQ(searchFor(""), "REGENSBURG");
}

// Walks one new place through the form: the grid unlocks on Insert, Tab moves the text into the
// field without writing the row, closing is refused while the row is open, and Post writes it and
// locks the grid again.
TEST_F(PlacesForm, InsertTypesIntoTheGridAndOnlyTheNavigatorPosts) {
    TDBGrid* grid = form->DBGridSTAMMDATEN;
    EXPECT_TRUE(grid->ReadOnly());
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "Plz");
    // Column 0 is hidden, so the visible columns count from 1.
    EXPECT_TRUE(grid->isColumnHidden(0));
    EXPECT_EQ(grid->columnWidth(1), 58);

    form->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    ASSERT_EQ(dm().TOrte.State(), data::DatasetState::Insert);
    // Insert has opened an editor by itself, in the PLZ column.
    auto* editor = qobject_cast<QLineEdit*>(grid->cellEditor());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(grid->columnField(grid->currentIndex().column())->FieldName(), "PLZ");
    QTest::keyClicks(editor, "86899");
    QTest::keyClick(editor, Qt::Key_Tab); // to "Ort": the postal code is set, nothing is written
    EXPECT_EQ(dm().TOrte.FieldByName("PLZ").AsString(), "86899");
    EXPECT_EQ(dm().TOrte.State(), data::DatasetState::Insert);
    EXPECT_EQ(count("select count(*) from orte"), 3);

    {
        platform::ScriptedMessages msgs;
        // While the table is in Insert neither close() nor reject() may take the form away, since
        // either would leave an unfinished row behind.
        EXPECT_FALSE(form->close());
        EXPECT_TRUE(msgs.contains(MessageKind::Information, "Die Datenbank ist noch in Bearbeitung!"));
        EXPECT_TRUE(form->isVisible());
        form->reject();
        EXPECT_TRUE(form->isVisible());
    }

    // Tab has moved on to another cell, so the editor has to be fetched again; the earlier pointer
    // belongs to the PLZ cell.
    auto* ort = qobject_cast<QLineEdit*>(grid->cellEditor());
    ASSERT_NE(ort, nullptr);
    ort->setText("Landsberg");
    form->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost); // takes over the open editor
    EXPECT_EQ(dm().TOrte.State(), data::DatasetState::Browse);
    EXPECT_EQ(count("select count(*) from orte where plz = '86899' and bezeichnung = 'Landsberg'"), 1);
    EXPECT_TRUE(grid->ReadOnly());
    EXPECT_TRUE(form->close());
}

// The typed text is still in the editor when Cancel comes. It must be thrown away with the editor,
// not passed on to the field.
TEST_F(PlacesForm, CancelDropsAnOpenCellEditorUnsaved) {
    form->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbEdit);
    auto* editor = qobject_cast<QLineEdit*>(form->DBGridSTAMMDATEN->cellEditor());
    ASSERT_NE(editor, nullptr);
    editor->setText("99999");
    form->DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_EQ(form->DBGridSTAMMDATEN->cellEditor(), nullptr);
    EXPECT_EQ(dm().TOrte.State(), data::DatasetState::Browse);
    // Runs what the closing editor may have queued. A late commit of its text would put the table
    // back into Edit, which the second look at the state would show.
    QApplication::processEvents();
    EXPECT_EQ(dm().TOrte.State(), data::DatasetState::Browse);
    EXPECT_EQ(count("select count(*) from orte where plz = '99999'"), 0);
}

// Here the post comes from the button, and no Abort gets out of BtnClick as it does from Post().
// The message and the state, still Insert, are what tell of the refusal.
TEST_F(MasterData, ClubRefusedFromTheGridStaysInEditWithItsMessage) {
    TfrmVereine form;
    form.show();
    form.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    platform::ScriptedMessages msgs;
    form.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbPost);
    EXPECT_TRUE(msgs.contains(MessageKind::Error, "Der Name des Vereins darf nicht leer sein!"));
    EXPECT_EQ(dm().TVereine.State(), data::DatasetState::Insert);
    EXPECT_EQ(count("select count(*) from vereine"), 0);
    // Drops the refused row before the form goes out of scope.
    dm().TVereine.Cancel();
}

// Each list takes its heading and column titles from its table. The list for "Anrede" has an empty
// heading.
TEST_F(MasterData, ListsTitleAndColumnsAsTheirTable) {
    // Key order and name order are opposed here: Augsburg has key 1, Aichach key 2. The last check
    // can so tell a list sorted by name from one in key order.
    conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (1, '86150', 'Augsburg', 'D')");
    conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (2, '80331', 'Aichach', 'D')");
    dm().TOrte.Refresh();
    const struct {
        const char* list;
        const char* heading;
        QStringList columns;
    } cases[] = {{"Orte", "Orte", {"Nation", "Plz", "Ort"}},
                 {"Anrede", "", {"Bezeichnung", "Geschlecht"}},
                 {"Klassen", "Klassen", {"Bezeichnung", "Von", "Bis", "Geschlecht", "UIT"}},
                 {"Ereignisse", "Ereignisse", {"Bezeichnung", "Von", "Bis"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        auto r = StammdatenListeReport(c.list);
        ASSERT_TRUE(r);
        // The bands get their printed texts from prepare(), so it has to run before they are read.
        r->prepare();
        report::Band* title = r->band("TitleBand");
        EXPECT_EQ(title->elementAs<report::Label>("LabelTITEL")->printedText(), "Stammdatenliste:");
        EXPECT_EQ(title->elementAs<report::Label>("LabelLISTE")->printedText(), c.heading);
        QStringList heads;
        // The band may hold elements other than labels; the cast skips them.
        for (report::Element* e : r->band("ColumnHeaderBand")->elements())
            if (auto* l = dynamic_cast<report::Label*>(e)) heads << l->printedText();
        EXPECT_EQ(heads, c.columns);
    }
    // Rows in the table's order: the places by name.
    QStringList orte;
    auto r = StammdatenListeReport("Orte");
    // Set before prepare(), which prints the rows and calls this after each detail band. Element 2
    // is the third one, the place name under the heading "Ort".
    r->band("DetailBand")->setAfterPrint([&](report::Band& b) {
        orte << static_cast<report::TextElement*>(b.elements()[2])->printedText();
    });
    r->prepare();
    EXPECT_EQ(orte, QStringList({"Aichach", "Augsburg"}));
}

TEST_F(MasterData, PrintButtonPreviewsTheFormsList) {
    TfrmAnrede form;
    QString title;
    // Registered first because click() does not return until the preview is closed; reject() in
    // the callback closes it.
    testsupport::whenModal<TfrmReportStammdatenListe>([&](TfrmReportStammdatenListe* dlg) {
        title = dlg->Report().band("TitleBand")->elementAs<report::Label>("LabelTITEL")->printedText() +
                dlg->Report().band("TitleBand")->elementAs<report::Label>("LabelLISTE")->printedText();
        dlg->reject();
    });
    form.SpeedButtonPRINT->click();
    // The heading of this list is empty, so the two labels joined give the title alone.
    EXPECT_EQ(title, "Stammdatenliste:");

    // The list walks the table; the form stays on its row.
    conn().execute("insert into orte (orte_id, bezeichnung) values (1, 'Aichach')");
    conn().execute("insert into orte (orte_id, bezeichnung) values (2, 'Augsburg')");
    dm().TOrte.Refresh();
    // The form starts on Aichach, the first of two rows. Printing passes over Augsburg too, so the
    // cursor has to be brought back afterwards.
    dm().TOrte.First();
    TfrmOrte orte;
    int pages = 0;
    testsupport::whenModal<TfrmReportStammdatenListe>([&](TfrmReportStammdatenListe* dlg) {
        pages = dlg->pageCount();
        dlg->reject();
    });
    orte.SpeedButtonPRINT->click();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(dm().TOrte.FieldByName("BEZEICHNUNG").AsString(), "Aichach");
}

// The update number is read from version.txt in the program directory. "240" with its line end
// gives 240, while "2024a" is no number and gives 0. The 57 comes from the settings.
TEST_F(MasterData, AboutShowsUpdateAndSqlVersion) {
    QTemporaryDir program;
    platform::setProgramDirForTesting(program.path());
    ZelvoConfig->SetLast_SQL(57);
    const struct {
        const char* versionFile;
        const char* label;
    } cases[] = {{"240\n", "Update 240, SQL-Version: 57"}, {"2024a\n", "Update 0, SQL-Version: 57"}};
    for (const auto& c : cases) {
        QFile f(program.filePath("version.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.versionFile);
        // Closed before the form opens, so that the text has reached the file when it is read.
        f.close();
        TfrmAbout about;
        about.show();
        EXPECT_EQ(about.LabelVersion->text(), c.label);
        EXPECT_TRUE(about.MemoRELEASENOTES->toPlainText().isEmpty()); // no release notes
    }
    QFile notes(program.filePath("releasenotes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("Neu: Übersicht\n");
    notes.close();
    TfrmAbout about;
    about.show();
    // The text arrives unchanged, with its umlaut and its line end.
    EXPECT_EQ(about.MemoRELEASENOTES->toPlainText(), "Neu: Übersicht\n");
    EXPECT_EQ(about.windowTitle(), "Info");
    // The fixture puts back the clock but not the program directory, and the temporary one
    // vanishes with this test.
    platform::setProgramDirForTesting({});
}

// Every launcher opens its form modally, so the callback notes the title and closes the form to
// let the launcher return.
TEST_F(MasterData, LaunchersShowTheirForms) {
    const struct {
        void (*launch)(QWidget*);
        const char* caption;
    } cases[] = {{Call_Orte, "Orte"},         {Call_Anrede, "Anrede"},       {Call_Klassen, "Klassen"},
                 {Call_Vereine, "Vereine"},   {Call_Abzeichen, "Abzeichen"}, {Call_Munition, "Munition"},
                 {Call_Ereignisse, "Ereignisse"}, {Call_About, "Info"},      {Call_VereineListe, "Vereine"},
                 {Call_EreignisseListe, "Ereignisse"}};
    for (const auto& c : cases) {
        // Fresh for each case: if no dialog appears, it stays empty and the comparison fails.
        QString shown;
        testsupport::whenModal<QDialog>([&](QDialog* d) {
            shown = d->windowTitle();
            d->reject();
        });
        c.launch(nullptr);
        EXPECT_EQ(shown, c.caption);
    }
}

TEST_F(MasterData, PickListColumnsChooseFromTheirTexts) {
    TfrmKlassen form;
    form.show();
    form.DBNavigatorSTAMMDATEN->BtnClick(TNavigateBtn::nbInsert);
    TDBGrid* grid = form.DBGridSTAMMDATEN;
    // Column 4 of the newly inserted row is GESCHLECHT, as the field read at the end confirms.
    const QModelIndex geschlecht = grid->model()->index(dm().TKlassen.currentRow(), 4);
    grid->setCurrentIndex(geschlecht);
    grid->edit(geschlecht);
    auto* box = qobject_cast<QComboBox*>(grid->cellEditor());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 3);
    // The second of the three entries is stored as 'W': the list offers texts, the field takes the
    // matching code. commitCellEditor() hands the choice over.
    box->setCurrentIndex(1);
    grid->commitCellEditor();
    EXPECT_EQ(dm().TKlassen.FieldByName("GESCHLECHT").AsString(), "W");
    dm().TKlassen.Cancel();
}
