/*
 * Brings a Firebird database back to an older form of its keys, plants rows that share a key, and
 * checks what became of them. One of the makeBefore functions has to run first, because the
 * current unique keys would refuse the doubles. plant() then stores the rows and remembers them,
 * the row expected to stay for each key, the expected log lines and the indexes. Later
 * expectResolved() or expectUnchanged() compares the database with that memory, both sides written
 * as text by rowText(). AnotherProgram is separate: it keeps a helper process running until it is
 * stopped.
 */
#include "Doubles.h"
#include "TestSupport.h"

#include "data/Error.h"
#include "data/Query.h"
#include "data/Script.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace testsupport {
namespace {

// Values a user enters together, in the table's column order: empty (none
// for a required column), one value and another.
struct Group {
    QStringList columns;
    std::optional<QVariantList> empty;
    QVariantList one, other;
};

struct Table {
    QString name;
    QStringList key; // TEILNEHMER_ID among them; the others are 1
    QList<Group> groups;
    // Whose rows a database of the form before one entry per sub-competition
    // holds twice (its keys refuse the other tables' doubles): those whose
    // first group differs.
    bool twiceBeforeOneEntry = false;
};

const QVariant kNull;

// Rows refer to a table by its position here, and kPistolTeams and kFestivalTeams are such
// positions, so inserting or moving a table means adjusting them. In a table marked true the first
// group must be the class, team or date that tells two entries of one key apart, and its first
// column must allow adding a number, as expectResolved() does.
const QList<Table>& tables() {
    static const QList<Table> t = {
        {"FESTTEILNEHMERKLASSEN",
         {"BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"},
         {{{"FESTKLASSEN_ID"}, std::nullopt, {1}, {2}},
          {{"MANNSCHAFT"}, QVariantList{"F"}, {"T"}, {"M"}},
          {{"KOMBINIERT", "IST_KOMBINIERT"}, QVariantList{kNull, "F"}, {7, "T"}, {9, "T"}},
          {{"RANG"}, QVariantList{kNull}, {1}, {2}}},
         true},
        {"EHRENERGEBNIS",
         {"BEWERB_ID", "EHRENBEWERB_ID", "TEILNEHMER_ID"},
         {{{"RANG"}, QVariantList{kNull}, {1}, {2}}}},
        {"PISTOLENMANNSCHAFTTEILNEHMER",
         {"BEWERB_ID", "PISTOLENBEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"},
         {{{"MANNSCHAFT_ID"}, QVariantList{kNull}, {3}, {4}},
          {{"SCHEIBE_VON", "SCHEIBE_BIS"}, QVariantList{kNull, kNull}, {1, 2}, {5, 6}}}},
        {"PISTOLEN_TEILNEHMER_BEWERB",
         {"BEWERB_ID", "PISTOLENBEWERB_ID", "TEILNEHMER_ID"},
         {{{"PISTOLENKLASSEN_ID"}, std::nullopt, {1}, {2}}}},
        {"FESTMANNSCHAFTTEILNEHMER",
         {"BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID"},
         {{{"MANNSCHAFT_ID"}, std::nullopt, {3}, {4}}},
         true},
        {"FESTABZEICHENTEILNEHMER",
         {"BEWERB_ID", "UNTERBEWERB_ID", "TEILNEHMER_ID", "ABZEICHEN_ID"},
         {{{"DATUM"},
           std::nullopt,
           {QDateTime(QDate(2021, 5, 1), QTime(9, 30))},
           {QDateTime(QDate(2021, 5, 2), QTime(17, 5, 12, 300))}}},
         true},
    };
    return t;
}

QStringList valueColumns(const Table& t) {
    QStringList out;
    for (const Group& g : t.groups)
        out << g.columns;
    return out;
}

// What the earlier and the later row of a double hold of one group, and what
// the kept row must hold: a filled value over an empty one, of two different
// ones the later row's.
enum class State { Empty, One, Other };
struct Pair {
    State earlier, later, kept;
};
// The five ways two rows can relate: both empty, only the earlier filled, only the later filled,
// equal, different. An optional group goes through all five, a required one only through the last
// two, which have no Empty.
const Pair kPairs[] = {
    {State::Empty, State::Empty, State::Empty}, {State::One, State::Empty, State::One},
    {State::Empty, State::One, State::One},     {State::One, State::One, State::One},
    {State::One, State::Other, State::Other},
};

// Empty may only be asked of a group that has an empty value; plant() leaves its loop before
// calling this for a required group.
QVariantList valuesOf(const Group& g, State s) {
    return s == State::Empty ? *g.empty : s == State::One ? g.one : g.other;
}

// The result must match the log text character by character. Three places of milliseconds and a
// fixed 0 give the four places: 17:05:12.300 becomes '2021-05-02 17:05:12.3000'.
QString literal(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("NULL");
    // As the engine writes a timestamp as text (four places of the second).
    if (v.typeId() == QMetaType::QDateTime)
        return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz0")) +
               QLatin1Char('\'');
    if (v.typeId() == QMetaType::QString) return QLatin1Char('\'') + v.toString() + QLatin1Char('\'');
    return v.toString();
}

// Participants of the special cases, well above the numbers plant() counts up from 1, which reach
// 250 at most. The check of the record order uses kTriple as its upper bound.
const int kTriple = 900, kOneTransaction = 901;
const int kPistolTeams = 2, kFestivalTeams = 4;

// The lines each list has that the other lacks.
void expectSameLines(QStringList actual, QStringList expected, const QString& what) {
    // Sorting makes the comparison independent of row order but keeps repeated lines significant.
    // The lists below only ask whether a line occurs at all, so a line stored twice instead of
    // once shows up just in the counts, as 2 lines for 1.
    actual.sort();
    expected.sort();
    if (actual == expected) return;
    QStringList missing, extra;
    for (const QString& l : expected)
        if (!actual.contains(l)) missing << l;
    for (const QString& l : actual)
        if (!expected.contains(l)) extra << l;
    ADD_FAILURE() << what.toStdString() << ": " << actual.size() << " lines for " << expected.size()
                  << "\nmissing:\n  " << missing.join("\n  ").toStdString() << "\nnot expected:\n  "
                  << extra.join("\n  ").toStdString();
}

// The old entry is deleted first, so there is one afterwards at most; a null value leaves none.
void setLastSql(data::Connection& c, const QVariant& lastSql) {
    c.execute("delete from konfig where var = 'LAST_SQL' and pc = '$$GLOBAL$$'");
    if (!lastSql.isNull())
        c.execute("insert into konfig (pc, var, wert) values ('$$GLOBAL$$', 'LAST_SQL', :W)",
                  {{"W", lastSql.toString()}});
}

} // namespace

void makeBeforeUniqueKeys(data::Connection& c, const QVariant& lastSql, bool earlyIndex) {
    QString ddl;
    for (const Table& t : tables())
        ddl += QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT UQ_%1;\n").arg(t.name);
    // The plain indexes those keys replaced.
    ddl +=
        "CREATE INDEX IX_FESTTEILNEHMERKLASSEN_TN ON FESTTEILNEHMERKLASSEN (BEWERB_ID, UNTERBEWERB_ID, "
        "TEILNEHMER_ID);\n"
        "CREATE INDEX IX_EHRENERGEBNIS ON EHRENERGEBNIS (BEWERB_ID, EHRENBEWERB_ID, TEILNEHMER_ID);\n"
        "CREATE INDEX IX_PISTOLENMANNSCHAFTTN ON PISTOLENMANNSCHAFTTEILNEHMER (BEWERB_ID, PISTOLENBEWERB_ID, "
        "UNTERBEWERB_ID, TEILNEHMER_ID);\n"
        "CREATE INDEX IX_PISTOLEN_TN_BEWERB ON PISTOLEN_TEILNEHMER_BEWERB (BEWERB_ID, PISTOLENBEWERB_ID, "
        "TEILNEHMER_ID);\n";
    if (earlyIndex)
        ddl += "CREATE INDEX FESTABZEICHENTEILNEHMER_FK3 ON FESTABZEICHENTEILNEHMER (BEWERB_ID, "
               "ABZEICHEN_ID);\n";
    data::runScript(c, ddl);
    setLastSql(c, lastSql);
}

// Here FESTTEILNEHMERKLASSEN keeps a unique key, but one that includes the class: a participant
// can be stored with classes 1 and 2, not with class 1 twice. The other two tables lose their key
// without a replacement.
void makeBeforeOneEntry(data::Connection& c, const QVariant& lastSql) {
    data::runScript(c, "ALTER TABLE FESTABZEICHENTEILNEHMER DROP CONSTRAINT UQ_FESTABZEICHENTEILNEHMER;\n"
                       "ALTER TABLE FESTMANNSCHAFTTEILNEHMER DROP CONSTRAINT UQ_FESTMANNSCHAFTTEILNEHMER;\n"
                       "ALTER TABLE FESTTEILNEHMERKLASSEN DROP CONSTRAINT UQ_FESTTEILNEHMERKLASSEN;\n"
                       "ALTER TABLE FESTTEILNEHMERKLASSEN ADD CONSTRAINT UQ_FESTTEILNEHMERKLASSEN UNIQUE "
                       "(BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, FESTKLASSEN_ID);\n"
                       "CREATE INDEX IX_FESTTEILNEHMERKLASSEN_TN ON FESTTEILNEHMERKLASSEN (BEWERB_ID, "
                       "UNTERBEWERB_ID, TEILNEHMER_ID);\n");
    setLastSql(c, lastSql);
}

// Gives all user indexes as one text, name|unique flag|columns, joined by semicolons, so two
// states can be compared as strings. The inner select sorts by name to give the list a steady
// order.
QString indexesOf(data::Connection& c) {
    return c
        .selectValue(
            "select list(trim(i.rdb$index_name) || '|' || coalesce(i.rdb$unique_flag, 0) || '|' || "
            "(select list(trim(s.rdb$field_name)) from rdb$index_segments s where s.rdb$index_name = "
            "i.rdb$index_name), ';') from (select * from rdb$indices order by rdb$index_name) i "
            "where coalesce(i.rdb$system_flag, 0) = 0")
        .toString();
}

// Participant 3 of EHRENERGEBNIS with rank 1 reads "BEWERB_ID=1, EHRENBEWERB_ID=1,
// TEILNEHMER_ID=3, RANG=1". The same text serves for stored rows and log lines, so the column
// order in tables() is part of what is compared. A value missing at the end of the list reads
// NULL.
QString PlantedDoubles::rowText(int table, int participant, const QVariantList& values) const {
    const Table& t = tables()[table];
    QStringList parts;
    for (const QString& k : t.key)
        parts << k + QLatin1Char('=') +
                     QString::number(k == QLatin1String("TEILNEHMER_ID") ? participant : 1);
    const QStringList columns = valueColumns(t);
    for (int i = 0; i < columns.size(); ++i)
        parts << columns[i] + QLatin1Char('=') + literal(values.value(i));
    return parts.join(QStringLiteral(", "));
}

void PlantedDoubles::plant(data::Connection& c) {
    rows_.clear();
    kept_.clear();
    deleted_.clear();
    const bool beforeOneEntry = form_ == Form::BeforeOneEntry;
    for (int ti = 0; ti < tables().size(); ++ti) {
        const Table& t = tables()[ti];
        if (beforeOneEntry && !t.twiceBeforeOneEntry) continue;
        QList<const Pair*> choices;
        for (const Pair& p : kPairs)
            choices << &p;
        // Every combination of the groups' pairs (a required group has no empty value).
        QList<int> at(t.groups.size(), 0);
        int participant = 0;
        // One participant per combination. FESTTEILNEHMERKLASSEN has 2 pairs for its required
        // group and 5 for each of three optional ones, so 2 * 5 * 5 * 5 = 250 participants. An
        // impossible combination gives its number back, which keeps the numbers free of gaps and
        // makes participant 1 exist in each planted table.
        for (;;) {
            bool possible = true;
            Row earlier{ti, ++participant, 1, {}}, later{ti, participant, 2, {}};
            Kept kept{ti, participant, {}};
            for (int g = 0; g < t.groups.size(); ++g) {
                const Pair& p = *choices[at[g]];
                const Group& group = t.groups[g];
                if (!group.empty && (p.earlier == State::Empty || p.later == State::Empty)) possible = false;
                // In this form the first group has to differ: the class is still part of one
                // table's key, so the same class twice could not be stored.
                if (beforeOneEntry && g == 0 && p.earlier == p.later) possible = false;
                if (!possible) break;
                earlier.values << valuesOf(group, p.earlier);
                later.values << valuesOf(group, p.later);
                kept.values << valuesOf(group, p.kept);
            }
            if (possible) {
                rows_ << earlier << later;
                kept_ << kept;
                // The later row is the one to stay and takes over what it lacks, so the log must
                // name the earlier row with the values it had before.
                deleted_ << t.name + QLatin1Char('|') + QStringLiteral("Doppelte Zeile gelöscht: ") +
                                rowText(ti, participant, earlier.values);
            } else {
                --participant;
            }
            // Counts up like an odometer with digits 0 to 4: a digit that reaches 5 goes back to 0
            // and carries into the next, so {4, 0} becomes {0, 1}. A carry out of the last digit
            // means all combinations are done.
            int g = 0;
            while (g < at.size() && ++at[g] == int(choices.size()))
                at[g++] = 0;
            if (g == at.size()) break;
        }
    }
    // Three rows of one key, and two stored in one transaction (of two
    // different teams the row with more groups filled stays).
    auto deleted = [&](int table, int participant, const QVariantList& values) {
        deleted_ << tables()[table].name + QStringLiteral("|Doppelte Zeile gelöscht: ") +
                        rowText(table, participant, values);
    };
    if (!beforeOneEntry) {
        const int pistol = kPistolTeams;
        const QVariantList none{kNull, kNull, kNull};
        // The last row is empty and has to collect its values from both others, team 3 from the
        // first and targets 1 to 2 from the second, which gives {3, 1, 2}.
        rows_ << Row{pistol, kTriple, 1, {3, kNull, kNull}} << Row{pistol, kTriple, 2, {kNull, 1, 2}}
              << Row{pistol, kTriple, 3, none};
        kept_ << Kept{pistol, kTriple, {3, 1, 2}};
        deleted(pistol, kTriple, {3, kNull, kNull});
        deleted(pistol, kTriple, {kNull, 1, 2});
        rows_ << Row{pistol, kOneTransaction, 2, {3, kNull, kNull}}
              << Row{pistol, kOneTransaction, 2, {4, 5, 6}};
        kept_ << Kept{pistol, kOneTransaction, {4, 5, 6}};
        deleted(pistol, kOneTransaction, {3, kNull, kNull});
    }
    // A member of three teams, the last written one the first's again.
    rows_ << Row{kFestivalTeams, kTriple, 1, {3}} << Row{kFestivalTeams, kTriple, 2, {4}}
          << Row{kFestivalTeams, kTriple, 3, {3}};
    kept_ << Kept{kFestivalTeams, kTriple, {3}};
    deleted(kFestivalTeams, kTriple, {3});
    deleted(kFestivalTeams, kTriple, {4});

    auto insert = [&](data::Connection& to, const Row& r) {
        const Table& t = tables()[r.table];
        const QStringList columns = t.key + valueColumns(t);
        QStringList names;
        QVariantMap params;
        for (int i = 0; i < columns.size(); ++i) {
            names << QLatin1Char(':') + columns[i];
            params[columns[i]] =
                i < t.key.size() ? QVariant(t.key[i] == QLatin1String("TEILNEHMER_ID") ? r.participant : 1)
                                 : r.values[i - t.key.size()];
        }
        to.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                       .arg(t.name, columns.join(", "), names.join(", ")),
                   params);
    };
    // Two stations: the one whose transaction began first stores its rows
    // last, so the later rows (by the transaction that wrote them) lie
    // before the earlier ones and have the smaller record keys.
    data::Connection other(c.params());
    other.open();
    c.startTransaction();
    other.startTransaction();
    // c began first and so has the lower transaction number, yet its phase 1 rows are stored after
    // those of other. Phase 3 needs a new transaction on c, begun after both others have
    // committed, so that its rows count as the latest.
    for (int phase : {2, 1, 3}) {
        data::Connection& to = phase == 2 ? other : c;
        if (phase == 3) c.startTransaction();
        for (const Row& r : rows_)
            if (r.phase == phase) insert(to, r);
        to.commit();
    }
    other.close();
    // A record key ends in the record's number, its lowest byte first.
    for (const Table& t : tables()) {
        QStringList on;
        for (const QString& k : t.key)
            on << QStringLiteral("a.%1 = b.%1").arg(k);
        // Confirms that arrangement: no row written by a later transaction may lie behind its
        // earlier double. Otherwise code that picks the row by its place in the table, not by its
        // transaction, could pass unnoticed. reverse() puts the highest byte first, so that
        // comparing the keys follows the record number.
        EXPECT_EQ(c.selectValue(
                       QStringLiteral("select count(*) from %1 a join %1 b on %2 where a.teilnehmer_id < %3 "
                                      "and a.rdb$record_version > b.rdb$record_version and "
                                      "reverse(a.rdb$db_key) > reverse(b.rdb$db_key)")
                           .arg(t.name, on.join(QStringLiteral(" and ")))
                           .arg(kTriple))
                      .toInt(),
                  0)
            << t.name.toStdString() << ": a later row lies after the earlier one";
    }
    indexes_ = indexesOf(c);
}

// Reads only the participant and the value columns; rowText() writes the other key columns as 1,
// the value they were planted with.
QStringList PlantedDoubles::stored(data::Connection& c, int table) const {
    const Table& t = tables()[table];
    const QStringList columns = valueColumns(t);
    data::Query q(c, QStringLiteral("select teilnehmer_id, %1 from %2").arg(columns.join(", "), t.name));
    q.exec();
    QStringList out;
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < columns.size(); ++i)
            values << q.value(i + 1);
        out << rowText(table, q.value(0).toInt(), values);
    }
    return out;
}

QStringList PlantedDoubles::logged(data::Connection& c) const {
    data::Query q(c, "select tabelle, text from errors where programm starting with 'aendern'");
    q.exec();
    QStringList out;
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    out.sort();
    return out;
}

void PlantedDoubles::expectResolved(data::Connection& c) const {
    for (int ti = 0; ti < tables().size(); ++ti) {
        QStringList expected;
        for (const Kept& k : kept_)
            if (k.table == ti) expected << rowText(ti, k.participant, k.values);
        expectSameLines(stored(c, ti), expected, tables()[ti].name);
    }
    expectSameLines(logged(c), deleted_, QStringLiteral("ERRORS"));
    // A second row of a planted key, with another class or team where the
    // table has one: refused.
    for (const Table& t : tables()) {
        if (form_ == Form::BeforeOneEntry && !t.twiceBeforeOneEntry) continue;
        const QStringList columns = t.key + valueColumns(t);
        QStringList values = columns;
        // Each column is selected as itself from participant 1's row, so the copy has the same
        // key. Adding 100 changes the class or team, or moves the date by 100 days; a key that
        // still included the class would let such a row in, the new one must not.
        if (t.twiceBeforeOneEntry) values[t.key.size()] += QStringLiteral(" + 100");
        try {
            c.execute(QStringLiteral("insert into %1 (%2) select %3 from %1 where teilnehmer_id = 1")
                          .arg(t.name, columns.join(", "), values.join(", ")));
            ADD_FAILURE() << t.name.toStdString() << ": a key stored twice";
        } catch (const data::DbError& e) {
            EXPECT_TRUE(e.isKeyViolation()) << e.text().toStdString();
        }
    }
}

void PlantedDoubles::expectUnchanged(data::Connection& c) const {
    for (int ti = 0; ti < tables().size(); ++ti) {
        QStringList expected;
        for (const Row& r : rows_)
            if (r.table == ti) expected << rowText(ti, r.participant, r.values);
        expectSameLines(stored(c, ti), expected, tables()[ti].name);
    }
    expectSameLines(logged(c), {}, QStringLiteral("ERRORS"));
    EXPECT_EQ(indexesOf(c), indexes_) << "the keys and indexes as planted";
}

AnotherProgram::AnotherProgram(const QString& helper, const QString& file, const QString& statement,
                               const QString& lockFolder) {
    QStringList args{QStringLiteral("--still"), file, statement};
    if (!lockFolder.isEmpty()) args << lockFolder;
    process_.start(helper, args);
    if (!process_.waitForStarted(kHangLimitMs)) return;
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    // The output is gathered across reads because the word may arrive in pieces. Waiting ends when
    // it is there, when the helper has exited or when the time limit is reached; in the last two
    // cases holding_ stays false unless the word was seen.
    while (!seen.contains("gehalten") && process_.state() == QProcess::Running && clock.elapsed() < kHangLimitMs) {
        process_.waitForReadyRead(100);
        seen += process_.readAllStandardOutput();
    }
    holding_ = seen.contains("gehalten");
}

// Closing the helper's input is the request to finish; it is killed only if it is still running
// after the limit. The last wait lets a killed process end before returning, and a call after that
// does nothing.
void AnotherProgram::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kHangLimitMs)) process_.kill();
    process_.waitForFinished(kHangLimitMs);
}

} // namespace testsupport
