#include "Doubles.h"
#include "TestSupport.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Script.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>
#include <optional>

namespace {

// A private copy of the database the build made from the schema.
class SchemaDb : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("zelvo.fdb");
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        data::ConnectionParams p;
        p.file = file;
        conn = std::make_unique<data::Connection>(p);
        conn->open();
    }
    QVariant value(const QString& sql, const QVariantMap& params = {}) { return conn->selectValue(sql, params); }

    QTemporaryDir dir;
    QString file;
    std::unique_ptr<data::Connection> conn;
};

QStringList tableList() {
    QFile f(ZELVO_TABLE_LIST);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (!line.isEmpty()) lines << line;
    }
    return lines;
}

// The change scripts for existing databases (db/SQL/aendern<n>.sql), in
// the order the update installer runs them.
QStringList changeScripts() {
    QStringList out;
    for (int n = 1; QFile::exists(QString("%1/aendern%2.sql").arg(ZELVO_CHANGE_SCRIPTS).arg(n)); ++n)
        out << QString("%1/aendern%2.sql").arg(ZELVO_CHANGE_SCRIPTS).arg(n);
    return out;
}

} // namespace

TEST_F(SchemaDb, EveryTableAndViewExistsWithItsKind) {
    const QStringList lines = tableList();
    ASSERT_GE(lines.size(), 60);
    for (const QString& line : lines) {
        const bool isView = line.startsWith("VIEW ");
        const QString name = isView ? line.mid(5) : line;
        const QVariant blr = value("select iif(rdb$view_blr is null, 0, 1) from rdb$relations "
                                   "where rdb$relation_name = :N",
                                   {{"N", name}});
        ASSERT_FALSE(blr.isNull()) << name.toStdString() << " is missing";
        EXPECT_EQ(blr.toInt(), isView ? 1 : 0) << name.toStdString();
    }
    const int userRelations =
        value("select count(*) from rdb$relations where coalesce(rdb$system_flag, 0) = 0").toInt();
    EXPECT_EQ(userRelations, lines.size()) << "the list and the schema disagree";
}

TEST_F(SchemaDb, ColumnTypes) {
    // Firebird type codes: 7 smallint, 8 integer, 27 double, 35 timestamp, 12 date, 37 varchar, 261 blob.
    const struct {
        const char *table, *column;
        int type, subType, precision, scale, chars;
    } cases[] = {
        {"FINALE2013", "V_R1", 8, 1, 9, -1, 0},
        {"DURCHGANG", "SCHLECKER", 27, 0, 0, 0, 0},
        {"REPORT_LOG", "REPORT", 261, 0, 0, 0, 0},
        {"KONFIG", "WERT", 261, 1, 0, 0, 0},
        {"SCHUETZEN", "EMAIL", 37, 0, 0, 0, 200},
        {"SCHUSS_LOG", "GELESEN", 12, 0, 0, 0, 0},
        {"DURCHGANG", "R60", 27, 0, 0, 0, 0},
        {"TEILNEHMER", "SCHUETZEN_NR", 8, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const QString where = QString("%1.%2").arg(c.table, c.column);
        auto attr = [&](const char* expr) {
            return value(QString("select coalesce(%1, 0) from rdb$relation_fields rf "
                                 "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                 "where rf.rdb$relation_name = :T and rf.rdb$field_name = :C")
                             .arg(expr),
                         {{"T", c.table}, {"C", c.column}});
        };
        ASSERT_FALSE(attr("f.rdb$field_type").isNull()) << where.toStdString() << " is missing";
        EXPECT_EQ(attr("f.rdb$field_type").toInt(), c.type) << where.toStdString();
        EXPECT_EQ(attr("f.rdb$field_sub_type").toInt(), c.subType) << where.toStdString();
        if (c.precision) {
            EXPECT_EQ(attr("f.rdb$field_precision").toInt(), c.precision) << where.toStdString();
        }
        EXPECT_EQ(attr("f.rdb$field_scale").toInt(), c.scale) << where.toStdString();
        if (c.chars) {
            EXPECT_EQ(attr("f.rdb$character_length").toInt(), c.chars) << where.toStdString();
        }
    }
}

TEST_F(SchemaDb, ShippedRows) {
    EXPECT_EQ(value("select kurzbez from scheibentyp where scheibentyp_id = 3").toString(), "LG");
    EXPECT_FALSE(value("select scheibentyp_id from scheibentyp where scheibentyp_id = 1").isNull());
    EXPECT_EQ(value("select count(*) from scheibentyp where bezeichnung = 'Vorderlader'").toInt(), 1);
    for (int kind : {1, 3, 6, 7, 10, 12, 13})
        EXPECT_EQ(value("select aktiv from bew_art where bew_art_id = :ID", {{"ID", kind}}).toString(), "J") << kind;
    EXPECT_EQ(value("select count(*) from anrede where text in ('Herr', 'Frau')").toInt(), 2);
    EXPECT_EQ(value("select uit from klassen where bezeichnung = 'Männer'").toString(), "T");
    // A new database holds what the change scripts do to an existing one.
    EXPECT_EQ(value("select wert from konfig where pc = '$$GLOBAL$$' and var = 'LAST_SQL'").toString(),
              QString::number(changeScripts().size()));
}

TEST_F(SchemaDb, ClassViewJoinsTheClassText) {
    const int klasse = value("select klassen_id from klassen where bezeichnung = 'Männer'").toInt();
    conn->execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
                  "schuss_pro_scheibe) values (5, 1, 40, 'F', :K, 'Luftgewehr', 1)",
                  {{"K", klasse}});
    EXPECT_EQ(value("select klassen_bezeichnung from turnierklassen_v1 where bewerb_id = 5").toString(),
              "Männer Luftgewehr 40");
}

TEST(SchemaTool, RefusesAnExistingFileAndLeavesItUntouched) {
    QTemporaryDir dir;
    const QString target = dir.filePath("vorhanden.fdb");
    ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, target));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto digest = [&] {
        QFile f(target);
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = digest();
    QProcess tool;
    tool.start(ZELVO_MKDB, {target, ZELVO_SCHEMA_SQL});
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_NE(tool.exitCode(), 0);
    EXPECT_EQ(digest(), before);
}

using testsupport::indexesOf;

// `make run`'s database step (tools/make-database) on a build folder of its
// own whose program folder holds an existing database.
class MakeRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        build = dir.filePath("bau");
        db = build + "/bin/daten/zelvo.fdb";
        ASSERT_TRUE(QDir().mkpath(build + "/tools"));
        ASSERT_TRUE(QDir().mkpath(build + "/bin/daten"));
        ASSERT_TRUE(QFile::link(ZELVO_MKDB, build + "/tools/zelvo-mkdb"));
        data::Connection tmpl(params(ZELVO_TEMPLATE_DB));
        tmpl.open();
        ofANewDatabase = indexesOf(tmpl);
    }
    static data::ConnectionParams params(const QString& file) {
        data::ConnectionParams p;
        p.file = file;
        return p;
    }
    // A fresh copy of the template as the program folder's database, changed by `prepare`.
    void database(const std::function<void(data::Connection&)>& prepare) {
        QFile::remove(db);
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, db));
        QFile::setPermissions(db, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        withDatabase(prepare);
    }
    // The test's own connection; never open while a tool works on the file.
    void withDatabase(const std::function<void(data::Connection&)>& work) {
        data::Connection c(params(db));
        c.open();
        work(c);
        c.close();
    }
    QVariant setting(const QString& var) {
        QVariant v;
        withDatabase([&](data::Connection& c) {
            v = c.selectValue("select wert from konfig where pc = '$$GLOBAL$$' and var = :V", {{"V", var}});
        });
        return v.isNull() ? QVariant() : QVariant(v.toString());
    }
    struct Outcome {
        int code = -1;
        QString output;
    };
    Outcome makeDatabase() {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("bash", {ZELVO_MAKE_DATABASE, build});
        EXPECT_TRUE(p.waitForFinished(testsupport::kHangLimitMs));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAll())};
    }

    QTemporaryDir dir;
    QString build, db, ofANewDatabase;
};

// A database of the schema before the unique keys (the schema and shipped
// rows of that time: LAST_SQL 0) with doubles; one of the schema with those
// keys but an entry's naming its class and none for team members, as it was
// made (LAST_SQL 1) and as the scripts brought it up (5), with the doubles
// those keys let in, and without them; and a new one: each ends with the
// keys and indexes of a new database at the last script, and a second run
// changes nothing.
TEST_F(MakeRun, BringsEveryDatabaseToTheLastChangeScriptOnce) {
    const QString last = QString::number(changeScripts().size());
    using testsupport::Form;
    struct Case {
        const char* what;
        QVariant lastSql; // null: as a new database has it
        std::optional<Form> form; // with doubles
    };
    const Case cases[] = {
        {"before the unique keys, with doubles", "0", Form::BeforeUniqueKeys},
        {"made with the keys at LAST_SQL 1, with doubles", "1", Form::BeforeOneEntry},
        {"brought up to LAST_SQL 5, with doubles", "5", Form::BeforeOneEntry},
        {"with every key, at LAST_SQL 1", "1", std::nullopt},
        {"new", QVariant(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::PlantedDoubles doubles(c.form.value_or(Form::BeforeUniqueKeys));
        database([&](data::Connection& conn) {
            if (c.form == Form::BeforeUniqueKeys) {
                testsupport::makeBeforeUniqueKeys(conn, c.lastSql, false);
                doubles.plant(conn);
            } else if (c.form == Form::BeforeOneEntry) {
                testsupport::makeBeforeOneEntry(conn, c.lastSql);
                doubles.plant(conn);
            } else if (!c.lastSql.isNull()) {
                conn.execute("update konfig set wert = :W where pc = '$$GLOBAL$$' and var = 'LAST_SQL'",
                             {{"W", c.lastSql}});
            }
        });

        const Outcome first = makeDatabase();

        EXPECT_EQ(first.code, 0) << first.output.toStdString();
        EXPECT_EQ(setting("LAST_SQL"), last);
        withDatabase([&](data::Connection& conn) {
            EXPECT_EQ(indexesOf(conn), ofANewDatabase);
            if (c.form) doubles.expectResolved(conn);
        });
        int logged = 0;
        withDatabase([&](data::Connection& conn) {
            logged = conn.selectValue("select count(*) from errors").toInt();
        });

        const Outcome again = makeDatabase();

        EXPECT_EQ(again.code, 0) << again.output.toStdString();
        EXPECT_TRUE(again.output.contains(db + " ist auf dem Stand (LastSQL " + last + ")"))
            << again.output.toStdString();
        withDatabase([&](data::Connection& conn) {
            EXPECT_EQ(conn.selectValue("select count(*) from errors").toInt(), logged);
            if (c.form) doubles.expectResolved(conn);
        });
    }
}

// A database that already holds an object of a key's name: the script
// fails at its end, is named, and leaves every double and no log row; the
// run stops before Marpel's database (and the program) would follow.
TEST_F(MakeRun, ADatabaseTheScriptsCannotBringUpIsRefusedAsItWas) {
    testsupport::PlantedDoubles doubles;
    database([&](data::Connection& conn) {
        testsupport::makeBeforeUniqueKeys(conn, "0", false);
        conn.execute("create index uq_ehrenergebnis on ehrenergebnis (rang)");
        doubles.plant(conn);
    });

    const Outcome out = makeDatabase();

    EXPECT_EQ(out.code, 1) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Fehler: Das Änderungsskript aendern5.sql konnte nicht ausgeführt werden: "))
        << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Das Skript wurde ganz zurückgenommen, von ihm ist nichts gespeichert; die "
                                    "Datenbank bleibt beim Stand von LastSQL 4."))
        << out.output.toStdString();
    EXPECT_TRUE(out.output.contains("Zelvo wird nicht gestartet.")) << out.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(build + "/bin/daten/marpel.fdb"));
    EXPECT_EQ(setting("LAST_SQL"), "4"); // the scripts before it change nothing
    EXPECT_EQ(setting("LAST_SQL_SCHRITT"), QVariant());
    withDatabase([&](data::Connection& conn) { doubles.expectUnchanged(conn); });
}

// The tool killed while a script waits for a row another program holds
// (the unique keys' of a database before them, and the one entry per
// sub-competition's of a database with them): the database is as it was,
// and the next run does the whole script.
TEST_F(MakeRun, AKilledRunLeavesTheDatabaseWholeAndTheNextFinishes) {
    using testsupport::Form;
    const struct {
        Form form;
        const char* lastSql; // before the script the run is killed in
        const char* held;
    } cases[] = {
        {Form::BeforeUniqueKeys, "4",
         "update pistolen_teilnehmer_bewerb set pistolenklassen_id = pistolenklassen_id where teilnehmer_id "
         "= 1"},
        {Form::BeforeOneEntry, "5",
         "update festmannschaftteilnehmer set mannschaft_id = mannschaft_id where teilnehmer_id = 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastSql);
        testsupport::PlantedDoubles doubles(c.form);
        database([&](data::Connection& conn) {
            if (c.form == Form::BeforeUniqueKeys)
                testsupport::makeBeforeUniqueKeys(conn, c.lastSql, false);
            else
                testsupport::makeBeforeOneEntry(conn, c.lastSql);
            doubles.plant(conn);
        });
        QProcess holder;
        holder.start(ZELVO_TEST_HOLD, {db, c.held});
        ASSERT_TRUE(holder.waitForStarted(testsupport::kHangLimitMs));
        auto waitFor = [&](const QByteArray& word) {
            QByteArray seen;
            QElapsedTimer clock;
            clock.start();
            while (!seen.contains(word) && holder.state() == QProcess::Running &&
                   clock.elapsed() < testsupport::kHangLimitMs) {
                holder.waitForReadyRead(100);
                seen += holder.readAllStandardOutput();
            }
            return seen.contains(word);
        };
        ASSERT_TRUE(waitFor("gehalten")) << holder.readAllStandardError().toStdString();
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(ZELVO_MKDB, {"--update", ZELVO_CHANGE_SCRIPTS, db});
        ASSERT_TRUE(tool.waitForStarted(testsupport::kHangLimitMs));
        ASSERT_TRUE(waitFor("wartet"));
        ASSERT_EQ(tool.state(), QProcess::Running) << tool.readAll().toStdString();
        ASSERT_TRUE(testsupport::killAtRest(tool.processId()));
        ASSERT_TRUE(tool.waitForFinished(testsupport::kHangLimitMs));
        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(testsupport::kHangLimitMs));

        EXPECT_EQ(setting("LAST_SQL"), c.lastSql);
        EXPECT_EQ(setting("LAST_SQL_SCHRITT"), QVariant());
        withDatabase([&](data::Connection& conn) { doubles.expectUnchanged(conn); });

        const Outcome next = makeDatabase();

        EXPECT_EQ(next.code, 0) << next.output.toStdString();
        EXPECT_EQ(setting("LAST_SQL"), QString::number(changeScripts().size()));
        withDatabase([&](data::Connection& conn) {
            EXPECT_EQ(indexesOf(conn), ofANewDatabase);
            doubles.expectResolved(conn);
        });
    }
}

// The engine's answers to the script as the tool logged them (ERRORS).
static QString loggedByTheTool(data::Connection& c) {
    return c.selectValue("select list(prozedur || ' ' || text || ' ' || coalesce(sender, ''), '|') from errors "
                         "where programm = 'zelvo-mkdb'")
        .toString();
}

// Another program holding what the unique keys' script needs: the tool
// tells the wait while it lasts, then why in German and what to do, with
// nothing of the engine's text or the SQL; the engine's answer goes to the
// database's error log, and the script is rolled back whole.
TEST_F(MakeRun, AnotherProgramHoldingWhatTheScriptNeedsIsToldAndNothingChanges) {
    for (const testsupport::WhatAnotherProgramHolds& held : testsupport::kWhatAnotherProgramHolds) {
        SCOPED_TRACE(held.what);
        testsupport::PlantedDoubles doubles;
        database([&](data::Connection& conn) {
            testsupport::makeBeforeUniqueKeys(conn, "4", false);
            doubles.plant(conn);
        });
        Outcome out;
        {
            testsupport::AnotherProgram other(ZELVO_TEST_HOLD, db, held.statement);
            ASSERT_TRUE(other.holding()) << other.errors().toStdString();
            out = makeDatabase();
        }

        EXPECT_EQ(out.code, 1) << out.output.toStdString();
        const QString waiting = "zelvo-mkdb: Warte auf ein anderes Programm, das die Datenbank benutzt: "
                                "aendern5.sql braucht Daten, die es gerade hält (höchstens 10 Sekunden) …\n";
        const QString why =
            "zelvo-mkdb: Fehler: Das Änderungsskript aendern5.sql konnte nicht ausgeführt werden: ein anderes "
            "Programm benutzt die Datenbank (Zelvo an diesem oder an einem anderen Arbeitsplatz) und hält Daten, "
            "die das Skript ändern muss. Bitte beenden Sie Zelvo an allen Arbeitsplätzen und starten Sie das "
            "Update dann noch einmal. Das Skript wurde ganz zurückgenommen, von ihm ist nichts gespeichert; die "
            "Datenbank bleibt beim Stand von LastSQL 4.\n";
        EXPECT_TRUE(out.output.contains(waiting + why)) << out.output.toStdString();
        EXPECT_TRUE(out.output.endsWith("Zelvo wird nicht gestartet.\n")) << out.output.toStdString();
        for (const char* engine : {"deadlock", "conflict", "lock time-out", "in use", "EXECUTE", "BLOCK",
                                   "Setze LastSQL auf 5"})
            EXPECT_FALSE(out.output.contains(engine, Qt::CaseInsensitive)) << engine;
        EXPECT_FALSE(QFileInfo::exists(build + "/bin/daten/marpel.fdb"));
        EXPECT_EQ(setting("LAST_SQL"), "4");
        withDatabase([&](data::Connection& conn) {
            doubles.expectUnchanged(conn);
            const QString logged = loggedByTheTool(conn);
            EXPECT_TRUE(logged.startsWith("aendern5.sql ")) << logged.toStdString();
            EXPECT_TRUE(logged.contains(held.engineWord)) << logged.toStdString();
        });
    }
}

// A database a newer program brought above the scripts of this one: told,
// naming both numbers, and the program does not start on it.
TEST_F(MakeRun, ADatabaseOfANewerProgramIsRefusedAndZelvoDoesNotStart) {
    const int shipped = int(changeScripts().size());
    const QString newer = QString::number(shipped + 4);
    database([&](data::Connection& conn) {
        conn.execute("update konfig set wert = :W where pc = '$$GLOBAL$$' and var = 'LAST_SQL'", {{"W", newer}});
    });

    const Outcome out = makeDatabase();

    EXPECT_EQ(out.code, 1) << out.output.toStdString();
    EXPECT_TRUE(out.output.contains(QString("Fehler: Die Datenbank steht auf LastSQL %1, die mitgelieferten "
                                            "Änderungsskripte reichen nur bis aendern%2.sql (LastSQL %2): sie wurde "
                                            "von einem neueren Programm auf ihren Stand gebracht")
                                        .arg(newer)
                                        .arg(shipped)))
        << out.output.toStdString();
    EXPECT_TRUE(out.output.endsWith("Zelvo wird nicht gestartet.\n")) << out.output.toStdString();
    EXPECT_FALSE(out.output.contains("auf dem Stand")) << out.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(build + "/bin/daten/marpel.fdb"));
    EXPECT_EQ(setting("LAST_SQL"), newer);
}
