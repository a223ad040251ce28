#pragma once
// The series sheet of one participant in one festival sub-competition: a
// header with competition, club, number, sub-competition, class, name line
// and his best Teilers on the honour targets 1 to 3; one line per series of
// the data module's series table (as the caller filtered and ordered it) with
// surcharge "ZS", total, 10-shot block sums, every shot, "K" for a series
// that was combined elsewhere, and the running total; a summary of ring
// counts, inner tens and best Teilers; the target picture at the foot of the
// page. The single sheet draws at most one picture (of the one series
// printed); the picture sheet draws every series of a page into it.
//
// FestSchussblattDrucken is the whole print of the result frame: the series
// filtered by bound values, marked printed before the report runs (a closed
// preview does not take it back), laid out, previewed or printed by
// VORSCHAU, and the table's order set back. The frame restores its own
// filter and current series afterwards.
#include "competitions/championship/ReportMeisterSchussblatt.h"

#include <QSet>
#include <QString>

#include <array>
#include <memory>

namespace data {
class Dataset;
}
namespace report {
class Band;
class FieldText;
class ImageElement;
class Label;
class Report;
class TextElement;
} // namespace report

// What is printed: one series, all of them (in the rule's order) or a range.
struct FestSchussblattAuftrag {
    enum class Art { Serie, Alle, Bereich };
    int bewerbId = 0;
    int unterbewerbId = 0;
    int teilnehmerId = 0;
    Art art = Art::Serie;
    int von = 0; // the series (Serie), the first and last (Bereich)
    int bis = 0;
};

class TfrmReportFestSchussblatt {
public:
    // The series lines come from the data module's series table as it stands
    // when the report is laid out; von..bis is the range of the totals.
    TfrmReportFestSchussblatt(const FestSchussblattAuftrag& auftrag);
    virtual ~TfrmReportFestSchussblatt();

    report::Report& RLReport() { return *report_; }
    data::Dataset& QTeilnehmer() { return *teilnehmer_; }
    data::Dataset& QKlassen() { return *klassen_; }
    data::Dataset& QSummen() { return *summen_; }

    // The surcharge in rings of a series total: the participant's rate, plus
    // the class's where it is "mit Zuschlag", of the competition's type.
    double CalcFestZuschlag(double summe) const;
    // Logo, club colour, name line, detail height and masks (both prints).
    void Vorbereiten();
    // "Bester Teiler" with both values left out.
    void OhneBesterTeiler();
    // The picture band shown or left out.
    void SetBild(bool on);

    report::Band* RLBandKOPF = nullptr;
    report::Band* RLBandDETAIL = nullptr;
    report::Band* RLBandSCHUSSBILD = nullptr;
    report::ImageElement* RLImageLOGO = nullptr;
    report::Label* RLLabelVEREIN = nullptr;
    report::Label* RLLabelNAME = nullptr;
    report::Label* RLLabelZUS = nullptr; // the "Zus." heading
    report::Label* RLLabelIZ = nullptr;
    report::Label* RLLabelIZ_WERT = nullptr;
    report::Label* RLLabelBESTER_TEILER = nullptr;
    report::Label* RLLabelSCHLECKER = nullptr;
    report::Label* RLLabelSCHLECKER2 = nullptr;
    // The honour targets 1 to 3, one line each.
    std::array<TfrmReportMeisterSchussblatt::EhrenBlock, 3> Ehrenzeilen{};

    // The sub-competition's target type, when the competition prints pictures and the type exists.
    struct Scheibe {
        bool gefunden = false;
        QString kurzbez;
        double faktor = 0, faktorDisag = 0;
        int maxRinge = 0, differenz = 0, maximal = 0, band = 0;
    };
    const Scheibe& Bildscheibe() const { return scheibe_; }
    QString WertungsArt() const { return wertungsArt_; }
    // Shots 1..SCHUSS_PRO_SERIE of the series table's current row drawn as the picture.
    void SchussBildZeichnen(int serie);

protected:
    // After each series line.
    virtual void NachZeile() {}

    FestSchussblattAuftrag auftrag_;
    int schussProSerie_ = 0;
    QString wertungsArt_;
    bool zehntel_ = false;
    int zuschlagSatz_ = 0;
    QString zuschlagArt_;
    bool zuschlagSpalte_ = false;
    Scheibe scheibe_;

private:
    std::unique_ptr<data::Dataset> teilnehmer_, klassen_, summen_;
    QSet<int> kombiniert_; // series that a combined copy came from (QKombiniert)
    std::unique_ptr<report::Report> report_;
    std::array<report::FieldText*, 61> schuesse_{};
    std::array<report::Label*, 7> bloecke_{};
    report::Label *zs_ = nullptr, *summe_ = nullptr, *laufendText_ = nullptr, *k_ = nullptr;
    report::Label *bewerb_ = nullptr, *datum_ = nullptr, *nummer_ = nullptr, *unterbewerb_ = nullptr,
                  *klasse_ = nullptr;
    std::array<report::Label*, 5> anzahl_{}; // 10er .. 6er
    double laufend_ = 0;                     // summe_laufend
    double zeile_ = 0;                       // what the line being printed adds to it
    QString logo_;
    int vereinId_ = 0;
};

// One picture per series: each page starts with an empty picture, and every
// series printed on it is drawn as its next picture.
class TfrmReportFestSchussblattBild : public TfrmReportFestSchussblatt {
public:
    explicit TfrmReportFestSchussblattBild(const FestSchussblattAuftrag& auftrag);

protected:
    void NachZeile() override;

private:
    int aktSerie_ = 0; // akt_serie
};

// The series sheet of the result frame (see above).
void FestSchussblattDrucken(const FestSchussblattAuftrag& auftrag);
