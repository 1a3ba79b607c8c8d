#pragma once

// The lock and FX-lane generators and mutators that the project service calls. They belong to
// the generation code, which builds on the model, so the model only declares them here and the
// generation code defines them (the dependency is at link time only).

#include "model/FxModel.h"
#include "model/StepLocks.h"
#include "model/TrackLockValues.h"
#include "model/TrackVocabulary.h"

#include <array>
#include <cstdint>
#include <vector>

namespace grovik
{
using TrackLockBases = std::array<TrackLockValues, (size_t) numTracks>;
using TrackNoteSteps = std::array<std::vector<int>, (size_t) numTracks>; // sorted steps per track
using HeldLockParams = std::array<bool, (size_t) numLockParams>;
using HeldTracks = std::array<bool, (size_t) numTracks>;
using FxRowEffects = std::array<int, (size_t) numFxRows>;
using HeldFxRows = std::array<bool, (size_t) numFxRows>;

// Genre styles of the lock generator.
constexpr int lockStyleDefault = 0;
constexpr int lockStyleHipHop = 1;
constexpr int lockStyleTechno = 2;

// One FX event proposed by the FX-lane generator. Callers read row, start, length and value.
struct FxPlacement
{
    int row = 0;
    int start = 0;      // absolute step
    int length = 0;     // steps
    bool tied = false;  // always false
    int value = 1;      // preset 1..4
    int phrase = 0;     // phrase length in bars for a phrase repeat, else 0
    bool feature = false;
    bool barEndFill = false;
};

// A new lock block for a pad: inside startStep .. startStep+lengthSteps-1, the shown lanes of
// unheld parameters are rolled afresh on the given note steps; everything else is `current`.
// density and tension are 0 (low), 0.5 (mid) or 1 (high); styleClass one of lockStyle*.
locks::Lane generateLocks (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                           const TrackNoteSteps& noteSteps, std::uint32_t seed, const HeldLockParams& heldParams,
                           float density, float tension, int styleClass, const LockLaneMask& shown);

// A slightly changed copy of a pad's locks for one mutate cycle (level 0..3); the same inputs
// and seed give the same result.
locks::Lane mutateLocks (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                         const TrackNoteSteps& noteSteps, std::uint32_t seed, int level, const HeldLockParams& heldParams,
                         const HeldTracks& heldTracks, const LockLaneMask& shown);

// FX events for the loop window startStep .. startStep+length-1; only the held rows of
// currentLanes are read. Empty for a window under one bar or a negative start.
std::vector<FxPlacement> generateFxLanes (int startStep, int length, std::uint32_t seed, const FxRowEffects& rowEffects,
                                          const HeldFxRows& heldRows, const FxLanes& currentLanes, float density,
                                          float tension, bool isDnB);

// A slightly changed copy of `lanes` inside the window for one mutate cycle (level 0..3).
void mutateFxLanes (FxLanes& out, const FxLanes& lanes, int startStep, int length, std::uint32_t seed, int level,
                    const FxRowEffects& rowEffects, const HeldFxRows& heldRows, bool isDnB);

// Writes placements into an empty grid (rows outside 0..3 and steps above 127 skipped, values
// above 4 written as 0).
FxLanes fxGridFromPlacements (const std::vector<FxPlacement>& placements);
} // namespace grovik
