/*
 * Runs the one list a print frame has chosen. MeisterDrucken hands its order to run, which picks
 * the evaluation or print function by list number, while DruckeGesperrt wraps that call in the
 * lock, the wait cursor and the error display. run takes the competition from the data module's
 * current TBewerb row, so that row has to stand on the competition to be printed before the button
 * acts. A failure travels as an exception up to DruckeGesperrt, which turns it into a message and
 * false. The two SQL functions only deliver texts; the caller binds BEWERB_ID and opens them.
 */
#include "competitions/championship/MeisterDrucken.h"

#include "competitions/championship/BesterTeiler.h"
#include "competitions/championship/MeisterGesamt.h"
#include "competitions/championship/MeisterMannschaft.h"
#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "core/printing/printhelper.h"
#include "core/widgets/DBControls.h"
#include "data/Contention.h"
#include "data/Error.h"
#include "platform/Messages.h"

#include <QApplication>

namespace championship {

namespace {

// The competition's classes; the text "class discipline shots" names them.
const char* const kKlassen =
    "select tk.TURNIERKLASSEN_ID, k.BEZEICHNUNG as TURNIERKLASSEN_BEZEICHNUNG, tk.DISZIPLIN, tk.SCHUSS, "
    "cast(k.BEZEICHNUNG || ' ' || tk.DISZIPLIN || ' ' || tk.SCHUSS as varchar(250)) as BEZEICHNUNG, "
    "tk.SORTIERUNG "
    "from TURNIERKLASSEN tk join KLASSEN k on k.KLASSEN_ID = tk.KLASSEN_ID "
    "where tk.BEWERB_ID = :BEWERB_ID order by 5";

// The same with "Alle" (-1) in front.
const char* const kKlassenMitAlle =
    "select tk.TURNIERKLASSEN_ID, k.BEZEICHNUNG as TURNIERKLASSEN_BEZEICHNUNG, tk.DISZIPLIN, tk.SCHUSS, "
    "cast(k.BEZEICHNUNG || ' ' || tk.DISZIPLIN || ' ' || tk.SCHUSS as varchar(250)) as BEZEICHNUNG, "
    "tk.SORTIERUNG, cast('2' as varchar(1)) as TYP "
    "from TURNIERKLASSEN tk join KLASSEN k on k.KLASSEN_ID = tk.KLASSEN_ID "
    "where tk.BEWERB_ID = :BEWERB_ID "
    "union all "
    "select -1, cast(null as varchar(30)), cast(null as varchar(200)), cast(null as smallint), "
    "cast('Alle' as varchar(250)), cast(null as integer), cast('1' as varchar(1)) from RDB$DATABASE "
    "order by 7, 5";

const char* const kEhrenbewerbe = "select BEZEICHNUNG, EHRENBEWERB_ID from EHRENBEWERB where BEWERB_ID = "
                                  ":BEWERB_ID order by EHRENBEWERB_ID";

// Dispatches on a.liste and lets exceptions pass to DruckeGesperrt. A number outside 0 to 7 prints
// nothing and raises nothing, so it still counts as success there.
void run(const MeisterDruckAuftrag& a) {
    data::Dataset& bewerb = DM1->TBewerb;
    switch (a.liste) {
    case 0:
    case 1: {
        // List 0 becomes modus 1 and list 1 becomes modus 2; GesamtBerechnen restricts the results
        // to one class for modus 2 only.
        const int modus = a.liste == 0 ? 1 : 2;
        if (a.klassenGruppieren)
            Gesamtauswertung(modus, a.turnierklassenId, a.progress);
        else
            GesamtauswertungOhneKlassen(modus, a.turnierklassenId, a.progress);
        break;
    }
    case 2:
        // Only the setting "S" uses the chosen team class; with any other value mannschaftKlasseId
        // is ignored.
        if (bewerb.FieldByName("MANNSCHAFTSWERTUNG").AsString() == QLatin1String("S"))
            Mannschaftsauswertung(a.mannschaftKlasseId, a.progress);
        else
            MannschaftsVergleichskampf(a.progress);
        break;
    // The refusal for other competition types is a plain message, not an exception, so
    // MeisterDrucken returns true after it.
    case 3:
        // The final of the rules the competition uses: a copy may hold the
        // rows of the other rules too.
        if (bewerb.FieldByName("BEW_ART_ID").AsInteger() != 1)
            platform::showInformation(
                TranslateString("Diese Liste ist bei dieser Bewerbsart nicht möglich!"));
        else if (IsFinale2013())
            PrintFinale(bewerb.FieldByName("BEWERB_ID").AsInteger(), -1);
        else
            PrintFinaleAlt(bewerb.FieldByName("BEWERB_ID").AsInteger());
        break;
    case 4:
        EhrenscheibenAuswertung(bewerb.FieldByName("BEWERB_ID").AsInteger(), a.ehrenbewerbId, a.progress,
                                a.status);
        break;
    case 5:
        Schleckerwertung(a.progress, a.status);
        break;
    case 6:
        PrintTeilnehmerliste(a.sortierung);
        break;
    case 7:
        Mannschaftsliste();
        break;
    default:
        break;
    }
}

} // namespace

// Both texts sort by column position because BEZEICHNUNG is a composed expression. With "Alle" the
// seventh column leads the order: it is '1' for the "Alle" row and '2' for the classes, so "Alle"
// stays in front whatever the classes are called.
QString DruckKlassenSQL(bool mitAlle) {
    return QString::fromLatin1(mitAlle ? kKlassenMitAlle : kKlassen);
}

QString DruckEhrenbewerbeSQL() {
    return QString::fromLatin1(kEhrenbewerbe);
}

bool DruckeGesperrt(const std::function<void(bool)>& sperren, const std::function<void()>& liste) {
    // An empty callback is allowed; the list then runs under the wait cursor alone.
    if (sperren) sperren(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        liste();
    } catch (const std::exception& e) {
        // Cursor and menus are restored before the message is shown, so the user does not face the
        // error under a wait cursor.
        QApplication::restoreOverrideCursor();
        if (sperren) sperren(false);
        // A list that meets another station's writes changed nothing of the
        // user's: it was not made, and making it again a moment later works.
        const auto* db = dynamic_cast<const data::DbError*>(&e);
        // db is null for an exception that is not a database error, hence the test before it is
        // used; such errors are shown with their own text.
        if (db && db->engineText().isEmpty() && data::isContention(*db))
            ShowDataError(db->reworded(QStringLiteral(
                "Die Daten dieser Liste werden gerade an einer anderen Station geändert; die Liste wurde "
                "nicht erstellt. Bitte drucken Sie sie gleich noch einmal.")));
        else
            ShowDataError(e);
        return false;
    }
    QApplication::restoreOverrideCursor();
    if (sperren) sperren(false);
    return true;
}

bool MeisterDrucken(const MeisterDruckAuftrag& a) {
    // Capturing the order by reference is enough because the list runs before DruckeGesperrt
    // returns.
    return DruckeGesperrt(a.sperren, [&a] { run(a); });
}

} // namespace championship
