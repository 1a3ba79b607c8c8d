#pragma once

// The beat editor's Randomize and Humanize of one lock parameter over selected steps. Each
// track and parameter draws from its own generator seeded from the menu's seed, so running the
// same menu item again gives the same values.

#include "model/StepLocks.h"

#include <cstdint>
#include <vector>

namespace grovik
{
struct LockValueRange
{
    float low, high;
};

// The range Randomize draws from, per lock parameter (each inside the parameter's lock range).
const LockValueRange& lockRandomizeRange (int param) noexcept;

// Writes a random value of `param` on every listed step of `track`.
struct LockRandomizeOp
{
    int param = 0;
    std::uint32_t menuSeed = 0;

    void operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const;
};

// Moves the value on every listed step of `track` by up to amount x the parameter's range; a
// step without a lock starts from the track's own value baseValues[track].
struct LockHumanizeOp
{
    int param = 0;
    float amount = 0.08f;
    std::uint32_t menuSeed = 0;
    float baseValues[12] {};

    void operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const;
};

void randomizeLocks (const LockRandomizeOp& op, locks::Lane& lane, int track, const std::vector<int>& steps);
void humanizeLocks (const LockHumanizeOp& op, locks::Lane& lane, int track, const std::vector<int>& steps);
} // namespace grovik
