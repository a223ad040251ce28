#pragma once
// The prize list: every participant who won a place within the prize ranks
// of an honour target (EHRENERGEBNIS.RANG up to EHRENBEWERB.ANZAHL_PREISE) or
// of a festival class (the entry's RANG up to FESTKLASSEN.ANZAHL_PREISE), one
// line per prize, ordered by surname, first name, shooter number and rank.
// Nothing is ranked here: the ranks are those the honour-target evaluation
// and the last overall or class list stored; an empty number of prizes counts
// as none. The competitions reach the query as one bound parameter each.
//
// Two forms share the selection: the print page's list of the open
// competition (TfrmReportFestPreisauswertung, each shooter number named once)
// and the main menu's dialog over any ticked festivals
// (TfrmReportPreisauswertung, each shooter of the master data named once).
// Neither writes a CSV file or a report-log row.
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class DatasetRowSource;
namespace data {
class Connection;
class Dataset;
} // namespace data
namespace report {
class Report;
}

namespace festpreise {

// The selection for the competitions of the placeholders (":B0", ...). With
// mitSchuetzenId the rows carry SCHUETZEN_ID and an honour prize's
// KLASSEN_BEZEICHNUNG is null, otherwise an empty text.
QString PreisSQL(const QStringList& placeholders, bool mitSchuetzenId);

} // namespace festpreise

// What both prize forms share: the query, the report with its header, column
// heads, detail line and footer, and the suppression of repeated names.
class TfrmReportPreisauswertungBasis {
public:
    virtual ~TfrmReportPreisauswertungBasis();

    report::Report& RLReport() { return *report_; }
    data::Dataset& QPreise() { return *query_; }
    // Opens the query under the hourglass cursor.
    void Open();
    void Close();
    // Open, preview or print by VORSCHAU, close.
    void Drucken();

protected:
    // keyField: the field whose repetition suppresses number and names.
    TfrmReportPreisauswertungBasis(const QString& sql, const QVariantMap& params, const QString& keyField);
    // The title lines under "Preisauswertung".
    void AddKopf(const QStringList& zeilen, bool mitDruckdatum);

private:
    std::unique_ptr<data::Dataset> query_;
    std::unique_ptr<DatasetRowSource> source_;
    std::unique_ptr<report::Report> report_;
    QString keyField_;
    QVariant gedruckt_; // the shooter of the last printed line; -1 before the first
};

// The print page's list for one competition (its query's parameter BEWERB_ID).
class TfrmReportFestPreisauswertung : public TfrmReportPreisauswertungBasis {
public:
    explicit TfrmReportFestPreisauswertung(int bewerbId);
};

// The dialog's list for the ticked competitions.
class TfrmReportPreisauswertung : public TfrmReportPreisauswertungBasis {
public:
    explicit TfrmReportPreisauswertung(const QList<int>& bewerbIds);
};

// The print page's "Preisauswertung" of the competition: built, previewed or
// printed by VORSCHAU and freed. Database errors reach the caller.
void Preisauswertung(int bewerbId);
