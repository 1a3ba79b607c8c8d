/*
 * Checks how a Region, a start and end as fractions of a sample plus reverse and loop flags, is
 * normalised, turned to text and back, and converted to frames and seconds. Except for the locale
 * test, the cases sit in tables that a loop feeds to one Region method, with the input streamed
 * into most failure messages. Expected values pin limits and fallbacks as well as ordinary
 * results, so a change to Region's clamping shows up in several tables at once.
 */
#include "model/SampleRegion.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace
{
using grovik::sample::Region;

TEST (SampleRegion, NormalisationKeepsAtLeastAFiveThousandthOfTheSample)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case { Region in; float start; float end; };
    // An infinite or NaN start falls back to 0 rather than being clamped to 0.995, while an end of
    // minus infinity is raised to start + 0.005, so 0.5 gives 0.505.
    const Case cases[] {
        { { 1.2f, 0.5f, false, false }, 0.995f, 1.0f },
        { { 0.3f, 0.301f, false, false }, 0.3f, 0.3f + 0.005f },
        { { -1.0f, 2.0f, false, false }, 0.0f, 1.0f },
        { { 0.25f, 0.75f, true, true }, 0.25f, 0.75f },
        { { 0.2f, 0.1f, false, false }, 0.2f, 0.2f + 0.005f },
        { { nan, nan, false, false }, 0.0f, 1.0f },
        { { inf, inf, false, false }, 0.0f, 1.0f },
        { { 0.5f, -inf, false, false }, 0.5f, 0.505f },
    };
    for (const auto& c : cases)
    {
        const auto r = c.in.normalised();
        // The comparison is exact, so an expected end such as 0.3f + 0.005f is written as a float
        // sum that rounds as the result does.
        EXPECT_EQ (r.start, c.start) << c.in.start << " " << c.in.end;
        EXPECT_EQ (r.end, c.end) << c.in.start << " " << c.in.end;
        EXPECT_EQ (r.reverse, c.in.reverse);
        EXPECT_EQ (r.loop, c.in.loop);
    }
}

TEST (SampleRegion, TextIsWrittenWithSixDecimalsAndReadBackNormalised)
{
    EXPECT_EQ (Region ({ 0.25f, 0.75f, true, false }).toString(), "0.250000 0.750000 1 0");
    EXPECT_EQ (Region ({ 1.2f, 0.5f, false, false }).normalised().toString(), "0.995000 1.000000 0 0");
    EXPECT_EQ (Region ({ 0.0f, 1.0f, false, true }).toString(), "0.000000 1.000000 0 1");

    struct Case { const char* text; Region expected; };
    // A missing, non-numeric or non-finite field discards the whole text: "0.1 0.5 1" gives the
    // default region, not 0.1 to 0.5. Any non-zero flag counts as true, so 7 and -2 set both, and
    // text after the fourth field is ignored.
    const Case cases[] {
        { "0.2 0.1 1 0", { 0.2f, 0.205f, true, false } },
        { "0.250000 0.750000 1 0", { 0.25f, 0.75f, true, false } },
        { "  0.1\t0.5 7 -2 trailing", { 0.1f, 0.5f, true, true } },
        { "1e-1 5E-1 0 0", { 0.1f, 0.5f, false, false } },
        { "abc", {} },
        { "0.1 0.5 1", {} },
        { "", {} },
        { "nan 0.5 0 0", {} },
        { "0.1 inf 0 0", {} },
        { "0.1 -infinity 0 0", {} },
        { "0,1 0,5 0 0", {} },
        { "1e999 0.5 0 0", {} },
    };
    for (const auto& c : cases)
    {
        const auto r = Region::fromString (c.text);
        EXPECT_EQ (r.start, c.expected.start) << c.text;
        // The end may be computed as start + 0.005, which can differ from the literal 0.205f in
        // the last bits, hence the tolerance here but not for start.
        EXPECT_FLOAT_EQ (r.end, c.expected.end) << c.text;
        EXPECT_EQ (r.reverse, c.expected.reverse) << c.text;
        EXPECT_EQ (r.loop, c.expected.loop) << c.text;
    }
}

TEST (SampleRegion, TextDoesNotFollowTheProcessLocale)
{
    // Copied into a string because a later setlocale call may overwrite the storage the returned
    // pointer refers to.
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale (LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";

    const Region region { 0.25f, 0.75f, false, true };
    const auto text = region.toString();
    const auto back = Region::fromString ("0.5 0.75 0 0");
    // Both conversions must run before this line, while the decimal comma is in force; the locale
    // is process-wide and would otherwise leak into later tests.
    std::setlocale (LC_ALL, previous.c_str());

    EXPECT_EQ (text, "0.250000 0.750000 0 1");
    EXPECT_EQ (back.start, 0.5f);
}

TEST (SampleRegion, FramesTable)
{
    struct Case { Region region; int frames; double start, end, reverse, loop; };
    // The default region gives all zeros, not an end of 1000, whereas 0 to 1 reversed gives 0 to
    // 100. With no frames, or a negative count, even the loop flag comes back as 0.
    const Case cases[] {
        { { 0.25f, 0.75f, true, false }, 1000, 250, 750, 1.0, 0.0 },
        { { 0.9995f, 1.0f, false, false }, 1000, 995, 1000, 0.0, 0.0 },
        { {}, 1000, 0, 0, 0, 0 },
        { { 0.25f, 0.75f, false, true }, 0, 0, 0, 0, 0 },
        { { 0.25f, 0.75f, false, true }, -5, 0, 0, 0, 0 },
        // end 0.505 of 10 frames rounds to 5, but a region always spans at least one frame
        { { 0.5f, 0.5004f, false, false }, 10, 5, 6, 0, 0 },
        { { 0.0f, 1.0f, true, false }, 100, 0, 100, 1, 0 },
        { { 0.1f, 0.3f, false, false }, 5, 0, 2, 0, 0 }, // end 1.5 (in single precision) rounds up
        { { std::numeric_limits<float>::quiet_NaN(), 0.5f, false, false }, 1000, 0, 500, 0, 0 },
    };
    for (const auto& c : cases)
    {
        // The region is passed unnormalised: a start of 0.9995 still comes out as frame 995 of
        // 1000.
        const auto f = c.region.toFrames (c.frames);
        EXPECT_EQ (f.startFrame, c.start) << c.region.toString();
        EXPECT_EQ (f.endFrame, c.end) << c.region.toString();
        EXPECT_EQ (f.reverse, c.reverse);
        EXPECT_EQ (f.loop, c.loop);
        EXPECT_EQ (f.reserved, 0.0);
        EXPECT_TRUE (std::isfinite (f.startFrame) && std::isfinite (f.endFrame));
    }
}

TEST (SampleRegion, DurationTable)
{
    struct Case { Region region; int frames; double loopSeconds; double expected; };
    // The expected seconds imply 44100 frames a second: half of 44100 frames lasts 0.5. A looping
    // region lasts loopSeconds instead, unless there are no frames, which gives 0.
    const Case cases[] {
        { { 0.25f, 0.75f, false, true }, 44100, 2.0, 2.0 },
        { {}, 44100, 2.0, 1.0 },
        { {}, 0, 2.0, 0.0 },
        { { 0.25f, 0.75f, false, true }, 0, 2.0, 0.0 },
        { { 0.25f, 0.75f, false, false }, 44100, 2.0, 0.5 },
        { { 0.0f, 1.0f, true, false }, 88200, 0.0, 2.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (c.region.durationSeconds (c.frames, c.loopSeconds), c.expected) << c.region.toString() << " " << c.frames;
}
} // namespace
