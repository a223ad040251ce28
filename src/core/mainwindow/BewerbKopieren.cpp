/*
 * Copies a competition row together with the dependent tables chosen in a dialog. The dialog turns
 * five tick marks, a title and two dates into a TBewerbKopie and hands it to KopiereBewerb inside
 * one transaction. There the BEWERB row is duplicated first, because its new id is the key under
 * which the later rows are filed. Then the step table is walked from top to bottom, with each step
 * deciding by competition kind and ticked items whether it runs. Ids other than BEWERB_ID are
 * carried over unchanged, so references between copied rows still fit without translation.
 */
#include "core/mainwindow/BewerbKopieren.h"

#include "core/datamodule/dm.h"
#include "core/datamodule/TranslateString.h"
#include "core/widgets/DBControls.h"
#include "data/Error.h"
#include "data/Types.h"
#include "platform/Clock.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

using Item = TBewerbKopie::Item;

// "P1".."Pn" for each prefix, as a column list.
QStringList range(std::initializer_list<const char*> prefixes, int from, int to, int step = 1,
                  const char* suffix = "") {
    // Prefixes form the outer loop and both ends count: "ST" and "OK" from 8 to 24 by 2 give ST8,
    // ST10 up to ST24, then OK8 to OK24, 18 names. The suffix follows the number, so SUMME with
    // "A" gives SUMME1A. The step must be positive or the loop would not end.
    QStringList out;
    for (const char* p : prefixes)
        for (int i = from; i <= to; i += step) out << QString::fromLatin1(p) + QString::number(i) + suffix;
    return out;
}

// A doubled or trailing blank yields no empty name, which would otherwise leave a bare comma in
// the SQL column list.
QStringList cols(const char* list) { return QString::fromLatin1(list).split(' ', Qt::SkipEmptyParts); }

// The 60 shots of a result row.
QStringList shots() { return range({"R", "X", "Y", "T"}, 1, 60); }

// Shared by DURCHGANG and DURCHGANG2, which put their own key columns in front, so a column added
// here must exist in both tables. 240 shot columns, 8 sums, 10 ANZ columns and 4 single ones make
// 262.
QStringList resultColumns() {
    return shots() + range({"SUMME"}, 1, 6) + cols("SUMME40 SUMME60") + range({"ANZ"}, 1, 10) +
           cols("ANZ_IZ SCHLECKER SCHLECKER2 SUMME_ZUSCHLAG");
}

QStringList finale2013Columns() {
    QStringList c = cols("TEILNEHMER_ID TURNIERKLASSEN_ID BEZEICHNUNG ZUNAME VORNAME VEREIN STANDNUMMER") +
                    range({"V_R", "V_X", "V_Y", "V_T"}, 1, 24) + cols("VORRUNDE TOTAL") +
                    range({"ST", "OK"}, 8, 24, 2);
    // Adds ST8_X, ST8_Y, ST8_T, then ST10_X and so on to ST24_T: 27 names beside the plain ST
    // columns above. Their order has no effect, as the insert and its select use the same list.
    for (int i = 8; i <= 24; i += 2)
        for (const char* s : {"_X", "_Y", "_T"}) c << QStringLiteral("ST%1").arg(i) + QLatin1String(s);
    return c + cols("FINALE RANG");
}

// Unlike resultColumns, this list takes R1 to R60 without the X, Y and T columns. The suffixed
// ranges give names such as ANZ_IZ_SUMME1A and SUMME6B.
QStringList durchgang3Columns() {
    return cols("PISTOLENBEWERB_ID UNTERBEWERB_ID TEILNEHMER_ID") + range({"R"}, 1, 60) + range({"SUMME"}, 1, 6) +
           cols("SUMME40 SUMME60") + range({"ANZ"}, 1, 10) + cols("ANZ_IZ STOERUNG") +
           range({"ANZ_IZ_SUMME"}, 1, 6) + range({"ANZ_IZ_SUMME"}, 1, 6, 1, "A") +
           range({"ANZ_IZ_SUMME"}, 1, 6, 1, "B") + range({"SUMME"}, 1, 6, 1, "A") +
           range({"SUMME"}, 1, 6, 1, "B") + cols("SUMME20 SUMME30");
}

// All that a step's condition can look at: the kind read from the source row (BEW_ART_ID) and the
// five ticks.
struct Context {
    int art;
    std::array<bool, 5> items;
    bool kind(std::initializer_list<int> kinds) const { return std::find(kinds.begin(), kinds.end(), art) != kinds.end(); }
    bool item(Item i) const { return items[size_t(i)]; }
};

// One copy step: when it runs, its status text (none: unchanged), its table
// and the columns taken from the source rows, or a statement of its own.
struct Step {
    // Must be set in every step, since the copy loop calls it without a test.
    std::function<bool(const Context&)> when;
    const char* status;
    const char* table;
    // Left empty in steps with a statement of their own. runStep returns before reaching it there;
    // calling an empty std::function would throw.
    std::function<QStringList()> columns;
    bool clearFirst = false;
    const char* statement = nullptr; // instead of the insert; :NEU the new id
};

// The order counts: teams come before the participants that name them, and the steps that detach
// or delete teams come after both. A column missing from a step's list is not taken from the
// source, so a column added to one of these tables must be added here too.
const Step kSteps[] = {
    {[](const Context&) { return true; }, "Klassen kopieren ...", "TURNIERKLASSEN",
     [] {
         return cols("TURNIERKLASSEN_ID SCHUSS FINALE ANZAHL_IM_FINALE KLASSEN_ID DISZIPLIN SCHUSS_PRO_SCHEIBE "
                     "SCHEIBEN_TYPE_ID BAND DISZIPLIN_MANNSCHAFT ZEHNTEL SERIENGROESSE SORTIERUNG TEILERWERTUNG "
                     "MIT_ZUSCHLAG ZUSCHLAG ZUSCHLAG_ART");
     }},
    // The source's honour targets replace the three a new competition gets.
    {[](const Context&) { return true; }, "Ehrenscheibenbewerbe kopieren ...", "EHRENBEWERB",
     [] {
         // EHRENBEWERB_ID is kept, so the EHRENERGEBNIS and EHRENSCHUSS rows copied further down
         // still point to the right entry.
         return cols("EHRENBEWERB_ID BEZEICHNUNG SCHEIBEN_TYPE_ID SCHUSS_PRO_SCHEIBE BAND TEILER_WERT_ART "
                     "TEILER_SORTIERUNG TEILER_DEZIMALEN EHREN_ANZAHL_GESAMT FAKTOR_PISTOLE ANZAHL_PREISE "
                     "BEZUGSTEILER");
     },
     true},
    {[](const Context& c) {
         // Teams are copied even when only participants are ticked, because the participant rows
         // carry a MANNSCHAFT_ID. With Schuetzen on and Mannschaften off, the teams go in, the
         // participants follow, their mannschaft_id is set to null, and the teams are deleted
         // again.
         return c.kind({1, 3, 6, 7, 12, 13}) &&
                (c.item(Item::Schuetzen) || c.item(Item::Mannschaften) || c.item(Item::Mannschaftszuordnung));
     },
     "Mannschaften kopieren ...", "MANNSCHAFT", [] { return cols("MANNSCHAFT_ID BEZEICHNUNG TURNIERKLASSEN_ID HEIM_GAST"); }},
    {[](const Context& c) { return c.kind({1, 3, 6, 7, 12, 13}); }, "Punkte kopieren ...", "PUNKTE",
     [] { return cols("TYP RANG PUNKTE"); }},
    {[](const Context& c) { return c.item(Item::Schuetzen); }, "Teilnehmer kopieren ...", "TEILNEHMER",
     [] {
         // TEILNEHMER_ID stays the same in the copy; the result, assignment and shot steps below
         // rely on that to find their participant.
         return cols("TEILNEHMER_ID SCHUETZEN_ID SCHUETZEN_NR TURNIERKLASSEN_ID VEREIN_ID MANNSCHAFT_ID SCHEIBE_VON "
                     "SCHEIBE_BIS FINALE FINAL_SCHEIBE_VON FINAL_SCHEIBE_BIS ZUSCHLAG STANDARD_ERSATZ");
     }},
    {[](const Context& c) { return c.item(Item::Schuetzen); }, nullptr, "EHRENERGEBNIS",
     [] { return cols("EHRENBEWERB_ID TEILNEHMER_ID RANG"); }},
    // Participants without teams: the teams copied for them go again.
    {[](const Context& c) { return c.item(Item::Schuetzen) && !c.item(Item::Mannschaften); }, nullptr, "MANNSCHAFT",
     {}, false,
     "update teilnehmer set mannschaft_id = null where bewerb_id = :NEU;"
     "delete from mannschaft where bewerb_id = :NEU"},
    {[](const Context& c) { return c.item(Item::Schuetzen) && !c.item(Item::Mannschaftszuordnung); }, nullptr,
     "TEILNEHMER", {}, false, "update teilnehmer set mannschaft_id = null where bewerb_id = :NEU"},
    {[](const Context& c) { return c.kind({6, 10, 13}) && c.item(Item::RundenBewerbe); }, "Unterbewerbe kopieren ...",
     "UNTERBEWERB",
     [] {
         return cols("UNTERBEWERB_ID BEZEICHNUNG DATUM_VON DATUM_BIS SCHEIBENTYP_ID WERTUNGS_ART SCHUSS_PRO_SERIE "
                     "SERIEN_GEWERTET SERIEN_ERLAUBT SCHUSS_PRO_SCHEIBE BAND ZEILEN_GEDRUCKT MIN_SERIEN ZEHNTEL "
                     "ANZ1 VON1 BIS1 ANZ2 VON2 BIS2 ANZ3 VON3 BIS3 ANZ4 VON4 BIS4");
     }},
    {[](const Context& c) { return c.kind({10}) && c.item(Item::RundenBewerbe); }, "Klassen kopieren ...",
     "FESTKLASSEN",
     [] {
         return cols("UNTERBEWERB_ID FESTKLASSEN_ID KLASSEN_ID MIT_ZUSCHLAG ZUSCHLAG ZUSCHLAG_ART EXPORT_ANZAHL "
                     "SORTIERUNG ANZAHL_PREISE");
     }},
    {[](const Context& c) { return c.kind({10}) && c.item(Item::RundenBewerbe) && c.item(Item::Mannschaften); },
     "Mannschaften kopieren ...", "FESTMANNSCHAFT",
     [] { return cols("MANNSCHAFT_ID BEZEICHNUNG UNTERBEWERB_ID FESTKLASSEN_ID"); }},
    {[](const Context& c) {
         // Mannschaften is not tested here. The dialog ticks it together with
         // Mannschaftszuordnung, which is what brings in the FESTMANNSCHAFT rows these assignments
         // refer to.
         return c.kind({10}) && c.item(Item::Mannschaftszuordnung) && c.item(Item::Schuetzen) &&
                c.item(Item::RundenBewerbe);
     },
     "Mannschaftenszuordnung kopieren ...", "FESTMANNSCHAFTTEILNEHMER",
     [] { return cols("UNTERBEWERB_ID MANNSCHAFT_ID TEILNEHMER_ID"); }},
    {[](const Context& c) { return c.kind({10}) && c.item(Item::Schuetzen) && c.item(Item::RundenBewerbe); },
     "Klassenzuordnung kopieren ...", "FESTTEILNEHMERKLASSEN",
     [] { return cols("UNTERBEWERB_ID TEILNEHMER_ID FESTKLASSEN_ID MANNSCHAFT KOMBINIERT IST_KOMBINIERT RANG"); }},
    {[](const Context& c) { return c.kind({13}) && c.item(Item::RundenBewerbe); }, "Bewerb kopieren ...",
     "PISTOLENBEWERB", [] { return cols("PISTOLENBEWERB_ID BEZEICHNUNG ART"); }},
    {[](const Context& c) { return c.kind({13}) && c.item(Item::RundenBewerbe); }, "Klassen kopieren ...",
     "PISTOLENKLASSEN", [] { return cols("PISTOLENBEWERB_ID PISTOLENKLASSEN_ID KLASSEN_ID SCHUSS SORTIERUNG"); }},
    {[](const Context& c) { return c.kind({13}) && c.item(Item::RundenBewerbe) && c.item(Item::Mannschaften); },
     "Mannschaften kopieren ...", "PISTOLENMANNSCHAFT",
     [] { return cols("PISTOLENBEWERB_ID MANNSCHAFT_ID PISTOLENKLASSEN_ID BEZEICHNUNG"); }},
    {[](const Context& c) { return c.kind({13}) && c.item(Item::Schuetzen) && c.item(Item::RundenBewerbe); },
     "Klassenzuordnung kopieren ...", "PISTOLEN_TEILNEHMER_BEWERB",
     [] { return cols("PISTOLENBEWERB_ID TEILNEHMER_ID PISTOLENKLASSEN_ID"); }},
    {[](const Context& c) {
         // Here too the teams are implied by the dialog's rule, not tested: PISTOLENMANNSCHAFT is
         // copied under Mannschaften alone.
         return c.kind({13}) && c.item(Item::Mannschaftszuordnung) && c.item(Item::Schuetzen) &&
                c.item(Item::RundenBewerbe);
     },
     "Mannschaftenszuordnung kopieren ...", "PISTOLENMANNSCHAFTTEILNEHMER",
     [] { return cols("PISTOLENBEWERB_ID UNTERBEWERB_ID MANNSCHAFT_ID TEILNEHMER_ID SCHEIBE_VON SCHEIBE_BIS"); }},
    {[](const Context& c) {
         // This step and the next fill the same table and exclude each other through
         // Mannschaftszuordnung. With participants and rounds ticked, exactly one of them runs for
         // kinds 6 and 7, so no assignment is inserted twice.
         return c.kind({6, 7}) && c.item(Item::Mannschaftszuordnung) && c.item(Item::Schuetzen) &&
                c.item(Item::RundenBewerbe);
     },
     "Mannschaftenszuordnung kopieren ...", "RNDMTEI",
     [] { return cols("UNTERBEWERB_ID TEILNEHMER_ID MANNSCHAFT_ID SCHEIBE_VON SCHEIBE_BIS"); }},
    // Round assignments without the team (it stays null).
    {[](const Context& c) {
         return c.kind({6, 7}) && c.item(Item::Schuetzen) && c.item(Item::RundenBewerbe) &&
                !c.item(Item::Mannschaftszuordnung);
     },
     "Mannschaftenszuordnung kopieren ...", "RNDMTEI",
     [] { return cols("UNTERBEWERB_ID TEILNEHMER_ID SCHEIBE_VON SCHEIBE_BIS"); }},
    {[](const Context& c) { return c.item(Item::Schussdaten) && c.kind({1, 3, 12}); }, "Schussdaten ...",
     "DURCHGANG", [] { return cols("TEILNEHMER_ID") + resultColumns(); }, true},
    {[](const Context& c) { return c.item(Item::Schussdaten) && c.kind({6, 7}) && c.item(Item::RundenBewerbe); },
     nullptr, "DURCHGANG2", [] { return cols("UNTERBEWERB_ID TEILNEHMER_ID") + resultColumns(); }, true},
    {[](const Context& c) { return c.item(Item::Schussdaten) && c.kind({10}) && c.item(Item::RundenBewerbe); },
     "Schussdaten ...", "FESTSERIEN",
     [] {
         // The ORG_ columns can be taken as they are, because sub-competition and series ids do
         // not change in the copy.
         return cols("UNTERBEWERB_ID TEILNEHMER_ID SERIEN_ID MANNSCHAFT SCHEIBE_VON SCHEIBE_BIS SUMME") +
                range({"ANZ"}, 1, 10) +
                cols("ORG_UNTERBEWERB_ID ORG_SERIEN_ID KOMBINIERT ANZ_IZ SERIEN_ID_EXT SCHLECKER") + shots() +
                cols("GEDRUCKT SCHLECKER2 KEY_EXTERN");
     }},
    {[](const Context& c) { return c.item(Item::Schussdaten) && c.kind({13}) && c.item(Item::RundenBewerbe); },
     "Schussdaten ...", "DURCHGANG3", durchgang3Columns},
    {[](const Context& c) { return c.item(Item::Schussdaten); }, "Finale ...", "FINALE",
     [] {
         // No kind is tested, so this runs for any competition with Schussdaten ticked; a source
         // without such rows simply inserts none.
         return cols("TEILNEHMER_ID TURNIERKLASSEN_ID BEZEICHNUNG ZUNAME VORNAME VEREIN RANG SUMME60 TOTAL") +
                range({"S"}, 1, 6) + range({"R", "X", "Y", "T"}, 1, 10) + cols("SCHLECKER FINAL_SUMME") +
                range({"ANZ"}, 1, 10) + cols("SCHNITT RANG_NEU") + range({"ST"}, 1, 10) +
                cols("STECHEN SUMME_STECHEN SUMME_STECHEN_GESAMT FINALE ZEHNTEL SORTIERUNG");
     },
     true},
    {[](const Context& c) { return c.item(Item::Schussdaten); }, nullptr, "FINALE2013", finale2013Columns, true},
    {[](const Context& c) { return c.item(Item::Schussdaten); }, "Ehrenscheiben ...", "EHRENSCHUSS",
     [] { return cols("EHRENBEWERB_ID TEILNEHMER_ID SCHUSS_NR R T X Y KEY_EXTERN"); }},
};

// Columns of BEWERB the copy takes from the source; the flags travel as Booleans.
const char* const kBewerbColumns[] = {
    "BEW_ART_ID", "MANN_EINTEILUNG", "LOGO", "VERANSTALTER", "STREICHER", "STREICHER_MANNSCHAFT",
    "FAKTOR_PISTOLE", "MANN_ANZAHL_GEWERTET", "MANN_SERIEN_GEWERTET", "MANN_ANZAHL_WERTUNGSART",
    "MANN_SERIEN_WERTUNGSART", "ZEHNTEL", "SCHNITT_BEI_RUNDEN", "PASSWORT", "TEXT_VOLKSSCHIESSEN", "SCHNITT_RUNDEN",
    "FEST_DECK", "FEST_TOTAL_ANZEIGEN", "ZUSCHLAG_ART", "PUNKTEWERTUNG", "PUNKTE_BETRAG", "PUNKTE_SCHUETZEN",
    "PUNKTE_TEXT", "PUNKTE_SCHRITT", "FINALE2013", "MANNSCHAFTSWERTUNG"};
// A BEWERB column in neither list is not taken from the source. DATUM_VON, DATUM_BIS and
// BEZEICHNUNG are left out on purpose of the copy: they come from the request.
const char* const kBewerbFlags[] = {"FINALE", "SCHUSS_BILD", "ZUSCHLAG_EINZELWERTUNG", "ZUSCHLAG_MANNSCHAFTSWERTUNG"};

// Runs one step as plain SQL, without fetching rows. For PUNKTE it builds "insert into PUNKTE
// (bewerb_id, TYP, RANG, PUNKTE) select :NEU, TYP, RANG, PUNKTE from PUNKTE where bewerb_id =
// :ALT", so only the competition id differs between source and copy.
void runStep(data::Connection& c, const Step& step, const QVariantMap& ids) {
    const QString table = QString::fromLatin1(step.table);
    if (step.statement) {
        // Each part is executed by itself, in order: the participants let go of their teams before
        // the teams are deleted. Since the text is split at every semicolon, a statement must not
        // contain one inside a literal.
        for (const QString& sql : QString::fromLatin1(step.statement).split(';', Qt::SkipEmptyParts))
            c.execute(sql, {{"NEU", ids.value("NEU")}});
        return;
    }
    // Bound to the new id, so the source keeps its rows. The delete makes the source rows replace
    // what the new competition already has instead of adding to it.
    if (step.clearFirst) c.execute("delete from " + table + " where bewerb_id = :NEU", {{"NEU", ids.value("NEU")}});
    const QString list = step.columns().join(", ");
    // Table and column names cannot be bound as parameters, so they are joined in from the
    // constants above; the two ids are bound.
    c.execute("insert into " + table + " (bewerb_id, " + list + ") select :NEU, " + list + " from " + table +
                  " where bewerb_id = :ALT",
              ids);
}

} // namespace

// Returns the new competition's id. It neither starts nor ends a transaction, so the caller must
// hold one and roll back on an exception, or a half-made copy could remain. The item rules are not
// checked here either: Schussdaten without Schuetzen would copy shots whose participants are
// absent.
int KopiereBewerb(TDM1& dm, const TBewerbKopie& kopie, const std::function<void(const QString&)>& status) {
    data::Dataset& b = dm.TBewerb;
    if (!b.Active()) b.Open();
    // Besides checking that the source exists, this makes it the current row, from which the
    // fields below are read.
    if (!b.Locate("BEWERB_ID", kopie.quelle))
        throw data::DbError(QStringLiteral("Der Bewerb existiert nicht mehr!"));
    // The values are saved before Append, because from then on the fields belong to the new row.
    QVariantMap source;
    for (const char* name : kBewerbColumns) source.insert(name, b.FieldByName(name).Value());
    QHash<QString, bool> flags;
    for (const char* name : kBewerbFlags) flags.insert(name, b.FieldByName(name).AsBoolean());
    const int art = b.FieldByName("BEW_ART_ID").AsInteger();

    b.Append();
    try {
        for (auto it = source.begin(); it != source.end(); ++it) b.FieldByName(it.key()).setValue(it.value());
        for (auto it = flags.begin(); it != flags.end(); ++it) b.FieldByName(it.key()).SetAsBoolean(it.value());
        b.FieldByName("DATUM_VON").SetAsDateTime(QDateTime(kopie.von, QTime(0, 0)));
        b.FieldByName("DATUM_BIS").SetAsDateTime(QDateTime(kopie.bis, QTime(0, 0)));
        // Cut here as well as in the dialog, so the limit of 50 characters holds whatever title is
        // handed in.
        b.FieldByName("BEZEICHNUNG").SetAsString(data::cutToCharacters(kopie.titel, 50));
        b.Post();
    } catch (...) {
        // If the insert is still pending, it is dropped so the shared dataset does not stay in
        // insert state; the error then goes on to the caller.
        if (b.State() == data::DatasetState::Insert) b.Cancel();
        throw;
    }
    // The code assigns no id itself, so it can be read only once Post has gone through.
    const int neu = b.FieldByName("BEWERB_ID").AsInteger();

    const Context ctx{art, kopie.items};
    const QVariantMap ids{{"NEU", neu}, {"ALT", kopie.quelle}};
    for (const Step& step : kSteps) {
        if (!step.when(ctx)) continue;
        // Two separate cases: a step without a text leaves the previous one standing, and a caller
        // may pass no status function at all.
        if (step.status && status) status(QString::fromUtf8(step.status));
        // The copy runs in the thread that paints the window, so without this the status text
        // would not appear until the end. It also lets clicks through, which is why the dialog
        // disables its buttons meanwhile.
        QCoreApplication::processEvents();
        runStep(dm.IBODatabase, step, ids);
    }
    return neu;
}

// ---------------------------------------------------------------- dialog

namespace {
// The order must match the Item values: the row number is used directly as Item and as index into
// TBewerbKopie::items.
const char* const kItems[] = {"Schützen", "Mannschaften", "Mannschaftszurodnung", "Runden/Bewerbe", "Schussdaten"};
} // namespace

// Builds the widgets only; title, dates and the state of the rounds item are filled in by FormShow
// when the dialog is first shown.
TfrmBewerbKopieren::TfrmBewerbKopieren(QWidget* parent, int id) : QDialog(parent), bewerbId(id) {
    setObjectName("frmBewerbKopieren");
    setWindowTitle("Bewerb kopieren");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(431, 273);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(8, 8, 8, 0);
    auto* grid = new QGridLayout;
    auto label = [this](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    EditTITEL = new QLineEdit(this);
    EditTITEL->setObjectName("EditTITEL");
    grid->addWidget(label("LabelTITEL", "Neuer Titel:"), 0, 0);
    grid->addWidget(EditTITEL, 0, 1, 1, 3);
    JvDateEditVON = new QDateEdit(this);
    JvDateEditVON->setObjectName("JvDateEditVON");
    JvDateEditBIS = new QDateEdit(this);
    JvDateEditBIS->setObjectName("JvDateEditBIS");
    for (QDateEdit* d : {JvDateEditVON, JvDateEditBIS}) {
        d->setDisplayFormat("dd.MM.yyyy");
        d->setCalendarPopup(true);
    }
    grid->addWidget(label("LabelVON", "Neuer Zeitraum:"), 1, 0);
    grid->addWidget(JvDateEditVON, 1, 1);
    grid->addWidget(label("LabelBIS", "bis"), 1, 2);
    grid->addWidget(JvDateEditBIS, 1, 3);
    CheckListBoxDATEN = new QListWidget(this);
    CheckListBoxDATEN->setObjectName("CheckListBoxDATEN");
    for (const char* text : kItems) {
        auto* item = new QListWidgetItem(QString::fromUtf8(text), CheckListBoxDATEN);
        // Without the selectable flag a row reacts only through its check box.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    grid->addWidget(label("LabelDATEN", "Daten"), 2, 0, Qt::AlignTop);
    grid->addWidget(CheckListBoxDATEN, 2, 1, 1, 3);
    v->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    ButtonOK = new QPushButton("OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    ButtonABBRUCH = new QPushButton("Abbruch", this);
    ButtonABBRUCH->setObjectName("ButtonABBRUCH");
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonABBRUCH);
    v->addLayout(buttons);
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    v->addWidget(StatusBar);

    // The signal also comes for changes made by code. While applying_ is set they are ignored, so
    // the handler does not call itself through SetChecked. The connection is made after the rows
    // are filled, so filling them triggers nothing.
    connect(CheckListBoxDATEN, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (!applying_) CheckListBoxDATENClickCheck(CheckListBoxDATEN->row(item));
    });
    connect(ButtonOK, &QPushButton::clicked, this, [this] {
        Kopieren();
        accept();
    });
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::reject);
}

// A window can receive several show events, for example after being minimised. Only the first one
// fills the fields; a later one would overwrite what the user has entered.
void TfrmBewerbKopieren::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// The index must be an existing row, 0 to 4, as the item pointer is used without a test.
bool TfrmBewerbKopieren::Checked(int index) const {
    return CheckListBoxDATEN->item(index)->checkState() == Qt::Checked;
}

void TfrmBewerbKopieren::SetChecked(int index, bool on) {
    CheckListBoxDATEN->item(index)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TfrmBewerbKopieren::FormShow() {
    data::Dataset& b = DM1->TBewerb;
    int art = 0;
    // No more than the column holds: the edit stops there, as the user sees.
    if (b.FieldByName("BEZEICHNUNG").Size() > 0)
        limitToCharacters(EditTITEL, b.FieldByName("BEZEICHNUNG").Size());
    // If the competition is not found, the title stays empty and art stays 0, which locks the
    // rounds item below.
    if (b.Locate("BEWERB_ID", bewerbId)) {
        EditTITEL->setText(b.FieldByName("BEZEICHNUNG").AsString());
        art = b.FieldByName("BEW_ART_ID").AsInteger();
    }
    JvDateEditVON->setDate(platform::today());
    JvDateEditBIS->setDate(platform::today());
    // Covers the flag change as well as the ticks, since QListWidget reports both as itemChanged.
    applying_ = true;
    for (int i = 0; i < CheckListBoxDATEN->count(); ++i) SetChecked(i, true);
    // Rounds can be left out only where they are the competition's own set-up;
    // elsewhere the item stays ticked (three positions always copy their rounds).
    QListWidgetItem* runden = CheckListBoxDATEN->item(Item::RundenBewerbe);
    // These are the same kinds for which the UNTERBEWERB step runs. For kind 7, say, the row is
    // greyed but still counts as ticked, so the round assignments and shots that depend on it are
    // copied.
    const bool optional = art == 6 || art == 10 || art == 13;
    runden->setFlags(optional ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsUserCheckable);
    applying_ = false;
}

void TfrmBewerbKopieren::CheckListBoxDATENClickCheck(int index) {
    // Team memberships need participants and teams; shot data need participants.
    applying_ = true;
    // The signal comes after the change, so this is already the new state.
    const bool on = Checked(index);
    // With applying_ set, no change made here triggers a further one, so each branch must set all
    // its consequences itself. Unticking Schuetzen clears Mannschaftszuordnung and Schussdaten;
    // ticking Mannschaftszuordnung brings back both Schuetzen and Mannschaften. Unticking
    // Mannschaften leaves the shot data alone.
    if (index == Item::Schuetzen && !on) {
        SetChecked(Item::Mannschaftszuordnung, false);
        SetChecked(Item::Schussdaten, false);
    } else if (index == Item::Mannschaften && !on) {
        SetChecked(Item::Mannschaftszuordnung, false);
    } else if (index == Item::Mannschaftszuordnung && on) {
        SetChecked(Item::Schuetzen, true);
        SetChecked(Item::Mannschaften, true);
    } else if (index == Item::Schussdaten && on) {
        SetChecked(Item::Schuetzen, true);
    }
    applying_ = false;
}

void TfrmBewerbKopieren::Kopieren() {
    setCursor(Qt::WaitCursor);
    // Events are handled between the steps, so a second click on OK would otherwise start another
    // copy inside the running one.
    ButtonOK->setEnabled(false);
    ButtonABBRUCH->setEnabled(false);
    StatusBar->clearMessage();
    // The destructor runs on every way out, the early return after a failure included, and only
    // after the message calls below have returned.
    struct Restore {
        TfrmBewerbKopieren* d;
        ~Restore() {
            d->StatusBar->clearMessage();
            d->unsetCursor();
            d->ButtonOK->setEnabled(true);
            d->ButtonABBRUCH->setEnabled(true);
        }
    } restore{this};
    TBewerbKopie kopie;
    kopie.quelle = bewerbId;
    kopie.titel = data::cutToCharacters(EditTITEL->text(), 50);
    kopie.von = JvDateEditVON->date();
    kopie.bis = JvDateEditBIS->date();
    // Row i becomes tick i, which is where the order of the list and of Item has to agree.
    for (int i = 0; i < 5; ++i) kopie.items[size_t(i)] = Checked(i);
    try {
        // One transaction spans the new row and all steps; Commit is reached only if none of them
        // threw.
        DM1->StartTransaction();
        StatusBar->showMessage(QStringLiteral("Neuen Bewerb anlegen ..."));
        QCoreApplication::processEvents();
        KopiereBewerb(*DM1, kopie, [this](const QString& text) { StatusBar->showMessage(text); });
        DM1->Commit();
    } catch (const std::exception& e) {
        // The new row and everything its rules made go with the rest.
        DM1->Rollback();
        platform::showError(TranslateString("Schwerer Fehler - Kopieren des Bewerbs nicht möglich!") + "\r\r" +
                            DM1->FailureText(e, data::WriteKind::Change, {}, this, "Bewerb_Kopieren"));
        // Leaves before the refresh and the success message, which are meant for a committed copy.
        return;
    }
    DM1->TBewerb.Refresh();
    platform::showInformation(TranslateString("Der Bewerb wurde kopiert!"));
}
