/*
 * Drives a serial target reader through a read-out and turns its result lines into shots in
 * schuesse. The reader dialog is a step machine: 1 logs in, 2 sends the init string, 3 reads, 4
 * looks for ENDE or goes back to 3, and 6 waits for the user after a fault. No step blocks: waits
 * are continuations run through whenReady and after, and a change of generation_ cancels them.
 * Result lines collect in ListBoxERGEBNIS, which BookDisagLines evaluates as a whole; daten is
 * searched only for START and ENDE.
 */
#include "scoring/Disag.h"

#include "core/tools/CodePage.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/TranslateForm.h"
#include "platform/Messages.h"
#include "platform/SerialPorts.h"
#include "scoring/ReaderBase.h"
#include "scoring/ReaderTiming.h"
#include "scoring/SerialLink.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QStatusBar>
#include <QVBoxLayout>

namespace scoring {

namespace {

// The index of an entry selects its code in kTargetCodes, so both orders must match; the codes
// skip 3, so index + 1 would not do. The three lists after them are sent as index + 1.
const QStringList kTargets = {"Luftgewehr",   "Luftpistole",  "LG laufende Scheibe",    "Zimmerstutzen",
                              "Kleinkaliber", "KK 100m",      "5-kreisige Sportpistole"};
const char* const kTargetCodes[] = {"1", "2", "4", "5", "6", "7", "8"};
const QStringList kBands = {"Einzelscheibe", "5er Band", "10er Band"};
const QStringList kPrinters = {"eingeschaltet", "ausgeschaltet", "Teilerwert nicht aufdrucken"};
const QStringList kFactors = {"Teiler markieren", "TF=1", "TF=1,5", "TF=2,0", "TF=2,5", "TF=3,0"};

// A number with "," as decimal separator; false when it is none.
bool commaNumber(const QString& text, double& value) {
    // Accepts both separators: "9,5" and "9.5" give 9.5, while "?,?" and an empty text fail. value
    // is overwritten even on failure, so callers go by the result.
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && !t.isEmpty();
}

QString commaText(double v) { return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Maps the modem-line interface onto a port's RTS and DTR outputs and its DSR and CTS inputs,
// either of which counts as ready. It only refers to the port, which must outlive it.
class PortLines : public ModemLines {
public:
    explicit PortLines(QSerialPort& port) : port_(port) {}
    void setReadyToReceive(bool on) override {
        // A port without modem lines (a pseudo-terminal) refuses these; the reader goes on.
        port_.setRequestToSend(on);
        port_.setDataTerminalReady(on);
        port_.clearError();
    }
    bool machineReady() const override {
        const auto pins = port_.pinoutSignals();
        return pins & (QSerialPort::DataSetReadySignal | QSerialPort::ClearToSendSignal);
    }

private:
    QSerialPort& port_;
};

} // namespace

// The factory openPort takes the modem lines from; being assignable, it can be replaced by one
// that makes another ModemLines.
std::function<std::unique_ptr<ModemLines>(QSerialPort&)> TfrmDisag::LinesFor = [](QSerialPort& port) {
    return std::make_unique<PortLines>(port);
};

// Joins target, band, shot count, 8 or 4 for tenths, the fixed 16, factor, printer and shots per
// target. Luftgewehr, Einzelscheibe, 40 shots, no tenths, TF=1, printer off and one shot per
// target give "114416221". A shot count missing from the table gets the code for 60; a target,
// band or printer index of -1 leaves its digit out.
QString MakeDisagInit(int target, int band, int shots, bool tenths, int teilerFactor, int printer,
                      int shotsPerTarget) {
    QString code = QStringLiteral("6");
    const std::pair<int, const char*> codes[] = {{1, "0"},  {10, "1"}, {20, "2"}, {30, "3"},  {40, "4"},
                                                 {50, "5"}, {60, "6"}, {80, "7"}, {100, "8"}, {120, "9"}};
    for (auto [n, c] : codes)
        if (n == shots) code = QLatin1String(c);
    return QLatin1String(target >= 0 && target < 7 ? kTargetCodes[target] : "") +
           (band >= 0 ? QString::number(band + 1) : QString()) + code + (tenths ? "8" : "4") + "16" +
           QString::number(teilerFactor + 1) + (printer >= 0 ? QString::number(printer + 1) : QString()) +
           QString::number(shotsPerTarget);
}

// Books reader lines into buffer and returns how many fell beyond position 120. The position
// follows changes of the shot number, not the number itself: lines numbered 1, 2 (M), 2, 3 go to
// 1, 2, 2, 3, so the repeat overwrites the fault. positions, when given, gets one entry per line,
// 0 for a fault. The buffer is not cleared here; the callers do that first.
int BookDisagLines(const QStringList& lines, SchussArray& buffer, QList<int>* positions) {
    int pos = 0, previous = 0, dropped = 0;
    bool previousM = false;
    for (const QString& line : lines) {
        QString f;
        for (QChar c : line) {
            // The dot becomes a comma before the filter, so the "?,?" comparisons below match a
            // "?.?" field; CR, spaces and other letters fall away.
            if (c == QLatin1Char('.')) c = QLatin1Char(',');
            if (c.isDigit() || QStringLiteral(",;?MN-").contains(c)) f += c;
        }
        qsizetype first = -1;
        for (qsizetype i = 0; i < f.size() && first < 0; ++i)
            if (f[i] >= QLatin1Char('1') && f[i] <= QLatin1Char('9')) first = i;
        const qsizetype semi = first < 0 ? -1 : f.indexOf(QLatin1Char(';'), first);
        bool ok = false;
        int nr = first < 0 ? 0 : f.mid(first, semi < 0 ? -1 : semi - first).toInt(&ok);
        // Without a readable number the line counts as the next shot.
        if (!ok) nr = previous + 1;
        // After a fault the position stays even if the numbering goes on: 4 (M) followed by 5
        // fills the same place.
        if (nr != previous && !previousM) ++pos;
        const bool m = f.contains(QLatin1String(";M"));
        previous = nr;
        previousM = m;
        if (positions) positions->append(m ? 0 : pos);
        if (pos < 1 || pos > 120) {
            ++dropped;
            continue;
        }
        schuss& s = buffer[pos];
        s.gueltig = true;
        // A fault occupies its place as a shot with 0 rings until a following line overwrites it.
        if (m) {
            s.ring = 0;
            s.teiler = KeinTeiler;
            s.x = s.y = 0;
            continue;
        }
        // A missing field reads as empty text, which commaNumber refuses, so short lines yield 0
        // rings and KeinTeiler. "3;9.5;120.4;0.25;-0.1;N" gives ring 9.5, teiler 120.4, x 250 and
        // y 100: coordinates are scaled by 1000 and y changes sign.
        const QStringList fields = semi < 0 ? QStringList() : f.mid(semi + 1).split(QLatin1Char(';'));
        const QString ring = fields.value(0), teiler = fields.value(1), x = fields.value(2), y = fields.value(3);
        double v = 0;
        s.ring = ring != QLatin1String("?,?") && commaNumber(ring, v) ? v : 0;
        s.teiler = !teiler.contains(QLatin1Char('-')) && commaNumber(teiler, v) ? v : KeinTeiler;
        s.x = x != QLatin1String("?,?") && commaNumber(x, v) ? v * 1000 : 0;
        s.y = y != QLatin1String("?,?") && commaNumber(y, v) ? v * -1000 : 0;
    }
    return dropped;
}

// ---------------------------------------------------------------- correction dialog

TfrmDisag_Edit::TfrmDisag_Edit(QWidget* parent, std::function<void(const QByteArray&)> write,
                               std::function<void(bool)> lines)
    : QDialog(parent), write_(std::move(write)), lines_(std::move(lines)) {
    setObjectName(QStringLiteral("frmDisag_Edit"));
    setWindowTitle(QStringLiteral("Korrekturwert eingeben"));
    auto* form = new QFormLayout(this);
    SpinEditZAHL = new QSpinBox(this);
    SpinEditZAHL->setObjectName(QStringLiteral("SpinEditZAHL"));
    SpinEditZAHL->setRange(0, 10000);
    SpinEditZAHL->setEnabled(false);
    EditWERT = new QLineEdit(this);
    EditWERT->setObjectName(QStringLiteral("EditWERT"));
    EditWERT->setEnabled(false);
    SpinEditSCHUSS = new QSpinBox(this);
    SpinEditSCHUSS->setObjectName(QStringLiteral("SpinEditSCHUSS"));
    SpinEditSCHUSS->setRange(1, 5);
    form->addRow(QStringLiteral("Gesamtschußzahl bisher:"), SpinEditZAHL);
    form->addRow(QStringLiteral("Summenwert bisher:"), EditWERT);
    form->addRow(QStringLiteral("Schuß auf dieser Scheibe:"), SpinEditSCHUSS);
    for (int i = 0; i < 5; ++i) {
        MaskEditS[size_t(i)] = new QLineEdit(QStringLiteral("0,0"), this);
        MaskEditS[size_t(i)]->setObjectName(QStringLiteral("MaskEditS%1").arg(i + 1));
        form->addRow(QStringLiteral("S%1:").arg(i + 1), MaskEditS[size_t(i)]);
    }
    auto* buttons = new QHBoxLayout;
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnABBRUCH = new QPushButton(QStringLiteral("&Abbruch"), this);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnABBRUCH);
    form->addRow(buttons);
    connect(BitBtnOK, &QPushButton::clicked, this, &TfrmDisag_Edit::BitBtnOKClick);
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns true only when all four lines of BitBtnOKClick went out. werte and anzahl are filled on
// cancel too, so the caller must test the result first.
bool TfrmDisag_Edit::ShowModalParam(int schuss, double summe, std::array<double, 5>& werte, int& anzahl) {
    schuss_ = schuss;
    SpinEditZAHL->setValue(schuss);
    EditWERT->setText(QString::number(summe, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    SpinEditSCHUSS->setFocus();
    ok_ = false;
    exec();
    werte = werte_;
    anzahl = SpinEditSCHUSS->value();
    return ok_;
}

void TfrmDisag_Edit::BitBtnOKClick() {
    // All five fields must hold a number, including those beyond the chosen shot count; the first
    // bad one stops here with nothing sent.
    std::array<double, 5> values{};
    for (size_t i = 0; i < 5; ++i)
        if (!commaNumber(MaskEditS[i]->text(), values[i])) {
            platform::showError(
                QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(MaskEditS[i]->text()));
            return;
        }
    werte_ = values;
    // Sending takes several timer rounds, during which a second click must not start it again.
    BitBtnOK->setEnabled(false);
    BitBtnABBRUCH->setEnabled(false);
    const int count = SpinEditSCHUSS->value();
    QStringList shown;
    for (int i = 0; i < count; ++i) shown << commaText(values[size_t(i)]);
    // With 10 shots so far, a sum of 95,3 and the new values 9.5 and 8.0, the lines are "12",
    // "95,3", "9,5 8" and "EDIT": the count includes the new shots, the sum does not.
    const QList<QByteArray> out = {QByteArray::number(count + schuss_), EditWERT->text().toLatin1(),
                                   shown.join(QLatin1Char(' ')).toLatin1(), "EDIT"};
    lines_(false);
    // One line, then the pause, until all four are out.
    auto next = std::make_shared<std::function<void(int)>>();
    *next = [this, out, next](int i) {
        if (i == out.size()) {
            lines_(true);
            ok_ = true;
            accept();
            return;
        }
        write_(out[i]);
        QTimer::singleShot(readerTiming().stepPauseMs, this, [next, i] { (*next)(i + 1); });
    };
    (*next)(0);
}

// ---------------------------------------------------------------- reader dialog

TfrmDisag::TfrmDisag(QWidget* parent) : TReaderDialog(parent) {
    setObjectName(QStringLiteral("frmDisag"));
    setWindowTitle(QStringLiteral("Einlesen Disag RM III"));
    resize(520, 420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto combo = [this](const char* name, const QStringList& items) {
        auto* c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        return c;
    };
    ComboBoxST = combo("ComboBoxST", kTargets);
    ComboBoxANZAHL = combo("ComboBoxANZAHL", kBands);
    ComboBoxDRUCKER = combo("ComboBoxDRUCKER", kPrinters);
    ComboBoxTEILER = combo("ComboBoxTEILER", kFactors);
    form->addRow(QStringLiteral("Scheibentyp:"), ComboBoxST);
    form->addRow(QStringLiteral("Band:"), ComboBoxANZAHL);
    form->addRow(QStringLiteral("Drucker:"), ComboBoxDRUCKER);
    form->addRow(QStringLiteral("Teilungsfaktor:"), ComboBoxTEILER);
    auto* spsRow = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QString::number(i + 1), this);
        b->setObjectName(QStringLiteral("SpeedButtonSPS%1").arg(i + 1));
        b->setEnabled(false);
        connect(b, &QPushButton::clicked, this, [this, i] { SpeedButtonSPSClick(i + 1); });
        SpeedButtonSPS[size_t(i)] = b;
        spsRow->addWidget(b);
    }
    form->addRow(QStringLiteral("Schuß/Scheibe:"), spsRow);
    layout->addLayout(form);
    ListBoxERGEBNIS = new QListWidget(this);
    ListBoxERGEBNIS->setObjectName(QStringLiteral("ListBoxERGEBNIS"));
    layout->addWidget(ListBoxERGEBNIS);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        return b;
    };
    BitBtnSTART = button("BitBtnSTART", "Start");
    BitBtnRETRY = button("BitBtnRETRY", "Wiederholen");
    BitBtnEDIT = button("BitBtnEDIT", "Fortfahren");
    BitBtnKORREKTUR = button("BitBtnKORREKTUR", "Korrektur");
    BitBtnCLOSE = button("BitBtnCLOSE", "Schließen");
    layout->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    poll_.setInterval(readerTiming().linePollMs);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (!onReady_) {
            poll_.stop();
            return;
        }
        if (ende || (lines_ && lines_->machineReady())) {
            poll_.stop();
            // The continuation is taken out before it runs, since it may call whenReady again and
            // store the next one; clearing onReady_ afterwards would lose that.
            auto then = std::move(onReady_);
            onReady_ = nullptr;
            then();
        }
    });
    connect(BitBtnSTART, &QPushButton::clicked, this, &TfrmDisag::BitBtnSTARTClick);
    connect(BitBtnRETRY, &QPushButton::clicked, this, &TfrmDisag::BitBtnRETRYClick);
    connect(BitBtnEDIT, &QPushButton::clicked, this, &TfrmDisag::BitBtnEDITClick);
    connect(BitBtnKORREKTUR, &QPushButton::clicked, this, &TfrmDisag::BitBtnKORREKTURClick);
    connect(BitBtnCLOSE, &QPushButton::clicked, this, &TfrmDisag::BitBtnCLOSEClick);
}

TfrmDisag::~TfrmDisag() = default;

void TfrmDisag::ShowModalParam(const QVariantList& args) {
    st = args.value(0).toInt();
    s = args.value(1).toInt();
    // 25 is not in MakeDisagInit's table and would get the code for 60 anyway; changing s itself
    // also passes 60 to the protocols in done().
    if (s == 25) s = 60;
    sps = args.value(2).toInt();
    z = args.value(3).toBool();
    exec();
}

// Returns the settings to fixed defaults and the step to idle. is_init is left alone, so a dialog
// shown again does not repeat the login of state1.
void TfrmDisag::showEvent(QShowEvent* e) {
    TReaderDialog::showEvent(e);
    ComboBoxST->setCurrentText(QStringLiteral("Luftgewehr"));
    ComboBoxANZAHL->setCurrentText(QStringLiteral("Einzelscheibe"));
    ComboBoxDRUCKER->setCurrentText(QStringLiteral("ausgeschaltet"));
    ComboBoxTEILER->setCurrentText(QStringLiteral("TF=1"));
    step = 0;
    for (QPushButton* b : {BitBtnEDIT, BitBtnKORREKTUR, BitBtnRETRY}) b->setEnabled(false);
    ListBoxERGEBNIS->clear();
    init.clear();
}

void TfrmDisag::setStatus(const QString& text) { StatusBar->showMessage(text); }

void TfrmDisag::setLines(bool on) {
    if (lines_) lines_->setReadyToReceive(on);
}

// Does nothing without an open port, so callers need not check for one.
void TfrmDisag::write(const QByteArray& text) {
    if (!port_ || !port_->isOpen()) return;
    port_->write(text);
    port_->flush();
}

QString TfrmDisag::readNow() {
    if (!port_ || !port_->isOpen()) return {};
    const QByteArray bytes = port_->readAll().left(SerialLink::kMaxText);
    return cp1252::decode(bytes);
}

// Empties the input and the output buffer, so purging right after a write could swallow the
// command; the callers purge before they write.
void TfrmDisag::purge() {
    if (!port_ || !port_->isOpen()) return;
    port_->clear();
    port_->readAll();
}

// Runs then at once when the machine is ready or ende is set, otherwise from the poll timer. There
// is one slot: a call made while another waits replaces it. The wait has no time limit, so callers
// compare generation_ before they act.
void TfrmDisag::whenReady(std::function<void()> then) {
    if (ende || (lines_ && lines_->machineReady())) {
        then();
        return;
    }
    onReady_ = std::move(then);
    poll_.start();
}

// Runs then after the pause unless generation_ has changed meanwhile, which is how "Fertig" and
// closing stop a chain of steps.
void TfrmDisag::after(int ms, std::function<void()> then) {
    const int gen = generation_;
    QTimer::singleShot(ms, this, [this, gen, then = std::move(then)] {
        if (gen == generation_) then();
    });
}

// Uses the port DM1 already holds open; otherwise opens COM1 with 2400 baud, 8 data bits, no
// parity and one stop bit, asking after each failure whether to try again. On failure port_ is
// null, which turns write, readNow and purge into no-ops.
bool TfrmDisag::openPort() {
    QSerialPort* port = DM1 ? DM1->CommOld() : nullptr;
    if (port && port->isOpen()) {
        port_ = port;
    } else {
        for (;;) {
            auto fresh = std::make_unique<QSerialPort>(platform::serialDevice(QStringLiteral("COM1")));
            fresh->setBaudRate(2400);
            if (fresh->open(QIODevice::ReadWrite)) {
                fresh->setBaudRate(2400);
                fresh->setDataBits(QSerialPort::Data8);
                fresh->setParity(QSerialPort::NoParity);
                fresh->setStopBits(QSerialPort::OneStop);
                fresh->setFlowControl(QSerialPort::NoFlowControl);
                fresh->clearError();
                port_ = fresh.get();
                if (DM1) DM1->SetCommOld(std::move(fresh), 4);
                break;
            }
            if (!platform::askYesNo(
                    QStringLiteral("Die Schnittstelle COM1 kann nicht geöffnet werden. Erneut versuchen?")))
                break;
        }
        if (!port_ || !port_->isOpen()) {
            port_ = nullptr;
            platform::showWarning(TranslateString("Die Schnittstelle konnte nicht geöfnet werden!"));
            return false;
        }
    }
    if (!lines_) lines_ = LinesFor(*port_);
    return true;
}

void TfrmDisag::MakeInit() {
    init = MakeDisagInit(ComboBoxST->currentIndex(), ComboBoxANZAHL->currentIndex(), s, z,
                         ComboBoxTEILER->currentIndex(), ComboBoxDRUCKER->currentIndex(), sps);
    // Without a selection the index is -1, which would become 255 in an unsigned char.
    Disag_Scheibe = static_cast<unsigned char>(qMax(0, ComboBoxST->currentIndex()));
    Disag_Typ = static_cast<unsigned char>(qMax(0, ComboBoxANZAHL->currentIndex()));
}

void TfrmDisag::sendeInit(std::function<void()> then) {
    const int gen = generation_;
    whenReady([this, gen, then = std::move(then)] {
        if (gen != generation_) return;
        setStatus(QStringLiteral("Sende Initstring: ") + init);
        write(init.toLatin1() + '\r');
        daten += QStringLiteral("INIT\r");
        after(readerTiming().stepPauseMs, then);
    });
}

// With step 0 or 5 the button starts a read-out, in any other step it is "Fertig" and ends the
// running one. Raising generation_ and dropping onReady_ cancels the waiting steps before
// endReadout books, so none of them reads on afterwards.
void TfrmDisag::BitBtnSTARTClick() {
    if (step != 0 && step != 5) {
        // "Fertig": what has come so far is still booked.
        step = 0;
        ende = true;
        genug = true;
        ++generation_;
        onReady_ = nullptr;
        poll_.stop();
        endReadout();
        return;
    }
    BitBtnCLOSE->setEnabled(false);
    BitBtnSTART->setText(QStringLiteral("Fertig"));
    ende = false;
    ListBoxERGEBNIS->clear();
    for (QPushButton* b : SpeedButtonSPS) b->setEnabled(true);
    step = 1;
    reading_ = true;
    // Einlesen
    genug = false;
    daten.clear();
    init.clear();
    if (!openPort()) {
        step = 0;
        closingPart();
        return;
    }
    MakeInit();
    step = 1;
    ende = false;
    genug = false;
    pending_.clear();
    setStatus(QStringLiteral("Anmelden"));
    runStep();
}

// Runs the current step; a step sets the next one and calls this again. The loop from 4 back to 3
// does not pile up calls, because state3 returns at once and goes on from a timer.
void TfrmDisag::runStep() {
    if (ende) {
        endReadout();
        return;
    }
    switch (step) {
    case 1: state1(); break;
    case 2: {
        const int gen = generation_;
        setStatus(QStringLiteral("Warte bis Maschine bereit ..."));
        whenReady([this, gen] {
            if (gen != generation_) return;
            sendeInit([this] {
                after(readerTiming().stepPauseMs, [this] {
                    step = 3;
                    runStep();
                });
            });
        });
        break;
    }
    case 3: state3(); break;
    case 4:
        // daten joins successive reads, so ENDE is found even when it arrives split over two of
        // them.
        if (daten.contains(QLatin1String("ENDE"))) {
            ende = true;
            genug = true;
            purge();
            step = 5;
            endReadout();
        } else {
            step = 3;
            runStep();
        }
        break;
    default: break; // 6: the user answers; 0, 5: nothing
    }
}

// With is_init set this goes straight to step 2. Otherwise it sends V when the machine is ready
// and polls until some text arrives; an answer starting with a digit is shown in the list. The
// purge before step 2 keeps leftovers of the login out of the results.
void TfrmDisag::state1() {
    const int gen = generation_;
    auto toState2 = [this] {
        purge();
        step = 2;
        runStep();
    };
    if (is_init) {
        toState2();
        return;
    }
    purge();
    setLines(false);
    is_init = true;
    setStatus(QStringLiteral("Warte bis Maschine bereit ..."));
    whenReady([this, gen, toState2] {
        if (gen != generation_) return;
        setStatus(QStringLiteral("Schalte auf Fernbedienung um ...") + init);
        write("V\r");
        after(readerTiming().stepPauseMs, [this, gen, toState2] {
            // The machine's answer: the first text that is not empty.
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [this, gen, toState2, poll] {
                if (gen != generation_) return;
                const QString text = readNow();
                if (text.isEmpty()) {
                    QTimer::singleShot(readerTiming().linePollMs, this, *poll);
                    return;
                }
                if (text != QLatin1String("\r") && text.at(0).isDigit()) ListBoxERGEBNIS->addItem(text.trimmed());
                toState2();
            };
            (*poll)();
        });
    });
}

// Signals ready to receive for one pause and until the machine is ready, then reads and takes the
// signal back. evaluate runs after that, so a text is dealt with before more is asked for.
void TfrmDisag::state3() {
    const int gen = generation_;
    setStatus(QStringLiteral("Warte auf Daten"));
    setLines(true);
    after(readerTiming().stepPauseMs, [this, gen] {
        whenReady([this, gen] {
            if (gen != generation_) return;
            const QString text = readNow();
            setLines(false);
            if (!text.isEmpty() && !ende) evaluate(text);
            // evaluate has found a fault; going on to step 4 would overwrite 6 and read on without
            // the user's answer.
            if (step == 6) return;
            step = 4;
            runStep();
        });
    });
}

// A lone CR closes the line collected in pending_, which reaches the list only if it holds ;N or
// ;M. A text with ;M or ? is a fault: "Fertig" is locked and the answer buttons open, Korrektur
// with several shots per target, otherwise Wiederholen and Fortfahren.
void TfrmDisag::evaluate(const QString& text) {
    daten += text;
    if (daten.size() > 4 * SerialLink::kMaxText) daten = daten.right(2 * SerialLink::kMaxText);
    auto addLine = [this](const QString& line) {
        ListBoxERGEBNIS->addItem(line);
        ListBoxERGEBNIS->setCurrentRow(ListBoxERGEBNIS->count() - 1);
    };
    if (text == QLatin1String("\r")) {
        if (pending_.contains(QLatin1String(";N")) || pending_.contains(QLatin1String(";M")))
            addLine(pending_.trimmed());
        pending_.clear();
        return;
    }
    pending_ += text;
    if (pending_.size() > SerialLink::kMaxText) pending_ = pending_.right(SerialLink::kMaxText);
    if (text.contains(QLatin1String(";M")) || text.contains(QLatin1Char('?'))) {
        BitBtnSTART->setEnabled(false);
        if (sps > 1) {
            BitBtnKORREKTUR->setEnabled(true);
        } else {
            BitBtnRETRY->setEnabled(true);
            BitBtnEDIT->setEnabled(true);
        }
        step = 6;
        const QStringList pieces = pending_.split(QLatin1Char('\r'));
        for (int i = 0; i + 1 < pieces.size(); ++i) // the last piece has no CR
            if (pieces[i].contains(QLatin1String(";N")) || pieces[i].contains(QLatin1String(";M")))
                addLine(pieces[i].trimmed());
        pending_.clear();
    }
}

void TfrmDisag::answered() {
    for (QPushButton* b : {BitBtnEDIT, BitBtnKORREKTUR, BitBtnRETRY}) b->setEnabled(false);
    BitBtnSTART->setEnabled(true);
}

// The fault line stays in the list; the repeated line takes over its position when BookDisagLines
// runs.
void TfrmDisag::BitBtnRETRYClick() {
    answered();
    setLines(false);
    const int gen = generation_;
    whenReady([this, gen] {
        if (gen != generation_) return;
        write("NOCHMAL\r");
        setLines(true);
        after(readerTiming().stepPauseMs, [this] {
            step = 3;
            runStep();
        });
    });
}

// Carries on with 0 rings for the faulty shot. The new line takes the number of the current row,
// so with shot 7 selected it is "7;0.0;0.0;0.0;0.0;N", and after a fault BookDisagLines gives it
// the fault's position.
void TfrmDisag::BitBtnEDITClick() {
    int row = ListBoxERGEBNIS->currentRow();
    QString nr;
    if (row >= 0) {
        nr = ListBoxERGEBNIS->item(row)->text().section(QLatin1Char(';'), 0, 0);
    } else {
        // No line chosen: the shot after the list's last line.
        const int last = ListBoxERGEBNIS->count() > 0
                             ? ListBoxERGEBNIS->item(ListBoxERGEBNIS->count() - 1)->text().section(';', 0, 0).toInt()
                             : 0;
        nr = QString::number(last + 1);
    }
    ListBoxERGEBNIS->addItem(nr + QStringLiteral(";0.0;0.0;0.0;0.0;N"));
    ListBoxERGEBNIS->setCurrentRow(row + 1 < ListBoxERGEBNIS->count() ? row + 1 : ListBoxERGEBNIS->count() - 1);
    answered();
    setLines(false);
    const int gen = generation_;
    whenReady([this, gen] {
        if (gen != generation_) return;
        write("EDIT\r");
        setLines(true);
        step = 3;
        runStep();
    });
}

void TfrmDisag::BitBtnKORREKTURClick() {
    answered();
    int schussbisher = 0;
    double summebisher = 0;
    if (daten.contains(QLatin1String("START"))) {
        QStringList lines;
        for (int i = 0; i < ListBoxERGEBNIS->count(); ++i) lines << ListBoxERGEBNIS->item(i)->text();
        ClearReaderPositions(schuesse);
        QList<int> positions;
        BookDisagLines(lines, schuesse, &positions);
        // Shots so far: the position of the last line that is no fault; the sum of their rings.
        for (int pos : positions)
            if (pos > 0) schussbisher = qMin(pos, 120);
        for (int n = 1; n <= schussbisher; ++n) summebisher += schuesse[n].ring;
    }
    TfrmDisag_Edit edit(this, [this](const QByteArray& line) { write(line + '\r'); },
                        [this](bool on) { setLines(on); });
    TranslateForm(&edit);
    std::array<double, 5> werte{};
    int anzahl = 0;
    if (!edit.ShowModalParam(schussbisher, summebisher, werte, anzahl)) return;
    daten += QLatin1Char('\r');
    for (int k = 1; k <= anzahl; ++k) {
        // After two shots, a first correction of 9.5 becomes "3;9.5;-;?.?;?.?;N", which
        // BookDisagLines reads as ring 9.5, KeinTeiler and 0 for x and y.
        const QString line = QString::number(schussbisher + k) + ';' +
                             QString::number(werte[size_t(k - 1)], 'f', 1) + QStringLiteral(";-;?.?;?.?;N");
        ListBoxERGEBNIS->addItem(line);
        daten += line + QLatin1Char('\r');
    }
    daten += QLatin1Char('\r');
    after(readerTiming().stepPauseMs, [this] {
        step = 3;
        runStep();
    });
}

// The shots per target end the init string, so a new choice means building and sending it again;
// the empty continuation leaves step as it is.
void TfrmDisag::SpeedButtonSPSClick(int n) {
    sps = n;
    MakeInit();
    sendeInit([] {});
}

// Books the list into schuesse; reading_ lets only the first call of a read-out through. The
// positions are cleared in any case, but lines are booked only if START was received.
void TfrmDisag::endReadout() {
    if (!reading_) return;
    reading_ = false;
    setStatus(QStringLiteral("Abmelden"));
    setLines(false);
    // ende is set: no wait for the machine here.
    write("A\r");
    step = 0;
    ClearReaderPositions(schuesse);
    if (daten.contains(QLatin1String("START"))) {
        QStringList lines;
        for (int i = 0; i < ListBoxERGEBNIS->count(); ++i) lines << ListBoxERGEBNIS->item(i)->text();
        // The notice joins the list only after the booking; before it, its text would be parsed as
        // a shot line.
        const int dropped = BookDisagLines(lines, schuesse);
        if (dropped > 0)
            ListBoxERGEBNIS->addItem(QStringLiteral("%1 Schüsse nach dem 120. nicht übernommen").arg(dropped));
    }
    write("A\r");
    closingPart();
}

// Puts the dialog back into its idle state, also when no port could be opened. reading_ is cleared
// here for that case, where endReadout did not run.
void TfrmDisag::closingPart() {
    BitBtnCLOSE->setEnabled(true);
    for (QPushButton* b : {BitBtnEDIT, BitBtnKORREKTUR, BitBtnRETRY}) b->setEnabled(false);
    for (QPushButton* b : SpeedButtonSPS) b->setEnabled(false);
    BitBtnSTART->setEnabled(true);
    BitBtnSTART->setText(QStringLiteral("Start"));
    setLines(false);
    write("A\r");
    StatusBar->clearMessage();
    reading_ = false;
}

// Discards waiting input, then sends A and closes as soon as the machine is ready; until then the
// dialog stays open.
void TfrmDisag::BitBtnCLOSEClick() {
    if (port_ && port_->isOpen()) {
        setLines(true);
        readNow();
        setLines(false);
        const int gen = generation_;
        whenReady([this, gen] {
            if (gen != generation_) return;
            write("A\r");
            accept();
        });
        return;
    }
    accept();
}

// accept() and reject() both end here, and closing_ stops a nested call. During a read-out step is
// neither 0 nor 5, so BitBtnSTARTClick acts as "Fertig" and books first; only then are the
// protocols written, from the finished list. Raising generation_ makes steps still waiting do
// nothing.
void TfrmDisag::done(int r) {
    if (closing_) return;
    closing_ = true;
    if (step != 0 && step != 5) {
        // Closed during a read-out: as "Fertig", then the log-out of "Schließen".
        BitBtnSTARTClick();
        setLines(true);
        readNow();
        setLines(false);
        write("A\r");
    }
    ++generation_;
    onReady_ = nullptr;
    poll_.stop();
    WriteReaderProtokolle(ListBoxERGEBNIS, s);
    TReaderDialog::done(r);
    closing_ = false;
}

} // namespace scoring
