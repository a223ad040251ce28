#pragma once
// Shows prepared pages on screen: PageView is the scrollable page itself (the
// report display uses it on its own), PreviewDialog adds paging, zoom,
// printing and saving as PDF.
#include "report/PreparedReport.h"

#include <QDialog>
#include <QScrollArea>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace report {

// A report title as a file name: the characters a file name cannot hold
// become "_", trailing dots and blanks go; "Bericht" for an empty title.
QString fileNameOf(const QString& title);

class PageView : public QScrollArea {
    Q_OBJECT
public:
    enum class Fit { None, PageWidth, WholePage };

    explicit PageView(QWidget* parent = nullptr);

    void setReport(const PreparedReport& report);
    const PreparedReport& report() const { return report_; }
    int pageCount() const { return report_.pageCount(); }
    int currentPage() const { return page_; }  // 0-based
    void setCurrentPage(int index);

    // Screen pixels per report unit; setting it ends any fit.
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    void setFit(Fit fit);
    Fit fit() const { return fit_; }

    void scrollToTop();
    void scrollToBottom();

signals:
    void pageChanged(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    class PageImage;
    PreparedReport report_;
    PageImage* label_;
    int page_ = 0;
    double zoom_ = 1.0;
    Fit fit_ = Fit::None;
};

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(const PreparedReport& report, QWidget* parent = nullptr);

    PageView* view() const { return view_; }
    int pageCount() const { return view_->pageCount(); }
    int currentPage() const { return view_->currentPage(); }
    void setCurrentPage(int index) { view_->setCurrentPage(index); }
    // "Seite 1 von 3"
    QString pageText() const;

    // Writes the pages as a PDF file; a failure is shown as an error message and gives false.
    bool savePdf(const QString& fileName);
    // Offers saving as one HTML file too (off by default).
    void setHtmlExport(bool on);
    bool saveHtml(const QString& fileName);

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // With the printer dialog.
    void print();
    // Asks for the file name.
    void saveAsPdf();
    void saveAsHtml();

private:
    void updateControls();
    void zoomChosen(int index);

    PageView* view_;
    QToolButton* first_;
    QToolButton* previous_;
    QToolButton* next_;
    QToolButton* last_;
    QLabel* pageLabel_;
    QComboBox* zoomBox_;
    QPushButton* printButton_;
    QPushButton* pdfButton_;
    QPushButton* htmlButton_;
    QPushButton* closeButton_;
};

} // namespace report
