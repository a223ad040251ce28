/*
 * Tests the shooter register from the choosing and search dialogs through entering and editing to
 * the register frame and its export. Test rows go in by SQL and the shared datasets are then
 * refreshed; dialogs and frame work on these same datasets, so the tests check both the dataset
 * state and the stored rows. Steps inside a modal dialog are arranged beforehand with whenModal,
 * because the call that opens it blocks. Each test must leave the datasets out of edit state
 * before the database is closed.
 */
#include "CoreFixture.h"

#include "core/widgets/DBControls.h"
#include "core/masterdata/FrameSchuetzen.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using platform::Answer;
using platform::MessageKind;
using testsupport::whenModal;

// A small register: clubs, shooters of every status, events.
class Register : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        // The configuration is a global that uses this connection, so it is made after the
        // database is open and deleted before it closes.
        ZelvoConfig = new TZelvoConfig(conn());
    }
    void TearDown() override {
        // A test that stops halfway can leave a row in edit or insert state. It is dropped here so
        // that it cannot disturb the closing.
        for (data::Dataset* d : {&dm().TSchuetzen, &dm().TSchuetzen_Ereignis})
            if (d->State() != data::DatasetState::Browse) d->Cancel();
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    void fill() {
        conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SG Au')");
        conn().execute("insert into vereine (verein_id, bezeichnung) values (2, 'Schützenlust Zell')");
        // The names are chosen for the filters: an apostrophe, the same surname in two spellings,
        // and four that start with "Hub", of which two have status V or I. The member number is
        // the id plus 39.
        const struct {
            int id;
            const char *zuname, *vorname, *status;
            int verein, nummer;
        } rows[] = {{1, "O'Brien", "Sean", "A", 1, 40},    {2, "Müller", "Erika", "A", 1, 41},
                    {3, "MÜLLER", "Hans", "P", 2, 42},     {4, "Huber", "Anna", "F", 2, 43},
                    {5, "Huber", "Max", "A", 1, 44},       {6, "Hubmann", "Tot", "V", 2, 45},
                    {7, "Hubsch", "Weg", "I", 2, 46}};
        for (const auto& r : rows)
            conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                           "schuetzen_nummer) values (:I, :Z, :V, '1980-01-01', :C, :S, :N)",
                           {{"I", r.id},
                            {"Z", QString::fromUtf8(r.zuname)},
                            {"V", QString::fromUtf8(r.vorname)},
                            {"C", r.verein},
                            {"S", r.status},
                            {"N", r.nummer}});
        // The inserts went past the datasets, which would otherwise still show their old rows.
        for (data::Dataset* d : {&dm().TVereine, &dm().TSchuetzen}) d->Refresh();
    }
    // Joins the first two columns, surname and first name, for every row in the order displayed.
    static QStringList listed(TfrmNamenListe& dlg) {
        QStringList out;
        for (int r = 0; r < dlg.Liste->rowCount(); ++r)
            out << dlg.Liste->index(r, 0).data().toString() + " " + dlg.Liste->index(r, 1).data().toString();
        return out;
    }
};

TEST_F(Register, ChooserFiltersByPrefixesAsPlainValues) {
    fill();
    TfrmSchuetzeWaehlen dlg;
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Schütze auswählen");
    // The typed text is compared as it stands: the apostrophe in "O'BRIEN" does no harm, and "%"
    // finds nothing instead of everybody. "HU" with the club "schü" leaves only Huber Anna, since
    // Hubmann and Hubsch are in that club too but have V and I.
    const struct {
        const char *zuname, *vorname, *verein;
        QStringList want;
    } cases[] = {
        {"", "", "", {"Huber Anna", "Huber Max", "MÜLLER Hans", "Müller Erika", "O'Brien Sean"}},
        {"O'BRIEN", "", "", {"O'Brien Sean"}},
        {"MÜ", "", "", {"MÜLLER Hans", "Müller Erika"}},
        {"HU", "", "schü", {"Huber Anna"}},
        {"HU", "M", "", {"Huber Max"}},
        {"%", "", "", {}},
        {"HUB", "", "", {"Huber Anna", "Huber Max"}}, // deceased and ignored never listed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zuname);
        // One dialog serves all cases, so empty texts are set as well; they clear what the case
        // before had typed.
        dlg.EditZUNAME->setText(QString::fromUtf8(c.zuname));
        dlg.EditVORNAME->setText(QString::fromUtf8(c.vorname));
        dlg.EditVEREIN->setText(QString::fromUtf8(c.verein));
        EXPECT_EQ(listed(dlg), c.want);
    }
}

// "ß" typed into a name filter stays one letter where it was typed, and finds
// the names written with "ß" as well as with "ss" or "SS".
TEST_F(Register, AnSzTypedIntoTheFilterFindsItsNamesInEitherSpelling) {
    fill();
    // The first three are spellings of the same beginning. "Grosdorf" has a single s and must
    // never be found.
    for (const auto& [id, zuname] : {std::pair{8, "Großdorf"}, std::pair{9, "GROSSDORF"}, std::pair{10, "Grossdorfer"},
                                     std::pair{11, "Grosdorf"}})
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:I, :Z, 'Eva', '1980-01-01', 1, 'A')",
                       {{"I", id}, {"Z", QString::fromUtf8(zuname)}});
    dm().TSchuetzen.Refresh();
    QStringList want{"GROSSDORF Eva", QString::fromUtf8("Großdorf Eva"), "Grossdorfer Eva"};
    // Both lists are sorted the same way, because only the matches count here and not the order of
    // the spellings.
    want.sort();
    // Plain upper-casing would turn "ß" into "SS" and lengthen the text under the user's hands;
    // "Großdorf" must show as "GROßDORF", still eight letters.
    const struct {
        const char *typed, *shown;
    } cases[] = {{"Großdorf", "GROßDORF"}, {"grossd", "GROSSD"}, {"GROßD", "GROßD"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TfrmSchuetzeWaehlen dlg;
        dlg.show();
        // Typed key by key, because the conversion acts on each keystroke; setting the whole text
        // at once would not show a cursor that jumps.
        QTest::keyClicks(dlg.EditZUNAME, QString::fromUtf8(c.typed));
        EXPECT_EQ(dlg.EditZUNAME->text(), QString::fromUtf8(c.shown));
        // Rewriting the text can move the cursor, and the next letter would then land in the wrong
        // place.
        EXPECT_EQ(dlg.EditZUNAME->cursorPosition(), dlg.EditZUNAME->text().size());
        QStringList found = listed(dlg);
        found.sort();
        EXPECT_EQ(found, want);
    }
}

TEST_F(Register, SearchListsEveryStatusAndFiltersOnTheMemberNumber) {
    fill();
    TfrmSchuetzeSuchen dlg;
    dlg.show();
    // Unlike the chooser, the search also lists the members with status V and I, so all seven
    // appear.
    EXPECT_EQ(dlg.Liste->rowCount(), 7);
    QTest::keyClicks(dlg.EditMNR, "42");
    EXPECT_EQ(listed(dlg), QStringList({"MÜLLER Hans"}));
    dlg.EditMNR->clear();
    QTest::keyClicks(dlg.EditZUNAME, "hub"); // typed letters turn upper case
    EXPECT_EQ(dlg.EditZUNAME->text(), "HUB");
    EXPECT_EQ(listed(dlg), QStringList({"Huber Anna", "Huber Max", "Hubmann Tot", "Hubsch Weg"}));
    // The arrows in an edit move the list.
    EXPECT_EQ(dlg.CurrentId(), 4);
    QTest::keyClick(dlg.EditZUNAME, Qt::Key_Down);
    EXPECT_EQ(dlg.CurrentId(), 5);
    QTest::keyClick(dlg.EditZUNAME, Qt::Key_Up);
    EXPECT_EQ(dlg.CurrentId(), 4);
}

TEST_F(Register, ChooserReturnsTheChosenIdOrMinusOne) {
    fill();
    {
        TfrmSchuetzeWaehlen dlg;
        // Arranged before ShowModalParam, which returns only once the dialog is closed.
        whenModal<TfrmSchuetzeWaehlen>([](TfrmSchuetzeWaehlen* d) {
            d->EditZUNAME->setText("O'");
            d->ButtonOK->click();
        });
        // "O'" leaves one line, so OK returns its id 1. The 5 passed in is not what comes back.
        EXPECT_EQ(dlg.ShowModalParam(5), 1);
    }
    {
        TfrmSchuetzeWaehlen dlg;
        whenModal<TfrmSchuetzeWaehlen>([](TfrmSchuetzeWaehlen* d) { d->close(); });
        EXPECT_EQ(dlg.ShowModalParam(5), -1);
    }
    {
        TfrmSchuetzeWaehlen dlg; // OK on an empty list is a cancel
        whenModal<TfrmSchuetzeWaehlen>([](TfrmSchuetzeWaehlen* d) {
            d->EditZUNAME->setText("XYZ");
            d->ButtonOK->click();
        });
        EXPECT_EQ(dlg.ShowModalParam(5), -1);
    }
}

TEST_F(Register, NewShooterFromTheChooser) {
    // Only a club and no shooters, so the first one saved gets id 1, which the chooser has to
    // return at the end.
    conn().execute("insert into vereine (verein_id, bezeichnung) values (1, 'SG Au')");
    dm().TVereine.Refresh();
    TfrmSchuetzeWaehlen chooser;
    bool stayedOpen = false;
    whenModal<TfrmSchuetzeWaehlen>([&](TfrmSchuetzeWaehlen* d) {
        d->EditZUNAME->setText("MÜLLER");
        d->EditVORNAME->setText("ERIKA");
        // Finds the club "SG Au" for the new entry, but does not yet write it into the new row.
        d->EditVEREIN->setText("sg");
        // Cancelled first: no row, the chooser stays.
        whenModal<TfrmSchuetzeErfassen>([&](TfrmSchuetzeErfassen* e) {
            // The new row is begun before the entry dialog appears, so cancelling has to take it
            // back.
            EXPECT_EQ(dm().TSchuetzen.State(), data::DatasetState::Insert);
            e->ButtonABBRUCH->click();
        });
        d->ButtonNEU->click();
        // Noted while the chooser is open, because afterwards it is closed in any case.
        stayedOpen = d->isVisible();
        EXPECT_EQ(count("select count(*) from schuetzen"), 0);
        EXPECT_EQ(dm().TSchuetzen.State(), data::DatasetState::Browse);
        // Arranged anew for the second click; the first handler was used up by the cancelled
        // dialog.
        whenModal<TfrmSchuetzeErfassen>([&](TfrmSchuetzeErfassen* e) {
            EXPECT_EQ(e->windowTitle(), "Schütze erfassen");
            // The upper-case filter text goes through the name conversion: "MÜLLER" becomes
            // "MÜller", as only the plain letters after the first turn small.
            EXPECT_EQ(e->Felder->DBEditZUNAME->text(), "MÜller");
            EXPECT_EQ(e->Felder->DBEditVORNAME->text(), "Erika");
            // The club table stands on the club that was filtered for, yet the shooter's own club
            // field is still empty, which is why the first save fails.
            EXPECT_EQ(dm().TVereine.FieldByName("BEZEICHNUNG").AsString(), "SG Au");
            {
                // Without a club the post fails: message, dialog open, row unposted.
                platform::ScriptedMessages msgs;
                e->ButtonSPEICHERN->click();
                EXPECT_EQ(msgs.shown().size(), 1);
                // Named as the form labels it, not by its column.
                EXPECT_TRUE(msgs.contains(MessageKind::Error, "Feld 'Verein' muss einen Wert haben."))
                    << msgs.texts().join("|").toStdString();
                EXPECT_TRUE(e->isVisible());
                EXPECT_EQ(dm().TSchuetzen.State(), data::DatasetState::Insert);
            }
            // Filling in the missing club is enough: the row is still in insert state, and the
            // same button now stores it.
            dm().TSchuetzen.FieldByName("VEREIN_ID").SetAsInteger(1);
            e->ButtonSPEICHERN->click();
        });
        d->ButtonNEU->click();
    });
    // The new shooter is returned as the choice at once, without picking it from the list.
    EXPECT_EQ(chooser.ShowModalParam(3), 1);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(conn().selectValue("select zuname || ' ' || vorname from schuetzen where schuetzen_id = 1").toString(),
              "MÜller Erika");
}

TEST(ShooterNames, PrepareName) {
    // The first letter becomes large and the plain letters after it small, while a large umlaut
    // further on stays: "ÖZTÜRK" gives "ÖztÜrk". The apostrophe starts no new word, and an empty
    // name stays empty.
    const struct {
        const char *in, *out;
    } cases[] = {{"MÜLLER", "MÜller"}, {"ERIKA", "Erika"}, {"ÖZTÜRK", "ÖztÜrk"}, {"o'brien", "O'brien"}, {"", ""}};
    for (const auto& c : cases) EXPECT_EQ(PrepareName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(Register, EditDialogThroughItsLauncher) {
    fill();
    {
        platform::ScriptedMessages msgs;
        // There is no shooter 99, so the launcher reports it and returns without opening a dialog.
        EXPECT_FALSE(Call_SchuetzeBearbeiten(nullptr, 99));
        EXPECT_TRUE(msgs.contains(MessageKind::Error, "Sie müssen einen Schützen wählen!"));
    }
    whenModal<TfrmSchuetzeBearbeiten>([](TfrmSchuetzeBearbeiten* d) {
        EXPECT_EQ(d->windowTitle(), "Schütze bearbeiten");
        EXPECT_EQ(d->Felder->DBEditZUNAME->text(), "Huber");
        d->Felder->DBEditTITEL->setText("Dr.");
        // Qt sends textEdited only for typing, not for setText, so the signal is sent by hand to
        // make the change count as the user's.
        emit d->Felder->DBEditTITEL->textEdited("Dr.");
        d->ButtonSPEICHERN->click();
    });
    EXPECT_TRUE(Call_SchuetzeBearbeiten(nullptr, 5));
    EXPECT_EQ(conn().selectValue("select titel from schuetzen where schuetzen_id = 5").toString(), "Dr.");
    whenModal<TfrmSchuetzeBearbeiten>([](TfrmSchuetzeBearbeiten* d) {
        d->Felder->DBEditTITEL->setText("Prof.");
        emit d->Felder->DBEditTITEL->textEdited("Prof.");
        d->ButtonABBRUCH->click();
    });
    // Cancelling returns false, ends the edit and keeps the title "Dr." saved before.
    EXPECT_FALSE(Call_SchuetzeBearbeiten(nullptr, 5));
    EXPECT_EQ(dm().TSchuetzen.State(), data::DatasetState::Browse);
    EXPECT_EQ(conn().selectValue("select titel from schuetzen where schuetzen_id = 5").toString(), "Dr.");
}

// The register frame, shown as the main window shows it.
class RegisterFrame : public Register {
protected:
    void SetUp() override {
        Register::SetUp();
        fill();
        // Shooter 5 has events 1 and 2, shooter 4 only event 2, and event 3 belongs to nobody, so
        // it is the one left to assign.
        conn().execute("insert into ereignis (ereignis_id, bezeichnung, datum_von) values (1, 'KM 2023', '2023-03-01')");
        conn().execute("insert into ereignis (ereignis_id, bezeichnung, datum_von) values (2, 'KM 2024', '2024-03-01')");
        conn().execute("insert into ereignis (ereignis_id, bezeichnung, datum_von) values (3, 'Gau 2024', '2024-05-01')");
        conn().execute("insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (5, 1)");
        conn().execute("insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (5, 2)");
        conn().execute("insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (4, 2)");
        dm().TEreignis.Refresh();
        frame = std::make_unique<TfrmFrameSchuetzen>();
        frame->show();
        frame->InitStatus(nullptr);
        // Tests start on shooter 5. The frame follows the current row of the shared dataset.
        ASSERT_TRUE(dm().FindSchuetze(5));
    }
    void TearDown() override {
        // The frame is left and destroyed before the base class closes the database under it.
        frame->Exit();
        frame.reset();
        Register::TearDown();
    }
    QStringList events() {
        QStringList out;
        data::Dataset* q = frame->QEreignisse();
        // Reads by row number instead of stepping through the rows, so a test's chosen event stays
        // the current one.
        for (int r = 0; r < q->RecordCount(); ++r) out << q->valueAt(r, q->FieldByName("BEZEICHNUNG").Index()).toString();
        return out;
    }
    std::unique_ptr<TfrmFrameSchuetzen> frame;
};

TEST_F(RegisterFrame, EventsFollowTheShooterAndAreAssignedAndDeleted) {
    // The latest start date comes first.
    EXPECT_EQ(events(), QStringList({"KM 2024", "KM 2023"}));
    ASSERT_TRUE(dm().FindSchuetze(4));
    EXPECT_EQ(events(), QStringList({"KM 2024"}));
    ASSERT_TRUE(dm().FindSchuetze(5));

    // Only the events he has not got yet are offered.
    whenModal<TfrmEreignisZuordnen>([](TfrmEreignisZuordnen* d) {
        EXPECT_EQ(d->QEreignisse()->RecordCount(), 1);
        EXPECT_EQ(d->QEreignisse()->FieldByName("BEZEICHNUNG").AsString(), "Gau 2024");
        d->ButtonZUORDNEN->click();
    });
    frame->SpeedButtonEREIGNIS_INSERT->click();
    EXPECT_EQ(events(), QStringList({"Gau 2024", "KM 2024", "KM 2023"}));

    // Record numbers start at 1, and the new event has pushed KM 2024 from the first place to the
    // second.
    frame->QEreignisse()->setRecNo(2); // KM 2024
    {
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::No);
        frame->SpeedButtonEREIGNIS_DELETE->click();
        EXPECT_TRUE(msgs.contains(MessageKind::Question, "Möchten Sie das markierte Ereignis löschen?"));
        // Three links from the setup and the one just assigned; after "No" all are still there.
        EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 4);
    }
    // Set again, so that the second try does not depend on where the first one left the row.
    frame->QEreignisse()->setRecNo(2);
    {
        platform::ScriptedMessages msgs;
        msgs.answer(Answer::Yes);
        frame->SpeedButtonEREIGNIS_DELETE->click();
    }
    EXPECT_EQ(events(), QStringList({"Gau 2024", "KM 2023"}));
    EXPECT_EQ(count("select count(*) from schuetzen_ereignis where ereignis_id = 2"), 1); // the other shooter's
}

TEST_F(RegisterFrame, AClubOtherThanTheHomeClubMakesAGuest) {
    ZelvoConfig->SetVerein("SG AU"); // differs from "SG Au" only in case
    dm().TSchuetzen.Edit();
    // Called directly, because the club box gets no real focus here that it could lose.
    frame->JvDBLookupComboVEREINExit();
    // The club names are compared with their case, so shooter 5 of "SG Au" counts as a guest.
    EXPECT_EQ(dm().TSchuetzen.FieldByName("STATUS").AsString(), "F");
    // Drops the "F", so the second half starts from the stored "A" again.
    dm().TSchuetzen.Cancel();

    ZelvoConfig->SetVerein("SG Au");
    dm().TSchuetzen.Edit();
    frame->JvDBLookupComboVEREINExit();
    EXPECT_EQ(dm().TSchuetzen.FieldByName("STATUS").AsString(), "A");
    dm().TSchuetzen.Cancel();
}

TEST_F(RegisterFrame, NavigatorOpensTheDetailPageOnlyForEditing) {
    // The frame opens on the detail page, but its fields are locked until an edit begins.
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetDETAIL);
    EXPECT_FALSE(frame->TabSheetDETAIL->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabSheetUEBERSICHT);
    EXPECT_TRUE(frame->ToolButtonEXPORT->isEnabled());
    // Editing from the overview has to switch pages by itself, since the fields are on the detail
    // page.
    frame->DBNavigator->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetDETAIL);
    EXPECT_TRUE(frame->TabSheetDETAIL->isEnabled());
    frame->DBNavigator->BtnClick(TNavigateBtn::nbCancel);
    EXPECT_FALSE(frame->TabSheetDETAIL->isEnabled());
    frame->PageControl->setCurrentWidget(frame->TabSheetEREIGNISSE);
    // Export works on the overview; on the events page it is switched off.
    EXPECT_FALSE(frame->ToolButtonEXPORT->isEnabled());
}

// The member number is typed whole: "11" is not stored as the "1" typed
// first, and a text that is no whole number leaves the stored one.
TEST_F(RegisterFrame, TheMemberNumberTakesOnlyAWholeNumberAndARefusedOneShowsOneMessage) {
    // The number is checked when the focus leaves the field, and focus events need an active
    // window. Activation comes with a delay, hence the wait.
    QApplication::setActiveWindow(frame.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    frame->DBNavigator->BtnClick(TNavigateBtn::nbEdit);
    data::Dataset& s = dm().TSchuetzen;
    ASSERT_EQ(s.FieldByName("SCHUETZEN_NUMMER").AsInteger(), 44);
    TDBEdit* nummer = frame->Felder->DBEditSCHUETZEN_NUMMER;
    struct Case {
        const char* typed;
        int stored; // 0: refused
    } cases[] = {{"abc", 0}, {"10,9", 0}, {"11", 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        platform::ScriptedMessages msgs;
        const int before = s.FieldByName("SCHUETZEN_NUMMER").AsInteger();
        nummer->setFocus();
        // The typed text replaces the old number instead of being added to it.
        nummer->selectAll();
        QTest::keyClicks(nummer, c.typed);
        EXPECT_EQ(s.FieldByName("SCHUETZEN_NUMMER").AsInteger(), before) << "nothing stored while typing";
        // Leaving the field is what stores or refuses the number.
        frame->Felder->DBEditZUNAME->setFocus();
        if (c.stored) {
            EXPECT_TRUE(msgs.shown().isEmpty());
            EXPECT_EQ(s.FieldByName("SCHUETZEN_NUMMER").AsInteger(), c.stored);
            continue;
        }
        EXPECT_EQ(msgs.shown().size(), 1);
        // After a refusal the focus comes back, so the wrong text can be corrected.
        EXPECT_TRUE(nummer->hasFocus());
        EXPECT_EQ(s.FieldByName("SCHUETZEN_NUMMER").AsInteger(), 44);
        // Escape brings back the stored 44. The next case needs this, as leaving with the refused
        // text still there would show a message again.
        QTest::keyClick(nummer, Qt::Key_Escape);
        EXPECT_EQ(nummer->text(), "44");
    }
    // Until now the number was only in the edited row; this writes it to the table.
    frame->DBNavigator->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(conn().selectValue("select schuetzen_nummer from schuetzen where schuetzen_id = 5").toInt(), 11);
}

TEST(ExportNames, ExtensionAppendedUnlessAlreadyThere) {
    // Case does not matter, and for CSV it is enough that ".csv" occurs somewhere, so
    // "liste.csv.bak" is kept. Only the wanted format counts: "liste.csv" saved as XML becomes
    // "liste.csv.xml".
    const struct {
        const char* in;
        bool xml;
        const char* out;
    } cases[] = {{"liste", false, "liste.csv"},          {"liste.csv.bak", false, "liste.csv.bak"},
                 {"LISTE.CSV", false, "LISTE.CSV"},      {"liste", true, "liste.xml"},
                 {"liste.csv", true, "liste.csv.xml"},   {"a.Xml", true, "a.Xml"}};
    for (const auto& c : cases) EXPECT_EQ(ExportDateiName(c.in, c.xml), QString(c.out)) << c.in;
}

TEST_F(RegisterFrame, ExportWritesTheOverviewAsCsvAndXml) {
    QTemporaryDir out;
    // 1 writes CSV and 2 XML; the extension is added to the same base name, so the two exports do
    // not overwrite each other.
    frame->Exportieren(out.filePath("liste"), 1);
    const QString csv = out.filePath("liste.csv");
    ASSERT_TRUE(QFile::exists(csv));
    // A standard CSV reader gets the titles and the umlauts back.
    QProcess py;
    // utf-8-sig takes off the byte order mark. The script prints two titles, the number of lines
    // and the surname of each member, so a shifted column or a broken umlaut would show.
    py.start("/usr/bin/python3",
             {"-c", "import csv,sys\nrows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline=''),"
                    "delimiter=';'))\nprint(rows[0][4]+'|'+rows[0][9]+'|'+str(len(rows))+'|'+"
                    "'|'.join(r[2] for r in rows[1:]))",
              csv});
    ASSERT_TRUE(py.waitForFinished(testsupport::kHangLimitMs));
    // Eight lines are the titles and seven members. The overview exports every status, Hubmann and
    // Hubsch included.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(),
              "Verein|Geändert|8|O'Brien|Müller|MÜLLER|Huber|Huber|Hubmann|Hubsch");

    frame->Exportieren(out.filePath("liste"), 2);
    QFile xml(out.filePath("liste.xml"));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(xml.readAll());
    EXPECT_TRUE(text.contains("<Mitglied_Nr.>40</Mitglied_Nr.>"));
    EXPECT_TRUE(text.contains("<Zuname>Müller</Zuname>"));
    // One element for each member; the titles become tag names here and add no row of their own.
    EXPECT_EQ(text.count("<Zeile>"), 7);
}
