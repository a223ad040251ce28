#include "ChampionshipFixture.h"

#include "competitions/championship/FrameMeisterKonfiguration.h"
#include "core/DBControls.h"
#include "data/Dataset.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

class SettingsFrame : public ChampionshipDb {
protected:
    void SetUp() override {
        ChampionshipDb::SetUp();
        bewerb(1);
        conn().execute("update bewerb set mannschaftswertung = 'V', punktewertung = 'N', punkte_betrag = 0, "
                       "punkte_schuetzen = 0, punkte_schritt = 0 where bewerb_id = 1");
        dm().TBewerb.Refresh();
        dm().OpenBewerb(1);
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
        frame = std::make_unique<TfrmFrameMeisterKonfiguration>();
        frame->InitStatus(nullptr);
    }
    void TearDown() override {
        if (frame) frame->Exit();
        frame.reset();
        ChampionshipDb::TearDown();
    }
    // As the user picks an entry.
    static void choose(TDBValueComboBox* c, const QString& text) {
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    QVariant stored(const QString& column) {
        return conn().selectValue("select " + column + " from bewerb where bewerb_id = 1");
    }
    std::unique_ptr<TfrmFrameMeisterKonfiguration> frame;
};

} // namespace

TEST_F(SettingsFrame, ShowingPutsTheRowIntoEditOnTheFirstPage) {
    EXPECT_EQ(dm().TBewerb.State(), data::DatasetState::Edit);
    EXPECT_EQ(frame->PageControl->currentWidget(), frame->TabSheetALLGEMEIN);
    EXPECT_FALSE(frame->DBValueComboBoxZUSCHLAG_ART->isVisibleTo(frame.get()));
}

TEST_F(SettingsFrame, BestSeriesEnablesTheSeriesCountAndShowsTeamsAsStandardWithoutWritingIt) {
    const struct {
        const char* wertungsart;
        bool serien, team;
    } cases[] = {{"Beste x Serien", true, false}, {"Meisterschaft", false, true}, {"Beste x Serien", true, false}};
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
    choose(frame->DBValueComboBoxMANNSCHAFTSWERTUNG, "Standard");
    EXPECT_TRUE(frame->DBSpinEditMANN_ANZAHL_GEWERTET->isEnabled());
    EXPECT_TRUE(frame->DBValueComboBoxMANN_ANZAHL_WERTUNGSART->isEnabled());

    TDBSpinEdit* spin = frame->DBSpinEditMANN_ANZAHL_GEWERTET;
    spin->setValue(2);
    spin->stepBy(-5);
    EXPECT_EQ(spin->value(), 1);
    spin->stepBy(20);
    EXPECT_EQ(spin->value(), 12);
    EXPECT_EQ(dm().TBewerb.FieldByName("MANN_ANZAHL_GEWERTET").AsInteger(), 12);
}

TEST_F(SettingsFrame, TheSumIsShownAndNothingOfItIsStored) {
    const struct {
        double betrag;
        int schuetzen, schritt;
        const char* summe;
    } cases[] = {{10, 5, 2, "20"}, {10.6, 5, 2, "21"}, {0, 0, 0, "0"}};
    data::Dataset& b = dm().TBewerb;
    for (const auto& c : cases) {
        b.FieldByName("PUNKTE_BETRAG").setValue(c.betrag);
        b.FieldByName("PUNKTE_SCHUETZEN").setValue(c.schuetzen);
        b.FieldByName("PUNKTE_SCHRITT").setValue(c.schritt);
        EXPECT_EQ(frame->EditSUMME->text(), c.summe) << c.betrag;
    }
    const QStringList columns = b.FieldNames();
    EXPECT_FALSE(columns.contains("SUMME"));
    frame->Exit();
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
