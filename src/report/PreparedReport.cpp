/*
 * Plays one recorded set of pages to each output: a painter, an image, a printer, a PDF or HTML
 * file, and a packed byte stream that can be read back. paintPage does the playing; renderPage,
 * writePdf and print each prepare a device and call it, and writeHtml goes through renderPage.
 * save encodes the body, deflates it and puts a fixed header in front, while fromStream checks
 * that header step by step, inflates to exactly the announced size and only then decodes. The
 * pages sit behind a shared pointer to const, so copies of a report share them, and a
 * default-built report has none.
 */
#include "report/PreparedReport.h"

#include "report/DisplayList.h"
#include "report/Units.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <cstring>
#include <zlib.h>

namespace report {
namespace {

// Stream header: magic, big-endian quint16 version, big-endian quint32 size
// of the body unpacked; then the body as one zlib stream to the end.
constexpr qsizetype kHeaderBytes = 4 + 2 + 4;

// QPicture replays relative to the screen's logical DPI of the moment (it
// scales by device DPI / that value); our pages are in 1/96 inch, so a screen
// of another DPI needs the difference made up.
double pictureCorrection() {
    // Worked out on the first call and kept from then on; a screen of 120 dpi gives 120 / 96 =
    // 1.25.
    static const double f = QPicture().logicalDpiX() / kUnitsPerInch;
    return f;
}

StreamError truncated() { return StreamError(QStringLiteral("Der gespeicherte Bericht ist unvollständig.")); }
StreamError damaged() { return StreamError(QStringLiteral("Der gespeicherte Bericht ist beschädigt.")); }
StreamError tooLarge() { return StreamError(QStringLiteral("Der gespeicherte Bericht ist zu groß.")); }

// Packs in a single call: deflateBound gives room for the worst case, so Z_FINISH must end in
// Z_STREAM_END and any other result is an error. The :: is needed because this function hides
// zlib's own deflate.
QByteArray deflate(const QByteArray& body) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw Error(QStringLiteral("Der Bericht konnte nicht gespeichert werden."));
    QByteArray out(qsizetype(deflateBound(&z, uLong(body.size()))), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.constData()));
    z.avail_in = uInt(body.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = ::deflate(&z, Z_FINISH);
    const qsizetype written = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw Error(QStringLiteral("Der Bericht konnte nicht gespeichert werden."));
    out.truncate(written);
    return out;
}

// zlib's deflate packs at best about 1032 bytes into one; a stream
// announcing more than that of its packed size cannot hold it.
constexpr qint64 kMostInflation = 1032;
constexpr qsizetype kFirstInflateBuffer = 64 * 1024;

// Unpacks exactly size bytes; a stream that is cut, damaged, longer than
// announced or followed by anything is refused. The buffer grows as the
// stream unpacks, so a stream that only announces a large body takes no
// more memory than it really holds.
QByteArray inflateExactly(const char* data, qsizetype length, qsizetype size) {
    // Too few bytes for what the header announces: cut (or lying).
    if (qint64(size) > qint64(length) * kMostInflation + 64) throw truncated();
    QByteArray out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw damaged();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(length);
    int rc = Z_OK;
    qsizetype done = 0;
    bool longer = false;
    // Each round either unpacks more or, once all bytes are there, probes for the end. When input
    // runs out, zlib makes no progress and returns Z_BUF_ERROR, which ends the loop too.
    while (rc == Z_OK) {
        if (done == size) {
            // Every announced byte is here: only the stream's end may follow.
            char spare;
            // With the output exactly full, zlib may not have read the checksum at the end of the
            // stream yet, so it needs one more call. The spare byte gets filled only if the stream
            // holds more than announced.
            z.next_out = reinterpret_cast<Bytef*>(&spare);
            z.avail_out = 1;
            rc = inflate(&z, Z_NO_FLUSH);
            if (z.avail_out == 0) longer = true;
            break;
        }
        // Grows only when full, doubling but never past size: a body of 200000 bytes takes buffers
        // of 65536, 131072 and then 200000.
        if (done == out.size()) out.resize(qMin(size, qMax(kFirstInflateBuffer, out.size() * 2)));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        z.avail_out = uInt(out.size() - done);
        rc = inflate(&z, Z_NO_FLUSH);
        done = out.size() - qsizetype(z.avail_out);
    }
    // avail_in must be 0 as well, or bytes behind the end of the zlib stream would go unnoticed.
    const bool whole = rc == Z_STREAM_END && !longer && done == size && z.avail_in == 0;
    // Input used up without an error and without an end, for example when the last checksum bytes
    // are missing. A stream that ends properly but short of size is not cut and counts as damaged.
    const bool cut = (rc == Z_OK || rc == Z_BUF_ERROR) && !longer && z.avail_in == 0;
    inflateEnd(&z);
    if (whole) return out;
    if (cut) throw truncated();
    throw damaged(); // damaged, longer than announced, or followed by anything
}

} // namespace

// ExactMatch keeps Qt from replacing a custom size by a standard one that is merely close to it.
QPageSize PageSetup::pageSize() const {
    if (sizeId == QPageSize::Custom)
        return QPageSize(customSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageSize(sizeId);
}

// Takes the portrait size as it is, because QPageLayout turns it by the orientation itself;
// swapping the sides here too would turn the page twice.
QPageLayout PageSetup::pageLayout() const {
    return QPageLayout(pageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Swaps the sides itself, as QPageSize knows no orientation: A4 landscape becomes 297 x 210 mm,
// about 1122.5 x 793.7 units.
QSizeF PageSetup::sizeUnits() const {
    QSizeF mm = pageSize().size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) mm.transpose();
    return QSizeF(fromMm(mm.width()), fromMm(mm.height()));
}

// A custom size left over in a setup with a standard sizeId does not count, so two A4 setups are
// equal whatever it holds.
bool PageSetup::operator==(const PageSetup& o) const {
    return sizeId == o.sizeId && orientation == o.orientation &&
           (sizeId != QPageSize::Custom || customSizeMm == o.customSizeMm);
}

PreparedReport::PreparedReport(const PageSetup& setup, const QString& title, detail::DisplayList pages)
    : setup_(setup), title_(title), pages_(std::make_shared<const detail::DisplayList>(std::move(pages))) {}

PreparedReport::PreparedReport(const PageSetup& setup, const QString& title, const QList<QPicture>& pages)
    : setup_(setup), title_(title) {
    detail::Recorder recorder(setup.sizeUnits());
    const double f = pictureCorrection();
    for (const QPicture& picture : pages) {
        // The painter ends with each round of the loop, before the next page is added or finish()
        // takes the recording.
        QPainter p(recorder.addPage());
        if (f != 1.0) p.scale(f, f);
        p.drawPicture(0, 0, picture);
    }
    pages_ = std::make_shared<const detail::DisplayList>(recorder.finish());
}

// Counts a missing list as 0 pages. paintPage relies on this: its range check also keeps it from
// dereferencing a null pages_.
int PreparedReport::pageCount() const { return pages_ ? int(pages_->pages.size()) : 0; }

// An index out of range paints nothing and reports nothing. The scaling sits between save and
// restore because writePdf and print use one painter for all pages; without that, each page would
// be scaled on top of the one before.
void PreparedReport::paintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= pageCount()) return;
    // One report unit is 1/96 inch on whatever device the painter paints.
    painter.save();
    if (const QPaintDevice* device = painter.device()) {
        // The PDF writer's 1200 dpi gives 1200 / 96 = 12.5 device pixels per unit. The axes are
        // taken separately, since a device may differ in them.
        const double fx = device->logicalDpiX() / kUnitsPerInch, fy = device->logicalDpiY() / kUnitsPerInch;
        if (fx != 1.0 || fy != 1.0) painter.scale(fx, fy);
    }
    detail::replayPage(painter, *pages_, index, pageSize());
    painter.restore();
}

// Rounds up so that no edge is cut off: A4 portrait at scale 1.5625 gives 1241 x 1754 pixels. At
// least one pixel each way keeps the image valid for tiny scales, and an index out of range gives
// a white page.
QImage PreparedReport::renderPage(int index, double scale) const {
    const QSizeF size = pageSize() * scale;
    QImage image(qMax(1, qCeil(size.width())), qMax(1, qCeil(size.height())), QImage::Format_ARGB32_Premultiplied);
    // Declares the image as 96 dpi (3780 dots per metre), so paintPage finds a factor of 1 and
    // scale alone decides the size, whatever the screen's DPI.
    image.setDotsPerMeterX(qRound(kUnitsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(kUnitsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    paintPage(p, index);
    p.end();
    return image;
}

void PreparedReport::save(QIODevice& device) const {
    // A report without pages is saved as an empty list instead of dereferencing a null pages_.
    static const detail::DisplayList none;
    const QByteArray body = detail::encodeBody(setup_, title_, pages_ ? *pages_ : none);
    const QByteArray packed = deflate(body);
    char header[kHeaderBytes];
    std::memcpy(header, kMagic, sizeof kMagic);
    // Version 2 is stored as the bytes 00 02 at offset 4, and the size follows at offset 6.
    // fromStream reads the same offsets, so both sides must change together.
    qToBigEndian<quint16>(kVersion, header + 4);
    qToBigEndian<quint32>(quint32(body.size()), header + 6);
    if (device.write(header, kHeaderBytes) != kHeaderBytes || device.write(packed) != packed.size())
        throw Error(QStringLiteral("Der Bericht konnte nicht gespeichert werden."));
}

QByteArray PreparedReport::toStream() const {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    save(b);
    return bytes;
}

PreparedReport PreparedReport::load(QIODevice& device) {
    // Read whole, but never more than a stream may be, and in pieces: what
    // is there decides the memory, not the largest stream allowed.
    QByteArray bytes;
    // Reads up to one byte more than allowed: that extra byte lets fromStream tell a stream that
    // is too large from one that just fits.
    while (bytes.size() <= detail::Caps::kStreamBytes) {
        const qint64 available = device.bytesAvailable();
        // A device that cannot say how much is waiting is read in pieces of 64 KiB.
        const QByteArray piece = device.read(qMin<qint64>(available > 0 ? available : 64 * 1024,
                                                          detail::Caps::kStreamBytes + 1 - bytes.size()));
        if (piece.isEmpty()) break;
        bytes += piece;
    }
    return fromStream(bytes);
}

// The order of the checks decides the message: foreign data is named as such, and an unknown
// version is reported before the size limits and the full header length are applied. Seven bytes
// with the right magic and version 3 therefore give the unknown format, not a truncated report.
PreparedReport PreparedReport::fromStream(const QByteArray& bytes) {
    if (bytes.size() < qsizetype(sizeof kMagic)) throw truncated();
    if (std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        throw StreamError(QStringLiteral("Die Daten sind kein gespeicherter Bericht."));
    if (bytes.size() < 6) throw truncated();
    const quint16 version = qFromBigEndian<quint16>(bytes.constData() + 4);
    if (version != kVersion)
        throw StreamError(QStringLiteral("Der gespeicherte Bericht hat das unbekannte Format %1.").arg(version));
    if (bytes.size() > detail::Caps::kStreamBytes) throw tooLarge();
    if (bytes.size() < kHeaderBytes) throw truncated();
    const quint32 size = qFromBigEndian<quint32>(bytes.constData() + 6);
    // Compared before anything is unpacked, so the announced size is within the limit when
    // inflateExactly gets it.
    if (size > quint32(detail::Caps::kBodyBytes)) throw tooLarge();
    if (size == 0) throw damaged();
    const QByteArray body = inflateExactly(bytes.constData() + kHeaderBytes, bytes.size() - kHeaderBytes, qsizetype(size));
    detail::StoredReport stored = detail::decodeBody(body);
    return PreparedReport(stored.setup, stored.title, std::move(stored.list));
}

void PreparedReport::writePdf(const QString& fileName) const {
    if (isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so an
    // exception on the way leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
    {
        // The inner block destroys the painter and then the writer before commit() closes the file
        // they write to.
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageLayout(setup_.pageLayout());
        writer.setTitle(title_);
        writer.setCreator(QStringLiteral("Zelvo"));
        QPainter p;
        if (!p.begin(&writer)) throw Error(QStringLiteral("Die PDF-Datei %1 kann nicht angelegt werden.").arg(fileName));
        for (int i = 0; i < pageCount(); ++i) {
            // begin() has opened the first page already; a newPage() before page 0 would put an
            // empty page in front.
            if (i > 0) writer.newPage();
            paintPage(p, i);
        }
        p.end();
    }
    if (!file.commit())
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
}

void PreparedReport::writeHtml(const QString& fileName) const {
    if (isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
    // The title is escaped so that characters such as < and & stay text in the HTML.
    QByteArray html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                      title_.toHtmlEscaped().toUtf8() + "</title></head>\n<body>\n";
    for (int i = 0; i < pageCount(); ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        renderPage(i, 150.0 / 96.0).save(&buffer, "PNG");
        // A CSS pixel is 1/96 inch like a report unit, so the width is the page width in units: an
        // A4 page rendered 1241 pixels wide is shown at 794px, its true size with finer detail.
        html += "<div><img alt=\"Seite " + QByteArray::number(i + 1) + "\" style=\"width:" +
                QByteArray::number(qRound(pageSize().width())) + "px\" src=\"data:image/png;base64," +
                png.toBase64() + "\"></div>\n";
    }
    html += "</body></html>\n";
    // commit() runs only if every byte was written; otherwise the temporary file is dropped and
    // the target stays.
    if (file.write(html) != html.size() || !file.commit())
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
}

// Full page puts the origin at the corner of the paper instead of the printable area, matching
// pages that carry their own margins.
void PreparedReport::applyPageLayout(QPrinter& printer) const {
    printer.setFullPage(true);
    printer.setPageLayout(setup_.pageLayout());
    printer.setDocName(title_);
}

void PreparedReport::print(QPrinter& printer) const {
    if (isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    // Repeated after printWithDialog has done it, so the report's paper and orientation win over
    // changes made in the dialog.
    applyPageLayout(printer);
    int from = 1, to = pageCount();
    // A fromPage of 0 means no range was set. With 10 pages, a range of 3 to 20 prints 3 to 10,
    // and one starting at 12 prints nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = printer.toPage() > 0 ? qMin(pageCount(), printer.toPage()) : pageCount();
    }
    if (from > to) return;
    // Drivers that cannot make copies themselves get them as repeated pages.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    QPainter p;
    if (!p.begin(&printer)) throw PrinterError(QStringLiteral("Der Drucker kann nicht angesprochen werden."));
    bool first = true;
    // Copies come out collated: two copies of three pages run 1, 2, 3, 1, 2, 3.
    for (int c = 0; c < copies; ++c) {
        for (int i = from; i <= to; ++i) {
            if (!first && !printer.newPage()) {
                p.end();
                throw PrinterError(QStringLiteral("Der Druck ist fehlgeschlagen."));
            }
            first = false;
            paintPage(p, i - 1);
        }
    }
    p.end();
    // Asked after end(), which finishes the job, so an error that shows only then is still
    // reported.
    if (printer.printerState() == QPrinter::Error)
        throw PrinterError(QStringLiteral("Der Druck ist fehlgeschlagen."));
}

// False means only that the user cancelled; failures come as exceptions from print.
bool PreparedReport::printWithDialog(QWidget* parent) const {
    QPrinter printer(QPrinter::HighResolution);
    applyPageLayout(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted) return false;
    print(printer);
    return true;
}

} // namespace report
