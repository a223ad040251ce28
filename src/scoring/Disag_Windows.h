#pragma once
// The reader of the Disag RM III and RM III Universal on their Windows
// protocol at 38,400 baud (DisagWindowsProtokoll.h for the telegrams). The
// dialog shows the evaluation settings, which "Start" sends as the
// initialisation telegram; then it answers every telegram of the series
// with ACK or NAK, keeps the shot telegrams and a marker per target, lets
// the user correct a target or have it repeated when the machine asks, and
// books the kept shots into the shot buffer when the machine ends the series
// ("WSE") or the user presses "Fertig".
//
// Telegrams of our own (shots per target, repetition, correction, log-out)
// go out acknowledged: ENQ, the machine's STX, the telegram, the machine's
// ACK answered by ours, the telegram again otherwise; no attempt limit,
// "Fertig" ends the wait. The exchange runs on the dialog's event loop; the
// close box during a read-out or a log-out acts as "Fertig" and then closes.
#include "core/mainwindow/readers.h"
#include "scoring/DisagWindowsProtokoll.h"
#include "scoring/SerialLink.h"

#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace scoring {

class TfrmDisag_Windows : public TReaderDialog {
    Q_OBJECT
public:
    static constexpr int kBaud = 38400;

    explicit TfrmDisag_Windows(QWidget* parent = nullptr);
    ~TfrmDisag_Windows() override;

    // target type (stored), shots (25 means 60), shots per target, tenths.
    void ShowModalParam(const QVariantList& args) override;

    void FormShow();
    void BitBtnSTARTClick();
    void BitBtnEDITClick();
    void BitBtnRETRYClick();
    void BitBtnCLOSEClick();
    void SpeedButtonSPSClick(int n);

    bool Running() const { return step != 0 && step != 5; }
    // Our acknowledged telegrams still to go (the log-out included).
    bool Sending() const { return !queue_.isEmpty(); }

    QComboBox* ComboBoxST;
    QComboBox* ComboBoxRINGAUSWERTUNG;
    QComboBox* ComboBoxKALIBER;
    QComboBox* ComboBoxRINGBERECHNUNG;
    QComboBox* ComboBoxTEILERAUSWERTUNG;
    QLabel* LabelTEILERGRENZE;
    QLineEdit* MaskEditTEILERGRENZE;
    QCheckBox* CheckBoxSCHEIBENAUFDRUCK;
    QCheckBox* CheckBoxTEILER_MARKIEREN;
    QPushButton* BitBtnSTART;
    QPushButton* BitBtnEDIT;
    QPushButton* BitBtnRETRY;
    QPushButton* BitBtnCLOSE;
    std::array<QToolButton*, 6> SpeedButtonSPS{}; // 1..5
    QListWidget* ListBoxERGEBNIS;
    QStatusBar* StatusBar;

    int step = 0;
    bool ende = false;
    bool genug = false;
    int st = 0;
    int s = 0;
    int sps = 1;
    bool z = false;
    QString init;
    QStringList DatenListe;

    void done(int r) override;

private:
    void Einlesen();
    QString MakeInit();
    void SendeInit();
    void Korrektur();
    void Abbruch();
    void Ende();
    void Leerlauf();
    bool openPort();
    void received(const QByteArray& bytes);
    void telegramm(const DisagEmpfangen& t);
    // Acknowledged sending of the queued telegrams, then `after`.
    void sendeQuittiert(const QStringList& telegramme, std::function<void()> after);
    void naechstesTelegramm();
    void sendeTelegramm();
    void send(const QByteArray& bytes);
    void sendByte(char byte) { send(QByteArray(1, byte)); }
    void AddList(const QString& text);
    void WriteLog(const QString& line);
    void Status(const QString& text);
    void settingsToControls();
    void controlsToSettings();

    SerialLink link_;
    DisagEmpfang empfang_;
    QStringList queue_;
    std::function<void()> afterQueue_;
    int queueStage_ = 0; // 1: waiting for STX, 2: waiting for ACK
    QByteArray reply_;
    QTimer resend_;
    bool closeAfterQueue_ = false;
    bool protokoll_ = false;
};

} // namespace scoring
