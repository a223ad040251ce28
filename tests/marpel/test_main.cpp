/*
 * Runs Marpel's main window against a private database and follows shot values between the cells,
 * the series row, the global buffer schuesse, shot files and the database. New values land in the
 * row while it is being edited; closing the window with Yes puts them into the database. Scripted
 * answers, a replaced file chooser and a recording reader stand in for user and device. Settings
 * have to be loaded before the window is opened, because it takes its database from them.
 */
#include "MarpelFixture.h"

#include "TestDatabase.h"
#include "core/mainwindow/readers.h"
#include "core/widgets/DBControls.h"
#include "data/Script.h"
#include "marpel/Main.h"
#include "marpel/ShotDataFile.h"
#include "marpel/marpel.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolBox>

using marpel::TfrmMain;

namespace {

// A reader that records what it was given and fills two shots.
QVariantList lastArgs;
// Counts the runs so that a test can tell "not called again" from "called with the same
// arguments".
int readerRuns = 0;
class RecordingReader : public TReaderDialog {
public:
    using TReaderDialog::TReaderDialog;
    // Returns at once without showing a dialog. Filling schuesse is enough, since the window
    // copies the buffer into the row afterwards.
    void ShowModalParam(const QVariantList& args) override {
        lastArgs = args;
        ++readerRuns;
        schuesse[1] = schuss{10.4, 5, 6, 33.3, false, true};
        schuesse[2] = schuss{9.1, 7, 8, 44.4, false, true};
    }
};

class MarpelWindow : public MarpelDb {
protected:
    // The base comes first: it copies the database and loads the settings that the window will
    // use.
    void SetUp() override {
        MarpelDb::SetUp();
        RegisterMarpel();
        lastArgs.clear();
        readerRuns = 0;
    }
    void TearDown() override {
        // The chooser is static, and one test gives it a lambda that refers to a local variable.
        // Clearing it keeps a later test from calling into a dead stack frame.
        TfrmMain::FileChooserForTesting = {};
        // The window goes before the base's TearDown, which deletes DM1, because its cells are
        // bound to the row held there.
        window.reset();
        RegisterMarpel();
        MarpelDb::TearDown();
    }
    // f() and serien() go through DM1, which these tests leave to the window to create, so they
    // can be used only after this call.
    TfrmMain& open() {
        window = std::make_unique<TfrmMain>();
        window->show();
        return *window;
    }
    // Closes the window answering the question; true when it closed.
    bool closeWith(platform::Answer a) {
        // The answer is queued first because the question is asked inside close(). With No the
        // close is refused and the window stays visible.
        messages.answer(a);
        window->close();
        return !window->isVisible();
    }
    // The argument is ignored, so loading and saving get the same path.
    void chooseFile(const QString& path) {
        TfrmMain::FileChooserForTesting = [path](bool) { return path; };
    }
    std::unique_ptr<TfrmMain> window;
};

} // namespace

TEST_F(MarpelWindow, ARingTypedIsStoredWhenClosingWithYes) {
    TfrmMain& w = open();
    ASSERT_TRUE(w.DatenOffen());
    EXPECT_EQ(w.windowTitle(), "Marpel");
    EXPECT_EQ(w.NavigationPane->itemText(w.NavigationPane->currentIndex()), "Auswertung");
    w.DBEditR[1]->setFocus();
    QTest::keyClicks(w.DBEditR[1], "9,5");
    // Takes the text of the focused cell into the row without the focus having to move.
    w.EingabeUebernehmen();
    EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 9.5);
    // A ring of 9.5 counts as 9 here, without its tenths. The next test sets ZEHNTEL to J, and
    // there 8.5 and 9.0 add up to 17.5.
    EXPECT_DOUBLE_EQ(f("SUMME1").AsFloat(), 9) << "the exit handler summed the row";

    EXPECT_FALSE(closeWith(platform::Answer::No));
    EXPECT_TRUE(messages.contains(platform::MessageKind::Question, "Möchten Sie Marpel wirklich beenden?"));
    // stored() reads over a second connection, which sees committed data only. What is still being
    // edited in the window does not show up there.
    EXPECT_TRUE(stored("R1").isNull()) << "No keeps the row unposted";
    EXPECT_TRUE(closeWith(platform::Answer::Yes));
    EXPECT_DOUBLE_EQ(stored("R1").toDouble(), 9.5);
    EXPECT_EQ(platform::openUserKey(marpel::kConfigKey)->childKeys().size(), 9) << "the settings were saved";
    QSettings placement(TfrmMain::FormStorageFile(), QSettings::IniFormat);
    EXPECT_TRUE(placement.contains("FormStorage/frmMain/Left"));
}

// A ring reaches the row when its cell is left (or on Enter, or when the row
// is posted), never key by key: "11" does not store the "1" typed first.
TEST_F(MarpelWindow, ARingCellStoresOnlyAValidRingAndARefusedOneShowsOneMessage) {
    TfrmMain& w = open();
    // Cells get focus events only in an active window, and leaving a cell is what triggers the
    // check tested here.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    f("ZEHNTEL").SetAsString("J");
    f("R1").SetAsFloat(8.5);
    f("R2").SetAsFloat(9.0);
    // Setting fields directly bypasses the cells and their exit handler, so the sum has to be
    // requested.
    w.BerechneSerie();
    ASSERT_DOUBLE_EQ(f("SUMME1").AsFloat(), 17.5);
    // message is a part of the expected text. It is null for the valid case, which leaves the loop
    // before it is used.
    struct Case {
        const char* typed;
        bool valid;
        const char* message;
    } cases[] = {{"11", false, "ist kein gültiger Wert"},
                 {"abc", false, "ist kein gültiger Gleitkommawert"},
                 {"10,9", true, nullptr}};
    // All cases use this one cell in turn. A refused one must bring back 8.5 for the next; the
    // valid one changes the row and therefore comes last. "11" is a number but no ring, "abc" is
    // no number at all.
    TDBEdit* cell = w.DBEditR[1];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        const double before = f("R1").AsFloat();
        cell->setFocus();
        cell->selectAll();
        QTest::keyClicks(cell, c.typed);
        EXPECT_DOUBLE_EQ(f("R1").AsFloat(), before) << "nothing stored while typing";
        w.DBEditR[2]->setFocus(); // the cell is left
        if (c.valid) {
            EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
            EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 10.9);
            // 10.9 plus the unchanged 9.0 in R2.
            EXPECT_DOUBLE_EQ(f("SUMME1").AsFloat(), 19.9);
            EXPECT_EQ(cell->text(), "10,9");
            continue;
        }
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
        EXPECT_TRUE(messages.shown()[0].text.contains(c.message)) << messages.shown()[0].text.toStdString();
        EXPECT_TRUE(cell->hasFocus()) << "the refused cell keeps the focus";
        EXPECT_EQ(cell->text(), c.typed);
        EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 8.5);
        EXPECT_DOUBLE_EQ(f("SUMME1").AsFloat(), 17.5) << "the sums are those of the old ring";
        // An action of the window stops at the refused ring too, with a message of its own.
        bool asked = false;
        TfrmMain::FileChooserForTesting = [&asked](bool) {
            asked = true;
            return QString();
        };
        w.ActionSpeichern->trigger();
        EXPECT_FALSE(asked);
        EXPECT_EQ(messages.shown().size(), 2);
        EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 8.5);
        // Escape shows the old ring again; leaving then stores nothing.
        QTest::keyClick(cell, Qt::Key_Escape);
        EXPECT_EQ(cell->text(), "8,5");
        messages.clear();
        w.DBEditR[2]->setFocus();
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

TEST_F(MarpelWindow, EinlesenByType) {
    // Registered under 3, the number that cfg_rec.typ selects below, so no device is needed.
    RegisterReader(3, [](QWidget* owner) { return new RecordingReader(owner); });
    TfrmMain& w = open();
    f("SCHUSS").SetAsInteger(20);
    f("SCHUSS_PRO_SCHEIBE").SetAsInteger(4);

    marpel::cfg_rec.typ = 3;
    w.Einlesen->trigger();
    ASSERT_EQ(readerRuns, 1);
    // The 20 and the 4 are the shot counts set in the row above.
    EXPECT_EQ(lastArgs, QVariantList({0, 20, 4, true}));
    EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 10.4);
    EXPECT_DOUBLE_EQ(f("T2").AsFloat(), 44.4);
    // The smaller value is the better one: of 33.3 and 44.4 the row keeps 33.3.
    EXPECT_DOUBLE_EQ(f("BESTER_TEILER").AsFloat(), 33.3);

    marpel::cfg_rec.typ = 4; // typed rings: the buffer goes into the row
    schuesse[3].ring = 8.0;
    w.Einlesen->trigger();
    EXPECT_EQ(readerRuns, 1);
    EXPECT_DOUBLE_EQ(f("R3").AsFloat(), 8.0);
    // schuesse still holds the 10.4 from the reader's run, so copying the buffer again leaves R1
    // as it was.
    EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 10.4);

    marpel::cfg_rec.typ = 5; // no reader: the shots are cleared
    w.Einlesen->trigger();
    EXPECT_EQ(readerRuns, 1);
    EXPECT_EQ(f("R1").AsFloat(), 0);
    EXPECT_EQ(f("R3").AsFloat(), 0);
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
}

TEST_F(MarpelWindow, LadenTakesTheFileAndRefusesADamagedOne) {
    TfrmMain& w = open();
    // Every ring starts at 5, so a shot the shorter file does not contain would be noticed if it
    // were left standing. R21 must become 0.
    for (int i = 1; i <= 60; ++i)
        f(QString("R%1").arg(i)).SetAsFloat(5.0);
    auto b = std::make_unique<SchussArray>();
    for (int i = 1; i <= 20; ++i)
        (*b)[i] = schuss{9.0, 1, 1, 100.0 + i, false, true};
    // A shot takes 40 bytes, 2400 for all 60, so 800 bytes hold the first 20.
    const QByteArray bytes = marpel::EncodeSchussDaten(*b).left(800);
    QFile good(dir.filePath("zwanzig.mrp"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(bytes);
    good.close();
    chooseFile(good.fileName());
    w.ActionLaden->trigger();
    EXPECT_DOUBLE_EQ(f("R20").AsFloat(), 9.0);
    EXPECT_EQ(f("R21").AsFloat(), 0);
    EXPECT_DOUBLE_EQ(f("T1").AsFloat(), 101);
    // Ten rings of 9.0 make 90: a SUMME field covers ten shots, not the whole file, which would
    // give 180.
    EXPECT_DOUBLE_EQ(f("SUMME2").AsFloat(), 90);

    // 7.0 differs from the 9.0 in both the buffer and the file, so copying either into the row
    // would show.
    f("R1").SetAsFloat(7.0);
    QByteArray bad = bytes;
    const double zwoelf = 12.5;
    // Byte 80 is 2 x 40, the start of the third shot, where its ring is stored. The length stays
    // valid, so the ring value alone gives the damage away.
    std::memcpy(bad.data() + 80, &zwoelf, 8);
    QFile refused(dir.filePath("kaputt.mrp"));
    ASSERT_TRUE(refused.open(QIODevice::WriteOnly));
    refused.write(bad);
    refused.close();
    chooseFile(refused.fileName());
    w.ActionLaden->trigger();
    EXPECT_TRUE(
        messages.contains(platform::MessageKind::Error,
                          "Die Datei " + refused.fileName() + " ist keine gültige Marpel-Schussdatei."));
    EXPECT_DOUBLE_EQ(f("R1").AsFloat(), 7.0) << "the row stays";
    EXPECT_DOUBLE_EQ(schuesse[2].ring, 9.0) << "the buffer stays";
}

TEST_F(MarpelWindow, SpeichernWritesTheRowsShotsAndPostsNothing) {
    TfrmMain& w = open();
    f("R1").SetAsFloat(10.4);
    f("T1").SetAsFloat(123.5);
    const QString path = dir.filePath("neu.mrp");
    chooseFile(path);
    w.ActionSpeichern->trigger();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // All 60 shots are written at 40 bytes each, although just one was filled in.
    ASSERT_EQ(bytes.size(), 2400);
    double ring = 0;
    std::memcpy(&ring, bytes.constData(), 8);
    EXPECT_DOUBLE_EQ(ring, 10.4);
    EXPECT_TRUE(stored("R1").isNull());
    // The row is still being edited: writing a shot file neither posts nor cancels it.
    EXPECT_EQ(serien().State(), data::DatasetState::Edit);
}

TEST_F(MarpelWindow, AMissingDatabaseIsSaidOnceAndClosingStillSavesTheSettings) {
    // The folder does not exist, so opening must fail. SetUp has already loaded the good path,
    // hence the second LoadConfig before the window opens.
    store("DATABASE", dir.filePath("fehlt/marpel.fdb"));
    marpel::LoadConfig();
    TfrmMain& w = open();
    EXPECT_FALSE(w.DatenOffen());
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown().first().kind, platform::MessageKind::Error);
    for (QAction* a : {w.Einlesen, w.Drucken, w.ActionLaden, w.ActionSpeichern, w.ActionDatenVonManschine})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    // The settings stay reachable, since that is where a wrong database name can be corrected.
    EXPECT_TRUE(w.Konfiguration->isEnabled());
    EXPECT_TRUE(closeWith(platform::Answer::Yes));
    EXPECT_EQ(messages.shown().size(), 2) << messages.texts().join("|").toStdString(); // the question only
    // Unlike the logo of a deleted file, a database that cannot be opened keeps its stored name
    // and is not replaced by the default.
    EXPECT_EQ(platform::openUserKey(marpel::kConfigKey)->value("DATABASE").toString(),
              dir.filePath("fehlt/marpel.fdb"));
}

TEST_F(MarpelWindow, TheSeriesRowOverTcp) {
    const testsupport::TestServer server = testsupport::testServer();
    if (!server.available()) GTEST_SKIP() << "no test server";
    // A name of its own keeps runs that share the server from colliding.
    data::ConnectionParams p = server.params(testsupport::uniqueName("marpel") + ".fdb");
    data::Connection::createDatabase(p);
    {
        // The block closes this connection before the window opens its own.
        data::Connection setup(p);
        setup.open();
        QFile script(ZELVO_MARPEL_SQL);
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        data::runScript(setup, QString::fromUtf8(script.readAll()));
        setup.execute(
            "insert into serien (serien_nr, datum_zeit, bester_teiler, schuss, scheibentyp_nr, scheibenart, "
            "schuss_pro_scheibe, zehntel, name) values (1, current_timestamp, 9999.9, 30, 2, 5, 1, 'J', "
            "'Huber')");
    }
    QSettings(dir.filePath("zelvo-installation.ini"), QSettings::IniFormat)
        .setValue(platform::installation::DatabasePassword, server.password);
    // Host and file are joined by a colon, the form DatabaseParams takes apart again.
    store("DATABASE", p.host + ":" + p.file);
    marpel::LoadConfig();
    TfrmMain& w = open();
    ASSERT_TRUE(w.DatenOffen()) << messages.texts().join("|").toStdString();
    EXPECT_EQ(marpel::DM1->IBDatabase.host(), p.host);
    EXPECT_EQ(f("NAME").AsString(), "Huber");
    EXPECT_EQ(f("SCHUSS").AsInteger(), 30);
    EXPECT_EQ(w.DBEditNAME->text(), "Huber");
    EXPECT_TRUE(closeWith(platform::Answer::Yes));
}

// The first colon separates server and file, unless only a drive letter stands before it:
// "server:c:/daten/m.fdb" is split after server, while "C:\Daten\marpel.fdb" stays whole with an
// empty host. A port after a slash remains part of the host.
TEST(MarpelDatabaseName, ServerOrLocalFile) {
    struct Case {
        const char* name;
        const char* host;
        const char* file;
    } cases[] = {{"127.0.0.1/3050:/srv/m.fdb", "127.0.0.1/3050", "/srv/m.fdb"},
                 {"server:c:/daten/m.fdb", "server", "c:/daten/m.fdb"},
                 {"/home/a/daten/marpel.fdb", "", "/home/a/daten/marpel.fdb"},
                 {"C:\\Daten\\marpel.fdb", "", "C:\\Daten\\marpel.fdb"}};
    for (const Case& c : cases) {
        const data::ConnectionParams p = marpel::DatabaseParams(c.name);
        EXPECT_EQ(p.host, c.host) << c.name;
        EXPECT_EQ(p.file, c.file) << c.name;
        EXPECT_EQ(p.user, "sysdba");
    }
}
