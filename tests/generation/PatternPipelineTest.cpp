/*
 * Tests the stages that choose library entries for a pattern: the note rules, the density bit of
 * each track group, the candidate buckets, the scoring and picking of entries, and the random
 * draws beneath them. Libraries are built from short text lines, so each test knows exactly what
 * every bucket holds. A choice runs from libraryCandidates to pickLibraryEntry, which scores the
 * candidates and remembers its picks in the EntryPicker. That memory lasts between calls and
 * changes later picks, so tests that need a clean start create a new picker.
 */
#include "generation/PatternPipeline.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace grovik;

std::vector<BeatEventV3> notesOn (std::initializer_list<int> steps)
{
    std::vector<BeatEventV3> notes;
    for (const int s : steps)
        notes.push_back (makeNote (s, 100));
    return notes;
}

std::vector<int> pipelineSteps (const std::vector<BeatEventV3>& notes)
{
    std::vector<int> steps;
    for (const auto& e : notes)
        steps.push_back (e.step);
    return steps;
}

TEST (PatternRules, TrackRulesTable)
{
    struct Case
    {
        int track;
        std::vector<int> steps;
        bool acceptable;
    };
    // Track 5 fails with a lone note or with two notes on neighbouring steps, yet two notes on the
    // same step pass. Track 0 may have four steps in a row but not five, while track 2 passes with
    // seven.
    const std::vector<Case> cases {
        { 5, { 4 }, false },       { 5, { 2, 3 }, false },         { 5, { 2, 6 }, true },
        { 5, { 2, 2 }, true },     { 0, { 0, 1, 2, 3, 4 }, false }, { 0, { 0, 1, 2, 3 }, true },
        { 0, { 0, 1, 2, 2, 3, 4 }, true }, // a repeated step starts a new run
        { 2, { 0, 1, 2, 3, 4, 5, 6 }, true },
    };
    for (const auto& c : cases)
    {
        std::vector<BeatEventV3> notes;
        for (const int s : c.steps)
            notes.push_back (makeNote (s, 90));
        EXPECT_EQ (isTrackPatternAcceptable (c.track, notes), c.acceptable) << "track " << c.track;
    }

    EXPECT_EQ (longestStepRun ({}), 0);
    // Steps 3, 4 and 5 make a run of 3: the second 4 neither adds to the run nor ends it. This
    // differs from the track rule above, where a repeated step starts a new run.
    EXPECT_EQ (longestStepRun (notesOn ({ 3, 4, 4, 5, 9 })), 3); // the same step keeps the run
    EXPECT_EQ (longestStepRun (notesOn ({ 0, 2, 4 })), 1);

    EXPECT_EQ (maxQuarterHitsPerBar (notesOn ({ 0, 8 })), 2);
    // Quarters are the steps divisible by 4, and the result is the highest count of any one bar.
    // Here 0 and 16 count in different bars and 10, 26 and 127 are off the quarter, so the answer
    // is 1 and not 2.
    EXPECT_EQ (maxQuarterHitsPerBar (notesOn ({ 0, 10, 16, 26, 127 })), 1);
    EXPECT_EQ (maxQuarterHitsPerBar (notesOn ({ 1, 3 })), 0);
}

TEST (PatternRules, BeatThreeCollisionsGiveWayToTheSnare)
{
    // Steps 8, 24 and 40 are beat three of the first three bars. The snare on 8 removes only the
    // kick on that same step, so the kicks in the other bars stay.
    auto kick = notesOn ({ 0, 8, 24, 40 });
    EXPECT_TRUE (removeBeatThreeCollisions (kick, notesOn ({ 8 })));
    EXPECT_EQ (pipelineSteps (kick), (std::vector<int> { 0, 24, 40 }));
    // Beat three of bar 1 (step 24) without a snare there stays; nothing left to remove.
    EXPECT_FALSE (removeBeatThreeCollisions (kick, notesOn ({ 4, 12, 20 })));
}

// Selects only the listed tracks and leaves all other options at their defaults.
GenerationOptions withTargets (std::initializer_list<int> targets)
{
    GenerationOptions o;
    for (const int t : targets)
        o.trackSelected[t] = true;
    return o;
}

TEST (EntrySelection, GroupDensityBits)
{
    std::mt19937 rng (7);
    const auto all = withTargets ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 });
    // Setting 1 makes all four groups dense and 0 makes none dense; a setting that does not exist,
    // such as 9, acts like 0.
    EXPECT_EQ (chooseGroupDensity (1, all, rng), (std::array<int, 4> { 1, 1, 1, 1 }));
    EXPECT_EQ (chooseGroupDensity (0, all, rng), (std::array<int, 4> { 0, 0, 0, 0 }));
    EXPECT_EQ (chooseGroupDensity (9, all, rng), (std::array<int, 4> { 0, 0, 0, 0 }));

    // Mid with kick and hat: the two generated groups always differ.
    const auto kickAndHat = withTargets ({ 0, 4 });
    std::set<int> kitBits;
    for (int i = 0; i < 200; ++i)
    {
        const auto bits = chooseGroupDensity (2, kickAndHat, rng);
        EXPECT_NE (bits[0], bits[1]);
        kitBits.insert (bits[0]);
    }
    // Both orders must occur over the 200 draws: a fixed choice of which group is dense would
    // still pass the check in the loop.
    EXPECT_EQ (kitBits.size(), 2u);

    // Mid with only the hat: the hats group's bit is random.
    const auto hatOnly = withTargets ({ 4 });
    std::map<int, int> seen;
    for (int i = 0; i < 400; ++i)
        ++seen[chooseGroupDensity (2, hatOnly, rng)[1]];
    // A fair bit gives about 200 of each in 400 draws with a spread of about 10, so 120 leaves
    // plenty of room while still catching a lopsided draw.
    EXPECT_GT (seen[0], 120);
    EXPECT_GT (seen[1], 120);
}

// A library with the given number of entries in chosen buckets: kit entries hold a kick on 0
// and a snare on 4 (group 0), tom entries a low tom.
BeatLibrary libraryWith (const std::vector<std::array<int, 5>>& buckets)
{
    juce::String text;
    for (const auto& b : buckets) // genre, dense, tense, group, count
        for (int i = 0; i < b[4]; ++i)
        {
            // The header is genre, dense, tense, group and a last number that is 1 for these
            // one-bar entries. Each note starts with its track and step, joined by dots.
            text << b[0] << " " << b[1] << " " << b[2] << " " << b[3] << " 1 ";
            // The second kick moves from step 6 to 13 with i, so eight entries in a row have
            // different notes.
            if (b[3] == 0)
                text << "0.0.0.100 2.4.0.100 0." << (6 + i % 8) << ".0.90\n";
            else
                text << "6." << i % 16 << ".0.90\n";
        }
    BeatLibrary library;
    loadBeatLibrary (library, text);
    return library;
}

TEST (EntrySelection, CandidatesTopUpWholeNeighbourBuckets)
{
    // Every bucket has a different size, so the number of candidates alone tells which buckets
    // were used.
    const auto lib = libraryWith ({ { 1, 0, 0, 0, 3 }, { 1, 0, 1, 0, 4 }, { 1, 1, 0, 0, 5 }, { 1, 1, 1, 0, 6 },
                                    { 1, 0, 0, 2, 7 }, { 1, 0, 1, 2, 9 }, { 1, 1, 0, 2, 8 } });
    const auto kit = libraryCandidates (lib, 1, 0, 0, 0);
    // 3 of its own, then the whole (dense, 1 - tense) bucket, then still short: (1 - dense, tense).
    ASSERT_EQ (kit.size(), 12u);
    EXPECT_EQ (std::vector<int> (kit.begin(), kit.begin() + 3), lib.buckets[(size_t) bucketKey (1, 0, 0, 0)]);
    EXPECT_EQ (std::vector<int> (kit.begin() + 3, kit.begin() + 7), lib.buckets[(size_t) bucketKey (1, 0, 1, 0)]);
    EXPECT_EQ (std::vector<int> (kit.begin() + 7, kit.end()), lib.buckets[(size_t) bucketKey (1, 1, 0, 0)]);

    // Toms never borrow: seven entries give nothing even with full neighbours.
    EXPECT_TRUE (libraryCandidates (lib, 1, 0, 0, 2).empty());
    // Eight toms are enough where seven were not, which marks the exact limit.
    EXPECT_EQ (libraryCandidates (lib, 1, 1, 0, 2).size(), 8u);
    EXPECT_TRUE (libraryCandidates (lib, 4, 0, 0, 0).empty());
    EXPECT_TRUE (libraryCandidates (lib, 9, 0, 0, 0).empty());
}

TEST (EntrySelection, RecentPicksLoseTiesAcrossRuns)
{
    const auto lib = libraryWith ({ { 2, 0, 0, 0, 8 } });
    EntryPicker picker;
    // The picker only points to the library, so the library must outlive it.
    picker.library = &lib;
    const auto options = withTargets ({ 0, 2 });
    const auto candidates = libraryCandidates (lib, 2, 0, 0, 0);
    ASSERT_EQ (candidates.size(), 8u);

    std::mt19937 rng (42);
    std::set<int> firstRound;
    for (int i = 0; i < 8; ++i)
        firstRound.insert (pickLibraryEntry (picker, candidates, options, 0, -1, rng));
    // All eight entries serve the targets equally well, so only the memory of earlier picks
    // separates them.
    EXPECT_EQ (firstRound.size(), 8u); // every entry once before any repeats
    EXPECT_EQ (picker.recentPicks[0].size(), 8u);

    // The entry to avoid loses against fresh ones.
    for (int i = 0; i < 50; ++i)
    {
        // A new picker has no memory, so the entry to avoid is the only thing that can make a
        // difference here.
        EntryPicker fresh;
        fresh.library = &lib;
        EXPECT_NE (pickLibraryEntry (fresh, candidates, options, 0, candidates[0], rng), candidates[0]);
    }

    // The memory holds the 32 latest picks of a group.
    for (int i = 0; i < 40; ++i)
        pickLibraryEntry (picker, candidates, options, 0, -1, rng);
    // 8 picks from the first round and 40 more make 48, so the oldest 16 must have been dropped.
    EXPECT_EQ (picker.recentPicks[0].size(), EntryPicker::maxRecentPicks);
}

TEST (EntrySelection, ScoresPreferEntriesThatServeTheTargets)
{
    // Entry 0 lacks the clap, entry 1 has it; with kick and clap targeted entry 1 always wins.
    BeatLibrary lib;
    loadBeatLibrary (lib, "1 0 0 0 1 0.0.0.100 2.4.0.100\n1 0 0 0 1 0.0.0.100 3.4.0.100\n");
    EntryPicker picker;
    picker.library = &lib;
    const auto options = withTargets ({ 0, 3 });
    // A lower score is better. Missing the targeted clap costs 2 and being the entry to avoid
    // costs 1, so an entry that serves the targets wins even when it is the one to avoid.
    EXPECT_EQ (scoreLibraryEntry (picker, 0, 0, options, -1), 2);
    EXPECT_EQ (scoreLibraryEntry (picker, 1, 0, options, -1), 0);
    EXPECT_EQ (scoreLibraryEntry (picker, 1, 0, options, 1), 1);
    std::mt19937 rng (1);
    // The same picker is used each time, so entry 1 is already a recent pick from the second round
    // on. It still wins, because the memory only settles ties.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (pickLibraryEntry (picker, { 0, 1 }, options, 0, -1, rng), 1);
}

TEST (EntrySelection, KitRulesOnTheRenderedEntry)
{
    GenerationOptions hipHop;
    hipHop.hipHopKickRule = true;
    hipHop.maxSnareRun = 8;
    struct Case
    {
        const char* line;
        bool passes;
    };
    const Case cases[] {
        { "0 0 0 0 1 0.0.0.100 0.10.0.100 2.4.0.100 2.12.0.100", true },
        { "0 0 0 0 1 0.0.0.100 0.8.0.100 2.4.0.100", false },                   // two quarter kicks
        { "0 0 0 0 2 0.0.0.100 0.16.0.100 0.28.0.100 2.4.0.100", false },       // bar 1 kicks on 0 and 12
        { "0 0 0 0 4 0.0.0.100 0.16.0.100 0.32.0.100 0.40.0.100 0.48.0.100", true }, // bar 2 never renders alternately
        { "0 0 0 0 4 0.0.0.100 0.16.0.100 2.48.0.90 2.49.0.90 2.50.0.90 2.51.0.90 2.52.0.90 2.53.0.90 2.54.0.90 2.55.0.90 2.56.0.90",
          false }, // a snare run of nine in the last bar
    };
    for (const auto& c : cases)
    {
        BeatLibrary lib;
        loadBeatLibrary (lib, c.line);
        // Must stop the test if the line was not loaded, as the next checks read entries[0].
        ASSERT_EQ (lib.entries.size(), 1u) << c.line;
        EXPECT_EQ (entryPassesKitRules (lib.entries[0], hipHop), c.passes) << c.line;
        // Default options have the kit rules switched off, so even the entries rejected above
        // pass.
        EXPECT_TRUE (entryPassesKitRules (lib.entries[0], GenerationOptions {})) << c.line;
    }
}

TEST (RandomDraws, RepeatableBoundedAndUnbiased)
{
    // Two generators with the same seed must stay in step, which shows that a draw depends on
    // nothing but the generator.
    std::mt19937 a (99), b (99);
    for (int i = 0; i < 100; ++i)
    {
        const double u = draw::uniformReal (a);
        EXPECT_EQ (u, draw::uniformReal (b));
        EXPECT_GE (u, 0.0);
        EXPECT_LT (u, 1.0);
    }

    std::mt19937 rng (3);
    std::array<int, 7> counts {};
    for (int i = 0; i < 7000; ++i)
    {
        const int v = draw::uniformInt (rng, -3, 3);
        ASSERT_GE (v, -3);
        ASSERT_LE (v, 3);
        ++counts[(size_t) (v + 3)];
    }
    // Both ends are included, so there are seven values and 7000 / 7 = 1000 expected for each. The
    // margin of 150 is about five times the usual spread of 29.
    for (const int c : counts)
        EXPECT_NEAR (c, 1000, 150);
    EXPECT_EQ (draw::uniformInt (rng, 5, 5), 5);
    // With the bounds the wrong way round the result is the first bound, so a caller with an empty
    // range still gets a value.
    EXPECT_EQ (draw::uniformInt (rng, 5, 2), 5);

    for (int i = 0; i < 200; ++i)
    {
        // Entries with weight 0 must never come up, not even the first one, which a draw of
        // exactly 0 could hit.
        const int w = draw::weightedIndex (rng, { 0.0, 1.0, 0.0, 3.0 });
        EXPECT_TRUE (w == 1 || w == 3);
    }
    // Without weights there is nothing to choose, and -1 says so; a caller must check for it
    // before using the result as an index.
    EXPECT_EQ (draw::weightedIndex (rng, {}), -1);

    std::vector<int> items { 1, 2, 3, 4, 5 };
    draw::shuffle (rng, items);
    // Compares the contents without their order: a shuffle may move items but not lose or double
    // one.
    EXPECT_EQ (std::multiset<int> (items.begin(), items.end()), (std::multiset<int> { 1, 2, 3, 4, 5 }));
}
} // namespace
