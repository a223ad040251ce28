/*
 * Runs real statements over a database connection while the monitor, profiler and status windows
 * are open, then reads the text of their widgets back. Monitor and profiler have to be built on
 * the connection before the statements run, because the checks rely on both having followed them.
 * The tests expect statement text without its bound values, one log entry per failure, and columns
 * wide enough for their texts.
 */
#include "CoreFixture.h"

#include "core/mainwindow/SqlDiagnose.h"

#include <QPlainTextEdit>
#include <QHeaderView>
#include <QTableWidget>

TEST_F(OpenCoreDb, DiagnosticWindowsFollowTheStatementsWithoutTheirValues) {
    auto monitor = std::make_unique<TfrmSqlMonitor>(conn());
    auto profiler = std::make_unique<TfrmSqlProfiler>(conn());
    for (int i = 0; i < 3; ++i)
        conn().selectValue("select count(*) from konfig where wert = :W", {{"W", "geheimer-wert"}});
    EXPECT_THROW(conn().execute("delete from gibt_es_nicht"), data::DbError);

    const QString log = monitor->Log->toPlainText();
    EXPECT_EQ(log.count("select count(*) from konfig where wert = :W"), 3);
    EXPECT_TRUE(log.contains("FEHLER"));
    EXPECT_FALSE(log.contains("geheimer-wert"));

    // Runs with equal text share one row, so three runs must give a single match with 3 in column
    // 1. The ASSERT ends the test here because found[0] below needs a match.
    const auto found = profiler->Table->findItems("select count(*) from konfig where wert = :W", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(profiler->Table->item(found[0]->row(), 1)->text(), "3");
    EXPECT_EQ(profiler->Table->item(found[0]->row(), 4)->text(), "0");

    monitor.reset(); // the profiler still follows
    conn().selectValue("select 1 from rdb$database");
    EXPECT_EQ(profiler->Table->findItems("select 1 from rdb$database", Qt::MatchExactly).size(), 1);
    profiler.reset();
    EXPECT_FALSE(conn().trace()); // nothing measured once both are closed
}

TEST_F(OpenCoreDb, DatabaseStatus) {
    TfrmDatenbankStatus status(conn());
    QHash<QString, QString> shown;
    // Collecting the rows by label makes the checks independent of row order. A missing label
    // yields an empty string and fails its comparison.
    for (int r = 0; r < status.Table->rowCount(); ++r)
        shown.insert(status.Table->item(r, 0)->text(), status.Table->item(r, 1)->text());
    EXPECT_EQ(shown.value("Verbunden"), "Ja");
    EXPECT_EQ(shown.value("Datenbankdatei"), file);
    EXPECT_EQ(shown.value("Seitengröße"), "16384");
    EXPECT_EQ(shown.value("Forced Writes"), "Ja");
    EXPECT_EQ(shown.value("SQL-Dialekt"), "3");
    EXPECT_EQ(shown.value("Zeichensatz"), "UTF8");
}

TEST_F(OpenCoreDb, ARefusedStatementIsShownOnce) {
    TfrmSqlMonitor monitor(conn());
    EXPECT_THROW(conn().execute("delete from gibt_es_nicht"), data::DbError);
    // Counting, unlike a contains check, also fails when one error is logged twice.
    EXPECT_EQ(monitor.Log->toPlainText().count("FEHLER"), 1);
}

TEST_F(OpenCoreDb, DiagnosticColumnsAreAsWideAsTheirTexts) {
    TfrmSqlProfiler profiler(conn());
    TfrmDatenbankStatus status(conn());
    profiler.show();
    status.show();
    QHeaderView* head = profiler.Table->horizontalHeader();
    for (int c = 1; c < profiler.Table->columnCount(); ++c) {
        const QString title = profiler.Table->horizontalHeaderItem(c)->text();
        EXPECT_GE(head->sectionSize(c), head->fontMetrics().horizontalAdvance(title)) << title.toStdString();
    }
    // Cell texts are measured with the table's font, whereas the titles above use the header's.
    const QFontMetrics names(status.Table->font());
    for (int r = 0; r < status.Table->rowCount(); ++r) {
        const QString name = status.Table->item(r, 0)->text();
        EXPECT_GE(status.Table->columnWidth(0), names.horizontalAdvance(name)) << name.toStdString();
    }
}
