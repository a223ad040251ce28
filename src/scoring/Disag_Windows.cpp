/*
 * Runs the serial dialogue with the Disag machine from a dialog, driven by events: the next move
 * is made when bytes arrive, a button is pressed or the resend timer fires. Einlesen opens the
 * port, builds the initialisation string and sends ENQ; received then takes `step` from 7 (STX
 * awaited) over 8 (initialisation sent) to 3 (data). Checked telegrams go to telegramm, which
 * collects lines in DatenListe, and Ende turns that list into shots. Telegrams of our own run
 * through a second state machine, queue_ with queueStage_, which gets incoming bytes before `step`
 * does.
 */
#include "scoring/Disag_Windows.h"

#include "core/tools/CodePage.h"
#include "core/datamodule/global.h"
#include "core/widgets/TranslateForm.h"
#include "core/widgets/DBControls.h"
#include "platform/Messages.h"
#include "scoring/ReaderBase.h"
#include "scoring/ReaderProfile.h"
#include "scoring/ReaderTiming.h"
#include "scoring/disag_edit_win.h"
#include "scoring/disag_util.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTextStream>
#include <QToolButton>
#include <QVBoxLayout>
#include <QSerialPort>

#include <algorithm>

namespace scoring {

namespace {

// ASCII control characters of the handshake: ENQ asks to send, STX is the go-ahead, ACK accepts a
// telegram and NAK rejects one whose check failed.
constexpr char ENQ = 0x05, STX = 0x02, ACK = 0x06, NAK = 0x15;

// Keeps the order of the code table, because MakeInit passes on the row index of a box and not its
// text.
void fill(QComboBox* box, const QList<DisagCode>& codes) {
    for (const DisagCode& c : codes) box->addItem(QString::fromUtf8(c.item));
}

// The target list as the program offers it (the first entries of the protocol's list).
QList<DisagCode> scheiben() { return DisagScheiben().mid(0, readerProfile().disagTargets); }

} // namespace

TfrmDisag_Windows::TfrmDisag_Windows(QWidget* parent) : TReaderDialog(parent) {
    setObjectName(QStringLiteral("frmDisag_Windows"));
    setWindowTitle(QStringLiteral("Einlesen Disag RM III/RM III UNIVERSAL Windows Protokoll"));
    auto* main = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto combo = [&](int row, const char* name, const char* caption, const QList<DisagCode>& codes) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        fill(c, codes);
        grid->addWidget(c, row, 1);
        return c;
    };
    // The shortened target list is cut from the front of the full one, so a row index means the
    // same target in both.
    ComboBoxST = combo(0, "ComboBoxST", "Scheibentyp:", scheiben());
    ComboBoxRINGAUSWERTUNG = combo(1, "ComboBoxRINGAUSWERTUNG", "Ringauswertung:", DisagRingauswertungen());
    ComboBoxKALIBER = combo(2, "ComboBoxKALIBER", "Kaliber:", DisagKaliber());
    ComboBoxRINGBERECHNUNG = combo(3, "ComboBoxRINGBERECHNUNG", "Ringberechnung:", DisagRingberechnungen());
    ComboBoxTEILERAUSWERTUNG = combo(4, "ComboBoxTEILERAUSWERTUNG", "Teilerauswertung:", DisagTeilerauswertungen());
    LabelTEILERGRENZE = new QLabel(QStringLiteral("Teilergrenze:"), this);
    MaskEditTEILERGRENZE = new QLineEdit(this);
    MaskEditTEILERGRENZE->setObjectName(QStringLiteral("MaskEditTEILERGRENZE"));
    LabelTEILERGRENZE->hide();
    MaskEditTEILERGRENZE->hide();
    grid->addWidget(LabelTEILERGRENZE, 5, 0);
    grid->addWidget(MaskEditTEILERGRENZE, 5, 1);
    CheckBoxSCHEIBENAUFDRUCK = new QCheckBox(QStringLiteral("Kein Scheibenaufdruck"), this);
    CheckBoxSCHEIBENAUFDRUCK->setObjectName(QStringLiteral("CheckBoxSCHEIBENAUFDRUCK"));
    CheckBoxTEILER_MARKIEREN = new QCheckBox(QStringLiteral("Teiler auf Scheibe nur markieren"), this);
    CheckBoxTEILER_MARKIEREN->setObjectName(QStringLiteral("CheckBoxTEILER_MARKIEREN"));
    grid->addWidget(CheckBoxSCHEIBENAUFDRUCK, 6, 0, 1, 2);
    grid->addWidget(CheckBoxTEILER_MARKIEREN, 7, 0, 1, 2);
    main->addLayout(grid);

    auto* spsRow = new QHBoxLayout;
    spsRow->addWidget(new QLabel(QString::fromUtf8("Schuß/Scheibe:"), this));
    for (int n = 1; n <= 5; ++n) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("SpeedButtonSPS%1").arg(n));
        b->setText(QString::number(n));
        // Usable during a read-out only: BitBtnSTARTClick switches these buttons on, Leerlauf off
        // again.
        b->setEnabled(false);
        connect(b, &QToolButton::clicked, this, [this, n] { SpeedButtonSPSClick(n); });
        SpeedButtonSPS[size_t(n)] = b;
        spsRow->addWidget(b);
    }
    spsRow->addStretch();
    main->addLayout(spsRow);
    ListBoxERGEBNIS = new QListWidget(this);
    ListBoxERGEBNIS->setObjectName(QStringLiteral("ListBoxERGEBNIS"));
    main->addWidget(ListBoxERGEBNIS);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Push buttons in a QDialog are auto-default, so Enter in the dialog could otherwise click
        // one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    BitBtnSTART = button("BitBtnSTART", "Start");
    BitBtnEDIT = button("BitBtnEDIT", "Editieren");
    BitBtnRETRY = button("BitBtnRETRY", "Wiederholen");
    BitBtnCLOSE = button("BitBtnCLOSE", "Schließen");
    main->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    main->addWidget(StatusBar);

    connect(BitBtnSTART, &QPushButton::clicked, this, &TfrmDisag_Windows::BitBtnSTARTClick);
    connect(BitBtnEDIT, &QPushButton::clicked, this, &TfrmDisag_Windows::BitBtnEDITClick);
    connect(BitBtnRETRY, &QPushButton::clicked, this, &TfrmDisag_Windows::BitBtnRETRYClick);
    connect(BitBtnCLOSE, &QPushButton::clicked, this, &TfrmDisag_Windows::BitBtnCLOSEClick);
    resend_.setSingleShot(true);
    // Fires once per start; sendeTelegramm starts it again, which makes the repetition go on until
    // the ACK. The stage check makes a late timeout harmless once the exchange has moved on.
    connect(&resend_, &QTimer::timeout, this, [this] {
        if (queueStage_ == 2) sendeTelegramm();
    });
}

TfrmDisag_Windows::~TfrmDisag_Windows() = default;

// Missing arguments count as 0 or false, since value() gives an empty QVariant beyond the end of
// the list. FormShow needs the members set here, so it runs after them and before the modal loop.
void TfrmDisag_Windows::ShowModalParam(const QVariantList& args) {
    st = args.value(0).toInt();
    s = args.value(1).toInt();
    if (s == 25) s = 60;
    sps = args.value(2).toInt();
    z = args.value(3).toBool();
    FormShow();
    exec();
}

void TfrmDisag_Windows::FormShow() {
    DatenListe.clear();
    protokoll_ = ReaderProtokoll();
    if (protokoll_) {
        // Empties the log of the previous session; WriteLog only appends.
        QFile f(QStringLiteral("proto3.txt"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
    }
    // A port that does not open says nothing now; "Start" says it.
    if (!link_.isOpen()) openPort();
    settingsToControls();
    // Must follow settingsToControls, which would put the stored choice back.
    if (z) ComboBoxRINGAUSWERTUNG->setCurrentIndex(1); // "Zehntel Ringe"
    step = 0;
    BitBtnEDIT->setEnabled(false);
    BitBtnRETRY->setEnabled(false);
    ListBoxERGEBNIS->clear();
    init.clear();
}

// Counterpart of controlsToSettings, which done() calls: a setting added to one has to be added to
// the other, or it is lost between two openings of the dialog.
void TfrmDisag_Windows::settingsToControls() {
    ComboBoxST->setCurrentIndex(DisagWin.ST);
    ComboBoxRINGAUSWERTUNG->setCurrentIndex(DisagWin.RINGAUSWERTUNG);
    ComboBoxKALIBER->setCurrentIndex(DisagWin.KALIBER);
    ComboBoxRINGBERECHNUNG->setCurrentIndex(DisagWin.RINGBERECHNUNG);
    ComboBoxTEILERAUSWERTUNG->setCurrentIndex(DisagWin.TEILERAUSWERTUNG);
    MaskEditTEILERGRENZE->setText(DisagWin.TEILERGRENZE);
    CheckBoxSCHEIBENAUFDRUCK->setChecked(DisagWin.SCHEIBENAUFDRUCK);
    CheckBoxTEILER_MARKIEREN->setChecked(DisagWin.TEILER_MARKIEREN);
}

void TfrmDisag_Windows::controlsToSettings() {
    DisagWin.ST = ComboBoxST->currentIndex();
    DisagWin.RINGAUSWERTUNG = ComboBoxRINGAUSWERTUNG->currentIndex();
    DisagWin.KALIBER = ComboBoxKALIBER->currentIndex();
    DisagWin.RINGBERECHNUNG = ComboBoxRINGBERECHNUNG->currentIndex();
    DisagWin.TEILERAUSWERTUNG = ComboBoxTEILERAUSWERTUNG->currentIndex();
    DisagWin.TEILERGRENZE = MaskEditTEILERGRENZE->text();
    DisagWin.SCHEIBENAUFDRUCK = CheckBoxSCHEIBENAUFDRUCK->isChecked();
    DisagWin.TEILER_MARKIEREN = CheckBoxTEILER_MARKIEREN->isChecked();
}

// Called once per read-out. The result stays in `init`, so SendeInit can repeat exactly the same
// string when the machine does not acknowledge it.
QString TfrmDisag_Windows::MakeInit() {
    // The program's Teiler limit goes out whatever the field showed.
    MaskEditTEILERGRENZE->setText(readerProfile().disagTeilerGrenze);
    DisagInit i;
    i.scheibe = ComboBoxST->currentIndex();
    i.ringauswertung = ComboBoxRINGAUSWERTUNG->currentIndex();
    i.kaliber = ComboBoxKALIBER->currentIndex();
    i.ringberechnung = ComboBoxRINGBERECHNUNG->currentIndex();
    i.teilerauswertung = ComboBoxTEILERAUSWERTUNG->currentIndex();
    i.keinScheibenaufdruck = CheckBoxSCHEIBENAUFDRUCK->isChecked();
    i.teilerMarkieren = CheckBoxTEILER_MARKIEREN->isChecked();
    i.teilergrenze = MaskEditTEILERGRENZE->text();
    i.sps = sps;
    i.schuss = s;
    // The leading :: is needed because the member function of the same name hides the free one.
    init = ::MakeInit(i);
    AddList(init);
    return init;
}

void TfrmDisag_Windows::SendeInit() {
    Status(QStringLiteral("Sende Initstring: ") + init);
    WriteLog(QStringLiteral("Sende Initstring: ") + init);
    send(DisagTelegramm(init));
}

// One button with two roles: at step 0 or 5 it starts a read-out, at any other step it is "Fertig"
// and ends the running one.
void TfrmDisag_Windows::BitBtnSTARTClick() {
    if (step == 0 || step == 5) {
        BitBtnCLOSE->setEnabled(false);
        BitBtnSTART->setText(QStringLiteral("Fertig"));
        ende = false;
        ListBoxERGEBNIS->clear();
        for (int n = 1; n <= 5; ++n) SpeedButtonSPS[size_t(n)]->setEnabled(true);
        step = 1;
        Einlesen();
        return;
    }
    // "Fertig": what arrived so far is booked.
    step = 0;
    // Set before Ende, because Abbruch looks at it to choose the short log-out. Queue, stage and
    // timer are reset too, so a telegram still waiting for its answer is dropped and not sent
    // again.
    ende = true;
    genug = true;
    queue_.clear();
    queueStage_ = 0;
    resend_.stop();
    Ende();
}

// Clears the kept lines and any half-received telegram first, so nothing from an earlier read-out
// is booked with this one. It returns after the ENQ; received carries on from step 7.
void TfrmDisag_Windows::Einlesen() {
    DatenListe.clear();
    empfang_.clear();
    genug = false;
    init.clear();
    if (!openPort()) {
        platform::showWarning(ReaderMessage(QString::fromUtf8("Die Schnittstelle konnte nicht geöfnet werden!")));
        step = 0;
        // Undoes what BitBtnSTARTClick switched over, so that "Start" can be tried again.
        Leerlauf();
        return;
    }
    MakeInit();
    step = 1;
    ende = false;
    Status(QStringLiteral("Anmelden"));
    Status(QStringLiteral("Sende ENQ ..."));
    WriteLog(QStringLiteral("Sende ENQ"));
    sendByte(ENQ);
    step = 7;
    Status(QStringLiteral("Warte auf STX ..."));
}

// The early return also keeps the readyRead handler from being connected twice while the port is
// open.
bool TfrmDisag_Windows::openPort() {
    if (link_.isOpen()) return true;
    if (!link_.open(ReaderPortName(), kBaud)) return false;
    // Every telegram ends with its CR, so what arrives is taken as it comes;
    // a telegram split over several reads is put together by its CR.
    connect(link_.port(), &QIODevice::readyRead, this, [this] {
        const QByteArray bytes = link_.takePending(SerialLink::kMaxText);
        if (!bytes.isEmpty()) received(bytes);
    });
    return true;
}

// One read may hold the end of one state and the start of the next, so the loop goes on with the
// remainder under the new state. Example: stage 2 with one queued telegram gets ACK followed by
// data; the ACK empties the queue, the callback sets step 3, and the next pass feeds the data to
// empfang_.
void TfrmDisag_Windows::received(const QByteArray& bytes) {
    QByteArray rest = bytes;
    // What follows an awaited STX or ACK in the same read belongs to the next state.
    auto after = [&rest](char byte) {
        const qsizetype i = rest.indexOf(byte);
        rest = i < 0 ? QByteArray() : rest.mid(i + 1);
    };
    while (!rest.isEmpty()) {
        const QByteArray chunk = rest;
        const QString text = cp1252::decode(chunk);
        if (queueStage_ == 1) {
            // Until the machine grants the line with STX, whatever else arrives is discarded.
            if (!chunk.contains(STX)) return;
            after(STX);
            queueStage_ = 2;
            reply_.clear();
            sendeTelegramm();
            continue;
        }
        if (queueStage_ == 2) {
            reply_ += chunk;
            if (!reply_.contains(ACK)) {
                // An answer without ACK leads to a repetition after the short delay. Starting a
                // running timer restarts it, so further bytes push the repetition back and it does
                // not cut into an answer still arriving.
                resend_.start(readerTiming().repeatDelayMs);
                return;
            }
            after(ACK);
            resend_.stop();
            sendByte(ACK);
            // The head leaves the queue only now, after its ACK; until then each repetition finds
            // it at first().
            queue_.removeFirst();
            naechstesTelegramm();
            continue;
        }
        switch (step) {
        case 7:
            WriteLog(QStringLiteral("Warte STX: ") + text);
            if (!chunk.contains(STX)) return;
            after(STX);
            step = 2;
            Status(QStringLiteral("Warte bis Maschine bereit ..."));
            SendeInit();
            step = 8;
            Status(QStringLiteral("Warte bis Init OK ..."));
            rest.clear(); // the machine answers the initialisation first
            break;
        case 8:
            WriteLog(QStringLiteral("Warte bis Init OK: ") + text);
            if (chunk.contains(ACK)) {
                after(ACK);
                step = 3;
                Status(QStringLiteral("Warte auf Daten"));
            } else {
                // Anything but an ACK counts as a refusal: the read is dropped and the same string
                // goes out again, without a limit on attempts.
                rest.clear();
                step = 2;
                SendeInit();
                step = 8;
            }
            break;
        // Step 6 is read like step 3, so telegrams that arrive while a correction or repetition is
        // being settled are still answered and kept.
        case 3:
        case 6:
            WriteLog(QStringLiteral("Warte auf Daten: ") + text);
            rest.clear();
            for (const DisagEmpfangen& t : empfang_.feed(text)) {
                telegramm(t);
                // Step 0 means Ende has just booked the shots. Further telegrams of this read
                // would otherwise be acknowledged and added to DatenListe too late to be booked.
                if (step == 0) break;
            }
            break;
        // No read-out is in progress, so the bytes are dropped.
        default:
            return;
        }
    }
}

// A telegram with a failed check leaves no trace but the NAK. A good one is acknowledged first and
// evaluated afterwards, so the answer does not wait for list, log or booking.
void TfrmDisag_Windows::telegramm(const DisagEmpfangen& t) {
    if (!t.checkOk) {
        sendByte(NAK);
        return;
    }
    sendByte(ACK);
    AddList(t.text);
    if (t.text.contains(QLatin1String("SCH="))) DatenListe << t.text;
    // Only the bare marker is kept, whatever else the telegram says; it separates the shots of one
    // target from the next.
    if (t.text.contains(QLatin1String("STA"))) DatenListe << QStringLiteral("STA");
    WriteLog(QStringLiteral("Daten: ") + t.text);
    // The machine wants a decision about the target. "Fertig" is locked until the user picks
    // correction or repetition, and repetition is offered only with one shot per target.
    if (t.text.contains(QLatin1String("WSC=-"))) {
        BitBtnEDIT->setEnabled(true);
        BitBtnRETRY->setEnabled(sps == 1);
        BitBtnSTART->setEnabled(false);
        step = 6;
        return;
    }
    if (t.text.contains(QLatin1String("WSE"))) {
        ende = true;
        genug = true;
        step = 5;
        Ende();
    }
}

// Both callers set `ende` first, so each Abbruch here sends a single ENQ and queues nothing. The
// shot buffer is cleared and rebuilt from the whole DatenListe, so shots already entered by a
// correction are not counted twice.
void TfrmDisag_Windows::Ende() {
    Status(QStringLiteral("Abmelden"));
    Abbruch();
    // Set before an error message can appear, so bytes arriving in the meantime are ignored.
    step = 0;
    ClearReaderPositions(schuesse);
    Abbruch();
    try {
        LeseDaten(DatenListe, schuesse);
    } catch (const ReaderError& e) {
        platform::showError(e.message());
    } catch (const std::exception& e) {
        ShowDataError(e);
    }
    // Reached after a booking error as well, because both handlers above only report it; the
    // buttons are thus always released.
    Leerlauf();
}

void TfrmDisag_Windows::Leerlauf() {
    BitBtnCLOSE->setEnabled(true);
    BitBtnEDIT->setEnabled(false);
    BitBtnRETRY->setEnabled(false);
    BitBtnSTART->setEnabled(true);
    BitBtnSTART->setText(QStringLiteral("Start"));
    for (int n = 1; n <= 5; ++n) SpeedButtonSPS[size_t(n)]->setEnabled(false);
    if (link_.isOpen()) Abbruch();
    StatusBar->clearMessage();
}

// Has two forms: with `ende` set a lone ENQ, otherwise an acknowledged "ABR" that is still under
// way on return. Callers tell the two apart with Sending().
void TfrmDisag_Windows::Abbruch() {
    if (!link_.isOpen()) return;
    WriteLog(QStringLiteral("Abmelden"));
    // After a read-out has ended the log-out stops at its first wait: one ENQ.
    if (ende) {
        sendByte(ENQ);
        return;
    }
    // Makes Running() false, so closing during the log-out is not taken for "Fertig".
    step = 0;
    sendeQuittiert({QStringLiteral("ABR")}, {});
}

// Replaces queue and callback instead of adding to them. `after` runs once the last telegram is
// acknowledged, and not at all if the read-out ends before that.
void TfrmDisag_Windows::sendeQuittiert(const QStringList& telegramme, std::function<void()> after) {
    queue_ = telegramme;
    afterQueue_ = std::move(after);
    naechstesTelegramm();
}

void TfrmDisag_Windows::naechstesTelegramm() {
    if (queue_.isEmpty() || ende) {
        queue_.clear();
        queueStage_ = 0;
        // Taken out and cleared before the call, so the callback may itself start a new exchange
        // without its own callback being wiped afterwards.
        auto after = std::move(afterQueue_);
        afterQueue_ = {};
        if (after && !ende) after();
        // The log-out requested by BitBtnCLOSEClick is finished, so the postponed closing happens
        // here.
        if (closeAfterQueue_) {
            closeAfterQueue_ = false;
            done(QDialog::Rejected);
        }
        return;
    }
    // Every telegram of the queue gets its own ENQ and STX, not just the first.
    queueStage_ = 1;
    sendByte(ENQ);
}

void TfrmDisag_Windows::sendeTelegramm() {
    if (queue_.isEmpty()) return;
    reply_.clear();
    WriteLog(queue_.first());
    send(DisagTelegramm(queue_.first()));
    // No answer at all: the telegram again.
    const int wait = readerProfile().disagWaitStepMs > 0 ? readerProfile().disagWaitStepMs : readerTiming().quietGapMs;
    // The profile's wait step counts if it is above 0, else the quiet gap. With a step of 500 and
    // a repeat delay of 200 the telegram is repeated after 700 ms; with step 0 and a gap of 50,
    // after 250 ms.
    resend_.start(wait + readerTiming().repeatDelayMs);
}

// Clicking 3 sends "SNS=3". The new number also decides from now on whether telegramm offers a
// repetition.
void TfrmDisag_Windows::SpeedButtonSPSClick(int n) {
    sps = n;
    step = 6;
    const QString t = QStringLiteral("SNS=") + QString::number(sps);
    AddList(t);
    WriteLog(t);
    sendeQuittiert({t}, [this] { step = 3; });
}

void TfrmDisag_Windows::BitBtnRETRYClick() {
    BitBtnEDIT->setEnabled(false);
    BitBtnRETRY->setEnabled(false);
    BitBtnSTART->setEnabled(true);
    step = 6;
    AddList(QStringLiteral("WID"));
    WriteLog(QStringLiteral("WID"));
    sendeQuittiert({QStringLiteral("WID")}, [this] { step = 3; });
}

void TfrmDisag_Windows::BitBtnEDITClick() { Korrektur(); }

// Replaces the shots of a target by values the user enters: the corrected lines join DatenListe,
// the buffer is rebuilt, and the machine is told the result.
void TfrmDisag_Windows::Korrektur() {
    step = 6;
    BitBtnEDIT->setEnabled(false);
    BitBtnRETRY->setEnabled(false);
    BitBtnSTART->setEnabled(true);
    DisagKorrektur k = KorrekturVorbereiten(DatenListe);
    TfrmDisag_Edit_Win dlg(this);
    if (readerProfile().translateMessages) TranslateForm(&dlg);
    if (!dlg.ShowModalParam(k.schussBisher, k.anzahl, k.werte)) return;
    // Done before either use of k below, so that lines and telegrams agree on the count: 18
    // becomes 15, -1 becomes 0.
    k.anzahl = std::clamp(k.anzahl, 0, 15);
    for (const QString& line : KorrigierteSchuesse(k)) {
        AddList(line);
        DatenListe << line;
        WriteLog(line);
    }
    // Has to come before KorrekturTelegramme, which works from the rebuilt buffer with the
    // corrected shots in it.
    ClearReaderPositions(schuesse);
    LeseDaten(DatenListe, schuesse);
    Status(QStringLiteral("Kopfinformation ..."));
    sendeQuittiert(KorrekturTelegramme(k, schuesse), [this] {
        Status(QStringLiteral("weiter ..."));
        // Goes to the result list only and is not sent; with two shots per target it reads
        // "WSC=2".
        AddList(QStringLiteral("WSC=") + QString::number(sps));
        step = 3;
    });
}

// After a finished read-out `ende` is set and the dialog closes at once. Otherwise the "ABR"
// exchange comes first, and naechstesTelegramm closes the dialog when it is done.
void TfrmDisag_Windows::BitBtnCLOSEClick() {
    if (Sending()) return; // the log-out is under way
    if (link_.isOpen() && !ende) {
        closeAfterQueue_ = true;
        Abbruch();
        if (Sending()) return;
        // Nothing was queued after all, so the request is withdrawn and the dialog closes directly
        // below.
        closeAfterQueue_ = false;
    } else if (link_.isOpen()) {
        Abbruch();
    }
    done(QDialog::Accepted);
}

// All ways of closing end here. A running read-out is booked first, so the protocol files written
// below include its lines; a pending log-out is abandoned, which also frees the dialog when the
// machine no longer answers.
void TfrmDisag_Windows::done(int r) {
    // The close box during a read-out or a log-out acts as "Fertig".
    if (Running()) {
        BitBtnSTARTClick();
    } else if (Sending()) {
        ende = true;
        queue_.clear();
        queueStage_ = 0;
        resend_.stop();
    }
    closeAfterQueue_ = false;
    if (protokoll_) {
        QStringList lines;
        for (int i = 0; i < ListBoxERGEBNIS->count(); ++i) lines << ListBoxERGEBNIS->item(i)->text();
        WriteProtokollLines(QStringLiteral("PROTO1.TXT"), lines);
        WriteProtokoll(QStringLiteral("PROTO2.TXT"), s);
    }
    link_.close();
    controlsToSettings();
    TReaderDialog::done(r);
}

void TfrmDisag_Windows::send(const QByteArray& bytes) { link_.send(bytes); }

void TfrmDisag_Windows::AddList(const QString& text) {
    ListBoxERGEBNIS->addItem(text);
    // Selecting the newest row keeps it in view as the list grows.
    ListBoxERGEBNIS->setCurrentRow(ListBoxERGEBNIS->count() - 1);
}

void TfrmDisag_Windows::WriteLog(const QString& line) {
    if (!protokoll_) return;
    // A protocol that cannot be written never stops a read-out.
    QFile f(QStringLiteral("proto3.txt"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    // The file is opened and closed for each line, so the log is on hand up to the last step even
    // if the program ends abruptly.
    f.write(cp1252::encode(line) + "\r\n");
}

void TfrmDisag_Windows::Status(const QString& text) { StatusBar->showMessage(text); }

} // namespace scoring
