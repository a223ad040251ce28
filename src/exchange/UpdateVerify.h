#pragma once
// Checks what the update server sends before any of it is used: the manifest
// "manifest.sha256" (first line the version, then one SHA-256 per file as
// "<64 hex digits>  <name>") must carry a valid Ed25519 signature
// "manifest.sig" (64 bytes) by the key of the installation; each downloaded
// file must then match its digest in it. Downloaded code never runs, and no
// download replaces an installed file, unless it passed.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace exchange {

inline constexpr const char* kManifestFile = "manifest.sha256";
inline constexpr const char* kSignatureFile = "manifest.sig";

struct Manifest {
    int version = 0;
    QHash<QString, QByteArray> digests; // name -> 32 bytes

    bool names(const QString& name) const { return digests.contains(name); }
    // True when the file exists and its SHA-256 equals the manifest's for `name`.
    bool matches(const QString& name, const QString& file) const;
};

// Throws UpdateError (German) when the key is missing or malformed, the
// signature does not verify or the manifest cannot be read.
Manifest verifyManifest(const QByteArray& manifest, const QByteArray& signature,
                        const QString& publicKeyBase64);

// SHA-256 of the file's bytes; empty when it cannot be read.
QByteArray sha256OfFile(const QString& file);

} // namespace exchange
