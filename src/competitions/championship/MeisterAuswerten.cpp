/*
 * Builds and drives the dialog in which one participant's result row is read from a scoring
 * machine, edited, calculated, stored and printed. A read-out goes from the reader into the buffer
 * schuesse; Einbuchen books it into the row that durchgang() returns, recalculates and sets
 * VonMaschine. That flag decides whether WriteSchussLog writes anything, and it is reset together
 * with the buffer once the change is stored or discarded. The methods read the current rows of the
 * DM1 tables for competition, class and participant, so these must stand on the right records
 * before the dialog is shown.
 */
#include "competitions/championship/MeisterAuswerten.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "competitions/championship/MeisterErgebnis.h"
#include "competitions/championship/ReportMeisterSchussblatt.h"
#include "competitions/championship/Guarded.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "core/datamodule/TranslateString.h"
#include "report/Report.h"

#include <QCheckBox>
#include <QColor>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

TfrmMeisterAuswerten* frmMeisterAuswerten = nullptr;

namespace {

using dmsteps::feld;

using dmsteps::editing;

} // namespace

TfrmMeisterAuswerten::TfrmMeisterAuswerten(QWidget* owner) : TfrmMeisterAuswerten(owner, false) {}

// The flag runde switches the dialog between the two result tables: it binds the edits to
// TDurchgang2 instead of TDurchgang and makes the round labels visible.
TfrmMeisterAuswerten::TfrmMeisterAuswerten(QWidget* owner, bool runde) : TErgebnisDialog(owner) {
    setObjectName(QStringLiteral("frmMeisterAuswerten"));
    setWindowTitle(QStringLiteral("Auswerten"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    // Without a data module the controls are built all the same, bound to no dataset.
    data::Dataset* d = DM1 ? (runde ? &DM1->TDurchgang2 : &DM1->TDurchgang) : nullptr;
    auto* main = new QVBoxLayout(this);

    // Tool bar in two rows: in one, its captions would make the dialog wider
    // than a 1024 pixel screen. Entering and combining shots above, showing
    // and sending them below.
    auto* toolBar = new QHBoxLayout;
    auto* toolBar2 = new QHBoxLayout;
    auto tool = [&](QBoxLayout* bar, const char* name, const char* hint) { return werkzeug(bar, name, hint); };
    SpeedButtonHAND = tool(toolBar, "SpeedButtonHAND", "Händische Serieneingabe");
    SpeedButton1 = tool(toolBar, "SpeedButton1", "Schuß einfügen");
    SpeedButtonEhren = tool(toolBar, "SpeedButtonEhren", "Ehrenscheiben Auswerten");
    SpeedButtonKOMBINIEREN = tool(toolBar, "SpeedButtonKOMBINIEREN", "Schussdaten mit Runde kombinieren");
    toolBar->addStretch();
    SpeedButtonSCHUSSPROTOKOLL = tool(toolBar2, "SpeedButtonSCHUSSPROTOKOLL", "Schussprotokoll anzeigen");
    toolBar2->addStretch();
    SpeedButtonAN_PROJEKTOR = tool(toolBar2, "SpeedButtonAN_PROJEKTOR", "Schussdaten an Projektor schicken");
    CheckBoxSENDEN = new QCheckBox(QStringLiteral("Daten senden"), this);
    CheckBoxSENDEN->setObjectName(QStringLiteral("CheckBoxSENDEN"));
    toolBar2->addWidget(CheckBoxSENDEN);
    main->addLayout(toolBar);
    main->addLayout(toolBar2);

    // Participant.
    auto* top = new QGridLayout;
    auto caption = [&](int row, int col, const char* text) {
        top->addWidget(new QLabel(QString::fromUtf8(text), this), row, col);
    };
    auto value = [&](int row, int col, const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        top->addWidget(l, row, col);
        return l;
    };
    caption(0, 0, "Schütze:");
    LabelSCHUETZEN_NR = value(0, 1, "LabelSCHUETZEN_NR");
    LabelNAME = value(0, 2, "LabelNAME");
    caption(1, 0, "Verein:");
    DBTextVEREIN = value(1, 1, "DBTextVEREIN");
    caption(1, 3, "Klasse:");
    DBTextKLASSE = value(1, 4, "DBTextKLASSE");
    caption(2, 0, "Mannschaft:");
    DBTextMANNSCHAFT = value(2, 1, "DBTextMANNSCHAFT");
    caption(2, 3, "Scheibennr.:");
    LabelSCHEIBE = value(2, 4, "LabelSCHEIBE");
    LabelRUNDE_TITEL = new QLabel(QStringLiteral("Runde:"), this);
    top->addWidget(LabelRUNDE_TITEL, 0, 3);
    LabelRUNDE = value(0, 4, "LabelRUNDE");
    LabelRUNDE_TITEL->setVisible(runde);
    LabelRUNDE->setVisible(runde);
    main->addLayout(top);

    // Rings, row by row, the series sums at the row ends.
    auto sumEdit = [&](QWidget* parent, const QString& field) {
        // These values come from the row and are not typed here: the link is read-only and the
        // edit takes no focus, so the Tab key passes from ring to ring.
        auto* e = new TDBEdit(parent);
        e->setObjectName(QStringLiteral("DBEdit") + field);
        e->setDataSource(d);
        e->setDataField(field);
        e->setReadOnlyLink(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(60);
        return e;
    };
    auto ringRows = [&](QWidget* panel, int firstRow, int lastRow, bool heading) {
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        if (heading) {
            grid->addWidget(new QLabel(QStringLiteral("Runde"), panel), 0, 0);
            for (int c = 1; c <= 10; ++c) {
                auto* l = new QLabel(QString::number(c), panel);
                l->setAlignment(Qt::AlignCenter);
                grid->addWidget(l, 0, c);
            }
        }
        for (int row = firstRow; row <= lastRow; ++row) {
            const int line = row - firstRow + 1;
            grid->addWidget(new QLabel(QString::number(row), panel), line, 0);
            for (int c = 1; c <= 10; ++c) {
                // Row 5, column 3 gives 4 * 10 + 3 = 43: the cell is bound to R43 and kept in
                // RingCells[43], so the index is the shot number, starting at 1.
                const int n = (row - 1) * 10 + c;
                auto* cell = new TDBEdit(panel);
                cell->setObjectName(QStringLiteral("DBEditR%1").arg(n));
                cell->setProperty("tag", n);
                cell->setDataSource(d);
                cell->setDataField(QStringLiteral("R%1").arg(n));
                cell->setFixedWidth(44);
                RingCells[size_t(n)] = cell;
                grid->addWidget(cell, line, c);
            }
            grid->addWidget(sumEdit(panel, QStringLiteral("SUMME%1").arg(row)), line, 11);
        }
        return grid;
    };
    Panel40 = new QWidget(this);
    Panel40->setObjectName(QStringLiteral("Panel40"));
    QGridLayout* grid40 = ringRows(Panel40, 1, 4, true);
    grid40->addWidget(sumEdit(Panel40, QStringLiteral("SUMME40")), 5, 11);
    main->addWidget(Panel40);
    Panel60 = new QWidget(this);
    Panel60->setObjectName(QStringLiteral("Panel60"));
    QGridLayout* grid60 = ringRows(Panel60, 5, 6, false);
    grid60->addWidget(sumEdit(Panel60, QStringLiteral("SUMME60")), 3, 11);
    grid60->addWidget(new QLabel(QStringLiteral("Zuschlag"), Panel60), 3, 9, 1, 2, Qt::AlignRight);
    grid60->addWidget(sumEdit(Panel60, QStringLiteral("SUMME_ZUSCHLAG")), 4, 11);
    main->addWidget(Panel60);

    // Counts, best Teilers and the average: shown, never typed.
    PanelSUMME = new QWidget(this);
    PanelSUMME->setObjectName(QStringLiteral("PanelSUMME"));
    auto* sums = new QHBoxLayout(PanelSUMME);
    const std::pair<const char*, const char*> counts[] = {{"10 = ", "ANZ10"}, {"9 = ", "ANZ9"},
                                                          {"8 = ", "ANZ8"},   {"7 = ", "ANZ7"},
                                                          {"IZ = ", "ANZ_IZ"}, {"Teiler 1", "SCHLECKER"},
                                                          {"Teiler 2", "SCHLECKER2"}};
    for (const auto& [text, field] : counts) {
        sums->addWidget(new QLabel(QString::fromLatin1(text), PanelSUMME));
        sums->addWidget(sumEdit(PanelSUMME, QString::fromLatin1(field)));
    }
    sums->addWidget(new QLabel(QStringLiteral("Schnitt"), PanelSUMME));
    EditSCHNITT = new QLineEdit(PanelSUMME);
    EditSCHNITT->setObjectName(QStringLiteral("EditSCHNITT"));
    EditSCHNITT->setReadOnly(true);
    EditSCHNITT->setFixedWidth(60);
    sums->addWidget(EditSCHNITT);
    PanelSUMME->setEnabled(false);
    main->addWidget(PanelSUMME);

    // Buttons.
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const char* text, const char* hint) {
        return knopf(buttons, name, text, hint);
    };
    BitBtnBERECHNEN = button("BitBtnBERECHNEN", "&Berechnen", nullptr);
    BitBtnLoeschen = button("BitBtnLoeschen", "&Löschen", "Schußdaten löschen");
    BitBtnEINLESEN = button("BitBtnEINLESEN", "&Einlesen", "Daten von Auswertungsmaschine einlesen");
    BitBtnSPEICHERN = button("BitBtnSPEICHERN", "&Speichern", nullptr);
    BitBtnDRUCKEN = button("BitBtnDRUCKEN", "&Drucken", "Speichern und Drucken");
    BitBtnABBRECHEN = button("BitBtnABBRECHEN", "&Schließen", nullptr);
    main->addLayout(buttons);
    StatusBar = statusZeile();
    main->addWidget(StatusBar);
    // Ties the dialog's size to the layout's size hint, so it fits its contents and cannot be
    // resized by hand.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    beiKlick(BitBtnBERECHNEN, [this] { BitBtnBERECHNENClick(); });
    beiKlick(BitBtnLoeschen, [this] { BitBtnLoeschenClick(); });
    beiKlick(BitBtnEINLESEN, [this] { BitBtnEINLESENClick(); });
    beiKlick(BitBtnSPEICHERN, [this] { BitBtnSPEICHERNClick(); });
    beiKlick(BitBtnDRUCKEN, [this] { BitBtnDRUCKENClick(); });
    beiKlick(BitBtnABBRECHEN, [this] { BitBtnABBRECHENClick(); });
    beiKlick(SpeedButtonHAND, [this] { SpeedButtonHANDClick(); });
    beiKlick(SpeedButton1, [this] { SpeedButton1Click(); });
    beiKlick(SpeedButtonEhren, [this] { SpeedButtonEhrenClick(); });
    beiKlick(SpeedButtonKOMBINIEREN, [this] { SpeedButtonKOMBINIERENClick(); });
    beiKlick(SpeedButtonSCHUSSPROTOKOLL, [this] { SpeedButtonSCHUSSPROTOKOLLClick(); });
    beiKlick(SpeedButtonAN_PROJEKTOR, [this] { SpeedButtonAN_PROJEKTORClick(); });
    beiKlick(CheckBoxSENDEN, [this] { CheckBoxSENDENClick(); });
}

TfrmMeisterAuswerten::~TfrmMeisterAuswerten() {
    if (frmMeisterAuswerten == this) frmMeisterAuswerten = nullptr;
}

TfrmReportMeisterSchussblatt* TfrmMeisterAuswerten::Schussblatt() const {
    // The cast is unchecked, so sheet_ may hold only this report type, the one BitBtnDRUCKENClick
    // creates, or null, which stays null.
    return static_cast<TfrmReportMeisterSchussblatt*>(sheet_);
}

void TfrmMeisterAuswerten::FormShow() {
    CheckBoxSENDEN->setChecked(DoSenden);
    ZeigeTeilnehmerUndZeile();
    data::Dataset& k = DM1->TTurnierklassen;
    DBTextKLASSE->setText(feld(k, "BEZEICHNUNG").AsString());

    const int schuss = feld(k, "SCHUSS").AsInteger();
    // Rows 5 and 6 are open only for classes of exactly 60 shots; with 40 the panel is greyed and
    // takes no input.
    Panel60->setEnabled(schuss == 60);
    if (schuss > 0) EditSCHNITT->setText(MeisterSchnittText(Schnitt()));

    zehntel = false;
    // LocateScheibenTyp has to come first, since it moves TScheibentyp to the class's target,
    // whose KURZBEZ is then tested; without a hit zehntel stays false.
    if (DM1->LocateScheibenTyp(feld(k, "SCHEIBEN_TYPE_ID").AsInteger()) &&
        ZehntelScheibe(feld(DM1->TScheibentyp, "KURZBEZ").AsString()))
        zehntel = true;

    BitBtnEINLESEN->setDefault(true);
    BitBtnEINLESEN->setFocus();
    CheckHandeingabe();
}

double TfrmMeisterAuswerten::Schnitt() {
    // The average depends on the competition's WERTUNGSART and the class's shot count. It uses
    // SUMME60 as it stands in the row, so it is current only after a calculation.
    data::Dataset& b = DM1->TBewerb;
    return MeisterSchnitt(feld(b, "WERTUNGSART").AsString(), feld(DM1->TTurnierklassen, "SCHUSS").AsInteger(),
                          feld(b, "ANZAHL_BESTE_SERIEN").AsInteger(), feld(durchgang(), "SUMME60").AsFloat());
}

void TfrmMeisterAuswerten::Berechnen() {
    // What the edits hold goes into the row first, then the totals are calculated from the row.
    // The average comes last, because Schnitt reads the new SUMME60.
    TDataLink::UpdateRecords(durchgang());
    Tabelle.berechnen();
    EditSCHNITT->setText(MeisterSchnittText(Schnitt()));
}

void TfrmMeisterAuswerten::Loeschen() {
    // Buffer and row are emptied together so that they do not contradict each other. EditSCHNITT
    // is not refreshed here; BitBtnEINLESENClick does that with its closing Berechnen.
    InitSchussDaten(schuesse);
    LoeschenSchuesse(durchgang());
    Tabelle.berechnen();
}

void TfrmMeisterAuswerten::Einbuchen() {
    EinbuchenSchuesse(durchgang(), schuesse);
    Berechnen();
    // Set last, so a booking or calculation that throws does not mark the row as a machine
    // read-out.
    VonMaschine = true;
}

void TfrmMeisterAuswerten::setButtonsEnabled(bool on) {
    // The read button is switched only in this override. BitBtnEINLESENClick calls the base
    // version directly, so that button keeps its state during a reading.
    TErgebnisDialog::setButtonsEnabled(on);
    BitBtnEINLESEN->setEnabled(on);
}

void TfrmMeisterAuswerten::LeseVonMaschine() {
    data::Dataset& k = DM1->TTurnierklassen;
    const int typ = ZelvoConfig ? ZelvoConfig->GetTyp() : 0;
    const int rueckgabe = ZelvoConfig ? ZelvoConfig->GetRueckgabe() : 0;
    const QVariantList args = ReaderArgs(typ, feld(k, "SCHUSS").AsInteger(), zehntel,
                                         feld(k, "SCHUSS_PRO_SCHEIBE").AsInteger(), rueckgabe);
    // The result dialogs leave their readers untranslated.
    if (RunReader(typ, this, args, false)) Einbuchen();
}

void TfrmMeisterAuswerten::BitBtnEINLESENClick() {
    InitSchussDaten(schuesse);
    Berechnen();
    // The rounding takes a sum below 0.5 as empty, and then no question is asked. Otherwise a
    // false from DatenLoeschen returns before Loeschen, and the row keeps its shots.
    if (std::round(feld(durchgang(), "SUMME60").AsFloat()) != 0 && !DatenLoeschen()) return;
    TErgebnisDialog::setButtonsEnabled(false);
    // While the reader is open the read button says how the read ends.
    BitBtnEINLESEN->setText(QStringLiteral("&Fertig"));
    {
        // Runs also when the reader throws, so buttons and caption do not stay in the reading
        // state. The block closes before setFocus below, as Qt gives no focus to a disabled
        // button.
        Finally restore{[this] {
            TErgebnisDialog::setButtonsEnabled(true);
            BitBtnEINLESEN->setText(QStringLiteral("&Einlesen"));
        }};
        // Empties the row before the reader opens. A cancelled reading therefore leaves it without
        // shots, since Einbuchen runs only when RunReader returns true.
        Loeschen();
        LeseVonMaschine();
    }
    BitBtnDRUCKEN->setFocus();
    StatusBar->clearMessage();
    Berechnen();
}

// Must run while schuesse still holds the read-out, that is before AenderungGespeichert empties
// it.
void TfrmMeisterAuswerten::MitAenderungSpeichern() { WriteSchussLog(); }

void TfrmMeisterAuswerten::AenderungGespeichert() {
    // The read-out is in the shot log now: the next save logs it no more.
    VonMaschine = false;
    InitSchussDaten(schuesse);
}

void TfrmMeisterAuswerten::AenderungVerworfen() {
    InitSchussDaten(schuesse);
    // Left set, the flag would let the next save log the buffer that was just emptied.
    VonMaschine = false;
}

void TfrmMeisterAuswerten::BitBtnDRUCKENClick() {
    Berechnen();
    auto sheet = std::make_unique<TfrmReportMeisterSchussblatt>(this);
    // The sheet belongs to this method: SchussblattDrucken gets a plain pointer and a callback
    // that fills the report, and the reset below destroys the sheet before CheckHandeingabe runs.
    SchussblattDrucken(sheet.get(), sheet->RLReport(), [&] { SchussblattFuellen(*sheet); });
    sheet.reset();
    CheckHandeingabe();
}

QString TfrmMeisterAuswerten::SchussblattScheiben() const { return ScheibenText(); }

QString TfrmMeisterAuswerten::SchussblattTeam() const { return SchussblattMannschaft(); }

void TfrmMeisterAuswerten::SchussblattFuellen(TfrmReportMeisterSchussblatt& sheet) {
    report::Report& report = sheet.RLReport();
    data::Dataset& d = durchgang();
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& b = DM1->TBewerb;
    data::Dataset& k = DM1->TTurnierklassen;
    InitSchussBild(report);

    const int anzahl = feld(k, "SCHUSS").AsInteger();
    // The locate is part of the condition because the block reads the target's measures from
    // TScheibentyp. With SCHUSS_BILD off it is not even tried, and the picture and the IZ colours
    // are left alone.
    if (feld(b, "SCHUSS_BILD").AsBoolean() && DM1->LocateScheibenTyp(feld(k, "SCHEIBEN_TYPE_ID").AsInteger())) {
        // The row's shots, the rest zero, for the shot picture.
        auto bild = std::make_unique<SchussArray>();
        const SchussFelder shots(d);
        // The row has columns for 60 shots, numbered from 1, so the loop stops there even if the
        // class has more.
        for (int n = 1; n <= std::min(anzahl, 60); ++n) {
            schuss& s = (*bild)[n];
            s.x = shots.need('X', n).AsFloat();
            s.y = shots.need('Y', n).AsFloat();
            s.ring = shots.need('R', n).AsFloat();
            s.teiler = shots.need('T', n).AsFloat();
        }
        // Inner tens only mean something on targets with tenths.
        const QColor izFarbe = ZehntelScheibe(feld(DM1->TScheibentyp, "KURZBEZ").AsString())
                                   ? palette().color(QPalette::WindowText)
                                   : QColor(Qt::white);
        // White makes the text vanish on white paper while the label keeps its place; the club
        // caption below is treated the same way.
        sheet.RLLabelIZ->setColor(izFarbe);
        sheet.RLDBTextIZ->setColor(izFarbe);
        data::Dataset& st = DM1->TScheibentyp;
        SchussBild(report, *bild, anzahl, feld(k, "BAND").AsInteger(), feld(st, "MAXIMAL").AsInteger(),
                   feld(st, "DIFFERENZ").AsInteger(), feld(st, "MAX_RINGE").AsInteger(), feld(st, "FAKTOR").AsFloat(),
                   feld(st, "FAKTOR_DISAG").AsFloat(), feld(st, "KURZBEZ").AsString(),
                   ZelvoSchussBildMassstab(feld(st, "KURZBEZ").AsString()));
    }
    sheet.RLLabelVEREIN->setColor(DM1->LocateVerein(feld(t, "VEREIN_ID").AsInteger())
                                      ? palette().color(QPalette::WindowText)
                                      : QColor(Qt::white));
    sheet.RLLabelMANNSCHAFT->setText(SchussblattTeam());

    // Schnitt below reads SCHUSS from the current class row, so the table is first moved to the
    // participant's class in this competition.
    DM1->LocateTurnierklassen(feld(b, "BEWERB_ID").AsInteger(), feld(t, "TURNIERKLASSEN_ID").AsInteger());
    sheet.RLLabelNAME->setText(SchussblattName());
    sheet.RLLabelSCHEIBE->setText(SchussblattScheiben());
    // Series 5 and 6 and the total of 60 appear from 60 shots on. The total's field may be null,
    // so the pointer is tested before use.
    sheet.setZeilen56Sichtbar(anzahl > 59);
    if (sheet.RLDBTextSUMME60) sheet.RLDBTextSUMME60->setVisible(anzahl > 59);
    if (anzahl > 0) sheet.RLLabelSCHNITT->setText(MeisterSchnittText(Schnitt()));
    // Without a Teiler the field holds a marker number, which would otherwise be printed like a
    // real value.
    sheet.RLDBTextSCHLECKER->setVisible(!IstKeinTeiler(feld(d, "SCHLECKER").AsFloat()));
    const QString logo = feld(b, "LOGO").AsString();
    if (!logo.isEmpty() && QFileInfo::exists(logo)) sheet.RLImageLOGO->loadFile(logo);
}

void TfrmMeisterAuswerten::WriteSchussLog() {
    // Without a booked read-out there is nothing from the machine in schuesse to log, so the
    // method returns without an entry.
    if (!VonMaschine) return;
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& k = DM1->TTurnierklassen;
    DM1->WriteSchussLog(feld(DM1->TBewerb, "BEZEICHNUNG").AsString(), RundenName(), feld(t, "SCHUETZEN_NR").AsInteger(),
                        feld(t, "ZUNAME").AsString(), feld(t, "VORNAME").AsString(),
                        feld(t, "KLASSEN_BEZEICHNUNG").AsString(), feld(t, "VEREIN_BEZEICHNUNG").AsString(),
                        feld(k, "SCHEIBEN_TYPE_ID").AsInteger(), feld(k, "BAND").AsInteger(), schuesse,
                        feld(k, "SERIENGROESSE").AsInteger(), feld(k, "ZEHNTEL").AsBoolean());
}

void TfrmMeisterAuswerten::SpeedButtonAN_PROJEKTORClick() {
    data::Dataset& t = DM1->TTeilnehmer;
    data::Dataset& k = DM1->TTurnierklassen;
    // Takes the shots from the row instead of schuesse and does not look at VonMaschine, so rings
    // typed by hand are sent too.
    DM1->SendToSchusslog(durchgang(), feld(DM1->TBewerb, "BEZEICHNUNG").AsString(), RundenName(),
                         feld(t, "SCHUETZEN_NR").AsInteger(), feld(t, "ZUNAME").AsString(),
                         feld(t, "VORNAME").AsString(), feld(t, "KLASSEN_BEZEICHNUNG").AsString(),
                         feld(t, "VEREIN_BEZEICHNUNG").AsString(), feld(k, "SCHEIBEN_TYPE_ID").AsInteger(),
                         feld(k, "BAND").AsInteger(), feld(k, "SERIENGROESSE").AsInteger(),
                         feld(k, "ZEHNTEL").AsBoolean());
}

void TfrmMeisterAuswerten::CheckBoxSENDENClick() { DoSenden = CheckBoxSENDEN->isChecked(); }

void TfrmMeisterAuswerten::SpeedButtonHANDClick() {
    RunDialog(QString::fromLatin1(kSerienHandeingabeDialog), this);
    Berechnen();
}

void TfrmMeisterAuswerten::SpeedButton1Click() {
    // An inserted shot shifts the later ones in the row, so series sums and counts fit again only
    // after Berechnen.
    RunDialog(QString::fromLatin1(kSchussEinfuegenDialog), this);
    Berechnen();
}

void TfrmMeisterAuswerten::SpeedButtonKOMBINIERENClick() {
    // The copy reads the stored row by SQL, so changes still held in edit state have to be saved
    // first, or the round would get the old result.
    Speichern();
    data::Dataset& t = DM1->TTeilnehmer;
    // The order is the one TfrmKombinieren::SetParam takes apart by index: competition, shooter
    // number, participant, family name, first name.
    RunDialog(QString::fromLatin1(kKombinierenDialog), this,
              {feld(DM1->TBewerb, "BEWERB_ID").AsInteger(), feld(t, "SCHUETZEN_NR").AsInteger(),
               feld(t, "TEILNEHMER_ID").AsInteger(), feld(t, "ZUNAME").AsString(), feld(t, "VORNAME").AsString()});
    // Saving may have ended the edit state that further changes to the row need; a row still being
    // edited is left alone.
    if (!editing(durchgang())) durchgang().Edit();
}

void TfrmMeisterAuswerten::SpeedButtonEhrenClick() {
    // Only the two ids are handed over; the result row is neither saved nor recalculated here.
    Call_EhrenscheibenEinlesen(this, feld(DM1->TBewerb, "BEWERB_ID").AsInteger(),
                               feld(DM1->TTeilnehmer, "TEILNEHMER_ID").AsInteger());
}
