/*
 * Checks what the data module logs: prepared reports in report_log, shot series in schuss_log, and
 * the engine's words in errors when a failure is shown in German. LogDb opens the data module,
 * builds the configuration on its connection and keeps one shot buffer that the tests fill before
 * writing. Clock, configuration and DoSenden are shared by the whole process, so tests change them
 * freely and TearDown puts them back. Reports are compared by painting their pages on a device
 * that only collects the drawn texts.
 */
#include "CoreFixture.h"

#include "core/datamodule/config.h"
#include "core/datamodule/global.h"
#include "data/Error.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "report/Report.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

namespace {

// The texts a recorded page draws, in drawing order.
class TextEngine : public QPaintEngine {
public:
    // With all features claimed, QPainter leaves the work to this engine, and the texts arrive in
    // drawTextItem as text instead of as shapes.
    TextEngine() : QPaintEngine(AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
    QStringList texts;
};

class TextDevice : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const but must hand out a pointer that can be changed. The
    // texts stay here after painting, for pageTexts to read.
    mutable TextEngine engine;

protected:
    // Fixed values give the stored and the original report the same drawing surface, so a
    // difference in their texts comes from the reports themselves.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmWidth: return 800;
        case PdmHeight: return 1200;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }
};

// Paints one page, counted from 0, on a fresh device, so that no texts of an earlier page are
// mixed in.
QStringList pageTexts(const report::PreparedReport& r, int index) {
    TextDevice device;
    QPainter p(&device);
    r.paintPage(p, index);
    p.end();
    return device.engine.texts;
}

} // namespace

class LogDb : public CoreDb {
protected:
    void SetUp() override {
        CoreDb::SetUp();
        // DM1 is used from the next line on, and the configuration is built on its connection, so
        // the order of these steps is fixed.
        openDm();
        ASSERT_TRUE(DM1->Connected());
        ZelvoConfig = new TZelvoConfig(conn());
        buffer = std::make_unique<SchussArray>();
    }
    void TearDown() override {
        platform::setClockForTesting({});
        DoSenden = true;
        // The configuration works on the connection of the data module, so it goes before the base
        // class tears that down.
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        CoreDb::TearDown();
    }
    data::Connection& conn() { return DM1->IBODatabase; }
    // A table name cannot be a bound parameter, so it is put into the statement text; callers pass
    // literals.
    int rows(const char* table) { return conn().selectValue(QString("select count(*) from %1").arg(table)).toInt(); }
    // The newest shot-log row, by column.
    QVariant last(const QString& column) {
        // Newest means the largest key, which works because new rows get rising keys.
        return conn().selectValue(QString("select %1 from schuss_log where schuss_log_id = "
                                          "(select max(schuss_log_id) from schuss_log)")
                                      .arg(column));
    }
    // The defaults describe a plain series: target type 3, no band, whole rings, series of ten.
    // The shots come from the buffer, which has to be filled beforehand.
    void write(int scheibentypId = 3, int band = 0, bool tenths = false, int serienGroesse = 10) {
        DM1->WriteSchussLog("Kreismeisterschaft", "Luftgewehr", 4711, "Müller", "Jürgen", "Schützenklasse",
                            "SG Ägidius", scheibentypId, band, *buffer, serienGroesse, tenths);
    }
    void fillTeiler(double teiler) {
        // Shots count from 1, and all 120 entries are set so that nothing remains from an earlier
        // case. Rings and coordinates become 0 and both flags false; only the Teiler differs
        // between callers.
        for (int n = 1; n <= 120; ++n) (*buffer)[n] = {0, 0, 0, teiler, false, false};
    }

    std::unique_ptr<SchussArray> buffer;
};

// ---------------------------------------------------------------- report log

TEST_F(LogDb, ReportStoredAndLoadedBackGivesTheSamePages) {
    report::MemoryRowSource source({"NAME"});
    // Sixty rows of height 20 need 1200 units besides header and footer, which spreads them over
    // two pages and brings a page break into the comparison.
    for (int i = 1; i <= 60; ++i) source.append({QStringLiteral("Schütze %1").arg(i)});
    report::Report r("Ergebnisliste Luftgewehr");
    r.addBand(report::BandType::PageHeader, 30).addLabel({0, 0, 300, 30}, "Ergebnisliste");
    r.addBand(report::BandType::Detail, 20).addField({0, 0, 300, 20}, "NAME");
    r.addBand(report::BandType::PageFooter, 20).addSystemText({0, 0, 300, 20}, "Seite {page} von {pages}");
    r.setRowSource(&source);
    const report::PreparedReport& original = r.prepare();
    ASSERT_EQ(original.pageCount(), 2);

    const QDateTime when(QDate(2026, 5, 9), QTime(14, 30, 5));
    // The clock stands still for both inserts, so both rows carry the same time and only the key
    // can tell them apart.
    platform::setClockForTesting(when);
    DM1->Insert_ReportLog_Report("Kreismeisterschaft 2026", "", r);
    DM1->Insert_ReportLog_Report("Kreismeisterschaft 2026", "Runde 1", r);

    const int first = conn().selectValue("select min(report_log_id) from report_log").toInt();
    EXPECT_EQ(conn().selectValue("select max(report_log_id) from report_log").toInt(), first + 1)
        << "two reports in the same second get consecutive ids";
    const QVariantMap id{{"ID", first}};
    EXPECT_EQ(conn().selectValue("select titel from report_log where report_log_id = :ID", id).toString(),
              "Ergebnisliste Luftgewehr");
    EXPECT_EQ(conn().selectValue("select bewerb_bezeichnung from report_log where report_log_id = :ID", id).toString(),
              "Kreismeisterschaft 2026");
    const QVariant unter = conn().selectValue("select unterbewerb_bezeichnung from report_log where report_log_id = :ID", id);
    // A report without a sub-competition stores an empty text, not null.
    EXPECT_FALSE(unter.isNull());
    EXPECT_EQ(unter.toString(), "");
    EXPECT_EQ(conn().selectValue("select datum from report_log where report_log_id = :ID", id).toDateTime(), when);

    const report::PreparedReport loaded = report::PreparedReport::fromStream(
        conn().selectValue("select report from report_log where report_log_id = :ID", id).toByteArray());
    ASSERT_EQ(loaded.pageCount(), 2);
    for (int page = 0; page < 2; ++page) {
        const QStringList texts = pageTexts(loaded, page);
        EXPECT_EQ(texts, pageTexts(original, page)) << "page " << page + 1;
        // The footer needs the total number of pages, so "Seite 1 von 2" on the first page shows
        // that the stored pages carry the finished number.
        EXPECT_TRUE(texts.contains(QStringLiteral("Seite %1 von 2").arg(page + 1))) << texts.join("|").toStdString();
    }
    EXPECT_TRUE(pageTexts(loaded, 0).contains("Schütze 1"));
    EXPECT_TRUE(pageTexts(loaded, 1).contains("Schütze 60"));
}

TEST_F(LogDb, PostRulesStampEveryPostAndKeepKeysUnique) {
    conn().execute("insert into report_log (report_log_id, datum, bewerb_bezeichnung, unterbewerb_bezeichnung, titel) "
                   "values (41, :D, 'B', '', 'T')",
                   {{"D", platform::now()}});
    // The row with key 41 was inserted by plain SQL, past the dataset, which has to read again to
    // know it.
    DM1->TReport_Log.Refresh();
    const QDateTime t1(QDate(2026, 5, 9), QTime(8, 0));
    platform::setClockForTesting(t1);
    DM1->Insert_ReportLog("B", "", "Liste", QByteArray("x"));
    EXPECT_EQ(conn().selectValue("select max(report_log_id) from report_log").toInt(), 42) << "largest key + 1";

    ASSERT_TRUE(DM1->TReport_Log.Locate("REPORT_LOG_ID", 42));
    const QDateTime t2 = t1.addSecs(3600);
    platform::setClockForTesting(t2);
    // Editing an existing row must move its time from 8:00 to 9:00; a stamp set only on insert
    // would still say 8:00.
    DM1->TReport_Log.Edit();
    DM1->TReport_Log.FieldByName("TITEL").SetAsString("Liste neu");
    DM1->TReport_Log.Post();
    EXPECT_EQ(conn().selectValue("select datum from report_log where report_log_id = 42").toDateTime(), t2)
        << "the time stamp follows every post";

    // Keys are counted for each table by itself: the shot log starts at 1 although the report log
    // has already reached 42.
    fillTeiler(0);
    write();
    write();
    EXPECT_EQ(conn().selectValue("select min(schuss_log_id) from schuss_log").toInt(), 1);
    EXPECT_EQ(conn().selectValue("select max(schuss_log_id) from schuss_log").toInt(), 2);
    EXPECT_EQ(last("datum").toDateTime(), t2);
}

TEST_F(LogDb, FailingLogPostsAreCancelledBeforeTheErrorGoesOn) {
    conn().startTransaction();
    // The two constraints let the engine refuse chosen rows: a shooter number of -1 here, an empty
    // title in the next statement. The failure thus comes from the database, at the post.
    conn().execute("alter table schuss_log add constraint ck_test_nr check (schuetzen_nr > 0)");
    conn().execute("alter table report_log add constraint ck_test_titel check (titel <> '')");
    conn().commit();
    // Both datasets start closed, so the log calls have to open them on their own before they can
    // post.
    DM1->TSchuss_Log.Close();
    DM1->TReport_Log.Close();

    fillTeiler(0);
    EXPECT_THROW(DM1->WriteSchussLog("B", "", -1, "Z", "V", "K", "Verein", 3, 0, *buffer, 10, false), data::DbError);
    // Browse means the refused row was dropped. If it were still pending, it would stand in the
    // way of the next write.
    EXPECT_EQ(DM1->TSchuss_Log.State(), data::DatasetState::Browse);
    write();
    EXPECT_EQ(rows("schuss_log"), 1) << "the next row goes in";

    EXPECT_THROW(DM1->Insert_ReportLog("B", "", "", QByteArray("x")), data::DbError);
    EXPECT_EQ(DM1->TReport_Log.State(), data::DatasetState::Browse);
    DM1->Insert_ReportLog("B", "", "Liste", QByteArray("x"));
    EXPECT_EQ(rows("report_log"), 1);
}

// ---------------------------------------------------------------- shot log

TEST_F(LogDb, WriteSchussLogSkipsOnlyBuffersWithoutAnyTeiler) {
    // A series counts as empty only if shots 1 to 60 all hold KeinTeiler. Each case changes one
    // entry of such a buffer: shot 61 lies outside the range, shot 60 is its last entry, 9999.8 is
    // already a real value, and so is 0.
    const struct {
        const char* what;
        std::function<void(SchussArray&)> change;
        int rows;
    } cases[] = {
        {"all 60 Teilers 9999.9", [](SchussArray&) {}, 0},
        {"a Teiler beyond shot 60 does not count", [](SchussArray& b) { b[61].teiler = 12.0; }, 0},
        {"one Teiler near 9999.9", [](SchussArray& b) { b[60].teiler = 9999.8; }, 1},
        {"one Teiler 0", [](SchussArray& b) { b[1].teiler = 0; }, 1},
    };
    for (const auto& c : cases) {
        conn().execute("delete from schuss_log");
        // The rows were deleted past the dataset, which would otherwise still hold those of the
        // previous case.
        DM1->TSchuss_Log.Refresh();
        fillTeiler(KeinTeiler);
        c.change(*buffer);
        write();
        EXPECT_EQ(rows("schuss_log"), c.rows) << c.what;
    }
    fillTeiler(0);
    write();
    // The last case left one row behind, so the buffer of zeros makes the second.
    EXPECT_EQ(rows("schuss_log"), 2) << "a buffer of zeros is written";
}

TEST_F(LogDb, WriteSchussLogCopiesNamesTargetTypeAndShots) {
    // The angle is not an argument of WriteSchussLog; it is taken from the configuration at the
    // time of writing.
    ZelvoConfig->SetWinkel_Band(45);
    // Only the first and the last logged shot get values, so an index shifted by one would show up
    // at either end. The entries hold ring value, x, y and Teiler in this order, as the checks on
    // r1, x1, y1 and t1 show.
    fillTeiler(KeinTeiler);
    (*buffer)[1] = {10.4, 0.25, -1.5, 22.3, false, true};
    (*buffer)[60] = {9.1, 3.5, 2.0, 410.0, false, true};
    write(3, 0, false, 5);
    EXPECT_EQ(last("bewerb_bezeichnung").toString(), "Kreismeisterschaft");
    EXPECT_EQ(last("unterbewerb_bezeichnung").toString(), "Luftgewehr");
    EXPECT_EQ(last("schuetzen_nr").toInt(), 4711);
    EXPECT_EQ(last("zuname").toString(), "Müller");
    EXPECT_EQ(last("vorname").toString(), "Jürgen");
    EXPECT_EQ(last("klassen_bezeichnung").toString(), "Schützenklasse");
    EXPECT_EQ(last("verein_bezeichnung").toString(), "SG Ägidius");
    // The caller passes only the id 3; short name, measures and factors are copied into the log
    // row from that target type.
    EXPECT_EQ(last("kurzbez").toString(), "LG");
    EXPECT_EQ(last("maximal").toInt(), 2275);
    EXPECT_EQ(last("differenz").toInt(), 250);
    EXPECT_EQ(last("faktor").toDouble(), 1.35);
    EXPECT_EQ(last("faktor_disag").toDouble(), 1.0);
    EXPECT_EQ(last("iz_grenze").toDouble(), 10.2);
    EXPECT_EQ(last("winkel_band").toInt(), 45);
    EXPECT_EQ(last("seriengroesse").toInt(), 5);
    EXPECT_EQ(last("r1").toDouble(), 10.4);
    EXPECT_EQ(last("x1").toDouble(), 0.25);
    EXPECT_EQ(last("y1").toDouble(), -1.5);
    EXPECT_EQ(last("t1").toDouble(), 22.3);
    EXPECT_EQ(last("r60").toDouble(), 9.1);
    EXPECT_EQ(last("t60").toDouble(), 410.0);
    // A shot without a value is logged with KeinTeiler, not as null.
    EXPECT_EQ(last("t30").toDouble(), KeinTeiler);
    EXPECT_TRUE(last("gelesen").isNull());

    // Puts the dataset on the row LP first. The locate for 999 then finds nothing and leaves it
    // there, and that row's values are logged.
    ASSERT_TRUE(DM1->TScheibentyp.Locate("SCHEIBENTYP_ID", 2));
    write(999);
    EXPECT_EQ(last("kurzbez").toString(), "LP") << "unknown target type: the row SCHEIBENTYP stays on";
    EXPECT_EQ(last("maximal").toInt(), 7775);
}

TEST_F(LogDb, WriteSchussLogFlags) {
    fillTeiler(0);
    // Bands 5 and 10 give J, while 0 and 15 give N. Tenths are J or empty, never N. DISAG does not
    // depend on the arguments but on the configured type, and of the four tried only 3 gives J.
    const struct {
        int band;
        bool tenths;
        int typ;
        const char* BAND;
        const char* ZEHNTEL;
        const char* DISAG;
    } cases[] = {
        {5, true, 3, "J", "J", "J"},
        {10, false, 0, "J", "", "N"},
        {0, false, 4, "N", "", "N"},
        {15, true, 2, "N", "J", "N"},
    };
    for (const auto& c : cases) {
        ZelvoConfig->SetTyp(c.typ);
        write(3, c.band, c.tenths);
        EXPECT_EQ(last("band").toString(), c.BAND) << "band " << c.band;
        EXPECT_EQ(last("zehntel").toString(), c.ZEHNTEL) << "tenths " << c.tenths;
        EXPECT_EQ(last("disag").toString(), c.DISAG) << "typ " << c.typ;
    }
}

TEST_F(LogDb, SendToSchusslogCopiesTheResultRowWhileSendingIsOn) {
    data::Dataset row(conn(), "DURCHGANG");
    row.Open();
    // The row is never posted: SendToSchusslog reads the field values from the row still being
    // entered.
    row.Append();
    // All sixty Teilers are set to KeinTeiler, which makes the row count as one without shots
    // until T7 gets a value.
    for (int n = 1; n <= 60; ++n) row.FieldByName(QString("T%1").arg(n)).SetAsFloat(KeinTeiler);
    const auto send = [&] {
        DM1->SendToSchusslog(row, "Liga", "Runde 2", 12, "Huber", "Anna", "Damen", "SV Nord", 1, 10, 10, true);
    };
    send();
    EXPECT_EQ(rows("schuss_log"), 0) << "no Teiler";

    row.FieldByName("R7").SetAsFloat(10.3);
    row.FieldByName("X7").SetAsFloat(-0.5);
    row.FieldByName("Y7").SetAsFloat(0.75);
    // This value alone makes the row worth logging. Shot 60 gets a ring value but keeps
    // KeinTeiler, and its ring value is copied all the same.
    row.FieldByName("T7").SetAsFloat(48.1);
    row.FieldByName("R60").SetAsFloat(8.0);
    // The same row is sent twice, first with the switch off and then on, so the switch alone
    // decides between no row and one row.
    DoSenden = false;
    send();
    EXPECT_EQ(rows("schuss_log"), 0) << "Daten senden off";
    DoSenden = true;
    send();
    ASSERT_EQ(rows("schuss_log"), 1);
    EXPECT_EQ(last("zuname").toString(), "Huber");
    EXPECT_EQ(last("unterbewerb_bezeichnung").toString(), "Runde 2");
    EXPECT_EQ(last("kurzbez").toString(), "KK");
    EXPECT_EQ(last("band").toString(), "J");
    EXPECT_EQ(last("zehntel").toString(), "J");
    EXPECT_EQ(last("r7").toDouble(), 10.3);
    EXPECT_EQ(last("x7").toDouble(), -0.5);
    EXPECT_EQ(last("y7").toDouble(), 0.75);
    EXPECT_EQ(last("t7").toDouble(), 48.1);
    EXPECT_EQ(last("r60").toDouble(), 8.0);

    fillTeiler(KeinTeiler);
    (*buffer)[3].teiler = 5.0;
    // The switch belongs to SendToSchusslog; a direct WriteSchussLog adds the second row although
    // sending is off.
    DoSenden = false;
    write();
    EXPECT_EQ(rows("schuss_log"), 2) << "WriteSchussLog writes whatever the switch says";
}

TEST_F(LogDb, CheckSchussProtokollLooksForTheFourIds) {
    conn().execute("insert into handeingabe (bewerb_id, teilnehmer_id, unterbewerb_id, serien_id, schuss_nr, datum) "
                   "values (1, 3, 2, 4, 7, :D)",
                   {{"D", platform::now()}});
    // The arguments run competition, sub-competition, participant, series, whereas the insert
    // above names the participant before the sub-competition. Swapping 2 and 3 therefore has to
    // miss.
    EXPECT_TRUE(DM1->CheckSchussProtokoll(1, 2, 3, 4));
    EXPECT_FALSE(DM1->CheckSchussProtokoll(1, 2, 3, 5)) << "another series";
    EXPECT_FALSE(DM1->CheckSchussProtokoll(1, 3, 2, 4)) << "sub-competition and participant are not interchangeable";
    EXPECT_FALSE(DM1->CheckSchussProtokoll(2, 2, 3, 4));
}

// A write failure told in German keeps the engine's words for the error log:
// another station's write the data module words itself, and one the data
// layer has worded already (a key held elsewhere past the lock time-out keeps
// the engine's key-violation codes); a failure in our own words is shown as
// it is and not logged here.
TEST_F(LogDb, AFailureToldInGermanLogsTheEnginesWords) {
    // Carries the engine's own text and codes, so FailureText has to find the German words itself.
    const data::DbError held("lock time-out on wait transaction\ndeadlock", -901,
                             {{335544510L, {}}, {335544336L, {}}}, "UPDATE TEILNEHMER SET X = 1");
    // Already worded in German by reworded(), yet the log must still get the engine's text,
    // recognised here by the name UQ_X.
    const data::DbError keyHeld =
        data::DbError("violation of PRIMARY or UNIQUE KEY constraint \"UQ_X\"", -803,
                      {{335544665L, {"UQ_X"}}})
            .reworded("Die Daten von Huber Anna werden gerade an einer anderen Station geändert.");
    const data::DbError other("Feld 'NAME' muss einen Wert haben.");
    const struct {
        const data::DbError& error;
        const char* shownStart;
        const char* logged; // the engine's words in the new log row; null: no row
    } cases[] = {
        {held, "Die Daten von Huber Anna werden gerade an einer anderen Station", "lock time-out"},
        {keyHeld, "Die Daten von Huber Anna werden gerade an einer anderen Station", "UQ_X"},
        {other, "Feld 'NAME' muss einen Wert haben.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownStart);
        // Emptied for each case, so that the count below covers this one failure.
        DM1->IBODatabase.execute("delete from errors");
        const QString shown =
            DM1->FailureText(c.error, data::WriteKind::Change, QStringLiteral("Huber Anna"), {}, "Test");
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.shownStart))) << shown.toStdString();
        // The engine's words belong in the log and must not appear in the text shown to the user.
        EXPECT_FALSE(shown.contains("violation") || shown.contains("lock time-out")) << shown.toStdString();
        const int logged = DM1->IBODatabase.selectValue("select count(*) from errors").toInt();
        if (!c.logged) {
            EXPECT_EQ(logged, 0);
            continue;
        }
        EXPECT_EQ(logged, 1);
        // The one new row must hold the engine's words; containing looks for a part of the text
        // without regard to case.
        EXPECT_EQ(DM1->IBODatabase
                      .selectValue("select count(*) from errors where text containing :T", {{"T", c.logged}})
                      .toInt(),
                  1);
    }
}
