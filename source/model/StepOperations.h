#pragma once

#include "model/BeatRecords.h"
#include "model/StepLocks.h"

#include <functional>
#include <map>
#include <vector>

namespace grovik
{
// Edits one track's notes (kept sorted by step) over its selected steps (ascending, no
// repeats). Operations are pure edits of what they are given: the project service runs them
// on copies, stores what changed and owns the undo transaction.
using StepEditOp = std::function<void (std::vector<BeatEventV3>& notes, const std::vector<int>& steps, int track)>;

// Edits one track's entries of a pad's lock block at the selected steps.
using LockLaneOp = std::function<void (locks::Lane& lane, int track, const std::vector<int>& steps)>;

namespace stepops
{
constexpr int defaultFillVelocity = 100;
constexpr int defaultReferenceVelocity = 100;
constexpr double offBeatVelocityScale = 0.8; // the softer hits of triplet and swing fills
// Eighth-note triplets fall 0, 4/3 and 8/3 steps into a beat: steps 0, 1 + 8/24 and 2 + 16/24.
constexpr int tripletSecondNudge = 8;
constexpr int tripletThirdNudge = 16;
// The 5/8 swing's second hit: step 2 + 10/24 of a step into the beat.
constexpr int fiveEighthsSwingNudge = 10;

// Adds a note on every listed step whose distance from the first listed step is a multiple
// of the interval and that holds no note yet. Nothing happens for an interval of 0 or less.
StepEditOp makeFillEveryNth (int interval, int velocity = defaultFillVelocity);
// Adds a note on listed steps that fall on the "and" of a beat (step mod 4 = 2).
StepEditOp makeFillOffBeats (int velocity = defaultFillVelocity);
// Rotates the notes on listed steps within the span first..last.
StepEditOp makeShift (int offset);
// Compresses the selection into its first half and repeats it (faster), or stretches it.
StepEditOp scaleSpeed (bool faster);
// Replaces the selection with a Euclidean rhythm laid against the bar.
StepEditOp fillEuclid (int pulses, int length);
// Replaces each track's selection with the map's notes, whose steps are relative to the first
// selected step; notes that land on unselected steps are dropped.
StepEditOp makeReplaceStepsOp (std::map<int, std::vector<BeatEventV3>> eventsByTrack);

// Operations without parameters, usable directly as a StepEditOp.
void fillTriplets (std::vector<BeatEventV3>& notes, const std::vector<int>& steps, int track);
void fillFiveEighthsSwing (std::vector<BeatEventV3>& notes, const std::vector<int>& steps, int track);
void reverseSteps (std::vector<BeatEventV3>& notes, const std::vector<int>& steps, int track);
void clearStepsOp (std::vector<BeatEventV3>& notes, const std::vector<int>& steps, int track);
// Switches single steps, as a click or a drag over a step row or a note strip does: a step mapped
// to true gets a note {nudge 0, velocity 100, no ratchet} unless it holds one, a step mapped to
// false loses every note on it. Steps outside 0..127 are left alone.
void switchSteps (std::vector<BeatEventV3>& notes, const std::map<int, bool>& onOff);

// Bjorklund's even spread of `pulses` set entries over `length` (empty for length 0 or less).
std::vector<bool> euclidPattern (int pulses, int length);

// A menu entry of the beat editor's selection menu.
struct StepOperationMenuItem
{
    const char* label;
    StepEditOp op;
};
std::vector<StepOperationMenuItem> makeSelectionMenuOperations();
} // namespace stepops
} // namespace grovik
