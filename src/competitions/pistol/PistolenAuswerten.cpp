/*
 * Runs the two modal dialogs that edit one participant's pistol result: the bound sheet with sixty
 * shots in six series, and the hand entry that takes half-series sums instead. Both work on the
 * current row of DM1->TDurchgang3, which the sheet finds by four keys copied on opening and keeps
 * in edit while it is open. Typed text goes into the row, the data module recalculates the sums,
 * and posting happens only on saving, clearing or printing. The hand entry copies values out of
 * that row and writes them back on OK without posting, so its input is saved or dropped with the
 * sheet's own.
 */
#include "competitions/pistol/PistolenAuswerten.h"
#include "core/datamodule/DatasetSteps.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "competitions/pistol/PistolenErgebnis.h"
#include "competitions/pistol/ReportPistolenSchussblatt.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/TranslateForm.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "platform/Messages.h"
#include "report/Elements.h"
#include "report/Report.h"

#include <QApplication>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using dmsteps::editing;

// The edit comes back without a data source; FormShow binds all edits of the dialog at once, after
// the row's keys have been read. The layout it is added to gives it its parent.
TDBEdit* feldEdit(const QString& field, int width, bool readOnly) {
    auto* e = new TDBEdit;
    e->setDataField(field);
    e->setFixedWidth(width);
    e->setAlignment(Qt::AlignRight);
    if (readOnly) {
        e->setReadOnlyLink(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    return e;
}

// Writes what is typed into the edit and shows it as the field does; false,
// with the text left pending, when the field refuses it.
bool writes(TDBEdit* edit) {
    try {
        edit->DataLink().UpdateRecord();
    } catch (const std::exception&) {
        return false;
    }
    edit->DataLink().Reset();
    return true;
}

// An inactive or empty dataset gives an empty string, so a label stays blank instead of reading a
// field without a row.
QString text(data::Dataset& ds, const char* field) {
    if (!ds.Active() || ds.IsEmpty()) return {};
    return ds.FieldByName(QString::fromLatin1(field)).AsString();
}

// The field lists of a cleared result: every sum and inner-ten count.
QStringList summenFelder() {
    // Six single names plus six patterns for each of six series make 42 fields; s = 2 adds SUMME2,
    // SUMME2A, SUMME2B and the three matching ANZ_IZ_ names. The shots R1 to R60 and the counts
    // ANZ1 to ANZ10 are not in the list, because the caller sets those to 0 and these to null.
    QStringList f{"SUMME20", "SUMME30", "SUMME40", "SUMME60", "ANZ_IZ", "STOERUNG"};
    for (int s = 1; s <= 6; ++s)
        for (const char* p :
             {"SUMME%1", "SUMME%1A", "SUMME%1B", "ANZ_IZ_SUMME%1", "ANZ_IZ_SUMME%1A", "ANZ_IZ_SUMME%1B"})
            f << QString::fromLatin1(p).arg(s);
    return f;
}

} // namespace

// ------------------------------------------------------------------ result dialog

TfrmPistolenAuswerten::TfrmPistolenAuswerten(QWidget* parent)
    : QDialog(parent), wache_{*this, []() -> data::Dataset& { return DM1->TDurchgang3; },
                              [this] { zeileBearbeiten(); }, [this] { setButtonsEnabled(false); }} {
    // The guard wache_ receives the dataset through a function, so DM1 is looked up when the guard
    // asks and not here. Its two callbacks put the participant's row back in edit and disable the
    // buttons.
    setObjectName(QStringLiteral("frmPistolenAuswerten"));
    setWindowTitle(QStringLiteral("Auswerten"));
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);

    auto* tools = new QHBoxLayout;
    SpeedButtonHAND = new QToolButton;
    SpeedButtonHAND->setText(QStringLiteral("Händische Serieneingabe"));
    SpeedButtonHAND->setToolTip(SpeedButtonHAND->text());
    SpeedButtonSCHUSSPROTOKOLL = new QToolButton;
    SpeedButtonSCHUSSPROTOKOLL->setText(QStringLiteral("Schussprotokoll anzeigen"));
    SpeedButtonSCHUSSPROTOKOLL->setToolTip(SpeedButtonSCHUSSPROTOKOLL->text());
    tools->addWidget(SpeedButtonHAND);
    tools->addWidget(SpeedButtonSCHUSSPROTOKOLL);
    tools->addStretch();
    main->addLayout(tools);

    auto* head = new QGridLayout;
    // Puts the caption in col and the value label, which it returns for FormShow to fill, in col +
    // 1. Captions therefore stand in columns 0 and 2, and the stretch below goes to the value
    // columns 1 and 3.
    auto headLabel = [&](int row, int col, const char* caption) {
        head->addWidget(new QLabel(QString::fromUtf8(caption)), row, col);
        auto* l = new QLabel;
        head->addWidget(l, row, col + 1);
        return l;
    };
    LabelSCHUETZE = headLabel(0, 0, "Schütze:");
    LabelVEREIN = headLabel(1, 0, "Verein:");
    LabelKLASSE = headLabel(2, 0, "Klasse:");
    LabelSCHEIBE = headLabel(0, 2, "Scheibennr.:");
    LabelMANNSCHAFT = headLabel(1, 2, "Mannschaft:");
    LabelBEWERB = headLabel(2, 2, "Bewerb:");
    LabelRUNDE = headLabel(3, 2, "Runde:");
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    main->addLayout(head);

    // Columns: row head, shots 1-5, half A, IZ A, shots 6-10, half B, IZ B,
    // series, series IZ, running total.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(3);
    const QStringList heads{"",  "1", "2", "3",  "4", "5",  "A",     "IZ", "6",
                            "7", "8", "9", "10", "B", "IZ", "Serie", "IZ", ""};
    for (int c = 0; c < heads.size(); ++c)
        grid->addWidget(new QLabel(heads[c]), 0, c, Qt::AlignCenter);
    for (int s = 1; s <= 6; ++s) {
        grid->addWidget(new QLabel(QString::number(s)), s, 0);
        for (int c = 1; c <= 10; ++c) {
            // Shots are numbered through the series, counted from 1: series 2, column 3 is shot
            // 13, bound to R13 and kept in EditR[13].
            const int n = (s - 1) * 10 + c;
            TDBEdit* e = feldEdit(QStringLiteral("R%1").arg(n), 34, false);
            e->setObjectName(QStringLiteral("EditR%1").arg(n));
            // The property marks a shot edit. The inner-ten edits share the same event filter but
            // lack it, and eventFilter tells the two kinds apart by that alone.
            e->setProperty("schuss", n);
            e->installEventFilter(this);
            EditR[size_t(n)] = e;
            // Shots 6 to 10 move two columns to the right, into 8 to 12, which leaves columns 6
            // and 7 for the sum and inner tens of half A.
            grid->addWidget(e, s, c <= 5 ? c : c + 2);
        }
        for (int h = 0; h < 2; ++h) {
            const QString half = h == 0 ? QStringLiteral("A") : QStringLiteral("B");
            TDBEdit* sum = feldEdit(QStringLiteral("SUMME%1%2").arg(s).arg(half), 40, false);
            sum->setFocusPolicy(Qt::ClickFocus); // editable, but not in the tab order
            TDBEdit* iz = feldEdit(QStringLiteral("ANZ_IZ_SUMME%1%2").arg(s).arg(half), 30, false);
            iz->setObjectName(QStringLiteral("EditIZ%1%2").arg(s).arg(half));
            iz->installEventFilter(this);
            // Halves are numbered 1 to 12 through the series: series 3 has half A at 5 and half B
            // at 6. FormShow and the tab order rely on the same formula.
            EditHALB[size_t(2 * s - 1 + h)] = sum;
            EditIZ[size_t(2 * s - 1 + h)] = iz;
            grid->addWidget(sum, s, h == 0 ? 6 : 13);
            grid->addWidget(iz, s, h == 0 ? 7 : 14);
        }
        TDBEdit* serie = feldEdit(QStringLiteral("SUMME%1").arg(s), 44, false);
        serie->setFocusPolicy(Qt::ClickFocus);
        EditSERIE[size_t(s)] = serie;
        grid->addWidget(serie, s, 15);
        grid->addWidget(feldEdit(QStringLiteral("ANZ_IZ_SUMME%1").arg(s), 30, true), s, 16);
    }
    // The first number is the grid row, which is also the last series counted in the total:
    // SUMME30 stands beside series 3. There is no running total beside series 1 and 5.
    const std::pair<int, const char*> running[] = {
        {2, "SUMME20"}, {3, "SUMME30"}, {4, "SUMME40"}, {6, "SUMME60"}};
    for (const auto& [row, field] : running)
        grid->addWidget(feldEdit(QString::fromLatin1(field), 50, true), row, 17);
    main->addLayout(grid);

    auto* gesamt = new QGroupBox(QStringLiteral("Gesamt"));
    auto* g = new QHBoxLayout(gesamt);
    EditSUMME60 = feldEdit(QStringLiteral("SUMME60"), 60, true);
    EditSTOERUNG = feldEdit(QStringLiteral("STOERUNG"), 40, false);
    g->addWidget(EditSUMME60);
    g->addWidget(new QLabel(QStringLiteral("Störung")));
    g->addWidget(EditSTOERUNG);
    g->addStretch();
    main->addWidget(gesamt);

    auto* counts = new QHBoxLayout;
    for (int r = 10; r >= 5; --r) {
        counts->addWidget(new QLabel(QStringLiteral("%1er").arg(r)));
        counts->addWidget(feldEdit(QStringLiteral("ANZ%1").arg(r), 30, true));
    }
    counts->addWidget(new QLabel(QStringLiteral("IZ = ")));
    counts->addWidget(feldEdit(QStringLiteral("ANZ_IZ"), 30, true));
    counts->addWidget(new QLabel(QStringLiteral("Schnitt")));
    LabelSCHNITT = new QLabel;
    LabelSCHNITT->setMinimumWidth(50);
    counts->addWidget(LabelSCHNITT);
    counts->addStretch();
    main->addLayout(counts);

    auto* buttons = new QHBoxLayout;
    BitBtnBERECHNEN = new QPushButton(QStringLiteral("&Berechnen"));
    BitBtnLOESCHEN = new QPushButton(QStringLiteral("&Löschen"));
    BitBtnSPEICHERN = new QPushButton(QStringLiteral("&Speichern"));
    BitBtnDRUCKEN = new QPushButton(QStringLiteral("&Drucken"));
    BitBtnDRUCKEN->setToolTip(QStringLiteral("Speichern und Drucken"));
    BitBtnSCHLIESSEN = new QPushButton(QStringLiteral("&Schließen"));
    for (QPushButton* b :
         {BitBtnBERECHNEN, BitBtnLOESCHEN, BitBtnSPEICHERN, BitBtnDRUCKEN, BitBtnSCHLIESSEN}) {
        // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a shot edit
        // would then press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons);

    // The tab order: the shots and inner tens of each half, series by series.
    QWidget* previous = nullptr;
    for (int s = 1; s <= 6; ++s)
        for (int h = 0; h < 2; ++h) {
            for (int c = 1; c <= 5; ++c) {
                // Series 2, half B, third shot gives 10 + 5 + 3 = 18. After five shots the chain
                // goes to the inner tens of that half and from there to the next half, so typing
                // follows the order of the sheet.
                QWidget* w = EditR[size_t((s - 1) * 10 + h * 5 + c)];
                if (previous) setTabOrder(previous, w);
                previous = w;
            }
            setTabOrder(previous, EditIZ[size_t(2 * s - 1 + h)]);
            previous = EditIZ[size_t(2 * s - 1 + h)];
        }

    // The clicks of all seven buttons go through wache_ instead of straight to the handler. A new
    // button that touches the row should be connected the same way, or it runs without the guard's
    // callbacks.
    auto guardedClick = [this](QAbstractButton* b, void (TfrmPistolenAuswerten::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { wache_([&] { (this->*handler)(); }); });
    };
    guardedClick(BitBtnBERECHNEN, &TfrmPistolenAuswerten::Berechnen);
    guardedClick(BitBtnLOESCHEN, &TfrmPistolenAuswerten::BitBtnLOESCHENClick);
    guardedClick(BitBtnSPEICHERN, &TfrmPistolenAuswerten::BitBtnSPEICHERNClick);
    guardedClick(BitBtnDRUCKEN, &TfrmPistolenAuswerten::BitBtnDRUCKENClick);
    guardedClick(BitBtnSCHLIESSEN, &TfrmPistolenAuswerten::BitBtnSCHLIESSENClick);
    guardedClick(SpeedButtonHAND, &TfrmPistolenAuswerten::SpeedButtonHANDClick);
    guardedClick(SpeedButtonSCHUSSPROTOKOLL, &TfrmPistolenAuswerten::SpeedButtonSCHUSSPROTOKOLLClick);
}

TfrmPistolenAuswerten::~TfrmPistolenAuswerten() {
    // The child edits are destroyed only later, by the base class, so they are detached here while
    // they still exist. DM1 is tested because the data module may already be gone by then.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        e->setDataSource(nullptr);
    if (DM1) DM1->TDurchgang3.setRowDescription({});
}

// FormShow runs before exec, so when the row cannot be reached its exception goes to the caller
// and the dialog never opens.
int TfrmPistolenAuswerten::ShowModalParam(const QString& pistolenbewerb, const QString& runde) {
    FormShow(pistolenbewerb, runde);
    return exec();
}

void TfrmPistolenAuswerten::FormShow(const QString& pistolenbewerb, const QString& runde) {
    bewerbName_ = pistolenbewerb;
    rundeName_ = runde;
    data::Dataset& d = DM1->TDurchgang3;
    // The caller must have TDurchgang3 on the participant's row. The four ids are copied now
    // because later steps may move the dataset, and zeileBearbeiten finds the row again by them.
    bewerbId_ = d.FieldByName("BEWERB_ID").AsInteger();
    pistolenbewerbId_ = d.FieldByName("PISTOLENBEWERB_ID").AsInteger();
    unterbewerbId_ = d.FieldByName("UNTERBEWERB_ID").AsInteger();
    teilnehmerId_ = d.FieldByName("TEILNEHMER_ID").AsInteger();

    data::Dataset& t = DM1->TTeilnehmer;
    DM1->LocateTeilnehmer(bewerbId_, teilnehmerId_);
    LabelSCHUETZE->setText(text(t, "SCHUETZEN_NR") + QStringLiteral(" ") + text(t, "VORNAME") +
                           QStringLiteral(" ") + text(t, "ZUNAME"));
    LabelVEREIN->setText(DM1->GetVereinBezeichnung(t.FieldByName("VEREIN_ID").AsInteger()));
    d.setRowDescription(ErgebnisWessen());
    // The entry's class governs the series, the totals and the average.
    DM1->LocatePistolenbewerb(bewerbId_, pistolenbewerbId_);
    LabelKLASSE->clear();
    // The class is looked up only when the participant has an entry in this event; if either step
    // fails, the label keeps the empty text set above.
    if (DM1->LocatePistolenTeilnehmerBewerb(bewerbId_, pistolenbewerbId_, teilnehmerId_) &&
        DM1->LocatePistolenKlassen(
            bewerbId_, pistolenbewerbId_,
            DM1->TPistolen_Teilnehmer_Bewerb.FieldByName("PISTOLENKLASSEN_ID").AsInteger()))
        LabelKLASSE->setText(text(DM1->TPistolenKlassen, "KLASSEN_BEZEICHNUNG"));
    // The number of shots is kept for the average here and is handed to the hand entry, where it
    // decides which series can be typed and how the total is formed.
    schuss_ = PistolenKlassenSchuss(*DM1, bewerbId_, pistolenbewerbId_, teilnehmerId_);
    LabelSCHEIBE->clear();
    LabelMANNSCHAFT->clear();
    data::Dataset& mt = DM1->TPistolenMannschaftTeilnehmer;
    if (DM1->LocatePistolenmannschaftteilnehmer(bewerbId_, pistolenbewerbId_, unterbewerbId_,
                                                teilnehmerId_)) {
        LabelSCHEIBE->setText(text(mt, "SCHEIBE_VON") + QStringLiteral("-") + text(mt, "SCHEIBE_BIS"));
        // A row without a team has a null id; the query is skipped and the team label stays empty.
        const QVariant team = mt.FieldByName("MANNSCHAFT_ID").Value();
        if (!team.isNull())
            LabelMANNSCHAFT->setText(
                DM1->IBODatabase
                    .selectValue("select bezeichnung from pistolenmannschaft where bewerb_id = :B "
                                 "and pistolenbewerb_id = :P and mannschaft_id = :M",
                                 {{"B", bewerbId_}, {"P", pistolenbewerbId_}, {"M", team}})
                    .toString());
    }
    LabelBEWERB->setText(pistolenbewerb);
    LabelRUNDE->setText(runde);

    // Binding comes before the limits below, which need the field behind an edit. The limits are
    // set on the dataset's fields and not on the edits.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        e->setDataSource(&d);
    // Inner tens per half: 0 to 5.
    for (int i = 1; i <= 12; ++i)
        if (data::Field* f = EditIZ[size_t(i)]->Field()) {
            f->setMinValue(0);
            f->setMaxValue(5);
        }
    zeileBearbeiten();
    // The average is taken from the total as stored; opening the dialog does not call Berechnen.
    LabelSCHNITT->setText(
        PistolenSchnitt(d.FieldByName("SUMME60").AsFloat(), schuss_, QStringLiteral("##.##")));
    EditR[1]->setFocus();
    CheckSchussProtokoll();
}

void TfrmPistolenAuswerten::zeileBearbeiten() {
    data::Dataset& d = DM1->TDurchgang3;
    // Only the participant's own row is edited, never the one current before.
    if (!DM1->LocateErgebnis(d, PistolenErgebnisSchluessel(),
                             {bewerbId_, pistolenbewerbId_, unterbewerbId_, teilnehmerId_}))
        throw ErgebnisNichtErreichbar(d.describeRow());
    // A row that is already in edit or insert keeps its state, and with it the values that are
    // still pending.
    if (d.State() == data::DatasetState::Browse) d.Edit();
}

void TfrmPistolenAuswerten::Berechnen() {
    data::Dataset& d = DM1->TDurchgang3;
    // Text still standing in an edit, such as the one with the focus, has to reach the row first,
    // otherwise the sums would be calculated from the old value. The results stay pending on the
    // row until it is posted.
    TDataLink::UpdateRecords(d);
    DM1->TDurchgang3CalcFields();
    // Without a known number of shots the average label keeps its last text.
    if (schuss_ > 0)
        LabelSCHNITT->setText(
            PistolenSchnitt(d.FieldByName("SUMME60").AsFloat(), schuss_, QStringLiteral("##.##")));
}

void TfrmPistolenAuswerten::speichern() {
    data::Dataset& d = DM1->TDurchgang3;
    // Posting ends the edit state, so the row is located and opened again at once and the dialog
    // can go on typing into it. If Post throws, neither that nor InitSchussDaten is reached.
    if (editing(d)) d.Post();
    zeileBearbeiten();
    InitSchussDaten(schuesse);
}

void TfrmPistolenAuswerten::BitBtnSPEICHERNClick() {
    // Recalculating before the post makes the stored sums match the shots as typed. The shot log
    // button is checked last, against the state after saving.
    Berechnen();
    speichern();
    CheckSchussProtokoll();
}

void TfrmPistolenAuswerten::BitBtnLOESCHENClick() {
    Berechnen();
    data::Dataset& d = DM1->TDurchgang3;
    // Berechnen ran first so that the question depends on what is typed now, not on the last saved
    // total. A total that rounds to 0 is cleared without asking; with 287 the user must confirm,
    // and on refusal nothing is cleared.
    if (std::lround(d.FieldByName("SUMME60").AsFloat()) != 0 && !DatenLoeschen()) return;
    InitSchussDaten(schuesse);
    if (!editing(d)) d.Edit();
    // Shots become 0 here, whereas the hand entry sets them to null to protect its typed totals
    // from the recalculation. The sums below are set to null, then calculated and posted.
    for (int n = 1; n <= 60; ++n)
        d.FieldByName(QStringLiteral("R%1").arg(n)).SetAsFloat(0);
    for (int r = 1; r <= 10; ++r)
        d.FieldByName(QStringLiteral("ANZ%1").arg(r)).SetAsInteger(0);
    for (const QString& f : summenFelder())
        d.FieldByName(f).Clear();
    Berechnen();
    speichern();
    CheckSchussProtokoll();
}

void TfrmPistolenAuswerten::setButtonsEnabled(bool on) {
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{BitBtnBERECHNEN, BitBtnLOESCHEN, BitBtnSPEICHERN,
                                                 BitBtnDRUCKEN, BitBtnSCHLIESSEN, SpeedButtonHAND})
        b->setEnabled(on);
    // Switching on does not simply enable the shot log button; whether it may be used depends on
    // the participant's data and is asked again.
    if (on)
        CheckSchussProtokoll();
    else
        SpeedButtonSCHUSSPROTOKOLL->setEnabled(false);
}

void TfrmPistolenAuswerten::BitBtnDRUCKENClick() {
    Berechnen();
    setButtonsEnabled(false);
    data::Dataset& d = DM1->TDurchgang3;
    const QString filter = d.Filter();
    const QVariantMap params = d.FilterParams();
    const bool filtered = d.Filtered();
    // Declared before the post and the filter change, so it also runs when one of them or the
    // report throws. The filter comes back before the buttons are enabled.
    Finally restore{[&] {
        sheet_ = nullptr;
        // The results show every row of the competition again; the click's
        // guard puts this one in edit again.
        if (d.Filter() != filter || d.FilterParams() != params) d.setFilter(filter, params);
        d.setFiltered(filtered);
        setButtonsEnabled(true);
    }};
    // Printing saves as well, but by a plain post and not through speichern, so InitSchussDaten is
    // not called on this path.
    if (editing(d)) d.Post();
    DM1->LocateTeilnehmer(bewerbId_, teilnehmerId_);
    DM1->Durchgang3Filter(pistolenbewerbId_, unterbewerbId_).ApplyTo(d);
    d.setFiltered(true);
    TfrmReportPistolenSchussblatt sheet;
    TranslateReport(sheet.objectName(), sheet.RLReport());
    sheet.Fuellen(bewerbId_, pistolenbewerbId_, unterbewerbId_, teilnehmerId_, bewerbName_, schuss_);
    // The sheet is a local object, so sheet_ is set just for the run and the restore step above
    // resets it.
    sheet_ = &sheet;
    // Without a configuration the preview is shown.
    sheet.RLReport().run(ZelvoConfig ? ZelvoConfig->GetVorschau() : true, this);
}

void TfrmPistolenAuswerten::BitBtnSCHLIESSENClick() {
    reject();
}

// QDialog sends Escape and the window's close button here too, so they behave like the close
// button of the dialog. Only changes since the last post are lost; saved ones stay.
void TfrmPistolenAuswerten::reject() {
    // Closing by any way cancels what is pending on the row.
    data::Dataset& d = DM1->TDurchgang3;
    if (editing(d)) d.Cancel();
    QDialog::reject();
}

void TfrmPistolenAuswerten::SpeedButtonHANDClick() {
    TfrmPistolenHandeingabe dlg(schuss_, this);
    TranslateForm(&dlg);
    dlg.FormShow();
    dlg.exec();
    // The hand entry has written into the same pending row, so the sheet is recalculated from it.
    // This runs after a cancel too, and nothing is stored until the user saves.
    Berechnen();
}

void TfrmPistolenAuswerten::CheckSchussProtokoll() {
    SpeedButtonSCHUSSPROTOKOLL->setEnabled(
        DM1->CheckSchussProtokoll(bewerbId_, unterbewerbId_, teilnehmerId_, pistolenbewerbId_));
}

void TfrmPistolenAuswerten::SpeedButtonSCHUSSPROTOKOLLClick() {
    Call_SchussProtokoll(bewerbId_, unterbewerbId_, teilnehmerId_, pistolenbewerbId_);
}

bool TfrmPistolenAuswerten::eventFilter(QObject* watched, QEvent* event) {
    auto* edit = qobject_cast<TDBEdit*>(watched);
    if (edit && event->type() == QEvent::KeyPress && edit->property("schuss").isValid()) {
        // The configured tens key types "10".
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, pass through untouched.
        if (typed.size() == 1) {
            QChar key = typed.at(0);
            KeyZehner(edit, key);
            // KeyZehner takes the key by reference and sets it to null when it has handled it as
            // the tens key. The whole content is then replaced by 10, and returning true keeps the
            // typed character out of the edit.
            if (key.isNull()) {
                edit->selectAll();
                edit->insert(QStringLiteral("10"));
                return true;
            }
        }
    }
    if (edit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const int n = edit->property("schuss").toInt();
        // Sums are refreshed when a half is complete: leaving R15 recalculates, leaving R14 does
        // not. For an inner-ten edit the missing property reads as 0, so iz decides there.
        // Switching windows or opening a popup does not count as leaving, and writes() is tried
        // last, so text is written only if the other conditions hold.
        const bool halbEnde = n > 0 && n % 5 == 0;
        const bool iz = !edit->property("schuss").isValid();
        // A refused text is the edit's own leaving to show; nothing is summed then.
        if ((halbEnde || iz) && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
            writes(edit)) {
            try {
                // Qt does not support exceptions passing out of an event handler, so the error is
                // shown here.
                Berechnen();
            } catch (const std::exception& e) {
                ShowDataError(e);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ hand entry

TfrmPistolenHandeingabe::TfrmPistolenHandeingabe(int schuss, QWidget* parent)
    : QDialog(parent), schuss_(schuss) {
    // The edits here are plain ones, not bound to the dataset. FormShow copies the values in and
    // BitBtnOKClick writes them back, so leaving by cancel changes nothing on the row.
    setObjectName(QStringLiteral("frmPistolenHandeingabe"));
    setWindowTitle(QStringLiteral("Händische Serieneingabe"));
    auto* main = new QVBoxLayout(this);
    main->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    auto readOnly = [](int width) {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setFixedWidth(width);
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    for (int s = 1; s <= 6; ++s) {
        grid->addWidget(new QLabel(QStringLiteral("Serie %1:").arg(s)), s - 1, 0);
        for (int h = 0; h < 2; ++h) {
            auto* e = new QLineEdit;
            e->setObjectName(QStringLiteral("EditSUMME%1%2").arg(s).arg(h == 0 ? 'A' : 'B'));
            e->setFixedWidth(50);
            e->setAlignment(Qt::AlignRight);
            e->installEventFilter(this);
            EditHALB[size_t(2 * s - 1 + h)] = e;
            grid->addWidget(e, s - 1, h == 0 ? 1 : 3);
        }
        grid->addWidget(new QLabel(QStringLiteral("+")), s - 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("=")), s - 1, 4);
        EditSERIE[size_t(s)] = readOnly(60);
        grid->addWidget(EditSERIE[size_t(s)], s - 1, 5);
    }
    EditSUMME30 = readOnly(60);
    EditSUMME40 = readOnly(60);
    EditSUMME60 = readOnly(60);
    grid->addWidget(new QLabel(QStringLiteral("30 Schuss:")), 6, 0);
    grid->addWidget(EditSUMME30, 6, 5);
    grid->addWidget(new QLabel(QStringLiteral("40 Schuss:")), 7, 0);
    grid->addWidget(EditSUMME40, 7, 5);
    grid->addWidget(new QLabel(QStringLiteral("60 Schuss:")), 8, 0);
    grid->addWidget(EditSUMME60, 8, 5);
    main->addLayout(grid);
    auto* counts = new QGridLayout;
    EditIZ = new QLineEdit;
    EditIZ->setFixedWidth(40);
    counts->addWidget(new QLabel(QStringLiteral("IZ:")), 0, 0);
    counts->addWidget(EditIZ, 0, 1);
    for (int r = 10; r >= 1; --r) {
        // The counts run from ten down to one in two rows of five pairs. For r = 3, i is 8, which
        // gives row 2 with the label in column 4 and the edit in column 5.
        const int i = 10 - r + 1; // 1 .. 10
        auto* e = new QLineEdit;
        e->setFixedWidth(40);
        EditANZ[size_t(r)] = e;
        counts->addWidget(new QLabel(QStringLiteral("%1er:").arg(r)), (i - 1) / 5 + 1, ((i - 1) % 5) * 2);
        counts->addWidget(e, (i - 1) / 5 + 1, ((i - 1) % 5) * 2 + 1);
    }
    main->addLayout(counts);
    auto* buttons = new QHBoxLayout;
    BitBtnOK = new QPushButton(QStringLiteral("&OK"));
    BitBtnOK->setDefault(true);
    BitBtnABBRUCH = new QPushButton(QStringLiteral("&Abbruch"));
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnABBRUCH);
    main->addLayout(buttons);
    // When writing fails, the error is shown and the dialog stays open with the typed values,
    // since accept() was not reached.
    connect(BitBtnOK, &QPushButton::clicked, this, [this] {
        try {
            BitBtnOKClick();
        } catch (const std::exception& e) {
            ShowDataError(e);
        }
    });
    connect(BitBtnABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPistolenHandeingabe::FormShow() {
    data::Dataset& d = DM1->TDurchgang3;
    const QLocale l;
    // A null field is shown as 0. Other numbers use the default locale with up to ten significant
    // digits and no trailing zeros, so 48.5 reads "48,5" in German, and halb() reads it back by
    // the same locale.
    auto zahl = [&](const QString& field) {
        const data::Field& f = d.FieldByName(field);
        return f.IsNull() ? QStringLiteral("0") : l.toString(f.AsFloat(), 'g', 10);
    };
    for (int s = 1; s <= 6; ++s)
        for (int h = 0; h < 2; ++h) {
            QLineEdit* e = EditHALB[size_t(2 * s - 1 + h)];
            e->setText(zahl(QStringLiteral("SUMME%1%2").arg(s).arg(h == 0 ? 'A' : 'B')));
            // Series beyond the class's number of shots cannot be typed, but their edits still
            // show the stored values and OK writes them back.
            e->setEnabled(PistolenSerieAktiv(s, schuss_));
        }
    EditIZ->setText(zahl(QStringLiteral("ANZ_IZ")));
    for (int r = 1; r <= 10; ++r)
        EditANZ[size_t(r)]->setText(zahl(QStringLiteral("ANZ%1").arg(r)));
    Summen();
    EditHALB[1]->setFocus();
    BitBtnOK->setEnabled(true);
    BitBtnABBRUCH->setEnabled(true);
}

double TfrmPistolenHandeingabe::halb(int i) const {
    // Text that is not a number counts as 0, so Summen can run while an edit holds something
    // unfinished.
    return QLocale().toDouble(EditHALB[size_t(i)]->text());
}

bool TfrmPistolenHandeingabe::HalbExit(QLineEdit* edit) {
    bool ok = false;
    const double v = QLocale().toDouble(edit->text(), &ok);
    // Both limits are allowed. An empty edit is refused as well, since it does not convert to a
    // number; the sums are refreshed only after a valid value.
    if (!ok || v < 0 || v > 50) {
        platform::showInformation(
            TranslateString(QStringLiteral("Der Wertebereich liegt zwischen 0 und %s")).replace("%s", "50"));
        edit->setFocus();
        return false;
    }
    Summen();
    return true;
}

void TfrmPistolenHandeingabe::Summen() {
    const QLocale l;
    double serie[7] = {};
    for (int s = 1; s <= 6; ++s) {
        // With 45 and 47 in every series, each series shows 92, the lines below show 276 and 368,
        // and the last one shows 552. That last line stays empty for a class with fewer than 60
        // shots.
        serie[s] = halb(2 * s - 1) + halb(2 * s);
        EditSERIE[size_t(s)]->setText(l.toString(serie[s], 'g', 10));
    }
    const double s30 = serie[1] + serie[2] + serie[3];
    const double s40 = s30 + serie[4];
    EditSUMME30->setText(l.toString(s30, 'g', 10));
    EditSUMME40->setText(l.toString(s40, 'g', 10));
    EditSUMME60->setText(schuss_ >= 60 ? l.toString(s40 + serie[5] + serie[6], 'g', 10) : QString());
}

void TfrmPistolenHandeingabe::BitBtnOKClick() {
    // Both buttons are locked while the row is written, so a second click cannot start the same
    // work. They are enabled again in the error path below and whenever FormShow runs.
    BitBtnOK->setEnabled(false);
    BitBtnABBRUCH->setEnabled(false);
    try {
        Summen();
        data::Dataset& d = DM1->TDurchgang3;
        if (!editing(d)) d.Edit();
        const QLocale l;
        double serie[7] = {};
        for (int s = 1; s <= 6; ++s) {
            d.FieldByName(QStringLiteral("SUMME%1A").arg(s)).SetAsFloat(halb(2 * s - 1));
            d.FieldByName(QStringLiteral("SUMME%1B").arg(s)).SetAsFloat(halb(2 * s));
            serie[s] = halb(2 * s - 1) + halb(2 * s);
            d.FieldByName(QStringLiteral("SUMME%1").arg(s)).SetAsFloat(serie[s]);
        }
        const double s40 = serie[1] + serie[2] + serie[3] + serie[4];
        d.FieldByName("SUMME20").SetAsFloat(serie[1] + serie[2]);
        d.FieldByName("SUMME30").SetAsFloat(serie[1] + serie[2] + serie[3]);
        d.FieldByName("SUMME40").SetAsFloat(s40);
        // For a class with fewer than 60 shots the field still gets the 40-shot sum, 368 in a row
        // of 92s, because the sheet takes its overall total and average from SUMME60. Series 5 and
        // 6 are left out of it then.
        d.FieldByName("SUMME60").SetAsFloat(schuss_ >= 60 ? s40 + serie[5] + serie[6] : s40);
        bool ok = false;
        // A count that is not a whole number is stored as 0; the ring counts below behave the same
        // way, because toInt returns 0 on failure.
        const int iz = EditIZ->text().toInt(&ok);
        d.FieldByName("ANZ_IZ").SetAsInteger(ok ? iz : 0);
        for (int r = 1; r <= 10; ++r)
            d.FieldByName(QStringLiteral("ANZ%1").arg(r)).SetAsInteger(EditANZ[size_t(r)]->text().toInt());
        // Empty shots leave the typed totals alone at the next recalculation.
        for (int n = 1; n <= 60; ++n)
            d.FieldByName(QStringLiteral("R%1").arg(n)).Clear();
    } catch (...) {
        // The buttons are unlocked before the error goes on to the click handler, so the user can
        // correct the input or cancel.
        BitBtnOK->setEnabled(true);
        BitBtnABBRUCH->setEnabled(true);
        throw;
    }
    // The row is not posted here; the sheet recalculates it and its save button stores it.
    accept();
}

bool TfrmPistolenHandeingabe::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // A disabled edit is not checked. With the mouse over the cancel button the check is
        // skipped too, so a wrong value cannot keep the user from leaving the dialog.
        if (edit && edit->isEnabled() && reason != Qt::ActiveWindowFocusReason &&
            reason != Qt::PopupFocusReason && !BitBtnABBRUCH->underMouse()) {
            if (!HalbExit(edit)) {
                // The focus is still moving to the next widget when this event arrives, so setting
                // it back is repeated once the event loop runs again. With the edit as context the
                // call is dropped if the edit has been destroyed by then.
                QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
