/*
 * Drives the settings frames of a championship and of a muzzle-loader competition and checks both
 * what their widgets show and what reaches the table bewerb. Each fixture writes competition 1 by
 * SQL, positions dm().TBewerb on it, builds the frame and calls InitStatus, after which the row is
 * in edit. The widgets work on that dataset row, and Exit saves it. So a check on TBewerb sees the
 * pending edit, while stored() reads the table and has to come after Exit.
 */
#include "ChampionshipFixture.h"

#include "competitions/championship/FrameMeisterKonfiguration.h"
#include "competitions/championship/muzzleloader/FrameVorderladerKonfiguration.h"
#include "core/widgets/DBControls.h"
#include "data/Dataset.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

class SettingsFrame : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        // Known start values for the tests below: 'V' must survive a frame that displays
        // "Standard", 'N' means the points group starts disabled, and the amounts start at zero.
        conn().execute("update bewerb set mannschaftswertung = 'V', punktewertung = 'N', punkte_betrag = 0, "
                       "punkte_schuetzen = 0, punkte_schritt = 0 where bewerb_id = 1");
        // The update went past the dataset, so its rows are read again before the frame is built
        // on them.
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        // The frame edits whichever row is current. If this fails, SetUp ends here and frame stays
        // null.
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        frame = std::make_unique<TfrmFrameMeisterKonfiguration>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        // Null when SetUp stopped early. Exit ends the edit while the dataset and the connection
        // still exist, so the base TearDown comes last.
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    // As the user picks an entry.
    static void choose(TDBValueComboBox* c, const QString& text) {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand. A missing text ends this helper but not the calling test.
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    QVariant stored(const QString& column) {
        // Reads the table, not the dataset, so an edit that is still pending does not show. The
        // column name is pasted into the SQL text and must be a plain column name.
        return conn().selectValue("select " + column + " from bewerb where bewerb_id = 1");
    }
    std::unique_ptr<TfrmFrameMeisterKonfiguration> frame;
};

} // namespace

TEST_F(SettingsFrame, ShowingPutsTheRowIntoEditOnTheFirstPage) {
    EXPECT_EQ(dm().TBewerb.State(), data::DatasetState::Edit);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetALLGEMEIN);
    // The fixture never shows the frame, so isVisible() would be false for any child.
    // isVisibleTo() tells whether the child would appear along with the frame.
    EXPECT_FALSE(frame->DBValueComboBoxZUSCHLAG_ART->isVisibleTo(frame.get()));
}

TEST_F(SettingsFrame, BestSeriesEnablesTheSeriesCountAndShowsTeamsAsStandardWithoutWritingIt) {
    const struct {
        const char* wertungsart;
        bool serien, team;
    } cases[] = {{"Beste x Serien", true, false}, {"Meisterschaft", false, true}, {"Beste x Serien", true, false}};
    // The third case repeats the first, which checks the way back from "Meisterschaft" and leaves
    // "Beste x Serien" chosen for the check after Exit.
    for (const auto& c : cases) {
        choose(frame->DBValueComboBoxWERTUNGSART, c.wertungsart);
        EXPECT_EQ(frame->DBValueComboBoxANZAHL_BESTE_SERIEN->isEnabled(), c.serien) << c.wertungsart;
        EXPECT_EQ(frame->DBValueComboBoxMANNSCHAFTSWERTUNG->isEnabled(), c.team) << c.wertungsart;
        if (!c.team) {
            EXPECT_EQ(frame->DBValueComboBoxMANNSCHAFTSWERTUNG->currentText(), "Standard");
        }
    }
    frame->Exit();
    EXPECT_EQ(stored("wertungsart"), "B");
    EXPECT_EQ(stored("mannschaftswertung"), "V") << "shown as Standard, stored as it was";
}

TEST_F(SettingsFrame, TeamComparisonDisablesTheTeamCountsAndTheSpinEditStaysWithinOneToTwelve) {
    choose(frame->DBValueComboBoxMANNSCHAFTSWERTUNG, "Vergleichskampf");
    frame->CheckWertungsart();  // as on change or leave of the list
    EXPECT_FALSE(frame->DBSpinEditMANN_ANZAHL_GEWERTET->isEnabled());
    EXPECT_FALSE(frame->DBValueComboBoxMANN_ANZAHL_WERTUNGSART->isEnabled());
    // No CheckWertungsart() follows this time: the choice alone has to enable both controls again.
    choose(frame->DBValueComboBoxMANNSCHAFTSWERTUNG, "Standard");
    EXPECT_TRUE(frame->DBSpinEditMANN_ANZAHL_GEWERTET->isEnabled());
    EXPECT_TRUE(frame->DBValueComboBoxMANN_ANZAHL_WERTUNGSART->isEnabled());

    TDBSpinEdit* spin = frame->DBSpinEditMANN_ANZAHL_GEWERTET;
    spin->setValue(2);
    // 2 - 5 would be -3 and stops at 1; the next step, 1 + 20 = 21, stops at 12.
    spin->stepBy(-5);
    EXPECT_EQ(spin->value(), 1);
    spin->stepBy(20);
    EXPECT_EQ(spin->value(), 12);
    // The stepped value is already in the dataset field, before any Exit.
    EXPECT_EQ(dm().TBewerb.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger(), 12);
}

TEST_F(SettingsFrame, TheSumIsShownAndNothingOfItIsStored) {
    // The expected texts fit betrag + schuetzen * schritt, rounded to a whole number: 10 + 5 * 2 =
    // 20, and 10.6 + 10 = 20.6 gives "21".
    const struct {
        double betrag;
        int schuetzen, schritt;
        const char* summe;
    } cases[] = {{10, 5, 2, "20"}, {10.6, 5, 2, "21"}, {0, 0, 0, "0"}};
    data::Dataset& b = dm().TBewerb;
    for (const auto& c : cases) {
        // The fields are set in the dataset and not through the widgets, so the sum has to follow
        // changes of the data itself.
        b.FieldByName("PUNKTE_BETRAG").setValue(c.betrag);
        b.FieldByName("PUNKTE_SCHUETZEN").setValue(c.schuetzen);
        b.FieldByName("PUNKTE_SCHRITT").setValue(c.schritt);
        EXPECT_EQ(frame->EditSUMME->text(), c.summe) << c.betrag;
    }
    const QStringList columns = b.FieldNames();
    EXPECT_FALSE(columns.contains("SUMME"));
    frame->Exit();
    // The last case put zero back into the row, and that is what Exit saves.
    EXPECT_EQ(stored("punkte_betrag").toDouble(), 0.0);
}

TEST_F(SettingsFrame, HonourTargetPointsStoreJOrNAndSwitchTheirGroup) {
    EXPECT_FALSE(frame->GroupBoxPUNKTE->isEnabled());
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    EXPECT_EQ(dm().TBewerb.FieldByName("PUNKTEWERTUNG").AsString(), "J");
    EXPECT_TRUE(frame->GroupBoxPUNKTE->isEnabled());
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    EXPECT_EQ(dm().TBewerb.FieldByName("PUNKTEWERTUNG").AsString(), "N");
    EXPECT_FALSE(frame->GroupBoxPUNKTE->isEnabled());
    // A third click leaves the box on, so the stored "J" differs from the 'N' that SetUp wrote.
    frame->DBCheckBoxPUNKTEWERTUNG->click();
    frame->Exit();
    EXPECT_EQ(stored("punktewertung"), "J");
}

TEST_F(SettingsFrame, TheLogoButtonStoresThePathAndShowsWhatCanBeRead) {
    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(png));
    QString filter;
    // Takes the place of the file dialog and records the filter it is given. It refers to locals
    // of this test, so it may be called only while they live.
    frame->ChooseFile = [&](QWidget*, const QString&, const QString& f) {
        filter = f;
        return png;
    };
    frame->ButtonLOGOClick();
    EXPECT_TRUE(filter.contains("PNG (*.png)"));
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(20, 10));
    frame->Exit();
    EXPECT_EQ(stored("logo"), png);

    // A path of no file: no preview, the path stays as typed.
    frame->InitStatus(nullptr);
    frame->ChooseFile = [&](QWidget*, const QString&, const QString&) { return dir.filePath("fehlt.bmp"); };
    frame->ButtonLOGOClick();
    EXPECT_TRUE(frame->ImageLOGO->pixmap().isNull());
    EXPECT_EQ(dm().TBewerb.FieldByName("LOGO").AsString(), dir.filePath("fehlt.bmp"));
}

namespace {

// A muzzle-loader competition without dates, its settings frame shown.
class MuzzleLoaderSettingsFrame : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1, "A", 0, "F", 12, "Vorderladerschießen");
        // Value 1 is the one that the division test below pairs with "Klasse".
        conn().execute("update bewerb set mann_einteilung = 1 where bewerb_id = 1");
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        frame = std::make_unique<TfrmFrameVorderladerKonfiguration>();
        frame->show();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    QVariant stored(const QString& column) {
        return conn().selectValue("select " + column + " from bewerb where bewerb_id = 1");
    }
    std::unique_ptr<TfrmFrameVorderladerKonfiguration> frame;
};

} // namespace

TEST_F(MuzzleLoaderSettingsFrame, ShowingEditsTheRowShowsEmptyDatesEmptyAndFocusesByPage) {
    EXPECT_EQ(dm().TBewerb.State(), data::DatasetState::Edit);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetALLGEMEIN);
    // Trimmed, so that an edit showing blanks for a missing date passes as well.
    EXPECT_EQ(frame->DBDateEditDATUM_VON->text().trimmed(), "");
    EXPECT_EQ(frame->DBDateEditDATUM_BIS->text().trimmed(), "");
    // findChildren searches the whole tree, so the count covers the boxes on every page, not just
    // the current one.
    EXPECT_EQ(frame->findChildren<TDBValueComboBox*>().size(), 1) << "no scoring, final or handicap settings";

    frame->PageControl->setCurrentWidget(frame->TabSheetVERANSTALTER);
    // focusWidget() names the child that last received setFocus() within the frame, so the check
    // does not depend on the window being active.
    EXPECT_EQ(frame->focusWidget(), frame->DBEditVERANSTALTER);
    frame->PageControl->setCurrentWidget(frame->TabSheetALLGEMEIN);
    EXPECT_EQ(frame->focusWidget(), frame->DBValueComboBoxMANN_EINTEILUNG);

    // A date typed in stays; leaving stores it, the other stays empty.
    frame->DBDateEditDATUM_VON->setDate(QDate(2026, 5, 1));
    EXPECT_EQ(frame->DBDateEditDATUM_VON->text(), "01.05.2026");
    frame->Exit();
    EXPECT_EQ(stored("datum_von").toDate(), QDate(2026, 5, 1));
    EXPECT_TRUE(stored("datum_bis").isNull());
}

TEST_F(MuzzleLoaderSettingsFrame, TheTeamDivisionStoresOneOrTwoWhenTheFrameIsLeft) {
    const struct {
        const char* text;
        // The row starts with 1, so 2 comes first; each pass then really changes the stored value.
        int value;
    } cases[] = {{"Freier Wahl (40 Schuß)", 2}, {"Klasse", 1}};
    for (const auto& c : cases) {
        TDBValueComboBox* box = frame->DBValueComboBoxMANN_EINTEILUNG;
        const int i = box->findText(QString::fromUtf8(c.text));
        ASSERT_GE(i, 0) << c.text;
        box->setCurrentIndex(i);
        emit box->activated(i);
        frame->Exit();
        EXPECT_EQ(stored("mann_einteilung").toInt(), c.value) << c.text;
        // Showing the frame again puts the row back into edit for the next pass and proves that
        // the text is found from the stored number.
        frame->InitStatus(nullptr);
        EXPECT_EQ(box->currentText(), QString::fromUtf8(c.text));
    }
}

TEST_F(MuzzleLoaderSettingsFrame, AChosenLogoIsStoredAndShownACancelledChoiceChangesNothing) {
    QTemporaryDir dir;
    const QString png = dir.filePath("logo.png");
    QImage logo(20, 10, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(png));
    QString proposed, filter;
    frame->ChooseFile = [&](QWidget*, const QString& current, const QString& f) {
        proposed = current;
        filter = f;
        return png;
    };
    frame->ButtonLOGOClick();
    EXPECT_TRUE(filter.startsWith("All (")) << filter.toStdString();
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(20, 10));
    frame->Exit();
    EXPECT_EQ(stored("logo"), png);

    frame->InitStatus(nullptr);
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(20, 10)) << "loaded on showing";
    // An empty string stands for a cancelled dialog. The path handed in is kept to show that the
    // stored logo is what the dialog starts from.
    frame->ChooseFile = [&](QWidget*, const QString& current, const QString&) {
        proposed = current;
        return QString();
    };
    frame->ButtonLOGOClick();
    EXPECT_EQ(proposed, png);
    EXPECT_EQ(dm().TBewerb.FieldByName("LOGO").AsString(), png);
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(20, 10));
    frame->Exit();
    EXPECT_EQ(stored("logo"), png);
}

TEST_F(SettingsFrame, AtTheMainWindowsSmallestSizeNoBoxIsSqueezed) {
    // The frame area of a 1024 x 768 main window, whose fixed smallest size
    // does not grow with what its frames would need.
    QWidget host;
    (new QVBoxLayout(&host))->addWidget(frame.get());
    struct Unhost {
        QWidget* f;
        ~Unhost() { f->setParent(nullptr); }
    } unhost{frame.get()};  // the fixture owns the frame
    // With an explicit minimum size the layout does not raise the window's minimum to what its
    // contents need, so the frame really has to fit into 690 pixels.
    host.setMinimumSize(808, 690);
    host.resize(808, 690);
    host.show();
    // Lets the pending layout work run, so that the heights measured below are final.
    QCoreApplication::processEvents();
    ASSERT_LE(frame->height(), 690);
    for (QGroupBox* box : frame->findChildren<QGroupBox*>()) {
        // Boxes on tab pages that are not current are hidden and have no meaningful height yet.
        if (!box->isVisibleTo(frame.get())) continue;
        EXPECT_GE(box->height(), box->minimumSizeHint().height()) << box->title().toStdString();
    }
}
