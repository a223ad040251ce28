/*
 * Does the arithmetic on shot results: ring sums, ring counts, best teiler, series ranking, final
 * totals and the plain text shot log. Results come either from in-memory buffers, counted from
 * slot 1, or from numbered dataset fields such as R1 to R60, which SchussFelder resolves once and
 * then caches. The series sorters write back into the dataset they are given and leave edit and
 * post to the caller, while the routines for the finals work through SQL on the connection of DM1,
 * which must exist by then.
 */
#include "core/datamodule/global.h"

#include "core/tools/CodePage.h"
#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QFile>
#include <QHash>
#include <QLocale>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <stdexcept>

SchussArray schuesse;
bool DoSenden = true;
bool VonMaschine = false;
// Several functions below have a parameter of the same name, which hides this global inside them.
bool zehntel = false;
int akt_runde = 0;
unsigned char Disag_Scheibe = 0;
unsigned char Disag_Typ = 0;

// Slots above 120 keep their content, although GetBesterSchuss and WriteProtokoll accept numbers
// up to 10000.
void InitSchussDaten(SchussArray& buffer) {
    for (int n = 1; n <= 120; ++n) buffer[n] = schuss{};
}

namespace {

// "R12" -> 12 for kind 'R'; 0 for any other name.
int shotNumber(const QString& name, QChar kind) {
    // The length test already turns away names like "RINGE"; what is left has one or two
    // characters after the kind, and these must be digits.
    const qsizetype len = name.size();
    if (len < 2 || len > 3 || name.at(0).toUpper() != kind) return 0;
    int n = 0;
    for (qsizetype i = 1; i < len; ++i) {
        const QChar c = name.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    // A leading zero is refused, so "R05" does not compete with "R5" for the same slot, and "R0"
    // is no shot.
    if (name.at(1) == QLatin1Char('0')) return 0;
    return n <= 60 ? n : 0;
}

// A ring value as a whole ring for the counts (10.9 is a 10).
inline int wholeRing(double ring) { return static_cast<int>(std::trunc(ring)); }

// Turns a sum such as 100.30000000000001 into 100.3, so that sums can be compared exactly.
inline double oneDecimal(double v) { return std::round(v * 10.0) / 10.0; }

// n must lie between 1 and 6; it is not checked before the array access.
const QString& summeName(int n) {
    static const QString names[] = {QStringLiteral("SUMME1"), QStringLiteral("SUMME2"), QStringLiteral("SUMME3"),
                                    QStringLiteral("SUMME4"), QStringLiteral("SUMME5"), QStringLiteral("SUMME6")};
    return names[n - 1];
}

} // namespace

SchussFelder::SchussFelder(data::Dataset& dataset) : ds(dataset) {
    // The fields of a dataset are found once per field list: result rules
    // take them for every row.
    struct Known {
        // The value of fieldsVersion() when the pointers were collected. Another value means the
        // field list has changed and the pointers must not be used any more.
        quint64 version = 0;
        std::array<data::Field*, 61> r{}, x{}, y{}, t{};
    };
    // One cache per thread, so no lock is needed.
    thread_local QHash<const data::Dataset*, Known> known;
    const auto hit = known.constFind(&ds);
    if (hit != known.constEnd() && hit->version == ds.fieldsVersion()) {
        r = hit->r;
        x = hit->x;
        y = hit->y;
        t = hit->t;
        return;
    }
    find();
    // Dropping the whole cache does not disturb existing SchussFelder objects: they hold copies of
    // the arrays, and a dataset that lost its entry is simply searched again.
    if (known.size() > 256) known.clear(); // datasets come and go
    known.insert(&ds, Known{ds.fieldsVersion(), r, x, y, t});
}

void SchussFelder::find() {
    for (int i = 0, count = ds.FieldCount(); i < count; ++i) {
        data::Field& f = ds.Fields(i);
        const QString& name = f.FieldName();
        if (name.isEmpty()) continue;
        std::array<data::Field*, 61>* slot = nullptr;
        QChar kind = name.at(0).toUpper();
        switch (kind.unicode()) {
        case 'R': slot = &r; break;
        case 'X': slot = &x; break;
        case 'Y': slot = &y; break;
        case 'T': slot = &t; break;
        default: continue;
        }
        // The first field found for a number keeps the slot; a later one that differs only in case
        // is ignored. Slot 0 stays unused, so shot n sits at index n.
        if (const int n = shotNumber(name, kind); n > 0 && !(*slot)[size_t(n)]) (*slot)[size_t(n)] = &f;
    }
}

// Gives the field or raises, so callers need no null check. Any kind other than R, X or Y is
// looked up among the T fields.
data::Field& SchussFelder::need(char kind, int n) const {
    const std::array<data::Field*, 61>* slot = kind == 'R' ? &r : kind == 'X' ? &x : kind == 'Y' ? &y : &t;
    if (n >= 1 && n <= 60)
        if (data::Field* f = (*slot)[size_t(n)]) return *f;
    return ds.FieldByName(QLatin1Char(kind) + QString::number(n)); // raises field-not-found
}

double GetMaxRingWert(bool zehntel) { return zehntel ? 10.9 : 10.0; }

// The limit of a series of ten shots, 10 x 10.9 = 109; the second argument has no influence.
double GetMaxSerienSumme(bool zehntel, int) { return zehntel ? 109.0 : 100.0; }

// Reads the current row of TUnterbewerb, so that table must stand on the right record. Ten shots
// per series with ZEHNTEL "J" give 109.
double GetMaxFestSerien() {
    data::Dataset& u = DM1->TUnterbewerb;
    return u.FieldByName("SCHUSS_PRO_SERIE").AsInteger() *
           GetMaxRingWert(u.FieldByName("ZEHNTEL").AsString() == QLatin1String("J"));
}

// Example with 10 shots in whole rings (max 100), sum 90 and zuschlag 20: N adds 20 percent of the
// missing 10 rings and gives 92; G gives 108 and F gives 110, both cut to 100. An empty typ counts
// as N. A sum of 0 stays 0, so F does not hand rings to someone without a result.
double Calc_Zuschlag(double summe, int zuschlag, const QString& typ, int schuss, bool zehntel,
                     bool einzelwertung, bool mannschaftswertung, const QString& art) {
    const double max = GetMaxRingWert(zehntel) * schuss;
    const QChar kind = typ.isEmpty() ? QLatin1Char('N') : typ.at(0);
    double result = summe;
    const bool applies = (art == QLatin1String("E") && einzelwertung) || (art == QLatin1String("M") && mannschaftswertung);
    if (applies && zuschlag != 0 && summe != 0) {
        if (kind == QLatin1Char('F'))
            result = summe + zuschlag;
        else if (kind == QLatin1Char('G'))
            result = summe * (zuschlag + 100) / 100.0;
        else if (kind == QLatin1Char('N'))
            result = summe + zuschlag / 100.0 * (max - summe);
    }
    // The cap also holds when no zuschlag was applied.
    if (result > max) result = max;
    // std::nearbyint rounds an exact half to the even neighbour (default rounding mode).
    return std::nearbyint(result * 10.0) / 10.0;
}

// The input counts from 0 and the output runs downwards: anz[0] holds the tens, anz[9] the ones. A
// 10.9 goes to anz[0]; misses are not counted.
void Calc_Anzahl(const double* ringe, int schuss, int (&anz)[10]) {
    for (int& a : anz) a = 0;
    for (int n = 0; n < schuss; ++n) {
        const int ring = wholeRing(ringe[n]);
        if (ring >= 1 && ring <= 10) ++anz[10 - ring];
    }
}

void Calc_Anzahl(data::Dataset& ds, int schuss, int& anz10, int& anz9, int& anz8, int& anz7, int& anz6,
                 int& anz5, int& anz4, int& anz3, int& anz2, int& anz1) {
    const SchussFelder felder(ds);
    // 60 is only the room kept on the stack, not a limit. A negative schuss gives an empty array
    // and, since no loop runs, ten zero counts.
    QVarLengthArray<double, 60> ringe(std::max(schuss, 0));
    for (int n = 1; n <= schuss; ++n) ringe[n - 1] = felder.need('R', n).AsFloat();
    int anz[10];
    Calc_Anzahl(ringe.data(), schuss, anz);
    int* counts[10] = {&anz10, &anz9, &anz8, &anz7, &anz6, &anz5, &anz4, &anz3, &anz2, &anz1};
    for (int i = 0; i < 10; ++i) *counts[i] = anz[i];
}

// Returns the shot number, or 0 when no shot qualifies. The comparison is strict, so of two equal
// teiler the earlier shot wins. The range is cut to 1 to 10000 before the buffer is read.
int GetBesterSchuss(int von, int bis, const SchussArray& buffer) {
    int best = 0;
    double bestTeiler = KeinTeiler;
    von = std::max(von, 1);
    bis = std::min(bis, 10000);
    for (int n = von; n <= bis; ++n) {
        const schuss& s = buffer[n];
        if (s.x == 0 || s.y == 0) continue;
        if (s.teiler < bestTeiler) {
            bestTeiler = s.teiler;
            best = n;
        }
    }
    return best;
}

// Series 2 covers shots 11 to 20. The sum is not rounded, so it may carry binary noise that
// SortBesteSerie removes from its own sums.
double GetSerienSumme(int serienNr, data::Dataset& ds) {
    const SchussFelder felder(ds);
    double sum = 0;
    for (int n = 10 * serienNr - 9; n <= 10 * serienNr; ++n) sum += felder.need('R', n).AsFloat();
    return sum;
}

// Fills slots 1 to schuss with the value the minimum searches start from; slot 0 and those beyond
// schuss are left as they are.
void InitTeilerArray(TeilerArray& list, int schuss) {
    std::fill(list.begin() + 1, list.begin() + 1 + std::clamp(schuss, 0, 60), KeinTeiler);
}

void SortTeilerArray(TeilerArray& list, int schuss) {
    std::sort(list.begin() + 1, list.begin() + 1 + std::clamp(schuss, 0, 60));
}

// Sorts the caller's list in place, so the link between slot and shot is lost. Slot 2 is read even
// when schuss is 1 and must therefore have been filled before.
void GetBesteTeiler(TeilerArray& list, double& teiler1, double& teiler2, int schuss) {
    SortTeilerArray(list, schuss);
    teiler1 = list[1];
    teiler2 = list[2];
}

namespace {

// One series of ten shots with its ranking figures. The field values are kept as variants, so they
// go back as they were read and not as converted numbers.
struct Serie {
    double summe = 0;
    int anzIz = 0;
    int anz[11] = {}; // anz[10] tens ... anz[1] ones
    QVariant r[10], x[10], y[10], t[10];
};

// Best first: sum, inner tens, tens, nines ... ones, all descending.
bool besser(const Serie& a, const Serie& b) {
    // Comparing doubles exactly works because the sums were rounded to one decimal beforehand.
    if (a.summe != b.summe) return a.summe > b.summe;
    if (a.anzIz != b.anzIz) return a.anzIz > b.anzIz;
    for (int ring = 10; ring >= 1; --ring)
        if (a.anz[ring] != b.anz[ring]) return a.anz[ring] > b.anz[ring];
    // Equal series must yield false here, as the sort requires a strict order.
    return false;
}

} // namespace

// Ranks the six series of a 60-shot row and moves their shots along with them. All 60 shots are
// read before the first is written, since the target fields are also the source.
void SortBesteSerie(data::Dataset& ds, double izGrenze, int, bool zehntel) {
    const SchussFelder felder(ds);
    std::array<Serie, 6> serien;
    for (int k = 0; k < 6; ++k) {
        Serie& s = serien[size_t(k)];
        double summe = 0;
        for (int j = 0; j < 10; ++j) {
            const int n = 10 * k + j + 1;
            data::Field& rf = felder.need('R', n);
            s.r[j] = rf.Value();
            s.x[j] = felder.need('X', n).Value();
            s.y[j] = felder.need('Y', n).Value();
            s.t[j] = felder.need('T', n).Value();
            const double ring = rf.AsFloat();
            const int whole = wholeRing(ring);
            // Without tenths a 10.9 adds 10 to the sum.
            summe += zehntel ? ring : whole;
            if (whole >= 1 && whole <= 10) ++s.anz[whole];
            // The limit is compared with the full ring value even when the sum uses whole rings:
            // with a limit of 10.2 a 10.4 is an inner ten that adds only 10. A limit of 0 turns
            // the count off.
            if (izGrenze != 0 && ring >= izGrenze) ++s.anzIz;
        }
        // Rings carry one decimal at most: the rounding takes away the noise
        // of adding binary fractions, which would otherwise split equal sums.
        s.summe = oneDecimal(summe);
    }
    // Stable, so series equal in every criterion keep the order in which they were shot.
    std::stable_sort(serien.begin(), serien.end(), besser);
    for (int i = 0; i < 6; ++i) {
        const Serie& s = serien[size_t(i)];
        for (int j = 0; j < 10; ++j) {
            const int n = 10 * i + j + 1;
            felder.need('R', n).setValue(s.r[j]);
            felder.need('X', n).setValue(s.x[j]);
            felder.need('Y', n).setValue(s.y[j]);
            felder.need('T', n).setValue(s.t[j]);
        }
        ds.FieldByName(summeName(i + 1)).SetAsFloat(s.summe);
    }
    // After the sort the first four series are the best four.
    ds.FieldByName("SUMME40").SetAsFloat(serien[0].summe + serien[1].summe + serien[2].summe + serien[3].summe);
}

// Ranks the sums alone and leaves the shot fields untouched. Sums of 90, 95, 0, 92, 91 and 93
// become 95, 93, 92, 91, 90 and 0, with SUMME40 = 371.
void SortBesteSerieHandeingabe(data::Dataset& ds, int) {
    struct Summe {
        double key;
        QVariant value;
    };
    std::array<Summe, 6> summen;
    for (int k = 0; k < 6; ++k) {
        data::Field& f = ds.FieldByName(summeName(k + 1));
        summen[size_t(k)] = {f.AsFloat(), f.Value()};
    }
    std::stable_sort(summen.begin(), summen.end(), [](const Summe& a, const Summe& b) { return a.key > b.key; });
    double summe40 = 0;
    for (int i = 0; i < 6; ++i) {
        ds.FieldByName(summeName(i + 1)).setValue(summen[size_t(i)].value);
        if (i < 4) summe40 += summen[size_t(i)].key;
    }
    ds.FieldByName("SUMME40").SetAsFloat(summe40);
}

// Sorts upwards and then clears the highest runden - streicher results, so only the lowest ones
// remain. In a list ending at slot 60, with five rounds of 80, 85, 90, 92 and 95, zeros elsewhere
// and one streicher, slots 57 to 60 are cleared and 80 stays in slot 56. If runden does not exceed
// streicher, the list is only sorted.
void SortRundenArray(TeilerArray& list, int streicher, int runden) {
    std::sort(list.begin() + 1, list.end());
    if (runden > streicher) {
        const int keep = std::min(runden - streicher, 60);
        for (int k = 0; k < keep; ++k) list[size_t(60 - k)] = 0.0;
    }
}

// Recomputes the derived columns of one finale row from its ten shots, the ST values and SUMME60;
// without such a row nothing happens. With 590 in SUMME60, 101.5 in the final and 10.2 in the ST
// fields, TOTAL becomes 691.5 and SUMME_STECHEN_GESAMT 701.7.
void FinaleBerechnen(int bewerbId, int teilnehmerId) {
    data::Connection& conn = DM1->IBODatabase;
    const QVariantMap key{{"BEWERB_ID", bewerbId}, {"TEILNEHMER_ID", teilnehmerId}};
    auto q = data::Dataset::query(conn, "select * from finale where bewerb_id = :BEWERB_ID and teilnehmer_id = :TEILNEHMER_ID",
                                  key);
    q->Open();
    if (q->IsEmpty()) return;
    double finalSumme = 0, stechen = 0, schlecker = KeinTeiler;
    int anz[11] = {};
    const double qualifikation = q->FieldByName("SUMME60").AsFloat();
    const SchussFelder felder(*q);
    for (int i = 1; i <= 10; ++i) {
        const double ring = felder.need('R', i).AsFloat();
        const double teiler = felder.need('T', i).AsFloat();
        finalSumme += ring;
        stechen += q->FieldByName(QStringLiteral("ST%1").arg(i)).AsFloat();
        // A teiler of 0 is passed over, as it would otherwise win as the smallest. If none is
        // above 0, KeinTeiler itself is stored.
        if (teiler > 0 && teiler < schlecker) schlecker = teiler;
        const int whole = wholeRing(ring);
        if (whole >= 1 && whole <= 10) ++anz[whole];
    }
    q->Close();
    // Starts from the key because the update's where clause needs the same two parameters.
    QVariantMap p = key;
    for (int ring = 1; ring <= 10; ++ring) p.insert(QStringLiteral("ANZ%1").arg(ring), anz[ring]);
    p.insert("SUMME_STECHEN", stechen);
    p.insert("FINAL_SUMME", finalSumme);
    // Divides by ten in any case, also when fewer shots have a value.
    p.insert("SCHNITT", finalSumme / 10.0);
    p.insert("SCHLECKER", schlecker);
    p.insert("SUMME_STECHEN_GESAMT", finalSumme + qualifikation + stechen);
    p.insert("TOTAL", finalSumme + qualifikation);
    conn.execute("update finale set anz10 = :ANZ10, anz9 = :ANZ9, anz8 = :ANZ8, anz7 = :ANZ7, anz6 = :ANZ6, "
                 "anz5 = :ANZ5, anz4 = :ANZ4, anz3 = :ANZ3, anz2 = :ANZ2, anz1 = :ANZ1, "
                 "summe_stechen = :SUMME_STECHEN, final_summe = :FINAL_SUMME, schnitt = :SCHNITT, "
                 "schlecker = :SCHLECKER, summe_stechen_gesamt = :SUMME_STECHEN_GESAMT, total = :TOTAL "
                 "where bewerb_id = :BEWERB_ID and teilnehmer_id = :TEILNEHMER_ID",
                 p);
}

bool IsFinale2013() { return DM1->TBewerb.FieldByName("FINALE2013").AsBoolean(); }

// Deletes final rows whose participant is gone from the competition or no longer has FINALE set to
// "T", in both final tables.
void CleanUpFinale(int bewerbId) {
    data::Connection& conn = DM1->IBODatabase;
    const QVariantMap p{{"BEWERB_ID", bewerbId}, {"FINALE", QStringLiteral("T")}};
    // Each final row looks its participant up by key.
    for (const char* table : {"finale", "finale2013"})
        conn.execute(QStringLiteral("delete from %1 f where f.bewerb_id = :BEWERB_ID and not exists "
                                    "(select 1 from teilnehmer t where t.bewerb_id = f.bewerb_id "
                                    "and t.teilnehmer_id = f.teilnehmer_id and t.finale = :FINALE)")
                         .arg(QLatin1String(table)),
                     p);
}

namespace {

// A number as the format "%<width>.<decimals>f" writes it, with the locale's decimal separator.
QString fixedNumber(double v, int width, int decimals) {
    // QString::number writes a point whatever the locale, hence the replacement. The width is a
    // minimum: 10.9 with width 2 keeps all its four characters.
    QString text = QString::number(v, 'f', decimals);
    text.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return text.rightJustified(width);
}

// Creates the file anew; false (and nothing written) when it cannot be created.
bool writeProtokollLines(const QString& fileName, const QStringList& lines) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    for (const QString& line : lines) {
        // The length is compared in encoded bytes, not in characters. The line end is written out
        // because the file is not opened in text mode.
        const QByteArray bytes = cp1252::encode(QString(line + QLatin1String("\r\n")));
        if (file.write(bytes) != bytes.size())
            throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                         .arg(fileName, file.errorString())
                                         .toStdString());
    }
    // Writes are buffered, so a full disk may show only here; without this check the error would
    // be lost when the file closes.
    if (!file.flush())
        throw std::runtime_error(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2")
                                     .arg(fileName, file.errorString())
                                     .toStdString());
    return true;
}

} // namespace

// Shot 7 may read "Schuss:   7, Ring: 10.4, x:  1.25, y: -0.50 Teiler: 33.6" where the locale uses
// a decimal point.
QString ProtokollZeile(int n, const schuss& s) {
    return QStringLiteral("Schuss: %1, Ring: %2, x: %3, y: %4 Teiler: %5")
        .arg(QString::number(n).rightJustified(3), fixedNumber(s.ring, 2, 1), fixedNumber(s.x, 5, 2),
             fixedNumber(s.y, 5, 2), fixedNumber(s.teiler, 4, 1));
}

// A count of 0 or less still creates the file, or empties an existing one.
void WriteProtokoll(const QString& fileName, int count, const SchussArray& buffer) {
    QStringList lines;
    for (int n = 1; n <= qMin(count, 10000); ++n) lines.append(ProtokollZeile(n, buffer[n]));
    writeProtokollLines(fileName, lines);
}

void WriteProtokollLines(const QString& fileName, const QStringList& lines) {
    writeProtokollLines(fileName, lines);
}

// Replaces the whole file with this one line; it does not append.
void WriteProtokollString(const QString& fileName, const QString& line) {
    writeProtokollLines(fileName, {line});
}
