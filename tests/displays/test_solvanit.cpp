// The shot display's replay on virtual time and a recording canvas, its
// settings, and the window offscreen.
#include "DisplayTestSupport.h"
#include "TestSupport.h"

#include "displays/Receiver.h"
#include "displays/SchussAnzeige.h"
#include "displays/TClient.h"
#include "displays/TForm2.h"
#include "displays/Vollbild.h"
#include "platform/Messages.h"
#include "platform/Settings.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QUdpSocket>
#include <set>

using namespace displays;
using namespace displaytest;

namespace {
const QColor kRed(255, 0, 0), kGrey(128, 128, 128), kGreen(0, 255, 0);
// Expected texts use the default locale, as the labels do, so the tests hold with a decimal comma
// as well as with a point.
QString one(double v) {
    return QLocale().toString(v, 'f', 1);
}
} // namespace

class Replay : public ::testing::Test {
protected:
    void SetUp() override {
        // The canvas needs the clock to stamp each operation with its virtual time. What start()
        // draws is cleared again, so the tests see just the drawing of their own targets.
        canvas.clock = &clock;
        anzeige = std::make_unique<SchussAnzeige>(clock, canvas, receiver);
        anzeige->setClientSize({900, 600});
        anzeige->start();
        canvas.ops.clear();
    }
    void feed(const TScheibe& s) { ASSERT_TRUE(receiver.offer(s.encode())); }
    void runTo(qint64 t) { clock.advance(t - clock.now()); }
    // A set, so several operations at the same moment count once; the tests compare the moments,
    // not the number of drawings.
    std::set<qint64> timesOf(const std::vector<Op>& ops) {
        std::set<qint64> out;
        for (const Op& o : ops)
            out.insert(o.at);
        return out;
    }
    std::vector<Op> at(const std::vector<Op>& ops, qint64 t) {
        std::vector<Op> out;
        for (const Op& o : ops)
            if (o.at == t) out.push_back(o);
        return out;
    }
    const Label& label(int id) { return anzeige->label(id); }

    testsupport::IsolatedSettings settings;
    VirtualClock clock;
    RecordingCanvas canvas;
    ScheibenReceiver receiver;
    // Declared last and so destroyed first: the display holds references to the clock, the canvas
    // and the receiver.
    std::unique_ptr<SchussAnzeige> anzeige;
};

TEST_F(Replay, SevenShotsOneSeriesNoTotal) {
    feed(target(1, shots(7, 10)));
    runTo(19000);
    // The poll takes the target at 5000, the first shot follows 2 s later and each further one
    // after another 2 s, so shot 7 falls at 7000 + 6 * 2000 = 19000.
    EXPECT_EQ(timesOf(canvas.discs(kRed)), (std::set<qint64>{7000, 9000, 11000, 13000, 15000, 17000, 19000}));
    // When a new shot appears in red, the one before it is drawn again in grey. The grey times
    // therefore start with the second shot.
    EXPECT_EQ(timesOf(canvas.discs(kGrey)), (std::set<qint64>{9000, 11000, 13000, 15000, 17000, 19000}));
    // The cross of 1 to 7 at their mean point (-17.1, -4.3) on a 2000 target.
    const auto lines = canvas.of(Op::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at, 19000);
    // Shots scale by 250 pixels for 2000 units around the centre 300/300, with y pointing up:
    // -17.1 gives 300 - 2.1, rounded to 298, and -4.3 gives 300 + 0.5, rounded to 301. The arms
    // are 24 pixels long.
    EXPECT_EQ(lines[0].from, QPoint(298 - 24, 301));
    EXPECT_EQ(lines[0].to, QPoint(298 + 24, 301));
    EXPECT_EQ(lines[1].from, QPoint(298, 301 - 24));
    EXPECT_EQ(lines[0].pen, kGreen);
    EXPECT_EQ(lines[0].width, 5);
    EXPECT_EQ(label(SchussAnzeige::GesamtName).text, "");
    EXPECT_EQ(label(SchussAnzeige::SerieName1).text, "1. Serie");
    EXPECT_EQ(label(SchussAnzeige::SerieWert1).text, one(70));
    // The next poll comes 5 s after the last shot.
    feed(target(2, shots(3, 9)));
    // One millisecond before the poll the old target must still be the current one, so the 5 s are
    // checked from both sides.
    runTo(23999);
    EXPECT_EQ(anzeige->current().schuss_log_id, 1);
    runTo(24000);
    EXPECT_EQ(anzeige->current().schuss_log_id, 2);
}

TEST_F(Replay, TwentyShotsTwoSeriesTotalAndWholePicture) {
    std::vector<Shot> s = shots(20, 10.0);
    for (int i = 10; i < 20; ++i)
        s[i].r = 9.5;
    feed(target(3, s));
    runTo(25000); // shot 10
    const auto cross10 = canvas.of(Op::Line);
    ASSERT_EQ(cross10.size(), 2u);
    EXPECT_EQ(cross10[0].at, 25000);
    runTo(29999);
    // After shot 10 the series pause of 5 s takes the place of the usual 2 s, so shot 11 comes at
    // 30000 and not at 27000.
    EXPECT_EQ(canvas.discs(kRed).back().at, 25000); // the series pause
    runTo(30000);                                   // shot 11 on an empty face
    const auto at11 = at(canvas.ops, 30000);
    ASSERT_FALSE(at11.empty());
    EXPECT_EQ(at11.front().kind, Op::Fill);
    EXPECT_EQ(at(canvas.discs(kRed), 30000).size(), 1u);
    // The shots of the first series vanish with the new face, so shot 10 is not turned grey at
    // this point.
    EXPECT_TRUE(at(canvas.discs(kGrey), 30000).empty());
    EXPECT_EQ(anzeige->seriesCounter(), 2);
    runTo(48000);                                         // shot 20
    EXPECT_EQ(at(canvas.of(Op::Line), 48000).size(), 4u); // the cross of 11 to 20 (drawn twice at the end)
    EXPECT_EQ(label(SchussAnzeige::GesamtName).text, "Gesamt:");
    // Ten shots of 10.0 and ten of 9.5 make 100 + 95.
    EXPECT_EQ(label(SchussAnzeige::GesamtWert).text, "195");
    // The label ids of the series rows follow one another, so + 2 is the third row: the total
    // stands directly below the two series in use.
    EXPECT_EQ(label(SchussAnzeige::GesamtName).top, label(SchussAnzeige::SerieName1 + 2).top);
    EXPECT_EQ(label(SchussAnzeige::SerieWert1).text, one(100));
    EXPECT_EQ(label(SchussAnzeige::SerieWert1 + 1).text, one(95));
    runTo(52999);
    EXPECT_TRUE(canvas.discs(kGrey).back().at < 53000);
    runTo(53000);                                          // the whole picture
    EXPECT_EQ(at(canvas.discs(kGrey), 53000).size(), 21u); // all 20, and the last again by the cross
    EXPECT_EQ(at(canvas.of(Op::Line), 53000).size(), 2u);
    EXPECT_TRUE(at(canvas.discs(kRed), 53000).empty());
    // The timer for the whole picture fires once and hands over to the poll, which is what lets
    // the next target in.
    EXPECT_TRUE(anzeige->timerReadScheibe().enabled());
    EXPECT_FALSE(anzeige->timerGesSchussbild().enabled());
}

TEST_F(Replay, GeometryAt900By600) {
    feed(target(4, {{0, 0, 10, 10}, {2000, 0, 9, 10}}));
    runTo(7000);
    const auto ellipses = canvas.of(Op::Ellipse);
    ASSERT_GE(ellipses.size(), 10u);
    // The face takes a square as high as the window at its right edge, leaving 300 pixels on the
    // left for the texts. Boxes are relative to this area, so its centre is 300/300.
    EXPECT_EQ(ellipses[0].area, QRect(300, 0, 600, 600));
    EXPECT_EQ(ellipses[3].left(), 132); // "LG" circle i = 3
    EXPECT_EQ(ellipses[3].right(), 468);
    EXPECT_EQ(ellipses[3].top(), 132);
    const auto first = canvas.discs(kRed);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].left(), 275);
    EXPECT_EQ(first[0].right(), 325);
    runTo(9000);
    // An x equal to the target's 2000 lands on the edge of the face: 300 + 250.
    EXPECT_EQ(canvas.discs(kRed).back().centre().x(), 550);
    EXPECT_EQ(label(SchussAnzeige::CaptionKlasse).top - label(SchussAnzeige::CaptionBewerb).top, 42);
    EXPECT_EQ(label(SchussAnzeige::SerieName1).top, 5 * 42 + 50);
    EXPECT_EQ(label(SchussAnzeige::Bewerb).text, "Kreismeisterschaft");
    EXPECT_EQ(label(SchussAnzeige::Name).text, QString::fromUtf8("Müller Anna"));
    EXPECT_EQ(label(SchussAnzeige::CaptionBewerb).text, "Bewerb");
}

TEST_F(Replay, BandRotationAndUnknownFace) {
    TScheibe band = target(5, {{100, 0, 10, 10}}, "LG", true, 1000);
    band.winkel_band = 90;
    feed(band);
    runTo(7000);
    // Turning by 90 degrees takes 100/0 to 0/-100, and the stored target itself is changed, not
    // just the drawing. With a maximal of 1000, -100 is 25 pixels, drawn below the centre because
    // y points up: 300 + 25.
    EXPECT_EQ(anzeige->current().x[0], 0);
    EXPECT_EQ(anzeige->current().y[0], -100);
    EXPECT_EQ(canvas.discs(kRed).back().centre(), QPoint(300, 325));

    canvas.ops.clear();
    feed(target(6, shots(3, 10), "ZS"));
    runTo(30000);
    const auto ellipses = canvas.of(Op::Ellipse);
    ASSERT_EQ(ellipses.size(), 10u); // the face only: no centre mark, no shot discs
    for (const Op& e : ellipses) {
        // The two points are inclusive corners, so the box is 500 pixels wide. With a face name
        // that is not known, all ten circles fall on this same box.
        EXPECT_EQ(e.box, QRect(QPoint(50, 50), QPoint(549, 549)));
        EXPECT_EQ(e.brush, QColor(Qt::black));
    }
}

TEST_F(Replay, WholeRingsTruncate) {
    feed(target(7, {{10, 10, 10.7, 10}, {20, 20, 9.3, 10}}, "LG", false));
    runTo(7000);
    EXPECT_EQ(label(SchussAnzeige::Schuss).text, "10");
    EXPECT_EQ(label(SchussAnzeige::SerieWert1).text, "10");
    runTo(9000);
    EXPECT_EQ(label(SchussAnzeige::Schuss).text, "9");
    // Each shot is cut to whole rings before it is added: 10 + 9 = 19. Adding first would give
    // 10.7 + 9.3 = 20.
    EXPECT_EQ(label(SchussAnzeige::SerieWert1).text, "19");
}

TEST_F(Replay, OneShotLeavesTheSeriesRow) {
    feed(target(8, {{10, 10, 10.2, 10}}));
    runTo(7000);
    EXPECT_EQ(label(SchussAnzeige::Schuss).text, one(10.2));
    // A single shot gets neither a series row nor a cross, and the poll is on again right with
    // that shot.
    EXPECT_FALSE(label(SchussAnzeige::SerieWert1).visible);
    EXPECT_TRUE(canvas.of(Op::Line).empty());
    EXPECT_TRUE(anzeige->timerReadScheibe().enabled());
}

TEST_F(Replay, SettingsAreRead) {
    auto key = platform::openUserKey(kSchussAnzeigeKey);
    key->setValue("Geschwindigkeit1", 3);
    key->setValue("Geschwindigkeit2", 9);
    key->setValue("Farbe1", 255);
    key->setValue("Farbe2", 8421504);
    key->setValue("Farbe3", 0x80000005); // a system colour: not an RGB value
    key->setValue("Textgroesse", "abc");
    key->setValue("Port", 40000);
    // Lets go of the key, so the values are written before the display reads them.
    key.reset();
    platform::ScriptedMessages messages;
    anzeige->ReadEinstellungen();
    const SchussEinstellungen& s = anzeige->settings();
    // Speed 1 counts in steps of 400 ms, 3 * 400 = 1200, while speed 2 is in whole seconds.
    EXPECT_EQ(s.shotStepMs, 1200);
    EXPECT_EQ(s.seriesPauseMs, 9000);
    // The stored number has red in its lowest byte: 255 is pure red, and 8421504 is 0x808080,
    // grey. Farbe3 above is not such a value, so it falls back to 65280, which is 0x00FF00, green.
    EXPECT_EQ(fromTColor(s.farbe1), kRed);
    EXPECT_EQ(fromTColor(s.farbe2), kGrey);
    EXPECT_EQ(s.farbe3, 65280u);
    EXPECT_EQ(s.textgroesse, 14);
    EXPECT_EQ(s.port, 40000);
    // Just the unreadable text size is reported; the refused colour falls back silently.
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown()[0].text.contains("abc"));

    platform::openUserKey(kSchussAnzeigeKey)->setValue("Textgroesse", "20");
    anzeige->ReadEinstellungen();
    EXPECT_EQ(label(SchussAnzeige::Bewerb).pointSize, 20);
    // The current shot is shown at four times the chosen text size.
    EXPECT_EQ(label(SchussAnzeige::Schuss).pointSize, 80);
}

TEST_F(Replay, LogoAfterElevenEmptyTicks) {
    const QString file = settings.folder() + "/logo.jpg";
    QImage logo(50, 40, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    ASSERT_TRUE(logo.save(file, "JPG"));
    auto key = platform::openUserKey(kSchussAnzeigeKey);
    // The path is stored in quotation marks, and the display has to load the file all the same.
    key->setValue("Logo", "\"" + file + "\"");
    key->setValue("LogoAktiv", 1);
    key.reset();
    anzeige->ReadEinstellungen();
    runTo(10 * 5000);
    EXPECT_TRUE(canvas.of(Op::Image).empty());
    runTo(11 * 5000);
    const auto images = canvas.of(Op::Image);
    ASSERT_EQ(images.size(), 1u);
    // The logo is centred in the whole window at its own size: (900 - 50) / 2 = 425 and (600 - 40)
    // / 2 = 280.
    EXPECT_EQ(images[0].box, QRect(425, 280, 50, 40));
    EXPECT_EQ(images[0].area, QRect(0, 0, 900, 600));
    // A new target clears the whole window before its face.
    feed(target(9, shots(2, 10)));
    // The twelfth tick takes the target and fills in the texts. The face comes with the first shot
    // 2 s later, so the logo must be wiped then, across the full window and not just the target
    // area.
    runTo(12 * 5000);
    EXPECT_EQ(label(SchussAnzeige::Bewerb).text, "Kreismeisterschaft");
    runTo(12 * 5000 + 2000);
    const auto fills = at(canvas.of(Op::Fill), 12 * 5000 + 2000);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.front().area, QRect(0, 0, 900, 600));
    EXPECT_EQ(canvas.of(Op::Ellipse).front().area, QRect(300, 0, 600, 600));
}

// The window, offscreen.
class Window : public ::testing::Test {
protected:
    // A free port of its own, so that a display test running beside it (or a
    // real display on this machine) never holds the one the window binds.
    void SetUp() override { writePort(freeUdpPort()); }
    // Has to run before the window is created, which binds the port it finds here.
    void writePort(quint16 port) { platform::openUserKey(kSchussAnzeigeKey)->setValue("Port", port); }
    testsupport::IsolatedSettings settings;
};

TEST_F(Window, ListensOnTheConfiguredPort) {
    const quint16 port = freeUdpPort();
    writePort(port);
    TClient window(nullptr, nullptr, QHostAddress::LocalHost);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Solvanit - Port: " + QString::number(port));
    ASSERT_TRUE(window.receiver().active());
    // Connected before sending, so the signal cannot come unnoticed.
    QSignalSpy spy(&window.receiver(), &ReceiverBase::queued);
    QUdpSocket sender;
    sender.writeDatagram(target(31, shots(2, 10)).encode(), QHostAddress::LocalHost, port);
    ASSERT_TRUE(spy.wait(testsupport::kHangLimitMs));
    EXPECT_EQ(window.receiver().size(), 1u);

    platform::ScriptedMessages messages;
    window.close(); // "No"
    // The unanswered question counts as "No", so the close is refused and the window stays. With
    // "Yes" the next close goes through and also shuts the socket.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(messages.contains(platform::MessageKind::Question, "Wirklich beenden?"));
    messages.answer(platform::Answer::Yes);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.receiver().active());
}

TEST_F(Window, PortInUseIsReportedAndTheProgramRuns) {
    QUdpSocket holder;
    // Exclusive use of the address makes sure that the window's own attempt to bind this port
    // fails.
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
    writePort(holder.localPort());
    platform::ScriptedMessages messages;
    TClient window(nullptr, nullptr, QHostAddress::LocalHost);
    window.show();
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_TRUE(messages.shown()[0].text.contains(QString::number(holder.localPort())));
    // The replay still starts without a socket: the poll runs although nothing can arrive.
    EXPECT_TRUE(window.anzeige().timerReadScheibe().enabled());
}

TEST_F(Window, FullScreenSwitches) {
    TClient window(nullptr, nullptr, QHostAddress::LocalHost);
    window.show();
    QKeyEvent f11(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
    QApplication::sendEvent(&window, &f11);
    EXPECT_TRUE(window.vollbild().on());
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QApplication::sendEvent(&window, &space);
    EXPECT_FALSE(window.vollbild().on());
    window.vollbild().doubleClick();
    EXPECT_TRUE(window.vollbild().on());
    QApplication::sendEvent(&window, &f11);
    EXPECT_FALSE(window.vollbild().on());
    platform::ScriptedMessages messages;
    messages.answer(platform::Answer::Yes);
    window.close();
}

TEST_F(Window, SettingsDialogSavesWhatTheReplayReads) {
    TForm2 dialog;
    dialog.show();
    dialog.TrackBar1->setValue(3);
    dialog.TrackBar2->setValue(4);
    // The sliders count steps, not seconds: 400 ms each for the first, so 3 is 1.2 s, and 3 s each
    // for the second, so 4 is 12 s.
    EXPECT_EQ(dialog.Label1Zeit->text(), one(1.2) + " Sekunden");
    EXPECT_EQ(dialog.Label2Zeit->text(), "12 Sekunden");
    dialog.ComboBoxTextgroesse->setCurrentText("18");
    dialog.ColorBox1->setCurrentIndex(dialog.ColorBox1->findText("Blau"));
    dialog.LogoGewaehlt("/tmp/x.jpg");
    dialog.ButtonSpeichern->click();
    SchussEinstellungen s;
    ReadEinstellungen(s);
    EXPECT_EQ(s.shotStepMs, 1200);
    EXPECT_EQ(s.seriesPauseMs, 12000);
    EXPECT_EQ(s.textgroesse, 18);
    // Blue is the highest byte of the stored number, the reverse of the usual RGB order.
    EXPECT_EQ(s.farbe1, 0xFF0000u);
    EXPECT_TRUE(s.logoAktiv);
    EXPECT_EQ(s.logo, "/tmp/x.jpg");
    // A second dialog has to turn the stored 12 s back into slider position 4 and the number back
    // into the colour's name.
    TForm2 again;
    again.show();
    EXPECT_EQ(again.TrackBar2->value(), 4);
    EXPECT_EQ(again.ColorBox1->currentText(), "Blau");
}

// A 20-shot "LG" target replayed at 1280 x 800; ZELVO_DISPLAY_SHOTS names a
// folder for the grabs after shots 10 and 20.
TEST_F(Window, TwentyShotReplayLooksRight) {
    VirtualClock clock;
    TClient window(nullptr, &clock, QHostAddress::LocalHost);
    window.show();
    // The height the window needs beyond its central widget. Adding it makes the drawing area
    // exactly 1280 x 800, which the pixel position checked below relies on.
    const int menu = window.height() - window.centralWidget()->height();
    window.resize(1280, 800 + menu);
    QApplication::processEvents();
    ASSERT_EQ(window.anzeige().clientSize(), QSize(1280, 800));
    std::vector<Shot> s = shots(20, 10.3);
    // Spreads the shots over the face in a fixed pattern that can be worked out by hand. For shot
    // 10, i is 9: 333 % 300 - 150 = -117 and 477 % 260 - 130 = 87.
    for (int i = 0; i < 20; ++i)
        s[i] = {double((i * 37) % 300 - 150), double((i * 53) % 260 - 130), 9.0 + (i % 10) / 10.0, 100};
    ASSERT_TRUE(window.receiver().offer(target(41, s).encode()));
    clock.advance(5000 + 2000 + 9 * 2000); // the poll, then ten shots
    const QString dir = qEnvironmentVariable("ZELVO_DISPLAY_SHOTS");
    auto grab = [&](const QString& name) {
        // The labels repaint through the event loop, so pending events have to be handled before
        // the picture is taken.
        QApplication::processEvents();
        const QImage shot = window.grab().toImage();
        if (!dir.isEmpty()) shot.save(dir + "/" + name);
        return shot;
    };
    grab("solvanit-shot10.png");
    // Shot 10 in red at its place: (-117, 87) on a 2000 target, R 350, area from x 480.
    const QImage& p = window.picture();
    // The centre is 400/400 within the area: 400 - 117 * 350 / 2000 is about 380, and 400 - 87 *
    // 350 / 2000 is about 385. As the latest shot it is still red; one step later it would be
    // grey.
    EXPECT_EQ(p.pixelColor(480 + 380, 385), kRed);
    clock.advance(5000 + 9 * 2000); // the series pause, then ten shots
    grab("solvanit-shot20.png");
    EXPECT_EQ(window.label(SchussAnzeige::GesamtName)->text(), "Gesamt:");
    EXPECT_TRUE(window.label(SchussAnzeige::GesamtWert)->isVisible());
    platform::ScriptedMessages messages;
    // Closing asks for confirmation, so the answer has to be ready before close() is called.
    messages.answer(platform::Answer::Yes);
    window.close();
}
