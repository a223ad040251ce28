/*
 * Base for the dialogs that read shots from a serial device, with the helpers that turn a record's
 * fixed text fields into numbers. A readout starts by itself once the window is shown and active,
 * or by the start button. The signals of FrameReadout then fill the status bar, the ring list and
 * the protocol until ReadoutEnded gives the buttons back. Closing stops a running readout before
 * the port is closed, and the protocols are written after that.
 */
#include "scoring/ReaderBase.h"

#include "data/NumberFormat.h"
#include "platform/Messages.h"
#include "scoring/FrameReadout.h"
#include "scoring/ReaderProfile.h"
#include "scoring/ReaderTiming.h"
#include "core/tools/CodePage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace scoring {

namespace {
// A field text as the user reads it: control characters (NUL among them, from
// a frame's unfilled rest) as \x00-style escapes.
QString shown(const QByteArray& text) {
    QString out;
    for (const char c : text) {
        // char may be signed, where a byte such as 0xE4 would be negative and pass for a control
        // character.
        const uchar u = uchar(c);
        if (u < 0x20 || u == 0x7f)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += QChar(u);
    }
    return out;
}
} // namespace

// A field with a question mark counts as 0 instead of failing. Otherwise blanks are trimmed and
// the comma becomes a point, so " 9,7" gives 9.7; empty or malformed text throws.
double ReaderNumber(const QByteArray& text) {
    if (text.contains('?')) return 0;
    QByteArray t = text.trimmed();
    t.replace(',', '.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        throw ReaderError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(shown(text)));
    return v;
}

// Unlike ReaderNumber this gives a question mark no special meaning: it throws, as do empty text
// and a value beyond int.
int ReaderInteger(const QByteArray& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw ReaderError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(shown(text)));
    return v;
}

// The tenths stand at an offset of their own and are joined with a comma: "10" and "4" give 10.4.
// The length is not passed in, so r must reach far enough for every offset of the layout. A bad
// field throws before a shot is returned.
schuss ParseRecord(const char* r, const RecordLayout& l) {
    schuss s;
    s.ring = ReaderNumber(QByteArray(r + l.ring, 2) + ',' + r[l.ringTenth]);
    s.teiler = ReaderNumber(QByteArray(r + l.teiler, 4) + ',' + r[l.teilerTenth]);
    s.x = ReaderNumber(QByteArray(r + l.x, l.xLength));
    s.y = ReaderNumber(QByteArray(r + l.y, l.yLength));
    s.gueltig = true;
    return s;
}

void ClearReaderPositions(SchussArray& buffer) {
    for (int n = 1; n <= 120; ++n) {
        schuss& s = buffer[n];
        s.ring = s.x = s.y = s.teiler = 0;
        s.gueltig = false;
    }
}

void WriteReaderProtokolle(const QListWidget* list, int shots) {
    if (!ReaderProtokoll()) return;
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines.append(list->item(i)->text());
    WriteProtokollLines(QStringLiteral("PROTO1.TXT"), lines);
    WriteProtokoll(QStringLiteral("PROTO2.TXT"), shots);
}

QString RingListe::Header() {
    return QStringLiteral("  1     2     3     4     5     6     7     8     9    10");
}

// A cell is six characters wide to match the columns of Header: 9.5 formats to five and gets a
// leading blank, 10.4 already has six.
QString RingListe::Cell(double ring) {
    QString cell = data::formatNumberMask(ring, QStringLiteral("#0.0  "));
    if (cell.size() < 6) cell.prepend(QLatin1Char(' '));
    return cell;
}

void RingListe::Begin() {
    counter_ = 0;
    // Row 0 is the header and row 1 the first line of shots, which holds only for a list that was
    // empty before.
    index_ = 1;
    line_.clear();
    list_->addItem(Header());
    list_->addItem(QString());
}

// A shot without a value still counts towards the ten of a line but adds no cell: eight values and
// two without make a line of eight cells, and the next shot starts a new one.
void RingListe::Record(std::optional<double> ring) {
    ++counter_;
    if (ring) {
        line_ += Cell(*ring);
        while (list_->count() <= index_) list_->addItem(QString());
        list_->item(index_)->setText(line_);
    }
    if (counter_ == 10) {
        list_->addItem(QString());
        line_.clear();
        ++index_;
        counter_ = 0;
    }
}

TSerialReaderDialog::TSerialReaderDialog(QWidget* parent, const QString& caption)
    : TReaderDialog(parent), ListBoxERGEBNIS(new QListWidget(this)), ringe_(ListBoxERGEBNIS) {
    setWindowTitle(caption);
    resize(420, 360);
    auto* layout = new QVBoxLayout(this);
    ListBoxERGEBNIS->setObjectName(QStringLiteral("ListBoxERGEBNIS"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    ListBoxERGEBNIS->setFont(mono);
    // A line holds ten shots of six characters: the list shows it whole.
    ListBoxERGEBNIS->setMinimumWidth(QFontMetrics(mono).horizontalAdvance(QString(62, QLatin1Char('0'))) +
                                     2 * ListBoxERGEBNIS->frameWidth() +
                                     style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    layout->addWidget(ListBoxERGEBNIS);
    buttons_ = new QHBoxLayout;
    ButtonSTART = new QPushButton(QStringLiteral("&Start"), this);
    ButtonSTART->setObjectName(QStringLiteral("ButtonSTART"));
    ButtonCLOSE = new QPushButton(QStringLiteral("Sch&ließen"), this);
    ButtonCLOSE->setObjectName(QStringLiteral("ButtonCLOSE"));
    buttons_->addWidget(ButtonSTART);
    buttons_->addStretch();
    buttons_->addWidget(ButtonCLOSE);
    layout->addLayout(buttons_);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    closeTimer_.setSingleShot(true);
    connect(&closeTimer_, &QTimer::timeout, this, &QDialog::accept);
    connect(ButtonSTART, &QPushButton::clicked, this, &TSerialReaderDialog::ButtonSTARTClick);
    connect(ButtonCLOSE, &QPushButton::clicked, this, &TSerialReaderDialog::ButtonCLOSEClick);
}

void TSerialReaderDialog::ButtonSTARTClick() {
    if (Running()) {
        StopReadout();
        return;
    }
    ButtonCLOSE->setEnabled(false);
    ButtonSTART->setText(QStringLiteral("&Fertig"));
    ClearReaderPositions(schuesse);
    if (!StartReadout()) {
        platform::showWarning(ReaderMessage(QStringLiteral("Die Schnittstelle konnte nicht geöfnet werden!")));
        // Puts the buttons back as after a readout; the empty message avoids a second box.
        ReadoutEnded({});
    }
}

void TSerialReaderDialog::ButtonCLOSEClick() { closeTimer_.start(readerTiming().closeDelayMs); }

void TSerialReaderDialog::ReadoutEnded(const QString& message) {
    ButtonCLOSE->setEnabled(true);
    ButtonSTART->setText(QStringLiteral("&Start"));
    StatusBar->clearMessage();
    if (!message.isEmpty()) platform::showError(message);
}

// Call once per readout: a second connection would deliver every line and shot twice.
void TSerialReaderDialog::Connect(FrameReadout& readout) {
    connect(&readout, &FrameReadout::Status, this, &TSerialReaderDialog::SetStatus);
    connect(&readout, &FrameReadout::Line, ListBoxERGEBNIS, [this](const QString& line) { ListBoxERGEBNIS->addItem(line); });
    connect(&readout, &FrameReadout::Record, this, [this](bool stored, double ring) {
        ringe_.Record(stored ? std::optional<double>(ring) : std::nullopt);
    });
    connect(&readout, &FrameReadout::TextReceived, this, [this](const QByteArray& text) {
        if (protokoll_) WriteProtokollString(QStringLiteral("PROTO2.TXT"), cp1252::decode(text));
    });
    connect(&readout, &FrameReadout::Finished, this, &TSerialReaderDialog::ReadoutEnded);
}

bool TSerialReaderDialog::BeginReadout(FrameReadout& readout) {
    ListBoxERGEBNIS->clear();
    protokoll_ = Protokoll();
    if (!readout.Start(PortName(), s)) return false;
    // The header comes only after a successful start, so a failed one leaves the list empty.
    ringe_.Begin();
    return true;
}

void TSerialReaderDialog::SetStatus(const QString& text) { StatusBar->showMessage(text); }

bool TSerialReaderDialog::Protokoll() { return ReaderProtokoll(); }

QString TSerialReaderDialog::PortName() { return ReaderPortName(); }

void TSerialReaderDialog::showEvent(QShowEvent* e) {
    TReaderDialog::showEvent(e);
    ListBoxERGEBNIS->clear();
    activated_ = false;
    // Some platforms activate the window before the show event arrives.
    if (isActiveWindow()) QTimer::singleShot(0, this, [this] {
            // changeEvent may have started the readout in the meantime, and a second
            // ButtonSTARTClick would stop it again.
            if (!activated_ && isVisible()) {
                activated_ = true;
                ButtonSTARTClick();
            }
        });
}

void TSerialReaderDialog::changeEvent(QEvent* e) {
    TReaderDialog::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && !activated_) {
        // Set before the click, because a message box opened there changes the activation and
        // would lead back here.
        activated_ = true;
        ButtonSTARTClick();
    }
}

void TSerialReaderDialog::done(int r) {
    // Should stopping or closing lead back into this method, the nested call must not write the
    // protocols a second time.
    if (closing_) return;
    closing_ = true;
    closeTimer_.stop();
    if (Running()) StopReadout();
    ClosePort();
    WriteReaderProtokolle(ListBoxERGEBNIS, s);
    TReaderDialog::done(r);
    closing_ = false;
}

} // namespace scoring
