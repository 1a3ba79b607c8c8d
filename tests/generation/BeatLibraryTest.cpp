/*
 * Checks how beat library text becomes entries, templates, buckets and variations, and how single
 * bars are compared and judged. The parser and index tests load short literal texts, mostly
 * through parse, and look at the library and at the report of dropped lines and tokens. The bar
 * tests skip the text and pass literal bars straight to diffBars, sameHitSet and isBarAcceptable.
 * In an entry line a hit reads track.step.offset.velocity, and steps run on across bars, so step
 * 16 opens the second bar. The last test loads the embedded library instead of a literal.
 */
#include "generation/BeatLibrary.h"
#include "generation/LibraryBarRules.h"
#include "model/EmbeddedResources.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

BeatLibrary parse (const char* text, LibraryLoadReport* report = nullptr)
{
    BeatLibrary library;
    loadBeatLibrary (library, juce::String::fromUTF8 (text), report);
    return library;
}

TEST (BeatLibraryParser, RepeatedStrokeMergesIntoARatchet)
{
    // Both strokes name track 0, step 0, so they become one hit with count 2, and the louder
    // velocity, 100, stays.
    const auto lib = parse ("0 1 0 0 1 0.0.0.100 0.0.0.90\n");
    ASSERT_EQ (lib.entries.size(), 1u);
    const auto& bar = lib.entries[0].bars[0];
    ASSERT_EQ (bar.size(), 1u);
    EXPECT_EQ (bar[0].track, 0);
    EXPECT_EQ (bar[0].step, 0);
    EXPECT_EQ (bar[0].count, 2);
    EXPECT_EQ (bar[0].velocity, 100);

    // At most four strokes; the loudest wins and the offset is cleared.
    const auto many = parse ("0 0 0 0 1 2.4.5.60 2.4.3.70 2.4.0.50 2.4.0.40 2.4.0.30\n");
    EXPECT_EQ (many.entries[0].bars[0][0].count, 4);
    EXPECT_EQ (many.entries[0].bars[0][0].velocity, 70);
    EXPECT_EQ (many.entries[0].bars[0][0].offset, 0);
}

TEST (BeatLibraryParser, LateOffsetMovesTheHitAndWrapsAtTheEntryEnd)
{
    // Offset 21 carries the hit from step 15 on to step 16. The entry has one bar, so that wraps
    // to step 0, and the offset is used up by the move.
    const auto one = parse ("0 0 0 0 1 2.15.21.100\n");
    ASSERT_EQ (one.entries.size(), 1u);
    EXPECT_EQ (one.entries[0].bars[0][0].step, 0);
    EXPECT_EQ (one.entries[0].bars[0][0].offset, 0);

    // In a two-bar entry a late hit on step 15 moves into the second bar.
    const auto two = parse ("0 0 0 0 2 2.15.30.100 0.0.-4.90\n");
    ASSERT_EQ (two.entries.size(), 1u);
    ASSERT_EQ (two.entries[0].bars[1].size(), 1u);
    EXPECT_EQ (two.entries[0].bars[1][0].step, 0);
    EXPECT_EQ (two.entries[0].bars[0][0].offset, 0); // a negative offset becomes 0
}

TEST (BeatLibraryParser, DropsBadHeadersAndKeepsTheRestOfALine)
{
    struct Case
    {
        const char* line;
        bool kept;
    };
    // The last row is valid and takes genre 5, group 3 and four bars, so a range check that is one
    // too tight fails there.
    const Case cases[] {
        { "0 0 0 0 3 0.0.0.100", false },  // three bars
        { "6 0 0 0 1 0.0.0.100", false },  // genre 6
        { "0 2 0 0 1 0.0.0.100", false },  // dense 2
        { "0 0 -1 0 1 0.0.0.100", false }, // tense -1
        { "0 0 0 4 1 0.0.0.100", false },  // group 4
        { "0 0 0 0", false },              // short header
        { "0 0 0 0 1", false },            // no hit
        { "0 0 0 0 1 12.0.0.100", false }, // its only hit names track 12
        { "0 0 0 0 x 0.0.0.100", false },  // header not a number
        { " P 0 1 7 1 1.3.90.1", false },  // an indented template is an entry line and is dropped
        { "\r", false },                   // a lone CR is not an empty line
        { "5 1 1 3 4 9.0.0.80", true },
    };
    for (const auto& c : cases)
    {
        // A fresh report for each line, so its count belongs to that line alone: a kept line
        // leaves droppedLines empty, a refused one appears in it exactly once.
        LibraryLoadReport report;
        const auto lib = parse (c.line, &report);
        EXPECT_EQ (lib.entries.size(), c.kept ? 1u : 0u) << c.line;
        EXPECT_EQ (report.droppedLines.size(), c.kept ? 0u : 1u) << c.line;
    }

    LibraryLoadReport report;
    const auto lib = parse ("0 0 0 0 1 12.0.0.100 0.0.0.100 junk 2.4 2.-3.0.90 2.4.0.100xyz\n", &report);
    ASSERT_EQ (lib.entries.size(), 1u);
    const auto& bar = lib.entries[0].bars[0];
    ASSERT_EQ (bar.size(), 2u); // the kick and the snare whose trailing text is ignored
    EXPECT_EQ (bar[1].track, 2);
    EXPECT_EQ (bar[1].step, 4);
    EXPECT_EQ (report.droppedTokens.size(), 4u); // track 12, junk, three numbers, negative step
    EXPECT_EQ (lib.entries[0].tracksUsed, (std::set<int> { 0, 2 }));
}

TEST (BeatLibraryParser, ClampsVelocitiesAndTemplateCounts)
{
    const auto lib = parse ("0 0 0 0 1 0.0.0.0 2.4.0.300\n"
                            "P 0 1 7 1 1.3.0.9 1.5.500.0 6.4.90.1\n"
                            "P 0 1 7 1 6.4.90.1\n"
                            "P 0 1 7 3 1.3.90.1\n"
                            "P 3 1 7 1 1.3.90.1\n"
                            "P 0 1 7 1 1.16.90.1\n"
                            "F 1 33 6 8 1.9.90.1\n"
                            "F 1 33 6 16 7.9.90.1\n");
    ASSERT_EQ (lib.entries.size(), 1u);
    EXPECT_EQ (lib.entries[0].bars[0][0].velocity, 1);
    EXPECT_EQ (lib.entries[0].bars[0][1].velocity, 127);

    // The pattern that is kept still loses its third hit, because track 6 does not belong to
    // category 0. The next line has that hit alone and goes as a whole, unlike a fill in the same
    // position.
    ASSERT_EQ (lib.patterns.size(), 1u); // off-category, bad length, bad category, out-of-range step all dropped
    ASSERT_EQ (lib.patterns[0].hits.size(), 2u);
    EXPECT_EQ (lib.patterns[0].hits[0].velocity, 1);
    EXPECT_EQ (lib.patterns[0].hits[0].count, 4);
    EXPECT_EQ (lib.patterns[0].hits[1].velocity, 127);
    EXPECT_EQ (lib.patterns[0].hits[1].count, 1);
    EXPECT_EQ (lib.patterns[0].genreMask, 1u);
    EXPECT_EQ (lib.patterns[0].densityMask, 7u);

    // A fill whose hits all lie outside its category is still kept, empty; start 16 is refused.
    ASSERT_EQ (lib.fills.size(), 1u);
    EXPECT_TRUE (lib.fills[0].hits.empty());
    EXPECT_EQ (lib.fills[0].length, 8);
}

TEST (BeatLibraryParser, SortsBarsAndTakesTheMedianVelocity)
{
    // The hits come out of order, and steps 16 and 20 belong to bar 1. Sorting works within each
    // bar, while the median takes the kicks of both bars together.
    const auto lib = parse ("2 0 0 0 2 2.4.0.90 0.4.0.80 0.0.0.100 0.16.0.60 0.20.0.70 1.3.0.50\n");
    ASSERT_EQ (lib.entries.size(), 1u);
    const auto& e = lib.entries[0];
    ASSERT_EQ (e.bars[0].size(), 4u);
    EXPECT_EQ (e.bars[0][0].step, 0);
    EXPECT_EQ (e.bars[0][1].step, 3);
    EXPECT_EQ (e.bars[0][2].track, 0); // step 4: kick before snare
    EXPECT_EQ (e.bars[0][3].track, 2);
    // Kick velocities 100, 80, 60, 70 sorted: 60 70 80 100; element 4/2 = 80.
    EXPECT_EQ (e.medianVelocity[0], 80);
    EXPECT_EQ (e.medianVelocity[2], 90);
    EXPECT_EQ (e.medianVelocity[5], 0);
}

TEST (BeatLibraryParser, CommentsEmptyLinesAndCrLf)
{
    const auto lib = parse ("# comment\n\n1 0 0 1 1 4.0.0.90 4.2.0.80\r\n\n# end");
    ASSERT_EQ (lib.entries.size(), 1u);
    EXPECT_EQ (lib.entries[0].bars[0].size(), 2u);
    EXPECT_EQ (lib.entries[0].bars[0][1].velocity, 80);
}

TEST (BeatLibraryParser, SecondLoadReplacesEverything)
{
    // Does not use parse, because both texts must go into one object. The first text has an extra
    // kick on step 4 of its second bar, so it fills a variation list as well as a bucket and the
    // patterns.
    BeatLibrary lib;
    loadBeatLibrary (lib, "0 0 0 0 2 0.0.0.100 0.16.0.100 0.20.0.100\nP 0 1 7 1 1.3.90.1\n");
    ASSERT_EQ (lib.entries.size(), 1u);
    loadBeatLibrary (lib, "1 0 0 1 1 4.0.0.90\n");
    ASSERT_EQ (lib.entries.size(), 1u);
    EXPECT_EQ (lib.entries[0].genre, 1);
    EXPECT_TRUE (lib.patterns.empty());
    EXPECT_TRUE (lib.buckets[static_cast<size_t> (bucketKey (0, 0, 0, 0))].empty());
    // Buckets hold indices into entries, so one left from the first load would point at the wrong
    // entry. The new entry starts again at index 0.
    EXPECT_EQ (lib.buckets[static_cast<size_t> (bucketKey (1, 0, 0, 1))], std::vector<int> { 0 });
    EXPECT_TRUE (lib.variations[static_cast<size_t> (variationKey (0, 0))].empty());
}

TEST (BeatLibraryIndex, BucketsAndMergedVariations)
{
    const auto lib = parse (
        // Two Hip-Hop kit entries whose second bars add the same snare pickup (different velocities).
        "0 1 0 0 2 0.0.0.100 2.4.0.100 0.16.0.100 2.20.0.100 2.31.0.60\n"
        "0 0 1 0 2 0.0.0.110 2.4.0.90 0.16.0.110 2.20.0.90 2.31.0.40\n"
        // Bars differing only in velocity and crash give nothing.
        "0 0 0 0 2 0.0.0.100 10.0.0.100 0.16.0.50 10.17.0.100\n"
        // A four-bar entry: bar 1 equals bar 0, bars 2 and 3 change things.
        "3 0 0 1 4 4.0.0.90 4.16.0.90 4.32.0.90 4.34.0.90 4.48.0.90 4.53.0.90\n");
    EXPECT_EQ (lib.buckets[static_cast<size_t> (bucketKey (0, 1, 0, 0))], std::vector<int> { 0 });
    EXPECT_EQ (lib.buckets[static_cast<size_t> (bucketKey (0, 0, 1, 0))], std::vector<int> { 1 });
    EXPECT_EQ (lib.buckets[static_cast<size_t> (bucketKey (0, 0, 0, 0))], std::vector<int> { 2 });
    EXPECT_EQ (lib.buckets[static_cast<size_t> (bucketKey (3, 0, 0, 1))], std::vector<int> { 3 });

    // In both entries bar 1 has the kick on 0, the snare on 4 and one more snare on 31 - 16 = 15.
    // The two equal differences merge into one variation with count 2, and the third entry adds
    // none.
    const auto& hipHopKit = lib.variations[static_cast<size_t> (variationKey (0, 0))];
    ASSERT_EQ (hipHopKit.size(), 1u);
    EXPECT_EQ (hipHopKit[0].count, 2);
    EXPECT_EQ (hipHopKit[0].dense, 1); // the first entry's bits stay
    EXPECT_EQ (hipHopKit[0].tense, 0);
    EXPECT_TRUE (hipHopKit[0].secondHalfOnly);

    // Steps 34 and 53 are step 2 of bar 2 and step 5 of bar 3. Bar 1 equals bar 0, so there are
    // two variations and not three.
    const auto& rapHats = lib.variations[static_cast<size_t> (variationKey (3, 1))];
    ASSERT_EQ (rapHats.size(), 2u);
    EXPECT_EQ (rapHats[0].added.size(), 1u);
    EXPECT_EQ (rapHats[0].added[0].step, 2);
    EXPECT_FALSE (rapHats[0].secondHalfOnly);
    EXPECT_EQ (rapHats[1].added[0].step, 5);
}

TEST (BeatLibraryIndex, DiffBarsIgnoresTheCrashAndKeepsOrder)
{
    const LibraryBar first { { 0, 0, 0, 100, 1 }, { 10, 0, 0, 100, 1 }, { 2, 4, 0, 100, 1 }, { 4, 6, 0, 80, 1 } };
    const LibraryBar later { { 0, 0, 0, 60, 1 }, { 4, 9, 0, 70, 2 }, { 10, 12, 0, 100, 1 }, { 2, 14, 0, 90, 1 } };
    // The kick on 0 is in both bars, so its new velocity is no change, and the crash moving from 0
    // to 12 is left out. The removals on steps 4 and 6 lie in the first half, which makes
    // secondHalfOnly false although both additions come after step 8.
    const auto v = diffBars (first, later);
    ASSERT_EQ (v.added.size(), 2u);
    EXPECT_EQ (v.added[0].track, 4);
    EXPECT_EQ (v.added[0].count, 2);
    EXPECT_EQ (v.added[1].track, 2);
    ASSERT_EQ (v.removed.size(), 2u);
    EXPECT_EQ (v.removed[0], (std::pair<int, int> { 2, 4 }));
    EXPECT_EQ (v.removed[1], (std::pair<int, int> { 4, 6 }));
    EXPECT_FALSE (v.secondHalfOnly);
    EXPECT_EQ (v.count, 1);

    const auto none = diffBars (first, first);
    EXPECT_TRUE (none.added.empty() && none.removed.empty());
    EXPECT_TRUE (none.secondHalfOnly);

    // Signatures tell count apart but not velocity or offset.
    auto a = diffBars ({}, { { 2, 9, 0, 100, 1 } });
    auto b = diffBars ({}, { { 2, 9, 7, 40, 1 } });
    auto c = diffBars ({}, { { 2, 9, 0, 100, 2 } });
    EXPECT_EQ (variationSignature (a), variationSignature (b));
    EXPECT_NE (variationSignature (a), variationSignature (c));
    // The same snare removed instead of added must give another signature, or two opposite changes
    // would look alike.
    EXPECT_NE (variationSignature (diffBars ({ { 2, 9, 0, 1, 1 } }, {})), variationSignature (a));
}

TEST (BeatLibraryIndex, SameHitSetIgnoresEverythingButTrackAndStep)
{
    // Order, offset, velocity and count differ here, and the next line holds a duplicate; only the
    // set of track and step pairs matters.
    EXPECT_TRUE (sameHitSet ({ { 0, 0, 0, 100, 1 }, { 2, 4, 0, 90, 1 } }, { { 2, 4, 3, 10, 3 }, { 0, 0, 0, 1, 1 } }));
    EXPECT_TRUE (sameHitSet ({ { 0, 0, 0, 100, 1 }, { 0, 0, 0, 100, 1 } }, { { 0, 0, 0, 100, 1 } }));
    EXPECT_FALSE (sameHitSet ({ { 0, 0, 0, 100, 1 } }, { { 0, 1, 0, 100, 1 } }));
    EXPECT_FALSE (sameHitSet ({ { 0, 0, 0, 100, 1 } }, { { 1, 0, 0, 100, 1 } }));
}

TEST (LibraryBarRules, OpenHatAndKickRules)
{
    struct Case
    {
        LibraryBar bar;
        bool ok;
    };
    // Kicks on 0 to 4 are a run of five and fail. Four in a row pass, even listed out of order, so
    // the rule cannot rely on sorted input. The same run of five is fine on track 4, since the
    // limit is for the kick.
    const Case cases[] {
        { { { 5, 4, 0, 90, 1 } }, false },                     // open hat on a quarter
        { { { 5, 2, 0, 90, 1 }, { 5, 3, 0, 90, 1 } }, false }, // consecutive open hats
        { { { 5, 2, 0, 90, 1 }, { 5, 6, 0, 90, 1 } }, true },
        { { { 0, 0, 0, 90, 1 }, { 0, 1, 0, 90, 1 }, { 0, 2, 0, 90, 1 }, { 0, 3, 0, 90, 1 }, { 0, 4, 0, 90, 1 } }, false },
        { { { 0, 3, 0, 90, 1 }, { 0, 0, 0, 90, 1 }, { 0, 1, 0, 90, 1 }, { 0, 2, 0, 90, 1 } }, true },
        { { { 4, 0, 0, 90, 1 }, { 4, 1, 0, 90, 1 }, { 4, 2, 0, 90, 1 }, { 4, 3, 0, 90, 1 }, { 4, 4, 0, 90, 1 } }, true },
    };
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (isBarAcceptable (cases[i].bar), cases[i].ok) << "case " << i;

    EXPECT_EQ (trackGroupOf (0), 0);
    EXPECT_EQ (trackGroupOf (3), 0);
    EXPECT_EQ (trackGroupOf (5), 1);
    EXPECT_EQ (trackGroupOf (6), 2);
    EXPECT_EQ (trackGroupOf (8), 2);
    EXPECT_EQ (trackGroupOf (11), 3);
}

TEST (ShippedBeatLibrary, UnsealsAndParsesWithoutDrops)
{
    int size = 0;
    const auto* data = getNamedResource ("beat_library_txt_sealed", size);
    ASSERT_NE (data, nullptr);
    const auto text = loadSealedResourceAsString (data, size);
    ASSERT_TRUE (text.isNotEmpty());

    LibraryLoadReport report;
    BeatLibrary lib;
    loadBeatLibrary (lib, text, &report);
    EXPECT_TRUE (report.droppedLines.empty());
    EXPECT_TRUE (report.droppedTokens.empty());
    EXPECT_GT (lib.entries.size(), 800u);
    // Runs over the whole bucket table, so a combination of genre, density, tension and group
    // without entries fails as an empty bucket.
    for (const auto& bucket : lib.buckets)
        EXPECT_GE (bucket.size(), 8u);
}
} // namespace
