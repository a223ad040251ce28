// libFuzzer target: stored reports read back and painted (ReplayInput.h).
// Built and run by `make fuzz` only, under AddressSanitizer and UBSan.
#include "ReplayInput.h"

#include <QGuiApplication>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_report";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    // Qt's warnings about refused images and fonts would drown the fuzzer's own output.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::replayInput(data, size);
    return 0;
}
