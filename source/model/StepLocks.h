#pragma once

#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>

namespace grovik
{
// The fifteen sound parameters a step can lock, by index.
enum LockParam
{
    lockPitch = 0,
    lockFilter = 1,
    lockDecay = 2,
    lockCrush = 3,
    lockPan = 4,
    lockVolume = 5,
    lockAttack = 6,
    lockReso = 7,
    lockDrive = 8,
    lockLow = 9,
    lockMid = 10,
    lockHigh = 11,
    lockSend1 = 12,
    lockSend2 = 13,
    lockSend3 = 14,
};
constexpr int numLockParams = 15;
constexpr int numLockLanes = 4; // lanes a track shows at a time

namespace locks
{
constexpr int laneSize = numTracks * numLockParams * numSteps; // 23,040 bytes

// Every step lock of one pad: one byte per track, parameter and step, track-major. Byte 0 is
// "no lock", 1..255 an encoded value. A plain value: copied, compared and cut as an array.
using Lane = std::array<std::uint8_t, (size_t) laneSize>;

constexpr size_t byteIndex (int track, int param, int step) noexcept
{
    return (size_t) ((track * numLockParams + param) * numSteps + step);
}
} // namespace locks

struct LockParamSpec
{
    const char* name;
    float minimum;
    float maximum;
    float step;
    float defaultValue;
};

// Parameter records; indices outside 0..14 are clamped into it.
const LockParamSpec& getLockParamSpec (int param) noexcept;

// Drive, Low, Mid and High exist in the block but are never shown in a lane nor played per step.
constexpr bool isLaneableLockParam (int param) noexcept
{
    return param >= 0 && param < numLockParams && ! (param >= lockDrive && param <= lockHigh);
}

float snapLockValue (int param, float value) noexcept;
std::uint8_t encodeLockValue (int param, float value) noexcept;
float decodeLockValue (int param, std::uint8_t byte) noexcept;
bool isLockValueMinusInf (int param, float value) noexcept;

using LockBytes = std::array<std::uint8_t, (size_t) numLockParams>;
using LockEngineValues = std::array<double, (size_t) numLockParams>;

// The fifteen lock bytes of one note turned into what the engine's note event carries: 0 for
// no lock, otherwise a value in 0.1..3. Runs on the audio thread: no allocation, no locks.
LockEngineValues& lockValuesForEngine (LockEngineValues& out, const LockBytes& in) noexcept;

// Display text of a lock value (at most 23 characters). Message thread only.
juce::String formatLockValue (int param, float value);

std::uint8_t getStepLock (const locks::Lane& lane, int track, int param, int step) noexcept;
void setStepLock (locks::Lane& lane, int track, int param, int step, std::uint8_t value) noexcept;
LockBytes& readStepLocks (const locks::Lane& lane, LockBytes& out, int track, int step) noexcept;

// Steps startStep .. startStep+length-1 of every track and parameter moved to step 0; the rest 0.
locks::Lane copyLockRange (const locks::Lane& source, int startStep, int length) noexcept;

// A track's four lock lanes: parameter indices in lane order.
using LockSlots = std::array<int, (size_t) numLockLanes>;
using AllLockSlots = std::array<LockSlots, (size_t) numTracks>;
// 12 x 15 flags, 1 where the parameter is one of the track's lanes.
using LockLaneMask = std::array<std::array<std::uint8_t, (size_t) numLockParams>, (size_t) numTracks>;

LockSlots defaultLockSlots (int track) noexcept;
LockLaneMask lockSlotMask (const AllLockSlots& slots) noexcept;
LockSlots sanitizeLockSlots (LockSlots slots, int track) noexcept;

// "0,2,5,1"; a text that is not exactly four distinct indices 0..14 gives the track's defaults.
juce::String lockSlotsToText (const LockSlots& slots);
LockSlots parseLockSlots (const juce::String& text, int track);

// The order in which free parameters are offered when a lane must be filled.
constexpr std::array<int, 11> lockLaneFallbackOrder { lockVolume, lockPan, lockPitch, lockAttack, lockDecay, lockFilter,
                                                      lockReso, lockCrush, lockSend1, lockSend2, lockSend3 };
} // namespace grovik
