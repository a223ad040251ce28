#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// Opens a document with the desktop's handler; false when that fails.
bool shellOpen(const QString& document);
// Starts a program detached, in the given working folder (its own folder when empty).
bool startProgram(const QString& program, const QStringList& arguments = {}, const QString& workingDir = {});
// Elevation does not exist here: starts normally and says whether the start worked.
bool runAs(const QString& program, const QString& parameters);

} // namespace platform
