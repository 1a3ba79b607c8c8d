#pragma once

// The note and lock operations that the beat editor's menus build for a selection: each factory
// returns an operation with its constants captured by value, which the project service runs on
// copies inside one undo transaction (applyStepOperation, applyLockLaneOperation).
//
// Shared rules: an operation touches only notes on listed steps; velocities are clamped to
// 1..127 after every change; operations that move or add notes end with a stable sort by step.
// Randomised operations seed an mt19937 with seed + track (a wrapping 32-bit sum) at every call
// and draw once per changed note in list order, so each track has its own repeatable sequence.

#include "model/StepOperations.h"

#include <cstdint>
#include <vector>

namespace grovik
{
// ---- Note operations -------------------------------------------------------------------------
// Rotates the notes on listed steps by delta inside first..last; a note leaving one end of the
// span comes back in at the other.
StepEditOp makeRotateOp (int delta);
// Mirrors the notes on listed steps: step -> first + last - step.
StepEditOp makeMirrorOp();
// A note on every listed step with step mod 4 = 2 that holds none.
StepEditOp makeFillOffBeatsOp (int velocity);
// Scales velocities from 20 % to 100 % across the listed steps (rising), or back (falling).
StepEditOp makeFadeOp (bool rising);
StepEditOp makeVelocityOffsetOp (int delta);
// + amount on the positions within the beat (step mod 4) whose bit is set in mask, - amount on
// the others.
StepEditOp makeAccentOp (int amount, int mask);
StepEditOp makeHumanizeVelocityOp (int amount, int seed);
StepEditOp makeRandomizeVelocityOp (int low, int high, int seed);
StepEditOp makeSetVelocityOp (int velocity);
// Every note on a listed step back on the grid, ratcheted notes too.
StepEditOp makeQuantizeOp();
// A nudge of 0..amount (never early) for every note without a ratchet.
StepEditOp makeHumanizeNudgeOp (int amount, int seed);
StepEditOp makeSetNudgeOp (int nudge);
// A ratchet of count (2..4) on every note; ratcheted notes sit on the grid.
StepEditOp makeRatchetOp (int count);
StepEditOp makeRemoveRatchetsOp();

// ---- Lock operations -------------------------------------------------------------------------
constexpr int allLockParams = -1;

// Removes the locks of param (allLockParams: every parameter) on the listed steps.
LockLaneOp makeClearLocksOp (int param);
// Writes the lock byte on the listed steps; 0 removes the lock.
LockLaneOp makeSetLockOp (int param, std::uint8_t value);
// Runs each operation in order on the same block, track and steps.
LockLaneOp makeLockOpChain (std::vector<LockLaneOp> operations);

// Random locks and humanized locks of one parameter. These two are defined by the generation
// code next to its lock randomizer (a link-time dependency only, as for GeneratorEntryPoints.h).
LockLaneOp makeRandomizeLocksOp (int param, int seed);
// base: each track's current value of the parameter, used where a step holds no lock.
LockLaneOp makeHumanizeLocksOp (int param, float amount, int seed, const float (&base)[numTracks]);
} // namespace grovik
