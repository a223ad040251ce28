#pragma once
// Rovendal's data module: the connection to the competition database that
// DbConfig names, and the read of one stored report from REPORT_LOG.
//
// The report comes from memory, never through a temporary file: a fixed name
// in the shared temp folder could be replaced or linked by another user. The
// stream is checked whole by the report layer before anything is drawn; a
// row over the layer's stream cap is refused by its length before its blob
// is fetched. Whatever fails in a read (no row, a damaged or foreign stream,
// a lost connection) gives no report and no message: the display runs
// unattended, and REPORT_LOG is written by every workstation.
#include "data/Connection.h"
#include "data/Dataset.h"
#include "report/PreparedReport.h"

#include <memory>
#include <optional>

namespace rovendal {

class TDM1 {
public:
    TDM1();
    ~TDM1();

    data::Connection IBODatabase;
    // REPORT of REPORT_LOG for the parameter REPORT_LOG_ID.
    std::unique_ptr<data::Dataset> QReport_Log;

    // Connects to DbConfig's database (over TCP when a server is named);
    // a failure shows "Fehler beim Öffnen der Datenbank!" and leaves it closed.
    void OpenDB();
    void CloseDB();
    bool Connected() const { return IBODatabase.isOpen(); }

    std::optional<report::PreparedReport> ReadReport(int reportLogId);
};

extern TDM1* DM1;

} // namespace rovendal
