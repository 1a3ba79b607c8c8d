/*
 * Tests motions, which are templates of curves that become per-step lock bytes on a track. The
 * path runs from sampling a curve at a position, through encoding the value against the track's
 * base, to an applier that writes the listed steps; another group goes back from locks to a
 * template. The built-in motions are held against an independent table, and the text format is
 * written, read and refused. On top of that come saved files, the bounded folder listing and the
 * one shared list per process. Some tests change process-wide state such as the locale, the logger
 * or the file size limit, and scoped objects put it back.
 */
#include "library/MotionFiles.h"
#include "library/MotionList.h"
#include "library/MotionText.h"
#include "model/BuiltInMotions.h"
#include "model/LockStorage.h"

#include "FifoGuard.h"
#include "FileOpens.h"
#include "FileSizeLimit.h"
#include "JuceAssertions.h"
#include "MotionFolderFixture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace grovik;
using namespace grovik::motion;

// As a point's y this means "no lock here", written as x in the text form. NaN never equals
// itself, so checks on it need std::isnan rather than EXPECT_EQ.
constexpr float motionNan = std::numeric_limits<float>::quiet_NaN();

// Gives a base in which one parameter is set and the others keep the defaults of TrackLockValues.
// The index is cast to size_t, so param must not be negative.
TrackLockValues baseWith (int param, float value)
{
    TrackLockValues base;
    base.values[(size_t) param] = value;
    return base;
}

// Both ends are included: stepRange (16, 47) gives 32 steps, which is two bars of 16. With to
// below from the result is empty.
std::vector<int> stepRange (int from, int to)
{
    std::vector<int> steps;
    for (int s = from; s <= to; ++s)
        steps.push_back (s);
    return steps;
}

// ---- Sampling and lock bytes ------------------------------------------------------------------

TEST (MotionSampler, Table)
{
    const auto hold = makeHoldCurve (lockPan, false, { { 0, -0.6f }, { 2, 0.6f } });
    // A straight line over one bar, rising by 2/15 a step, so position 7 expects -1 + 14/15, about
    // -0.067.
    const auto line = makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } });
    // Starts after position 0 and ends before the bar does, to show that the first and last values
    // hold outside the points. Position 6 is halfway between 0.2 and 0.6 and gives 0.4.
    const auto late = makeCurve (lockPan, false, { { 4, 0.2f }, { 8, 0.6f } });
    // A NaN point spoils both segments that touch it: 3.5 and 7 are already NaN, while the end
    // points 0 and 8 still give their own 0.5.
    const auto gap = makeCurve (lockPan, false, { { 0, 0.5f }, { 4, motionNan }, { 8, 0.5f } });
    // Two points share x 4, which makes a jump. Sampling exactly there must take the later point,
    // 0.9, and must not divide by the zero width between them.
    const auto repeatedX = makeCurve (lockPan, false, { { 0, 0.1f }, { 4, 0.3f }, { 4, 0.9f }, { 8, 0.9f } });
    // Without points there is nothing to hold or interpolate, and the sampler answers 0.
    const Curve empty { lockPan, false, false, {} };

    struct Case
    {
        const Curve& curve;
        float position;
        float expected;
    };
    const Case cases[] {
        { hold, 0, -0.6f },  { hold, 1, -0.6f },   { hold, 1.99f, -0.6f }, { hold, 2, 0.6f },  { hold, 15, 0.6f },
        { line, 7, -1.0f + 2.0f * 7.0f / 15.0f }, { line, 0, -1 },   { line, 15, 1 },         { line, 30, 1 },
        { late, 0, 0.2f },   { late, 4, 0.2f },    { late, 6, 0.4f },      { late, 8, 0.6f },  { late, 12, 0.6f },
        { gap, 0, 0.5f },    { gap, 3.5f, motionNan }, { gap, 4, motionNan }, { gap, 7, motionNan }, { gap, 8, 0.5f },
        { repeatedX, 4, 0.9f }, { empty, 3, 0 },
    };
    for (const auto& c : cases)
    {
        const float got = sampleCurve (c.curve, c.position);
        // EXPECT_NEAR fails for any comparison with NaN, so the expected gaps need a check of
        // their own.
        if (std::isnan (c.expected))
            EXPECT_TRUE (std::isnan (got)) << "at " << c.position << " got " << got;
        else
            EXPECT_NEAR (got, c.expected, 1e-6f) << "at " << c.position;
    }
}

TEST (MotionSampler, LockBytesForAbsoluteAndRelativeValues)
{
    // The volume base of -3 makes the two readings of a curve value differ: an offset of -6 has to
    // land on -9, not on -6.
    const auto base = baseWith (lockVolume, -3.0f);
    const auto volume = makeCurve (lockVolume, true, {});
    // The volume floor is absolute even in a relative curve. -24 encodes as -24, and -30 on the
    // next line is clamped to the same byte.
    EXPECT_EQ (lockByteFor (volume, -24.0f, base), encodeLockValue (lockVolume, -24.0f));
    EXPECT_EQ (lockByteFor (volume, -30.0f, base), encodeLockValue (lockVolume, -24.0f));
    // An offset that is too small to matter writes 0, the byte for "no lock", instead of a lock
    // that repeats the base.
    EXPECT_EQ (lockByteFor (volume, -0.2f, base), 0);
    EXPECT_EQ (lockByteFor (volume, -6.0f, base), encodeLockValue (lockVolume, -9.0f));
    // 12 over a base of -3 would be 9, so the result is clamped to the upper end of the volume
    // range, 6.
    EXPECT_EQ (lockByteFor (volume, 12.0f, base), encodeLockValue (lockVolume, 6.0f));
    EXPECT_EQ (lockByteFor (volume, motionNan, base), 0);

    const auto pitch = makeCurve (lockPitch, true, {});
    // 5 + 12 would be 17 semitones, and the sum is clamped to 12. It is the sum that is clamped,
    // not the offset.
    EXPECT_EQ (lockByteFor (pitch, 12.0f, baseWith (lockPitch, 5.0f)), encodeLockValue (lockPitch, 12.0f));
    EXPECT_EQ (lockByteFor (pitch, 0.4f, baseWith (lockPitch, 5.0f)), 0);

    const auto pan = makeCurve (lockPan, false, {});
    EXPECT_EQ (lockByteFor (pan, 0.0f, base), encodeLockValue (lockPan, 0.0f)); // absolute 0 is a lock
    // A pan beyond its range ends at the highest byte instead of wrapping round to a low one.
    EXPECT_EQ (lockByteFor (pan, 7.0f, base), 255);
}

// ---- Applying --------------------------------------------------------------------------------------

TEST (MotionApplier, WrapsAndRepeatsFromItsStartStep)
{
    // One bar from left to right, so each of the 16 positions has its own value and a wrong wrap
    // shows up as a different byte.
    const Template oneBar ("t", "Pan", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) });
    locks::Lane lane {};
    auto applier = makeApplier (Template (oneBar), 16, {});
    // The applier starts at step 16 and is given two bars. Step 32 is 16 past the start, which
    // wraps to position 0, so steps 32 to 47 must repeat 16 to 31.
    applier (lane, 3, stepRange (16, 47));
    for (int s = 16; s < 32; ++s)
        EXPECT_EQ (getStepLock (lane, 3, lockPan, s), getStepLock (lane, 3, lockPan, s + 16)) << s;
    EXPECT_EQ (getStepLock (lane, 3, lockPan, 16), encodeLockValue (lockPan, -1));

    locks::Lane before {};
    // 15 - 16 is -1, and this must wrap to position 15, where the line is at 1. A plain C++
    // remainder would leave -1.
    applier (before, 3, { 15 }); // before the start: wraps to position 15
    EXPECT_EQ (getStepLock (before, 3, lockPan, 15), encodeLockValue (lockPan, 1));

    // Bad tracks, steps and lanes write nothing; unlisted steps stay.
    locks::Lane untouched {};
    // A lock that was there before, on a step that none of the calls below may touch. It makes the
    // final comparison fail if a refused call clears the lane as well as if one writes to it.
    setStepLock (untouched, 3, lockPan, 50, 77);
    applier (untouched, 12, stepRange (0, 20));
    // Step 128 is the first one past the lane's end, since 127 is the last. The three bad steps
    // must be skipped one by one without indexing outside the lane.
    applier (untouched, 3, { 128, -1, 500 });
    makeApplier (Template ("bad", "X", 1, { makeCurve (15, false, { { 0, 1 } }) }), 0, {}) (untouched, 3, { 0 });
    // With 0 bars the span to wrap by is zero, so the applier has to refuse the template before it
    // takes a remainder.
    makeApplier (Template ("no span", "X", 0, { makeCurve (lockPan, false, { { 0, 1 } }) }), 0, {}) (untouched, 3, { 0 });
    locks::Lane expected {};
    setStepLock (expected, 3, lockPan, 50, 77);
    EXPECT_EQ (untouched, expected);
}

TEST (MotionApplier, NoLockAndZeroOffsetsClearTheListedSteps)
{
    locks::Lane lane {};
    // Filled with a byte the gate never writes, so that a step cleared to 0 can be told from a
    // step that was left alone.
    for (int s = 0; s < 16; ++s)
        setStepLock (lane, 0, lockVolume, s, 200);
    const Template gate ("Gate", "Volume", 1, { makePatternCurve (lockVolume, true, { 0, -24 }, 2) });
    makeApplier (Template (gate), 0, baseWith (lockVolume, -3.0f)) (lane, 0, stepRange (0, 15));
    for (int s = 0; s < 16; ++s)
    {
        // The pattern has a stride of 2, so its values alternate in pairs: steps 0 and 1 get
        // offset 0 and are cleared, steps 2 and 3 get the floor, then it repeats.
        const bool on = (s / 2) % 2 == 0;
        EXPECT_EQ (getStepLock (lane, 0, lockVolume, s), on ? 0 : encodeLockValue (lockVolume, -24.0f)) << s;
    }
}

TEST (MotionFromLocks, SavingGivesChangePointsAndApplyingRestoresThem)
{
    locks::Lane lane {};
    // Only steps 4 to 7 of the bar are locked. Saving must describe the empty stretches before and
    // after as well, otherwise applying the motion could not restore them.
    for (int s = 4; s < 8; ++s)
        setStepLock (lane, 6, lockPan, s, encodeLockValue (lockPan, 0.5f));
    const auto t = fromLockLanes (lane, 6, 0, 1, {}, "", "USER");
    ASSERT_EQ (t.curves.size(), 1u);
    const auto& c = t.curves[0];
    EXPECT_EQ (c.lane, lockPan);
    EXPECT_FALSE (c.relative);
    EXPECT_TRUE (c.hold);
    // A point is stored where the value changes, not for each step: no lock from 0, 0.5 from 4 and
    // no lock again from 8. Holding between the points is what makes three of them enough for 16
    // steps.
    ASSERT_EQ (c.points.size(), 3u);
    EXPECT_TRUE (c.points[0].x == 0 && std::isnan (c.points[0].y));
    EXPECT_TRUE (c.points[1].x == 4 && c.points[1].y == 0.5f);
    EXPECT_TRUE (c.points[2].x == 8 && std::isnan (c.points[2].y));
    EXPECT_EQ (t.group, "USER");
    EXPECT_EQ (t.bars, 1);

    locks::Lane other {};
    // Old locks lie on the whole bar, so the NaN stretches must actively clear their steps for the
    // lane to end up equal to the original.
    for (int s = 0; s < 16; ++s)
        setStepLock (other, 6, lockPan, s, 3);
    makeApplier (Template (t), 0, {}) (other, 6, stepRange (0, 15));
    EXPECT_EQ (other, lane);

    // An empty lane and a track number outside the lane both give a template without curves, not a
    // curve made only of gaps.
    EXPECT_TRUE (fromLockLanes (locks::Lane {}, 6, 0, 1, {}, "", "USER").curves.empty());
    EXPECT_TRUE (fromLockLanes (lane, 12, 0, 1, {}, "", "USER").curves.empty());
}

TEST (MotionFromLocks, RelativeLanesRoundTripExceptOffsetsOfZero)
{
    // Pitch and volume need bases other than zero here, because their locks are saved as offsets
    // from these values and are added back when the motion is applied.
    const auto base = [] {
        TrackLockValues b;
        b.values[lockPitch] = 2.0f;
        b.values[lockVolume] = -6.0f;
        return b;
    }();
    locks::Lane lane {};
    // The range starts at step 16, so this lock belongs to position 1. It is saved as 5 - 2 = 3
    // and comes back as 2 + 3 = 5.
    setStepLock (lane, 1, lockPitch, 16 + 1, encodeLockValue (lockPitch, 5.0f));
    setStepLock (lane, 1, lockPitch, 16 + 2, encodeLockValue (lockPitch, 2.0f)); // equals the base: comes back as no lock
    setStepLock (lane, 1, lockVolume, 16 + 3, encodeLockValue (lockVolume, -24.0f));
    // Saved as -1.5 - (-6) = 4.5, an offset above the base.
    setStepLock (lane, 1, lockVolume, 16 + 9, encodeLockValue (lockVolume, -1.5f));
    // Decay is absolute, so the base plays no part in it. Step 46 lies in the second of the two
    // bars and shows that the whole length is read.
    setStepLock (lane, 1, lockDecay, 16 + 30, encodeLockValue (lockDecay, 0.4f));

    const auto t = fromLockLanes (lane, 1, 16, 2, base, "Mine", "USER");
    // Curves come out in the order of their lane numbers: pitch, decay, volume. The index checks
    // below depend on that order.
    ASSERT_EQ (t.curves.size(), 3u);
    EXPECT_TRUE (t.curves[0].relative && t.curves[1].relative == false && t.curves[2].relative);
    EXPECT_EQ (t.curves[2].points[1].y, -24.0f); // the floor stays absolute

    locks::Lane back {};
    makeApplier (Template (t), 16, base) (back, 1, stepRange (16, 47));
    // The lock on step 18 equals the base, so its offset is 0, and 0 in a relative curve means "no
    // lock". It is the only difference between what was saved and what comes back.
    auto expected = lane;
    setStepLock (expected, 1, lockPitch, 16 + 2, 0);
    EXPECT_EQ (back, expected);
}

// ---- Built-ins ------------------------------------------------------------------------------------

// The list as published, written out independently of the builders.
struct ExpectedCurve
{
    int lane;
    bool relative, hold;
    std::vector<Point> points;
};
struct ExpectedMotion
{
    const char* name;
    const char* group;
    int bars;
    std::vector<ExpectedCurve> curves;
};

// Places a point every stride steps over one bar and goes round the values as often as needed: two
// values with a stride of 2 give points at 0, 2, up to 14. The values must not be empty and the
// stride must be positive, or the modulo or the loop breaks down.
std::vector<Point> pattern (std::vector<float> values, int stride)
{
    std::vector<Point> points;
    for (int k = 0; k * stride < 16; ++k)
        points.push_back ({ (float) (k * stride), values[(size_t) k % values.size()] });
    return points;
}

std::vector<ExpectedMotion> publishedList()
{
    const float f = -24.0f;
    // Sixteen points, -0.7 on even steps and -0.1 on odd ones, joined by lines rather than held.
    std::vector<Point> wobble;
    for (int k = 0; k < 8; ++k)
        wobble.insert (wobble.end(), { { (float) (2 * k), -0.7f }, { (float) (2 * k + 1), -0.1f } });

    // The order counts, because the test compares entry by entry. These are the 34 fixed entries;
    // the loop below adds 4 fills for each of 4 lengths, which makes 50.
    std::vector<ExpectedMotion> list {
        { "Sweep L to R", "Pan", 1, { { 4, false, false, { { 0, -1 }, { 15, 1 } } } } },
        { "Sweep L to R", "Pan", 4, { { 4, false, false, { { 0, -1 }, { 63, 1 } } } } },
        { "Ping-pong 8ths", "Pan", 1, { { 4, false, true, pattern ({ -0.6f, 0.6f }, 2) } } },
        { "Ping-pong 16ths", "Pan", 1, { { 4, false, true, pattern ({ -0.5f, 0.5f }, 1) } } },
        { "Drift", "Pan", 2, { { 4, false, false, { { 0, -0.7f }, { 16, 0.7f }, { 32, -0.7f } } } } },
        { "Drift", "Pan", 4, { { 4, false, false, { { 0, -0.7f }, { 32, 0.7f }, { 64, -0.7f } } } } },
        { "Drift", "Pan", 8, { { 4, false, false, { { 0, -0.7f }, { 64, 0.7f }, { 128, -0.7f } } } } },
        { "Gate 8ths", "Volume", 1, { { 5, true, true, pattern ({ 0, f }, 2) } } },
        { "Gate 16ths", "Volume", 1, { { 5, true, true, pattern ({ 0, f }, 1) } } },
        { "Trance gate", "Volume", 1, { { 5, true, true, pattern ({ 0, f, 0, 0, f, 0, f, 0, 0, f, 0, 0, f, 0, 0, f }, 1) } } },
        { "Pump", "Volume", 1,
          { { 5, true, false, { { 0, -18 }, { 3, 0 }, { 4, -18 }, { 7, 0 }, { 8, -18 }, { 11, 0 }, { 12, -18 }, { 15, 0 } } } } },
        { "Accents", "Volume", 1, { { 5, true, true, pattern ({ 0, -9, -6, -9 }, 1) } } },
        { "Fade in", "Volume", 4, { { 5, true, false, { { 0, f }, { 63, 0 } } } } },
        { "Fade out", "Volume", 4, { { 5, true, false, { { 0, 0 }, { 63, f } } } } },
        { "Fade in", "Volume", 8, { { 5, true, false, { { 0, f }, { 127, 0 } } } } },
        { "Fade out", "Volume", 8, { { 5, true, false, { { 0, 0 }, { 127, f } } } } },
        { "Open up", "Filter", 4, { { 1, false, false, { { 0, -0.8f }, { 63, 0 } } } } },
        { "Close down", "Filter", 4, { { 1, false, false, { { 0, 0 }, { 63, -0.8f } } } } },
        { "High-pass rise", "Filter", 4, { { 1, false, false, { { 0, 0 }, { 63, 0.75f } } } } },
        { "Open up", "Filter", 8, { { 1, false, false, { { 0, -0.8f }, { 127, 0 } } } } },
        { "Close down", "Filter", 8, { { 1, false, false, { { 0, 0 }, { 127, -0.8f } } } } },
        { "High-pass rise", "Filter", 8, { { 1, false, false, { { 0, 0 }, { 127, 0.75f } } } } },
        { "Wobble 8ths", "Filter", 1, { { 1, false, false, wobble } } },
        { "Riser", "Pitch", 4, { { 0, true, false, { { 0, 0 }, { 63, 12 } } } } },
        { "Riser", "Pitch", 8, { { 0, true, false, { { 0, 0 }, { 127, 12 } } } } },
        { "Octave hops", "Pitch", 1, { { 0, true, true, pattern ({ 0, 12 }, 2) } } },
        { "Fifths", "Pitch", 1, { { 0, true, true, { { 0, 0 }, { 2, 0 }, { 4, 7 }, { 6, 0 }, { 8, 0 }, { 10, 0 }, { 12, 7 }, { 14, 0 } } } } },
        { "Tighten", "Decay", 4, { { 2, false, false, { { 0, 1 }, { 63, 0.12f } } } } },
        { "Loosen", "Decay", 4, { { 2, false, false, { { 0, 0.12f }, { 63, 1 } } } } },
        { "Tighten", "Decay", 8, { { 2, false, false, { { 0, 1 }, { 127, 0.12f } } } } },
        { "Loosen", "Decay", 8, { { 2, false, false, { { 0, 0.12f }, { 127, 1 } } } } },
        { "Short offbeats", "Decay", 1, { { 2, false, true, pattern ({ 1, 0.15f }, 2) } } },
        { "Crush build", "Crush", 4, { { 3, false, false, { { 0, 0 }, { 63, 0.7f } } } } },
        { "Crush build", "Crush", 8, { { 3, false, false, { { 0, 0 }, { 127, 0.7f } } } } },
    };
    for (const int L : { 1, 2, 4, 8 })
    {
        // E is the last step of the motion and S the first step of its last bar: 63 and 48 for 4
        // bars, 15 and 0 for 1 bar. The fills act in that last bar only; before it the first
        // point's offset of 0 holds, which means no lock.
        const float E = 16.0f * L - 1, S = 16.0f * L - 16;
        list.push_back ({ "Fall", "Fills", L, { { 0, true, false, { { S, 0 }, { E, -7 } } }, { 5, true, false, { { S, 0 }, { E, -15 } } } } });
        list.push_back ({ "Rise", "Fills", L, { { 0, true, false, { { S + 4, 0 }, { E, 12 } } } } });
        list.push_back ({ "Tape stop", "Fills", L,
                          { { 0, true, false, { { S + 8, 0 }, { E, -12 } } }, { 5, true, false, { { S + 8, 0 }, { E, -21 } } } } });
        // Held values alternate between the floor and an open level that sinks from 0 to -6 to
        // -12. In the 1 bar version S is 0, so the first two points are at 0 and 8 and the x
        // values still rise.
        list.push_back ({ "Stutter out", "Fills", L,
                          { { 5, true, true,
                              { { 0, 0 }, { S + 8, 0 }, { S + 9, f }, { S + 10, 0 }, { S + 11, f }, { S + 12, -6 }, { S + 13, f }, { S + 14, -12 }, { S + 15, f } } } } });
    }
    return list;
}

TEST (BuiltInMotions, AllFiftyAsPublished)
{
    const auto& list = builtInTemplates();
    const auto expected = publishedList();
    // Both sizes are asserted before the loop, since it uses one index for the two lists.
    ASSERT_EQ (list.size(), 50u);
    ASSERT_EQ (expected.size(), 50u);
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Names repeat over several lengths, so a failure is reported with the position, the name
        // and the number of bars.
        SCOPED_TRACE (testing::Message() << "#" << (i + 1) << " " << expected[i].name << " " << expected[i].bars);
        EXPECT_EQ (list[i].name, expected[i].name);
        EXPECT_EQ (list[i].group, expected[i].group);
        EXPECT_EQ (list[i].bars, expected[i].bars);
        ASSERT_EQ (list[i].curves.size(), expected[i].curves.size());
        for (size_t c = 0; c < list[i].curves.size(); ++c)
        {
            const auto& got = list[i].curves[c];
            const auto& want = expected[i].curves[c];
            EXPECT_EQ (got.lane, want.lane);
            EXPECT_EQ (got.relative, want.relative);
            EXPECT_EQ (got.hold, want.hold);
            // Floats are compared exactly. The built-ins must hold the very constants of the
            // table, not values that drifted through arithmetic.
            EXPECT_TRUE (got.points == want.points);
        }
    }
    // A second call must return the same object. The list is built once, and references to it stay
    // good for later callers.
    EXPECT_EQ (&builtInTemplates(), &list);
}

TEST (BuiltInMotions, AppliedGateAndFallWriteThePublishedLocks)
{
    const auto& list = builtInTemplates();
    // A name alone is not enough, as "Fall" exists in four lengths. The lambda returns a copy, so
    // the shared list is never touched.
    const auto find = [&list] (const std::string& name, int bars) {
        return *std::find_if (list.begin(), list.end(), [&] (const Template& t) { return t.name == name && t.bars == bars; });
    };
    locks::Lane lane {};
    makeApplier (Template (find ("Gate 8ths", 1)), 0, {}) (lane, 4, stepRange (0, 15));
    for (int s = 0; s < 16; ++s)
    {
        // Two steps open, two shut: 0 and 1 carry no lock, 2 and 3 are at the floor.
        const bool open = s % 4 < 2;
        EXPECT_EQ (getStepLock (lane, 4, lockVolume, s), open ? 0 : encodeLockValue (lockVolume, -24)) << s;
    }

    locks::Lane fall {};
    // The 1 bar "Fall" lowers the volume by 15 over 15 steps, so by 1 a step. On a base of -2 that
    // gives -3 at step 1 and -17 at step 15.
    const auto base = baseWith (lockVolume, -2.0f);
    makeApplier (Template (find ("Fall", 1)), 0, base) (fall, 2, stepRange (0, 15));
    EXPECT_EQ (getStepLock (fall, 2, lockVolume, 0), 0);
    EXPECT_EQ (getStepLock (fall, 2, lockPitch, 0), 0);
    EXPECT_EQ (getStepLock (fall, 2, lockVolume, 1), encodeLockValue (lockVolume, -3.0f)); // 1 dB under the base
    EXPECT_EQ (getStepLock (fall, 2, lockVolume, 15), encodeLockValue (lockVolume, -17.0f));
    EXPECT_EQ (getStepLock (fall, 2, lockPitch, 1), 0); // -7/15 is under half a semitone
    // At step 2 the pitch offset is -14/15, close to a whole semitone, so a lock appears where
    // step 1 had none.
    EXPECT_NE (getStepLock (fall, 2, lockPitch, 2), 0);
    EXPECT_EQ (getStepLock (fall, 2, lockPitch, 15), encodeLockValue (lockPitch, -7.0f));
}

// ---- Text -----------------------------------------------------------------------------------------

TEST (MotionText, EveryBuiltInRoundTrips)
{
    for (const auto& t : builtInTemplates())
    {
        Template back;
        // The text is written with six significant digits. That is enough here, because the
        // built-ins use values with at most two decimals, which read back as the same floats.
        ASSERT_TRUE (fromText (toText (t), back)) << toText (t);
        EXPECT_TRUE (back == t) << t.name << " " << t.bars;
    }
}

TEST (MotionText, WriterGolden)
{
    // Covers each form a line can take: held and relative flags, NaN written as x, and numbers cut
    // to six digits. 0.123456789 becomes 0.123457, so a value with more digits does not come back
    // exactly.
    const Template t ("Duck", "USER", 1,
                      { makeHoldCurve (lockPan, false, { { 0, -0.5f }, { 8, 0.5f } }),
                        makeHoldCurve (lockVolume, true, { { 0, motionNan }, { 4, -6 }, { 8, motionNan } }),
                        makeCurve (lockDecay, false, { { 0, 0.123456789f }, { 15, 1e-7f } }) });
    EXPECT_EQ (toText (t), "RVMOTION 1\nname Duck\ngroup USER\nbars 1\n"
                           "curve 4 0 1 0:-0.5 8:0.5\n"
                           "curve 5 1 1 0:x 4:-6 8:x\n"
                           "curve 2 0 0 0:0.123457 15:1e-07\n");

    // A name holding line breaks cannot add lines: it reads back as one name.
    const Template sneaky ("two\nbars 8\r\ncurve 0 0 0 0:1", "g\nname x", 1, { makeCurve (lockPan, false, { { 0, 1 } }) });
    Template back;
    ASSERT_TRUE (fromText (toText (sneaky), back));
    // Each line break character turns into one blank, so the pair \r\n leaves two. The would-be
    // bars and curve lines stay inside the name, and the real ones below are the only ones read.
    EXPECT_EQ (back.name, "two bars 8  curve 0 0 0 0:1");
    EXPECT_EQ (back.group, "g name x");
    EXPECT_EQ (back.bars, 1);
    EXPECT_EQ (back.curves.size(), 1u);
}

TEST (MotionText, ReaderTable)
{
    // The smallest valid start of a file. Most rows add one curve line to it, so a refusal can
    // only come from that line.
    const std::string head = "RVMOTION 1\nname N\nbars 1\n";
    struct Case
    {
        std::string text;
        bool ok;
    };
    const Case cases[] {
        { head + "curve 4 0 1 0:0.5\n", true },
        { "RVMOTION 10 and more\nname N\nbars 1\ncurve 4 0 1 0:0.5\n", true }, // the header's tail is ignored
        { "rvmotion 1\nname N\nbars 1\ncurve 4 0 1 0:0.5\n", false },
        { "RVMOTION\nname N\nbars 1\ncurve 4 0 1\n", false },
        { "", false },
        { head + "curve 15 0 1 0:0.5\n", false },
        { head + "curve -1 0 1 0:0.5\n", false },
        { head + "curve 4 0 1 0:0.5 0:0.7\n", false },            // x repeated
        { head + "curve 4 0 1 4:0.5 2:0.7\n", false },            // x going back
        { head + "curve 4 0 1 0-0.5\n", false },                  // no colon
        { head + "curve 4 0 1 0:abc\n", false },
        { head + "curve 4 0 1 :0.5\n", false },
        { head + "curve 4 0 1 0:nan\n", false },
        { head + "curve 4 0 1 0:inf\n", false },
        { head + "curve 4 0 1 0:-inf\n", false },
        { head + "curve 4 0 1 nan:1\n", false },
        { head + "curve 4 0 1 0:1e999\n", false },
        { head + "curve 4 x 1 0:0.5\n", false },
        { head + "curve 4 0\n", false },
        { head + "curve 4 0 1 17:0.5\n", false },                 // past the end of one bar
        { head + "curve 4 0 1 16:0.5\n", true },                  // one step past the last is the end
        { head + "curve 4 0 1 -1:0.5\n", false },
        { head + "curve 4 0 1\n", true },                         // a curve without points
        { head + "curve 4 0 1 0:1.5abc 2:+0.25 3:.5 4:x\n", true }, // strtof-like: the tail is ignored
        { "RVMOTION 1\nname N\nbars 3\ncurve 4 0 1 0:0.5\n", false },
        { "RVMOTION 1\nname N\ncurve 4 0 1 0:0.5\n", false },     // no bars
        { "RVMOTION 1\nname N\nbars\ncurve 4 0 1 0:0.5\n", false },
        { "RVMOTION 1\nbars 1\ncurve 4 0 1 0:0.5\n", false },     // no name
        { "RVMOTION 1\nname \nbars 1\ncurve 4 0 1 0:0.5\n", false },
        { head, false },                                           // no curve
        { head + "# a comment\nauthor me\n\n   \ncurve 4 0 1 0:0.5\n", true },
        { head + "Curve 4 0 1 0:0.5\n", false },                  // keys are case-sensitive: no curve left
    };
    for (const auto& c : cases)
    {
        // Starts out with contents of its own, so a reader that fills in the result before it has
        // checked everything is caught by the comparison after a refusal.
        Template out ("keep", "me", 2, {});
        const bool ok = fromText (c.text, out);
        EXPECT_EQ (ok, c.ok) << c.text;
        if (! ok)
        {
            EXPECT_TRUE (out == Template ("keep", "me", 2, {})) << "a refused text changes nothing: " << c.text;
        }
    }
}

TEST (MotionText, ReaderDetails)
{
    Template t;
    // The \r before each line end must not become part of a value, and x is accepted as a gap in
    // the last point. With no group line the group is "USER".
    ASSERT_TRUE (fromText ("RVMOTION 1\r\nname  Two blanks\r\nbars 2\r\ncurve 5 1 0 0:-6 31:x\r\n", t));
    EXPECT_EQ (t.name, " Two blanks"); // the value starts right after "name "
    EXPECT_EQ (t.group, "USER");
    EXPECT_EQ (t.bars, 2);
    ASSERT_EQ (t.curves.size(), 1u);
    EXPECT_TRUE (t.curves[0].relative);
    EXPECT_FALSE (t.curves[0].hold);
    EXPECT_TRUE (std::isnan (t.curves[0].points[1].y));

    Template lf, crlf;
    // The name is given twice and the later one wins. The flags 2 and 7 are there to show that
    // they are not limited to 0 and 1.
    const std::string text = "RVMOTION 1\nname Pan\ngroup Mine\nname Later\nbars 4\ncurve 4 2 7 0:0.25 63:-0.25\n";
    // The same text with Windows line ends, which must give an equal template. A stray \r would
    // show up in the name or the group.
    auto crlfText = juce::String (text).replace ("\n", "\r\n").toStdString();
    ASSERT_TRUE (fromText (text, lf));
    ASSERT_TRUE (fromText (crlfText, crlf));
    EXPECT_TRUE (lf == crlf);
    EXPECT_EQ (crlf.name, "Later");
    EXPECT_EQ (crlf.group, "Mine");
    EXPECT_TRUE (crlf.curves[0].relative && crlf.curves[0].hold); // any non-zero is true
}

TEST (MotionText, NamesComeOutAsValidTextOfBoundedLength)
{
    // U+FFFD in UTF-8. Each byte of a broken sequence is replaced by one of these, so a broken
    // sequence of four bytes gives four of them.
    const std::string replacement = "\xef\xbf\xbd";
    struct Case
    {
        std::string name;
        std::string expected;
    };
    const Case cases[] {
        { "A\xf1", "A" + replacement },                            // a lead byte cut off by the line's end
        { "\xc0\xaf", replacement + replacement },               // an overlong "/"
        { "\xed\xa0\x80x", replacement + replacement + replacement + "x" }, // a surrogate
        { "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement }, // past U+10FFFF
        { "\x80\xbf", replacement + replacement },               // continuation bytes alone
        { "\xe2\x82 x", replacement + replacement + " x" },      // a sequence broken by a blank
        { "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e" }, // valid: kept
    };
    for (const auto& c : cases)
    {
        Template t;
        // The same bytes go through name and group, because both are shown as text and need the
        // same repair.
        ASSERT_TRUE (fromText ("RVMOTION 1\nname " + c.name + "\ngroup " + c.name + "\nbars 1\ncurve 0 0 0 0:0\n", t)) << c.name;
        EXPECT_EQ (t.name, c.expected);
        EXPECT_EQ (t.group, c.expected);
    }

    // A 600 KB file's name is cut to 100 characters (whole ones), and saving that motion is quick.
    const std::string euro = "\xe2\x82\xac";
    // 200000 characters of three bytes each. Cutting by bytes could split a character, so the
    // expected 300 bytes are exactly 100 whole ones.
    std::string longName;
    for (int i = 0; i < 200000; ++i)
        longName += euro;
    Template t;
    ASSERT_TRUE (fromText ("RVMOTION 1\nname " + longName + "\nbars 1\ncurve 0 0 0 0:0\n", t));
    EXPECT_EQ (t.name, longName.substr (0, 300));

    // Only the path is used, as a folder that does not exist yet; saving has to create it.
    const juce::TemporaryFile tempFolder;
    const auto saved = saveUserMotion (t, tempFolder.getFile());
    // The file name is cut shorter than the motion's own name: 63 characters, which with the
    // extension are 198 bytes.
    EXPECT_EQ (saved.getFileName(), juce::String::repeatedString (juce::String::fromUTF8 (euro.c_str()), 63) + ".rvmotion");
}

TEST (MotionText, NumbersIgnoreTheLocale)
{
    // Takes the current locale as a copy, since later setlocale calls may overwrite the returned
    // string. The destructor also runs when the test is skipped or an assertion leaves it early,
    // so later tests do not inherit the decimal comma.
    struct RestoreLocale
    {
        std::string previous = std::setlocale (LC_ALL, nullptr);
        ~RestoreLocale() { std::setlocale (LC_ALL, previous.c_str()); }
    } restore;
    if (std::setlocale (LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale (LC_ALL, "fr_FR.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    char probe[16];
    std::snprintf (probe, sizeof (probe), "%g", 0.5);
    // Proves that the locale is really in force. Without this the checks below would pass even for
    // code that follows the locale.
    ASSERT_EQ (std::string (probe), "0,5") << "the process now writes decimal commas";

    const Template t ("Pan", "Pan", 1, { makeCurve (lockPan, false, { { 0, -0.75f }, { 15, 0.5f } }) });
    const auto text = toText (t);
    // Looks at the text itself, because a writer and a reader that both used commas would still
    // round-trip.
    EXPECT_NE (text.find ("0:-0.75 15:0.5"), std::string::npos) << text;
    Template back;
    ASSERT_TRUE (fromText (text, back));
    EXPECT_TRUE (back == t);
    Template comma2;
    EXPECT_TRUE (fromText ("RVMOTION 1\nname P\nbars 1\ncurve 4 0 0 0:-0,75\n", comma2));
    EXPECT_EQ (comma2.curves[0].points[0].y, -0.0f); // "-0,75" reads as -0 with its tail ignored, never as -0.75
}

// ---- Files ----------------------------------------------------------------------------------------

TEST (MotionFiles, SaveListAndRefuse)
{
    const juce::TemporaryFile tempFolder;
    const auto folder = tempFolder.getFile();
    const Template pan ("Pan sweep", "USER", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) });

    const auto file = saveUserMotion (pan, folder);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getFileName(), "Pan sweep.rvmotion");
    // Saved files have \r\n line ends, although toText writes plain \n.
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\ncurve 4 0 0 0:-1 15:1\r\n"));

    // "Pan/sweep" sanitises to another name; "Pan:sweep" and "Pan sweep" never share a file.
    const Template clash ("Pan:sweep", "USER", 1, pan.curves);
    EXPECT_EQ (saveUserMotion (clash, folder).getFileName(), "Pan_sweep.rvmotion");
    // Its file name would also be "Pan_sweep.rvmotion", but that file now holds a motion with
    // another name. Saving is refused, and an empty juce::File is how a refusal is reported.
    const Template clash2 ("Pan/sweep", "USER", 1, pan.curves);
    EXPECT_EQ (saveUserMotion (clash2, folder), juce::File()) << "would replace the file of \"Pan:sweep\"";

    // Same name, changed curve. A file may be replaced only by the motion whose name it holds,
    // which is what tells this case from the clash above.
    auto again = pan;
    again.curves[0].points[1].y = 0.5f;
    EXPECT_EQ (saveUserMotion (again, folder), file); // the same motion saved again replaces its own file

    // An empty name, a name of dots alone and a missing folder each leave no usable file to write
    // to, so nothing is saved.
    EXPECT_EQ (saveUserMotion (Template ("", "USER", 1, pan.curves), folder), juce::File());
    EXPECT_EQ (saveUserMotion (Template ("...", "USER", 1, pan.curves), folder), juce::File());
    EXPECT_EQ (saveUserMotion (pan, juce::File()), juce::File());

    // Windows reserves COM1 whatever follows the dot, so the underscore goes before the first dot
    // and not at the end of the name.
    const Template device ("Com1.drums", "USER", 1, pan.curves);
    EXPECT_EQ (saveUserMotion (device, folder).getFileName(), "Com1_.drums.rvmotion");

    // Neither of these may show up in the list: the first has a length that is refused, the second
    // is a valid motion under the wrong extension.
    folder.getChildFile ("broken.rvmotion").replaceWithText ("RVMOTION 1\nname B\nbars 3\ncurve 4 0 1 0:1\n");
    folder.getChildFile ("notes.txt").replaceWithText ("RVMOTION 1\nname T\nbars 1\ncurve 4 0 1 0:1\n");
    const auto motions = loadUserMotions (folder);
    std::vector<std::string> names;
    for (const auto& m : motions)
    {
        names.push_back (m.motion.name);
        EXPECT_EQ (m.motion.group, "USER");
        EXPECT_EQ (m.file.getParentDirectory(), folder);
    }
    // The names come from the texts, so "Pan:sweep" keeps its colon although its file is called
    // "Pan_sweep.rvmotion".
    EXPECT_EQ (names, (std::vector<std::string> { "Com1.drums", "Pan sweep", "Pan:sweep" }));
    EXPECT_EQ (motions[1].motion.curves[0].points[1].y, 0.5f);
    EXPECT_EQ (motions[1].file, file);

    EXPECT_TRUE (loadUserMotions (folder.getChildFile ("missing")).empty());
    EXPECT_EQ (getMotionsFolder().getFileName(), "Motions");
}
TEST (MotionFiles, AFullDiskKeepsThePreviousMotionAndSaysSo)
{
    const brindlex::test::ScratchFolder folder;
    Template t ("Drift", "USER", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) });
    const auto file = saveUserMotion (t, folder.get());
    ASSERT_NE (file, juce::File());
    const auto before = file.loadFileAsString();

    t.curves[0].points[1].y = 0.25f;
    juce::String problem;
    {
        // 20 bytes are fewer than any motion text needs, so the write fails part way, as on a full
        // disk. The inner block lifts the limit again before the file is looked at.
        const brindlex::test::ScopedFileSizeLimit full (20);
        ASSERT_TRUE (full.isActive());
        EXPECT_EQ (saveUserMotion (t, folder.get(), &problem), juce::File());
    }
    EXPECT_TRUE (problem.startsWith ("could not write " + file.getFullPathName())) << problem;
    // The old file must be whole, not cut to 20 bytes, so the new contents may replace it only
    // once they are completely written.
    EXPECT_EQ (file.loadFileAsString(), before);
    // The failed attempt must not leave a partly written file beside the motion.
    EXPECT_EQ (folder.names(), juce::StringArray ("Drift.rvmotion"));
}
// A FIFO in the Motions folder once kept the editor from opening (its lock lanes list the motions).
TEST (MotionFiles, PipesAndHugeFilesAreNeitherListedNorReplaced)
{
    const brindlex::test::ScratchFolder folder;
    const Template drift ("Drift", "USER", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) });
    ASSERT_NE (saveUserMotion (drift, folder.get()), juce::File());
    const auto pipe = brindlex::test::makeFifo (folder / "Pipe.rvmotion");
    {
        // Writing one byte at an offset of 2 MB gives a file of 2097153 bytes without writing the
        // rest. It is too large to be listed, while the files of 1000000 bytes in the test below
        // are still taken.
        juce::FileOutputStream huge (folder / "Huge.rvmotion");
        ASSERT_TRUE (huge.setPosition (2 << 20) && huge.writeByte (0));
    }

    // Opening a FIFO for reading blocks until someone opens it for writing, so a mistake here
    // would hang the test instead of failing it. The body therefore runs under a guard that knows
    // the pipe.
    brindlex::test::runWithoutWaitingOnFifos (
        [&] {
            const auto motions = loadUserMotions (folder.get());
            ASSERT_EQ (motions.size(), 1u);
            EXPECT_EQ (motions[0].motion.name, "Drift");
            juce::String problem;
            // The target path exists but is not a motion file, so saving under that name must
            // refuse and leave the pipe where it is.
            EXPECT_EQ (saveUserMotion (Template ("Pipe", "USER", 1, drift.curves), folder.get(), &problem), juce::File());
            EXPECT_TRUE (problem.contains ("something else than a motion")) << problem;
        },
        { pipe }, "the motion list");
}

// A folder of many large motions is read only up to its bound, in list order: a file is taken
// while the count and the bytes taken stay within it (a large file that does not fit leaves room
// for smaller ones after it), and what is left out is named with the reason.
TEST (MotionFiles, TheFolderIsReadUpToItsBound)
{
    const brindlex::test::ScratchFolder folder;
    constexpr size_t largeBytes = 1000000;
    // As many large files as fit into the byte bound, plus two that do not. With the 4 MB named in
    // the reason text, 4 fit and 6 are written.
    const int largeFiles = (int) (motionfolder::maxBytes / (juce::int64) largeBytes) + 2;
    for (int i = 0; i < largeFiles; ++i)
    {
        // Padded with zeros so that the order by name is the order by number, which the index
        // checks below rely on.
        const auto name = "Big " + juce::String (i).paddedLeft ('0', 2);
        ASSERT_TRUE (brindlex::test::writeInPlace (folder / (name + ".rvmotion"), brindlex::test::largeMotionText (name.toStdString(), largeBytes)));
    }
    // Small ones after them in list order, more than the count leaves room for.
    const int smallFiles = motionfolder::maxFiles;
    for (int i = 0; i < smallFiles; ++i)
    {
        const auto name = "Small " + juce::String (i).paddedLeft ('0', 3);
        const Template t (name.toStdString(), "USER", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) });
        ASSERT_TRUE (brindlex::test::writeInPlace (folder / (name + ".rvmotion"), toText (t)));
    }

    const auto listing = listUserMotionFiles (folder.get());
    const int largeTaken = largeFiles - 2;
    // The count is filled completely, which is possible only if listing goes on past the two large
    // files that did not fit.
    ASSERT_EQ ((int) listing.files.size(), motionfolder::maxFiles);
    juce::int64 taken = 0;
    for (const auto& stamp : listing.stamps)
        taken += stamp.size;
    EXPECT_LE (taken, motionfolder::maxBytes);
    EXPECT_EQ (listing.files[0].getFileName(), "Big 00.rvmotion");
    EXPECT_EQ (listing.files[(size_t) largeTaken].getFileName(), "Small 000.rvmotion") << "the two large files past the bytes are skipped";

    juce::StringArray leftOut;
    for (const auto& file : listing.leftOut)
    {
        leftOut.add (file.name);
        EXPECT_EQ (file.reason, "the Motions folder lists up to 500 files and 4 MB");
    }
    juce::StringArray expected { "Big " + juce::String (largeTaken).paddedLeft ('0', 2) + ".rvmotion",
                                 "Big " + juce::String (largeTaken + 1).paddedLeft ('0', 2) + ".rvmotion" };
    // The large files taken use up places, so with 4 of them and a bound of 500 the small files
    // from 496 to 499 are left out.
    for (int i = motionfolder::maxFiles - largeTaken; i < smallFiles; ++i)
        expected.add ("Small " + juce::String (i).paddedLeft ('0', 3) + ".rvmotion");
    EXPECT_EQ (leftOut.joinIntoString (", ").toStdString(), expected.joinIntoString (", ").toStdString());

    // What is read is what was listed, each a motion of its own.
    const auto motions = loadUserMotions (folder.get());
    ASSERT_EQ ((int) motions.size(), motionfolder::maxFiles);
    EXPECT_EQ (motions[0].motion.name, "Big 00");
    // Shows that the large files really are parsed as motions with many curves and are not just
    // padding that the reader skips.
    EXPECT_GT (motions[0].motion.curves.size(), 50000u) << "the fixture holds what a full file can";
    EXPECT_EQ (motions.back().motion.name, "Small " + juce::String (motionfolder::maxFiles - largeTaken - 1).paddedLeft ('0', 3));

    // An unchanged folder lists the same; a file replaced, one changed in place, one added past
    // the bound and one removed each change the listing.
    auto before = listUserMotionFiles (folder.get());
    EXPECT_EQ (before, listing);
    // Makes a change and tells whether the listing differs from the one before it. The new listing
    // then becomes the reference, so each change is judged on its own and not together with the
    // earlier ones.
    const auto changes = [&folder, &before] (const std::function<void()>& change) {
        change();
        auto after = listUserMotionFiles (folder.get());
        const bool changed = after != before;
        before = std::move (after);
        return changed;
    };
    // The line runs from the given value to its negative. With 1 the points are "0:1 15:-1", as
    // long as the "0:-1 15:1" of the files written above, and that keeps the file size the same.
    const auto smallMotion = [] (const char* name, float from) {
        return toText (Template (name, "USER", 1, { makeCurve (lockPan, false, { { 0, from }, { 15, -from } }) }));
    };
    // Put in place as a copy that keeps the modification time (cp -p, an unpacked archive): the
    // same size and time, another file.
    const auto copyKeepingTime = [&] {
        const auto saved = folder / "Small 003.rvmotion";
        // Without the .rvmotion extension, so it is not taken for a motion while it is being
        // prepared.
        const auto fresh = folder / ".Small 003.saving";
        ASSERT_TRUE (brindlex::test::writeInPlace (fresh, smallMotion ("Small 003", 1)));
        ASSERT_EQ (fresh.getSize(), saved.getSize());
        struct stat old {};
        ASSERT_EQ (::stat (saved.getFullPathName().toRawUTF8(), &old), 0);
        // Copies both times to the nanosecond. Size and modification time then match the old file,
        // so the listing has to compare something more to notice the replacement.
        const struct timespec times[2] = { old.st_atim, old.st_mtim };
        ASSERT_EQ (::utimensat (AT_FDCWD, fresh.getFullPathName().toRawUTF8(), times, 0), 0);
        ASSERT_TRUE (fresh.moveFileTo (saved));
    };
    const auto editInPlace = [&] { brindlex::test::writeInPlace (folder / "Small 001.rvmotion", smallMotion ("Edited", 0.5f)); };
    // Sorts after all the others while the count is already full, so it only adds to the files
    // left out. The comparison of listings must therefore cover those too.
    const auto addPastTheBound = [&] { brindlex::test::writeInPlace (folder / "Zzz.rvmotion", smallMotion ("Zzz", 1)); };
    const auto removeOne = [&] { (folder / "Small 002.rvmotion").deleteFile(); };
    EXPECT_TRUE (changes (copyKeepingTime)) << "replaced by a copy of the same size and time";
    EXPECT_TRUE (changes (editInPlace)) << "edited in place";
    EXPECT_TRUE (changes (addPastTheBound)) << "one more left out";
    EXPECT_TRUE (changes (removeOne)) << "removed";
    // Doing nothing must report no change, which shows that the four results above come from the
    // changes and not from listings that always differ.
    EXPECT_FALSE (changes ([] {}));
}
} // namespace

// ---- The folder's list ------------------------------------------------------------------------

namespace
{
// Collects log lines for as long as it lives. The previous logger is read by the member
// initialiser before the constructor installs this one, and the destructor puts it back, so no
// pointer to a dead object stays behind.
struct MotionLogLines : juce::Logger
{
    juce::StringArray lines;
    juce::Logger* previous = juce::Logger::getCurrentLogger();
    MotionLogLines() { juce::Logger::setCurrentLogger (this); }
    ~MotionLogLines() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override { lines.add (message); }
};

std::string smallMotionText (const juce::String& name)
{
    return toText (Template (name.toStdString(), "USER", 1, { makeCurve (lockPan, false, { { 0, -1 }, { 15, 1 } }) }));
}

// Built-ins come first in the shared list, so the motions of the folder start at the index equal
// to the number of built-ins.
juce::StringArray userNames (const MotionList& list)
{
    juce::StringArray names;
    for (size_t i = builtInTemplates().size(); i < list.templates.size(); ++i)
        names.add (juce::String::fromUTF8 (list.templates[i].name.c_str()));
    return names;
}
} // namespace

// The folder's files are opened once per change of its listing, whoever asks and whether or not
// anything still holds the list read; the process keeps one list, of the folder asked for last.
TEST (MotionFolderList, IsReadOncePerChangeOfTheListing)
{
    const brindlex::test::ScratchFolder folder;
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE (brindlex::test::writeInPlace (folder / ("M" + juce::String (i) + ".rvmotion"), smallMotionText ("M" + juce::String (i))));
    brindlex::test::FolderFileOpens opens (folder.get());
    ASSERT_TRUE (opens.isActive());

    // Only a weak pointer is kept. The temporary shared pointer is gone after this line, so lock()
    // succeeds only if the process itself still holds the list.
    std::weak_ptr<const MotionList> first = sharedMotionList (folder.get());
    EXPECT_EQ (opens.take(), 6);
    ASSERT_NE (first.lock(), nullptr) << "kept while nothing else holds it";
    {
        // Nothing changed in the folder, so this must be the same object and no file may be
        // opened. The listing is still checked, but that goes without opening the files.
        const auto list = sharedMotionList (folder.get());
        EXPECT_EQ (opens.take(), 0) << "asked again with nothing holding the list";
        EXPECT_EQ (list, first.lock());
        EXPECT_EQ (userNames (*list).joinIntoString (" "), "M0 M1 M2 M3 M4 M5");
        // Templates and files are parallel: each template has an entry in files at the same index,
        // built-ins included.
        EXPECT_EQ (list->templates.size(), list->files.size());
    }

    // Each change is read once, by the first to ask; a list handed out before stays as it was.
    const auto shown = sharedMotionList (folder.get());
    struct Change
    {
        const char* what;
        std::function<void()> make;
        int filesAfter;
    };
    const Change changes[] {
        { "added", [&] { brindlex::test::writeInPlace (folder / "A.rvmotion", smallMotionText ("A")); }, 7 },
        { "edited in place", [&] { brindlex::test::writeInPlace (folder / "M2.rvmotion", smallMotionText ("Edited")); }, 7 },
        { "removed", [&] { (folder / "M4.rvmotion").deleteFile(); }, 6 },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        change.make();
        // Throws away the opens caused by making the change, so the next count covers the reading
        // of the list alone.
        opens.take();
        const std::weak_ptr<const MotionList> read = sharedMotionList (folder.get());
        // One change makes the whole folder be read again, so the count is the number of files now
        // there: 6 + 1 = 7 after adding, still 7 after the edit and 6 after the removal.
        EXPECT_EQ (opens.take(), change.filesAfter);
        for (int ask = 0; ask < 3; ++ask)
            EXPECT_EQ (sharedMotionList (folder.get()), read.lock());
        EXPECT_EQ (opens.take(), 0);
    }
    // The order follows the file names. The motion now called "Edited" lives in M2.rvmotion and so
    // keeps its place between M1 and M3.
    EXPECT_EQ (userNames (*sharedMotionList (folder.get())).joinIntoString (" "), "A M0 M1 Edited M3 M5");
    EXPECT_EQ (userNames (*shown).joinIntoString (" "), "M0 M1 M2 M3 M4 M5");

    // Another folder takes the place of this one's list: one list is kept, not one per folder.
    const std::weak_ptr<const MotionList> kept = sharedMotionList (folder.get());
    const brindlex::test::ScratchFolder other;
    ASSERT_TRUE (brindlex::test::writeInPlace (other / "Other.rvmotion", smallMotionText ("Other")));
    EXPECT_EQ (userNames (*sharedMotionList (other.get())).joinIntoString (" "), "Other");
    EXPECT_TRUE (kept.expired());
    EXPECT_EQ (sharedMotionList (juce::File())->templates.size(), builtInTemplates().size()) << "no folder: built-ins only";
}

// A listed file that cannot be read is left out with the read's own reason; one that reads but
// does not parse, as not a motion.
TEST (MotionFiles, AFileThatDoesNotReadIsLoggedWithItsReason)
{
    const brindlex::test::ScratchFolder folder;
    for (const auto* name : { "Fine", "Gone", "Folder", "Locked", "Text" })
        ASSERT_TRUE (brindlex::test::writeInPlace (folder / (juce::String (name) + ".rvmotion"), smallMotionText (name)));
    // Written over the valid text from the loop, so this file can be listed and read but does not
    // parse.
    ASSERT_TRUE (brindlex::test::writeInPlace (folder / "Text.rvmotion", "a letter, not a motion\n"));
    // Taken before the files are spoiled. Reading works from this listing, so each of the cases
    // below is met only when the file is opened.
    const auto listing = listUserMotionFiles (folder.get());
    ASSERT_EQ (listing.files.size(), 5u);

    // Changed after the listing, as another program may do at any moment.
    ASSERT_TRUE ((folder / "Gone.rvmotion").deleteFile());
    ASSERT_TRUE ((folder / "Folder.rvmotion").deleteFile() && (folder / "Folder.rvmotion").createDirectory());
    const auto locked = (folder / "Locked.rvmotion").getFullPathName();
    ASSERT_EQ (::chmod (locked.toRawUTF8(), 0), 0);
    // A user who reads whatever the permissions say (root) reads it as a motion.
    const bool lockedOut = ::access (locked.toRawUTF8(), R_OK) != 0;

    // Installed only after the setup, so the lines counted at the end come from the reading alone.
    MotionLogLines log;
    const auto motions = readUserMotions (listing);
    std::vector<std::string> read;
    for (const auto& m : motions)
        read.push_back (m.motion.name);
    const std::vector<std::string> expected = lockedOut ? std::vector<std::string> { "Fine" } : std::vector<std::string> { "Fine", "Locked" };
    EXPECT_EQ (read, expected);

    // Compares whole lines, with the full path and the reason, so a right reason given for the
    // wrong file does not pass.
    const auto logged = [&] (const char* name, const juce::String& reason) {
        return log.lines.contains ("Left out " + (folder / (juce::String (name) + ".rvmotion")).getFullPathName() + ": " + reason);
    };
    EXPECT_TRUE (logged ("Gone", "it cannot be opened (No such file or directory)")) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (logged ("Folder", "it is not a regular file")) << log.lines.joinIntoString ("\n");
    EXPECT_TRUE (logged ("Text", "it is not a motion")) << log.lines.joinIntoString ("\n");
    if (lockedOut)
    {
        EXPECT_TRUE (logged ("Locked", "it cannot be opened (Permission denied)")) << log.lines.joinIntoString ("\n");
    }
    // One line for each file left out and none for "Fine", so nothing is logged twice or without
    // need.
    EXPECT_EQ (log.lines.size(), lockedOut ? 4 : 3);
    ::chmod (locked.toRawUTF8(), 0644);
}

// Bytes that are not UTF-8 anywhere in a file: the name reads as it does in any motion text (a
// broken byte becomes U+FFFD), the rest as the reader takes it, and no JUCE assertion trips.
TEST (MotionFiles, BytesThatAreNotUtf8ReadWithoutAnAssertion)
{
    const brindlex::test::ScratchFolder folder;
    // Broken bytes in two places: in the name, where they must be repaired, and in a comment line,
    // which the reader skips but which still passes through the loading of the file.
    const std::string text = "RVMOTION 1\r\nname Caf\xe9 \xff\r\n# \xc3\x28 \xed\xa0\x80\r\nbars 1\r\ncurve 4 0 1 0:0.5\r\n";
    ASSERT_TRUE (brindlex::test::writeInPlace (folder / "Cafe.rvmotion", text));

    // Must exist before the two loads, as it only sees assertions that trip during its lifetime.
    // Joining them into one string prints them if there are any.
    brindlex::test::ScopedAssertionWatch watch;
    ASSERT_TRUE (watch.isActive());
    Template direct;
    // Reads the file once directly and once through the folder below, and both ways must give the
    // same name.
    const bool loaded = loadMotionFile (folder / "Cafe.rvmotion", direct);
    const auto listed = loadUserMotions (folder.get());
    EXPECT_EQ (watch.assertions().joinIntoString ("\n"), "");

    ASSERT_TRUE (loaded);
    // Two broken bytes, two replacement characters, and the blank between them is kept.
    EXPECT_EQ (direct.name, "Caf\xef\xbf\xbd \xef\xbf\xbd");
    Template fromBytes;
    ASSERT_TRUE (fromText (text, fromBytes));
    EXPECT_EQ (direct.name, fromBytes.name) << "the file reads as its bytes do";
    ASSERT_EQ (listed.size(), 1u);
    EXPECT_EQ (listed[0].motion.name, direct.name);
    EXPECT_EQ (listed[0].motion.curves.size(), 1u);
}
