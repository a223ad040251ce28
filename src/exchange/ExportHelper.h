#pragma once
// The transfer file of one competition: its template in the program folder
// and the second connection through which export and import reach it. A
// transfer file is a local file that one program uses at a time, opened as
// "sysdba" with the installation's transfer password.
#include <QString>

namespace data {
class Connection;
}

// "ZELVOEXPORT.FDB".
QString GetExportDBName();
// The template's full path: the program folder and GetExportDBName().
QString GetExportDB();
// Points the (closed) connection at the local file and connects; a failure
// passes on as the layer's DbError.
void OpenDBExport(data::Connection& connection, const QString& fileName);
// Disconnects (a running transaction is rolled back).
void CloseDBExport(data::Connection& connection);
