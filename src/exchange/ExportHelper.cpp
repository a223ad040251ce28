/*
 * Builds the template's path and opens or closes a caller's connection on a given transfer file;
 * the parameters must be set before open(), which connects with them. The connection object stays
 * the caller's.
 */
#include "exchange/ExportHelper.h"

#include "core/tools/ToolUnit.h"
#include "data/Connection.h"
#include "platform/Installation.h"

QString GetExportDBName() {
    return QStringLiteral("ZELVOEXPORT.FDB");
}

QString GetExportDB() {
    return CheckPath(GetHomeDir()) + GetExportDBName();
}

void OpenDBExport(data::Connection& connection, const QString& fileName) {
    data::ConnectionParams p;
    p.file = fileName;
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::TransferPassword);
    p.mainDatabase = false;
    connection.setParams(p);
    connection.open();
}

void CloseDBExport(data::Connection& connection) {
    connection.close();
}
