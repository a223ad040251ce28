#pragma once
// What the serial readers take from the program that runs them. Zelvo and
// the quick evaluation program use the same reader dialogs; they differ only
// in where the port comes from, whether protocol files are written, whether
// messages go through the second wording, and in three details of the Disag
// Windows reader. The program installs its profile once at start; without
// one the readers behave as Zelvo's.
#include <QString>

#include <functional>

namespace scoring {

struct ReaderProfile {
    // The port index n of "COM" + (n + 1); unset: Zelvo's per-PC setting PORT.
    std::function<int()> port;
    // PROTO1.TXT, PROTO2.TXT and proto3.txt, when the per-PC setting PROTOKOLL is on.
    bool protocolFiles = true;
    // Messages through the second wording (TranslateString).
    bool translateMessages = true;
    // Disag Windows: the pause before an unanswered telegram goes out again,
    // on top of the repeat delay; 0: the line's quiet gap (ReaderTiming).
    int disagWaitStepMs = 0;
    // Disag Windows: how many entries of the target list the dialog offers.
    int disagTargets = 14;
    // Disag Windows: the Teiler limit the initialisation telegram carries.
    QString disagTeilerGrenze = QStringLiteral("25000");
};

// Zelvo's profile.
ReaderProfile ZelvoReaderProfile();
// The quick evaluation program's: port from its own settings, no protocol
// files, untranslated messages, a 10 ms wait step, 13 targets, Teiler limit 9999.9.
ReaderProfile MarpelReaderProfile(std::function<int()> port);

void SetReaderProfile(const ReaderProfile& profile);
const ReaderProfile& readerProfile();

// "COM" + (port + 1) of the profile in force.
QString ReaderPortName();
// Whether the protocol files are written now.
bool ReaderProtokoll();
// A message as the profile shows it.
QString ReaderMessage(const QString& text);

} // namespace scoring
