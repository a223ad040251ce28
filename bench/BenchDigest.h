#pragma once
// What a benchmark wrote (rows, audit rows, exported files, computed values)
// as one digest, checked against the digest stored for that benchmark in
// bench/digests/<executable>.txt. A speed change that alters what is stored
// makes the benchmark fail: SkipWithError, and the program exits non-zero
// (return benchdigest::exitCode() from main).
//
//   benchdigest::Digest d;
//   d.table(c, "GESAMT", "BEWERB_ID = 1");
//   d.file(exportDir + "/MEISTER_GESAMT.CSV");
//   benchdigest::check(state, "BM_Meister_Gesamtliste", d);
//
// Rows are sorted as text, so their order on disk and in the query does not
// count; columns that differ per run (time stamps) are left out by name.
//   ZELVO_BENCH_WRITE_DIGESTS=1  stores the digests instead of checking them
//                                (only on a path known to write the right rows)
//   ZELVO_BENCH_DIGEST_DUMP=dir  also writes the text the digest is made of to
//                                dir/<benchmark>.txt (to diff two paths); on a
//                                mismatch it goes to the temp folder anyway.
#include "data/Connection.h"
#include "data/Query.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaType>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace benchdigest {

// One value as text: null as "-", floating point with all 17 digits (a last
// digit changed is a changed value), times with milliseconds.
inline QString text(const QVariant& v) {
    if (v.isNull()) return QStringLiteral("-");
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toHex());
    default:
        return v.toString();
    }
}

class Digest {
public:
    // Every row of a select, one line "COLUMN=value|..." each; columns named
    // in skip are left out.
    void rows(data::Connection& c, const QString& title, const QString& select,
              const QVariantMap& params = {}, const QStringList& skip = {}) {
        data::Query q(c, select);
        q.bind(params);
        q.exec();
        QStringList lines;
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.columnCount(); ++i)
                if (!skip.contains(q.columnName(i), Qt::CaseInsensitive))
                    cols.append(q.columnName(i) + QLatin1Char('=') + text(q.value(i)));
            lines.append(cols.join(QLatin1Char('|')));
        }
        add(title, lines);
    }

    // The rows of a table (all columns but skip) that match where.
    void table(data::Connection& c, const QString& table, const QString& where = {},
               const QVariantMap& params = {}, const QStringList& skip = {}) {
        rows(c, table + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
             QStringLiteral("select * from ") + table +
                 (where.isEmpty() ? QString() : QStringLiteral(" where ") + where),
             params, skip);
    }

    // The rows of one competition in every table with a BEWERB_ID (so also
    // what a changed routine writes to a table it did not write before),
    // but the tables in skipTables; columns in skip are left out everywhere.
    void competition(data::Connection& c, int bewerbId, const QStringList& skipTables = {},
                     const QStringList& skip = {}) {
        QStringList tables;
        {
            data::Query q(
                c, QStringLiteral("select trim(r.rdb$relation_name) from rdb$relations r join "
                                  "rdb$relation_fields f on f.rdb$relation_name = r.rdb$relation_name "
                                  "where f.rdb$field_name = 'BEWERB_ID' and r.rdb$view_blr is null and "
                                  "coalesce(r.rdb$system_flag, 0) = 0 order by 1"));
            q.exec();
            while (q.next())
                tables.append(q.value(0).toString());
        }
        for (const QString& t : tables)
            if (!skipTables.contains(t, Qt::CaseInsensitive))
                table(c, t, QStringLiteral("BEWERB_ID = :DIGEST_B"), {{QStringLiteral("DIGEST_B"), bewerbId}},
                      skip);
    }

    // A competition's result rows as a read-out or an import leaves them:
    // its rows in every table, the audit rows and the shot log, without the
    // times of day and the computer's name they note.
    void results(data::Connection& c, int bewerbId) {
        competition(c, bewerbId, {}, {QStringLiteral("DATUM"), QStringLiteral("PC_NAME")});
        table(c, QStringLiteral("SCHUSS_LOG"), {}, {}, {QStringLiteral("DATUM"), QStringLiteral("GELESEN")});
    }

    // A written file, byte for byte (shown as its lines in the dump).
    void file(const QString& path) {
        QFile f(path);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
        hash_.addData(QFileInfo(path).fileName().toUtf8() + '\n');
        hash_.addData(bytes);
        dump_ += QStringLiteral("== file ") + QFileInfo(path).fileName() + QLatin1Char('\n') +
                 QString::fromLatin1(bytes) + QLatin1Char('\n');
    }

    // Values the benchmark computed without storing them, in their order.
    void values(const QString& title, const QStringList& lines) { add(title, lines, false); }

    QString hex() const { return QString::fromLatin1(hash_.result().toHex()); }
    const QString& dump() const { return dump_; }

private:
    void add(const QString& title, QStringList lines, bool sort = true) {
        if (sort) std::sort(lines.begin(), lines.end());
        QString block = QStringLiteral("== ") + title + QStringLiteral(" (%1 rows)\n").arg(lines.size());
        for (const QString& l : lines)
            block += l + QLatin1Char('\n');
        hash_.addData(block.toUtf8());
        dump_ += block;
    }

    QCryptographicHash hash_{QCryptographicHash::Sha256};
    QString dump_;
};

inline bool& failed() {
    static bool f = false;
    return f;
}

// Non-zero when a digest did not match (or could not be stored).
inline int exitCode() {
    return failed() ? 1 : 0;
}

inline QString executableName() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
}

inline QString digestFile() {
    return QStringLiteral(ZELVO_BENCH_SOURCE_DIR "/digests/") + executableName() + QStringLiteral(".txt");
}

// Lines "name digest" of the file.
inline QMap<QString, QString> storedDigests() {
    QMap<QString, QString> m;
    QFile f(digestFile());
    if (!f.open(QIODevice::ReadOnly)) return m;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() == 2 && !line.startsWith(QLatin1Char('#'))) m.insert(parts[0], parts[1]);
    }
    return m;
}

inline void fail(benchmark::State& state, const QString& message) {
    std::fprintf(stderr, "\n*** DIGEST CHECK FAILED: %s\n\n", message.toLocal8Bit().constData());
    failed() = true;
    const std::string text = message.toStdString();
    state.SkipWithError(text.c_str());
}

// The names checked so far in this run, in their order.
inline QStringList& checkedSoFar() {
    static QStringList names;
    return names;
}

// The digest of what the benchmark name wrote against the stored one. A
// benchmark whose rows depend on what the benchmarks before it in the same
// program left behind (afterEarlier) is stored under its name and theirs
// ("name@first+second"); run with other benchmarks before it (a filter), it
// has no stored digest to compare with and says so without failing.
inline void check(benchmark::State& state, const QString& name, const Digest& d, bool afterEarlier = false) {
    const QString key = afterEarlier && !checkedSoFar().isEmpty()
                            ? name + QLatin1Char('@') + checkedSoFar().join(QLatin1Char('+'))
                            : name;
    checkedSoFar().append(name);
    const QString dumpDir = qEnvironmentVariable("ZELVO_BENCH_DIGEST_DUMP");
    auto writeDump = [&](const QString& dir) {
        QDir().mkpath(dir);
        const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".txt");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(d.dump().toUtf8());
        return path;
    };
    if (!dumpDir.isEmpty()) writeDump(dumpDir);
    QMap<QString, QString> stored = storedDigests();
    if (qEnvironmentVariableIsSet("ZELVO_BENCH_WRITE_DIGESTS")) {
        stored.insert(key, d.hex());
        QFile f(digestFile());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return fail(state, "cannot write " + digestFile());
        f.write(
            "# What each benchmark wrote (bench/BenchDigest.h): name[@benchmarks run before it], SHA-256.\n");
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            f.write((it.key() + QLatin1Char(' ') + it.value() + QLatin1Char('\n')).toUtf8());
        state.counters["digest_stored"] = 1;
        return;
    }
    const QString want = stored.value(key);
    if (want.isEmpty()) {
        if (afterEarlier) {
            std::fprintf(stderr,
                         "digest of %s not checked: no digest stored for it after the benchmarks run "
                         "before it here (run the whole program)\n",
                         name.toLocal8Bit().constData());
            state.counters["digest_unchecked"] = 1;
            return;
        }
        return fail(state, QStringLiteral("no stored digest for %1 in %2").arg(key, digestFile()));
    }
    if (want != d.hex()) {
        const QString path = writeDump(QDir::tempPath() + QStringLiteral("/zelvo-digest-") +
                                       QString::number(QCoreApplication::applicationPid()));
        return fail(state, QStringLiteral("%1 wrote other rows or files than the stored digest %2 (got %3); "
                                          "what it wrote: %4")
                               .arg(name, want, d.hex(), path));
    }
    state.counters["digest_ok"] = 1;
}

} // namespace benchdigest
