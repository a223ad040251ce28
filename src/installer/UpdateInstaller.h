#pragma once
// The installation run of the update installer, without its window: finds
// the installation of this computer, waits for its program to end, backs up
// what the package replaces and the database, copies the package in, runs
// the database change scripts and restores the backup when something fails.
//
// Rules it keeps:
// - The package is the folder of the installer's own program (the user
//   unpacks it and starts the installer there): files.txt, version.txt, the
//   listed files, the scripts in "SQL" and the CSV files. A files.txt line
//   that could leave the installation folder ends the run before anything is
//   touched.
// - The installation folder is absolute, exists and holds the program file
//   "zelvo": it decides what is deleted. The stored folder of this computer
//   (KONFIG ZELVO_PFAD) comes first, then a search below the search roots
//   that skips the package itself and never follows a link.
// - The database backed up and restored is the one the location settings
//   name. Its copy is taken in the engine's backup mode (another workstation
//   may still write it); it is put back only while no other attachment is
//   open, and only when the change scripts ran.
// - A file of the package that cannot be copied fails the run: mixed
//   versions must not pass as installed.
// - The first failing change script ends the script run; LAST_SQL keeps the
//   last success, written in the transaction of its script.
// - A run can be killed anywhere (a script itself may commit half-way: DDL
//   before the data that uses it; each such commit records how far the
//   script got, so the database is always at a recorded point). Before the
//   first file is replaced a mark in the installation names the backup, the
//   database copy and whether the scripts began; it goes when the run ends or
//   has been undone. A run that finds it puts that backup back (files, and
//   the database when the scripts began and a copy was taken) before it
//   starts, and says so; one that cannot stops untouched. A database on a
//   server has no copy: its scripts go on from the recorded point.
// - Any error ends the run as failed: a status line, the restore of what was
//   replaced, the database closed, the buttons enabled.
#include "data/Connection.h"
#include "data/Error.h"
#include "exchange/UpdateTools.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tesquin {

class TUpdateInstaller {
public:
    TUpdateInstaller();
    ~TUpdateInstaller();
    TUpdateInstaller(const TUpdateInstaller&) = delete;
    TUpdateInstaller& operator=(const TUpdateInstaller&) = delete;

    // What the window shows; unset hooks do nothing.
    std::function<void(const QString& line)> onStatusLine; // append and select it
    std::function<void()> onClearStatus;
    std::function<void(const QString& caption)> onCaption;
    std::function<void(bool enabled)> onEnableButtons;

    // The window's caption, the log entries' source.
    QString Caption = QStringLiteral("Zelvo Update");
    exchange::UpdateLog JvLogFile;
    data::Connection IBODatabase;
    // The installation folder, ending in "/" once found.
    QString TargetDir;

    // The package (the program folder unless set).
    QString packageFolder;
    // Where the installation is searched when no folder is stored for this computer.
    QStringList searchRoots;
    // The pause of the waits (5 s; tests shorten it).
    int pauseMs = 5000;

    // The whole run; true when the update was installed.
    bool InstallUpdate();
    void OpenDatabase();
    void CloseDatabase();
    void EnableButtons(bool enabled);
    bool CopyMatchingFiles(const QString& sourceFolder, const QString& mask, const QString& targetFolder);
    void AddStatus(const QString& text, int severity = exchange::Information);
    void SetCaption(const QString& caption);

    // The database change scripts of the installation folder.
    int ReadLastSql();
    void WriteLastSql(int number);
    bool RunSqlScripts(const QString& folder);
    // The report of a failed script: status line and error box; the engine's
    // own text and the statement go to the log (JvLogFile) only.
    void IB_ScriptError(const data::DbError& error, const std::optional<data::DbError>& engine,
                        const QString& script);
    // "Fehler: " + the runner's words for the failure; after a refusal of the
    // engine other than another program holding the data, "SQL: " + the
    // engine's text for the SQL code and "Statement: " + the failing
    // statement, two carriage returns apart.
    static QString ScriptErrorText(const data::DbError& error, const std::optional<data::DbError>& engine);

    // The folder the installation was found in (not yet with "/"); empty when none.
    QString FindInstallation();
    static bool IsInstallation(const QString& folder);
    static QString SharedDataFolder();

    bool Running() const { return running; }

private:
    bool install();
    QList<exchange::FileEntry> readFileList() const;
    // Refuses (InstallError) a folder the run writes to that is a link or lies outside its place.
    void checkFolders();
    bool backup();
    bool backupDatabase();
    bool copyPackage();
    void restore();
    // False when the database could not be put back (then the mark stays).
    bool restoreDatabase();
    bool putBackDatabase(const QString& copy);
    void writeMarker();
    void removeMarker();
    void undoUnfinishedRun();
    void pause();
    QString databasePassword() const;
    void useInstallationPassword();
    // Attachments to the database besides our own; -1 when it cannot be told.
    int otherAttachments();

    QString passwordFile;
    QString backupFolder; // ending in "/"
    QList<exchange::FileEntry> entries;
    QString databaseBackup; // the database's copy, empty when none was made
    bool entriesSaved = false;
    bool scriptsStarted = false;
    bool markerWritten = false;
    bool running = false;
};

} // namespace tesquin
