#pragma once
// A list that cannot be printed still writes its other outputs: its stored
// report and its CSV copy do not depend on the printer. Report::run notes a
// printer's failure here instead of throwing, the list goes on, and the
// failure is told once the event that ran the list is over, with the files
// the list wrote meanwhile, so that the user learns where its data went.
// All in the user-interface thread.
#include <QString>
#include <QStringList>

namespace report {

// Notes that the list could not be printed; the message follows when the
// event loop of the list's level runs again.
void notePrintFailure(const QString& title, const QString& reason);
// A file the list wrote (a CSV copy); kept only while a failure is pending.
void noteListFile(const QString& path);
// The message for what is pending (empty when nothing is); clears it.
QString takePrintFailureMessage();

} // namespace report
