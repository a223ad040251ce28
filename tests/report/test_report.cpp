/*
 * These tests lay out reports from small in-memory row sources and check the result as recorded
 * draw calls, rendered pixels, stored streams and PDF files read back with the poppler tools. Most
 * build a Report, call prepare() and pass the prepared pages to inspectPage. The tests of stored
 * pages go the other way: they write report bodies byte by byte and expect a StreamError unless
 * each value is within its limits. The helpers follow one byte layout, so body(), stream() and the
 * offsets used for patching have to change together. Dialog tests register their handler before
 * the call that opens the dialog, as that call blocks.
 */
#include "PageInspector.h"
#include "ReplayInput.h"
#include "TestSupport.h"

#include "platform/Clock.h"
#include "platform/Messages.h"
#include "report/DisplayList.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"
#include "report/Units.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>
#include <cmath>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

using namespace report;

namespace {

using testsupport::whenModal;

// Runs a poppler tool and returns what it printed.
QString tool(const QString& program, const QStringList& args) {
    // A tool that cannot be started, or that ends with an exit code other than 0, is recorded as a
    // failure, but the test runs on with whatever text there is. The helpers below therefore have
    // to cope with empty output.
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(testsupport::kHangLimitMs)) {
        ADD_FAILURE() << program.toStdString() << " cannot be started (package poppler-utils)";
        return {};
    }
    p.waitForFinished(testsupport::kHangLimitMs);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(tool("pdfinfo", {file}));
    // -1 matches no real page count, so missing output makes the caller's comparison fail.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QSizeF pdfPageSize(const QString& file) {
    const auto m =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(tool("pdfinfo", {file}));
    // An invalid size (-1 x -1) stands for output without a page size line.
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

struct PdfWord {
    QString text;
    QRectF box;  // points
};

QList<PdfWord> pdfWords(const QString& file) {
    QList<PdfWord> words;
    // The pattern follows the XHTML that pdftotext writes with -bbox: one element per word, so
    // "Schütze 40" arrives as two entries. Captures 1 to 4 are the corners and 5 is the text, in
    // which escapes such as &amp; stay as they are.
    static const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(tool("pdftotext", {"-bbox", file, "-"}));
    while (it.hasNext()) {
        const auto m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

QString outFile(const QString& name) { return testsupport::runDir() + "/" + name; }

// Fixes the clock so the print date is known.
class FixedClock {
public:
    // The clock is set for the whole process, so the object has to live across prepare(), and the
    // destructor passes a null date-time at the end of the scope.
    FixedClock() { platform::setClockForTesting(QDateTime(QDate(2024, 6, 1), QTime(10, 30))); }
    ~FixedClock() { platform::setClockForTesting(QDateTime()); }
};

class GermanLocale {
public:
    // The default locale is shared by the whole process. The old one is kept and put back by the
    // destructor, so later tests do not inherit German formatting, even when an assertion leaves
    // the test early.
    GermanLocale() : previous_(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// A plain list: page header, detail rows of NAME, page footer with page numbers.
struct ListReport {
    // The report is given the address of the source member, so an instance must not be copied or
    // moved: the copy's report would still read the first one's rows. On the default page 60 rows
    // of 20 units give two pages, which several tests count on.
    explicit ListReport(int rows, double rowHeight = 20) : source({"NR", "NAME"}) {
        for (int i = 1; i <= rows; ++i) source.append({i, QStringLiteral("Schütze %1").arg(i)});
        report.setTitle("Teilnehmerliste");
        report.addBand(BandType::PageHeader, 30).addLabel({0, 0, 300, 30}, "Teilnehmerliste");
        auto& detail = report.addBand(BandType::Detail, rowHeight);
        detail.addField({0, 0, 300, rowHeight}, "NAME");
        report.addBand(BandType::PageFooter, 20).addSystemText({0, 0, 300, 20}, "Seite {page} von {pages}");
        report.setRowSource(&source);
    }
    MemoryRowSource source;
    Report report;
};

// Names of the detail rows ("Schütze n") on a page, in order.
QStringList rowNames(const InspectedPage& page) {
    QStringList names;
    // Header and footer texts drop out because only the rows begin with this prefix, its trailing
    // space included. "Schützengilde" does not match.
    for (const QString& w : page.words())
        if (w.startsWith("Schütze ")) names.append(w);
    return names;
}

} // namespace

namespace {

// German texts, a line, an ellipse, an image and enough rows for two pages.
void germanReport(Report& r, MemoryRowSource& source) {
    // The page orientation has to be set before this is called: the line, the logo and the footer
    // take their place from bodyWidth() at the time of the call. The source needs the columns NR,
    // NAME and KLASSE in that order and has to outlive the report, which keeps using it.
    r.setTitle("Schützengilde Ägidius");
    r.setMargins({20, 15, 15, 15});
    auto& head = r.addBand(BandType::PageHeader, 60);
    head.addLabel({0, 0, 300, 24}, "Größe").setFontSize(12);
    head.addLabel({0, 24, 500, 24}, "Schützengilde Ägidius").setBold(true);
    head.addLine({0, 52, r.bodyWidth(), 4}).setLineWidth(2);
    QImage logo(60, 60, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    head.addImage({r.bodyWidth() - 50, 0, 50, 50}, logo);
    auto& klasse = r.addGroup("KLASSE");
    klasse.addHeader(24).addField({0, 0, 300, 24}, "KLASSE").setBold(true);
    auto& row = r.addBand(BandType::Detail, 28);
    row.addEllipse({0, 4, 20, 20}).setBrush(QColor(192, 192, 192));
    row.addField({30, 0, 300, 28}, "NAME");
    // A shot picture as the result lists draw it: rings, ring numbers, shots.
    row.addCustom({340, 0, 28, 28}, [](QPainter& p, const QRectF& rect) {
        // Moving the origin to the centre of the box and then scaling by its size gives a square
        // from -100 to 100 in both directions. In the 28 unit box the scale is 0.14, so the
        // outermost ring of radius 100 has a radius of 14 units on paper.
        p.translate(rect.center());
        p.scale(rect.width() / 200, rect.height() / 200);
        p.setBrush(Qt::NoBrush);
        for (int ring = 1; ring <= 10; ++ring) {
            // Ring 1 has radius 100, ring 2 has 90 and ring 10 has 10.
            const double radius = 100 - (ring - 1) * 10;
            p.drawEllipse(QPointF(), radius, radius);
            // Only rings 1 to 8 get a number. Ring 8 has radius 30, so its number sits at y -22,
            // just inside the ring.
            if (ring < 9) p.drawText(QPointF(-3, -radius + 8), QString::number(ring));
        }
        p.setBrush(QColor(0, 90, 200));
        p.drawEllipse(QPointF(12, -7), 6, 6);
        p.drawEllipse(QPointF(-30, 22), 6, 6);
    });
    r.addBand(BandType::PageFooter, 20).addSystemText({0, 0, r.bodyWidth(), 20}, "Seite {page} von {pages}");
    // 40 rows of 28 units plus two group headers of 24 come to 1168 units, which makes two pages
    // in portrait as well as in landscape. The class changes after row 15, so both groups have
    // rows.
    for (int i = 1; i <= 40; ++i)
        source.append({i, QStringLiteral("Schütze %1 Müßig").arg(i), i <= 15 ? "Schüler" : "Jugend"});
    r.setRowSource(&source);
}

} // namespace

// ---------------------------------------------------------------- stream

TEST(ReportStream, TwoPagesComeBackWithTheSameTextsAndPixels) {
    MemoryRowSource source({"NR", "NAME", "KLASSE"});
    Report r;
    // Set before germanReport, which reads the body width. It also makes the stored page setup
    // differ from the default, so a lost orientation would show in the width and height compared
    // below.
    r.setOrientation(QPageLayout::Landscape);
    germanReport(r, source);
    const PreparedReport& original = r.prepare();
    ASSERT_EQ(original.pageCount(), 2);

    // One round trip through the stored form; everything after this compares the loaded report
    // with the one it came from.
    const PreparedReport loaded = PreparedReport::fromStream(original.toStream());
    ASSERT_EQ(loaded.pageCount(), 2);
    EXPECT_TRUE(loaded.pageSetup() == original.pageSetup());
    EXPECT_EQ(loaded.title(), "Schützengilde Ägidius");
    EXPECT_GT(loaded.pageSize().width(), loaded.pageSize().height());

    for (int i = 0; i < 2; ++i) {
        const InspectedPage before = inspectPage(original, i), after = inspectPage(loaded, i);
        EXPECT_EQ(after.words(), before.words()) << "page " << i + 1;
        EXPECT_TRUE(after.contains(QStringLiteral("Seite %1 von 2").arg(i + 1)));
        // The logo belongs to the page header, so each page has it exactly once.
        EXPECT_EQ(after.shapesOf(DrawnShape::Image).size(), 1) << "page " << i + 1;
        EXPECT_EQ(after.shapesOf(DrawnShape::Ellipse).size(), before.shapesOf(DrawnShape::Ellipse).size());
        // Rendered at half scale and kept as the reference for two comparisons: the loaded report,
        // and the original painted a second time.
        const QImage first = original.renderPage(i, 0.5);
        EXPECT_EQ(loaded.renderPage(i, 0.5), first) << "page " << i + 1;
        // Painting again draws the texts from their shaped glyphs: the same pixels.
        EXPECT_EQ(original.renderPage(i, 0.5), first) << "page " << i + 1;
    }
    const InspectedPage first = inspectPage(loaded, 0), second = inspectPage(loaded, 1);
    EXPECT_TRUE(first.contains("Schütze 1 Müßig"));
    EXPECT_TRUE(first.contains("Schüler"));
    EXPECT_TRUE(second.contains("Schütze 40 Müßig"));
    EXPECT_TRUE(first.contains("8")) << "ring numbers of the shot picture";
    // A single shot picture already gives 12 ellipses, ten rings and two shots; the grey dot in
    // each row comes on top.
    EXPECT_GE(first.shapesOf(DrawnShape::Ellipse).size(), 12);
}

TEST(ReportStream, PagesDrawnIntoPicturesAreTakenOver) {
    // Covers the constructor that takes finished QPicture pages instead of laid out bands. The
    // painter has to be ended before the picture is used, since that completes the recording.
    QPicture picture;
    QPainter p(&picture);
    p.setFont(reportFont("DejaVu Sans", 10));
    p.drawText(QPointF(50, 60), "Größe");
    p.drawRect(QRectF(40, 70, 100, 20));
    p.end();
    const PreparedReport r(PageSetup(), "Bild", QList<QPicture>{picture});
    const PreparedReport loaded = PreparedReport::fromStream(r.toStream());
    const InspectedPage page = inspectPage(loaded, 0);
    // Asserted, not just expected, because the next line dereferences the result of find(), which
    // is null for a missing text.
    ASSERT_TRUE(page.contains("Größe"));
    EXPECT_NEAR(page.find("Größe")->baseline.x(), 50, 0.01);
    ASSERT_EQ(page.shapes.size(), 1);  // QPicture keeps a rectangle as a path
    EXPECT_EQ(page.shapes.first().rect, QRectF(40, 70, 100, 20));
}

TEST(ReportStream, RefusesTruncatedDamagedAndForeignStreams) {
    ListReport list(60);
    const QByteArray good = list.report.prepare().toStream();
    // Shows that the unchanged stream loads, so each refusal below comes from the change made to
    // it.
    ASSERT_NO_THROW(PreparedReport::fromStream(good));

    // Works on a copy, so the cases do not add up. Byte 0 belongs to the magic, and byte 5 is the
    // low byte of the version, which is 2 in a valid stream.
    const auto patched = [&](int at, char value) {
        QByteArray b = good;
        b[at] = value;
        return b;
    };
    // The cuts fall at different depths: nothing at all, the magic alone, shortly after the 10
    // byte header, within the data, and one byte before the end. The damaged byte is XORed with
    // 0x55, so it differs from the old one whatever its value was.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"magic only", good.left(4)},
        {"header cut", good.left(20)},
        {"first page cut", good.left(good.size() / 3)},
        {"last byte missing", good.left(good.size() - 1)},
        {"wrong magic", patched(0, 'X')},
        {"version 0", patched(5, 0)},
        {"version 1", patched(5, 1)},
        {"version 3", patched(5, 3)},
        {"page data damaged", patched(int(good.size()) - 40, char(good[good.size() - 40] ^ 0x55))},
    };
    // The name of the case is part of the message, as the loop would otherwise not tell which
    // entry got through.
    for (const auto& c : cases) {
        EXPECT_THROW(PreparedReport::fromStream(c.bytes), StreamError) << c.what;
    }
}

namespace {
// The process's peak memory, resident (getrusage) and reserved (VmPeak), in KiB.
struct PeakMemory {
    // Both values are high-water marks that never fall during the life of the process. The
    // difference between two readings therefore shows whether the code in between pushed the peak
    // up, even if it freed the memory again.
    long resident = 0, reserved = 0;
    static PeakMemory now() {
        PeakMemory m;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        // Linux gives ru_maxrss in KiB, the same unit as VmPeak, so both can be held against one
        // limit.
        m.resident = u.ru_maxrss;
        QFile status("/proc/self/status");
        // The line looks like "VmPeak:   123456 kB": seven characters are cut off, the blanks are
        // trimmed, and the first part is the number. If the file cannot be opened, reserved stays
        // 0.
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& line : status.readAll().split('\n'))
                if (line.startsWith("VmPeak:"))
                    m.reserved = line.mid(7).trimmed().split(' ').value(0).toLong();
        return m;
    }
};
} // namespace

// A short stream announcing a large body is refused before memory is taken
// for the body (or for the largest stream allowed, when read from a device).
TEST(ReportStream, AShortStreamAnnouncingALargeBodyTakesNoMemoryForIt) {
    ListReport list(2);
    const QByteArray good = list.report.prepare().toStream();
    // qCompress puts a 4 byte length in front of the zlib data. Removing it leaves the bare zlib
    // stream, which is what follows the header in a stored report.
    QByteArray packed = qCompress(QByteArray(100000, 'a')).mid(4);
    ASSERT_LT(packed.size(), 208);
    // Padding with zeros fixes the size at 208 bytes, so the whole stream comes to 10 + 208 = 218
    // bytes.
    packed = packed.leftJustified(208, char(0));
    // The first 6 bytes, magic and version, come from a real stream, so the refusal is not about
    // them. The 4 bytes after them are the big-endian size of the unpacked body.
    QByteArray bytes = good.left(6);
    bytes.resize(10);
    // 80 MiB is announced for 208 packed bytes. Deflate shrinks data by about 1032 to 1 at best,
    // so these bytes could never unpack to more than roughly 215 KB.
    qToBigEndian<quint32>(80u * 1024 * 1024, bytes.data() + 6);
    bytes += packed;
    ASSERT_EQ(bytes.size(), 218);
    // Both paths warmed, so only the body's memory could grow the peak.
    EXPECT_NO_THROW(PreparedReport::fromStream(good));
    // Read after the valid load, so that memory taken once on first use is already part of the
    // peak.
    const PeakMemory before = PeakMemory::now();
    EXPECT_THROW(PreparedReport::fromStream(bytes), StreamError);
    // The buffer reads from bytes directly, so the array has to stay unchanged while the device is
    // open. This covers load(), which takes a device instead of an array.
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    EXPECT_THROW(PreparedReport::load(device), StreamError);
    const PeakMemory after = PeakMemory::now();
    // The limit is 1024 KiB, or 1 MiB. Reserving the announced 80 MiB would exceed it many times
    // over, even if the pages were never touched, since the second check looks at reserved memory.
    EXPECT_LT(after.resident - before.resident, 1024);
    EXPECT_LT(after.reserved - before.reserved, 1024);
}

// ---------------------------------------------------------------- stored pages checked

namespace {

// Bodies of stored reports written by hand, little-endian as streams keep them.
class Bytes {
public:
    // Each method returns the object itself, so a record is written as one chain in the order of
    // its bytes. Values are cut to the width of the field without a check, which lets tests write
    // numbers that are out of range for the format.
    Bytes& u8(int v) {
        b_.append(char(v));
        return *this;
    }
    Bytes& u16(int v) { return raw(quint16(v)); }
    Bytes& u32(quint32 v) { return raw(v); }
    Bytes& i32(qint32 v) { return raw(v); }
    Bytes& f32(float v) { return raw(v); }
    Bytes& f64(double v) { return raw(v); }
    // Strings carry a 16 bit length in bytes, not characters: "Größe" is 5 letters but has length
    // 7. The blocks written by bytes() carry 32 bits instead.
    Bytes& str(const QByteArray& utf8) {
        u16(int(utf8.size()));
        b_.append(utf8);
        return *this;
    }
    Bytes& bytes(const QByteArray& b) {
        u32(quint32(b.size()));
        b_.append(b);
        return *this;
    }
    Bytes& rect(float x, float y, float w, float h) { return f32(x).f32(y).f32(w).f32(h); }
    // Operation 3 takes six doubles in the order of QTransform's m11, m12, m21, m22, dx, dy, so
    // (1, 0, 0, 1, 10, 5) is a plain shift by 10 and 5.
    Bytes& transform(double a, double b, double c, double d, double dx, double dy) {
        return u8(3).f64(a).f64(b).f64(c).f64(d).f64(dx).f64(dy);
    }
    // Operation 6 holds the index of a font and the baseline start in 1/1024 units: 20 * 1024
    // stands for x 20.
    Bytes& text(int font, qint32 dx, qint32 dy, const QByteArray& utf8) { return u8(6).u16(font).i32(dx).i32(dy).str(utf8); }
    // Lets a chain be passed wherever a QByteArray is expected, without a closing call.
    operator QByteArray() const { return b_; }

private:
    template <class T> Bytes& raw(T v) {
        // Copies the value as it lies in memory, so the result is little-endian only on a machine
        // that is.
        b_.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
    QByteArray b_;
};

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Without an open buffer the image could not be written. The "PNG" argument is needed because
    // a buffer has no file name to take the format from.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims another size (the data stays that of one pixel).
QByteArray pngClaiming(int width, int height) {
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(Qt::red);
    QByteArray b = png(one);
    // IHDR: length (4), "IHDR" (4), width, height (big-endian), ..., CRC over type and data.
    qToBigEndian<quint32>(quint32(width), b.data() + 16);
    qToBigEndian<quint32>(quint32(height), b.data() + 20);
    // The checksum covers 17 bytes from offset 12: the 4 of the type and the 13 of the header
    // data. It is stored right behind them at 12 + 17 = 29. Renewing it keeps the header formally
    // valid, so a reader meets the claimed size rather than a checksum error.
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(b.constData() + 12), 17));
    qToBigEndian<quint32>(crc, b.data() + 29);
    return b;
}

// A 100 x 60 mm report with one font, one pen, one brush, the images given
// and the pages given as their encoded operations.
QByteArray body(const QList<QByteArray>& pages, const QList<QByteArray>& images = {}) {
    // Each table starts with a 16 bit count. With one font, one pen and one brush, index 0 is the
    // only valid one, and tests use index 1 for a reference past the table. Changing the title or
    // the font name here moves the offsets that the patching test below relies on.
    Bytes b;
    b.i32(QPageSize::Custom).f64(100).f64(60).u8(0).str("Prüfung");
    b.u16(1).str("DejaVu Sans").u16(13).u16(400).u8(0);
    b.u16(1).u32(0xff000000).f32(1).u8(Qt::SolidLine).u8(0).u8(0).u8(0);
    b.u16(1).u32(0xffff0000).u8(Qt::SolidPattern);
    b.u16(int(images.size()));
    for (const QByteArray& i : images) b.bytes(i);
    // The number of pages and the length of each page take 32 bits, unlike the 16 bit counts of
    // the tables.
    b.u32(quint32(pages.size()));
    for (const QByteArray& page : pages) b.bytes(page);
    return b;
}

// A whole stream around a body.
QByteArray stream(const QByteArray& body) {
    // compressBound gives the largest size the packed data can take, so compress cannot run out of
    // room. It then sets length to the size really used, and the rest is cut off.
    QByteArray packed(qsizetype(compressBound(uLong(body.size()))), Qt::Uninitialized);
    uLongf length = uLongf(packed.size());
    compress(reinterpret_cast<Bytef*>(packed.data()), &length, reinterpret_cast<const Bytef*>(body.constData()),
             uLong(body.size()));
    packed.truncate(qsizetype(length));
    // The length 6 has to be given, as the text contains a zero byte and would otherwise end after
    // "ZRPT".
    QByteArray s("ZRPT\0\2", 6);
    s.append(4, '\0');
    // The size of the unpacked body goes in big-endian, although the body itself is little-endian.
    qToBigEndian<quint32>(quint32(body.size()), s.data() + 6);
    return s + packed;
}

PreparedReport loadBody(const QByteArray& bytes) {
    // Goes straight to the decoder without compression and header, then builds the report as a
    // loaded one. A StreamError from decoding passes through to the caller.
    detail::StoredReport stored = detail::decodeBody(bytes);
    return PreparedReport(stored.setup, stored.title, std::move(stored.list));
}

// Every operation once, all of them valid.
QByteArray everyOperation() {
    // The order matters: the pen, brush and transform set first apply to what follows, so the
    // image at (200, 100) lands at (210, 105). The path counts 5 elements, because a curve is
    // stored as one element of kind 2 followed by two of kind 3. The image operation refers to
    // index 0, so the body needs at least one image.
    return Bytes()
        .u8(1).u16(0)  // pen
        .u8(2).u16(0)  // brush
        .transform(1, 0, 0, 1, 10, 5)
        .u8(5).rect(0, 0, 300, 200)  // clip
        .text(0, 20 * 1024, 30 * 1024, "Größe")
        .u8(7).u16(1).rect(0, 0, 100, 100)  // one line
        .u8(8).u16(2).rect(5, 5, 10, 10).rect(20, 5, 10, 10)
        .u8(9).rect(40, 40, 20, 20)  // ellipse
        .u8(10).u8(1).u16(3).f32(0).f32(0).f32(30).f32(0).f32(15).f32(20)
        .u8(11).u8(0).u16(5)  // move, line, curve with its two control points
        .u8(0).f32(50).f32(50).u8(1).f32(60).f32(50).u8(2).f32(70).f32(60).u8(3).f32(60).f32(70).u8(3).f32(50).f32(60)
        .u8(12).u16(2).f32(1).f32(1).f32(2).f32(2)
        .u8(4)  // clip off
        .u8(13).u16(0).rect(200, 100, 40, 30);
}

// Makes a page of operations that are a single byte each. It suits opcode 4, clip off, which has
// no operands.
QByteArray opsOf(int count, int opcode) { return QByteArray(count, char(opcode)); }

} // namespace

TEST(ReportStoredPages, EveryOperationIsReadAndPainted) {
    QImage logo(8, 8, QImage::Format_ARGB32);
    // The logo is partly transparent, so its pixels mix with the background. That is why the test
    // compares green with red instead of looking for one exact colour.
    logo.fill(QColor(0, 128, 0, 200));
    const PreparedReport r = PreparedReport::fromStream(stream(body({everyOperation()}, {png(logo)})));
    ASSERT_EQ(r.pageCount(), 1);
    EXPECT_EQ(r.title(), "Prüfung");
    const InspectedPage page = inspectPage(r, 0);
    ASSERT_TRUE(page.contains("Größe"));
    // The text is stored at (20, 30) and the transform adds (10, 5).
    EXPECT_EQ(page.find("Größe")->baseline, QPointF(30, 35));  // the transform moves it
    EXPECT_EQ(page.shapesOf(DrawnShape::Image), QList<QRectF>{QRectF(210, 105, 40, 30)});
    const QImage image = r.renderPage(0);
    // Both points lie well inside their shapes after the shift: the image covers x 210 to 250 and
    // y 105 to 135, and the ellipse is centred on (60, 55).
    const QColor logoPixel = image.pixelColor(225, 115), ellipsePixel = image.pixelColor(60, 55);
    EXPECT_GT(logoPixel.green(), logoPixel.red()) << "the image is drawn";
    EXPECT_GT(ellipsePixel.red(), ellipsePixel.green()) << "the ellipse is filled with the brush";
}

TEST(ReportStoredPages, AnythingOutOfBoundsIsRefusedBeforeItIsDrawn) {
    // Each page begins with a valid pen operation, so the faulty one is met after decoding has
    // already begun. It also selects the pen of width 1 that the scaling case needs.
    const auto page = [](const QByteArray& ops) { return body({Bytes().u8(1).u16(0) + ops}); };
    const QByteArray nan = Bytes().u8(9).f32(std::nanf("")).f32(0).f32(10).f32(10);
    // The points are ordinary ones that would be fine by themselves; only their number, one more
    // than 4096, is at fault.
    QByteArray manyPoints = Bytes().u8(10).u8(0).u16(4097);
    for (int i = 0; i < 4097; ++i) manyPoints += Bytes().f32(1).f32(1);
    // Several cases are harmless until combined with the transform: a pen of width 1 becomes 200
    // wide at scale 200, a 13 pixel font becomes 1300 at scale 100, and a small ellipse at the
    // origin moves to x 5000. The limits therefore have to be applied to the scaled values as well
    // as the stored ones.
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"unknown operation", page(Bytes().u8(99))},
        {"pen outside the table", page(Bytes().u8(1).u16(1))},
        {"brush outside the table", page(Bytes().u8(2).u16(1))},
        {"font outside the table", page(Bytes().text(1, 0, 0, "x"))},
        {"image outside the table", page(Bytes().u8(13).u16(0).rect(0, 0, 10, 10))},
        {"coordinate not a number", page(nan)},
        {"infinite coordinate", page(Bytes().u8(7).u16(1).f32(0).f32(0).f32(INFINITY).f32(0))},
        {"line far off the page", page(Bytes().u8(7).u16(1).rect(0, 0, 100000, 0))},
        {"text far off the page", page(Bytes().text(0, -5000 * 1024, 0, "x"))},
        {"moved off the page by the transform", page(Bytes().transform(1, 0, 0, 1, 5000, 0).u8(9).rect(0, 0, 10, 10))},
        {"transform that flattens everything", page(Bytes().transform(0, 0, 0, 0, 0, 0))},
        {"transform of enormous scale", page(Bytes().transform(1e6, 0, 0, 1e6, 0, 0))},
        {"transform not a number", page(Bytes().transform(std::nan(""), 0, 0, 1, 0, 0))},
        {"pen too wide once scaled", page(Bytes().transform(200, 0, 0, 200, 0, 0))},
        {"font too large once scaled", page(Bytes().transform(100, 0, 0, 100, 0, 0).text(0, 0, 0, "x"))},
        {"text longer than allowed", page(Bytes().text(0, 0, 0, QByteArray(2001, 'x')))},
        {"text not UTF-8", page(Bytes().text(0, 0, 0, "\xff\xfe"))},
        {"clip of negative size", page(Bytes().u8(5).rect(0, 0, -5, 10))},
        {"polygon without points", page(Bytes().u8(10).u8(0).u16(0))},
        {"polygon of unknown mode", page(Bytes().u8(10).u8(4).u16(1).f32(0).f32(0))},
        {"polygon over the point cap", page(manyPoints)},
        {"path starting with a line", page(Bytes().u8(11).u8(0).u16(1).u8(1).f32(0).f32(0))},
        {"curve without its control points", page(Bytes().u8(11).u8(0).u16(2).u8(0).f32(0).f32(0).u8(2).f32(5).f32(5))},
        {"operation cut short", page(Bytes().u8(9).f32(0).f32(0))},
        {"no pages", body({})},
        {"bytes after the last page", body({QByteArray()}) + "x"},
        {"page length past the end", Bytes().u8(0)},
    };
    for (const auto& c : cases) {
        // Calling the decoder alone shows that it refuses the body before a report exists to be
        // painted. The next line repeats it through the packed form.
        EXPECT_THROW(detail::decodeBody(c.body), StreamError) << c.what;
        EXPECT_THROW(PreparedReport::fromStream(stream(c.body)), StreamError) << c.what;
    }
    // The counterpart: a body made by the same helpers loads, so the refusals do not come from a
    // mistake in how they write the format.
    EXPECT_NO_THROW(loadBody(body({everyOperation()}, {png(QImage(4, 4, QImage::Format_RGB32))})));
}

TEST(ReportStoredPages, TablesAndPageSetupAreChecked) {
    // One page without operations is enough, because the patches touch only the page setup and the
    // tables ahead of the pages.
    const QByteArray good = body({QByteArray()});
    ASSERT_NO_THROW(detail::decodeBody(good));
    // Overwrites exactly as many bytes as it is given, so the body keeps its length and all later
    // fields stay where they were. The value passed has to have the width of the field it
    // replaces.
    const auto patched = [&](int at, const QByteArray& bytes) { return QByteArray(good).replace(at, bytes.size(), bytes); };
    // Offsets in the body: size id 0, width 4, height 12, orientation 20, title 21 (2 + 8 bytes),
    // fonts 31: count, family (2 + 11), pixels 46, weight 48, flags 50; pens 51: count, colour 53,
    // width 57, style 61, cap 62, join 63, cosmetic 64; brushes 65: count, colour 67, style 71.
    const struct {
        const char* what;
        QByteArray body;
    } cases[] = {
        {"unknown page size", patched(0, Bytes().i32(999))},
        {"page 5 m wide", patched(4, Bytes().f64(5000))},
        {"page width not a number", patched(4, Bytes().f64(std::nan("")))},
        {"third orientation", patched(20, Bytes().u8(2))},
        {"font of size 0", patched(46, Bytes().u16(0))},
        {"font larger than allowed", patched(46, Bytes().u16(5000))},
        {"font weight 0", patched(48, Bytes().u16(0))},
        {"pen of unknown style", patched(61, Bytes().u8(Qt::CustomDashLine))},
        {"pen wider than allowed", patched(57, Bytes().f32(1000))},
        {"pen width not a number", patched(57, Bytes().f32(std::nanf("")))},
        {"brush of gradient style", patched(71, Bytes().u8(Qt::LinearGradientPattern))},
        {"image that is no PNG", body({QByteArray()}, {QByteArray("GIF89a")})},
    };
    // Decoding alone has to fail here, even though no operation on the page uses the damaged font,
    // pen, brush or image.
    for (const auto& c : cases) EXPECT_THROW(detail::decodeBody(c.body), StreamError) << c.what;
}

TEST(ReportStoredPages, CapsOnStreamOperationsAndImages) {
    // Returns the message of the refusal, or an empty string if nothing was thrown, so a load that
    // goes through by mistake fails the comparison. Other kinds of exception are not caught and
    // end the test.
    const auto refused = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const StreamError& e) {
            return e.message();
        }
        return QString();
    };
    // A stream over the cap is refused before it is unpacked, whatever its body claims.
    QByteArray huge = stream(body({QByteArray()}));
    // One byte over the cap. What the added bytes contain does not matter, since the size alone
    // has to decide.
    huge.resize(detail::Caps::kStreamBytes + 1);
    EXPECT_EQ(refused([&] { PreparedReport::fromStream(huge); }), "Der gespeicherte Bericht ist zu groß.");
    QByteArray claims = stream(body({QByteArray()}));
    // The opposite case: the stream is short and only the size written in its header is one byte
    // over the cap.
    qToBigEndian<quint32>(quint32(detail::Caps::kBodyBytes + 1), claims.data() + 6);
    EXPECT_EQ(refused([&] { PreparedReport::fromStream(claims); }), "Der gespeicherte Bericht ist zu groß.");
    // A body that unpacks to more than its header says.
    QByteArray longer = stream(body({QByteArray()}));
    // The header announces one byte less than the body has, so the unpacked data does not fit the
    // room it asked for.
    qToBigEndian<quint32>(quint32(body({QByteArray()}).size() - 1), longer.data() + 6);
    EXPECT_EQ(refused([&] { PreparedReport::fromStream(longer); }), "Der gespeicherte Bericht ist beschädigt.");

    const int cap = detail::Caps::kOpsPerPage;
    // Exactly the cap is still accepted and one more is refused, which pins the limit from both
    // sides. The faulty page stands second so that the message has to name page 2, counted from 1.
    EXPECT_NO_THROW(loadBody(body({opsOf(cap, 4)})));
    EXPECT_EQ(refused([&] { loadBody(body({QByteArray(), opsOf(cap + 1, 4)})); }),
              "Seite 2 des gespeicherten Berichts ist beschädigt.");

    // Images: one pixel over the cap, whether real or only claimed by the header.
    QImage big(4000, 3001, QImage::Format_Grayscale8);
    big.fill(200);
    EXPECT_EQ(refused([&] { loadBody(body({QByteArray()}, {png(big)})); }), "Der gespeicherte Bericht ist beschädigt.");
    // The header claims 1.2 billion pixels while the data holds one. The size has to be judged
    // from the header, before memory for the image is taken.
    EXPECT_EQ(refused([&] { loadBody(body({QByteArray()}, {pngClaiming(40000, 30000)})); }),
              "Der gespeicherte Bericht ist beschädigt.");
}

TEST(ReportStoredPages, AStreamCutAnywhereIsRefused) {
    ListReport list(10);
    // A small page keeps the stream short, which matters because the loops below load it once for
    // each possible length. Ten rows still need two pages, so cuts between pages are covered too.
    list.report.setCustomPageSize({100, 80});
    const QByteArray whole = list.report.prepare().toStream();
    ASSERT_EQ(list.report.pageCount(), 2);
    // n stops one short of the full size, as the complete stream is valid. The assertion ends the
    // test at the first length that is accepted.
    for (qsizetype n = 0; n < whole.size(); ++n)
        ASSERT_THROW(PreparedReport::fromStream(whole.left(n)), StreamError) << n << " of " << whole.size();
    // The same for the unpacked body, which nothing else protects.
    QByteArray b(qFromBigEndian<quint32>(whole.constData() + 6), Qt::Uninitialized);
    // Goes in as the room available and comes back as the size unpacked. The packed data starts at
    // offset 10, after the magic, the version and the 4 byte body size.
    uLongf length = uLongf(b.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(b.data()), &length,
                         reinterpret_cast<const Bytef*>(whole.constData() + 10), uLong(whole.size() - 10)),
              Z_OK);
    ASSERT_NO_THROW(detail::decodeBody(b));
    // Here a cut can fall exactly on the border of a field or a page, where no value is left
    // incomplete, so counts and lengths have to reveal the loss.
    for (qsizetype n = 0; n < b.size(); ++n) ASSERT_THROW(detail::decodeBody(b.left(n)), StreamError) << n;
}

// The fuzzer's saved inputs: damaged and crafted streams that once crashed,
// hung or ate memory, and the seeds it starts from.
TEST(ReportStoredPages, SavedFuzzerInputsAreRefusedOrPaintedWithinASecond) {
    const QFileInfoList files = QDir(ZELVO_FUZZ_CORPUS).entryInfoList(QDir::Files, QDir::Name);
    // With an empty or misplaced folder the loop would check nothing and still pass.
    ASSERT_FALSE(files.isEmpty());
    for (const QFileInfo& f : files) {
        QFile file(f.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        timespec start, end;
        // Counts the CPU time of this thread only, so a busy machine or slow file access does not
        // make the test fail.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const auto outcome = fuzzing::replayInput(reinterpret_cast<const uint8_t*>(input.constData()), size_t(input.size()));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // The nanosecond difference may be negative: from 2 s 900 million ns to 3 s 100 million ns
        // gives 1 - 0.8 = 0.2 seconds.
        const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        EXPECT_LT(seconds, 1.0) << f.fileName().toStdString();
        // Seeds have to be painted in full. For the other inputs either outcome is accepted, as
        // long as it comes in time.
        if (f.fileName().startsWith("seed-")) {
            EXPECT_EQ(outcome, fuzzing::Outcome::Painted) << f.fileName().toStdString();
        }
    }
}

// ---------------------------------------------------------------- layout

TEST(ReportLayout, BandsAreNeverSplitAndPagesBreakOnlyWhenFull) {
    // The footer prints {date}, which is compared with 01.06.2024 further down.
    FixedClock clock;
    MemoryRowSource source({"NAME", "HOCH"});
    // Each third record is 70 high and the others 20, so pages fill up unevenly and a tall band
    // regularly meets too little room.
    for (int i = 1; i <= 80; ++i) source.append({QStringLiteral("Schütze %1").arg(i), i % 3 == 0 ? 70 : 20});

    Report r;
    r.addBand(BandType::PageHeader, 30).addLabel({0, 0, 200, 30}, "Kopf");
    r.addBand(BandType::Title, 60).addLabel({0, 0, 200, 60}, "Titel");
    r.addBand(BandType::ColumnHeader, 20).addLabel({0, 0, 200, 20}, "Spalten");
    auto& detail = r.addBand(BandType::Detail, 20);
    auto& frame = detail.addFrame({0, 0, 400, 20});
    detail.addField({0, 0, 200, 20}, "NAME");
    // Runs for each record before its band is placed, so the height decides whether the band still
    // fits. The frame is given the same height so that its outline shows the extent of the band in
    // the recording.
    detail.setBeforePrint([&](Band& band, bool&) {
        const double h = r.value("HOCH").toDouble();
        band.setHeight(h);
        frame.setHeight(h);
    });
    auto& footer = r.addBand(BandType::PageFooter, 30);
    footer.addSystemText({0, 0, 200, 30}, "Seite {page} von {pages}, {date}");
    r.setRowSource(&source);

    const PreparedReport& prepared = r.prepare();
    const int n = prepared.pageCount();
    ASSERT_GE(n, 3);
    // The lowest point a row may reach: the page height less the bottom margin of 10 mm and the 30
    // units of the footer.
    const double footerTop = r.pageSize().height() - fromMm(10) - 30;
    const auto height = [](int record) { return record % 3 == 0 ? 70.0 : 20.0; };

    QStringList all;
    // Counts on across the pages, since the expected height depends on the number of the record in
    // the whole list.
    int record = 0;
    for (int p = 0; p < n; ++p) {
        const InspectedPage page = inspectPage(prepared, p);
        EXPECT_TRUE(page.contains("Kopf")) << "page " << p + 1;
        EXPECT_TRUE(page.contains("Spalten")) << "page " << p + 1;
        EXPECT_EQ(page.contains("Titel"), p == 0) << "page " << p + 1;
        // The total n appears on page 1 already, although it is known only once all pages are laid
        // out.
        EXPECT_TRUE(page.contains(QStringLiteral("Seite %1 von %2, 01.06.2024").arg(p + 1).arg(n))) << page.words().join('|').toStdString();

        // Qt hands a stroked rectangle over as a path.
        const QList<QRectF> frames = page.shapesOf(DrawnShape::Rect) + page.shapesOf(DrawnShape::Path);
        // The frames are the only shapes in this report, so there is one for each row name. This
        // also stops the loop from running past a missing one.
        ASSERT_EQ(frames.size(), rowNames(page).size());
        for (int i = 0; i < frames.size(); ++i) {
            ++record;
            EXPECT_NEAR(frames[i].height(), height(record) - 1, 0.01) << "record " << record;  // outline inside the band
            EXPECT_LE(frames[i].bottom(), footerTop) << "record " << record << " runs into the footer";
            if (i > 0) {
                // An outline lies half a unit inside its band on either side. A 20 unit band spans
                // 0.5 to 19.5 and the next begins at 20.5, so a gap of 1 means the bands touch.
                EXPECT_NEAR(frames[i].top(), frames[i - 1].bottom() + 1, 0.01) << "record " << record;
            }
        }
        if (p + 1 < n) {
            // The end of the last band is its outline plus half a unit. If the next record had
            // fitted above the footer, the page broke too early.
            EXPECT_GT(frames.last().bottom() + 0.5 + height(record + 1), footerTop)
                << "page " << p + 1 << " broke although record " << record + 1 << " fitted";
        }
        all += rowNames(page);
    }
    ASSERT_EQ(all.size(), 80);
    // No row may be lost, doubled or out of order at a page break.
    for (int i = 0; i < 80; ++i) EXPECT_EQ(all[i], QStringLiteral("Schütze %1").arg(i + 1));
}

TEST(ReportLayout, GroupsRestartTheirCountersAndCloseWithTheirOwnRecord) {
    MemoryRowSource source({"KLASSE", "NAME", "RINGE"},
                           {{"Damen", "Anna", 95}, {"Damen", "Berta", 90}, {"Damen", "Carla", 80},
                            {"Herren", "Dieter", 99}, {"Herren", "Emil", 70}, {"Jugend", "Franz", 50}});
    Report r;
    int rank = 0;
    auto& klasse = r.addGroup("KLASSE");
    // Runs as each group begins, so the ranks count 1, 2, 3 for Damen and start at 1 again for
    // Herren and Jugend.
    klasse.setOnBegin([&](Group&) { rank = 0; });
    klasse.addHeader(20).addField({0, 0, 200, 20}, "KLASSE");
    auto& foot = klasse.addFooter(20);
    // The footer is printed once the next class has been reached, yet it has to show the class it
    // closes: "Summe Damen", not "Summe Herren".
    foot.addField({0, 0, 200, 20}, "KLASSE").setFormatter([](const QVariant& v) { return "Summe " + v.toString(); });
    foot.addAggregate({200, 0, 50, 20}, NumberCell::Aggregate::Count);
    foot.addAggregate({250, 0, 50, 20}, NumberCell::Aggregate::Sum, "RINGE");
    auto& detail = r.addBand(BandType::Detail, 20);
    // Each call raises the rank, so the function has to be called exactly once per printed row; a
    // second call would show as a gap in the expected numbers.
    detail.addNumber({0, 0, 30, 20}, {}).setValueFunction([&] { return ++rank; });
    detail.addField({30, 0, 200, 20}, "NAME");
    auto& summary = r.addBand(BandType::Summary, 20);
    summary.addLabel({0, 0, 100, 20}, "Gesamt");
    summary.addAggregate({100, 0, 50, 20}, NumberCell::Aggregate::Count);
    // The average covers all groups: 484 rings over 6 records is 80.67, shown as 80.7 with one
    // decimal. The expected text is built with the default locale, so the decimal sign agrees
    // wherever the test runs.
    summary.addAggregate({150, 0, 50, 20}, NumberCell::Aggregate::Average, "RINGE", 1);
    r.setRowSource(&source);

    const PreparedReport& prepared = r.prepare();
    ASSERT_EQ(prepared.pageCount(), 1);
    const QStringList expected = {"Damen",  "1",      "Anna",     "2",     "Berta", "3",      "Carla", "Summe Damen",
                                  "3",      "265",    "Herren",   "1",     "Dieter", "2",     "Emil",  "Summe Herren",
                                  "2",      "169",    "Jugend",   "1",     "Franz", "Summe Jugend", "1", "50",
                                  "Gesamt", "6",      QLocale().toString(80.7, 'f', 1)};
    EXPECT_EQ(inspectPage(prepared, 0).words(), expected);
}

TEST(ReportLayout, GroupPageOptions) {
    // Three rows per group fit on one page easily, so in the first case only the option can cause
    // the page breaks. 120 rows of 20 units are 2400, more than two pages can hold, so in the
    // second case each group has to continue on further pages.
    const struct {
        const char* what;
        bool newPageBefore;
        bool repeatHeader;
        int rowsPerGroup;
    } cases[] = {{"every group on a new page", true, false, 3}, {"header repeated on continuation pages", false, true, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryRowSource source({"KLASSE", "NAME"});
        for (const char* k : {"A", "B", "C"})
            for (int i = 1; i <= c.rowsPerGroup; ++i) source.append({k, QStringLiteral("Schütze %1").arg(i)});
        Report r;
        r.addBand(BandType::Title, 30).addLabel({0, 0, 200, 30}, "Titel");
        auto& g = r.addGroup("KLASSE");
        g.setNewPageBefore(c.newPageBefore);
        g.setRepeatHeader(c.repeatHeader);
        auto& head = g.addHeader(20).addField({0, 0, 200, 20}, "KLASSE");
        // The addition appears only while the header is being repeated, so the text shows which
        // kind of header a page starts with.
        head.setBeforePrintText([&g](TextElement&, QString& text, bool&) {
            if (g.isRepeating()) text += " (Fortsetzung)";
        });
        r.addBand(BandType::Detail, 20).addField({0, 0, 200, 20}, "NAME");
        r.setRowSource(&source);
        const QList<InspectedPage> pages = inspectAll(r.prepare());

        if (c.newPageBefore) {
            ASSERT_EQ(pages.size(), 3);
            for (int p = 0; p < 3; ++p) {
                const QStringList w = pages[p].words();
                // On page 1 the title comes first and the class second; on the others the class is
                // the first text. Three pages in all also mean that the first group does not leave
                // a page with only the title.
                EXPECT_EQ(w.value(p == 0 ? 1 : 0), QString(QChar('A' + p))) << "page " << p + 1;
                EXPECT_EQ(rowNames(pages[p]).size(), 3);
            }
        } else {
            ASSERT_GE(pages.size(), 6);
            for (int p = 1; p < pages.size(); ++p) {
                const QString first = pages[p].words().value(0);
                // A page starts with a group's own header or with the repeated one.
                const QStringList keys = {"A", "B", "C"};
                EXPECT_TRUE(first.endsWith(" (Fortsetzung)") || keys.contains(first))
                    << "page " << p + 1 << " starts with " << first.toStdString();
            }
            // Group A fills more than page 1, so page 2 has to begin with its repeated header.
            EXPECT_EQ(pages[1].words().value(0), "A (Fortsetzung)");
        }
    }
}

TEST(ReportLayout, HooksHideMoveResizeAndSuppressPerRecord) {
    MemoryRowSource source({"NAME", "SKIP"}, {{"Anna", false}, {"Berta", true}, {"Carla", false}, {"Dora", false}});
    Report r;
    auto& detail = r.addBand(BandType::Detail, 10);
    // Lets the band grow to its lowest element: the label at 30 with height 20 makes it 50 high
    // instead of 10.
    detail.setAutoHeight(true);
    detail.addField({0, 0, 100, 10}, "NAME");
    auto& moving = detail.addLabel({0, 30, 60, 20}, "wandert");  // below the band's height: the band grows
    auto& odd = detail.addLabel({300, 0, 60, 10}, "ungerade");
    detail.setBeforePrint([&](Band&, bool& print) {
        // The position and visibility are set anew for each record, also for the suppressed one,
        // so nothing carries over from the record before.
        print = !r.value("SKIP").toBool();
        // The record number counts suppressed records too. Anna is 1, Carla 3 and Dora 4, which
        // gives 110, 130 and 140, with no label at 120.
        moving.setLeft(100 + 10 * r.recordNumber());
        odd.setVisible(r.recordNumber() % 2 == 1);
    });
    auto& summary = r.addBand(BandType::Summary, 20);
    summary.addAggregate({0, 0, 50, 20}, NumberCell::Aggregate::Count);
    r.setRowSource(&source);

    const InspectedPage page = inspectPage(r.prepare(), 0);
    EXPECT_FALSE(page.contains("Berta"));
    EXPECT_EQ(page.words().count("ungerade"), 2);  // records 1 and 3; record 2 suppressed, 4 even
    EXPECT_EQ(page.words().last(), "3");             // the suppressed record is not counted

    QList<const DrawnText*> names = {page.find("Anna"), page.find("Carla"), page.find("Dora")};
    // Has to be asserted before the baselines are read, because find() returns null for a text
    // that is not on the page.
    for (const auto* t : names) ASSERT_NE(t, nullptr);
    EXPECT_NEAR(names[1]->baseline.y() - names[0]->baseline.y(), 50, 0.01);  // auto height: 30 + 20
    EXPECT_NEAR(names[2]->baseline.y() - names[1]->baseline.y(), 50, 0.01);
    QList<double> movedX;
    for (const auto& t : page.texts)
        if (t.text == "wandert") movedX.append(t.baseline.x() - r.bodyRect().left());
    ASSERT_EQ(movedX.size(), 3);
    EXPECT_NEAR(movedX[0], 110, 1.0);
    EXPECT_NEAR(movedX[1], 130, 1.0);
    EXPECT_NEAR(movedX[2], 140, 1.0);
}

TEST(ReportLayout, AHiddenElementStaysOutWhatEverItsHooksSay) {
    MemoryRowSource source({"NAME", "SCHNITT"}, {{"Anna", 9.5}, {"Berta", 8.25}});
    Report r;
    auto& detail = r.addBand(BandType::Detail, 10);
    detail.addField({0, 0, 100, 10}, "NAME");
    // A number cell that prints whenever its value is not 0, hidden by the form.
    auto& schnitt = detail.addField({200, 0, 60, 10}, "SCHNITT");
    int hookRuns = 0;
    // Asks for printing whenever the value is not 0, which holds for both records. If the hook
    // ran, 9.5 and 8.25 would appear.
    schnitt.setBeforePrintText([&](TextElement&, QString& text, bool& print) {
        ++hookRuns;
        print = r.value("SCHNITT").toDouble() != 0;
        text = r.value("SCHNITT").toString();
    });
    schnitt.hide();
    r.setRowSource(&source);
    EXPECT_EQ(inspectPage(r.prepare(), 0).words(), (QStringList{"Anna", "Berta"}));
    // The hook must not even be called, so whatever else it might do has no effect for a hidden
    // element either.
    EXPECT_EQ(hookRuns, 0);
}

TEST(ReportLayout, RowCallbackAndReportWithoutRecords) {
    const QStringList names = {"Anna", "Berta", "Carla"};
    int current = -1;
    Report fed;
    fed.addBand(BandType::Detail, 20).addField({0, 0, 100, 20}, "NAME");
    // The first function moves to row i and ends the list by returning false, here at i = 3. The
    // second reads from current, so it may be called only after the first has accepted a row; at 3
    // the index would be past the names.
    fed.setRowCallback([&](int i) { return (current = i) < names.size(); },
                       [&](const QString& f) { return f == "NAME" ? QVariant(names[current]) : QVariant(); });
    EXPECT_EQ(inspectPage(fed.prepare(), 0).words(), names);

    // A sheet without a row source prints its detail band once, filled by a hook.
    Report sheet;
    auto& label = sheet.addBand(BandType::Detail, 20).addLabel({0, 0, 100, 20}, {});
    label.setBeforePrintText([](TextElement&, QString& text, bool&) { text = "Schussblatt"; });
    EXPECT_EQ(inspectPage(sheet.prepare(), 0).words(), QStringList{"Schussblatt"});
}

TEST(ReportLayout, CustomDrawingGetsItsPlaceAndACleanPainterAndLeavesItAlone) {
    Report r;
    r.setMargins({20, 15, 10, 10});
    r.addBand(BandType::PageHeader, 40);
    auto& band = r.addBand(BandType::Detail, 60);
    // Bold type and the grey brush of the ellipse are in use just before the custom element is
    // drawn, which makes it visible if they leak into it.
    band.addLabel({150, 0, 50, 20}, "davor").setBold(true);
    band.addEllipse({400, 0, 15, 15}).setBrush(QColor(192, 192, 192));
    QRectF seen;
    // Starts with a value the test does not expect, so a drawing function that is never called
    // fails the check.
    Qt::BrushStyle brushSeen = Qt::SolidPattern;
    QFont fontSeen;
    band.addCustom({20, 5, 100, 50}, [&](QPainter& p, const QRectF& rect) {
        seen = rect;
        brushSeen = p.brush().style();
        fontSeen = p.font();
        // The font and the pen are changed and deliberately not put back, to see whether the
        // element that follows is affected.
        p.setFont(reportFont("DejaVu Sans", 40));
        p.setPen(Qt::red);
        p.drawEllipse(rect);
    });
    band.addLabel({200, 0, 100, 20}, "danach").setBold(true);
    const InspectedPage page = inspectPage(r.prepare(), 0);

    // The band starts below the top margin and the 40 unit page header, which takes up its room
    // even without elements. The element's own offset of 20 and 5 is added to that.
    const QRectF expected(fromMm(20) + 20, fromMm(15) + 40 + 5, 100, 50);
    EXPECT_NEAR(seen.left(), expected.left(), 1e-6);
    EXPECT_NEAR(seen.top(), expected.top(), 1e-6);
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(brushSeen, Qt::NoBrush);
    EXPECT_FALSE(fontSeen.bold());
    const QList<QRectF> ellipses = page.shapesOf(DrawnShape::Ellipse);
    // The first ellipse is the band's own and the second comes from the drawing function, in the
    // order in which they were added.
    ASSERT_EQ(ellipses.size(), 2);
    EXPECT_NEAR(ellipses[1].left(), expected.left(), 0.01);
    ASSERT_NE(page.find("danach"), nullptr);
    // The label after the drawing is back at 10 points, which rounds to 13 pixels, and not at the
    // size the function set.
    EXPECT_EQ(page.find("danach")->pixelSize, qRound(fromPt(10)));
    EXPECT_TRUE(page.find("danach")->bold);
}

TEST(ReportElements, TextsOfFieldsAndNumbers) {
    // The expected texts have a decimal comma and the date as 01.06.2024, so the locale has to be
    // fixed before anything is laid out.
    GermanLocale german;
    MemoryRowSource source({"D", "I", "N", "DAT", "TXT"},
                           {{9.5, 7, QVariant(), QDate(2024, 6, 1), QByteArray("Größe")}});
    Report r;
    auto& b = r.addBand(BandType::Detail, 20);
    double x = 0;
    // Each call gives a box 60 units further right than the last, so the cells do not share a
    // place and come out in the order in which they were added.
    const auto box = [&] { return QRectF(x += 60, 0, 60, 20); };
    const struct {
        const char* what;
        std::function<void()> add;
        QString text;
    } cases[] = {
        {"two decimals", [&] { b.addNumber(box(), "D", 2); }, "9,50"},
        {"no decimals rounds", [&] { b.addNumber(box(), "D"); }, "10"},
        {"integer", [&] { b.addNumber(box(), "I", 1); }, "7,0"},
        {"formatter", [&] { b.addNumber(box(), "I").setFormatter([](double v) { return QString("#%1#").arg(v); }); }, "#7#"},
        {"field double", [&] { b.addField(box(), "D"); }, "9,5"},
        {"field date", [&] { b.addField(box(), "DAT"); }, "01.06.2024"},
        {"text blob", [&] { b.addField(box(), "TXT"); }, "Größe"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        // The cell is added only here, so the order of the table is both the order of the cells
        // and that of the expected texts.
        c.add();
        expected.append(c.text);
    }
    // Neither null cell adds to the expected list, so an empty or zero text from one of them would
    // make the comparison fail.
    b.addNumber(box(), "N", 2);  // null prints nothing
    b.addField(box(), "N");
    r.setRowSource(&source);
    EXPECT_EQ(inspectPage(r.prepare(), 0).words(), expected);
}

TEST(ReportElements, FontsAreSizedInReportUnitsWhateverTheySayInPoints) {
    Report r;
    auto& b = r.addBand(BandType::Detail, 40);
    b.addLabel({0, 0, 200, 20}, "Standard");
    QFont points("DejaVu Sans");
    // The size is given in points only, and the label has to turn it into pixels: 12 * 96 / 72 =
    // 16. The default of 10 points gives 13.3, rounded to 13.
    points.setPointSizeF(12);
    b.addLabel({0, 20, 200, 20}, "Zwölf").setFont(points);
    const InspectedPage page = inspectPage(r.prepare(), 0);
    EXPECT_EQ(page.find("Standard")->pixelSize, 13);  // 10 pt
    EXPECT_EQ(page.find("Zwölf")->pixelSize, 16);     // 12 pt
}

// A long club in a narrow column: a growing text wraps and takes its row
// down with it, a shrinking caption takes a smaller font on one line; a short
// text keeps the row's height and font.
TEST(ReportElements, LongTextsGrowOrShrinkInsteadOfBeingCut) {
    const QString lang = QString::fromUtf8("Schützengesellschaft Großgmain-Oberföhring e.V. 12");
    MemoryRowSource source({"VEREIN"}, {{lang}, {"SV Tell"}, {"SV Tell"}});
    Report r;
    auto& row = r.addBand(BandType::Detail, 16);
    row.addField({0, 0, 150, 16}, "VEREIN").setGrow(true);
    row.addField({160, 0, 150, 16}, "VEREIN").setShrinkToFit(true);
    row.addField({320, 0, 150, 16}, "VEREIN");  // cut at its box, as before
    r.setRowSource(&source);
    const InspectedPage page = inspectPage(r.prepare(), 0);
    const double left = r.bodyRect().left();
    // The pointers lead into page.texts, which stays unchanged for the rest of the test.
    QList<const DrawnText*> grown, shrunk, cut, tell;
    for (const DrawnText& t : page.texts) {
        // Sorts the texts into columns by where they start. The boxes cover 0 to 150, 160 to 310
        // and 320 to 470, and the limits 155 and 315 lie in the gaps between them.
        const double x = t.baseline.x() - left;
        if (t.text == "SV Tell") tell.append(&t);
        else if (x < 155) grown.append(&t);
        else if (x < 315) shrunk.append(&t);
        else cut.append(&t);
    }
    ASSERT_GE(grown.size(), 2) << "wrapped onto further lines";
    ASSERT_EQ(shrunk.size(), 1);
    ASSERT_EQ(cut.size(), 1);
    // Two short rows with three columns each. They are kept in drawing order, so 0 to 2 belong to
    // the second row and 3 to 5 to the third.
    ASSERT_EQ(tell.size(), 6);
    for (const DrawnText* t : grown) EXPECT_LE(t->baseline.x() - left + t->width, 150.5) << t->text.toStdString();
    EXPECT_LE(shrunk[0]->baseline.x() - left + shrunk[0]->width, 310.5);
    EXPECT_LT(shrunk[0]->pixelSize, cut[0]->pixelSize);
    // The box ends at 320 + 150 = 470. The recording ignores clipping, so a text that is cut on
    // paper still shows its full width here.
    EXPECT_GT(cut[0]->baseline.x() - left + cut[0]->width, 470) << "the plain field draws its text whole, clipped";
    // The first row took the wrapped lines; the short rows keep 16 units.
    const double lines = grown.last()->baseline.y() - grown.first()->baseline.y();
    // The first row is 16 high plus the distance between its first and last wrapped baseline, and
    // the next row has to start below all of it.
    EXPECT_NEAR(tell[0]->baseline.y() - cut[0]->baseline.y(), 16 + lines, 0.5);
    EXPECT_NEAR(tell[3]->baseline.y() - tell[0]->baseline.y(), 16, 0.01);
    EXPECT_EQ(tell[0]->pixelSize, cut[0]->pixelSize);
    // The page checker finds the cut one (it runs past the printable width).
    EXPECT_EQ(crowdedTexts(page, left, left + 470).size(), 1);
}

// ---------------------------------------------------------------- output


TEST(ReportOutput, GermanPdfHasItsPagesTextsAndGeometry) {
    // The sizes are A4 in points; landscape swaps width and height.
    const struct {
        QPageLayout::Orientation orientation;
        QSizeF points;
    } cases[] = {{QPageLayout::Portrait, {595.28, 841.89}}, {QPageLayout::Landscape, {841.89, 595.28}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation == QPageLayout::Portrait ? "portrait" : "landscape");
        MemoryRowSource source({"NR", "NAME", "KLASSE"});
        Report r;
        r.setOrientation(c.orientation);
        germanReport(r, source);
        // Each orientation writes its own file, so the second run cannot pass by reading what the
        // first one left.
        const QString file = outFile(c.orientation == QPageLayout::Portrait ? "german.pdf" : "german-quer.pdf");
        r.prepare().writePdf(file);
        ASSERT_EQ(r.pageCount(), 2);

        EXPECT_EQ(pdfPages(file), 2);
        const QSizeF size = pdfPageSize(file);
        EXPECT_NEAR(size.width(), c.points.width(), 0.5);
        EXPECT_NEAR(size.height(), c.points.height(), 0.5);
        const QString text = tool("pdftotext", {file, "-"});
        EXPECT_TRUE(text.contains("Schützengilde Ägidius")) << text.left(300).toStdString();
        EXPECT_TRUE(text.contains("Größe"));
        EXPECT_TRUE(text.contains("Schütze 40 Müßig"));
        EXPECT_TRUE(text.contains(QStringLiteral("Seite 2 von 2")));

        // Positions and sizes survive the way to paper: 20 mm from the left, a 12-point font.
        const QList<PdfWord> words = pdfWords(file);
        // The heading "Größe" is a single word, so it can be found in the list of words as it
        // stands.
        const auto it = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.text == "Größe"; });
        ASSERT_NE(it, words.end());
        // 20 mm are 56.7 points and 15 mm are 42.5. The vertical tolerance is wider because the
        // word box follows the font's extent and not the edge of the label.
        EXPECT_NEAR(it->box.left(), 20 / 25.4 * 72, 1.5);
        EXPECT_NEAR(it->box.top(), 15 / 25.4 * 72, 4.0);
        EXPECT_GT(it->box.height(), 10);
        EXPECT_LT(it->box.height(), 17);
    }
}

TEST(ReportOutput, PdfIsWrittenWholeOrNotAtAll) {
    ListReport list(5);
    const PreparedReport& prepared = list.report.prepare();
    // The folder does not exist, so the file cannot be created and the call has to throw instead
    // of returning quietly.
    EXPECT_THROW(prepared.writePdf(outFile("kein/ordner/liste.pdf")), Error);

    const QString dir = outFile("whole");
    QDir().mkpath(dir);
    const QString file = dir + "/liste.pdf";
    {
        // Leaves an older file under the same name. The inner block closes it, so its content is
        // on disk before the PDF is written over it.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alte Liste");
    }
    prepared.writePdf(file);
    // pdfinfo can count a page only if the old text has been replaced by a complete PDF.
    EXPECT_EQ(pdfPages(file), 1);
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"liste.pdf"});  // no temporary file left behind
}

// ---------------------------------------------------------------- run

TEST(ReportRun, PreviewFiresTheAfterPrintHookOnceBeforeItShows) {
    ListReport list(60);
    int fired = 0;
    QByteArray stored;
    // The hook reads the prepared pages and stores them, so the layout has to be finished by the
    // time it runs.
    list.report.setAfterPrint([&](Report& r) {
        ++fired;
        stored = r.prepared().toStream();
    });
    // Stays at -1 if the dialog never opens, which the check for 1 then reveals.
    int firedWhenShown = -1;
    QStringList pageTexts;
    // Has to be registered before run(true), which does not return until the dialog is closed.
    // accept() at the end closes it.
    whenModal<PreviewDialog>([&](PreviewDialog* dialog) {
        firedWhenShown = fired;
        pageTexts << dialog->pageText();
        dialog->nextPage();
        pageTexts << dialog->pageText();
        dialog->nextPage();  // already on the last page
        pageTexts << dialog->pageText();
        dialog->accept();
    });
    EXPECT_TRUE(list.report.run(true));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedWhenShown, 1);
    EXPECT_EQ(pageTexts, (QStringList{"Seite 1 von 2", "Seite 2 von 2", "Seite 2 von 2"}));
    // The stream taken inside the hook already holds both pages.
    EXPECT_EQ(PreparedReport::fromStream(stored).pageCount(), 2);
}

TEST(ReportRun, DirectPrintFiresTheHookOnceAndPrintsWhatThePdfShows) {
    ListReport list(60);
    int fired = 0;
    list.report.setAfterPrint([&](Report&) { ++fired; });
    QPrinter printer(QPrinter::HighResolution);
    // Printing goes to a PDF file, so the test needs no printer and the result can be read back
    // with the same tools.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = outFile("gedruckt.pdf");
    printer.setOutputFileName(printed);
    list.report.setPrinter(&printer);
    // Without this the run could stop at a printer dialog that nothing in the test would close.
    list.report.setPrintDialog(false);

    EXPECT_TRUE(list.report.run(false));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(pdfPages(printed), 2);

    const QString written = outFile("geschrieben.pdf");
    list.report.prepared().writePdf(written);
    // Both files come from the same prepared pages, one by way of QPrinter and one by way of
    // writePdf, so their words should agree one by one.
    const QList<PdfWord> a = pdfWords(printed), b = pdfWords(written);
    ASSERT_EQ(a.size(), b.size());
    // Each of the 60 rows gives two words, so far more than 60 are expected. This rules out
    // comparing two lists that are nearly empty.
    ASSERT_GT(a.size(), 60);
    for (int i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].text, b[i].text);
        // A tenth of a point allows for rounding at different resolutions, but not for a shift
        // that could be seen.
        EXPECT_NEAR(a[i].box.left(), b[i].box.left(), 0.1) << a[i].text.toStdString();
        EXPECT_NEAR(a[i].box.top(), b[i].box.top(), 0.1) << a[i].text.toStdString();
    }
}

TEST(ReportRun, CancelledPrinterDialogLaysOutAndPrintsNothing) {
    ListReport list(10);
    int fired = 0;
    list.report.setAfterPrint([&](Report&) { ++fired; });
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = outFile("abgebrochen.pdf");
    printer.setOutputFileName(file);
    list.report.setPrinter(&printer);
    list.report.setPrintDialog(true); // a print that asks for the dialog

    whenModal<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
    // Cancelling shows in the return value. The hook has not run and no pages exist, so the
    // question comes before the layout and not after it.
    EXPECT_FALSE(list.report.run(false));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(list.report.pageCount(), 0);
    // Choosing an output file on the printer must not create it as long as nothing is printed.
    EXPECT_FALSE(QFile::exists(file));
}

TEST(ReportRun, PreviewSavesPdfAndReportsAFailure) {
    ListReport list(60);
    // The dialog is used without being shown, since savePdf can be called directly and nothing has
    // to block.
    PreviewDialog dialog(list.report.prepare());
    // Has to exist before the first save, so that messages are collected here instead of waiting
    // for someone to close them.
    platform::ScriptedMessages messages;
    const QString file = outFile("vorschau.pdf");
    EXPECT_TRUE(dialog.savePdf(file));
    EXPECT_EQ(pdfPages(file), 2);
    // A save that works stays silent. The failed one below returns false and shows exactly one
    // message, of kind Error.
    EXPECT_TRUE(messages.shown().isEmpty());

    EXPECT_FALSE(dialog.savePdf(outFile("kein/ordner/vorschau.pdf")));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].kind, platform::MessageKind::Error);
}
