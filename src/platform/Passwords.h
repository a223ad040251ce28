#pragma once
// Salted password hashes (PBKDF2-SHA256) in a self-describing text form:
// "pbkdf2-sha256$<iterations>$<salt, base64>$<key, base64>".
// A stored hash is accepted only with an iteration count near the one we
// write (kIterations / 2 to 2 * kIterations): a crafted value cannot make a
// check take seconds. Every comparison of a secret runs in constant time.
#include <QString>

namespace platform {

QString hashPassword(const QString& password);
bool isPasswordHash(const QString& stored);
// False for anything that is not a well-formed hash.
bool verifyPassword(const QString& password, const QString& stored);

// The iteration count of the hashes we write, and the range we accept.
int passwordHashIterations();
int passwordHashIterationsMin();
int passwordHashIterationsMax();

// Compares a typed secret with a stored clear one (the master password, an
// installation default, a value from before hashing) in constant time: the
// time depends neither on where they differ nor on their lengths. An empty
// stored value never matches.
bool sameSecret(const QString& typed, const QString& stored);

} // namespace platform
