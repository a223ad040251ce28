#pragma once
// The individual ranking of a championship (kinds 1 and 3) into the work
// table GESAMT, and the two lists printed from it.
//
// GesamtBerechnen reads every result of the competition (or of one class)
// from durchgang_v1, limited to participants of an existing class, and
// writes one GESAMT row per result with the handicapped total (Calc_Zuschlag
// from the participant's ZUSCHLAG, never the stored SUMME_ZUSCHLAG), the
// average and the inverted class key 2147483647 - class id. Rows with a total
// above 0 are ranked in the order of the list they print in: the grouped
// list restarts the rank per class and keeps the final rows (TEILNEHMER.FINALE,
// FINALE or FINALE2013 by the competition's rules), the ungrouped list ranks
// by total through the whole list and leaves the finals alone. Ranks are
// never shared; rows equal in every key of the order rank by participant.
// All of it is one unit of work: any failure rolls it back and goes on to
// the caller, so GESAMT, the flags and the final rows stay as they were.
// GESAMT rows are written only where they change (see WorkTable.h).
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QList>
#include <QString>

#include <memory>

class QProgressBar;
namespace data {
class Dataset;
}

namespace championship {

// The class key GESAMT stores for a class id, and back.
constexpr int KlassenSchluessel(int turnierklassenId) {
    return 2147483647 - turnierklassenId;
}

struct GesamtAuftrag {
    int bewerbId = 0; // the open competition (DM1->TBewerb's row)
    int modus = 1;    // 1 every class, 2 the class below
    int turnierklassenId = -1;
    bool gruppiert = true; // ranks per class with the final bookkeeping
    QProgressBar* progress = nullptr;
};

// The list query over GESAMT of the grouped list (class sort position and
// class first; "A" breaks ties on the last series first, anything else on
// the first series first), and of the ungrouped list (total first).
QString BuildGesamtSQL(bool wertungsartA);
QString GesamtOhneKlassenSQL();
// Gives the query the grouped list query for the current competition's WERTUNGSART.
void BuildGesamtSQL(data::Dataset& query);

void GesamtBerechnen(const GesamtAuftrag& auftrag);

// A listed participant of a ranked list that marks the finals' qualifiers.
struct FinalKandidat {
    int teilnehmerId = 0;
    int turnierklassenId = 0;
    int rang = 0;
    double gesamt = 0; // the qualification total
    QString klasse;    // the class designation the final rows show
    QString zuname, vorname, verein, zehntel;
    QString finaleFlag; // TEILNEHMER.FINALE as it stands
};
// The final bookkeeping of a list ranked per class, inside the caller's
// transaction: final rows of participants no longer listed go (klasse >= 0:
// only those of that class); each listed participant's TEILNEHMER.FINALE
// becomes "T" or "F" by his class's final and the limit (8 under the 2013
// rules, else ANZAHL_IM_FINALE), written only when it changes, and his
// FINALE2013 or FINALE row follows (the old rules keep the final shots; a
// row that holds its values already is not written again);
// CleanUpFinale at the end. kandidaten come in rank order.
void FinalZeilen(int bewerbId, int klasse, const QList<FinalKandidat>& kandidaten,
                 QProgressBar* progress = nullptr);

// The report forms: TfrmReportMeisterGesamt ("Gesamtauswertung", also
// filled by the league's round list) and its ungrouped sibling. Setup reads
// the competition's row; the caller then opens QGesamt with its list query.
class TfrmReportMeisterGesamt {
public:
    explicit TfrmReportMeisterGesamt(bool ohneKlassen = false);
    ~TfrmReportMeisterGesamt();

    // Title, dates, logo, kind 3's reversed series and hidden total, the
    // average column and the last column ("IZ" or "Pkt.").
    void Setup(data::Dataset& bewerb);
    void Open(const QString& sql);
    // Preview or print; the report log stores the printed pages.
    void Run(bool preview);
    // The list query's rows and columns as CSV copy, when the export folder exists.
    void ExportCsv(const QString& fileName);

    bool ohneKlassen() const { return ohneKlassen_; }
    std::unique_ptr<data::Dataset> QGesamt;
    std::unique_ptr<DatasetRowSource> dsGesamt;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
    // The centred caption "Gesamtliste": black for kinds 6, 7 and 13, else white.
    report::Label* RLLabelGesamtliste = nullptr;

private:
    void build();
    bool ohneKlassen_;
    QString bewerbName_;
    QVariant bewerbId_;
    int art_ = 0;
    bool schnitt_ = true;
    bool punkte_ = false;
};

// The whole list: evaluate, print or preview by VORSCHAU, CSV copy
// "MEISTER_GESAMT.CSV" (modus 1) or "MEISTER_KLASSE.CSV" (modus 2), and the
// data module's participant and final tables read again.
void Gesamtauswertung(int modus, int turnierklassenId, QProgressBar* progress = nullptr);
void GesamtauswertungOhneKlassen(int modus, int turnierklassenId, QProgressBar* progress = nullptr);

} // namespace championship
