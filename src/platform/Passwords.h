#pragma once
// Salted password hashes (PBKDF2-SHA256) in a self-describing text form:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>".
#include <QString>

namespace platform {

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
// False for anything that is not a well-formed hash.
bool verifyPassword(const QString& password, const QString& stored);

} // namespace platform
