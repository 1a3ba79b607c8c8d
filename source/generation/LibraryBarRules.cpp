/*
 * Collects the steps of one track at a time, open hat first and kick second, sorts them so hit
 * order is irrelevant, and rejects the bar at the first forbidden placement.
 */
#include "generation/LibraryBarRules.h"

#include <algorithm>
#include <vector>

namespace grovik
{
int trackGroupOf (int track) noexcept
{
    if (track <= 3)
        return 0;
    if (track <= 5)
        return 1;
    if (track <= 8)
        return 2;
    return 3;
}

bool isBarAcceptable (const LibraryBar& bar)
{
    for (const int track : { 5, 0 })
    {
        std::vector<int> steps;
        for (const auto& h : bar)
            if (h.track == track)
                steps.push_back (h.step);
        std::sort (steps.begin(), steps.end());

        int run = 0;
        int previous = -2;
        for (const int s : steps)
        {
            // A repeated step starts a new run, as in the track rule.
            run = (s == previous + 1) ? run + 1 : 1;
            previous = s;
            if (track == 5 && (s % 4 == 0 || run > 1))
                return false;
            // Kicks on 3, 4, 5 and 6 pass with a run of 4; adding 7 makes 5 and fails.
            if (track == 0 && run > 4)
                return false;
        }
    }
    return true;
}
} // namespace grovik
