#pragma once
// Rovendal's window: the receiver on the report port, the page view that the
// shows page through (page width fitted to the window), the menu and full
// screen (the task bar is left alone). Closing asks nothing; it ends a
// running show and closes the database.
#include "displays/Receiver.h"
#include "displays/Timers.h"
#include "displays/rovendal/ReportAnzeige.h"

#include <QDialog>
#include <QHostAddress>
#include <QMainWindow>

class QSlider;
class QPushButton;

namespace report {
class PageView;
}
namespace displays {
class Vollbild;
}

namespace rovendal {

class TfrmConfigForm : public QDialog {
    Q_OBJECT
public:
    TfrmConfigForm(ReportEinstellungen& settings, QWidget* parent = nullptr);

    QSlider* TrackBarSeiten;
    QSlider* TrackBarBerichte;
    QPushButton* ButtonOK;
    QPushButton* ButtonAbbruch;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OK();
    ReportEinstellungen& settings_;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // timers: real ones when null (tests give a virtual clock).
    explicit TfrmMain(QWidget* parent = nullptr, displays::TimerSource* timers = nullptr,
                      QHostAddress bindAddress = QHostAddress::AnyIPv4);
    ~TfrmMain() override;

    ReportAnzeige& anzeige() { return anzeige_; }
    displays::ReportReceiver& receiver() { return receiver_; }
    report::PageView* view() const { return view_; }
    displays::Vollbild& vollbild() { return *vollbild_; }

    void Einstellung();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Pager;
    void FormShow();

    std::unique_ptr<displays::TimerSource> ownTimers_;
    displays::ReportReceiver receiver_;
    report::PageView* view_;
    std::unique_ptr<Pager> pager_;
    ReportAnzeige anzeige_;
    QHostAddress bindAddress_;
    displays::Vollbild* vollbild_;
    bool shown_ = false;
};

} // namespace rovendal
