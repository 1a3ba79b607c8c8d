#pragma once

#include "model/BeatRecords.h"

#include <vector>

namespace grovik
{
// Rules on one track's notes (steps 0..127, in list order) that generated beats keep.

// Removes every note on beat three of its bar (step mod 16 = 8) whose step `other` also holds;
// the rest keep their order. True when something was removed.
bool removeBeatThreeCollisions (std::vector<BeatEventV3>& track, const std::vector<BeatEventV3>& other);

// The largest number of notes on quarter steps (step mod 4 = 0) in any of the eight bars.
int maxQuarterHitsPerBar (const std::vector<BeatEventV3>& track);

// The longest run of notes one step apart; a note on the previous note's step keeps the run.
int longestStepRun (const std::vector<BeatEventV3>& track);

// The open hat (5) never on a quarter step nor on consecutive steps; the kick (0) never in a
// run over four steps (a repeated step starts a new run). Other tracks always pass.
bool isTrackPatternAcceptable (int trackIndex, const std::vector<BeatEventV3>& track);
} // namespace grovik
