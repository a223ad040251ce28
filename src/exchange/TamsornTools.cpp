/*
 * Checks a server for a newer program version and installs it. The work falls into two runs that
 * meet in the per-user download folder: CheckForUpdate compares version numbers, fetches the
 * updater, its settings and the file list and starts the updater; RunTamsorn reads that list and
 * carries out the update. RunTamsorn downloads into a staging folder, checks the files against the
 * manifest, and then backs up and replaces the installation. ReadIni has to run before the names
 * it fills are used. Most failures travel as UpdateError and end as a status line and a false
 * result.
 */
#include "exchange/TamsornTools.h"

#include "exchange/UpdateReplace.h"
#include "platform/Folders.h"
#include "platform/Messages.h"
#include "platform/Processes.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTextStream>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace exchange {
namespace {

// Yields 0 for a file that cannot be opened, is empty or does not start with a whole number, so a
// missing version file counts as version 0. A first line " 412 " gives 412, while "4.1" gives 0.
int firstLineNumber(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return 0;
    bool ok = false;
    const int v = QString::fromUtf8(f.readLine()).trimmed().toInt(&ok);
    return ok ? v : 0;
}

} // namespace

TTamsorn::TTamsorn() : server(UpdateServer::fromInstallation()), programFolder(platform::programDir()) {}
TTamsorn::~TTamsorn() = default;

// Sends a line to whichever of the three outputs is set: RunTamsorn sets the list and the log,
// CheckForUpdate the status bar. Handling events here keeps the window painted, but it also means
// that other event handlers can run between two steps of an update.
void TTamsorn::WriteStatus(const QString& text, int severity) {
    if (ListboxSTATUS) {
        ListboxSTATUS->addItem(text);
        ListboxSTATUS->scrollToBottom();
        QCoreApplication::processEvents();
    }
    if (JvLogFile) JvLogFile->add(QStringLiteral("Tamsorn"), severity, text);
    if (Statusbar) {
        Statusbar->showMessage(text);
        QCoreApplication::processEvents();
    }
}

void TTamsorn::pause(int ms) { pauseWithEvents(ms); }

void TTamsorn::step(QProgressBar* progress) {
    if (progress) progress->setValue(progress->value() + 1);
}

// Needs an address for the host first, then an answer on the FTP port. An exception on the way
// becomes a status line and false, so callers see a failed check just like an unreachable server.
bool TTamsorn::HostExists() {
    try {
        const QString ip = GetIp(server.ftpHost);
        if (ip.isEmpty()) return false;
        return Ping(ip, server.ftpPort, 1000);
    } catch (const std::exception& e) {
        WriteStatus(QStringLiteral("Fehler: ") + QString::fromUtf8(e.what()), Fehler);
        return false;
    }
}

// A missing file or key leaves the member empty instead of failing; callers test for empty names
// where they need them. Calling it again overwrites the values of the earlier call.
void TTamsorn::ReadIni(const QString& folder) {
    QSettings ini(QDir(folder).filePath(QStringLiteral("tamsorn.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Allgemein"));
    ExeFile = ini.value(QStringLiteral("ExeFile")).toString();
    RemotePath = ini.value(QStringLiteral("RemotePath")).toString();
    VersionFile = ini.value(QStringLiteral("VersionFile")).toString();
    FileList = ini.value(QStringLiteral("FileList")).toString();
    DBFile = ini.value(QStringLiteral("DBFile")).toString();
}

int TTamsorn::GetCurrentVersion(const QString& versionFile) const {
    return firstLineNumber(versionFile);
}

// Returns the user's own folder for downloads, making it on first use. For user id 1000 its name
// ends in "zelvo-update-1000". It throws if the folder is not a directory, has another owner or
// grants any right to group or others.
QString TTamsorn::downloadFolder() const {
    const QString folder =
        platform::tempDir() + QStringLiteral("zelvo-update-") + QString::number(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // lstat looks at the entry itself and not at what a link points to. After mkdir it runs a
    // second time, because the checks below need st filled for the new folder.
    if (::lstat(path.constData(), &st) != 0) {
        if (::mkdir(path.constData(), 0700) != 0 || ::lstat(path.constData(), &st) != 0)
            throw UpdateError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
    }
    // Ours only: a folder someone else made (or a link to one) could swap what we start.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0)
        throw UpdateError(QStringLiteral("Der Ordner %1 gehört nicht diesem Benutzer.").arg(folder));
    return withSlash(folder);
}

// Fetches one file and puts it at target. False means that the server did not answer 200 or that
// accept refused the file; a bad name or a local file error throws. Since accept sees the
// temporary file, a refused download leaves an existing target untouched.
bool TTamsorn::DownloadFile(const QString& baseUrl, const QString& fileName, bool forced, FtpClient& ftp,
                            const QString& target, const std::function<bool(const QString&)>& accept) {
    // The name is joined to the folder path and to the URL below, so it is checked before either
    // is built.
    if (!isPlainName(fileName)) throw UpdateError(QStringLiteral("Ungültiger Dateiname: ") + fileName);
    if (!forced && isCurrent(ftp, fileName, target)) return true;
    WriteStatus(QStringLiteral("Übertrage: ") + fileName + QStringLiteral(" nach ") + target);
    const QString temporary = downloadFolder() + fileName + QStringLiteral(".part");
    QFile file(temporary);
    // NewOnly makes open fail if the file exists, so a part left by an earlier run has to be
    // removed first.
    QFile::remove(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw UpdateError(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(temporary));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // A download that did not reach its target leaves nothing behind.
    struct Cleanup {
        QFile& f;
        // After the rename the QFile object names the target, so without this flag the destructor
        // would delete the file just placed. It is set straight after the rename, so an exception
        // while the date is fetched does not cost the file either.
        bool placed = false;
        ~Cleanup() {
            if (!placed && f.exists()) f.remove();
        }
    } cleanup{file};
    WriteStatus(QStringLiteral("Lese Header ..."));
    QString base = baseUrl;
    // Removes trailing slashes, however many: "updates//" becomes "updates".
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // A copy, so that the changed base applies to this download and leaves the server member as it
    // was.
    UpdateServer urls = server;
    urls.httpBase = base;
    const QString url = urls.url(fileName);
    const int status = httpHead(url);
    WriteStatus(QStringLiteral("HTTP ") + QString::number(status));
    if (status != 200) return false;
    WriteStatus(QStringLiteral("Download ..."));
    httpGet(url, file);
    // Closing writes out what is still buffered; accept opens the file by name and would otherwise
    // see it cut short.
    file.close();
    if (accept && !accept(temporary)) return false;
    WriteStatus(QStringLiteral("Verschiebe Datei ..."));
    // QFile::rename does not overwrite, so an existing target has to go before the new file can
    // take its name.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        throw UpdateError(QStringLiteral("Die Datei %1 kann nicht ersetzt werden.").arg(target));
    if (!file.rename(target))
        throw UpdateError(QStringLiteral("Die Datei %1 kann nicht angelegt werden.").arg(target));
    cleanup.placed = true;
    WriteStatus(QStringLiteral("Setze Dateidatum ..."));
    // The file gets the server's date, which isCurrent compares later. Without a valid date it
    // keeps the time of the download.
    const QDateTime date = ftp.FileDate(fileName);
    if (date.isValid()) {
        QFile t(target);
        if (t.open(QIODevice::ReadWrite)) t.setFileTime(date, QFileDevice::FileModificationTime);
    }
    return true;
}

// Drops any folder part of versionFile, so "a/version.txt" is fetched and stored as "version.txt".
// Text without a number counts as 0, which CheckForUpdate does not take for newer than an
// installed version of 0 or above.
int TTamsorn::GetRemoteVersion(const QString& versionFile, FtpClient& ftp) {
    const QString target = downloadFolder() + QFileInfo(versionFile).fileName();
    DownloadFile(server.httpBase, QFileInfo(versionFile).fileName(), true, ftp, target);
    return firstLineNumber(target);
}

// Fetches the list of the update's files together with its signature and returns the result of
// verifyManifest. Without a public key it throws before anything is downloaded. Both files are
// fetched afresh, whatever an earlier run left in the folder.
Manifest TTamsorn::fetchManifest(FtpClient& ftp) {
    if (server.publicKey.isEmpty())
        throw UpdateError(QStringLiteral("Kein Schlüssel zur Prüfung des Updates eingetragen!"));
    const QString dir = downloadFolder();
    for (const char* name : {kManifestFile, kSignatureFile})
        if (!DownloadFile(server.httpBase, QString::fromLatin1(name), true, ftp,
                          dir + QString::fromLatin1(name)))
            throw UpdateError(
                QStringLiteral("Die Datei %1 fehlt auf dem Server.").arg(QString::fromLatin1(name)));
    QFile m(dir + QString::fromLatin1(kManifestFile)), s(dir + QString::fromLatin1(kSignatureFile));
    // Opened without the Text flag, so the bytes reach the signature check unchanged by line-end
    // conversion.
    if (!m.open(QIODevice::ReadOnly) || !s.open(QIODevice::ReadOnly))
        throw UpdateError(QStringLiteral("Die Liste des Updates kann nicht gelesen werden."));
    return verifyManifest(m.readAll(), s.readAll(), server.publicKey);
}

// Returns true if the updater was started. No host, no connection, missing settings, no newer
// version and a declined question give false, as does an error.
bool TTamsorn::CheckForUpdate(QWidget* window, QStatusBar* statusBar) {
    Q_UNUSED(window);
    Statusbar = statusBar;
    bool result = false;
    if (!server.hasHost()) return false;
    if (!GetInternetGetConnectedState() || !HostExists()) return false;
    ReadIni(programFolder);
    if (RemotePath.isEmpty() || VersionFile.isEmpty() || FileList.isEmpty()) return false;
    // The installed version lies in the program folder, whatever the working folder.
    const int local = GetCurrentVersion(QDir(programFolder).filePath(VersionFile));
    try {
        FtpClient ftp(server);
        ftp.Connect();
        ftp.ChangeDir(RemotePath);
        const int remote = GetRemoteVersion(VersionFile, ftp);
        // The question comes up only for a higher number: local 7 and remote 8 ask, 7 and 7 do
        // not.
        if (local < remote && platform::askYesNo(QStringLiteral(
                                  "Es ist eine neue Programmversion verfügbar.\r\rMöchten sie diese "
                                  "herunterladen und installieren?"))) {
            if (server.publicKey.isEmpty()) {
                WriteStatus(QStringLiteral("Fehler: Kein Schlüssel zur Prüfung des Updates eingetragen!"),
                            Fehler);
                return false;
            }
            WriteStatus(QStringLiteral("Lese Konfiguration ..."));
            const Manifest manifest = fetchManifest(ftp);
            // The version file was fetched without a check against the manifest, so its number has
            // to agree with the one in the manifest: 12 in the file and 11 in the manifest end the
            // update here.
            if (manifest.version != remote)
                throw UpdateError(QStringLiteral("Die Liste des Updates nennt eine andere Version."));
            const QString dir = downloadFolder();
            const QString updater = platform::executableName(QStringLiteral("Tamsorn.exe"));
            // All three land side by side in the download folder. The file list is needed there
            // later: RunTamsorn reads it from that folder and does not download it.
            for (const QString& name : {updater, QStringLiteral("tamsorn.ini"), FileList}) {
                if (!manifest.names(name))
                    throw UpdateError(QStringLiteral("Die Liste des Updates nennt %1 nicht.").arg(name));
                const auto matches = [&](const QString& file) { return manifest.matches(name, file); };
                if (!DownloadFile(server.httpBase, name, true, ftp, dir + name, matches))
                    throw UpdateError(QStringLiteral("Die Datei %1 ist nicht die geprüfte.").arg(name));
            }
            const QString program = dir + updater;
            // Checks the updater again at the path it is started from, just before it is made
            // executable.
            if (!QFileInfo::exists(program) || !manifest.matches(updater, program)) return false;
            // DownloadFile creates its files readable and writable for the owner, without the
            // right to execute, so the updater could not be started as it is.
            QFile::setPermissions(program,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            result = platform::startProgram(program, {programFolder});
        }
        ftp.Disconnect();
    } catch (const UpdateError& e) {
        WriteStatus(QStringLiteral("Fehler: ") + e.message(), Fehler);
        return false;
    }
    return result;
}

// Returns the names in the reverse of the server's order. The test ignores case and accepts ".sql"
// anywhere in the name.
QStringList TTamsorn::GetSQLFiles(FtpClient& ftp) {
    QStringList out;
    const QStringList names = ftp.List();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (it->toUpper().contains(QLatin1String(".SQL"))) out << *it;
    return out;
}

// Same order and test as GetSQLFiles, with a separate request for the list.
QStringList TTamsorn::GetCSVFiles(FtpClient& ftp) {
    QStringList out;
    const QStringList names = ftp.List();
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        if (it->toUpper().contains(QLatin1String(".CSV"))) out << *it;
    return out;
}

// Returns a new, empty folder for one run. An old folder is deleted with its content, while a link
// or a plain file of that name is unlinked, so nothing behind a link is touched. mkdir then fails
// if something has taken the name again.
QString TTamsorn::stagingFolder() const {
    const QString folder = downloadFolder() + QStringLiteral("paket");
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    // Left by an earlier run: nothing of it may be taken for this one.
    if (::lstat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode) ? !QDir(folder).removeRecursively() : ::unlink(path.constData()) != 0)
            throw UpdateError(QStringLiteral("Der Ordner %1 kann nicht geleert werden.").arg(folder));
    }
    if (::mkdir(path.constData(), 0700) != 0)
        throw UpdateError(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(folder));
    return withSlash(folder);
}

// Tells whether target is at least as new as the server's file. Equal dates count as current,
// because DownloadFile gives a file the server's date. A missing target or an unknown server date
// gives false, which leads to a download.
bool TTamsorn::isCurrent(FtpClient& ftp, const QString& fileName, const QString& target) {
    if (!QFileInfo::exists(target)) return false;
    const QDateTime remote = ftp.FileDate(fileName);
    return remote.isValid() && QFileInfo(target).lastModified() >= remote;
}

// Carries out the update in the started updater: wait for the program to end, take the lock,
// finish an interrupted update, stage, back up, replace. It returns true as well if no server can
// be reached, since nothing has failed then.
bool TTamsorn::RunTamsorn(QProgressBar* progress, QListWidget* status, const QString& installationFolder,
                          UpdateLog* log) {
    const QString folder = withSlash(installationFolder);
    ListboxSTATUS = status;
    JvLogFile = log;
    WriteStatus(QStringLiteral("Installiere nach: ") + folder);
    ProgramDataZelvo = sharedDataFolder();
    ReadIni(programFolder);
    // A name ending in ".exe", in upper or lower case, is turned into the platform's form; other
    // names are used as they stand.
    const QString exe = ExeFile.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
                            ? platform::executableName(ExeFile)
                            : ExeFile;
    pause(pauseMs);
    // Waits without a time limit until the program no longer runs from this folder. An empty
    // ExeFile skips the wait.
    while (!exe.isEmpty() && !processesIn(folder, exe).isEmpty())
        pause(pauseMs);
    // The update's lock comes first and is held to the end: a drive without
    // locks, or another run at work, is told before anything is fetched or
    // changed. An update killed half-way is then completed (or undone)
    // before another begins.
    const UpdateLock lock(folder);
    if (!lock.held()) WriteStatus(lock.refusal(), Fehler);
    // The order of the two tests matters: finishUnfinishedUpdate runs only with the lock held.
    if (!lock.held() || !finishUnfinishedUpdate(lock, folder, [this](const QString& text, int severity) {
            WriteStatus(text, severity);
        })) {
        WriteStatus(QStringLiteral("Beim Update ist ein Fehler aufgetreten!"), Fehler);
        platform::showError(QStringLiteral("Beim Update ist ein Fehler aufgetreten!"));
        return false;
    }
    const auto makeFolder = [this](const QString& dir) {
        if (dir.isEmpty() || QFileInfo::exists(dir)) return;
        WriteStatus(QStringLiteral("Erzeuge Verzeichnis: ") + dir);
        QDir().mkpath(dir);
    };
    makeFolder(ProgramDataZelvo);
    if (!server.hasHost() || !GetInternetGetConnectedState() || !HostExists()) return true;

    // Everything is fetched and checked into a folder of its own first; the
    // installation is stopped, backed up and changed only once every file
    // passed, so a refused file, a lost connection or a kill meanwhile leave it
    // as it was.
    const QString backup = folder + BackupFolderName() + QLatin1Char('/');
    QList<FileEntry> entries;
    QList<Staged> staged;
    QString stage;
    bool ok = false;
    // Turns true just before the first change to the installation, so the messages at the end can
    // tell a failed check from a failed replacement.
    bool changing = false;
    try {
        FtpClient ftp(server);
        ftp.Connect();
        ftp.ChangeDir(RemotePath);
        const Manifest manifest = fetchManifest(ftp);
        const QString list = downloadFolder() + FileList;
        // Not downloaded here: the list has to lie in the download folder already, and it has to
        // match the manifest fetched now. A list left from another update fails this test.
        if (!isPlainName(FileList) || !manifest.matches(FileList, list))
            throw UpdateError(QStringLiteral("Die Dateiliste ist nicht die geprüfte."));
        QFile f(list);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            throw UpdateError(QStringLiteral("Die Dateiliste %1 kann nicht gelesen werden.").arg(list));
        QTextStream in(&f);
        // One unreadable or refused entry stops the update before a staging folder exists; blank
        // lines are skipped.
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.isEmpty()) continue;
            const std::optional<FileEntry> e = SplitString(line);
            if (!e) throw UpdateError(QStringLiteral("Ungültiger Eintrag in der Dateiliste: ") + line);
            const QString refusal = entryRefusal(folder, *e);
            if (!refusal.isEmpty()) throw UpdateError(refusal);
            entries << *e;
        }
        if (progress) {
            // Three steps per entry: the download loop here, then the stop loop and the backup
            // loop in installPackage. The extra 200 leaves room for one step per SQL script and
            // the last three of installPackage, so 10 entries give a maximum of 230.
            progress->setMaximum(3 * int(entries.size()) + 200);
            progress->setValue(0);
        }
        stage = stagingFolder();
        // One download into the staging folder, checked against the manifest;
        // a file the installation holds as new as the server's is left alone.
        const auto fetch = [&](const QString& name, bool forced, const QString& part, const QString& target) {
            if (!isPlainName(name)) return false;
            // Compares with the installed file. DownloadFile is therefore called with forced set,
            // as its own test would look at the staging path.
            if (!forced && isCurrent(ftp, name, target)) return true;
            const QString into = stage + part + QLatin1Char('/');
            QDir().mkpath(into);
            if (!DownloadFile(server.httpBase, name, true, ftp, into + name,
                              [&](const QString& file) { return manifest.matches(name, file); }))
                return false;
            // Recorded after the check has passed. Files skipped as current are not in the list,
            // so placeStaged does not touch them.
            staged.append({name, into + name, target});
            return true;
        };
        ok = [&] {
            // Program files, then scripts, CSV files and the version file.
            for (const FileEntry& e : entries) {
                step(progress);
                // The subfolder is kept in staging, so two entries with the same name in different
                // subfolders do not overwrite each other.
                const QString part = e.subfolder.isEmpty() ? QStringLiteral("programm")
                                                           : QStringLiteral("programm/") + e.subfolder;
                if (!fetch(e.name, false, part, e.target(folder))) return false;
            }
            SQLFiles = GetSQLFiles(ftp);
            for (const QString& name : SQLFiles) {
                step(progress);
                WriteStatus(QStringLiteral("Lese Datei ..."));
                if (!fetch(name, false, QStringLiteral("sql"), folder + QStringLiteral("Sql/") + name))
                    return false;
                WriteStatus(name + QStringLiteral(" -> ok"));
            }
            CSVFiles = GetCSVFiles(ftp);
            if (!CSVFiles.isEmpty()) {
                WriteStatus(QStringLiteral("CSV-Dateien zu übertragen:"));
                for (const QString& name : CSVFiles)
                    WriteStatus(name);
                WriteStatus(QString());
                WriteStatus(QStringLiteral("Lade CSV-Dateien ..."));
                for (const QString& name : CSVFiles) {
                    // CSV files are forced, so they are fetched even if the copy in the shared
                    // data folder is newer. They are the one group whose target is built from
                    // ProgramDataZelvo and not from the installation folder.
                    if (!fetch(name, true, QStringLiteral("csv"), ProgramDataZelvo + QLatin1Char('/') + name))
                        return false;
                    WriteStatus(name + QStringLiteral(" -> ok"));
                }
            }
            WriteStatus(QStringLiteral("Lade Versionsdatei ..."));
            // Fetched after the other groups, so the version file stands last in staged.
            return fetch(VersionFile, true, QStringLiteral("version"), folder + VersionFile);
        }();
        ftp.Disconnect();
        if (ok) {
            WriteStatus(QStringLiteral("Alle Dateien des Updates sind geprüft."));
            // The folders written to must be the installation's own, not links out of it.
            for (const QString& dir : {folder + QStringLiteral("Sql"), backup}) {
                // Both folders are checked before either is made, so a refusal here still leaves
                // the installation unchanged.
                const QString refusal = folderRefusal(dir, folder);
                if (!refusal.isEmpty()) throw UpdateError(refusal);
            }
            changing = true;
            makeFolder(folder + QStringLiteral("Sql"));
            makeFolder(backup);
            // The replacement starts only if installPackage returned true, so a failed backup of
            // an entry stops it.
            ok = installPackage(progress, folder, backup, entries) && placeStaged(lock, folder, staged);
        } else {
            WriteStatus(QStringLiteral("Fehler: Eine Datei des Updates fehlt oder hat die Prüfung nicht "
                                       "bestanden; die Installation wurde nicht verändert."),
                        Fehler);
        }
    } catch (const UpdateError& e) {
        WriteStatus(QStringLiteral("Fehler: ") + e.message(), Fehler);
        ok = false;
    }
    // Reached after success and after an UpdateError alike. stage is still empty if the run ended
    // before the folder was made.
    if (!stage.isEmpty()) QDir(stage).removeRecursively();
    if (progress) progress->setValue(0);
    if (ok) {
        CleanupBackups(folder, [this](const QString& line) { WriteStatus(line); });
        WriteStatus(QString());
        WriteStatus(QStringLiteral("Das Update wurde erfolgreich installiert ..."));
        WriteStatus(QString());
        return true;
    }
    if (changing) {
        // The replacement has put the old files back itself (renamed, never copied over a live file),
        // and nothing of the update touches the database.
        WriteStatus(QString());
        WriteStatus(QStringLiteral("Fehler beim Update: Restore der Daten ..."));
        WriteStatus(QStringLiteral("Die bisherigen Dateien sind wieder eingesetzt."));
    }
    WriteStatus(QString());
    WriteStatus(QStringLiteral("Beim Update ist ein Fehler aufgetreten!"));
    WriteStatus(QString());
    platform::showError(QStringLiteral("Beim Update ist ein Fehler aufgetreten!"));
    return false;
}

// Turns the staged files into pairs of source and target and hands them to replaceFiles in one
// call, in the order they were fetched. The caller's lock is passed on, so it has to be held until
// this returns.
bool TTamsorn::placeStaged(const UpdateLock& lock, const QString& folder, const QList<Staged>& staged) {
    QList<Replacement> files;
    for (const Staged& s : staged) {
        WriteStatus(QStringLiteral("Lade: ") + s.name + QStringLiteral(" nach ") + s.target);
        files.append({s.file, s.target});
    }
    const StatusLine status = [this](const QString& text, int severity) { WriteStatus(text, severity); };
    return replaceFiles(lock, folder, files, status, replaceHook);
}

// Prepares the installation for the replacement: it stops running program files and copies the
// present files to backup, but puts no new file in place. It returns false as soon as one entry
// cannot be backed up.
bool TTamsorn::installPackage(QProgressBar* progress, const QString& folder, const QString& backup,
                              const QList<FileEntry>& entries) {
    // Running copies of program files of this installation end first.
    for (const FileEntry& e : entries) {
        step(progress);
        // Also skips entries that are not installed yet, as a missing file is not executable.
        if (!QFileInfo(e.target(folder)).isExecutable()) continue;
        // Looks in the entry's own folder, so a program of the same name started from elsewhere
        // goes on running.
        const QList<qint64> running = processesIn(QFileInfo(e.target(folder)).absolutePath(), e.name);
        if (running.isEmpty()) continue;
        WriteStatus(QStringLiteral("Beende: ") + e.name);
        // SIGTERM asks the process to end and lets it shut down by itself; the loop goes on
        // without waiting for that.
        for (qint64 pid : running)
            ::kill(pid_t(pid), SIGTERM);
    }
    const StatusLine status = [this](const QString& text, int severity) { WriteStatus(text, severity); };
    for (const FileEntry& e : entries) {
        step(progress);
        if (!backupEntry(folder, backup, e, status)) return false;
    }
    const QStringList extra = {VersionFile, FileList};
    for (const QString& name : extra) {
        // Counted before the name is tested, so the bar moves by the same amount when a name is
        // empty or refused.
        step(progress);
        if (!isPlainName(name)) continue;
        WriteStatus(QStringLiteral("Kopiere: ") + name + QStringLiteral(" nach ") + backup + name);
        if (QFileInfo::exists(folder + name)) copyOver(folder + name, backup + name);
    }
    step(progress);
    // The database file lies under "Daten/" but is copied to the top of the backup folder, next to
    // the version file and the file list.
    if (isPlainName(DBFile)) {
        WriteStatus(QStringLiteral("Kopiere: ") + DBFile + QStringLiteral(" nach ") + backup + DBFile);
        if (QFileInfo::exists(folder + QStringLiteral("Daten/") + DBFile))
            copyOver(folder + QStringLiteral("Daten/") + DBFile, backup + DBFile);
    }
    // The program file is not deleted first: it is replaced with the other files, by a rename.
    QFile::remove(folder + platform::executableName(QStringLiteral("tamsorn.exe")));
    return true;
}

} // namespace exchange
