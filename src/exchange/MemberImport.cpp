#include "exchange/MemberImport.h"

#include "core/datamodule/dm.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Dates.h"
#include "data/Error.h"
#include "data/Query.h"
#include "data/Schema.h"
#include "data/SqlText.h"
#include "data/StationWrite.h"
#include "exchange/MemberList.h"
#include "exchange/MemberWriter.h"
#include "exchange/TorlindImport.h"
#include "platform/Clock.h"

#include <QFile>

#include <array>
#include <optional>

#include <stdexcept>

namespace {

// What the import reads of a Torlind member database.
const QList<QPair<QString, QStringList>> kMemberTables{
    {"EREIGNIS", {"BEZEICHNUNG", "DATUM_VON", "DATUM_BIS", "SATZNUMMER"}},
    {"MITGLIED",
     {"MITGLIEDS_NR", "ZUNAME",       "VORNAME", "GEB_DATUM",  "ANREDE_NR", "TITEL",     "STRASSE",
      "ORTE_NR",      "FUNKTIONS_NR", "STATUS",  "TEL_PRIVAT", "TEL_FIRMA", "ERF_DATUM", "AEN_DATUM",
      "VEREINS_NR",   "BANK",         "BLZ",     "KTO_NR",     "ABBUCHER",  "ID_NUMMER", "EMAIL"}},
    {"VEREIN", {"VEREINS_NR", "BEZEICHNUNG"}},
    {"ORTE", {"ORTE_NR", "PLZ", "NATION", "BEZEICHNUNG"}},
    {"ANREDE", {"ANREDE_NR", "TEXT"}},
    {"FUNKTION", {"FUNKTIONS_NR", "BEZEICHNUNG"}},
    {"MITEREIG", {"MITGLIEDS_NR", "EREIGNIS_NR"}},
};

// The stored columns the rules look at, for a select list.
QString storedColumnList() {
    QStringList names;
    for (MemberColumn c : memberlist::kStoredColumns)
        names << memberColumnName(c).toLower();
    return names.join(QStringLiteral(", "));
}

// Names are compared as wide texts: one longer than its column then
// matches no member instead of failing the statement; birth dates as
// data::matchDate compares them. No ORDER BY: the engine would walk the
// key's index for it instead of the names' index.
QString exactMatchSql() {
    return "select schuetzen_id, " + storedColumnList() +
           " from schuetzen where zuname = cast(:Z as varchar(255)) and vorname = cast(:V as varchar(255)) and " +
           data::matchDateSql(QStringLiteral("geb_datum")) + " = :D";
}

// The member with exactly these names and birth date: its id (0: none)
// and the stored values the rules look at.
int exactMatch(data::Query& q, const QString& zuname, const QString& vorname, const QDate& geb,
               MemberValues& stored) {
    q.bind("Z", zuname).bind("V", vorname).bind("D", data::matchDate(geb));
    q.exec();
    // Twins: the smallest id.
    int id = 0;
    while (q.next()) {
        if (id != 0 && q.value(0).toInt() > id) continue;
        id = q.value(0).toInt();
        int i = 1;
        for (MemberColumn c : memberlist::kStoredColumns)
            stored.set(c, q.value(i++));
    }
    q.close();
    return id;
}

// The register's members by names and birth date for the list import: read
// once, then kept up to date with what the import writes, so that a line asks
// the database nothing to find its member. Compares as the match query does:
// exact names, trailing blanks not counting, birth dates by data::matchDate;
// twins: the smallest id. The same read gives the largest key and number
// the writer counts new members on from.
class MemberIndex {
public:
    static constexpr int kStored = int(std::size(memberlist::kStoredColumns));
    using Stored = std::array<QVariant, kStored>;

    explicit MemberIndex(data::Connection& c) : find_(c, exactMatchSql()) {
        data::Query q(c, "select schuetzen_id, zuname, vorname, cast(geb_datum as date), schuetzen_nummer, " +
                             storedColumnList() + " from schuetzen");
        q.exec();
        while (q.next()) {
            Stored stored;
            for (int i = 0; i < kStored; ++i)
                stored[size_t(i)] = q.value(kFirstStored + i);
            const int id = q.value(0).toInt();
            largest(largestId_, q.value(0));
            largest(largestNummer_, q.value(4));
            add(id, q.value(1).toString(), q.value(2).toString(), q.value(3).toDate(), std::move(stored));
        }
    }

    // As max() of the column gives them, 0 for none (a member without a number counts for none).
    int largestId() const { return largestId_.value_or(0); }
    int largestNummer() const { return largestNummer_.value_or(0); }

    // The member's id (0: none) and his stored values.
    int find(const QString& zuname, const QString& vorname, const QDate& geb, MemberValues& stored) {
        // Too long for the query's comparison: let it refuse the line as before.
        if (zuname.size() > 255 || vorname.size() > 255)
            return exactMatch(find_, zuname, vorname, geb, stored);
        const auto it = byKey_.constFind(Key{padless(zuname), padless(vorname), data::matchDate(geb)});
        if (it == byKey_.constEnd()) return 0;
        const Stored& values = stored_[*it];
        for (int i = 0; i < kStored; ++i)
            stored.set(memberlist::kStoredColumns[i], values[size_t(i)]);
        return *it;
    }

    // A member the import added, by his names as stored.
    void inserted(int id, const QString& zuname, const QString& vorname, const QDate& geb,
                  const MemberValues& values) {
        Stored stored;
        for (int i = 0; i < kStored; ++i)
            stored[size_t(i)] = values.value(memberlist::kStoredColumns[i]);
        add(id, zuname, vorname, geb, std::move(stored));
    }

    void updated(int id, const MemberValues& values) {
        Stored& stored = stored_[id];
        for (int i = 0; i < kStored; ++i)
            if (values.has(memberlist::kStoredColumns[i]))
                stored[size_t(i)] = values.value(memberlist::kStoredColumns[i]);
    }

private:
    struct Key {
        QString zuname, vorname;
        QDate geb;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& k, size_t seed) { return qHashMulti(seed, k.zuname, k.vorname, k.geb); }

    static void largest(std::optional<int>& largest, const QVariant& v) {
        if (!v.isNull()) largest = largest ? qMax(*largest, v.toInt()) : v.toInt();
    }

    static QString padless(const QString& s) {
        qsizetype n = s.size();
        while (n > 0 && s.at(n - 1) == u' ')
            --n;
        return n == s.size() ? s : s.left(n);
    }

    void add(int id, const QString& zuname, const QString& vorname, const QDate& geb, Stored stored) {
        stored_.insert(id, std::move(stored));
        int& twin = byKey_[Key{padless(zuname), padless(vorname), data::matchDate(geb)}];
        if (twin == 0 || id < twin) twin = id;
    }

    // The columns of the register's read after id, names, birth date and number.
    static constexpr int kFirstStored = 5;
    data::Query find_;
    QHash<Key, int> byKey_;
    QHash<int, Stored> stored_;
    std::optional<int> largestId_, largestNummer_;
};

// What a master-data import tells the stations that wait for it meanwhile.
LockPurpose importing() {
    return {QStringLiteral("importiert gerade Stammdaten"),
            QStringLiteral("Die Stammdaten wurden nicht importiert; es wurde nichts geändert.")};
}

QString cut(const QString& text, int size) {
    return size > 0 ? data::cutToCharacters(text, size) : text;
}

} // namespace

TMemberImport::TMemberImport(TDM1& dm, Callbacks callbacks) : dm_(dm), ui_(std::move(callbacks)) {}

void TMemberImport::Status(const QString& text) const {
    if (ui_.status) ui_.status(text);
}

void TMemberImport::CSV_Import(const QString& fileName) {
    using namespace memberlist;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(fileName).toStdString());
    const QStringList lines = Lines(DecodeText(f.readAll()));
    f.close();
    if (ui_.progressMaximum) ui_.progressMaximum(int(lines.size()));
    Status("Importiere " + fileName.toUpper() + " ...");
    Status("Analysiere Kopfzeile ...");
    const Header header(lines.isEmpty() ? QString() : lines.first());
    // Another kind of file would import nothing and still report success.
    if (!header.hasNameColumn()) {
        const QString refusal = QStringLiteral("Die Kopfzeile enthält keine Namensspalte!");
        Status("Fehler: " + refusal);
        throw std::runtime_error(refusal.toStdString());
    }
    // The register is read once another station's import is done.
    TMemberWriter members(dm_, importing());
    MemberIndex index(dm_.IBODatabase);
    members.StartAfter(index.largestId(), index.largestNummer());
    const QDateTime now = platform::now();
    const QDateTime noDate(QDate(1899, 12, 30), QTime(0, 0));
    // Salutations, places and clubs by name, each asked of the data module
    // once (which adds what is missing).
    QHash<QString, int> anreden, vereine;
    QHash<QStringList, int> orte;
    auto cached = [](auto& cache, const auto& key, auto get) {
        if (const auto it = cache.constFind(key); it != cache.constEnd()) return *it;
        const int id = get();
        cache.insert(key, id);
        return id;
    };
    bool savepoint = false; // the line that failed ran behind one
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (ui_.progressStep) ui_.progressStep();
        bool named = false; // the status names the line
        try {
            const Line line(header, SplitLine(lines[i]));
            Entry e = ReadNames(line);
            if (e.zuname.isEmpty() && e.vorname.isEmpty()) continue;
            if (ui_.status) Status("Importiere " + e.zuname + " " + e.vorname + " ...");
            named = true;
            ReadBirthDate(line, e);
            if (e.gebDatum.isNull()) e.gebDatum = noDate;
            MemberValues stored;
            const int id = index.find(e.zuname, e.vorname, e.gebDatum.date(), stored);
            ReadColumns(line, stored, id == 0, now, e);
            MemberValues& m = e.columns;
            // A name not seen before may add a salutation, place or club:
            // then the line runs behind a savepoint, so that a failing write
            // of the member takes that row with it. Otherwise the line writes
            // one row by one statement, which fails as a whole.
            const QStringList placeKey =
                e.place ? QStringList{e.place->nation, e.place->plz, e.place->ort} : QStringList();
            const bool mayAdd = (e.anrede && !anreden.contains(*e.anrede)) ||
                                (e.place && !orte.contains(placeKey)) ||
                                (e.verein && !vereine.contains(*e.verein));
            int added = 0;
            auto write = [&] {
                if (e.anrede)
                    m.set(MemberColumn::ANREDE_ID,
                          cached(anreden, *e.anrede, [&] { return dm_.GetAnrede_IDFromName(*e.anrede); }));
                if (e.place) {
                    const Place& p = *e.place;
                    m.set(MemberColumn::ORTE_ID,
                          cached(orte, placeKey, [&] { return dm_.GetOrte_IDFromName(p.nation, p.plz, p.ort); }));
                }
                if (e.verein)
                    m.set(MemberColumn::VEREIN_ID,
                          cached(vereine, *e.verein, [&] { return dm_.GetVerein_IDFromName(*e.verein); }));
                if (id != 0) {
                    MemberValues name;
                    name.set(MemberColumn::ZUNAME, e.zuname);
                    name.set(MemberColumn::VORNAME, e.vorname);
                    name.set(MemberColumn::GEB_DATUM, e.gebDatum);
                    members.Update(id, m, name);
                } else {
                    m.set(MemberColumn::ZUNAME, e.zuname);
                    m.set(MemberColumn::VORNAME, e.vorname);
                    m.set(MemberColumn::GEB_DATUM, e.gebDatum);
                    added = members.Insert(m);
                }
            };
            if (mayAdd) {
                savepoint = true;
                dm_.RunInTransaction(write);
                savepoint = false;
            } else {
                write();
            }
            if (id != 0) {
                index.updated(id, m);
            } else {
                MemberValues names;
                names.set(MemberColumn::ZUNAME, e.zuname);
                names.set(MemberColumn::VORNAME, e.vorname);
                members.Prepare(names); // as stored
                index.inserted(added, names.value(MemberColumn::ZUNAME).toString(),
                               names.value(MemberColumn::VORNAME).toString(), e.gebDatum.date(), m);
            }
        } catch (const std::exception& ex) {
            // A line refused before its names are known is named by its number.
            if (!named) Status(QStringLiteral("Importiere Zeile %1 ...").arg(i + 1));
            Status("Fehler: " + data::errorText(ex));
            if (savepoint) {
                // A place or club made for the dropped line went with it.
                for (data::Dataset* d : {&dm_.TOrte, &dm_.TVereine})
                    if (d->Active() && d->State() == data::DatasetState::Browse) d->Refresh();
                anreden.clear();
                orte.clear();
                vereine.clear();
                savepoint = false;
            }
        }
    }
    members.Finish();
}

void TMemberImport::TorlindCS(const QString& fileName) {
    Status("Importiere Mitglieder ...");
    data::Connection file;
    const QString refusal = TTorlindImport::OpenFile(file, fileName, kMemberTables);
    if (!refusal.isEmpty()) {
        Status(refusal);
        throw std::runtime_error(refusal.toStdString());
    }
    // Events and members are looked up once another station's import is done.
    TMemberWriter members(dm_, importing());
    data::Connection& c = dm_.IBODatabase;
    const int eventSize = c.schema().table("EREIGNIS").column("BEZEICHNUNG")->size;
    if (!dm_.TKonvert_Mitglied.Active()) dm_.TKonvert_Mitglied.Open();

    // Events by name and dates.
    Status("Importiere Ereignis ...");
    // The file's dates are read to the millisecond, a stored one may be finer.
    const QString sameDates = data::sql::holdsReadValue("datum_von", data::FieldType::DateTime, "V", true) +
                              " and " +
                              data::sql::holdsReadValue("datum_bis", data::FieldType::DateTime, "I", true);
    data::Query localEvent(c, "select first 1 ereignis_id from ereignis where bezeichnung = cast(:B as "
                              "varchar(255)) and " +
                                  sameDates + " order by ereignis_id");
    auto findEvent = [&](const QVariant& name, const QVariant& von, const QVariant& bis) {
        localEvent.bind("B", cut(name.toString(), eventSize)).bind("V", von).bind("I", bis);
        localEvent.exec();
        const int id = localEvent.next() ? localEvent.value(0).toInt() : 0;
        localEvent.close();
        return id;
    };
    {
        data::Query events(file,
                           "SELECT BEZEICHNUNG, DATUM_VON, DATUM_BIS FROM EREIGNIS ORDER BY BEZEICHNUNG");
        events.exec();
        data::Dataset& e = dm_.TEreignis;
        if (!e.Active()) e.Open();
        while (events.next()) {
            if (ui_.idle) ui_.idle();
            if (findEvent(events.value(0), events.value(1), events.value(2)) != 0) continue;
            e.Append();
            try {
                e.FieldByName("BEZEICHNUNG").setValue(events.value(0));
                e.FieldByName("DATUM_VON").setValue(events.value(1));
                e.FieldByName("DATUM_BIS").setValue(events.value(2));
                e.Post();
            } catch (...) {
                if (e.State() != data::DatasetState::Browse) e.Cancel();
                throw;
            }
        }
    }

    // The members, read whole first.
    QList<QVariantMap> rows;
    {
        data::Query q(file,
                      "SELECT m.MITGLIEDS_NR, m.ZUNAME, m.VORNAME, m.GEB_DATUM, m.ANREDE_NR, m.TITEL, "
                      "m.STRASSE, m.STATUS, m.TEL_PRIVAT, m.TEL_FIRMA, m.ERF_DATUM, m.AEN_DATUM, m.BANK, "
                      "m.BLZ, m.KTO_NR, m.ABBUCHER, m.ID_NUMMER, m.EMAIL, v.BEZEICHNUNG AS VEREIN, o.PLZ, "
                      "o.NATION, o.BEZEICHNUNG AS ORT, a.TEXT AS ANREDE, f.BEZEICHNUNG AS FUNKTION FROM "
                      "MITGLIED m LEFT JOIN VEREIN v ON v.VEREINS_NR = m.VEREINS_NR LEFT JOIN ORTE o ON "
                      "o.ORTE_NR = m.ORTE_NR LEFT JOIN ANREDE a ON a.ANREDE_NR = m.ANREDE_NR LEFT JOIN "
                      "FUNKTION f ON f.FUNKTIONS_NR = m.FUNKTIONS_NR ORDER BY m.ZUNAME, m.VORNAME, "
                      "m.GEB_DATUM");
        q.exec();
        while (q.next()) {
            QVariantMap r;
            for (int i = 0; i < q.columnCount(); ++i)
                r.insert(q.columnName(i).toUpper(), q.value(i));
            rows << r;
        }
    }
    if (ui_.progressMaximum) ui_.progressMaximum(int(rows.size()));

    data::Query find(c, exactMatchSql());
    data::Query detail(file,
                       "SELECT DISTINCT e.BEZEICHNUNG, e.DATUM_VON, e.DATUM_BIS FROM MITEREIG me JOIN "
                       "EREIGNIS e ON e.SATZNUMMER = me.EREIGNIS_NR WHERE me.MITGLIEDS_NR = :M ORDER BY "
                       "e.BEZEICHNUNG");
    const QDateTime now = platform::now();
    // The register's "no birth date".
    const QDateTime noDate(QDate(100, 1, 1), QTime(0, 0));
    int k = 0;
    for (const QVariantMap& r : rows) {
        ++k;
        Status("Importiere Schützen ...");
        if (ui_.statusBar) ui_.statusBar(QStringLiteral("%1 / %2").arg(k).arg(rows.size()));
        if (ui_.progressStep) ui_.progressStep();
        const QString zuname = r.value("ZUNAME").toString(), vorname = r.value("VORNAME").toString();
        const QDateTime geb = r.value("GEB_DATUM").isNull() ? noDate : r.value("GEB_DATUM").toDateTime();
        MemberValues stored;
        int id = exactMatch(find, zuname, vorname, geb.date(), stored);
        const QVariant localAen = stored.value(MemberColumn::AEN_DATUM), torlindAen = r.value("AEN_DATUM");
        const bool keep = id != 0 && !localAen.isNull() && !torlindAen.isNull() &&
                          localAen.toDateTime() > torlindAen.toDateTime();
        if (!keep) {
            QVariantMap m;
            if (r.value("ANREDE_NR").toInt() > 0) m["ANREDE_ID"] = r.value("ANREDE_NR").toInt();
            m["TITEL"] = r.value("TITEL");
            m["STRASSE"] = r.value("STRASSE");
            const QString nation = r.value("NATION").toString(), plz = r.value("PLZ").toString(),
                          ort = r.value("ORT").toString();
            if (!nation.isEmpty() && !plz.isEmpty() && !ort.isEmpty())
                m["ORTE_ID"] = dm_.GetOrte_IDFromName(nation, plz, ort);
            bool numberOk = false;
            const int nummer = r.value("ID_NUMMER").toString().trimmed().toInt(&numberOk);
            if (numberOk && !members.HasNummer(nummer)) m["SCHUETZEN_NUMMER"] = nummer;
            const QString status = r.value("STATUS").toString();
            m["STATUS"] = status.isEmpty() ? QStringLiteral("F") : status;
            m["TEL_PRIVAT"] = r.value("TEL_PRIVAT");
            m["TEL_FIRMA"] = r.value("TEL_FIRMA");
            // The file's dates are the import's result; now only where none is known.
            for (const char* d : {"ERF_DATUM", "AEN_DATUM"}) {
                const QVariant v = r.value(QLatin1String(d));
                if (!v.isNull())
                    m[QLatin1String(d)] = v;
                else if (id == 0 || stored.value(*memberColumnNamed(QLatin1String(d))).isNull())
                    m[QLatin1String(d)] = now;
            }
            m["VEREIN_ID"] = dm_.GetVerein_IDFromName(r.value("VEREIN").toString());
            for (const char* col : {"BANK", "BLZ", "KTO_NR", "ABBUCHER", "EMAIL"})
                m[QLatin1String(col)] = r.value(QLatin1String(col));
            if (id != 0) {
                members.Update(id, m, {{"ZUNAME", zuname}, {"VORNAME", vorname}, {"GEB_DATUM", geb}});
            } else {
                m["ZUNAME"] = zuname;
                m["VORNAME"] = vorname;
                m["GEB_DATUM"] = geb;
                id = members.Insert(m);
            }
        }

        // Torlind_IBDetail: the member's events.
        Status("Importiere Ereigniszuordnung ...");
        detail.bind("M", r.value("MITGLIEDS_NR"));
        detail.exec();
        QList<int> events;
        while (detail.next())
            if (const int e = findEvent(detail.value(0), detail.value(1), detail.value(2)); e != 0)
                events << e;
        detail.close();
        // A link another station stores meanwhile is there then; one it
        // deletes meanwhile is stored again.
        for (int e : events)
            data::StationWrite(c, QStringLiteral("SCHUETZEN_EREIGNIS"),
                               {QStringLiteral("SCHUETZEN_ID"), QStringLiteral("EREIGNIS_ID")},
                               (zuname + QLatin1Char(' ') + vorname).trimmed())
                .run([&] {
                    return c.execute("update or insert into schuetzen_ereignis (schuetzen_id, ereignis_id) "
                                     "values (:S, :E) matching (schuetzen_id, ereignis_id)",
                                     {{"S", id}, {"E", e}});
                });

        c.execute("insert into konvert_mitglied (mitglieds_nr, schuetzen_id) select :M, :S from rdb$database "
                  "where not exists (select 1 from konvert_mitglied where schuetzen_id = :S) and not exists "
                  "(select 1 from konvert_mitglied where mitglieds_nr = :M)",
                  {{"M", r.value("MITGLIEDS_NR")}, {"S", id}});
    }
    members.Finish();
    if (ui_.progressMaximum) ui_.progressMaximum(0);
    for (data::Dataset* d : {&dm_.TKonvert_Mitglied, &dm_.TSchuetzen_Ereignis})
        if (d->Active() && d->State() == data::DatasetState::Browse) d->Refresh();
    file.close();
}
