/*
 * Builds the edit windows for the small master tables, their printed lists and the info box. The
 * seven forms hand caption, dataset, columns and list launcher to SetUp in their constructors, and
 * the base class does the rest, with the navigator callbacks switching the grid between read-only
 * and writable. The datasets belong to DM1, which must exist before a form is built. Because they
 * are shared, the sort order is saved on show and restored on close, and a report returns the
 * cursor to its row. A list goes from its name through findListe and StammdatenListeReport to
 * layOut, and then into the preview.
 */
#include "core/masterdata/Stammdaten.h"

#include "core/widgets/DBControls.h"
#include "core/printing/DatasetRowSource.h"
#include "core/widgets/GridTools.h"
#include "core/tools/ToolUnit.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global_helpers.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "platform/Messages.h"
#include "report/Report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QTextStream>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Shifts only the codes of a to z, whatever the locale: "Müller" becomes "MüLLER". Suchen passes
// both the search text and the field text through here, so a search for "Ü" does not find "ü".
QString UpperCaseAsciiOnly(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

// ---------------------------------------------------------------- TfrmStammdaten

TfrmStammdaten::TfrmStammdaten(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Stammdaten"));
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    CoolBarSTAMMDATEN = new QToolBar(this);
    CoolBarSTAMMDATEN->setObjectName(QStringLiteral("CoolBarSTAMMDATEN"));
    DBNavigatorSTAMMDATEN = new TDBNavigator(CoolBarSTAMMDATEN);
    DBNavigatorSTAMMDATEN->setObjectName(QStringLiteral("DBNavigatorSTAMMDATEN"));
    DBNavigatorSTAMMDATEN->setMaximumWidth(270);
    CoolBarSTAMMDATEN->addWidget(DBNavigatorSTAMMDATEN);
    SpeedButtonPRINT = new QToolButton(CoolBarSTAMMDATEN);
    SpeedButtonPRINT->setObjectName(QStringLiteral("SpeedButtonPRINT"));
    SpeedButtonPRINT->setToolTip(QStringLiteral("Stammdatenliste drucken"));
    SpeedButtonPRINT->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    CoolBarSTAMMDATEN->addWidget(SpeedButtonPRINT);
    CoolBarSTAMMDATEN->addSeparator();
    EditSUCHEN = new QLineEdit(CoolBarSTAMMDATEN);
    EditSUCHEN->setObjectName(QStringLiteral("EditSUCHEN"));
    EditSUCHEN->setMaximumWidth(150);
    CoolBarSTAMMDATEN->addWidget(EditSUCHEN);
    SpeedButtonSUCHEN = new QToolButton(CoolBarSTAMMDATEN);
    SpeedButtonSUCHEN->setObjectName(QStringLiteral("SpeedButtonSUCHEN"));
    SpeedButtonSUCHEN->setToolTip(QStringLiteral("Suchen"));
    SpeedButtonSUCHEN->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    CoolBarSTAMMDATEN->addWidget(SpeedButtonSUCHEN);
    layout->addWidget(CoolBarSTAMMDATEN);

    DBGridSTAMMDATEN = new TDBGrid(this);
    DBGridSTAMMDATEN->setObjectName(QStringLiteral("DBGridSTAMMDATEN"));
    // Both navigator callbacks below rely on the grid starting read-only; it becomes writable only
    // through BeforeAction.
    DBGridSTAMMDATEN->setPostOnNavigator(true);
    DBGridSTAMMDATEN->setReadOnly(true);
    layout->addWidget(DBGridSTAMMDATEN);

    DBNavigatorSTAMMDATEN->BeforeAction = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENBeforeAction(b); };
    DBNavigatorSTAMMDATEN->OnClick = [this](TNavigateBtn b) { DBNavigatorSTAMMDATENClick(b); };
    DBGridSTAMMDATEN->OnTitleClick = [this](int column) { SortGridByColumn(DBGridSTAMMDATEN, column); };
    connect(SpeedButtonPRINT, &QToolButton::clicked, this, [this] { SpeedButtonPRINTClick(); });
    connect(SpeedButtonSUCHEN, &QToolButton::clicked, this, [this] { Suchen(); });
}

// Meant for a child's constructor, once the base has built the widgets. The grid columns are made
// from the field names in list order, so index i is the same column in the list and in the grid.
// Hidden columns therefore keep their place: for Orte, index 0 is the hidden ORTE_ID and index 1
// is PLZ with 58 pixels.
void TfrmStammdaten::SetUp(const QString& caption, data::Dataset* table, const QList<StammdatenSpalte>& columns,
                           void (*listLauncher)(QWidget*)) {
    setWindowTitle(caption);
    listLauncher_ = listLauncher;
    DBNavigatorSTAMMDATEN->setDataSource(table);
    DBGridSTAMMDATEN->setDataSource(table);
    QStringList fields;
    for (const StammdatenSpalte& c : columns) fields << QString::fromLatin1(c.field);
    DBGridSTAMMDATEN->setColumns(fields);
    for (int i = 0; i < columns.size(); ++i) {
        const StammdatenSpalte& c = columns[i];
        // A column without a title is hidden and skips the label, width and pick list steps, even
        // if its entry has values for them.
        if (!c.title) {
            DBGridSTAMMDATEN->setColumnHidden(i, true);
            continue;
        }
        // The label is set on the dataset's field, not on the grid, so it is stored with the
        // shared table. A null table or an unknown field name leaves the label alone.
        if (data::Field* f = table ? table->FindField(fields[i]) : nullptr)
            f->setDisplayLabel(QString::fromUtf8(c.title));
        if (c.width > 0) DBGridSTAMMDATEN->setColumnWidth(i, c.width);
        if (!c.pickList.isEmpty()) DBGridSTAMMDATEN->setPickList(fields[i], c.pickList);
    }
}

// An override runs before the list launcher, so it can act before the list opens. None of the
// seven forms has one.
void TfrmStammdaten::Drucken() {}

void TfrmStammdaten::SpeedButtonPRINTClick() {
    Drucken();
    // The launcher is null until SetUp stores one, and the button then does no more than call
    // Drucken.
    if (listLauncher_) listLauncher_(this);
}

// A click on a column title re-sorts the grid's table. The order from before is kept in org_index
// and org_indexfields until RestoreIndex puts it back.
void TfrmStammdaten::SaveIndex() {
    SaveGridIndex(DBGridSTAMMDATEN, org_index, org_indexfields);
}

void TfrmStammdaten::RestoreIndex() {
    RestoreGridIndex(DBGridSTAMMDATEN, org_index, org_indexfields);
}

void TfrmStammdaten::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Without this return, the user's own sorting would be saved as the original order,
    // and the grid would be locked in the middle of an edit.
    if (e->spontaneous()) return;
    SaveIndex();
    DBGridSTAMMDATEN->setReadOnly(true);
    CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

// Runs ahead of the navigator's action, so the grid is already writable when the inserted or
// edited row opens.
void TfrmStammdaten::DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) DBGridSTAMMDATEN->setReadOnly(false);
}

// The counterpart to BeforeAction: Insert and Edit keep the grid writable and bring the focus into
// it, while whichever other button was clicked locks it again.
void TfrmStammdaten::DBNavigatorSTAMMDATENClick(TNavigateBtn Button) {
    if (Button == TNavigateBtn::nbInsert || Button == TNavigateBtn::nbEdit) {
        DBGridSTAMMDATEN->setFocus();
        SetGridFocus(DBGridSTAMMDATEN);
    } else {
        DBGridSTAMMDATEN->setReadOnly(true);
    }
    // Delete and Post can change which rows exist, so the Edit button is checked again, as it is
    // on show.
    if (Button == TNavigateBtn::nbDelete || Button == TNavigateBtn::nbPost)
        CheckNavigatorEditButton(DBNavigatorSTAMMDATEN);
}

// Reads the rows from the first one on each call, so repeating the same search lands on the same
// row again. "wien" becomes "WIEN" and matches a field "Wiener Neustadt", compared as "WIENER
// NEUSTADT". Hidden columns are searched too, since the loop goes over the dataset's fields and
// not the grid's columns.
void TfrmStammdaten::Suchen() {
    data::Dataset* ds = DBGridSTAMMDATEN->DataSource();
    if (!ds || !ds->Active()) return;
    const QString wanted = UpperCaseAsciiOnly(EditSUCHEN->text());
    // Keeps the grid from following the cursor through the rows. Both the error path and the
    // normal path must call EnableControls again.
    ds->DisableControls();
    try {
        bool found = false;
        // A hit ends both loops before Next is called, which leaves the cursor on the matching
        // row. Empty search text is ruled out explicitly, because contains() is true for an empty
        // string and would stop at the first row.
        for (ds->First(); !ds->Eof() && !found;) {
            for (int i = 0; i < ds->FieldCount() && !found; ++i)
                found = !wanted.isEmpty() && UpperCaseAsciiOnly(ds->Fields(i).AsString()).contains(wanted);
            if (!found) ds->Next();
        }
    } catch (const std::exception& e) {
        // The controls are switched on again before the message appears, so the grid is live while
        // the user reads it.
        ds->EnableControls();
        ShowDataError(e);
        return;
    }
    ds->EnableControls();
}

// More than a question: when closing is allowed, it also restores the saved sort order. A row in
// Edit or Insert state blocks closing until it is posted or cancelled, and then the order is left
// untouched. A form without a dataset may close.
bool TfrmStammdaten::mayClose() {
    data::Dataset* ds = DBGridSTAMMDATEN->DataSource();
    if (ds && (ds->State() == data::DatasetState::Edit || ds->State() == data::DatasetState::Insert)) {
        platform::showInformation(TranslateString(QStringLiteral("Die Datenbank ist noch in Bearbeitung!")));
        return false;
    }
    RestoreIndex();
    return true;
}

// Closing from the title bar arrives here first. QDialog::closeEvent then calls reject() on a
// visible dialog, which leads to done(), so mayClose runs a second time on that route.
void TfrmStammdaten::closeEvent(QCloseEvent* e) {
    if (closing_ || mayClose())
        QDialog::closeEvent(e);
    else
        e->ignore();
}

// Accept, reject and the Esc key end up here, so an unfinished row keeps the dialog open for them
// as well.
void TfrmStammdaten::done(int r) {
    if (!mayClose()) return;
    // The close event that follows must not ask again.
    closing_ = true;
    QDialog::done(r);
    // Cleared again so that the next showing of the same dialog object is checked as usual.
    closing_ = false;
}

// ---------------------------------------------------------------- the seven forms

namespace {
const QStringList kGeschlecht = {QStringLiteral("M"), QStringLiteral("W")};
const QStringList kGeschlechtOderLeer = {QStringLiteral("M"), QStringLiteral("W"), QString()};
} // namespace

// The pattern for all seven forms: the ID column comes first and stays hidden, a width of 0 keeps
// the grid's default, and the last argument opens the matching list.
TfrmOrte::TfrmOrte(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Orte"), &DM1->TOrte,
          {{"ORTE_ID", nullptr, 0, {}}, {"PLZ", "Plz", 58, {}}, {"BEZEICHNUNG", "Ort", 329, {}}, {"NATION", "Nation", 0, {}}},
          Call_OrteListe);
}

TfrmAbzeichen::TfrmAbzeichen(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Abzeichen"), &DM1->TAbzeichen,
          {{"ABZEICHEN_ID", nullptr, 0, {}}, {"BEZEICHNUNG", "Bezeichnung", 551, {}}}, Call_AbzeichenListe);
}

// The column titled "Bezeichnung" is read from the field TEXT here, unlike in the other forms,
// where it is BEZEICHNUNG.
TfrmAnrede::TfrmAnrede(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Anrede"), &DM1->TAnrede,
          {{"ANREDE_ID", nullptr, 0, {}}, {"TEXT", "Bezeichnung", 292, {}}, {"GESCHLECHT", "Geschlecht", 0, kGeschlecht}},
          Call_AnredeListe);
}

// The pick list has a blank entry besides M and W. UIT is hidden in this grid but has its own
// column in the printed list.
TfrmKlassen::TfrmKlassen(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Klassen"), &DM1->TKlassen,
          {{"KLASSEN_ID", nullptr, 0, {}},
           {"BEZEICHNUNG", "Altersklasse", 243, {}},
           {"ALTER_VON", "Alter Von", 0, {}},
           {"ALTER_BIS", "Alter Bis", 0, {}},
           {"GESCHLECHT", "Geschlecht", 60, kGeschlechtOderLeer},
           {"UIT", nullptr, 0, {}}},
          Call_KlassenListe);
}

TfrmMunition::TfrmMunition(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Munition"), &DM1->TMunition,
          {{"MUNITION_ID", nullptr, 0, {}}, {"BEZEICHNUNG", "Bezeichnung", 298, {}}, {"HERSTELLER", "Hersteller", 299, {}}},
          Call_MunitionListe);
}

TfrmVereine::TfrmVereine(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Vereine"), &DM1->TVereine,
          {{"VEREIN_ID", nullptr, 0, {}}, {"BEZEICHNUNG", "Bezeichnung", 396, {}}}, Call_VereineListe);
}

TfrmEreignis::TfrmEreignis(QWidget* parent) : TfrmStammdaten(parent) {
    SetUp(QStringLiteral("Ereignisse"), &DM1->TEreignis,
          {{"EREIGNIS_ID", nullptr, 0, {}},
           {"BEZEICHNUNG", "Bezeichnung", 200, {}},
           {"DATUM_VON", "Von", 0, {}},
           {"DATUM_BIS", "Bis", 0, {}},
           {"BEWERB_ID", nullptr, 0, {}}},
          Call_EreignisseListe);
}

// ---------------------------------------------------------------- list reports

namespace {

// A width of 0 belongs on the last column only: it takes up the rest of the line, so a column
// after it would start at the right edge. The lists below all end with such a column.
struct ListenSpalte {
    const char* title;
    const char* field;
    double width; // report units; 0: the rest of the line
};

// The name is also the lookup key for findListe. The table is a pointer to a member of TDM1 and
// not an address, so the entries can be built without a data module; the instance is applied in
// StammdatenListeReport.
struct Liste {
    const char* name;    // the list and the window's caption
    const char* form;    // name the labels are translated under
    const char* heading; // after "Stammdatenliste:"
    data::Dataset TDM1::*table;
    QList<ListenSpalte> columns;
};

const QList<Liste>& listen() {
    // Built on the first call and never changed afterwards, so the pointers findListe returns into
    // it stay valid.
    static const QList<Liste> l = {
        {"Orte", "frmOrteListe", "Orte", &TDM1::TOrte, {{"Nation", "NATION", 70}, {"Plz", "PLZ", 80}, {"Ort", "BEZEICHNUNG", 0}}},
        {"Abzeichen", "frmAbzeichenListe", "Abzeichen", &TDM1::TAbzeichen, {{"Bezeichnung", "BEZEICHNUNG", 0}}},
        {"Anrede", "frmAnredeListe", "", &TDM1::TAnrede, {{"Bezeichnung", "TEXT", 300}, {"Geschlecht", "GESCHLECHT", 0}}},
        {"Klassen",
         "frmKlassenListe",
         "Klassen",
         &TDM1::TKlassen,
         {{"Bezeichnung", "BEZEICHNUNG", 300},
          {"Von", "ALTER_VON", 70},
          {"Bis", "ALTER_BIS", 70},
          {"Geschlecht", "GESCHLECHT", 100},
          {"UIT", "UIT", 0}}},
        {"Munition", "frmMunitionListe", "Munition", &TDM1::TMunition,
         {{"Bezeichnung", "BEZEICHNUNG", 360}, {"Hersteller", "HERSTELLER", 0}}},
        {"Vereine", "frmVereineListe", "Vereine", &TDM1::TVereine, {{"Bezeichnung", "BEZEICHNUNG", 0}}},
        {"Ereignisse", "frmEreignisListe", "Ereignisse", &TDM1::TEreignis,
         {{"Bezeichnung", "BEZEICHNUNG", 400}, {"Von", "DATUM_VON", 120}, {"Bis", "DATUM_BIS", 0}}},
    };
    return l;
}

// The match is exact, including case: "Orte" is found, "orte" gives nullptr.
const Liste* findListe(const QString& name) {
    for (const Liste& l : listen())
        if (name == QLatin1String(l.name)) return &l;
    return nullptr;
}

} // namespace

// Returns nullptr for an unknown list or when DM1 is not set. Otherwise it only describes the
// bands and attaches the rows; no row is read until the report is prepared.
std::unique_ptr<report::Report> StammdatenListeReport(const QString& list) {
    const Liste* l = findListe(list);
    if (!l || !DM1) return nullptr;
    data::Dataset* ds = &(DM1->*(l->table));
    auto r = std::make_unique<report::Report>(QStringLiteral("Stammdatenliste: ") + QString::fromUtf8(l->name));
    const double w = r->bodyWidth();

    auto& title = r->addBand(report::BandType::Title, 40, QStringLiteral("TitleBand"));
    auto& t1 = title.addLabel({0, 0, 170, 30}, QStringLiteral("Stammdatenliste:"));
    t1.setName(QStringLiteral("LabelTITEL"));
    t1.setBold(true);
    t1.setFontSize(16);
    auto& t2 = title.addLabel({170, 0, w - 170, 30}, QString::fromUtf8(l->heading));
    t2.setName(QStringLiteral("LabelLISTE"));
    t2.setBold(true);
    t2.setFontSize(16);

    auto& head = r->addBand(report::BandType::ColumnHeader, 22, QStringLiteral("ColumnHeaderBand"));
    auto& detail = r->addBand(report::BandType::Detail, 18, QStringLiteral("DetailBand"));
    double x = 0;
    for (int i = 0; i < l->columns.size(); ++i) {
        const ListenSpalte& c = l->columns[i];
        // Heading and detail field share x and cw, which keeps them aligned. For Klassen the fixed
        // widths 300, 70, 70 and 100 bring x to 540, so UIT gets w - 540.
        const double cw = c.width > 0 ? c.width : w - x;
        auto& h = head.addLabel({x, 0, cw, 20}, QString::fromUtf8(c.title));
        h.setName(QStringLiteral("LabelSPALTE%1").arg(i + 1));
        h.setBold(true);
        detail.addField({x, 0, cw, 18}, QString::fromLatin1(c.field));
        x += cw;
    }
    head.addLine({0, 20, w, 1});

    auto& foot = r->addBand(report::BandType::PageFooter, 24, QStringLiteral("PageFooterBand"));
    foot.addLine({0, 0, w, 1});
    foot.addSystemText({0, 4, w / 2, 18}, QStringLiteral("Seite {page}"));
    foot.addSystemText({w / 2, 4, w / 2, 18}, QStringLiteral("{date} {time}")).setAlignment(Qt::AlignRight |
                                                                                           Qt::AlignVCenter);

    // The rows in the table's current order.
    r->setRowSource(std::make_unique<DatasetRowSource>(*ds));
    // Comes after the bands are complete, so that the labels to be translated already exist.
    TranslateReport(QString::fromLatin1(l->form), *r);
    return r;
}

namespace {
// The form's grid neither follows the walk through the table nor ends up on
// its last row.
const report::PreparedReport& layOut(report::Report& r) {
    auto* source = dynamic_cast<DatasetRowSource*>(r.rowSource());
    // Without an open dataset behind the report there is no cursor to protect, so it is prepared
    // directly.
    if (!source || !source->dataset().Active()) return r.prepare();
    data::Dataset& ds = source->dataset();
    // The row is noted before prepare() moves the cursor to the end. On success and on failure
    // alike, the cursor goes back first and the controls are enabled afterwards, so the grid sees
    // only the old row.
    const data::Dataset::Bookmark row = ds.GetBookmark();
    ds.DisableControls();
    try {
        r.prepare();
    } catch (...) {
        ds.GotoBookmark(row);
        ds.EnableControls();
        // The caller still gets the error; this block only puts the dataset back in order.
        throw;
    }
    ds.GotoBookmark(row);
    ds.EnableControls();
    return r.prepared();
}
} // namespace

// The base class is initialised before report_, so the layout is done while the parameter still
// owns the report. The preview receives a reference into that report, which is why the dialog
// takes ownership of it.
TfrmReportStammdatenListe::TfrmReportStammdatenListe(std::unique_ptr<report::Report> report, QWidget* parent)
    : report::PreviewDialog(layOut(*report), parent), report_(std::move(report)) {}

TfrmReportStammdatenListe* TfrmReportStammdatenListe::Create(const QString& list, QWidget* parent) {
    const Liste* l = findListe(list);
    std::unique_ptr<report::Report> r = StammdatenListeReport(list);
    // This check also covers l: StammdatenListeReport does the same lookup, so a report exists
    // only if the list was found.
    if (!r) return nullptr;
    auto* dlg = new TfrmReportStammdatenListe(std::move(r), parent);
    dlg->setObjectName(QString::fromLatin1(l->form));
    dlg->setWindowTitle(QString::fromUtf8(l->name));
    return dlg;
}

// ---------------------------------------------------------------- TfrmAbout

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Info"));
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::MSWindowsFixedSizeDialogHint);
    resize(460, 360);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    auto* row = new QHBoxLayout(panel);
    auto* icon = new QLabel(panel);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    row->addWidget(icon);
    auto* names = new QVBoxLayout;
    auto* product = new QLabel(QStringLiteral("Zelvo"), panel);
    product->setObjectName(QStringLiteral("LabelPRODUKT"));
    QFont big = product->font();
    // Six points above the label's own font, for example 9 becomes 15, so the heading grows with
    // the desktop font.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    product->setFont(big);
    names->addWidget(product);
    LabelVersion = new QLabel(panel);
    LabelVersion->setObjectName(QStringLiteral("LabelVersion"));
    names->addWidget(LabelVersion);
    row->addLayout(names, 1);
    ButtonOK = new QPushButton(QStringLiteral("OK"), panel);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    row->addWidget(ButtonOK, 0, Qt::AlignTop);
    layout->addWidget(panel);
    MemoRELEASENOTES = new QPlainTextEdit(this);
    MemoRELEASENOTES->setObjectName(QStringLiteral("MemoRELEASENOTES"));
    MemoRELEASENOTES->setReadOnly(true);
    MemoRELEASENOTES->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(MemoRELEASENOTES, 1);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Fills in the version and the notes at each real showing rather than in the constructor, so a
// reused dialog shows current values.
void TfrmAbout::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous()) return;
    int version = 0;
    try {
        version = GetVersion();
    } catch (const std::exception&) {
        // An unreadable version file counts as none.
    }
    // Without a configuration object the number is 0. If the version cannot be read either, the
    // label says "Update 0, SQL-Version: 0".
    const int sql = ZelvoConfig ? ZelvoConfig->GetLast_SQL() : 0;
    LabelVersion->setText(QStringLiteral("Update %1, SQL-Version: %2").arg(version).arg(sql));
    // Without release notes the memo stays empty.
    QFile notes(GetHomeDir() + QStringLiteral("releasenotes.txt"));
    // The notes are decoded as UTF-8. If the file cannot be opened, text from an earlier showing
    // is removed.
    if (notes.open(QIODevice::ReadOnly | QIODevice::Text))
        MemoRELEASENOTES->setPlainText(QString::fromUtf8(notes.readAll()));
    else
        MemoRELEASENOTES->clear();
}
