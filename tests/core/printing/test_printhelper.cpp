/*
 * Checks the printed lists from the single number cell to the CSV file and the message after a
 * failed print. PrintDb gives each test a database, a configuration, an export folder and a shared
 * data folder of its own, and German number and date formats. The Build functions return a
 * StandardList with its query, report and CSV description, which a test reads directly or sends
 * through the preview or a printer before it looks at the files. Configuration, locale, shared
 * folder, CSV writer factory and default printer are global to the program, so whatever a test
 * sets there has to be put back.
 */
#include "CoreFixture.h"
#include "PageInspector.h"

#include "core/tools/CsvWriter.h"
#include "core/masterdata/MitgliederDrucken.h"
#include "core/datamodule/config.h"
#include "core/widgets/dialoge.h"
#include "core/printing/printhelper.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Makes the expected texts, such as 9,5 and 02.03.1980, independent of the machine's own settings
// for as long as the object lives.
class GermanLocale {
public:
    // The old locale is saved in the initialiser list, before the body replaces it; assigned after
    // setDefault, it would hold the German one and nothing would be restored.
    GermanLocale() : previous_(QLocale()) { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    ~GermanLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

// An unreadable file gives a marker instead of empty bytes, so it cannot pass for an empty file in
// a comparison.
QByteArray readFile(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Each test inserts the rows it needs through the helpers below, which use the same id for several
// columns to keep the expected values easy to derive.
class PrintDb : public OpenCoreDb {
protected:
    void SetUp() override {
        OpenCoreDb::SetUp();
        // Needs the open connection, so it comes after the base class's SetUp; TearDown deletes it
        // before the base class takes its turn.
        ZelvoConfig = new TZelvoConfig(conn());
        ASSERT_TRUE(QDir().mkpath(exportDir()));
        ASSERT_TRUE(QDir().mkpath(appData.path()));
        ZelvoConfig->SetDatebExportPfad(exportDir());
        platform::setCommonAppDataDirForTesting(appData.path());
    }
    void TearDown() override {
        // An empty factory ends the use of FailingWriter. Doing it here covers a test that stopped
        // early on a failed ASSERT as well.
        CsvWriter::setFactoryForTesting({});
        platform::setCommonAppDataDirForTesting({});
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    QString exportDir() const { return dir.filePath("export"); }
    QString exported(const QString& name) const { return exportDir() + "/" + name; }
    // SetUp does not create the Zelvo folder; the export makes it when it writes the copy.
    QString copied(const QString& name) const { return appData.path() + "/Zelvo/" + name; }

    // May be called several times with different ids. The competition inserted last becomes the
    // current row of TBewerb, and that is the one BuildTeilnehmerliste, which takes no competition
    // id, works on.
    void bewerb(int id, int art, const QString& name = "Kreismeisterschaft") {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, datum_von) values (:ID, :N, :ART, 'T', 0, 'N', 'N', :V)",
                       {{"ID", id}, {"N", name}, {"ART", art}, {"V", QDateTime(QDate(2026, 6, 1), QTime(0, 0))}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", id));
    }
    void verein(int id, const QString& name) {
        conn().execute("insert into vereine (verein_id, bezeichnung) values (:ID, :N)", {{"ID", id}, {"N", name}});
    }
    // The id is also the day of birth in March 1980, so member 2 is born on 02.03.1980. Ids above
    // 31 would give an invalid date.
    void schuetze(int id, const QString& zuname, const QString& vorname, const QString& status = "A") {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status, "
                       "schuetzen_nummer) values (:ID, :Z, :V, :G, 1, :S, :ID)",
                       {{"ID", id}, {"Z", zuname}, {"V", vorname}, {"S", status},
                        {"G", QDateTime(QDate(1980, 3, id), QTime(0, 0))}});
    }
    // Inserts the member too, so an id can be used once per test, even across competitions.
    // vereinId goes into the participant's row alone; the member's row keeps club 1.
    void teilnehmer(int bewerbId, int id, int nr, int vereinId, int scheibe) {
        schuetze(id, QString("Zuname%1").arg(id), "Vorname");
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id, scheibe_von) values (:B, :ID, :ID, :NR, 1, :V, :S)",
                       {{"B", bewerbId}, {"ID", id}, {"NR", nr}, {"V", vereinId}, {"S", scheibe}});
    }
    // Starts from the first record whatever the position was and leaves the dataset at its end; a
    // test that needs a certain record afterwards must locate it.
    static QList<QVariant> column(data::Dataset& ds, const QString& field) {
        QList<QVariant> out;
        for (ds.First(); !ds.Eof(); ds.Next()) out.append(ds.FieldByName(field).Value());
        return out;
    }

    QTemporaryDir appData;
    // A member of the fixture, so German is set before SetUp runs and the former locale returns
    // after TearDown.
    GermanLocale german;
};

// Fails on its second write: the title line goes out, the first record does not.
class FailingWriter : public CsvWriter {
public:
    using CsvWriter::CsvWriter;

protected:
    // The first call is passed on, so the export has really begun writing when the error comes;
    // failing at once would not show what happens to a half-written file.
    void writeBytes(const QByteArray& bytes) override {
        if (++writes_ > 1) fail("Datenträger voll");
        CsvWriter::writeBytes(bytes);
    }

private:
    int writes_ = 0;
};

} // namespace

TEST_F(PrintDb, NumberCellsLeaveOutZeroAndCarryTheTenthsMask) {
    auto ds = data::Dataset::query(
        conn(), "select cast(0 as double precision) as F0, cast(9.5 as double precision) as F95, "
                "cast(10.25 as numeric(9,2)) as N1025, cast(10 as double precision) as F10, "
                "cast(9.6 as double precision) as F96, 0 as I0, 7 as I7, cast(null as double precision) as FNULL, "
                "cast('abc' as varchar(10)) as T from rdb$database");
    ds->Open();
    const struct {
        const char* field;
        bool zehntel;
        bool printIn;
        bool print;
        const char* text;
    } cases[] = {
        {"F0", true, true, false, ""},      {"I0", false, true, false, ""},    {"FNULL", true, true, false, ""},
        {"F95", true, true, true, "9,5"},   {"N1025", true, true, true, "10,25"}, {"F10", true, true, true, "10,0"},
        {"F96", false, true, true, "10"},   {"I7", true, true, true, "7"},     {"T", false, false, false, ""},
        {"T", false, true, true, "abc"},
    };
    for (const auto& c : cases) {
        DatasetRowSource source(*ds);
        report::Report r;
        r.setRowSource(&source);
        auto& cell = r.addBand(report::BandType::Detail, 16).addField({0, 0, 100, 16}, c.field);
        // Starts with the opposite of the expected value, and the text with a marker, so a hook
        // that never runs fails the test.
        bool print = !c.print;
        QString text = "<none>";
        // Captures locals of this loop pass by reference; that holds because prepare() runs the
        // hook before the pass ends.
        cell.setBeforePrintText([&](report::TextElement& self, QString&, bool&) {
            print = PrintFloatField(&self, c.printIn);
            text = FormatFloatReportField(&self, c.zehntel, print);
        });
        r.prepare();
        EXPECT_EQ(print, c.print) << c.field;
        EXPECT_EQ(text, QString(c.text)) << c.field;
    }

    report::Report r;
    auto& band = r.addBand(report::BandType::Detail, 16);
    auto& ring = band.addLabel({0, 0, 50, 16}, {});
    // Without tenths the ring label cuts 9.9 down to 9, whereas the format mask further down
    // rounds it to 10. The two must not be swapped for one another.
    FormatRingLabel(ring, 9.9, false);
    EXPECT_EQ(ring.caption(), "9");
    FormatRingLabel(ring, 9.9, true);
    EXPECT_EQ(ring.caption(), "9,9");
    auto& masked = band.addNumber({0, 0, 50, 16}, {}, 0);
    SetFormatMask(masked, false);
    EXPECT_EQ(masked.format(9.9), "10");
    SetFormatMask(masked, true);
    EXPECT_EQ(masked.format(9.9), "9,9");
}

// Setting the hook raises nothing, as the dataset is asked for the field only when the report is
// prepared. The error has to come out of prepare() and not end as an empty cell.
TEST_F(PrintDb, AFieldTheDatasetLacksRaisesItsError) {
    auto ds = data::Dataset::query(conn(), "select 1 as A from rdb$database");
    ds->Open();
    DatasetRowSource source(*ds);
    report::Report r;
    r.setRowSource(&source);
    SetFloatFieldHook(r.addBand(report::BandType::Detail, 16).addField({0, 0, 100, 16}, "FEHLT"), true);
    EXPECT_THROW(r.prepare(), data::DbError);
}

// The file starts with the UTF-8 byte order mark, separates with semicolons and ends each line
// with CR LF. A value with a semicolon or a quote is put in quotes, its own quotes doubled. Line
// breaks inside a value are removed, so "Zeile", CR LF, "eins" becomes Zeileeins and a record
// stays on one line. Null and the empty text both give an empty field, and 100 gets no decimals.
TEST_F(PrintDb, CsvCopyHasTheExactBytesOfTheFormat) {
    auto ds = data::Dataset::query(
        conn(),
        "select cast(:V1 as varchar(40)) as VEREIN, cast(:N1 as varchar(40)) as NAME, "
        "cast(9.5 as double precision) as SUMME from rdb$database union all "
        "select cast(:V2 as varchar(40)), cast(:N2 as varchar(40)), cast(null as double precision) from rdb$database "
        "union all select cast(:V3 as varchar(40)), cast('' as varchar(40)), cast(100 as double precision) "
        "from rdb$database",
        {{"V1", "A;B"}, {"N1", "He said \"x\""}, {"V2", "Zeile\r\neins"}, {"N2", "Zeile\nzwei"}, {"V3", "Ä-Verein"}});
    ds->Open();
    // Only this column has a label of its own; the heading shows Verein for it, but the field
    // names for NAME and SUMME.
    ds->FieldByName("VEREIN").setDisplayLabel("Verein");
    const QString file = dir.filePath("liste.csv");
    ExportCsvFile({ds.get(), {"VEREIN", "NAME", "SUMME"}}, file);
    EXPECT_EQ(readFile(file), QByteArray("\xEF\xBB\xBF"
                                         "Verein;NAME;SUMME\r\n"
                                         "\"A;B\";\"He said \"\"x\"\"\";9,5\r\n"
                                         "Zeileeins;Zeilezwei;\r\n"
                                         "\xC3\x84-Verein;;100\r\n"));

    auto empty = data::Dataset::query(conn(), "select 1 as A from rdb$database where 1 = 0");
    empty->Open();
    // An empty field list means all fields of the dataset, and without records the heading is
    // still written.
    ExportCsvFile({empty.get(), {}}, file);
    EXPECT_EQ(readFile(file), QByteArray("\xEF\xBB\xBF" "A\r\n"));

    auto closed = data::Dataset::query(conn(), "select 1 as A from rdb$database");
    // A dataset that was never opened, or none at all, is an error of the caller and must not pass
    // as an empty list.
    EXPECT_THROW(ExportCsvFile({closed.get(), {}}, file), std::runtime_error);
    EXPECT_THROW(ExportCsvFile({nullptr, {}}, file), std::runtime_error);
}

TEST_F(PrintDb, ASecondExportReplacesBothFilesAndAFailedOneKeepsThem) {
    auto ds = data::Dataset::query(conn(), "select cast(:T as varchar(10)) as T from rdb$database", {{"T", "alt"}});
    ds->Open();
    ExportToCSV({ds.get(), {}}, "LISTE.CSV");
    EXPECT_EQ(readFile(copied("LISTE.CSV")), QByteArray("\xEF\xBB\xBF" "T\r\nalt\r\n"));

    // The new value reaches the result only when the query is run again, hence Close and Open
    // after each change of the parameter.
    ds->setParam("T", "neu");
    ds->Close();
    ds->Open();
    ExportToCSV({ds.get(), {}}, "LISTE.CSV");
    const QByteArray neu("\xEF\xBB\xBF" "T\r\nneu\r\n");
    EXPECT_EQ(readFile(exported("LISTE.CSV")), neu);
    EXPECT_EQ(readFile(copied("LISTE.CSV")), neu);

    ds->setParam("T", "kaputt");
    ds->Close();
    ds->Open();
    // From here on each CsvWriter the export asks for breaks off after the heading; the two
    // exports before it used the normal one.
    CsvWriter::setFactoryForTesting([](const QString& name) { return std::make_unique<FailingWriter>(name); });
    EXPECT_THROW(ExportToCSV({ds.get(), {}}, "LISTE.CSV"), std::runtime_error);
    // Both files must still hold the second export in full, neither cut off after the heading nor
    // mixed with the new text.
    EXPECT_EQ(readFile(exported("LISTE.CSV")), neu);
    EXPECT_EQ(readFile(copied("LISTE.CSV")), neu);
    // The broken attempt must not leave a partial or temporary file beside the list either.
    EXPECT_EQ(QDir(exportDir()).entryList(QDir::Files), QStringList{"LISTE.CSV"});
}

// A new user's shared data folder may lack its parents: the copy makes the
// whole path; a folder that cannot be made is said in a box, not swallowed.
TEST_F(PrintDb, TheCsvCopyMakesTheWholeFolderPathOrSaysWhyItCannot) {
    auto ds = data::Dataset::query(conn(), "select cast('x' as varchar(10)) as T from rdb$database");
    ds->Open();
    // A plain file in the place of a parent folder: no folder can be created below it, whatever
    // rights the test runs with.
    QFile blocker(appData.filePath("eine-datei"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const struct {
        const char* shared;  // below the temporary folder
        bool copied;
    } cases[] = {{"home/neu/.local/share", true}, {"eine-datei/share", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shared);
        const QString shared = appData.filePath(c.shared);
        platform::setCommonAppDataDirForTesting(shared);
        // Created anew in each pass, so the messages counted belong to this folder alone.
        platform::ScriptedMessages messages;
        ExportToCSV({ds.get(), {}}, "LISTE.CSV");
        EXPECT_EQ(QFile::exists(shared + "/Zelvo/LISTE.CSV"), c.copied);
        EXPECT_TRUE(QFile::exists(exported("LISTE.CSV")));
        if (c.copied) {
            EXPECT_TRUE(messages.shown().isEmpty());
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.shown()[0].kind, platform::MessageKind::Error);
            // The message gives the folder in the notation of the operating system, so the
            // expected path is converted before the comparison.
            EXPECT_TRUE(messages.shown()[0].text.contains(QDir::toNativeSeparators(shared + "/Zelvo")))
                << messages.shown()[0].text.toStdString();
            EXPECT_TRUE(messages.shown()[0].text.contains("LISTE.CSV"));
        }
    }
}

// Clubs and targets are assigned so that neither sort order equals the order of entry. Sort 3 goes
// by club name; sort 4 by target, where numbers 1, 2, 3 stand on targets 3, 1, 2 and so come out
// as 2, 3, 1.
TEST_F(PrintDb, ParticipantListSortsByClubAndThePistolFormHidesClassAndTarget) {
    verein(11, "Zielstadt");
    verein(12, "Adorf");
    verein(13, "Mittelbach");
    bewerb(1, 1);
    teilnehmer(1, 1, 1, 11, 3);
    teilnehmer(1, 2, 2, 12, 1);
    teilnehmer(1, 3, 3, 13, 2);

    StandardList byClub = BuildTeilnehmerliste(3);
    EXPECT_EQ(column(*byClub.query, "VEREIN_BEZEICHNUNG"), (QList<QVariant>{"Adorf", "Mittelbach", "Zielstadt"}));
    StandardList byTarget = BuildTeilnehmerliste(4);
    EXPECT_EQ(column(*byTarget.query, "SCHUETZEN_NR"), (QList<QVariant>{2, 3, 1}));
    EXPECT_EQ(byClub.csvName, "TEILNEHMER.CSV");

    // Collects names in the order of the bands, which is why the expected list below has both
    // headings first and then both cells.
    auto hidden = [](StandardList& l) {
        QStringList out;
        for (report::Band* b : l.report->bands())
            for (report::Element* e : b->elements())
                if (!e->isVisible()) out.append(e->name());
        return out;
    };
    EXPECT_TRUE(hidden(byClub).isEmpty());
    // Becomes the current competition, so the next list is built for type 13. Heading and cell of
    // a column must disappear together, or one would stand alone on the page.
    bewerb(2, 13, "Pistole");
    teilnehmer(2, 4, 1, 11, 1);
    StandardList pistol = BuildTeilnehmerliste(0);
    EXPECT_EQ(hidden(pistol), (QStringList{"KlasseTitel", "ScheibeTitel", "Klasse", "Scheibe"}));
    pistol.report->prepare();
    EXPECT_EQ(pistol.report->pageCount(), 1);

    bewerb(3, 10, "Fest");
    // A festival, type 10, has a column set of its own, with postcode and town and without class
    // and target.
    StandardList fest = BuildTeilnehmerliste(0);
    QStringList headings;
    for (report::Element* e : fest.report->bands(report::BandType::ColumnHeader).first()->elements())
        if (auto* l = dynamic_cast<report::Label*>(e)) headings.append(l->caption());
    EXPECT_EQ(headings, (QStringList{"S.Nr.", "Teilnehmer", "Verein", "Geb.Datum", "Plz", "Ort"}));
}

// A member entered without a birth date carries the stored "none", 1 January
// 0100: shown, printed and exported empty, and no age class comes from it.
TEST_F(PrintDb, TheNoBirthDateValueIsShownPrintedAndExportedEmpty) {
    // Participant 1 gets the stored "none" below; participant 2 keeps a real date and shows that
    // dates are output at all, without which the checks for an absent 0100 would prove nothing.
    bewerb(1, 1);
    teilnehmer(1, 1, 1, 1, 1);
    teilnehmer(1, 2, 2, 1, 2);
    conn().execute("update schuetzen set geb_datum = :G where schuetzen_id = 1",
                   {{"G", QDateTime(QDate(100, 1, 1), QTime(0, 0))}});
    // The class spans the ages 0 to 9999. Taken as a real date, the year 100 would give an age of
    // 1926 in 2026 and match, so an empty class can only come from treating the value as no date.
    conn().execute("insert into klassen (klassen_id, bezeichnung, alter_von, alter_bis, uit) "
                   "values (901, 'Alle', 0, 9999, 'T')");
    conn().execute(
        "insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, disziplin, "
        "schuss_pro_scheibe) values (1, 1, 60, 'F', 901, 'LG', 1)");
    StandardList l = BuildTeilnehmerliste(0);
    ASSERT_TRUE(l.query->Locate("SCHUETZEN_NR", 1));
    EXPECT_EQ(l.query->FieldByName("GEB_DATUM").DisplayText(), "");
    ASSERT_TRUE(l.query->Locate("SCHUETZEN_NR", 2));
    EXPECT_EQ(l.query->FieldByName("GEB_DATUM").DisplayText(), "02.03.1980");
    QStringList words;
    for (const InspectedPage& p : inspectAll(l.report->prepare()))
        words += p.words();
    EXPECT_TRUE(words.contains("02.03.1980"));
    EXPECT_FALSE(words.join(' ').contains("0100")) << words.join(' ').toStdString();
    const QString file = dir.filePath("teilnehmer.csv");
    ExportCsvFile({l.query.get(), l.csvFields}, file);
    EXPECT_TRUE(readFile(file).contains("02.03.1980"));
    EXPECT_FALSE(readFile(file).contains("0100"));

    // The participant's proposed age class: none without a birth date.
    conn().execute("update bewerb set datum_bis = datum_von where bewerb_id = 1");
    // The competition was changed by SQL, so TBewerb is read again before OpenBewerb uses it; the
    // participants are then refreshed for the same reason.
    dm().TBewerb.Refresh();
    dm().OpenBewerb(1);
    dm().TTeilnehmer.Refresh();
    ASSERT_TRUE(dm().TTeilnehmer.Locate("TEILNEHMER_ID", 2));
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("ALTERSKLASSE").AsString(), "Alle");
    ASSERT_TRUE(dm().TTeilnehmer.Locate("TEILNEHMER_ID", 1));
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("ALTERSKLASSE").AsString(), "");
    EXPECT_EQ(dm().TTeilnehmer.FieldByName("GEB_DATUM").DisplayText(), "");
}

// Both lists are asked for 1 June alone. The badge list reaches to midnight at the end of that
// day, inclusive: 23:59 and 0:00 on 2 June are in, 0:01 is out. The ammunition list ends at 0:00
// on the end date itself, so the sale at 0:00 is in and the one at 10:00 is not.
TEST_F(PrintDb, BadgeAndAmmunitionListsKeepTheirOwnDateBounds) {
    bewerb(1, 10);
    conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (1, 'Gold')");
    conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (2, 'Silber')");
    conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, 1, 'Fest')");
    conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung) values (1, 2, 'Jugend')");
    conn().execute("insert into munition (munition_id, bezeichnung) values (1, 'RWS')");
    // Participants 1 to 3 mark the upper bound from both sides; participant 4 checks a separate
    // rule, in a sub-competition of its own.
    const struct {
        int teilnehmer, unterbewerb, abzeichen;
        QDateTime datum;
    } badges[] = {
        {1, 1, 1, QDateTime(QDate(2026, 6, 1), QTime(23, 59))},
        {2, 1, 1, QDateTime(QDate(2026, 6, 2), QTime(0, 0))},
        {3, 1, 1, QDateTime(QDate(2026, 6, 2), QTime(0, 1))},
        // in the range, but participant 4 earned a later badge there
        {4, 2, 1, QDateTime(QDate(2026, 6, 1), QTime(8, 0))},
        {4, 2, 2, QDateTime(QDate(2026, 6, 5), QTime(8, 0))},
    };
    for (int id = 1; id <= 4; ++id) teilnehmer(1, id, id, 1, id);
    for (const auto& b : badges)
        conn().execute(
            "insert into festabzeichenteilnehmer (bewerb_id, unterbewerb_id, teilnehmer_id, abzeichen_id, "
            "datum) values (1, :U, :T, :A, :D)",
            {{"U", b.unterbewerb}, {"T", b.teilnehmer}, {"A", b.abzeichen}, {"D", b.datum}});
    StandardList badgeList = BuildLeistungsabzeichen(QDate(2026, 6, 1), QDate(2026, 6, 1));
    EXPECT_EQ(column(*badgeList.query, "SCHUETZEN_NR"), (QList<QVariant>{1, 2}));

    // Sale one goes to participant 1 and sale two to participant 2, so the number in the result
    // tells which time was accepted.
    const QDateTime sales[] = {QDateTime(QDate(2026, 6, 1), QTime(0, 0)), QDateTime(QDate(2026, 6, 1), QTime(10, 0))};
    int nr = 0;
    for (const QDateTime& d : sales)
        conn().execute("insert into munition_verkauf (bewerb_id, teilnehmer_id, munitions_id, munition_verkauf_id, "
                       "stueck, datum, preis) values (1, :T, 1, 1, 50, :D, 7.5)",
                       {{"T", ++nr}, {"D", d}});
    StandardList sold = BuildMunition(QDate(2026, 6, 1), QDate(2026, 6, 1));
    EXPECT_EQ(column(*sold.query, "SCHUETZEN_NR"), (QList<QVariant>{1}));
    EXPECT_EQ(column(*sold.query, "NAME"), (QList<QVariant>{"Zuname1 Vorname"}));
}

// In SQL a sum with a null in it is null, so one missing shot would empty the whole total unless
// it counts as zero. The shots entered here leave gaps on purpose, both inside a series and over a
// whole one.
TEST_F(PrintDb, FinalListSumsMissingShotsAsZeroAndNamesItsCsvByKind) {
    const struct {
        int art;
        const char* csv;
    } names[] = {{1, "MEISTER_FINALE_2013.CSV"},
                 {6, "RUNDEN_FINALE_2013.CSV"},
                 {7, "DREISTELLUNGS_FINALE_2013.CSV"},
                 {12, "FINALE_2013.CSV"}};
    // The file name depends on the type of the competition alone; type 12 shows the name without a
    // prefix.
    for (const auto& n : names) EXPECT_EQ(FinaleCsvName(n.art), QString(n.csv)) << n.art;

    bewerb(1, 6, "Rundenkampf");
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, rang, "
                   "bezeichnung, v_r1, v_r2, v_r3, v_r5, v_r11, v_r13, v_r14) "
                   "values (1, 1, 2, 'Berger', 'Anna', 1, 'Damen LG', 10.1, 10.2, 10.3, 9.4, 10.9, 9.0, 8.5)");
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, rang, "
                   "bezeichnung, v_r12) values (1, 2, 1, 'Auer', 'Max', 1, 'Herren LG', 10.0)");
    conn().execute("insert into finale2013 (bewerb_id, teilnehmer_id, turnierklassen_id, zuname, vorname, rang, "
                   "bezeichnung) values (1, 3, 1, 'Zach', 'Udo', 2, 'Herren LG')");
    // The second argument picks one class: of the three finalists only Berger is in class 2.
    StandardList one = BuildFinale(1, 2);
    ASSERT_EQ(one.query->RecordCount(), 1);
    // Shot 4 is missing: 10.1 + 10.2 + 10.3 + 0 + 9.4 = 40.0. SUMME12 covers shots 11 and 12 only,
    // 10.9 + 0, and SUMME14 shots 13 and 14, 9.0 + 8.5. The sums are floating-point numbers, hence
    // the tolerance.
    EXPECT_NEAR(one.query->FieldByName("SERIE5").AsFloat(), 40.0, 1e-9);
    EXPECT_NEAR(one.query->FieldByName("SUMME12").AsFloat(), 10.9, 1e-9);
    EXPECT_NEAR(one.query->FieldByName("SUMME14").AsFloat(), 17.5, 1e-9);
    EXPECT_NEAR(one.query->FieldByName("SERIE10").AsFloat(), 0.0, 1e-9);
    EXPECT_EQ(one.query->FieldByName("NAME").AsString(), "Berger Anna");
    // -1 stands for all classes. They come by class number, then rank: Auer and Zach of class 1
    // precede Berger of class 2, although "Damen LG" would sort before "Herren LG" by name.
    StandardList all = BuildFinale(1, -1);
    EXPECT_EQ(column(*all.query, "TEILNEHMER_ID"), (QList<QVariant>{2, 3, 1}));

    // Printed in the preview: stored in the report log, CSV copy by kind.
    ZelvoConfig->SetVorschau(true);
    // Has to be arranged before PrintFinale, which returns only once the preview is closed.
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    PrintFinale(1, -1);
    EXPECT_EQ(count("select count(*) from report_log where bewerb_bezeichnung = 'Rundenkampf' and titel = 'Finale'"), 1);
    const QList<QByteArray> lines = readFile(exported("RUNDEN_FINALE_2013.CSV")).split('\n');
    // Heading, three finalists and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("\xEF\xBB\xBF" "BEZEICHNUNG;RANG;NAME;VEREIN;SERIE5;SERIE10;SUMME12;"));
    EXPECT_TRUE(lines[0].endsWith("V_R23;V_R24;ST24;VORRUNDE;VORNAME;ZUNAME;BEWERB_ID;TURNIERKLASSEN_ID;"
                                  "STANDNUMMER;TEILNEHMER_ID\r"));
    // Auer has only shot 12, so both series are written as 0 and not left empty, and SUMME12 is
    // 10.
    EXPECT_TRUE(lines[1].startsWith("Herren LG;1;Auer Max;;0;0;10;"));
    // The content of the exported file was checked above, so this cannot succeed merely because
    // both files are missing.
    EXPECT_EQ(readFile(copied("RUNDEN_FINALE_2013.CSV")), readFile(exported("RUNDEN_FINALE_2013.CSV")));
}

// A heading wider than its label would be cut off in print. The lists are built without any
// finalists, participants or members, since the headings do not depend on records.
TEST_F(PrintDb, TheStandardListsHeadingsFitTheirColumns) {
    // Measures each caption in the label's own font and returns the captions that do not fit, so a
    // failure names the heading to shorten or widen.
    auto tooWide = [](StandardList& l) {
        QStringList out;
        for (report::Band* b : l.report->bands(report::BandType::ColumnHeader))
            for (report::Element* e : b->elements())
                if (auto* label = dynamic_cast<report::Label*>(e);
                    label && QFontMetricsF(label->font()).horizontalAdvance(label->caption()) > label->geometry().width())
                    out.append(label->caption());
        return out;
    };
    bewerb(1, 1, "Kreismeisterschaft");
    StandardList finale = BuildFinale(1, -1);
    EXPECT_EQ(tooWide(finale), QStringList());
    // Types 1 and 10 have different participant columns, so both are measured. The ids become 2
    // and 11 and do not collide with competition 1.
    for (int art : {1, 10}) {
        bewerb(art + 1, art, "Bewerb");
        StandardList teilnehmer = BuildTeilnehmerliste(0);
        EXPECT_EQ(tooWide(teilnehmer), QStringList()) << art;
    }
    StandardList mitglieder = BuildMitgliederListe('A');
    EXPECT_EQ(tooWide(mitglieder), QStringList());
    StandardList abzeichen = BuildLeistungsabzeichen(QDate(2026, 6, 1), QDate(2026, 6, 1));
    EXPECT_EQ(tooWide(abzeichen), QStringList());
    StandardList munition = BuildMunition(QDate(2026, 6, 1), QDate(2026, 6, 1));
    EXPECT_EQ(tooWide(munition), QStringList());
}

// Covers the way from the dialog's status choice to the file, then the same list with an export
// folder that does not exist.
TEST_F(PrintDb, MemberDialogPrintsTheChosenStatusAndNoCsvWithoutExportFolder) {
    schuetze(1, "Aktiv", "Alf", "A");
    schuetze(2, "Passiv", "Paul", "P");
    schuetze(3, "Passiv", "Anna", "P");
    bewerb(1, 1);
    int result = 0;
    // Two modal windows are nested here. The handler for the preview must be in place before the
    // button is clicked, because the click does not return until the preview has closed.
    testsupport::whenModal<TfrmMitgliederDrucken>([](TfrmMitgliederDrucken* d) {
        EXPECT_TRUE(d->RadioAktiv->isChecked());
        d->RadioPassiv->setChecked(true);
        testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
        d->ButtonDrucken->click();
    });
    ASSERT_TRUE(RunDialog("MitgliederDrucken", nullptr, {}, &result));
    // Closing the preview does not count as cancelling: the member dialog still ends as accepted.
    EXPECT_EQ(result, QDialog::Accepted);
    // The two members with status P share the surname, so the first name decides and Anna, number
    // 3, precedes Paul. Alf, status A, is missing.
    EXPECT_EQ(readFile(exported("MITGLIEDER.CSV")),
              QByteArray("\xEF\xBB\xBF"
                         "SCHUETZEN_ID;ZUNAME;VORNAME;GEB_DATUM;STRASSE;NATION;PLZ;ORT;VEREIN;SCHUETZEN_NUMMER;"
                         "STATUS;TEL_PRIVAT\r\n"
                         "3;Passiv;Anna;03.03.1980;;;;;;3;P;\r\n"
                         "2;Passiv;Paul;02.03.1980;;;;;;2;P;\r\n"));

    // Removes the file of the first print; otherwise the check below would find that one.
    QFile::remove(exported("MITGLIEDER.CSV"));
    // This folder is never created. The list is still printed, but no CSV file may appear, neither
    // there nor in the former folder.
    ZelvoConfig->SetDatebExportPfad(dir.filePath("fehlt"));
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* p) { p->reject(); });
    MitgliederListe('A');
    EXPECT_FALSE(QFile::exists(exported("MITGLIEDER.CSV")));
    EXPECT_FALSE(QFile::exists(dir.filePath("fehlt/MITGLIEDER.CSV")));
}

TEST_F(PrintDb, DateColumnsOfTheStandardListsHoldAWholeDate) {
    bewerb(1, 10);
    StandardList lists[] = {BuildTeilnehmerliste(0), BuildMitgliederListe('A'),
                            BuildLeistungsabzeichen(QDate(2026, 1, 1), QDate(2026, 1, 2)),
                            BuildMunition(QDate(2026, 1, 1), QDate(2026, 1, 2))};
    int dates = 0;
    for (StandardList& l : lists)
        for (report::Band* b : l.report->bands())
            for (report::Element* e : b->elements()) {
                auto* f = dynamic_cast<report::FieldText*>(e);
                // Date columns are recognised by their field name, so a date field whose name
                // lacks DATUM would not be measured.
                if (!f || !f->field().contains(QLatin1String("DATUM"))) continue;
                ++dates;
                // The cell's own font and width decide; a full date that does not fit would lose
                // its last digits on paper.
                EXPECT_LE(QFontMetricsF(f->font()).horizontalAdvance(QStringLiteral("28.08.2000")), f->width())
                    << l.csvName.toStdString() << " " << f->field().toStdString();
            }
    // Guards the loop itself: if fields were renamed or the filter matched nothing, the width
    // check would pass without having measured anything. A list that gains or loses a date column
    // needs this number changed.
    EXPECT_EQ(dates, 3);
}

namespace {

// A printer whose output cannot be written: every list printed to it fails.
struct UnreachablePrinter {
    // The tests pass a PDF path inside a folder that does not exist, so the output file cannot be
    // created. The report code gets a pointer to the member, so this object must outlive each
    // print that is meant to fail.
    explicit UnreachablePrinter(const QString& file) : printer(QPrinter::HighResolution) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        report::setDefaultPrinterForTesting(&printer);
    }
    // Runs before the member printer is destroyed, so no pointer to a dead printer stays behind
    // for the next test.
    ~UnreachablePrinter() { report::setDefaultPrinterForTesting(nullptr); }
    QPrinter printer;
};

// The user's action: a button whose click runs work.
struct ActionButton : QPushButton {
    // The work runs inside the click signal, so anything postponed to the event loop comes after
    // it unless the work processes events itself.
    explicit ActionButton(std::function<void()> work) {
        connect(this, &QPushButton::clicked, this, std::move(work));
    }
    // Hides QPushButton's own click() and sends mouse events instead, so the work starts from
    // event handling as it does for a user.
    void click() { QTest::mouseClick(this, Qt::LeftButton); }
};

} // namespace

// Two lists whose printer fails, and in the same action the work that follows
// with a progress bar inside a transaction: the progress bar's event
// processing shows nothing and the transaction's rows are not held while a
// box waits; once the action is done one message tells both lists and names
// every CSV file written, the export folder's trailing separator not doubled.
TEST_F(PrintDb, APrintFailureIsToldOnceWhenTheActionIsDoneWithEveryCsvItWrote) {
    bewerb(1, 1);
    teilnehmer(1, 1, 1, 1, 1);
    // The export folder now ends in a separator; file names built from it must not contain two in
    // a row, which the last check looks for.
    ZelvoConfig->SetDatebExportPfad(exportDir() + "/");
    UnreachablePrinter unreachable(dir.filePath("kein/drucker.pdf"));
    platform::ScriptedMessages msgs;
    QStringList shownDuringWork;
    // Both lists are locals of this function and are gone when the message appears, so the message
    // needs its own record of the files written.
    ActionButton button([&] {
        StandardList members = BuildMitgliederListe('A');
        RunStandardList(members, false);
        StandardList participants = BuildTeilnehmerliste(0);
        RunStandardList(participants, false);
        QProgressBar bar;
        bar.setRange(0, 3);
        bar.show();
        dm().RunInTransaction([&] {
            for (int i = 1; i <= 3; ++i) {
                conn().execute("update schuetzen set vorname = :V where schuetzen_id = 1", {{"V", i}});
                bar.setValue(i);
                // Processes events for a while, which gives a message queued too early the chance
                // to appear in the middle of the transaction.
                QTest::qWait(20);
                // Records what has been shown so far in each of the three steps; the list must
                // still be empty after the click.
                shownDuringWork << msgs.texts();
            }
        });
    });
    button.click();
    EXPECT_TRUE(shownDuringWork.isEmpty()) << shownDuringWork.join("|").toStdString();
    // The click has returned, and now the event loop gets time to deliver the postponed message.
    // One is expected for two failed lists.
    QTest::qWait(150);
    ASSERT_EQ(msgs.shown().size(), 1) << msgs.texts().join("|").toStdString();
    const QString text = msgs.shown()[0].text;
    EXPECT_TRUE(text.startsWith("Die Listen konnten nicht gedruckt werden:\n")) << text.toStdString();
    // Both lists, each with its exported file and its shared copy: a failed print does not stop
    // the CSV files from being written, and the user has to learn where they are.
    for (const QString& file : {exported("MITGLIEDER.CSV"), copied("MITGLIEDER.CSV"),
                                exported("TEILNEHMER.CSV"), copied("TEILNEHMER.CSV")}) {
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_TRUE(text.contains(QDir::toNativeSeparators(file))) << file.toStdString() << "\n"
                                                                   << text.toStdString();
    }
    EXPECT_FALSE(text.contains("//")) << text.toStdString();
}

// An action that ends with its transaction still open: the message waits for
// the transaction's end.
TEST_F(PrintDb, APrintFailureWaitsForTheEndOfAnOpenTransaction) {
    // Unlike the test above, the transaction starts after the print has failed and outlasts the
    // click, so the end of the action alone must not release the message.
    bewerb(1, 1);
    UnreachablePrinter unreachable(dir.filePath("kein/drucker.pdf"));
    platform::ScriptedMessages msgs;
    ActionButton button([&] {
        StandardList members = BuildMitgliederListe('A');
        RunStandardList(members, false);
        dm().StartTransaction();
    });
    button.click();
    // Long enough for a postponed message to arrive, as the same wait does in the test above; that
    // nothing comes is therefore due to the open transaction.
    QTest::qWait(150);
    EXPECT_TRUE(msgs.shown().isEmpty()) << msgs.texts().join("|").toStdString();
    dm().Commit();
    // Events are processed once more after the commit, and the message held back must then appear
    // exactly once, still naming the file.
    QTest::qWait(150);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_TRUE(msgs.shown()[0].text.contains(QDir::toNativeSeparators(exported("MITGLIEDER.CSV"))));
}
