/*
 * Drives the participant and class pages of the championship and of its muzzle-loader variant
 * through their own widgets, and the printing of empty sheets, against a test database. The
 * fixtures write rows through SQL or the ChampionshipDb helpers and then refresh the datasets of
 * dm(), which the frames and the tests share. A test clicks navigator or tool buttons, or types,
 * and reads the outcome from those datasets, from the widgets or straight from the database.
 * Answers to modal dialogs and message boxes must be set up before the click that opens them,
 * because that click returns only after the dialog has closed.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/FrameMeisterKlassen.h"
#include "competitions/championship/FrameMeisterTeilnehmer.h"
#include "competitions/championship/ReportMeisterLeerSchussblatt.h"
#include "core/masterdata/SchuetzenDialoge.h"
#include "data/Contention.h"
#include "report/PreviewDialog.h"

#include "OtherStation.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using testsupport::whenModal;

// A target takes proScheibe times band shots, so 60 shots at 2 times 5 need 6 targets, which run
// from 11 to 16. If either factor is 0 there is nothing to divide by, and the old end number given
// as the last argument, 99, comes back unchanged.
TEST(TargetNumbers, OneTargetPerCardOrStripTheClassNeeds) {
    const struct {
        int schuss, proScheibe, band, von, bis;
    } cases[] = {{40, 1, 1, 101, 140}, {60, 2, 5, 11, 16}, {10, 1, 1, 5, 14}, {40, 1, 0, 3, 99}, {40, 0, 1, 3, 99}};
    for (const auto& c : cases)
        EXPECT_EQ(ScheibeBis(c.von, c.schuss, c.proScheibe, c.band, 99), c.bis) << c.schuss << "/" << c.band;
}

// The participant frame over an open championship with two classes.
class MeisterTeilnehmer : public ChampionshipDb {
protected:
    // Participant 1 belongs to class 2 (60 shots, 2 per card, strips of 5) and to club 3. Shooter
    // 9 belongs to club 5 and takes part in nothing yet, so the tests can choose him and tell his
    // club from the participant's.
    void SetUp() override {
        ChampionshipDb::SetUp();
        conn().execute("insert into vereine (verein_id, bezeichnung) values (3, 'SG Drei')");
        conn().execute("insert into vereine (verein_id, bezeichnung) values (5, 'SV Fünf')");
        bewerb(1, "A", 0, "F", art());
        klasse(1, 1, 40);
        klasse(1, 2, 60);
        conn().execute("update turnierklassen set schuss_pro_scheibe = 1, band = 1 where turnierklassen_id = 1");
        conn().execute("update turnierklassen set schuss_pro_scheibe = 2, band = 5 where turnierklassen_id = 2");
        teilnehmer(1, 1, 2, "Maier", "Anna");
        conn().execute("update teilnehmer set verein_id = 3 where teilnehmer_id = 1");
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (9, 'Fuchs', 'Eva', '1990-01-01', 5, 'A')");
        oeffne(1, 1);
        // Shooter 9 was inserted by SQL past the dataset, so it is reread before the chooser looks
        // for him.
        dm().TSchuetzen.Refresh();
        // The virtual make() and art() are called from SetUp and not from a constructor, so a
        // derived fixture's overrides take effect here.
        frame.reset(make());
        frame->resize(1600, 900); // the whole tool bar in view
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // Several tests end in the middle of an edit or insert. The pending row is dropped first,
        // so that the frame is left and destroyed with the dataset in browse, before the base
        // class tears down the database.
        if (dm().TTeilnehmer.State() != data::DatasetState::Browse) dm().TTeilnehmer.Cancel();
        frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    // Answers the chooser with the shooter whose family name starts so, or cancels it.
    void chooser(const QString& zuname) {
        // Only arms the answer. It has to be called before the click that opens the chooser, and
        // it serves the next one opened.
        whenModal<TfrmSchuetzeWaehlen>([zuname](TfrmSchuetzeWaehlen* d) {
            if (zuname.isEmpty()) {
                d->ButtonABBRUCH->click();
                return;
            }
            // The case of the letters does not matter: "FUCHS" finds the shooter stored as
            // 'Fuchs'.
            d->EditZUNAME->setText(zuname);
            d->ButtonOK->click();
        });
    }
    // Which of the tool buttons are enabled, "1" or "0" each.
    QString toolStates() const {
        // The digits stand in the order of the list below: choose shooter, edit shooter, search,
        // empty sheet, serial print, participant list. "110000" therefore means that just the two
        // shooter buttons can be used.
        QString s;
        for (QToolButton* b : {frame->ToolButtonSCHUETZE_WAEHLEN, frame->ToolButtonSCHUETZE_BEARBEITEN,
                               frame->ToolButtonSUCHEN, frame->ToolButtonLEERBLATT,
                               frame->ToolButtonLEERBLATT_SERIENDRUCK, frame->ToolButtonTEILNEHMERLISTE})
            s += b->isEnabled() ? '1' : '0';
        return s;
    }
    // Derived fixtures change the kind of competition here and the matching frame in make(); the
    // rest of SetUp stays the same for them.
    virtual int art() const { return 1; }
    virtual TfrmFrameMeisterTeilnehmer* make() const { return new TfrmFrameMeisterTeilnehmer; }
    std::unique_ptr<TfrmFrameMeisterTeilnehmer> frame;
};

// The participant's own class needs 60 / (2 * 5) = 6 targets, so 11 leads to 16. Computed from the
// current class 1, with 40 shots at one per card, the end would be 50.
TEST_F(MeisterTeilnehmer, TargetsFollowTheParticipantsOwnClass) {
    ASSERT_TRUE(dm().TTurnierklassen.Locate("TURNIERKLASSEN_ID", 1)); // a 40-shot class is current
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    // Without the clear, the typed digits would join the number already in the field.
    frame->DBEditSCHEIBE_VON->clear();
    QTest::keyClicks(frame->DBEditSCHEIBE_VON, "11");
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("SCHEIBE_BIS").AsInteger(), 16);
}

TEST_F(MeisterTeilnehmer, InsertChoosesTheShooterAtOnceAndTakesHisClubOnlyWhenNoneIsSet) {
    chooser("FUCHS");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetBEARBEITEN);
    EXPECT_TRUE(frame->TabSheetBEARBEITEN->isEnabled());
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("SCHUETZEN_ID").AsInteger(), 9);
    // The new row has no club yet, so it takes club 5 from the shooter.
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("VEREIN_ID").AsInteger(), 5);
    dm().TTeilnehmer.Cancel();

    // The cancelled insert may leave another row current, so participant 1 is looked up again
    // before he is edited.
    ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    chooser("FUCHS");
    frame->ToolButtonSCHUETZE_WAEHLEN->click();
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("SCHUETZEN_ID").AsInteger(), 9);
    // Participant 1 already has club 3. Choosing another shooter replaces the shooter but must not
    // overwrite that club.
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("VEREIN_ID").AsInteger(), 3);
    dm().TTeilnehmer.Cancel();
}

TEST_F(MeisterTeilnehmer, CancelledPickerLeavesARowThatCannotBePosted) {
    chooser("");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_TRUE(dm().TTeilnehmer.FieldByName("SCHUETZEN_ID").IsNull());
    platform::ScriptedMessages msgs;
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbPost);
    // With the chooser cancelled, neither shooter nor club was filled in, and the missing club is
    // what the message reports.
    EXPECT_TRUE(msgs.contains(platform::MessageKind::Error, "Dem Teilnehmer muss ein Verein zugeordnet sein!"));
    // The refused post keeps the row pending, so the user can still complete it; the database
    // holds just the participant from SetUp.
    EXPECT_EQ(dm().TTeilnehmer.State(), data::DatasetState::Insert);
    EXPECT_EQ(count("select count(*) from teilnehmer"), 1);
}

TEST_F(MeisterTeilnehmer, ButtonsFollowTheParticipantsState) {
    auto states = [&] { return toolStates(); };
    EXPECT_EQ(states(), "001111");
    chooser("");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    // During an insert the button for editing the shooter stays disabled, unlike in edit; the
    // muzzle-loader test below shows the same even after a shooter was chosen.
    EXPECT_EQ(states(), "100000");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbCancel);
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_EQ(states(), "110000");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbPost);
    EXPECT_EQ(states(), "001111");
    // There is one participant, so moving on stays on his row and the buttons must not change.
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbNext);
    EXPECT_EQ(states(), "001111");
}

// An edit of a participant another station deleted or changed meanwhile
// ends in one box naming him as stored (not by the number typed), and after
// OK the form looks as the row is: in browse on the row it shows, its tool
// buttons usable, a new edit taken; or, changed, in edit on the stored row.
TEST_F(MeisterTeilnehmer, AnEditOfAParticipantChangedOrDeletedElsewhereEndsAsTheRowIsNamingHimAsStored) {
    // Adds "+edit" when the edit page is enabled, so that one string compares the buttons and the
    // page together.
    auto states = [&] { return toolStates() + (frame->TabSheetBEARBEITEN->isEnabled() ? "+edit" : ""); };
    // Number 1 is the stored one. The test types 44 before posting, and a message built from the
    // form's field would name that instead.
    const QString maier = QString::fromUtf8("Maier Anna (Schützen Nr. 1)");
    const struct {
        const char* name;
        const char* meanwhile;
        data::Contention what;
        data::DatasetState after;
        QString number, look; // what the number field and the form show after OK
    } cases[] = {
        {"deleted", "delete from teilnehmer where teilnehmer_id = 1", data::Contention::Gone,
         data::DatasetState::Browse, "2", "001111"},
        {"changed", "update teilnehmer set schuetzen_nr = 5 where teilnehmer_id = 1",
         data::Contention::Changed, data::DatasetState::Edit, "5", "110000+edit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before deleted or changed participant 1, so both participants and their
        // shooters are built anew. Berger, number 2, is the neighbour the form lands on once Maier
        // is gone.
        conn().execute("delete from teilnehmer");
        conn().execute("delete from schuetzen where schuetzen_id in (1, 2)");
        teilnehmer(1, 1, 2, "Maier", "Anna");
        teilnehmer(1, 2, 1, "Berger", "Bernd");
        dm().TTeilnehmer.Refresh();
        ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
        frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
        // The change has to come after the edit began, so that this station's edit rests on a row
        // that is no longer the stored one.
        andereStation()->execute(c.meanwhile);
        frame->DBEditSCHUETZEN_NR->clear();
        QTest::keyClicks(frame->DBEditSCHUETZEN_NR, "44");
        platform::ScriptedMessages boxes;
        frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbPost);
        // Comparing the whole list also proves that exactly one box appeared.
        EXPECT_EQ(boxes.texts(), QStringList{data::contentionMessage(c.what, data::WriteKind::Save, maier)});
        EXPECT_EQ(dm().TTeilnehmer.State(), c.after);
        // Gone shows Berger's 2 and changed shows the other station's 5; in neither case does the
        // typed 44 remain.
        EXPECT_EQ(frame->DBEditSCHUETZEN_NR->text(), c.number);
        EXPECT_EQ(states(), c.look);
        if (c.after == data::DatasetState::Browse) {
            frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
            EXPECT_EQ(states(), "110000+edit");
        }
        // The changed case is still in edit here. Leaving it lets the next round refresh and
        // locate from browse.
        dm().TTeilnehmer.Cancel();
        frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbCancel);
    }
}

// A delete the rules refuse, or whose rows another station holds, shows its
// box only once nothing of it is held: at the box every other station can
// write the row, and after OK the form is in browse on the row.
TEST_F(MeisterTeilnehmer, ARefusedDeleteShowsItsBoxOnlyOnceItHoldsNothing) {
    TfrmFrameMeisterKlassen klassen;
    klassen.show();
    klassen.InitStatus(nullptr);
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, r1) values (1, 1, 9)");
    // This station waits just briefly for the lock that the second case never releases in time.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    const std::unique_ptr<data::Connection> probe = andereStation();
    // The probe tells a held row by its write timing out, so this wait is paid whenever something
    // is held.
    probe->setLockTimeout(1);
    // Records, at the moment a box appears, whether the row is still held, and then lets the
    // scripted answer run. Questions are left out, since the confirmation is not the box under
    // test.
    struct AtTheBox : platform::ScriptedMessages {
        std::function<bool()> held;
        QList<bool> heldAtBox;
        platform::Answer show(platform::MessageKind kind, const QString& text, const QString& caption,
                              bool withCancel) override {
            if (kind != platform::MessageKind::Question) heldAtBox << held();
            return ScriptedMessages::show(kind, text, caption, withCancel);
        }
    };
    // Tries the write in a transaction of its own and rolls back either way, so probing neither
    // changes the row nor keeps it locked. Any database error counts as not writable.
    auto canWrite = [&](const QString& sql) {
        probe->startTransaction();
        try {
            probe->execute(sql);
        } catch (const data::DbError&) {
            probe->rollback();
            return false;
        }
        probe->rollback();
        return true;
    };
    const struct {
        const char* name;
        // Returns void because ASSERT_TRUE requires it. A failed assertion in it ends this step,
        // not the whole test.
        std::function<void()> remove;
        QString row; // a write of the row being deleted
        QString box;
        std::function<bool()> browsing;
    } cases[] = {
        {"a class that still has a participant",
         [&] {
             ASSERT_TRUE(dm().LocateTurnierklassen(1, 2));
             // One participant in the class is what makes the rules refuse the delete, and it is
             // the "1 Teilnehmer" of the expected text.
             conn().execute("update teilnehmer set turnierklassen_id = 2 where teilnehmer_id = 1");
             klassen.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbDelete);
             conn().execute("update teilnehmer set turnierklassen_id = 1 where teilnehmer_id = 1");
         },
         "update turnierklassen set schuss = 41 where turnierklassen_id = 2",
         QString::fromUtf8("Die Klasse kann nicht gelöscht werden: ihr ist noch 1 Teilnehmer zugeordnet."),
         [&] { return dm().TTurnierklassen.State() == data::DatasetState::Browse; }},
        {"a participant whose result another station holds",
         [&] {
             dm().TTeilnehmer.Refresh();
             ASSERT_TRUE(dm().LocateTeilnehmer(1, 1));
             testsupport::OtherStation other(andereStation());
             // The other station holds the result row, while the probe writes the participant's
             // row. A blocked probe at the box thus points to this station's own unfinished
             // delete.
             other.takeAndHold({"update durchgang set r1 = 7 where teilnehmer_id = 1"});
             frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbDelete);
         },
         "update teilnehmer set scheibe_von = 3 where teilnehmer_id = 1",
         QString::fromUtf8("Der Teilnehmer konnte nicht gelöscht werden!\n\n") +
             data::contentionMessage(data::Contention::Held, data::WriteKind::DeleteRows,
                                     QString::fromUtf8("Maier Anna (Schützen Nr. 1)")),
         [&] {
             // The form must still show participant 1 by his number, with the edit page closed,
             // and not a neighbour.
             return dm().TTeilnehmer.State() == data::DatasetState::Browse &&
                    frame->DBEditSCHUETZEN_NR->text() == QLatin1String("1") &&
                    !frame->TabSheetBEARBEITEN->isEnabled();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtTheBox boxes;
        boxes.answer(platform::Answer::Yes);
        // Two signs of holding are checked: another connection cannot write the row, or this
        // connection still has a transaction open.
        boxes.held = [&] { return !canWrite(c.row) || conn().inTransaction(); };
        c.remove();
        QStringList shown;
        for (const auto& b : boxes.shown())
            if (b.kind != platform::MessageKind::Question) shown << b.text;
        EXPECT_EQ(shown, QStringList{c.box});
        // One entry, false: a single box came up, and nothing was held while it was open.
        EXPECT_EQ(boxes.heldAtBox, QList<bool>{false});
        EXPECT_TRUE(c.browsing());
        EXPECT_TRUE(canWrite(c.row));
    }
    // One participant plus one class gives 2, so neither refused delete removed its row.
    EXPECT_EQ(count("select count(*) from teilnehmer where teilnehmer_id = 1") +
                  count("select count(*) from turnierklassen where turnierklassen_id = 2"),
              2);
}

// The empty sheets.
class LeerSchussblatt : public ChampionshipDb {
protected:
    // The participants are created as 3, 1, 2, so that sheets in shooter number order cannot come
    // from the order of insertion. Berger, number 2, gets no team and shows how a sheet without
    // one looks.
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        klasse(1, 1, 40);
        teilnehmer(1, 3, 1, "Cramer", "Carl");
        teilnehmer(1, 1, 1, "Maier", "Anna");
        teilnehmer(1, 2, 1, "Berger", "Bernd");
        conn().execute("update schuetzen set geb_datum = '1990-06-01' where schuetzen_id = 1");
        conn().execute("insert into mannschaft (bewerb_id, mannschaft_id, bezeichnung, turnierklassen_id) "
                       "values (1, 1, 'Tell I', 1)");
        conn().execute("update teilnehmer set mannschaft_id = 1 where teilnehmer_id in (1, 3)");
        dm().TSchuetzen.Refresh();
    }
};

TEST_F(LeerSchussblatt, SerialSheetsComeInShooterNumberOrderOnePageEach) {
    oeffne(1, 1);
    // The year of birth is switched on, yet the name label of the serial sheets is expected to
    // hold the bare name; the single sheet below shows "Maier Anna 1990".
    ZelvoConfig->SetJahrgang(true);
    TFrmReportMeisterLeerSchussblattAlle sheet(1);
    QStringList names, teams;
    // Collects the texts as printed, once per header band. The handler must be in place before
    // prepare(), which lays out the pages.
    sheet.RLReport().band("RLBandKOPF")->setAfterPrint([&](report::Band& b) {
        names << b.elementAs<report::Label>("RLLabelNAME")->printedText();
        teams << b.elementAs<report::Label>("RLLabelMANNSCHAFT")->printedText();
    });
    sheet.RLReport().prepare();
    EXPECT_EQ(sheet.RLReport().pageCount(), 3);
    EXPECT_EQ(names, QStringList({"Maier Anna", "Berger Bernd", "Cramer Carl"}));
    EXPECT_EQ(teams, QStringList({"Tell I", "", "Tell I"}));

    // Saved as HTML from the preview: one file, each page an embedded image.
    QTemporaryDir out;
    report::PreviewDialog preview(sheet.RLReport().prepared());
    ASSERT_TRUE(preview.saveHtml(out.filePath("leer.html")));
    QFile html(out.filePath("leer.html"));
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    const QByteArray bytes = html.readAll();
    EXPECT_EQ(bytes.count("<img "), 3);
    // As many embedded images as image tags means that no page refers to a separate file.
    EXPECT_EQ(bytes.count("src=\"data:image/png;base64,iVBOR"), 3);
}

TEST_F(LeerSchussblatt, SingleSheetOfTheCurrentParticipant) {
    ergebnis(1, 1, 40, 9);
    ergebnis(1, 2, 40, 8);
    oeffne(1, 1);
    dm().TDurchgang.Refresh();
    ZelvoConfig->SetJahrgang(true);
    // Printing narrows the results to the participant's own row while the preview is open. The
    // filter is kept here to check afterwards that it was put back.
    const QString standard = dm().TDurchgang.Filter();
    LeerblattKopf k = LeerblattKopfAktuell();
    EXPECT_EQ(k.name, "Maier Anna 1990");
    EXPECT_EQ(k.mannschaft, "Tell I");
    EXPECT_EQ(k.scheiben, "7 - 8");
    EXPECT_TRUE(k.vereinBekannt);

    int pages = 0;
    whenModal<report::PreviewDialog>([&](report::PreviewDialog* d) {
        pages = d->pageCount();
        EXPECT_EQ(dm().TDurchgang.RecordCount(), 1); // only his row while shown
        d->reject();
    });
    LeerBlattDrucken(nullptr);
    EXPECT_EQ(pages, 1);
    // After the preview the old filter, both result rows and the participant's row as the current
    // one must all be back.
    EXPECT_EQ(dm().TDurchgang.Filter(), standard);
    EXPECT_EQ(dm().TDurchgang.RecordCount(), 2);
    EXPECT_EQ(dm().TDurchgang.FieldByName("TEILNEHMER_ID").AsInteger(), 1);

    // Without a result row, and with a club that is gone.
    conn().execute("update teilnehmer set verein_id = 77 where teilnehmer_id = 3");
    // Participant 3 has no result and now points to club 77, which was never created. The header
    // reports the club as unknown, but a page is still printed.
    oeffne(1, 3);
    k = LeerblattKopfAktuell();
    EXPECT_FALSE(k.vereinBekannt);
    // Reset, so that the 1 below can only come from the second preview.
    pages = 0;
    whenModal<report::PreviewDialog>([&](report::PreviewDialog* d) {
        pages = d->pageCount();
        d->reject();
    });
    LeerBlattDrucken(nullptr);
    EXPECT_EQ(pages, 1);
}

TEST_F(MeisterTeilnehmer, EscapeEmptiesALookupAndTeamComparisonNeedsItsScoring) {
    // isEnabledTo() ignores the page itself, which is disabled in browse, and so shows just
    // whether the scoring disables the box.
    EXPECT_FALSE(frame->DBComboBoxVERGLEICHSKAMPF->isEnabledTo(frame->TabSheetBEARBEITEN)); // team scoring "N"
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    QTest::keyClick(frame->DBLookupComboVEREIN, Qt::Key_Escape);
    EXPECT_TRUE(dm().TTeilnehmer.FieldByName("VEREIN_ID").IsNull());
    dm().TTeilnehmer.Cancel();
    // The frame is left and initialised again around the change, so that it takes up the new
    // scoring 'V' from the refreshed competition.
    frame->Exit();
    conn().execute("update bewerb set mannschaftswertung = 'V' where bewerb_id = 1");
    dm().TBewerb.Refresh();
    frame->InitStatus(nullptr);
    EXPECT_TRUE(frame->DBComboBoxVERGLEICHSKAMPF->isEnabledTo(frame->TabSheetBEARBEITEN));
}

// The muzzle-loader's participants: the same frame without sheets and final.
class VorderladerTeilnehmer : public MeisterTeilnehmer {
protected:
    int art() const override { return 12; }
    TfrmFrameMeisterTeilnehmer* make() const override { return new TfrmFrameVorderladerTeilnehmer; }
};

// Ten shots at one per target run from 5 to 14, and at two per target from 5 to 9.
TEST_F(VorderladerTeilnehmer, TargetNumbersOfTenShotClasses) {
    const struct {
        int proScheibe, band;
        int bis;
    } cases[] = {{1, 1, 14}, {2, 1, 9}, {1, 0, 8}}; // band 0: "Bis" stays as it was (8)
    for (const auto& c : cases) {
        SCOPED_TRACE(c.proScheibe * 10 + c.band);
        // Class 2 is changed because participant 1 belongs to it; the refresh below brings the new
        // values into the dataset before he is edited.
        conn().execute("update turnierklassen set schuss = 10, schuss_pro_scheibe = :P, band = :B "
                       "where turnierklassen_id = 2",
                       {{"P", c.proScheibe}, {"B", c.band}});
        dm().TTurnierklassen.Refresh();
        frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
        frame->DBEditSCHEIBE_VON->clear();
        QTest::keyClicks(frame->DBEditSCHEIBE_VON, "5");
        EXPECT_EQ(dm().TTeilnehmer.FieldByName("SCHEIBE_BIS").AsInteger(), c.bis);
        // Drops the computed end number. The band 0 case expects the stored 8 and would otherwise
        // start from the 9 of the round before.
        dm().TTeilnehmer.Cancel();
    }
}

TEST_F(VorderladerTeilnehmer, NoSheetsNoFinalAndTheShooterDialogsAsInTheChampionship) {
    // isHidden() asks about the widget itself, so it does not become true merely because its page
    // is not in front.
    EXPECT_TRUE(frame->GroupBoxFINALE->isHidden());
    EXPECT_TRUE(frame->DBComboBoxVERGLEICHSKAMPF->isHidden());
    EXPECT_FALSE(frame->ToolButtonLEERBLATT->isVisible());
    EXPECT_TRUE(frame->ToolButtonTEILNEHMERLISTE->isVisible());
    EXPECT_EQ(frame->DBLookupComboTURNIERKLASSEN->ListField(), "DISZIPLIN");
    EXPECT_EQ(frame->DBLookupComboMANNSCHAFT->ListField(), "MANNSCHAFT");
    // The overview names the class by its discipline.
    data::Field* bewerb = frame->DBGridTEILNEHMER->columnField(4);
    ASSERT_TRUE(bewerb);
    EXPECT_EQ(bewerb->DisplayLabel(), "Bewerb");
    EXPECT_EQ(bewerb->AsString(), "LG");

    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbEdit);
    EXPECT_TRUE(frame->ToolButtonSCHUETZE_BEARBEITEN->isEnabled());
    EXPECT_FALSE(frame->ToolButtonSUCHEN->isEnabled());
    EXPECT_FALSE(frame->ToolButtonTEILNEHMERLISTE->isEnabled());
    whenModal<TfrmSchuetzeBearbeiten>([](TfrmSchuetzeBearbeiten* d) { d->ButtonSPEICHERN->click(); });
    frame->ToolButtonSCHUETZE_BEARBEITEN->click();
    EXPECT_EQ(dm().TTeilnehmer.State(), data::DatasetState::Edit); // posted, refreshed, in edit again
    dm().TTeilnehmer.Cancel();

    chooser("FUCHS");
    frame->DBNavigatorTEILNEHMER->BtnClick(TNavigateBtn::nbInsert);
    // Shooter 9 is chosen by now, but during an insert his data cannot be edited from here.
    EXPECT_FALSE(frame->ToolButtonSCHUETZE_BEARBEITEN->isEnabled());
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("VEREIN_ID").AsInteger(), 5);
}

#include "competitions/championship/muzzleloader/FrameVorderladerKlassen.h"

// The muzzle-loader's classes.
class VorderladerKlassen : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(4, "A", 0, "F", 12);
        oeffneBewerb();
    }
    // Also called again by a test that changes master rows by SQL: the competition is reread first
    // so that number 4 can be opened, then the filter is set, and the three datasets are opened if
    // needed and reread.
    void oeffneBewerb() {
        dm().TBewerb.Refresh();
        dm().OpenBewerb(4);
        dm().SetStandardFilter();
        for (data::Dataset* d : {&dm().TTurnierklassen, &dm().TKlassen, &dm().TScheibentyp}) {
            if (!d->Active()) d->Open();
            d->Refresh();
        }
    }
    // A test may end with the new class still pending, and it is dropped before the database goes.
    void TearDown() override {
        if (dm().TTurnierklassen.State() != data::DatasetState::Browse) dm().TTurnierklassen.Cancel();
        ChampionshipDb::TearDown();
    }
};

TEST_F(VorderladerKlassen, NewClassIsATenShotMuzzleLoaderClassOfMen) {
    // The database comes with both.
    const int maenner = conn().selectValue("select klassen_id from klassen where bezeichnung = 'Männer'").toInt();
    const int scheibe =
        conn().selectValue("select scheibentyp_id from scheibentyp where bezeichnung = 'Vorderlader'").toInt();
    // toInt() turns a missing row into 0, so this stops the test before 0 could pass as an
    // expected id.
    ASSERT_GT(maenner, 0);
    ASSERT_GT(scheibe, 0);
    TfrmFrameVorderladerKlassen frame;
    frame.show();
    frame.InitStatus(nullptr);
    EXPECT_TRUE(frame.ToolButtonSORTIEREN->isEnabled());
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbInsert);
    data::Dataset& k = dm().TTurnierklassen;
    EXPECT_EQ(k.FieldByName("BEWERB_ID").AsInteger(), 4);
    EXPECT_EQ(k.FieldByName("FINALE").AsString(), "F");
    EXPECT_EQ(k.FieldByName("ANZAHL_IM_FINALE").AsInteger(), 0);
    EXPECT_EQ(k.FieldByName("SCHUSS").AsInteger(), 10);
    EXPECT_EQ(k.FieldByName("KLASSEN_ID").AsInteger(), maenner);
    EXPECT_EQ(k.FieldByName("SCHEIBEN_TYPE_ID").AsInteger(), scheibe);
    // Sorting is blocked while the new class is pending and comes back once it is cancelled.
    EXPECT_FALSE(frame.ToolButtonSORTIEREN->isEnabled());
    EXPECT_TRUE(frame.TabSheetBEARBEITEN->isEnabled());
    k.Cancel();
    EXPECT_TRUE(frame.ToolButtonSORTIEREN->isEnabled());
}

// With both names changed, the search for the defaults finds nothing, and the new class must take
// the class and target type that were current before the insert.
TEST_F(VorderladerKlassen, WithoutThoseMasterRowsTheLookupsKeepTheirRows) {
    conn().execute("update klassen set bezeichnung = 'Herren' where bezeichnung = 'Männer'");
    conn().execute("update scheibentyp set bezeichnung = 'VL' where bezeichnung = 'Vorderlader'");
    oeffneBewerb();
    data::Dataset& kl = dm().TKlassen;
    data::Dataset& st = dm().TScheibentyp;
    // Read before the insert, as the expected value. An empty table gives 0, which is also what
    // AsInteger yields for an empty field.
    const int klasse = kl.IsEmpty() ? 0 : kl.FieldByName("KLASSEN_ID").AsInteger();
    const int scheibe = st.IsEmpty() ? 0 : st.FieldByName("SCHEIBENTYP_ID").AsInteger();
    TfrmFrameVorderladerKlassen frame;
    frame.InitStatus(nullptr);
    frame.DBNavigatorTURNIERKLASSEN->BtnClick(TNavigateBtn::nbInsert);
    EXPECT_EQ(dm().TTurnierklassen.FieldByName("KLASSEN_ID").AsInteger(), klasse);
    EXPECT_EQ(dm().TTurnierklassen.FieldByName("SCHEIBEN_TYPE_ID").AsInteger(), scheibe);
}
