// A result and the shot log of the read-out it holds are stored together:
// a workstation killed (kill -9) after it wrote both, before it went on,
// leaves both or neither, on every way that stores a result and logs its
// shots. The workstation is a program of its own (zelvo-test-ergebnis) on
// a local database file; it stops once it wrote both tables.
#include "TestSupport.h"

#include "data/Connection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/types.h>

namespace {

struct Weg {
    const char* name;
    // Counts the result rows that hold the read-out (0 before the save).
    const char* ergebnis;
    int ergebnisse; // that count when the save is stored
    int logs;       // SCHUSS_LOG rows when the save is stored
};

} // namespace

TEST(ErgebnisMitSchusslog, AKillAfterBothWritesLeavesBothOrNeither) {
    const Weg wege[] = {
        {"meister", "select count(*) from durchgang where bewerb_id = 1 and teilnehmer_id = 2 and r1 > 0", 1,
         1},
        {"meister-drucken",
         "select count(*) from durchgang where bewerb_id = 1 and teilnehmer_id = 2 and r1 > 0", 1, 1},
        {"runde",
         "select count(*) from durchgang2 where bewerb_id = 1 and unterbewerb_id = 2 and teilnehmer_id = 2 "
         "and r1 > 0",
         1, 1},
        {"finale", "select count(*) from finale where bewerb_id = 1 and r3 > 0", 6, 6},
        {"finale2013", "select count(*) from finale2013 where bewerb_id = 1 and v_r1 > 0", 8, 40},
        {"fest", "select count(*) from festserien where bewerb_id = 1", 3, 1},
    };
    for (const Weg& w : wege) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("zelvo.fdb");
        ASSERT_TRUE(QFile::copy(ZELVO_TEMPLATE_DB, file));
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QString mark = dir.filePath("angehalten");

        QProcess station;
        station.start(ZELVO_TEST_ERGEBNIS, {file, dir.path(), QString::fromLatin1(w.name)});
        ASSERT_TRUE(station.waitForStarted());
        QDeadlineTimer limit(testsupport::kHangLimitMs);
        while (!QFile::exists(mark) && station.state() != QProcess::NotRunning && !limit.hasExpired())
            QThread::msleep(5);
        const bool halted = QFile::exists(mark);
        ::kill(pid_t(station.processId()), SIGKILL);
        station.waitForFinished(testsupport::kHangLimitMs);
        ASSERT_TRUE(halted) << "the station did not write both tables: "
                            << station.readAllStandardError().toStdString();

        data::ConnectionParams p;
        p.file = file;
        data::Connection c(p);
        c.open();
        const int ergebnisse = c.selectValue(QString::fromLatin1(w.ergebnis)).toInt();
        const int logs = c.selectValue("select count(*) from schuss_log").toInt();
        const bool keins = ergebnisse == 0 && logs == 0;
        const bool beide = ergebnisse == w.ergebnisse && logs == w.logs;
        QFile halt(mark);
        halt.open(QIODevice::ReadOnly);
        EXPECT_TRUE(keins || beide) << ergebnisse << " result rows and " << logs
                                    << " shot-log rows; killed after "
                                    << halt.readAll().left(60).toStdString();
    }
}
