#pragma once
// The shot display's window "Solvanit": the paint area and labels of the
// replay (SchussAnzeige), the receiver on the configured port, the menu and
// full screen. The window only mirrors the replay's state: it owns real
// timers and an image canvas and shows the labels it is told.
#include "displays/Canvas.h"
#include "displays/Receiver.h"
#include "displays/SchussAnzeige.h"
#include "displays/Timers.h"

#include <QHostAddress>
#include <QMainWindow>
#include <array>

class QLabel;

namespace displays {

class Vollbild;

class TClient : public QMainWindow {
    Q_OBJECT
public:
    // timers: real ones when null (tests give a virtual clock); bindAddress: where the
    // receiver listens (every IPv4 address, so broadcasts arrive).
    explicit TClient(QWidget* parent = nullptr, TimerSource* timers = nullptr,
                     QHostAddress bindAddress = QHostAddress::AnyIPv4);
    ~TClient() override;

    SchussAnzeige& anzeige() { return anzeige_; }
    ScheibenReceiver& receiver() { return receiver_; }
    const QImage& picture() const { return canvas_.image(); }
    QLabel* label(int id) const { return labels_[id]; }
    Vollbild& vollbild() { return *vollbild_; }

    void Einstellung();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void syncLabels();

    std::unique_ptr<TimerSource> ownTimers_;
    TimerSource& timers_;
    ImageCanvas canvas_;
    ScheibenReceiver receiver_;
    SchussAnzeige anzeige_;
    QHostAddress bindAddress_;
    QWidget* surface_;
    std::array<QLabel*, SchussAnzeige::LabelCount> labels_{};
    Vollbild* vollbild_;
    bool shown_ = false;
};

} // namespace displays
