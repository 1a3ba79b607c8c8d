#pragma once

#include "model/StepLocks.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>
#include <vector>

namespace grovik
{
// One requested change of one lock byte: 0 removes the lock, 1..255 sets it.
struct LockEdit
{
    int track = 0;
    int param = 0;
    int step = 0;
    std::uint8_t value = 0;

    bool operator== (const LockEdit& o) const noexcept
    {
        return track == o.track && param == o.param && step == o.step && value == o.value;
    }
};

// Copied lock bytes: values[i] holds parameter params[i]'s bytes for consecutive steps from
// startStep. It names no pad and no track, so a paste may land anywhere.
struct LockClipboard
{
    int startStep = 0;
    std::vector<int> params;
    std::vector<std::vector<std::uint8_t>> values;
};

// "Lock<pad>_<track>_<param>" under "StepLocks"; "Slots<track>" under "LockSlots".
juce::Identifier stepLockKey (int pad, int track, int param);
juce::Identifier lockSlotsKey (int track);

// A lane's 128 bytes as 256 lower-case hex digits, high nibble first; all zeros give "".
juce::String encodeLockLaneText (const locks::Lane& block, int track, int param);
// Reads a stored lane text into the block: characters other than 0-9 and a-f, and steps the
// text does not reach, read as 0.
void decodeLockLaneText (locks::Lane& block, int track, int param, const juce::String& text);

// The 128 bytes of a stored lane text, by the same rule.
std::array<std::uint8_t, (size_t) numSteps> decodeLockLaneBytes (const juce::String& text);

// Every lock of one pad from the "StepLocks" node (which may be invalid: no locks).
locks::Lane readStepLockBlock (const juce::ValueTree& stepLocks, int pad);

// One edit per differing byte, ordered by track, parameter, step.
std::vector<LockEdit> diffLockBlocks (const locks::Lane& before, const locks::Lane& after);

// The lanes of a track the user never chose: its default lanes, with parameters that hold locks
// somewhere moved in (in the fallback order) over lanes whose parameter holds none, taking lanes
// from the last to the first. withLocks flags parameters holding locks in any pad.
LockSlots placeLockedParams (int track, const LockLaneMask& withLocks);

// The result of showing `param` in `lane` of a track: the new lanes and, when the parameter
// that lane showed had to leave the track, which one (its locks are then deleted); -1 when the
// two lanes swapped or nothing changed.
struct LockLaneChoice
{
    LockSlots slots {};
    bool changed = false;
    int removedParam = -1;
};
LockLaneChoice chooseLockLane (const LockSlots& current, int lane, int param);
} // namespace grovik
