// The two datagrams, the receiver over real loopback sockets, and the ports.
#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include "displays/Datagrams.h"
#include "displays/Receiver.h"
#include "displays/SchussAnzeige.h"
#include "displays/Timers.h"
#include "platform/Settings.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

using namespace displays;
using namespace displaytest;

namespace {

// Copies the raw bytes of T to a byte offset, in the machine's own byte order. Going through
// memcpy lets the offset be unaligned for T. Nothing checks the range, so offset + sizeof(T) must
// stay within the array; the last double of a record, at 4272, ends exactly at 4280.
template <class T> void putAt(QByteArray& b, int offset, T value) {
    std::memcpy(b.data() + offset, &value, sizeof value);
}

QByteArray emptyScheibe() {
    return QByteArray(TScheibe::kSize, '\0');
}

} // namespace

// Pins the layout from outside: values go in at fixed byte offsets and must come out under their
// field names. Moving a field in the record breaks this test even if decode and encode still agree
// with each other.
TEST(Datagrams, ScheibeFieldsAtTheirOffsets) {
    QByteArray b = emptyScheibe();
    putAt<std::int32_t>(b, 0, 4711);
    putAt<double>(b, 2360, 12.5);          // shot 1's x
    putAt<double>(b, 3800 + 59 * 8, 33.3); // shot 60's t, at 4272
    // A text is a length byte followed by its characters, one byte each. The bytes 80 and E4 must
    // come out as the euro sign and ä, which is their Windows-1252 meaning; Latin-1 would turn 80
    // into a control character.
    b[528] = 2;                            // zuname: length 2, bytes 80 E4
    b[529] = char(0x80);
    b[530] = char(0xE4);
    b[1552] = 3; // kurzbezeichnung "LPx"
    std::memcpy(b.data() + 1553, "LPx", 3);
    putAt<std::int32_t>(b, 1808, 2500);
    putAt<std::int32_t>(b, 2096, -45);
    const auto s = TScheibe::decode(b);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->schuss_log_id, 4711);
    EXPECT_EQ(s->x[0], 12.5);
    EXPECT_EQ(s->t[59], 33.3);
    EXPECT_EQ(s->zuname.text(), QString::fromUtf8("€ä"));
    EXPECT_EQ(s->kurzbezeichnung.text(), "LPx");
    // The comparison takes the whole text: a value that merely begins with "LP" is no match.
    EXPECT_FALSE(s->kurzbezeichnung.equals("LP"));
    EXPECT_EQ(s->maximal, 2500);
    EXPECT_EQ(s->winkel_band, -45);
    // Byte for byte, so the gaps and the unused tails of the texts must come back as the zeros
    // they started as.
    EXPECT_EQ(s->encode(), b);
}

TEST(Datagrams, RecordLengths) {
    QByteArray b = emptyScheibe();
    putAt<std::int32_t>(b, 0, 9);
    // One byte short is refused, while surplus bytes are accepted and dropped: of the 5,000 bytes
    // below, encode gives back the first 4,280.
    EXPECT_FALSE(TScheibe::decode(b.left(TScheibe::kSize - 1)));
    QByteArray longer = b + QByteArray(720, char(0x7F)); // 5,000 bytes
    const auto s = TScheibe::decode(longer);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->encode(), b);

    TReport r;
    r.report_log_id = 12;
    r.titel = shortString("frmReportRundenGesamt");
    const QByteArray rb = r.encode();
    ASSERT_EQ(rb.size(), 780);
    // The length byte 0x15 is 21, the length of the title, so 22 bytes are compared. The two
    // literals stay apart because a hex escape takes in every hex digit after it, and the title
    // begins with "f".
    EXPECT_EQ(rb.mid(524, 22), QByteArray("\x15") + "frmReportRundenGesamt");
    EXPECT_FALSE(TReport::decode(rb.left(779)));
    ASSERT_TRUE(TReport::decode(rb));
    EXPECT_EQ(TReport::decode(rb)->report_log_id, 12);
    EXPECT_EQ(TReport::decode(rb)->titel.text(), "frmReportRundenGesamt");
}

TEST(Datagrams, PresenceOfAShot) {
    // Each case is x, y, r, t. A shot at 0/0 counts only with a positive r, so 0.1 is enough and
    // -1 is not. A t of exactly 9999 hides a shot whatever its other values, while 9999.9 does
    // not.
    struct Case {
        Shot shot;
        bool present;
    } cases[] = {
        {{0, 0, 0, 50}, false},  {{0, 0, 0.1, 50}, true},     {{1, 0, 0, 50}, true},
        {{0, -1, 0, 50}, true},  {{10, 10, 10, 9999}, false}, {{10, 10, 10, 9999.9}, true},
        {{0, 0, -1, 50}, false},
    };
    for (const Case& c : cases) {
        const TScheibe s = target(1, {c.shot});
        EXPECT_EQ(s.present(1), c.present)
            << c.shot.x << " " << c.shot.y << " " << c.shot.r << " " << c.shot.t;
        // Shot numbers run from 1 to 60. Slot 2 was never filled here, and 0 and 61 lie outside
        // the arrays, so they must give false rather than read a neighbouring field.
        EXPECT_FALSE(s.present(2));
        EXPECT_FALSE(s.present(0));
        EXPECT_FALSE(s.present(61));
    }
}

// Damaged datagrams: decoding and a whole replay never crash, texts never
// reach past their field, and nothing drawn lies outside the clamp.
namespace {

QList<QByteArray> damagedDatagrams() {
    QList<QByteArray> out;
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator rng(20261216);
    for (int i = 0; i < 40; ++i) {
        // The lengths are 4280, 4380 and 4480 in turn. None is too short, so decode gets past the
        // length check and has to deal with the random content itself.
        QByteArray b(TScheibe::kSize + (i % 3) * 100, '\0');
        for (char& c : b)
            c = char(rng.bounded(256));
        out << b;
    }
    QByteArray lengths = target(11, shots(12, 10.2)).encode();
    // These are the length bytes of nine texts, each claiming the full 255 characters. Each field
    // is 256 bytes wide, so the claim just fits: the last one begins at 2104 and ends at 2360,
    // where the shot arrays start.
    for (int off : {12, 268, 528, 784, 1040, 1296, 1552, 1840, 2104})
        lengths[off] = char(0xFF);
    out << lengths;
    const double specials[] = {std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               1e308,
                               -1e308,
                               5e-324};
    for (double v : specials)
        for (int field : {2360, 2840, 3320, 3800}) {
            QByteArray b = target(12, shots(20, 9.9)).encode();
            // Field is the start of one of the four arrays of 60 doubles, 480 bytes apart; index 3
            // is shot 4. Six values in four arrays make 24 datagrams, 12 of them with an infinity
            // or a NaN.
            putAt<double>(b, field + 8 * 3, v);
            out << b;
        }
    // Shot positions are scaled by maximal, so 0, negative and extreme values go together with a
    // huge x. The same numbers also serve as the rotation angle.
    for (std::int32_t maximal : {0, INT_MIN, -1, 1, INT_MAX}) {
        TScheibe s = target(13, shots(15, 10));
        s.maximal = maximal;
        s.x[0] = 1e300;
        s.winkel_band = maximal;
        out << s.encode();
    }
    return out;
}

void replayHarmlessly(const QList<QByteArray>& datagrams) {
    testsupport::IsolatedSettings settings;
    VirtualClock clock;
    RecordingCanvas canvas;
    ScheibenReceiver receiver;
    SchussAnzeige anzeige(clock, canvas, receiver);
    anzeige.setClientSize({900, 600});
    anzeige.start();
    for (const QByteArray& d : datagrams) {
        // Refused datagrams skip the text check but are still offered below, so the receiver has
        // to turn them away itself.
        if (auto s = TScheibe::decode(d)) {
            for (const ShortString* t :
                 {&s->bewerb_bezeichnung, &s->zuname, &s->kurzbezeichnung, &s->zehntel})
                EXPECT_LE(t->text().size(), 255);
        }
        receiver.offer(d);
    }
    // Every target is replayed to its end.
    for (int i = 0; i < 20000 && (!receiver.empty() || !anzeige.timerReadScheibe().enabled()); ++i)
        clock.step();
    // The loop above also waits for the poll timer, because the last target leaves the queue
    // before its shots are drawn. Its limit of 20,000 steps turns a replay that hangs into a
    // failure here.
    EXPECT_TRUE(receiver.empty());
    for (const Op& o : canvas.ops) {
        for (int v : {o.box.left(), o.box.right(), o.from.x(), o.from.y(), o.to.x(), o.to.y()}) {
            EXPECT_LE(std::abs(v), 1001000); // a clamped centre and the cross around it
        }
    }
}

} // namespace

// The 70 datagrams (40 random, 1 with long texts, 24 with special doubles, 5 with extreme scales)
// first go through decode alone to count the refusals, then all of them go through the receiver
// and the replay.
TEST(Datagrams, DamagedDatagramsAreHarmless) {
    const QList<QByteArray> damaged = damagedDatagrams();
    int refused = 0;
    for (const QByteArray& d : damaged)
        if (!TScheibe::decode(d)) ++refused;
    EXPECT_GE(refused, 4 * 3); // every infinity and NaN in a shot array; random bytes may hold more
    replayHarmlessly(damaged);
}

TEST(Datagrams, SavedCorpusReplays) {
    QDir dir(ZELVO_DISPLAYS_CORPUS);
    const QStringList files = dir.entryList(QDir::Files);
    // Without this a wrong or empty folder would pass with nothing replayed.
    ASSERT_FALSE(files.isEmpty());
    QList<QByteArray> datagrams;
    for (const QString& f : files) {
        QFile file(dir.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        datagrams << file.readAll();
        // Each also as a report notice.
        ReportReceiver reports;
        // A new receiver for each file, so no last id carries over from the file before. The
        // result is not looked at: the point is that the call returns.
        reports.offer(datagrams.last());
    }
    replayHarmlessly(datagrams);
}

// The receiver on a real socket bound to 127.0.0.1.
class Loopback : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system choose a free port, which is then read back for the sender.
        ASSERT_TRUE(receiver.bind(0, QHostAddress::LocalHost));
        port = receiver.localPort();
        ASSERT_NE(port, 0);
    }
    // Sends the datagrams, then waits until the marker after them was queued.
    void send(const QList<QByteArray>& datagrams, std::size_t expected) {
        for (const QByteArray& d : datagrams)
            ASSERT_EQ(sender.writeDatagram(d, QHostAddress::LocalHost, port), d.size());
        // A marker that is always accepted tells when everything before it was read.
        TScheibe marker = target(++markerId, shots(1, 5));
        sender.writeDatagram(marker.encode(), QHostAddress::LocalHost, port);
        EXPECT_TRUE(QTest::qWaitFor([&] { return receiver.size() > 0 && lastIsMarker(); }, testsupport::kHangLimitMs));
        ASSERT_TRUE(lastIsMarker());
        // The count includes the marker and whatever was queued before, so the queue must be empty
        // when send is called. Between two calls, ids() empties it.
        ASSERT_EQ(receiver.size(), expected + 1);
    }
    bool lastIsMarker() { return receiver.lastId() == markerId; }
    // Takes everything out of the queue in arrival order. The marker must be in it: with an empty
    // queue pop_back would have nothing to remove.
    std::vector<std::int32_t> ids() {
        std::vector<std::int32_t> out;
        while (!receiver.empty())
            out.push_back(receiver.take().schuss_log_id);
        out.pop_back(); // the marker
        return out;
    }
    static QByteArray withId(std::int32_t id) { return target(id, shots(3, 10)).encode(); }

    ScheibenReceiver receiver;
    QUdpSocket sender;
    quint16 port = 0;
    // Raised before each use, so the first marker is 1000001. Staying far above the ids of the
    // tests and never recurring, a marker cannot be dropped as a repeat.
    std::int32_t markerId = 1000000;
};

TEST_F(Loopback, RepeatsOfTheLastIdAreDropped) {
    send({withId(7), withId(7)}, 1);
    EXPECT_EQ(ids(), std::vector<std::int32_t>({7}));
    // The first 7 is accepted although 7 was sent before, because the marker of the previous call
    // is now the last id. The second 7 follows an 8, so it is no repeat either: just the id
    // directly before counts.
    send({withId(7), withId(8), withId(7)}, 3);
    EXPECT_EQ(ids(), std::vector<std::int32_t>({7, 8, 7}));
}

TEST_F(Loopback, FirstIdZeroIsDropped) {
    // A receiver of its own, which has accepted nothing yet. The spy is connected before anything
    // is sent, so the signal cannot be missed. As 0 goes out ahead of 5, one queued entry with id
    // 5 means that 0 was dropped.
    ScheibenReceiver fresh;
    ASSERT_TRUE(fresh.bind(0, QHostAddress::LocalHost));
    QSignalSpy spy(&fresh, &ReceiverBase::queued);
    sender.writeDatagram(withId(0), QHostAddress::LocalHost, fresh.localPort());
    sender.writeDatagram(withId(5), QHostAddress::LocalHost, fresh.localPort());
    ASSERT_TRUE(spy.wait(testsupport::kHangLimitMs));
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.take().schuss_log_id, 5);
}

TEST_F(Loopback, ShortAndNonFiniteDatagramsAreIgnored) {
    QByteArray nan = withId(21);
    putAt<double>(nan, 2360, std::numeric_limits<double>::quiet_NaN());
    // Had the refused datagram set the last id, the good 21 after it would count as a repeat.
    send({withId(20), QByteArray(100, 'x'), nan, withId(21)}, 2);
    EXPECT_EQ(ids(), std::vector<std::int32_t>({20, 21}));
}

TEST(Receiver, QueueKeepsTheNewestTenThousand) {
    ScheibenReceiver receiver;
    const TScheibe base = target(1, shots(2, 10));
    // The ids must differ, or the datagrams would be dropped as repeats. The 10,001st is still
    // accepted and pushes out the oldest, so the queue then holds 2 to 10001.
    for (int id = 1; id <= 10001; ++id) {
        TScheibe s = base;
        s.schuss_log_id = id;
        ASSERT_TRUE(receiver.offer(s.encode()));
    }
    EXPECT_EQ(receiver.size(), 10000u);
    EXPECT_EQ(receiver.take().schuss_log_id, 2);
}

TEST(Receiver, UnbindablePortFails) {
    ScheibenReceiver first, second;
    ASSERT_TRUE(first.bind(0, QHostAddress::LocalHost));
    EXPECT_FALSE(second.bind(first.localPort(), QHostAddress::LocalHost));
}

TEST(PortConfig, ReadsWritesAndRefuses) {
    testsupport::IsolatedSettings settings;
    const QString store = settings.folder() + "/Zelvo/Zelvo.ini";
    // No key: defaults, nothing created.
    PortConfig c = ReadPortConfig();
    EXPECT_EQ(c.schussPort, 63792);
    EXPECT_EQ(c.reportPort, 63793);
    EXPECT_FALSE(userKeyExists(kSchussAnzeigeKey));
    EXPECT_FALSE(userKeyExists(kReportAnzeigeKey));
    // A key without Port gets the default written.
    platform::openUserKey(kSchussAnzeigeKey)->setValue("Farbe1", 255);
    c = ReadPortConfig();
    EXPECT_EQ(c.schussPort, 63792);
    EXPECT_EQ(platform::openUserKey(kSchussAnzeigeKey)->value("Port").toInt(), 63792);
    EXPECT_FALSE(userKeyExists(kReportAnzeigeKey));
    struct Case {
        QVariant stored;
        quint16 port;
    } cases[] = {{40000, 40000}, {70000, 63792}, {0, 63792}, {-5, 63792}, {"abc", 63792}, {65535, 65535}};
    for (const Case& k : cases) {
        platform::openUserKey(kSchussAnzeigeKey)->setValue("Port", k.stored);
        platform::openUserKey(kReportAnzeigeKey)->setValue("Port", k.stored);
        c = ReadPortConfig();
        EXPECT_EQ(c.schussPort, k.port) << k.stored.toString().toStdString();
        // The table holds the expected shot port. Where that is the default 63792, the stored
        // value was refused, and the report port must then fall back to its own default 63793.
        EXPECT_EQ(c.reportPort, k.port == 63792 ? 63793 : k.port);
    }
}
