#include "core/datamodule/BackupState.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"


// The backup mode is recorded with its holder, so that a backup killed before
// its end cannot keep the database in that mode (BackupState.h).
void TDM1::StartBackup() { backupstate::begin(IBODatabase); }

void TDM1::EndBackup() { backupstate::end(IBODatabase); }

int TDM1::OptimizeIndex(const IndexProgress& progress) {
    QStringList names;
    {
        auto q = data::Dataset::query(IBODatabase, "select rdb$index_name as index_name from rdb$indices");
        q->Open();
        for (q->First(); !q->Eof(); q->Next()) names << q->FieldByName("INDEX_NAME").AsString().trimmed();
    }
    const int total = int(names.size());
    if (progress) progress(0, total, QString());
    int n = 0;
    for (const QString& name : names) {
        if (progress) progress(n, total, name);
        ++n;
        try {
            // An index name is an identifier, never a value: quote it as one.
            QString quoted = name;
            quoted.replace('"', "\"\"");
            IBODatabase.execute("set statistics index \"" + quoted + "\"");
        } catch (const data::DbError&) {
            // An index whose statistics cannot be recomputed is skipped.
        }
    }
    if (progress) progress(total, total, QString());
    if (ZelvoConfig) ZelvoConfig->SetStarts(0);
    return n;
}
