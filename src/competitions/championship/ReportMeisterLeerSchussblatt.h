#pragma once
// The empty score sheets of a championship, on which shots are written down
// by hand: one for the current participant, or one page per participant of
// the competition in shooter-number order. Header with the competition, the
// participant and his class; a grid of sixty ring boxes in six rows of ten
// with series sums and the 40 and 60 shot totals; the count captions for
// entries by hand; print date and page number at the foot.
#include "report/Report.h"

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
namespace data {
class Dataset;
}

// What one sheet's header shows.
struct LeerblattKopf {
    QString bewerb, datum, name, verein, schuetzenNr, mannschaft, scheiben, klasse;
    bool vereinBekannt = true; // an unknown club prints white
};

class TfrmReportMeisterLeerSchussblatt {
public:
    // kopf: the header of the record being laid out.
    explicit TfrmReportMeisterLeerSchussblatt(std::function<LeerblattKopf()> kopf, const QString& logoFile = {});
    virtual ~TfrmReportMeisterLeerSchussblatt();
    report::Report& RLReport() { return *report_; }

protected:
    std::unique_ptr<report::Report> report_;
};

// One page per participant of the competition (QData), in shooter-number order.
class TFrmReportMeisterLeerSchussblattAlle : public TfrmReportMeisterLeerSchussblatt {
public:
    TFrmReportMeisterLeerSchussblattAlle(int bewerbId, const QString& logoFile = {});
    ~TFrmReportMeisterLeerSchussblattAlle() override;
    data::Dataset& QData() const { return *data_; }

private:
    std::unique_ptr<data::Dataset> data_;
};

// The header of the current participant from the data module's rows (team
// and class under the competition of his result row, the open one while he
// has none); the name with the birth year when JAHRGANG is on.
LeerblattKopf LeerblattKopfAktuell();
// Lays out and shows (VORSCHAU) or prints the sheet of the current
// participant; DURCHGANG shows only his row meanwhile and afterwards its
// previous rows again, on his result row.
void LeerBlattDrucken(QWidget* owner);
void LeerBlattSeriendruck(QWidget* owner);
