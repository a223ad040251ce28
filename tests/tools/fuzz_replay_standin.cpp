// A stand-in for a fuzzer's replay, built without libFuzzer: for each file
// given it runs one input through the fuzzers' own run clock (RunClock.h) and
// then prints libFuzzer's line with the run's wall time, as a replay does.
// An input is the milliseconds of CPU work its run does.
#include "RunClock.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace {

long long threadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

// Busy for that much CPU time of this thread, however long the wall clock takes.
void work(long long ms) {
    const long long end = threadCpuMicroseconds() + ms * 1000;
    volatile unsigned sink = 0;
    while (threadCpuMicroseconds() < end)
        for (int i = 0; i < 1000; ++i)
            sink = sink * 31 + unsigned(i);
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        long long ms = 0;
        std::ifstream(argv[i]) >> ms;
        const auto start = std::chrono::steady_clock::now();
        fuzzing::timedRun([&] { work(ms); });
        const auto wall =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        std::fprintf(stderr, "Executed %s in %lld ms\n", argv[i], (long long)wall.count());
    }
    return 0;
}
