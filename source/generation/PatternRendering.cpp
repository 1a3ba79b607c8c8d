#include "generation/PatternRendering.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
void sortByStep (std::vector<BeatEventV3>& track)
{
    std::stable_sort (track.begin(), track.end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
}

bool holdsStep (const std::vector<BeatEventV3>& track, int step)
{
    return std::any_of (track.begin(), track.end(), [&] (const BeatEventV3& e) { return e.step == step; });
}
} // namespace

int roundHalfAway (double value) noexcept
{
    return static_cast<int> (value < 0.0 ? -std::floor (-value + 0.5) : std::floor (value + 0.5));
}

void renderGroupEntries (EntryPicker& picker, GeneratedTracks& tracks, const GenerationPlan& plan, std::mt19937& rng)
{
    juce::ignoreUnused (rng);
    for (auto& t : tracks)
        t.clear();

    const auto& library = *picker.library;
    for (int g = 0; g < 4; ++g)
    {
        const int index = plan.entryIndex[(size_t) g];
        if (index < 0 || index >= (int) library.entries.size())
            continue;
        const auto& entry = library.entries[(size_t) index];
        if (entry.bars.empty())
            continue;
        const size_t n = entry.bars.size();
        for (int b = 0; b < 8; ++b)
        {
            for (const auto& h : entry.bars[((size_t) b % 2) % n])
            {
                if (h.track == 5 && ! plan.useLibraryOpenHats)
                    continue;
                tracks[(size_t) h.track].push_back (makeNote (16 * b + h.step, std::clamp (h.velocity, 1, 127), h.count > 1,
                                                              std::max (h.count, 2)));
            }
        }
    }

    if (plan.entryIndex[3] >= 0)
        tracks[10] = { makeNote (0, 100) };

    for (auto& t : tracks)
        sortByStep (t);
    taperHatRuns (tracks[4]);
    shapeSnareRuns (tracks[2]);
    shapeSnareRuns (tracks[3]);
}

void taperHatRuns (std::vector<BeatEventV3>& track)
{
    size_t i = 0;
    while (i < track.size())
    {
        size_t j = i;
        while (j + 1 < track.size() && track[j + 1].step == track[j].step + 1)
            ++j;
        if (j > i)
        {
            int m = 0;
            for (size_t k = i; k <= j; ++k)
                if (! track[k].hasRatchet)
                    m = std::max (m, track[k].velocity);
            if (m > 0)
                for (size_t k = i; k <= j; ++k)
                    if (! track[k].hasRatchet)
                        track[k].velocity = (track[k].step % 2 == 0) ? m : std::max (1, roundHalfAway (m * 0.66));
        }
        i = j + 1;
    }
}

void shapeSnareRuns (std::vector<BeatEventV3>& track)
{
    // 1. A lone note right after a backbeat (steps 5, 13, 21, ...) smears the backbeat: drop it.
    const auto original = track;
    track.erase (std::remove_if (track.begin(), track.end(),
                                 [&] (const BeatEventV3& e) {
                                     const int s = e.step;
                                     return s >= 1 && (s - 1) % 8 == 4 && holdsStep (original, s - 1) && ! holdsStep (original, s + 1);
                                 }),
                 track.end());

    // 2. A run into a backbeat rises from two thirds of the backbeat's velocity to it.
    size_t i = 0;
    while (i < track.size())
    {
        size_t j = i;
        while (j + 1 < track.size() && track[j + 1].step == track[j].step + 1)
            ++j;
        if (j > i && track[j].step % 8 == 4)
        {
            const double v = track[j].velocity;
            const double span = (double) (track[j].step - track[i].step);
            for (size_t k = i; k < j; ++k)
            {
                const double pos = (double) (track[k].step - track[i].step);
                track[k].velocity = std::max (1, roundHalfAway ((pos * (1.0 - 2.0 / 3.0) / span + 2.0 / 3.0) * v));
            }
        }
        i = j + 1;
    }
}

LibraryBar mergeBackbone (const LibraryBar& source, const LibraryBar& base)
{
    LibraryBar result = source;
    for (const auto& h : base)
    {
        const bool backbone = (h.track == 0 && h.step == 0) || ((h.track == 2 || h.track == 3) && h.step > 0 && h.step % 4 == 0);
        if (! backbone)
            continue;
        const bool present = std::any_of (result.begin(), result.end(), [&] (const LibraryHit& r) {
            return r.track == h.track && r.step == h.step;
        });
        if (! present)
            result.push_back (h);
    }
    std::stable_sort (result.begin(), result.end(), [] (const LibraryHit& a, const LibraryHit& b) {
        return a.step != b.step ? a.step < b.step : a.track < b.track;
    });
    return result;
}
} // namespace grovik
