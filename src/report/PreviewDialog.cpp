/*
 * Shows a prepared report page by page and sends it to the printer, a PDF file or an HTML file.
 * The scrolling view holds the report, the current page and the zoom; changes to these end in
 * refresh, which renders the page as a new image and hands it to an inner widget that merely
 * paints it. Buttons and shortcuts of the dialog ask the view for another page, and the view's
 * pageChanged signal brings the label and buttons up to date. Printing and saving use the view's
 * report and turn an Error into a message for the user.
 */
#include "report/PreviewDialog.h"

#include "platform/Messages.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

namespace report {

// ---- PageView

// The page as drawn, shown as it is: a display pages through hundreds of
// screen-wide pages, and converting each into a pixmap would copy it again.
class PageView::PageImage : public QWidget {
public:
    // Taken by value and moved, so a caller that moves its image in causes no copy of the pixels.
    void setImage(QImage image) {
        image_ = std::move(image);
        update();
    }
    // Lets go of the pixels at once; until the next setImage the widget paints nothing.
    void clear() {
        image_ = QImage();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter p(this);
        p.drawImage(0, 0, image_);
    }

private:
    QImage image_;
};

// The image widget is made without a parent because setWidget hands it to the scroll area, which
// deletes it.
PageView::PageView(QWidget* parent) : QScrollArea(parent), label_(new PageImage) {
    setWidget(label_);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
}

// Goes back to page 0 before rendering, as the old index may not exist in the new report. The
// signal is sent even if the page was 0 before, because the number of pages may have changed.
void PageView::setReport(const PreparedReport& report) {
    report_ = report;
    page_ = 0;
    refresh();
    emit pageChanged(page_);
}

// Limits the index itself, so callers may step past either end: -1 on the first page becomes 0,
// equals page_ and ends without rendering or a signal. Empty reports leave first, since there is
// no valid range to limit to.
void PageView::setCurrentPage(int index) {
    if (report_.isEmpty()) return;
    index = qBound(0, index, pageCount() - 1);
    if (index == page_) return;
    page_ = index;
    refresh();
    // Comes after refresh, which resizes the page widget and with it the scroll range.
    scrollToTop();
    emit pageChanged(page_);
}

void PageView::setZoom(double zoom) {
    // Without this, the next resize would replace the chosen zoom by a fitted one.
    fit_ = Fit::None;
    zoom_ = qBound(0.1, zoom, 8.0);
    refresh();
}

void PageView::setFit(Fit fit) {
    fit_ = fit;
    refresh();
}

void PageView::scrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }
void PageView::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }

// The base class goes first so that refresh measures the new viewport. A fixed zoom does not
// depend on the window size and needs no new rendering.
void PageView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    if (fit_ != Fit::None) refresh();
}

void PageView::refresh() {
    if (report_.isEmpty()) {
        label_->clear();
        return;
    }
    const QSizeF page = report_.pageSize();
    const QSize room = viewport()->size() - QSize(16, 16);
    // The fitted zoom is stored in zoom_: a viewport 816 pixels wide leaves 800, which for A4
    // portrait gives 800 / 793.7, about 1.01. The lower limit keeps the zoom positive when the
    // viewport is smaller than the 16 pixels taken off.
    if (fit_ == Fit::PageWidth) zoom_ = qMax(0.1, room.width() / page.width());
    else if (fit_ == Fit::WholePage) zoom_ = qMax(0.1, qMin(room.width() / page.width(), room.height() / page.height()));
    // Renders in physical pixels but lays out in logical ones. With a ratio of 2 and zoom 1, A4
    // portrait is rendered 1588 pixels wide, and the ratio set on the image lets it fill a widget
    // 794 wide sharply.
    const double ratio = devicePixelRatioF();
    label_->clear(); // its memory serves the next page
    QImage image = report_.renderPage(page_, zoom_ * ratio);
    image.setDevicePixelRatio(ratio);
    label_->setImage(std::move(image));
    label_->resize(qCeil(page.width() * zoom_), qCeil(page.height() * zoom_));
}

// ---- PreviewDialog

namespace {
// zoom counts only where fit is None; the fitting entries leave it at 0 because refresh works it
// out.
struct ZoomChoice {
    const char* text;
    double zoom;
    PageView::Fit fit;
};
// The position here is also the index in the zoom box. The constructor selects entry 5, page
// width, by number, so adding or moving entries above it means changing that number too.
const ZoomChoice kZooms[] = {
    {"50 %", 0.5, PageView::Fit::None},         {"75 %", 0.75, PageView::Fit::None},
    {"100 %", 1.0, PageView::Fit::None},        {"150 %", 1.5, PageView::Fit::None},
    {"200 %", 2.0, PageView::Fit::None},        {"Seitenbreite", 0, PageView::Fit::PageWidth},
    {"Ganze Seite", 0, PageView::Fit::WholePage},
};
} // namespace

PreviewDialog::PreviewDialog(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), view_(new PageView(this)) {
    setWindowTitle(report.title().isEmpty() ? QStringLiteral("Vorschau") : report.title());
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    const auto tool = [this](const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        return b;
    };
    first_ = tool(QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    previous_ = tool(QStringLiteral("<"), QStringLiteral("Vorherige Seite"));
    next_ = tool(QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    last_ = tool(QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    pageLabel_ = new QLabel(this);
    zoomBox_ = new QComboBox(this);
    for (const auto& z : kZooms) zoomBox_->addItem(QString::fromUtf8(z.text));
    zoomBox_->setToolTip(QStringLiteral("Zoom"));
    printButton_ = new QPushButton(QStringLiteral("Drucken"), this);
    pdfButton_ = new QPushButton(QStringLiteral("Als PDF speichern"), this);
    htmlButton_ = new QPushButton(QStringLiteral("Als HTML speichern"), this);
    // Stays hidden until setHtmlExport turns it on.
    htmlButton_->hide();
    closeButton_ = new QPushButton(QStringLiteral("Schließen"), this);

    auto* bar = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_), static_cast<QWidget*>(pageLabel_),
                       static_cast<QWidget*>(next_), static_cast<QWidget*>(last_), static_cast<QWidget*>(zoomBox_)})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(printButton_);
    bar->addWidget(pdfButton_);
    bar->addWidget(htmlButton_);
    bar->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    connect(first_, &QToolButton::clicked, this, &PreviewDialog::firstPage);
    connect(previous_, &QToolButton::clicked, this, &PreviewDialog::previousPage);
    connect(next_, &QToolButton::clicked, this, &PreviewDialog::nextPage);
    connect(last_, &QToolButton::clicked, this, &PreviewDialog::lastPage);
    connect(printButton_, &QPushButton::clicked, this, &PreviewDialog::print);
    connect(pdfButton_, &QPushButton::clicked, this, &PreviewDialog::saveAsPdf);
    connect(htmlButton_, &QPushButton::clicked, this, &PreviewDialog::saveAsHtml);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(zoomBox_, &QComboBox::activated, this, &PreviewDialog::zoomChosen);
    // Must be connected before setReport below, whose signal fills in the page label. The slot
    // uses the label and all the buttons, so they have to exist by then.
    connect(view_, &PageView::pageChanged, this, &PreviewDialog::updateControls);
    // Shortcuts apply to the whole window, so Page Down turns the page instead of scrolling the
    // view when that has the focus.
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, this, &PreviewDialog::nextPage);
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, this, &PreviewDialog::previousPage);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, this, &PreviewDialog::firstPage);
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, this, &PreviewDialog::lastPage);

    // As large as suits a page, but never larger than the screen offers.
    QSize size(900, 1000);
    // On a screen with 1920 x 1040 available, the limit is 1904 x 992 and the dialog opens at 900
    // x 992.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(s->availableGeometry().size() - QSize(16, 48));
    resize(size);
    view_->setReport(report);
    zoomBox_->setCurrentIndex(5);
    // Called directly because the box sends activated only for a choice by the user, not for
    // setCurrentIndex.
    zoomChosen(5);
    updateControls();
}

// Pages count from 0 inside and from 1 for the user: index 0 of 3 reads "Seite 1 von 3".
QString PreviewDialog::pageText() const {
    return QStringLiteral("Seite %1 von %2").arg(currentPage() + 1).arg(pageCount());
}

// Each direction is switched off at its end of the report, and a report without pages switches off
// everything but zoom and close.
void PreviewDialog::updateControls() {
    pageLabel_->setText(pageText());
    const bool any = pageCount() > 0;
    first_->setEnabled(any && currentPage() > 0);
    previous_->setEnabled(any && currentPage() > 0);
    next_->setEnabled(any && currentPage() < pageCount() - 1);
    last_->setEnabled(any && currentPage() < pageCount() - 1);
    printButton_->setEnabled(any);
    pdfButton_->setEnabled(any);
    htmlButton_->setEnabled(any);
}

// An index outside the table, such as the -1 of an empty selection, is ignored.
void PreviewDialog::zoomChosen(int index) {
    if (index < 0 || index >= int(std::size(kZooms))) return;
    const ZoomChoice& z = kZooms[index];
    if (z.fit == PageView::Fit::None) view_->setZoom(z.zoom);
    else view_->setFit(z.fit);
}

void PreviewDialog::firstPage() { view_->setCurrentPage(0); }
// No check for the first page here or for the last in nextPage: setCurrentPage limits the index,
// which matters for the shortcuts, as they work even while the buttons are disabled.
void PreviewDialog::previousPage() { view_->setCurrentPage(currentPage() - 1); }
void PreviewDialog::nextPage() { view_->setCurrentPage(currentPage() + 1); }
void PreviewDialog::lastPage() { view_->setCurrentPage(pageCount() - 1); }

void PreviewDialog::print() {
    try {
        // A cancelled dialog returns false and needs no message, so the result is not used.
        // PrinterError derives from Error and is caught here as well.
        view_->report().printWithDialog(this);
    } catch (const Error& e) {
        platform::showError(e.message());
    }
}

// Takes a finished file name and asks nothing; saveAsPdf adds the file dialog. The result tells
// whether the file was written, after any error has been shown.
bool PreviewDialog::savePdf(const QString& fileName) {
    try {
        view_->report().writePdf(fileName);
        return true;
    } catch (const Error& e) {
        platform::showError(e.message());
        return false;
    }
}

// "Rechnung 1/2: Mai." becomes "Rechnung 1_2_ Mai". A title with nothing left, such as "...",
// falls back to "Bericht".
QString fileNameOf(const QString& title) {
    QString name = title;
    // What Windows and Linux file names cannot hold, and control characters.
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    // Windows drops trailing dots and blanks.
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("Bericht") : name;
}

namespace {
// The file to save under, asked for with the report's title as its name.
QString askFile(QWidget* parent, const PreparedReport& report, const QString& caption, const QString& ext,
                const QString& filter) {
    QString file = QFileDialog::getSaveFileName(parent, caption, fileNameOf(report.title()) + ext, filter);
    // An empty name means cancelled and must stay empty, or the callers would save to a file
    // called just ".pdf". "Mai.v2" becomes "Mai.v2.pdf", while "Mai.PDF" is kept.
    if (!file.isEmpty() && !file.endsWith(ext, Qt::CaseInsensitive)) file += ext;
    return file;
}
} // namespace

void PreviewDialog::saveAsPdf() {
    const QString file = askFile(this, view_->report(), QStringLiteral("Als PDF speichern"), QStringLiteral(".pdf"),
                                 QStringLiteral("PDF-Dateien (*.pdf)"));
    if (!file.isEmpty()) savePdf(file);
}

void PreviewDialog::setHtmlExport(bool on) {
    htmlButton_->setVisible(on);
}

// Works like savePdf: the file name is given, and errors are shown here and returned as false.
bool PreviewDialog::saveHtml(const QString& fileName) {
    try {
        view_->report().writeHtml(fileName);
        return true;
    } catch (const Error& e) {
        platform::showError(e.message());
        return false;
    }
}

void PreviewDialog::saveAsHtml() {
    const QString file = askFile(this, view_->report(), QStringLiteral("Als HTML speichern"), QStringLiteral(".html"),
                                 QStringLiteral("HTML-Dateien (*.html)"));
    if (!file.isEmpty()) saveHtml(file);
}

} // namespace report
