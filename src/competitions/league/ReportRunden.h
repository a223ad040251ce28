#pragma once
// The report forms of the league and three-position standings: the overall
// individual lists by rings and by points, the old-rules final list, the two
// team standings over all rounds and the teams with their members.
//
// Each form is made for one print: the print routine computes the work
// table, calls Setup with the competition's row, sets what the list needs
// (second title, round heads, number of rounds, detail height), opens the
// form's query, runs it and leaves the CSV copy of the query. Header,
// footer, report log and CSV copy are the championship lists' own pieces.
#include "core/printing/DatasetRowSource.h"
#include "report/Report.h"

#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>

namespace data {
class Dataset;
}

namespace league {

// Height of a detail band for n rounds, one line for every started six
// rounds (at most ten lines): rings list 24 a line, points list 20 a line,
// team lists 36 for the first line and 24 for every further one.
double RingeZeilenHoehe(int runden);
double PunkteZeilenHoehe(int runden);
double MannschaftZeilenHoehe(int runden);

// What the forms share: the query, the report, the logo and the second title.
class RundenListe {
public:
    virtual ~RundenListe();
    RundenListe(const RundenListe&) = delete;
    RundenListe& operator=(const RundenListe&) = delete;

    // Opens the form's query (the competition's id is given as :BEWERB_ID
    // when the text names it) and feeds the report from it.
    void Open(const QString& sql, const QVariantMap& params = {});
    // Preview or print; the report log stores the printed pages.
    void Run(bool preview);
    // The query's rows, every column, as CSV copy when the export folder exists.
    void ExportCsv(const QString& fileName);

    std::unique_ptr<data::Dataset> Query;
    std::unique_ptr<DatasetRowSource> source;
    report::Report RLReport;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelRUNDE = nullptr;
    report::Band* RLBandDETAIL = nullptr;

protected:
    explicit RundenListe(const QString& caption);
    // Page header with the list's title and the second title below it.
    void header(data::Dataset& bewerb, const QString& titel, const QString& unterbewerb = {});
    int bewerbId_ = 0;
    int art_ = 0;
    bool schnitt_ = false;
};

// "frmReportRundenGesamt" over RNDDATEN (by rings), or with punkte
// "frmReportRundenGesamtPunkte" (points of the rounds, PUNKTEGESAMT).
class TfrmReportRundenGesamt : public RundenListe {
public:
    TfrmReportRundenGesamt();
    void Setup(data::Dataset& bewerb);
    // The six round heads of the class header.
    std::array<report::Label*, 6> RLLabelR{};
    // The number of rounds of the competition; without any no average prints.
    int anzahl_runden = 0;
    // The ranked rows of RNDDATEN with the club's name as VEREIN (the club
    // joined, so a participant without his club row is left out), without
    // order: the rings list's columns, and every column for the points list.
    static QString SelectSQL();
    static QString PunkteSelectSQL();

protected:
    TfrmReportRundenGesamt(const QString& caption, bool punkte);

private:
    bool punkte_;
};

class TfrmReportRundenGesamtPunkte : public TfrmReportRundenGesamt {
public:
    TfrmReportRundenGesamtPunkte();
};

// "frmReportRundenFinale": the FINALE rows of the competition, per class.
class TfrmReportRundenFinale : public RundenListe {
public:
    TfrmReportRundenFinale();
    void Setup(data::Dataset& bewerb);
    // The competition's final rows with the inverted class key in place of
    // the class id (the stored id stays), in print order.
    static QString FinaleSQL();
};

// "frmReportRundenMannschaftGesamt" (rings) and, with punkte,
// "frmReportRundenMannschaftGesamtPunkte" over MANNSCHAFTSAUSWERTUNG.
class TfrmReportRundenMannschaftGesamt : public RundenListe {
public:
    TfrmReportRundenMannschaftGesamt();
    // klassenGruppe: the class group on TURNIERKLASSEN_ID (teams by class).
    void Setup(data::Dataset& bewerb, bool klassenGruppe);
    std::array<report::Label*, 6> RLLabelR{};
    report::Group* RLGroupKLASSE = nullptr;
    // Every column of the competition's teams with a total, without order.
    static QString SelectSQL();

protected:
    TfrmReportRundenMannschaftGesamt(const QString& caption, bool punkte);

private:
    bool punkte_;
};

class TfrmReportRundenMannschaftGesamtPunkte : public TfrmReportRundenMannschaftGesamt {
public:
    TfrmReportRundenMannschaftGesamtPunkte();
};

// "frmReportRundenMannschaftsListe": the competition's teams, each with its
// members in one round.
class TfrmReportRundenMannschaftsListe : public RundenListe {
public:
    TfrmReportRundenMannschaftsListe();
    ~TfrmReportRundenMannschaftsListe() override;
    // The round whose members are listed; its name follows the title and
    // goes into the report log.
    void Setup(data::Dataset& bewerb, int unterbewerbId, const QString& rundenName);
    // Opens the teams (the member query follows each team as it prints).
    void Open();
    std::unique_ptr<data::Dataset> QMitglieder;

private:
    int unterbewerbId_ = 1;
};

} // namespace league
