#pragma once

// Notes and step lists for tests of the step operations.

#include "model/BeatRecords.h"

#include <numeric>
#include <vector>

namespace brindlex::test
{
inline grovik::BeatEventV3 note (int step, int velocity = 100, int nudge = 0, bool ratchet = false, int count = 2)
{
    grovik::BeatEventV3 e;
    e.step = step;
    e.nudge = nudge;
    e.velocity = velocity;
    e.hasRatchet = ratchet;
    e.ratchetCount = count;
    return e;
}

// The steps first..last, ascending.
inline std::vector<int> range (int first, int last)
{
    std::vector<int> s ((size_t) (last - first + 1));
    std::iota (s.begin(), s.end(), first);
    return s;
}
} // namespace brindlex::test
