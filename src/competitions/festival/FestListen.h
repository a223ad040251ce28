#pragma once
// The report forms of the festival print page: the overall and class list,
// the deck-series list, the three team lists and the series sales. Each is
// built for one print over the list's open query, previewed or printed by
// VORSCHAU and freed; the result lists store the printed report in the
// report log.
#include "competitions/festival/FestGesamt.h"
#include "competitions/festival/FestMannschaftswertung.h"
#include "report/Report.h"

#include <QDate>

#include <memory>

namespace data {
class Dataset;
}

namespace festlisten {

// One built form: its report over its rows (the query is the caller's,
// except for the series sales, whose query the form owns).
struct Liste {
    std::unique_ptr<data::Dataset> query;
    std::unique_ptr<report::RowSource> source;
    std::unique_ptr<report::Report> report;
};

// TfrmReportFestGesamt or, for d.deck, TfrmReportFestDeckSerien, for the
// data module's open competition and current sub-competition.
Liste BuildFestGesamt(const festgesamt::Druck& d);
// TfrmReportFestMannschaftsListe, ...Detail or ...Serien by d.typ.
Liste BuildFestMannschaft(const festmannschaftswertung::Druck& d);
// TfrmReportFestSerien: the sales of the open competition dated von to bis (both days whole).
Liste BuildFestSerien(const QDate& von, const QDate& bis);

// The series-sales list: preview or print, then "FESTSERIEN.CSV".
void Serien(const QDate& von, const QDate& bis);

// Lets the overall and team evaluations print through these forms.
void InstallFestListen();

// Computed values of the rows.
// Lines of series of an overall-list row (24 report units each): six
// series a line, one line without series, at most zeilenGedruckt when above 0.
int GesamtZeilen(int anzSerien, int zeilenGedruckt);
// The slots among S1..S50 of the current row whose value is exactly
// maximum - (j - 1), for j = 1..11.
int DeckAnzahl(data::Dataset& liste, double maximum, int j);
// The highest position 12..1 whose member name is not empty; 0 for none.
int AnzTeilnehmer(data::Dataset& liste);
// The series form's band height for ANZ_TEILNEHMER.
double SerienBandHoehe(int anzTeilnehmer);

} // namespace festlisten
