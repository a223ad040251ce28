#pragma once
// The online update: the check at exit that fetches and starts the outside
// updater, and the routine that installs a package into an installation.
//
// Nothing downloaded is used before the manifest's signature verified with
// the installation's key and the file matched its digest: the updater is
// started only then. The installation routine fetches and checks every
// program file, script, CSV file and the version file into a staging folder
// first; only when all passed does it stop the installation's programs, back
// up and put the files in place. Downloads go to a folder of this user
// only ("zelvo-update-" + user id in the temp folder, refused when it is not
// ours or a link), each into a temporary file renamed when complete. Transfer
// errors become a status line "Fehler: ..." and a false result.
//
// The files are put in place as one set (UpdateReplace.h): the program file
// is never deleted, a kill leaves the old set, the new one, or a mark that
// the next start or update completes. The installation's folders written to
// (Sql, the backup, the file list's subfolders) must not be links.
#include "core/mainwindow/Tamsorn.h"
#include "exchange/UpdateReplace.h"
#include "exchange/UpdateTools.h"
#include "exchange/UpdateTransfer.h"
#include "exchange/UpdateVerify.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QListWidget;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace exchange {

class TTamsorn : public ::TTamsorn {
public:
    TTamsorn();
    ~TTamsorn() override;

    QString RemotePath, VersionFile, FileList, ExeFile, DBFile;
    QListWidget* ListboxSTATUS = nullptr;
    UpdateLog* JvLogFile = nullptr;
    QStatusBar* Statusbar = nullptr;
    QStringList CSVFiles, SQLFiles;
    QString ProgramDataZelvo;

    // Where the servers are (the installation file's values unless a test sets them).
    UpdateServer server;
    // The installed program's folder (the program folder unless set).
    QString programFolder;
    // The pause of the waits (5 s; tests shorten it).
    int pauseMs = 5000;
    // Called at each step of putting the files in place (the tests stop or kill the run there).
    ReplaceHook replaceHook;

    bool CheckForUpdate(QWidget* window, QStatusBar* statusBar) override;
    bool RunTamsorn(QProgressBar* progress, QListWidget* status, const QString& installationFolder,
                    UpdateLog* log);

    bool GetInternetGetConnectedState() const { return true; }
    bool HostExists();
    void ReadIni(const QString& folder);
    int GetCurrentVersion(const QString& versionFile) const;
    int GetRemoteVersion(const QString& versionFile, FtpClient& ftp);
    // `accept` checks the complete download before it replaces the target; false leaves the target untouched.
    bool DownloadFile(const QString& baseUrl, const QString& fileName, bool forced, FtpClient& ftp,
                      const QString& target, const std::function<bool(const QString&)>& accept = {});
    void WriteStatus(const QString& text, int severity = Information);
    QStringList GetSQLFiles(FtpClient& ftp);
    QStringList GetCSVFiles(FtpClient& ftp);

    // The private download folder; throws UpdateError when it is not safe to use.
    QString downloadFolder() const;

private:
    // A checked download waiting in the staging folder for its target.
    struct Staged {
        QString name, file, target;
    };
    // The folder the update is fetched into, emptied; throws UpdateError.
    QString stagingFolder() const;
    // True when the target is at least as new as the server's file.
    bool isCurrent(FtpClient& ftp, const QString& fileName, const QString& target);
    bool placeStaged(const UpdateLock& lock, const QString& folder, const QList<Staged>& staged);
    // Fetches and checks manifest and signature; throws UpdateError.
    Manifest fetchManifest(FtpClient& ftp);
    bool installPackage(QProgressBar* progress, const QString& folder, const QString& backup,
                        const QList<FileEntry>& entries);
    void pause(int ms);
    void step(QProgressBar* progress);
};

} // namespace exchange
