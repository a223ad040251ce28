#pragma once
// The maker's update servers and the transfers from them (libcurl): an FTP
// server for the remote folder, its names and file dates, and an HTTP server
// the files are downloaded from. Where they are and the FTP account are
// values of the installation file; no host means no update check.
//
// The FTP password goes to libcurl as an option, never into a URL, and no
// error text carries it; FTP uses TLS when the server offers it.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <stdexcept>

class QIODevice;

namespace exchange {

// A failed transfer; the text is German and may be shown.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

struct UpdateServer {
    QString ftpHost;
    quint16 ftpPort = 21;
    QString ftpUser;
    QString ftpPassword;
    QString httpBase;  // ends in "/downloads/Zelvo"
    QString publicKey; // base64 of the 32 bytes of the maker's Ed25519 key

    static UpdateServer fromInstallation();
    bool hasHost() const { return !ftpHost.isEmpty(); }
    QString url(const QString& fileName) const;
};

class FtpClient {
public:
    explicit FtpClient(UpdateServer server);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Logs in (by listing the top folder); throws UpdateError.
    void Connect();
    // Changes into the folder (checked by listing it); throws UpdateError.
    void ChangeDir(const QString& remotePath);
    // Names in the current folder, in the server's order; throws UpdateError.
    QStringList List();
    // The file's date on the server; null when the server gives none.
    QDateTime FileDate(const QString& name);
    void Disconnect();

private:
    QByteArray request(const QString& path, bool listOnly, bool noBody);
    QString folderUrl() const;

    UpdateServer server_;
    void* curl_ = nullptr;
    QString folder_;
};

// HTTP HEAD: the status code; throws UpdateError when no answer came.
int httpHead(const QString& url);
// HTTP GET into the device; throws UpdateError unless the answer is 200.
void httpGet(const QString& url, QIODevice& out);

// TCP connect to the FTP port within the time-out (an ICMP echo needs privileges).
bool Ping(const QString& host, quint16 port, int timeoutMs);
// The host's IPv4 address (the last one the resolver gives); empty when unresolved.
QString GetIp(const QString& host);

} // namespace exchange
