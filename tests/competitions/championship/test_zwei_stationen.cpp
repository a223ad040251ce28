// Two workstations on one result: the data module of this station reaches
// the database through the test server (when one runs), the other station
// works through a connection of its own.
#include "MeisterAuswertenFixture.h"

#include "BehindTheBox.h"
#include "OtherStation.h"
#include "StationRounds.h"

#include "core/widgets/LockWaitBox.h"
#include "data/Query.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>

#include <functional>
#include <string>

namespace {

class ZweiStationen : public MeisterAuswertenTest {
protected:
    ZweiStationen() { ueberServer = true; }
    void SetUp() override {
        MeisterAuswertenTest::SetUp();
        standard();
        teilnehmer(1, 1, 1, "Maier", "Bert");
        ergebnis(1, 1, 40, 8.0); // SUMME60 320
        andere = andereStation();
    }
    // The row the other station's dialog stores on its first opening.
    void andereLegtAn(int teilnehmerId) {
        QVariantMap v{{"BEWERB_ID", 1}, {"TEILNEHMER_ID", teilnehmerId}, {"SCHLECKER", 9999.9}};
        for (int n = 1; n <= 60; ++n)
            v.insert(QString("T%1").arg(n), 9999.9);
        testsupport::insertRow(*andere, "DURCHGANG", v);
    }
    TfrmMeisterAuswerten& zeigeOhneOeffnen() {
        dlg = std::make_unique<TfrmMeisterAuswerten>();
        dlg->show();
        return *dlg;
    }
    static double zahl(const QLineEdit* cell) { return QLocale().toDouble(cell->text()); }

    std::unique_ptr<data::Connection> andere;
};

} // namespace

TEST_F(ZweiStationen, TheSecondFirstOpeningEditsTheRowTheFirstStored) {
    oeffne(1, 2);
    ASSERT_TRUE(dm().LocateDurchgang(1, 1)); // another participant's row is current
    andereLegtAn(2);
    platform::ScriptedMessages messages;
    TfrmMeisterAuswerten& f = zeigeOhneOeffnen();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "r1").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
    EXPECT_EQ(count("select count(*) from durchgang"), 2);
}

// The post finds the row gone and the data layer makes its neighbour
// (participant 1, rings 8) current: the box says so once, and the form
// behind it shows none of the neighbour's values under participant 2's name.
TEST_F(ZweiStationen, ARowThatIsGoneGivesOneMessageShowsNoOtherRowAndClosesTheDialog) {
    ergebnis(1, 2, 40, 9.0);
    TfrmMeisterAuswerten& f = zeige();
    ASSERT_EQ(d().FieldByName("TEILNEHMER_ID").AsInteger(), 2);
    andere->execute("delete from durchgang where bewerb_id = 1 and teilnehmer_id = 2");
    BehindTheBox messages(f);
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    ASSERT_FALSE(messages.shown().isEmpty());
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Huber Anna (Schützen Nr. 2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains("nicht mehr vorhanden")) << text.toStdString();
    EXPECT_TRUE(messages.filled.first().isEmpty()) << messages.filled.first().join(" ").toStdString();
    EXPECT_EQ(f.LabelNAME->text(), "Huber Anna");
    EXPECT_FALSE(f.isVisible());
    EXPECT_NE(d().State(), data::DatasetState::Edit);
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 2"), 0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "r1").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
}

TEST_F(ZweiStationen, AConflictNamesTheShooterShowsTheStoredRowAndTheRetypedChangeSaves) {
    ergebnis(1, 2, 40, 9.0); // SUMME60 360
    TfrmMeisterAuswerten& f = zeige();
    // The other station stores its correction of shot 2 first.
    andere->execute("update durchgang set r2 = 7, summe1 = 88, summe40 = 358, summe60 = 358 "
                    "where bewerb_id = 1 and teilnehmer_id = 2");
    platform::ScriptedMessages messages;
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.contains(QString::fromUtf8("Huber Anna (Schützen Nr. 2)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("von einer anderen Station geändert oder gelöscht")));
    EXPECT_FALSE(text.contains("DURCHGANG"));
    // Nothing of this station's change is stored, and the dialog shows the
    // other station's row, still in edit.
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 9.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_EQ(d().State(), data::DatasetState::Edit);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 9.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[2]), 7.0);
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 358.0);

    messages.clear();
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 354.0);
    EXPECT_DOUBLE_EQ(stored(1, 1, "summe60").toDouble(), 320.0);
}

// The results page read participant 2's row before the other station
// stored its correction: the dialog opened afterwards shows the row as
// stored, and its save is no conflict.
TEST_F(ZweiStationen, ADialogOpenedAfterAnotherStationsSaveShowsThatSaveAndSavesWithoutABox) {
    ergebnis(1, 2, 40, 9.0); // SUMME60 360
    oeffne(1, 2);
    andere->execute("update durchgang set r2 = 7, summe1 = 88, summe40 = 358, summe60 = 358 "
                    "where bewerb_id = 1 and teilnehmer_id = 2");
    platform::ScriptedMessages messages;
    TfrmMeisterAuswerten& f = zeigeOhneOeffnen();
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[2]), 7.0);
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 358.0);
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 354.0);
}

// This station reads participant 2's shots (9.0, 9.01, …) while the other
// station stores its own (8.0, 8.1, …); the refused read-out goes with the
// refused change, whichever button stored it first and however often the
// row is stored or printed afterwards.
TEST_F(ZweiStationen, AReadOutDroppedByAConflictNeverReachesTheShotLog) {
    readerFill = vierzigSchuss;
    for (const bool drucken : {false, true}) {
        SCOPED_TRACE(drucken ? "Drucken" : "Speichern");
        TfrmMeisterAuswerten& f = zeige();
        f.BitBtnEINLESEN->click();
        ASSERT_EQ(reader.count, drucken ? 2 : 1);
        andere->execute("update durchgang set r1 = 8, r2 = 8.1, summe1 = 16, summe40 = 16, summe60 = 16 "
                        "where bewerb_id = 1 and teilnehmer_id = 2");
        platform::ScriptedMessages messages;
        (drucken ? f.BitBtnDRUCKEN : f.BitBtnSPEICHERN)->click();
        ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
        EXPECT_TRUE(messages.shown().first().text.contains("inzwischen von einer anderen Station"));
        EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 8.0);

        messages.clear();
        f.BitBtnSPEICHERN->click();
        beimVorschau();
        f.BitBtnDRUCKEN->click();
        EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
        EXPECT_EQ(schussLogs(), 0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 8.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r3").toDouble(), 0.0);
        f.BitBtnABBRECHEN->click();
        dlg.reset();
        conn().execute("delete from durchgang where teilnehmer_id = 2");
        d().Refresh();
    }
}

// Both stations press "Speichern" at once, after the other station stored
// a correction that this one's dialog has not read yet: this one's save
// finds the sums changed while the other's second save (its audit and the
// row, one transaction) still holds the row. This station shows the row as
// that save stores it, not as it was before, and its next save is no
// second conflict.
TEST_F(ZweiStationen, AfterTwoSavesAtOnceTheLosingStationShowsTheStoredRowAndSavesAgain) {
    ergebnis(1, 2, 40, 9.0); // SUMME60 360
    TfrmMeisterAuswerten& f = zeige();
    andere->execute("update durchgang set r2 = 7, summe1 = 88, summe40 = 358, summe60 = 358 "
                    "where bewerb_id = 1 and teilnehmer_id = 2");
    testsupport::OtherStation other(andereStation());
    other.takeAndCommit({"insert into handeingabe (bewerb_id, unterbewerb_id, teilnehmer_id, serien_id, schuss_nr, "
                         "datum, r_alt, r_neu, pc_name) values (1, 1, 2, 1, 3, current_timestamp, '9', '8', 'PC-2')",
                         "update durchgang set r3 = 8, summe1 = 87, summe40 = 357, summe60 = 357 "
                         "where bewerb_id = 1 and teilnehmer_id = 2"});
    platform::ScriptedMessages messages;
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    other.finish();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    EXPECT_TRUE(messages.shown().first().text.contains("Angezeigt wird jetzt, was gespeichert ist"))
        << messages.shown().first().text.toStdString();
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 9.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[2]), 7.0);
    EXPECT_DOUBLE_EQ(zahl(f.RingCells[3]), 8.0);
    EXPECT_DOUBLE_EQ(d().FieldByName("SUMME60").AsFloat(), 357.0);
    messages.clear();
    tippe(f.RingCells[1], "5");
    f.BitBtnSPEICHERN->click();
    EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
    EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 7.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "r3").toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 353.0);
}

// The other station's dialog has just stored the participant's first row
// and not committed yet when this one opens the same result: the box says
// that the other station is writing this result right now and to open it
// again in a moment, not that it is gone; the dialog closes unchanged.
TEST_F(ZweiStationen, OpeningAResultAnotherStationIsCreatingSaysSoAndToTryAgain) {
    oeffne(1, 2);
    testsupport::OtherStation other(andereStation());
    QStringList insert{"insert into durchgang (bewerb_id, teilnehmer_id, schlecker) values (1, 2, 9999.9)"};
    other.takeAndHold(insert);
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    platform::ScriptedMessages messages;
    zeigeOhneOeffnen();
    QCoreApplication::sendPostedEvents();
    other.finish();
    ASSERT_EQ(messages.shown().size(), 1) << messages.texts().join("|").toStdString();
    const QString text = messages.shown().first().text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("Das Ergebnis von Huber Anna (Schützen Nr. 2) wird gerade an einer "
                                                  "anderen Station angelegt")))
        << text.toStdString();
    EXPECT_TRUE(text.contains("gleich noch einmal")) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("gelöscht"))) << text.toStdString();
    EXPECT_FALSE(text.contains("PRIMARY")) << text.toStdString();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(count("select count(*) from durchgang where teilnehmer_id = 2"), 0);
}

// The other station holds the row (a save under way) and lets it go
// unchanged at the end of this station's wait or just after it: the typed
// rings are saved, or kept in the dialog with the busy message and saved by
// the next click; never dropped for the stored row. The wait box shows what
// is waited for while the save waits.
TEST_F(ZweiStationen, ARowHeldAndLetGoUnchangedKeepsTheTypedRingsAndTheWaitBoxShows) {
    // The program's box, and what it showed when it was told.
    struct SeenBox : TLockWaitBox {
        bool waiting(const QString& text, int seconds) override {
            const bool goOn = TLockWaitBox::waiting(text, seconds);
            if (box() && box()->isVisible()) shown << box()->labelText();
            return goOn;
        }
        QStringList shown;
    };
    const int timeoutMs = 1000 * testsupport::kShortLockTimeoutSeconds;
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    for (const int letGoAfterMs : {timeoutMs - 500, timeoutMs + 300}) {
        SCOPED_TRACE(letGoAfterMs < timeoutMs ? "at the end of the wait" : "just after the wait");
        conn().execute("delete from durchgang where teilnehmer_id = 2");
        ergebnis(1, 2, 40, 9.0); // SUMME60 360
        TfrmMeisterAuswerten& f = zeige();
        SeenBox box;
        data::LockWaitObserver* installed = data::setLockWaitObserver(&box);
        testsupport::OtherStation other(andereStation());
        other.takeAndRollBack(
            {"update durchgang set r2 = 7, summe60 = 358 where bewerb_id = 1 and teilnehmer_id = 2"},
            letGoAfterMs);
        platform::ScriptedMessages messages;
        tippe(f.RingCells[1], "5");
        f.BitBtnSPEICHERN->click();
        other.finish();
        data::setLockWaitObserver(installed);
        for (const QString& text : messages.texts())
            EXPECT_TRUE(
                text.contains(QString::fromUtf8("Der Datensatz von Huber Anna (Schützen Nr. 2) wird gerade "
                                                "an einer anderen Station geändert; Ihre Änderung ist noch "
                                                "nicht gespeichert.")))
                << text.toStdString();
        if (!messages.shown().isEmpty()) {
            EXPECT_GT(letGoAfterMs, timeoutMs) << "let go within the wait, the rings were not saved";
            EXPECT_DOUBLE_EQ(zahl(f.RingCells[1]), 5.0);
            EXPECT_EQ(d().State(), data::DatasetState::Edit);
            messages.clear();
            f.BitBtnSPEICHERN->click();
            EXPECT_TRUE(messages.shown().isEmpty()) << messages.texts().join("|").toStdString();
        }
        EXPECT_DOUBLE_EQ(stored(1, 2, "r1").toDouble(), 5.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "r2").toDouble(), 9.0);
        EXPECT_DOUBLE_EQ(stored(1, 2, "summe60").toDouble(), 356.0);
        ASSERT_FALSE(box.shown.isEmpty());
        EXPECT_TRUE(box.shown.first().startsWith(QString::fromUtf8(
            "Ein anderer Arbeitsplatz ändert gerade den Datensatz von Huber Anna (Schützen Nr. 2). Es wird "
            "gewartet, bis er fertig ist (")))
            << box.shown.first().toStdString();
        EXPECT_EQ(box.box(), nullptr) << "the box closes with the wait";
        dlg.reset();
    }
}
namespace {

// What one station does in each round: the field it types into and the
// text it types in round r (another one each round).
struct Aufgabe {
    const char* feld;
    QString (*text)(int r);
};

class ZweiProgramme;

// A results page of ours with participant 2's result on it.
struct Seite {
    const char* weg; // the station's way (speichern_station.cpp)
    const char* tabelle;
    void (*anlegen)(ZweiProgramme&);
    Aufgabe aufgaben[2];
};

// Two programs of ours, each a process of its own on the test server,
// open the result of participant 2 from their results page, type into one
// shot each and press "Speichern" at once, the second 1 to 4 ms after the
// first; round after round, each on what the round before stored, every
// dialog opened anew from the page as a user opens the next result.
class ZweiProgramme : public MeisterAuswertenTest, public ::testing::WithParamInterface<Seite> {
public:
    // For the pages' rows.
    using ChampionshipDb::bewerb;
    using ChampionshipDb::ergebnis;
    using ChampionshipDb::klasse;
    using ChampionshipDb::teilnehmer;
    using OpenCoreDb::conn;

protected:
    ZweiProgramme() { ueberServer = true; }
    void SetUp() override {
        MeisterAuswertenTest::SetUp();
        if (aufServer.isEmpty()) GTEST_SKIP() << "no test server (tools/test-peers)";
        work = QDir(dir.filePath("stationen"));
        ASSERT_TRUE(QDir().mkpath(work.path()));
    }
    void TearDown() override {
        for (auto& s : stations)
            if (s && s->state() != QProcess::NotRunning) {
                s->kill();
                s->waitForFinished();
            }
        MeisterAuswertenTest::TearDown();
    }
    // Participant 2's row as stored: each column's number as the C locale writes it.
    QMap<QString, QString> gespeichert() {
        data::Query q(conn(), QString("select * from %1 where bewerb_id = 1 and teilnehmer_id = 2")
                                  .arg(QString::fromLatin1(GetParam().tabelle)));
        q.exec();
        QMap<QString, QString> out;
        if (!q.next()) return out;
        for (int c = 0; c < q.columnCount(); ++c)
            out.insert(q.columnName(c).toUpper(), QString::number(q.value(c).toDouble(), 'g', 10));
        return out;
    }
    QString warte(const QString& name) { return testsupport::waitForStationSign(work, name, stations); }
    void zeichen(const QString& name, const QString& text = {}) { testsupport::giveStationSign(work, name, text.toUtf8()); }
    static QString zahl(const QString& text) { return QString::number(QLocale().toDouble(text), 'g', 10); }

    QDir work;
    std::unique_ptr<QProcess> stations[2];
};

QString zehntel(double ganz, int r) {
    return QLocale().toString(ganz + (r % 10) / 10.0, 'f', 1);
}

const Seite kSeiten[] = {
    {"meister",
     "durchgang",
     [](ZweiProgramme& t) {
         t.bewerb(1);
         t.klasse(1, 1, 40, 3, true);
         t.teilnehmer(1, 2, 1);
         t.ergebnis(1, 2, 40, 9.0);
     },
     {{"R5", [](int r) { return zehntel(9, r); }}, {"R3", [](int r) { return zehntel(8, r); }}}},
    {"vorderlader",
     "durchgang",
     [](ZweiProgramme& t) {
         t.bewerb(1, "A", 0, "F", 12, "Vorderlader");
         t.klasse(1, 1, 10);
         t.teilnehmer(1, 2, 1);
         t.ergebnis(1, 2, 10, 8.0);
     },
     {{"R5", [](int r) { return QString::number(5 + r % 5); }},
      {"R3", [](int r) { return QString::number(4 + r % 5); }}}},
    {"runde",
     "durchgang2",
     [](ZweiProgramme& t) {
         t.bewerb(1, "A", 0, "F", 6, "Rundenwettkampf");
         t.conn().execute(
             "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
             "values (1, 1, 'Runde 1', :D, :D)",
             {{"D", QDateTime(QDate(2024, 3, 8), QTime())}});
         t.klasse(1, 1, 40, 3, true);
         t.teilnehmer(1, 2, 1);
         t.conn().execute(
             "insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id, scheibe_von, scheibe_bis) "
             "values (1, 1, 2, 11, 14)");
         t.ergebnis(1, 2, 40, 9.0, {}, 1);
     },
     {{"R5", [](int r) { return zehntel(9, r); }}, {"R3", [](int r) { return zehntel(8, r); }}}},
    {"pistole",
     "durchgang3",
     [](ZweiProgramme& t) {
         t.bewerb(1, "A", 0, "F", 13, "Pistolenpokal");
         t.conn().execute("insert into klassen (klassen_id, bezeichnung) values (101, 'Herren')");
         t.conn().execute("insert into pistolenbewerb (bewerb_id, pistolenbewerb_id, bezeichnung, art) "
                          "values (1, 1, 'Sportpistole', 'SGKP')");
         t.conn().execute("insert into pistolenklassen (bewerb_id, pistolenbewerb_id, pistolenklassen_id, "
                          "klassen_id, schuss, sortierung) values (1, 1, 1, 101, 30, 0)");
         t.conn().execute(
             "insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, datum_von, datum_bis) "
             "values (1, 1, 'Runde 1', :D, :D)",
             {{"D", QDateTime(QDate(2024, 3, 8), QTime())}});
         t.teilnehmer(1, 2, 1);
         t.conn().execute(
             "insert into pistolen_teilnehmer_bewerb (bewerb_id, pistolenbewerb_id, teilnehmer_id, "
             "pistolenklassen_id) values (1, 1, 2, 1)");
         t.conn().execute(
             "insert into pistolenmannschaftteilnehmer (bewerb_id, pistolenbewerb_id, unterbewerb_id, "
             "teilnehmer_id, scheibe_von, scheibe_bis) values (1, 1, 1, 2, 0, 0)");
         QVariantMap row{
             {"BEWERB_ID", 1}, {"PISTOLENBEWERB_ID", 1}, {"UNTERBEWERB_ID", 1}, {"TEILNEHMER_ID", 2}};
         for (int n = 1; n <= 60; ++n)
             row.insert(QString("R%1").arg(n), n <= 30 ? 9 : 0);
         testsupport::insertRow(t.conn(), "DURCHGANG3", row);
     },
     {{"R5", [](int r) { return QString::number(5 + r % 5); }},
      {"R3", [](int r) { return QString::number(4 + r % 5); }}}},
};

void PrintTo(const Seite& seite, std::ostream* os) {
    *os << seite.weg;
}

} // namespace

TEST_P(ZweiProgramme, TheLoserOfTwoSavesAtOnceShowsTheStoredRowAndItsNextSaveStores) {
    const Seite& seite = GetParam();
    seite.anlegen(*this);
    const testsupport::TestServer server = testsupport::testServer();
    const QString names[2] = {"PC-1", "PC-2"};
    const int rounds = 24;
    for (int i = 0; i < 2; ++i) {
        stations[i] = std::make_unique<QProcess>();
        stations[i]->start(ZELVO_TEST_SPEICHERN,
                           {server.host, server.params(QFileInfo(aufServer).fileName()).file, work.path(),
                            names[i], seite.weg, QString::number(rounds)});
    }
    // The station that won the round before presses first: its page read
    // the row when it stored it, before the other station's second save.
    int later = 1;
    for (int r = 1; r <= rounds && !HasFailure(); ++r) {
        const int delay = 1 + r % 4;
        SCOPED_TRACE(QString("round %1, %2 %3 ms later").arg(r).arg(names[later]).arg(delay).toStdString());
        QString plan;
        for (int i = 0; i < 2; ++i)
            plan += QString("%1 %2 %3 %4\n")
                        .arg(names[i], seite.aufgaben[i].feld, seite.aufgaben[i].text(r))
                        .arg(i == later ? delay : 0);
        zeichen(QString("auf-%1").arg(r), plan);
        for (const QString& n : names)
            warte(QString("%1.bereit-%2").arg(n).arg(r));
        if (HasFailure()) break;
        zeichen(QString("los-%1").arg(r));
        QStringList boxen[2], gezeigt[2];
        for (int i = 0; i < 2; ++i) {
            const QStringList lines = warte(QString("%1.gespeichert-%2").arg(names[i]).arg(r)).split('\n');
            boxen[i] = lines.value(0).split(" | ", Qt::SkipEmptyParts);
            gezeigt[i] = lines.value(1).split(' ', Qt::SkipEmptyParts);
        }
        if (HasFailure()) break;
        const QMap<QString, QString> stored = gespeichert();
        zeichen(QString("weiter-%1").arg(r));
        QStringList zweite[2];
        for (int i = 0; i < 2; ++i)
            zweite[i] = warte(QString("%1.fertig-%2").arg(names[i]).arg(r))
                            .split('\n')
                            .value(1)
                            .split(" | ", Qt::SkipEmptyParts);
        if (HasFailure()) break;
        ASSERT_EQ(int(boxen[0].isEmpty()) + int(boxen[1].isEmpty()), 1)
            << "one station saves, the other gets a box: " << boxen[0].join("|").toStdString() << " / "
            << boxen[1].join("|").toStdString();
        const int loser = boxen[0].isEmpty() ? 1 : 0;
        later = loser;
        ASSERT_EQ(boxen[loser].size(), 1) << boxen[loser].join("|").toStdString();
        EXPECT_TRUE(boxen[loser].first().contains("Angezeigt wird jetzt, was gespeichert ist"))
            << boxen[loser].first().toStdString();
        // Behind the box the loser shows the row as stored once both saves are done.
        QStringList anders;
        for (const QString& cell : gezeigt[loser])
            if (stored.value(cell.section('=', 0, 0)) != cell.section('=', 1))
                anders << cell + " (stored " + stored.value(cell.section('=', 0, 0)) + ")";
        EXPECT_FALSE(gezeigt[loser].isEmpty());
        EXPECT_TRUE(anders.isEmpty())
            << names[loser].toStdString() << " shows " << anders.join(", ").toStdString();
        // Its next save stores its shot beside the winner's.
        EXPECT_TRUE(zweite[loser].isEmpty()) << zweite[loser].join("|").toStdString();
        const QMap<QString, QString> danach = gespeichert();
        for (const Aufgabe& a : seite.aufgaben)
            EXPECT_EQ(danach.value(a.feld), zahl(a.text(r))) << a.feld;
    }
    if (HasFailure()) return; // TearDown ends the stations
    for (auto& s : stations) {
        EXPECT_TRUE(s->waitForFinished(testsupport::kHangLimitMs));
        EXPECT_EQ(s->exitCode(), 0) << s->readAllStandardError().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ergebnisdialoge, ZweiProgramme, ::testing::ValuesIn(kSeiten),
                         [](const ::testing::TestParamInfo<Seite>& info) {
                             return std::string(info.param.weg);
                         });
