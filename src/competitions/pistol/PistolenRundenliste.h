#pragma once
// The round list of a pistol event: one round's results of every class
// (art 1) or of one class (art 2), ranked per class in the order of the
// discipline's list form, with points when the competition counts them.
//
// Every result of the event and round whose participant exists gets one
// GESAMT row: its class key 2147483647 - pistol class id, the total with the
// participant's handicap (applied whatever the competition's handicap
// switches say; capped at 10 rings a shot of the class), the series and,
// except for FP, the half-series set. Rows with a total above 0 are ranked;
// rows equal in every key come by participant id. GESAMT is emptied for
// every competition, filled and ranked in one transaction: any failure rolls
// it back to the previous list and goes on to the caller.
#include <QString>

#include <functional>

class QProgressBar;

namespace pistol {

// The four round-list layouts and the disciplines they serve.
enum class Layout { FP, SGKP, ZF_SP_OSP, STD };

// "SGKP", "FP", "SP", "ZF", "OSP", "STD" (exactly) → 0 to 5; any other −1.
int GetBewerbIndex(const QString& art);
// The layout of a discipline index 0 to 5.
Layout LayoutVon(int bewerbIndex);

struct RundenAuftrag {
    int bewerbId = 0;
    int pistolenbewerbId = 0;
    int unterbewerbId = 0;
    int art = 1;     // 1 every class, 2 the class below
    int klasse = -1; // PISTOLENKLASSEN_ID for art 2
    QProgressBar* progress = nullptr;
};

// Fills and ranks GESAMT; lesen runs last in the same transaction.
void RundenlisteBerechnen(const RundenAuftrag& auftrag, Layout layout,
                          const std::function<void()>& lesen = {});
// The listed rows in rank order with the sums the layout prints.
QString RundenlisteSQL(Layout layout);
// "PISTOLEN_TEILAUSWERTUNG.CSV" (art 1), "PISTOLEN_TEILAUSWERUNG_KLASSE.CSV" (art 2).
QString RundenlisteCsvName(int art);

// Fills, ranks, prints (preview by VORSCHAU) and leaves the CSV copy.
void RundenAuswertung(const RundenAuftrag& auftrag, Layout layout, const QString& eventArt);

} // namespace pistol
