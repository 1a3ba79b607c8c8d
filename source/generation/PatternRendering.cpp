/*
 * Turns the chosen library entries into notes: each entry is laid out over eight bars in a grid of
 * groups and bars, fills then replace cells of that grid, and the finished grid is flattened into
 * the track lists. The run shaping comes last and needs sorted tracks, because it finds runs by
 * comparing neighbours. All chance comes from the one generator passed through, so adding,
 * dropping or reordering a draw shifts the later choices for the same seed.
 */
#include "generation/PatternRendering.h"

#include "generation/BarVariations.h"
#include "generation/LibraryBarRules.h"
#include "generation/RandomDraws.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
int roundHalfAway (double value) noexcept
{
    // Rounding the magnitude and putting the sign back sends -2.5 to -3; floor (value + 0.5) alone
    // would give -2.
    return static_cast<int> (value < 0.0 ? -std::floor (-value + 0.5) : std::floor (value + 0.5));
}

// Groups are drawn without replacement, so a group changes at most once per call and the loop ends
// even when no group has a usable change. A group that yields nothing does not count towards
// `count`, so another gets its turn.
int barFills (EntryPicker& picker, const GenerationPlan& plan, GroupBars& groupBars, int barIndex, int count, int changeLimit,
              bool secondHalfOnly, bool entryBarFlag, std::mt19937& rng)
{
    const auto& library = *picker.library;
    std::vector<int> eligible;
    for (int g = 0; g < 4; ++g)
        if (plan.entryIndex[(size_t) g] >= 0 && (g != 2 || changeLimit > 4 || barIndex == 7))
            eligible.push_back (g);

    int changed = 0;
    while (changed < count && ! eligible.empty())
    {
        std::vector<double> weights;
        for (const int g : eligible)
            weights.push_back (groupPickWeights[g]);
        const int pick = draw::weightedIndex (rng, weights);
        const int g = eligible[(size_t) pick];
        eligible.erase (eligible.begin() + pick);

        const auto& entry = library.entries[(size_t) plan.entryIndex[(size_t) g]];
        auto& bar = groupBars[(size_t) g][(size_t) barIndex];
        // When barIndex is odd, the layout already plays bar 1, which is the last bar of a two-bar
        // entry, so the test below can pass only for longer entries.
        const size_t n = entry.bars.size();

        // The entry's own last bar (its turnaround), over the current bar's backbone.
        if (entryBarFlag && n >= 2 && ! sameHitSet (entry.bars.back(), entry.bars[((size_t) barIndex % 2) % n]))
        {
            auto merged = mergeBackbone (entry.bars.back(), bar);
            // The merge is refused only when it would turn an acceptable bar into an unacceptable
            // one; a refusal also skips the random draw that follows.
            const bool mayUse = ! (! isBarAcceptable (merged) && isBarAcceptable (bar));
            if (mayUse && draw::uniformReal (rng) < 0.5)
            {
                bar = std::move (merged);
                ++changed;
                continue;
            }
        }

        // A limit of 5 or more gives strength 3 in any bar: at tension 2, bar 7 is called with
        // limit 2 + 3 = 5.
        const int strength = changeLimit >= 5 ? 3 : (barIndex == 7 ? 2 : 1);
        const auto candidates = collectBarVariations (library, entry, g, bar, strength, changeLimit, secondHalfOnly, nullptr,
                                                      plan.useLibraryOpenHats);
        if (candidates.empty())
            continue;
        const int chosen = pickVariationCandidate (candidates, rng);
        bar = candidates[(size_t) chosen].resultBar;
        ++changed;
    }
    return changed;
}

void renderGroupEntries (EntryPicker& picker, GeneratedTracks& tracks, const GenerationPlan& plan, std::mt19937& rng)
{
    static constexpr double fillChanceByTension[3] { 0.25, 0.6, 0.85 };
    static constexpr double extraFillChance[3] { 0.0, 0.15, 0.4 };

    for (auto& t : tracks)
        t.clear();

    const auto& library = *picker.library;
    // A working copy, since the plan is const: groups whose entry is out of range or has no bars
    // are set to -1 here, and the steps below rely on that before indexing the library.
    GenerationPlan usable = plan;
    GroupBars groupBars;
    for (int g = 0; g < 4; ++g)
    {
        const int index = plan.entryIndex[(size_t) g];
        if (index < 0 || index >= (int) library.entries.size() || library.entries[(size_t) index].bars.empty())
        {
            usable.entryIndex[(size_t) g] = -1;
            continue;
        }
        const auto& entry = library.entries[(size_t) index];
        // A one-bar entry repeats and a longer one alternates its first two bars; bars 2 and 3 of
        // a four-bar entry can come in only through the fills.
        for (size_t b = 0; b < 8; ++b)
            groupBars[(size_t) g][b] = entry.bars[(b % 2) % entry.bars.size()];
    }

    // Fills: more of them, and bolder ones, as tension rises.
    const int t = std::clamp (plan.tensionOrdinal, 0, 2);
    // At tension 2 the chance is 0.4, split evenly over three kinds, about 0.13 each; at tension 0
    // it never happens, because the draw is at least 0.
    const int extraFills = draw::uniformReal (rng) < std::min (1.0, extraFillChance[t]) ? draw::uniformInt (rng, 1, 3) : 0;

    const int lastBarCount = t == 0 ? 1 : (t == 1 ? (draw::uniformReal (rng) < 0.5 ? 2 : 1) : 2);
    barFills (picker, usable, groupBars, 7, lastBarCount, t + 3, t == 0, true, rng);

    bool bar3Changed = false;
    if (extraFills == 1)
    {
        bar3Changed = barFills (picker, usable, groupBars, 3, 2, 6, false, true, rng) > 0;
    }
    else
    {
        if (draw::uniformReal (rng) < std::min (1.0, fillChanceByTension[t]))
            bar3Changed = barFills (picker, usable, groupBars, 3, 1, t + 2, t < 2, t > 0, rng) > 0;
        if (extraFills == 2)
        {
            const int bar = draw::uniformReal (rng) < 0.5 ? 1 : 5;
            barFills (picker, usable, groupBars, bar, 1, 3, true, false, rng);
        }
        else if (extraFills == 3)
        {
            std::vector<int> qualifying;
            for (int g = 0; g < 4; ++g)
            {
                if (usable.entryIndex[(size_t) g] < 0)
                    continue;
                const auto& entry = library.entries[(size_t) usable.entryIndex[(size_t) g]];
                if (entry.bars.size() != 4 || sameHitSet (entry.bars[2], entry.bars[0]))
                    continue;
                // Bars 2 and 6 both still hold the entry's bar 0 here, as the fills above touch
                // only bars 1, 3, 5 and 7, so checking bar 2 also covers bar 6.
                const auto& current = groupBars[(size_t) g][2];
                if (! isBarAcceptable (mergeBackbone (entry.bars[2], current)) && isBarAcceptable (current))
                    continue;
                qualifying.push_back (g);
            }
            if (! qualifying.empty())
            {
                const int g = qualifying[(size_t) draw::uniformIndex (rng, (int) qualifying.size())];
                const size_t bar = draw::uniformReal (rng) < 0.5 ? 2 : 6;
                const auto& entry = library.entries[(size_t) usable.entryIndex[(size_t) g]];
                groupBars[(size_t) g][bar] = mergeBackbone (entry.bars[2], groupBars[(size_t) g][bar]);
            }
        }
    }

    for (int g = 0; g < 4; ++g)
    {
        if (usable.entryIndex[(size_t) g] < 0)
            continue;
        for (int b = 0; b < 8; ++b)
            for (const auto& h : groupBars[(size_t) g][(size_t) b])
            {
                if (h.track == 5 && ! plan.useLibraryOpenHats)
                    continue;
                tracks[(size_t) h.track].push_back (makeNote (16 * b + h.step, std::clamp (h.velocity, 1, 127), h.count > 1,
                                                              std::max (h.count, 2)));
            }
    }

    if (usable.entryIndex[3] >= 0)
    {
        // The assignment replaces whatever the library put on this track. The possible second
        // note, on step 64, opens bar 4, right after the changed bar 3.
        tracks[10] = { makeNote (0, 100) };
        if (bar3Changed && draw::uniformReal (rng) < 0.5)
            tracks[10].push_back (makeNote (64, 100));
    }

    for (auto& track : tracks)
        sortByStep (track);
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
            // Ratcheted notes neither set the peak nor get rescaled, yet they still link a run.
            // With an unratcheted peak of 100, even steps become 100 and odd ones 66.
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
    // The test reads the copy because remove_if moves notes while it runs. With notes on 4 and 5,
    // the 5 goes; with 4, 5 and 6 it stays.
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
            // For steps 1 to 4 with velocity 120 on step 4, the first three become 80, 93 and 107.
            // The last note stays out of the loop, as it sets the target.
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
        // Only track and step are compared, so where both bars have the hit, the source's version
        // wins and no double arises.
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
