/*
 * Checks the functions that turn steps, step counts, track indices and lock parameters into menu
 * wording. They are called on literal values, without an editor or processor, so no case depends
 * on another. Steps count from 0, four to a beat and sixteen to a bar, while the captions count
 * from 1.
 */
#include "model/StepLocks.h"
#include "ui/beats/MenuCaptions.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

TEST (MenuCaptions, StepPositionsAndBarRanges)
{
    EXPECT_EQ (formatStepPosition (0, true), "1.1");
    EXPECT_EQ (formatStepPosition (0, false), "1.1.1");
    EXPECT_EQ (formatStepPosition (127, false), "8.4.4");
    // 21 = 16 + 4 + 1, so bar, beat and step are each one past the first.
    EXPECT_EQ (formatStepPosition (21, false), "2.2.2");

    // The end is exclusive but the text names the last step: 2..5 ends on step 4, which is 1.2.1.
    // The short form needs both ends on a beat.
    const struct { int start, end; const char* text; } ranges[] = {
        { 0, 16, "Bars 1.1 - 1.4" },
        { 2, 5, "Bars 1.1.3 - 1.2.1" },
        { 0, 128, "Bars 1.1 - 8.4" },
        { 0, 1, "Bars 1.1.1 - 1.1.1" }, // one step
        { 16, 32, "Bars 2.1 - 2.4" },
        { 4, 8, "Bars 1.2 - 1.2" },     // one beat
        { 4, 9, "Bars 1.2.1 - 1.3.1" }, // aligned start, unaligned end
    };
    for (const auto& r : ranges)
        EXPECT_EQ (formatBarRange (r.start, r.end), r.text) << r.start << ".." << r.end;
}

TEST (MenuCaptions, CountsTracksAndParameters)
{
    // The largest unit that divides the count wins: 20 is no whole number of bars, so it reads 5
    // beats, and 0 counts as bars.
    const struct { int steps; const char* text; } counts[] = {
        { 16, "1 bar" }, { 128, "8 bars" }, { 4, "1 beat" }, { 8, "2 beats" },
        { 3, "3 steps" }, { 1, "1 step" }, { 0, "0 bars" }, { 20, "5 beats" },
    };
    for (const auto& c : counts)
        EXPECT_EQ (formatStepCount (c.steps), c.text) << c.steps;

    // Short lists are named, longer ones counted, and all twelve get their own wording.
    const struct { std::vector<int> tracks; const char* text; } lists[] = {
        { {}, "" },
        { { 0 }, "KICK" },
        { { 0, 2 }, "KICK, SNARE" },
        { { 5, 6, 11 }, "O HAT, L TOM, CABASA" },
        { { 0, 1, 2, 3, 4 }, "5 tracks" },
        { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }, "11 tracks" },
        { { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, "All tracks" },
    };
    for (const auto& l : lists)
        EXPECT_EQ (formatTrackList (l.tracks), l.text);

    EXPECT_EQ (formatLockParamList ({ lockPan, lockVolume }), "pan, volume");
    EXPECT_EQ (formatLockParamList ({ lockSend1 }), "send 1");
    EXPECT_EQ (formatLockParamList ({ 99 }), "send 3"); // clamped to the last parameter
    EXPECT_EQ (formatLockParamList ({}), "");
}
} // namespace
