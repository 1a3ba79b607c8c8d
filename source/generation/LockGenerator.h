#pragma once

// The lock generator: step locks for the drum tracks of one pad so that a generated beat moves
// (filter and pan LFOs, send throws, decay and crush accents, pitch and filter fills). It never
// invents notes, writes only in the shown lanes of unheld parameters inside the loop range, and
// repeats exactly for the same inputs and seed.

#include "model/GeneratorEntryPoints.h"
#include "model/MotionTemplates.h"

#include <vector>

namespace grovik
{
struct LockGroup
{
    std::vector<int> tracks; // the first one leads
    double patternWeight;
    double fillWeight;
};

// Ten groups: kick, rim, snare, clap, hats, the three toms, ride, cabasa (the crash is in none).
const std::vector<LockGroup>& lockGroupTable();

// One pass of the generator (generateLocks adds a plain-style rerun when a genre style wrote
// nothing).
locks::Lane generateLockMotions (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                                 const TrackNoteSteps& noteSteps, std::uint32_t seed, const HeldLockParams& heldParams,
                                 float density, float tension, int styleClass, const LockLaneMask& shown);

namespace motion
{
// LFO shapes: 0 raised cosine (from at the start, to at half the period), 1 rising ramp,
// 2 falling ramp, 3 triangle.
Template makeLfoTemplate (int lane, int shape, int bars, float from, float to, bool relative, float phase);

// Moves every value towards the parameter's neutral value (0 for relative curves, the default
// otherwise) by `amount`; Volume at its floor stays, Pitch is rounded and kept within 7 semitones.
Template scaleTemplate (Template t, float amount);
} // namespace motion
} // namespace grovik
