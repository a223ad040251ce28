// libFuzzer target: stored reports read back and painted (ReplayInput.h).
// Built and run by `make fuzz` only, under AddressSanitizer and UBSan.
#include "ReplayInput.h"
#include "RunClock.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

namespace {

// What is loaded once, at its first use, is loaded here: fontconfig's font
// set, every family's faces, the fallback fonts of other scripts and the PNG
// reader. Otherwise the first input that paints text is charged with it (up
// to a second under the sanitizers) and ends the run as a time-out.
void warmUp() {
    QString sample;
    for (char32_t c = 0x20; c < 0xFFFE; c += 251) // a few of every block
        if (c < 0xD800 || c > 0xDFFF) sample += QString::fromUcs4(&c, 1);
    QImage image(256, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        QStringList families = QFontDatabase::families();
        families.prepend(QString()); // the default font
        for (const QString& family : families) {
            for (int style = 0; style < 4; ++style) {
                QFont f(family);
                f.setPixelSize(12);
                f.setBold(style & 1);
                f.setItalic(style & 2);
                p.setFont(f);
                p.drawText(QRectF(0, 0, 256, 64), Qt::TextWordWrap, sample);
            }
        }
    }
    QBuffer png;
    png.open(QIODevice::ReadWrite);
    QImageWriter(&png, "png").write(image);
    png.seek(0);
    (void)QImageReader(&png, "png").read();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_report";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // Qt's warnings about refused images and fonts would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    warmUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::timedRun([&] { fuzzing::replayInput(data, size); });
    return 0;
}
