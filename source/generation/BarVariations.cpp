/*
 * Produces altered versions of one bar and weighs them for a random pick. collectBarVariations
 * takes the library's variations for the entry's genre and group, tries each on the bar through
 * applyBarVariation and keeps those that pass; if none does, it tries the figures of
 * buildGenericBarVariations the same way. A candidate carries its finished bar, so after
 * pickVariationCandidate has drawn an index nothing needs to be applied again. The input bar is
 * never changed.
 */
#include "generation/BarVariations.h"

#include "generation/LibraryBarRules.h"
#include "generation/RandomDraws.h"
#include "model/TrackVocabulary.h"

#include <algorithm>

namespace grovik
{
// The weights add up to 10, so with all four groups in the draw the kit gets 40 percent, the hats
// 30 and the other two 15 each.
const double groupPickWeights[4] { 4.0, 3.0, 1.5, 1.5 };

namespace
{
using namespace trackNumbers;

// The hits that carry the beat. applyBarVariation refuses a variation that removes one, whether it
// comes from the library or from the generic figures.
bool isProtectedPair (int track, int step)
{
    return (track == kick && step == 0) || ((track == snare || track == clap) && (step == 4 || step == 8 || step == 12));
}

void sortBar (LibraryBar& bar)
{
    std::stable_sort (bar.begin(), bar.end(), [] (const LibraryHit& a, const LibraryHit& b) {
        return a.step != b.step ? a.step < b.step : a.track < b.track;
    });
}

// The velocity of 100 is a fallback: applyBarVariation replaces it with the entry's median for the
// track where there is one.
LibraryHit added (int track, int step, int count = 1) { return { track, step, 0, 100, count }; }

bool barHasTrackIn (const LibraryBar& bar, int track, int from, int to)
{
    return std::any_of (bar.begin(), bar.end(), [&] (const LibraryHit& h) { return h.track == track && h.step >= from && h.step <= to; });
}

// Unlike collectRemovableHits this keeps protected hits in the result. The calls below ask for
// kicks from step 9 on, hats, rides and cabasas, none of which are protected.
std::vector<std::pair<int, int>> allHitsIn (const LibraryBar& bar, int track, int from, int to)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& h : bar)
        if (h.track == track && h.step >= from && h.step <= to)
            pairs.emplace_back (h.track, h.step);
    return pairs;
}
} // namespace

std::vector<std::pair<int, int>> collectRemovableHits (const LibraryBar& bar, int track, int fromStep, int toStep)
{
    std::vector<std::pair<int, int>> pairs;
    for (const auto& h : bar)
        if (h.track == track && h.step >= fromStep && h.step <= toStep && ! isProtectedPair (h.track, h.step))
            pairs.emplace_back (h.track, h.step);
    return pairs;
}

bool heldHitsUnchanged (const LibraryBar& a, const LibraryBar& b, const bool* heldTracks)
{
    if (heldTracks == nullptr)
        return true;
    // Compares positions only, so a changed velocity, offset or count on a held track still
    // passes. Sorting makes the order of hits within the bar irrelevant.
    auto positions = [&] (const LibraryBar& bar) {
        std::vector<std::pair<int, int>> p;
        for (const auto& h : bar)
            if (h.track >= 0 && h.track < 12 && heldTracks[h.track])
                p.emplace_back (h.step, h.track);
        std::sort (p.begin(), p.end());
        return p;
    };
    return positions (a) == positions (b);
}

bool applyBarVariation (const BarVariation& v, const LibraryBar& bar, const LibraryEntry& entry, int group, int maxChanges,
                        LibraryBar& out)
{
    // Additions and removals count alike, so swapping one hit for another costs two changes.
    // Closed hats cleared further down are not counted.
    const auto n = (int) (v.added.size() + v.removed.size());
    if (n < 1 || n > maxChanges)
        return false;
    // From here on a failure can leave `out` half changed, so it may be used only after a true
    // result.
    out = bar;

    for (const auto& removal : v.removed)
    {
        // Plain copies: a lambda may not capture structured bindings before C++20.
        const int track = removal.first;
        const int step = removal.second;
        if (isProtectedPair (track, step))
            return false;
        auto it = std::find_if (out.begin(), out.end(), [&] (const LibraryHit& h) { return h.track == track && h.step == step; });
        if (it == out.end())
            return false;
        out.erase (it);
    }

    for (const auto& a : v.added)
    {
        // Open hats and toms may enter an entry that does not play them; any other track must
        // already be in use there.
        const bool exempt = (group == 1 && a.track == openHat) || (group == 2 && a.track >= lowTom && a.track <= highTom);
        if (! exempt && entry.tracksUsed.count (a.track) == 0)
            return false;
        if (trackGroupOf (a.track) != group || a.track == crash)
            return false;
        // Removals come first, so a variation may take a hit away and add it again on the same
        // step, for instance with a higher count.
        if (std::any_of (out.begin(), out.end(), [&] (const LibraryHit& h) { return h.track == a.track && h.step == a.step; }))
            return false;
        int velocity = entry.medianVelocity[(size_t) a.track] > 0 ? entry.medianVelocity[(size_t) a.track] : a.velocity;
        // Integer arithmetic: 100 becomes 60, and a velocity of 1 would become 0 without the lower
        // limit.
        if ((a.track == rim || a.track == snare || a.track == clap) && a.step % 2 != 0)
            velocity = std::max (1, velocity * 3 / 5); // an off-beat stroke is a ghost
        out.push_back ({ a.track, a.step, 0, velocity, a.count });
    }

    // A closed hat cannot sound on the same step as an open one, so it gives way. This covers the
    // whole bar, not just the added hits.
    std::vector<int> openSteps;
    for (const auto& h : out)
        if (h.track == openHat)
            openSteps.push_back (h.step);
    out.erase (std::remove_if (out.begin(), out.end(),
                               [&] (const LibraryHit& h) {
                                   return h.track == hat && std::find (openSteps.begin(), openSteps.end(), h.step) != openSteps.end();
                               }),
               out.end());
    sortBar (out);
    // A bar that already broke the rules is not held to them; only turning an acceptable bar into
    // an unacceptable one fails.
    return ! (isBarAcceptable (bar) && ! isBarAcceptable (out));
}

// Lists figures without checking whether they suit the entry; applyBarVariation later discards
// those that use a track the entry lacks or exceed the change limit.
std::vector<BarVariation> buildGenericBarVariations (int group, const LibraryBar& bar, const LibraryEntry& entry, int strength)
{
    std::vector<BarVariation> list;
    auto make = [&] (std::vector<LibraryHit> adds, std::vector<std::pair<int, int>> removes = {}) {
        BarVariation v;
        v.added = std::move (adds);
        v.removed = std::move (removes);
        // The flag is not consulted for these figures, as collectBarVariations passes checkHalf as
        // false. They all lie on steps 9 to 15 anyway.
        v.secondHalfOnly = false;
        v.count = 1;
        list.push_back (std::move (v));
    };

    switch (group)
    {
        case 0:
            make ({ added (kick, 14) });
            make ({ added (kick, 15) });
            make ({ added (kick, 13), added (kick, 15) });
            make ({ added (snare, 15) });
            make ({ added (snare, 14), added (snare, 15) });
            make ({ added (rim, 15) });
            make ({ added (clap, 15) });
            if (barHasTrackIn (bar, kick, 9, 15))
                make ({}, allHitsIn (bar, kick, 9, 15));
            if (strength >= 2 && entry.tracksUsed.count (snare) != 0)
                make ({ added (snare, 12), added (snare, 13), added (snare, 14, 2), added (snare, 15, 2) },
                      collectRemovableHits (bar, snare, 12, 15));
            break;
        case 1:
            // The closed hat under the new open hat is listed as a removal, so with a hat on step
            // 14 this figure costs two changes.
            make ({ added (openHat, 14) }, collectRemovableHits (bar, hat, 14, 14));
            make ({ added (openHat, 10) }, collectRemovableHits (bar, hat, 10, 10));
            make ({ added (hat, 15, 2) }, allHitsIn (bar, hat, 15, 15));
            if (strength >= 2 && barHasTrackIn (bar, hat, 12, 15))
                make ({}, allHitsIn (bar, hat, 12, 15));
            break;
        case 2:
            // Below strength 2 the toms offer no figure, and the list stays empty.
            if (strength >= 2)
            {
                make ({ added (highTom, 12), added (midTom, 14), added (lowTom, 15) });
                make ({ added (highTom, 12), added (highTom, 13), added (midTom, 14), added (lowTom, 15) });
                make ({ added (midTom, 13), added (lowTom, 14), added (lowTom, 15) });
            }
            break;
        case 3:
            if (barHasTrackIn (bar, ride, 12, 15))
                make ({}, allHitsIn (bar, ride, 12, 15));
            if (barHasTrackIn (bar, cabasa, 12, 15))
                make ({}, allHitsIn (bar, cabasa, 12, 15));
            make ({ added (cabasa, 14) });
            make ({ added (ride, 14) });
            break;
        default:
            break;
    }
    return list;
}

std::vector<VariationCandidate> collectBarVariations (const BeatLibrary& library, const LibraryEntry& entry, int group,
                                                      const LibraryBar& bar, int strength, int maxChanges, bool secondHalfOnly,
                                                      const bool* heldTracks, bool allowOpenHat)
{
    std::vector<VariationCandidate> candidates;
    auto consider = [&] (const BarVariation& v, double weight, bool checkHalf) {
        if (checkHalf && secondHalfOnly && ! v.secondHalfOnly)
            return;
        if (! allowOpenHat && std::any_of (v.added.begin(), v.added.end(), [] (const LibraryHit& h) { return h.track == openHat; }))
            return;
        LibraryBar result;
        if (! applyBarVariation (v, bar, entry, group, maxChanges, result))
            return;
        // Compares finished bars rather than the variation itself, so a held closed hat that was
        // cleared by an open hat also rules the candidate out.
        if (heldTracks != nullptr && ! heldHitsUnchanged (result, bar, heldTracks))
            return;
        candidates.push_back ({ v, std::move (result), weight });
    };

    const int genre = std::clamp (entry.genre, 0, libraryGenreCount - 1);
    // A variation counted twice weighs 6 if its density and tension match the entry's and 2
    // otherwise. A group out of range skips the library and gets no generic figures either.
    if (group >= 0 && group < libraryGroupCount)
        for (const auto& v : library.variations[(size_t) variationKey (genre, group)])
            consider (v, (v.dense == entry.dense && v.tense == entry.tense) ? v.count * 3.0 : v.count * 1.0, true);

    // The fallback also applies when the library has variations but the filters above rejected all
    // of them.
    if (candidates.empty())
        for (const auto& v : buildGenericBarVariations (group, bar, entry, strength))
            consider (v, 1.0, false);
    return candidates;
}

int pickVariationCandidate (const std::vector<VariationCandidate>& candidates, std::mt19937& rng)
{
    std::vector<double> weights;
    weights.reserve (candidates.size());
    for (const auto& c : candidates)
        weights.push_back (c.weight);
    return draw::weightedIndex (rng, weights);
}
} // namespace grovik
