/*
 * Builds the window and ties the receiver, the paging logic, the page view and the database
 * together. The first show event reads the settings, binds the port, starts the poll and opens the
 * database; closing undoes this in a fixed order. Reports reach the screen through Pager, which
 * turns the paging calls into calls on the page view. The settings dialog edits the same settings
 * object that the paging logic reads.
 */
#include "displays/rovendal/TfrmMain.h"

#include "displays/Vollbild.h"
#include "displays/rovendal/RovendalDM.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace rovendal {

// Both sliders count whole seconds from 1 to 10; the 5 is only a start value that showEvent
// replaces.
TfrmConfigForm::TfrmConfigForm(ReportEinstellungen& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(QStringLiteral("Konfiguration"));
    auto bar = [this] {
        auto* b = new QSlider(Qt::Horizontal, this);
        b->setRange(1, 10);
        b->setValue(5);
        b->setTickPosition(QSlider::TicksBelow);
        return b;
    };
    TrackBarSeiten = bar();
    TrackBarBerichte = bar();
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Pause zwischen Seiten"), TrackBarSeiten);
    form->addRow(QStringLiteral("Pause zwischen Berichten"), TrackBarBerichte);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonAbbruch);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    ButtonOK->setDefault(true);
    connect(ButtonOK, &QPushButton::clicked, this, &TfrmConfigForm::OK);
    connect(ButtonAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmConfigForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Milliseconds become whole seconds and the slider keeps them in its range: 2500 shows as 2, 0
    // as 1 and 25000 as 10.
    TrackBarSeiten->setValue(settings_.seitenPause / 1000);
    TrackBarBerichte->setValue(settings_.reportPause / 1000);
}

// Changes the caller's settings directly, so the next show uses them without a restart. Abbruch
// goes to reject and leaves both the settings and the stored values alone.
void TfrmConfigForm::OK() {
    settings_.seitenPause = TrackBarSeiten->value() * 1000;
    settings_.reportPause = TrackBarBerichte->value() * 1000;
    WriteReportConfig(settings_);
    accept();
}

// Carries the paging calls over to the page view. It keeps a plain pointer, so the view must
// outlive each call; closing a report means giving the view an empty one.
class TfrmMain::Pager : public ReportPager {
public:
    explicit Pager(report::PageView* view) : view_(view) {}
    void open(const report::PreparedReport& r) override {
        // The fit first, so the first page is drawn once, at its width.
        view_->setFit(report::PageView::Fit::PageWidth);
        view_->setReport(r);
        view_->scrollToTop();
    }
    void showPage(int index) override {
        view_->setCurrentPage(index);
        view_->scrollToTop();
    }
    void scrollToBottom() override { view_->scrollToBottom(); }
    void closeReport() override { view_->setReport(report::PreparedReport()); }

private:
    report::PageView* view_;
};

namespace {
// DM1 is looked up at each read, so the window also works without a data module: every report then
// counts as missing and the poll goes on.
std::optional<report::PreparedReport> readFromDm(int id) {
    if (!DM1) return std::nullopt;
    return DM1->ReadReport(id);
}
} // namespace

// anzeige_ takes the timers, the receiver and the pager by reference, so these members must be
// declared before it; they are then built earlier and destroyed later.
TfrmMain::TfrmMain(QWidget* parent, displays::TimerSource* timers, QHostAddress bindAddress)
    : QMainWindow(parent), ownTimers_(timers ? nullptr : std::make_unique<displays::QtTimerSource>()),
      receiver_(this), view_(new report::PageView(this)), pager_(std::make_unique<Pager>(view_)),
      anzeige_(timers ? *timers : *ownTimers_, receiver_, readFromDm, *pager_), bindAddress_(bindAddress) {
    setWindowTitle(QStringLiteral("Rovendal"));
    auto* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    connect(datei->addAction(QStringLiteral("&Einstellung")), &QAction::triggered, this,
            &TfrmMain::Einstellung);
    vollbild_ = new displays::Vollbild(this);
    connect(datei->addAction(QStringLiteral("&Vollbild (F11)")), &QAction::triggered, vollbild_,
            &displays::Vollbild::VollbildEin);
    connect(datei->addAction(QStringLiteral("&Schließen")), &QAction::triggered, this, &QWidget::close);
    setCentralWidget(view_);
    // A double click on the page reaches the viewport and not this window, so it is caught by a
    // filter.
    view_->viewport()->installEventFilter(this);
    resize(900, 600);
    vollbild_->holdScreenSaver();
}

// The view is a child widget and is deleted only after this body, so stop can still close a report
// in it. After a closeEvent this second stop finds no show running.
TfrmMain::~TfrmMain() {
    anzeige_.stop();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Switching full screen hides and shows the window again, which brings further show events;
    // the start work must run only once.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    ReadReportConfig(anzeige_.settings());
    const quint16 port = anzeige_.settings().port;
    // A failed bind is reported but does not end the start: the poll and the database are still
    // brought up.
    if (!receiver_.bind(port, bindAddress_))
        platform::showError(QStringLiteral("Der UDP-Port %1 kann nicht geöffnet werden: %2")
                                .arg(port)
                                .arg(receiver_.errorString()));
    anzeige_.start();
    if (DM1) DM1->OpenDB();
    setWindowTitle(QStringLiteral("Rovendal - Port: ") + QString::number(port));
}

void TfrmMain::Einstellung() {
    // exec runs its own event loop in which timers go on firing. The poll is therefore held off
    // first, while a show already running pages on behind the dialog.
    anzeige_.settingsOpened();
    TfrmConfigForm dialog(anzeige_.settings(), this);
    dialog.exec();
    anzeige_.settingsClosed();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Stopped first, so no timer can ask for a report once the database is closed.
    anzeige_.stop();
    receiver_.close();
    if (DM1) DM1->CloseDB();
    event->accept();
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    if (!vollbild_->key(event)) QMainWindow::keyPressEvent(event);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        vollbild_->doubleClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace rovendal
