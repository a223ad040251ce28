/*
 * Collects small helpers for folders, files, processes, dates and text. The folder, computer name
 * and process functions hand their call straight to the platform layer; path completion, deletion
 * by pattern, splitting of delimited text and the date and number helpers do their work here. They
 * share no state, so they can be called in any order.
 */
#include "core/tools/ToolUnit.h"

#include "platform/Folders.h"
#include "platform/Processes.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <stdexcept>

QString GetHomeDir() { return platform::programDir(); }
QString GetTempDir() { return platform::tempDir(); }
QString GetAppDataDir() { return platform::commonAppDataDir(); }

QString CheckPath(const QString& path) {
    // An empty path stays the current folder; a slash alone would make it the root.
    if (path.isEmpty()) return QStringLiteral("./");
    return path.endsWith('/') ? path : path + '/';
}

QString GetPCName() { return platform::computerName(); }

bool DeleteFiles(const QString& filePattern) {
    const QFileInfo info(filePattern);
    QDir dir = info.absoluteDir();
    const QString pattern = info.fileName();
    // A path ending in a slash has no file name, so nothing is deleted.
    if (pattern.isEmpty()) return false;
    if (!pattern.contains('*') && !pattern.contains('?')) {
        // Without wildcards, a folder goes with all its contents.
        if (info.isDir()) return QDir(info.absoluteFilePath()).removeRecursively();
        return QFile::remove(info.absoluteFilePath());
    }
    // A pattern removes files only: a folder that happens to match it (an
    // "alt.csv" beside the exported lists) keeps everything in it.
    const QFileInfoList matches = dir.entryInfoList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
    if (matches.isEmpty()) return false;
    // remove stands left of && below, so the remaining files are still tried after one fails.
    bool ok = true;
    for (const QFileInfo& m : matches)
        ok = QFile::remove(m.absoluteFilePath()) && ok;
    return ok;
}

QDateTime GetFolderAge(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    QDateTime t = info.birthTime();
    // Some file systems record no creation time; the last change is used instead.
    if (!t.isValid()) t = info.lastModified();
    return t.toUTC();
}

void SplitStringToStringlist(QChar delimiter, const QString& input, QStringList* list, bool* unclosed) {
    if (!list) throw std::logic_error("Assertion fehlgeschlagen (ToolUnit.cpp, SplitStringToStringlist)");
    list->clear();
    if (unclosed) *unclosed = false;
    // Empty input gives an empty list, not one empty part.
    if (input.isEmpty()) return;
    // Whole runs are copied at once: lists of many thousand lines go through here.
    const QStringView in(input);
    const qsizetype n = in.size();
    qsizetype i = 0;
    for (;;) {
        QString part;
        // Quotes count only at the start of a part: with ";" as delimiter, "a;b"x;c gives a;bx and
        // c.
        if (i < n && in[i] == u'"' && delimiter != u'"') {
            // Quoted part: "" stands for one quote; text after the closing quote joins the part.
            for (++i;;) {
                const qsizetype quote = in.indexOf(u'"', i);
                if (quote < 0) {
                    part += in.sliced(i);
                    i = n;
                    if (unclosed) *unclosed = true;
                    break;
                }
                part += in.sliced(i, quote - i);
                if (quote + 1 < n && in[quote + 1] == u'"') {
                    part += u'"';
                    i = quote + 2;
                } else {
                    i = quote + 1;
                    break;
                }
            }
        }
        qsizetype end = in.indexOf(delimiter, i);
        if (end < 0) end = n;
        if (part.isEmpty())
            part = in.sliced(i, end - i).toString();
        else
            part += in.sliced(i, end - i);
        list->append(std::move(part));
        // A delimiter at the very end does not stop here: "a;" gives a and one empty part.
        if (end == n) return;
        i = end + 1;
    }
}

int Year(const QDate& date) { return date.year(); }

// Compares calendar years only, in either order: 31 December 2000 and 1 January 2001 give 1.
int GetAlter(const QDate& a, const QDate& b) { return qAbs(a.year() - b.year()); }

// Uses the default locale: with German settings "1.234,5" becomes "1234,5".
QString KillSeparator(const QString& text) {
    QString r = text;
    return r.remove(QLocale().groupSeparator());
}

unsigned char GetWindowsMajorVersion() { return 0; }

bool RunAsAdmin(const QString& programFile, const QString& parameters) {
    return platform::runAs(programFile, parameters);
}

bool processExists(const QString& programFile) { return platform::processExists(programFile); }
int KillTask(const QString& programFile) { return platform::killTask(programFile); }
qint64 GetProcessID(const QString& text) { return platform::processIdContaining(text); }
