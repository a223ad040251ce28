#pragma once
// The team lists of a championship: the team ranking into the work table
// MANNSCHAFTSAUSWERTUNG (the best members of each team counted), the home
// against guest match sheet into MANNSCHAFTSVERGLEICHSKAMPF, and the list of
// the teams with their members. The ranking and the match sheet are each one
// unit of work: any failure rolls the work table back and goes on to the
// caller.
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QString>
#include <QVariantMap>

#include <functional>

#include <memory>

class QProgressBar;

namespace championship {

// The class key of the team ranking: the negated class id.
constexpr int MannschaftKlassenSchluessel(int turnierklassenId) {
    return -turnierklassenId;
}
// Height of a team's band for its highest filled member line (0 to 12).
double MannschaftBandHoehe(int anzahlTeilnehmer);

// Fills MANNSCHAFTSAUSWERTUNG for the current competition; turnierklassenId -1: every team.
void MannschaftsauswertungBerechnen(int turnierklassenId, QProgressBar* progress = nullptr);
// The same over member rows the caller reads: one row per member with the
// team's and its class's columns (MANNSCHAFT_ID, TURNIERKLASSEN_ID,
// SORTIERUNG, TURNIERKLASSEN_BEZEICHNUNG, BEZEICHNUNG, SCHUSS, ZEHNTEL), the
// member's NAME, ZUSCHLAG, ZUSCHLAG_ART, SUMME60, SUMME40, SUMME1 to SUMME6,
// ANZ_IZ and R1 to R60, each team's members together, best first. The
// class key stored for a class id is the caller's; with punkte each ranked
// team gets the points of its rank.
struct MannschaftsQuelle {
    QString sql;
    QVariantMap params;
    std::function<int(int turnierklassenId)> klassenSchluessel;
    std::function<int(int rang)> punkte;
};
void MannschaftsauswertungBerechnen(const MannschaftsQuelle& quelle, QProgressBar* progress = nullptr);
// The number of shots a member's handicap counts on: the team class's shots,
// under best series 10 per counted series (the class's shots without any);
// the 40-shot sum (all but MANN_EINTEILUNG 1 in a 60-shot class) at most 40.
int MannschaftSchuss(int klassenSchuss, int mannEinteilung, bool besteSerien, int anzahlBesteSerien);
// The ranking's list query (teams with GESAMT above 0, in rank order).
QString MannschaftsauswertungSQL(int mannEinteilung, bool wertungsartB);
// Fills MANNSCHAFTSVERGLEICHSKAMPF for the current competition.
void VergleichskampfBerechnen(QProgressBar* progress = nullptr);

// The report forms; the league fills TfrmReportMeisterMannschaft too.
class TfrmReportMeisterMannschaft {
public:
    TfrmReportMeisterMannschaft();
    // Title, dates, logo, the caption rules, the class group (klassenGruppe) and masks.
    void Setup(data::Dataset& bewerb, bool klassenGruppe);
    void Open(const QString& sql);
    std::unique_ptr<data::Dataset> QMannschaftsauswertung;
    std::unique_ptr<DatasetRowSource> source;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelGesamtliste = nullptr;
    report::Group* RLGroupKLASSE = nullptr;
};

// Print frame items: ranking (team mode "S") or match sheet (any other),
// and the team list. Each previews or prints by VORSCHAU and leaves its CSV.
void Mannschaftsauswertung(int turnierklassenId, QProgressBar* progress = nullptr);
void MannschaftsVergleichskampf(QProgressBar* progress = nullptr);
void Mannschaftsliste();

// The match sheet's and the team list's reports, built without showing.
struct TeamList {
    std::unique_ptr<data::Dataset> query;
    std::unique_ptr<DatasetRowSource> source;
    std::unique_ptr<report::Report> report;
    std::unique_ptr<data::Dataset> detail;
};
TeamList BuildVergleichskampfReport();
TeamList BuildMannschaftslisteReport();

} // namespace championship
