/*
 * Copies rows between two datasets and searches one dataset for a text. The CopyTableData
 * overloads differ only in what they hand to copyRows: whether there is a new competition id, and
 * which key columns decide between editing and appending. copyRows opens both datasets, pairs
 * their columns once, then walks the source and posts one target row at a time. csLocate does not
 * open its dataset.
 */
#include "core/tools/DBTools.h"

#include "data/Dataset.h"
#include "data/Field.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressBar>

#include <optional>

namespace {

using data::Dataset;
using data::Field;

// Types that csLocate compares by numeric value; the rest, Boolean among them, compare as text.
bool isNumber(data::FieldType t) {
    switch (t) {
    case data::FieldType::SmallInt:
    case data::FieldType::Integer:
    case data::FieldType::BigInt:
    case data::FieldType::Float:
    case data::FieldType::Numeric: return true;
    default: return false;
    }
}

// The one copier behind the five overloads.
void copyRows(Dataset& source, Dataset& target, std::optional<int> newId, const QStringList& keys,
              QProgressBar* bar) {
    source.Open();
    target.Open();
    if (bar) {
        bar->setMaximum(source.RecordCount());
        bar->setValue(0);
    }
    // Pairs of (source field, target field) by name, in the source's order.
    QList<QPair<Field*, Field*>> columns;
    Field* competition = nullptr;
    for (int i = 0; i < source.FieldCount(); ++i) {
        Field& s = source.Fields(i);
        if (!s.isData()) continue;
        Field* t = target.FindField(s.FieldName());
        if (!t || !t->isData()) continue;
        columns.append(qMakePair(&s, t));
    }
    // Looked up apart from the pairs, so the new id is set even when the source has no such
    // column.
    for (int i = 0; i < target.FieldCount(); ++i)
        if (target.Fields(i).FieldName().toUpper() == QLatin1String("BEWERB_ID")) competition = &target.Fields(i);
    // The order must match the values built per row: with keys A and B, "BEWERB_ID;A;B" goes with
    // the new id, A, B.
    const QString searchFields = (QStringList{QStringLiteral("BEWERB_ID")} + keys).join(';');

    // The window stays responsive without paying for an event round per row.
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    bool first = true;
    for (source.First(); !source.Eof(); source.Next()) {
        if (bar) bar->setValue(bar->value() + 1);
        if (first || sinceEvents.elapsed() >= 100) {
            // Pending events can run other code of the program in the middle of the copy, before
            // the current source row is read.
            QCoreApplication::processEvents();
            sinceEvents.restart();
            first = false;
        }
        if (keys.isEmpty()) {
            target.Append();
        } else {
            // newId is set here: key columns come only from overloads that also pass an id.
            QVariantList values{*newId};
            for (const QString& k : keys) values.append(source.FieldByName(k).AsInteger());
            if (target.Locate(searchFields, values))
                target.Edit();
            else
                target.Append();
        }
        for (const auto& [s, t] : columns) t->setValue(s->Value());
        // Must follow the column loop, which may just have copied the source's own BEWERB_ID into
        // this field.
        if (newId && competition) competition->SetAsInteger(*newId);
        target.Post();
    }
    source.Close();
    target.Close();
    if (bar) bar->setValue(0);
}

} // namespace

// Without an id, BEWERB_ID is copied like any other shared column.
void CopyTableData(Dataset& Source, Dataset& Target, QProgressBar* ProgressBar) {
    copyRows(Source, Target, std::nullopt, {}, ProgressBar);
}

void CopyTableData(Dataset& Source, Dataset& Target, int bewerb_neu_id, QProgressBar* ProgressBar) {
    copyRows(Source, Target, bewerb_neu_id, {}, ProgressBar);
}

void CopyTableData(Dataset& Source, Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   QProgressBar* ProgressBar) {
    copyRows(Source, Target, bewerb_neu_id, {keyfield1}, ProgressBar);
}

void CopyTableData(Dataset& Source, Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   const QString& keyfield2, QProgressBar* ProgressBar) {
    copyRows(Source, Target, bewerb_neu_id, {keyfield1, keyfield2}, ProgressBar);
}

void CopyTableData(Dataset& Source, Dataset& Target, int bewerb_neu_id, const QString& keyfield1,
                   const QString& keyfield2, const QString& keyfield3, QProgressBar* ProgressBar) {
    copyRows(Source, Target, bewerb_neu_id, {keyfield1, keyfield2, keyfield3}, ProgressBar);
}

bool csLocate(Dataset& aDS, const QString& aField, const QString& aValue) {
    aDS.DisableControls();
    struct Enable {
        Dataset& ds;
        ~Enable() { ds.EnableControls(); }
    } enable{aDS};
    if (aDS.IsEmpty()) return false;
    const Dataset::Bookmark start = aDS.GetBookmark();
    Field& f = aDS.FieldByName(aField);
    bool ok = false;
    // Parsed once, with a point as decimal sign: "12.50" finds 12.5. If the text is no number, a
    // numeric field matches no row.
    const double number = aValue.trimmed().toDouble(&ok);
    for (aDS.First(); !aDS.Eof(); aDS.Next()) {
        // A null never matches, not even a search for empty text.
        if (f.IsNull()) continue;
        if (isNumber(f.DataType()) ? ok && f.AsFloat() == number : f.AsString() == aValue) return true;
    }
    aDS.GotoBookmark(start);
    return false;
}

void CheckSQLUpdate() {}
