/*
 * Holds the one reader profile in force for the whole process and answers the readers' questions
 * from it: port name, protocol files, message wording. Each answer looks at the profile at the
 * moment of the call, so installing another one affects later calls, not a name or message already
 * fetched.
 */
#include "scoring/ReaderProfile.h"

#include "core/datamodule/TranslateString.h"
#include "core/datamodule/config.h"
#include "scoring/ReaderTiming.h"

namespace scoring {

namespace {
// Built on first use, so Zelvo's values are in place even when nothing was installed before the
// first question.
ReaderProfile& current() {
    static ReaderProfile profile = ZelvoReaderProfile();
    return profile;
}
} // namespace

ReaderProfile ZelvoReaderProfile() {
    return ReaderProfile{};
}

ReaderProfile MarpelReaderProfile(std::function<int()> port) {
    ReaderProfile p;
    p.port = std::move(port);
    p.protocolFiles = false;
    p.translateMessages = false;
    p.disagWaitStepMs = 10;
    p.disagTargets = 13;
    p.disagTeilerGrenze = QStringLiteral("9999.9");
    return p;
}

void SetReaderProfile(const ReaderProfile& profile) {
    current() = profile;
}

const ReaderProfile& readerProfile() {
    return current();
}

QString ReaderPortName() {
    const ReaderProfile& p = current();
    // The index counts from zero: 2 gives COM3. With neither a port function nor ZelvoConfig the
    // result is COM1.
    const int n = p.port ? p.port() : (ZelvoConfig ? ZelvoConfig->GetPort() : 0);
    return QStringLiteral("COM%1").arg(n + 1);
}

bool ReaderProtokoll() {
    return current().protocolFiles && ZelvoConfig && ZelvoConfig->GetProtokoll();
}

QString ReaderMessage(const QString& text) {
    return current().translateMessages ? TranslateString(text) : text;
}

} // namespace scoring
