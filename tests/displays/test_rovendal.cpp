// The report display: paging on virtual time, its settings, reports stored
// by Zelvo read back embedded and over TCP, damaged rows, and the window.
#include "CoreFixture.h"
#include "DisplayTestSupport.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include "core/datamodule/db_config.h"
#include "displays/Vollbild.h"
#include "displays/rovendal/ReportAnzeige.h"
#include "displays/rovendal/RovendalDM.h"
#include "displays/rovendal/TfrmMain.h"
#include "platform/Messages.h"
#include "platform/Settings.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QUdpSocket>
#include <map>

using namespace displays;
using rovendal::ReadReportConfig;
using rovendal::ReportAnzeige;
using rovendal::ReportEinstellungen;
using rovendal::ReportPager;
using rovendal::TfrmConfigForm;
using rovendal::TfrmMain;
using RTDM1 = rovendal::TDM1;

namespace {

// A result list of `rows` rows (about 60 fit on a page).
std::unique_ptr<report::Report> resultList(int rows, const QString& title = "frmReportMeisterGesamt") {
    // Gives back the report already prepared, so callers can use prepared() at once. The row
    // source has to be set before prepare(), which lays the rows out on pages. The values depend
    // on the row number alone (row 1 has 399.3), so two lists of the same length are alike.
    auto r = std::make_unique<report::Report>(title);
    auto source = std::make_unique<report::MemoryRowSource>(QStringList{"RANG", "NAME", "SUMME"});
    for (int i = 1; i <= rows; ++i)
        source->append({i, QStringLiteral("Schütze Nummer %1, SV Tell").arg(i), 400.0 - i * 0.7});
    auto& head = r->addBand(report::BandType::PageHeader, 40);
    head.addLabel({0, 0, r->bodyWidth(), 30}, QStringLiteral("Kreismeisterschaft Luftgewehr")).setBold(true);
    auto& row = r->addBand(report::BandType::Detail, 16);
    row.addField({0, 0, 40, 16}, "RANG");
    row.addField({50, 0, 400, 16}, "NAME");
    row.addNumber({500, 0, 80, 16}, "SUMME", 1);
    r->addBand(report::BandType::PageFooter, 20)
        .addSystemText({0, 0, r->bodyWidth(), 20}, QStringLiteral("Seite {page} von {pages}"));
    r->setRowSource(std::move(source));
    r->prepare();
    return r;
}

// Makes a report with exactly this many pages and keeps it, so later calls for the same count
// reuse it. The last page is left about half full: 3 pages are 150 rows, 2.5 times 60. That leaves
// room both ways if the number of rows on a page shifts a little, and the check below catches a
// larger shift.
report::PreparedReport pages(int count) {
    static std::map<int, report::PreparedReport> made;
    auto it = made.find(count);
    if (it == made.end()) {
        auto r = resultList(count * 60 - 30);
        it = made.emplace(count, r->prepared()).first;
    }
    EXPECT_EQ(it->second.pageCount(), count);
    return it->second;
}

// One pager call or database read with its virtual time in milliseconds. The comparison lets tests
// check whole sequences at once, times included.
struct Event {
    qint64 at;
    QString what;
    bool operator==(const Event& o) const { return at == o.at && what == o.what; }
};
// GoogleTest finds this by the argument's namespace and uses it in failure messages, so it has to
// stay in the namespace of Event.
void PrintTo(const Event& e, std::ostream* os) {
    *os << e.at << " " << e.what.toStdString();
}

// Stands in for the view and writes down each call with its virtual time. Pages arrive counted
// from 0 and are recorded from 1, so showPage(1) becomes "page 2". Page 1 has no entry of its own
// in the expected sequences, as opening the report already shows it.
class RecordingPager : public ReportPager {
public:
    explicit RecordingPager(const VirtualClock& c) : clock(c) {}
    void open(const report::PreparedReport& r) override { add("open " + QString::number(r.pageCount())); }
    void showPage(int i) override { add("page " + QString::number(i + 1)); }
    void scrollToBottom() override { add("bottom"); }
    void closeReport() override { add("close"); }
    void add(const QString& what) { events.push_back({clock.now(), what}); }
    const VirtualClock& clock;
    std::vector<Event> events;
};

QByteArray notice(std::int32_t id) {
    TReport r;
    r.report_log_id = id;
    r.titel = shortString("frmReportMeisterGesamt");
    return r.encode();
}

} // namespace

class Paging : public ::testing::Test {
protected:
    // The display starts at virtual time 0, so with the poll interval of 5 s the first read falls
    // at 5000. The times in the tests below count from there.
    void SetUp() override {
        anzeige.settings().seitenPause = 2000;
        anzeige.settings().reportPause = 2000;
        anzeige.start();
    }
    // Takes an absolute time, which must not lie before the present one.
    void runTo(qint64 t) { clock.advance(t - clock.now()); }
    void queue(std::int32_t id) { ASSERT_TRUE(receiver.offer(notice(id))); }
    int opens() const {
        return int(std::count_if(pager.events.begin(), pager.events.end(),
                                 [](const Event& e) { return e.what.startsWith("open"); }));
    }

    testsupport::IsolatedSettings settings;
    VirtualClock clock;
    ReportReceiver receiver;
    RecordingPager pager{clock};
    std::map<int, report::PreparedReport> rows;
    std::vector<Event> reads;
    // Declared last because it holds references to the clock, the receiver and the pager and reads
    // the rows through this: it is built after them and destroyed before them.
    ReportAnzeige anzeige{clock, receiver,
                          [this](int id) -> std::optional<report::PreparedReport> {
                              // Stands in for the database. Each request is noted before the
                              // lookup, so attempts for an id without a row show up in reads too.
                              reads.push_back({clock.now(), QString::number(id)});
                              auto it = rows.find(id);
                              if (it == rows.end()) return std::nullopt;
                              return it->second;
                          },
                          pager};
};

TEST_F(Paging, ThreePagesTopAndBottomThenAgain) {
    rows[5] = pages(3);
    queue(5);
    runTo(5000 + 12000);
    // Pages 1 and 2 are shown at the top and at the bottom for 2 s each. The last page gets a
    // single pause and no scroll, so the show takes five steps: 5000 + 5 * 2000 = 15000.
    const std::vector<Event> show = {{5000, "open 3"},  {7000, "bottom"},  {9000, "page 2"},
                                     {11000, "bottom"}, {13000, "page 3"}, {15000, "close"}};
    EXPECT_EQ(pager.events, show);
    EXPECT_TRUE(anzeige.timerReadReport().enabled()); // on again 2 s after the close
    runTo(21999);
    EXPECT_EQ(pager.events.size(), show.size());
    // The close at 15000, 2 s of report pause and the 5 s poll interval add up to 22000.
    runTo(22000); // nothing new: the same report again
    EXPECT_EQ(pager.events.back(), (Event{22000, "open 3"}));
}

TEST_F(Paging, OnePageOnePausesThenTheReportPause) {
    anzeige.settings().seitenPause = 3000;
    anzeige.settings().reportPause = 4000;
    rows[5] = pages(1);
    queue(5);
    runTo(17000);
    // With one page there is no scroll: 5000 + 3000 closes it. The report pause of 4000 brings the
    // poll back at 12000, and 5 s later the report opens again.
    const std::vector<Event> expected = {{5000, "open 1"}, {8000, "close"}, {17000, "open 1"}};
    EXPECT_EQ(pager.events, expected);
}

TEST_F(Paging, AnIdWithoutRowIsTriedEveryFiveSeconds) {
    queue(9);
    runTo(15000);
    EXPECT_TRUE(pager.events.empty());
    EXPECT_EQ(reads, (std::vector<Event>{{5000, "9"}, {10000, "9"}, {15000, "9"}}));
    rows[5] = pages(2);
    // A newly queued id takes the place of the one being retried, so the next poll, at 20000,
    // reads 5 and no longer 9.
    queue(5);
    runTo(20000);
    EXPECT_EQ(pager.events.front(), (Event{20000, "open 2"}));
}

TEST_F(Paging, IdsArrivingDuringAShowFollowInArrivalOrder) {
    rows[5] = pages(3);
    rows[6] = pages(1);
    rows[7] = pages(2);
    queue(5);
    runTo(6000);
    queue(6);
    queue(7);
    runTo(60000);
    // The order is taken from the reads, since the pager events tell a report's page count but not
    // its id.
    std::vector<Event> opened;
    for (const Event& r : reads)
        opened.push_back(r);
    ASSERT_GE(opened.size(), 3u);
    EXPECT_EQ(opened[0], (Event{5000, "5"}));
    // Report 5 closes at 15000 and the poll is on again at 17000. Both ids have been waiting since
    // 6000, but a running show is not cut short for them.
    EXPECT_EQ(opened[1], (Event{22000, "6"})); // 5 s after the poll came on again
    EXPECT_EQ(opened[2].what, "7");
}

TEST_F(Paging, SettingsApplyFromTheNextReportAndTheDialogStartsNoSecondShow) {
    rows[5] = pages(3);
    queue(5);
    runTo(8000);
    // The dialog while the show runs: the show goes on untouched.
    anzeige.settingsOpened();
    // Changed in the middle of a show, these values must not touch its timing: the steps below
    // stay 2 s apart.
    anzeige.settings().seitenPause = 3000;
    anzeige.settings().reportPause = 1000;
    runTo(8500);
    anzeige.settingsClosed();
    // Closing the dialog must not switch the poll on during a show, or a second show could start
    // over the first.
    EXPECT_FALSE(anzeige.timerReadReport().enabled());
    runTo(17000);
    const std::vector<Event> show = {{5000, "open 3"},  {7000, "bottom"},  {9000, "page 2"},
                                     {11000, "bottom"}, {13000, "page 3"}, {15000, "close"}};
    EXPECT_EQ(pager.events, show);
    EXPECT_EQ(opens(), 1);
    runTo(22000 + 3000);
    // The open at 22000 shows that the old report pause of 2 s still applied after the close at
    // 15000; with the new 1 s it would have come at 21000. The new page pause of 3 s then puts the
    // first scroll at 25000.
    EXPECT_EQ(pager.events.back(), (Event{25000, "bottom"})); // the next show pages at 3 s
    // A dialog opened between shows holds the poll until it closes.
    runTo(40000);
    // The second show runs from 22000 to 37000 and the poll is on again at 38000, so 40000 lies
    // between two shows, with the next poll due at 43000.
    anzeige.settingsOpened();
    const int before = opens();
    runTo(60000);
    EXPECT_EQ(opens(), before);
    anzeige.settingsClosed();
    // The interval starts afresh when the dialog closes: 60000 + 5000.
    runTo(65000);
    EXPECT_EQ(opens(), before + 1);
}

TEST_F(Paging, StopClosesARunningShow) {
    rows[5] = pages(3);
    queue(5);
    runTo(8000);
    anzeige.stop();
    EXPECT_EQ(pager.events.back().what, "close");
    // Far beyond the next page step and the next poll, so a timer left running after stop() would
    // show up as a second open.
    runTo(60000);
    EXPECT_EQ(opens(), 1);
}

TEST(ReportConfig, DefaultsAndWrittenPauses) {
    testsupport::IsolatedSettings settings;
    ReportEinstellungen s;
    ReadReportConfig(s);
    EXPECT_EQ(s.reportPause, 10000);
    EXPECT_EQ(s.seitenPause, 10000);
    EXPECT_EQ(s.port, 63793);
    // Reading alone must not create the key: the defaults come from the code until something is
    // saved.
    EXPECT_FALSE(userKeyExists(kReportAnzeigeKey));
    TfrmConfigForm dialog(s);
    dialog.show();
    // The sliders count seconds while the settings and the stored values are milliseconds, so
    // 10000 shows as 10 and a slider at 3 is saved as 3000.
    EXPECT_EQ(dialog.TrackBarSeiten->value(), 10);
    dialog.TrackBarSeiten->setValue(3);
    dialog.TrackBarBerichte->setValue(7);
    dialog.ButtonOK->click();
    EXPECT_EQ(s.seitenPause, 3000);
    EXPECT_EQ(s.reportPause, 7000);
    auto key = platform::openUserKey(kReportAnzeigeKey);
    EXPECT_EQ(key->value("SeitenPause").toLongLong(), 3000);
    EXPECT_EQ(key->value("ReportPause").toLongLong(), 7000);
    // A new object, so the values can come only from the store and not from the struct the dialog
    // changed.
    ReportEinstellungen again;
    ReadReportConfig(again);
    EXPECT_EQ(again.seitenPause, 3000);
    EXPECT_EQ(again.reportPause, 7000);
}

// Reports stored by Zelvo's data module, read by Rovendal's.
class StoredReports : public OpenCoreDb {
protected:
    void TearDown() override {
        // Rovendal's connection has to go before the base class takes down the database it is
        // connected to.
        rdm.reset();
        OpenCoreDb::TearDown();
    }
    // Returns the id of the new row as the highest in the table. That holds as long as ids rise
    // and nothing else writes to this database at the same time.
    int store(const report::Report& r) {
        dm().Insert_ReportLog_Report("Kreismeisterschaft", "Luftgewehr", r);
        return conn().selectValue("select max(REPORT_LOG_ID) from REPORT_LOG").toInt();
    }
    // Stores the bytes as they are, without passing them through a report, which is how the
    // damaged rows get into the table.
    int storeBytes(const QByteArray& bytes) {
        dm().Insert_ReportLog("Kreismeisterschaft", "Luftgewehr", "kaputt", bytes);
        return conn().selectValue("select max(REPORT_LOG_ID) from REPORT_LOG").toInt();
    }
    RTDM1& openRovendal() {
        rdm = std::make_unique<RTDM1>();
        rdm->OpenDB();
        return *rdm;
    }
    std::unique_ptr<RTDM1> rdm;
};

TEST_F(StoredReports, AStoredListComesBackWhole) {
    auto list = resultList(150);
    const int id = store(*list);
    platform::ScriptedMessages messages;
    RTDM1& r = openRovendal();
    ASSERT_TRUE(r.Connected());
    EXPECT_TRUE(messages.shown().isEmpty());
    const auto read = r.ReadReport(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pageCount(), 3);
    EXPECT_EQ(read->title(), "frmReportMeisterGesamt");
    // Compares page 2 (index 1) as drawn at half size, so fonts, positions and values must have
    // survived the storage, not just the page count.
    EXPECT_EQ(read->renderPage(1, 0.5), list->prepared().renderPage(1, 0.5));
    EXPECT_FALSE(r.ReadReport(id + 1000));
    r.CloseDB();
    EXPECT_FALSE(r.Connected());
    EXPECT_FALSE(r.ReadReport(id)); // no connection: nothing, no message
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST_F(StoredReports, DamagedRowsShowNothing) {
    const QString tempReport = QDir::temp().filePath("report.rpt");
    // A file of this name may already be there from elsewhere. Its state is kept so that the check
    // at the end runs only if any such file would have to come from this test.
    const bool tempReportBefore = QFile::exists(tempReport);
    auto list = resultList(100);
    const QByteArray good = list->prepared().toStream();
    struct Damaged {
        QString name;
        QByteArray bytes;
    };
    QList<Damaged> cases;
    QByteArray magic = good;
    magic[0] = 'X';
    cases.append({"wrong magic", magic});
    QByteArray v1 = good;
    v1[4] = 0;
    v1[5] = 1;
    cases.append({"version 1", v1});
    cases.append({"cut at half", good.left(good.size() / 2)});
    QByteArray flipped = good;
    // Flips a single bit about two thirds into the stream, well past the header, so the magic and
    // the version are still right and the damage has to be noticed in the content.
    flipped[good.size() - good.size() / 3] = char(flipped[good.size() - good.size() / 3] ^ 0x10);
    cases.append({"one bit flipped", flipped});
    cases.append({"empty", QByteArray("")});
    for (const QString& f : QDir(ZELVO_FUZZ_CORPUS).entryList(QDir::Files)) {
        QFile file(QDir(ZELVO_FUZZ_CORPUS).filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        cases.append({"corpus " + f, file.readAll().mid(1)});
    }
    RTDM1& r = openRovendal();
    for (const Damaged& c : cases) {
        const int id = storeBytes(c.bytes);
        // The expected result comes from the report layer itself, since a corpus file may turn out
        // to be readable. ReadReport must agree with it: a report where fromStream accepts the
        // bytes, nothing where it throws. Any exception other than StreamError fails the test.
        bool layerAccepts = true;
        try {
            report::PreparedReport::fromStream(c.bytes);
        } catch (const report::StreamError&) {
            layerAccepts = false;
        }
        QElapsedTimer clock;
        clock.start();
        const auto read = r.ReadReport(id);
        EXPECT_LT(clock.elapsed(), testsupport::kHangLimitMs) << c.name.toStdString(); // no endless loop
        EXPECT_EQ(bool(read), layerAccepts) << c.name.toStdString();
    }
    // The row is stored with a good report and then set to null, so the null column is the one
    // reason left for ReadReport to return nothing.
    const int nullRow = storeBytes(good);
    conn().execute("update REPORT_LOG set REPORT = null where REPORT_LOG_ID = :ID", {{"ID", nullRow}});
    EXPECT_FALSE(r.ReadReport(nullRow));
    // The next good report after them all.
    const auto next = r.ReadReport(store(*list));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->pageCount(), 2);
    // Reading the rows must not leave a file behind in the temp folder.
    if (!tempReportBefore) {
        EXPECT_FALSE(QFile::exists(tempReport));
    }
}

TEST_F(StoredReports, ReadOverTcpFromTheTestServer) {
    const testsupport::TestServer server = testsupport::testServer();
    if (!server.available()) GTEST_SKIP() << "no test server";
    // A name of its own for each run, so runs sharing the server folder do not overwrite each
    // other's database.
    const QString name = testsupport::uniqueName("rovendal");
    const QString onServer = QDir(server.folder).filePath(name);
    ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, onServer));
    // The server process may run under another account than the test and needs to read and write
    // the copy.
    QFile::setPermissions(onServer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther);
    // Zelvo stores a report in the server's database, Rovendal reads it over TCP.
    const auto params = server.params(name);
    // The order matters: the password and the location must be set and the old module gone before
    // openDm() connects, or the report would end up in the previous database.
    setInstallation(platform::installation::DatabasePassword, server.password);
    delete ::DM1;
    ::DM1 = nullptr;
    setLocation(params.host, params.file);
    openDm();
    ASSERT_TRUE(::DM1->Connected());
    ASSERT_EQ(DbConfig->GetServerName(), params.host);
    auto list = resultList(90);
    const int id = store(*list);
    RTDM1& r = openRovendal();
    ASSERT_TRUE(r.Connected());
    // Without this check the test could pass on a local connection and prove nothing about TCP.
    EXPECT_FALSE(r.IBODatabase.isLocal());
    const auto read = r.ReadReport(id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pageCount(), 2);
    // Both connections to the copy are closed before its file is removed.
    r.CloseDB();
    delete ::DM1;
    ::DM1 = nullptr;
    QFile::remove(onServer);
}

// The window offscreen, on virtual time.
class RovendalWindow : public StoredReports {
protected:
    void SetUp() override {
        StoredReports::SetUp();
        port = testsupport_port();
        // Written before a test creates its window, so that the window finds the free port and the
        // short pauses. The base SetUp comes first because it prepares the surroundings this
        // relies on.
        platform::openUserKey(kReportAnzeigeKey)->setValue("Port", port);
        platform::openUserKey(kReportAnzeigeKey)->setValue("SeitenPause", 2000);
        platform::openUserKey(kReportAnzeigeKey)->setValue("ReportPause", 2000);
        // Rovendal's own data module, a different global from Zelvo's ::DM1, which stores the
        // reports in these tests.
        rovendal::DM1 = new RTDM1;
    }
    void TearDown() override {
        delete rovendal::DM1;
        rovendal::DM1 = nullptr;
        StoredReports::TearDown();
    }
    static quint16 testsupport_port() { return displaytest::freeUdpPort(); }
    // Sends the datagrams in this order and waits until `expected` notices are queued.
    void send(const QList<QByteArray>& datagrams, TfrmMain& w, std::size_t expected) {
        for (const QByteArray& d : datagrams)
            sender.writeDatagram(d, QHostAddress::LocalHost, port);
        // Waiting this way also runs the event loop, without which the socket would not deliver
        // the datagrams.
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.receiver().size() >= expected; }, testsupport::kHangLimitMs));
    }
    VirtualClock clock;
    QUdpSocket sender;
    quint16 port = 0;
};

TEST_F(RovendalWindow, ReceivesShowsAndCloses) {
    auto list = resultList(100);
    const int id = store(*list);
    TfrmMain w(nullptr, &clock, QHostAddress::LocalHost);
    w.show();
    EXPECT_EQ(w.windowTitle(), "Rovendal - Port: " + QString::number(port));
    ASSERT_TRUE(rovendal::DM1->Connected());
    // A cut notice is dropped: a whole one of another report after it tells
    // when both were read (in their order), and only that one is queued.
    const int marker = id + 1000;
    send({notice(id).left(779), notice(marker)}, w, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.receiver().lastId() == marker; }, testsupport::kHangLimitMs));
    ASSERT_EQ(w.receiver().size(), 1u);
    // Empties the queue so that the next poll takes the real report and not the marker, whose id
    // has no row.
    w.receiver().clear();
    send({notice(id)}, w, 1);
    ASSERT_EQ(w.receiver().size(), 1u);
    w.resize(1280, 800);
    QApplication::processEvents();
    clock.advance(5000);
    ASSERT_TRUE(w.anzeige().showing());
    EXPECT_EQ(w.view()->pageCount(), 2);
    EXPECT_EQ(w.view()->currentPage(), 0);
    EXPECT_EQ(w.view()->fit(), report::PageView::Fit::PageWidth);
    const QString dir = qEnvironmentVariable("ZELVO_DISPLAY_SHOTS");
    QApplication::processEvents();
    if (!dir.isEmpty()) w.grab().save(dir + "/rovendal-page1-top.png");
    EXPECT_EQ(w.view()->verticalScrollBar()->value(), 0);
    // One page pause, which moves the view from the top to the bottom of page 1.
    clock.advance(2000);
    QApplication::processEvents();
    if (!dir.isEmpty()) w.grab().save(dir + "/rovendal-page1-bottom.png");
    EXPECT_EQ(w.view()->verticalScrollBar()->value(), w.view()->verticalScrollBar()->maximum());
    // If the page fitted into the window, the maximum would be 0 and the check above would hold
    // without any scrolling.
    EXPECT_GT(w.view()->verticalScrollBar()->maximum(), 0);
    // Closing during the show: no question, the show ends, the connection closes.
    platform::ScriptedMessages messages;
    w.close();
    EXPECT_TRUE(messages.shown().isEmpty());
    EXPECT_FALSE(w.anzeige().showing());
    EXPECT_FALSE(rovendal::DM1->Connected());
    // The window object still exists here. Time runs on to show that no timer left over from the
    // show does harm after the close.
    clock.advance(60000);
}

TEST_F(RovendalWindow, MissingDatabaseIsReportedOnceAndTheDisplayReceives) {
    delete ::DM1; // Zelvo's, which made DbConfig
    ::DM1 = nullptr;
    setLocation("", dir.filePath("fehlt/zelvo.fdb"));
    // The test makes this object itself and therefore deletes it at the end, after the inner block
    // has destroyed the window.
    DbConfig = new TDbConfig;
    {
        platform::ScriptedMessages messages;
        TfrmMain w(nullptr, &clock, QHostAddress::LocalHost);
        w.show();
        ASSERT_EQ(messages.shown().size(), 1);
        EXPECT_EQ(messages.shown()[0].text, "Fehler beim Öffnen der Datenbank!");
        EXPECT_FALSE(rovendal::DM1->Connected());
        send({notice(3)}, w, 1);
        EXPECT_EQ(w.receiver().size(), 1u);
        // Time for six poll intervals with a notice waiting: the missing connection must neither
        // bring a second message nor start a show.
        clock.advance(30000);
        EXPECT_EQ(messages.shown().size(), 1);
        EXPECT_FALSE(w.anzeige().showing());
        w.close();
    }
    delete DbConfig;
    DbConfig = nullptr;
}

TEST_F(RovendalWindow, FullScreenLeavesOnEsc) {
    TfrmMain w(nullptr, &clock, QHostAddress::LocalHost);
    w.show();
    w.vollbild().VollbildEin();
    EXPECT_TRUE(w.vollbild().on());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent directly to the window, so the test does not depend on keyboard focus, which an
    // offscreen window may not have.
    QApplication::sendEvent(&w, &esc);
    EXPECT_FALSE(w.vollbild().on());
    w.close();
}
