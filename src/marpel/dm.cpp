/*
 * Connects to the program's database and keeps its two tables on that connection. OpenDB connects,
 * opens the tables, sets the field formats and lets CheckSerie provide the series row, each step
 * building on the one before. The row then stays in edit state, which BerechneSerie needs in order
 * to store its results. CloseDB posts the row before closing; the destructor makes no Post of its
 * own, so call CloseDB first to keep changes.
 */
#include "marpel/dm.h"

#include "core/datamodule/global.h"
#include "platform/Installation.h"

#include <QDateTime>

namespace marpel {

// Starts as null, so the module must be created and assigned before use.
TDM1* DM1 = nullptr;

data::ConnectionParams DatabaseParams(const QString& database) {
    data::ConnectionParams p;
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::DatabasePassword);
    // The first colon decides: "srv:C:\data\a.fdb" gives host "srv" and file "C:\data\a.fdb". With
    // no colon, or one at the very start, the whole name is the file.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    // A colon after one letter is a drive ("C:\..."), not a server.
    if (colon > 1) {
        p.host = database.left(colon);
        p.file = database.mid(colon + 1);
    } else {
        p.file = database;
    }
    return p;
}

// Both tables are built on IBDatabase, so it must stay declared before them in the class.
TDM1::TDM1()
    : TScheibenTypen(IBDatabase, QStringLiteral("SCHEIBENTYPEN")),
      TSerien(IBDatabase, QStringLiteral("SERIEN")) {
    TScheibenTypen.setIndexFieldNames(QStringLiteral("SCHEIBENTYPEN_NR"));
    TScheibenTypen.setReadOnly(true);
    TSerien.setIndexFieldNames(QStringLiteral("SERIEN_NR"));
}

TDM1::~TDM1() {
    // The tables go before the connection they work on.
    TSerien.Close();
    TScheibenTypen.Close();
    IBDatabase.close();
}

void TDM1::OpenDB(const QString& database) {
    // Starting from the closed state lets the method be called again for another database. Nothing
    // is posted here.
    TSerien.Close();
    TScheibenTypen.Close();
    IBDatabase.close();
    IBDatabase.setParams(DatabaseParams(database));
    try {
        IBDatabase.open();
        TScheibenTypen.Open();
        TSerien.Open();
        setFieldFormats();
        CheckSerie();
    } catch (...) {
        // A failure at any step, CheckSerie included, undoes the whole opening; the bare throw
        // passes the original exception on.
        TSerien.Close();
        TScheibenTypen.Close();
        IBDatabase.close();
        throw;
    }
}

void TDM1::setFieldFormats() {
    for (int n = 1; n <= 60; ++n) {
        data::Field& r = TSerien.FieldByName(QStringLiteral("R%1").arg(n));
        // The same ring range that DecodeSchussDaten accepts from a file.
        r.setMinValue(0);
        r.setMaxValue(10.9);
        r.setDisplayFormat(QStringLiteral("#0.0"));
    }
    for (const QString& name : {QStringLiteral("SUMME1"), QStringLiteral("SUMME2"), QStringLiteral("SUMME3"),
                                QStringLiteral("SUMME4"), QStringLiteral("SUMME5"), QStringLiteral("SUMME6"),
                                QStringLiteral("SUMME40"), QStringLiteral("SUMME60")})
        TSerien.FieldByName(name).setDisplayFormat(QStringLiteral("##0.0"));
    TSerien.FieldByName(QStringLiteral("BESTER_TEILER")).setDisplayFormat(QStringLiteral("###0.0"));
}

void TDM1::CheckSerie() {
    const QVariant one =
        IBDatabase.selectValue(QStringLiteral("select 1 as anzahl from serien where serien_nr = 1"));
    // The statement selects a constant, so null means that there is no row 1.
    if (one.isNull()) {
        TSerien.Append();
        TSerien.FieldByName(QStringLiteral("SERIEN_NR")).SetAsInteger(1);
        TSerien.FieldByName(QStringLiteral("DATUM_ZEIT")).SetAsDateTime(QDateTime::currentDateTime());
        // The value BerechneSerie also stores when no shot qualifies.
        TSerien.FieldByName(QStringLiteral("BESTER_TEILER")).SetAsFloat(KeinTeiler);
        TSerien.FieldByName(QStringLiteral("SCHUSS")).SetAsInteger(60);
        TSerien.FieldByName(QStringLiteral("SCHEIBENART")).SetAsInteger(1);
        // Anything but "J" makes BerechneSerie sum whole rings.
        TSerien.FieldByName(QStringLiteral("ZEHNTEL")).SetAsString(QStringLiteral("N"));
        TSerien.FieldByName(QStringLiteral("DRUCKTITEL")).SetAsString(QString());
        TSerien.FieldByName(QStringLiteral("SCHEIBENTYP_NR")).SetAsInteger(1);
        TSerien.FieldByName(QStringLiteral("SCHUSS_PRO_SCHEIBE")).SetAsInteger(2);
        TSerien.Post();
    }
    // Puts the cursor on row 1 whether it was just made or already there; if it is not found, the
    // first row is edited instead.
    if (!TSerien.Locate(QStringLiteral("SERIEN_NR"), 1)) TSerien.First();
    TSerien.Edit();
}

void TDM1::CloseDB() {
    // Must come before Close, while the row's changes are still pending; in other states there is
    // nothing to post.
    if (TSerien.State() == data::DatasetState::Edit || TSerien.State() == data::DatasetState::Insert)
        TSerien.Post();
    TSerien.Close();
    TScheibenTypen.Close();
    IBDatabase.close();
}

// The caller owns the returned dataset.
std::unique_ptr<data::Dataset> TDM1::IBQueryUpdate(const QString& sql, const QVariantMap& params) {
    return data::Dataset::query(IBDatabase, sql, params);
}

} // namespace marpel
