// libFuzzer target: member lists read as the master-data import reads them
// (ReplayMemberList.h). Built and run by `make fuzz` only, under
// AddressSanitizer and UBSan.
#include "ReplayMemberList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::replayMemberList(data, size);
    return 0;
}
