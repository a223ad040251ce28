#include "core/datamodule/RowLock.h"

#include "core/datamodule/dm.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/LockWait.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/Types.h"

#include <QDeadlineTimer>
#include <QSet>

namespace {

// The name under which a holder notes its purpose in its transaction.
QString purposeVariable(const QString& table, const QVariant& key) {
    return data::cutToCharacters(QStringLiteral("ZELVO_SPERRE %1 %2").arg(table, key.toString()), 80);
}

// What the other workstation does, as it noted it; the engine's monitoring
// tables show the notes of every transaction.
QString holderActivity(data::Connection& c, const QString& variable) {
    try {
        const QString noted =
            c.selectValue("select first 1 mon$variable_value from mon$context_variables "
                          "where mon$variable_name = :N and mon$transaction_id <> current_transaction",
                          {{"N", variable}})
                .toString();
        if (!noted.isEmpty()) return noted;
    } catch (const data::DbError&) {
        // Without the right to see other attachments: the general words.
    }
    return data::sameDataWords();
}

} // namespace

LockWaitError::LockWaitError(const QString& text, bool cancelled)
    : std::runtime_error(text.toStdString()), cancelled_(cancelled) {}

bool LockRow(data::Connection& connection, const QString& table, const QString& keyColumn,
             const QVariant& key, const LockPurpose& purpose, int waitSeconds) {
    if (!connection.inTransaction())
        throw data::DbError(
            QStringLiteral("Die Sperre einer Zeile von %1 braucht eine laufende Transaktion.").arg(table));
    const data::TableInfo& t = connection.schema().table(table);
    const data::ColumnInfo* c = t.column(keyColumn);
    if (!c) throw data::DbError(QStringLiteral("Die Spalte %1.%2 fehlt.").arg(table, keyColumn));
    // The lock and the holder's note in one statement: the note is made
    // only when the lock is got, and ends with the transaction.
    const QString sql = QStringLiteral("select rdb$set_context('USER_TRANSACTION', :N, :V) from ") +
                        data::sql::quoted(t.name) + QStringLiteral(" where ") + data::sql::quoted(c->name) +
                        QStringLiteral(" = :K with lock");
    const QString variable = purposeVariable(t.name, key);
    const QVariantMap params{{"N", variable}, {"V", data::cutToCharacters(purpose.holding, 255)}, {"K", key}};

    // One try: the row's presence, or false while another holds it.
    bool row = false;
    auto attempt = [&] {
        try {
            row = !connection.selectValue(sql, params).isNull();
            return true;
        } catch (const data::DbError& e) {
            if (!e.isLockConflict()) throw;
            return false;
        }
    };
    // What the other workstation does, read once it is known to hold the row.
    QString holding;
    auto activity = [&] {
        if (holding.isEmpty()) holding = holderActivity(connection, variable);
        return holding;
    };
    switch (data::runInTries(connection, QDeadlineTimer(qint64(qMax(0, waitSeconds)) * 1000), attempt,
                             activity)) {
    case data::LockTries::Through:
        return row;
    case data::LockTries::TimedOut:
        throw LockWaitError(QStringLiteral("Ein anderer Arbeitsplatz %1; auf ihn wurde %2 lang "
                                           "gewartet. %3 Bitte versuchen Sie es später noch einmal.")
                                .arg(activity(), data::secondsWords(waitSeconds), purpose.undone),
                            false);
    case data::LockTries::Cancelled:
        throw LockWaitError(
            QStringLiteral("Das Warten auf den anderen Arbeitsplatz wurde abgebrochen (er %1). %2")
                .arg(activity(), purpose.undone),
            true);
    }
    return false;
}

void LockWork(data::Connection& connection, const QString& name, const LockPurpose& purpose, int waitSeconds) {
    static const QString table = QStringLiteral("KONFIG"), column = QStringLiteral("VAR");
    if (LockRow(connection, table, column, name, purpose, waitSeconds)) return;
    // Made apart and committed at once: made inside the running transaction
    // it would stay unseen by the other stations until that ends, and each
    // would make one of its own.
    try {
        connection.executeApart(
            QStringLiteral("insert into konfig (pc, var) select :PC, :VAR from rdb$database where not exists "
                           "(select 1 from konfig where pc = :PC and var = :VAR)"),
            {{QStringLiteral("PC"), QStringLiteral("$$GLOBAL$$")}, {QStringLiteral("VAR"), name}});
    } catch (const data::DbError& e) {
        // Another station made it at the same moment.
        if (!e.isKeyViolation()) throw;
    }
    if (!LockRow(connection, table, column, name, purpose, waitSeconds))
        throw data::DbError(QStringLiteral("Die Sperre %1 (KONFIG) fehlt.").arg(name));
}

void LockMemberRegister(data::Connection& connection, const LockPurpose& purpose, int waitSeconds) {
    LockWork(connection, QStringLiteral("SPERRE_SCHUETZEN"), purpose, waitSeconds);
}

void RunListWork(int bewerbId, const std::function<void()>& work) {
    // The competitions whose list lock the running list work holds: a print
    // that holds it already runs its evaluation (which takes it as well when
    // run alone) inside, without a second lock and savepoint.
    static thread_local QSet<int> held;
    if (held.contains(bewerbId)) {
        work();
        return;
    }
    TDM1& dm = *DM1;
    data::Connection& c = dm.IBODatabase;
    dm.RunInTransaction([&] {
        const QString bewerb =
            c.selectValue(QStringLiteral("select bezeichnung from bewerb where bewerb_id = :B"), {{"B", bewerbId}})
                .toString();
        LockWork(c, QStringLiteral("SPERRE_LISTEN %1").arg(bewerbId),
                 {QStringLiteral("erstellt gerade eine Liste des Bewerbs „%1“").arg(bewerb),
                  QStringLiteral("Die Liste wurde nicht erstellt; es wurde nichts geändert.")});
        held.insert(bewerbId);
        struct Release {
            int id;
            ~Release() { held.remove(id); }
        } release{bewerbId};
        work();
    });
}
