/*
 * Builds a drum pattern by choosing a library entry for each track group, rendering the entries,
 * and then correcting and decorating the result in a fixed order. Candidates come from genre,
 * density and tension buckets, and the lowest score wins, with a random choice among ties. Groups
 * whose open hat, kick or snare breaks a rule are chosen and rendered again a few times. Hat,
 * snare, template and pickup stages then edit the same tracks in turn, so each one sees what the
 * earlier ones wrote. All of them share one random generator, so adding, removing or moving a draw
 * changes everything after it for a given seed.
 */
#include "generation/PatternPipeline.h"

#include "generation/GenreFigures.h"
#include "generation/PatternRendering.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"
#include "generation/TemplateWriter.h"
#include "model/TrackVocabulary.h"

#include <algorithm>
#include <climits>

namespace grovik
{
namespace
{
using namespace trackNumbers;

bool groupHasSelectedTrack (const GenerationOptions& options, int group)
{
    for (int t = 0; t < 12; ++t)
        if (options.trackSelected[t] && trackGroupOf (t) == group)
            return true;
    return false;
}

// The snare is judged only by its longest run, and a limit of 0 or less turns that test off. The
// kick must pass the general test and, under the hip-hop rule, have at most one quarter hit per
// bar.
bool isBadTrack (int track, const std::vector<BeatEventV3>& notes, const GenerationOptions& options)
{
    if (track == snare)
        return options.maxSnareRun > 0 && longestStepRun (notes) > options.maxSnareRun;
    if (! isTrackPatternAcceptable (track, notes))
        return true;
    return track == kick && options.hipHopKickRule && maxQuarterHitsPerBar (notes) > 1;
}

std::vector<int> groupCandidates (const EntryPicker& picker, const GenerationOptions& options, int group)
{
    return libraryCandidates (*picker.library, options.groupGenre[group], options.groupDense[group],
                              options.groupTense[group], group);
}
} // namespace

// Returns one flag per group, 1 for dense. Level 1 makes all groups dense, level 2 draws each
// flag, and any other level leaves them all sparse without drawing.
std::array<int, 4> chooseGroupDensity (int storedLevel, const GenerationOptions& options, std::mt19937& rng)
{
    std::array<int, 4> bits {};
    if (storedLevel == 1)
    {
        bits.fill (1);
        return bits;
    }
    if (storedLevel != 2)
        return bits;

    for (auto& b : bits)
        b = draw::topBit (rng) ? 1 : 0;

    // Mid mixes dense and sparse whenever two or more groups are generated.
    std::vector<int> generated;
    for (int g = 0; g < 4; ++g)
        if (groupHasSelectedTrack (options, g))
            generated.push_back (g);
    // Only the selected groups are compared. If groups 0 and 1 are generated and both drew 1, one
    // of them is flipped to 0, whatever groups 2 and 3 hold.
    if (generated.size() >= 2
        && std::all_of (generated.begin(), generated.end(), [&] (int g) { return bits[(size_t) g] == bits[(size_t) generated[0]]; }))
    {
        const int flip = generated[(size_t) draw::uniformIndex (rng, (int) generated.size())];
        bits[(size_t) flip] ^= 1;
    }
    return bits;
}

// Collects entry indexes for one group, borrowing from nearby buckets when its own is small. An
// unknown genre or group gives an empty list.
std::vector<int> libraryCandidates (const BeatLibrary& library, int genre, int dense, int tense, int group)
{
    if (genre < 0 || genre >= libraryGenreCount || group < 0 || group >= libraryGroupCount)
        return {};
    dense = dense != 0 ? 1 : 0;
    tense = tense != 0 ? 1 : 0;
    const auto& main = library.buckets[(size_t) bucketKey (genre, dense, tense, group)];
    // Group 2 never borrows: with fewer than 8 entries of its own it gets none, and the group is
    // then left without an entry.
    if (group == 2)
        return main.size() >= 8 ? main : std::vector<int> {};

    std::vector<int> result = main;
    // Borrowing goes from near to far: other tension first, then other density, then both. It
    // stops once 8 entries are reached, so 5 of its own plus 4 from the first neighbour ends the
    // search at 9.
    const int neighbours[3][2] { { dense, 1 - tense }, { 1 - dense, tense }, { 1 - dense, 1 - tense } };
    for (const auto& n : neighbours)
    {
        if (result.size() >= 8)
            break;
        const auto& bucket = library.buckets[(size_t) bucketKey (genre, n[0], n[1], group)];
        result.insert (result.end(), bucket.begin(), bucket.end());
    }
    return result;
}

bool entryHasTrackHit (const LibraryEntry& entry, int track)
{
    if (entry.bars.empty())
        return false;
    const size_t n = entry.bars.size();
    // Looks at the first two bars only. For a one-bar entry 1 % 1 is 0, so the same bar is simply
    // checked twice.
    for (const size_t b : { size_t { 0 }, 1 % n })
        for (const auto& h : entry.bars[b])
            if (h.track == track)
                return true;
    return false;
}

// Tests an entry's raw hits against the kick and snare rules before it is rendered, so that
// scoring can push rule breakers back. An entry without bars passes.
bool entryPassesKitRules (const LibraryEntry& entry, const GenerationOptions& options)
{
    if (! options.hipHopKickRule && options.maxSnareRun < 1)
        return true;
    if (entry.bars.empty())
        return true;

    std::vector<BeatEventV3> kickNotes, snareNotes;
    const size_t n = entry.bars.size();
    // Lays out eight bars by alternating the first two, so runs that cross a bar line are found
    // too. A one-bar entry repeats its only bar.
    for (int b = 0; b < 8; ++b)
        for (const auto& h : entry.bars[((size_t) b % 2) % n])
        {
            if (h.track == kick)
                kickNotes.push_back (makeNote (b * 16 + h.step, h.velocity));
            else if (h.track == snare)
                snareNotes.push_back (makeNote (b * 16 + h.step, h.velocity));
        }
    auto byStep = [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; };
    // Hits within a bar may be listed in any order, so they are sorted by step before the checks.
    std::stable_sort (kickNotes.begin(), kickNotes.end(), byStep);
    std::stable_sort (snareNotes.begin(), snareNotes.end(), byStep);

    if (options.hipHopKickRule && maxQuarterHitsPerBar (kickNotes) > 1)
        return false;
    if (options.maxSnareRun >= 1)
    {
        if (longestStepRun (snareNotes) > options.maxSnareRun)
            return false;
        std::vector<BeatEventV3> lastBar;
        // The last bar is checked by itself, because the eight-bar layout leaves it out when an
        // entry has more than two bars.
        for (const auto& h : entry.bars.back())
            if (h.track == snare)
                lastBar.push_back (makeNote (h.step, h.velocity));
        std::stable_sort (lastBar.begin(), lastBar.end(), byStep);
        if (longestStepRun (lastBar) > options.maxSnareRun)
            return false;
    }
    return true;
}

// Lower is better. With fewer than 12 targets, each selected track the entry lacks costs a point;
// with all of them, only a missing kick, backbeat or hat counts.
int scoreLibraryEntry (const EntryPicker& picker, int entryIndex, int group, const GenerationOptions& options, int avoid)
{
    const auto& e = picker.library->entries[(size_t) entryIndex];
    int s = 0;
    const bool allTargets = options.targetCount() >= 12;
    if (! allTargets)
    {
        for (int t = 0; t < 12; ++t)
            if (options.trackSelected[t] && trackGroupOf (t) == group && e.tracksUsed.count (t) == 0)
                ++s;
    }
    else
    {
        if (group == 0)
        {
            // For genres 1 and 2 a clap can stand in for the snare as the backbeat.
            const bool backbeat = entryHasTrackHit (e, snare)
                                  || ((e.genre == 1 || e.genre == 2) && entryHasTrackHit (e, clap));
            if (! entryHasTrackHit (e, kick) || ! backbeat)
                ++s;
        }
        if (group == 1 && ! entryHasTrackHit (e, hat))
            ++s;
    }
    if (group == 0 && ! entryPassesKitRules (e, options))
        s += 8;

    const auto& recent = picker.recentPicks[(size_t) group];
    const bool heardLately = std::find (recent.begin(), recent.end(), entryIndex) != recent.end();
    // Doubling leaves room for a half-point penalty that only breaks ties. A perfect entry heard
    // lately scores 1 and still beats a fresh one with a missing track, which scores 2.
    return (heardLately || entryIndex == avoid) ? 2 * s + 1 : 2 * s;
}

// Returns -1 without drawing when there are no candidates. Otherwise the choice is added to the
// group's history, so calling this affects later scores even if the caller drops the result.
int pickLibraryEntry (EntryPicker& picker, const std::vector<int>& candidates, const GenerationOptions& options,
                      int group, int avoid, std::mt19937& rng)
{
    if (candidates.empty())
        return -1;
    int best = INT_MAX;
    std::vector<int> bestOnes;
    for (const int c : candidates)
    {
        const int s = scoreLibraryEntry (picker, c, group, options, avoid);
        if (s < best)
        {
            best = s;
            bestOnes.clear();
        }
        if (s == best)
            bestOnes.push_back (c);
    }
    const int chosen = bestOnes[(size_t) draw::uniformIndex (rng, (int) bestOnes.size())];
    auto& recent = picker.recentPicks[(size_t) group];
    recent.push_back (chosen);
    while (recent.size() > EntryPicker::maxRecentPicks)
        recent.pop_front();
    return chosen;
}

GenerationPlan chooseGroupEntries (EntryPicker& picker, const GenerationOptions& options, std::mt19937& rng)
{
    GenerationPlan plan;
    static_cast<GenerationOptions&> (plan) = options;
    // -1 marks a group without an entry, either because no track of it is selected or because no
    // candidates were found.
    plan.entryIndex.fill (-1);
    for (int g = 0; g < 4; ++g)
    {
        if (! groupHasSelectedTrack (options, g))
            continue;
        const auto candidates = groupCandidates (picker, options, g);
        if (! candidates.empty())
            plan.entryIndex[(size_t) g] = pickLibraryEntry (picker, candidates, options, g, -1, rng);
    }
    return plan;
}

void generatePattern (EntryPicker& picker, GeneratedTracks& tracks, const GenerationOptions& options, std::mt19937& rng)
{
    auto plan = chooseGroupEntries (picker, options, rng);
    renderGroupEntries (picker, tracks, plan, rng);

    // Rule retries: re-choose the group's entry when the open hat, kick or snare breaks a rule.
    for (const int track : { openHat, kick, snare })
    {
        const int g = trackGroupOf (track);
        // A group without an entry is skipped, since there is nothing to choose again.
        if (plan.entryIndex[(size_t) g] < 0 || ! isBadTrack (track, tracks[(size_t) track], options))
            continue;

        bool fixed = false;
        for (int attempt = 0; attempt < 5 && ! fixed; ++attempt)
        {
            const auto candidates = groupCandidates (picker, options, g);
            if (candidates.empty())
                break;
            GenerationPlan trial = plan;
            // The failing entry is passed as the one to avoid, which makes it lose ties but does
            // not rule it out. Rejected trials enter the history too, which steers the next
            // attempt elsewhere.
            trial.entryIndex[(size_t) g] = pickLibraryEntry (picker, candidates, options, g, plan.entryIndex[(size_t) g], rng);
            GeneratedTracks scratch;
            renderGroupEntries (picker, scratch, trial, rng);

            bool good = true;
            // Checks every rule track of this group, so fixing one cannot bring in a fault on
            // another.
            for (const int t : { openHat, kick, snare })
                if (trackGroupOf (t) == g && isBadTrack (t, scratch[(size_t) t], options))
                    good = false;
            if (good)
            {
                // The group's tracks are replaced together, because they come from the same entry;
                // the scratch render of other groups is dropped.
                for (int t = 0; t < 12; ++t)
                    if (trackGroupOf (t) == g)
                        tracks[(size_t) t] = scratch[(size_t) t];
                plan = trial;
                fixed = true;
            }
        }
        // Out of attempts: an open hat or kick that still breaks its rule goes; the snare stays.
        if (! fixed && ! isTrackPatternAcceptable (track, tracks[(size_t) track]))
            tracks[(size_t) track].clear();
    }

    bool kitSelected = false;
    for (int t = 0; t <= 3; ++t)
        kitSelected = kitSelected || options.trackSelected[t];

    bool fourOnTheFloor = false;
    if (kitSelected && options.groupGenre[0] == 2)
    {
        // Runs before the pickups, so that they are added to a kick that already has its main
        // beats.
        addFourOnTheFloor (tracks[kick]);
        fourOnTheFloor = true;
    }
    if (kitSelected && (options.groupGenre[0] == 2 || options.groupGenre[0] == 1))
        addKickPickups (tracks[kick], rng);

    const bool hatsHaveEntry = plan.entryIndex[1] >= 0;
    // An interval of 0 means no hat grid, which is also the case when the hats have no entry.
    const int h = hatsHaveEntry ? options.hatInterval : 0;
    const bool technoFigure = options.technoFigure >= 0 && (options.trackSelected[hat] || options.trackSelected[openHat]);
    bool hatGridWritten = false;
    // At most one hat treatment applies: a techno figure wins over the drum and bass grid, which
    // wins over the plain one. The first two set hatGridWritten for addEndPickups; the plain grid
    // leaves it false.
    if (technoFigure)
    {
        writeTechnoHatFigure (tracks, options.technoFigure, options.tensionOrdinal, rng);
        hatGridWritten = true;
    }
    else if (h > 0 && options.dnbHats)
    {
        writeDnbHatGrid (tracks[hat], h, options.hatRatchetChance, rng);
        hatGridWritten = true;
    }
    else if (h > 0)
    {
        std::vector<int> steps;
        // Covers all 128 steps, which is eight bars of 16.
        for (int s = 0; s < 128; s += h)
            steps.push_back (s);
        applyHatGrid (tracks[hat], steps);
    }

    // The middle roll is considered only when the late roll has a chance above zero.
    if (hatsHaveEntry && options.lateHatRollChance > 0.0)
    {
        // Evaluated only when a roll is placed, and only tension 2 draws a number, giving three
        // strokes in 40 percent of cases.
        auto strokes = [&] { return (options.tensionOrdinal == 2 && draw::uniformReal (rng) < 0.4) ? 3 : 2; };
        // Step 124 is 7 * 16 + 12, the last beat of bar eight; step 60 below is the last beat of
        // bar four.
        if (draw::uniformReal (rng) < options.lateHatRollChance)
            addHatRoll (tracks[hat], 124, strokes());
        if (draw::uniformReal (rng) < options.midHatRollChance)
            addHatRoll (tracks[hat], 60, strokes());
    }

    bool dnbSnareShaped = false;
    if (options.dnbSnareMode >= 0 && kitSelected)
    {
        shapeDnbSnare (tracks[kick], tracks[snare], options.dnbSnareMode, options.tensionOrdinal, rng);
        dnbSnareShaped = true;
    }

    if (options.templatesOn)
        applyTemplates (picker, tracks, options, rng);

    // The flags tell this stage what was already written, so it has to come after the kick, hat
    // and snare stages that set them.
    addEndPickups (tracks, rng, fourOnTheFloor, h, hatGridWritten, dnbSnareShaped);

    if (options.templatesOn)
    {
        auto& rim = tracks[1];
        const auto& sn = tracks[snare];
        // Removes rim hits that share a step with a snare. It runs after the templates and end
        // pickups, so hits from either are covered.
        rim.erase (std::remove_if (rim.begin(), rim.end(),
                                   [&] (const BeatEventV3& e) {
                                       return std::any_of (sn.begin(), sn.end(), [&] (const BeatEventV3& s) { return s.step == e.step; });
                                   }),
                   rim.end());
    }

    if (options.beatThreeRule)
        removeBeatThreeCollisions (tracks[kick], tracks[snare]);

    // Done last, so no earlier stage can leave a ratchet on the open hat.
    for (auto& e : tracks[openHat])
        e.hasRatchet = false;
}
} // namespace grovik
