/*
 * Installs an update package over an existing installation and takes it back when a step fails.
 * InstallUpdate resets the state of the run and calls install, which finds the folder, waits for
 * the program to end, undoes a killed earlier run, makes a backup, replaces the files and runs the
 * database scripts. Members record how far the run got, and restore goes by them; the same facts
 * are written to a mark file for the next run. Status lines and pauses handle window events, so
 * other code of the window can run between steps.
 */
#include "installer/UpdateInstaller.h"

#include "core/datamodule/BackupState.h"
#include "core/datamodule/db_config.h"
#include "core/tools/ToolUnit.h"
#include "platform/Folders.h"
#include "platform/Installation.h"
#include "platform/Messages.h"
#include "platform/Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace tesquin {
namespace {

using exchange::Fehler;
using exchange::Information;
using exchange::withSlash;

const QString kProgram = QStringLiteral("zelvo");
const QString kFileList = QStringLiteral("files.txt");
const QString kVersionFile = QStringLiteral("version.txt");
const QString kInstallationFile = QStringLiteral("zelvo-installation.ini");
// Written into the installation before its first file is replaced, removed
// when the run has ended or has been undone: found at the start of a run, it
// tells that the last one was killed half-way.
const QString kUnfinishedRun = QStringLiteral("zelvo-update-unvollstaendig.ini");

// Writes an entry in the form SplitString reads back from the mark: name "a.so" with subfolder
// "lib" gives "a.so:lib", without a subfolder just "a.so".
QString entryLine(const exchange::FileEntry& e) {
    return e.subfolder.isEmpty() ? e.name : e.name + QLatin1Char(':') + e.subfolder;
}

// Leaves install from any depth with a text for the user; InstallUpdate catches it, reports it and
// calls restore.
class InstallError : public std::runtime_error {
public:
    explicit InstallError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Canonical paths resolve links and "..", and are empty for a path that does not exist, which
// gives false. The slash after the folder matters: "/opt/zelvo2/x" does not lie in "/opt/zelvo".
bool isInside(const QString& path, const QString& folder) {
    const QString p = QFileInfo(path).canonicalFilePath();
    const QString f = QDir(folder).canonicalPath();
    return !p.isEmpty() && !f.isEmpty() && (p == f || p.startsWith(withSlash(f)));
}

} // namespace

// The log's path is fixed from the current directory at construction, so a later change of
// directory does not move it. The search roots are tried in the order given here.
TUpdateInstaller::TUpdateInstaller()
    : JvLogFile(QDir::current().filePath(QStringLiteral("ZelvoUpdate.Log"))),
      packageFolder(platform::programDir()), searchRoots{QStringLiteral("/opt"), QStringLiteral("/usr/local"),
                                                         QDir::homePath()} {}

TUpdateInstaller::~TUpdateInstaller() {
    IBODatabase.close();
}

// The run blocks the event loop, so events are handled here to let the window repaint. Handlers of
// the window may therefore run inside any status call, and a caller must not assume that nothing
// else happened meanwhile.
void TUpdateInstaller::AddStatus(const QString& text, int severity) {
    if (onStatusLine) onStatusLine(text);
    JvLogFile.add(Caption, severity, text);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void TUpdateInstaller::SetCaption(const QString& caption) {
    Caption = caption;
    if (onCaption) onCaption(caption);
}

void TUpdateInstaller::EnableButtons(bool enabled) {
    if (onEnableButtons) onEnableButtons(enabled);
}

void TUpdateInstaller::pause() {
    exchange::pauseWithEvents(pauseMs);
}

// Reads the file anew at each call: the one named by passwordFile, or the program's own
// installation file while that is empty. A missing entry gives an empty password.
QString TUpdateInstaller::databasePassword() const {
    const QString file = passwordFile.isEmpty() ? platform::installationFile() : passwordFile;
    return QSettings(file, QSettings::IniFormat)
        .value(QString::fromLatin1(platform::installation::DatabasePassword))
        .toString();
}

// A failure is shown and logged but not thrown, and the connection stays closed. The run then goes
// on: FindInstallation searches the disk instead of asking the database, and backupDatabase
// reports that nothing was saved.
void TUpdateInstaller::OpenDatabase() {
    try {
        IBODatabase.close();
        data::ConnectionParams p = IBODatabase.params();
        p.host = DbConfig ? DbConfig->GetServerName() : QString();
        p.file = DbConfig ? DbConfig->GetDatabaseFileName() : TDbConfig::DefaultDatabaseFile();
        p.user = QStringLiteral("sysdba");
        p.password = databasePassword();
        IBODatabase.setParams(p);
        IBODatabase.open();
    } catch (const std::exception&) {
        IBODatabase.close();
        const QString text = QStringLiteral("Fehler beim öffnen der Datenbank!");
        platform::showError(text);
        AddStatus(text, Fehler);
    }
}

// Does not pass a std::exception on, because it also runs in the window's destructor and at the
// end of InstallUpdate, where the buttons still have to be enabled.
void TUpdateInstaller::CloseDatabase() {
    try {
        IBODatabase.close();
    } catch (const std::exception&) {
        const QString text = QStringLiteral("Fehler beim schließen der Datenbank!");
        platform::showError(text);
        AddStatus(text, Fehler);
    }
}

void TUpdateInstaller::useInstallationPassword() {
    // The installation's own file names the database user's password; the
    // connection made before it was known is made again with it.
    const QString file = TargetDir + kInstallationFile;
    if (!QFileInfo(file).isFile()) return;
    // Must be read before passwordFile changes, since databasePassword reads through it. An open
    // connection is kept when both files name the same password, and made again when they differ.
    const QString before = databasePassword();
    passwordFile = file;
    if (!IBODatabase.isOpen() || databasePassword() != before) OpenDatabase();
}

bool TUpdateInstaller::IsInstallation(const QString& folder) {
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) return false;
    const QFileInfo dir(folder);
    // A run killed between deleting the program file and copying the new one
    // leaves the folder without it: its mark still makes it the installation.
    return dir.isDir() && (QFileInfo(QDir(folder).filePath(kProgram)).isFile() ||
                           QFileInfo(QDir(folder).filePath(kUnfinishedRun)).isFile());
}

QString TUpdateInstaller::SharedDataFolder() {
    const QString common = platform::commonAppDataDir();
    return common.isEmpty() ? QString() : withSlash(common) + QStringLiteral("Zelvo");
}

// Asks the database first for the path stored under this PC's name, and accepts it only if it
// still is an installation. Otherwise the search roots are walked and the first suitable folder
// wins; an empty result means none was found.
QString TUpdateInstaller::FindInstallation() {
    if (IBODatabase.isOpen()) {
        try {
            const QVariant v = IBODatabase.selectValue(
                QStringLiteral("select wert from konfig where var = :VAR and pc = :PC"),
                {{"VAR", QStringLiteral("ZELVO_PFAD")}, {"PC", GetPCName()}});
            const QString stored = v.isNull() ? QString() : v.toString().trimmed();
            if (IsInstallation(stored)) return QDir::cleanPath(stored);
        } catch (const data::DbError&) {
            // No stored folder to be read: the search decides.
        }
    }
    for (const QString& root : searchRoots) {
        // Linked folders are not entered, as FollowSymlinks is not set, so a cycle of links cannot
        // trap the walk. Hidden ones are searched too.
        QDirIterator it(root, {kProgram}, QDir::Files | QDir::NoSymLinks | QDir::Hidden,
                        QDirIterator::Subdirectories);
        int seen = 0;
        while (it.hasNext()) {
            const QString hit = it.next();
            if (++seen % 64 == 0) QCoreApplication::processEvents();
            // The package brings a program file of the same name: it is not the installation.
            if (isInside(hit, packageFolder)) continue;
            const QString folder = QFileInfo(hit).absolutePath();
            if (IsInstallation(folder)) return folder;
        }
        QCoreApplication::processEvents();
    }
    return {};
}

// Copies in name order and stops at the first failure, leaving the files copied so far. No
// matching file counts as success.
bool TUpdateInstaller::CopyMatchingFiles(const QString& sourceFolder, const QString& mask,
                                         const QString& targetFolder) {
    const QString source = withSlash(sourceFolder);
    const QString target = withSlash(targetFolder);
    const QStringList names = QDir(source).entryList({mask}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        AddStatus(QStringLiteral("Kopiere ") + source + name + QStringLiteral(" nach ") + target + name);
        QString error;
        // Tested per file, so a missing target folder is an error only when there is something to
        // copy into it.
        if (targetFolder.isEmpty() || !QFileInfo(target).isDir())
            error = QStringLiteral("Das Verzeichnis %1 existiert nicht.").arg(target);
        else if (exchange::copyOver(source + name, target + name, &error))
            continue;
        AddStatus(QStringLiteral("Fehler beim kopieren! ") + error);
        return false;
    }
    return true;
}

// Needs TargetDir, against which each entry is checked. One malformed or refused entry rejects the
// whole list, and as install reads it before the backup, nothing of the package has been copied by
// then.
QList<exchange::FileEntry> TUpdateInstaller::readFileList() const {
    const QString path = withSlash(packageFolder) + kFileList;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        throw InstallError(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path));
    QList<exchange::FileEntry> out;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty()) continue;
        const std::optional<exchange::FileEntry> e = exchange::SplitString(line);
        if (!e) throw InstallError(QStringLiteral("Ungültiger Eintrag in der Dateiliste: ") + line);
        const QString refusal = exchange::entryRefusal(TargetDir, *e);
        if (!refusal.isEmpty()) throw InstallError(refusal);
        out << *e;
    }
    return out;
}

bool TUpdateInstaller::InstallUpdate() {
    running = true;
    EnableButtons(false);
    if (onClearStatus) onClearStatus();
    JvLogFile.clear();
    TargetDir.clear();
    passwordFile.clear();
    backupFolder.clear();
    entries.clear();
    databaseBackup.clear();
    // restore reads these flags, so they must not carry over from an earlier run: a failure before
    // the backup then only reports the error and puts nothing back.
    entriesSaved = scriptsStarted = markerWritten = false;
    AddStatus(QStringLiteral("Überprüfe Installation ..."));
    bool ok = false;
    try {
        ok = install();
    } catch (const std::exception& e) {
        AddStatus(QStringLiteral("Fehler: ") + data::errorText(e), Fehler);
        // An open transaction is ended first, because restore may close the connection and replace
        // the database file.
        if (IBODatabase.inTransaction()) IBODatabase.rollback();
        restore();
        ok = false;
    }
    // The connection is closed before the run is reported as ended, and the buttons come on only
    // after that. Running must be false on return, or the window would refuse to close itself.
    CloseDatabase();
    EnableButtons(true);
    running = false;
    return ok;
}

// Returns false when no installation is found or when a step failed and restore has already run.
// Other failures are thrown, and InstallUpdate calls restore for them.
bool TUpdateInstaller::install() {
    OpenDatabase();
    const QString folder = FindInstallation();
    if (folder.isEmpty()) {
        const QString text = QStringLiteral("Update nicht möglich, Zelvo wurde nicht gefunden!");
        platform::showError(text);
        AddStatus(text, Fehler);
        return false;
    }
    TargetDir = withSlash(folder);
    AddStatus(QStringLiteral("Installiere nach: ") + TargetDir);
    // Needs TargetDir, and comes before anything that depends on the database, as it may open the
    // connection again with another password.
    useInstallationPassword();

    pause();
    // There is no time limit: the run waits until no process of the program is found in the
    // folder, while the pauses keep the window responsive.
    while (!exchange::processesIn(TargetDir, kProgram).isEmpty())
        pause();

    // Everything the run will write to is checked before anything changes.
    backupFolder = TargetDir + exchange::BackupFolderName() + QLatin1Char('/');
    entries = readFileList();
    checkFolders();
    // Comes before the new backup, which would otherwise save the half-replaced files of the
    // killed run as if they were the good ones.
    undoUnfinishedRun();

    for (const QString& dir : {TargetDir + QStringLiteral("Sql"), backupFolder}) {
        if (QFileInfo::exists(dir)) continue;
        AddStatus(QStringLiteral("Erzeuge Verzeichnis: ") + dir);
        if (!QDir().mkpath(dir))
            throw InstallError(QStringLiteral("%1 kann nicht angelegt werden.").arg(dir));
    }

    // The mark is written only after a complete backup, so it never names one that was broken off.
    // A run killed during the backup has replaced nothing and needs no undoing.
    bool success = backup();
    if (success) {
        writeMarker();
        const exchange::StatusLine status = [this](const QString& text, int severity) {
            AddStatus(text, severity);
        };
        // The package is copied only if the program file could be deleted. Either failure leads to
        // restore below.
        success =
            exchange::deleteProgramFile(TargetDir, kProgram, status, [this] { pause(); }) && copyPackage();
    }
    if (success) {
        AddStatus(QStringLiteral("Kopieren OK - starte SQL Update"));
        // Set and written to the mark before the first script runs. A run killed during the
        // scripts is then known to have touched the database, while one killed during the copying
        // leaves "Skripte" false and the database is left alone.
        scriptsStarted = true;
        writeMarker();
        success = RunSqlScripts(TargetDir);
    } else {
        AddStatus(QStringLiteral("Fehler beim Kopieren"), Fehler);
    }

    if (!success) {
        restore();
        return false;
    }
    // Copied after the scripts have succeeded. A failure here is only reported, as the update
    // itself is already in place and is not undone for it.
    AddStatus(QStringLiteral("Lade version.txt ...."));
    QString error;
    if (!exchange::copyOver(withSlash(packageFolder) + kVersionFile, TargetDir + kVersionFile, &error))
        AddStatus(QStringLiteral("Fehler beim kopieren! ") + error, Fehler);
    // The mark goes before old backups are cleaned up, so that no mark is left pointing at a
    // deleted backup folder. The lines of the clean-up go to the window only, not to the log.
    removeMarker();
    exchange::CleanupBackups(TargetDir, [this](const QString& line) {
        if (onStatusLine) onStatusLine(line);
    });
    AddStatus(QStringLiteral("Das Update wurde erfolgreich installiert ..."));
    return true;
}

void TUpdateInstaller::checkFolders() {
    // The scripts are deleted and written in Sql, the backup written and read
    // back; a link there would carry both out of the installation.
    for (const QString& dir : {TargetDir + QStringLiteral("Sql"), backupFolder}) {
        const QString refusal = exchange::folderRefusal(dir, TargetDir);
        if (!refusal.isEmpty()) throw InstallError(refusal);
    }
    // A local database is copied and put back in its own folder.
    if (IBODatabase.isOpen() && IBODatabase.isLocal()) {
        const QString folder = QFileInfo(IBODatabase.file()).absolutePath();
        // The database need not lie in the installation, so its folder is checked against its own
        // parent: for "/srv/zelvo/data.fdb" that is "/srv/zelvo" against "/srv".
        const QString refusal = exchange::folderRefusal(folder, QFileInfo(folder).absolutePath());
        if (!refusal.isEmpty()) throw InstallError(refusal);
    }
}

// Runs before the first file is replaced; false ends the update while the old files are still in
// place.
bool TUpdateInstaller::backup() {
    const exchange::StatusLine status = [this](const QString& text, int severity) {
        AddStatus(text, severity);
    };
    for (const exchange::FileEntry& e : entries)
        if (!exchange::backupEntry(TargetDir, backupFolder, e, status)) return false;
    // Set only when each entry has been saved. Without it restore leaves the files alone, which is
    // right because none has been replaced yet.
    entriesSaved = true;
    // Either file may be absent in the installation and is then skipped. Undoing a run does not
    // read these copies; it takes its entries from memory or from the mark.
    for (const QString& name : {kVersionFile, kFileList}) {
        AddStatus(QStringLiteral("Kopiere: ") + name + QStringLiteral(" nach ") + backupFolder + name);
        if (QFileInfo::exists(TargetDir + name)) exchange::copyOver(TargetDir + name, backupFolder + name);
    }
    return backupDatabase();
}

// True means the update may go on, not that a copy exists: for a database on a server or one that
// is not open, databaseBackup stays empty, and restoreDatabase takes that as nothing to put back.
bool TUpdateInstaller::backupDatabase() {
    const QString server = DbConfig ? DbConfig->GetServerName() : QString();
    if (!server.isEmpty()) {
        AddStatus(QStringLiteral("Die Datenbank liegt auf dem Server %1 und wird dort nicht gesichert.")
                      .arg(server));
        return true;
    }
    if (!IBODatabase.isOpen()) {
        AddStatus(QStringLiteral("Die Datenbank ist nicht geöffnet und wird nicht gesichert."), Fehler);
        return true;
    }
    const QString file = IBODatabase.file();
    const QString name = QFileInfo(file).fileName();
    const QString target = backupFolder + name;
    AddStatus(QStringLiteral("Kopiere: ") + name + QStringLiteral(" nach ") + target);
    const backupstate::DatabaseCopy copy = backupstate::copyDatabase(IBODatabase, file, target);
    if (copy.result == backupstate::CopyResult::Copied) {
        databaseBackup = target;
        return true;
    }
    // Without its copy a failing change script could not be undone.
    if (copy.result == backupstate::CopyResult::HeldByRunning)
        AddStatus(QStringLiteral("Die Datenbank wird gerade gesichert: ") +
                      (copy.holder ? copy.holder->describe() : QString()),
                  Fehler);
    else
        AddStatus(QStringLiteral("Die Datenbank konnte nicht gesichert werden!"), Fehler);
    return false;
}

// Works through the entries, then the scripts, then the CSV files, and stops at the first failing
// copy; the caller then restores.
bool TUpdateInstaller::copyPackage() {
    const QString package = withSlash(packageFolder);
    for (const exchange::FileEntry& e : entries) {
        if (!e.subfolder.isEmpty() && !QFileInfo::exists(TargetDir + e.subfolder)) {
            AddStatus(QStringLiteral("Erzeuge Verzeichnis: ") + TargetDir + e.subfolder);
            QDir().mkpath(TargetDir + e.subfolder);
        }
        const QString target = e.target(TargetDir);
        AddStatus(QStringLiteral("Lade: ") + e.name + QStringLiteral(" nach ") + target);
        QString error;
        if (!exchange::copyOver(package + e.name, target, &error)) {
            AddStatus(QStringLiteral("Fehler beim kopieren! ") + error, Fehler);
            return false;
        }
    }
    AddStatus(QStringLiteral("Lösche SQL-Dateien ...."));
    // The old scripts go first, so that one the new package no longer contains does not stay in
    // the folder RunSqlScripts reads.
    DeleteFiles(TargetDir + QStringLiteral("Sql/aendern*.sql"));
    AddStatus(QStringLiteral("Kopiere SQL-Dateien ...."));
    // The package's folder is "SQL", the installation's "Sql"; on a case-sensitive file system
    // these are different names.
    if (!CopyMatchingFiles(package + QStringLiteral("SQL"), QStringLiteral("aendern*.sql"),
                           TargetDir + QStringLiteral("Sql")))
        return false;
    const QString shared = SharedDataFolder();
    AddStatus(QStringLiteral("Kopiere CSV-Dateien nach ") + shared + QLatin1Char('/'));
    // QDir matches name filters without regard to case unless told otherwise, so "x.csv" is copied
    // as well.
    return CopyMatchingFiles(package, QStringLiteral("*.CSV"), shared);
}

// Counts the connections to the database other than this one and the engine's own. Returns -1 when
// the question cannot be answered, which putBackDatabase treats like a database in use, since only
// 0 allows the replacement. Opens the connection if it is closed.
int TUpdateInstaller::otherAttachments() {
    try {
        if (!IBODatabase.isOpen()) IBODatabase.open();
        return IBODatabase
            .selectValue(
                QStringLiteral("select count(*) from mon$attachments "
                               "where mon$attachment_id <> current_connection and mon$system_flag = 0"))
            .toInt();
    } catch (const data::DbError&) {
        return -1;
    }
}

// Undoes as much as the flags say was done, then tells the user. It can be called at any stage:
// before the backup is complete it puts back no file, and before the scripts it leaves the
// database alone.
void TUpdateInstaller::restore() {
    const exchange::StatusLine status = [this](const QString& text, int severity) {
        AddStatus(text, severity);
    };
    if (entriesSaved)
        for (const exchange::FileEntry& e : entries)
            exchange::restoreEntry(TargetDir, backupFolder, e, status);
    // When no script was started the database is unchanged, so this is true without a call to
    // restoreDatabase.
    const bool databaseBack = !scriptsStarted || restoreDatabase();
    // A database that could not be put back is put back by the next run.
    if (markerWritten && databaseBack) removeMarker();
    const QString text = QStringLiteral("Beim Update ist ein Fehler aufgetreten!");
    platform::showError(text);
    AddStatus(text, Fehler);
}

// The result tells restore whether the mark may be removed: false keeps it, so that the next run
// tries again.
bool TUpdateInstaller::restoreDatabase() {
    if (databaseBackup.isEmpty()) {
        AddStatus(QStringLiteral("Die Datenbank wurde nicht gesichert und wird nicht zurückgeschrieben."),
                  Fehler);
        return true; // nothing that a later run could put back either
    }
    return putBackDatabase(databaseBackup);
}

// Replaces the database file by the copy and leaves the connection closed in each case; a caller
// that goes on working must open it again. On failure the backup is kept and named to the user.
bool TUpdateInstaller::putBackDatabase(const QString& copy) {
    const QString file = IBODatabase.file();
    AddStatus(QStringLiteral("Kopiere: ") + QFileInfo(file).fileName() + QStringLiteral(" nach ") + file);
    // Replacing the file under another attachment would corrupt what it writes.
    const int others = otherAttachments();
    // Closed only after the count, which needs the connection, and before the file is replaced.
    // Any count but 0 stops here, so an unknown state (-1) leaves the file untouched.
    IBODatabase.close();
    if (others != 0) {
        AddStatus(QStringLiteral("Die Datenbank wird noch benutzt und wird nicht zurückgeschrieben; die "
                                 "Sicherung bleibt in %1")
                      .arg(copy),
                  Fehler);
        return false;
    }
    const QString temp = backupstate::copyToTemporary(copy, file);
    // The rename swaps the file in one step, so the database is either the old file or the whole
    // copy, never a partly written one. If it fails, the temporary file is removed.
    if (temp.isEmpty() ||
        std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0) {
        if (!temp.isEmpty()) QFile::remove(temp);
        AddStatus(QStringLiteral("Fehler: Die Datenbank konnte nicht zurückgeschrieben werden; die Sicherung "
                                 "bleibt in %1")
                      .arg(copy),
                  Fehler);
        return false;
    }
    return true;
}

// Called twice in a run: after the backup with "Skripte" false, and again before the scripts with
// it true. It holds all that undoUnfinishedRun needs, as the members are lost when the process is
// killed.
void TUpdateInstaller::writeMarker() {
    const QString path = TargetDir + kUnfinishedRun;
    QSettings mark(path, QSettings::IniFormat);
    mark.clear();
    mark.setValue(QStringLiteral("Sicherung"), backupFolder);
    mark.setValue(QStringLiteral("Datenbank"), IBODatabase.file());
    mark.setValue(QStringLiteral("Datenbanksicherung"), databaseBackup);
    mark.setValue(QStringLiteral("Skripte"), scriptsStarted);
    QStringList lines;
    for (const exchange::FileEntry& e : entries) lines << entryLine(e);
    mark.setValue(QStringLiteral("Dateien"), lines);
    mark.sync(); // written whole or not at all
    // Without the mark a killed run could not be recognised, so a failed write ends the update;
    // the first call comes before any file is replaced.
    if (mark.status() != QSettings::NoError)
        throw InstallError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(path));
    markerWritten = true;
}

void TUpdateInstaller::removeMarker() {
    QFile::remove(TargetDir + kUnfinishedRun);
    markerWritten = false;
}

// Puts back what a killed run had changed, going by its mark. If that is not possible it throws
// and the new update does not start. The old mark then stays for another attempt: markerWritten is
// still false here, so restore does not remove it.
void TUpdateInstaller::undoUnfinishedRun() {
    const QString path = TargetDir + kUnfinishedRun;
    if (!QFileInfo(path).isFile()) return;
    QSettings mark(path, QSettings::IniFormat);
    const QString saved = withSlash(mark.value(QStringLiteral("Sicherung")).toString());
    AddStatus(QStringLiteral("Ein abgebrochener Update-Lauf wurde gefunden: seine Sicherung %1 wird "
                             "zurückgeschrieben ...")
                  .arg(saved),
              exchange::Warnung);
    // Only a backup folder of ours directly in the installation is read from.
    const QFileInfo folder(saved.chopped(1));
    // The chopped slash matters, as fileName() of a path ending in "/" is empty. With TargetDir
    // "/opt/zelvo/", the backup must be a real folder whose parent is "/opt/zelvo"; a link or a
    // deeper folder is refused.
    if (!exchange::isBackupFolderName(folder.fileName()) || folder.isSymLink() || !folder.isDir() ||
        withSlash(folder.absolutePath()) != TargetDir)
        throw InstallError(
            QStringLiteral("Die Sicherung %1 des abgebrochenen Laufs fehlt; er kann nicht zurückgenommen werden.")
                .arg(saved));
    // All entries are read and checked before the first is restored, so a bad line in the mark
    // stops the undoing before it has changed a file.
    QList<exchange::FileEntry> saidEntries;
    for (const QString& line : mark.value(QStringLiteral("Dateien")).toStringList()) {
        const std::optional<exchange::FileEntry> e = exchange::SplitString(line);
        // A line that cannot be split gets a refusal text of its own, so the entry is used below
        // only when there is one.
        const QString refusal = e ? exchange::entryRefusal(TargetDir, *e) : QStringLiteral("Ungültiger Eintrag");
        if (!refusal.isEmpty()) throw InstallError(refusal);
        saidEntries << *e;
    }
    const exchange::StatusLine status = [this](const QString& text, int severity) {
        AddStatus(text, severity);
    };
    for (const exchange::FileEntry& e : saidEntries)
        exchange::restoreEntry(TargetDir, saved, e, status);
    bool databaseGoesOn = false;
    if (mark.value(QStringLiteral("Skripte")).toBool()) {
        const QString copy = mark.value(QStringLiteral("Datenbanksicherung")).toString();
        const QString file = mark.value(QStringLiteral("Datenbank")).toString();
        if (copy.isEmpty()) {
            // A database on a server is not backed up: every script commits
            // with the record of how far it got, so the scripts go on from there.
            AddStatus(
                QStringLiteral("Die Datenbank wurde in jenem Lauf nicht gesichert und wird nicht "
                               "zurückgeschrieben; ihre Änderung geht nach dem Stand weiter, den sie selbst "
                               "festhält."),
                exchange::Warnung);
            databaseGoesOn = true;
        } else if (file != IBODatabase.file()) {
            // putBackDatabase writes to the file of the current connection settings. With another
            // database configured than in the killed run, the copy would overwrite the wrong one.
            throw InstallError(QStringLiteral("Der abgebrochene Lauf galt der Datenbank %1, eingestellt ist %2; "
                                              "er kann nicht zurückgenommen werden.")
                                   .arg(file, IBODatabase.file()));
        } else {
            if (!putBackDatabase(copy))
                throw InstallError(QStringLiteral("Der abgebrochene Update-Lauf konnte nicht zurückgenommen werden."));
            // putBackDatabase has closed the connection, but the backup and the scripts of the new
            // run need it.
            OpenDatabase();
        }
    }
    // Removed last: if the undoing is itself killed, the mark is still there and the next run
    // repeats it from the same backup.
    QFile::remove(path);
    AddStatus(databaseGoesOn
                  ? QStringLiteral("Die Dateien des abgebrochenen Update-Laufs wurden zurückgenommen; "
                                   "das Update beginnt von vorn, die Datenbank ab ihrem Stand.")
                  : QStringLiteral("Der abgebrochene Update-Lauf wurde zurückgenommen; das Update "
                                   "beginnt von vorn."),
              exchange::Warnung);
}

} // namespace tesquin
