// libFuzzer target: member lists read as the master-data import reads them
// (ReplayMemberList.h). Built and run by `make fuzz` only, under
// AddressSanitizer and UBSan.
#include "ReplayMemberList.h"
#include "RunClock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::timedRun([&] { fuzzing::replayMemberList(data, size); });
    return 0;
}
