/*
 * Operates the settings dialog and the shot table dialog by code and checks what reaches cfg_rec,
 * the store and the shot buffer. Both fill their controls from that data and write it back through
 * their accept button; cancelling leaves it alone. The German locale is the default during the
 * tests because cells show and read decimal commas.
 */
#include "TestSupport.h"

#include "core/datamodule/global.h"
#include "marpel/Dialoge.h"
#include "marpel/config.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

using marpel::cfg_rec;
using marpel::TfrmKonfiguration;
using marpel::TfrmMaschinenDaten;

namespace {

class MarpelDialoge : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        cfg_rec = {};
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    void store(const char* name, const QString& value) {
        platform::openUserKey(marpel::kConfigKey)->setValue(name, value);
    }
    testsupport::IsolatedSettings settings;
    platform::ScriptedMessages messages;
};

} // namespace

TEST_F(MarpelDialoge, TheRotationShowsItsIndexAndChangesOnlyWithOk) {
    // The list offers -90, 0 and 90, so 45 has no entry and is shown as 0. Cancelling must keep
    // the 45; OK stores what is shown and so turns it into 0.
    store("WINKEL_BAND", "45");
    marpel::LoadConfig();
    {
        TfrmKonfiguration dlg;
        dlg.FormShow();
        EXPECT_EQ(dlg.ComboBoxWINKEL->currentText(), "0");
        dlg.ButtonABBRUCH->click();
    }
    EXPECT_EQ(cfg_rec.winkel_band, 45);
    {
        TfrmKonfiguration dlg;
        dlg.FormShow();
        dlg.ButtonOK->click();
    }
    EXPECT_EQ(cfg_rec.winkel_band, 0);
    EXPECT_EQ(platform::openUserKey(marpel::kConfigKey)->value("WINKEL_BAND").toString(), "0");
    for (int index : {0, 1, 2}) {
        TfrmKonfiguration dlg;
        dlg.FormShow();
        dlg.ComboBoxWINKEL->setCurrentIndex(index);
        dlg.ButtonOK->click();
        // The index stands one above the quarter turn: 0 gives -90, 1 gives 0 and 2 gives 90.
        EXPECT_EQ(cfg_rec.winkel_band, (index - 1) * 90) << index;
    }
}

TEST_F(MarpelDialoge, TheReplyModeListFollowsTheTypeAndUnlistedIndexesStay) {
    // No entry matches port 7, so the box has no selection. OK must then keep the 7 instead of
    // storing the index -1.
    cfg_rec.port = 7;
    cfg_rec.typ = 2;
    TfrmKonfiguration dlg;
    dlg.FormShow();
    EXPECT_EQ(dlg.ComboBoxPORT->currentIndex(), -1);
    for (int typ = 0; typ < 5; ++typ) {
        dlg.ComboBoxTYP->setCurrentIndex(typ);
        EXPECT_EQ(dlg.ComboBoxRUECKGABE->isEnabled(), typ == 2) << typ;
    }
    // The loop ended with type 4, so this box is disabled now. An index set by code is still taken
    // over by OK.
    dlg.ComboBoxRUECKGABE->setCurrentIndex(3);
    dlg.EditVEREIN->setText("SV Au");
    dlg.CheckBoxVORSCHAU->setChecked(false);
    dlg.ButtonOK->click();
    EXPECT_EQ(cfg_rec.port, 7);
    EXPECT_EQ(cfg_rec.typ, 4);
    EXPECT_EQ(cfg_rec.rueckgabe, 3);
    EXPECT_EQ(cfg_rec.verein, "SV Au");
    EXPECT_FALSE(cfg_rec.vorschau);
    EXPECT_EQ(platform::openUserKey(marpel::kConfigKey)->value("PORT").toString(), "7");
}

TEST_F(MarpelDialoge, MachineDataShowsTheBufferInItsMasks) {
    auto buffer = std::make_unique<SchussArray>();
    (*buffer)[1] = schuss{9.8, -45, 12.5, 9999.9, false, true};
    // The buffer counts from 1 and the grid from 0, so shot 1 is in row 0. Column 0 holds the shot
    // number.
    TfrmMaschinenDaten dlg(*buffer);
    EXPECT_EQ(dlg.StringGrid->rowCount(), 60);
    EXPECT_EQ(dlg.StringGrid->horizontalHeaderItem(0)->text(), "Nr.");
    EXPECT_EQ(dlg.StringGrid->item(0, 0)->text(), "1");
    EXPECT_FALSE(dlg.StringGrid->item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(dlg.StringGrid->item(0, 1)->text(), "09,8");
    // The sign goes in front of the padding: -45 becomes "-00045,0". The ring column pads to two
    // digits before the comma, these to five.
    EXPECT_EQ(dlg.StringGrid->item(0, 2)->text(), "-00045,0");
    EXPECT_EQ(dlg.StringGrid->item(0, 3)->text(), "00012,5");
    EXPECT_EQ(dlg.StringGrid->item(0, 4)->text(), "09999,9");
}

TEST_F(MarpelDialoge, MachineDataWritesTheBufferOnlyWhenEveryCellIsANumber) {
    auto buffer = std::make_unique<SchussArray>();
    TfrmMaschinenDaten dlg(*buffer);
    dlg.show();
    dlg.StringGrid->item(0, 1)->setText("10,4");
    // Row 29 is shot 30, far behind the good ring in row 0. All cells have to be checked before
    // the first is written, or shot 1 would already hold 10.4.
    dlg.StringGrid->item(29, 2)->setText("abc");
    dlg.ButtonUEBERNEHMEN->click();
    EXPECT_TRUE(messages.contains(platform::MessageKind::Error, "'abc' ist kein gültiger Gleitkommawert."));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(dlg.confirmed);
    EXPECT_EQ((*buffer)[1].ring, 0);

    dlg.StringGrid->item(29, 2)->setText("-12,5");
    dlg.ButtonUEBERNEHMEN->click();
    EXPECT_TRUE(dlg.confirmed);
    EXPECT_FALSE(dlg.isVisible());
    // The 10,4 was typed before the refused attempt; the open dialog kept it, so correcting the
    // one bad cell was enough.
    EXPECT_DOUBLE_EQ((*buffer)[1].ring, 10.4);
    EXPECT_DOUBLE_EQ((*buffer)[30].x, -12.5);
}

TEST_F(MarpelDialoge, ShowMaschinenDatenTellsOkFromAbbruch) {
    InitSchussDaten(schuesse);
    schuesse[2].ring = 7.5;
    // Arranged beforehand, because ShowMaschinenDaten does not return until the dialog is closed.
    // Row 1 is shot 2 of the global buffer schuesse.
    testsupport::whenModal<TfrmMaschinenDaten>([](TfrmMaschinenDaten* d) {
        d->StringGrid->item(1, 1)->setText("8,5");
        d->ButtonUEBERNEHMEN->click();
    });
    EXPECT_TRUE(marpel::ShowMaschinenDaten(nullptr));
    EXPECT_DOUBLE_EQ(schuesse[2].ring, 8.5);
    testsupport::whenModal<TfrmMaschinenDaten>([](TfrmMaschinenDaten* d) {
        d->StringGrid->item(1, 1)->setText("9,5");
        d->ButtonABBRUCH->click();
    });
    EXPECT_FALSE(marpel::ShowMaschinenDaten(nullptr));
    EXPECT_DOUBLE_EQ(schuesse[2].ring, 8.5);
}
