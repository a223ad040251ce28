#pragma once
// The CPU time of one run of an input, which is what the fuzz run judges an
// input by (tools/fuzz-judge): libFuzzer's own "Executed ... in N ms" is wall
// time, which a loaded machine stretches many times over. With
// ZELVO_FUZZ_CPU_TIMES set (tools/run-fuzz sets it for its replays) every run
// prints one line to stderr,
//   CPU time of the run: N us
// the CPU time of the whole process (every thread's) from the run's start to
// its end, so the process's start and the fuzzer's warm-up count for nothing.
// Without it the run is not timed (fuzzing prints nothing per input).
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace fuzzing {

inline long long processCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (long long)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

template <class Run> void timedRun(Run&& run) {
    static const bool wanted = std::getenv("ZELVO_FUZZ_CPU_TIMES") != nullptr;
    if (!wanted) {
        run();
        return;
    }
    const long long start = processCpuMicroseconds();
    run();
    std::fprintf(stderr, "CPU time of the run: %lld us\n", processCpuMicroseconds() - start);
    std::fflush(stderr);
}

} // namespace fuzzing
