/*
 * A do-nothing step plug-in for benchmarks. Its exported C functions return a fixed ID, class and
 * name and an empty configuration. Its execute only adds one to an atomic counter, which
 * benchNopRuns reads, so a benchmark can count step runs.
 */
#include <atomic>

#include "StepDataHub.h"

#define BENCH_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::atomic<long> s_nRuns{0};
char s_achEmpty[1] = {0};
char s_achID[] = "Nivo_BenchNop";
char s_achClass[] = "Bench";
char s_achName[] = "Nop";
} // namespace

BENCH_EXPORT const char* getID()
{
    return s_achID;
}

BENCH_EXPORT char* getArithmClass()
{
    return s_achClass;
}

BENCH_EXPORT char* getArithmName()
{
    return s_achName;
}

BENCH_EXPORT char* showConfigWindow(char*, StepDataHub*, bool)
{
    return s_achEmpty;
}

BENCH_EXPORT char* execute(char*, StepDataHub*)
{
    // Relaxed order is enough here: only the count itself is read, and no other data is handed
    // over with it.
    s_nRuns.fetch_add(1, std::memory_order_relaxed);
    return s_achEmpty;
}

BENCH_EXPORT long benchNopRuns()
{
    return s_nRuns.load(std::memory_order_relaxed);
}
