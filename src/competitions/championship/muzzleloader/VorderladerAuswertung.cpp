/*
 * Builds the entry dialog around the current DURCHGANG row and supplies the muzzle-loader steps
 * that the shared result dialog leaves open. Typed rings go through data-bound cells into the row;
 * Berechnen() flushes the cells, has the data module recalculate the row and then shows the
 * average. A series total takes the same way after being spread over the rings. Printing computes
 * first as well, then fills a temporary score sheet while the base class runs it. The calculations
 * rely on the participant's row and class being current, which FormShow() sees to first.
 */
#include "competitions/championship/muzzleloader/VorderladerAuswertung.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "competitions/championship/Guarded.h"
#include "competitions/championship/muzzleloader/ReportVorderladerSchussblatt.h"
#include "competitions/championship/muzzleloader/VorderladerErgebnis.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "platform/Messages.h"
#include "report/Elements.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

data::Dataset& durchgang() { return DM1->TDurchgang; }
using dmsteps::feld;

using dmsteps::editing;

// Shots of the current class. Callers leave the average alone unless this is above 0.
int klassenSchuss() { return feld(DM1->TTurnierklassen, "SCHUSS").AsInteger(); }

} // namespace

TfrmVorderladerAuswertung::TfrmVorderladerAuswertung(QWidget* owner) : TErgebnisDialog(owner) {
    setObjectName(QStringLiteral("frmVorderladerAuswertung"));
    setWindowTitle(QStringLiteral("Auswerten"));
    // The dialog can be built without a data module, its cells then having no source; showing it
    // and its actions need DM1.
    data::Dataset* d = DM1 ? &DM1->TDurchgang : nullptr;
    auto* main = new QVBoxLayout(this);

    // Tool bar.
    auto* toolBar = new QHBoxLayout;
    SpeedButtonHAND = werkzeug(toolBar, "SpeedButtonHAND", "Händische Serieneingabe");
    SpeedButtonSCHUSSPROTOKOLL = werkzeug(toolBar, "SpeedButtonSCHUSSPROTOKOLL", "Schussprotokoll anzeigen");
    toolBar->addStretch();
    main->addLayout(toolBar);

    // Participant.
    auto* top = new QGridLayout;
    auto caption = [&](int row, int col, const char* text) {
        top->addWidget(new QLabel(QString::fromUtf8(text), this), row, col);
    };
    auto value = [&](int row, int col, const char* name, int span = 1) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        top->addWidget(l, row, col, 1, span);
        return l;
    };
    caption(0, 0, "Schütze:");
    LabelSCHUETZEN_NR = value(0, 1, "LabelSCHUETZEN_NR");
    LabelNAME = value(0, 2, "LabelNAME", 2);
    caption(0, 4, "Scheibennr.:");
    LabelSCHEIBE = value(0, 5, "LabelSCHEIBE");
    caption(1, 0, "Verein:");
    DBTextVEREIN = value(1, 1, "DBTextVEREIN", 3);
    caption(1, 4, "Klasse:");
    DBTextKLASSE = value(1, 5, "DBTextKLASSE");
    caption(2, 0, "Mannschaft:");
    DBTextMANNSCHAFT = value(2, 1, "DBTextMANNSCHAFT", 3);
    top->setColumnStretch(3, 1);
    main->addLayout(top);

    // Shots: ten rings, the "Ablage" and the total.
    auto* shots = new QGroupBox(QStringLiteral("Runde"), this);
    shots->setObjectName(QStringLiteral("PanelRUNDE"));
    auto* grid = new QGridLayout(shots);
    // Makes a right-aligned cell tied to one field of the DURCHGANG row; the shots and the counts
    // share it.
    auto bound = [&](QWidget* parent, const QString& name, const QString& field, int width) {
        auto* e = new TDBEdit(parent);
        e->setObjectName(name);
        e->setDataSource(d);
        e->setDataField(field);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    for (int n = 1; n <= 10; ++n) {
        auto* l = new QLabel(QString::number(n), shots);
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, 0, n - 1);
        TDBEdit* cell = bound(shots, QStringLiteral("DBEdit%1").arg(n), QStringLiteral("R%1").arg(n), 40);
        // The tag carries the shot number to DBEdit1Change(). For n = 3 the cell is DBEdit3, shows
        // R3 and sits in grid column 2.
        cell->setProperty("tag", n);
        cell->installEventFilter(this);
        // textEdited comes from the user's typing and not from setText(), so rings that the
        // program writes into the row do not reach DBEdit1Change().
        connect(cell, &QLineEdit::textEdited, this, [this, cell] { DBEdit1Change(cell); });
        DBEdit[size_t(n)] = cell;
        grid->addWidget(cell, 1, n - 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Ablage"), shots), 0, 10, Qt::AlignCenter);
    // T1 is also among the fields that typing shot 1 sets to 0, so an "Ablage" entered before that
    // shot is lost. This cell has no such handler: typing here leaves the rings alone.
    DBEditABLAGE = bound(shots, QStringLiteral("DBEditABLAGE"), QStringLiteral("T1"), 60);
    grid->addWidget(DBEditABLAGE, 1, 10);
    grid->addWidget(new QLabel(QStringLiteral("Summe"), shots), 0, 11, Qt::AlignCenter);
    DBEditSUMME60 = bound(shots, QStringLiteral("DBEditSUMME60"), QStringLiteral("SUMME60"), 60);
    // The total is calculated, so the cell neither writes to the row nor stops the Tab key.
    DBEditSUMME60->setReadOnlyLink(true);
    DBEditSUMME60->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(DBEditSUMME60, 1, 11);
    main->addWidget(shots);

    // Counts and the average: shown, never typed.
    PanelANZAHL = new QWidget(this);
    PanelANZAHL->setObjectName(QStringLiteral("PanelANZAHL"));
    auto* counts = new QGridLayout(PanelANZAHL);
    // Rings 10 to 6 fill the upper row and 5 to 1 the lower, two columns to a ring. Ring 7 gives 2
    // * (3 % 5) = 6 in row 0 and ring 2 gives 2 * (8 % 5) = 6 in row 1, so they stand one above
    // the other.
    for (int ring = 10; ring >= 1; --ring) {
        const int row = ring > 5 ? 0 : 1;
        const int col = 2 * ((10 - ring) % 5);
        counts->addWidget(new QLabel(QStringLiteral("%1 = ").arg(ring), PanelANZAHL), row, col, Qt::AlignRight);
        TDBEdit* anz = bound(PanelANZAHL, QStringLiteral("DBEditANZ%1").arg(ring), QStringLiteral("ANZ%1").arg(ring), 40);
        anz->setReadOnlyLink(true);
        counts->addWidget(anz, row, col + 1);
    }
    counts->addWidget(new QLabel(QStringLiteral("Schnitt ="), PanelANZAHL), 0, 10, Qt::AlignRight);
    EditSCHNITT = new QLineEdit(PanelANZAHL);
    EditSCHNITT->setObjectName(QStringLiteral("EditSCHNITT"));
    EditSCHNITT->setReadOnly(true);
    EditSCHNITT->setFixedWidth(60);
    EditSCHNITT->setAlignment(Qt::AlignRight);
    counts->addWidget(EditSCHNITT, 0, 11);
    PanelANZAHL->setEnabled(false);
    main->addWidget(PanelANZAHL);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    BitBtnBERECHNEN = knopf(buttons, "BitBtnBERECHNEN", "&Berechnen", "Ergebnis berechnen");
    BitBtnLoeschen = knopf(buttons, "BitBtnLoeschen", "&Löschen", "Schußdaten löschen");
    BitBtnSPEICHERN = knopf(buttons, "BitBtnSPEICHERN", "&Speichern", "Daten Speichern");
    BitBtnDRUCKEN = knopf(buttons, "BitBtnDRUCKEN", "&Drucken", "Speichern und Drucken");
    BitBtnABBRECHEN = knopf(buttons, "BitBtnABBRECHEN", "&Abbrechen", "Auswertung abbrechen");
    main->addLayout(buttons);
    StatusBar = statusZeile();
    main->addWidget(StatusBar);
    // Ties the window to the layout's size hint, so the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    FormAsDialog(this);

    // Hand entry and printing are handled in this class; the other handlers are inherited, with
    // Berechnen() and Loeschen() overridden here for what differs.
    beiKlick(BitBtnBERECHNEN, [this] { BitBtnBERECHNENClick(); });
    beiKlick(BitBtnLoeschen, [this] { BitBtnLoeschenClick(); });
    beiKlick(BitBtnSPEICHERN, [this] { BitBtnSPEICHERNClick(); });
    beiKlick(BitBtnDRUCKEN, [this] { BitBtnDRUCKENClick(); });
    beiKlick(BitBtnABBRECHEN, [this] { BitBtnABBRECHENClick(); });
    beiKlick(SpeedButtonHAND, [this] { SpeedButtonHANDClick(); });
    beiKlick(SpeedButtonSCHUSSPROTOKOLL, [this] { SpeedButtonSCHUSSPROTOKOLLClick(); });
}

TfrmVorderladerAuswertung::~TfrmVorderladerAuswertung() = default;

TfrmReportVorderladerSchussblatt* TfrmVorderladerAuswertung::Schussblatt() const {
    // The cast holds because BitBtnDRUCKENClick() passes no other type of sheet to the base class;
    // a null pointer stays null.
    return static_cast<TfrmReportVorderladerSchussblatt*>(sheet_);
}

void TfrmVorderladerAuswertung::FormShow() {
    // Comes first, since the class name, the shot count and the total below are read from the rows
    // it makes current.
    ZeigeTeilnehmerUndZeile();
    DBTextKLASSE->setText(feld(DM1->TTurnierklassen, "DISZIPLIN").AsString());
    const int schuss = klassenSchuss();
    if (schuss > 0) EditSCHNITT->setText(VorderladerSchnittDialog(feld(durchgang(), "SUMME60").AsFloat(), schuss));

    // As the default button, saving also answers the Enter key.
    BitBtnSPEICHERN->setDefault(true);
    BitBtnSPEICHERN->setFocus();
    CheckHandeingabe();
}

// The order matters: text still in a cell must reach the row before the calculation, and the
// average needs the fresh SUMME60. With a shot count of 0 the average box keeps its old text.
void TfrmVorderladerAuswertung::Berechnen() {
    TDataLink::UpdateRecords(durchgang());
    DM1->TDurchgangCalcFields();
    const int schuss = klassenSchuss();
    if (schuss > 0) EditSCHNITT->setText(VorderladerSchnittDialog(feld(durchgang(), "SUMME60").AsFloat(), schuss));
}

void TfrmVorderladerAuswertung::Loeschen() {
    LoeschenVorderlader(durchgang());
    // Recalculates from the cleared shots, so that totals and counts do not keep the old result.
    DM1->TDurchgangCalcFields();
}

// Asks for a series total and spreads it over the rings. The row is touched only after the total
// proved valid; the other outcomes return before any field is written.
void TfrmVorderladerAuswertung::SummeEingabe() {
    QString text = QStringLiteral("0");
    if (!platform::inputText(TranslateString(QStringLiteral("Serieneingabe")), TranslateString(QStringLiteral("Summe:")),
                             text))
        return; // a cancelled box counts as 0
    // Limits the shot count to 0 to 60 whatever the class row holds: 10 stays 10, a negative count
    // becomes 0.
    const int schuss = std::clamp(klassenSchuss(), 0, 60);
    QList<int> rings;
    switch (VerteileSerienSumme(SerienSummeWert(text), schuss, rings)) {
    case SerienSummeErgebnis::Nichts: return;
    case SerienSummeErgebnis::Ungueltig:
        platform::showError(TranslateString(QString::fromUtf8("Die Seriensumme ist ungültig!")));
        return;
    case SerienSummeErgebnis::Verteilt: break;
    }
    data::Dataset& d = durchgang();
    // Fields can be set only in an edit state, and a row already being edited must not be opened a
    // second time.
    if (!editing(d)) d.Edit();
    const SchussFelder shots(d);
    // Shots count from 1 and the list from 0, so rings[0] goes to R1.
    for (int n = 1; n <= rings.size(); ++n) {
        shots.need('R', n).SetAsFloat(rings[n - 1]);
        // Handles pending events after each ring, so the cells can repaint one by one while the
        // loop runs.
        QCoreApplication::processEvents();
    }
}

void TfrmVorderladerAuswertung::SpeedButtonHANDClick() {
    SummeEingabe();
    // Runs after a cancelled or invalid entry too, and then simply recalculates the rings as they
    // stand.
    Berechnen();
}

// Runs at each keystroke in a ring cell. A ring typed by hand no longer belongs to the stored shot
// position, so typing in DBEdit4 sets T4, X4 and Y4 to 0. Outside an edit state nothing is
// written.
void TfrmVorderladerAuswertung::DBEdit1Change(TDBEdit* cell) {
    data::Dataset& d = durchgang();
    if (!editing(d)) return;
    const int n = cell->property("tag").toInt();
    guarded([&] {
        const SchussFelder shots(d);
        for (char kind : {'T', 'X', 'Y'}) shots.need(kind, n).SetAsFloat(0);
    });
}

bool TfrmVorderladerAuswertung::eventFilter(QObject* watched, QEvent* event) {
    // When the key has been dealt with, returning true keeps it from the ring cell; other events
    // take the normal way.
    if (RingZehnerTaste(watched, event)) return true;
    return QDialog::eventFilter(watched, event);
}

void TfrmVorderladerAuswertung::BitBtnDRUCKENClick() {
    // Brings the row up to date first, so that the printed total and average match the rings on
    // screen.
    Berechnen();
    // A fresh sheet for each print, so no text or logo is left over from the last one. The dialog
    // is also its Qt parent; deleting the sheet first removes it from the parent, so it is not
    // deleted twice.
    auto sheet = std::make_unique<TfrmReportVorderladerSchussblatt>(this);
    data::Dataset& d = durchgang();
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& b = DM1->TBewerb;
    SchussblattDrucken(sheet.get(), sheet->RLReport(), [&] {
        // Does two jobs: it makes the participant's club current, whose name the sheet reads when
        // printing, and its result decides whether that name is shown.
        sheet->RLDBTextVEREIN->setVisible(DM1->LocateVerein(feld(t, "VEREIN_ID").AsInteger()));
        sheet->RLLabelMANNSCHAFT->setText(SchussblattMannschaft());
        sheet->RLLabelNAME->setText(SchussblattName());
        sheet->RLLabelSCHEIBEN->setText(ScheibenText());
        // Must precede the shot count below; the sheet's class name and its tenths mask also come
        // from the row found here.
        DM1->LocateTurnierklassen(feld(b, "BEWERB_ID").AsInteger(), feld(t, "TURNIERKLASSEN_ID").AsInteger());
        const int schuss = klassenSchuss();
        if (schuss > 0) sheet->RLLabelSCHNITT->setText(VorderladerSchnittBlatt(feld(d, "SUMME60").AsFloat(), schuss));
        const QString logo = feld(b, "LOGO").AsString();
        // With no logo set, or its file gone, the image stays empty and the sheet prints all the
        // same.
        if (!logo.isEmpty() && QFileInfo::exists(logo)) sheet->RLImageLOGO->loadFile(logo);
    });
    sheet.reset();
    CheckHandeingabe();
}
