/*
 * Makes salted password hashes as text and checks typed passwords against them. hashPassword draws
 * a new salt, derives the key and joins four parts with '$'; parse splits such a text, and
 * verifyPassword derives again with the salt and count found there before it compares keys.
 * sameSecret handles values stored in clear and shares only the comparison.
 */
#include "platform/Passwords.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace platform {
namespace {
constexpr const char* kScheme = "pbkdf2-sha256";
constexpr int kIterations = 120000;
constexpr int kKeyLength = 32;
// The accepted counts run from 60000 to 240000, ends included. Raising kIterations moves both
// ends, and stored hashes below half the new count are then refused.
constexpr int kIterationsMin = kIterations / 2;
constexpr int kIterationsMax = kIterations * 2;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              kKeyLength);
}

bool constantTimeEqual(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differences are collected over the full length; leaving at the first one would tell its
    // position through the time taken.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt, key;
};

bool parse(const QString& stored, Parsed& out) {
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String(kScheme)) return false;
    bool ok = false;
    out.iterations = parts[1].toInt(&ok);
    // out may be partly filled when false comes back, so callers read it only after true.
    if (!ok || out.iterations < kIterationsMin || out.iterations > kIterationsMax) return false;
    auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    auto key = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyLength) return false;
    out.salt = *salt;
    out.key = *key;
    return true;
}
} // namespace

int passwordHashIterations() { return kIterations; }
int passwordHashIterationsMin() { return kIterationsMin; }
int passwordHashIterationsMax() { return kIterationsMax; }

bool sameSecret(const QString& typed, const QString& stored) {
    // Digests of equal length hide both lengths from the comparison's time.
    const QByteArray a = QCryptographicHash::hash(typed.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256);
    const bool equal = constantTimeEqual(a, b);
    return equal && !stored.isEmpty();
}

QString hashPassword(const QString& password) {
    QByteArray salt(16, Qt::Uninitialized);
    // Fills 16 / 4 = 4 words; a salt size that is no multiple of 4 would leave its last bytes
    // unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = derive(password, salt, kIterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(QLatin1String(kScheme))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool isPasswordHash(const QString& stored) {
    Parsed p;
    return parse(stored, p);
}

bool verifyPassword(const QString& password, const QString& stored) {
    Parsed p;
    if (!parse(stored, p)) return false;
    return constantTimeEqual(derive(password, p.salt, p.iterations), p.key);
}

} // namespace platform
