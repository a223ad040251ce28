#pragma once
// The quick evaluation program's data module: its own small database with
// the one series row (SERIEN, SERIEN_NR 1) and the target types
// (SCHEIBENTYPEN, read only). No relation to Zelvo's data module but the name.
//
// The database name is the setting DATABASE as given: "host:file" or
// "host/port:file" open the file on that server over TCP/IP, anything else is
// a local file, opened as the suite opens its main database files (shared
// mode, lock folder beside the file). User sysdba, the installation's
// database password.
//
// From OpenDB to CloseDB the series row stays in edit state; CloseDB posts it.
// The readers own their serial port (scoring/SerialLink.h): there is no port here.
#include "data/Connection.h"
#include "data/Dataset.h"

#include <QString>

#include <memory>

namespace marpel {

// Host and file of a database name (see above).
data::ConnectionParams DatabaseParams(const QString& database);

class TDM1 {
public:
    TDM1();
    ~TDM1();
    TDM1(const TDM1&) = delete;
    TDM1& operator=(const TDM1&) = delete;

    data::Connection IBDatabase;
    data::Dataset TScheibenTypen;
    data::Dataset TSerien;

    // Closes, connects to the database named, opens SCHEIBENTYPEN then SERIEN
    // and runs CheckSerie. Failures raise the engine's error; the tables stay
    // closed then.
    void OpenDB(const QString& database);
    // Makes row 1 when there is none; then puts SERIEN into edit state.
    void CheckSerie();
    // Posts a pending edit, closes both tables and the connection.
    void CloseDB();
    bool Connected() const { return IBDatabase.isOpen() && TSerien.Active(); }
    // A query for one statement, made per call.
    std::unique_ptr<data::Dataset> IBQueryUpdate(const QString& sql, const QVariantMap& params = {});

private:
    void setFieldFormats();
};

extern TDM1* DM1;

} // namespace marpel
