// The competition export: file names, the dialog's refusals and boxes, what
// the transfer file holds, and the failures that leave it incomplete or
// unwritten.
#include "ExchangeFixture.h"

#include "exchange/BewerbExport.h"
#include "exchange/BewerbExportieren.h"
#include "exchange/ExportHelper.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

using platform::MessageKind;

namespace {
// Records what the status list shows when each box appears (a success
// clears the list afterwards).
class SnapshotMessages : public platform::ScriptedMessages {
public:
    // Set by the test once the dialog exists, because the list belongs to the dialog. While it is
    // null, show() takes no copy and acts as the base class does.
    QListWidget* list = nullptr;
    // Filled once. As soon as it holds a line, later boxes leave it alone, so it shows the list at
    // the first box that found lines in it.
    QStringList atBox;
    platform::Answer show(MessageKind kind, const QString& text, const QString& caption,
                          bool withCancel) override {
        // The copy is taken before the box is answered, because show() returns to the export and a
        // successful export then clears the list.
        if (list && atBox.isEmpty())
            for (int i = 0; i < list->count(); ++i)
                atBox << list->item(i)->text();
        // The base class still records the box and supplies the answer, so texts() works as with
        // plain ScriptedMessages.
        return ScriptedMessages::show(kind, text, caption, withCancel);
    }
};
} // namespace

// Fixture with two competitions, 1 of kind 13 (pistol) and 2 of kind 1, of which 1 is selected.
// Tests go through dialog(), press the button by calling its click handler, then open the written
// file and compare its rows with those of the database.
class BewerbExport : public ExchangeDb {
protected:
    void SetUp() override {
        ExchangeDb::SetUp();
        bewerb(1, 13, "Pistole Überland");
        // The factor goes in by SQL, past the TBewerb dataset. It comes out as "2,9" when the
        // file's rows are compared.
        conn().execute("update bewerb set faktor_pistole = 2.9 where bewerb_id = 1");
        bewerb(2, 1, "Meisterschaft B");
        // Needed before select(1): both competitions and the factor have to be in the dataset when
        // the current row is set.
        DM1->TBewerb.Refresh();
        select(1);
    }
    // Pistol competition 1 and championship 2 with their master data.
    void fillTwoCompetitions() {
        // Class 20 is used by competition 1, class 21 by competition 2 alone and class 22 by
        // neither. An export of competition 1 therefore has to hold 20 and nothing else.
        row("KLASSEN", {{"KLASSEN_ID", 20}, {"BEZEICHNUNG", "Pistole Offen"}, {"UIT", "F"}});
        row("KLASSEN", {{"KLASSEN_ID", 21}, {"BEZEICHNUNG", "Nur B"}, {"UIT", "F"}});
        row("KLASSEN", {{"KLASSEN_ID", 22}, {"BEZEICHNUNG", "Unbenutzt"}, {"UIT", "F"}});
        row("VEREINE", {{"VEREIN_ID", 1}, {"BEZEICHNUNG", "Schützenverein Übersee"}});
        // Used only by competition 2, yet expected in the file, because clubs are exported whole
        // and not by use.
        row("VEREINE", {{"VEREIN_ID", 2}, {"BEZEICHNUNG", "SV Nirgendwo"}});
        row("ORTE", {{"ORTE_ID", 1}, {"PLZ", "12345"}, {"BEZEICHNUNG", "Äpfelbach"}});
        row("ABZEICHEN", {{"ABZEICHEN_ID", 1}, {"BEZEICHNUNG", "Gold"}});
        row("MUNITION", {{"MUNITION_ID", 1}, {"BEZEICHNUNG", "Diabolo"}});
        row("SCHUETZEN", {{"SCHUETZEN_ID", 1},
                          {"ZUNAME", "Müller"},
                          {"VORNAME", "Jörg"},
                          {"VEREIN_ID", 1},
                          {"STATUS", "A"},
                          {"GEB_DATUM", QDateTime(QDate(1970, 3, 1), QTime())}});
        // Member 2 takes part only in competition 2 and must stay out of the file, unlike the club
        // above.
        row("SCHUETZEN", {{"SCHUETZEN_ID", 2},
                          {"ZUNAME", "Berger"},
                          {"VORNAME", "Eva"},
                          {"VEREIN_ID", 2},
                          {"STATUS", "A"},
                          {"GEB_DATUM", QDateTime(QDate(1980, 3, 1), QTime())}});
        for (int b : {1, 2})
            row("UNTERBEWERB", {{"BEWERB_ID", b}, {"UNTERBEWERB_ID", 1}});
        // The placeholder class of the pistol competition and the two events' classes share class 20.
        row("TURNIERKLASSEN", {{"BEWERB_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 20}});
        row("TURNIERKLASSEN", {{"BEWERB_ID", 2}, {"TURNIERKLASSEN_ID", 1}, {"KLASSEN_ID", 21}});
        row("MANNSCHAFT",
            {{"BEWERB_ID", 1}, {"MANNSCHAFT_ID", 1}, {"TURNIERKLASSEN_ID", 1}, {"BEZEICHNUNG", "Team"}});
        // Both events point to class 20, as does the TURNIERKLASSEN row, so the class is reachable
        // by three ways and must still be written once.
        for (int e : {1, 2}) {
            row("PISTOLENBEWERB",
                {{"BEWERB_ID", 1}, {"PISTOLENBEWERB_ID", e}, {"BEZEICHNUNG", "Luftpistole"}, {"ART", "STD"}});
            row("PISTOLENKLASSEN", {{"BEWERB_ID", 1},
                                    {"PISTOLENBEWERB_ID", e},
                                    {"PISTOLENKLASSEN_ID", 1},
                                    {"KLASSEN_ID", 20},
                                    {"SCHUSS", 40}});
        }
        // Both participants are member 1. The file must hold two participants but a single member
        // row, so collecting members by participant must not double them.
        for (int t : {1, 2})
            row("TEILNEHMER", {{"BEWERB_ID", 1},
                               {"TEILNEHMER_ID", t},
                               {"SCHUETZEN_ID", 1},
                               {"SCHUETZEN_NR", t},
                               {"TURNIERKLASSEN_ID", 1},
                               {"VEREIN_ID", 1}});
        row("TEILNEHMER", {{"BEWERB_ID", 2},
                           {"TEILNEHMER_ID", 1},
                           {"SCHUETZEN_ID", 2},
                           {"SCHUETZEN_NR", 1},
                           {"TURNIERKLASSEN_ID", 1},
                           {"VEREIN_ID", 2}});
        row("PISTOLEN_TEILNEHMER_BEWERB",
            {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"PISTOLENBEWERB_ID", 1}, {"PISTOLENKLASSEN_ID", 1}});
        // The results are split: competition 1 has its row in DURCHGANG3, competition 2 in
        // DURCHGANG. The exported DURCHGANG must be empty.
        row("DURCHGANG3", {{"BEWERB_ID", 1},
                           {"PISTOLENBEWERB_ID", 1},
                           {"UNTERBEWERB_ID", 1},
                           {"TEILNEHMER_ID", 1},
                           {"SUMME60", 355}});
        row("DURCHGANG", {{"BEWERB_ID", 2}, {"TEILNEHMER_ID", 1}});
        // This row and the next two belong to competition 1 or to its member, but their tables are
        // not part of the transfer. The test expects them empty in the file.
        row("SERIEN_VERKAUF", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}, {"SERIEN_VERKAUF_ID", 1}});
        row("EREIGNIS", {{"EREIGNIS_ID", 1}, {"BEZEICHNUNG", "Kreismeisterschaft"}});
        row("SCHUETZEN_EREIGNIS", {{"SCHUETZEN_ID", 1}, {"EREIGNIS_ID", 1}});
    }
    // The path is stored first because FormShow() fills the edit from the configuration.
    // FormShow() is called directly, so the dialog need not be visible.
    std::unique_ptr<TfrmBewerbExportieren> dialog(const QString& path) {
        ZelvoConfig->SetExport_Pfad(path);
        auto d = std::make_unique<TfrmBewerbExportieren>();
        d->FormShow();
        return d;
    }
    QString target() const { return dir.filePath("wettkampf.FDB"); }
};

TEST_F(BewerbExport, FileNamesFromTheStoredPathAndTheEdit) {
    // A stored path ending in a slash counts as a folder and gets the default file name. An empty
    // path stays empty, and a path with a file name is taken as it is.
    EXPECT_EQ(dialog(dir.path() + "/")->EditPFAD->text(), dir.path() + "/ZELVOEXPORT.FDB");
    EXPECT_EQ(dialog("")->EditPFAD->text(), "");
    EXPECT_EQ(dialog(dir.filePath("alt.FDB"))->EditPFAD->text(), dir.filePath("alt.FDB"));
    // Only the end of the name decides, and upper or lower case does not matter: "b.Fdb" stays,
    // while "c.FDB.x" has the extension in the middle and becomes "c.FDB.x.FDB".
    const struct {
        QString in, out;
    } names[] = {{"", ""},
                 {"wettkampf", "wettkampf.FDB"},
                 {"a.fdb", "a.fdb"},
                 {"b.Fdb", "b.Fdb"},
                 {"c.FDB.x", "c.FDB.x.FDB"}};
    for (const auto& n : names)
        EXPECT_EQ(bewerbexport::CompleteFileName(n.in), n.out) << n.in.toStdString();

    platform::ScriptedMessages msgs;
    // The same rule through the whole dialog: "wettkampf" is typed without an extension, and the
    // edit, the file on disk and the stored path must all end up as "wettkampf.FDB".
    auto d = dialog(dir.filePath("wettkampf"));
    d->BitBtnEXPORTClick();
    EXPECT_EQ(d->EditPFAD->text(), target()) << "the completed name is written back";
    EXPECT_TRUE(QFile::exists(target()));
    EXPECT_EQ(ZelvoConfig->GetExport_Pfad(), target()) << "closing stores the edit";
}

TEST_F(BewerbExport, ClosingStoresTheEditHoweverClosed) {
    auto d = dialog("");
    // This time the dialog is really shown and then closed without an export, so storing the path
    // cannot depend on a successful run.
    d->show();
    d->EditPFAD->setText("/tmp/irgendwo.fdb");
    d->close();
    EXPECT_EQ(ZelvoConfig->GetExport_Pfad(), "/tmp/irgendwo.fdb");
}

TEST_F(BewerbExport, RefusesAnEmptyNameAndAMissingCompetitionThenExportsAndCloses) {
    platform::ScriptedMessages msgs;
    auto d = dialog("");
    d->BitBtnEXPORTClick();
    EXPECT_EQ(msgs.texts(), QStringList{"Sie müssen einen Dateinamen angeben!"});
    msgs.clear();
    // Deleted by SQL, so the dataset has to be refreshed before the dialog can notice that no
    // competition is current.
    conn().execute("delete from bewerb");
    DM1->TBewerb.Refresh();
    d->EditPFAD->setText(target());
    d->BitBtnEXPORTClick();
    EXPECT_EQ(msgs.texts(), QStringList{"Sie müssen einen Bewerb auswählen!"});
    EXPECT_FALSE(QFile::exists(target()));
    // After a refusal the same dialog must be usable again. The rest of the test relies on that
    // and exports with the same object.
    EXPECT_TRUE(d->BitBtnEXPORT->isEnabled());

    bewerb(1, 13);
    select(1);
    msgs.clear();
    d->BitBtnEXPORTClick();
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Der Bewerb wurde exportiert."));
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // The list is already empty here. A test that wants the status lines of a successful run has
    // to copy them while the box shows, as SnapshotMessages does.
    EXPECT_EQ(d->ListBoxSTATUS->count(), 0);
}

TEST_F(BewerbExport, AnExistingFileIsReplacedWithoutAQuestion) {
    {
        // Plain text and not a database, so the export can only succeed if it replaces the file
        // instead of opening it.
        QFile f(target());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("alter Inhalt");
    }
    platform::ScriptedMessages msgs;
    dialog(target())->BitBtnEXPORTClick();
    EXPECT_EQ(msgs.texts(), QStringList{"Der Bewerb wurde exportiert."});
    auto file = openFile(target());
    // Two competitions exist in the database. One row shows that only the selected one was
    // written.
    EXPECT_EQ(file->selectValue("select count(*) from bewerb").toInt(), 1);
}

TEST_F(BewerbExport, TheFileHoldsTheCompetitionAndTheMasterDataItUses) {
    fillTwoCompetitions();
    SnapshotMessages msgs;
    auto d = dialog(target());
    msgs.list = d->ListBoxSTATUS;
    d->BitBtnEXPORTClick();
    ASSERT_EQ(msgs.texts(), QStringList{"Der Bewerb wurde exportiert."});

    // The first line belongs to the removal of old files. After it comes one line for each entry
    // of Tables(), in that order, so the comparison also fixes the order of the steps.
    QStringList expected{"Lösche bestehende Exportdateien ..."};
    for (const auto& t : bewerbexport::Tables())
        expected << QString::fromUtf8(t.status);
    EXPECT_EQ(msgs.atBox, expected);
    EXPECT_EQ(expected[1], "Exportiere Bewerbsart ...");
    EXPECT_EQ(expected.last(), "Exportiere Schützen ...");

    auto file = openFile(target());
    // Each table is compared with the database under the export's own condition, where a null
    // condition means the whole table. This shows that rows arrive unchanged; the literal values
    // further down show that the conditions pick the right rows.
    for (const auto& t : bewerbexport::Tables()) {
        const QString cond = t.condition ? QString(" where ") + t.condition : QString();
        // BEWERB_ID is bound only when there is a condition, because a statement without a where
        // clause has no such parameter.
        const QVariantMap p = t.condition ? QVariantMap{{"BEWERB_ID", 1}} : QVariantMap{};
        EXPECT_EQ(rows(*file, QString("select * from ") + t.name),
                  rows(conn(), QString("select * from ") + t.name + cond, p))
            << t.name;
    }
    // The master tables whole, the rest only of competition 1.
    for (const char* all : {"BEW_ART", "ABZEICHEN", "ANREDE", "MUNITION", "ORTE", "VEREINE"})
        EXPECT_EQ(rows(*file, QString("select * from ") + all), rows(conn(), QString("select * from ") + all))
            << all;
    EXPECT_EQ(file->selectValue("select count(*) from bew_art").toInt(), 7);
    EXPECT_EQ(rows(*file, "select bewerb_id, bezeichnung, faktor_pistole from bewerb"),
              QStringList{"1|Pistole Überland|2,9"});
    EXPECT_EQ(rows(*file, "select schuetzen_id, zuname from schuetzen"), QStringList{"1|Müller"});
    EXPECT_EQ(rows(*file, "select klassen_id from klassen"), QStringList{"20"});
    // The expected list is in character order and not in order of insertion: "SV" comes before
    // "Sc" because capital letters sort first.
    EXPECT_EQ(rows(*file, "select bezeichnung from vereine"),
              (QStringList{"SV Nirgendwo", "Schützenverein Übersee"}));
    EXPECT_EQ(file->selectValue("select count(*) from teilnehmer").toInt(), 2);
    EXPECT_EQ(file->selectValue("select count(*) from durchgang").toInt(), 0);
    for (const char* empty : {"SERIEN_VERKAUF", "EREIGNIS", "SCHUETZEN_EREIGNIS", "SCHEIBENTYP", "KONFIG"})
        EXPECT_EQ(file->selectValue(QString("select count(*) from ") + empty).toInt(), 0) << empty;
}

TEST_F(BewerbExport, ATemplateWithoutATableFailsThereAndKeepsTheTablesBefore) {
    fillTwoCompetitions();
    // Gives FINALE a row, so that the check of the file can tell a table that was written from one
    // that merely exists.
    row("FINALE", {{"BEWERB_ID", 1}, {"TEILNEHMER_ID", 1}});
    {
        // The transfer file starts as a copy of the template, so a table dropped here is absent
        // when its step begins. The steps before it run normally.
        auto t = openFile(templateFile);
        t->execute("drop table finale2013");
    }
    platform::ScriptedMessages msgs;
    auto d = dialog(target());
    d->BitBtnEXPORTClick();
    const QStringList texts = msgs.texts();
    // Two boxes: the fixed German text, then the error's own text, which is only required not to
    // be empty because its wording comes from elsewhere.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(
        texts[0],
        "Beim Exportieren der Daten ist ein schwerer Fehler aufgetreten\rDas Ergebnis ist unvollständig!");
    EXPECT_FALSE(texts[1].isEmpty());
    // The last three lines are the step that failed, a blank line and the error line, so a user
    // can see at which table the export stopped.
    const int n = d->ListBoxSTATUS->count();
    ASSERT_GE(n, 3);
    EXPECT_EQ(d->ListBoxSTATUS->item(n - 3)->text(), "Exportiere Finale2013 ...");
    EXPECT_EQ(d->ListBoxSTATUS->item(n - 2)->text(), "");
    EXPECT_EQ(d->ListBoxSTATUS->item(n - 1)->text(), "FEHLER: Export fehlgeschlagen!");
    // Unlike a refusal, a failure in the middle has left a partial file, and the button stays
    // disabled.
    EXPECT_FALSE(d->BitBtnEXPORT->isEnabled());
    EXPECT_NE(d->result(), QDialog::Accepted);
    auto file = openFile(target());
    EXPECT_EQ(file->selectValue("select count(*) from bewerb").toInt(), 1);
    EXPECT_EQ(file->selectValue("select count(*) from finale").toInt(), 1) << "table 19 is in the file";
    // Clubs and members come after FINALE2013 in the order of the tables. Zero rows show that the
    // export stopped and did not skip the one table.
    EXPECT_EQ(file->selectValue("select count(*) from vereine").toInt(), 0) << "nothing after the failure";
    EXPECT_EQ(file->selectValue("select count(*) from schuetzen").toInt(), 0);
}

TEST_F(BewerbExport, AMissingTemplateWritesNothingAndKeepsTheDialogUsable) {
    // Without a template there is nothing to copy, so the export fails before a target file
    // exists. This is the counterpart to the partial file of the test before.
    ASSERT_TRUE(QFile::remove(templateFile));
    platform::ScriptedMessages msgs;
    auto d = dialog(target());
    d->BitBtnEXPORTClick();
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(msgs.shown()[0].text.contains(templateFile));
    EXPECT_FALSE(QFile::exists(target()));
    // Nothing was written, so all controls must be usable again and the dialog must not count as
    // accepted.
    EXPECT_TRUE(d->BitBtnEXPORT->isEnabled());
    EXPECT_TRUE(d->BitBtnABBRUCH->isEnabled());
    EXPECT_TRUE(d->EditPFAD->isEnabled());
    EXPECT_NE(d->result(), QDialog::Accepted);
}

TEST_F(BewerbExport, TheDatabaseAndTheTemplateAreRefusedAsTarget) {
    // The open database's header changes with every transaction: its rows
    // are compared; the template is compared byte by byte.
    const QStringList competitions = rows(conn(), "select * from bewerb");
    const QByteArray before = digest(templateFile);
    // The third path takes a detour through "programm/..", so a plain comparison of strings would
    // not recognise it. The check has to compare the files the paths lead to.
    for (const QString& protectedFile : {file, templateFile, dir.path() + "/programm/../zelvo.fdb"}) {
        platform::ScriptedMessages msgs;
        auto d = dialog(protectedFile);
        d->BitBtnEXPORTClick();
        EXPECT_EQ(msgs.texts(),
                  QStringList{"Die Exportdatei darf nicht die Datenbank oder die Vorlage sein!"});
        EXPECT_TRUE(d->BitBtnEXPORT->isEnabled());
    }
    // The box alone does not prove that the file was left alone; these comparisons do, for the
    // template and for the rows of the database.
    EXPECT_EQ(digest(templateFile), before);
    EXPECT_EQ(rows(conn(), "select * from bewerb"), competitions);
    EXPECT_EQ(rows(conn(), "select count(*) from bew_art"), QStringList{"7"});
}

TEST_F(BewerbExport, TheBuildsTemplateIsTheSchemaWithoutRows) {
    auto tmpl = openFile(ZELVO_EXPORT_DB);
    // One line for each column of a user table: name, position, type, length, scale, sub type and
    // null flag. The type data is held in rdb$fields and reached through rdb$field_source. The
    // coalesce is there because the system flag may be null.
    const QString columns = "select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), "
                            "rf.rdb$field_position, f.rdb$field_type, "
                            "f.rdb$field_length, f.rdb$field_scale, f.rdb$field_sub_type, rf.rdb$null_flag "
                            "from rdb$relation_fields rf "
                            "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source join rdb$relations "
                            "r on r.rdb$relation_name = "
                            "rf.rdb$relation_name where coalesce(r.rdb$system_flag, 0) = 0";
    auto fresh = openFile(testsupport::templateDatabase());
    EXPECT_EQ(rows(*tmpl, columns), rows(*fresh, columns));
    // Views are relations too. rdb$view_blr is null only for real tables, so views are left out of
    // the count.
    const QStringList tables = rows(*tmpl, "select trim(rdb$relation_name) from rdb$relations where "
                                           "coalesce(rdb$system_flag, 0) = 0 and rdb$view_blr is null");
    // Guards the loop below, which would pass without a single check if the query returned no
    // tables.
    ASSERT_GT(tables.size(), 50);
    for (const QString& t : tables)
        EXPECT_EQ(tmpl->selectValue("select count(*) from " + t).toInt(), 0) << t.toStdString();
    // The rows that come with a new database (db/rows.sql).
    EXPECT_EQ(fresh->selectValue("select count(*) from bew_art").toInt(), 7);
    EXPECT_EQ(rows(*fresh, "select anrede_id, text from anrede"), (QStringList{"1|Herr", "2|Frau"}));
    EXPECT_EQ(fresh->selectValue("select count(*) from klassen where uit = 'T'").toInt(), 12);
    EXPECT_EQ(fresh->selectValue("select count(*) from scheibentyp").toInt(), 6);
    // At the last change script: a new database holds what they do.
    int scripts = 0;
    // Counts aendern1.sql, aendern2.sql and so on up to the first number without a file. With
    // scripts 1 to 3 the loop ends at 3, and LAST_SQL must be '3'. A gap in the numbering would
    // end the count early.
    while (QFile::exists(QString("%1/aendern%2.sql").arg(ZELVO_CHANGE_SCRIPTS).arg(scripts + 1)))
        ++scripts;
    EXPECT_EQ(fresh->selectValue("select wert from konfig where var = 'LAST_SQL'").toString(),
              QString::number(scripts));
}
