#pragma once
// Values the installation decides and the programs only read: the database
// user's password, the start dialog's master password and the defaults of
// the start password and of the scoring system's database password, and the
// passwords of transfer files and Torlind databases. They
// live in a file of the program folder (written by the build), never in code.
#include <QString>

namespace platform {

namespace installation {
inline constexpr const char* DatabasePassword = "Datenbank/Passwort";
inline constexpr const char* MasterPassword = "Start/Masterkennwort";
inline constexpr const char* StartPasswordDefault = "Start/Kennwort";
inline constexpr const char* MeytonPasswordDefault = "Meyton/Kennwort";
// The password with which the competition export and import open transfer
// files, and the one of a Torlind database that the imports read.
inline constexpr const char* TransferPassword = "Transfer/Kennwort";
inline constexpr const char* TorlindPassword = "Torlind/Kennwort";
// The online update: the maker's FTP server (host, optionally ":port") and
// its account, the HTTP base the files are downloaded from (ending in
// "/downloads/Zelvo") and the maker's Ed25519 public key (base64 of its 32
// bytes) that the downloads are checked against. No host: no update check.
inline constexpr const char* UpdateFtpHost = "Update/FtpServer";
inline constexpr const char* UpdateFtpUser = "Update/FtpBenutzer";
inline constexpr const char* UpdateFtpPassword = "Update/FtpKennwort";
inline constexpr const char* UpdateHttpBase = "Update/HttpBasis";
inline constexpr const char* UpdatePublicKey = "Update/Schluessel";
} // namespace installation

// "zelvo-installation.ini" in the program folder unless a test chose another.
QString installationFile();
void setInstallationFileForTesting(const QString& path);

// The stored value, empty when the file or the value is missing.
QString installationValue(const char* key);

} // namespace platform
