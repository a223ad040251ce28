/*
 * Talks to the update server through libcurl: FTP with an account for listings and file dates,
 * HTTP for status codes and downloads. FtpClient keeps one curl handle and a current folder, and
 * its operations go through request(), which sets the handle up afresh, builds the full URL and
 * turns a curl failure into an UpdateError. The HTTP functions use a handle of their own per call
 * and throw the same error. Ping and GetIp use Qt's network classes instead and report failure by
 * their return value.
 */
#include "exchange/UpdateTransfer.h"

#include "platform/Installation.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QIODevice>
#include <QTcpSocket>
#include <QUrl>
#include <curl/curl.h>

namespace exchange {
namespace {

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~CurlGlobal() { curl_global_cleanup(); }
};

// The local static runs curl_global_init once, at the first call, even with several threads, and
// its cleanup at program end. It must come before a handle is created.
void ensureCurl() {
    static CurlGlobal global;
}

// libcurl takes a return value other than the number of bytes offered as a write error, so the
// full count is returned.
size_t toBuffer(char* data, size_t size, size_t count, void* target) {
    static_cast<QByteArray*>(target)->append(data, qsizetype(size * count));
    return size * count;
}

size_t toDevice(char* data, size_t size, size_t count, void* target) {
    const qint64 n = static_cast<QIODevice*>(target)->write(data, qint64(size * count));
    // A failed write returns 0 and a partial one its smaller count; both make libcurl end the
    // transfer with an error, so a full disk does not pass as success.
    return n < 0 ? 0 : size_t(n);
}

// The error without anything of the account in it.
QString errorText(CURLcode code, const char* buffer, const QString& secret) {
    QString text = QString::fromUtf8(buffer && *buffer ? buffer : curl_easy_strerror(code));
    // An empty secret is skipped because an empty search text matches between all characters and
    // would fill the message with asterisks.
    if (!secret.isEmpty()) text.replace(secret, QStringLiteral("***"));
    return text;
}

// The error buffer belongs to the caller and must live until the transfer has ended.
void commonOptions(CURL* c, char* errors) {
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    // A transfer may be long; one that stalls for a minute is given up.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
}

// Parts are encoded one by one so the slashes between them stay separators; empty parts vanish:
// "/a//b c/" becomes "a/b%20c".
QString encodedPath(const QString& path) {
    QStringList parts;
    for (const QString& p : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parts << QString::fromLatin1(QUrl::toPercentEncoding(p));
    return parts.join(QLatin1Char('/'));
}

} // namespace

UpdateServer UpdateServer::fromInstallation() {
    UpdateServer s;
    QString host = platform::installationValue(platform::installation::UpdateFtpHost).trimmed();
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        // Only a valid port is split off: "server:2121" gives host "server" and port 2121, while
        // "server:0" or "server:70000" stays whole as the host and the default port remains.
        if (ok && port > 0 && port <= 65535) {
            s.ftpPort = quint16(port);
            host = host.left(colon);
        }
    }
    s.ftpHost = host;
    s.ftpUser = platform::installationValue(platform::installation::UpdateFtpUser);
    s.ftpPassword = platform::installationValue(platform::installation::UpdateFtpPassword);
    s.httpBase = platform::installationValue(platform::installation::UpdateHttpBase).trimmed();
    s.publicKey = platform::installationValue(platform::installation::UpdatePublicKey).trimmed();
    return s;
}

QString UpdateServer::url(const QString& fileName) const {
    QString base = httpBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The name is encoded as a whole, so a slash in it becomes %2F and it stays one segment of the
    // path.
    return base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

FtpClient::FtpClient(UpdateServer server) : server_(std::move(server)) {
    ensureCurl();
    curl_ = curl_easy_init();
}

FtpClient::~FtpClient() {
    Disconnect();
}

QString FtpClient::folderUrl() const {
    QString url = QStringLiteral("ftp://%1:%2/").arg(server_.ftpHost).arg(server_.ftpPort);
    const QString path = encodedPath(folder_);
    // The closing slash makes libcurl treat the URL as a folder and list it; a name appended to it
    // addresses a file.
    if (!path.isEmpty()) url += path + QLatin1Char('/');
    return url;
}

QByteArray FtpClient::request(const QString& name, bool listOnly, bool noBody) {
    if (!curl_) throw UpdateError(QStringLiteral("Keine Verbindung zum FTP-Server."));
    CURL* c = static_cast<CURL*>(curl_);
    char errors[CURL_ERROR_SIZE] = {};
    // Clears the options of the previous call, so the NOBODY set for a file date does not carry
    // over to a listing. Open connections survive the reset and can be used again.
    curl_easy_reset(c);
    commonOptions(c, errors);
    const QByteArray url = (folderUrl() + QString::fromLatin1(QUrl::toPercentEncoding(name))).toUtf8();
    const QByteArray user = server_.ftpUser.toUtf8(), password = server_.ftpPassword.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    curl_easy_setopt(c, CURLOPT_TRANSFERTEXT, 0L);
    QByteArray body;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toBuffer);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    if (listOnly) curl_easy_setopt(c, CURLOPT_DIRLISTONLY, 1L);
    if (noBody) {
        curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
        // The date must be asked for before the transfer; FileDate reads it from the handle
        // afterwards.
        curl_easy_setopt(c, CURLOPT_FILETIME, 1L);
    }
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) throw UpdateError(errorText(rc, errors, server_.ftpPassword));
    return body;
}

void FtpClient::Connect() {
    folder_.clear();
    // Listing the start folder proves that the server answers and accepts the account; the names
    // are dropped.
    request(QString(), true, false);
}

void FtpClient::ChangeDir(const QString& remotePath) {
    const QString previous = folder_;
    // Set before the request, which builds its URL from folder_, and put back if the listing
    // fails. The path replaces the old folder and is not taken relative to it.
    folder_ = remotePath;
    try {
        request(QString(), true, false);
    } catch (...) {
        folder_ = previous;
        throw;
    }
}

QStringList FtpClient::List() {
    QStringList names;
    for (const QByteArray& line : request(QString(), true, false).split('\n')) {
        const QString name = QString::fromUtf8(line).trimmed();
        // trimmed() above removes the carriage return of each line, and section keeps what follows
        // the last slash: "pub/a.zip" gives "a.zip".
        if (!name.isEmpty()) names << name.section(QLatin1Char('/'), -1);
    }
    return names;
}

QDateTime FtpClient::FileDate(const QString& name) {
    request(name, false, true);
    curl_off_t time = -1;
    // Reads the result of the request just made, so no other request may come between. A server
    // that gives no date leaves -1, and the caller gets an invalid QDateTime.
    curl_easy_getinfo(static_cast<CURL*>(curl_), CURLINFO_FILETIME_T, &time);
    if (time < 0) return {};
    return QDateTime::fromSecsSinceEpoch(qint64(time), Qt::UTC);
}

void FtpClient::Disconnect() {
    if (curl_) curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_ = nullptr;
}

int httpHead(const QString& url) {
    ensureCurl();
    CURL* c = curl_easy_init();
    char errors[CURL_ERROR_SIZE] = {};
    commonOptions(c, errors);
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    const CURLcode rc = curl_easy_perform(c);
    long status = 0;
    // An HTTP error such as 404 is returned as a number, since only a failed transfer throws. The
    // code must be read before the handle is freed.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) throw UpdateError(errorText(rc, errors, {}));
    return int(status);
}

void httpGet(const QString& url, QIODevice& out) {
    ensureCurl();
    CURL* c = curl_easy_init();
    char errors[CURL_ERROR_SIZE] = {};
    commonOptions(c, errors);
    const QByteArray u = url.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    // Makes a status of 400 or above a failure; without it the server's error page would be
    // written to the output as the file. After an exception the output may hold part of the data.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, toDevice);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &out);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) throw UpdateError(errorText(rc, errors, {}));
}

// Tests whether a TCP connection to the port succeeds, not an ICMP echo, and blocks for up to
// timeoutMs.
bool Ping(const QString& host, quint16 port, int timeoutMs) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    const bool ok = socket.waitForConnected(timeoutMs);
    socket.abort();
    return ok;
}

// Blocks during the lookup. With several IPv4 addresses the last one wins; a failed lookup or a
// host with only IPv6 addresses gives an empty string.
QString GetIp(const QString& host) {
    const QHostInfo info = QHostInfo::fromName(host);
    QString last;
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol) last = a.toString();
    return last;
}

} // namespace exchange
