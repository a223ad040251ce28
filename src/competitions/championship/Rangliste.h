#pragma once
// Pieces the ranked lists of this library share.
//
// The rankings sort their rows in memory and write each work-table row once
// with its rank; the list query then reads them back in the same order. So
// the comparisons here follow the database's order exactly: ascending puts
// nulls first, descending puts them last. Ranks are never shared; a list
// ranked per class starts again at 1 with each new class.
//
// The printed lists share their page header (logo, competition name, dates,
// the list's caption) and footer (page number in the middle, print date at
// the right), the report log written after printing, the CSV copy and the
// team band with members in lines of three.
#include "report/Report.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <type_traits>

namespace data {
class Dataset;
}

namespace championship {

// A number column that may be empty.
using Wert = std::optional<double>;

// <0 when a comes first, >0 when b does, 0 when equal.
int ascending(const Wert& a, const Wert& b);
int descending(const Wert& a, const Wert& b);
inline Wert wert(const std::optional<int>& v) { return v ? Wert(*v) : std::nullopt; }
// Texts as the database orders them: the shorter one padded with blanks
// (so trailing blanks do not count), then character by character in code
// order, as the UTF8 character set's collation does.
int ascending(const QString& a, const QString& b);

// "anz10 desc, anz9 desc, ..., anz1 desc"
QString RingOrderSQL();

// Ranks 1, 2, 3 ... in the order of the sorted rows; with perGroup the rank
// starts again whenever group(row) changes.
template <class Row, class GroupOf>
void AssignRanks(const QList<Row*>& sorted, bool perGroup, GroupOf group) {
    int rang = 0;
    bool first = true;
    std::decay_t<std::invoke_result_t<GroupOf, Row&>> current{};
    for (Row* row : sorted) {
        if (perGroup && (first || group(*row) != current)) {
            current = group(*row);
            rang = 0;
        }
        first = false;
        row->rang = ++rang;
    }
}

// "dd.MM.yyyy", with " - " and the end date when there is one.
QString CompetitionDates(data::Dataset& bewerb);
// Page header with logo (loaded when its file exists), name, dates and the
// caption at the left; page footer. The header band is named "Kopf". A
// report without a title takes the caption as its title.
report::ImageElement* AddListHeader(report::Report& r, data::Dataset& bewerb, const QString& caption,
                                    double height = 76);
// The report log row after printing.
void LogAfterPrint(report::Report& r, const QString& bewerb, const QString& unterbewerb = {});
// The dataset's rows as CSV copy when the export folder exists.
void ExportListCsv(data::Dataset& ds, const QString& fileName);

// The group "RLGroupKLASSE" of a team list on TURNIERKLASSEN_ID, its header
// printing KLASSEN_NAME.
report::Group& AddTeamClassGroup(report::Report& r);
// Members 1 to 12 of a team band in four lines of three: name Tn and total
// GESn (totalHook formats the total). The band's height follows the last
// member printed.
void AddMemberLines(report::Band& row, double left, double top,
                    const std::function<void(report::FieldText&)>& totalHook);

} // namespace championship
