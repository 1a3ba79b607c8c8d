/*
 * Fills or nudges the locks of one parameter on the listed steps of a track, with values that
 * repeat for the same seed. The factory functions at the end pack the menu's choices into small
 * callable ops, whose call operators forward to randomizeLocks and humanizeLocks. Both build a
 * fresh generator for each call from track, parameter and seed, then take one draw per listed step
 * in list order, so the order of the steps affects which value each one gets.
 */
#include "generation/LockRandomize.h"

#include "model/PatternOperations.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <random>

namespace grovik
{
namespace
{
// Indexed by lock parameter number, so the rows must stay in the order of those numbers.
constexpr std::array<LockValueRange, numLockParams> randomizeRanges { {
    { -7.0f, 7.0f },    // Pitch
    { -0.7f, 0.7f },    // Filter
    { 0.15f, 1.0f },    // Decay
    { 0.0f, 0.7f },     // Crush
    { -0.8f, 0.8f },    // Pan
    { -12.0f, 0.0f },   // Volume
    { 0.0f, 0.6f },     // Attack: short to medium swells, well inside its 0..0.95
    { 0.0f, 0.6f },     // Reso
    { 0.0f, 0.6f },     // Drive
    { -18.0f, 4.0f },   // Low
    { -18.0f, 4.0f },   // Mid
    { -18.0f, 4.0f },   // High
    { 0.0f, 0.6f },     // Send 1
    { 0.0f, 0.6f },     // Send 2
    { 0.0f, 0.6f },     // Send 3
} };

// The factor 977 is larger than the number of lock parameters, so no two track and parameter pairs
// share a seed under one menu seed. Track 2, parameter 3 and seed 10 give 1954 + 10 + 3 = 1967.
std::mt19937 generatorFor (int track, int param, std::uint32_t menuSeed)
{
    // Unsigned arithmetic: the sum wraps modulo 2^32 instead of overflowing.
    return std::mt19937 ((std::uint32_t) track * 977u + menuSeed + (std::uint32_t) param);
}

// A uniform value in [0, 1) with 24 bits.
float nextUnit (std::mt19937& rng) { return (float) (rng() >> 8) * (1.0f / 16777216.0f); }

bool writable (int track, int param, int step) noexcept
{
    return isValidTrack (track) && param >= 0 && param < numLockParams && isValidStep (step);
}
} // namespace

// An out-of-range parameter gets the nearest valid row, so the returned reference is valid for any
// input.
const LockValueRange& lockRandomizeRange (int param) noexcept
{
    return randomizeRanges[(size_t) juce::jlimit (0, numLockParams - 1, param)];
}

void randomizeLocks (const LockRandomizeOp& op, locks::Lane& lane, int track, const std::vector<int>& steps)
{
    auto rng = generatorFor (track, op.param, op.menuSeed);
    const auto& range = lockRandomizeRange (op.param);
    for (const int step : steps)
    {
        const float u = nextUnit (rng); // drawn for every listed step, written or not
        if (writable (track, op.param, step))
            setStepLock (lane, track, op.param, step, encodeLockValue (op.param, range.low + u * (range.high - range.low)));
    }
}

// Starts from the step's lock, or from the track's base value where there is none, and adds an
// offset between minus and plus spread. Steps without a lock therefore gain one.
void humanizeLocks (const LockHumanizeOp& op, locks::Lane& lane, int track, const std::vector<int>& steps)
{
    auto rng = generatorFor (track, op.param, op.menuSeed);
    const auto& paramSpec = getLockParamSpec (op.param);
    // The amount is a fraction of the parameter's full range: 0.08 of a range of 1 allows moves of
    // up to 0.08.
    const float spread = op.amount * (paramSpec.maximum - paramSpec.minimum);
    for (const int step : steps)
    {
        // Drawn before the validity check, so a skipped step does not shift the values of the
        // steps after it.
        const float u = nextUnit (rng);
        if (! writable (track, op.param, step))
            continue;
        const auto byte = getStepLock (lane, track, op.param, step);
        const float start = byte != 0 ? decodeLockValue (op.param, byte) : op.baseValues[track];
        // Maps u from 0..1 to -spread..+spread: u = 0.75 with spread 0.08 adds 0.04.
        setStepLock (lane, track, op.param, step, encodeLockValue (op.param, start + u * 2.0f * spread - spread));
    }
}

void LockRandomizeOp::operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const
{
    randomizeLocks (*this, lane, track, steps);
}

void LockHumanizeOp::operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const
{
    humanizeLocks (*this, lane, track, steps);
}
} // namespace grovik

namespace grovik
{
// Declared with the model's pattern operations, which the beat editor's menus build.
LockLaneOp makeRandomizeLocksOp (int param, int seed)
{
    // The cast maps a negative menu seed to a large unsigned one, which is still a repeatable
    // seed.
    return LockRandomizeOp { param, (std::uint32_t) seed };
}

LockLaneOp makeHumanizeLocksOp (int param, float amount, int seed, const float (&base)[numTracks])
{
    LockHumanizeOp op;
    op.param = param;
    op.amount = amount;
    op.menuSeed = (std::uint32_t) seed;
    // The op keeps its own copy of the base values, so it can be run after the caller's array is
    // gone.
    std::copy (std::begin (base), std::end (base), std::begin (op.baseValues));
    return op;
}
} // namespace grovik
