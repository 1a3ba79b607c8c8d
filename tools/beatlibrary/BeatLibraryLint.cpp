/*
 * Checks a beat library text against fixed minimums and musical rules and writes a report that
 * ends in PASS or FAIL. The loaded entries, buckets, variations and templates go through a row of
 * sections; figures are added to one stream and breaches to one failure list. A failure does not
 * stop the run, so a single pass shows the problems of all sections. Several checks lay an entry's
 * bars over eight bars as the renderer would, while the one on distinct kick and snare bars runs
 * the generator itself.
 */
#include "BeatLibraryLint.h"

#include "BeatFigures.h"

#include "generation/LibraryBarRules.h"
#include "generation/PatternPipeline.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <sstream>

namespace grovik::lint
{
namespace
{
const char* const genreNames[] { "Hip-Hop", "House", "Techno", "Rap", "Dubstep", "Drum'n'Bass" };
// The index is the group number used in bucketKey and variationKey: 0 and 1 are the groups held to
// the higher main-genre minimum.
const char* const groupNames[] { "kit", "hats", "toms", "cymbals" };
const char* const categoryNames[] { "rim", "toms", "cabasa" };
const char* const densityNames[] { "low", "mid", "high" };

// Buckets below this size borrow neighbouring classes (and toms render nothing).
constexpr int minimumBucket = 8;
// The kit and hat groups of the three genres a user reaches directly need more variety.
constexpr int minimumMainBucket = 12;
constexpr int minimumVariations = 10;
constexpr int minimumSecondHalfVariations = 2;
constexpr int minimumPatternTemplates = 3;
constexpr int minimumFillTemplates = 2;

// A ghost note is written at or below this share of the loudest note the genre's entries give its
// track. The generator raises each track's loudest note to the track's peak, so a track an entry
// writes only as ghosts would come out as accents.
constexpr double ghostShare = 0.6;
// Ghost notes sit at about a third of an accent; softer ones vanish once scaled.
constexpr double softestShare = 1.0 / 3.0;
// House and Techno toms mostly play fills: the share of the eight rendered bars (before fills)
// that hold a tom, averaged over a bucket.
constexpr double maxSparseTomBars = 0.25;
constexpr double maxDenseTomBars = 0.5;
// Distinct kick+snare first bars over this many seeded Generates of a genre.
constexpr int distinctnessRuns = 50;

// Hip-Hop, Techno and Drum'n'Bass. Adding a genre here raises its kit and hat bucket minimum from
// 8 to 12 and makes its template counts binding.
bool isMainGenre (int genre) { return genre == 0 || genre == 2 || genre == 5; }

// The fewest distinct kick+snare first bars a genre must give; the Drum'n'Bass kick and snare
// follow the generator's own figures.
int minimumDistinctKickSnare (int genre)
{
    // With 0 the comparison in lintBeatLibrary cannot fail, so Drum'n'Bass is reported but not
    // judged.
    switch (genre)
    {
        case 0: case 3: case 4: return 20;
        case 1: case 2: return 15;
        default: return 0;
    }
}

bool hasHit (const std::vector<LibraryHit>& bar, int track, int step, int minVelocity)
{
    return std::any_of (bar.begin(), bar.end(), [&] (const LibraryHit& h) { return h.track == track && h.step == step && h.velocity >= minVelocity; });
}

// Looks through all bars, including those after the two that alternate, and gives 0 for a track
// the entry does not use.
int loudest (const LibraryEntry& e, int track)
{
    int v = 0;
    for (const auto& bar : e.bars)
        for (const auto& h : bar)
            if (h.track == track)
                v = std::max (v, h.velocity);
    return v;
}

// The genre's idiom for one of the two bars a kit entry alternates; empty when it holds.
std::string kitIdiomFault (const LibraryEntry& e, const std::vector<LibraryHit>& bar)
{
    // A backbeat is a main hit (at least 60 % of the entry's loudest on that track) of the snare or clap.
    auto backbeat = [&] (int step) {
        // Adding 9 before dividing by 10 rounds up: a loudest snare of 101 gives 615 / 10 = 61,
        // where 60.6 is the exact share. An unused track gives a limit of 0, but hasHit still
        // wants a hit on that track, so it cannot pass as a backbeat.
        return hasHit (bar, 2, step, (loudest (e, 2) * 6 + 9) / 10) || hasHit (bar, 3, step, (loudest (e, 3) * 6 + 9) / 10);
    };
    auto kickOn = [&] (int step) { return hasHit (bar, 0, step, 1); };
    switch (e.genre)
    {
        case 1: case 2:
            if (! (kickOn (0) && kickOn (4) && kickOn (8) && kickOn (12)))
                return "no four-on-the-floor kick";
            return (backbeat (4) && backbeat (12)) ? "" : "no backbeat on 4 and 12";
        case 3:
            return ((backbeat (4) && backbeat (12)) || backbeat (8)) ? "" : "no backbeat on 4 and 12 or half-time on 8";
        case 4:
            return backbeat (8) ? "" : "no half-time backbeat on 8";
        case 5:
            // The kick on 0 and one of 9 to 11 are required and 4 and 12 are barred; other steps
            // are not looked at, so 0, 7, 10 passes this test.
            if (! kickOn (0) || kickOn (4) || kickOn (12) || ! (kickOn (9) || kickOn (10) || kickOn (11)))
                return "kick is not a two-step (0, then 9..11, never on the backbeat)";
            return (backbeat (4) && backbeat (12)) ? "" : "no backbeat on 4 and 12";
        default:
            return (backbeat (4) && backbeat (12)) ? "" : "no backbeat on 4 and 12";
    }
}

// The hits of the entry bar that rendered bar b plays (b mod 2) mod n, less the crash, which the
// renderer writes itself.
std::vector<LibraryHit> playedBar (const LibraryEntry& e, int b)
{
    std::vector<LibraryHit> bar;
    // With two bars b = 3 gives (3 % 2) % 2 = 1; with one bar every b gives 0. Taking the modulo
    // by 2 first is what keeps bars 2 and 3 of a four-bar entry out.
    for (const auto& h : e.bars[(size_t) ((b % 2) % (int) e.bars.size())])
        if (h.track != 10)
            bar.push_back (h);
    return bar;
}

// Two entries that play the same steps in the two bars the renderer alternates sound alike
// whatever their velocities, later bars or crash. Entries that are silent in both bars (toms that
// only play fills) are told apart by their fills.
bool samePlayedSteps (const LibraryEntry& a, const LibraryEntry& b)
{
    // Without this, two tom entries that only play fills would have nothing here to tell them
    // apart and could be reported as duplicates.
    if (playedBar (a, 0).empty() && playedBar (a, 1).empty())
        return false;
    return sameHitSet (playedBar (a, 0), playedBar (b, 0)) && sameHitSet (playedBar (a, 1), playedBar (b, 1));
}

// Stricter than samePlayedSteps: every bar counts, with velocity and count. Hits are compared by
// position, so the same hits listed in another order count as different.
bool sameHits (const LibraryEntry& a, const LibraryEntry& b)
{
    if (a.bars.size() != b.bars.size())
        return false;
    for (size_t i = 0; i < a.bars.size(); ++i)
    {
        if (a.bars[i].size() != b.bars[i].size())
            return false;
        for (size_t k = 0; k < a.bars[i].size(); ++k)
        {
            const auto& x = a.bars[i][k];
            const auto& y = b.bars[i][k];
            if (x.track != y.track || x.step != y.step || x.velocity != y.velocity || x.count != y.count)
                return false;
        }
    }
    return true;
}

// The index is the place in library.entries counted from 0, not a line number of the text.
std::string entryName (const LibraryEntry& e, int index)
{
    return "entry " + std::to_string (index) + " (" + genreNames[e.genre] + " " + groupNames[e.group] + " d"
           + std::to_string (e.dense) + " t" + std::to_string (e.tense) + ")";
}

// The steps a track plays over the eight rendered bars before any fill: bar b takes the entry's
// bar (b mod 2) mod n.
std::vector<int> renderedSteps (const LibraryEntry& e, int track)
{
    // Steps run from 0 to 127 over the beat, so a run that crosses a bar line stays visible: step
    // 15 of bar 0 and step 0 of bar 1 become 15 and 16.
    std::vector<int> steps;
    const int n = static_cast<int> (e.bars.size());
    for (int b = 0; b < 8; ++b)
        for (const auto& h : e.bars[static_cast<size_t> ((b % 2) % n)])
            if (h.track == track)
                steps.push_back (b * 16 + h.step);
    // Callers compare neighbouring values, so the order must not depend on how a bar lists its
    // hits.
    std::sort (steps.begin(), steps.end());
    return steps;
}

int longestRun (const std::vector<int>& sortedSteps)
{
    int best = 0, run = 0, previous = -2;
    for (const int s : sortedSteps)
    {
        // Steps 14, 15, 16, 17 give 4. A repeated step is not previous + 1 and starts the run
        // again at 1.
        run = (s == previous + 1) ? run + 1 : 1;
        previous = s;
        best = std::max (best, run);
    }
    return best;
}

bool removesProtectedHit (const BarVariation& v)
{
    // Each pair is read as track and step. The kick on 0 and the snare or clap on 4, 8 and 12 are
    // protected; added hits are not looked at.
    return std::any_of (v.removed.begin(), v.removed.end(), [] (const auto& r) {
        return (r.first == 0 && r.second == 0) || ((r.first == 2 || r.first == 3) && (r.second == 4 || r.second == 8 || r.second == 12));
    });
}
} // namespace

LintResult lintBeatLibrary (const juce::String& text)
{
    LintResult result;
    std::ostringstream out;
    // Every breach goes through here, and the verdict at the end rests only on whether this list
    // is empty.
    auto fail = [&] (const std::string& what) { result.failures.push_back (what); };

    BeatLibrary library;
    LibraryLoadReport load;
    loadBeatLibrary (library, text, &load);

    out << "Beat library lint\n";
    out << "  entry lines " << load.entryLines << ", pattern templates " << load.patternLines << ", fill templates "
        << load.fillLines << ", comments " << load.commentLines << "\n";
    out << "  dropped lines " << load.droppedLines.size() << ", dropped tokens " << load.droppedTokens.size() << "\n";
    for (const auto& d : load.droppedLines)
        fail ("line " + std::to_string (d.line) + " dropped: " + d.what);
    for (const auto& d : load.droppedTokens)
        fail ("line " + std::to_string (d.line) + " token dropped: " + d.what);

    // ---- buckets
    out << "\nEntries per bucket (columns: kit hats toms cymbals)\n";
    for (int g = 0; g < libraryGenreCount; ++g)
    {
        for (int d = 0; d < 2; ++d)
        {
            for (int t = 0; t < 2; ++t)
            {
                char line[128];
                std::snprintf (line, sizeof line, "  %-12s %-6s %-7s", genreNames[g], d ? "dense" : "sparse", t ? "tense" : "relaxed");
                out << line;
                for (int group = 0; group < libraryGroupCount; ++group)
                {
                    // Buckets know two levels each of density and tension, unlike the three
                    // ordinals used for Generates.
                    const auto n = static_cast<int> (library.buckets[static_cast<size_t> (bucketKey (g, d, t, group))].size());
                    std::snprintf (line, sizeof line, " %4d", n);
                    out << line;
                    const int needed = (isMainGenre (g) && group <= 1) ? minimumMainBucket : minimumBucket;
                    if (n < needed)
                        fail (std::string ("bucket ") + genreNames[g] + " " + groupNames[group] + " d" + std::to_string (d) + " t"
                              + std::to_string (t) + " holds " + std::to_string (n) + ", needs " + std::to_string (needed));
                }
                out << "\n";
            }
        }
    }

    // ---- per-entry rules
    int multiBarKitHats = 0, kitHats = 0, softNotes = 0;
    GenerationOptions hipHopRules;
    hipHopRules.hipHopKickRule = true;
    hipHopRules.maxSnareRun = 8;
    for (size_t i = 0; i < library.entries.size(); ++i)
    {
        const auto& e = library.entries[i];
        const auto name = entryName (e, static_cast<int> (i));
        if (e.group <= 1)
        {
            ++kitHats;
            if (e.bars.size() > 1)
                ++multiBarKitHats;
        }

        for (const int track : e.tracksUsed)
            if (trackGroupOf (track) != e.group)
                fail (name + ": track " + std::to_string (track) + " lies outside its group");

        for (size_t b = 0; b < e.bars.size(); ++b)
            if (! isBarAcceptable (e.bars[b]))
                fail (name + ": bar " + std::to_string (b) + " breaks the open-hat or kick rule");

        // The break leaves only the loop over hits, so each faulty bar gives one message and later
        // bars are still checked.
        for (size_t b = 0; b < e.bars.size(); ++b)
            for (const auto& h : e.bars[b])
                if (h.track == 5 && std::any_of (e.bars[b].begin(), e.bars[b].end(), [&] (const LibraryHit& o) { return o.track == 4 && o.step == h.step; }))
                {
                    fail (name + ": bar " + std::to_string (b) + " has a hat under the open hat on step " + std::to_string (h.step));
                    break;
                }

        const auto openHat = renderedSteps (e, 5);
        // A bar is 16 steps long, so the remainder by 4 finds quarter steps in all eight bars
        // alike. Sorted steps make the neighbour test enough for consecutive notes.
        for (size_t k = 0; k < openHat.size(); ++k)
            if (openHat[k] % 4 == 0 || (k > 0 && openHat[k] == openHat[k - 1] + 1))
            {
                fail (name + ": open hat on a quarter step or on consecutive steps");
                break;
            }
        // Kicks on 14 and 15 of bar 0 and on 0, 1 and 2 of bar 1 become steps 14 to 18, a run of
        // 5, though neither bar alone breaks the limit.
        if (longestRun (renderedSteps (e, 0)) > 4)
            fail (name + ": kick run over 4 steps across the bar line");

        if (e.genre == 0 && e.group == 0 && ! entryPassesKitRules (e, hipHopRules))
            fail (name + ": fails the Hip-Hop kit rules");

        if (e.group == 0)
        {
            // Only the bars that alternate must hold the idiom; a one-bar entry has no bar 1 to
            // read. The const reference keeps the temporary vector alive for the loop.
            const auto& pairBars = e.bars.size() > 1 ? std::vector<size_t> { 0, 1 } : std::vector<size_t> { 0 };
            for (const auto b : pairBars)
            {
                const auto fault = kitIdiomFault (e, e.bars[b]);
                if (! fault.empty())
                    fail (name + ": bar " + std::to_string (b) + " " + fault);
            }
            // House entries play all their bars; a Techno kick is topped up by the generator.
            if (e.genre == 1)
                for (size_t b = 2; b < e.bars.size(); ++b)
                    if (! (hasHit (e.bars[b], 0, 0, 1) && hasHit (e.bars[b], 0, 4, 1) && hasHit (e.bars[b], 0, 8, 1) && hasHit (e.bars[b], 0, 12, 1)))
                        fail (name + ": bar " + std::to_string (b) + " no four-on-the-floor kick");
        }

        // Bars 2 and 3 of a four-bar entry are not among the alternating ones, so a copy of bar 0
        // or 1 there would add nothing.
        if (e.bars.size() == 4)
        {
            if (sameHitSet (e.bars[2], e.bars[0]))
                fail (name + ": bar 2 repeats bar 0, so it gives no third fill");
            if (sameHitSet (e.bars[3], e.bars[1]))
                fail (name + ": the last bar repeats bar 1, so it gives no entry-bar alternative");
        }

        for (int track = 0; track < libraryTrackCount; ++track)
        {
            int lo = 128, hi = 0;
            for (const auto& bar : e.bars)
                for (const auto& h : bar)
                    if (h.track == track)
                    {
                        lo = std::min (lo, h.velocity);
                        hi = std::max (hi, h.velocity);
                    }
            // With a loudest note of 120 the limit is 40: a softest note of 39 counts, one of 40
            // does not. Each track of an entry adds at most one.
            if (hi > 0 && lo < softestShare * hi)
                ++softNotes;
        }
    }
    out << "\nKit and hat entries with 2 or 4 bars: " << multiBarKitHats << " of " << kitHats << "\n";
    out << "Tracks whose softest note is under a third of their loudest: " << softNotes << "\n";
    if (softNotes > 0)
        fail (std::to_string (softNotes) + " entry tracks hold notes softer than a third of their loudest");

    // ---- ghost-only tracks
    std::array<std::array<int, 12>, libraryGenreCount> genreLoudest {};
    // The genre maxima need a full pass of their own, because an entry can be judged only once
    // every entry of its genre has been seen.
    for (const auto& e : library.entries)
        for (const int track : e.tracksUsed)
            genreLoudest[(size_t) e.genre][(size_t) track] = std::max (genreLoudest[(size_t) e.genre][(size_t) track], loudest (e, track));
    int ghostOnly = 0;
    for (size_t i = 0; i < library.entries.size(); ++i)
    {
        const auto& e = library.entries[i];
        for (const int track : e.tracksUsed)
        {
            const int genreMax = genreLoudest[(size_t) e.genre][(size_t) track];
            // With a genre maximum of 120 a track whose loudest hit is 72 or less fails and 73
            // passes.
            if (loudest (e, track) <= ghostShare * genreMax)
            {
                ++ghostOnly;
                fail (entryName (e, (int) i) + ": track " + std::to_string (track) + " holds only ghost notes (the genre plays it up to "
                      + std::to_string (genreMax) + "); they would be raised to an accent");
            }
        }
    }
    out << "Tracks an entry writes only as ghost notes: " << ghostOnly << "\n";

    // ---- near-duplicates in a bucket, and entries repeated unchanged in another class
    int nearDuplicates = 0, repeatedAcrossClasses = 0;
    // Visits each pair once and names the later entry. Three entries with the same steps give
    // three failures: 1 against 0, 2 against 0 and 2 against 1.
    for (size_t i = 0; i < library.entries.size(); ++i)
        for (size_t j = i + 1; j < library.entries.size(); ++j)
        {
            const auto& a = library.entries[i];
            const auto& b = library.entries[j];
            if (a.genre != b.genre || a.group != b.group)
                continue;
            // Inside one class equal steps are enough for a failure. Between classes the same
            // steps may return with other velocities; only a full copy is reported.
            if (a.dense == b.dense && a.tense == b.tense && samePlayedSteps (a, b))
            {
                ++nearDuplicates;
                fail (entryName (b, (int) j) + ": plays the same steps as entry " + std::to_string (i)
                      + " in the bars it alternates (only velocities, later bars or the crash differ)");
            }
            else if ((a.dense != b.dense || a.tense != b.tense) && sameHits (a, b))
            {
                ++repeatedAcrossClasses;
                fail (entryName (b, (int) j) + ": repeats entry " + std::to_string (i) + " of another density or tension unchanged");
            }
        }
    out << "Near-duplicate entries in a bucket: " << nearDuplicates << ", entries repeated in another class: " << repeatedAcrossClasses << "\n";

    // ---- House and Techno toms mostly play fills
    out << "\nHouse and Techno tom bars before fills (share of the eight rendered bars, bucket mean)\n";
    for (const int g : { 1, 2 })
        for (int d = 0; d < 2; ++d)
            for (int t = 0; t < 2; ++t)
            {
                const auto& bucket = library.buckets[(size_t) bucketKey (g, d, t, 2)];
                // An empty bucket would divide by zero below; the bucket section has already
                // failed it.
                if (bucket.empty())
                    continue;
                double sum = 0.0;
                for (const int index : bucket)
                {
                    const auto& e = library.entries[(size_t) index];
                    int bars = 0;
                    // Because two bars alternate, an entry scores 0, 4 or 8 here, which adds 0,
                    // 0.5 or 1 to the sum.
                    for (int b = 0; b < 8; ++b)
                    {
                        const auto& bar = e.bars[(size_t) ((b % 2) % (int) e.bars.size())];
                        bars += std::any_of (bar.begin(), bar.end(), [] (const LibraryHit& h) { return h.track >= 6 && h.track <= 8; }) ? 1 : 0;
                    }
                    sum += bars / 8.0;
                }
                const double share = sum / (double) bucket.size();
                char line[128];
                std::snprintf (line, sizeof line, "  %-7s %-6s %-7s %5.1f %%\n", genreNames[g], d ? "dense" : "sparse", t ? "tense" : "relaxed", 100.0 * share);
                out << line;
                // Reaching the limit is allowed. In a sparse bucket of 8 where four entries play
                // toms in one of their two bars, the share is 4 * 0.5 / 8 = 0.25 and passes.
                if (share > (d ? maxDenseTomBars : maxSparseTomBars))
                    fail (std::string ("toms ") + genreNames[g] + " d" + std::to_string (d) + " t" + std::to_string (t) + " play in "
                          + std::to_string ((int) (100.0 * share + 0.5)) + " % of the bars before fills");
            }

    // ---- distinctness over seeded Generates
    out << "\nDistinct kick+snare first bars over " << distinctnessRuns << " seeded Generates\n";
    for (int g = 0; g < libraryGenreCount; ++g)
    {
        // Works from the text, not from the library loaded above, and starts from a fixed seed per
        // genre. The count comes from generated beats, so a change in the generator can move it
        // while the text stays the same.
        const int distinct = distinctKickSnareFirstBars (text, g, distinctnessRuns);
        char line[128];
        std::snprintf (line, sizeof line, "  %-12s %3d\n", genreNames[g], distinct);
        out << line;
        if (distinct < minimumDistinctKickSnare (g))
            fail (std::string ("distinct kick+snare first bars ") + genreNames[g] + ": " + std::to_string (distinct) + ", needs "
                  + std::to_string (minimumDistinctKickSnare (g)));
    }

    // ---- variations
    out << "\nBar variations per genre and group (useful = 1..6 changes, keeps the downbeat kick and the backbeat;"
           " second half = all changes in steps 8..15)\n";
    for (int g = 0; g < libraryGenreCount; ++g)
    {
        for (int group = 0; group < libraryGroupCount; ++group)
        {
            const auto& list = library.variations[static_cast<size_t> (variationKey (g, group))];
            int useful = 0, secondHalf = 0;
            for (const auto& v : list)
            {
                const auto changes = v.added.size() + v.removed.size();
                // A variation that is skipped here still shows in the distinct column, but it does
                // not count as a second-half fill either.
                if (changes < 1 || changes > 6 || removesProtectedHit (v))
                    continue;
                ++useful;
                if (v.secondHalfOnly)
                    ++secondHalf;
            }
            char line[160];
            std::snprintf (line, sizeof line, "  %-12s %-8s %3d distinct, %3d useful, %3d second half\n", genreNames[g],
                           groupNames[group], static_cast<int> (list.size()), useful, secondHalf);
            out << line;
            if (useful < minimumVariations)
                fail (std::string ("variations ") + genreNames[g] + " " + groupNames[group] + ": " + std::to_string (useful)
                      + " useful, needs " + std::to_string (minimumVariations));
            if (secondHalf < minimumSecondHalfVariations)
                fail (std::string ("variations ") + genreNames[g] + " " + groupNames[group] + ": " + std::to_string (secondHalf)
                      + " second-half fills, needs " + std::to_string (minimumSecondHalfVariations));
        }
    }

    // ---- templates
    out << "\nTemplates per genre, category and density (P patterns / F fills)\n";
    for (int g = 0; g < libraryGenreCount; ++g)
    {
        for (int c = 0; c < 3; ++c)
        {
            char line[160];
            std::snprintf (line, sizeof line, "  %-12s %-7s", genreNames[g], categoryNames[c]);
            out << line;
            for (int d = 0; d < 3; ++d)
            {
                // Masks hold one bit per genre and density: Techno (2) is tested with 1 << 2 = 4.
                // A template with several bits set counts in each matching cell.
                auto matches = [&] (const LibraryTemplate& t) {
                    return t.category == c && (t.genreMask & (1u << g)) != 0 && (t.densityMask & (1u << d)) != 0;
                };
                const auto p = std::count_if (library.patterns.begin(), library.patterns.end(), matches);
                const auto f = std::count_if (library.fills.begin(), library.fills.end(), matches);
                std::snprintf (line, sizeof line, "  %s %2d/%2d", densityNames[d], static_cast<int> (p), static_cast<int> (f));
                out << line;
                if (isMainGenre (g) && (p < minimumPatternTemplates || f < minimumFillTemplates))
                    fail (std::string ("templates ") + genreNames[g] + " " + categoryNames[c] + " " + densityNames[d] + ": "
                          + std::to_string (p) + " P / " + std::to_string (f) + " F");
            }
            out << "\n";
        }
    }
    // In a fill, length is read as the step it starts on. With a length of 8 a hit on step 6 is
    // reported and one on 8 is not; each such hit gives its own failure.
    for (size_t i = 0; i < library.fills.size(); ++i)
        for (const auto& h : library.fills[i].hits)
            if (h.step < library.fills[i].length)
                fail ("fill template " + std::to_string (i) + ": hit on step " + std::to_string (h.step) + " below its start "
                      + std::to_string (library.fills[i].length));

    // Must come after the last check, since both the verdict and the number are taken from the
    // list as it stands.
    out << "\n" << (result.failures.empty() ? "PASS" : "FAIL") << " (" << result.failures.size() << " problems)\n";
    for (const auto& f : result.failures)
        out << "  - " << f << "\n";
    result.report = out.str();
    return result;
}
} // namespace grovik::lint
