/*
 * Lets the user pick a festival participant and one of that participant's sub-competitions, then
 * shows, adds, combines, sends and prints the series of the pair. Two queries owned by the frame
 * feed the search boxes: a move in the participant query reloads the sub-competition query, and a
 * move there refilters the shared DM1->TFestserien table behind the grid and the navigator.
 * InitStatus has to run before the frame is used, because it binds the queries and their links,
 * and Exit takes the filter off the shared table again. Button states follow the same chain and
 * are refined last in CheckHandeingabe.
 */
#include "competitions/festival/FrameFestAuswerten.h"

#include "competitions/championship/ErgebnisDialog.h"
#include "competitions/championship/Guarded.h"
#include "competitions/championship/SuchBox.h"
#include "competitions/festival/FestAuswertenDialoge.h"
#include "competitions/festival/FestSerien.h"
#include "competitions/festival/ReportFestSchussblatt.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/mainwindow/readers.h"
#include "core/widgets/DBControls.h"
#include "core/widgets/GridTools.h"
#include "core/widgets/TranslateForm.h"
#include "core/widgets/dialoge.h"
#include "data/Dataset.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Joins a column letter and a shot number into a field name: 'R' and 12 give R12.
QString shotField(char kind, int n) {
    return QStringLiteral("%1%2").arg(QLatin1Char(kind)).arg(n);
}

} // namespace

// Builds and connects the widgets but attaches no data. Data sources follow in bind(), which waits
// until DM1 exists.
TfrmFrameFestAuswerten::TfrmFrameFestAuswerten(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName("frmFrameFestAuswerten");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    EditSCHUETZEN_NR = new TNumEdit;
    EditSCHUETZEN_NR->setNumbersOnly(true);
    // The filter lets eventFilter see the field lose focus, which is when a typed number is looked
    // up.
    EditSCHUETZEN_NR->installEventFilter(this);
    JvDBSearchComboBoxNAME = new TDBSearchComboBox;
    JvDBSearchComboBoxNAME->setSearchable(true);
    JvDBSearchComboBoxBEWERB = new TDBSearchComboBox;
    top->addWidget(new QLabel("Schützen Nr."), 0, 0);
    top->addWidget(new QLabel("Name"), 0, 1);
    top->addWidget(new QLabel("Bewerb"), 0, 2);
    top->addWidget(EditSCHUETZEN_NR, 1, 0);
    top->addWidget(JvDBSearchComboBoxNAME, 1, 1);
    top->addWidget(JvDBSearchComboBoxBEWERB, 1, 2);
    top->setColumnStretch(1, 2);
    top->setColumnStretch(2, 2);
    BitBtnAUSWERTEN = new QPushButton("Serien auswerten");
    BitBtnAUSWERTEN->setToolTip("Serien auswerten");
    BitBtnAUSWERTEN->setDefault(true);
    BitBtnEHRENSCHEIBEN = new QPushButton("Ehrenscheiben");
    BitBtnEHRENSCHEIBEN->setToolTip("Ehrenscheiben auswerten");
    BitBtnANLAGEN = new QPushButton("Anlagen");
    BitBtnANLAGEN->setToolTip("Elektronische Anlagen");
    top->addWidget(BitBtnAUSWERTEN, 1, 3);
    top->addWidget(BitBtnEHRENSCHEIBEN, 1, 4);
    top->addWidget(BitBtnANLAGEN, 1, 5);
    layout->addLayout(top);

    // Two bars: in one, the main window's smallest width would put the last
    // buttons behind the bar's overflow menu.
    auto* bar = new QToolBar;
    DBNavigator = new TDBNavigator;
    bar->addWidget(DBNavigator);
    // The lambda captures bar by reference, so once bar points to the second toolbar the same
    // helper fills that one. Capturing by value would put the later buttons on the first bar.
    auto speed = [&bar](const char* hint) {
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
        return b;
    };
    SpeedButtonSENDEN = speed("An Schußanzeige schicken");
    SpeedButtonKOMBINIEREN = speed("Serie kombinieren");
    SpeedButtonDRUCKEN = speed("Serie drucken");
    SpeedButtonBEREICH = speed("Bereich drucken");
    layout->addWidget(bar);
    bar = new QToolBar;
    SpeedButtonALLE = speed("Alle Serien drucken");
    SpeedButtonHANDEINGABE = speed("Händische Serieneingabe");
    SpeedButtonEINFUEGEN = speed("Schuß einfügen");
    SpeedButtonPROTOKOLL = speed("Schussprotokoll anzeigen");
    CheckBoxMANNSCHAFT = new QCheckBox("Mannschaft");
    CheckBoxSENDEN = new QCheckBox("Daten senden");
    bar->addWidget(CheckBoxMANNSCHAFT);
    bar->addWidget(CheckBoxSENDEN);
    layout->addWidget(bar);
    DBGridSERIEN = new TDBGrid;
    DBGridSERIEN->setPostOnNavigator(true);
    layout->addWidget(DBGridSERIEN, 1);

    // Actions that take no argument and do their own checks share this table. The two print
    // buttons are connected separately because Drucken needs a series number.
    const std::pair<QAbstractButton*, void (TfrmFrameFestAuswerten::*)()> actions[] = {
        {BitBtnAUSWERTEN, &TfrmFrameFestAuswerten::SerienAuswerten},
        {BitBtnEHRENSCHEIBEN, &TfrmFrameFestAuswerten::EhrenscheibenAuswerten},
        {BitBtnANLAGEN, &TfrmFrameFestAuswerten::ElektronischeAnlagen},
        {SpeedButtonSENDEN, &TfrmFrameFestAuswerten::Senden},
        {SpeedButtonKOMBINIEREN, &TfrmFrameFestAuswerten::Kombinieren},
        {SpeedButtonBEREICH, &TfrmFrameFestAuswerten::DruckenBereichFragen},
        {SpeedButtonHANDEINGABE, &TfrmFrameFestAuswerten::Handeingabe},
        {SpeedButtonEINFUEGEN, &TfrmFrameFestAuswerten::SchussEinfuegen},
        {SpeedButtonPROTOKOLL, &TfrmFrameFestAuswerten::SchussprotokollAnzeigen}};
    // The init capture copies the member pointer into the lambda, which lives as long as the
    // connection, while the array is gone when the constructor ends.
    for (const auto& [button, action] : actions)
        connect(button, &QAbstractButton::clicked, this,
                [this, action = action] { guarded([&] { (this->*action)(); }); });
    // Without a current row there is no SERIEN_ID to read, so the click does nothing then. The
    // double click on the grid below follows the same rule.
    connect(SpeedButtonDRUCKEN, &QToolButton::clicked, this, [this] {
        guarded([this] {
            if (hatSerien()) Drucken(DM1->TFestserien.FieldByName("SERIEN_ID").AsInteger());
        });
    });
    // Drucken takes 0 as the request for all series, so no current row is needed here.
    connect(SpeedButtonALLE, &QToolButton::clicked, this, [this] { guarded([this] { Drucken(0); }); });
    // DoSenden is not a member, so the choice outlasts the frame. InitStatus reads it back into
    // the box.
    connect(CheckBoxSENDEN, &QCheckBox::toggled, this, [](bool on) { DoSenden = on; });
    DBGridSERIEN->OnDblClick = [this] {
        guarded([this] {
            if (hatSerien()) Drucken(DM1->TFestserien.FieldByName("SERIEN_ID").AsInteger());
        });
    };
    // The first hook runs ahead of the navigator's action and can stop it by throwing; the second
    // runs once the action is done.
    DBNavigator->BeforeAction = [this](TNavigateBtn b) { DBNavigatorBeforeAction(b); };
    DBNavigator->OnClick = [this](TNavigateBtn b) { DBNavigatorClick(b); };
}

// The search boxes are child widgets, which Qt deletes in the base destructor, after the query
// members are already gone. Clearing the links and list sources here keeps them from holding
// pointers to destroyed queries.
TfrmFrameFestAuswerten::~TfrmFrameFestAuswerten() {
    teilnehmerLink_.reset();
    unterbewerbLink_.reset();
    serienLink_.reset();
    JvDBSearchComboBoxNAME->setListSource(nullptr, {});
    JvDBSearchComboBoxBEWERB->setListSource(nullptr, {});
}

// Runs once. While DM1 is still null bound_ stays false, so the next InitStatus tries again.
void TfrmFrameFestAuswerten::bind() {
    if (bound_ || !DM1) return;
    bound_ = true;
    // Lists only participants of the competition who have at least one entry in
    // festteilnehmerklassen. The computed NAME reads like "Zuname Vorname, 17"; coalesce is needed
    // because a null first name would otherwise make the whole text null.
    QTeilnehmer = data::Dataset::query(
        DM1->IBODatabase,
        "select t.teilnehmer_id, t.schuetzen_nr, t.zuname, t.vorname, t.verein_id, t.verein_bezeichnung, "
        "t.geb_datum, "
        "t.klasse, t.scheibe_von, cast(coalesce(t.zuname, '') || ' ' || coalesce(t.vorname, '') || ', ' || "
        "t.schuetzen_nr as varchar(200)) as name from teilnehmer_v1 t where t.bewerb_id = :B and exists "
        "(select 1 from festteilnehmerklassen e where e.bewerb_id = t.bewerb_id and e.teilnehmer_id = "
        "t.teilnehmer_id) "
        "order by t.zuname, t.vorname");
    // Gives one participant's entries together with the rules of each sub-competition, which the
    // accessors below read. The class tables are left-joined so that an entry without a class
    // still appears, with KLASSE null.
    QUnterbewerb = data::Dataset::query(
        DM1->IBODatabase,
        "select u.unterbewerb_id, u.bezeichnung, u.schuss_pro_serie, u.schuss_pro_scheibe, u.wertungs_art, "
        "u.serien_erlaubt, u.scheibentyp_id, u.zehntel, u.band, u.anz1, u.von1, u.bis1, u.anz2, u.von2, "
        "u.bis2, "
        "u.anz3, u.von3, u.bis3, u.anz4, u.von4, u.bis4, e.ist_kombiniert, e.kombiniert, e.mannschaft, "
        "e.festklassen_id, k.bezeichnung as klasse from unterbewerb u "
        "join festteilnehmerklassen e on e.bewerb_id = u.bewerb_id and e.unterbewerb_id = u.unterbewerb_id "
        "left join festklassen fk on fk.bewerb_id = e.bewerb_id and fk.unterbewerb_id = e.unterbewerb_id "
        "and fk.festklassen_id = e.festklassen_id left join klassen k on k.klassen_id = fk.klassen_id "
        "where u.bewerb_id = :B and e.teilnehmer_id = :T order by u.bezeichnung");
    teilnehmerLink_ = std::make_unique<TDataLink>();
    teilnehmerLink_->setDataSource(QTeilnehmer.get());
    // init_ is true while a query is closed and reopened, so the handler does not act on a
    // half-loaded list. The reloading code calls the change method itself afterwards.
    teilnehmerLink_->OnDataChange = [this] {
        if (!init_) guarded([this] { TeilnehmerChange(); });
    };
    unterbewerbLink_ = std::make_unique<TDataLink>();
    unterbewerbLink_->setDataSource(QUnterbewerb.get());
    unterbewerbLink_->OnDataChange = [this] {
        if (!init_) guarded([this] { UnterbewerbChange(); });
    };
    data::Dataset& s = DM1->TFestserien;
    serienLink_ = std::make_unique<TDataLink>();
    serienLink_->setDataSource(&s);
    // This link ignores init_: it only refreshes button states and reloads nothing.
    serienLink_->OnDataChange = [this] { CheckHandeingabe(); };
    DBNavigator->setDataSource(&s);
    DBGridSERIEN->setDataSource(&s);
    // The order matters beyond the display: DBNavigatorClick addresses SUMME as column 7 and R1 as
    // column 9, counted from 0. A column added or moved before them needs those numbers changed
    // too.
    QStringList columns{"SERIEN_ID",   "SERIEN_ID_EXT", "GEDRUCKT", "MANNSCHAFT", "KOMBINIERT",
                        "SCHEIBE_VON", "SCHEIBE_BIS",   "SUMME",    "ANZ_IZ"};
    for (int n = 1; n <= 60; ++n)
        columns << shotField('R', n);
    DBGridSERIEN->setColumns(columns);
    // "M" marks a team series and is the same value DBNavigatorClick presets; the empty entry
    // takes the mark away.
    DBGridSERIEN->setPickList("MANNSCHAFT", {"M", ""});
}

// Follows the current row of the shared TBewerb table, so the frame keeps no competition id of its
// own.
int TfrmFrameFestAuswerten::bewerbId() const {
    return DM1->TBewerb.FieldByName("BEWERB_ID").AsInteger();
}

// Returns 0 when the query is missing, closed or empty, and callers treat 0 as "no participant".
// The tests run left to right, so no field is read without a row.
int TfrmFrameFestAuswerten::teilnehmerId() const {
    return QTeilnehmer && QTeilnehmer->Active() && !QTeilnehmer->IsEmpty()
               ? QTeilnehmer->FieldByName("TEILNEHMER_ID").AsInteger()
               : 0;
}

// Same convention as teilnehmerId: 0 stands for no sub-competition. The accessors below test it
// first, so they never read a field of an empty query.
int TfrmFrameFestAuswerten::unterbewerbId() const {
    return QUnterbewerb && QUnterbewerb->Active() && !QUnterbewerb->IsEmpty()
               ? QUnterbewerb->FieldByName("UNTERBEWERB_ID").AsInteger()
               : 0;
}

// An empty text when nothing is chosen, so comparisons with a rule such as "6" simply fail.
QString TfrmFrameFestAuswerten::art() const {
    return unterbewerbId() ? QUnterbewerb->FieldByName("WERTUNGS_ART").AsString() : QString();
}

// Rule "6" counts as tenths whatever the ZEHNTEL field says. The result sets the upper limit of
// the shot columns and decides how a typed total is parsed.
bool TfrmFrameFestAuswerten::zehntel() const {
    return unterbewerbId() && (QUnterbewerb->FieldByName("ZEHNTEL").AsString() == QLatin1String("J") ||
                               art() == QLatin1String("6"));
}

int TfrmFrameFestAuswerten::schussProSerie() const {
    return unterbewerbId() ? QUnterbewerb->FieldByName("SCHUSS_PRO_SERIE").AsInteger() : 0;
}

int TfrmFrameFestAuswerten::serienErlaubt() const {
    return unterbewerbId() ? QUnterbewerb->FieldByName("SERIEN_ERLAUBT").AsInteger() : 0;
}

// Asks for the count anew on each call, so it takes in series added since the last one.
int TfrmFrameFestAuswerten::anzahl() const {
    return festserien::Anzahl(DM1->IBODatabase, bewerbId(), unterbewerbId(), teilnehmerId());
}

// Shows the message itself, so callers only have to leave. With 5 series allowed, 4 stored ones
// return false and 5 return true. With no sub-competition chosen the limit is 0.
bool TfrmFrameFestAuswerten::voll() {
    if (anzahl() < serienErlaubt()) return false;
    platform::showError("Maximale Anzahl erlaubter Serien erreicht!");
    return true;
}

bool TfrmFrameFestAuswerten::hatSerien() const {
    return DM1->TFestserien.Active() && !DM1->TFestserien.IsEmpty();
}

// Covers a new row as well as a changed one; both hold values that are not yet posted.
bool TfrmFrameFestAuswerten::editing() const {
    const auto st = DM1->TFestserien.State();
    return st == data::DatasetState::Edit || st == data::DatasetState::Insert;
}

// Called when the frame is shown. The order counts: bind creates the queries, the series table
// must be open before its fields get labels, and the participants are loaded before
// TeilnehmerChange reads the current one.
void TfrmFrameFestAuswerten::InitStatus(QStatusBar* StatusBar) {
    Statusbar = StatusBar;
    bind();
    if (!bound_) return;
    data::Dataset& s = DM1->TFestserien;
    if (!s.Active()) s.Open();
    const std::pair<const char*, const char*> labels[] = {{"SERIEN_ID", "SERIE"},
                                                          {"SERIEN_ID_EXT", "Snr. Ext."},
                                                          {"GEDRUCKT", "D"},
                                                          {"MANNSCHAFT", "M"},
                                                          {"KOMBINIERT", "K"},
                                                          {"SCHEIBE_VON", "SCHEIBE-VON"},
                                                          {"SCHEIBE_BIS", "SCHEIBE-BIS"},
                                                          {"SUMME", "SUMME"},
                                                          {"ANZ_IZ", "IZ"}};
    // FindField may return null, so a field that the table lacks is skipped instead of failing the
    // whole setup.
    for (const auto& [field, label] : labels)
        if (data::Field* f = s.FindField(QString::fromLatin1(field)))
            f->setDisplayLabel(QString::fromUtf8(label));
    // The shot columns R1 to R60 get the headings S1 to S60.
    for (int n = 1; n <= 60; ++n)
        if (data::Field* f = s.FindField(shotField('R', n))) f->setDisplayLabel(QStringLiteral("S%1").arg(n));
    // Keeps the participant link quiet while the query is reloaded for the current competition.
    init_ = true;
    QTeilnehmer->Close();
    QTeilnehmer->setParam("B", bewerbId());
    QTeilnehmer->Open();
    JvDBSearchComboBoxNAME->setListSource(QTeilnehmer.get(), QStringLiteral("NAME"));
    init_ = false;
    const bool any = !QTeilnehmer->IsEmpty();
    JvDBSearchComboBoxNAME->setEnabled(any);
    EditSCHUETZEN_NR->setEnabled(any);
    // The link was muted during the reload, so the first participant has to be announced by hand.
    // This also loads the sub-competitions and sets the series filter.
    TeilnehmerChange();
    EditSCHUETZEN_NR->setFocus();
    {
        // Without the blocker, setting the box would fire toggled and write DoSenden again,
        // although this step is only meant to show it.
        const QSignalBlocker quiet(CheckBoxSENDEN);
        CheckBoxSENDEN->setChecked(DoSenden);
    }
    CheckHandeingabe();
}

// Returns the shared series table unfiltered and with pending edits posted. Emptying filter_ makes
// the next SetFilter apply its condition anew, and bound_ stays true, so InitStatus only has to
// reopen the queries.
void TfrmFrameFestAuswerten::Exit() {
    if (!bound_) return;
    data::Dataset& s = DM1->TFestserien;
    s.setFilter({});
    s.setFiltered(false);
    filter_.clear();
    PostPending(&s);
    JvDBSearchComboBoxNAME->setListSource(nullptr, {});
    JvDBSearchComboBoxBEWERB->setListSource(nullptr, {});
    QTeilnehmer->Close();
    QUnterbewerb->Close();
}

// Reloads everything that hangs on the participant: number field, sub-competition list, enabled
// controls and, through UnterbewerbChange, the series filter. With no participant the number field
// is emptied.
void TfrmFrameFestAuswerten::TeilnehmerChange() {
    const int t = teilnehmerId();
    EditSCHUETZEN_NR->setText(t ? QTeilnehmer->FieldByName("SCHUETZEN_NR").AsString() : QString());
    // Reopening the query would otherwise run UnterbewerbChange through its link before the new
    // list is attached. The call at the end does it once, with everything in place.
    init_ = true;
    QUnterbewerb->Close();
    QUnterbewerb->setParams({{"B", bewerbId()}, {"T", t}});
    QUnterbewerb->Open();
    JvDBSearchComboBoxBEWERB->setListSource(QUnterbewerb.get(), QStringLiteral("BEZEICHNUNG"));
    init_ = false;
    if (t) DM1->LocateTeilnehmer(bewerbId(), t);
    const bool entered = !QUnterbewerb->IsEmpty();
    JvDBSearchComboBoxBEWERB->setEnabled(entered);
    DBGridSERIEN->setEnabled(entered);
    DBNavigator->setEnabled(entered);
    // This has to come before UnterbewerbChange: it switches the whole group alike, and SetFilter
    // then turns off the buttons that a time competition does not allow.
    Buttons(entered);
    UnterbewerbChange();
}

// Carries the chosen sub-competition over to DM1, fits the shot limits to it and refilters the
// series.
void TfrmFrameFestAuswerten::UnterbewerbChange() {
    const int u = unterbewerbId();
    // GetSerienFilter is called without ids, so DM1 has to be moved to the same entry before
    // SetFilter asks for the condition.
    if (u) DM1->LocateUnterbewerb(bewerbId(), u);
    data::Dataset& s = DM1->TFestserien;
    // A shot may score up to 10.9 with tenths and up to 10 without. The limit belongs to fields
    // shared by all sub-competitions, so it is set again on each change.
    const double max = zehntel() ? 10.9 : 10.0;
    for (int n = 1; n <= 60; ++n)
        if (data::Field* f = s.FindField(shotField('R', n))) {
            f->setMinValue(0);
            f->setMaxValue(max);
        }
    SetFilter();
}

void TfrmFrameFestAuswerten::SetFilter() {
    data::Dataset& s = DM1->TFestserien;
    const bool ready = teilnehmerId() && unterbewerbId();
    // With no participant or no sub-competition the condition "1 = 2" is never true, so the grid
    // stays empty instead of showing other people's series.
    TDM1::FilterCondition f =
        ready ? DM1->GetSerienFilter() : TDM1::FilterCondition{QStringLiteral("1 = 2"), {}};
    // The key joins the condition and its parameter values. The condition text alone may be the
    // same for two participants, and only the appended "|name=value" parts tell them apart.
    QString key = f.condition;
    for (auto it = f.params.begin(); it != f.params.end(); ++it)
        key += '|' + it.key() + '=' + it.value().toString();
    // An unchanged filter is not applied again, which leaves an edit in progress alone. Otherwise
    // the pending row is posted first, while the old filter still holds, and filter_ is set last,
    // so a failed ApplyTo is tried again next time.
    if (key != filter_ || !s.Filtered()) {
        PostPending(&s);
        f.ApplyTo(s);
        filter_ = key;
    }
    // Under rule "6" a time is typed as the total, so machine read-out, hand entry of totals and
    // the systems hub are switched off.
    const bool zeit = art() == QLatin1String("6");
    const bool entered = unterbewerbId() != 0;
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{SpeedButtonHANDEINGABE, BitBtnAUSWERTEN, BitBtnANLAGEN})
        b->setEnabled(entered && !zeit);
    QStringList readOnly{"SERIEN_ID", "SERIEN_ID_EXT", "GEDRUCKT", "KOMBINIERT", "SCHEIBE_BIS"};
    // For a time competition the shots and ANZ_IZ are locked as well, while SUMME stays open
    // because the time goes there.
    if (zeit) {
        readOnly << "ANZ_IZ";
        for (int n = 1; n <= 60; ++n)
            readOnly << shotField('R', n);
    }
    DBGridSERIEN->setReadOnly(false);
    DBGridSERIEN->setReadOnlyColumns(readOnly);
    CheckHandeingabe();
}

// Leaves out BitBtnANLAGEN, which SetFilter controls, and SpeedButtonPROTOKOLL, which
// CheckHandeingabe controls. Enabling is only a first pass, since CheckHandeingabe then turns
// combining off again where it does not apply.
void TfrmFrameFestAuswerten::Buttons(bool on) {
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             SpeedButtonKOMBINIEREN, BitBtnAUSWERTEN, BitBtnEHRENSCHEIBEN, SpeedButtonDRUCKEN,
             SpeedButtonBEREICH, SpeedButtonALLE, SpeedButtonEINFUEGEN, SpeedButtonHANDEINGABE,
             SpeedButtonSENDEN})
        b->setEnabled(on);
    if (on) CheckHandeingabe();
}

// Sets the buttons that depend on the current series row. It runs from the series link, so it may
// be called often and must not change data.
void TfrmFrameFestAuswerten::CheckHandeingabe() {
    if (!bound_) return;
    const bool serie = hatSerien() && DM1->TFestserien.State() == data::DatasetState::Browse;
    // The shot log is offered only for a row that is not being edited. The test of serie comes
    // first, so SERIEN_ID is never read without a row.
    SpeedButtonPROTOKOLL->setEnabled(
        serie && DM1->CheckSchussProtokoll(bewerbId(), unterbewerbId(), teilnehmerId(),
                                           DM1->TFestserien.FieldByName("SERIEN_ID").AsInteger()));
    const bool quelle =
        unterbewerbId() && QUnterbewerb->FieldByName("IST_KOMBINIERT").AsString() == QLatin1String("T");
    // The state of SpeedButtonSENDEN stands in for "the group is switched on". Combining therefore
    // stays off while Buttons(false) holds during a read-out or a print, even if a row change
    // calls this method.
    SpeedButtonKOMBINIEREN->setEnabled(quelle && hatSerien() && SpeedButtonSENDEN->isEnabled());
    // The navigator may have no insert button. The count comes last in the condition, so it is
    // fetched only when a sub-competition is chosen and no edit is open.
    if (DBNavigator->button(TNavigateBtn::nbInsert))
        DBNavigator->button(TNavigateBtn::nbInsert)
            ->setEnabled(unterbewerbId() && DM1->TFestserien.State() == data::DatasetState::Browse &&
                         anzahl() < serienErlaubt());
}

// Looks up the typed shooter number when the field loses focus.
void TfrmFrameFestAuswerten::SchuetzenNrExit() {
    const QString text = EditSCHUETZEN_NR->text().trimmed();
    if (!QTeilnehmer || !QTeilnehmer->Active() || QTeilnehmer->IsEmpty()) return;
    // Leaving the field unchanged ends here, so that merely tabbing through causes no lookup.
    if (text == QTeilnehmer->FieldByName("SCHUETZEN_NR").AsString()) return;
    // A successful Locate moves the query, and its link then runs TeilnehmerChange. Text that is
    // not a number becomes 0 in toInt.
    if (!text.isEmpty() && QTeilnehmer->Locate("SCHUETZEN_NR", text.toInt())) return;
    platform::showError("Der gesuchte Schütze wurde nicht gefunden!");
    QTeilnehmer->First();
    // Called directly because the query may already have stood on its first row; the wrong number
    // in the field has to be replaced in that case too.
    TeilnehmerChange();
}

// Reads shots from the scoring machine, turns them into series and sends the result. The limit is
// checked before the reader starts, so nobody feeds in targets for a series that cannot be stored.
void TfrmFrameFestAuswerten::SerienAuswerten() {
    if (!unterbewerbId() || voll()) return;
    // A missing configuration counts as type 0. Unknown types leave in the default branch, before
    // any button is disabled.
    const int typ = ZelvoConfig ? ZelvoConfig->GetTyp() : 0;
    int shots = 0;
    switch (typ) {
    case 0:
        shots = 100;
        break;
    case 1:
    case 2:
        shots = 60;
        break;
    case 3:
    case 4:
        shots = 120;
        break;
    default:
        return;
    }
    Buttons(false);
    // The buffer has to be initialised before the reader runs, because Lesen builds the series
    // from its contents afterwards.
    InitSchussDaten(schuesse);
    try {
        RunReader(typ, this,
                  ReaderArgs(typ, shots, false, QUnterbewerb->FieldByName("SCHUSS_PRO_SCHEIBE").AsInteger(),
                             ZelvoConfig ? ZelvoConfig->GetRueckgabe() : 0),
                  false);
        // The read-out's series and their shot-log row are stored together:
        // a station that dies or fails before the end leaves none of them.
        DM1->RunInTransaction([&] {
            festserien::Lesen(*DM1, schuesse, schussProSerie(), zehntel(), CheckBoxMANNSCHAFT->isChecked());
            Senden();
        });
    } catch (...) {
        // The buttons must come back on failure too. The exception goes on to the guarded call
        // around the click.
        Buttons(true);
        throw;
    }
    Buttons(true);
}

// Asks for totals one after another until the user cancels, enters 0 or reaches the allowed number
// of series.
void TfrmFrameFestAuswerten::Handeingabe() {
    if (!unterbewerbId()) return;
    const bool z = zehntel();
    for (;;) {
        QString text = QStringLiteral("0");
        if (!platform::inputText(QStringLiteral("Serieneingabe"), QStringLiteral("Summe:"), text)) return;
        text = text.trimmed();
        double summe = 0;
        if (z) {
            bool ok = false;
            // The user's locale is tried first, so a decimal comma works where it is customary. If
            // that fails, the C locale accepts a decimal point.
            summe = QLocale().toDouble(text, &ok);
            if (!ok) summe = QLocale::c().toDouble(text, &ok);
            if (!ok) {
                platform::showError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
                return;
            }
        } else {
            // toInt gives 0 for text that is not a whole number, and the test below then ends the
            // entry as if 0 had been typed.
            summe = text.toInt();
        }
        if (summe == 0) return;
        // Splits the total into single shots for the series length. An impossible total yields
        // nothing, and the user is asked again instead of losing the dialog.
        const auto ringe = festserien::Verteilen(summe, schussProSerie(), z);
        if (!ringe) {
            platform::showError("Die Seriensumme ist ungültig!");
            continue;
        }
        // Checked in each round, since each stored total uses up a place. With 5 allowed and 4
        // stored, one more total is accepted and the next one ends the loop with the message.
        if (voll()) return;
        festserien::SerieAusRingen(*DM1, *ringe, CheckBoxMANNSCHAFT->isChecked());
    }
}

void TfrmFrameFestAuswerten::SchussEinfuegen() {
    if (!hatSerien()) return;
    TfrmFestSch_einfuegen dlg(this);
    TranslateForm(&dlg);
    const EinzuefuegenderSchuss s = dlg.ShowModalParam();
    // Number 0 means the dialog delivered no shot.
    if (s.nummer == 0) return;
    const int n = schussProSerie();
    // The insert is refused when the shot number lies outside the series, and the message names
    // the valid range.
    if (!festserien::SchussEinfuegen(DM1->TFestserien, s.nummer, n, s.ring, s.teiler, s.x, s.y))
        platform::showError(QStringLiteral("Die Schussnummer muss zwischen 1 und %1 liegen!").arg(n));
}

void TfrmFrameFestAuswerten::Kombinieren() {
    if (!hatSerien()) return;
    data::Dataset& s = DM1->TFestserien;
    // An open edit is refused here, because combining works from the rows of this same table.
    if (editing()) {
        platform::showInformation("Die Datenbank ist noch in Bearbeitung!");
        return;
    }
    Buttons(false);
    try {
        // All reasons against combining are gathered first and shown one by one; the target is
        // determined only when there are none.
        const QStringList refusals = festserien::KombinierenPruefen(*DM1, s);
        for (const QString& r : refusals)
            platform::showError(r);
        if (refusals.isEmpty()) {
            const int ziel = festserien::KombinationsZiel(*DM1, bewerbId(), unterbewerbId(), teilnehmerId());
            // A false result means that a target series needs more shots than a source series
            // holds.
            if (!festserien::Kombinieren(*DM1, s, ziel))
                platform::showError(
                    "Kombinieren nicht möglich, da Zielseriengröße größer als Quellseriengröße!");
        }
    } catch (...) {
        Buttons(true);
        throw;
    }
    Buttons(true);
}

// Sends the current series with the shooter's data. SerienAuswerten calls it inside its
// transaction, straight after the series are stored, and the button calls it for the selected row.
void TfrmFrameFestAuswerten::Senden() {
    if (!hatSerien() || !unterbewerbId()) return;
    data::Dataset& t = *QTeilnehmer;
    // The last argument looks at the ZEHNTEL field alone, unlike zehntel(), which also counts rule
    // "6".
    DM1->SendToSchusslog(DM1->TFestserien, DM1->TBewerb.FieldByName("BEZEICHNUNG").AsString(), QString(),
                         t.FieldByName("SCHUETZEN_NR").AsInteger(), t.FieldByName("ZUNAME").AsString(),
                         t.FieldByName("VORNAME").AsString(), QUnterbewerb->FieldByName("KLASSE").AsString(),
                         t.FieldByName("VEREIN_BEZEICHNUNG").AsString(),
                         QUnterbewerb->FieldByName("SCHEIBENTYP_ID").AsInteger(),
                         QUnterbewerb->FieldByName("BAND").AsInteger(), 10,
                         QUnterbewerb->FieldByName("ZEHNTEL").AsString() == QLatin1String("J"));
}

// Works from the number in the edit field. The id comes from DM1->TTeilnehmer, which the lookup
// has just positioned, and not from QTeilnehmer.
void TfrmFrameFestAuswerten::EhrenscheibenAuswerten() {
    const QString text = EditSCHUETZEN_NR->text().trimmed();
    if (!text.isEmpty() && DM1->LocateTeilnehmerSchuetzen_Nr(bewerbId(), text.toInt()))
        Call_EhrenscheibenEinlesen(this, bewerbId(),
                                   DM1->TTeilnehmer.FieldByName("TEILNEHMER_ID").AsInteger());
    else
        platform::showWarning("Der gesuchte Schütze wurde nicht gefunden!");
    EditSCHUETZEN_NR->setFocus();
}

void TfrmFrameFestAuswerten::ElektronischeAnlagen() {
    DBGridSERIEN->setUpdatesEnabled(false);
    DM1->TFestserien.DisableControls();
    Call_ElektronischeAnlagen();
    DM1->TFestserien.EnableControls();
    DBGridSERIEN->setUpdatesEnabled(true);
}

void TfrmFrameFestAuswerten::SchussprotokollAnzeigen() {
    if (!hatSerien()) return;
    // A series is identified by competition, sub-competition, participant and series number
    // together, the same four values that serienblatt uses to find its row again.
    Call_SchussProtokoll(bewerbId(), unterbewerbId(), teilnehmerId(),
                         DM1->TFestserien.FieldByName("SERIEN_ID").AsInteger());
}

void TfrmFrameFestAuswerten::DruckenBereichFragen() {
    TfrmSerie_von_bis dlg(this);
    TranslateForm(&dlg);
    // The dialog starts with 1 to 9999, and the values are used only when it is confirmed.
    int von = 1, bis = 9999;
    if (dlg.ShowModalParam(von, bis)) DruckenBereich(von, bis);
}

// Number 0 orders all sheets; number 4 orders the single series with 4 as both ends of the range.
void TfrmFrameFestAuswerten::Drucken(int n) {
    serienblatt({bewerbId(), unterbewerbId(), teilnehmerId(),
                 n == 0 ? FestSchussblattAuftrag::Art::Alle : FestSchussblattAuftrag::Art::Serie, n, n});
}

void TfrmFrameFestAuswerten::DruckenBereich(int von, int bis) {
    serienblatt(
        {bewerbId(), unterbewerbId(), teilnehmerId(), FestSchussblattAuftrag::Art::Bereich, von, bis});
}

// Common path of all series prints. Nothing is printed without both a sub-competition and a
// participant.
void TfrmFrameFestAuswerten::serienblatt(const FestSchussblattAuftrag& auftrag) {
    if (!auftrag.unterbewerbId || !auftrag.teilnehmerId) return;
    data::Dataset& s = DM1->TFestserien;
    // Posted before the current number is noted and the sheet is printed, so that the values typed
    // last are on paper.
    PostPending(&s);
    const int aktuell = hatSerien() ? s.FieldByName("SERIEN_ID").AsInteger() : 0;
    Buttons(false);
    // The frame's filter and current series come back whatever the print did.
    Finally zurueck{[&] {
        // Comes before SetFilter, which then switches off the buttons that a time competition does
        // not allow.
        Buttons(true);
        guarded([&] {
            // The print may leave another filter on the shared table while the key here is still
            // the same. Emptying it forces SetFilter to apply the frame's own filter.
            filter_.clear();
            SetFilter();
            // Applying the filter can move the cursor, so the noted series is looked up again; 0
            // means there was none.
            if (aktuell)
                DM1->LocateFestSerie(auftrag.bewerbId, auftrag.unterbewerbId, auftrag.teilnehmerId, aktuell);
        });
    }};
    FestSchussblattDrucken(auftrag);
}

void TfrmFrameFestAuswerten::DBNavigatorBeforeAction(TNavigateBtn Button) {
    // The exception cancels the insert before a row is created. The user already has the message
    // from voll.
    if (Button == TNavigateBtn::nbInsert && voll()) throw data::Abort();
}

void TfrmFrameFestAuswerten::DBNavigatorClick(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) {
        // Presets the team mark on new rows only, so editing an existing series does not change
        // it.
        if (Button == TNavigateBtn::nbInsert && CheckBoxMANNSCHAFT->isChecked())
            DM1->TFestserien.FieldByName("MANNSCHAFT").SetAsString("M");
        // Shot 1, or the total where a time is typed.
        const int column = art() == QLatin1String("6") ? 7 : 9;
        data::Dataset& ds = DM1->TFestserien;
        DBGridSERIEN->setFocus();
        // The column number counts into the list set in bind: 7 is SUMME and 9 is R1. currentRow
        // can be negative when there is no row, hence the lower bound of 0.
        const QModelIndex index = DBGridSERIEN->model()->index(std::max(ds.currentRow(), 0), column);
        DBGridSERIEN->setCurrentIndex(index);
        DBGridSERIEN->edit(index);
    }
    CheckHandeingabe();
}

// Only reacts to the focus change and then hands the event on, so the edit field still does its
// own focus handling.
bool TfrmFrameFestAuswerten::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditSCHUETZEN_NR && event->type() == QEvent::FocusOut)
        guarded([this] { SchuetzenNrExit(); });
    return TfrmFrameStandard::eventFilter(watched, event);
}
