/*
 * Turns the notes of a step range into a time-ordered list of hits, counted in ticks from the
 * range's start, with ratchets expanded and each duration cut at the next hit.
 */
#include "model/TrackHits.h"

#include <algorithm>

namespace grovik
{
std::vector<TrackHit> expandTrackHits (const TrackNotes& notes, int firstStep, int lastStep, const SwingSetting& swing)
{
    std::vector<TrackHit> hits;

    for (const auto& note : notes)
    {
        if (note.step < firstStep || note.step > lastStep)
            continue;

        const int r = note.step - firstStep;
        const double base = (double) r * ticksPerStep;
        double start = base + note.nudge;
        // Swing replaces the nudge, and odd steps are counted from firstStep.
        if (swing.enabled)
            start = (r % 2 != 0) ? base + swing.amount * ticksPerStep : base;

        const int count = note.hasRatchet ? juce::jlimit (2, 4, (int) note.ratchetCount) : 1;
        // With swing, repeats share what is left of the step: at 24 ticks a step, a start 12 ticks
        // late with two hits gives a spacing of 6.
        const double spacing = swing.enabled ? (base + ticksPerStep - start) / count
                                             : (double) (ticksPerStep / count);

        // Repeats are 85 % of the note, truncated: integer arithmetic keeps 100 -> 85 exact.
        const int repeatVelocity = (int) ((long long) note.velocity * 85 / 100);

        for (int i = 0; i < count; ++i)
        {
            TrackHit h;
            h.time = start + i * spacing;
            h.duration = spacing;
            h.velocity = i == 0 ? (int) note.velocity : repeatVelocity;
            h.step = r;
            h.ratchetIndex = i;
            hits.push_back (h);
        }
    }

    // Nudged or repeated hits can pass later notes, so this must precede the nextTime pass.
    std::stable_sort (hits.begin(), hits.end(), [] (const TrackHit& a, const TrackHit& b) { return a.time < b.time; });

    const double rangeEnd = (double) (lastStep - firstStep + 1) * ticksPerStep;
    for (size_t i = 0; i < hits.size(); ++i)
    {
        auto& h = hits[i];
        h.nextTime = i + 1 < hits.size() ? hits[i + 1].time : rangeEnd;
        // Hits at the same time, or a last hit beyond the range's end, get 0 rather than a
        // negative duration.
        h.duration = std::max (0.0, std::min (h.duration, h.nextTime - h.time));
    }

    return hits;
}
} // namespace grovik
