// The master-data export (the format by the text in the file name, the grid's
// columns) and the clean-up of unused master data (what stays, what goes,
// all undone on a failure).
#include "ExchangeFixture.h"
#include "TestSupport.h"

#include "exchange/StammdatenExport.h"
#include "exchange/StammdatenLoeschen.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QXmlStreamReader>

// Drives the export and clean-up dialogs against a filled test database and judges them by what
// they leave behind: files, remaining rows and the messages collected in msgs. Each fixture first
// runs the base SetUp and then adds its own rows. The tests call the click handlers directly.
// Export checks read the written file back, while clean-up checks go through run() and then
// compare the ids still stored.
class StammdatenExport : public ExchangeDb {
protected:
    void SetUp() override {
        ExchangeDb::SetUp();
        row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "SV <Adler> & Co"}});
        // Zett has the lower id and is inserted first, so an export in id or insertion order would
        // fail the check that Alt comes before Zett.
        row("SCHUETZEN", {{"SCHUETZEN_ID", 1},
                          {"ZUNAME", "Zett"},
                          {"VORNAME", "Zoe"},
                          {"GEB_DATUM", QDateTime(QDate(1970, 1, 2), QTime())},
                          {"VEREIN_ID", 1},
                          {"STATUS", "A"}});
        row("SCHUETZEN", {{"SCHUETZEN_ID", 2},
                          {"ZUNAME", "Alt"},
                          {"VORNAME", "Anna"},
                          {"GEB_DATUM", QDateTime(QDate(1960, 1, 2), QTime())},
                          {"VEREIN_ID", 1},
                          {"STATUS", "P"}});
    }
    platform::ScriptedMessages msgs;
};

TEST_F(StammdatenExport, TheNameChoosesTheFormat) {
    TfrmStammdatenExport d;
    // The upper-case endings must be recognised just like the lower-case ones.
    const struct {
        const char* name;
        const char* marker; // what the file starts with or holds
    } cases[] = {
        {"m.HTML", "<title>Grid to HTML Export</title>"},
        {"m.docx", "mso-page-orientation: landscape"},
        {"m.XML", "<Daten>"},
        {"m.xlsx", "urn:schemas-microsoft-com:office:spreadsheet"},
        {"m.csv",
         "SCHUETZEN_ID;ZUNAME;VORNAME;GEB_DATUM;ANREDE;TITEL;STRASSE;NATION;PLZ;ORT;TEL_PRIVAT;TEL_FIRMA;"
         "ERF_DATUM;AEN_DATUM;VEREIN;BANK;BLZ;KTO_NR;ABBUCHER;SCHUETZEN_NUMMER;FAX;MOBIL;EMAIL;STATUS\r\n"},
    };
    for (const auto& c : cases) {
        // One dialog and one message list serve all cases; without clearing, the second round
        // would compare two texts with a list of one.
        msgs.clear();
        const QString file = dir.filePath(c.name);
        d.EditDATEI->setText(file);
        d.BttonEXPORTClick();
        EXPECT_EQ(msgs.texts(), QStringList{"Die Stammdaten wurden exportiert!"}) << c.name;
        const QByteArray bytes = testsupport::ReadFile(file);
        EXPECT_TRUE(bytes.contains(c.marker)) << c.name << ": " << bytes.left(300).toStdString();
        // Ordered by name: Alt before Zett; the club's name is escaped where markup needs it.
        EXPECT_LT(bytes.indexOf("Alt"), bytes.indexOf("Zett")) << c.name;
        // CSV is not markup, so the club's name is not expected in escaped form there.
        if (QByteArray(c.name).toUpper().contains("CSV")) continue;
        EXPECT_TRUE(bytes.contains("SV &lt;Adler&gt; &amp; Co")) << c.name;
    }
    // The workbook is well-formed XML with a header row and one row per member, landscape.
    QXmlStreamReader book(testsupport::ReadFile(dir.filePath("m.xlsx")));
    int rowsRead = 0;
    QString orientation;
    // A syntax error also makes atEnd() true, so the loop ends on a broken file too; hasError()
    // below tells the two endings apart.
    while (!book.atEnd())
        if (book.readNext() == QXmlStreamReader::StartElement) {
            // name() is the local name without its prefix, so the count does not depend on how the
            // workbook prefixes its elements.
            if (book.name() == u"Row") ++rowsRead;
            if (book.name() == u"Layout")
                orientation = book.attributes()
                                  .value("urn:schemas-microsoft-com:office:excel", "Orientation")
                                  .toString();
        }
    EXPECT_FALSE(book.hasError()) << book.errorString().toStdString();
    // One header row plus Alt and Zett, so members of both statuses, A and P, are exported.
    EXPECT_EQ(rowsRead, 3);
    EXPECT_EQ(orientation, "Landscape");

    msgs.clear();
    d.EditDATEI->setText(dir.filePath("m.txt"));
    d.BttonEXPORTClick();
    EXPECT_EQ(msgs.texts(), QStringList{"Fehler beim Datenexport:"});
    EXPECT_FALSE(QFile::exists(dir.filePath("m.txt")));
    // A folder that does not exist.
    msgs.clear();
    // The ending is a valid one here, so only the missing folder can make the export fail.
    d.EditDATEI->setText(dir.filePath("fehlt/m.csv"));
    d.BttonEXPORTClick();
    EXPECT_EQ(msgs.texts(), QStringList{"Fehler beim Datenexport:"});
}

class StammdatenLoeschen : public ExchangeDb {
protected:
    void SetUp() override {
        ExchangeDb::SetUp();
        for (int v = 1; v <= 3; ++v)
            row("VEREINE", {{"VEREIN_ID", v}, {"BEZEICHNUNG", QString("Verein %1").arg(v)}});
        row("ORTE", {{"ORTE_ID", 1}, {"BEZEICHNUNG", "Ort"}});
        // Members made by schuetze() name no salutation, so Familie is unused. Herr and Frau are
        // not inserted here, yet the tests expect them to be present.
        row("ANREDE", {{"ANREDE_ID", 3}, {"TEXT", "Familie"}, {"GESCHLECHT", "M"}});
        bewerb(1, 1);
    }
    // Stores a member with one row in each of two link tables. With nahmTeil a participant row is
    // added for the same club, and that row is what keeps the member from being deleted.
    void schuetze(int id, int verein, bool nahmTeil) {
        row("SCHUETZEN", {{"SCHUETZEN_ID", id},
                          {"ZUNAME", QString("S%1").arg(id)},
                          {"VORNAME", "V"},
                          {"GEB_DATUM", QDateTime(QDate(1970, 1, 1), QTime())},
                          {"VEREIN_ID", verein},
                          {"ORTE_ID", 1},
                          {"STATUS", "A"}});
        row("SCHUETZEN_EREIGNIS", {{"SCHUETZEN_ID", id}, {"EREIGNIS_ID", 1}});
        row("KONVERT_MITGLIED", {{"MITGLIEDS_NR", 100 + id}, {"SCHUETZEN_ID", id}});
        if (nahmTeil)
            row("TEILNEHMER", {{"BEWERB_ID", 1},
                               {"TEILNEHMER_ID", id},
                               {"SCHUETZEN_ID", id},
                               {"SCHUETZEN_NR", id},
                               {"TURNIERKLASSEN_ID", 1},
                               {"VEREIN_ID", verein}});
    }
    // uit is a QVariant so that a test can store NULL by passing an empty one.
    void klasse(int id, const QVariant& uit) {
        row("KLASSEN", {{"KLASSEN_ID", id}, {"BEZEICHNUNG", QString("K%1").arg(id)}, {"UIT", uit}});
    }
    // Ticks the items and confirms.
    int run(const QStringList& items) {
        // The answer must be in place before the click, because the handler asks while it runs.
        msgs.answer(platform::Answer::Yes);
        TfrmStammdatenLoeschen d;
        for (int i = 0; i < d.CheckListBox->count(); ++i) {
            EXPECT_EQ(d.CheckListBox->item(i)->checkState(), Qt::Unchecked);
            if (items.contains(d.CheckListBox->item(i)->text()))
                d.CheckListBox->item(i)->setCheckState(Qt::Checked);
        }
        d.ButtonLOESCHENClick();
        // After an accepted run the button must be disabled; after a failed one it must still be
        // enabled.
        EXPECT_EQ(d.ButtonLOESCHEN->isEnabled(), d.result() != QDialog::Accepted);
        return d.result();
    }
    QStringList ids(const QString& table, const QString& key) {
        return rows(conn(), "select " + key + " from " + table);
    }
    platform::ScriptedMessages msgs;
};

TEST_F(StammdatenLoeschen, NothingTickedDeletesNothing) {
    schuetze(1, 1, false);
    EXPECT_EQ(run({}), QDialog::Accepted);
    EXPECT_EQ(ids("schuetzen", "schuetzen_id"), QStringList{"1"});
    // Familie is unused but stays, since its removal hangs on the tick for Orte.
    EXPECT_EQ(ids("anrede", "text"), (QStringList{"Familie", "Frau", "Herr"}));
}

TEST_F(StammdatenLoeschen, PlacesTickedAlsoDropUnusedSalutationsButHerrAndFrau) {
    EXPECT_EQ(run({"Orte"}), QDialog::Accepted);
    EXPECT_EQ(ids("anrede", "text"), (QStringList{"Frau", "Herr"}));
    EXPECT_EQ(ids("orte", "orte_id"), QStringList{});
}

TEST_F(StammdatenLoeschen, MembersWhoNeverTookPartGoWithTheirLinksThenTheClubsTheyFreed) {
    schuetze(1, 1, false); // goes, and frees club 1
    schuetze(2, 2, true);  // took part: stays with his links
    // Club 3 is used only by a participant row.
    row("TEILNEHMER", {{"BEWERB_ID", 1},
                       {"TEILNEHMER_ID", 9},
                       {"SCHUETZEN_ID", 2},
                       {"SCHUETZEN_NR", 9},
                       {"TURNIERKLASSEN_ID", 1},
                       {"VEREIN_ID", 3}});
    // Members must go before clubs are judged: club 1 is free only once member 1 is gone, and the
    // other order would leave 1, 2 and 3. Club 2 stays through member 2.
    EXPECT_EQ(run({"Mitglieder", "Vereine"}), QDialog::Accepted);
    EXPECT_EQ(ids("schuetzen", "schuetzen_id"), QStringList{"2"});
    EXPECT_EQ(ids("schuetzen_ereignis", "schuetzen_id"), QStringList{"2"});
    EXPECT_EQ(ids("konvert_mitglied", "schuetzen_id"), QStringList{"2"});
    EXPECT_EQ(ids("vereine", "verein_id"), (QStringList{"2", "3"}));
}

TEST_F(StammdatenLoeschen, ClassesGoUnlessOfficialUnmarkedOrUsed) {
    // Of the four classes only 103 may go: 101 is marked T, 102 has no mark, and 104 has the same
    // mark as 103 but is used by the row below.
    klasse(101, "T");
    klasse(102, QVariant());
    klasse(103, "F");
    klasse(104, "F");
    row("PISTOLENKLASSEN", {{"BEWERB_ID", 1},
                            {"PISTOLENBEWERB_ID", 1},
                            {"PISTOLENKLASSEN_ID", 1},
                            {"KLASSEN_ID", 104},
                            {"SCHUSS", 40}});
    // Reading the list first means that classes the database already holds need not be named, yet
    // must survive as well.
    const QStringList before = ids("klassen", "klassen_id");
    EXPECT_EQ(run({"Klassen"}), QDialog::Accepted);
    QStringList expected = before;
    expected.removeAll("103");
    EXPECT_EQ(ids("klassen", "klassen_id"), expected);
}

TEST_F(StammdatenLoeschen, AFailureUndoesEveryDeletionAndKeepsTheDialog) {
    schuetze(1, 1, false);
    // The third statement (the members) fails.
    conn().execute("create exception test_nein 'Test: nicht löschen'");
    // The trigger fires only when a member row is really deleted, so the test needs a member who
    // never took part. The link rows are deleted before that, which gives the rollback something
    // to restore.
    conn().execute("create trigger test_halt for schuetzen before delete as begin exception test_nein; end");
    // Rejected is also a QDialog's result before it is closed, so this shows that the dialog was
    // not accepted.
    EXPECT_EQ(run({"Mitglieder", "Orte"}), QDialog::Rejected);
    EXPECT_EQ(ids("schuetzen_ereignis", "schuetzen_id"), QStringList{"1"});
    EXPECT_EQ(ids("konvert_mitglied", "schuetzen_id"), QStringList{"1"});
    // With Orte ticked, a successful run would have removed Familie.
    EXPECT_EQ(ids("anrede", "text"), (QStringList{"Familie", "Frau", "Herr"}));
    // ASSERT stops the test here, because the next line indexes the second message. The first is
    // the confirmation, the second the error.
    ASSERT_EQ(msgs.shown().size(), 2);
    EXPECT_EQ(msgs.shown()[1].kind, platform::MessageKind::Error);
}
