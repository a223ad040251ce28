/*
 * Checks the free helpers for paths, dates, number text, delimited lines, files and processes by
 * calling them directly and comparing results. The string and date tests run tables of inputs,
 * while the file and process tests act on real files in a temporary folder and on a real child
 * process. The tests pass nothing to each other, so one that changes process-wide state has to put
 * it back.
 */
#include "TestSupport.h"

#include "core/tools/ToolUnit.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

TEST(ToolUnit, CheckPath) {
    // An empty path must become the current folder; a bare "/" would point at the root.
    EXPECT_EQ(CheckPath(""), "./");
    EXPECT_EQ(CheckPath("/daten"), "/daten/");
    EXPECT_EQ(CheckPath("/daten/"), "/daten/");
}

TEST(ToolUnit, GetAlterIgnoresTheDayAndTheOrder) {
    // Only the year numbers count: 31.12.2000 to 1.1.2024 gives 2024 - 2000 = 24, although just 23
    // full years have passed.
    const struct { QDate a, b; int years; } cases[] = {
        {QDate(2000, 12, 31), QDate(2024, 1, 1), 24},
        {QDate(2024, 1, 1), QDate(2000, 12, 31), 24},
        {QDate(2024, 1, 1), QDate(2024, 12, 31), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(GetAlter(c.a, c.b), c.years) << c.a.toString().toStdString();
    EXPECT_EQ(Year(QDate(1999, 3, 4)), 1999);
}

TEST(ToolUnit, KillSeparatorUsesTheLocale) {
    // Holds the current default locale, which applies to the whole process and is restored at the
    // end for later tests.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(KillSeparator("1.234,5"), "1234,5");
    EXPECT_EQ(KillSeparator("1.234.567"), "1234567");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(KillSeparator("1,234.5"), "1234.5");
    QLocale::setDefault(saved);
}

// A quote is special only at the start of a field: "a"b";c closes after a, then takes b"
// literally, giving ab" and c. A doubled quote inside a quoted field yields one quote and leaves
// the field open.
TEST(ToolUnit, SplitStringToStringlist) {
    // unclosed: a quote that is never closed took the rest of the input.
    const struct { char delim; const char* in; QStringList out; bool unclosed = false; } cases[] = {
        {';', "a;b c;;d", {"a", "b c", "", "d"}},
        {';', "", {}},
        {';', "x", {"x"}},
        {';', "\"a;b\";c", {"a;b", "c"}},
        {';', "\"say \"\"hi\"\"\";2", {"say \"hi\"", "2"}},
        {',', " a , b", {" a ", " b"}},
        {';', "a;", {"a", ""}},
        {';', "\"a\"b\";c", {"ab\"", "c"}},
        {';', "a\"b;\"\"", {"a\"b", ""}},
        {';', "\"open;rest", {"open;rest"}, true},
        {';', "a;\"open", {"a", "open"}, true},
        {';', "\"ends \"\"", {"ends \""}, true},
        {';', "\"\"", {""}},
        {';', "a\"b\";c", {"a\"b\"", "c"}},
        {'"', "a\"b", {"a", "b"}},
    };
    for (const auto& c : cases) {
        QStringList list{"old"};
        // Starts as the opposite of the expected value, so a call that leaves the flag unwritten
        // fails in either case.
        bool unclosed = !c.unclosed;
        SplitStringToStringlist(QChar(c.delim), QString::fromUtf8(c.in), &list, &unclosed);
        EXPECT_EQ(list, c.out) << c.in;
        EXPECT_EQ(unclosed, c.unclosed) << c.in;
        // The flag may be omitted, and the list, still filled from the first call, must be
        // replaced rather than appended to.
        SplitStringToStringlist(QChar(c.delim), QString::fromUtf8(c.in), &list);
        EXPECT_EQ(list, c.out) << c.in;
    }
    EXPECT_THROW(SplitStringToStringlist(';', "a", nullptr), std::logic_error);
}

TEST(ToolUnit, DeleteFilesAndFolderAge) {
    QTemporaryDir dir;
    for (const char* name : {"a.txt", "b.txt", "c.log"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QDateTime age = GetFolderAge(dir.filePath("a.txt"));
    EXPECT_TRUE(age.isValid());
    EXPECT_EQ(age.timeSpec(), Qt::UTC);
    EXPECT_LE(qAbs(age.secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_TRUE(DeleteFiles(dir.filePath("*.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.txt")));
    EXPECT_FALSE(QFile::exists(dir.filePath("b.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("c.log")));
    // With both text files gone nothing matches, which counts as false.
    EXPECT_FALSE(DeleteFiles(dir.filePath("*.txt")));
    // A folder matching the pattern stays with what it holds.
    ASSERT_TRUE(QDir(dir.path()).mkpath("alt.csv"));
    QFile(dir.filePath("alt.csv/x.csv")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("a.csv")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(DeleteFiles(dir.filePath("*.csv")));
    EXPECT_FALSE(QFile::exists(dir.filePath("a.csv")));
    EXPECT_TRUE(QFile::exists(dir.filePath("alt.csv/x.csv")));
    EXPECT_FALSE(GetFolderAge(dir.filePath("missing")).isValid());
    EXPECT_EQ(GetWindowsMajorVersion(), 0);
}

TEST(ToolUnit, ProcessesByProgramFileName) {
    // A helper program under an upper-case file name, as the Windows names come.
    QTemporaryDir dir;
    const QString helper = dir.filePath("MARPELTEST.EXE");
    ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable("sleep"), helper));
    QProcess proc;
    // Sleeps 30 seconds, so the process outlasts the checks yet ends by itself if killing fails.
    proc.start(helper, {"30"});
    ASSERT_TRUE(proc.waitForStarted());
    EXPECT_TRUE(processExists("marpeltest.exe"));
    EXPECT_TRUE(processExists("MarpelTest"));
    EXPECT_EQ(GetProcessID("MARPELTEST"), proc.processId());
    EXPECT_EQ(GetProcessID("marpeltest"), -1); // case-sensitive "contains"
    EXPECT_NE(KillTask("marpeltest.exe"), 0);
    // Collects the ended child; until then it would remain in the process table and could still be
    // found.
    EXPECT_TRUE(proc.waitForFinished(testsupport::kHangLimitMs));
    EXPECT_FALSE(processExists("marpeltest.exe"));
    EXPECT_EQ(KillTask("no-such-program.exe"), 0);
}
