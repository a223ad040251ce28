#include "TestSupport.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/Script.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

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

// A database of the schema before its tables without primary key got their
// unique keys, holding rows stored twice: the change scripts keep the row
// of each key stored first and leave the keys and indexes of a new database.
TEST_F(SchemaDb, TheChangeScriptsGiveAnExistingDatabaseTheKeysOfANewOne) {
    const struct {
        const char *table, *columns, *first, *twice, *other, *formerIndex;
    } keys[] = {
        {"FESTTEILNEHMERKLASSEN", "BEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, FESTKLASSEN_ID, IST_KOMBINIERT, RANG",
         "1, 1, 1, 1, 'F', 1", "1, 1, 1, 1, 'F', 2", "1, 1, 2, 1, 'F', 3", nullptr},
        {"EHRENERGEBNIS", "BEWERB_ID, EHRENBEWERB_ID, TEILNEHMER_ID, RANG", "1, 1, 1, 1", "1, 1, 1, 2", "1, 1, 2, 3",
         "CREATE INDEX IX_EHRENERGEBNIS ON EHRENERGEBNIS (BEWERB_ID, EHRENBEWERB_ID, TEILNEHMER_ID)"},
        {"PISTOLENMANNSCHAFTTEILNEHMER", "BEWERB_ID, PISTOLENBEWERB_ID, UNTERBEWERB_ID, TEILNEHMER_ID, MANNSCHAFT_ID",
         "1, 1, 1, 1, 1", "1, 1, 1, 1, 2", "1, 1, 1, 2, 3",
         "CREATE INDEX IX_PISTOLENMANNSCHAFTTN ON PISTOLENMANNSCHAFTTEILNEHMER (BEWERB_ID, PISTOLENBEWERB_ID, "
         "UNTERBEWERB_ID, TEILNEHMER_ID)"},
        {"PISTOLEN_TEILNEHMER_BEWERB", "BEWERB_ID, PISTOLENBEWERB_ID, TEILNEHMER_ID, PISTOLENKLASSEN_ID",
         "1, 1, 1, 1", "1, 1, 1, 2", "1, 1, 2, 3",
         "CREATE INDEX IX_PISTOLEN_TN_BEWERB ON PISTOLEN_TEILNEHMER_BEWERB (BEWERB_ID, PISTOLENBEWERB_ID, "
         "TEILNEHMER_ID)"},
    };
    // The indexes of every table: name, unique flag, columns.
    auto indexes = [&] {
        QStringList out;
        auto q = conn->selectValue(
            "select list(trim(i.rdb$index_name) || '|' || coalesce(i.rdb$unique_flag, 0) || '|' || "
            "(select list(trim(s.rdb$field_name)) from rdb$index_segments s where s.rdb$index_name = "
            "i.rdb$index_name), ';') from (select * from rdb$indices order by rdb$index_name) i "
            "where coalesce(i.rdb$system_flag, 0) = 0");
        return q.toString();
    };
    const QString ofANewDatabase = indexes();
    ASSERT_TRUE(ofANewDatabase.contains("UQ_EHRENERGEBNIS|1|")) << ofANewDatabase.toStdString();

    QString former;
    for (const auto& k : keys) {
        former += QString("ALTER TABLE %1 DROP CONSTRAINT UQ_%1;\n").arg(k.table);
        if (k.formerIndex) former += QString(k.formerIndex) + ";\n";
    }
    data::runScript(*conn, former);
    for (const auto& k : keys)
        for (const char* values : {k.first, k.twice, k.other})
            conn->execute(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(k.table, k.columns, values));

    const QStringList scripts = changeScripts();
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString& script : scripts) {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        data::ScriptOptions options;
        options.name = script;
        data::runScript(*conn, QString::fromUtf8(f.readAll()), options);
    }

    EXPECT_EQ(indexes(), ofANewDatabase);
    for (const auto& k : keys) {
        const QString last = QString(k.columns).section(", ", -1);
        EXPECT_EQ(value(QString("SELECT LIST(%1, ',') FROM (SELECT %1 FROM %2 ORDER BY 1)").arg(last, k.table))
                      .toString(),
                  "1,3")
            << k.table;
        try {
            conn->execute(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(k.table, k.columns, k.twice));
            ADD_FAILURE() << k.table << ": a key stored twice";
        } catch (const data::DbError& e) {
            EXPECT_TRUE(e.isKeyViolation()) << e.text().toStdString();
        }
    }
}
