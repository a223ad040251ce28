#pragma once
// Laid-out pages of a report, recorded as a display list of our own in report
// units (1/96 inch, DisplayList.h). The same pages go to the preview, the
// printer, PDF files and a versioned byte stream that the database stores and
// the report display replays; a stream is checked completely when it is read.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <memory>
#include <stdexcept>

class QIODevice;
class QPicture;
class QPainter;
class QPrinter;
class QWidget;

namespace report {

namespace detail {
struct DisplayList;
}

// Failures of the report layer; the text is German and may be shown as it is.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

// The printer cannot be reached or failed while printing.
class PrinterError : public Error {
public:
    using Error::Error;
};

// A stored report that is truncated, damaged or of an unknown format.
class StreamError : public Error {
public:
    using Error::Error;
};

// Paper of a report: a standard size (or Custom with its size in millimetres) and the orientation.
struct PageSetup {
    QPageSize::PageSizeId sizeId = QPageSize::A4;
    QSizeF customSizeMm;  // portrait width x height, used when sizeId is Custom
    QPageLayout::Orientation orientation = QPageLayout::Portrait;

    QPageSize pageSize() const;
    // Whole page, no margins: report margins are part of the layout.
    QPageLayout pageLayout() const;
    // Width and height of the page as printed, in report units.
    QSizeF sizeUnits() const;
    bool operator==(const PageSetup& o) const;
};

class PreparedReport {
public:
    // Stream header: magic, then the format version.
    static constexpr char kMagic[4] = {'Z', 'R', 'P', 'T'};
    static constexpr quint16 kVersion = 2;

    PreparedReport() = default;
    PreparedReport(const PageSetup& setup, const QString& title, detail::DisplayList pages);
    // Pages drawn into QPictures, taken over as drawn (nothing keeps the pictures).
    PreparedReport(const PageSetup& setup, const QString& title, const QList<QPicture>& pages);

    const PageSetup& pageSetup() const { return setup_; }
    QSizeF pageSize() const { return setup_.sizeUnits(); }
    QString title() const { return title_; }
    int pageCount() const;
    bool isEmpty() const { return pageCount() == 0; }

    // Plays page index (0-based) so that one report unit is 1/96 inch on the
    // painter's device, under whatever transform the painter already has.
    void paintPage(QPainter& painter, int index) const;
    // The page as an image of scale pixels per report unit.
    QImage renderPage(int index, double scale = 1.0) const;

    // Versioned byte stream. load/fromStream throw StreamError for anything
    // truncated, damaged, too large, of another magic or of an unknown version;
    // a stream is read whole and checked before any of it is kept.
    void save(QIODevice& device) const;
    QByteArray toStream() const;
    static PreparedReport load(QIODevice& device);
    static PreparedReport fromStream(const QByteArray& bytes);

    // Writes all pages to a PDF file, replacing it only once complete; throws Error.
    void writePdf(const QString& fileName) const;
    // Writes one HTML file showing every page as an image embedded in it
    // (PNG, 150 dpi), replacing the file only once complete; throws Error.
    void writeHtml(const QString& fileName) const;
    // Prints on a printer that is set up already (page range and copies as the printer says); throws Error.
    void print(QPrinter& printer) const;
    // Asks with the printer dialog, then prints; false when the user cancels.
    bool printWithDialog(QWidget* parent = nullptr) const;
    // Gives the printer this report's paper, whole page, no margins.
    void applyPageLayout(QPrinter& printer) const;

private:
    PageSetup setup_;
    QString title_;
    std::shared_ptr<const detail::DisplayList> pages_;  // shared by copies; never changed
};

} // namespace report
