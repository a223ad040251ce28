#pragma once
// The ranked lists of a muzzle-loader competition (kind 12): the individual
// list into the work table GESAMT and the team list into
// MANNSCHAFTSAUSWERTUNG, their report forms and the CSV copies.
//
// A muzzle-loader result is the participant's DURCHGANG row: ten rings
// R1..R10, the total SUMME60 (listed as a whole number), the ring counts
// ANZ10..ANZ1 and the "Ablage" typed into T1, which breaks ties after the
// ring counts (the higher value first) and prints as "Abl.".
//
// Individual list: one GESAMT row per result of a participant of the
// competition (or of one class), the class key 2147483647 - class id;
// rows with a total above 0 are ranked class by class (SORTIERUNG, key
// descending, total, ANZ10..ANZ1, Ablage, names), ranks never shared.
// Team list: one row per team with at least one member result; members 1
// to 12 by participant id count (names, totals, ring counts from their rings
// 1 to 10, the largest Ablage); a 13th member is left out. Teams with a
// total above 0 are ranked per class when MANN_EINTEILUNG is 1, else in one
// running list.
//
// Each list empties its work table for every competition, fills and ranks
// it and reads the list query back in one transaction: any failure rolls
// all of it back (the work table keeps the previous list) and goes on to the
// caller. A second workstation waits for the lock instead of mixing rows.
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QString>

#include <functional>
#include <memory>

class QProgressBar;
namespace data {
class Dataset;
}

namespace championship {

struct VorderladerAuftrag {
    int bewerbId = 0;          // the open competition (DM1->TBewerb's row)
    int modus = 1;             // 1 every class, 2 the class below
    int turnierklassenId = -1;
    QProgressBar* progress = nullptr;
};

// Fill and rank the work tables, each in its own transaction (or behind a
// savepoint inside the caller's); lesen runs last in the same one (the list
// query read back).
void VorderladerGesamtBerechnen(const VorderladerAuftrag& auftrag, const std::function<void()>& lesen = {});
void VorderladerMannschaftBerechnen(const VorderladerAuftrag& auftrag, const std::function<void()>& lesen = {});

// The list queries: listed rows in rank order.
QString VorderladerGesamtSQL();
QString VorderladerMannschaftSQL(int mannEinteilung);

// "Gesamtauswertung": groups by class with the column captions.
class TfrmReportVorderladerGesamt {
public:
    TfrmReportVorderladerGesamt();
    void Setup(data::Dataset& bewerb);
    void Open(int bewerbId);
    std::unique_ptr<data::Dataset> QGesamt;
    std::unique_ptr<DatasetRowSource> dsGesamt;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
};

// "Mannschaftsauswertung": the class group only with klassenGruppe.
class TfrmReportVorderladerMannschaft {
public:
    TfrmReportVorderladerMannschaft();
    void Setup(data::Dataset& bewerb, bool klassenGruppe);
    void Open(int bewerbId, int mannEinteilung);
    std::unique_ptr<data::Dataset> QManAus;
    std::unique_ptr<DatasetRowSource> dsManAus;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Group* RLGroupKLASSE = nullptr;
};

// The whole lists of the current competition: fill, rank and read in one
// transaction, then preview or print by VORSCHAU and leave the CSV copy
// ("VORDERLADER_GESAMT.CSV" / "VORDERLADER_TEIL.CSV",
// "VORDERLADER_MANNSCHAFT_GESAMT.CSV" / "VORDERLADER_MANNSCHAFT_TEIL.CSV").
void VorderladerGesamtauswertung(int modus, int turnierklassenId, QProgressBar* progress = nullptr);
void VorderladerMannschaftsauswertung(int modus, int turnierklassenId, QProgressBar* progress = nullptr);

} // namespace championship
