// The report log (printed lists for the report display) and the shot log
// (results for the shot display), and the test for hand corrections.
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "platform/Clock.h"
#include "report/PreparedReport.h"
#include "report/Report.h"

namespace {

// Writes the rows of the two log tables and tells whether a series has hand-entered results.
// InstallLogRules sets the key rule and the time stamp that the writers rely on, since none of
// them sets a key column or DATUM itself, so it has to run before the first row is written. The
// writers go through appendRow; the two for shots share fillKopf for the leading columns and
// differ in where the sixty shots come from, a buffer in memory or the current row of another
// dataset.
void stampNow(data::Dataset& d) { d.FieldByName("DATUM").SetAsDateTime(platform::now()); }

// Appends a row, lets fill() set it and posts; a failure cancels the new row
// before the error goes on, so that the dataset is ready for the next row.
template <class Fill> void appendRow(data::Dataset& d, Fill fill) {
    // The log tables need not be open beforehand; the first row written opens them.
    if (!d.Active()) d.Open();
    try {
        // Append stands inside the try, so the handler also runs when no new row came about at
        // all.
        d.Append();
        fill(d);
        d.Post();
    } catch (...) {
        // Only a row still in Insert state is cancelled: if Append itself failed there is nothing
        // to take back.
        if (d.State() == data::DatasetState::Insert) d.Cancel();
        throw;
    }
}

} // namespace

void TDM1::InstallLogRules() {
    // The key comes from this rule, which is why the fill functions leave REPORT_LOG_ID alone.
    TReport_Log.setKeyRule({QStringLiteral("REPORT_LOG_ID"), {}});
    // The stamp is set as part of the post, so DATUM tells when the row was stored and replaces a
    // value that fill might have set.
    TReport_Log.BeforePost = stampNow;
    TSchuss_Log.setKeyRule({QStringLiteral("SCHUSS_LOG_ID"), {}});
    TSchuss_Log.BeforePost = stampNow;
}

// The bytes of the list are stored as they come. The lambda may capture by reference because
// appendRow calls it before it returns.
void TDM1::Insert_ReportLog(const QString& bewerb, const QString& unterbewerb, const QString& titel,
                            const QByteArray& stream) {
    appendRow(TReport_Log, [&](data::Dataset& t) {
        t.FieldByName("BEWERB_BEZEICHNUNG").SetAsString(bewerb);
        t.FieldByName("UNTERBEWERB_BEZEICHNUNG").SetAsString(unterbewerb);
        t.FieldByName("TITEL").SetAsString(titel);
        t.FieldByName("REPORT").SetAsBytes(stream);
    });
}

namespace {

// The columns before the shots: names, target type, band.
void fillKopf(data::Dataset& t, data::Dataset& scheibentyp, const QString& bewerb, const QString& unterbewerb,
              int schuetzenNr, const QString& zuname, const QString& vorname, const QString& klasse,
              const QString& verein, int band, int serienGroesse, bool zehntel) {
    t.FieldByName("BEWERB_BEZEICHNUNG").SetAsString(bewerb);
    t.FieldByName("UNTERBEWERB_BEZEICHNUNG").SetAsString(unterbewerb);
    t.FieldByName("SCHUETZEN_NR").SetAsInteger(schuetzenNr);
    t.FieldByName("ZUNAME").SetAsString(zuname);
    t.FieldByName("VORNAME").SetAsString(vorname);
    t.FieldByName("KLASSEN_BEZEICHNUNG").SetAsString(klasse);
    t.FieldByName("VEREIN_BEZEICHNUNG").SetAsString(verein);
    // The target type's values as the display needs them; "" and 0 when there is no target type at all.
    t.FieldByName("KURZBEZ").SetAsString(scheibentyp.FieldByName("KURZBEZ").AsString());
    t.FieldByName("MAXIMAL").SetAsInteger(scheibentyp.FieldByName("MAXIMAL").AsInteger());
    t.FieldByName("DIFFERENZ").SetAsInteger(scheibentyp.FieldByName("DIFFERENZ").AsInteger());
    t.FieldByName("FAKTOR").SetAsFloat(scheibentyp.FieldByName("FAKTOR").AsFloat());
    t.FieldByName("FAKTOR_DISAG").SetAsFloat(scheibentyp.FieldByName("FAKTOR_DISAG").AsFloat());
    // Copied as a variant, unlike its neighbours, so that a target type without a limit stays null
    // here and does not turn into 0.
    t.FieldByName("IZ_GRENZE").setValue(scheibentyp.FieldByName("IZ_GRENZE").Value());
    // The column holds J or an empty text, never N, so a reader has to test for J.
    t.FieldByName("ZEHNTEL").SetAsString(zehntel ? QStringLiteral("J") : QString());
    // Band 5 and band 10 give J; any other value, such as 2, gives N.
    t.FieldByName("BAND").SetAsString(band == 5 || band == 10 ? QStringLiteral("J") : QStringLiteral("N"));
    // Without a loaded configuration the angle is 90.
    t.FieldByName("WINKEL_BAND").SetAsInteger(ZelvoConfig ? ZelvoConfig->GetWinkel_Band() : 90);
    // Reader type 3 reads the Disag target over its Windows protocol.
    t.FieldByName("DISAG").SetAsString(ZelvoConfig && ZelvoConfig->GetTyp() == 3 ? QStringLiteral("J")
                                                                                  : QStringLiteral("N"));
    t.FieldByName("SERIENGROESSE").SetAsInteger(serienGroesse);
}

} // namespace

void TDM1::WriteSchussLog(const QString& bewerb, const QString& unterbewerb, int schuetzenNr, const QString& zuname,
                          const QString& vorname, const QString& klasse, const QString& verein, int scheibentypId,
                          int band, const SchussArray& buffer, int serienGroesse, bool zehntel) {
    bool irgendeinTeiler = false;
    // One shot with a real teiler is enough for a row. If only shot 60 has one, the loop runs to
    // its end and the row is written; if all sixty hold KeinTeiler, nothing is logged. Shots count
    // from 1.
    for (int n = 1; n <= 60 && !irgendeinTeiler; ++n) irgendeinTeiler = buffer[n].teiler != KeinTeiler;
    if (!irgendeinTeiler) return;

    if (!TScheibentyp.Active()) TScheibentyp.Open();
    TScheibentyp.Locate("SCHEIBENTYP_ID", scheibentypId);
    appendRow(TSchuss_Log, [&](data::Dataset& t) {
        fillKopf(t, TScheibentyp, bewerb, unterbewerb, schuetzenNr, zuname, vorname, klasse, verein, band,
                 serienGroesse, zehntel);
        const SchussFelder log(t);
        // All sixty shots are written, those not fired included, so their T column holds
        // KeinTeiler.
        for (int n = 1; n <= 60; ++n) {
            const schuss& s = buffer[n];
            log.need('X', n).SetAsFloat(s.x);
            log.need('Y', n).SetAsFloat(s.y);
            log.need('R', n).SetAsFloat(s.ring);
            log.need('T', n).SetAsFloat(s.teiler);
        }
    });
}

void TDM1::SendToSchusslog(data::Dataset& ds, const QString& bewerb, const QString& unterbewerb, int schuetzenNr,
                           const QString& zuname, const QString& vorname, const QString& klasse,
                           const QString& verein, int scheibentypId, int band, int serienGroesse, bool zehntel) {
    // This switch holds for the sending from a dataset only; WriteSchussLog does not ask for it.
    if (!DoSenden) return;
    // Reads the shots from the current row of ds, so the caller must have placed ds on the result
    // to be sent.
    const SchussFelder quelle(ds);
    bool irgendeinTeiler = false;
    for (int n = 1; n <= 60 && !irgendeinTeiler; ++n) irgendeinTeiler = quelle.need('T', n).AsFloat() != KeinTeiler;
    if (!irgendeinTeiler) return;

    if (!TScheibentyp.Active()) TScheibentyp.Open();
    TScheibentyp.Locate("SCHEIBENTYP_ID", scheibentypId);
    appendRow(TSchuss_Log, [&](data::Dataset& t) {
        fillKopf(t, TScheibentyp, bewerb, unterbewerb, schuetzenNr, zuname, vorname, klasse, verein, band,
                 serienGroesse, zehntel);
        const SchussFelder log(t);
        // The 240 values, four for each of sixty shots, are copied as variants, so a null in the
        // source row stays null in the log.
        for (int n = 1; n <= 60; ++n)
            for (char kind : {'X', 'Y', 'R', 'T'}) log.need(kind, n).setValue(quelle.need(kind, n).Value());
    });
}

// True as soon as one row of handeingabe matches all four ids. The count runs on the database
// itself and moves no dataset.
bool TDM1::CheckSchussProtokoll(int bewerbId, int unterbewerbId, int teilnehmerId, int serienId) {
    const QVariant anzahl = IBODatabase.selectValue(
        "select count(*) as anzahl from handeingabe where bewerb_id = :BEWERB_ID and teilnehmer_id = :TEILNEHMER_ID "
        "and unterbewerb_id = :UNTERBEWERB_ID and serien_id = :SERIEN_ID",
        {{"BEWERB_ID", bewerbId},
         {"TEILNEHMER_ID", teilnehmerId},
         {"UNTERBEWERB_ID", unterbewerbId},
         {"SERIEN_ID", serienId}});
    return anzahl.toInt() > 0;
}

// Takes the title and the prepared pages from the report and leaves the storing to
// Insert_ReportLog.
void TDM1::Insert_ReportLog_Report(const QString& bewerb, const QString& unterbewerb, const report::Report& report) {
    Insert_ReportLog(bewerb, unterbewerb, report.title(), report.prepared().toStream());
}
