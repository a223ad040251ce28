/*
 * Edits the sub-competitions of a festival in a detail form and a grid that share the
 * DM1->TUnterbewerb table. The constructor builds the controls with their field names, and bind
 * connects them to the table on the first InitStatus. From then on a change of row, of editing
 * state or of the chosen scoring rule leads to CheckFelder, which decides which fields may be used
 * and fills those the rule fixes. The navigator handlers bring up the detail page before an edit
 * and unlock it afterwards.
 */
#include "competitions/festival/FrameFestBewerbe.h"

#include "competitions/championship/FramePages.h"
#include "core/datamodule/dm.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "data/Dataset.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

// Reports state changes and row changes of a dataset through one callback. It registers itself for
// exactly its own lifetime and holds the dataset by reference, so the dataset has to outlive it.
class TfrmFrameFestBewerbe::StateWatch : public data::DatasetObserver {
public:
    StateWatch(data::Dataset& d, std::function<void()> f) : d_(d), f_(std::move(f)) { d_.addObserver(this); }
    ~StateWatch() override { d_.removeObserver(this); }
    void stateChanged() override { f_(); }
    void currentRowChanged(int) override { f_(); }

private:
    data::Dataset& d_;
    std::function<void()> f_;
};

namespace {

// The resulting texts serve both as the entries shown and as the values stored.
QStringList numbers(std::initializer_list<int> list) {
    QStringList s;
    for (int n : list)
        s << QString::number(n);
    return s;
}

// The limits apply to typing and stepping alike. The data source is still missing here and comes
// in bind.
TDBSpinEdit* spin(const QString& field, int min, int max) {
    auto* s = new TDBSpinEdit;
    s->setDataField(field);
    s->setMinValue(min);
    s->setMaxValue(max);
    return s;
}

} // namespace

TfrmFrameFestBewerbe::TfrmFrameFestBewerbe(QWidget* parent) : TfrmFrameStandardEdit(parent) {
    setObjectName("frmFrameFestBewerbe");
    DBEditBEZEICHNUNG = dbEdit("BEZEICHNUNG");
    DBLookupComboBoxSCHEIBENTYP = new TDBLookupComboBox;
    DBLookupComboBoxSCHEIBENTYP->setDataField("SCHEIBENTYP_ID");
    DBLookupComboBoxSCHEIBENTYP->setKeyField("SCHEIBENTYP_ID");
    DBLookupComboBoxSCHEIBENTYP->setListField("BEZEICHNUNG");
    // The first list is what the user sees and the second what is stored, matched by position:
    // "5er Band" stores 5.
    DBComboBoxBAND = valueList("BAND", {"Einzelscheibe", "5er Band", "10er Band"}, {"1", "5", "10"});
    const QStringList shots = numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 40, 60});
    DBComboBoxSCHUSS_PRO_SERIE = valueList("SCHUSS_PRO_SERIE", shots, shots);
    const QStringList oneToTen = numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    DBComboBoxSCHUSS_PRO_SCHEIBE = valueList("SCHUSS_PRO_SCHEIBE", oneToTen, oneToTen);
    // The stored codes matter elsewhere: CheckFelder tests "3", "5" and "6", and both lists must
    // keep the same order. Moving an entry in one list only would store the wrong rule.
    DBComboBoxWERTUNGS_ART =
        valueList("WERTUNGS_ART",
                  {"Beste x Serien (Summe, Deckserien ab 1. Serie)", "Erste x Serien", "Meisterschaft",
                   "Beste x Serien (Summe + Deckserien)", "Preisschießen", "Zeitschießen"},
                  {"1", "2", "3", "4", "5", "6"});
    DBEditSERIEN_GEWERTET = dbEdit("SERIEN_GEWERTET");
    DBEditSERIEN_ERLAUBT = dbEdit("SERIEN_ERLAUBT");
    DBEditMIN_SERIEN = dbEdit("MIN_SERIEN");
    DBEditMIN_SERIEN->setToolTip("Mindestanzahl Serien für Wertung");
    DBEditZEILEN_GEDRUCKT = dbEdit("ZEILEN_GEDRUCKT");
    DBEditZEILEN_GEDRUCKT->setToolTip("Anzahl Zeilen auf Liste drucken");
    DBCheckBoxZEHNTEL = new TDBCheckBox("Zehntelwertung");
    DBCheckBoxZEHNTEL->setDataField("ZEHNTEL");
    // Stores the letters J and N; the result frame compares this field with "J".
    DBCheckBoxZEHNTEL->setValues("J", "N");

    auto* form = new QFormLayout(TabSheetDETAIL);
    form->addRow("Bezeichnung:", DBEditBEZEICHNUNG);
    form->addRow("Scheibentyp:", DBLookupComboBoxSCHEIBENTYP);
    form->addRow("Scheibenart:", DBComboBoxBAND);
    form->addRow("Schuß/Serie:", DBComboBoxSCHUSS_PRO_SERIE);
    form->addRow("Schuß/Scheibe:", DBComboBoxSCHUSS_PRO_SCHEIBE);
    form->addRow("Wertungsart:", DBComboBoxWERTUNGS_ART);
    form->addRow("Serien gewertet:", DBEditSERIEN_GEWERTET);
    form->addRow("Serien erlaubt:", DBEditSERIEN_ERLAUBT);
    form->addRow("Mindanz. Serien:", DBEditMIN_SERIEN);
    form->addRow("Zeilen drucken:", DBEditZEILEN_GEDRUCKT);
    form->addRow(DBCheckBoxZEHNTEL);
    GroupBoxPREIS = new QGroupBox("Preisschießen");
    auto* prize = new QGridLayout(GroupBoxPREIS);
    prize->addWidget(new QLabel("Anzahl"), 0, 1);
    prize->addWidget(new QLabel("Von"), 0, 2);
    prize->addWidget(new QLabel("Bis"), 0, 3);
    // The arrays count from 0 but the fields from 1, so index 0 belongs to ANZ1, VON1 and BIS1.
    // Grid row 0 holds the headings, which shifts the controls down by the same one.
    for (int i = 0; i < 4; ++i) {
        DBSpinEditANZ[i] = spin(QStringLiteral("ANZ%1").arg(i + 1), 0, 60);
        DBSpinEditVON[i] = spin(QStringLiteral("VON%1").arg(i + 1), 1, 10);
        DBSpinEditBIS[i] = spin(QStringLiteral("BIS%1").arg(i + 1), 1, 10);
        prize->addWidget(new QLabel(QStringLiteral("%1.").arg(i + 1)), i + 1, 0);
        prize->addWidget(DBSpinEditANZ[i], i + 1, 1);
        prize->addWidget(DBSpinEditVON[i], i + 1, 2);
        prize->addWidget(DBSpinEditBIS[i], i + 1, 3);
    }
    form->addRow(GroupBoxPREIS);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    // The rule list: a choice, and leaving it.
    connect(DBComboBoxWERTUNGS_ART, &QComboBox::activated, this, [this] { CheckFelder(); });
    // activated reports only a choice by the user, while this signal also comes when the program
    // changes the entry, for instance on a move to another row.
    connect(DBComboBoxWERTUNGS_ART, &QComboBox::currentIndexChanged, this, [this] { CheckFelder(); });
    DBComboBoxWERTUNGS_ART->installEventFilter(this);
}

// Defined here because StateWatch is complete only in this file, and destroying the watcher needs
// the complete type.
TfrmFrameFestBewerbe::~TfrmFrameFestBewerbe() = default;

// Runs once, and leaves bound_ false as long as DM1 is missing, so that a later call can catch up.
void TfrmFrameFestBewerbe::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    data::Dataset& u = DM1->TUnterbewerb;
    DBNavigatorSTAMMDATEN->setDataSource(&u);
    // The search goes through nested widgets too, so the prize fields in their group box are
    // found. A bound control added to the page needs no extra line here.
    for (QObject* o : TabSheetDETAIL->findChildren<QWidget*>())
        if (auto* c = dynamic_cast<TDataBound*>(o)) c->setDataSource(&u);
    // The lookup uses two tables: the chosen id is stored in TUnterbewerb, while the names to pick
    // from come from TScheibentyp.
    DBLookupComboBoxSCHEIBENTYP->setListSource(&DM1->TScheibentyp);
    DBGridSTAMMDATEN->setDataSource(&u);
    DBGridSTAMMDATEN->setColumns(
        {"BEZEICHNUNG", "SCHUSS_PRO_SERIE", "SERIEN_GEWERTET", "SERIEN_ERLAUBT", "MIN_SERIEN", "ZEHNTEL"});
    // Created last, when the controls already have their data source.
    watch_ = std::make_unique<StateWatch>(u, [this] { CheckFelder(); });
}

bool TfrmFrameFestBewerbe::editing() const {
    const auto st = DM1->TUnterbewerb.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

void TfrmFrameFestBewerbe::InitStatus(QStatusBar* StatusBar) {
    Statusbar = StatusBar;
    bind();
    if (!bound_) return;
    // The numbers are positions in the column list set in bind, so both have to be changed
    // together.
    const std::pair<int, const char*> labels[] = {{0, "Bezeichnung"},     {1, "Schuss pro Serie"},
                                                  {2, "Serien gewertet"}, {3, "Serien erlaubt"},
                                                  {4, "min. Serien"},     {5, "Zehntel"}};
    for (const auto& [column, label] : labels)
        if (data::Field* f = DBGridSTAMMDATEN->columnField(column))
            f->setDisplayLabel(QString::fromUtf8(label));
    // The detail fields can be used only during an edit or an insert; DBNavigatorClick changes
    // this later.
    TabSheetDETAIL->setEnabled(editing());
    PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
    CheckFelder();
}

void TfrmFrameFestBewerbe::Exit() {
    // The test of bound_ also covers a missing DM1, since bind sets it only when DM1 exists.
    if (bound_) PostPending(&DM1->TUnterbewerb);
}

// Fits the form to the scoring rule. It may be called at any time and leaves without effect before
// binding or while the table is closed.
void TfrmFrameFestBewerbe::CheckFelder() {
    // Setting fields below can trigger the watcher or the rule list, which call this method again;
    // checking_ stops that recursion.
    if (!bound_ || checking_) return;
    data::Dataset& u = DM1->TUnterbewerb;
    if (!u.Active()) return;
    checking_ = true;
    // An empty table has no rule to read. A first row being inserted does, hence the extra test of
    // the editing state.
    const QString art = u.IsEmpty() && !editing() ? QString() : u.FieldByName("WERTUNGS_ART").AsString();
    const bool preis = art == QLatin1String("5");
    GroupBoxPREIS->setEnabled(preis);
    DBCheckBoxZEHNTEL->setEnabled(art != QLatin1String("6"));
    const bool meisterschaft = art == QLatin1String("3");
    if (meisterschaft && editing()) {
        // Rule "3" allows exactly one series, so all three counts become 1: a SERIEN_GEWERTET of 5
        // turns into 1. Values that are already 1 are not written again, and outside an edit
        // nothing is written.
        for (const char* f : {"SERIEN_ERLAUBT", "SERIEN_GEWERTET", "MIN_SERIEN"})
            if (u.FieldByName(f).IsNull() || u.FieldByName(f).AsInteger() != 1)
                u.FieldByName(f).SetAsInteger(1);
    }
    // Locked under rule "3", so that the fixed values cannot be typed over.
    for (TDBEdit* e : {DBEditSERIEN_ERLAUBT, DBEditSERIEN_GEWERTET, DBEditMIN_SERIEN})
        e->setEnabled(!meisterschaft);
    checking_ = false;
}

// The page has to be in front before the action, because DBNavigatorClick then puts the focus into
// one of its fields.
void TfrmFrameFestBewerbe::DBNavigatorBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit)
        PageControlSTAMMDATEN->setCurrentWidget(TabSheetDETAIL);
}

void TfrmFrameFestBewerbe::DBNavigatorClick(TNavigateBtn Button) {
    // The base class goes first; the editing state is read afterwards.
    TfrmFrameStandardEdit::DBNavigatorClick(Button);
    const bool edit = editing();
    if (edit) GroupBoxPREIS->setEnabled(DM1->TUnterbewerb.FieldByName("WERTUNGS_ART").AsString() == "5");
    TabSheetDETAIL->setEnabled(edit);
    // Comes after the page has been enabled, since a disabled field cannot take the focus.
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBEditBEZEICHNUNG->setFocus();
    CheckFelder();
}

bool TfrmFrameFestBewerbe::eventFilter(QObject* watched, QEvent* event) {
    // Leaving the rule list checks the fields once more, and the event still goes on to the base
    // class.
    if (watched == DBComboBoxWERTUNGS_ART && event->type() == QEvent::FocusOut) CheckFelder();
    return TfrmFrameStandardEdit::eventFilter(watched, event);
}
