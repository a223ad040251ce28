#include "report/PreparedReport.h"

#include "report/Units.h"

#include <QBuffer>
#include <QDataStream>
#include <QtEndian>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <cstring>

namespace report {
namespace {

// Longest page and most pages a stream may claim; anything above is damage, not a report.
constexpr quint32 kMaxPageBytes = 256u * 1024u * 1024u;
constexpr quint32 kMaxPages = 100000;
// Fast zlib: most of the size goes away at level 1 already.
constexpr int kCompression = 1;

// QPicture replays relative to the screen's logical DPI of the moment (it
// scales by device DPI / that value); our pages are in 1/96 inch, so a screen
// of another DPI needs the difference made up.
double pictureCorrection() {
    static const double f = QPicture().logicalDpiX() / kUnitsPerInch;
    return f;
}

} // namespace

QPageSize PageSetup::pageSize() const {
    if (sizeId == QPageSize::Custom)
        return QPageSize(customSizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    return QPageSize(sizeId);
}

QPageLayout PageSetup::pageLayout() const {
    return QPageLayout(pageSize(), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QSizeF PageSetup::sizeUnits() const {
    QSizeF mm = pageSize().size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape) mm.transpose();
    return QSizeF(fromMm(mm.width()), fromMm(mm.height()));
}

bool PageSetup::operator==(const PageSetup& o) const {
    return sizeId == o.sizeId && orientation == o.orientation &&
           (sizeId != QPageSize::Custom || customSizeMm == o.customSizeMm);
}

PreparedReport::PreparedReport(const PageSetup& setup, const QString& title, const QList<QPicture>& pages)
    : setup_(setup), title_(title), pages_(pages) {}

void PreparedReport::paintPage(QPainter& painter, int index) const {
    painter.save();
    const double f = pictureCorrection();
    if (f != 1.0) painter.scale(f, f);
    painter.drawPicture(0, 0, pages_.at(index));
    painter.restore();
}

QImage PreparedReport::renderPage(int index, double scale) const {
    const QSizeF size = pageSize() * scale;
    QImage image(qMax(1, qCeil(size.width())), qMax(1, qCeil(size.height())), QImage::Format_ARGB32_Premultiplied);
    // 96 dpi, so that the picture's own DPI scaling is neutral and scale alone decides.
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

// Layout: "ZRPT", then big-endian: quint16 version, qint32 page size id,
// double width mm, double height mm (portrait), quint8 orientation, QString title,
// quint32 page count, and per page quint32 length + the QPicture's bytes
// compressed with qCompress (a QPicture repeats the whole font with every
// text, which zlib takes out again).
void PreparedReport::save(QIODevice& device) const {
    device.write(kMagic, sizeof kMagic);
    QDataStream s(&device);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    const QSizeF mm = setup_.pageSize().size(QPageSize::Millimeter);
    s << kVersion << qint32(setup_.sizeId) << mm.width() << mm.height() << quint8(setup_.orientation) << title_
      << quint32(pages_.size());
    for (const QPicture& pic : pages_) {
        const QByteArray packed = qCompress(reinterpret_cast<const uchar*>(pic.data()), qsizetype(pic.size()), kCompression);
        s << quint32(packed.size());
        s.writeRawData(packed.constData(), int(packed.size()));
    }
    if (s.status() != QDataStream::Ok) throw Error(QStringLiteral("Der Bericht konnte nicht gespeichert werden."));
}

QByteArray PreparedReport::toStream() const {
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    save(b);
    return bytes;
}

PreparedReport PreparedReport::load(QIODevice& device) {
    const auto truncated = [] { return StreamError(QStringLiteral("Der gespeicherte Bericht ist unvollständig.")); };
    char magic[sizeof kMagic];
    if (device.read(magic, sizeof magic) != qint64(sizeof magic)) throw truncated();
    if (std::memcmp(magic, kMagic, sizeof magic) != 0)
        throw StreamError(QStringLiteral("Die Daten sind kein gespeicherter Bericht."));

    QDataStream s(&device);
    s.setVersion(QDataStream::Qt_6_0);
    s.setByteOrder(QDataStream::BigEndian);
    quint16 version = 0;
    s >> version;
    if (s.status() != QDataStream::Ok) throw truncated();
    if (version != kVersion)
        throw StreamError(QStringLiteral("Der gespeicherte Bericht hat das unbekannte Format %1.").arg(version));

    qint32 sizeId = 0;
    double widthMm = 0, heightMm = 0;
    quint8 orientation = 0;
    QString title;
    quint32 count = 0;
    s >> sizeId >> widthMm >> heightMm >> orientation >> title >> count;
    if (s.status() != QDataStream::Ok) throw truncated();
    if (sizeId < 0 || sizeId > QPageSize::LastPageSize || !(widthMm > 0) || !(heightMm > 0) || orientation > 1 ||
        count == 0 || count > kMaxPages)
        throw StreamError(QStringLiteral("Der gespeicherte Bericht ist beschädigt."));

    PageSetup setup;
    setup.sizeId = QPageSize::PageSizeId(sizeId);
    setup.customSizeMm = QSizeF(widthMm, heightMm);
    setup.orientation = QPageLayout::Orientation(orientation);

    QList<QPicture> pages;
    pages.reserve(count);
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        s >> length;
        if (s.status() != QDataStream::Ok) throw truncated();
        if (length == 0 || length > kMaxPageBytes)
            throw StreamError(QStringLiteral("Seite %1 des gespeicherten Berichts ist beschädigt.").arg(i + 1));
        if (!device.isSequential() && qint64(length) > device.bytesAvailable()) throw truncated();
        QByteArray packed(qsizetype(length), Qt::Uninitialized);
        if (s.readRawData(packed.data(), int(length)) != int(length)) throw truncated();
        // qCompress puts the unpacked size in front; a damaged one must not decide how much memory we take.
        const quint32 unpackedSize = length < 4 ? 0 : qFromBigEndian<quint32>(packed.constData());
        QByteArray bytes = unpackedSize == 0 || unpackedSize > kMaxPageBytes ? QByteArray() : qUncompress(packed);
        if (bytes.isEmpty())
            throw StreamError(QStringLiteral("Seite %1 des gespeicherten Berichts ist beschädigt.").arg(i + 1));
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        QPicture pic;
        if (!pic.load(&b))  // checks the picture's header, checksum and version
            throw StreamError(QStringLiteral("Seite %1 des gespeicherten Berichts ist beschädigt.").arg(i + 1));
        pages.append(pic);
    }
    return PreparedReport(setup, title, pages);
}

PreparedReport PreparedReport::fromStream(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer b(&copy);
    b.open(QIODevice::ReadOnly);
    return load(b);
}

void PreparedReport::writePdf(const QString& fileName) const {
    if (pages_.isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageLayout(setup_.pageLayout());
        writer.setTitle(title_);
        writer.setCreator(QStringLiteral("Zelvo"));
        QPainter p;
        if (!p.begin(&writer)) throw Error(QStringLiteral("Die PDF-Datei %1 kann nicht angelegt werden.").arg(fileName));
        for (int i = 0; i < pages_.size(); ++i) {
            if (i > 0) writer.newPage();
            paintPage(p, i);
        }
        p.end();
    }
    if (!file.commit())
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
}

void PreparedReport::writeHtml(const QString& fileName) const {
    if (pages_.isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
    QByteArray html = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                      title_.toHtmlEscaped().toUtf8() + "</title></head>\n<body>\n";
    for (int i = 0; i < pages_.size(); ++i) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        renderPage(i, 150.0 / 96.0).save(&buffer, "PNG");
        html += "<div><img alt=\"Seite " + QByteArray::number(i + 1) + "\" style=\"width:" +
                QByteArray::number(qRound(pageSize().width())) + "px\" src=\"data:image/png;base64," +
                png.toBase64() + "\"></div>\n";
    }
    html += "</body></html>\n";
    if (file.write(html) != html.size() || !file.commit())
        throw Error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(fileName, file.errorString()));
}

void PreparedReport::applyPageLayout(QPrinter& printer) const {
    printer.setFullPage(true);
    printer.setPageLayout(setup_.pageLayout());
    printer.setDocName(title_);
}

void PreparedReport::print(QPrinter& printer) const {
    if (pages_.isEmpty()) throw Error(QStringLiteral("Der Bericht hat keine Seiten."));
    applyPageLayout(printer);
    int from = 1, to = pageCount();
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = qMax(1, printer.fromPage());
        to = printer.toPage() > 0 ? qMin(pageCount(), printer.toPage()) : pageCount();
    }
    if (from > to) return;
    // Drivers that cannot make copies themselves get them as repeated pages.
    const int copies = printer.supportsMultipleCopies() ? 1 : qMax(1, printer.copyCount());
    QPainter p;
    if (!p.begin(&printer)) throw Error(QStringLiteral("Der Drucker kann nicht angesprochen werden."));
    bool first = true;
    for (int c = 0; c < copies; ++c) {
        for (int i = from; i <= to; ++i) {
            if (!first && !printer.newPage()) {
                p.end();
                throw Error(QStringLiteral("Der Druck ist fehlgeschlagen."));
            }
            first = false;
            paintPage(p, i - 1);
        }
    }
    p.end();
    if (printer.printerState() == QPrinter::Error) throw Error(QStringLiteral("Der Druck ist fehlgeschlagen."));
}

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
