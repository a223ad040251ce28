/*
 * Decides whether downloaded update data may be used. The manifest's raw bytes are checked against
 * an Ed25519 signature first, and only then parsed into a version and a table of file digests.
 * Later, files on disk are hashed and held against that table. A bad key, signature or manifest
 * throws UpdateError, while an unreadable or unlisted file just yields an empty digest or false.
 */
#include "exchange/UpdateVerify.h"

#include "exchange/UpdateTransfer.h"

#include <QCryptographicHash>
#include <QFile>
#include <openssl/evp.h>

namespace exchange {

QByteArray sha256OfFile(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return hash.result();
}

bool Manifest::matches(const QString& name, const QString& file) const {
    const auto it = digests.find(name);
    if (it == digests.end()) return false;
    const QByteArray actual = sha256OfFile(file);
    // An unreadable file hashes to an empty array, so emptiness is tested first and can never
    // count as a match.
    return !actual.isEmpty() && actual == *it;
}

Manifest verifyManifest(const QByteArray& manifest, const QByteArray& signature,
                        const QString& publicKeyBase64) {
    if (publicKeyBase64.trimmed().isEmpty())
        throw UpdateError(QStringLiteral("Kein Schlüssel zur Prüfung des Updates eingetragen!"));
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed().toLatin1());
    if (key.size() != 32)
        throw UpdateError(QStringLiteral("Der Schlüssel zur Prüfung des Updates ist ungültig."));
    if (signature.size() != 64) throw UpdateError(QStringLiteral("Die Signatur des Updates ist ungültig."));
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                 reinterpret_cast<const unsigned char*>(key.constData()), 32);
    if (!pkey) throw UpdateError(QStringLiteral("Der Schlüssel zur Prüfung des Updates ist ungültig."));
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 takes the whole message in one call and no separate digest, hence the null digest
    // type. Only a result of 1 means verified; 0 and negative values both fail. The objects are
    // freed before the throw below, and freeing a null context is allowed.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
                    EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                                     reinterpret_cast<const unsigned char*>(manifest.constData()),
                                     size_t(manifest.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    if (!ok) throw UpdateError(QStringLiteral("Die Signatur des Updates ist ungültig."));

    Manifest m;
    const QList<QByteArray> lines = manifest.split('\n');
    bool ok2 = false;
    m.version = lines.value(0).trimmed().toInt(&ok2);
    if (!ok2) throw UpdateError(QStringLiteral("Die Liste des Updates nennt keine Version."));
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        // With 64 hex digits and two spaces, gap is 64 and the name starts after trimming the
        // second space. Without a space gap is -1, which the test below rejects.
        const int gap = line.indexOf(' ');
        const QByteArray digest = QByteArray::fromHex(line.left(gap));
        const QString name = QString::fromUtf8(line.mid(gap + 1).trimmed()).remove(QLatin1Char('*'));
        if (gap != 64 || digest.size() != 32 || name.isEmpty())
            throw UpdateError(QStringLiteral("Die Liste des Updates ist beschädigt."));
        m.digests.insert(name, digest);
    }
    return m;
}

} // namespace exchange
