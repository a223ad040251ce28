/*
 * Builds the datasets on one connection, sets their order and rules, and opens and closes them
 * with the database. OpenDB takes the location from DbConfig, connects, ends a stale backup mode,
 * trims the logs and then opens the base tables; CloseDB closes every dataset before the
 * connection. Errors meant for the user pass through FailureText or ShownErrorText, which hand the
 * engine's wording to WriteErrorRecord where the shown text differs from it. Opening and closing
 * report failures in a box instead of throwing.
 */
#include "core/datamodule/dm.h"

#include "core/tools/ToolUnit.h"
#include "core/datamodule/db_config.h"
#include "data/Error.h"
#include "data/Types.h"
#include "platform/Clock.h"
#include "platform/Installation.h"
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <stdexcept>

TDM1* DM1 = nullptr;

// IBODatabase is declared before the datasets in the class, so it exists when they are built on it
// and is destroyed after them. Keep that order. No connection is made here; that is left to
// OpenDB.
TDM1::TDM1()
    :
#define ZELVO_DM_INIT(name, table) name(IBODatabase, QStringLiteral(#table)),
      ZELVO_DM_DATASETS(ZELVO_DM_INIT)
#undef ZELVO_DM_INIT
          commOld() {
    // Has to exist before the first OpenDB, which reads server and file from it.
    DbConfig = new TDbConfig();

    TAnrede.setIndexFieldNames("TEXT");
    for (data::Dataset* d : {&TOrte, &TVereine, &TKlassen, &TMunition, &TAbzeichen})
        d->setIndexFieldNames("BEZEICHNUNG");
    TEreignis.setIndexFieldNames("EREIGNIS_ID");
    TSchuetzen.setIndexFieldNames("SCHUETZEN_ID");
    TScheibentyp.setIndexFieldNames("SCHEIBENTYP_ID");
    TBew_Art.setFilter("AKTIV = :AKTIV", {{"AKTIV", "J"}});
    TBew_Art.setIndexFieldNames("BEZEICHNUNG");
    // Newest competition first: by start date, then end date, and for equal dates the higher
    // BEWERB_ID leads.
    TBewerb.setIndexFieldNames("DATUM_VON DESC;DATUM_BIS DESC;BEWERB_ID DESC");
    TSchuetzen_Ereignis.setMaster(&TSchuetzen, {{"SCHUETZEN_ID", "SCHUETZEN_ID"}});
    TErrors.setIndexFieldNames("DATUM_ZEIT");
    TUebersetzung.setIndexFieldNames("MASKE;CONTROL");
// Gives every dataset in the list the same naming function, so a table added to ZELVO_DM_DATASETS
// gets it without further code.
#define ZELVO_DM_NAMER(name, table) name.setRowNamer(&RowName);
    ZELVO_DM_DATASETS(ZELVO_DM_NAMER)
#undef ZELVO_DM_NAMER
    InstallLogRules();
    InstallMasterDataRules();
    InstallCompetitionRules();
    InstallFestRules();
    InstallResultRules();
}

TDM1::~TDM1() {
    if (commOld && commOld->isOpen()) {
        if (commOldReaderType == 4) {
            commOld->write("EXIT\r");
            // Writing to a QSerialPort only fills its buffer. The wait, at most one second, lets
            // the command leave before the port is closed.
            commOld->waitForBytesWritten(1000);
        }
        commOld->close();
    }
    CleanTemp();
    // The destructor of DbConfig stores the location, so deleting it is also the final save.
    delete DbConfig;
    DbConfig = nullptr;
}

// Takes ownership; a port held before is destroyed. The reader type is kept because the destructor
// sends its farewell to type 4 only.
void TDM1::SetCommOld(std::unique_ptr<QSerialPort> port, int readerType) {
    commOld = std::move(port);
    commOldReaderType = readerType;
}

void TDM1::IBODatabaseBeforeConnect() {
    // Works on a copy of the current parameters, so the ones not set here keep their values.
    data::ConnectionParams p = IBODatabase.params();
    p.host = DbConfig->GetServerName();
    p.file = DbConfig->GetDatabaseFileName();
    p.user = QStringLiteral("sysdba");
    p.password = platform::installationValue(platform::installation::DatabasePassword);
    IBODatabase.setParams(p);
}

// TSchuetzen stands before TSchuetzen_Ereignis, whose master it is. Tables of the module not
// listed here stay closed after OpenDB.
QList<data::Dataset*> TDM1::BaseTables() {
    return {&TUebersetzung, &TUebersetzung_Text, &THandeingabe, &TKlassen,   &TScheibentyp,
            &TAbzeichen,    &TAnrede,            &TEreignis,    &TMunition,  &TOrte,
            &TVereine,      &TErrors,            &TBew_Art,     &TBewerb,    &TUnterbewerb,
            &TSchuetzen,    &TSchuetzen_Ereignis, &TTurnierklassen, &TMannschaft, &TTeilnehmer,
            &TEhrenbewerb,  &TEhrenschuss,       &TEhrenergebnis, &TSchuss_Log, &TReport_Log,
            &TAscii_Export_Einzel};
}

void TDM1::ClearSchuss_Log() {
    // The limit is today at 00:00: a row from 23:59 yesterday goes, one from 00:00 today stays.
    IBODatabase.execute("delete from schuss_log where datum < :DATUM", {{"DATUM", QDateTime(platform::today(), QTime(0, 0))}});
}

void TDM1::ClearReport_Log() {
    IBODatabase.execute("delete from report_log where datum < :DATUM", {{"DATUM", QDateTime(platform::today(), QTime(0, 0))}});
}

// A failure is shown and not thrown, so a caller cannot take an open database for granted
// afterwards. If a step after the connect fails, the remaining tables are not opened.
void TDM1::OpenDB() {
    try {
        if (IBODatabase.isOpen()) CloseDB();
        IBODatabaseBeforeConnect();
        IBODatabase.open();
        // A backup mode that no running backup holds is ended (a backup that
        // was killed); one held by a running backup is left alone.
        const backupstate::RecoveryResult backup = backupstate::recover(IBODatabase);
        // Both logs are trimmed before their datasets open, so these do not start out showing
        // deleted rows.
        ClearSchuss_Log();
        ClearReport_Log();
        for (data::Dataset* d : BaseTables()) d->Open();
        if (backup.result == backupstate::Recovery::Ended)
            WriteErrorRecord({}, std::runtime_error(BackupModeEndedText(backup.holder).toStdString()), "OpenDB",
                             "Zelvo");
    } catch (const std::exception& e) {
        // Which file on which server, and the engine's own words, so that a
        // wrong path can be told from a locked or damaged file.
        const data::ConnectionParams& p = IBODatabase.params();
        // All three texts go into one arg call. In chained calls a "%2" inside a path would be
        // taken for a placeholder.
        platform::showError(QStringLiteral("Fehler beim Öffnen der Datenbank!\n\nServer: %1\nDatei: %2\n%3")
                                .arg(p.host.isEmpty() ? QStringLiteral("(lokal)") : p.host, p.file,
                                     data::errorText(e)));
    }
}

QString TDM1::BackupModeEndedText(const std::optional<backupstate::Holder>& holder) {
    return data::cutToCharacters(
        QStringLiteral("Die Datenbank war im Sicherungsmodus, ohne dass eine Sicherung lief (%1); "
                       "der Sicherungsmodus wurde beendet.")
            .arg(holder ? QStringLiteral("begonnen von ") + holder->describe()
                        : QStringLiteral("ohne Eintrag")),
        240); // the width of ERRORS.TEXT
}

// The argument is ignored. An error at any dataset skips the remaining closes and the disconnect,
// and ends in the box below.
void TDM1::CloseDB(bool) {
    try {
        const QList<data::Dataset*> order = {
            &TAscii_Export_Einzel, &TReport_Log, &TSchuss_Log,  &TEhrenergebnis, &TEhrenschuss, &TEhrenbewerb,
            &TTeilnehmer,          &TSchuetzen_Ereignis, &TSchuetzen, &TAbzeichen, &TAnrede,    &TEreignis,
            &TKlassen,             &TMunition,   &TOrte,        &TVereine,       &TErrors,      &TUnterbewerb,
            &TBewerb,              &TBew_Art,    &TScheibentyp, &TUebersetzung,  &TUebersetzung_Text,
            &TTurnierklassen,      &TMannschaft, &THandeingabe};
        // Details go before their masters here, such as TSchuetzen_Ereignis before TSchuetzen.
        for (data::Dataset* d : order) d->Close();
#define ZELVO_DM_CLOSE(name, table) name.Close();
        // Catches the datasets the list above leaves out, such as those of festival and pistol
        // competitions. The others are closed a second time, so Close has to accept a closed
        // dataset.
        ZELVO_DM_DATASETS(ZELVO_DM_CLOSE)
#undef ZELVO_DM_CLOSE
        IBODatabase.close();
    } catch (const std::exception&) {
        platform::showError(QStringLiteral("Fehler beim Schließen der Datenbank!"));
    }
}

void TDM1::CancelEdits() {
    for (data::Dataset* d : {
// Each entry expands to an address with a trailing comma, which an initializer list permits.
#define ZELVO_DM_LIST(name, table) &name,
             ZELVO_DM_DATASETS(ZELVO_DM_LIST)
#undef ZELVO_DM_LIST
         }) {
        if (d->State() != data::DatasetState::Edit && d->State() != data::DatasetState::Insert) continue;
        // One try for each dataset: a failed cancel is passed over so that the remaining edits are
        // still dropped.
        try {
            d->Cancel();
        } catch (const std::exception&) {
        }
    }
}

// A full reconnect: a location changed in DbConfig takes effect, and the log trimming and backup
// check run again.
void TDM1::TableRefresh() {
    CloseDB();
    OpenDB();
}

// Calls do not nest. A second start joins the running transaction, and the first Commit or
// Rollback ends it for both. Work that may run inside a caller's transaction belongs in
// RunInTransaction.
void TDM1::StartTransaction() {
    if (IBODatabase.isOpen() && !IBODatabase.inTransaction()) IBODatabase.startTransaction();
}

void TDM1::Commit() {
    if (IBODatabase.inTransaction()) IBODatabase.commit();
}

void TDM1::Rollback() {
    if (IBODatabase.inTransaction()) IBODatabase.rollback();
}

// Covers the shooter and competition datasets only; edits in other datasets stay open. An error
// from Post goes on to the caller, and TBewerb is then not reached if TSchuetzen failed.
void TDM1::SaveData() {
    for (data::Dataset* d : {&TSchuetzen, &TBewerb})
        if (d->State() == data::DatasetState::Edit || d->State() == data::DatasetState::Insert) d->Post();
}

int TDM1::GetUniqueID(const QString& table, const QString& keyField, const data::KeyScope& scope) {
    return data::uniqueId(IBODatabase, table, keyField, scope);
}

QString TDM1::FailureText(const std::exception& error, data::WriteKind kind, const QString& who,
                          const ErrorSender& sender, const QString& procedure) {
    const auto* db = dynamic_cast<const data::DbError*>(&error);
    // Errors from outside the database, and any error while the connection is closed, are returned
    // as text without a log record.
    if (!db || !IBODatabase.isOpen()) return data::errorText(error);
    // Told in German already (a key another station holds past the lock
    // time-out keeps the engine's key-violation codes), or to be told so:
    // another station's write in the words of kind, whatever else the
    // engine refused naming whose row it was where one row was written.
    if (!db->engineText().isEmpty()) return ShownErrorText(*db, sender, procedure);
    if (data::isContention(*db))
        return ShownErrorText(data::contentionError(IBODatabase, *db, kind, who), sender, procedure);
    // For other kinds of write who is left out, since the refused row need not be the one it
    // names.
    const bool oneRow = kind == data::WriteKind::Save || kind == data::WriteKind::Delete;
    return ShownErrorText(data::toldInWords(*db, oneRow ? who : QString()), sender, procedure);
}

QString TDM1::ShownErrorText(const std::exception& error, const ErrorSender& sender,
                             const QString& procedure) {
    const QString text = data::errorText(error);
    // Equal texts mean the user has seen everything there is, so only a replaced wording is
    // logged.
    if (data::logText(error) != text)
        WriteErrorRecord(sender, error, procedure, QCoreApplication::applicationName());
    return text;
}

// Uses the first sender that is set: dataset, then field, then form. A failure to write the record
// is shown and not thrown, so this can be called while another error is being handled.
void TDM1::WriteErrorRecord(const ErrorSender& sender, const std::exception& error, const QString& procedure,
                            const QString& program) {
    if (!IBODatabase.isOpen()) return;
    // Over a connection that is gone no record can be written: the one box
    // is the one that tells the user so.
    if (const auto* db = dynamic_cast<const data::DbError*>(&error); db && db->isConnectionLost()) return;
    QString tabelle, senderText, className;
    if (sender.dataset) {
        className = QStringLiteral("data::Dataset");
        if (sender.dataset->isTable())
            tabelle = sender.dataset->TableName();
        else
            senderText = sender.dataset->SQL();
    } else if (sender.field) {
        className = QStringLiteral("data::Field");
        const data::Dataset& owner = sender.field->DataSet();
        // For a field, the table name goes to SENDER and TABELLE stays null, unlike for a dataset.
        senderText = owner.isTable() ? owner.TableName() : owner.SQL();
    } else if (sender.form) {
        className = QString::fromLatin1(sender.form->metaObject()->className());
        // Read by property name, so no widget header is needed; an object without a title gives an
        // empty text, stored as null.
        senderText = sender.form->property("windowTitle").toString();
    }
    // A value as wide as its column holds it; an empty one stays null.
    auto column = [](const QString& text, qsizetype width) {
        return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(data::cutToCharacters(text, width));
    };
    try {
        // Apart from the caller's work: a unit of work that is rolled back
        // after the error keeps the record of why, and nothing of its
        // half-done work is committed with the record.
        IBODatabase.executeApart(
            QStringLiteral("insert into errors (datum_zeit, prozedur, programm, text, tabelle, class_name, sender) "
                           "values (:DATUM_ZEIT, :PROZEDUR, :PROGRAMM, :TEXT, :TABELLE, :CLASS_NAME, :SENDER)"),
            {{"DATUM_ZEIT", platform::now()},
             {"PROZEDUR", column(procedure, 50)},
             {"PROGRAMM", column(program, 50)},
             {"TEXT", column(data::logText(error), 240)},
             {"TABELLE", column(tabelle, 50)},
             {"CLASS_NAME", column(className, 255)},
             {"SENDER", column(senderText, 240)}});
    } catch (const std::exception& e) {
        // Uses data::errorText directly: ShownErrorText could call this method again for the very
        // insert that just failed.
        platform::showError("Fehler: " + data::errorText(e) + " in " + procedure + " : " + program);
    }
}
