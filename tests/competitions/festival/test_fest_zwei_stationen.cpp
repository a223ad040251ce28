// Two programs of ours, each a process of its own on the test server,
// enter participant 1 at one moment: in one sub-competition (the same class
// or two classes) or in a team of it (the same team or two teams).
#include "FestivalFixture.h"
#include "StationRounds.h"

#include "data/Query.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FestZweiProgramme : public FestivalDb {
protected:
    FestZweiProgramme() { ueberServer = true; }
    void SetUp() override {
        FestivalDb::SetUp();
        if (aufServer.isEmpty()) GTEST_SKIP() << "no test server (tools/test-peers)";
        work = QDir(dir.filePath("stationen"));
        ASSERT_TRUE(QDir().mkpath(work.path()));
        fest(1);
        unterbewerb(1, 1, "Meisterscheibe");
        festklasse(1, 1, 1, 7); // Männer
        festklasse(1, 1, 2, 8); // Damen
        teilnehmer(1, 1, "Werner", "Hans");
        for (const auto& [id, name] : {std::pair(1, "Tell A"), std::pair(2, "Tell B")})
            conn().execute(
                "insert into festmannschaft (bewerb_id, mannschaft_id, bezeichnung, unterbewerb_id) "
                "values (1, :M, :N, 1)",
                {{"M", id}, {"N", QString::fromLatin1(name)}});
    }
    void TearDown() override {
        for (auto& s : stations)
            if (s && s->state() != QProcess::NotRunning) {
                s->kill();
                s->waitForFinished();
            }
        FestivalDb::TearDown();
    }
    QString warte(const QString& name) { return testsupport::waitForStationSign(work, name, stations); }
    void zeichen(const QString& name, const QString& text = {}) { testsupport::giveStationSign(work, name, text.toUtf8()); }
    QList<int> gespeichert(const char* sql) {
        data::Query q(conn(), QString::fromLatin1(sql));
        q.exec();
        QList<int> out;
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    QDir work;
    std::unique_ptr<QProcess> stations[2];
};

} // namespace

// Each round both stations start at one sign, round after round on the
// same two processes: he ends with one entry (one team), the station whose
// choice was stored tells nothing, and the other tells in German that he
// was entered (assigned) meanwhile, and where, or its check found him
// entered already; with one choice both may tell nothing.
TEST_F(FestZweiProgramme, OneParticipantEnteredAtOnceByTwoStationsIsStoredOnce) {
    const struct {
        const char* what; // the station's task
        int wahl[2];      // class or team of each station
        const char* stored;
        const char* name[3]; // the class or team, by number
    } cases[] = {
        {"eintragen",
         {1, 1},
         "select festklassen_id from festteilnehmerklassen where teilnehmer_id = 1",
         {"", "Männer", "Damen"}},
        {"eintragen",
         {1, 2},
         "select festklassen_id from festteilnehmerklassen where teilnehmer_id = 1",
         {"", "Männer", "Damen"}},
        {"zuordnen",
         {1, 1},
         "select mannschaft_id from festmannschaftteilnehmer where teilnehmer_id = 1",
         {"", "Tell A", "Tell B"}},
        {"zuordnen",
         {1, 2},
         "select mannschaft_id from festmannschaftteilnehmer where teilnehmer_id = 1",
         {"", "Tell A", "Tell B"}},
    };
    const int trials = 3;
    const int rounds = int(std::size(cases)) * trials;
    const testsupport::TestServer server = testsupport::testServer();
    const QString names[2] = {"PC-1", "PC-2"};
    for (int i = 0; i < 2; ++i) {
        stations[i] = std::make_unique<QProcess>();
        stations[i]->start(ZELVO_TEST_FEST, {server.host, server.params(QFileInfo(aufServer).fileName()).file,
                                             work.path(), names[i], QString::number(rounds)});
    }
    const QString hans = QString::fromUtf8("Werner Hans (Schützen Nr. 1)");
    for (int r = 1; r <= rounds && !HasFailure(); ++r) {
        const auto& c = cases[(r - 1) / trials];
        SCOPED_TRACE(
            QString("round %1: %2 %3 and %4").arg(r).arg(c.what).arg(c.wahl[0]).arg(c.wahl[1]).toStdString());
        conn().execute("delete from festmannschaftteilnehmer");
        conn().execute("delete from festteilnehmerklassen");
        if (QString(c.what) == "zuordnen") eintrag(1, 1, 1, 1);
        QString plan;
        for (int i = 0; i < 2; ++i)
            plan += QString("%1 %2 1 %3\n").arg(names[i], c.what).arg(c.wahl[i]);
        zeichen(QString("auf-%1").arg(r), plan);
        for (const QString& n : names)
            warte(QString("%1.bereit-%2").arg(n).arg(r));
        if (HasFailure()) break;
        zeichen(QString("los-%1").arg(r));
        QString told[2];
        for (int i = 0; i < 2; ++i)
            told[i] = warte(QString("%1.fertig-%2").arg(names[i]).arg(r));
        if (HasFailure()) break;

        const QList<int> stored = gespeichert(c.stored);
        ASSERT_EQ(stored.size(), 1) << "stored once";
        EXPECT_TRUE(stored[0] == c.wahl[0] || stored[0] == c.wahl[1]);
        EXPECT_TRUE(told[0].isEmpty() || told[1].isEmpty()) << "one of them stored it";
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(names[i].toStdString() + " told: " + told[i].toStdString());
            if (told[i] == "(schon dabei)") {
                EXPECT_EQ(QString(c.what), "eintragen");
                continue;
            }
            if (c.wahl[i] == stored[0]) {
                EXPECT_TRUE(told[i].isEmpty());
                continue;
            }
            const QString where = QString(c.what) == "eintragen"
                                      ? QString::fromUtf8("in „Meisterscheibe“, Klasse „%1“, eingetragen")
                                      : QString::fromUtf8("der Mannschaft „%1“ zugeordnet");
            EXPECT_TRUE(told[i].startsWith(hans +
                                           QString::fromUtf8(" wurde inzwischen an einer anderen Station ") +
                                           where.arg(QString::fromUtf8(c.name[stored[0]]))));
        }
    }
    if (HasFailure()) return; // TearDown ends the stations
    for (auto& s : stations) {
        EXPECT_TRUE(s->waitForFinished(testsupport::kHangLimitMs));
        EXPECT_EQ(s->exitCode(), 0) << s->readAllStandardError().toStdString();
    }
}
