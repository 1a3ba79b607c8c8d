/*
 * Checks and one edit on single tracks' note lists. The run checks compare a note only with the
 * one before it, so they need ascending steps; the other two functions work in any order.
 */
#include "generation/PatternRules.h"

#include <algorithm>
#include <array>

namespace grovik
{
bool removeBeatThreeCollisions (std::vector<BeatEventV3>& track, const std::vector<BeatEventV3>& other)
{
    const auto before = track.size();
    track.erase (std::remove_if (track.begin(), track.end(),
                                 [&] (const BeatEventV3& e) {
                                     return e.step % 16 == 8
                                            && std::any_of (other.begin(), other.end(), [&] (const BeatEventV3& o) { return o.step == e.step; });
                                 }),
                 track.end());
    return track.size() != before;
}

int maxQuarterHitsPerBar (const std::vector<BeatEventV3>& track)
{
    std::array<int, 8> counts {};
    // Steps outside 0..127 are skipped, which keeps the bar index within 0..7.
    for (const auto& e : track)
        if (e.step >= 0 && e.step < 128 && e.step % 4 == 0)
            ++counts[static_cast<size_t> (e.step / 16)];
    return *std::max_element (counts.begin(), counts.end());
}

int longestStepRun (const std::vector<BeatEventV3>& track)
{
    int best = 0, run = 0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        // Steps 3, 4, 4, 5 give a run of 3: the repeat neither lengthens nor breaks it.
        if (i > 0 && track[i].step == track[i - 1].step + 1)
            ++run;
        else if (i > 0 && track[i].step == track[i - 1].step)
            ; // the same step keeps the run
        else
            run = 1;
        best = std::max (best, run);
    }
    return best;
}

bool isTrackPatternAcceptable (int trackIndex, const std::vector<BeatEventV3>& track)
{
    if (trackIndex != 0 && trackIndex != 5)
        return true;
    int run = 0;
    for (size_t i = 0; i < track.size(); ++i)
    {
        // Unlike in longestStepRun, a repeated step restarts the count, so steps 0, 1, 1, 2, 3
        // reach 3, not 4.
        run = (i > 0 && track[i].step == track[i - 1].step + 1) ? run + 1 : 1;
        if (trackIndex == 5 && (track[i].step % 4 == 0 || run > 1))
            return false;
        if (trackIndex == 0 && run > 4)
            return false;
    }
    return true;
}
} // namespace grovik
