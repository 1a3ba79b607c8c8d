/*
 * Turns raw generator outputs into reals, integers and weighted picks by fixed arithmetic; the
 * number of outputs a call consumes matters as much as its result, since later draws depend on it.
 */
#include "generation/RandomDraws.h"

#include <algorithm>
#include <cmath>

namespace grovik::draw
{
double uniformReal (std::mt19937& rng)
{
    // Two statements fix the order of the outputs, which a single expression could leave open.
    const std::uint64_t a = rng();
    const std::uint64_t b = rng();
    return static_cast<double> ((b << 21) | (a >> 11)) * (1.0 / 9007199254740992.0); // 2^-53
}

int uniformInt (std::mt19937& rng, int lo, int hi)
{
    if (hi <= lo)
        return lo;
    const auto range = static_cast<std::uint64_t> (static_cast<std::int64_t> (hi) - static_cast<std::int64_t> (lo)) + 1u;
    if (range > 0xffffffffull)
        return static_cast<int> (static_cast<std::int64_t> (lo) + static_cast<std::int64_t> (rng()));
    // Reject the low outputs that would make some results more likely than others.
    const std::uint32_t r = static_cast<std::uint32_t> (range);
    // For r = 3 the threshold is 2^32 mod 3 = 1: only x = 0 is rejected, and the outputs left
    // divide evenly by 3.
    const std::uint32_t threshold = static_cast<std::uint32_t> ((0x100000000ull - r) % r);
    for (;;)
    {
        const std::uint32_t x = rng();
        if (x >= threshold)
            return static_cast<int> (static_cast<std::int64_t> (lo) + x % r);
    }
}

int weightedIndex (std::mt19937& rng, const std::vector<double>& weights)
{
    if (weights.empty())
        return -1;
    double total = 0.0;
    for (const double w : weights)
        total += std::max (0.0, w);
    const double u = uniformReal (rng);
    if (total <= 0.0)
        return static_cast<int> (static_cast<double> (weights.size()) * u);
    double running = 0.0;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        running += std::max (0.0, weights[i]) / total;
        if (running >= u)
            return static_cast<int> (i);
    }
    // Reached when rounding leaves the last running sum just below u.
    return static_cast<int> (weights.size()) - 1;
}
} // namespace grovik::draw
