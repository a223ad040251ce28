/*
 * Runs the honour-target evaluation against a database and checks the ranks, fillers, points,
 * festival results and texts that come out. A test inserts a competition, its participants, their
 * shots and an honour target with plain SQL, calls EhrenscheibenBerechnen or a function that
 * prints or reads the values, and then looks at the tables ehrenaus and ehrenergebnis or at the
 * CSV file. The table-driven tests keep the shots and replace just the honour target between runs.
 * Two tests force a held lock and a database error to see that nothing half done stays behind.
 */
#include "CoreFixture.h"
#include "OtherStation.h"

#include "core/datamodule/config.h"
#include "core/printing/printhelper.h"
#include "platform/Folders.h"
#include "report/PreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// The helpers write bewerb_id 1 as a constant, so a test has one competition, and the honour
// target number 2 the tests pass around belongs to it.
class HonourDb : public ListDb {
protected:
    // The row goes in by SQL, past the open dataset, so TBewerb has to be refreshed before Locate
    // can find it. A failed ASSERT_TRUE leaves just this helper, not the test that called it.
    void bewerb(int art, int betrag = 0, int schritt = 0, int schuetzen = 0) {
        conn().execute("insert into bewerb (bewerb_id, bezeichnung, bew_art_id, finale, mann_einteilung, schuss_bild, "
                       "mannschaftswertung, punktewertung, punkte_betrag, punkte_schritt, punkte_schuetzen, "
                       "punkte_text) values (1, 'Gauschießen', :ART, 'F', 0, 'N', 'N', 'J', :PB, :PS, :PN, 'Pkt.')",
                       {{"ART", art}, {"PB", betrag}, {"PS", schritt}, {"PN", schuetzen}});
        dm().TBewerb.Refresh();
        ASSERT_TRUE(dm().TBewerb.Locate("BEWERB_ID", 1));
    }
    // Deletes the row first, so a loop can call this again with the same id and another type or
    // sort setting; the shots stay and are evaluated anew. Left out, bezug is an invalid QVariant,
    // meaning no reference Teiler.
    void ehrenbewerb(int id, int art, const QString& sortierung, const QVariant& bezug = {}) {
        conn().execute("delete from ehrenbewerb where ehrenbewerb_id = :E", {{"E", id}});
        conn().execute("insert into ehrenbewerb (bewerb_id, ehrenbewerb_id, bezeichnung, scheiben_type_id, "
                       "schuss_pro_scheibe, band, teiler_wert_art, teiler_sortierung, teiler_dezimalen, "
                       "ehren_anzahl_gesamt, faktor_pistole, bezugsteiler) values (1, :E, 'Königsscheibe', 1, 1, 1, "
                       ":ART, :S, 1, 2, 1, :BEZUG)",
                       {{"E", id}, {"ART", art}, {"S", sortierung}, {"BEZUG", bezug}});
    }
    // One id serves as both member and participant, and the start number is 100 + id: participant
    // 2 appears as 102 in the printed list.
    void teilnehmer(int id) {
        conn().execute("insert into schuetzen (schuetzen_id, zuname, vorname, geb_datum, verein_id, status) "
                       "values (:ID, :Z, 'Vorname', :G, 1, 'A')",
                       {{"ID", id}, {"Z", QString("Zuname%1").arg(id)}, {"G", QDateTime(QDate(1980, 1, 1), QTime())}});
        conn().execute("insert into teilnehmer (bewerb_id, teilnehmer_id, schuetzen_id, schuetzen_nr, "
                       "turnierklassen_id, verein_id) values (1, :ID, :ID, :NR, 1, 1)",
                       {{"ID", id}, {"NR", 100 + id}});
    }
    // Shot numbers start at 1 on each call, so give all shots of a participant in one call. Only
    // the Teiler differs; ring value and position are the same for every shot and cannot decide a
    // rank.
    void schuesse(int ehrenbewerbId, int teilnehmerId, const QList<double>& teiler) {
        int nr = 0;
        for (double t : teiler)
            conn().execute("insert into ehrenschuss (bewerb_id, ehrenbewerb_id, teilnehmer_id, schuss_nr, r, t, x, y) "
                           "values (1, :E, :T, :N, 10, :TEILER, 1, 1)",
                           {{"E", ehrenbewerbId}, {"T", teilnehmerId}, {"N", ++nr}, {"TEILER", t}});
    }
    // Reads ehrenaus without a filter, so the result is a plain ranking only while one honour
    // target has been evaluated.
    QList<int> rankOrder() {
        auto q = data::Dataset::query(conn(), "select teilnehmer_id from ehrenaus order by rang");
        QList<int> out;
        for (q->Open(); !q->Eof(); q->Next()) out.append(q->FieldByName("TEILNEHMER_ID").AsInteger());
        return out;
    }
    // A column name cannot be bound as a parameter, so it is pasted into the statement; the
    // participant is bound.
    QVariant ehrenaus(int teilnehmerId, const QString& column) {
        return conn().selectValue("select " + column + " from ehrenaus where teilnehmer_id = :T", {{"T", teilnehmerId}});
    }
};

} // namespace

// The Teilers are 25.3, 12.0 and 40.1. Ascending gives 2, 1, 3 and descending the reverse. With
// the reference 30 the distance counts: 4.7, 18.0 and 10.1 give 1, 3, 2. Type 9 does not follow
// the Teilers, which would put participant 2 first.
TEST_F(HonourDb, RankOrderFollowsSortTypeAndReference) {
    bewerb(1);
    for (int id = 1; id <= 3; ++id) teilnehmer(id);
    schuesse(2, 1, {25.3});
    schuesse(2, 2, {12.0});
    schuesse(2, 3, {40.1});
    const struct {
        int art;
        const char* sortierung;
        QVariant bezug;
        QList<int> order;
    } cases[] = {
        {3, "+", {}, {2, 1, 3}},
        {3, "+", 30.0, {1, 3, 2}},
        {3, "-", {}, {3, 1, 2}},
        {9, "+", {}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        ehrenbewerb(2, c.art, c.sortierung, c.bezug);
        EhrenscheibenBerechnen(1, 2);
        EXPECT_EQ(rankOrder(), c.order) << c.art << c.sortierung << c.bezug.toDouble();
    }
    // Called without a transaction, the evaluation must not leave one open.
    EXPECT_FALSE(conn().inTransaction());
}

// Two shots count, but participant 2 has one, so T2 is filled up: with 9999.9 for "+" and with 0
// for "-", each the worst value in that order. The empty setting sorts descending yet fills with
// 9999.9, which puts the participant with the missing shot first.
TEST_F(HonourDb, MissingTeilersAndTheParticipantsOwnOrderFollowTheSortSetting) {
    bewerb(1);
    for (int id = 1; id <= 2; ++id) teilnehmer(id);
    schuesse(2, 1, {30.0, 5.0});
    schuesse(2, 2, {20.0});
    const struct {
        const char* sortierung;
        double t1, t2, fehlt;
        QList<int> order;
    } cases[] = {
        {"+", 5.0, 30.0, 9999.9, {1, 2}},   // type 2: 35 against 10019.9
        {"-", 30.0, 5.0, 0.0, {1, 2}},      // descending: 35 against 20
        {"", 30.0, 5.0, 9999.9, {2, 1}},    // descending: 10019.9 against 35
    };
    for (const auto& c : cases) {
        ehrenbewerb(2, 2, c.sortierung);
        EhrenscheibenBerechnen(1, 2);
        EXPECT_DOUBLE_EQ(ehrenaus(1, "T1").toDouble(), c.t1) << c.sortierung;
        EXPECT_DOUBLE_EQ(ehrenaus(1, "T2").toDouble(), c.t2) << c.sortierung;
        EXPECT_DOUBLE_EQ(ehrenaus(2, "T2").toDouble(), c.fehlt) << c.sortierung;
        // The filler is part of the sum, 20.0 + 9999.9 = 10019.9, and so takes part in the
        // ranking.
        EXPECT_DOUBLE_EQ(ehrenaus(2, "SUMME").toDouble(), 20.0 + c.fehlt) << c.sortierung;
        EXPECT_EQ(rankOrder(), c.order) << c.sortierung;
    }
}

// Points are 10 less 3 for each rank after the first: 10, 7, 4, 1. Rank 5 would come to -2 and is
// held at 0; rank 6 lies beyond the 5 participants who get points.
TEST_F(HonourDb, PointsFallPerRankAndAFestivalKeepsOneResultPerParticipant) {
    bewerb(10, 10, 3, 5);
    ehrenbewerb(2, 3, "+");
    for (int id = 1; id <= 6; ++id) {
        teilnehmer(id);
        schuesse(2, id, {10.0 * id});
    }
    EhrenscheibenBerechnen(1, 2);
    // The second run must find the six results of the first and update them; inserting again would
    // make the count 12.
    EhrenscheibenBerechnen(1, 2);
    QList<double> punkte;
    for (int id = 1; id <= 6; ++id) punkte.append(ehrenaus(id, "PUNKTE").toDouble());
    EXPECT_EQ(punkte, (QList<double>{10, 7, 4, 1, 0, 0}));
    EXPECT_EQ(count("select count(*) from ehrenergebnis where ehrenbewerb_id = 2"), 6);
    EXPECT_EQ(count("select rang from ehrenergebnis where teilnehmer_id = 4"), 4);
}

// A festival's honour results are one row per participant: one another
// station stores and commits while the evaluation waits to store it is
// found and given the rank, no second row; held past the lock time-out, the
// evaluation stops with the German message and leaves nothing.
TEST_F(HonourDb, AResultAnotherStationStoresMeanwhileIsStoredOnce) {
    using testsupport::Meanwhile;
    bewerb(10);
    ehrenbewerb(2, 3, "+");
    for (int id = 1; id <= 3; ++id) {
        teilnehmer(id);
        schuesse(2, id, {10.0 * id});
    }
    // Keeps the case that waits for the lock short.
    conn().setLockTimeout(testsupport::kShortLockTimeoutSeconds);
    const QString stored = "select count(*), max(rang) from ehrenergebnis where ehrenbewerb_id = 2 and "
                           "teilnehmer_id = 3";
    for (const Meanwhile what : {Meanwhile::ChangesAndCommits, Meanwhile::HoldsPastTimeOut}) {
        SCOPED_TRACE(testsupport::describe(what));
        // Clears the results of the previous case, so the counts below belong to this one alone.
        conn().execute("delete from ehrenergebnis");
        testsupport::OtherStation other(andereStation());
        // Rank 9 is deliberately not the rank participant 3 earns: reading 3 afterwards proves
        // that the evaluation updated the other station's row.
        other.meanwhile(what,
                        {"insert into ehrenergebnis (bewerb_id, ehrenbewerb_id, teilnehmer_id, rang) "
                         "values (1, 2, 3, 9)"},
                        {});
        QString told;
        try {
            EhrenscheibenBerechnen(1, 2);
        } catch (const data::DbError& e) {
            told = e.message();
        }
        other.finish();
        if (what == Meanwhile::HoldsPastTimeOut) {
            EXPECT_EQ(told, "Die Daten von Zuname3 Vorname werden gerade an einer anderen Station geändert; es "
                            "wurde nichts geändert. Bitte versuchen Sie es gleich noch einmal.");
            // Zero also covers participants 1 and 2, whose rows nobody held: the evaluation stores
            // all results or none.
            EXPECT_EQ(count("select count(*) from ehrenergebnis"), 0);
            continue;
        }
        EXPECT_EQ(told, QString());
        // The value compared is the count, the first column of the statement; the rank is read
        // separately below.
        EXPECT_EQ(conn().selectValue(stored).toInt(), 1);
        EXPECT_EQ(conn().selectValue("select rang from ehrenergebnis where teilnehmer_id = 3").toInt(), 3);
        EXPECT_EQ(count("select count(*) from ehrenergebnis"), 3);
    }
}

TEST_F(HonourDb, TheListIsPrintedLoggedAndCopiedAsCsvInRankOrder) {
    bewerb(1, 10, 3, 5);
    ehrenbewerb(2, 3, "+");
    for (int id = 1; id <= 2; ++id) teilnehmer(id);
    schuesse(2, 1, {25.3});
    schuesse(2, 2, {12.0});
    ZelvoConfig->SetVorschau(true);
    // Set up before the call, because the preview is modal and blocks until it is closed.
    // Rejecting it does not prevent the log entry or the CSV files checked below.
    testsupport::whenModal<report::PreviewDialog>([](report::PreviewDialog* d) { d->reject(); });
    EhrenscheibenAuswertung(1, 2);
    EXPECT_EQ(count("select count(*) from report_log where titel = 'Königsscheibe' and "
                    "bewerb_bezeichnung = 'Gauschießen'"),
              1);
    QFile csv(dir.filePath("export/EHRENSCHEIBEN-2.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    // Heading, two participants and the empty piece after the last line break.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "\xEF\xBB\xBF" "RANG;SCHUETZEN_NR;VEREIN;NAME;T1;T2;T3;T4;T5;SUMME;PUNKTE;BEWERB_ID;"
                        "TEILNEHMER_ID;ANREDE;VORNAME;ZUNAME;PLZ;ORT;STRASSE;NATION;GEB_DATUM;BEZUGSTEILER\r");
    // Participant 2 leads with 12 and has the filler 9999,9 as T2; the empty third field is the
    // club.
    EXPECT_TRUE(lines[1].startsWith("1;102;;Zuname2 Vorname;12;9999,9;")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("2;101;;Zuname1 Vorname;25,3;")) << lines[2].toStdString();
    EXPECT_TRUE(QFile::exists(appData.path() + "/Zelvo/EHRENSCHEIBEN-2.CSV"));

    // The points column shows for a championship with points; the fourth Teiler heading is empty.
    StandardList list = BuildEhrenscheibenListe(1, 2);
    auto* punkte = list.report->band("Spalten")->elementAs<report::Label>("PUNKTETitel");
    ASSERT_NE(punkte, nullptr);
    EXPECT_TRUE(punkte->isVisible());
    EXPECT_EQ(punkte->caption(), "Pkt.");
    EXPECT_EQ(list.report->band("Spalten")->elementAs<report::Label>("T4Titel")->caption(), "");
    EXPECT_EQ(list.report->band("Spalten")->elementAs<report::Label>("T2Titel")->color(), QColor(Qt::white));
}

TEST_F(HonourDb, AFailureRollsTheEvaluationBackAndKeepsTheCallersWork) {
    bewerb(1);
    ehrenbewerb(2, 3, "+");
    for (int id = 1; id <= 3; ++id) {
        teilnehmer(id);
        schuesse(2, id, {10.0 * id});
    }
    EhrenscheibenBerechnen(1, 2);
    ASSERT_EQ(count("select count(*) from ehrenaus"), 3);
    conn().execute("update ehrenschuss set t = 1 where teilnehmer_id = 3");  // would change the order
    // The second row written fails.
    conn().execute("create trigger ehrenaus_fehler for ehrenaus before insert as begin "
                   "new.rang = 1 / (new.rang - 2); end");

    // The trigger turns rank 1 into 1 / (1 - 2) = -1, which is stored, and divides by zero at rank
    // 2, so the run breaks off with a row already written.
    EXPECT_THROW(EhrenscheibenBerechnen(1, 2), data::DbError);
    EXPECT_FALSE(conn().inTransaction());
    // Participant 3 now has the lowest Teiler, so the unchanged order shows that the earlier
    // evaluation is back.
    EXPECT_EQ(rankOrder(), (QList<int>{1, 2, 3}));

    // Inside a caller's transaction only the evaluation's own work goes.
    dm().StartTransaction();
    conn().execute("insert into abzeichen (abzeichen_id, bezeichnung) values (7, 'Silber')");
    EXPECT_THROW(EhrenscheibenBerechnen(1, 2), data::DbError);
    // The evaluation may not roll back the whole transaction here: that would take the caller's
    // badge with it and end a transaction it did not start.
    EXPECT_TRUE(conn().inTransaction());
    EXPECT_EQ(count("select count(*) from abzeichen where abzeichen_id = 7"), 1);
    EXPECT_EQ(count("select count(*) from ehrenaus"), 3);
    dm().Rollback();
}

// T1 is the lower Teiler although it was shot second. The sum, 15.2 + 30.0, is filled in for type
// 2 and stays empty for type 1.
TEST_F(HonourDb, ScoreSheetTextsOfOneParticipant) {
    bewerb(1);
    teilnehmer(1);
    schuesse(2, 1, {30.0, 15.2});
    QString t1, t2, summe, titel;
    const struct {
        int art;
        const char* summe;
    } cases[] = {{1, ""}, {2, "45,2"}};
    for (const auto& c : cases) {
        ehrenbewerb(2, c.art, "+");
        GetEhrenscheibenWerte(t1, t2, summe, titel, 1, 2, 1);
        EXPECT_EQ(t1, "15,2");
        EXPECT_EQ(t2, "30,0");
        EXPECT_EQ(summe, QString(c.summe)) << c.art;
        EXPECT_EQ(titel, "Königsscheibe");
    }
    // The four strings still hold the values of the last case, so an unknown honour target has to
    // clear them, not just leave them alone.
    GetEhrenscheibenWerte(t1, t2, summe, titel, 1, 99, 1);
    EXPECT_EQ(QStringList({t1, t2, summe, titel}), QStringList({"", "", "", ""}));
}
