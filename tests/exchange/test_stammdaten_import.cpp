// The master-data import: member lists (header, aliases, defaults, the
// exact match, faulty lines dropped alone, encodings and quoting) and
// Torlind member databases (events, the change-date rule, event links,
// conversion rows), each failure leaving the database as it was.
#include "OtherStation.h"
#include "ReplayMemberList.h"
#include "TorlindFixture.h"

#include "exchange/BewerbExport.h"
#include "exchange/BewerbImport.h"
#include "exchange/MemberList.h"
#include "exchange/MemberWriter.h"
#include "exchange/StammdatenExport.h"
#include "exchange/StammdatenImport.h"
#include "exchange/TorlindImport.h"

#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>

#include <ctime>

#include "platform/Clock.h"

// What a writer of the tests tells other stations.
const LockPurpose kImporting{"importiert gerade Stammdaten", "Die Stammdaten wurden nicht importiert."};

// Fixture for both kinds of import. import() drives the dialog through its own click handler; a
// test then judges the status lines it returns, the message boxes caught in msgs and the rows left
// in the database. msgs gathers over the whole test, so before a second run is checked with
// succeeded() it must be cleared.
class StammdatenImport : public TorlindDb {
protected:
    // Catches the texts of the message boxes in the order they were shown, so that the tests can
    // compare them as a list.
    platform::ScriptedMessages msgs;

    // Writes the bytes unchanged, so that encodings, marks and line ends reach the import just as
    // the test spelled them. A file of the same name is overwritten, and the QFile is closed on
    // return, before the import opens the path.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Runs the import of the file; the status lines. before: what the test
    // sets up on the dialog before the start.
    QStringList import(const QString& path, const std::function<void(TfrmStammdatenImport&)>& before = {}) {
        // A new dialog for each run, so the returned status lines belong to this run alone, also
        // when a test imports several times.
        TfrmStammdatenImport d;
        d.EditDATEI->setText(path);
        if (before) before(d);
        // The handler returns when the import has ended, well or not; the status list can be read
        // right after it.
        d.ButtonIMPORTClick();
        // Checked here rather than in the tests, so it also holds for the runs that fail: whatever
        // happened, the dialog must be usable again, with both buttons enabled and the bar back at
        // 0.
        EXPECT_TRUE(d.ButtonIMPORT->isEnabled());
        EXPECT_TRUE(d.ButtonABBRUCH->isEnabled());
        EXPECT_EQ(d.ProgressBar->value(), 0);
        QStringList out;
        for (int i = 0; i < d.ListBoxSTATUS->count(); ++i)
            out << d.ListBoxSTATUS->item(i)->text();
        return out;
    }
    // Reuses the one file name liste.csv; a second call in a test replaces the first list.
    QStringList list(const QByteArray& text) { return import(file("liste.csv", text)); }
    // Stores a member directly, past the import, with the columns the tests need: club 1 and
    // status "F". Entries in more replace these defaults or add columns, e.g. {"STATUS", "A"}
    // gives "A".
    void schuetze(int id, const QString& zuname, const QString& vorname, const QDate& geb,
                  const QVariantMap& more = {}) {
        QVariantMap v{{"SCHUETZEN_ID", id}, {"ZUNAME", zuname},
                      {"VORNAME", vorname}, {"GEB_DATUM", QDateTime(geb, QTime())},
                      {"VEREIN_ID", 1},     {"STATUS", "F"}};
        // The member's row refers to club 1, so the club is made first, and once only: it outlives
        // the "delete from schuetzen" with which some tests start a new round.
        if (!conn().selectValue("select count(*) from vereine where verein_id = 1").toInt())
            row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "SV Daheim"}});
        // Runs after the defaults are set, otherwise they would overwrite what the caller asked
        // for.
        for (auto it = more.begin(); it != more.end(); ++it)
            v[it.key()] = it.value();
        row("SCHUETZEN", v);
    }
    // Compares the whole list of boxes, so a second box, or one left from an earlier run, counts
    // as a failure too.
    bool succeeded() const { return msgs.texts() == QStringList{"Die Stammdaten wurden importiert!"}; }
    // A date column as "yyyy-mm-dd".
    static QString day(const QString& column) { return "cast(cast(" + column + " as date) as varchar(10))"; }
    // Matches without the colon on purpose of counting: both the "Fehler: ..." of a single line
    // and the closing "Fehler beim Import der Stammdaten!" are found.
    static QStringList errors(const QStringList& status) {
        return status.filter(QRegularExpression("^Fehler"));
    }
};

// One column "name" is split into family and given name: "Muster Hans" gives Muster and Hans,
// "Muster" alone leaves the given name empty (not null). A year of birth becomes 1 January of that
// year, and the letter for the sex counts in either case.
TEST_F(StammdatenImport, NamesBirthYearAndSalutationFromAList) {
    // \xDF is "ß" in Windows-1252; the file has no mark, so the import has to tell the encoding
    // from the bytes.
    list("name;geburtsjahr;geschlecht\r\nMuster Hans;1990;w\r\nMaier Max;1980;m\r\nGro\xDF Gerd;1981;M\r\n"
         "Muster;1970;w\r\n");
    EXPECT_TRUE(succeeded()) << msgs.texts().join('|').toStdString();
    // The expected rows stand in text order, not in the order of the file: "Muster|Hans" comes
    // before "Muster||" because "H" sorts before "|". The other lists compared without an "order
    // by" follow the same order.
    EXPECT_EQ(rows(conn(), "select s.zuname, s.vorname, " + day("s.geb_datum") +
                               ", a.text from schuetzen s join anrede a on a.anrede_id = s.anrede_id"),
              (QStringList{"Groß|Gerd|1981-01-01|Herr", "Maier|Max|1980-01-01|Herr",
                           "Muster|Hans|1990-01-01|Frau", "Muster||1970-01-01|Frau"}));
    // Neither salutation nor sex: "Frau".
    list("ZUNAME;VORNAME\nNeu;Nina\n");
    EXPECT_EQ(rows(conn(), "select a.text from schuetzen s join anrede a on a.anrede_id = s.anrede_id where "
                           "s.zuname = 'Neu'"),
              QStringList{"Frau"});
}

// Two lines under the same header, one matching a stored member and one new, show side by side
// what a match keeps and which defaults a new member gets.
TEST_F(StammdatenImport, AliasesDefaultsAndWhatAMatchedMemberKeeps) {
    // A place that the list does not mention; were the matched member given the default place, the
    // 7 in the result would change.
    row("ORTE", {{"ORTE_ID", 7}, {"NATION", "D"}, {"PLZ", "1"}, {"BEZEICHNUNG", "Altdorf"}});
    schuetze(1, "Alt", "Anna", QDate(1970, 5, 3), {{"TEL_PRIVAT", "999"}, {"STATUS", "A"}, {"ORTE_ID", 7}});
    // Three pairs of aliases for the same column, the first of each pair empty: GEB_DAT before
    // GEBURTSDATUM, TELEFON before TEL_PRIVAT, KTO_NR before KONTO. The empty one must not hide
    // the filled one, so the phone read is 123 and the account 1.
    list("ZUNAME;VORNAME;GEB_DAT;GEBURTSDATUM;TELEFON;TEL_PRIVAT;KTO_NR;KONTO;ERF_DATUM\n"
         "Alt;Anna;;03.05.1970;;123;;1;\n"
         "Neu;Nora;;04.06.1971;;123;;1;01.02.2003\n");
    EXPECT_TRUE(succeeded());
    // His own phone 999 wins over the list's 123, while the account number he lacked takes the
    // list's 1. His entry date was null and the list's field is empty, yet he has one afterwards.
    EXPECT_EQ(
        rows(conn(), "select zuname, " + day("geb_datum") +
                         ", tel_privat, kto_nr, status, orte_id, iif(erf_datum is null, '-', 'jetzt') from "
                         "schuetzen where zuname = 'Alt'"),
        QStringList{"Alt|1970-05-03|999|1|A|7|jetzt"})
        << "the matched member: no second row, his phone, status and place kept";
    // What a new member gets without STATUS, place and club columns: "F", "ohne Ort" and "ohne
    // Verein". ABBUCHER is "F" here, whereas TMemberWriter fills in "N" when the values it is
    // given lack that column; the two defaults are separate.
    EXPECT_EQ(
        rows(conn(), "select s.tel_privat, s.kto_nr, s.status, o.bezeichnung, v.bezeichnung, " +
                         day("s.erf_datum") +
                         ", s.abbucher from schuetzen s join orte o on o.orte_id = s.orte_id join vereine "
                         "v on v.verein_id = s.verein_id where s.zuname = 'Neu'"),
        QStringList{"123|1|F|ohne Ort|ohne Verein|2003-02-01|F"});
    EXPECT_EQ(count("select count(*) from schuetzen"), 2);

    // An empty STATUS gives "F"; place columns replace a matched member's place.
    list("ZUNAME;VORNAME;GEBURTSDATUM;STATUS;PLZ;ORT\nAlt;Anna;03.05.1970;;2;Neudorf\n");
    // The STATUS column is present but empty, and this overwrites Anna's "A" with "F"; in the list
    // before, which had no STATUS column, her "A" stayed.
    EXPECT_EQ(rows(conn(),
                   "select s.status, o.plz, o.bezeichnung from schuetzen s join orte o on o.orte_id = "
                   "s.orte_id where s.schuetzen_id = 1"),
              QStringList{"F|2|Neudorf"});
}

// Follows the search for a member through its less plain cases: blanks after the name, two members
// with the same name and birth date, and a member who did not exist when the import began.
TEST_F(StammdatenImport, TwinsTrailingBlanksAndMembersAnEarlierLineAdded) {
    // Stored with the larger id first, so that taking whichever row was stored first would pick 5
    // and fail.
    schuetze(5, "Zwilling", "Zora", QDate(1980, 1, 1));
    schuetze(3, "Zwilling", "Zora", QDate(1980, 1, 1));
    // The phone tells which member each line reached: 111 must land on one twin, 222 creates
    // Doppelt, and 333 must find that new member and leave his 222 alone. The third line's blank
    // after the name is part of the test.
    list("ZUNAME;VORNAME;GEBURTSDATUM;TELEFON;TEL_PRIVAT;VEREIN\n"
         "Zwilling  ;Zora;01.01.1980;111;;\n"
         "Doppelt;Dora;02.02.1982;222;;Neuverein\n"
         "Doppelt ;Dora;02.02.1982;;333;Neuverein\n");
    EXPECT_TRUE(succeeded());
    EXPECT_EQ(rows(conn(), "select schuetzen_id, coalesce(tel_privat, '-') from schuetzen where zuname = "
                           "'Zwilling' order by schuetzen_id"),
              (QStringList{"3|111", "5|-"}))
        << "trailing blanks do not count; of twins the smallest id";
    EXPECT_EQ(rows(conn(), "select tel_privat from schuetzen where zuname = 'Doppelt'"), QStringList{"222"})
        << "the member the second line added is the third's, his phone kept";
    // The second line makes the club and the third finds it again, within the same import.
    EXPECT_EQ(count("select count(*) from vereine where bezeichnung = 'Neuverein'"), 1);
}

// The register exported and imported again is the same register: members
// without a birth date (typed: 01.01.0100, imported before: 30.12.1899) are
// written empty and found again, not added a second time.
TEST_F(StammdatenImport, AnExportedRegisterImportedAgainKeepsItsMembers) {
    // One member with a real birth date and one for each of the two dates that stand for "none".
    schuetze(1, "Aktiv", "Anton", QDate(1970, 5, 3));
    schuetze(2, "Passiv", "Paula", QDate(100, 1, 1));
    schuetze(3, "Leer", "Lena", QDate(1899, 12, 30));
    const QString path = dir.filePath("register.csv");
    {
        // The export dialog lives in its own block, so it is gone before the import reads the file
        // it wrote.
        TfrmStammdatenExport d;
        d.EditDATEI->setText(path);
        d.BttonEXPORTClick();
    }
    // Stops the test here if the export failed; importing a missing or partial file would only add
    // misleading errors.
    ASSERT_EQ(msgs.texts(), QStringList{"Die Stammdaten wurden exportiert!"});
    // Drops the export's box, as succeeded() expects the import's alone.
    msgs.clear();
    import(path);
    EXPECT_TRUE(succeeded()) << msgs.texts().join('|').toStdString();
    EXPECT_EQ(rows(conn(), "select schuetzen_id, zuname, " + day("geb_datum") + " from schuetzen order by 1"),
              (QStringList{"1|Aktiv|1970-05-03", "2|Passiv|0100-01-01", "3|Leer|1899-12-30"}));
}

TEST_F(StammdatenImport, FaultyLinesAreReportedAndSkippedTheRestImported) {
    // The faulty lines lie between two good ones. The open quote is right before the last good
    // line on purpose: it must end with its own line and not swallow Letzt.
    const QStringList status = list("ZUNAME;VORNAME;GEBURTSDATUM;STRASSE\n"
                                    "Erst;Emil;01.01.1960;Weg 1\n"
                                    "Falsch;Fritz;31.02.1970;Weg 2\n"
                                    "Kurz;Karl;02.02.1962\n"
                                    "\n"
                                    ";;03.03.1963;Weg 3\n"
                                    "\"Offen;Otto;04.04.1964;Weg 4\n"
                                    "Letzt;Lisa;05.05.1965;Weg 5\n");
    EXPECT_TRUE(succeeded());
    EXPECT_EQ(errors(status).size(), 4) << status.join('|').toStdString();
    // 31 February has the right form and still is no date, so the check goes beyond the pattern of
    // digits and dots.
    EXPECT_TRUE(status.contains("Fehler: '31.02.1970' ist kein gültiges Datum."));
    // Kurz is one of the two: three fields under a header of four columns.
    EXPECT_EQ(status.count("Fehler: Die Zeile hat zu wenige Felder!"), 2);
    // The first and the last line are stored, so a refused line neither ends the import nor undoes
    // what came before it.
    EXPECT_EQ(rows(conn(), "select zuname, strasse from schuetzen"),
              (QStringList{"Erst|Weg 1", "Letzt|Weg 5"}));
}

// Each refused line is named right before its error: by its names, or by its
// line number when the names cannot be read.
TEST_F(StammdatenImport, EachRefusedLineIsNamedBeforeItsError) {
    // Jahr has an empty birth date, which is allowed, so that line must not turn up among the
    // refused ones.
    const QStringList status = list("ZUNAME;VORNAME;GEBURTSDATUM;STRASSE\n"
                                    "Erst;Emil;01.01.1960;Weg 1\n"
                                    "Falsch;Fritz;31.02.1970;Weg 2\n"
                                    "Kurz;Karl;02.02.1962\n"
                                    "\n"
                                    "Jahr;Jana;;Weg 6\n"
                                    "\"Offen;Otto;04.04.1964;Weg 4\n");
    QStringList named;
    // Starts at 1 because the line before is looked up. The colon in "Fehler: " keeps out the
    // closing line of a failed import, which has none.
    for (qsizetype k = 1; k < status.size(); ++k)
        if (status[k].startsWith("Fehler: ")) named << status[k - 1];
    EXPECT_EQ(named, (QStringList{"Importiere Falsch Fritz ...", "Importiere Kurz Karl ...",
                                  "Importiere Zeile 5 ...", "Importiere Zeile 7 ..."}))
        << status.join('|').toStdString();
}

// A line whose member cannot be written (another workstation holds him) goes
// alone, with the club it made; a line that made nothing goes without one.
TEST_F(StammdatenImport, AMemberLockedElsewhereDropsHisLineAndTheClubItMade) {
    // Gustav is in club 1, "SV Daheim"; he must still be there at the end, although three lines
    // try to move or rewrite him.
    schuetze(1, "Gesperrt", "Gustav", QDate(1970, 1, 1));
    data::Connection other;
    other.setParams(conn().params());
    other.open();
    // The update stays uncommitted until the rollback below, and so holds Gustav's row against the
    // import for the whole run.
    other.startTransaction();
    other.execute("update schuetzen set strasse = 'Woanders' where schuetzen_id = 1");
    // In seconds. Three lines run into the held row, and each waits this long before it is given
    // up.
    conn().setLockTimeout(1);
    // The order matters. Line one makes Neuverein and is undone with it; the fourth line then
    // needs the same club and must make it again, not use the key of the undone row. Einmalverein
    // occurs in a refused line alone, so nothing may remain of it.
    const QStringList status = list("ZUNAME;VORNAME;GEBURTSDATUM;VEREIN\n"
                                    "Gesperrt;Gustav;01.01.1970;Neuverein\n"
                                    "Frei;Fritz;02.02.1962;SV Daheim\n"
                                    "Gesperrt;Gustav;01.01.1970;SV Daheim\n"
                                    "Neu;Nora;03.03.1963;Neuverein\n"
                                    "Gesperrt;Gustav;01.01.1970;Einmalverein\n");
    // The status lines are already collected; now the held row is let go, and the other station's
    // street is withdrawn.
    other.rollback();
    EXPECT_TRUE(succeeded());
    // The three Gesperrt lines. Frei and Neu get through, so the lock costs just the lines that
    // need that member.
    EXPECT_EQ(errors(status).size(), 3) << status.join('|').toStdString();
    EXPECT_EQ(rows(conn(), "select s.zuname, v.bezeichnung from schuetzen s join vereine v on v.verein_id = "
                           "s.verein_id"),
              (QStringList{"Frei|SV Daheim", "Gesperrt|SV Daheim", "Neu|Neuverein"}));
    EXPECT_EQ(count("select count(*) from vereine where bezeichnung = 'Neuverein'"), 1);
    EXPECT_EQ(count("select count(*) from vereine where bezeichnung = 'Einmalverein'"), 0);
    // Null, so neither the other station's "Woanders" nor anything of the refused lines was
    // stored.
    EXPECT_EQ(rows(conn(), "select strasse from schuetzen where schuetzen_id = 1"), QStringList{"<null>"});
}

// A list import waiting for another station that adds members: the wait,
// cancelled by the user, is told in the status list in German words, and
// nothing is imported.
TEST_F(StammdatenImport, ACancelledWaitForAnotherStationAddingMembersIsToldInTheList) {
    // The other station opens its transaction without a statement of its own and then takes the
    // register's lock in it; the lock lasts until finish().
    testsupport::OtherStation other(andereStation());
    other.takeAndHold({});
    LockMemberRegister(other.connection(), kImporting);
    // Answers in the user's place while the import waits. Returning false cancels at the first
    // question, so the test does not depend on a time-out.
    testsupport::ScriptedWait wait;
    wait.goOn = [](int) { return false; };
    const QStringList status = list("ZUNAME;VORNAME\nNeu;Nora\n");
    other.finish();
    // The message joins two sources: what the holder is doing comes from the purpose it gave with
    // its lock, the first text of kImporting, and what did not happen from the purpose of the
    // waiting import. Then follow the blank line and the closing line of a failed run.
    EXPECT_EQ(status.mid(status.size() - 3),
              (QStringList{
                  "Fehler: Das Warten auf den anderen Arbeitsplatz wurde abgebrochen (er importiert gerade "
                  "Stammdaten). Die Stammdaten wurden nicht importiert; es wurde nichts geändert.",
                  "", "Fehler beim Import der Stammdaten!"}))
        << status.join('|').toStdString();
    // A cancelled wait is told in the list alone; neither the success box nor an error box
    // appears.
    EXPECT_EQ(msgs.texts(), QStringList{});
    EXPECT_EQ(count("select count(*) from schuetzen"), 0);
}

// The imports find a member, then write him: after another station's
// delete in between he is stored anew under his key, so that the rows the
// import refers to him by are not left without him; where the values lack
// a column he must have, the write fails with a word.
TEST_F(StammdatenImport, AMemberDeletedElsewhereAfterHeWasFoundIsStoredAnew) {
    // A connection of its own, so that its delete takes effect between the import's search and its
    // write, and its later query shows what was really committed.
    data::Connection other;
    other.setParams(conn().params());
    other.open();
    // Handed to Update beside the values: the name and birth date that are needed if the row has
    // to be stored anew. The values of an import to a known member would not contain them.
    const QVariantMap name{
        {"ZUNAME", "Weg"}, {"VORNAME", "Wilma"}, {"GEB_DATUM", QDateTime(QDate(1970, 1, 1), QTime())}};
    // With VEREIN_ID in the values the row can be made again; without it the column a member must
    // have is missing, and the write has to fail.
    for (const bool withClub : {true, false}) {
        schuetze(1, "Weg", "Wilma", QDate(1970, 1, 1));
        // The search and the write share one transaction, as in the imports. ASSERT_EQ inside
        // leaves the lambda, not the test.
        DM1->RunInTransaction([&] {
            TMemberWriter members(*DM1, kImporting);
            const int id = DM1->FindSchuetze("Weg", "Wilma", QDate(1970, 1, 1));
            ASSERT_EQ(id, 1);
            // Falls exactly between FindSchuetze and Update: the key 1 is known to the writer, the
            // row behind it is gone.
            other.execute("delete from schuetzen where schuetzen_id = 1");
            QVariantMap values{{"STRASSE", "Hier"}};
            if (withClub) values.insert("VEREIN_ID", 1);
            try {
                // Finds no row to change under the key and stores one with id, values and name
                // together. The EXPECTs on either side of the catch make sure that it throws in
                // the second round and does not in the first.
                members.Update(id, values, name);
                EXPECT_TRUE(withClub);
            } catch (const data::DbError& e) {
                EXPECT_FALSE(withClub);
                EXPECT_EQ(
                    e.message(),
                    "Ein Schütze des Imports (ID 1) wurde inzwischen von einer anderen Station gelöscht.");
            }
        });
        // The street comes from the values, name and birth date from the third argument, and
        // status "F" and ABBUCHER "N" are the writer's defaults for a new row. The old row's other
        // data are not brought back.
        EXPECT_EQ(rows(other, "select schuetzen_id, zuname, vorname, " + day("geb_datum") +
                                  ", strasse, status, abbucher from schuetzen"),
                  withClub ? QStringList{"1|Weg|Wilma|1970-01-01|Hier|F|N"} : QStringList{})
            << withClub;
        // Clears the key 1, which the next round stores again.
        other.execute("delete from schuetzen");
    }
}

// A list's new members take the key and the number after the register's
// largest, as max() of each column counts them: none for an empty register
// or members without a number, a negative one too.
TEST_F(StammdatenImport, NewMembersAreKeyedAndNumberedAfterTheLargestOfTheRegister) {
    // Key and number are counted separately. With numbers 500 and 3 on the keys 1 and 2 the next
    // are 3 and 501, so the largest number need not belong to the largest key. A lone -5 gives -4,
    // not 1: a maximum that started from 0 would fail here.
    const struct {
        QList<QPair<int, QVariant>> members; // key, number
        int id, nummer;                      // of the first new member
    } cases[] = {
        {{}, 1, 1},
        {{{1, QVariant()}, {7, QVariant()}}, 8, 1},
        {{{1, 500}, {2, 3}}, 3, 501},
        {{{3, -5}}, 4, -4},
    };
    for (const auto& c : cases) {
        conn().execute("delete from schuetzen");
        int n = 0;
        // The counter gives the members different given names, so they are not twins of one
        // another.
        for (const auto& [id, nummer] : c.members)
            schuetze(id, "Alt", QString::number(++n), QDate(1970, 1, 1), {{"SCHUETZEN_NUMMER", nummer}});
        // Two new members, because the second is where counting on shows: it must get the key and
        // the number one above the first.
        list("ZUNAME;VORNAME\nNeu;Nora\nNeu;Nils\n");
        EXPECT_EQ(rows(conn(),
                       "select schuetzen_id, schuetzen_nummer from schuetzen where zuname = 'Neu' order "
                       "by schuetzen_id"),
                  (QStringList{QString("%1|%2").arg(c.id).arg(c.nummer),
                               QString("%1|%2").arg(c.id + 1).arg(c.nummer + 1)}))
            << c.id;
    }
}

// The key counted on from the register's read may be taken by another
// station after that read: its new member, not yet committed when the list
// is read, is committed while the import's insert waits for the key, or
// stays held past the lock time-out. The import's members take keys beyond
// it; no line is refused.
TEST_F(StammdatenImport, ANewMembersKeyAnotherStationTakesMeanwhileIsSteppedOver) {
    // Both rounds end with the same keys for the import's members; they differ in whether the
    // stranger remains.
    for (const bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "commits" : "holds past the lock time-out");
        conn().execute("delete from schuetzen");
        // The largest key is 1, so the import reckons with 2 for its first new member, the very
        // key the other station takes below.
        schuetze(1, "Alt", "Anton", QDate(1970, 1, 1), {{"SCHUETZEN_NUMMER", 1}});
        // Keeps the round in which the key stays held from waiting long.
        conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
        testsupport::OtherStation other(andereStation());
        const QString fremd = "insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                              "abbucher) values (2, 'Fremd', 'Franz', date '1971-01-01', 1, 'F', 'N')";
        // In both cases the row is inserted but uncommitted when the list is read, so the import
        // cannot see it and learns of the taken key at its own insert.
        if (commits)
            other.takeAndCommit({fremd});
        else
            other.takeAndHold({fremd});
        // succeeded() expects this round's box alone.
        msgs.clear();
        const QStringList status = list("ZUNAME;VORNAME\nNeu;Nora\nNeu;Nils\n");
        other.finish();
        EXPECT_TRUE(succeeded()) << status.join('|').toStdString();
        EXPECT_TRUE(errors(status).isEmpty()) << status.join('|').toStdString();
        // Nora steps from 2 to 3, and Nils goes on from there to 4 without trying 2 again. If the
        // stranger held on, his row is undone by finish() and the key 2 stays a gap.
        QStringList want{"1|Alt|Anton", "3|Neu|Nora", "4|Neu|Nils"};
        if (commits) want.insert(1, "2|Fremd|Franz");
        EXPECT_EQ(rows(conn(), "select schuetzen_id, zuname, vorname from schuetzen order by schuetzen_id"), want);
    }
}

// The writer keeps a statement for each kind of write and set of columns:
// each write stores its values in their columns, also after one of as many
// other columns or of the same columns by the other kind.
TEST_F(StammdatenImport, EachWriteOfTheMemberWriterStoresItsOwnColumns) {
    // The writer is called directly here, so the club that both members refer to must be stored
    // first.
    row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "SV Daheim"}});
    // Begun by hand, as no RunInTransaction surrounds the writes; the commit below ends it.
    conn().startTransaction();
    TMemberWriter members(*DM1, kImporting);
    const QDateTime geb(QDate(1970, 1, 1), QTime());
    // The two inserts have equally many columns and differ in one, TITEL against BANK. Statements
    // told apart by their number of columns alone would put "Bank" into the title.
    const int a = members.Insert(QVariantMap{
        {"ZUNAME", "A"}, {"VORNAME", "a"}, {"GEB_DATUM", geb}, {"VEREIN_ID", 1}, {"TITEL", "Dr."}});
    const int b = members.Insert(QVariantMap{
        {"ZUNAME", "B"}, {"VORNAME", "b"}, {"GEB_DATUM", geb}, {"VEREIN_ID", 1}, {"BANK", "Bank"}});
    // The columns a's insert wrote with its defaults.
    const QDateTime t(QDate(2020, 1, 2), QTime(3, 4, 5));
    // The five columns given to a's insert and the five the writer added make these ten, now for
    // an update. Statements told apart by their columns alone would run the insert a second time.
    members.Update(a,
                   QVariantMap{{"ZUNAME", "A2"},
                               {"VORNAME", "a2"},
                               {"GEB_DATUM", geb},
                               {"VEREIN_ID", 1},
                               {"TITEL", "Prof."},
                               {"SCHUETZEN_NUMMER", 70},
                               {"ABBUCHER", "J"},
                               {"STATUS", "A"},
                               {"ERF_DATUM", t},
                               {"AEN_DATUM", t}},
                   {});
    // Two updates of one column each, again alike in kind and number: "Kasse" must reach BANK and
    // leave the title "Ing." as it is.
    members.Update(b, QVariantMap{{"TITEL", "Ing."}}, {});
    members.Update(b, QVariantMap{{"BANK", "Kasse"}}, {});
    // Column names in any case, as the engine takes them; one it lacks writes nothing.
    members.Update(b, QVariantMap{{"Strasse", "Weg 1"}}, {});
    // STRASE is no column of the table. The write is refused as a whole, so the correctly named
    // STRASSE beside it must keep "Weg 1".
    EXPECT_THROW(members.Update(b, QVariantMap{{"STRASSE", "Weg 2"}, {"STRASE", "Weg 2"}}, {}),
                 data::DbError);
    conn().commit();
    // b's number is 2, as a had number 1 when b was inserted; a's change to 70 came later. b's
    // "N", "F" and the last "F" show the writer's defaults and that a's time did not reach him.
    EXPECT_EQ(rows(conn(),
                   "select schuetzen_id, zuname, vorname, titel, bank, strasse, schuetzen_nummer, abbucher, "
                   "status, iif(erf_datum = timestamp '2020-01-02 03:04:05', 'T', 'F') from schuetzen "
                   "order by schuetzen_id"),
              (QStringList{QString("%1|A2|a2|Prof.|<null>|<null>|70|J|A|T").arg(a),
                           QString("%1|B|b|Ing.|Kasse|Weg 1|2|N|F|F").arg(b)}));
}

// The same header and import path for every encoding; only the bytes differ, and the stored text
// must come out alike.
TEST_F(StammdatenImport, EncodingsAndQuoting) {
    const QByteArray header = "ZUNAME;VORNAME;STRASSE\r\n";
    // "ü" is written as two bytes after the UTF-8 mark and as the single byte \xFC in
    // Windows-1252. The quoted "a;b" must stay one field despite the separator, and a doubled
    // quote inside quotes stands for one.
    const struct {
        const char* name;
        QByteArray bytes;
        QString zuname, strasse;
    } cases[] = {
        {"utf-8 mark", "\xEF\xBB\xBF" + header + "M\xC3\xBCller;Jo;a\r\n", "Müller", "a"},
        {"Windows-1252", header + "M\xFCller;Jo;\"a;b\"\r\n", "Müller", "a;b"},
        {"doubled quote", header + "Quote;Jo;\"sagt \"\"hallo\"\"\"\r\n", "Quote", "sagt \"hallo\""},
    };
    for (const auto& c : cases) {
        // Leaves the one member of the round, so the result can be compared as a single row.
        conn().execute("delete from schuetzen");
        list(c.bytes);
        EXPECT_EQ(rows(conn(), "select zuname, strasse from schuetzen"),
                  QStringList{c.zuname + '|' + c.strasse})
            << c.name;
    }
    // Both byte orders, since the import has to take the order from the mark.
    for (const auto& [encoding, name] : {std::pair{QStringConverter::Utf16LE, "utf-16le"},
                                         std::pair{QStringConverter::Utf16BE, "utf-16be"}}) {
        conn().execute("delete from schuetzen");
        // A new encoder for each round: it writes the mark before its first output only.
        QStringEncoder e(encoding, QStringConverter::Flag::WriteBom);
        list(e(QString("ZUNAME;VORNAME\r\nÖzil;Ümit\r\n")));
        EXPECT_EQ(rows(conn(), "select zuname, vorname from schuetzen"), QStringList{"Özil|Ümit"}) << name;
    }
}

// Faults that do not belong to a single line end the whole import. They are told in the status
// list, and the member stored first serves to show that the database is as before.
TEST_F(StammdatenImport, FailuresOutsideALineUndoEverythingWithoutABox) {
    schuetze(1, "Alt", "Anna", QDate(1970, 5, 3));
    // Neither column is a name, so the import stops at the header and does not get to the line
    // with Alt;Anna, although that member exists.
    const QStringList noNames = list("FOO;BAR\nAlt;Anna\n");
    // The full list, to pin the order: file name in capitals, the step, its error, a blank line,
    // the closing line.
    EXPECT_EQ(noNames,
              (QStringList{"Importiere " + dir.filePath("liste.csv").toUpper() + " ...",
                           "Analysiere Kopfzeile ...", "Fehler: Die Kopfzeile enthält keine Namensspalte!",
                           "", "Fehler beim Import der Stammdaten!"}));
    EXPECT_EQ(msgs.texts(), QStringList{});

    // Random bytes named as a Torlind file, and a Torlind file without the member tables.
    const QString bad = file("kaputt.gdb", QByteArray(4096, '\x5a'));
    const QStringList garbage = import(bad);
    // Just the end is compared; how the damaged file is described before it is left open.
    EXPECT_EQ(garbage.mid(garbage.size() - 2), (QStringList{"", "Fehler beim Import der Stammdaten!"}));
    // Takes away one table the import needs. The connection is closed afterwards, as the import
    // opens the file itself.
    tl().execute("drop table mitereig");
    torlindDb->close();
    const QStringList refused = import(torlindDb->file());
    EXPECT_TRUE(refused.contains("Die Datei ist keine gültige Torlind-Datenbank: MITEREIG"))
        << refused.join('|').toStdString();
    EXPECT_EQ(msgs.texts(), QStringList{});
    // Checked after the three failures together: the member is still there and alone.
    EXPECT_EQ(rows(conn(), "select zuname from schuetzen"), QStringList{"Alt"});

    list("");
    // An empty file shows no success box either.
    EXPECT_EQ(msgs.texts(), QStringList{});
    import(dir.filePath("fehlt.csv"));
    // A missing file is the exception: it is told in a box.
    EXPECT_EQ(msgs.texts(), QStringList{"Die Datei wurde nicht gefunden!"});
}

// Adds the source side. mitglied() and ereignis() fill the Torlind file through tl(), while
// schuetze() and row() of the base fill the local database through conn(); run() then imports the
// one into the other.
class TorlindMitglieder : public StammdatenImport {
protected:
    // The street "Torlindweg" marks data from the file. The tests give local members "Hausweg", so
    // the street stored at the end tells whose data won. aen is the date of the last change that
    // this decision rests on.
    void mitglied(int nr, const QString& zuname, const QString& vorname, const QDate& geb,
                  const QDateTime& aen, const QVariantMap& more = {}) {
        QVariantMap v{{"MITGLIEDS_NR", nr},     {"ZUNAME", zuname},
                      {"VORNAME", vorname},     {"GEB_DATUM", QDateTime(geb, QTime())},
                      {"AEN_DATUM", aen},       {"VEREINS_NR", 1},
                      {"STRASSE", "Torlindweg"}};
        for (auto it = more.begin(); it != more.end(); ++it)
            v[it.key()] = it.value();
        testsupport::insertRow(tl(), "MITGLIED", v);
    }
    // The one value :V fills both the first and the last day, so the events made here last a day.
    void ereignis(int nr, const QString& name, const QDate& von) {
        tl().execute("insert into ereignis values (:N, :B, :V, :V)",
                     {{"N", nr}, {"B", name}, {"V", QDateTime(von, QTime())}});
    }
    // Closes the test's own connection first, so that its rows are in the file and the import can
    // open it. Calling it again for a second run is fine.
    QStringList run(const std::function<void(TfrmStammdatenImport&)>& before = {}) {
        torlindDb->close();
        return import(torlindDb->file(), before);
    }
};

// An event another tool stored with times finer than a millisecond is the
// event of the same name and times in the file, read to the millisecond:
// it is not stored a second time, and the member is linked to it.
TEST_F(TorlindMitglieder, AnEventWithTimesFinerThanAMillisecondIsKnown) {
    // 123.4 milliseconds. Read to the millisecond this becomes 123, so a search for exactly that
    // time would miss the stored event and add it again.
    const QString at = "timestamp '2020-03-01 10:00:00.1234'";
    conn().execute(
        "insert into ereignis (ereignis_id, bezeichnung, datum_von, datum_bis) values (1, 'Fest', " + at +
        ", " + at + ")");
    tl().execute("insert into ereignis values (10, 'Fest', " + at + ", " + at + ")");
    mitglied(100, "Huber", "Anna", QDate(1980, 1, 2), QDateTime(QDate(2021, 1, 1), QTime()));
    tl().execute("insert into mitereig values (100, 10)");
    const QStringList status = run();
    ASSERT_TRUE(succeeded()) << status.join('|').toStdString();
    EXPECT_EQ(rows(conn(), "select ereignis_id from ereignis"), QStringList{"1"});
    // The link carries the local event's id 1, not the file's 10: the file's keys are translated
    // on the way.
    EXPECT_EQ(rows(conn(), "select ereignis_id from schuetzen_ereignis"), QStringList{"1"});
}

// Another station writes the member or his event link that the import of a
// Torlind member database is about to write, once its status line shows:
// the import ends with the file's member and link stored once; a row held
// past the lock time-out stops it in German words, nothing of it written,
// and a rerun finishes.
TEST_F(TorlindMitglieder, AnotherStationsWriteOfAMemberOrLinkDuringTheImport) {
    using testsupport::Meanwhile;
    // One entry for each table written late in the import. The status line is shown just before
    // that write, which makes it the moment to interfere; change and remove are the statements the
    // other station may run then.
    const struct {
        const char* path;
        const char* line; // the status line at which the other station writes
        const char *change, *remove;
    } paths[] = {
        {"member", "Importiere Schützen ...", "update schuetzen set strasse = 'Woanders' where schuetzen_id = 1",
         "delete from schuetzen where schuetzen_id = 1"},
        {"event link", "Importiere Ereigniszuordnung ...",
         "insert into schuetzen_ereignis (schuetzen_id, ereignis_id) values (1, 1)",
         "delete from schuetzen_ereignis where schuetzen_id = 1 and ereignis_id = 1"},
    };
    // The event is known on both sides, so the import has no event to add and the two
    // interferences meet just the member or the link.
    row("EREIGNIS", {{"EREIGNIS_ID", 1},
                     {"BEZEICHNUNG", "Vereinsmeisterschaft"},
                     {"DATUM_VON", QDateTime(QDate(2020, 3, 1), QTime())},
                     {"DATUM_BIS", QDateTime(QDate(2020, 3, 1), QTime())}});
    ereignis(10, "Vereinsmeisterschaft", QDate(2020, 3, 1));
    mitglied(100, "Huber", "Anna", QDate(1980, 1, 2), QDateTime(QDate(2021, 1, 1), QTime()));
    tl().execute("insert into mitereig values (100, 10)");
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    // One row that shows it all: the member's key, whose street he has, and how often he is
    // linked.
    const QString stored = "select s.schuetzen_id, s.strasse, (select count(*) from schuetzen_ereignis se where "
                           "se.schuetzen_id = s.schuetzen_id) from schuetzen s";
    for (const auto& p : paths) {
        for (const Meanwhile what : testsupport::kEveryMeanwhile) {
            SCOPED_TRACE(std::string(p.path) + ": " + testsupport::describe(what));
            // Links and conversion rows go before the members they refer to.
            conn().execute("delete from schuetzen_ereignis");
            conn().execute("delete from konvert_mitglied");
            conn().execute("delete from schuetzen");
            // Changed in 2020, the file's member in 2021: the file is newer, so the import must
            // write him and thereby meets the other station.
            schuetze(1, "Huber", "Anna", QDate(1980, 1, 2),
                     {{"STRASSE", "Hausweg"}, {"AEN_DATUM", QDateTime(QDate(2020, 1, 1), QTime())}});
            // The other station can delete a link only if there is one; in the other cases its
            // insert creates the link the import is about to add.
            if (what == Meanwhile::DeletesAndCommits)
                row("SCHUETZEN_EREIGNIS", {{"SCHUETZEN_ID", 1}, {"EREIGNIS_ID", 1}});
            const QStringList before = rows(conn(), stored);
            testsupport::OtherStation other(andereStation());
            bool taken = false;
            auto watch = [&](TfrmStammdatenImport& d) {
                // The slot runs inside the import, as soon as the status line is added, and the
                // import goes on when it returns. The list is captured as a copy of the pointer
                // because the parameter d is gone by then; what the slot takes by reference lives
                // in the loop.
                QObject::connect(d.ListBoxSTATUS->model(), &QAbstractItemModel::rowsInserted, &d,
                                 [&, list = d.ListBoxSTATUS](const QModelIndex&, int first) {
                                     // Reacts to the one wanted line and once only. taken is set
                                     // before the other station acts.
                                     if (taken || list->item(first)->text() != p.line) return;
                                     taken = true;
                                     other.meanwhile(what, {p.change}, {p.remove});
                                 });
            };
            msgs.clear();
            const QStringList status = run(watch);
            other.finish();
            // Without this the test would pass untested if the wording of a status line changed
            // and the slot no longer found it.
            ASSERT_TRUE(taken);
            // The row stays held longer than the import waits. It must give up, name the member in
            // its message and undo also what it had written before that step.
            if (what == Meanwhile::HoldsPastTimeOut) {
                EXPECT_TRUE(msgs.texts().isEmpty());
                EXPECT_TRUE(status.contains("Fehler: Die Daten von Huber Anna werden gerade an einer anderen "
                                            "Station geändert; es wurde nichts geändert. Bitte versuchen Sie "
                                            "es gleich noch einmal."))
                    << status.join('|').toStdString();
                EXPECT_EQ(rows(conn(), stored), before) << "nothing of the import is stored";
                msgs.clear();
                // Run again without the slot, after finish() has let the row go. The messages were
                // cleared, so the check below is about this run.
                run();
            }
            EXPECT_TRUE(succeeded()) << status.join('|').toStdString();
            // The same end whatever happened in between: one member with the file's street and one
            // link.
            EXPECT_EQ(rows(conn(), stored), QStringList{"1|Torlindweg|1"});
        }
    }
}

// The main path in one import: events, members, links and the rows that note which local member a
// file's member became.
TEST_F(TorlindMitglieder, EventsMembersLinksAndConversionRows) {
    row("EREIGNIS", {{"EREIGNIS_ID", 1},
                     {"BEZEICHNUNG", "Vereinsmeisterschaft"},
                     {"DATUM_VON", QDateTime(QDate(2020, 3, 1), QTime())},
                     {"DATUM_BIS", QDateTime(QDate(2020, 3, 1), QTime())}});
    ereignis(10, "Vereinsmeisterschaft", QDate(2020, 3, 1)); // known
    ereignis(11, "Vereinsmeisterschaft", QDate(2021, 3, 1)); // other dates: new
    ereignis(12, "Gauschießen", QDate(2020, 3, 1));          // other name: new
    // The local twin changed after Torlind's change: his data stay.
    schuetze(1, "Huber", "Anna", QDate(1980, 1, 2),
             {{"STRASSE", "Hausweg"},
              {"AEN_DATUM", QDateTime(QDate(2022, 1, 1), QTime())},
              {"SCHUETZEN_NUMMER", 77}});
    mitglied(100, "Huber", "Anna", QDate(1980, 1, 2), QDateTime(QDate(2021, 1, 1), QTime()));
    // Wants the number 77, which Huber has, and gets 78, the next after the largest. His entry
    // date is taken from the file.
    mitglied(101, "Neu", "Nils", QDate(1990, 1, 2), QDateTime(QDate(2021, 1, 1), QTime()),
             {{"ID_NUMMER", 77}, {"ERF_DATUM", QDateTime(QDate(2001, 2, 3), QTime())}});
    // 90 is free and is kept. No entry date is given, so the day of the import is stored.
    mitglied(102, "Zahl", "Zora", QDate(1991, 1, 2), QDateTime(QDate(2021, 1, 1), QTime()),
             {{"ID_NUMMER", 90}});
    // The member 102 gets no link, and the event 10 has to be translated to the local 1.
    for (const auto& [m, e] : QList<QPair<int, int>>{{100, 10}, {100, 12}, {101, 11}})
        tl().execute("insert into mitereig values (:M, :E)", {{"M", m}, {"E", e}});

    const QStringList status = run();
    ASSERT_TRUE(succeeded()) << status.join('|').toStdString();
    EXPECT_EQ(rows(conn(), "select bezeichnung, " + day("datum_von") + " from ereignis"),
              (QStringList{"Gauschießen|2020-03-01", "Vereinsmeisterschaft|2020-03-01",
                           "Vereinsmeisterschaft|2021-03-01"}));
    // Huber's row is left alone down to the missing entry date ("-"), which is not filled in. The
    // day for Zahl is taken from the program's clock, the one the import can be expected to share.
    EXPECT_EQ(rows(conn(), "select zuname, strasse, schuetzen_nummer, status, coalesce(" + day("erf_datum") +
                               ", '-') from schuetzen"),
              (QStringList{"Huber|Hausweg|77|F|-", "Neu|Torlindweg|78|F|2001-02-03",
                           "Zahl|Torlindweg|90|F|" + platform::now().date().toString("yyyy-MM-dd")}))
        << "a number another member has is not written: the proposal instead";
    // Huber keeps his own data but still gets the file's two links; the change date decides on the
    // member's columns, not on his events.
    EXPECT_EQ(
        rows(conn(), "select s.zuname, " + day("e.datum_von") +
                         ", e.bezeichnung from schuetzen_ereignis se join schuetzen s on s.schuetzen_id = "
                         "se.schuetzen_id join ereignis e on e.ereignis_id = se.ereignis_id"),
        (QStringList{"Huber|2020-03-01|Gauschießen", "Huber|2020-03-01|Vereinsmeisterschaft",
                     "Neu|2021-03-01|Vereinsmeisterschaft"}));
    // Huber is noted as well, though nothing of his row was written.
    EXPECT_EQ(rows(conn(), "select k.mitglieds_nr, s.zuname from konvert_mitglied k join schuetzen s on "
                           "s.schuetzen_id = k.schuetzen_id"),
              (QStringList{"100|Huber", "101|Neu", "102|Zahl"}));
    EXPECT_TRUE(status.contains("Importiere Ereigniszuordnung ..."));

    // Again: nothing doubled.
    msgs.clear();
    // The second run finds events, members, links and conversion rows of the first; the counts
    // below would show any that is added again.
    run();
    EXPECT_TRUE(succeeded());
    EXPECT_EQ(count("select count(*) from konvert_mitglied"), 3);
    EXPECT_EQ(count("select count(*) from schuetzen_ereignis"), 3);
    EXPECT_EQ(count("select count(*) from ereignis"), 3);
    EXPECT_EQ(count("select count(*) from schuetzen"), 3);
}

// The counterpart to the test before: here the file's change is the later one, 2021 against 2020.
TEST_F(TorlindMitglieder, AnOlderLocalTwinTakesTorlindsData) {
    schuetze(1, "Huber", "Anna", QDate(1980, 1, 2),
             {{"STRASSE", "Hausweg"}, {"AEN_DATUM", QDateTime(QDate(2020, 1, 1), QTime())}});
    mitglied(100, "Huber", "Anna", QDate(1980, 1, 2), QDateTime(QDate(2021, 1, 1), QTime(8, 0)),
             {{"STATUS", "A"}});
    run();
    // The change date is the file's, down to the hour, not the time of the import. A fresh date
    // would make the local row look newer at the next import.
    EXPECT_EQ(rows(conn(), "select strasse, status, cast(aen_datum as varchar(24)) from schuetzen"),
              QStringList{"Torlindweg|A|2021-01-01 08:00:00.0000"});
}

// Every way of adding members, while another station's import holds the
// member register with its new member Huber Anna (number 1) not yet
// committed: the way waits for it, then finds her instead of adding her a
// second time, and a number it proposes is its own. Entered by hand she is
// told of and stored only when saved again.
TEST_F(TorlindMitglieder, EveryWayOfAddingMembersWaitsForAnotherStationAddingThem) {
    // 4 May 1980, the 04.05.1980 of the list: name and date must agree in all the sources for her
    // to be found.
    const QDate born(1980, 5, 4);
    // Huber Anna in each source: a member list, the Torlind members, a
    // Torlind competition and a transfer file.
    const QString list = file("liste.csv", "ZUNAME;VORNAME;GEBURTSDATUM\nHuber;Anna;04.05.1980\n");
    mitglied(100, "Huber", "Anna", born, QDateTime(QDate(2021, 1, 1), QTime()));
    tbewerb(1, 1);
    tklasse(1);
    tteilnehmer(1, 1, "Huber", "Anna", born);
    // Lets the imports below open the file.
    torlindDb->close();
    const QString transfer = dir.filePath("transfer.FDB");
    transferFile(transfer, {{101, "Huber", "Anna", born}});
    // Entered by hand and saved (again as often as given); the words of
    // each save that failed.
    auto byHand = [&](const QString& zuname, const QString& vorname, int saves) {
        // The data module's own dataset, on which the rules for saving by hand run.
        data::Dataset& s = DM1->TSchuetzen;
        if (!s.Active()) s.Open();
        s.Append();
        s.FieldByName("ZUNAME").SetAsString(zuname);
        s.FieldByName("VORNAME").SetAsString(vorname);
        s.FieldByName("GEB_DATUM").SetAsDateTime(QDateTime(born, QTime()));
        s.FieldByName("VEREIN_ID").SetAsInteger(1);
        QStringList told;
        // A refused Post leaves the dataset in Insert with the entry intact, so the next round is
        // the user saving the same entry again. A Post that succeeds ends the loop early.
        for (int i = 0; i < saves && s.State() == data::DatasetState::Insert; ++i) {
            try {
                s.Post();
            } catch (const std::exception& e) {
                told << data::errorText(e);
            }
        }
        // Gives up an entry that was not stored, so that the next way does not start with a
        // half-made one.
        if (s.State() != data::DatasetState::Browse) s.Cancel();
        return told;
    };
    const QString imported = "Die Stammdaten wurden importiert!";
    const struct {
        const char* way;
        std::function<QStringList()> add; // what the user was told
        QStringList told, stored;
    } ways[] = {
        {"member list",
         [&] {
             // Run in a statement of its own: within one sum with msgs.texts() the boxes might be
             // read before the import has shown them.
             const QStringList failed = errors(import(list));
             return failed + msgs.texts();
         },
         {imported},
         {"Huber|Anna|1"}},
        {"Torlind members",
         [&] {
             const QStringList failed = errors(run());
             return failed + msgs.texts();
         },
         {imported},
         {"Huber|Anna|1"}},
        {"Torlind competition",
         [&] {
             // Called below the dialog, with its status lines ignored; what the user was told is
             // then just the boxes, and none is expected.
             TTorlindImport t(*DM1, [](const QString&) {});
             EXPECT_EQ(t.Open(torlindDb->file()), "");
             // The way's own transaction: the wait for the register happens inside it, and Huber
             // must still be found although she was committed after it began.
             DM1->RunInTransaction([&] { EXPECT_TRUE(t.Importieren(1)); });
             t.Close();
             return msgs.texts();
         },
         {},
         {"Huber|Anna|1"}},
        {"transfer file",
         [&] {
             TBewerbImport b(
                 *DM1, [](const QString&) {}, [] { return -1; });
             DM1->RunInTransaction([&] { b.DoImport(transfer); });
             return msgs.texts();
         },
         {},
         {"Huber|Anna|1"}},
        {"by hand, her",
         [&] { return byHand("Huber", "Anna", 2); },
         {"Der Schütze „Huber Anna“, geboren am 04.05.1980, wurde inzwischen an einer anderen Station "
          "angelegt "
          "(Mitglied Nr. 1). Ist es ein anderer Schütze, speichern Sie noch einmal; sonst brechen Sie die "
          "Eingabe ab."},
         {"Huber|Anna|1", "Huber|Anna|2"}},
        {"by hand, another", [&] { return byHand("Neu", "Nora", 1); }, {}, {"Huber|Anna|1", "Neu|Nora|2"}},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        // Ordered so that rows go before those they refer to, with the members last.
        for (const char* t : {"durchgang", "teilnehmer", "turnierklassen", "konvert_bewerb", "bewerb",
                              "schuetzen_ereignis", "ereignis", "konvert_mitglied", "schuetzen"})
            conn().execute(QString("delete from %1").arg(t));
        // The dataset still holds the rows of the round before, which were deleted behind its
        // back.
        DM1->TSchuetzen.Refresh();
        testsupport::OtherStation other(andereStation());
        // Her key and number are both 1 and uncommitted, so a way that did not wait would neither
        // see her nor know that the number is taken.
        other.takeAndHold(
            {"insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
             "abbucher, schuetzen_nummer) values (1, 'Huber', 'Anna', :G, 1, 'F', 'N', 1)"},
            {{"G", QDateTime(born, QTime())}});
        // Taken in the same transaction as her row, so the commit releases the lock and shows her
        // at one stroke.
        LockMemberRegister(other.connection(), kImporting);
        // Only arranges the commit: the add below blocks this thread while it waits, so the other
        // station has to commit by itself meanwhile.
        other.commitAfter(1000);
        msgs.clear();
        EXPECT_EQ(w.add(), w.told);
        other.finish();
        // One Huber for the imports, and for entries by hand the number 2, counted after the wait
        // and not before it.
        EXPECT_EQ(rows(conn(), "select zuname, vorname, schuetzen_nummer from schuetzen"), w.stored);
    }
}

// Each header name of the column table, alone beside the names, fills the
// member's column (or the salutation, place and club asked of the data
// module) for a new member.
TEST(MemberListHeader, EachNameFillsItsColumn) {
    using namespace memberlist;
    // A row for each header name with the value in the file and where it must arrive. Aliases
    // share a target, such as BLZ and BKLZ; a new name in the column table needs a row here.
    const struct {
        const char* name;
        const char* value;
        const char* column; // "@..." : the entry's key, salutation, place or club
        QString want;
    } cases[] = {
        {"GEB_DAT", "03.05.1970", "@geb", "03.05.1970"},       {"GEBDAT", "03.05.1970", "@geb", "03.05.1970"},
        {"GEB_DATUM", "03.05.1970", "@geb", "03.05.1970"},     {"GEBDATUM", "03.05.1970", "@geb", "03.05.1970"},
        {"GEBURTSDATUM", "03.05.1970", "@geb", "03.05.1970"},  {"GEBURTSJAHR", "1990", "@geb", "01.01.1990"},
        {"ANREDE", "Dr.", "@anrede", "Dr."},                   {"GESCHLECHT", "m", "@anrede", "Herr"},
        {"TITEL", "Prof.", "TITEL", "Prof."},                  {"STRASSE", "Weg 1", "STRASSE", "Weg 1"},
        {"NATION", "D", "@nation", "D"},                       {"LAND", "D", "@nation", "D"},
        {"LKZ", "D", "@nation", "D"},                          {"STAAT", "D", "@nation", "D"},
        {"PLZ", "12345", "@plz", "12345"},                     {"POSTLEITZAHL", "12345", "@plz", "12345"},
        {"ORT", "Altdorf", "@ort", "Altdorf"},                 {"STATUS", "A", "STATUS", "A"},
        {"TELEFON", "0815", "TEL_PRIVAT", "0815"},             {"TEL_PRIVAT", "0815", "TEL_PRIVAT", "0815"},
        {"TEL_FIRMA", "0816", "TEL_FIRMA", "0816"},            {"ERF_DATUM", "01.02.2003", "ERF_DATUM", "01.02.2003"},
        {"AEN_DATUM", "01.02.2003", "AEN_DATUM", "01.02.2003"}, {"VEREIN", "SV", "@verein", "SV"},
        {"BANK", "Kasse", "BANK", "Kasse"},                    {"BLZ", "100", "BLZ", "100"},
        {"BKLZ", "100", "BLZ", "100"},                         {"KTO_NR", "9", "KTO_NR", "9"},
        {"KTONR", "9", "KTO_NR", "9"},                         {"KONTO_NR", "9", "KTO_NR", "9"},
        {"KONTONR", "9", "KTO_NR", "9"},                       {"KONTO", "9", "KTO_NR", "9"},
        {"ABBUCHER", "J", "ABBUCHER", "J"},                    {"MOBIL", "0170", "MOBIL", "0170"},
        {"HANDY", "0170", "MOBIL", "0170"},                    {"MOBILTELEFON", "0170", "MOBIL", "0170"},
        {"EMAIL", "a@b.de", "EMAIL", "a@b.de"},                {"SCHUETZEN_NUMMER", " 42 ", "SCHUETZEN_NUMMER", "42"},
        {"AUSWEISNUMMER", "X1", "AUSWEISNUMMER", "X1"},
    };
    // A fixed time handed in, so the result does not depend on the day of the run.
    const QDateTime now(QDate(2024, 1, 1), QTime(12, 0));
    for (const auto& c : cases) {
        // Written in small letters, so each row also shows that the case of a header name does not
        // matter.
        const Header header(QStringLiteral("ZUNAME;VORNAME;") + QString::fromLatin1(c.name).toLower());
        const Line line(header, SplitLine(QStringLiteral("Muster;Hans;") + QString::fromUtf8(c.value)));
        // ReadKey makes the entry from the line, and ReadColumns then completes the same entry;
        // the order cannot be turned round.
        Entry e = ReadKey(line);
        ReadColumns(line, {}, true, now, e);
        const QString column = QString::fromLatin1(c.column);
        // Dates are compared as day, month and year, other values as their text. " 42 " is
        // expected as "42", so the blanks must be gone by then.
        auto text = [](const QVariant& v) {
            return v.metaType() == QMetaType::fromType<QDateTime>() ? v.toDateTime().toString("dd.MM.yyyy")
                                                                     : v.toString();
        };
        // A target that was not filled shows as "-" and fails with a readable difference. Names
        // without "@" must be ones memberColumnNamed knows, since its result is used directly.
        const QString got = column == "@geb"      ? e.gebDatum.toString("dd.MM.yyyy")
                            : column == "@anrede" ? e.anrede.value_or("-")
                            : column == "@nation" ? (e.place ? e.place->nation : "-")
                            : column == "@plz"    ? (e.place ? e.place->plz : "-")
                            : column == "@ort"    ? (e.place ? e.place->ort : "-")
                            : column == "@verein" ? e.verein.value_or("-")
                                                  : text(e.columns.value(*memberColumnNamed(column)));
        EXPECT_EQ(got, c.want) << c.name;
        // The further column must not disturb the two names beside it.
        EXPECT_EQ(e.zuname + ' ' + e.vorname, "Muster Hans") << c.name;
    }
}

// The member-list fuzzer's saved inputs (a 1 MB line, 10,000 fields, a lone
// quote, NUL bytes, a mark alone, invalid UTF-8 after a UTF-8 mark ...) read
// without a crash, each within a second.
TEST(MemberListCorpus, ReplaysWithinASecondEach) {
    const QFileInfoList files = QDir(ZELVO_MEMBERLIST_CORPUS).entryInfoList(QDir::Files, QDir::Name);
    // A wrong or emptied folder would otherwise let the loop run over nothing and the test pass.
    ASSERT_GE(files.size(), 6);
    for (const QFileInfo& info : files) {
        QFile f(info.filePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray input = f.readAll();
        timespec start{}, end{};
        // Processor time of this thread, not time on the wall, so a busy machine does not make the
        // test fail.
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        const int read = fuzzing::replayMemberList(reinterpret_cast<const uint8_t*>(input.constData()),
                                                   size_t(input.size()));
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        // The nanoseconds may differ by a negative amount, which the sum evens out: from 1.9 s to
        // 2.1 s is 1 - 0.8 = 0.2 s.
        EXPECT_LT(double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9, 1.0)
            << info.fileName().toStdString();
        // Shows that the replay really reads members and does not just return early: the ordinary
        // list among the inputs must yield 2.
        if (info.fileName() == "seed-list") {
            EXPECT_EQ(read, 2);
        }
    }
}
