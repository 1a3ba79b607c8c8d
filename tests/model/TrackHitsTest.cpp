#include "NoteFixtures.h"
#include "model/TrackHits.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

using brindlex::test::timedNote;

struct Expected { double time, duration, nextTime; int velocity, step, ratchetIndex; };

void expectHits (const std::vector<TrackHit>& hits, const std::vector<Expected>& expected)
{
    ASSERT_EQ (hits.size(), expected.size());
    for (size_t i = 0; i < hits.size(); ++i)
    {
        EXPECT_DOUBLE_EQ (hits[i].time, expected[i].time) << "hit " << i;
        EXPECT_DOUBLE_EQ (hits[i].duration, expected[i].duration) << "hit " << i;
        EXPECT_DOUBLE_EQ (hits[i].nextTime, expected[i].nextTime) << "hit " << i;
        EXPECT_EQ (hits[i].velocity, expected[i].velocity) << "hit " << i;
        EXPECT_EQ (hits[i].step, expected[i].step) << "hit " << i;
        EXPECT_EQ (hits[i].ratchetIndex, expected[i].ratchetIndex) << "hit " << i;
    }
}

const SwingSetting noSwing {};

TEST (TrackHits, NothingToExpand)
{
    EXPECT_TRUE (expandTrackHits ({}, 0, 127, noSwing).empty());
    EXPECT_TRUE (expandTrackHits ({ timedNote (40) }, 0, 15, noSwing).empty());
    EXPECT_TRUE (expandTrackHits ({ timedNote (4) }, 8, 4, noSwing).empty()); // empty range
}

TEST (TrackHits, NudgeAndCutByTheNextHit)
{
    expectHits (expandTrackHits ({ timedNote (0, 20), timedNote (1, 0) }, 0, 7, noSwing),
                { { 20, 4, 24, 100, 0, 0 }, { 24, 24, 192, 100, 1, 0 } });
}

TEST (TrackHits, RatchetsSplitTheStep)
{
    expectHits (expandTrackHits ({ timedNote (2, 0, 100, true, 3) }, 0, 15, noSwing),
                { { 48, 8, 56, 100, 2, 0 }, { 56, 8, 64, 85, 2, 1 }, { 64, 8, 384, 85, 2, 2 } });

    const auto loud = expandTrackHits ({ timedNote (0, 0, 127, true, 2) }, 0, 0, noSwing);
    ASSERT_EQ (loud.size(), 2u);
    EXPECT_EQ (loud[1].velocity, 107);
    EXPECT_DOUBLE_EQ (loud[1].time, 12);
    EXPECT_DOUBLE_EQ (loud[1].duration, 12);

    struct Case { int count; size_t hits; double spacing; };
    for (const auto& c : { Case { 1, 2, 12 }, Case { 2, 2, 12 }, Case { 4, 4, 6 }, Case { 9, 4, 6 }, Case { -3, 2, 12 } })
    {
        const auto h = expandTrackHits ({ timedNote (0, 0, 100, true, c.count) }, 0, 3, noSwing);
        ASSERT_EQ (h.size(), c.hits) << c.count;
        EXPECT_DOUBLE_EQ (h[1].time - h[0].time, c.spacing) << c.count;
    }

    // A ratchet count without the flag plays one hit.
    EXPECT_EQ (expandTrackHits ({ timedNote (0, 0, 100, false, 4) }, 0, 3, noSwing).size(), 1u);
}

TEST (TrackHits, SwingDelaysOddStepsAndIgnoresNudge)
{
    const SwingSetting swing { 0.25, true };
    expectHits (expandTrackHits ({ timedNote (1, 7, 100, true, 2), timedNote (2, 5) }, 0, 3, swing),
                { { 30, 9, 39, 100, 1, 0 }, { 39, 9, 48, 85, 1, 1 }, { 48, 24, 96, 100, 2, 0 } });

    // Odd and even are counted from the range start, not from the bar.
    const auto shifted = expandTrackHits ({ timedNote (17) }, 16, 31, swing);
    ASSERT_EQ (shifted.size(), 1u);
    EXPECT_DOUBLE_EQ (shifted[0].time, 30);

    // Swing switched off: the nudge counts again.
    const auto off = expandTrackHits ({ timedNote (1, 7) }, 0, 3, SwingSetting { 0.25, false });
    EXPECT_DOUBLE_EQ (off[0].time, 31);
}

TEST (TrackHits, StepsAreRelativeToTheRange)
{
    const auto h = expandTrackHits ({ timedNote (3), timedNote (20, 5), timedNote (40) }, 16, 31, noSwing);
    expectHits (h, { { 101, 24, 384, 100, 4, 0 } });
}

TEST (TrackHits, SortIsStableAndEqualTimesGiveZeroLength)
{
    // Notes out of step order come back sorted by time; equal times keep list order.
    const auto h = expandTrackHits ({ timedNote (5, 0, 90), timedNote (2, 0, 80), timedNote (5, 0, 70) }, 0, 7, noSwing);
    expectHits (h, { { 48, 24, 120, 80, 2, 0 }, { 120, 0, 120, 90, 5, 0 }, { 120, 24, 192, 70, 5, 0 } });

    // A nudge pushing a hit past a later grid hit reorders them.
    const auto crossed = expandTrackHits ({ timedNote (0, 20, 1), timedNote (0, 0, 2) }, 0, 0, noSwing);
    ASSERT_EQ (crossed.size(), 2u);
    EXPECT_EQ (crossed[0].velocity, 2);
    EXPECT_DOUBLE_EQ (crossed[0].duration, 20);
    EXPECT_DOUBLE_EQ (crossed[1].duration, 4); // cut by the range end at 24
}

TEST (TrackHits, NotesFromDamagedFilesAreSkippedOrBounded)
{
    // Steps far outside the grid never become hits; a nudge past the range end gives length 0.
    const auto h = expandTrackHits ({ timedNote (500), timedNote (-3), timedNote (7, 1000) }, 0, 7, noSwing);
    ASSERT_EQ (h.size(), 1u);
    EXPECT_DOUBLE_EQ (h[0].time, 1168);
    EXPECT_DOUBLE_EQ (h[0].duration, 0);
}
} // namespace
