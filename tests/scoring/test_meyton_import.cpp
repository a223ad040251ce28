/*
 * Tests the import of shooting results from the MariaDB database of a scoring system into the
 * program's own database. MeytonPeer plays the scoring system and writes targets and hits to a
 * server that tests running in parallel share; MeytonDb adds the configuration, the competition
 * and its participants on the program's side. A test seeds both sides, opens the datasets so that
 * they see the seeded rows, runs the import and then reads back the stored shots, the status lines
 * and the messages shown. Start list name and start number tie the two sides together, so both
 * must match for a result to arrive.
 */
#include "CoreFixture.h"
#include "ExpectedRows.h"

#include "core/datamodule/config.h"
#include "data/Error.h"
#include "platform/Messages.h"
#include "scoring/MeytonImport.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

namespace {

using disagxml::Art;
using platform::MessageKind;

// Ring01 and Teiler01 hold tenths: 104 is stored by the import as 10.4 and 1234 as 123.4, while x
// and y are taken over as they are. The defaults let a test give just the hit number and the ring
// value.
struct Hit {
    int treffer, ring01, teiler01 = 1234, x = -250, y = 380;
};

// The scoring system's database on the private MariaDB server of the test run.
class MeytonPeer {
public:
    // The random name gives each peer a Qt connection of its own. The fixture creates its peer
    // before SetUp can skip, so a missing server must not fail here: ok_ stays false and SetUp
    // decides.
    MeytonPeer() : name_("seed-" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name_);
        db.setHostName(qEnvironmentVariable("ZELVO_TEST_MY_HOST"));
        db.setPort(qEnvironmentVariableIntValue("ZELVO_TEST_MY_PORT"));
        db.setUserName(qEnvironmentVariable("ZELVO_TEST_MY_USER"));
        db.setPassword(qEnvironmentVariable("ZELVO_TEST_MY_PASSWORD"));
        ok_ = db.open();
        if (!ok_) return;
        // Other tests may create the same tables at the same moment or have filled them already,
        // so nothing is dropped or emptied here.
        for (const char* sql :
             {"CREATE DATABASE IF NOT EXISTS SSMDB2 CHARACTER SET utf8mb4",
              "CREATE TABLE IF NOT EXISTS SSMDB2.Scheiben (ScheibenID BIGINT AUTO_INCREMENT PRIMARY KEY, "
              "starterliste VARCHAR(100), starterlistenID INT, disziplin VARCHAR(100), StartNr INT, "
              "Nachname VARCHAR(60), Vorname VARCHAR(60), Klasse VARCHAR(60), Verein VARCHAR(60), "
              "Rangliste VARCHAR(60), Trefferzahl INT, TotalRing INT, TotalRing01 INT, BesterTeiler01 INT, "
              "Zeitstempel DATETIME)",
              "CREATE TABLE IF NOT EXISTS SSMDB2.Treffer (ScheibenID BIGINT, Stellung INT, Treffer INT, x INT, "
              "y INT, Innenzehner INT, Ring INT, Ring01 INT, Teiler01 INT, Zeitstempel DATETIME, "
              "Millisekunden INT)"})
            exec(QString::fromLatin1(sql));
    }
    ~MeytonPeer() {
        // Passing false keeps Qt from opening the connection again just to close it. The handle is
        // a temporary that is gone at the end of the line, because removeDatabase warns about a
        // connection still in use.
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    bool ok() const { return ok_; }
    // Values are bound in order to the question marks. A failed statement marks the test as failed
    // but doesn't stop it. Every call overwrites last_, so an ID needed later has to be copied
    // first.
    void exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.prepare(sql);
        for (const QVariant& v : values) q.addBindValue(v);
        if (!q.exec()) ADD_FAILURE() << q.lastError().text().toStdString() << " " << sql.toStdString();
        last_ = q.lastInsertId().toLongLong();
    }
    // A start list of its own for each test (run in parallel).
    int startliste() {
        static QAtomicInt n = 0;
        // The process ID keeps parallel test processes apart and the counter separates calls
        // within one process: process 123456 gets 2345600 first, then 2345601. After 100 calls the
        // numbers would run into those of the next process ID.
        return int(QCoreApplication::applicationPid() % 100000) * 100 + n.fetchAndAddRelaxed(1);
    }
    // Stores one target with its hits in the order given and returns its ID. Trefferzahl follows
    // the size of the list, so it also counts hits the import will leave out.
    qint64 scheibe(const QString& liste, int listeId, const QString& disziplin, int startNr,
                   const QString& nachname, const QList<Hit>& hits, const QString& vorname = "Anna") {
        exec("INSERT INTO SSMDB2.Scheiben (starterliste, starterlistenID, disziplin, StartNr, Nachname, Vorname, "
             "Trefferzahl) VALUES (?, ?, ?, ?, ?, ?, ?)",
             {liste, listeId, disziplin, startNr, nachname, vorname, int(hits.size())});
        // Has to be saved before the loop, whose inserts change last_.
        const qint64 id = last_;
        for (const Hit& h : hits)
            exec("INSERT INTO SSMDB2.Treffer (ScheibenID, Treffer, x, y, Ring01, Teiler01) VALUES (?, ?, ?, ?, ?, ?)",
                 {id, h.treffer, h.x, h.y, h.ring01, h.teiler01});
        return id;
    }

private:
    QString name_;
    bool ok_ = false;
    qint64 last_ = 0;
};

// Both ends are included: hits(1, 40) gives 40 hits of 10.4 each.
QList<Hit> hits(int from, int to, int ring01 = 104) {
    QList<Hit> h;
    for (int i = from; i <= to; ++i) h.append({i, ring01});
    return h;
}

class MeytonDb : public OpenCoreDb {
protected:
    void SetUp() override {
        // The skip leaves SetUp before the base class has opened anything. GoogleTest still calls
        // TearDown afterwards, which therefore has to cope with a fixture that was never set up.
        if (!qEnvironmentVariableIsSet("ZELVO_TEST_MY_PORT")) GTEST_SKIP() << "no MariaDB peer (tools/test-peers)";
        OpenCoreDb::SetUp();
        ASSERT_TRUE(peer.ok());
        // The fixture owns this global object. It is built on the connection, so it can be created
        // only after the base SetUp.
        ZelvoConfig = new TZelvoConfig(conn());
        ZelvoConfig->SetMeyton_Server(qEnvironmentVariable("ZELVO_TEST_MY_HOST"));
        ZelvoConfig->SetMeyton_Port(qEnvironmentVariableIntValue("ZELVO_TEST_MY_PORT"));
        ZelvoConfig->SetMeyton_User(qEnvironmentVariable("ZELVO_TEST_MY_USER"));
        ZelvoConfig->SetMeyton_Password(qEnvironmentVariable("ZELVO_TEST_MY_PASSWORD"));
        liste = peer.startliste();
    }
    void TearDown() override {
        // Deleted before the base class takes down the connection it was built on. Deleting a null
        // pointer does nothing, which covers the skipped case, and the reset keeps the next test
        // from seeing a dangling pointer.
        delete ZelvoConfig;
        ZelvoConfig = nullptr;
        OpenCoreDb::TearDown();
    }
    // A competition with class 1 of `schuss` shots; its start list name.
    QString bewerb(int id, int art, int schuss = 60) {
        // The list number in the name makes it unique on the shared server, so the import finds
        // just this test's start list. The caller gets the converted form, which is how the peer
        // has to store it.
        const QString name = QString("Meyton Test %1").arg(liste);
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, "
                       "schuss_bild, mannschaftswertung) values (:ID, :N, :ART, 'F', 0, 'N', 'N')",
                       {{"ID", id}, {"N", name}, {"ART", art}});
        conn().execute("insert into turnierklassen (bewerb_id, turnierklassen_id, schuss, finale, klassen_id, "
                       "disziplin, schuss_pro_scheibe, scheiben_type_id, zehntel) "
                       "values (:B, 1, :S, 'F', 1, 'LG', 1, 3, 'T')",
                       {{"B", id}, {"S", schuss}});
        return TMeytonImport::StartlistenName(name);
    }
    void teilnehmer(int bewerbId, int nr) {
        // One number serves as participant ID and as start number, so a target with StartNr 5
        // belongs in the rows of teilnehmer_id 5.
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (:B, :T, 1, :T, 1, 1)",
                       {{"B", bewerbId}, {"T", nr}});
    }
    void unterbewerb(int bewerbId, int id, const QString& name, const QString& zehntel) {
        // A series has 10 shots here, the limit the festival test runs into. The zehntel flag is
        // 'J' for tenths and 'N' for whole rings when festival series are stored.
        conn().execute("insert into unterbewerb (bewerb_id, unterbewerb_id, bezeichnung, wertungs_art, "
                       "schuss_pro_serie, scheibentyp_id, zehntel) values (:B, :U, :N, '1', 10, 3, :Z)",
                       {{"B", bewerbId}, {"U", id}, {"N", name}, {"Z", zehntel}});
    }
    void ehrenbewerb(int bewerbId, int id, const QString& name) {
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole) values (:B, :E, :N, 3, 1, 1, 1, '+', 1, 2, 2.9)",
                       {{"B", bewerbId}, {"E", id}, {"N", name}});
    }
    void open(int bewerbId) {
        // The rows were written with plain SQL, past the datasets. TBewerb must be refreshed first
        // so that OpenBewerb can find the new competition; the dependent datasets follow once it
        // is open.
        dm().TBewerb.Refresh();
        dm().OpenBewerb(bewerbId);
        for (data::Dataset* d : {&dm().TUnterbewerb, &dm().TTeilnehmer, &dm().TTurnierklassen}) d->Refresh();
    }
    // Imports the discipline into the target of that name (championship, league).
    void importiere(Art art, const QString& disziplin, const QString& ziel) {
        // Status lines are appended to the fixture's list, so a second import in the same test
        // adds to those of the first.
        TMeytonImport imp(dm(), art, [this](const QString& l) { status.append(l); });
        ASSERT_EQ(imp.OpenDB(), QString());
        imp.ZieleOeffnen();
        // Choosing the target means moving the cursor: Importieren is given only the targets to
        // read, and where they go depends on the current row of QUnterbewerb. ZieleOeffnen has to
        // come first, as it opens that list.
        ASSERT_TRUE(imp.QUnterbewerb().Locate("BEZEICHNUNG", ziel));
        const auto listen = imp.Startlisten();
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_EQ(listen.size(), 1);
        imp.Importieren(imp.Scheiben(listen[0].id, disziplin));
    }
    void importiereFest() {
        TMeytonImport imp(dm(), Art::Festschiessen, [this](const QString& l) { status.append(l); });
        ASSERT_EQ(imp.OpenDB(), QString());
        imp.ZieleOeffnen();
        const auto listen = imp.Startlisten();
        ASSERT_EQ(listen.size(), 1);
        // No target is chosen here, unlike above: a festival import takes all disciplines of the
        // list and finds the sub-competition for each by its name.
        imp.ImportiereFest(listen[0].id);
    }
    double value(const QString& sql) { return conn().selectValue(sql).toDouble(); }

    MeytonPeer peer;
    int liste = 0;
    QStringList status;
};

} // namespace

TEST(MeytonNames, StartListNamesAreConvertedAndCut) {
    // Umlauts become two letters, the slash a hyphen and the rest capitals.
    EXPECT_EQ(TMeytonImport::StartlistenName("Schützenfest Ägidius/Süd"), "SCHUETZENFEST AEGIDIUS-SUED");
    const QString lang = TMeytonImport::StartlistenName("Kreismeisterschaft Luftgewehr Öhringen 2026 Herbst");
    // The limit of 35 applies after the conversion: "KREISMEISTERSCHAFT LUFTGEWEHR " is 30
    // characters, and "OEHRI" fills the last five, with the "Ö" already counting as two.
    EXPECT_EQ(lang.size(), 35);
    EXPECT_TRUE(lang.startsWith("KREISMEISTERSCHAFT LUFTGEWEHR OEHRI"));
}

TEST_F(MeytonDb, AStartListNameWithAQuoteMatchesAsABoundValue) {
    // Inserted directly instead of through bewerb(), whose fixed name has no quote. In SQL put
    // together as text, the quote in "O'Brien" would end the string early.
    conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                   "mannschaftswertung) values (1, :N, 1, 'F', 0, 'N', 'N')",
                   {{"N", QString("O'Brien Cup %1").arg(liste)}});
    dm().TBewerb.Refresh();
    // A target without hits is enough, since just the lookup of lists and disciplines is tested.
    peer.scheibe(TMeytonImport::StartlistenName(QString("O'Brien Cup %1").arg(liste)), liste, "LG", 1, "Maier", {});
    TMeytonImport imp(dm(), Art::Meisterschaft);
    ASSERT_EQ(imp.OpenDB(), QString());
    const auto listen = imp.Startlisten();
    ASSERT_EQ(listen.size(), 1);
    EXPECT_EQ(listen[0].id.toInt(), liste);
    EXPECT_EQ(imp.Disziplinen(listen[0].id), QStringList{"LG"});
}

// Everything a championship import stores, twice over the same rows,
// equals what the import stored before it read all hits in one go.
TEST_F(MeytonDb, AChampionshipImportStoresTheExpectedRows) {
    const QString name = bewerb(1, 1, 60);
    for (int nr = 1; nr <= 8; ++nr)
        teilnehmer(1, nr);
    // Participant 3 already has a result, so the import has to update this row while it inserts
    // the others.
    conn().execute(
        "insert into durchgang (bewerb_id, teilnehmer_id, r41, t41, r60) values (1, 3, 9.5, 50, 9.9)");
    open(1);
    // Each number stands for a case: 5 has no target, 9 has a target but no participant, 2 has 40
    // hits instead of 60, and 7 has one hit too many.
    for (int nr = 1; nr <= 9; ++nr) {
        if (nr == 5) continue; // no target
        QList<Hit> h;
        for (int i = 1; i <= (nr == 2 ? 40 : 60); ++i)
            h.append({i, 80 + (i * 7 + nr) % 29, 100 + i * 13, i * 5 - nr, nr * 3 - i});
        if (nr == 7) h.append({61, 100});             // beyond the class
        if (nr % 2) std::reverse(h.begin(), h.end()); // stored in any order, read by hit number
        peer.scheibe(name, liste, "LG", nr, QString("Schuetze%1").arg(nr), h);
    }
    platform::ScriptedMessages msgs;
    // The second pass meets rows that exist already and must end with the same content. Its status
    // lines are part of the expected text as well.
    for (int pass = 0; pass < 2; ++pass)
        importiere(Art::Meisterschaft, "LG", "Meisterschaft");
    QStringList lines = status;
    for (QString& l : lines)
        l.replace(QString::number(liste), "LISTE");
    testsupport::expectFileText(
        "meyton-championship.txt",
        testsupport::dumpRows(conn(), "select * from durchgang where bewerb_id = 1 order by teilnehmer_id") +
            testsupport::dumpRows(conn(), "select count(*) as handeingaben from handeingabe") +
            lines.join('\n') + '\n');
}

TEST_F(MeytonDb, AChampionshipResultIsReplacedByTheHitsWithTheirValues) {
    const QString name = bewerb(1, 1, 60);
    teilnehmer(1, 5);
    teilnehmer(1, 6);
    // Shots 41 and 60 lie beyond the 40 hits imported below, so what becomes of them shows whether
    // old values survive.
    conn().execute(
        "insert into durchgang (bewerb_id, teilnehmer_id, r41, t41, r60) values (1, 5, 9.5, 50, 9.9)");
    open(1);
    peer.scheibe(name, liste, "LG 40", 5, "Maier", hits(1, 40));
    // A hit above the class's 60 shots (here 61) is left out; the rest is stored.
    QList<Hit> zuViele = hits(1, 3);
    zuViele.append({61, 100});
    peer.scheibe(name, liste, "LG 40", 6, "Zeller", zuViele);
    peer.scheibe(name, liste, "LG 40", 17, "Maier", hits(1, 2)); // not a participant
    // Has to exist before the import, so that messages are recorded instead of being shown.
    platform::ScriptedMessages msgs;
    importiere(Art::Meisterschaft, "LG 40", "Meisterschaft");
    EXPECT_EQ(value("select r1 from durchgang where teilnehmer_id = 5"), 10.4);
    EXPECT_EQ(value("select t1 from durchgang where teilnehmer_id = 5"), 123.4);
    EXPECT_EQ(value("select x1 from durchgang where teilnehmer_id = 5"), -250);
    EXPECT_EQ(value("select y1 from durchgang where teilnehmer_id = 5"), 380);
    // Shots without a hit are reset rather than left alone: ring 0 and divisor 9999.9, the same
    // for a shot that had a value before.
    EXPECT_EQ(value("select r41 from durchgang where teilnehmer_id = 5"), 0);
    EXPECT_EQ(value("select t41 from durchgang where teilnehmer_id = 5"), 9999.9);
    EXPECT_EQ(value("select r60 from durchgang where teilnehmer_id = 5"), 0);
    EXPECT_EQ(value("select r3 from durchgang where teilnehmer_id = 6"), 10.4);
    EXPECT_TRUE(status.contains("Fehler zu viele Schuss pro Serie!"));
    EXPECT_TRUE(status.contains("Fehler: Der Schütze Nr. 17, Maier Anna wurde in Zelvo nicht gefunden!"));
    EXPECT_TRUE(status.contains("Importiere Nr. 5, Maier Anna"));
    EXPECT_EQ(status.last(), "Die Daten wurden eingelesen!");
    // Two targets had problems, but the user gets one message at the end; the details are in the
    // status lines. The import still finishes and keeps what it could store.
    EXPECT_EQ(msgs.texts(), QStringList{"Fehler beim einlesen der Daten!"});
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
}

// One import is all its targets or none: the fifth target fails, and no
// result of the competition has changed; the message names the target.
TEST_F(MeytonDb, AnErrorOnATargetRollsTheWholeImportBackAndNamesTheTarget) {
    const QString name = bewerb(1, 1, 60);
    for (int nr = 1; nr <= 5; ++nr)
        teilnehmer(1, nr);
    // Participant 2 comes before the failing one, so the import has already replaced this 7.0 with
    // 10.4 when the error strikes. Finding 7.0 afterwards proves the rollback.
    conn().execute("insert into durchgang (bewerb_id, teilnehmer_id, r1, summe60) values (1, 2, 7.0, 7.0)");
    conn().execute("create exception zelvo_testfehler 'Testfehler beim Speichern'");
    // Lets the database itself refuse the row of participant 5, after four targets have gone
    // through.
    conn().execute("create trigger zelvo_testfehler_t for durchgang before insert or update as "
                   "begin if (new.teilnehmer_id = 5) then exception zelvo_testfehler; end");
    open(1);
    for (int nr = 1; nr <= 5; ++nr)
        peer.scheibe(name, liste, "LG", nr, QString("Name%1").arg(nr), hits(1, 2));
    platform::ScriptedMessages msgs;
    importiere(Art::Meisterschaft, "LG", "Meisterschaft");
    // The one row is the seeded one; those inserted for participants 1, 3 and 4 are gone again.
    EXPECT_EQ(value("select count(*) from durchgang"), 1);
    EXPECT_EQ(value("select r1 from durchgang where teilnehmer_id = 2"), 7.0);
    EXPECT_EQ(value("select summe60 from durchgang where teilnehmer_id = 2"), 7.0);
    EXPECT_EQ(value("select count(*) from handeingabe"), 0);
    // The failure must leave neither an open transaction nor a dataset in edit mode, or the next
    // action in the program would start from a half-finished state.
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_NE(dm().TDurchgang.State(), data::DatasetState::Edit);
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.shown()[0].kind, MessageKind::Error);
    const QString text = msgs.shown()[0].text;
    EXPECT_TRUE(text.startsWith("Fehler beim Import der Scheibe Nr. 5, Name5 Anna: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Testfehler beim Speichern")) << text.toStdString();
    EXPECT_EQ(status.last(), "Fehler: Es wurden keine Daten importiert!");
    EXPECT_FALSE(status.contains("Die Daten wurden eingelesen!"));
}

// The shots an import stores were measured, not typed: no hand-correction
// rows, for a new row or one imported again; a change by hand writes one.
TEST_F(MeytonDb, AnImportWritesNoHandCorrectionsAChangeByHandDoes) {
    const QString name = bewerb(1, 1, 60);
    teilnehmer(1, 5);
    open(1);
    peer.scheibe(name, liste, "LG", 5, "Adler", hits(1, 40));
    platform::ScriptedMessages msgs;
    importiere(Art::Meisterschaft, "LG", "Meisterschaft");
    EXPECT_EQ(value("select r40 from durchgang where teilnehmer_id = 5"), 10.4);
    EXPECT_EQ(value("select count(*) from handeingabe"), 0);
    // Changes the first hit at the source, so the second import really alters a stored value, from
    // 10.4 to 9.5. The restriction to this list leaves the rows of parallel tests alone.
    peer.exec("UPDATE SSMDB2.Treffer SET Ring01 = 95 WHERE Treffer = 1 AND ScheibenID IN "
              "(SELECT ScheibenID FROM SSMDB2.Scheiben WHERE starterlistenID = ?)",
              {liste});
    importiere(Art::Meisterschaft, "LG", "Meisterschaft");
    EXPECT_EQ(value("select r1 from durchgang where teilnehmer_id = 5"), 9.5);
    EXPECT_EQ(value("select count(*) from handeingabe"), 0);

    // The counter-check: the same table changed through the dataset. One changed shot gives one
    // row, carrying the shot's number.
    data::Dataset& ds = dm().TDurchgang;
    ASSERT_TRUE(dm().LocateDurchgang(1, 5));
    ds.Edit();
    ds.FieldByName("R2").SetAsFloat(8.0);
    dm().TDurchgangCalcFields();
    ds.Post();
    EXPECT_EQ(value("select count(*) from handeingabe"), 1);
    EXPECT_EQ(value("select schuss_nr from handeingabe"), 2);
}

TEST_F(MeytonDb, ALeagueResultGoesIntoTheChosenRoundForItsParticipants) {
    const QString name = bewerb(1, 6, 40);
    teilnehmer(1, 5);
    teilnehmer(1, 6);
    unterbewerb(1, 2, "Runde 2", "N");
    // Only participant 5 is entered for round 2; participant 6 belongs to the competition but not
    // to the round.
    conn().execute("insert into rndmtei (bewerb_id, unterbewerb_id, teilnehmer_id) values (1, 2, 5)");
    open(1);
    peer.scheibe(name, liste, "LG", 5, "Adler", hits(1, 2, 99));
    peer.scheibe(name, liste, "LG", 6, "Berger", hits(1, 2, 99)); // not in the round: passed over
    platform::ScriptedMessages msgs;
    importiere(Art::Rundenwettkampf, "LG", "Runde 2");
    // The value keeps its tenths although the round was created with 'N'; the festival import
    // below cuts to whole rings in that case.
    EXPECT_EQ(value("select r2 from durchgang2 where unterbewerb_id = 2 and teilnehmer_id = 5"), 9.9);
    EXPECT_EQ(value("select count(*) from durchgang2 where teilnehmer_id = 6"), 0);
    // Passing over participant 6 doesn't count as an error, so the message reports success.
    EXPECT_EQ(msgs.texts(), QStringList{"Die Daten wurden erfolgreich importiert!"});
}

TEST_F(MeytonDb, FestivalSeriesAreCutAddedOnceAndMissingDisciplinesReported) {
    const QString name = bewerb(1, 10);
    teilnehmer(1, 5);
    unterbewerb(1, 1, "Ehrenpreis", "N");
    unterbewerb(1, 2, "Meister", "J");
    // The participant has to be entered for each sub-competition, not just for the competition.
    for (int u : {1, 2})
        testsupport::insertRow(conn(), "FESTTEILNEHMERKLASSEN",
                               {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", 5}, {"FESTKLASSEN_ID", 1}});
    open(1);
    // Two hits more than the 10 of a series: one row is stored and hits 11 and 12 are left out,
    // each with its own status line, hence the count of 2 below.
    peer.scheibe(name, liste, "Ehrenpreis", 5, "Adler", hits(1, 12));
    peer.scheibe(name, liste, "Gibt es nicht", 5, "Adler", hits(1, 2));
    peer.scheibe(name, liste, "Meister", 5, "Adler", hits(1, 3));
    platform::ScriptedMessages msgs;
    importiereFest();
    EXPECT_EQ(value("select count(*) from festserien where unterbewerb_id = 1"), 1);
    // The hit is 10.4, but this sub-competition is set to 'N', so the tenths are cut off.
    EXPECT_EQ(value("select r10 from festserien where unterbewerb_id = 1"), 10.0); // whole rings
    EXPECT_EQ(value("select r3 from festserien where unterbewerb_id = 2"), 10.4);  // tenths
    EXPECT_EQ(value("select t1 from festserien where unterbewerb_id = 2"), 123.4);
    EXPECT_EQ(status.count("Fehler zu viele Schuss pro Serie!"), 2);
    EXPECT_TRUE(status.contains("Achtung - Der Bewerb ist in Zelvo nicht vorhanden!"));
    EXPECT_EQ(msgs.texts(), QStringList{"Fehler beim einlesen der Daten!"});
    // Again: nothing doubled.
    msgs.clear();
    importiereFest();
    // Two rows for the two known disciplines, as after the first run: a series imported before is
    // recognised and not added again.
    EXPECT_EQ(value("select count(*) from festserien"), 2);
}

TEST_F(MeytonDb, AFestivalDatabaseErrorRollsTheWholeRunBack) {
    const QString name = bewerb(1, 10);
    teilnehmer(1, 5);
    unterbewerb(1, 1, "A", "J");
    unterbewerb(1, 2, "B", "J");
    for (int u : {1, 2})
        testsupport::insertRow(conn(), "FESTTEILNEHMERKLASSEN",
                               {{"BEWERB_ID", 1}, {"UNTERBEWERB_ID", u}, {"TEILNEHMER_ID", 5}, {"FESTKLASSEN_ID", 1}});
    conn().execute("create exception zelvo_testfehler 'Testfehler'");
    // Only the series for "B" is refused; without the rollback the one for "A" would stay behind.
    conn().execute("create trigger zelvo_testfehler_t for festserien before insert as "
                   "begin if (new.unterbewerb_id = 2) then exception zelvo_testfehler; end");
    open(1);
    peer.scheibe(name, liste, "A", 5, "Adler", hits(1, 3));
    peer.scheibe(name, liste, "B", 5, "Adler", hits(1, 3));
    platform::ScriptedMessages msgs;
    importiereFest();
    EXPECT_EQ(value("select count(*) from festserien"), 0);
    EXPECT_EQ(msgs.texts(), QStringList{"Fehler beim einlesen der Daten!"});
    EXPECT_FALSE(conn().inTransaction());
    // An import that switches off the bound controls has to switch them on again on the error path
    // too, or the form would stop following the data.
    EXPECT_FALSE(dm().TFestserien.ControlsDisabled());
}

TEST_F(MeytonDb, HonourTargetShotsAreReplacedOnASecondImport) {
    const QString name = bewerb(1, 1);
    teilnehmer(1, 5);
    // An honour target is offered among the same targets as the championship, so importiere finds
    // it by its name.
    ehrenbewerb(1, 3, "Königsscheibe");
    open(1);
    peer.scheibe(name, liste, "LG", 5, "Adler", hits(1, 3));
    for (int run = 0; run < 2; ++run) {
        platform::ScriptedMessages msgs;
        importiere(Art::Meisterschaft, "LG", "Königsscheibe");
        // Three after both runs: the second import replaces the shots, where adding them would
        // give six.
        EXPECT_EQ(value("select count(*) from ehrenschuss where ehrenbewerb_id = 3 and teilnehmer_id = 5"), 3) << run;
    }
}

TEST_F(MeytonDb, AFailedConnectionShowsTheDriversTextWithoutThePassword) {
    const QString password = qEnvironmentVariable("ZELVO_TEST_MY_PASSWORD");
    struct Case {
        int port;
        QString password;
    };
    // Two ways to fail: the right password on a port where no server is expected, and the right
    // port with a wrong password.
    const Case cases[] = {{1, password}, {qEnvironmentVariableIntValue("ZELVO_TEST_MY_PORT"), "falsch-" + password}};
    for (const Case& c : cases) {
        ZelvoConfig->SetMeyton_Port(c.port);
        ZelvoConfig->SetMeyton_Password(c.password);
        TMeytonImport imp(dm(), Art::Meisterschaft);
        const QString error = imp.OpenDB();
        EXPECT_FALSE(error.isEmpty()) << c.port;
        // Checked against the password used in this attempt, since the driver's text is shown to
        // the user.
        EXPECT_FALSE(error.contains(c.password));
        EXPECT_FALSE(imp.Connected());
        // Without a connection the list is simply empty, so a caller may ask for it even after
        // OpenDB has failed.
        EXPECT_TRUE(imp.Startlisten().isEmpty());
    }
    // The failure is reported through the return value alone and leaves no entry in the error
    // table.
    EXPECT_EQ(conn().selectValue("select count(*) from errors").toInt(), 0);
}
