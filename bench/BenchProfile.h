#pragma once
// Instruction counts of just the measured loop: under
//   valgrind --tool=callgrind --instr-atstart=no build/bench-bin/<bench>
// a benchmark that brackets its loop with these counts the loop only (the
// generated data before it is not simulated, which would take far longer).
// The list and its floor stay apart in the profile by their own functions
// (kept out of line). Outside valgrind both do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZELVO_BENCH_PROFILE_START() CALLGRIND_START_INSTRUMENTATION
#define ZELVO_BENCH_PROFILE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define ZELVO_BENCH_PROFILE_START() ((void)0)
#define ZELVO_BENCH_PROFILE_STOP() ((void)0)
#endif

#include <cstdlib>

// The size of a run: full, or full / ZELVO_BENCH_SCALE when that is set (a
// smaller run of the same work, for the slow runs under callgrind; the ratio
// to the floor is what counts).
inline int ZelvoBenchSize(int full) {
    const char* scale = std::getenv("ZELVO_BENCH_SCALE");
    const int by = scale ? std::atoi(scale) : 1;
    return by > 1 ? full / by : full;
}

// f() with its instructions counted: the call itself is seen by the profile,
// so an out-of-line f keeps its inclusive cost apart from the rest.
template <class F>
auto ZelvoBenchProfiled(F&& f) {
    ZELVO_BENCH_PROFILE_START();
    auto r = f();
    ZELVO_BENCH_PROFILE_STOP();
    return r;
}
