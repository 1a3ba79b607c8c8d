#pragma once

#include "model/ProgramFolders.h"
#include "model/ProjectStateService.h"

#include <juce_core/juce_core.h>

#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace brindlex::bench
{
// The dense beat's hits: the same bar eight times over on all twelve tracks, with a lock on
// every beat of every track. The benchmarks add their own FX lanes on top.
inline void addDenseBeatHits (grovik::ProjectStateService& service)
{
    const std::vector<std::vector<int>> steps {
        { 0, 4, 8, 10, 12 }, { 3, 11 }, { 4, 12 }, { 4, 12, 14 }, { 0, 2, 4, 6, 8, 10, 12, 14 },
        { 2, 6, 10, 14 }, { 11 }, { 9 }, { 7 }, { 0, 2, 4, 6, 8, 10, 12, 14 }, { 0 }, { 1, 3, 5, 7, 9, 11, 13, 15 }
    };
    std::vector<grovik::LockEdit> locks;
    for (int t = 0; t < grovik::numTracks; ++t)
        for (int bar = 0; bar < 8; ++bar)
            for (int s : steps[(size_t) t])
            {
                service.setStepActive (t, bar * 16 + s, true, true);
                if (s % 4 == 0)
                    locks.push_back ({ t, service.getLockSlots()[(size_t) t][0], bar * 16 + s, (std::uint8_t) (60 + 20 * (s % 3)) });
            }
    service.applyLockEdits (0, locks, "Locks", true);
}

// Pages the calling thread touched for the first time (minor faults): fresh memory costs its
// faults on top of its writes.
inline long threadMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Processing time of the calling thread: what a block costs, unaffected by other programs that
// share the machine (on a loaded machine the wall clock mostly measures the wait for a core).
inline double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}
// Writes the factory samples into the shared data folder with the sample generator built beside
// the benchmarks; false when it could not run or failed.
inline bool installFactorySamples()
{
    juce::ChildProcess process;
    return process.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, grovik::getFactorySamplesFolder().getFullPathName() })
           && (process.readAllProcessOutput(), process.waitForProcessToFinish (120000)) && process.getExitCode() == 0;
}
} // namespace brindlex::bench
