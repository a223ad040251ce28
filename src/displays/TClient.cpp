/*
 * Shows the replay in a window, with text labels laid over a canvas picture. A resize of the paint
 * area reaches the canvas first and the replay second, and a label change reported by the replay
 * is copied to the Qt labels. The first show starts the replay and then binds the receiver to the
 * port from the replay's settings, so that order matters. Closing asks first, then stops the
 * replay before the receiver.
 */
#include "displays/TClient.h"

#include "displays/TForm2.h"
#include "displays/Vollbild.h"
#include "platform/Messages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>

namespace displays {
namespace {

// Shows the canvas's image; the replay draws into it between paints.
class Surface : public QWidget {
public:
    Surface(const ImageCanvas& canvas, QWidget* parent) : QWidget(parent), canvas_(canvas) {
        // The canvas is resized together with this widget, so its image covers the whole area and
        // Qt needn't erase the background before a paint.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::function<void(QSize)> resized;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(0, 0, canvas_.image());
    }
    void resizeEvent(QResizeEvent*) override {
        if (resized) resized(size());
    }

private:
    const ImageCanvas& canvas_;
};

} // namespace

// The replay is handed references to the timer source, canvas and receiver, so these are declared
// before it: they are built earlier and destroyed later. Own timers are made only when the caller
// passes none.
TClient::TClient(QWidget* parent, TimerSource* timers, QHostAddress bindAddress)
    : QMainWindow(parent), ownTimers_(timers ? nullptr : std::make_unique<QtTimerSource>()),
      timers_(timers ? *timers : *ownTimers_), receiver_(this), anzeige_(timers_, canvas_, receiver_),
      bindAddress_(bindAddress) {
    setWindowTitle(QStringLiteral("Solvanit"));
    setMinimumSize(600, 300);
    auto* datei = menuBar()->addMenu(QStringLiteral("&Datei"));
    connect(datei->addAction(QStringLiteral("&Einstellung")), &QAction::triggered, this,
            &TClient::Einstellung);
    vollbild_ = new Vollbild(this);
    connect(datei->addAction(QStringLiteral("&Vollbild (F11)")), &QAction::triggered, vollbild_,
            &Vollbild::VollbildEin);
    connect(datei->addAction(QStringLiteral("&Schließen")), &QAction::triggered, this, &QWidget::close);

    auto* surface = new Surface(canvas_, this);
    surface_ = surface;
    surface_->installEventFilter(this);
    setCentralWidget(surface_);
    for (int i = 0; i < SchussAnzeige::LabelCount; ++i) {
        labels_[i] = new QLabel(surface_);
        // Lets a double-click on a label fall through to the paint area, where the event filter
        // looks for it.
        labels_[i]->setAttribute(Qt::WA_TransparentForMouseEvents);
        labels_[i]->installEventFilter(this);
    }
    anzeige_.setWindowColour(palette().color(QPalette::Window));
    canvas_.setBackground(palette().color(QPalette::Window));
    anzeige_.labelsChanged = [this] { syncLabels(); };
    surface->resized = [this](QSize size) {
        // The canvas must have its new size before the replay repaints into it.
        canvas_.resize(size);
        anzeige_.setClientSize(size);
        surface_->update();
    };
    resize(900, 600 + menuBar()->sizeHint().height());
    vollbild_->holdScreenSaver();
}

TClient::~TClient() {
    // Cut first, so that stopping the replay can't call back into a window being torn down.
    anzeige_.labelsChanged = nullptr;
    anzeige_.stop();
}

void TClient::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window hidden and shown again gets another show event; without the flag, that would start
    // the replay and bind the port a second time.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TClient::FormShow() {
    anzeige_.setClientSize(surface_->size());
    anzeige_.start();
    const quint16 port = anzeige_.settings().port;
    // A failed bind is reported, but the window stays open with the replay already started.
    if (!receiver_.bind(port, bindAddress_))
        platform::showError(QStringLiteral("Der UDP-Port %1 kann nicht geöffnet werden: %2")
                                .arg(port)
                                .arg(receiver_.errorString()));
    setWindowTitle(QStringLiteral("Solvanit - Port: ") + QString::number(port));
}

void TClient::Einstellung() {
    TForm2 dialog(this);
    dialog.exec();
    anzeige_.ReadEinstellungen();
}

void TClient::closeEvent(QCloseEvent* event) {
    if (!platform::askYesNo(QStringLiteral("Wirklich beenden?"))) {
        event->ignore();
        return;
    }
    anzeige_.stop();
    receiver_.close();
    event->accept();
}

void TClient::keyPressEvent(QKeyEvent* event) {
    if (!vollbild_->key(event)) QMainWindow::keyPressEvent(event);
}

bool TClient::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_ && event->type() == QEvent::MouseButtonDblClick) {
        vollbild_->doubleClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TClient::syncLabels() {
    for (int i = 0; i < SchussAnzeige::LabelCount; ++i) {
        const Label& l = anzeige_.label(i);
        QLabel* w = labels_[i];
        QFont f = w->font();
        if (f.pointSize() != l.pointSize) {
            f.setPointSize(l.pointSize);
            w->setFont(f);
        }
        if (w->text() != l.text) w->setText(l.text);
        w->setAlignment((l.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        const QSize hint = w->sizeHint();
        const int width = l.width > 0 ? std::max(l.width, hint.width()) : hint.width();
        // Keeps the right edge fixed when the text outgrows its column: with left 100, width 40
        // and a text 55 wide, left becomes 85 and the edge stays at 140.
        const int left = l.rightAligned ? l.left + l.width - width : l.left;
        const int top = l.anchoredAtBottom ? l.top - hint.height() : l.top;
        w->setGeometry(left, top, width, hint.height());
        w->setVisible(l.visible);
        w->raise();
    }
    surface_->update();
}

} // namespace displays
