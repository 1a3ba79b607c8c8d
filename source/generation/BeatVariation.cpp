/*
 * Varies an existing beat by turning its notes into library bars per track group, replacing some
 * of those bars with variation candidates and turning the changed bars back into notes. A
 * VariationContext carries this state through one pass, and buildContext has to fill it before the
 * stages in varyBeatCore draw groups and bars from it. The stages write only to groupBars and
 * changedBars, so the note lists stay as they were until writeBack. applyGuards comes last,
 * because it compares the finished lists with the previous beat and puts back what the genre must
 * keep.
 */
#include "generation/BeatVariation.h"

#include "generation/LibraryBarRules.h"
#include "generation/PatternRendering.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"
#include "model/TrackVocabulary.h"

#include <algorithm>

namespace grovik
{
namespace
{
using namespace trackNumbers;
constexpr int tomsGroup = 2;

struct VariationContext
{
    const BeatLibrary& library;
    VariationRequest request; // clamped
    std::mt19937& rng;
    // Indexed by track group, then by absolute bar 0..7 rather than by position in the loop.
    // Stages overwrite bars in place, so a later stage builds on what an earlier one left.
    std::array<std::array<LibraryBar, 8>, 4> groupBars;
    // Describes the beat being varied in the shape of a library entry, one per group, for the
    // candidate search and applyBarVariation. The bars member stays empty; the hits are in
    // groupBars.
    std::array<LibraryEntry, 4> groupEntries;
    // Set together with each replacement in groupBars. writeBack rebuilds just the marked bars, so
    // a stage that forgot the mark would lose its change.
    bool changedBars[4][8] {};
    // Groups with at least one track that is not held, is not the crash and plays inside the loop.
    std::vector<int> candidateGroups;
};

const BeatEventV3* noteAt (const std::vector<BeatEventV3>& track, int step)
{
    for (const auto& e : track)
        if (e.step == step)
            return &e;
    return nullptr;
}

VariationRequest clampRequest (VariationRequest r)
{
    r.level = std::clamp (r.level, 0, 3);
    r.barCount = std::clamp (r.barCount, 1, 8);
    // Clamped last, since its upper bound depends on the clamped barCount: startBar 6 with
    // barCount 4 becomes 4, and the loop covers bars 4 to 7.
    r.startBar = std::clamp (r.startBar, 0, 8 - r.barCount);
    return r;
}

// Reads the whole beat into bars, including the part outside the loop; the loop limits matter only
// for deciding which tracks and groups take part.
void buildContext (VariationContext& c, const BeatLists& previous)
{
    const auto& r = c.request;
    const int firstStep = r.startBar * 16;
    const int endStep = (r.startBar + r.barCount) * 16;

    std::array<int, 12> medians {};
    for (int t = 0; t < 12; ++t)
    {
        // Skipping the crash keeps it out of groupBars, so writeBack has to leave that track alone
        // as well.
        if (t == crash)
            continue;
        std::vector<int> velocities;
        for (const auto& e : previous[(size_t) t])
        {
            // A step outside 0..127 has no place in the eight bars of sixteen steps and would
            // index past the array.
            if (e.step < 0 || e.step > 127)
                continue;
            velocities.push_back (e.velocity);
            const int count = e.hasRatchet ? std::clamp (e.ratchetCount, 2, 4) : 1;
            // Step 37 lands in bar 2 as step 5. A note without a ratchet counts as one stroke,
            // whatever its ratchetCount holds.
            c.groupBars[(size_t) trackGroupOf (t)][(size_t) (e.step / 16)].push_back ({ t, e.step % 16, e.nudge, e.velocity, count });
        }
        std::sort (velocities.begin(), velocities.end());
        // With an even number of notes this takes the upper of the two middle values: 60, 80, 100,
        // 110 gives 100. A silent track gets 0.
        medians[(size_t) t] = velocities.empty() ? 0 : velocities[velocities.size() / 2];
    }
    for (auto& group : c.groupBars)
        for (auto& bar : group)
            std::stable_sort (bar.begin(), bar.end(), [] (const LibraryHit& a, const LibraryHit& b) {
                return a.step != b.step ? a.step < b.step : a.track < b.track;
            });

    for (int g = 0; g < 4; ++g)
    {
        auto& entry = c.groupEntries[(size_t) g];
        entry.genre = std::clamp (r.groupGenre[g], 0, libraryGenreCount - 1);
        entry.dense = entry.tense = -1;
        entry.group = g;
        entry.medianVelocity = medians;
        bool candidate = false;
        for (int t = 0; t < 12; ++t)
        {
            // The crash is never varied, so it never makes its group a candidate.
            if (trackGroupOf (t) != g || t == crash)
                continue;
            const bool inLoop = std::any_of (previous[(size_t) t].begin(), previous[(size_t) t].end(),
                                             [&] (const BeatEventV3& e) { return e.step >= firstStep && e.step < endStep; });
            if (! inLoop)
                continue;
            // A held track is still listed as used, because it sounds in the group; it just cannot
            // make the group a candidate by itself.
            entry.tracksUsed.insert (t);
            candidate = candidate || ! r.heldTracks[t];
        }
        if (candidate)
            c.candidateGroups.push_back (g);
    }
}

// Draws up to count different groups without replacement, in draw order. The result is shorter
// when the pool runs out, and empty when there are no candidates.
std::vector<int> pickWeightedGroups (VariationContext& c, int count, bool allowToms)
{
    std::vector<int> pool;
    for (const int g : c.candidateGroups)
        if (allowToms || g != tomsGroup)
            pool.push_back (g);
    std::vector<int> picked;
    while ((int) picked.size() < count && ! pool.empty())
    {
        // Rebuilt for each draw, because the pool shrinks and the drawn index is a position in the
        // pool, not a group number.
        std::vector<double> weights;
        for (const int g : pool)
            weights.push_back (groupPickWeights[g]);
        const int i = draw::weightedIndex (c.rng, weights);
        picked.push_back (pool[(size_t) i]);
        pool.erase (pool.begin() + i);
    }
    return picked;
}

std::vector<VariationCandidate> candidatesFor (VariationContext& c, int group, int bar, int strength, int limit, bool secondHalfOnly)
{
    return collectBarVariations (c.library, c.groupEntries[(size_t) group], group, c.groupBars[(size_t) group][(size_t) bar],
                                 strength, limit, secondHalfOnly, c.request.heldTracks, c.request.noHatGrid);
}

// Replaces one bar with a drawn candidate and reports whether it did. On false the context is
// unchanged.
bool varyBarOfGroup (VariationContext& c, int group, int bar, int strength, int limit, bool secondHalfOnly)
{
    auto candidates = candidatesFor (c, group, bar, strength, limit, secondHalfOnly);
    // The second half is a preference, not a condition: when it yields nothing, the whole bar is
    // searched.
    if (candidates.empty() && secondHalfOnly)
        candidates = candidatesFor (c, group, bar, strength, limit, false);
    if (candidates.empty())
        return false;
    const int i = pickVariationCandidate (candidates, c.rng);
    c.groupBars[(size_t) group][(size_t) bar] = candidates[(size_t) i].resultBar;
    c.changedBars[group][bar] = true;
    return true;
}

// Applies one and the same variation to every second bar of the loop, or to none of them, so the
// alternation stays regular.
bool varyAlternateBars (VariationContext& c, int group)
{
    const auto& r = c.request;
    // Besides being pointless for one bar, a shorter loop would leave the list below empty, and
    // bars.front() needs an element.
    if (r.barCount < 2)
        return false;
    std::vector<int> bars;
    // A loop of four bars from bar 2 gives bars 3 and 5.
    for (int b = r.startBar + 1; b < r.startBar + r.barCount; b += 2)
        bars.push_back (b);

    // Candidates are collected for the first of these bars only; whether they also fit the others
    // is tested below.
    auto candidates = candidatesFor (c, group, bars.front(), 1, 2, false);
    const auto& entry = c.groupEntries[(size_t) group];
    for (int attempt = 0; attempt < 12 && ! candidates.empty(); ++attempt)
    {
        const int i = pickVariationCandidate (candidates, c.rng);
        const auto& variation = candidates[(size_t) i].variation;
        // Results are gathered apart from groupBars, so a variation that fails on a later bar
        // leaves the earlier ones untouched.
        std::vector<LibraryBar> results (bars.size());
        bool allPass = true;
        for (size_t k = 0; k < bars.size() && allPass; ++k)
        {
            const auto& bar = c.groupBars[(size_t) group][(size_t) bars[k]];
            allPass = applyBarVariation (variation, bar, entry, group, 2, results[k])
                      && heldHitsUnchanged (results[k], bar, r.heldTracks);
            // Each added hit must be present in the result. A variation that lost one of its
            // additions on some bar is rejected, since the bars would then no longer share the
            // same change.
            for (const auto& a : variation.added)
                allPass = allPass && std::any_of (results[k].begin(), results[k].end(), [&] (const LibraryHit& h) {
                              return h.track == a.track && h.step == a.step;
                          });
        }
        if (allPass)
        {
            for (size_t k = 0; k < bars.size(); ++k)
            {
                c.groupBars[(size_t) group][(size_t) bars[k]] = std::move (results[k]);
                c.changedBars[group][bars[k]] = true;
            }
            return true;
        }
        // Removed so that it cannot be drawn again; the search ends after twelve attempts or when
        // no candidate is left.
        candidates.erase (candidates.begin() + i);
    }
    return false;
}

// Stages C and D: the first group, in weighted order, that has any candidate for the bar.
bool varyFirstGroupWithCandidates (VariationContext& c, int bar)
{
    // Asking for as many groups as there are candidates yields a weighted order of all of them,
    // toms included.
    for (const int g : pickWeightedGroups (c, (int) c.candidateGroups.size(), true))
    {
        const auto candidates = candidatesFor (c, g, bar, 2, 4, false);
        if (candidates.empty())
            continue;
        const int i = pickVariationCandidate (candidates, c.rng);
        c.groupBars[(size_t) g][(size_t) bar] = candidates[(size_t) i].resultBar;
        c.changedBars[g][bar] = true;
        return true;
    }
    return false;
}

// Expects result to start as a copy of previous. Only unheld tracks in marked bars are replaced;
// everything else keeps its original notes.
void writeBack (const VariationContext& c, const BeatLists& previous, BeatLists& result)
{
    const auto& r = c.request;
    for (int g = 0; g < 4; ++g)
        for (int b = 0; b < 8; ++b)
        {
            if (! c.changedBars[g][b])
                continue;
            for (int t = 0; t < 12; ++t)
            {
                // This must come before the erase: the crash has no hits in groupBars to be
                // rebuilt from, and held tracks keep their notes as they are.
                if (trackGroupOf (t) != g || t == crash || r.heldTracks[t])
                    continue;
                auto& track = result[(size_t) t];
                track.erase (std::remove_if (track.begin(), track.end(),
                                             [b] (const BeatEventV3& e) { return e.step >= 16 * b && e.step <= 16 * b + 15; }),
                             track.end());

                std::vector<BeatEventV3> fresh;
                for (const auto& h : c.groupBars[(size_t) g][(size_t) b])
                {
                    if (h.track != t)
                        continue;
                    BeatEventV3 e;
                    e.step = 16 * b + h.step;
                    e.nudge = h.offset;
                    e.velocity = std::clamp (h.velocity, 1, 127);
                    e.hasRatchet = h.count > 1 && t != kick;
                    // An open hat keeps a ratchet only where the previous beat had one on the same
                    // step, so a variation cannot bring in new open hat rolls.
                    if (t == openHat && e.hasRatchet)
                    {
                        const auto* before = noteAt (previous[(size_t) openHat], e.step);
                        e.hasRatchet = before != nullptr && before->hasRatchet;
                    }
                    // A note without a ratchet carries the neutral count.
                    e.ratchetCount = e.hasRatchet ? std::max (2, h.count) : 2;
                    fresh.push_back (e);
                }

                // The shaping sees just the rebuilt bar, before it joins the track, so the
                // velocities in the neighbouring bars stay as they were.
                if (t == hat && r.hatInterval == 0)
                    taperHatRuns (fresh);
                if (t == snare || t == clap)
                    shapeSnareRuns (fresh);

                track.insert (track.end(), fresh.begin(), fresh.end());
                sortByStep (track);
            }
        }
}

// Adds back previous notes that pass keep, but only on steps the track has left empty; a note
// already there stays with its new velocity. The parameter is passed along because a plain
// function pointer cannot capture it.
void restorePrevious (std::vector<BeatEventV3>& track, const std::vector<BeatEventV3>& previous, bool (*keep) (const BeatEventV3&, int),
                      int parameter)
{
    bool changed = false;
    for (const auto& e : previous)
        if (keep (e, parameter) && ! holdsStep (track, e.step))
        {
            track.push_back (e);
            changed = true;
        }
    if (changed)
        sortByStep (track);
}

// The rules run in order, each on what the ones before left. Some add single notes back, while
// rules 5 to 7 return a whole track to its previous state.
void applyGuards (const VariationRequest& r, const BeatLists& previous, BeatLists& result)
{
    auto& kickNotes = result[kick];
    // 1. Techno keeps its four-on-the-floor kick.
    if (r.groupGenre[0] == 2)
        restorePrevious (kickNotes, previous[kick], [] (const BeatEventV3& e, int) { return e.step % 4 == 0; }, 0);

    // 2. Drum'n'Bass keeps its kick and its loud snares.
    if (r.dnb)
    {
        restorePrevious (kickNotes, previous[kick], [] (const BeatEventV3&, int) { return true; }, 0);
        // With a loudest snare of 110 the limit is 66: 660 >= 660 is restored, while 65 gives only
        // 650.
        int loudest = 1;
        for (const auto& e : previous[snare])
            loudest = std::max (loudest, e.velocity);
        // velocity >= 0.6 x loudest, in integers: 10 x velocity >= 6 x loudest.
        restorePrevious (result[snare], previous[snare], [] (const BeatEventV3& e, int l) { return 10 * e.velocity >= 6 * l; },
                         loudest);
    }

    // 3. A hat grid keeps its grid hats and its hat rolls.
    if (r.hatInterval > 0)
    {
        restorePrevious (result[hat], previous[hat], [] (const BeatEventV3& e, int h) { return e.step % h == 0; }, r.hatInterval);
        // The last four steps of bars 3 and 7, counted from 0. Four or more ratcheted hats there
        // count as a roll, and the window is then copied back whole, which also drops hats the
        // variation put in.
        for (const int from : { 60, 124 })
        {
            auto inWindow = [from] (const BeatEventV3& e) { return e.step >= from && e.step <= from + 3; };
            const auto ratchets = std::count_if (previous[hat].begin(), previous[hat].end(),
                                                 [&] (const BeatEventV3& e) { return inWindow (e) && e.hasRatchet; });
            if (ratchets < 4)
                continue;
            auto& hats = result[hat];
            hats.erase (std::remove_if (hats.begin(), hats.end(), inWindow), hats.end());
            for (const auto& e : previous[hat])
                if (inWindow (e))
                    hats.push_back (e);
            sortByStep (hats);
        }
    }

    // 4. With a hat grid no open hat appears where there was none.
    if (! r.noHatGrid)
    {
        auto& open = result[openHat];
        open.erase (std::remove_if (open.begin(), open.end(), [&] (const BeatEventV3& e) { return ! holdsStep (previous[openHat], e.step); }),
                    open.end());
    }

    // 5. Hip-Hop: at most one kick on the quarter grid per bar, unless the beat already had more.
    if (r.hipHop && maxQuarterHitsPerBar (kickNotes) > 1 && maxQuarterHitsPerBar (previous[kick]) <= 1)
        kickNotes = previous[kick];

    // 6. Snare runs stay within the limit, unless the beat already went past it.
    if (r.maxSnareRun > 0 && longestStepRun (result[snare]) > r.maxSnareRun && longestStepRun (previous[snare]) <= r.maxSnareRun)
        result[snare] = previous[snare];

    // 7. Pattern rules.
    for (int t = 0; t < 12; ++t)
        if (! isTrackPatternAcceptable (t, result[(size_t) t]) && isTrackPatternAcceptable (t, previous[(size_t) t]))
            result[(size_t) t] = previous[(size_t) t];

    // 8. Beat three belongs to the snare, except where the beat already had both there.
    if (r.beatThreeRule && ! r.heldTracks[kick])
    {
        const auto unfiltered = kickNotes;
        auto filtered = kickNotes;
        removeBeatThreeCollisions (filtered, result[snare]);
        auto previousKick = previous[kick];
        removeBeatThreeCollisions (previousKick, previous[snare]);
        // A previous kick returns if it already shared beat three with the snare, was still
        // present before the filter and was taken out by it. Collisions that the variation itself
        // created stay removed.
        for (const auto& e : previous[kick])
            if (! holdsStep (previousKick, e.step) && holdsStep (unfiltered, e.step) && ! holdsStep (filtered, e.step))
                filtered.push_back (e);
        sortByStep (filtered);
        kickNotes = std::move (filtered);
    }
}
} // namespace

BeatLists varyBeatCore (const BeatLibrary& library, const BeatLists& previous, const VariationRequest& request,
                        std::mt19937& generator)
{
    VariationContext c { library, clampRequest (request), generator, {}, {}, {}, {} };
    const auto& r = c.request;
    const int lastBar = r.startBar + r.barCount - 1;
    // Eight bars from bar 0 give bar 3; four bars from bar 4 give bar 5. With one bar this lies
    // before the loop, so each use is guarded by twoBars.
    const int middleBar = r.barCount / 2 + r.startBar - 1;
    const bool twoBars = r.barCount >= 2;
    buildContext (c, previous);

    auto u = [&c] { return draw::uniformReal (c.rng); };

    // A. Every second bar.
    bool stageE = false;
    if (r.level == 1)
    {
        // Level 1 changes either every second bar or the middle, not both; a single bar has no
        // middle to vary and takes this branch.
        if (u() < 0.5 || ! twoBars)
        {
            for (const int g : pickWeightedGroups (c, 1, false))
                varyAlternateBars (c, g);
        }
        else
        {
            stageE = true;
        }
    }
    else if (r.level >= 2)
    {
        for (const int g : pickWeightedGroups (c, r.level == 3 ? 2 : 1, false))
            varyAlternateBars (c, g);
        stageE = true;
    }

    // B. The end of the loop.
    const int groupsB = r.level == 0 ? 1 : r.level == 1 ? (u() < 0.5 ? 2 : 1) : 2;
    const int limitB = r.level == 0 ? 3 : r.level == 3 ? 6 : 4;
    const int strengthB = r.level == 3 ? 3 : 2;
    int changedB = 0;
    for (const int g : pickWeightedGroups (c, groupsB, r.level == 3))
    {
        const bool secondHalfOnly = r.level == 0 && u() < 0.5;
        changedB += varyBarOfGroup (c, g, lastBar, strengthB, limitB, secondHalfOnly) ? 1 : 0;
    }

    // C and D. When that changed nothing: the first group that can change the last bar, else the
    // middle bar.
    if (changedB == 0 && ! varyFirstGroupWithCandidates (c, lastBar) && twoBars)
        varyFirstGroupWithCandidates (c, middleBar);

    // E. The middle of the loop.
    if (stageE && twoBars)
    {
        const int groupsE = (r.level == 3 && u() < 0.5) ? 2 : 1;
        // Below level 3 the change is weaker and prefers the second half of the bar. The bar may
        // already carry a change from stage A, which this one then builds on.
        for (const int g : pickWeightedGroups (c, groupsE, r.level == 3))
            varyBarOfGroup (c, g, middleBar, r.level == 3 ? 3 : 1, r.level == 3 ? 6 : 3, r.level != 3);
    }

    auto result = previous;
    writeBack (c, previous, result);
    applyGuards (r, previous, result);
    return result;
}

BeatLists generateBeatVariation (const BeatLibrary& library, const BeatLists& previous, const VariationRequest& request,
                                 std::mt19937& generator)
{
    BeatLists result = previous;
    // Each pass starts again from previous, so changes do not pile up. A repeat can differ because
    // the generator has moved on, and it is needed because the guards may undo everything a pass
    // changed.
    for (int pass = 0; pass < 4; ++pass)
    {
        result = varyBeatCore (library, previous, request, generator);
        if (result != previous)
            break;
    }
    return result;
}
} // namespace grovik
