/*
 * Compares ranking values and texts, and adds the parts that ranked lists have in common to a
 * report. The comparisons return a sign and leave the sorting to the caller. AddListHeader sets up
 * the page header and footer, AddTeamClassGroup and AddMemberLines shape team lists, and
 * LogAfterPrint registers a hook that runs later, after printing. What depends on the current row,
 * such as the height of a team band, is decided in hooks while printing.
 */
#include "competitions/championship/Rangliste.h"

#include "competitions/championship/MeisterMannschaft.h"
#include "core/datamodule/dm.h"
#include "core/printing/printhelper.h"
#include "data/Dataset.h"

#include <QFileInfo>
#include <QStringList>

namespace championship {

// The first line settles the cases with an empty side, so the dereferences below it see two real
// numbers. With a empty and b = 5 the result is -1; two empty values give 0.
int ascending(const Wert& a, const Wert& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

// The exact mirror of ascending, for the empties too: with a = 5 and b empty the result is -1, so
// the number comes first.
int descending(const Wert& a, const Wert& b) {
    if (!a || !b) return a ? -1 : (b ? 1 : 0);
    return *a > *b ? -1 : (*a < *b ? 1 : 0);
}

int ascending(const QString& a, const QString& b) {
    // Runs to the longer length, with blanks standing in for the missing characters: "AB" and "AB
    // " compare equal, while a tab after "AB" sorts before plain "AB" because 9 is below 32.
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        // UTF-16 units: a pair of surrogates sorts above the others, as its code point does.
        auto unit = [](const QString& s, qsizetype i) -> uint {
            if (i >= s.size()) return ' ';
            const QChar c = s[i];
            // Without the offset a surrogate such as 0xD83D would sort below 0xFFFD; with it the
            // unit counts as 0x1D83D and lands above.
            return c.isSurrogate() ? 0x10000u + c.unicode() : c.unicode();
        };
        const uint ca = unit(a, i), cb = unit(b, i);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return 0;
}

QString RingOrderSQL() {
    QStringList keys;
    for (int r = 10; r >= 1; --r) keys.append(QStringLiteral("anz%1 desc").arg(r));
    return keys.join(QStringLiteral(", "));
}

QString CompetitionDates(data::Dataset& bewerb) {
    QString datum = bewerb.FieldByName("DATUM_VON").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (!bewerb.FieldByName("DATUM_BIS").IsNull())
        datum += QStringLiteral(" - ") + bewerb.FieldByName("DATUM_BIS").AsDate().toString(QStringLiteral("dd.MM.yyyy"));
    return datum;
}

report::ImageElement* AddListHeader(report::Report& r, data::Dataset& bewerb, const QString& caption, double height) {
    const double w = r.bodyWidth();
    // A list without a name of its own is called by its caption (preview, PDF file, report log).
    if (r.title().isEmpty()) r.setTitle(caption);
    auto& head = r.addBand(report::BandType::PageHeader, height, QStringLiteral("Kopf"));
    auto* logo = &head.addImage({0, 0, 100, 60});
    logo->setName(QStringLiteral("RLImageLOGO"));
    const QString file = bewerb.FieldByName("LOGO").AsString();
    // A missing file leaves the image element in the band without a picture, so the returned
    // pointer is valid either way.
    if (!file.isEmpty() && QFileInfo(file).isFile()) logo->loadFile(file);
    auto& titel = head.addLabel({110, 0, w - 220, 20}, bewerb.FieldByName("BEZEICHNUNG").AsString());
    titel.setBold(true);
    titel.setAlignment(Qt::AlignCenter);
    head.addLabel({110, 22, w - 220, 16}, CompetitionDates(bewerb)).setAlignment(Qt::AlignCenter);
    head.addLabel({0, 60, 300, 16}, caption).setBold(true);
    auto& footer = r.addBand(report::BandType::PageFooter, 18, QStringLiteral("Fuss"));
    footer.addSystemText({w / 3, 2, w / 3, 16}, QStringLiteral("Seite {page}")).setAlignment(Qt::AlignCenter);
    footer.addSystemText({2 * w / 3, 2, w / 3, 16}, QStringLiteral("{date}"))
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return logo;
}

void LogAfterPrint(report::Report& r, const QString& bewerb, const QString& unterbewerb) {
    // Both names are captured by value because the hook runs after the caller's strings may be
    // gone.
    r.setAfterPrint(
        [bewerb, unterbewerb](report::Report& rep) { DM1->Insert_ReportLog_Report(bewerb, unterbewerb, rep); });
}

void ExportListCsv(data::Dataset& ds, const QString& fileName) {
    if (DatenExportPfadExists()) ExportToCSV({&ds, {}}, fileName);
}

report::Group& AddTeamClassGroup(report::Report& r) {
    auto& g = r.addGroup(QStringLiteral("TURNIERKLASSEN_ID"));
    g.setName(QStringLiteral("RLGroupKLASSE"));
    auto& name = g.addHeader(22, QStringLiteral("Klasse")).addField({0, 2, r.bodyWidth(), 18}, QStringLiteral("KLASSEN_NAME"));
    name.setBold(true);
    name.setShrinkToFit(true);
    return g;
}

void AddMemberLines(report::Band& row, double left, double top,
                    const std::function<void(report::FieldText&)>& totalHook) {
    constexpr int kMitglieder = 12;
    const double col = (row.width() - left) / 3;
    for (int i = 0; i < kMitglieder; ++i) {
        // Fills line by line: member 5 (i = 4) stands at left + col, top + 21, the middle of the
        // second line.
        const double x = left + col * (i % 3), y = top + 21.0 * (i / 3);
        row.addField({x, y, col - 60, 16}, QStringLiteral("T%1").arg(i + 1)).setShrinkToFit(true);
        auto& ges = row.addField({x + col - 60, y, 50, 16}, QStringLiteral("GES%1").arg(i + 1));
        ges.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ges.setName(QStringLiteral("GES%1").arg(i + 1));
        // Called once per total field while the band is being built, not at printing; a hook that
        // depends on the row must be installed on the field here.
        totalHook(ges);
    }
    row.setBeforePrint([](report::Band& self, bool&) {
        int n = 0;
        // Searches from T12 downwards and stops at the first name found, so a gap does not cut off
        // later members: with T1 and T3 filled n is 3. Without names n stays 0.
        for (int i = kMitglieder; i >= 1 && n == 0; --i)
            if (!self.report().value(QStringLiteral("T%1").arg(i)).toString().isEmpty()) n = i;
        self.setHeight(MannschaftBandHoehe(n));
    });
}

} // namespace championship
