/*
 * Opens the competition database and turns a stored REPORT_LOG row into a prepared report. The
 * window calls OpenDB when it is first shown and CloseDB when it closes; in between ReadReport
 * serves the shows and gives nothing while the connection is closed. The one dataset is reused for
 * each read, so every path that opens it also closes it.
 */
#include "displays/rovendal/RovendalDM.h"

#include "core/datamodule/db_config.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "report/DisplayList.h"

namespace rovendal {

TDM1* DM1 = nullptr;

TDM1::TDM1()
    : QReport_Log(std::make_unique<data::Dataset>(
          IBODatabase, data::DatasetKind::Query,
          QStringLiteral("select REPORT from REPORT_LOG where REPORT_LOG_ID = :REPORT_LOG_ID"))) {}

// The dataset works on IBODatabase, so it goes before the connection is closed.
TDM1::~TDM1() {
    QReport_Log.reset();
    IBODatabase.close();
}

void TDM1::OpenDB() {
    try {
        // A second OpenDB starts from a closed connection, so the new parameters apply to the next
        // open.
        CloseDB();
        // Starts from the present parameters, so those not set below keep their values.
        data::ConnectionParams p = IBODatabase.params();
        p.host = DbConfig ? DbConfig->GetServerName() : QString();
        p.file = DbConfig ? DbConfig->GetDatabaseFileName() : TDbConfig::DefaultDatabaseFile();
        p.user = QStringLiteral("sysdba");
        p.password = platform::installationValue(platform::installation::DatabasePassword);
        IBODatabase.setParams(p);
        IBODatabase.open();
    } catch (const std::exception&) {
        IBODatabase.close();
        platform::showError(QStringLiteral("Fehler beim Öffnen der Datenbank!"));
    }
}

void TDM1::CloseDB() {
    QReport_Log->Close();
    IBODatabase.close();
}

std::optional<report::PreparedReport> TDM1::ReadReport(int reportLogId) {
    if (!IBODatabase.isOpen()) return std::nullopt;
    try {
        const QVariant length =
            IBODatabase.selectValue(QStringLiteral("select octet_length(REPORT) from REPORT_LOG "
                                                   "where REPORT_LOG_ID = :REPORT_LOG_ID"),
                                    {{"REPORT_LOG_ID", reportLogId}});
        if (length.isNull() || length.toLongLong() > report::detail::Caps::kStreamBytes) return std::nullopt;
        QReport_Log->setParam("REPORT_LOG_ID", reportLogId);
        QReport_Log->Open();
        QByteArray bytes;
        // The length came from a separate query, so the row is checked for again here.
        const bool found = !QReport_Log->Eof();
        // The bytes are taken out while the dataset is still open; the report is built from them
        // after Close.
        if (found) bytes = QReport_Log->FieldByName("REPORT").AsBytes();
        QReport_Log->Close();
        if (!found) return std::nullopt;
        return report::PreparedReport::fromStream(bytes);
    } catch (const std::exception&) {
        // A refused stream (report::StreamError) or a failing query: nothing for this id.
        QReport_Log->Close();
        return std::nullopt;
    }
}

} // namespace rovendal
