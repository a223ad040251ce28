/*
 * Drives the configuration frame against a real konfig table: rows are prepared, widgets are
 * edited, the frame is left, and the rows are read back. InitStatus loads the widgets, while a
 * page change or Exit writes them, so the usual order is store, show, edit, leave, stored. Rows
 * are keyed by pc and var, where pc is either the shared key or the computer's own name. The last
 * fixture reaches the same frame through the main window instead of building it directly.
 */
#include "CoreFixture.h"

#include "core/widgets/DBControls.h"
#include "core/mainwindow/FrameKonfiguration.h"
#include "core/mainwindow/Main.h"
#include "core/mainwindow/Tamsorn.h"
#include "core/datamodule/config.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>

using platform::MessageKind;

namespace {
const QString kGlobal = QString::fromLatin1(TZelvoConfig::Global);
const QString kMismatch = QStringLiteral("Kennwort und Bestätigung sind nicht identisch!");
} // namespace

class KonfigurationFrame : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        // The global is set before the frame is built, and pc is taken from it so that the tests
        // address the same per-computer rows as the configuration does.
        ZelvoConfig = new TZelvoConfig(conn());
        pc = ZelvoConfig->pcName();
        frame = std::make_unique<TfrmFrameKonfiguration>();
    }
    void TearDown() override {
        // Teardown runs against the order of SetUp: the frame goes while the configuration still
        // exists, and the configuration goes before the base fixture is torn down. Clearing the
        // pointer keeps later tests from meeting a deleted object.
        frame.reset();
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    void store(const QString& pcName, const QString& var, const QString& wert) {
        // Matching on pc and var overwrites an existing row, so a test can set the same key
        // repeatedly, as the two MEYTON_PROTOKOLL cases do.
        conn().execute("update or insert into konfig (pc, var, wert) values (:P, :V, :W) matching (pc, var)",
                       {{"P", pcName}, {"V", var}, {"W", wert}});
    }
    // The stored text; null when there is no row.
    QVariant stored(const QString& pcName, const QString& var) {
        return conn().selectValue("select wert from konfig where pc = :P and var = :V", {{"P", pcName}, {"V", var}});
    }
    void show() { frame->InitStatus(nullptr); }
    // Leaves the current page without ending the visit, which is the other way to trigger a save
    // besides Exit.
    void changePage(QWidget* page) { frame->PageControlKONFIGURATION->setCurrentWidget(page); }

    QString pc;
    std::unique_ptr<TfrmFrameKonfiguration> frame;
};

TEST_F(KonfigurationFrame, ListsShowTheirItemAndSaveTheirCode) {
    // storedValue goes into the table, shown reads the widget after loading, and saved is the text
    // expected in the table after Exit.
    struct Case {
        QString var;
        QString storedValue;
        std::function<QString(TfrmFrameKonfiguration&)> shown;
        QString saved;
    };
    auto protokoll = [](TfrmFrameKonfiguration& f) { return f.ComboBoxMEYTON_PROTOKOLL->currentText(); };
    auto winkel = [](TfrmFrameKonfiguration& f) { return f.ComboBoxWINKEL->currentText(); };
    // A value outside a list is replaced by a default, first on screen and then in the table:
    // "xyz" shows as "MariaDB 10" and is saved as "MariaDB-10", and 45 becomes 0. Listed values
    // such as -90 come back unchanged.
    const QList<Case> cases = {
        {"MEYTON_PROTOKOLL", "xyz", protokoll, "MariaDB-10"},
        {"MEYTON_PROTOKOLL", "mysql-5", protokoll, "mysql-5"},
        {"WINKEL_BAND", "45", winkel, "0"},
        {"WINKEL_BAND", "-90", winkel, "-90"},
        {"LG_FAKTOR", "5", [](TfrmFrameKonfiguration& f) { return QString::number(f.TrackBarLG_FAKTOR->value()); },
         "5"},
    };
    // Runs parallel to cases by index, so a case added above needs its entry at the same position
    // here; otherwise shownWant[i] is wrong or out of range.
    const QStringList shownWant = {"MariaDB 10", "MySQL 5", "0", "-90", "5"};
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        store(kGlobal, c.var, c.storedValue);
        show();
        EXPECT_EQ(c.shown(*frame), shownWant[i]) << c.var.toStdString() << " " << c.storedValue.toStdString();
        // Nothing was edited, yet Exit still writes, which is how a replaced value reaches the
        // table.
        frame->Exit();
        EXPECT_EQ(stored(kGlobal, c.var).toString(), c.saved) << c.var.toStdString();
    }
}

TEST_F(KonfigurationFrame, APortThatIsNoNumberIsSavedAsTheDefault) {
    store(kGlobal, "MEYTON_PORT", "3307");
    show();
    EXPECT_EQ(frame->NumEditMEYTON_PORT->text(), "3307");
    // setText is not checked by a validator, so the frame itself has to cope with the text when
    // saving. The expected result is 3306, not the 3307 loaded before.
    frame->NumEditMEYTON_PORT->setText("abc");
    frame->Exit();
    EXPECT_EQ(stored(kGlobal, "MEYTON_PORT").toString(), "3306");
}

TEST_F(KonfigurationFrame, APageChangeStoresSharedAndPerComputerSettings) {
    show();
    EXPECT_EQ(frame->PageControlKONFIGURATION->currentWidget(), frame->TabSheetALLGEMEIN);
    EXPECT_TRUE(frame->CheckBoxVORSCHAU->isChecked()); // the default
    frame->EditVEREIN->setText(QStringLiteral("SV Grünwald"));
    frame->CheckBoxVORSCHAU->setChecked(false);
    changePage(frame->TabSheetRINGLESEMASCHINEN);
    EXPECT_EQ(stored(kGlobal, "VEREIN").toString(), QStringLiteral("SV Grünwald"));
    EXPECT_EQ(stored(pc, "VORSCHAU").toString(), "N");
    // Each setting belongs under one key only. These two checks catch a save that also writes the
    // row under the other key.
    EXPECT_TRUE(stored(kGlobal, "VORSCHAU").isNull());
    EXPECT_TRUE(stored(pc, "VEREIN").isNull());
    // The next show starts on the first page again and shows what was stored.
    show();
    EXPECT_EQ(frame->PageControlKONFIGURATION->currentWidget(), frame->TabSheetALLGEMEIN);
    EXPECT_FALSE(frame->CheckBoxVORSCHAU->isChecked());
}

TEST_F(KonfigurationFrame, ResetWritesTheMeytonConnectionAtOnceAndNothingElse) {
    // The connection values differ from the defaults, so a field that the reset misses shows up in
    // the checks below.
    for (auto [var, wert] : std::initializer_list<std::pair<const char*, const char*>>{
             {"MEYTON_SERVER", "10.0.0.9"},
             {"MEYTON_PORT", "3999"},
             {"MEYTON_USER", "admin"},
             {"MEYTON_PASSWORD", "alt-geheim"},
             {"MEYTON_STARTLISTEN_SDF", "/srv/start"},
             {"MEYTON_PROTOKOLL", "MariaDB-10"},
             {"IS_MEYTON", "J"}})
        store(kGlobal, var, wert);
    show();
    EXPECT_EQ(frame->EditMEYTON_PASSWORD->text(), QString()); // never shown
    // Typed text must not outlive the reset. If it stayed in the edit, the later Exit would save
    // it over the default.
    frame->EditMEYTON_PASSWORD->setText("getippt");
    // This is an unsaved edit outside the connection fields. After the click the row must still
    // read J and the box must still be unchecked, so the reset neither saves the whole page nor
    // reloads it.
    frame->CheckBoxIS_MEYTON->setChecked(false);
    frame->ButtonRESET->click();
    EXPECT_EQ(stored(kGlobal, "MEYTON_SERVER").toString(), QString::fromLatin1(TZelvoConfig::DefaultMeytonServer));
    EXPECT_EQ(stored(kGlobal, "MEYTON_PORT").toString(), "3306");
    EXPECT_EQ(stored(kGlobal, "MEYTON_USER").toString(), "meyton");
    EXPECT_EQ(stored(kGlobal, "MEYTON_PASSWORD").toString(), "pq7rvz"); // the installation's default
    EXPECT_EQ(frame->EditMEYTON_SERVER->text(), QString::fromLatin1(TZelvoConfig::DefaultMeytonServer));
    EXPECT_EQ(frame->NumEditMEYTON_PORT->text(), "3306");
    EXPECT_EQ(frame->EditMEYTON_USER->text(), "meyton");
    EXPECT_EQ(frame->EditMEYTON_PASSWORD->text(), QString());
    EXPECT_EQ(stored(kGlobal, "MEYTON_STARTLISTEN_SDF").toString(), "/srv/start");
    EXPECT_EQ(stored(kGlobal, "IS_MEYTON").toString(), "J");
    EXPECT_EQ(frame->JvDirectoryEditMEYTON_STARTLISTEN_SDF->text(), "/srv/start");
    EXPECT_FALSE(frame->CheckBoxIS_MEYTON->isChecked());
    // An empty password edit leaves the stored password as it is.
    frame->Exit();
    EXPECT_EQ(stored(kGlobal, "MEYTON_PASSWORD").toString(), "pq7rvz");
    show();
    frame->EditMEYTON_PASSWORD->setText("neu-geheim");
    frame->Exit();
    EXPECT_EQ(stored(kGlobal, "MEYTON_PASSWORD").toString(), "neu-geheim");
}

TEST_F(KonfigurationFrame, AReaderOutsideTheListSurvivesAVisit) {
    store(pc, "TYP", "4");
    store(pc, "PORT", "7");
    show();
    // Index -1 means that no entry is selected, because the lists have none for these stored
    // codes. Unlike the lists with a default, saving has to skip a list in this state, or a mere
    // visit would overwrite the reader's settings.
    EXPECT_EQ(frame->ComboBoxTYP->currentIndex(), -1);
    EXPECT_EQ(frame->ComboBoxPORT->currentIndex(), -1);
    EXPECT_FALSE(frame->ComboBoxRUECKGABE->isEnabled());
    // Both ways of saving are taken, since either could damage the two values.
    changePage(frame->TabSheetRINGLESEMASCHINEN);
    frame->Exit();
    EXPECT_EQ(stored(pc, "TYP").toString(), "4");
    EXPECT_EQ(stored(pc, "PORT").toString(), "7");

    show();
    // Choosing this entry enables ComboBoxRUECKGABE at once, without a save, and it is stored as
    // code 2. Index 3 at the end of the test disables the box again.
    frame->ComboBoxTYP->setCurrentIndex(frame->ComboBoxTYP->findText("RIKA-SAG1 V1.98"));
    EXPECT_TRUE(frame->ComboBoxRUECKGABE->isEnabled());
    frame->ComboBoxRUECKGABE->setCurrentIndex(3);
    frame->Exit();
    EXPECT_EQ(stored(pc, "TYP").toString(), "2");
    EXPECT_EQ(stored(pc, "RUECKGABE").toString(), "3");
    EXPECT_EQ(stored(pc, "PORT").toString(), "7");
    frame->ComboBoxTYP->setCurrentIndex(3);
    EXPECT_FALSE(frame->ComboBoxRUECKGABE->isEnabled());
}

TEST_F(KonfigurationFrame, TheStartPasswordIsStoredOnlyWhenBothEntriesAgree) {
    struct Case {
        QString password, confirmation;
        bool mismatch;
        QString accepted; // what CheckPassword accepts afterwards
    };
    // Two empty entries mean no change and no message, differing entries give a message and keep
    // the old password, and equal entries replace it.
    const QList<Case> cases = {
        {"", "", false, "alt"},
        {"a", "b", true, "alt"},
        {"neu", "neu", false, "neu"},
    };
    for (const Case& c : cases) {
        ZelvoConfig->SetPassword("alt");
        // Kept so that the comparison below can prove the row untouched, which is more than
        // CheckPassword still accepting the old password.
        const QVariant hash = stored(kGlobal, "PASSWORD");
        store(kGlobal, "VEREIN", "vorher");
        platform::ScriptedMessages messages;
        show();
        EXPECT_EQ(frame->EditPASSWORD->text(), QString());
        EXPECT_EQ(frame->EditBESTAETIGUNG->text(), QString());
        frame->EditPASSWORD->setText(c.password);
        frame->EditBESTAETIGUNG->setText(c.confirmation);
        frame->EditVEREIN->setText("nachher");
        changePage(frame->TabSheetELEKTRONISCHEANLAGEN);
        frame->Exit();
        const int shown = int(std::count_if(messages.shown().begin(), messages.shown().end(), [](const auto& m) {
            return m.kind == MessageKind::Error && m.text == kMismatch;
        }));
        // The page change and Exit each check the entries, so one mismatch is reported twice. The
        // size check after it rules out any further message.
        EXPECT_EQ(shown, c.mismatch ? 2 : 0) << c.password.toStdString();
        EXPECT_EQ(messages.shown().size(), shown);
        // A mismatch holds back only the password; the other settings are saved all the same.
        EXPECT_EQ(stored(kGlobal, "VEREIN").toString(), "nachher");
        EXPECT_TRUE(ZelvoConfig->CheckPassword(c.accepted)) << c.password.toStdString();
        if (c.accepted == "alt") {
            EXPECT_EQ(stored(kGlobal, "PASSWORD"), hash) << c.password.toStdString();
        }
    }
    // The new password must not appear as readable text in any row. Firebird's containing searches
    // for a substring and ignores case.
    EXPECT_EQ(conn().selectValue("select count(*) from konfig where wert containing 'neu'").toInt(), 0);
}

TEST_F(KonfigurationFrame, TheLogoPreviewShowsWhatCanBeRead) {
    const QString png = dir.filePath("logo.png");
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    const QString emf = dir.filePath("logo.emf");
    QFile f(emf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x00\x00\x00 not a picture Qt reads");
    f.close();

    show();
    // Setting the path is enough to refresh the preview, with no save in between. The size of 8 by
    // 6 identifies the picture.
    frame->JvFilenameEditLOGO->setText(png);
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(8, 6));
    frame->JvFilenameEditLOGO->setText(dir.filePath("fehlt.png")); // missing: the preview stays
    EXPECT_EQ(frame->ImageLOGO->pixmap().size(), QSize(8, 6));
    // This file exists but cannot be read as a picture, so the preview is cleared, whereas a
    // missing file leaves the old one standing.
    frame->JvFilenameEditLOGO->setText(emf);
    EXPECT_TRUE(frame->ImageLOGO->pixmap().isNull());
}

// The main window carries the frame on its page "Konfiguration" and leaves it through Exit.
class KonfigurationInMainWindow : public CoreDb {
protected:
    // Replaces the update check with one that does nothing and returns false, so opening the main
    // window in a test does not run the real check.
    struct NoUpdater : TTamsorn {
        bool CheckForUpdate(QWidget*, QStatusBar*) override { return false; }
    };
    void SetUp() override {
        CoreDb::SetUp();
        // The factory is static and has to be set before a window is built. TearDown puts the
        // normal one back, or later tests would inherit the replacement.
        TfrmMain::UpdaterFactory = [] { return std::make_unique<NoUpdater>(); };
    }
    void TearDown() override {
        TfrmMain::UpdaterFactory = [] { return std::make_unique<TTamsorn>(); };
        CoreDb::TearDown();
    }
};

TEST_F(KonfigurationInMainWindow, LeavingThePageSavesIt) {
    auto window = std::make_unique<TfrmMain>();
    window->show();
    // This fixture does not create the configuration itself, unlike KonfigurationFrame, so it must
    // exist once the window is built.
    ASSERT_NE(ZelvoConfig, nullptr);
    auto* frame = dynamic_cast<TfrmFrameKonfiguration*>(window->FrameOnPage("Konfiguration"));
    ASSERT_NE(frame, nullptr);
    window->LoadKonfiguration();
    EXPECT_EQ(window->akt_frame, frame);
    frame->EditZEHNER->setText("+");
    // Loading another page is what leaves the frame. The edited text must then be readable through
    // the configuration without a direct call to Exit here.
    window->LoadBewerbe();
    EXPECT_EQ(ZelvoConfig->GetZehner(), "+");
    window->ForceQuit = true;
    window->close();
}
