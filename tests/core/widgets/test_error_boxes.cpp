// Every answer of the engine that reaches a box, in one table: what the
// engine refused × the ways a box shows it. Each box is German: it says what
// happened (naming the row where the path knows it), holds none of the
// engine's words and no SQL, and the error log has what the engine said.
#include "CoreFixture.h"

#include "core/widgets/Application.h"
#include "core/widgets/DBControls.h"
#include "data/DatasetModel.h"
#include "data/Script.h"
#include "platform/Messages.h"

#include <QThread>

#include <functional>

namespace {

using data::DbError;

// Clubs 1 "SV Tell" and 2 "SV Adler", club 1 used by a row of VEREIN_NUTZER
// (a foreign key), a check on that table's ID and a trigger that refuses
// the club name "gesperrt" with the database's own words.
class ErrorBoxes : public CoreDb {
protected:
    // The order counts: CoreDb::SetUp comes first, the script then adds the tables, the check and
    // the trigger over a connection of its own, and DM1 is opened last, on the finished schema.
    // SET TERM moves the terminator to ^ while the trigger is created, because its body holds
    // semicolons that would otherwise cut the statement short.
    void SetUp() override {
        CoreDb::SetUp();
        withConnection([](data::Connection& c) {
            data::runScript(c, QStringLiteral(R"SQL(
CREATE TABLE VEREIN_NUTZER (ID INTEGER NOT NULL PRIMARY KEY CHECK (ID > 0),
    VEREIN_ID INTEGER REFERENCES VEREINE (VEREIN_ID));
CREATE EXCEPTION E_GESPERRT 'Der Verein ist gesperrt';
SET TERM ^ ;
CREATE TRIGGER VEREINE_GESPERRT FOR VEREINE BEFORE UPDATE AS
BEGIN
    IF (NEW.BEZEICHNUNG = 'gesperrt') THEN EXCEPTION E_GESPERRT;
END^
SET TERM ; ^
INSERT INTO VEREINE (VEREIN_ID, BEZEICHNUNG) VALUES (1, 'SV Tell');
INSERT INTO VEREINE (VEREIN_ID, BEZEICHNUNG) VALUES (2, 'SV Adler');
INSERT INTO VEREIN_NUTZER (ID, VEREIN_ID) VALUES (1, 1);
)SQL"));
        });
        openDm();
        ASSERT_TRUE(DM1->Connected());
    }
    // DM1's own connection: the refused statements run on it and the log is read through it, so
    // ending it also ends the one DM1 works with.
    data::Connection& conn() { return DM1->IBODatabase; }
    // Counts the log rows holding the text anywhere, upper and lower case alike, as CONTAINING
    // does. A result of 1 therefore also proves that the failure was not logged twice.
    int logged(const QString& text) {
        return conn()
            .selectValue("select count(*) from errors where text containing :T", {{"T", text}})
            .toInt();
    }
    // The engine's answer to a statement of ours.
    DbError answer(const QString& sql, const QVariantMap& params = {}) {
        try {
            conn().execute(sql, params);
        } catch (const DbError& e) {
            return e;
        }
        // ADD_FAILURE does not leave the function, so a substitute error still has to be returned
        // when the engine accepts the statement.
        ADD_FAILURE() << "no error: " << sql.toStdString();
        return DbError("kein Fehler");
    }
};

// The engine's words and SQL that must not reach the user, besides the
// lines of the engine's own message.
const char* const kEngineWords[] = {
    "violation",   "constraint", "exception", "Problematic", "arithmetic", "conversion", "validation",
    "Dynamic SQL", "I/O error",  "shutdown",  "VEREIN",      "INSERT",     "UPDATE",     "DELETE",
    "SELECT",      "insert",     "update",    "delete",      "select",     "E_GESPERRT", "trigger"};

} // namespace

// Runs 12 kinds of refusal through 5 ways of showing them, 60 boxes in all. The error is made anew
// for each pair, so a refused statement has to leave the rows as they were for the next pair to
// meet the same refusal.
TEST_F(ErrorBoxes, EveryEngineAnswerABoxShowsIsGermanWithTheEnginesWordsInTheLog) {
    const QString who = QString::fromUtf8("„SV Adler“");
    struct Kind {
        const char* name;
        std::function<DbError()> make;
        QString alone; // the words without a row
        QString named; // the words naming the row (%1), where a path knows it
        QString own;   // the database's own words, which the box may show
    };
    // The statements lean on the rows of SetUp: club 1 exists, so storing key 1 again is refused;
    // row 1 of VEREIN_NUTZER uses club 1, so it cannot be deleted; there is no club 99 to refer
    // to; and -1 breaks the check ID > 0. Expected texts that stop at a semicolon or in
    // mid-sentence are beginnings, as the comparison looks at the start of the box.
    const Kind kinds[] = {
        {"a key stored twice",
         [&] { return answer("insert into vereine (verein_id, bezeichnung) values (1, 'doppelt')"); },
         "Diesen Datensatz gibt es schon; ein zweiter mit denselben Angaben kann nicht gespeichert werden.",
         "Den Datensatz von %1 gibt es schon;",
         {}},
        {"a row others still use",
         [&] { return answer("delete from vereine where verein_id = 1"); },
         "Dieser Datensatz wird noch von anderen Daten verwendet und kann nicht gelöscht werden;",
         "Der Datensatz von %1 wird noch von anderen Daten verwendet",
         {}},
        {"a row referring to none",
         [&] { return answer("insert into verein_nutzer (id, verein_id) values (2, 99)"); },
         "Der Datensatz verweist auf Daten, die es nicht (mehr) gibt;",
         "Der Datensatz von %1 verweist auf Daten",
         {}},
        {"a text too long",
         [&] {
             // 60 characters against the 50 that the expected words give as the limit.
             return answer("update vereine set bezeichnung = :T where verein_id = 2",
                           {{"T", QString(60, 'x')}});
         },
         "Ein Text ist zu lang: erlaubt sind höchstens 50 Zeichen.",
         "Ein Text des Datensatzes von %1 ist zu lang",
         {}},
        {"a number out of range",
         [&] {
             // 1 << 40 is 1099511627776, far above 2147483647, the largest value an INTEGER column
             // holds.
             return answer("update verein_nutzer set id = :N", {{"N", qint64(1) << 40}});
         },
         "Ein Wert ist zu groß oder zu klein für sein Feld;",
         "Ein Wert des Datensatzes von %1 ist zu groß oder zu klein",
         {}},
        {"a text where a number belongs",
         [&] { return answer("update verein_nutzer set verein_id = 'abc'"); },
         "Der Wert „abc“ passt nicht in sein Feld: dort gehört eine Zahl, ein Datum oder eine Uhrzeit hin.",
         "Der Wert „abc“ des Datensatzes von %1 passt nicht in sein Feld",
         {}},
        {"a value missing",
         [&] { return answer("update vereine set bezeichnung = null where verein_id = 2"); },
         "Es fehlt ein Wert, der angegeben sein muss;",
         "Im Datensatz von %1 fehlt ein Wert",
         {}},
        {"a check of the database",
         [&] { return answer("insert into verein_nutzer (id) values (-1)"); },
         "Ein Wert ist nicht zulässig;",
         "Ein Wert des Datensatzes von %1 ist nicht zulässig",
         {}},
        {"a trigger's refusal",
         [&] { return answer("update vereine set bezeichnung = 'gesperrt' where verein_id = 2"); },
         "Die Datenbank lässt das nicht zu: „Der Verein ist gesperrt“.",
         "Die Datenbank lässt den Datensatz von %1 so nicht zu: „Der Verein ist gesperrt“.",
         "Der Verein ist gesperrt"},
        {"anything else",
         [&] { return answer("select nicht_da from vereine"); },
         "Die Datenbank hat die Aktion abgelehnt;",
         "Die Datenbank hat die Aktion für den Datensatz von %1 abgelehnt;",
         {}},
        {"a database file that is not there",
         [&] {
             // Takes over the settings of the working connection and changes just the file, so the
             // missing file is what makes open() fail. DM1's connection stays open meanwhile, and
             // the log can still be written.
             data::ConnectionParams p = conn().params();
             p.file = dir.filePath("fehlt.fdb");
             data::Connection missing(p);
             try {
                 missing.open();
             } catch (const DbError& e) {
                 return e;
             }
             return DbError("kein Fehler");
         },
         "Die Datenbank kann nicht geöffnet werden: die Datei ist nicht vorhanden oder nicht lesbar.",
         "Die Datenbank kann nicht geöffnet werden: die Datei ist nicht vorhanden",
         {}},
        {"the connection lost",
         [&] {
             // The attachment's number has to be read on the connection that is to be lost, since
             // current_connection names whichever connection asks.
             const QVariant me = conn().selectValue("select current_connection from rdb$database");
             // A second station ends the attachment, so that conn() learns of the loss from its
             // own next statement, as a user's program would.
             const auto other = andereStation();
             other->execute("delete from mon$attachments where mon$attachment_id = :A", {{"A", me}});
             // The engine ends the attachment in its own time: asked once it is gone.
             for (int i = 0; i < 400 && other->selectValue("select count(*) from mon$attachments where "
                                                           "mon$attachment_id = :A",
                                                           {{"A", me}})
                                                .toInt() > 0;
                  ++i)
                 QThread::msleep(25);
             // The wait before this is bounded: 400 rounds of 25 ms, about ten seconds. Should the
             // attachment still be alive then, the select succeeds and answer() reports the
             // failure.
             return answer("select count(*) from vereine");
         },
         "Die Verbindung zur Datenbank ist nicht möglich oder unterbrochen;",
         "Die Verbindung zur Datenbank ist nicht möglich oder unterbrochen;",
         {}},
    };
    // A way for an error to reach the user. show has to open exactly one box; namesRow chooses
    // between the expected words of Kind::named and Kind::alone.
    struct Path {
        const char* name;
        std::function<void(const DbError&)> show;
        bool namesRow;
        QString lead; // what the path puts before the words
    };
    const Path paths[] = {
        {"a control's or dialog's box", [](const DbError& e) { ShowDataError(e); }, false, {}},
        {"the application's handler",
         [](const DbError& e) { TZelvoApplication::HandleException(nullptr, e); },
         false,
         {}},
        {"a row's save",
         [&](const DbError& e) {
             // WriteKind::Save is the case whose words name the row handed over in who.
             platform::showError(DM1->FailureText(e, data::WriteKind::Save, who, {}, "Test"));
         },
         true,
         {}},
        {"statements run for the user",
         [&](const DbError& e) {
             // Gets the same row as the save, but for WriteKind::Change the words without the row
             // are expected.
             platform::showError("Schwerer Fehler!\r\r" +
                                 DM1->FailureText(e, data::WriteKind::Change, who, {}, "Test"));
         },
         false, "Schwerer Fehler!\r\r"},
        {"an import's step naming the shooter",
         [](const DbError& e) {
             // The lead is joined to the error before the text is made, so the German words must
             // still be found behind it and the lead must come out in front, unchanged.
             platform::showError(
                 DM1->ShownErrorText(data::withLead("Fehler beim Import von Huber Anna 7: ", e), {}, "Test"));
         },
         false, "Fehler beim Import von Huber Anna 7: "},
    };
    for (const Kind& k : kinds) {
        for (const Path& p : paths) {
            SCOPED_TRACE(std::string(k.name) + " through " + p.name);
            // Emptied before the error is made: the counts below then belong to this pair alone,
            // and after a lost connection this statement could no longer run.
            conn().execute("delete from errors");
            const DbError e = k.make();
            ASSERT_FALSE(e.codes().isEmpty()) << e.what();
            const bool lost = e.isConnectionLost();
            // Has to exist before show, since it catches the boxes and keeps their texts; being
            // made anew in each round, it starts with no boxes from the pair before.
            platform::ScriptedMessages boxes;
            p.show(e);
            ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("|").toStdString();
            const QString box = boxes.texts().first();
            // With „SV Adler“ for %1, a text too long on the save path gives "Ein Text des
            // Datensatzes von „SV Adler“ ist zu lang". The missing file and the lost connection
            // concern no row, so their named text has no %1 and is taken as it stands, without
            // arg().
            const QString words = !p.namesRow ? k.alone : k.named.contains("%1") ? k.named.arg(who) : k.named;
            EXPECT_TRUE(box.startsWith(p.lead + words)) << box.toStdString();
            // Each line of the engine's message is looked for by itself, so a box quoting just one
            // of them fails too. The exception is a line equal to k.own, the trigger's text, which
            // the box is meant to quote.
            for (const QString& line : e.message().split('\n'))
                EXPECT_TRUE(line == k.own || !box.contains(line))
                    << line.toStdString() << ": " << box.toStdString();
            // The search minds upper and lower case: "VEREIN" finds a table or column name, while
            // "Der Verein ist gesperrt" passes. That is why the SQL verbs stand in the list in
            // both spellings.
            for (const char* word : kEngineWords)
                EXPECT_FALSE(box.contains(QLatin1String(word))) << word << ": " << box.toStdString();
            if (lost) {
                // Nothing can be written over it; the next start of the
                // connection finds the log without a record of it.
                DM1->OpenDB();
                // The reopened connection also serves the next pair, which begins by emptying the
                // log through it. The continue below skips the checks for a log record, as none is
                // expected here.
                ASSERT_TRUE(DM1->Connected());
                EXPECT_EQ(conn().selectValue("select count(*) from errors").toInt(), 0);
                continue;
            }
            // The first line is enough to find the record, and the count of 1 demands that showing
            // the error wrote it exactly once.
            const QString engine = e.message().split('\n').first();
            EXPECT_EQ(logged(engine), 1) << engine.toStdString();
            if (!e.context().isEmpty()) {
                EXPECT_EQ(logged(e.context()), 1) << "the SQL goes to the log";
            }
        }
    }
}

// A dataset's own write names its row: a key stored twice by an edited
// cell of a grid, a delete of a row others use, each through the box of
// the control that started it.
TEST_F(ErrorBoxes, ADatasetsWriteNamesItsRowInTheBox) {
    // Declared before the grid, which is given a plain pointer to it, so the grid is destroyed
    // first.
    auto vereine = std::make_unique<data::Dataset>(conn(), "VEREINE");
    vereine->Open();
    ASSERT_TRUE(vereine->Locate("VEREIN_ID", 2));
    // The description is set by hand and has to follow the cursor: the second case moves to club 1
    // and sets it again, or its box would name the wrong club.
    vereine->setRowDescription(QString::fromUtf8("„SV Adler“"));
    TDBGrid grid;
    grid.setDataSource(vereine.get());
    grid.setReadOnly(false);
    const struct {
        const char* name;
        std::function<void()> write;
        QString words;
    } cases[] = {
        {"a key stored twice by a cell",
         [&] {
             // Finds the column by field name instead of assuming a position; the loop has no
             // other end, so the grid's model must contain VEREIN_ID. Writing 1 into the row of
             // club 2 then collides with club 1. No error is caught here: the box has to come from
             // the grid's own write.
             data::DatasetModel* model = grid.gridModel();
             int column = 0;
             while (model->fieldAt(column)->FieldName() != "VEREIN_ID")
                 ++column;
             model->setData(model->index(vereine->currentRow(), column), 1, Qt::EditRole);
         },
         QString::fromUtf8("Den Datensatz von „SV Adler“ gibt es schon;")},
        {"a delete of a row others use",
         [&] {
             ASSERT_TRUE(vereine->Locate("VEREIN_ID", 1));
             vereine->setRowDescription(QString::fromUtf8("„SV Tell“"));
             // Delete() hands its error to the caller, so the test does what a control would and
             // shows it. The row's name must already be in the error by then, as ShowDataError is
             // told nothing about the dataset.
             try {
                 vereine->Delete();
             } catch (const std::exception& e) {
                 ShowDataError(e);
             }
         },
         QString::fromUtf8("Der Datensatz von „SV Tell“ wird noch von anderen Daten verwendet")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        conn().execute("delete from errors");
        platform::ScriptedMessages boxes;
        c.write();
        // Also catches a write that went through without a box, and a case that stopped early at
        // its own ASSERT, which leaves just the lambda.
        ASSERT_EQ(boxes.shown().size(), 1) << boxes.texts().join("|").toStdString();
        EXPECT_TRUE(boxes.texts().first().startsWith(c.words)) << boxes.texts().first().toStdString();
        EXPECT_FALSE(boxes.texts().first().contains("VEREIN")) << boxes.texts().first().toStdString();
        // Both refusals, of the key and of the foreign key, carry these words in the engine's
        // message, so one search serves both cases.
        EXPECT_EQ(logged("violation of"), 1);
        // Both clubs are still stored: the refused delete took no row away.
        EXPECT_EQ(conn().selectValue("select count(*) from vereine").toInt(), 2);
    }
}
