#pragma once
// The Disag RM III on its classic line protocol: text lines at 2,400 baud on
// the data module's second serial unit (COM1, which stays open until the
// data module ends), paced by the modem lines. The reader raises RTS and DTR
// when it is ready to receive, pauses, reads what has come and lowers them;
// before it writes it lowers them and waits until the machine raises DSR or
// CTS. The pauses are timer steps; waits for the machine have no limit and
// end with the machine's signal or "Fertig".
//
// A read-out: once per dialog "V" (remote control), then the initialisation
// line, then shot lines "n;ring;Teiler;x;y;N" ("M" or "?" marks a fault, which
// the user answers with "Wiederholen", "Fortfahren" or "Korrektur") until
// "ENDE"; the result list is booked into the shot buffer only when "START"
// was received.
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"

#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSerialPort;
class QSpinBox;
class QStatusBar;

namespace scoring {

// RTS/DTR out, DSR/CTS in.
class ModemLines {
public:
    virtual ~ModemLines() = default;
    virtual void setReadyToReceive(bool on) = 0; // RTS and DTR
    virtual bool machineReady() const = 0;       // DSR or CTS
};

// The initialisation line without its CR. Item numbers are the list positions
// of the dialog's combo boxes (target, band, Teiler factor, printer).
QString MakeDisagInit(int target, int band, int shots, bool tenths, int teilerFactor, int printer,
                      int shotsPerTarget);

// Books the result list into positions 1 to 120 of the buffer (booking rules
// of the classic protocol; the minus sign is kept). Returns the number of
// shots beyond position 120 that were dropped. positions: per line the
// position it booked (0 for a fault line).
int BookDisagLines(const QStringList& lines, SchussArray& buffer, QList<int>* positions = nullptr);

class TfrmDisag_Edit : public QDialog {
    Q_OBJECT
public:
    // write: sends one line to the machine (CR added), with the lines' handling.
    TfrmDisag_Edit(QWidget* parent, std::function<void(const QByteArray&)> write,
                   std::function<void(bool)> lines);
    // shots so far, ring sum so far; values and count come back. True after "&OK".
    bool ShowModalParam(int schuss, double summe, std::array<double, 5>& werte, int& anzahl);

    QSpinBox* SpinEditZAHL;
    QLineEdit* EditWERT;
    QSpinBox* SpinEditSCHUSS;
    std::array<QLineEdit*, 5> MaskEditS;
    QPushButton* BitBtnOK;
    QPushButton* BitBtnABBRUCH;

    void BitBtnOKClick();

private:
    std::function<void(const QByteArray&)> write_;
    std::function<void(bool)> lines_;
    std::array<double, 5> werte_{};
    int schuss_ = 0;
    bool ok_ = false;
};

class TfrmDisag : public TReaderDialog {
    Q_OBJECT
public:
    explicit TfrmDisag(QWidget* parent = nullptr);
    ~TfrmDisag() override;
    // target type, shots (25 is read as 60), shots per target, tenths.
    void ShowModalParam(const QVariantList& args) override;

    // The modem lines of the port; tests put a double in.
    static std::function<std::unique_ptr<ModemLines>(QSerialPort&)> LinesFor;

    QComboBox* ComboBoxST;
    QComboBox* ComboBoxANZAHL;
    QComboBox* ComboBoxDRUCKER;
    QComboBox* ComboBoxTEILER;
    std::array<QPushButton*, 5> SpeedButtonSPS;
    QPushButton* BitBtnSTART;
    QPushButton* BitBtnRETRY;
    QPushButton* BitBtnEDIT;
    QPushButton* BitBtnKORREKTUR;
    QPushButton* BitBtnCLOSE;
    QListWidget* ListBoxERGEBNIS;
    QStatusBar* StatusBar;

    int step = 0;
    bool ende = false;
    bool genug = false;
    bool is_init = false;
    int st = 0, s = 0, sps = 1;
    bool z = false;
    QString init;
    QString daten;

    void BitBtnSTARTClick();
    void SpeedButtonSPSClick(int n);
    void BitBtnRETRYClick();
    void BitBtnEDITClick();
    void BitBtnKORREKTURClick();
    void BitBtnCLOSEClick();
    void MakeInit();

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool openPort();
    void setLines(bool on);
    void write(const QByteArray& text);
    QString readNow();
    void purge();
    // Runs then once the machine is ready (at once when the read-out is stopped).
    void whenReady(std::function<void()> then);
    void after(int ms, std::function<void()> then);
    void sendeInit(std::function<void()> then);
    void runStep();
    void state1();
    void state3();
    void evaluate(const QString& text);
    void endReadout();
    void closingPart();
    void answered();
    void setStatus(const QString& text);

    QSerialPort* port_ = nullptr;
    std::unique_ptr<ModemLines> lines_;
    QTimer poll_;
    std::function<void()> onReady_;
    int generation_ = 0; // a stop invalidates the steps under way
    bool reading_ = false;
    bool closing_ = false;
    QString pending_;
};

} // namespace scoring
