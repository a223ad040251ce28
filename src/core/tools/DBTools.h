#pragma once
// Table-copy helpers: the row copier that moves a competition's tables
// between databases (source a query, target a table, possibly on two
// connections), a text search over any dataset, and an empty start-up hook.
//
// CopyTableData copies row by row through the datasets, so that the target's
// event rules run as for any post and the window stays responsive (pending
// events run before the first row and then at most every 100 ms). Columns are matched by name: every data column
// of the source that the target also has is copied, null included; the
// target column "BEWERB_ID" (by upper-case name) gets the new competition id
// in the overloads that take one. The overloads with key columns edit the
// target row found on BEWERB_ID and those keys (integers read from the
// source row) or append one. There is no error handling of its own: a
// failing search, edit, post or fetch passes on to the caller, the rows
// posted before stay posted and both datasets stay open.
#include <QString>

class QProgressBar;

namespace data {
class Dataset;
}

// 1: every source row appended, all matching columns as they are.
void CopyTableData(data::Dataset& Source, data::Dataset& Target, QProgressBar* ProgressBar = nullptr);
// 2: as 1, the competition column of every row bewerb_neu_id.
void CopyTableData(data::Dataset& Source, data::Dataset& Target, int bewerb_neu_id,
                   QProgressBar* ProgressBar = nullptr);
// 3 to 5: the row with BEWERB_ID = bewerb_neu_id and the source's key values
// is edited, else a row is appended; then as 2.
void CopyTableData(data::Dataset& Source, data::Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   QProgressBar* ProgressBar = nullptr);
void CopyTableData(data::Dataset& Source, data::Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   const QString& keyfield2, QProgressBar* ProgressBar = nullptr);
void CopyTableData(data::Dataset& Source, data::Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   const QString& keyfield2, const QString& keyfield3, QProgressBar* ProgressBar = nullptr);

// The first row from the first on whose field equals the text (numeric
// fields compared as numbers): true and the dataset stays there; false and
// back on the row it started from. The dataset's controls are disabled
// during the search, and enabled again also on a failure.
bool csLocate(data::Dataset& aDS, const QString& aField, const QString& aValue);

// Nothing to check any more; called once at start-up.
void CheckSQLUpdate();
