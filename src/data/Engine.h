#pragma once
// The engine's environment of this process.
//
// Every program of the suite opens a local database file in the engine's
// shared mode: FIREBIRD names a configuration root of our own whose
// firebird.conf says "ServerMode = SuperClassic", and FIREBIRD_LOCK names the
// lock folder, derived from the main database file only (the folder
// ".firebird-lock" beside the real file, whatever name it is opened by: links
// to it or to a folder on its way resolved). Two processes on one file with
// different lock folders lose rows silently, so no program chooses the lock
// folder any other way. Both variables are set with setenv before the first
// call into the client library and never change afterwards.
//
// Test processes only (useLockFolderForTesting): one lock folder for every
// local file of the process, and the refusal below does not apply.
#include <QString>

namespace data::engine {

// Prepares the environment for the main database file (a local path). Call it
// before the first connection; Connection calls it itself with the first local
// file it opens when nothing was prepared yet. Once a connection was made,
// another lock folder is refused with DbError; the same one is a no-op.
void prepare(const QString& mainDatabaseFile);

// Creates the lock folder (when missing) so that every user who may write
// the database file may use it, and no one else: the owner always; with group
// write on the file, the file's group too (set-group-id, so lock files stay in
// it); with write for others, everyone. A folder of our own that is narrower
// (made with the umask) is widened, a wider one narrowed, and the lock files
// in it that are ours follow its group (and its others). Without the file yet,
// the folder is the owner's alone. Another user's folder is theirs to set;
// root sets it as its owner would, and a folder root makes for another user's
// file goes to that user. A lock file this user cannot use, of root, the
// engine's user or a user the file admits, is removed (the engine makes it
// anew) when no program holds a file of the folder. Throws DbError (German,
// naming the folder and what to remove), before the engine is used, for a
// folder that is a link or no folder, another user's folder when that user may
// not write the file (or the file is still to be made) or when it lets anyone
// write whom the file keeps out, a folder that holds a link, a file with a
// second name (a hard link: it may be anyone's file elsewhere), anything that
// is no regular file or a file of such a user, a folder this user cannot use,
// and a lock file this user cannot use while a program of the folder runs.
// Only files under the engine's names with no second name are changed.
void makeLockFolder(const QString& folder, const QString& databaseFile);

// The lock folder that belongs to a database file: the folder ".firebird-lock"
// beside the real file (its canonical path; for a file still to be made, in
// its folder's canonical path).
QString lockFolderFor(const QString& databaseFile);

// The lock folder in force, empty while none was prepared.
QString lockFolder();

// The configuration root (built on first use in the temp folder, one per
// user); FIREBIRD points to it.
QString configRoot();

// Called by Connection before every attach or create. The first call sets
// FIREBIRD and, when nothing was prepared, FIREBIRD_LOCK: from localFile (the
// first local file is the main database), or a private folder for a process
// that starts on a server. Later calls refuse a main (shared) local file whose
// lock folder differs from the one in force; a file that only one program uses
// at a time (a transfer file: mainDatabase false) is not checked. Before every
// local attach the lock folder in force is refused again when it holds a
// link, a file with a second name or anything that is no regular file.
void beforeClientCall(const QString& localFile, bool mainDatabase);

// Called by Connection after every attach, create and detach of a local file:
// the engine hands the lock files it opens to its own user when it runs as
// root (to its user's group for a member of that group); they go back to the
// lock folder's owner and group, so that everyone the database file admits
// keeps using them (only regular files under the engine's names that have no
// second name). Never throws.
void afterClientCall();

// Test processes open databases in many temporary folders; before their first
// connection they name one lock folder for all of them. Programs never call it.
void useLockFolderForTesting(const QString& folder);

// True once the client library has been called in this process.
bool clientInUse();

} // namespace data::engine
