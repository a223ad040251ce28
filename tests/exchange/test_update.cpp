// The online update against real HTTP and FTP servers on 127.0.0.1: the
// check at exit, its verification, the downloads, the installation routine
// with its restore, and the shared helpers.
#include "TestSupport.h"
#include "UpdateServers.h"

#include "exchange/TamsornTools.h"
#include "exchange/UpdateReplace.h"
#include "exchange/UpdateTools.h"
#include "exchange/UpdateVerify.h"
#include "platform/Folders.h"
#include "platform/Messages.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <openssl/evp.h>

#include <cerrno>
#include <csignal>

using namespace exchange;

namespace {

// An Ed25519 key pair made for the test.
struct KeyPair {
    // Starts as null so that key generation allocates the key itself; the struct then owns it
    // until the destructor frees it.
    EVP_PKEY* key = nullptr;
    // The context is needed only while the key is generated and is freed here, whereas the key
    // lives on. A KeyPair is handed on by pointer or reference, as publish does, because a copy
    // would free the same key a second time.
    KeyPair() {
        EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~KeyPair() { EVP_PKEY_free(key); }
    // Gives the raw 32 bytes of the public key as Base64, which makes 44 characters, without any
    // PEM or DER wrapping. SetUp hands this form to the object under test.
    QString publicBase64() const {
        unsigned char raw[32];
        size_t n = 32;
        EVP_PKEY_get_raw_public_key(key, raw, &n);
        return QString::fromLatin1(QByteArray(reinterpret_cast<char*>(raw), int(n)).toBase64());
    }
    // Ed25519 does its own hashing, so the digest argument is null and the whole message goes
    // through one EVP_DigestSign call instead of update and final steps. The length goes in as the
    // size of the buffer and comes back as the bytes written, 64 for this algorithm.
    QByteArray sign(const QByteArray& message) const {
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        unsigned char sig[64];
        size_t n = 64;
        EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(message.constData()),
                       size_t(message.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char*>(sig), int(n));
    }
};

// Copies the texts out in display order, so a test can compare the whole sequence, look for one
// line or filter by a word.
QStringList lines(QListWidget& w) {
    QStringList out;
    for (int i = 0; i < w.count(); ++i)
        out << w.item(i)->text();
    return out;
}

} // namespace

// Gives each test its own folder tree, running servers, key pair and TTamsorn object. Tests change
// the published state by writing straight into the servers' folder, then call into t and read the
// outcome from the status list, the message recorder and the disk.
class Update : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Qt takes its temporary folder from TMPDIR on Unix, so the variable is redirected before
        // t is used and put back in TearDown. The folder dir itself was created earlier, under the
        // old value.
        previousTmp = qgetenv("TMPDIR");
        QDir().mkpath(dir.filePath("tmp"));
        qputenv("TMPDIR", dir.filePath("tmp").toUtf8());
        // The trailing slash is part of the value: paths are built by plain concatenation, such as
        // program + "zelvo".
        program = dir.filePath("programm") + "/";
        QDir().mkpath(program);
        servers = std::make_unique<UpdateServers>(dir.filePath("site"));
        ASSERT_TRUE(servers->running());
        t.server.ftpHost = "127.0.0.1";
        t.server.ftpPort = servers->ftpPort;
        t.server.ftpUser = servers->ftpUser;
        t.server.ftpPassword = servers->ftpPassword;
        t.server.httpBase = servers->httpBase();
        // The public half of the key that publish signs with by default. A test that wants a
        // refusal signs with another pair or clears this field.
        t.server.publicKey = keys.publicBase64();
        t.programFolder = program;
        t.pauseMs = 1;
        // The list collects the progress and error lines that the tests read back through
        // lines(status).
        t.ListboxSTATUS = &status;
        // The settings object goes out of scope at the end of SetUp, which writes the file to disk
        // before the test body runs.
        QSettings ini(program + "tamsorn.ini", QSettings::IniFormat);
        ini.setValue("Allgemein/ExeFile", "Zelvo.exe");
        ini.setValue("Allgemein/RemotePath", "Zelvo");
        ini.setValue("Allgemein/VersionFile", "version.txt");
        ini.setValue("Allgemein/FileList", "files.txt");
        ini.setValue("Allgemein/DBFile", "zelvo.fdb");
    }
    // The servers stop first, while their folder still exists; dir is a member and removes the
    // tree only when the fixture is destroyed.
    void TearDown() override {
        servers.reset();
        qputenv("TMPDIR", previousTmp);
    }
    // A path on the local disk, not a URL: writing here changes at once what the servers offer,
    // without any upload.
    QString remote(const QString& name) const { return servers->folder() + "/" + name; }
    // Publishes the files and a manifest of `signedNames` for the version, signed by `by`.
    void publish(const QMap<QString, QByteArray>& files, int version, const QStringList& signedNames = {},
                 const KeyPair* by = nullptr) {
        // The files go to disk before the manifest is built, because the digests below are taken
        // from the stored files. Files from an earlier call that are not named again stay on the
        // server.
        for (auto it = files.begin(); it != files.end(); ++it)
            testsupport::WriteFile(remote(it.key()), it.value());
        // The manifest is the version on a line of its own, then for each file 64 hex digits, two
        // spaces and the name. Version 5 with one file gives "5", a line break and one digest
        // line.
        QByteArray manifest = QByteArray::number(version) + "\n";
        // An empty list means that every file passed in is named. A shorter list leaves files
        // published but not covered by the signature, which is how the "updater not named" case is
        // made.
        for (const QString& name : signedNames.isEmpty() ? files.keys() : signedNames)
            manifest +=
                QCryptographicHash::hash(testsupport::ReadFile(remote(name)), QCryptographicHash::Sha256)
                    .toHex() +
                "  " + name.toUtf8() + "\n";
        testsupport::WriteFile(remote(kManifestFile), manifest);
        // The signature covers the exact manifest bytes, so it is made last; any later change to
        // the manifest or to a named file breaks the chain that the update checks.
        testsupport::WriteFile(remote(kSignatureFile), (by ? *by : keys).sign(manifest));
    }
    QString updaterScript() const {
        return "#!/bin/sh\nprintf '%s|' \"$@\" > '" + dir.filePath("updater-args") + "'\necho $# >> '" +
               dir.filePath("updater-args") + "'\n";
    }
    QString downloaded(const QString& name) const { return t.downloadFolder() + name; }

    // Declared first and therefore destroyed last, after the members that use paths inside it.
    QTemporaryDir dir;
    QByteArray previousTmp;
    QString program;
    std::unique_ptr<UpdateServers> servers;
    KeyPair keys;
    QListWidget status;
    // Declared after status, whose address it holds, so it is destroyed before the list.
    exchange::TTamsorn t;
};

TEST_F(Update, TheQuestionAndWhenNothingIsFetched) {
    // Only the version file is published and no local one exists, so version 5 counts as new and
    // the question must appear. The updater is not needed here, as the answer is No.
    publish({{"version.txt", "5\n"}}, 5);
    platform::ScriptedMessages messages; // answers No
    EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr));
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.shown()[0].text,
              QString::fromUtf8("Es ist eine neue Programmversion verfügbar.\r\r"
                                "Möchten sie diese herunterladen und installieren?"));
    EXPECT_FALSE(QFile::exists(downloaded("tamsorn")));

    // A version that is no number, an equal one and an older one must all pass without a question.
    // The order matters: the first case runs without a local version file, and the "5" written by
    // the second is still in place for the third.
    struct Case {
        const char* remoteVersion;
        const char* localVersion;
    } quiet[] = {{"abc\n", nullptr}, {"5\n", "5\n"}, {"4\n", "5\n"}};
    for (const Case& c : quiet) {
        messages.clear();
        testsupport::WriteFile(remote("version.txt"), c.remoteVersion);
        if (c.localVersion) testsupport::WriteFile(program + "version.txt", c.localVersion);
        EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr)) << c.remoteVersion;
        EXPECT_TRUE(messages.shown().isEmpty()) << c.remoteVersion;
    }
    // With the local version gone and 9 on the server an update would be due, so the silence can
    // only come from the empty file list.
    QSettings(program + "tamsorn.ini", QSettings::IniFormat).setValue("Allgemein/FileList", "");
    QFile::remove(program + "version.txt");
    testsupport::WriteFile(remote("version.txt"), "9\n");
    EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr));
    EXPECT_TRUE(messages.shown().isEmpty());
    // No host: no check at all.
    t.server.ftpHost.clear();
    EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr));
}

TEST_F(Update, AVerifiedUpdaterStartsWithTheProgramFolder) {
    publish({{"version.txt", "5\n"},
             {"tamsorn", updaterScript().toUtf8()},
             {"tamsorn.ini", "[Allgemein]\n"},
             {"files.txt", "zelvo\n"}},
            5);
    platform::ScriptedMessages messages;
    messages.answer(platform::Answer::Yes);
    EXPECT_TRUE(t.CheckForUpdate(nullptr, nullptr));
    const QString args = dir.filePath("updater-args");
    // The updater runs as a process of its own and may still be writing when CheckForUpdate
    // returns. Waiting for the final line break, not just for the file, avoids reading the
    // arguments without their count.
    EXPECT_TRUE(QTest::qWaitFor([&] { return testsupport::ReadFile(args).endsWith('\n'); }, testsupport::kHangLimitMs));
    // Exactly one argument is expected, the program folder with its trailing slash.
    EXPECT_EQ(testsupport::ReadFile(args), (program + "|1\n").toUtf8());
}

// Each case starts from a complete, correctly signed publication and then spoils one thing, so a
// refusal can be traced to that one defect. The answer is Yes each time, so the user's choice is
// not what stops the update.
TEST_F(Update, RefusedUpdatersAreNeitherMadeExecutableNorStarted) {
    KeyPair other;
    const QMap<QString, QByteArray> files = {{"version.txt", "5\n"},
                                             {"tamsorn", updaterScript().toUtf8()},
                                             {"tamsorn.ini", "[Allgemein]\n"},
                                             {"files.txt", "zelvo\n"}};
    // The changed updater only gains a "#", which still makes a runnable shell script; it would
    // start and leave its record if the digest were not compared.
    struct Case {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"one byte of the updater changed",
         [&] { testsupport::WriteFile(remote("tamsorn"), updaterScript().toUtf8() + "#"); }},
        {"tamsorn.ini changed", [&] { testsupport::WriteFile(remote("tamsorn.ini"), "[Allgemein]\nx=1\n"); }},
        {"signed by another key", [&] { publish(files, 5, {}, &other); }},
        {"signature cut to 63 bytes",
         [&] {
             testsupport::WriteFile(remote(kSignatureFile),
                                    testsupport::ReadFile(remote(kSignatureFile)).left(63));
         }},
        {"signature missing", [&] { QFile::remove(remote(kSignatureFile)); }},
        {"updater not named",
         [&] {
             // This manifest is validly signed and the updater is intact; what is lacking is the
             // line that ties the updater to the signature.
             publish(files, 5, {"version.txt", "tamsorn.ini", "files.txt"});
         }},
        {"no key installed", [&] { t.server.publicKey.clear(); }},
    };
    for (const Case& c : cases) {
        // Downloads and records of the previous case are removed, otherwise an old file could
        // decide the checks on the executable bit and on updater-args.
        QDir(t.downloadFolder()).removeRecursively();
        QFile::remove(dir.filePath("updater-args"));
        // Undoes the case that clears the key, so the cases do not depend on that one standing
        // last for their set-up.
        t.server.publicKey = keys.publicBase64();
        publish(files, 5);
        c.damage();
        platform::ScriptedMessages messages;
        messages.answer(platform::Answer::Yes);
        status.clear();
        EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr)) << c.name;
        EXPECT_FALSE(QFileInfo(downloaded("tamsorn")).isExecutable()) << c.name;
        // A start would happen in the background, so a wrongly started updater gets a moment to
        // write its record before its absence is checked.
        QThread::msleep(100);
        EXPECT_FALSE(QFile::exists(dir.filePath("updater-args"))) << c.name;
        EXPECT_TRUE(lines(status).join("\n").contains("Fehler: ")) << c.name;
    }
    // The status list is cleared at the start of each round and so still holds the lines of the
    // last case. The case without a key must therefore stay at the end of the table.
    EXPECT_TRUE(lines(status).contains("Fehler: Kein Schlüssel zur Prüfung des Updates eingetragen!"));
}

// Follows one file through the four outcomes of DownloadFile: transferred, skipped as current, not
// found, and refused by an exception because of its name.
TEST_F(Update, DownloadFileStatusDatesAndRefusals) {
    testsupport::WriteFile(remote("a.txt"), "neu");
    FtpClient ftp(t.server);
    // The date is asked for by bare name, so the connection must be open and in the remote folder
    // first; the same connection is then passed to DownloadFile.
    ftp.Connect();
    ftp.ChangeDir("Zelvo");
    const QDateTime serverDate = ftp.FileDate("a.txt");
    ASSERT_TRUE(serverDate.isValid());
    const QString target = program + "a.txt";
    ASSERT_TRUE(t.DownloadFile(t.server.httpBase, "a.txt", true, ftp, target));
    // The whole list is compared, so the order is fixed too: the file is moved to its target
    // before its date is set.
    EXPECT_EQ(lines(status), (QStringList{"Übertrage: a.txt nach " + target, "Lese Header ...", "HTTP 200",
                                          "Download ...", "Verschiebe Datei ...", "Setze Dateidatum ..."}));
    EXPECT_EQ(testsupport::ReadFile(target), "neu");
    // Whole seconds are compared, since file systems and servers can keep finer parts of a time
    // differently.
    EXPECT_EQ(QFileInfo(target).lastModified().toSecsSinceEpoch(), serverDate.toSecsSinceEpoch());
    // Not forced and not older than on the server: nothing transferred.
    status.clear();
    // Different content shows whether a transfer took place, and a date 60 seconds after the
    // server's makes the local file the newer one.
    testsupport::WriteFile(target, "lokal");
    {
        // Qt sets a file time only on an open file, and the block closes it again before
        // DownloadFile looks at it.
        QFile f(target);
        f.open(QIODevice::ReadWrite);
        f.setFileTime(serverDate.addSecs(60), QFileDevice::FileModificationTime);
    }
    EXPECT_TRUE(t.DownloadFile(t.server.httpBase, "a.txt", false, ftp, target));
    EXPECT_TRUE(lines(status).isEmpty());
    EXPECT_EQ(testsupport::ReadFile(target), "lokal");
    // Not on the HTTP server: "HTTP 404", the target untouched.
    status.clear();
    testsupport::WriteFile(remote("b.txt"), "x");
    // Moves the file one level above the published folder, so the HTTP request for it finds
    // nothing.
    QFile::rename(servers->folder() + "/b.txt", servers->folder() + "/../b.txt");
    EXPECT_FALSE(t.DownloadFile(t.server.httpBase, "b.txt", true, ftp, target));
    EXPECT_TRUE(lines(status).contains("HTTP 404"));
    EXPECT_EQ(testsupport::ReadFile(target), "lokal");
    // A name that leads out of the folder ends in an UpdateError, unlike the missing file above,
    // which only returns false.
    EXPECT_THROW(t.DownloadFile(t.server.httpBase, "../x", true, ftp, target), UpdateError);
}

// Two failures with different results: a login that is refused is reported in the list and the
// log, while a server that cannot be reached stays silent.
TEST_F(Update, RefusedLoginAndClosedPort) {
    publish({{"version.txt", "5\n"}}, 5);
    UpdateLog log(dir.filePath("update.log"));
    t.JvLogFile = &log;
    // The wrong password contains the right one as its tail, so the later checks would notice
    // either of them in the log.
    t.server.ftpPassword = "falsch-" + servers->ftpPassword;
    platform::ScriptedMessages messages;
    EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr));
    ASSERT_FALSE(lines(status).isEmpty());
    EXPECT_TRUE(lines(status).last().startsWith("Fehler: "));
    const QByteArray logged = testsupport::ReadFile(dir.filePath("update.log"));
    EXPECT_FALSE(lines(status).join("\n").contains(t.server.ftpPassword));
    EXPECT_FALSE(logged.contains(t.server.ftpPassword.toUtf8()));
    EXPECT_FALSE(logged.contains(servers->ftpPassword.toUtf8()));
    ASSERT_FALSE(log.entries().isEmpty());
    EXPECT_EQ(log.entries().last().severity, 0);
    EXPECT_EQ(log.entries().last().source, "Tamsorn");
    // A port where nothing listens: false, no message.
    status.clear();
    t.server.ftpPassword = servers->ftpPassword;
    // Listening on port 0 lets the system pick a free port; closing the probe leaves a number at
    // which nothing answers.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    t.server.ftpPort = probe.serverPort();
    probe.close();
    EXPECT_FALSE(t.CheckForUpdate(nullptr, nullptr));
    EXPECT_TRUE(lines(status).isEmpty());
    // The recorder is not cleared between the two halves, so this covers both: neither failure
    // opens a dialog.
    EXPECT_TRUE(messages.shown().isEmpty());
}

TEST(UpdateTools, SplitString) {
    // The split is at the first colon, so "c:d:e" gives the name "c" and the subfolder "d:e".
    // Going up, absolute paths, backslashes, an empty name and a slash inside the subfolder are
    // refused, as each could lead to a place other than one folder directly below the target.
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        const char* subfolder;
    } cases[] = {
        {"a.so:plugins", true, "a.so", "plugins"},
        {"b", true, "b", ""},
        {"c:d:e", true, "c", "d:e"},
        {"../x", false, "", ""},
        {"/etc/x", false, "", ""},
        {"x:../y", false, "", ""},
        {"x:a/b", false, "", ""},
        {"", false, "", ""},
        {"a\\b", false, "", ""},
        {"x.so::plugins", false, "", ""}, // a resource path once joined to a folder
        {":x.so", false, "", ""},
    };
    for (const Case& c : cases) {
        const auto e = SplitString(c.line);
        ASSERT_EQ(bool(e), c.ok) << c.line;
        // A refused line yields no entry, so there is no name or subfolder to compare.
        if (!e) continue;
        EXPECT_EQ(e->name, c.name);
        EXPECT_EQ(e->subfolder, c.subfolder);
    }
    // The subfolder goes between the folder and the name, the reverse of the order in the list
    // line.
    EXPECT_EQ(SplitString("a.so:plugins")->target("/opt/zelvo/"), "/opt/zelvo/plugins/a.so");
}

TEST(UpdateTools, CleanupBackupsKeepsTheTwoNewest) {
    QTemporaryDir dir;
    const QDateTime base(QDate(2026, 3, 1), QTime(10, 0, 0));
    QStringList made;
    for (int i = 0; i < 3; ++i) {
        // The names carry the time to the second, here 10, 11 and 12 o'clock, so sorting by name
        // also sorts by age.
        made << BackupFolderName(base.addSecs(3600 * i));
        // A nested file in each folder means that the oldest backup can only go if it is removed
        // with its contents.
        QDir(dir.path()).mkpath(made.last() + "/sub");
        testsupport::WriteFile(dir.filePath(made.last() + "/sub/f"), "x");
    }
    EXPECT_EQ(made[0], "Backup_20260301_100000");
    // A file and a folder that share the prefix but have no time in their names: they must be
    // neither deleted nor counted among the two to keep.
    testsupport::WriteFile(dir.filePath("Backup_x"), "keine Sicherung");
    QDir(dir.path()).mkpath("Backup_alt");
    QStringList out;
    CleanupBackups(dir.path(), [&](const QString& l) { out << l; });
    EXPECT_TRUE(out.contains("Lösche: " + dir.filePath(made[0])));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(made[0])));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(made[1])));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(made[2])));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Backup_x")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("Backup_alt")));
    out.clear();
    // With two backups left a second run has nothing to delete, so the clean-up can be repeated.
    CleanupBackups(dir.path(), [&](const QString& l) { out << l; });
    EXPECT_TRUE(out.filter("Lösche").isEmpty());
}

// The installation routine on a temporary installation.
class Install : public Update {
protected:
    // The base comes first, as it creates the folders and servers used below. The file list is put
    // into the download folder by hand because these tests call RunTamsorn directly, without the
    // CheckForUpdate that would come before it.
    void SetUp() override {
        Update::SetUp();
        oldInstallation();
        publishPackage({});
        testsupport::WriteFile(t.downloadFolder() + "files.txt", "zelvo\na.so:plugins\n");
        appData.reset(new QTemporaryDir);
        platform::setCommonAppDataDirForTesting(appData->path());
    }
    // The installation before the update: its files older than the server's.
    void oldInstallation() {
        // Tests call this again between their cases, so a script installed by an earlier case has
        // to go, or installedSet would report it.
        QDir(program + "Sql").removeRecursively();
        testsupport::WriteFile(program + "zelvo", "alte zelvo");
        QDir().mkpath(program + "plugins");
        testsupport::WriteFile(program + "plugins/a.so", "altes plugin");
        // Shares its name with the plugin but lies one level higher. The list entry "a.so:plugins"
        // must replace only the one in plugins.
        testsupport::WriteFile(program + "a.so", "a.so im Programmordner");
        testsupport::WriteFile(program + "version.txt", "4\n");
        QDir().mkpath(program + "Daten");
        testsupport::WriteFile(program + "Daten/zelvo.fdb", "datenbank");
        // The installed files are older than the server's.
        for (const char* f : {"zelvo", "plugins/a.so", "a.so", "version.txt"}) {
            QFile file(program + QString::fromUtf8(f));
            file.open(QIODevice::ReadWrite);
            file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime);
        }
    }
    // The installed set: the program, the plugin, the version and the new script.
    QStringList installedSet() const {
        // Four values in a fixed order, the last being "1" or "0" for the script's presence. A
        // mixture, such as the new program with the old plugin, equals neither oldSet nor newSet.
        return {QString::fromLatin1(testsupport::ReadFile(program + "zelvo")),
                QString::fromLatin1(testsupport::ReadFile(program + "plugins/a.so")),
                QString::fromLatin1(testsupport::ReadFile(program + "version.txt")),
                QString::number(QFileInfo::exists(program + "Sql/aendern9.sql"))};
    }
    const QStringList oldSet = {"alte zelvo", "altes plugin", "4\n", "0"};
    const QStringList newSet = {"neue zelvo", "neues plugin", "5\n", "1"};
    // Names the replacement leaves only while it runs.
    QStringList leftovers() const {
        QStringList out;
        // Hidden entries are included because a leftover or the mark may have a name that a plain
        // listing passes over.
        QDirIterator it(program, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            if (f.endsWith(".neu") || f.endsWith(".alt") || f.endsWith(kReplaceMark)) out << f;
        }
        return out;
    }
    void TearDown() override {
        // The override goes back to empty while the folder still exists; appData is deleted only
        // with the fixture.
        platform::setCommonAppDataDirForTesting({});
        Update::TearDown();
    }
    void publishPackage(const QMap<QString, QByteArray>& extra, const QStringList& signedNames = {}) {
        QMap<QString, QByteArray> files = {{"version.txt", "5\n"},
                                           {"zelvo", "neue zelvo"},
                                           {"a.so", "neues plugin"},
                                           {"files.txt", "zelvo\na.so:plugins\n"}};
        // Entries in extra replace the standard ones of the same name, so a test can swap
        // files.txt as well as add to the package.
        for (auto it = extra.begin(); it != extra.end(); ++it)
            files[it.key()] = it.value();
        publish(files, 5, signedNames);
    }
    bool run() {
        QProgressBar bar;
        const bool ok = t.RunTamsorn(&bar, &status, program, nullptr);
        // Kept in the fixture because the bar exists only during this call.
        maximum = bar.maximum();
        return ok;
    }
    // Every file and folder of the installation with its content, date and permissions.
    QStringList snapshot() const {
        QStringList out;
        // The program folder itself is not part of the listing, only what lies in it, so its own
        // date may change without a difference.
        QDirIterator it(program, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            // The lock file is made by the first run and stays: no content of the installation.
            if (info.fileName() == kReplaceLock) continue;
            // Dates of subfolders count too: creating and deleting a file in one changes that
            // date, so even work that was tidied up again shows.
            out << info.filePath() + " " + info.lastModified().toString(Qt::ISODateWithMs) + " " +
                       QString::number(info.permissions(), 16) + " " +
                       (info.isDir() ? QString("Ordner") : QString::fromLatin1(testsupport::ReadFile(info.filePath())));
        }
        // The iterator promises no order, so two listings are comparable only after sorting.
        out.sort();
        return out;
    }
    // Besides the equal snapshot, the status lines must not mention stopping a program, deleting
    // or restoring: the refusal has to come before those steps, not be repaired by them. Take the
    // snapshot right before run().
    void expectUntouched(const QStringList& before) {
        EXPECT_EQ(snapshot(), before);
        const QStringList l = lines(status);
        EXPECT_TRUE(l.contains("Fehler: Eine Datei des Updates fehlt oder hat die Prüfung nicht bestanden; die "
                               "Installation wurde nicht verändert."))
            << l.join("\n").toStdString();
        EXPECT_TRUE(l.filter("Beende").isEmpty());
        EXPECT_TRUE(l.filter("Lösche").isEmpty());
        EXPECT_TRUE(l.filter("Restore").isEmpty());
        EXPECT_TRUE(l.contains("Beim Update ist ein Fehler aufgetreten!"));
    }
    std::unique_ptr<QTemporaryDir> appData;
    int maximum = 0;
};

TEST_F(Install, ProgramFilesScriptsAndVersionArrive) {
    publishPackage({{"aendern9.sql", "update X set Y = 1;"}, {"liste.csv", "a;b"}});
    platform::ScriptedMessages messages;
    ASSERT_TRUE(run()) << lines(status).join("\n").toStdString();
    EXPECT_EQ(maximum, 206);
    EXPECT_EQ(testsupport::ReadFile(program + "zelvo"), "neue zelvo");
    EXPECT_EQ(testsupport::ReadFile(program + "plugins/a.so"), "neues plugin");
    // The file of the same name in the program folder keeps its content, so the subfolder from the
    // list was honoured.
    EXPECT_EQ(testsupport::ReadFile(program + "a.so"), "a.so im Programmordner");
    EXPECT_EQ(testsupport::ReadFile(program + "Sql/aendern9.sql"), "update X set Y = 1;");
    // The CSV file belongs to the common application data, not to the program folder, unlike the
    // SQL script above.
    EXPECT_EQ(testsupport::ReadFile(appData->path() + "/Zelvo/liste.csv"), "a;b");
    EXPECT_EQ(testsupport::ReadFile(program + "version.txt"), "5\n");
    EXPECT_TRUE(lines(status).contains("Das Update wurde erfolgreich installiert ..."));
    EXPECT_TRUE(messages.shown().isEmpty());
}

// The second download fails its check: nothing of the installation was
// stopped, backed up, deleted or replaced before, and nothing is after.
TEST_F(Install, ADownloadFailingItsCheckLeavesEveryFileAndProcessUntouched) {
    const QByteArray list = "zelvo\na.so:plugins\ndienst\n";
    publishPackage({{"files.txt", list}, {"dienst", "neuer dienst"}});
    // The local list must equal the signed one, or a mismatch there could cause the refusal
    // instead of the changed plugin.
    testsupport::WriteFile(t.downloadFolder() + "files.txt", list);
    // Written after the signing, so the manifest still holds the digest of the former content.
    testsupport::WriteFile(remote("a.so"), "verändert");
    // A program of the installation that the update would stop and replace.
    ASSERT_TRUE(QFile::copy("/bin/sleep", program + "dienst"));
    QProcess dienst;
    // A real process started from the program folder; 600 seconds keep it alive well beyond the
    // test, so it ends early only if the update stops it.
    dienst.start(program + "dienst", {"600"});
    ASSERT_TRUE(dienst.waitForStarted());
    const QStringList before = snapshot();
    platform::ScriptedMessages messages;

    EXPECT_FALSE(run());

    expectUntouched(before);
    EXPECT_EQ(testsupport::ReadFile(program + "zelvo"), "alte zelvo");
    EXPECT_EQ(dienst.state(), QProcess::Running);
    // The comparison with the process number shows that the same process is still running, not one
    // that was stopped and started again.
    EXPECT_EQ(processesIn(program, "dienst"), QList<qint64>{dienst.processId()});
    EXPECT_TRUE(messages.contains(platform::MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
    // Nothing of the refused download is left for a later run.
    EXPECT_FALSE(QFileInfo::exists(t.downloadFolder() + "paket"));
    dienst.kill();
    dienst.waitForFinished();
}

// A file that cannot be prepared, and one that cannot be renamed into
// place after the program file was: the old set is whole again, the program
// file never deleted.
TEST_F(Install, AFileThatCannotBePutInPlaceLeavesTheOldSet) {
    publishPackage({{"aendern9.sql", "update X set Y = 1;"}});
    struct Case {
        const char* what;
        std::function<void()> prepare;
        ReplaceHook hook;
    };
    // The first case blocks the preparation with a folder that has content where the new file
    // should be written. The second lets everything be prepared and the program file be replaced,
    // then removes the waiting plugin, so the rollback has to undo a file already in place.
    const QList<Case> cases = {
        {"a folder where the new plugin is prepared",
         [&] { QDir().mkpath(program + "plugins/a.so.neu/inhalt"); },
         {}},
        {"the new plugin lost after the program was placed", [] {},
         [&](const QString& phase, const QString& target) {
             if (phase == "ersetzt" && target.endsWith("/zelvo")) QFile::remove(program + "plugins/a.so.neu");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one fixture, so the old state is built anew before each.
        oldInstallation();
        c.prepare();
        t.replaceHook = c.hook;
        status.clear();
        platform::ScriptedMessages messages;

        EXPECT_FALSE(run());

        const QStringList l = lines(status);
        EXPECT_TRUE(l.contains("Fehler: Die Datei " + program + "plugins/a.so kann nicht ersetzt werden."))
            << l.join("\n").toStdString();
        EXPECT_TRUE(l.contains("Fehler beim Update: Restore der Daten ..."));
        EXPECT_TRUE(l.filter("Lösche").isEmpty());
        // Includes the script's "0": a script installed along the way must be gone as well.
        EXPECT_EQ(installedSet(), oldSet);
        EXPECT_TRUE(
            messages.contains(platform::MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
        // In the first case the test made this folder itself, and its name ends in ".neu", so it
        // has to go before the search for leftovers. In the second case there is nothing to
        // remove.
        QDir(program + "plugins/a.so.neu").removeRecursively();
        EXPECT_EQ(leftovers(), QStringList());
    }
}

// The update killed at the first file of each step of putting the files in
// place: at that instant the program file is there, and afterwards the start
// of the program (or the next update) leaves one whole set.
TEST_F(Install, AKillWhileTheFilesArePlacedLeavesOneWholeSet) {
    publishPackage({{"aendern9.sql", "update X set Y = 1;"}});
    // Decides the expected direction. Halted at "vorbereitet", no file has been renamed and the
    // old set is brought back; halted at "ersetzt", the program file is already new and the rest
    // must follow.
    struct Case {
        const char* halt;
        bool nextUpdate; // else the program's start finishes it
        bool completed;  // the new set afterwards, else the old one
    };
    const QList<Case> cases = {
        {"vorbereitet", false, false}, {"ersetzt", false, true}, {"ersetzt", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.halt) + (c.nextUpdate ? " next update" : " start"));
        oldInstallation();
        // The run to be killed needs a process of its own, so the servers' data, the folders and
        // the step to halt at reach it through this file.
        const QString settings = dir.filePath("lauf.ini");
        {
            // The block ends before the process starts, so the settings are on disk when it reads
            // them.
            QSettings ini(settings, QSettings::IniFormat);
            ini.setValue("appData", appData->path());
            ini.setValue("temp", platform::tempDir());
            ini.setValue("ftpHost", t.server.ftpHost);
            ini.setValue("ftpPort", t.server.ftpPort);
            ini.setValue("ftpUser", t.server.ftpUser);
            ini.setValue("ftpPassword", t.server.ftpPassword);
            ini.setValue("httpBase", t.server.httpBase);
            ini.setValue("publicKey", t.server.publicKey);
            ini.setValue("program", program);
            ini.setValue("halt", c.halt);
            ini.setValue("log", dir.filePath("lauf.log"));
        }
        QProcess killed;
        // Error output goes to the test's own, which leaves standard output to the HALT line that
        // is parsed below.
        killed.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        killed.start(ZELVO_TEST_TAMSORN_RUN, {settings});
        ASSERT_TRUE(killed.waitForStarted());
        QByteArray out;
        // Output may arrive in pieces, so it is gathered up to the first line break. If the time
        // runs out, the text stays incomplete and the check after the loop fails with the log.
        while (!out.contains('\n') && killed.waitForReadyRead(testsupport::kHangLimitMs))
            out += killed.readAllStandardOutput();
        ASSERT_TRUE(out.startsWith("HALT " + program.toUtf8() + "zelvo"))
            << out.toStdString() << testsupport::ReadFile(dir.filePath("lauf.log")).toStdString();
        // The program file at the instant of the kill: whole, old or new.
        EXPECT_EQ(testsupport::ReadFile(program + "zelvo"), c.completed ? "neue zelvo" : "alte zelvo");
        // A start while the run still works leaves its files alone.
        const QStringList during = snapshot();
        status.clear();
        // The halted process is still alive here, and the expected result is true: an update at
        // work elsewhere does not count as a failure of the start.
        EXPECT_TRUE(finishUnfinishedUpdate(program, [&](const QString& text, int) { status.addItem(text); }));
        EXPECT_EQ(lines(status), QStringList{"Ein Update dieser Installation läuft gerade (" + program +
                                             kReplaceMark + "); seine Dateien werden nicht angerührt."});
        EXPECT_EQ(snapshot(), during);
        ::kill(pid_t(killed.processId()), SIGKILL);
        // The kill takes effect only when the process has ended, and with it any file lock it
        // held; the recovery below must not begin earlier.
        ASSERT_TRUE(killed.waitForFinished(testsupport::kHangLimitMs));
        ASSERT_FALSE(leftovers().isEmpty()); // the kill left the replacement half done

        status.clear();
        platform::ScriptedMessages messages;
        if (c.nextUpdate) {
            // The next update first deals with the interrupted one and must then succeed itself;
            // the message about the completion is expected in the same list.
            EXPECT_TRUE(run()) << lines(status).join("\n").toStdString();
        } else {
            const StatusLine line = [&](const QString& text, int) { status.addItem(text); };
            EXPECT_TRUE(finishUnfinishedUpdate(program, line));
        }
        const QStringList l = lines(status);
        EXPECT_TRUE(l.contains(c.completed ? "Das abgebrochene Update ist abgeschlossen."
                                           : "Die bisherigen Dateien sind wieder eingesetzt."))
            << l.join("\n").toStdString();
        // At the kill only the program file had been placed, so the new set proves that plugin,
        // version and script were brought in by the recovery.
        EXPECT_EQ(installedSet(), c.completed ? newSet : oldSet);
        EXPECT_EQ(leftovers(), QStringList());
        // Once finished, the start finds nothing more to do.
        status.clear();
        EXPECT_TRUE(finishUnfinishedUpdate(program, [&](const QString& text, int) { status.addItem(text); }));
        EXPECT_EQ(status.count(), 0);
    }
}

// A drive that keeps no locks: the update says so, naming the folder, before
// anything is fetched, backed up or changed; the program's start, which
// would finish an interrupted update, leaves its mark as it is.
int lockRefusedWith = 0;
// Takes the place of flock and fails in the same manner, with -1 and the reason in errno. The
// reason comes from the variable above, which the test sets before each round.
int refuseLock(int, int) {
    errno = lockRefusedWith;
    return -1;
}

TEST_F(Install, ADriveWithoutLocksIsToldBeforeAnythingIsFetched) {
    // The message names the folder without its trailing slash, which cleanPath removes:
    // "/x/programm/" becomes "/x/programm".
    const QString refusal =
        "Fehler: Das Laufwerk des Ordners " + QDir::cleanPath(program) +
        " kann keine Dateien sperren, wie es das Update braucht; es wird nichts verändert.";
    // SetUp has already put the list there, so the folder is compared with its earlier content and
    // not expected to be empty.
    const QStringList fetchedBefore =
        QDir(t.downloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Puts the real lock function back at the end of each round, also when a check leaves the test
    // early; the last run() below depends on it.
    struct Refused {
        Refused() { setFlockForTesting(refuseLock); }
        ~Refused() { setFlockForTesting(nullptr); }
    };
    // Three errors by which a system says that locks are unavailable or unsupported, as opposed to
    // a lock held by somebody else.
    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(error);
        lockRefusedWith = error;
        const Refused refused;
        status.clear();
        const QStringList before = snapshot();
        platform::ScriptedMessages messages;

        EXPECT_FALSE(run());

        const QStringList l = lines(status);
        // The complete list is compared: nothing about a download or a backup may stand between
        // the first line and the refusal.
        EXPECT_EQ(l, (QStringList{"Installiere nach: " + program, refusal,
                                  "Beim Update ist ein Fehler aufgetreten!"}));
        EXPECT_TRUE(
            messages.contains(platform::MessageKind::Error, "Beim Update ist ein Fehler aufgetreten!"));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(QDir(t.downloadFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), fetchedBefore);

        // The start of the program with an interrupted update's mark.
        testsupport::WriteFile(program + kReplaceMark, "[General]\nZustand=ersetzen\n");
        QStringList atStart;
        // Here the start reports failure, while an update that is still running gives true:
        // without locks it cannot tell whether the mark belongs to a live run.
        EXPECT_FALSE(finishUnfinishedUpdate(program, [&](const QString& text, int) { atStart << text; }));
        EXPECT_EQ(atStart, QStringList{refusal});
        EXPECT_TRUE(QFile::exists(program + kReplaceMark));
        // The mark would otherwise be part of the next round's snapshot and would make the final
        // run begin with a recovery.
        QFile::remove(program + kReplaceMark);
    }
    // With locks the same installation is updated.
    platform::ScriptedMessages messages;
    EXPECT_TRUE(run()) << lines(status).join("\n").toStdString();
}

// A mark naming a file outside the installation, plainly or through a link
// inside it: refused, and not one file of the mark is renamed.
TEST(UpdateReplace, AMarkNamingAFileOutsideTheInstallationRenamesNothing) {
    QTemporaryDir dir;
    const QString program = dir.filePath("programm") + "/", outside = dir.filePath("draussen");
    ASSERT_TRUE(QDir().mkpath(program + "plugins"));
    ASSERT_TRUE(QDir().mkpath(outside));
    // Paths through this link begin with the program folder when read as text but end outside it,
    // so a comparison of prefixes alone would accept the second and third case.
    ASSERT_TRUE(QFile::link(outside, program + "verweis"));
    const struct {
        const char* what;
        QString target;
    } cases[] = {
        {"outside", outside + "/fremd"},
        {"through a link to outside", program + "verweis/fremd"},
        {"through a link, a folder further down", program + "verweis/unter/fremd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Tidies the text only, without resolving links, so the path in the mark is also the one
        // the message must quote.
        const QString target = QDir::cleanPath(c.target);
        testsupport::WriteFile(program + "zelvo", "alte zelvo");
        // The program file comes first in the mark and its replacement is ready. If the names were
        // checked one at a time during the renaming, it would already be exchanged when the
        // outside path was noticed.
        testsupport::WriteFile(program + "zelvo.neu", "neue zelvo");
        testsupport::WriteFile(target, "alt");
        testsupport::WriteFile(target + ".neu", "neu");
        {
            // The block writes the mark to disk before the start of the program reads it.
            QSettings mark(program + kReplaceMark, QSettings::IniFormat);
            mark.setValue("Zustand", "ersetzen");
            mark.setValue("Dateien", QStringList{program + "zelvo", target});
            mark.setValue("Neu", QStringList());
        }
        QStringList status;
        EXPECT_FALSE(finishUnfinishedUpdate(program, [&](const QString& text, int) { status << text; }));
        EXPECT_EQ(status,
                  QStringList{"Fehler: Die Markierung " + program + kReplaceMark +
                              " eines abgebrochenen Updates nennt die Datei " + target +
                              " außerhalb der Installation; es wird nichts umbenannt, die Installation "
                              "muss geprüft werden."});
        EXPECT_EQ(testsupport::ReadFile(program + "zelvo"), "alte zelvo");
        EXPECT_EQ(testsupport::ReadFile(program + "zelvo.neu"), "neue zelvo");
        EXPECT_EQ(testsupport::ReadFile(target), "alt");
        EXPECT_EQ(testsupport::ReadFile(target + ".neu"), "neu");
        // The mark has to survive the refusal, since it is the only record that the installation
        // needs looking at.
        EXPECT_TRUE(QFileInfo::exists(program + kReplaceMark));
        QFile::remove(target + ".neu");
    }
}

TEST_F(Install, AnSqlFolderThatIsALinkIsRefusedBeforeAnythingChanges) {
    publishPackage({{"aendern9.sql", "update X set Y = 1;"}});
    const QString outside = dir.filePath("draussen");
    testsupport::WriteFile(outside + "/aendern1.sql", "fremd");
    // The name is free for the link because oldInstallation, called in SetUp, removes any Sql
    // folder.
    ASSERT_TRUE(QFile::link(outside, program + "Sql"));
    const QStringList before = snapshot();
    platform::ScriptedMessages messages;

    EXPECT_FALSE(run());

    const QStringList l = lines(status);
    EXPECT_TRUE(l.contains("Fehler: Das Verzeichnis " + program +
                           "Sql ist eine Verknüpfung; das Update verändert "
                           "nichts."))
        << l.join("\n").toStdString();
    EXPECT_EQ(snapshot(), before);
    // The snapshot does not follow links into other folders, so the content of the target is
    // checked on its own.
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{"aendern1.sql"});
}

TEST_F(Install, UnlistedOrChangedScriptsAreRefused) {
    // Two ways for a script to lack valid cover: in round 0 the manifest does not name it, in
    // round 1 it names it with the digest of other content.
    for (int variant = 0; variant < 2; ++variant) {
        QFile::remove(program + "Sql/aendern9.sql");
        testsupport::WriteFile(program + "zelvo", "alte zelvo");
        testsupport::WriteFile(program + "plugins/a.so", "altes plugin");
        status.clear();
        if (variant == 0) {
            publishPackage({});
            testsupport::WriteFile(remote("aendern9.sql"), "drop table X;"); // published, not in the manifest
        } else {
            // Publishing writes the script anew along with a matching manifest, so only the
            // overwriting that follows makes the two disagree.
            publishPackage({{"aendern9.sql", "update X set Y = 1;"}});
            testsupport::WriteFile(remote("aendern9.sql"), "drop table X;"); // another digest
        }
        // Taken after the files above were rewritten, as their new dates are part of what is
        // compared.
        const QStringList before = snapshot();
        platform::ScriptedMessages messages;
        EXPECT_FALSE(run()) << variant;
        EXPECT_FALSE(QFile::exists(program + "Sql/aendern9.sql")) << variant;
        expectUntouched(before);
    }
}
