/*
 * Stores and ranks the shots of a final, which live in one FINALE row per finalist: R1 to R10 for
 * the regular shots, ST1 to ST10 for the shoot-off. Finalisten delivers a class's finalists in a
 * fixed order, and the read functions pair that order with the reader's buffer, post each shot and
 * have the row's sums recomputed. CalcRang then numbers the class from the stored sums, so it has
 * to come after them. Typed values take a separate path: they are checked first, then written
 * straight into the one column.
 */
#include "competitions/championship/final/Finale.h"

#include "core/datamodule/config.h"
#include "core/datamodule/dm.h"
#include "core/mainwindow/readers.h"
#include "platform/Messages.h"
#include "core/datamodule/global.h"
#include "core/datamodule/TranslateString.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/NumberFormat.h"
#include "data/Query.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <memory>

namespace {

// "ST" gives "f.ST1, f.ST2, ..., f.ST10", so the query using it must give the finale table the
// alias f.
QString schussSpalten(const char* kind) {
    QStringList cols;
    for (int n = 1; n <= 10; ++n) cols << QStringLiteral("f.%1%2").arg(QLatin1String(kind)).arg(n);
    return cols.join(QStringLiteral(", "));
}

} // namespace

QString FinaleTyp(int bewArtId) { return bewArtId == 1 ? QStringLiteral("M") : QStringLiteral("R"); }

// Only classes marked finale = 'T' are delivered. The dataset comes back open and belongs to the
// caller.
std::unique_ptr<data::Dataset> FinaleKlassen(TDM1& dm, int bewerbId) {
    auto q = data::Dataset::query(dm.IBODatabase,
                                  "select turnierklassen_id, klassen_bezeichnung, scheiben_type_id, band, "
                                  "seriengroesse from turnierklassen_v1 where bewerb_id = :BEWERB_ID and "
                                  "finale = 'T' order by turnierklassen_id",
                                  {{"BEWERB_ID", bewerbId}});
    q->Open();
    return q;
}

// The joins are inner ones: a participant lacking either a FINALE row or a row in the ranking
// table does not appear. The order, by qualification rank and then by id, decides which buffer
// shot a finalist gets in LeseFinalschuss and LeseStechschuss.
std::unique_ptr<data::Dataset> Finalisten(TDM1& dm, int bewerbId, int klassenId, const QString& typ, bool stechen) {
    // The qualification rank and total of the overall list printed last.
    const bool meister = typ == QLatin1String("M");
    // Type "M" takes its total from gesamt.summe60, any other type from rnddaten.gesamt. Both
    // leave the query as summe60, so callers need not tell them apart. The query's own gesamt adds
    // the final: 571 and 98.4 give 669.4, a missing part counting as 0.
    const QString vk = meister ? QStringLiteral("g.summe60") : QStringLiteral("g.gesamt");
    const QString sql =
        "select t.bewerb_id, t.teilnehmer_id, t.turnierklassen_id, t.zuname, t.vorname, "
        "t.verein_bezeichnung as verein, t.schuetzen_nr, g.rang, " + vk + " as summe60, " +
        schussSpalten("R") + ", " + schussSpalten("ST") +
        ", f.final_summe, f.rang_neu, coalesce(f.final_summe, 0) + coalesce(" + vk +
        ", 0) as gesamt, f.stechen, case when f.stechen = 'T' then 'J' else 'N' end as ist_stechen "
        "from teilnehmer_v1 t join finale f on f.bewerb_id = t.bewerb_id and f.teilnehmer_id = t.teilnehmer_id "
        "join " + (meister ? QStringLiteral("gesamt") : QStringLiteral("rnddaten")) +
        " g on g.bewerb_id = t.bewerb_id and g.teilnehmer_id = t.teilnehmer_id "
        "where t.bewerb_id = :BEWERB_ID and t.turnierklassen_id = :TURNIERKLASSEN_ID and t.finale = 'T' "
        "and f.finale = 'J'" + (stechen ? QStringLiteral(" and f.stechen = 'T'") : QString()) +
        " order by g.rang, t.teilnehmer_id";
    auto q = data::Dataset::query(dm.IBODatabase, sql,
                                  {{"BEWERB_ID", bewerbId}, {"TURNIERKLASSEN_ID", klassenId}});
    q->Open();
    return q;
}

// The name is pasted into SQL text, since a column cannot be a bound parameter; hence the pattern
// covers the whole name. R10 and st3 match, R0 and R11 do not.
bool FinalSchussSpalte(const QString& spalte, bool stechen) {
    static const QRegularExpression r(QStringLiteral("^R([1-9]|10)$"));
    static const QRegularExpression st(QStringLiteral("^ST([1-9]|10)$"));
    return (stechen ? st : r).match(spalte.toUpper()).hasMatch();
}

// Counts the finalists of the class with a value other than 0 in this shot column. NULL <> 0 is
// not true in SQL, so shots not yet read are left out.
int GeleseneSchuesse(TDM1& dm, int bewerbId, int klassenId, const QString& spalte) {
    const bool stechen = FinalSchussSpalte(spalte, true);
    if (!stechen && !FinalSchussSpalte(spalte, false)) return 0;
    try {
        return dm.IBODatabase
            .selectValue("select count(*) from finale where bewerb_id = :BEWERB_ID and "
                         "turnierklassen_id = :TURNIERKLASSEN_ID and " +
                             spalte.toLower() + " <> 0" + (stechen ? QStringLiteral(" and stechen = 'T'") : QString()),
                         {{"BEWERB_ID", bewerbId}, {"TURNIERKLASSEN_ID", klassenId}})
            .toInt();
    } catch (const std::exception&) {
        return 0;
    }
}

namespace {

// The data module's FINALE row of the finalist in edit (appended when missing).
data::Dataset& finaleInEdit(TDM1& dm, int bewerbId, int teilnehmerId) {
    data::Dataset& f = dm.TFinale;
    // LocateFinale searches this dataset, so it is opened first.
    if (!f.Active()) f.Open();
    if (dm.LocateFinale(bewerbId, teilnehmerId)) {
        f.Edit();
    } else {
        // A new row gets its two key fields here and stays unposted; the caller fills in the shot
        // and ends the edit with postOrCancel.
        f.Append();
        f.FieldByName(QStringLiteral("BEWERB_ID")).SetAsInteger(bewerbId);
        f.FieldByName(QStringLiteral("TEILNEHMER_ID")).SetAsInteger(teilnehmerId);
    }
    return f;
}

// TFinale is shared through the data module. Cancelling before the exception goes on keeps a
// refused row from staying in edit state for the next user of the dataset.
void postOrCancel(data::Dataset& f) {
    try {
        f.Post();
    } catch (...) {
        f.Cancel();
        throw;
    }
}

} // namespace

// The buffer counts from 1: the first finalist in the dataset gets buffer[1], the second
// buffer[2]. The dataset must therefore hold the finalists in the order in which their shots were
// read.
void LeseFinalschuss(TDM1& dm, data::Dataset& finalisten, int n, const SchussArray& buffer, bool vonMaschine,
                     const FinaleKlasse& klasse) {
    // The shot log takes the competition's name from the current TBewerb row, which must be the
    // competition of this final.
    const QString bewerb = dm.TBewerb.FieldByName(QStringLiteral("BEZEICHNUNG")).AsString();
    auto einSchuss = std::make_unique<SchussArray>();
    // The shots, their shot-log rows and the ranks are stored together: a
    // station that dies or fails half-way leaves none of the read.
    dm.RunInTransaction([&] {
        int k = 0;
        for (finalisten.First(); !finalisten.Eof(); finalisten.Next()) {
            const schuss& s = buffer[++k];
            const int bewerbId = finalisten.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
            const int teilnehmerId = finalisten.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
            data::Dataset& f = finaleInEdit(dm, bewerbId, teilnehmerId);
            // Ring and Teiler are stored with one decimal (9.82 becomes 9.8), the coordinates as
            // they were read.
            f.FieldByName(QStringLiteral("R%1").arg(n)).SetAsFloat(EineStelle(s.ring, "#0.0"));
            f.FieldByName(QStringLiteral("X%1").arg(n)).SetAsFloat(s.x);
            f.FieldByName(QStringLiteral("Y%1").arg(n)).SetAsFloat(s.y);
            f.FieldByName(QStringLiteral("T%1").arg(n)).SetAsFloat(EineStelle(s.teiler, "###0.0"));
            postOrCancel(f);
            // Gets only the two ids, not the row in edit, so the shot has to be posted before this
            // call.
            FinaleBerechnen(bewerbId, teilnehmerId);
            // Only shots from the machine are logged. Each goes into slot 1 of an array reused for
            // every finalist; the other slots are never written here.
            if (vonMaschine) {
                (*einSchuss)[1] = s;
                dm.WriteSchussLog(
                    bewerb, QString(), finalisten.FieldByName(QStringLiteral("SCHUETZEN_NR")).AsInteger(),
                    finalisten.FieldByName(QStringLiteral("ZUNAME")).AsString(),
                    finalisten.FieldByName(QStringLiteral("VORNAME")).AsString(), klasse.bezeichnung,
                    finalisten.FieldByName(QStringLiteral("VEREIN")).AsString(), klasse.scheibentypId,
                    klasse.band, *einSchuss, klasse.serienGroesse, true);
            }
        }
        // Ranking waits until the loop is done; earlier, finalists with this shot would be
        // compared with others still lacking it. An empty list has no row to take the class from.
        if (k > 0)
            CalcRang(dm, finalisten.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger(),
                     finalisten.FieldByName(QStringLiteral("TURNIERKLASSEN_ID")).AsInteger());
    });
}

// Stores the ring value only, without position, Teiler or shot log. It does not call CalcRang
// either, so new ranks are up to the caller.
void LeseStechschuss(TDM1& dm, data::Dataset& finalisten, int n, const SchussArray& buffer) {
    int k = 0;
    for (finalisten.First(); !finalisten.Eof(); finalisten.Next()) {
        const schuss& s = buffer[++k];
        const int bewerbId = finalisten.FieldByName(QStringLiteral("BEWERB_ID")).AsInteger();
        const int teilnehmerId = finalisten.FieldByName(QStringLiteral("TEILNEHMER_ID")).AsInteger();
        data::Dataset& f = finaleInEdit(dm, bewerbId, teilnehmerId);
        f.FieldByName(QStringLiteral("ST%1").arg(n)).SetAsFloat(EineStelle(s.ring, "#0.0"));
        postOrCancel(f);
        FinaleBerechnen(bewerbId, teilnehmerId);
    }
}

// Equal totals are split by the shoot-off sum, then by id, so no rank is shared. With totals 98.4,
// 98.4 and 97.0 and shoot-off sums 9.8 and 10.1 for the first two, the ranks are 2, 1 and 3.
// Missing sums sort last.
void CalcRang(TDM1& dm, int bewerbId, int klassenId) {
    QList<int> order;
    {
        // The ids are collected completely and the query is closed before the updates write to the
        // table it reads.
        data::Query q(dm.IBODatabase,
                      "select f.teilnehmer_id from finale f join teilnehmer t on t.bewerb_id = f.bewerb_id and "
                      "t.teilnehmer_id = f.teilnehmer_id where f.bewerb_id = :BEWERB_ID and "
                      "t.turnierklassen_id = :TURNIERKLASSEN_ID "
                      "order by f.total desc nulls last, f.summe_stechen desc nulls last, f.teilnehmer_id");
        q.bind("BEWERB_ID", bewerbId).bind("TURNIERKLASSEN_ID", klassenId);
        q.exec();
        while (q.next()) order << q.value(0).toInt();
    }
    int rang = 0;
    for (int teilnehmerId : order)
        dm.IBODatabase.executeForUser(
            "update finale set rang_neu = :RANG where bewerb_id = :BEWERB_ID and "
            "teilnehmer_id = :TEILNEHMER_ID",
            {{"RANG", ++rang}, {"BEWERB_ID", bewerbId}, {"TEILNEHMER_ID", teilnehmerId}});
}

// Finalisten selects the shoot-off by exactly this 'T'. The change is committed at once.
void SetStechen(TDM1& dm, int bewerbId, int teilnehmerId, bool on) {
    dm.IBODatabase.executeForUser(
        "update finale set stechen = :STECHEN where bewerb_id = :BEWERB_ID and "
        "teilnehmer_id = :TEILNEHMER_ID",
        {{"STECHEN", on ? "T" : "F"}, {"BEWERB_ID", bewerbId}, {"TEILNEHMER_ID", teilnehmerId}});
    dm.Commit();
}

// Reads the number in the program's default locale, so a German one expects "9,8". The limit tests
// the whole part: 10.9 passes, 11 does not. On failure value keeps what it held.
bool TypedRing(const QString& text, double& value) {
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok || v < 0 || std::trunc(v) > 10) return false;
    value = v;
    return true;
}

QString RingwertFehler() { return TranslateString(QString::fromUtf8("Der Ringwert muß zwischen 0 un 10,9 liegen!")); }

// Takes regular and shoot-off columns alike; any other name throws before it can reach the SQL
// text.
void SpeichereFinalwert(TDM1& dm, int bewerbId, int teilnehmerId, const QString& spalte, double value) {
    if (!FinalSchussSpalte(spalte, false) && !FinalSchussSpalte(spalte, true))
        throw std::invalid_argument("keine Schussspalte des Finales");
    dm.IBODatabase.executeForUser(
        "update finale set " + spalte.toLower() +
            " = :WERT where bewerb_id = :BEWERB_ID and teilnehmer_id = :TEILNEHMER_ID",
        {{"WERT", value}, {"BEWERB_ID", bewerbId}, {"TEILNEHMER_ID", teilnehmerId}});
    FinaleBerechnen(bewerbId, teilnehmerId);
}

// True means the caller may go on: either the column holds no shots yet, or the user agreed to
// replace them.
bool FinalschussUeberschreiben(TDM1& dm, int bewerbId, int klassenId, const QString& spalte) {
    if (GeleseneSchuesse(dm, bewerbId, klassenId, spalte) == 0) return true;
    return platform::askYesNo(
        TranslateString(QString::fromUtf8("Es wurden bereits Daten für diesen Schuss eingelesen\r\rMöchten Sie diese überschreiben?")));
}

double EineStelle(double value, const char* mask) {
    return data::formatNumberMask(value, QString::fromLatin1(mask), QLocale::c()).toDouble();
}

// The shared shot array is cleared first, so shots of an earlier read cannot pass for new ones.
// Without a configuration, type and return mode are 0.
bool FinaleReaderLesen(QWidget* owner, int shots) {
    InitSchussDaten(schuesse);
    const int typ = ZelvoConfig ? ZelvoConfig->GetTyp() : 0;
    const int rueckgabe = ZelvoConfig ? ZelvoConfig->GetRueckgabe() : 0;
    // The finals' readers are translated, unlike the result dialogs'.
    return RunReader(typ, owner, ReaderArgs(typ, shots, true, 1, rueckgabe), true);
}

// False covers cancelling, an empty text and an invalid number; only the last shows a message. The
// caller may use value only after true.
bool FinalwertEingeben(const QString& spalte, const QString& aktuell, double& value) {
    QString text = aktuell;
    if (!platform::inputText(TranslateString(QStringLiteral("Wert eingeben")),
                             TranslateString(QString::fromUtf8("Wert für")) + QLatin1Char(' ') + spalte +
                                 QLatin1Char(':'),
                             text))
        return false;
    if (text.trimmed().isEmpty()) return false;
    if (!TypedRing(text, value)) {
        platform::showError(RingwertFehler());
        return false;
    }
    return true;
}
