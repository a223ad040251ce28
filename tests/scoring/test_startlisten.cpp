/*
 * Checks the export of start lists and the dialog that starts exports and imports. The first tests
 * call the helpers for file names, list lines, writing and deleting without a database.
 * StartlistenDb fills a private database, points the data module's tables at one competition and
 * exports into temporary folders, so a test can compare files, the stored export mark, boxes and
 * status lines. HubDb adds stub import dialogs and works the dialog through its pages and buttons.
 * Rows are inserted first and open() is called afterwards, since the export is given the data
 * module, not the rows.
 */
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "platform/Messages.h"
#include "scoring/ElektronischeAnlagen.h"
#include "scoring/Startlisten.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>

namespace {

using platform::MessageKind;

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of a start list, without its byte-order mark.
QStringList lines(const QString& path) {
    // The mark is three bytes long and mid(3) cuts it off before decoding. Without it the caller
    // gets the single entry "<no BOM>", so the failing comparison prints the reason.
    const QByteArray bytes = readAll(path);
    if (!bytes.startsWith("\xEF\xBB\xBF")) return {QStringLiteral("<no BOM>")};
    QStringList out = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
    // Each line ends in CR LF, so the split leaves an empty entry behind the last one: two lines
    // give three entries. An empty text still splits into one entry, so last() has something to
    // read.
    if (out.last().isEmpty()) out.removeLast();
    return out;
}

class StartlistenDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        ZelvoConfig = new TZelvoConfig(conn());
        disag = dir.filePath("disag");
        meyton = dir.filePath("meyton");
        QDir().mkpath(disag);
        QDir().mkpath(meyton);
        conn().execute("insert into vereine (verein_id, bezeichnung) values (901, 'SV Musterdorf')");
        conn().execute("insert into orte (orte_id, plz, bezeichnung, nation) values (901, '1234', 'Musterdorf', 'A')");
    }
    // The configuration goes first, since it was built on the connection of the data module, which
    // OpenCoreDb::TearDown deletes. SetUp keeps the opposite order for the same reason.
    void TearDown() override {
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    // disagExport is the mark up to which participants count as already exported: with 120 and
    // numbers 1 to 135 the Disag export writes 121 to 135, with 0 it writes them all.
    void bewerb(int id, int art, const QString& name = "Kreismeisterschaft 2024", int disagExport = 0) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung, disag_export) values (:ID, :N, :ART, 'F', 0, 'N', 'N', :D)",
                       {{"ID", id}, {"N", name}, {"ART", art}, {"D", disagExport}});
    }
    // Participant and shooter number nr, shooter id schuetzenId.
    void teilnehmer(int bewerbId, int nr, const QString& zuname, const QString& vorname, int schuetzenId,
                    const QString& verein = "SV Musterdorf") {
        // The club's id comes from its name and lies between 900 and 989. The same name gives the
        // same id, so a second participant of a club updates the row instead of violating its key.
        conn().execute("update or insert into vereine (verein_id, bezeichnung) values (:V, :N) matching (verein_id)",
                       {{"V", 900 + int(qHash(verein) % 90)}, {"N", verein}});
        const int vereinId = conn().selectValue("select verein_id from vereine where bezeichnung = :N", {{"N", verein}}).toInt();
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, anrede_id, strasse, orte_id, "
                       "verein_id, status) values (:S, :Z, :V, :G, 2, 'Hauptstr. 1', 901, :VE, 'A')",
                       {{"S", schuetzenId},
                        {"Z", zuname},
                        {"V", vorname},
                        {"G", QDateTime(QDate(1990, 5, 17), QTime())},
                        {"VE", vereinId}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :T, :S, :T, 1, :VE)",
                       {{"B", bewerbId}, {"T", nr}, {"S", schuetzenId}, {"VE", vereinId}});
    }
    // Puts the data module where the export expects it. The rows were inserted directly through
    // the connection, so TBewerb is read again before Locate looks for the new one. The filter
    // leaves only this competition's participants and the index puts them in number order, however
    // they were inserted.
    void open(int bewerbId) {
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", bewerbId));
        dm().TTeilnehmer.setFilter("BEWERB_ID = :B", {{"B", bewerbId}});
        dm().TTeilnehmer.setIndexFieldNames("SCHUETZEN_NR");
        if (!dm().TTeilnehmer.Active()) dm().TTeilnehmer.Open();
    }
    int disagExport(int bewerbId) {
        return count("select disag_export from bewerb where bewerb_id = :B", {{"B", bewerbId}});
    }
    startlisten::TStartlistenExport exporter() {
        return startlisten::TStartlistenExport(dm(), [this](const QString& l) { status.append(l); });
    }

    QString disag, meyton;
    QStringList status;
};

} // namespace

TEST(Startlisten, FileNamesAndFieldTexts) {
    // Letters become upper case, umlauts are spelled out, and slash and backslash turn into
    // hyphens. The second case shows the length limit: 35 characters remain, ending in LUFTP,
    // before .csv is added.
    const struct {
        QString bezeichnung, datei;
    } names[] = {
        {"Jugend/Schüler Ü 2024", "/x/JUGEND-SCHUELER UE 2024.csv"},
        {"Kreismeisterschaft Luftgewehr/Luftpistole Jugend 2024", "/x/KREISMEISTERSCHAFT LUFTGEWEHR-LUFTP.csv"},
        {"a\\b", "/x/A-B.csv"},
    };
    for (const auto& n : names)
        EXPECT_EQ(startlisten::Dateiname("/x", n.bezeichnung), n.datei);

    startlisten::DisagTeilnehmer t{"Anna", "Maier", QDate(1990, 5, 17), "SV Musterdorf", 7, "W",
                                   "Hauptstr. 1", "1234", "Musterdorf"};
    EXPECT_EQ(startlisten::DisagZeile(t), "Anna;Maier;1990;SV Musterdorf;7;W;Hauptstr. 1;1234;Musterdorf");
    // An invalid date is written as the year 1899. Each separator or line break character inside a
    // text becomes one space, so the line keeps its nine columns and CR LF in the street leaves
    // two spaces.
    t.gebDatum = QDate();
    t.verein = "SV A;B";
    t.strasse = "Weg\r\n2";
    EXPECT_EQ(startlisten::DisagZeile(t), "Anna;Maier;1899;SV A B;7;W;Weg  2;1234;Musterdorf");
    // The register's "no birth date" is no year either.
    for (const QDate& keines : {QDate(100, 1, 1), QDate(1899, 12, 30)}) {
        t.gebDatum = keines;
        EXPECT_TRUE(startlisten::DisagZeile(t).startsWith("Anna;Maier;1899;")) << keines.year();
    }
    // Family and first name share one quoted column. Here a quote or line break inside a name is
    // dropped instead of becoming a space.
    EXPECT_EQ(startlisten::MeytonZeile(7, "Maier", "Anna", 42), "7;\"Maier, Anna\";42;\"\";0;\"\";0;0;");
    EXPECT_EQ(startlisten::MeytonZeile(8, "Ma\"ier", "An\nna", 43), "8;\"Maier, Anna\";43;\"\";0;\"\";0;0;");
}

TEST(Startlisten, AFileIsReplacedWholeAndAFailedWriteKeepsTheOld) {
    QTemporaryDir dir;
    const QString path = dir.filePath("LISTE.csv");
    // The second list is shorter on purpose, 14 bytes after 21: if the old file were written over
    // without being cut, alt3 would still stand at its end.
    startlisten::Schreiben(path, {"alt1", "alt2", "alt3"});
    startlisten::Schreiben(path, {"neu", "zwei"});
    EXPECT_EQ(readAll(path), QByteArray("\xEF\xBB\xBFneu\r\nzwei\r\n"));
    // No temporary file can be made beside this one (its name would be too
    // long): the write fails and the list stays as it was.
    const QString longName = dir.filePath(QString(250, QLatin1Char('L')) + ".csv");
    {
        // 250 letters and .csv make 254 characters, just within the usual limit of 255 for a file
        // name, so this file can be made while a name with a longer suffix can't.
        QFile old(longName);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("alt");
    }
    EXPECT_THROW(startlisten::Schreiben(longName, {"kaputt"}), std::runtime_error);
    EXPECT_EQ(readAll(longName), QByteArray("alt"));
}

TEST(Startlisten, OnlyRegularCsvFilesOfTheFolderAreDeleted) {
    QTemporaryDir dir;
    QDir d(dir.path());
    for (const char* f : {"a.csv", "B.CSV", "liste.txt", "alt.csv/innen.csv"}) {
        // Makes the folder each file needs. For the last name that is a folder itself called
        // alt.csv, which must survive although its name ends like a list's.
        d.mkpath(QFileInfo(d.filePath(f)).path());
        QFile file(d.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QTemporaryDir outside;
    const QString target = outside.filePath("fremd.csv");
    { QFile f(target); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    ASSERT_TRUE(QFile::link(target, d.filePath("link.csv")));
    EXPECT_EQ(startlisten::CsvDateienLoeschen(dir.path()), 2); // the case of ".csv" does not matter
    EXPECT_FALSE(QFileInfo::exists(d.filePath("a.csv")));
    EXPECT_FALSE(QFileInfo::exists(d.filePath("B.CSV")));
    for (const char* kept : {"liste.txt", "alt.csv/innen.csv", "link.csv"})
        EXPECT_TRUE(QFileInfo(d.filePath(kept)).exists() || QFileInfo(d.filePath(kept)).isSymLink()) << kept;
    EXPECT_TRUE(QFileInfo::exists(target));
    // An empty folder name must delete nothing; QDir would take it for the current directory.
    EXPECT_EQ(startlisten::CsvDateienLoeschen(QString()), 0);
}

TEST_F(StartlistenDb, DisagListHoldsOnlyTheNewParticipants) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1, "Kreismeisterschaft 2024", 120);
    conn().startTransaction();
    for (int nr = 135; nr >= 1; --nr) // inserted backwards: the list is in number order all the same
        teilnehmer(1, nr, QString("Zuname%1").arg(nr), QString("Vorname%1").arg(nr), 1000 + nr);
    conn().commit();
    open(1);
    const QString file = disag + "/KREISMEISTERSCHAFT 2024.csv";
    ASSERT_TRUE(exporter().Disag(disag));
    const QStringList l = lines(file);
    // The mark of 120 set above leaves 135 - 120 = 15 participants, so line i holds number 121 +
    // i.
    ASSERT_EQ(l.size(), 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(l[i], QString("Vorname%1;Zuname%1;1990;SV Musterdorf;%1;W;Hauptstr. 1;1234;Musterdorf").arg(121 + i));
    // The mark has to move in the table and in the open dataset alike, because the second export
    // below runs without the test refreshing anything.
    EXPECT_EQ(disagExport(1), 135);
    EXPECT_EQ(dm().TBewerb.FieldByName("DISAG_EXPORT").AsInteger(), 135);
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Die Startliste wurde exportiert."));
    EXPECT_EQ(status.mid(0, 4), QStringList({"Exportiere Disag-Startliste ...", "", file, ""}));
    EXPECT_EQ(status.last(), "Die Startliste wurde exportiert.");
    EXPECT_TRUE(status.contains("Zuname121 Vorname121"));

    // A second export at once: nobody new, the file stays as it is.
    const QByteArray before = readAll(file);
    msgs.clear();
    status.clear();
    EXPECT_FALSE(exporter().Disag(disag));
    EXPECT_TRUE(msgs.contains(MessageKind::Information, "Keine neuen Teilnehmer zu exportieren!"));
    EXPECT_EQ(status.mid(4), QStringList({"Keine neuen Teilnehmer zu exportieren ...", ""}));
    EXPECT_EQ(readAll(file), before);
    EXPECT_EQ(disagExport(1), 135);
}

TEST_F(StartlistenDb, AClubWithTheSeparatorKeepsTheColumnsAndAMissingFolderWritesNothing) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1);
    teilnehmer(1, 7, "Maier", "Anna", 42, "SV A;B");
    open(1);
    ASSERT_TRUE(exporter().Disag(disag));
    EXPECT_EQ(lines(disag + "/KREISMEISTERSCHAFT 2024.csv"),
              QStringList({"Anna;Maier;1990;SV A B;7;W;Hauptstr. 1;1234;Musterdorf"}));

    // With the mark back at 0, the check at the end can show that a failed export leaves it alone.
    conn().execute("update bewerb set disag_export = 0");
    msgs.clear();
    // Two folders with two exports each make the four error boxes counted below. Given an empty
    // folder name, a list could land in the current directory, which the last check rules out.
    for (const QString& folder : {dir.filePath("fehlt"), QString()}) {
        EXPECT_FALSE(exporter().Disag(folder));
        EXPECT_FALSE(exporter().Meyton(folder));
    }
    ASSERT_EQ(msgs.shown().size(), 4);
    for (const auto& m : msgs.shown()) {
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_EQ(m.text, "Das Exportverzeichnis wurde nicht gefunden!");
    }
    EXPECT_EQ(disagExport(1), 0);
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath("KREISMEISTERSCHAFT 2024.csv")));
}

TEST_F(StartlistenDb, MeytonListHoldsTheParticipantsInTheirOrder) {
    bewerb(1, 1);
    teilnehmer(1, 9, "Huber", "Franz", 43);
    teilnehmer(1, 7, "Maier", "Anna", 42);
    open(1);
    // Number 9 was inserted before 7 and the cursor now stands on the last row, so the export has
    // to go back to the first row itself and follow the index.
    dm().TTeilnehmer.Last();
    ASSERT_TRUE(exporter().Meyton(meyton));
    EXPECT_EQ(lines(meyton + "/KREISMEISTERSCHAFT 2024.csv"),
              QStringList({"#StartNr.;Name;PaßNr.;Mannschaft;MNr.;Verein;VNr.;StandNr.;",
                           "7;\"Maier, Anna\";42;\"\";0;\"\";0;0;", "9;\"Huber, Franz\";43;\"\";0;\"\";0;0;"}));
    EXPECT_EQ(status.last(), "Die Startliste wurde exportiert.");
    EXPECT_TRUE(status.contains("Maier Anna"));
}

// --- the hub ---

namespace {

// Stands in for an import dialog: records that it ran and for whom.
struct ImportStub : QDialog {
    ImportStub(QWidget* owner, QString name, QStringList& log) : QDialog(owner), name_(std::move(name)), log_(log) {}
    // Returns at once without showing a window, so a click in a test doesn't block. The entry is
    // the registered name, with @hub added if the parent is the hub: DisagMeisterschaft@hub, for
    // example.
    int exec() override {
        log_.append(name_ + (parentWidget() && parentWidget()->inherits("TfrmElektronischeAnlagen") ? "@hub" : ""));
        return Accepted;
    }
    QString name_;
    QStringList& log_;
};

class HubDb : public StartlistenDb {
protected:
    void SetUp() override {
        StartlistenDb::SetUp();
        for (const char* system : {"Disag", "Meyton"})
            for (const char* kind : {"Meisterschaft", "Rundenwettkampf", "Festschiessen"}) {
                const QString name = QString(system) + kind;
                RegisterDialog(name, [this, name](QWidget* o, const QVariantList&) { return new ImportStub(o, name, ran); });
            }
    }
    // The registered factories hold this fixture's address and write into ran, so all six are
    // replaced by null before the fixture goes.
    void TearDown() override {
        for (const char* system : {"Disag", "Meyton"})
            for (const char* kind : {"Meisterschaft", "Rundenwettkampf", "Festschiessen"})
                RegisterDialog(QString(system) + kind, nullptr);
        StartlistenDb::TearDown();
    }
    void systems(bool d, bool m, bool s) {
        ZelvoConfig->SetIs_Disag(d);
        ZelvoConfig->SetIs_Meyton(m);
        ZelvoConfig->SetIs_Sius(s);
    }
    QStringList ran;
};

} // namespace

TEST_F(HubDb, ImportsFollowTheKindAndThePage) {
    const struct {
        int kind;
        QString disag, meyton;
    } cases[] = {
        {1, "DisagMeisterschaft", "MeytonMeisterschaft"},      {6, "DisagRundenwettkampf", "MeytonRundenwettkampf"},
        {7, "DisagRundenwettkampf", "MeytonRundenwettkampf"}, {10, "DisagFestschiessen", "MeytonFestschiessen"},
        {3, "", ""},                                           {12, "", ""},
        {13, "", ""},
    };
    systems(true, true, true);
    for (const auto& c : cases) {
        bewerb(c.kind, c.kind);
        open(c.kind);
        TfrmElektronischeAnlagen hub;
        hub.FormShow();
        for (int page : {0, 1, 2}) {
            ran.clear();
            hub.PageControlANLAGEN->setCurrentIndex(page);
            hub.ButtonIMPORT->click();
            // Page 0 asks for the Disag dialog, page 1 for the Meyton one and page 2 for none.
            // Kinds 3, 12 and 13 have no name on either page, so nothing may run.
            const QString want = page == 0 ? c.disag : page == 1 ? c.meyton : QString();
            EXPECT_EQ(ran, want.isEmpty() ? QStringList() : QStringList{want + "@hub"}) << c.kind << "/" << page;
        }
        EXPECT_TRUE(hub.ButtonIMPORT->isEnabled());
    }
}

TEST_F(HubDb, OpensOnTheFirstShownSystemAndStoresFoldersOnlyOnExportOrImport) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1);
    teilnehmer(1, 7, "Maier", "Anna", 42);
    open(1);
    ZelvoConfig->SetMeyton_Startlisten_Sdf(dir.filePath("alt"));
    struct Case {
        bool d, m, s;
        int page;
    };
    // Pages 0, 1 and 2 belong to Disag, Meyton and Sius. The first system switched on decides the
    // page, so Disag wins over Meyton, and with none on it stays 0.
    for (const Case& c : {Case{false, true, false, 1}, Case{false, false, true, 2}, Case{false, false, false, 0},
                          Case{true, true, false, 0}}) {
        systems(c.d, c.m, c.s);
        TfrmElektronischeAnlagen hub;
        hub.FormShow();
        EXPECT_EQ(hub.PageControlANLAGEN->currentIndex(), c.page) << c.d << c.m << c.s;
        EXPECT_EQ(hub.PageControlANLAGEN->isTabVisible(1), c.m);
        EXPECT_FALSE(hub.changed);
    }

    // Closing without export keeps the old folder.
    systems(false, true, false);
    {
        TfrmElektronischeAnlagen hub;
        hub.FormShow();
        EXPECT_EQ(hub.JvDirectoryEditMEYTON_STARTLISTEN_SDF->text(), dir.filePath("alt"));
        hub.JvDirectoryEditMEYTON_STARTLISTEN_SDF->setText(meyton);
        EXPECT_TRUE(hub.changed);
        hub.ButtonCLOSE->click();
    }
    EXPECT_EQ(ZelvoConfig->GetMeyton_Startlisten_Sdf(), dir.filePath("alt"));
    {
        TfrmElektronischeAnlagen hub;
        hub.FormShow();
        hub.JvDirectoryEditMEYTON_STARTLISTEN_SDF->setText(meyton);
        // Exporting stores the edited folder and resets changed. Success shows as the last status
        // line only; the check at the end expects no box at all.
        hub.ButtonEXPORT->click();
        EXPECT_FALSE(hub.changed);
        EXPECT_EQ(hub.ListBoxSTATUS->item(hub.ListBoxSTATUS->count() - 1)->text(), "Die Startliste wurde exportiert.");
        EXPECT_TRUE(hub.ButtonEXPORT->isEnabled());
    }
    EXPECT_EQ(ZelvoConfig->GetMeyton_Startlisten_Sdf(), meyton);
    EXPECT_EQ(lines(meyton + "/KREISMEISTERSCHAFT 2024.csv").size(), 2);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
}

TEST_F(HubDb, EveryExportClearsTheMeytonFolderFirst) {
    platform::ScriptedMessages msgs;
    bewerb(1, 1);
    teilnehmer(1, 7, "Maier", "Anna", 42);
    open(1);
    systems(true, true, true);
    ZelvoConfig->SetMeyton_Startlisten_Sdf(meyton);
    ZelvoConfig->SetDisag_Startlisten(disag);
    // Plants what the clearing must tell apart: a foreign list that has to go, and a text file and
    // a folder named like a list that have to stay.
    auto fill = [&] {
        QDir(meyton).mkpath("alt.csv");
        for (const char* f : {"alt.csv/drin.csv", "andere.csv", "liste.txt"}) {
            QFile file(meyton + "/" + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
    };
    for (int page : {0, 1, 2}) {
        fill();
        // Sets the mark back and has the data module read it, so participant 7 counts as new in
        // each round.
        conn().execute("update bewerb set disag_export = 0");
        dm().TBewerb.Refresh();
        TfrmElektronischeAnlagen hub;
        hub.FormShow();
        hub.PageControlANLAGEN->setCurrentIndex(page);
        hub.ButtonEXPORT->click();
        EXPECT_FALSE(QFileInfo::exists(meyton + "/andere.csv")) << page;
        EXPECT_EQ(readAll(meyton + "/liste.txt"), "x") << page;
        EXPECT_EQ(readAll(meyton + "/alt.csv/drin.csv"), "x") << page;
        // Only the Meyton page writes into its folder.
        EXPECT_EQ(QFileInfo::exists(meyton + "/KREISMEISTERSCHAFT 2024.csv"), page == 1) << page;
        EXPECT_EQ(QFileInfo::exists(disag + "/KREISMEISTERSCHAFT 2024.csv"), page == 0) << page;
        // An export doesn't clear the Disag folder, so page 0's list would still lie there in the
        // next round, where none is expected.
        QFile::remove(disag + "/KREISMEISTERSCHAFT 2024.csv");
    }
}
