#pragma once
#include <QString>

namespace platform {

// Folder of the running executable, ending in a separator.
QString programDir();
// The user's temp folder, ending in a separator.
QString tempDir();
// Data folder shared by all users; no trailing separator, not created, empty when unknown.
QString commonAppDataDir();
// Documents folder shared by all users; empty when the system has none (Linux).
QString GetCommonDocumentsDir();
// The computer's name, trimmed; empty when it cannot be read.
QString computerName();

// Test hooks: an empty text restores the system's answer.
void setProgramDirForTesting(const QString& folder);
void setTempDirForTesting(const QString& folder);
void setCommonAppDataDirForTesting(const QString& folder);
void setComputerNameForTesting(const QString& name);
void setCommonDocumentsDirForTesting(const QString& folder);

} // namespace platform
