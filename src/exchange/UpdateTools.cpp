/*
 * Turns file-list lines into entries, judges the paths they lead to, and saves, deletes and
 * restores the files behind them. isPlainName looks at the text alone and kindRefusal asks the
 * file system; entryRefusal combines both, while folderRefusal adds a comparison of real paths.
 * backupEntry and restoreEntry are a pair: the restore takes a file absent from the backup folder
 * as absent before the update, so it must follow a backup of the same entry into the same folder.
 * UpdateLog keeps just a path and opens the file anew for each operation.
 */
#include "exchange/UpdateTools.h"

#include "platform/Folders.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>

namespace exchange {

// Judges the text without touching the disk. A NUL is refused because a C call such as lstat stops
// reading there and would judge another name than the one given.
bool isPlainName(const QString& name) {
    // A leading ":" makes a Qt resource path of whatever the name is joined to.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.startsWith(QLatin1Char(':')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

namespace {

// What is wrong with an existing path on the way of a change ("ist eine
// Verknüpfung", ...); empty when it is missing or of the expected kind.
// lstat: a link is judged as the link, never by what it points to.
QString kindRefusal(const QString& path, bool folderExpected) {
    struct stat st {};
    // A failed lstat counts as missing, so a target that an update is about to create passes.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return QStringLiteral("ist eine Verknüpfung");
    // Reads as folderExpected ? !DIR : (!REG && !DIR). A folder therefore passes where a file is
    // expected, while a pipe, socket or device does not.
    if (folderExpected ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return folderExpected ? QStringLiteral("ist kein Verzeichnis")
                              : QStringLiteral("ist keine gewöhnliche Datei");
    return {};
}

} // namespace

QString folderRefusal(const QString& folder, const QString& root) {
    const QString path = QDir::cleanPath(folder); // "link/" would be followed
    const QString why = kindRefusal(path, true);
    if (!why.isEmpty())
        return QStringLiteral("Das Verzeichnis %1 %2; das Update verändert nichts.").arg(path, why);
    const QFileInfo info(path);
    // canonicalFilePath is empty for a missing path, so the parent is resolved and the last name
    // appended: a missing /opt/app/new becomes the real path of /opt/app plus "/new". If the
    // parent is missing too, only "/new" is left, which lies outside an ordinary root.
    const QString real = info.exists() ? info.canonicalFilePath()
                                       : QFileInfo(info.absolutePath()).canonicalFilePath() +
                                             QLatin1Char('/') + info.fileName();
    const QString base = QFileInfo(root).canonicalFilePath();
    // The slash after the base keeps /opt/app2 from passing as a folder below /opt/app. A root
    // that does not exist has an empty base and refuses every folder.
    if (base.isEmpty() || !real.startsWith(QLatin1Char('/')) ||
        (real != base && !real.startsWith(withSlash(base))))
        return QStringLiteral("Das Verzeichnis %1 liegt außerhalb von %2; das Update verändert nichts.")
            .arg(path, QDir::cleanPath(root));
    return {};
}

QString entryRefusal(const QString& folder, const FileEntry& e) {
    const auto check = [&](const QString& path, bool folderExpected) -> QString {
        const QString why = kindRefusal(path, folderExpected);
        if (why.isEmpty()) return {};
        return QStringLiteral("Ungültiger Eintrag in der Dateiliste: %1 (%2 %3)")
            .arg(e.subfolder.isEmpty() ? e.name : e.name + QLatin1Char(':') + e.subfolder, path, why);
    };
    // The names must pass first, because the paths checked below are joined from them.
    if (!isPlainName(e.name) || (!e.subfolder.isEmpty() && !isPlainName(e.subfolder)))
        return QStringLiteral("Ungültiger Eintrag in der Dateiliste: ") + e.name;
    // For "a.so:plugins" three paths are checked: a.so, plugins and plugins/a.so. The first counts
    // although the target lies in the subfolder, because backupEntry also copies the file of that
    // name from the main folder.
    const QString base = withSlash(folder);
    QString why = check(base + e.name, false);
    if (why.isEmpty() && !e.subfolder.isEmpty()) why = check(base + e.subfolder, true);
    if (why.isEmpty() && !e.subfolder.isEmpty()) why = check(e.target(base), false);
    return why;
}

// "a.so:plugins" gives the name "a.so" and the subfolder "plugins"; "a.so:" gives an empty
// subfolder, the same as no colon. A blank line or one starting with ":" has an empty name and is
// refused. Spaces are trimmed at the ends of the line, not around the colon.
std::optional<FileEntry> SplitString(const QString& line) {
    const QString trimmed = line.trimmed();
    const int colon = trimmed.indexOf(QLatin1Char(':'));
    FileEntry e;
    e.name = colon < 0 ? trimmed : trimmed.left(colon);
    e.subfolder = colon < 0 ? QString() : trimmed.mid(colon + 1);
    if (!isPlainName(e.name)) return std::nullopt;
    if (!e.subfolder.isEmpty() && !isPlainName(e.subfolder)) return std::nullopt;
    return e;
}

QString FileEntry::relativePath() const {
    return subfolder.isEmpty() ? name : subfolder + QLatin1Char('/') + name;
}

// QDir::filePath returns an absolute path unchanged and ignores the folder, so the entry's names
// must have passed isPlainName.
QString FileEntry::target(const QString& installationFolder) const {
    return QDir(installationFolder).filePath(relativePath());
}

// Fixed-width fields from year down to second make the text order of the names their time order;
// CleanupBackups sorts by that.
QString BackupFolderName(const QDateTime& when) {
    return QStringLiteral("Backup_") + when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

// Only the number of digits is checked, not whether they form a real date.
bool isBackupFolderName(const QString& name) {
    static const QRegularExpression form(QStringLiteral("^Backup_\\d{8}_\\d{6}$"));
    return form.match(name).hasMatch();
}

void CleanupBackups(const QString& folder, const std::function<void(const QString&)>& addLine) {
    addLine(QStringLiteral("Bereinige Backups ..."));
    addLine(QString());
    struct Backup {
        QString key; // the time of the folder's name, then the name
        QString name;
    };
    QList<Backup> found;
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("Backup_*")}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : entries) {
        // Only our own folders: a link or a differently named entry is never followed or deleted.
        if (info.isSymLink() || !info.isDir() || !isBackupFolderName(info.fileName())) continue;
        // mid(7) below cuts off "Backup_", so the sort key begins with the digits of the date.
        addLine(QStringLiteral("Verarbeite ") + info.filePath() + QStringLiteral("..."));
        // The name holds the creation time; the file system's birth time is often not kept.
        found.append({info.fileName().mid(7) + QLatin1Char(' ') + info.fileName(), info.fileName()});
    }
    addLine(QStringLiteral("Sortiere Liste ..."));
    std::sort(found.begin(), found.end(), [](const Backup& a, const Backup& b) { return a.key < b.key; });
    // The list runs from oldest to newest, so stopping two before the end spares the newest two:
    // with five folders, indexes 0 to 2 are deleted; with two or fewer, none.
    for (int i = 0; i + 2 < found.size(); ++i) {
        const QString path = QDir(folder).filePath(found[i].name);
        addLine(QStringLiteral("Lösche: ") + path);
        // Looked at again right before deletion, so an entry that has become a link or vanished
        // since the listing is left alone.
        const QFileInfo info(path);
        if (!info.isSymLink() && info.isDir()) QDir(path).removeRecursively();
    }
}

QString withSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// The empty case is handled first because withSlash turns an empty string into "/", which would
// put the data folder at the root of the file system.
QString sharedDataFolder() {
    const QString common = platform::commonAppDataDir();
    return common.isEmpty() ? QString() : withSlash(common) + QStringLiteral("Zelvo");
}

// QFile::copy refuses to overwrite, so the old target is removed first. It is gone even when the
// copy then fails; a caller that needs its content must have saved it before.
bool copyOver(const QString& from, const QString& to, QString* error) {
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        if (error) *error = QStringLiteral("%1 kann nicht ersetzt werden.").arg(to);
        return false;
    }
    QFile source(from);
    if (source.copy(to)) return true;
    if (error) *error = source.errorString();
    return false;
}

QList<qint64> processesIn(const QString& folder, const QString& name) {
    QList<qint64> out;
    // Links in the folder are resolved before the comparison. It is exact, so a program in a
    // subfolder does not count; only the file name ignores case.
    const QString dir = QDir(folder).canonicalPath();
    if (dir.isEmpty()) return out;
    for (const platform::ProcessEntry& p : platform::processList()) {
        const QFileInfo exe(p.executable);
        if (exe.fileName().compare(name, Qt::CaseInsensitive) == 0 && exe.absolutePath() == dir) out << p.pid;
    }
    return out;
}

// Both folder and backup must end in "/", because names are appended directly.
bool backupEntry(const QString& folder, const QString& backup, const FileEntry& e, const StatusLine& status) {
    status(QStringLiteral("Kopiere: ") + e.name + QStringLiteral(" nach ") + backup + e.name, Information);
    if (QFileInfo::exists(folder + e.name)) copyOver(folder + e.name, backup + e.name);
    if (!e.subfolder.isEmpty() && QFileInfo::exists(e.target(folder))) {
        // QFile::copy creates no folders, so the subfolder must exist in the backup first.
        QDir().mkpath(backup + e.subfolder);
        if (!copyOver(e.target(folder), backup + e.relativePath())) {
            status(QStringLiteral("Fehler: %1 kann nicht gesichert werden.").arg(e.target(folder)), Fehler);
            return false;
        }
    }
    return true;
}

void restoreEntry(const QString& folder, const QString& backup, const FileEntry& e, const StatusLine& status) {
    const QString target = e.target(folder);
    const QString dir = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(dir)) {
        status(QStringLiteral("Erzeuge Verzeichnis: ") + dir, Information);
        QDir().mkpath(dir);
    }
    status(QStringLiteral("Kopiere: ") + e.name + QStringLiteral(" nach ") + target, Information);
    // For an entry with a subfolder only the copy under that subfolder counts; a file of the same
    // name directly in the backup came from the main folder and is not put back here.
    const QString saved = backup + e.relativePath();
    if (QFileInfo::exists(saved))
        copyOver(saved, target);
    else if (e.subfolder.isEmpty() && QFileInfo::exists(backup + e.name))
        copyOver(backup + e.name, target);
    else
        QFile::remove(target); // it was not there before the update
}

// Event handlers run inside this call, so the caller's state may have changed when it returns.
// Zero or a negative time returns at once.
void pauseWithEvents(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // Sleeps for the rest of the time, held between 1 and 50 ms: without events, 120 ms pass
        // in naps of about 50, 50 and 20. The lower bound matters when handlers overran the time,
        // since a negative rest would become a huge unsigned sleep.
        QThread::msleep(std::min<qint64>(50, std::max<qint64>(1, ms - t.elapsed())));
    }
}

bool deleteProgramFile(const QString& folder, const QString& name, const StatusLine& status,
                       const std::function<void()>& pause) {
    if (!isPlainName(name)) return false;
    // A file already missing counts as deleted, without a status line or pause.
    bool gone = !QFileInfo::exists(folder + name);
    for (int attempt = 0; attempt <= 50 && !gone; ++attempt) {
        status(QStringLiteral("Lösche ") + name + QStringLiteral(" - Versuch ") + QString::number(attempt),
               Information);
        QFile::remove(folder + name);
        // Success is judged by the file's absence, not by the result of remove, so a file that
        // something else deleted meanwhile also ends the loop.
        gone = !QFileInfo::exists(folder + name);
        QCoreApplication::processEvents();
        pause();
    }
    return gone;
}

UpdateLog::UpdateLog(QString file) : file_(std::move(file)) {}

void UpdateLog::clear() {
    if (file_.isEmpty()) return;
    QFile f(file_);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.close();
}

void UpdateLog::add(const QString& source, int severity, const QString& text) {
    // An empty path switches logging off.
    if (file_.isEmpty()) return;
    QFile f(file_);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) return;
    QString line = text;
    // entries() reads one entry per line, so line breaks in the text become spaces. Tabs may stay
    // in the text, but one in the source would shift the fields.
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Declared after the file, the stream is destroyed first and flushes while the file is still
    // open.
    QTextStream out(&f);
    out << QDateTime::currentDateTime().toString(Qt::ISODate) << '\t' << source << '\t' << severity << '\t'
        << line << '\n';
}

QList<UpdateLog::Entry> UpdateLog::entries() const {
    QList<Entry> out;
    QFile f(file_);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char('\t'));
        // A line with fewer than four fields is skipped. Further tabs belong to the text: five
        // fields ending in "a" and "b" give the text "a", tab, "b".
        if (parts.size() < 4) continue;
        out.append({QDateTime::fromString(parts[0], Qt::ISODate), parts[1], parts[2].toInt(),
                    parts.mid(3).join(QLatin1Char('\t'))});
    }
    return out;
}

} // namespace exchange
