#pragma once

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace grovik::draw
{
// Our own draws on a Mersenne Twister: the standard library's distributions differ between
// implementations, these give the same numbers from the same seed everywhere.

// A uniform real in [0, 1) from two successive outputs a then b: ((b << 21) | (a >> 11)) x 2^-53.
double uniformReal (std::mt19937& rng);

// A uniform integer in lo..hi (both included) by unbiased rejection; lo when hi < lo.
int uniformInt (std::mt19937& rng, int lo, int hi);

// A uniform index 0..n-1 (0 when n < 1).
inline int uniformIndex (std::mt19937& rng, int n) { return uniformInt (rng, 0, n - 1); }

// The top bit of one 32-bit output.
inline bool topBit (std::mt19937& rng) { return (rng() >> 31) != 0; }

// Normalises the weights, forms their running sums and takes the first index whose running sum
// is at least u; never past the last index. -1 for an empty list.
int weightedIndex (std::mt19937& rng, const std::vector<double>& weights);

// Fisher-Yates, driven by uniformInt.
template <typename T>
void shuffle (std::mt19937& rng, std::vector<T>& items)
{
    for (int i = static_cast<int> (items.size()) - 1; i > 0; --i)
    {
        const int j = uniformInt (rng, 0, i);
        std::swap (items[static_cast<size_t> (i)], items[static_cast<size_t> (j)]);
    }
}
} // namespace grovik::draw
