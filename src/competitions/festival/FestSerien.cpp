/*
 * Writes and rearranges festival series, whose shots lie in numbered columns R, T, X and Y of a
 * FESTSERIEN row. Read-outs, spread totals and inserted shots go through a dataset with Append or
 * Edit and Post, and on an error the pending row is cancelled before the exception travels on.
 * Combining instead inserts rows by statement inside a transaction and marks the source through
 * its dataset. KombinationsZiel finds the target and KombinierenPruefen collects the objections;
 * Kombinieren repeats neither check, so the caller has to run them first.
 */
#include "competitions/festival/FestSerien.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/dm.h"
#include "core/datamodule/global.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Query.h"

#include <cmath>

namespace festserien {

namespace {

// Builds a column name from kind and shot number: 'R' and 3 give "R3".
QString field(char kind, int n) {
    return QStringLiteral("%1%2").arg(QLatin1Char(kind)).arg(n);
}

// Rounds to one decimal so that binary remainders of tenths don't pile up over repeated sums and
// subtractions.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

// Gives for example "Bewerb 2, Serie 3", the two words translated separately.
QString bewerbSerie(const QVariant& unterbewerb, const QVariant& serie) {
    return TranslateString(QStringLiteral("Bewerb")) + QStringLiteral(" %1, ").arg(unterbewerb.toInt()) +
           TranslateString(QStringLiteral("Serie")) + QStringLiteral(" %1").arg(serie.toInt());
}

} // namespace

// Counts combined copies too, as KOMBINIERT isn't looked at.
int Anzahl(data::Connection& c, int bewerbId, int unterbewerbId, int teilnehmerId) {
    return c
        .selectValue("select count(*) from festserien where bewerb_id = :B and unterbewerb_id = :U "
                     "and teilnehmer_id = :T",
                     {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}})
        .toInt();
}

// The buffer counts from 1. Valid records are counted first, so that no row is begun for an empty
// read-out. Gaps are skipped and the shots numbered on without a hole: 23 valid records at 10 per
// series give rows of 10, 10 and 3 shots and the result 3. A series length of 0 or less stores
// nothing.
int Lesen(TDM1& dm, SchussArray& buffer, int schussProSerie, bool zehntel, bool mannschaft) {
    constexpr int kPuffer = 120;
    int gueltige = 0;
    for (int n = 1; n <= kPuffer; ++n)
        if (buffer[n].gueltig) ++gueltige;
    if (gueltige == 0 || schussProSerie <= 0) return 0;
    data::Dataset& s = dm.TFestserien;
    int rows = 0, shot = 0;
    auto open = [&] {
        s.Append();
        if (mannschaft) s.FieldByName("MANNSCHAFT").SetAsString(QStringLiteral("M"));
        shot = 0;
    };
    try {
        open();
        for (int n = 1; n <= kPuffer; ++n) {
            if (!buffer[n].gueltig) continue;
            ++shot;
            // Without tenths the ring is cut, not rounded: 9.8 counts as 9.
            const double ring = zehntel ? buffer[n].ring : std::trunc(buffer[n].ring);
            s.FieldByName(field('R', shot)).SetAsFloat(ring);
            s.FieldByName(field('X', shot)).SetAsFloat(buffer[n].x);
            s.FieldByName(field('Y', shot)).SetAsFloat(buffer[n].y);
            s.FieldByName(field('T', shot)).SetAsFloat(buffer[n].teiler);
            buffer[n] = schuss{};
            if (shot == schussProSerie) {
                s.Post();
                ++rows;
                open();
            }
        }
        // A full row opens the next one at once, even after the last shot. With 20 shots at 10 per
        // series the third row is still empty here and has to be cancelled, or it would be stored
        // without shots.
        if (shot > 0) {
            s.Post();
            ++rows;
        } else {
            s.Cancel();
        }
    } catch (...) {
        // Leaves the shared dataset in browse state for its next user. The state is asked first
        // because the error may have come when no row was pending.
        if (s.State() != data::DatasetState::Browse) s.Cancel();
        throw;
    }
    return rows;
}

// Whole rings: 47 over 5 shots gives 10, 10, 10, 10, 7. Tenths: 25.3 over 3 shots gives 10.9,
// 10.9, 3.5.
std::optional<QList<double>> Verteilen(double summe, int schuss, bool zehntel) {
    const double max = zehntel ? 10.9 : 10.0;
    // Written as a negated comparison so that NaN is refused as well. The small allowance keeps an
    // exact maximum such as 30 times 10.9 from failing on binary rounding.
    if (!(summe > 0) || summe > schuss * max + 1e-9 || schuss <= 0) return std::nullopt;
    QList<double> ringe;
    double rest = round1(summe);
    for (int n = 1; n <= schuss; ++n) {
        const double r = rest >= max - 1e-9 ? max : (rest > 0 ? rest : 0.0);
        ringe << round1(r);
        // Rounding after each subtraction keeps the remainder on a clean tenth, so 25.3 goes to
        // 14.4 and then to 3.5.
        rest = round1(rest - r);
    }
    return ringe;
}

// Takes a list such as Verteilen returns, whose index 0 becomes R1. T, X and Y are not set here,
// and the list may not be longer than there are R columns.
void SerieAusRingen(TDM1& dm, const QList<double>& ringe, bool mannschaft) {
    data::Dataset& s = dm.TFestserien;
    try {
        s.Append();
        for (int n = 1; n <= ringe.size(); ++n)
            s.FieldByName(field('R', n)).SetAsFloat(ringe[n - 1]);
        if (mannschaft) s.FieldByName("MANNSCHAFT").SetAsString(QStringLiteral("M"));
        s.Post();
    } catch (...) {
        if (s.State() != data::DatasetState::Browse) s.Cancel();
        throw;
    }
}

// With 5 shots and n = 3, shot 4 moves to 5 and shot 3 to 4, the old fifth drops out and the new
// one becomes the third. The arguments are checked before the row is touched. An edit already
// under way is continued, so an error discards its earlier changes too.
bool SchussEinfuegen(data::Dataset& s, int n, int schussProSerie, double ring, double teiler, double x,
                     double y) {
    if (n < 1 || n > schussProSerie || schussProSerie > 60) return false;
    if (s.State() == data::DatasetState::Browse) s.Edit();
    try {
        // Runs from the end downwards so that a value is copied before its place is overwritten;
        // upwards, shot n would be repeated through to the end.
        for (int i = schussProSerie - 1; i >= n; --i)
            for (char k : {'R', 'T', 'X', 'Y'})
                s.FieldByName(field(k, i + 1)).setValue(s.FieldByName(field(k, i)).Value());
        s.FieldByName(field('R', n)).SetAsFloat(ring);
        s.FieldByName(field('T', n)).SetAsFloat(teiler);
        s.FieldByName(field('X', n)).SetAsFloat(x);
        s.FieldByName(field('Y', n)).SetAsFloat(y);
        s.Post();
    } catch (...) {
        if (s.State() != data::DatasetState::Browse) s.Cancel();
        throw;
    }
    return true;
}

// The join drops a target whose sub-competition doesn't exist, so the result is then 0 as well.
// Valid targets are above 0, which keeps 0 free for "none".
int KombinationsZiel(TDM1& dm, int bewerbId, int unterbewerbId, int teilnehmerId) {
    const QVariant ziel = dm.IBODatabase.selectValue(
        "select first 1 e.kombiniert from festteilnehmerklassen e "
        "join unterbewerb u on u.bewerb_id = e.bewerb_id and u.unterbewerb_id = e.kombiniert "
        "where e.bewerb_id = :B and e.unterbewerb_id = :U and e.teilnehmer_id = :T "
        "and e.ist_kombiniert = 'T' and e.kombiniert > 0",
        {{"B", bewerbId}, {"U", unterbewerbId}, {"T", teilnehmerId}});
    return ziel.isNull() ? 0 : ziel.toInt();
}

// All three checks run without stopping at the first hit, so several refusals can come back
// together. It reads the current row and changes nothing.
QStringList KombinierenPruefen(TDM1& dm, data::Dataset& s) {
    QStringList refusals;
    const int bewerb = s.FieldByName("BEWERB_ID").AsInteger();
    const int unterbewerb = s.FieldByName("UNTERBEWERB_ID").AsInteger();
    const int teilnehmer = s.FieldByName("TEILNEHMER_ID").AsInteger();
    const int serie = s.FieldByName("SERIEN_ID").AsInteger();
    if (s.FieldByName("ORG_UNTERBEWERB_ID").AsInteger() != 0)
        refusals << TranslateString(QStringLiteral("Dieser Bewerb entstammt einem Kombiniervorgang und kann "
                                                   "nicht mehr weiter kombiniert werden:")) +
                        QLatin1Char('\n') +
                        bewerbSerie(s.FieldByName("ORG_UNTERBEWERB_ID").Value(),
                                    s.FieldByName("ORG_SERIEN_ID").Value());
    // Recognises an earlier combination by a copy that names this series as its origin, not by the
    // mark on the source. One of the copies is enough for the message.
    data::Query q(dm.IBODatabase,
                  "select first 1 unterbewerb_id, serien_id from festserien where bewerb_id = :B "
                  "and teilnehmer_id = :T and org_unterbewerb_id = :U and org_serien_id = :S");
    q.bind({{"B", bewerb}, {"T", teilnehmer}, {"U", unterbewerb}, {"S", serie}});
    q.exec();
    if (q.next())
        refusals << TranslateString(
                        QStringLiteral("Dieser Bewerb wurde bereits mit folgendem Bewerb kombiniert:")) +
                        QLatin1Char('\n') + bewerbSerie(q.value(0), q.value(1));
    if (KombinationsZiel(dm, bewerb, unterbewerb, teilnehmer) == 0)
        refusals << TranslateString(
            QStringLiteral("Dieser Bewerb wurde in der Bewerbszuordnung nicht zum Kombiniern definiert!"));
    return refusals;
}

// The source row has to be the current one of s. A source of 30 shots and a target of 10 give k =
// 3 copies; 25 shots give 2, and shots 21 to 25 are left out.
bool Kombinieren(TDM1& dm, data::Dataset& s, int ziel) {
    data::Connection& c = dm.IBODatabase;
    const int bewerb = s.FieldByName("BEWERB_ID").AsInteger();
    const int unterbewerb = s.FieldByName("UNTERBEWERB_ID").AsInteger();
    const int teilnehmer = s.FieldByName("TEILNEHMER_ID").AsInteger();
    const int serie = s.FieldByName("SERIEN_ID").AsInteger();
    const QString schuss = QStringLiteral(
        "select schuss_pro_serie from unterbewerb where bewerb_id = :B and unterbewerb_id = :U");
    const int quelle = c.selectValue(schuss, {{"B", bewerb}, {"U", unterbewerb}}).toInt();
    const int z = c.selectValue(schuss, {{"B", bewerb}, {"U", ziel}}).toInt();
    // A target without a series length would divide by zero; it ends as k = 0, like a source
    // shorter than the target.
    const int k = z > 0 ? quelle / z : 0;
    if (k == 0) return false;

    // Only the z shots of the target get columns. The parameters are the column names in capitals,
    // so the keys filled into v below have to match them, and a new column needs a value there.
    QStringList columns{"bewerb_id",          "unterbewerb_id", "teilnehmer_id", "serien_id",
                        "scheibe_von",        "scheibe_bis",    "serien_id_ext", "kombiniert",
                        "org_unterbewerb_id", "org_serien_id",  "summe"};
    for (int r = 1; r <= 10; ++r)
        columns << QStringLiteral("anz%1").arg(r);
    for (int n = 1; n <= z; ++n)
        for (char kind : {'r', 't', 'x', 'y'})
            columns << field(kind, n);
    QStringList params;
    for (const QString& col : columns)
        params << QLatin1Char(':') + col.toUpper();
    const QString insert = QStringLiteral("insert into festserien (%1) values (%2)")
                               .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    try {
        // Copies and source mark stand or fall together: a mark without copies, or copies beside
        // an unmarked source, would misstate the series.
        dm.RunInTransaction([&] {
            for (int i = 0; i < k; ++i) {
                QVariantMap v{{"BEWERB_ID", bewerb},
                              {"UNTERBEWERB_ID", ziel},
                              {"TEILNEHMER_ID", teilnehmer},
                              {"SCHEIBE_VON", s.FieldByName("SCHEIBE_VON").Value()},
                              {"SCHEIBE_BIS", s.FieldByName("SCHEIBE_BIS").Value()},
                              {"SERIEN_ID_EXT", s.FieldByName("SERIEN_ID_EXT").Value()},
                              {"KOMBINIERT", QStringLiteral("Z")},
                              {"ORG_UNTERBEWERB_ID", unterbewerb},
                              {"ORG_SERIEN_ID", serie}};
                // Numbers are given here because the insert bypasses the dataset. The maximum is
                // read again on each pass and includes the copy just written: after 4 come 5, 6
                // and 7.
                v["SERIEN_ID"] =
                    c.selectValue(
                         "select coalesce(max(serien_id), 0) + 1 from festserien where bewerb_id = :B "
                         "and unterbewerb_id = :U and teilnehmer_id = :T",
                         {{"B", bewerb}, {"U", ziel}, {"T", teilnehmer}})
                        .toInt();
                // Sum and ring counts are worked out anew for the copy's own shots. Rings 9.8 and
                // 10.4 add 20.2 to the sum and one each to ANZ9 and ANZ10. Index 0 of anz stays
                // unused.
                double summe = 0;
                int anz[11] = {};
                for (int n = 1; n <= z; ++n) {
                    // With z = 10 the third copy (i = 2) starts at shot 21. The highest index is k
                    // * z, which the integer division keeps within the source's shots.
                    const int from = i * z + n;
                    const QVariant ring = s.FieldByName(field('R', from)).Value();
                    // Copied as a variant so that an empty shot stays null; in the sum it counts
                    // as 0.
                    v[field('R', n)] = ring;
                    v[field('T', n)] = s.FieldByName(field('T', from)).Value();
                    v[field('X', n)] = s.FieldByName(field('X', from)).Value();
                    v[field('Y', n)] = s.FieldByName(field('Y', from)).Value();
                    const double r = ring.toDouble();
                    summe += r;
                    // Whole rings by truncation, as every other series counts them.
                    const int whole = static_cast<int>(std::trunc(r));
                    if (whole >= 1 && whole <= 10) ++anz[whole];
                }
                v["SUMME"] = round1(summe);
                for (int r = 1; r <= 10; ++r)
                    v[QStringLiteral("ANZ%1").arg(r)] = anz[r];
                c.executeForUser(insert, v);
            }
            s.Edit();
            s.FieldByName("KOMBINIERT").SetAsString(QStringLiteral("Q"));
            s.Post();
        });
    } catch (...) {
        if (s.State() != data::DatasetState::Browse) s.Cancel();
        throw;
    }
    // The copies were inserted past the dataset, so it is read again once the transaction is
    // through.
    s.Refresh();
    return true;
}

} // namespace festserien
