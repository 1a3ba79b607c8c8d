#include "BeatLibraryLint.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
bool mentions (const grovik::lint::LintResult& r, const std::string& what)
{
    return std::any_of (r.failures.begin(), r.failures.end(), [&] (const std::string& f) { return f.find (what) != std::string::npos; });
}

TEST (BeatLibraryLint, FlagsEachKindOfFault)
{
    const auto r = grovik::lint::lintBeatLibrary (
        "0 0 0 0 3 0.0.0.100\n"                              // dropped line: three bars
        "0 0 0 0 1 0.0.0.100 2.4.0.100 13.0.0.1\n"           // dropped token
        "0 0 0 0 1 0.0.0.100 0.8.0.100 2.4.0.100 4.2.0.90\n" // Hip-Hop kick on two quarters, hat in the kit
        "1 0 0 1 1 4.0.0.100 5.4.0.90 5.6.0.90 5.7.0.90 4.6.0.80\n" // open hat on a quarter and on 6, 7; hat under it
        "1 0 0 0 1 0.0.0.100 0.1.0.100 0.2.0.100 0.14.0.100 0.15.0.100 3.4.0.100\n" // kick run across the bar line
        "1 0 0 3 4 9.0.0.100 9.16.0.100 9.32.0.100 9.48.0.30\n" // bar 2 repeats bar 0; a note under 40 %
        "F 0 1 1 12 1.8.100.1\n");                           // fill hit below its start
    EXPECT_TRUE (mentions (r, "line 1 dropped"));
    EXPECT_TRUE (mentions (r, "token dropped: 13.0.0.1"));
    EXPECT_TRUE (mentions (r, "entry 1 (Hip-Hop kit d0 t0): track 4 lies outside its group"));
    EXPECT_TRUE (mentions (r, "entry 1 (Hip-Hop kit d0 t0): fails the Hip-Hop kit rules"));
    EXPECT_TRUE (mentions (r, "entry 2 (House hats d0 t0): bar 0 breaks"));
    EXPECT_TRUE (mentions (r, "entry 2 (House hats d0 t0): open hat"));
    EXPECT_TRUE (mentions (r, "entry 2 (House hats d0 t0): bar 0 has a hat under the open hat on step 6"));
    EXPECT_TRUE (mentions (r, "entry 3 (House kit d0 t0): kick run over 4"));
    EXPECT_TRUE (mentions (r, "entry 4 (House cymbals d0 t0): bar 2 repeats bar 0"));
    EXPECT_TRUE (mentions (r, "softer than a third of their loudest"));
    EXPECT_TRUE (mentions (r, "bucket Hip-Hop kit d0 t0 holds 2, needs 12"));
    EXPECT_TRUE (mentions (r, "variations Techno hats: 0 useful"));
    EXPECT_TRUE (mentions (r, "templates Drum'n'Bass toms high: 0 P / 0 F"));
    EXPECT_TRUE (mentions (r, "fill template 0: hit on step 8 below its start 12"));
    EXPECT_NE (r.report.find ("FAIL"), std::string::npos);
}

TEST (BeatLibraryLint, FlagsGhostOnlyTracksDuplicatesAndGenreIdioms)
{
    const auto r = grovik::lint::lintBeatLibrary (
        "1 0 0 0 1 0.0.0.120 0.8.0.120 3.4.0.120 3.12.0.120 2.14.0.30\n"                  // no four-on-the-floor; a ghost-only snare
        "1 0 0 0 1 0.0.0.120 0.4.0.120 0.8.0.120 0.12.0.120 2.4.0.100 2.12.0.100\n"
        "1 0 0 0 1 0.0.0.120 0.4.0.120 0.8.0.120 0.12.0.120 2.4.0.90 2.12.0.90\n"         // only velocities differ from entry 1
        "1 1 0 0 1 0.0.0.120 0.4.0.120 0.8.0.120 0.12.0.120 2.4.0.100 2.12.0.100\n"       // entry 1 again, in another class
        "5 0 0 0 1 0.0.0.120 0.4.0.120 2.4.0.120 2.12.0.120\n"                             // a kick on the backbeat, no second kick
        "4 0 0 0 1 0.0.0.120 2.4.0.120 2.12.0.120\n"                                       // Dubstep without its half-time snare
        "1 0 0 2 1 6.2.0.100 7.10.0.100\n");                                               // House toms in every bar
    EXPECT_TRUE (mentions (r, "entry 0 (House kit d0 t0): bar 0 no four-on-the-floor kick"));
    EXPECT_TRUE (mentions (r, "entry 0 (House kit d0 t0): track 2 holds only ghost notes (the genre plays it up to 100)"));
    EXPECT_FALSE (mentions (r, "entry 1 (House kit d0 t0)"));
    EXPECT_TRUE (mentions (r, "entry 2 (House kit d0 t0): plays the same steps as entry 1"));
    EXPECT_TRUE (mentions (r, "entry 3 (House kit d1 t0): repeats entry 1 of another density or tension unchanged"));
    EXPECT_TRUE (mentions (r, "entry 4 (Drum'n'Bass kit d0 t0): bar 0 kick is not a two-step"));
    EXPECT_TRUE (mentions (r, "entry 5 (Dubstep kit d0 t0): bar 0 no half-time backbeat on 8"));
    EXPECT_TRUE (mentions (r, "toms House d0 t0 play in 100 % of the bars before fills"));
    EXPECT_TRUE (mentions (r, "distinct kick+snare first bars Hip-Hop: 1, needs 20"));
}
TEST (BeatLibraryLint, NearDuplicatesAreTheBarsTheRendererAlternates)
{
    // The renderer plays entry bars 0 and (1 mod n) in turn and writes its own crash, so entries
    // that agree there sound alike; toms silent in both bars differ by their fills.
    const auto r = grovik::lint::lintBeatLibrary (
        "1 0 0 3 1 9.0.0.100 9.8.0.100\n"                                                 // 0
        "1 0 0 3 1 9.0.0.100 9.8.0.100 10.0.0.120\n"                                      // 1: entry 0 and a crash
        "1 0 0 3 4 9.0.0.100 9.8.0.100 9.16.0.100 9.24.0.100 9.32.0.100 9.44.0.100 9.48.0.100 9.62.0.100\n" // 2: entry 0 twice, then fills
        "1 0 0 3 2 9.0.0.100 9.8.0.100 9.16.0.100 9.26.0.100\n"                           // 3: another second bar
        "1 0 0 2 4 6.46.0.100 7.62.0.100\n"                                               // 4: toms only in fills
        "1 0 0 2 4 8.44.0.100 6.60.0.100\n"                                               // 5: other fills
        "1 1 0 3 1 9.0.0.100 9.8.0.100 10.0.0.100\n");                                    // 6: entry 1 in another class
    struct Case { const char* entry; bool flagged; };
    for (const auto& c : { Case { "entry 1 (House cymbals d0 t0): plays the same steps as entry 0", true },
                           Case { "entry 2 (House cymbals d0 t0): plays the same steps as entry 0", true },
                           Case { "entry 3 (House cymbals d0 t0): plays the same steps", false },
                           Case { "entry 5 (House toms d0 t0): plays the same steps", false },
                           Case { "entry 6 (House cymbals d1 t0): plays the same steps", false } })
        EXPECT_EQ (mentions (r, c.entry), c.flagged) << c.entry;
}
} // namespace
