#pragma once
// What the online update and the update installer share: file-list lines,
// backup folders and the update log.
//
// A file-list line names a file of the installation folder, optionally with
// one subfolder below it ("a.so:plugins"). A line whose name or subfolder
// could leave that folder (a separator in the name, "..", an absolute part,
// a subfolder deeper than one level, a leading ":") is refused before anything
// is touched, and so is one whose way into the installation passes a link:
// the list comes from outside and decides what is replaced and deleted.
//
// Backup folders are "Backup_yyyyMMdd_HHmmss" inside the installation (a date
// format with "/" would nest folders); CleanupBackups keeps the two newest
// and deletes only direct subfolders of exactly that form, by their own
// name, never through a link.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace exchange {

struct FileEntry {
    QString name;
    QString subfolder; // empty: the installation folder itself

    // The entry's target below the installation folder.
    QString target(const QString& installationFolder) const;
    // The target's path relative to the installation folder.
    QString relativePath() const;
};

// Splits at the first ":"; nothing when the line is refused (see above).
std::optional<FileEntry> SplitString(const QString& line);

// True when the name is a plain file name: not empty, no separator, not "." or
// "..", not starting with ":" (a resource path once joined to a folder).
bool isPlainName(const QString& name);

// Why the entry must not be installed into `folder` (empty when it may): a
// name SplitString refuses, or a path on its way that exists and is a link,
// a subfolder that is no folder, or a file that is neither a plain file nor a
// folder (a pipe or device would hang or harm the copy). Checked for every
// line before anything of the installation is touched.
QString entryRefusal(const QString& folder, const FileEntry& entry);

// Why a folder that an update deletes in or writes to must not be used (a
// German line naming it; empty when it may): it is a link, no folder, or it
// does not lie in `root` (the installation, or the database's location). A
// missing folder may be used when its parent lies in `root`; it is created
// later. Checked for every such folder before anything is touched.
QString folderRefusal(const QString& folder, const QString& root);

QString BackupFolderName(const QDateTime& when = QDateTime::currentDateTime());
bool isBackupFolderName(const QString& name);

// Keeps the two newest backup folders below `folder`, reporting each step
// through `addLine` ("Bereinige Backups ...", "Verarbeite ...", "Sortiere
// Liste ...", "Lösche: ...").
void CleanupBackups(const QString& folder, const std::function<void(const QString&)>& addLine);

// Severities of the status lines and log entries.
enum Severity { Fehler = 0, Warnung = 1, Information = 2 };

// A status line with its severity.
using StatusLine = std::function<void(const QString& text, int severity)>;

// The folder with one trailing "/".
QString withSlash(QString folder);

// The program's data folder shared by all users (the update's CSV files go
// there); empty when the system names no shared data folder.
QString sharedDataFolder();

// Copies over an existing file; false when it failed (the reason in *error).
bool copyOver(const QString& from, const QString& to, QString* error = nullptr);

// Running processes whose executable lies in the folder and has this file
// name (case ignored): the installation's own program, not a namesake
// elsewhere on the computer.
QList<qint64> processesIn(const QString& folder, const QString& name);

// Saves an entry's files before the update replaces them: the file of that
// name in the installation folder into the backup folder ("Kopiere: " + name
// + " nach " + backup + name; a missing one is skipped), and a target in a
// subfolder also under its relative path, so the restore can put it back.
// False (with a status line) when that target cannot be saved.
bool backupEntry(const QString& folder, const QString& backup, const FileEntry& entry, const StatusLine& status);

// Puts an entry's target back from the backup folder ("Kopiere: " + name +
// " nach " + target); a target that was not there before the update is removed.
void restoreEntry(const QString& folder, const QString& backup, const FileEntry& entry, const StatusLine& status);

// Waits ms milliseconds while pending events run.
void pauseWithEvents(int ms);

// Deletes folder + name in at most 51 attempts ("Lösche " + name + " - Versuch "
// + 0 ... 50), each followed by pause(); true when the file is gone.
bool deleteProgramFile(const QString& folder, const QString& name, const StatusLine& status,
                       const std::function<void()>& pause);

// A log file of entries (time, source, severity, text), each written to the
// file as it comes, so a crash loses none.
class UpdateLog {
public:
    explicit UpdateLog(QString file = {});
    QString file() const { return file_; }
    void setFile(const QString& file) { file_ = file; }
    // Empties the file.
    void clear();
    void add(const QString& source, int severity, const QString& text);

    struct Entry {
        QDateTime time;
        QString source;
        int severity = 2;
        QString text;
    };
    QList<Entry> entries() const;

private:
    QString file_;
};

} // namespace exchange
