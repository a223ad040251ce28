#pragma once
// The report form of the pistol round lists: one form for the four layouts
// (FP, SGKP, SP/ZF/OSP, STD), filled from outside with the list query on
// GESAMT. The head carries the competition, the logo, the event and the
// round; one group per class key prints the class name and the column heads;
// a 0 or empty number prints nothing. After printing the form logs itself
// under its caption "Gesamtauswertung".
#include "competitions/pistol/PistolenRundenliste.h"
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <array>
#include <memory>

namespace data {
class Dataset;
}

namespace pistol {

// The rounds an overall or team list over rounds holds at the most.
inline constexpr int kMaxRunden = 60;

class TfrmReportPistolenRunde {
public:
    explicit TfrmReportPistolenRunde(Layout layout);
    // The head for the competition; its name goes into the report log.
    void Setup(data::Dataset& bewerb);
    // The list query for the competition, read back from GESAMT.
    void Open(int bewerbId);
    // SP, ZF, OSP: the heads of the discipline ("ZF", "SP" or any other for OSP).
    void SetzeKoepfe(const QString& art);

    Layout layout;
    report::Report RLReport;
    std::unique_ptr<data::Dataset> QGesamt;
    std::unique_ptr<DatasetRowSource> dsGesamt;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    // SP/ZF/OSP heads "1" to "7" (RLLabelS1..S7) and "8" (RLLabel4).
    std::array<report::Label*, 8> RLLabelS{};
    report::Label* RLLabel4 = nullptr;

private:
    void build();
};

// The overall list over the rounds (RNDDATEN, the club joined as VEREIN):
// rank with ".", name, club, the average (only with SCHNITT_BEI_RUNDEN and
// rounds), the round results in lines of six, total and inner tens. Logs
// itself as "frmReportRundenPistolenGesamt".
class TfrmReportRundenPistolenGesamt {
public:
    TfrmReportRundenPistolenGesamt();
    void Setup(data::Dataset& bewerb);
    // The rounds of the list: the average's condition and the row's height.
    void SetzeRunden(int runden);
    void Open(const QString& sql, const QVariantMap& params);
    // 24 per started six rounds, at least one line, at most 240.
    static double BandHoehe(int runden);

    int anzahl_runden = 0;
    report::Report RLReport;
    std::unique_ptr<data::Dataset> QRndDaten;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    std::array<report::Label*, 7> RLLabelR{}; // the round heads "1" to "6"

private:
    bool schnitt_ = false;
};

// The team list of one round (MANNSCHAFTSAUSWERTUNG): per team rank, name,
// total, inner tens and points (only with PUNKTEWERTUNG "J"), the members in
// lines of three; the band's height follows the last filled member (kept for
// none). The class group only with klassenGruppe. Logs itself as
// "Mannschaftsliste".
class TfrmReportPistolenMannschaft {
public:
    TfrmReportPistolenMannschaft();
    void Setup(data::Dataset& bewerb, bool klassenGruppe);
    void Open(const QString& sql, const QVariantMap& params);
    // The number of the last filled member name of the current row (0 for none).
    static int AnzTeilnehmer(report::Report& r);

    report::Report RLReport;
    std::unique_ptr<data::Dataset> QMannschaftsauswertung;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    report::Label* RLLabelPUNKTE = nullptr;
    report::FieldText* RLDBTextPUNKTE = nullptr;
    report::Band* RLBandDETAIL = nullptr;
};

// The team list over the rounds (MANNSCHAFTSAUSWERTUNG): rank, name, total,
// the round results in lines of six and the average (only with
// SCHNITT_BEI_RUNDEN). Logs itself as "frmReportPistolenMannschaftGesamt".
class TfrmReportPistolenMannschaftGesamt {
public:
    TfrmReportPistolenMannschaftGesamt();
    void Setup(data::Dataset& bewerb, bool klassenGruppe);
    void SetzeRunden(int runden);
    void Open(const QString& sql, const QVariantMap& params);
    // 36, then 24 per further started six rounds, at most 252.
    static double BandHoehe(int runden);

    report::Report RLReport;
    std::unique_ptr<data::Dataset> QMannschaftsauswertung;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    report::Label* RLLabelSCHNITT = nullptr;
    report::FieldText* RLDBTextSCHNITT = nullptr;
    report::Band* RLBandDETAIL = nullptr;
};

// The team roster of one round: every team of the event by class name and
// team name, each with its members of the round by surname and first name.
// Logs itself as "frmReportPistolenMannschaftsListe" with the round as
// sub-title.
class TfrmReportPistolenMannschaftsListe {
public:
    TfrmReportPistolenMannschaftsListe();
    void Setup(data::Dataset& bewerb, const QString& runde);
    void Open(int bewerbId, int pistolenbewerbId, int unterbewerbId);
    static QString SQL();
    // The event's teams alone, one row each in the roster's order, with
    // their class name: what the roster's file holds.
    static QString TeamSQL();

    report::Report RLReport;
    std::unique_ptr<data::Dataset> QMannschaft;
    std::unique_ptr<data::Dataset> QTeams;
    report::Label* RLLabelPISTOLENBEWERB = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
};

// "Runde 1 01.03.2024 - 02.03.2024": the round's name and dates.
QString RundenText(int bewerbId, int unterbewerbId);

} // namespace pistol
