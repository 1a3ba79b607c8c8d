#pragma once

#include <array>
#include <cstddef>

namespace grovik
{
// A track's current sound values in step-lock parameter order: Pitch (semitones), Filter,
// Decay, Crush, Pan, Volume (dB), Attack, Reso, Drive, Low, Mid, High, Send 1, Send 2, Send 3.
// The base from which relative motions, throws, fills and humanized values are computed.
struct TrackLockValues
{
    static constexpr int count = 15;
    std::array<float, count> values {};

    float operator[] (int index) const noexcept { return values[static_cast<std::size_t> (index)]; }
};
} // namespace grovik
