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

// The same note with its nudge given before its velocity, as a note's record orders them.
inline grovik::BeatEventV3 timedNote (int step, int nudge = 0, int velocity = 100, bool ratchet = false, int count = 2)
{
    return note (step, velocity, nudge, ratchet, count);
}

// The steps first..last, ascending.
inline std::vector<int> range (int first, int last)
{
    std::vector<int> s ((size_t) (last - first + 1));
    std::iota (s.begin(), s.end(), first);
    return s;
}
} // namespace brindlex::test
