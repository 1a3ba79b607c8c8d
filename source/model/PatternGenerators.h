#pragma once

#include "model/FxModel.h"
#include "model/StepLocks.h"
#include "model/TrackVocabulary.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace grovik
{
// The step-lock and FX-lane generators as the project model calls them. The model never depends
// on the generation code: the processor installs these function objects. A generator that is
// not installed does nothing: its layer of a Generate leaves the pad as it was, and a mutate
// cycle plays the pad's stored locks and FX lanes.

// The base values of each track's fifteen lock parameters (its current sound settings).
using LockBaseValues = std::array<std::array<float, (size_t) numLockParams>, (size_t) numTracks>;
// Per track, ascending steps.
using TrackStepLists = std::array<std::vector<int>, (size_t) numTracks>;

// One run of an FX row: `value` on steps firstStep .. firstStep + length - 1.
struct FxRun
{
    int row = 0;
    int firstStep = 0;
    int length = 0;
    std::uint8_t value = 0;
};

struct PatternGenerators
{
    // A complete new lock block for a pad: current block, loop start step, loop length in steps,
    // base values, note steps inside the loop per track (empty: not generated), seed, held
    // parameters, density, tension (0, 0.5 or 1), genre class (1 Hip-Hop, 2 Techno, 0 other),
    // the pad's lane mask.
    std::function<locks::Lane (const locks::Lane&, int, int, const LockBaseValues&, const TrackStepLists&, std::uint32_t,
                               const std::array<bool, (size_t) numLockParams>&, float, float, int, const LockLaneMask&)>
        generateLocks;

    // One mutate cycle of a pad's locks: current block, loop start, loop length, base values, the
    // cycle's note steps inside the loop, seed, level 0..3, held parameters, held tracks, lane mask.
    std::function<locks::Lane (const locks::Lane&, int, int, const LockBaseValues&, const TrackStepLists&, std::uint32_t, int,
                               const std::array<bool, (size_t) numLockParams>&, const std::array<bool, (size_t) numTracks>&,
                               const LockLaneMask&)>
        mutateLocks;

    // FX runs for a pad's loop: loop start, loop length, seed, the rows' effect types, held rows,
    // current lanes, density, tension (0, 0.5 or 1), Drum'n'Bass.
    std::function<std::vector<FxRun> (int, int, std::uint32_t, const std::array<int, (size_t) numFxRows>&,
                                      const std::array<bool, (size_t) numFxRows>&, const FxLanes&, float, float, bool)>
        generateFxLanes;

    // One mutate cycle of a pad's FX lanes: lanes, window start, window length, seed, level 0..3,
    // the rows' effect types and on flags, held rows, Drum'n'Bass.
    std::function<FxLanes (const FxLanes&, int, int, std::uint32_t, int, const std::array<int, (size_t) numFxRows>&,
                           const std::array<bool, (size_t) numFxRows>&, const std::array<bool, (size_t) numFxRows>&, bool)>
        mutateFxLanes;
};
} // namespace grovik
