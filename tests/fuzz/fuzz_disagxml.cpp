// libFuzzer target: Disag result files read as the import reads them
// (ReplayDisagXml.h). Built and run by `make fuzz` only, under
// AddressSanitizer and UBSan.
#include "ReplayDisagXml.h"
#include "RunClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::timedRun([&] { fuzzing::replayDisagXml(data, size); });
    return 0;
}
