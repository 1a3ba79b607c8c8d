#pragma once

// The FX-lane generator: where short and long effect events sit on a pad's four FX rows inside
// the loop window, which row (so which effect) each one uses and which preset it plays. Every
// result depends only on the arguments: the generator seeds its own Mersenne Twister.

#include "model/GeneratorEntryPoints.h"

#include <random>
#include <vector>

namespace grovik
{
// The bar numbers 1..count shuffled, then stably sorted by weight, highest first: bar `count`
// weighs 100, any other bar the number of times it divides by 2 (8 bars: 8, 4, {2, 6}, odd bars).
std::vector<int> barOrder (int count, std::mt19937& rng);

// A phrase length in bars (the loop repeats a figure every that many bars), or 0 when fewer
// than two phrases would result. densityLevel 0..2; at 2 a draw below singleBarChance picks
// one-bar phrases.
int pickPhraseLength (int densityLevel, int bars, std::mt19937& rng, double singleBarChance);

// round (2 x amount) clamped into 0..2: the level (low, mid, high) of an amount 0, 0.5 or 1.
int levelFromAmount (float amount) noexcept;
} // namespace grovik
