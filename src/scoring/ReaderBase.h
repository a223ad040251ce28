#pragma once
// What the SAM and RIKA reader dialogs share: the dialog's shape (result
// list, Start/Fertig, Schließen, status bar), the start on the first
// activation after showing, the result list of rings in lines of ten, the
// protocol files on closing, and the reading of the machines' number texts.
//
// A read-out runs as a state machine on the dialog's own event loop; the
// dialog stays responsive, and "&Fertig" stops it. Closing the dialog any
// other way while a read-out runs (close box, Escape) stops it first, as
// "&Fertig" does, so the machine is logged out and the port closed.
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"

#include <QByteArray>
#include <QString>
#include <QTimer>

#include <optional>
#include <stdexcept>

class QListWidget;
class QPushButton;
class QStatusBar;
class QHBoxLayout;

namespace scoring {

class FrameReadout;

// A machine's text that is no number; the message is the German one the user
// sees, kept whole (a field text may hold NUL bytes, shown as \x00 escapes).
class ReaderError : public std::runtime_error {
public:
    explicit ReaderError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A decimal number as the machines send it: the comma (or a point) as decimal
// separator, blanks around it allowed; a text with "?" anywhere counts as 0.
double ReaderNumber(const QByteArray& text);
// A whole number (the record counts); blanks around it allowed.
int ReaderInteger(const QByteArray& text);

// Where a 24-byte shot record keeps its values: the ring's two digits and its
// tenth, the Teiler's four digits and its tenth, x and y as they stand.
struct RecordLayout {
    int ring, ringTenth, teiler, teilerTenth, x, xLength, y, yLength;
};
// Ring, Teiler, x and y of a record (valid); ReaderError for a field that is no number.
schuss ParseRecord(const char* record, const RecordLayout& layout);

// Positions 1 to 120: rings, positions, Teilers and the valid flag to zero;
// the team mark stays.
void ClearReaderPositions(SchussArray& buffer);

// With protocol files on (ReaderProtokoll): the result list into PROTO1.TXT and
// the wanted shots of the buffer into PROTO2.TXT (as a reader dialog closes).
void WriteReaderProtokolle(const QListWidget* list, int shots);

// The result list: a header of the columns 1 to 10, then one line per ten
// records counted, each stored ring a cell of six characters.
class RingListe {
public:
    explicit RingListe(QListWidget* list) : list_(list) {}
    static QString Header();
    static QString Cell(double ring);
    void Begin();
    // Counts one record of a frame; ring: the stored shot's ring, none for a record not stored.
    void Record(std::optional<double> ring);

private:
    QListWidget* list_;
    int counter_ = 0;
    int index_ = 1;
    QString line_;
};

class TSerialReaderDialog : public TReaderDialog {
    Q_OBJECT
public:
    explicit TSerialReaderDialog(QWidget* parent, const QString& caption);

    QListWidget* ListBoxERGEBNIS;
    QPushButton* ButtonSTART;
    QPushButton* ButtonCLOSE;
    QStatusBar* StatusBar;
    // Shots wanted and the tenths flag, from ShowModalParam.
    int s = 0;
    bool z = false;

    // Starts a read-out when none runs, otherwise stops the running one.
    void ButtonSTARTClick();
    // Closes the dialog after the close pause.
    void ButtonCLOSEClick();
    virtual bool Running() const = 0;
    // The first activation after showing has come (and started the read-out).
    bool Activated() const { return activated_; }

protected:
    // Begins the read-out (positions 1 to 120 are already cleared); false when
    // the port could not be opened (the message is shown here then).
    virtual bool StartReadout() = 0;
    virtual void StopReadout() = 0;
    // The read-out's end: the buttons return to their idle state; a message is shown as an error.
    void ReadoutEnded(const QString& message);
    // Shows a frame read-out's progress: status, log-in lines, rings, PROTO2.TXT, its end.
    void Connect(FrameReadout& readout);
    // Empties the list and starts the read-out on this computer's port with s shots.
    bool BeginReadout(FrameReadout& readout);
    void SetStatus(const QString& text);
    // Row of the buttons, for a reader's own buttons.
    QHBoxLayout* buttonRow() const { return buttons_; }
    // Whether the per-PC protocol files are written.
    static bool Protokoll();
    static QString PortName();

    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    // FormClose: stops a running read-out, closes the port and writes the protocol files.
    void done(int r) override;
    virtual void ClosePort() = 0;

private:
    RingListe ringe_;
    bool protokoll_ = false;
    QHBoxLayout* buttons_;
    QTimer closeTimer_;
    bool activated_ = false;
    bool closing_ = false;
};

} // namespace scoring
