/*
 * Pins down how randomizeLocks and humanizeLocks fill one track's locks for a list of steps. Fixed
 * seeds are compared with known bytes, then the link between seed, track and parameter, the menu
 * factories, the value ranges and bad input are checked. Each listed step uses up one draw in list
 * order, so a step's value depends on its place in the list and not on its number. The tests read
 * results back as stored bytes through bytesAt, or decode them where a range matters.
 */
#include "generation/LockRandomize.h"
#include "model/LockStorage.h"
#include "model/PatternOperations.h"
#include "model/StepOperations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace grovik;

// Keeps the order of the given steps, so the result lines up with the expected list; a step
// without a lock gives 0.
std::vector<int> bytesAt (const locks::Lane& lane, int track, int param, const std::vector<int>& steps)
{
    std::vector<int> out;
    for (const int s : steps)
        out.push_back (getStepLock (lane, track, param, s));
    return out;
}

// Expected bytes worked out by hand from the standard 32-bit Mersenne Twister, seeded with
// track x 977 + menu seed + parameter, one output per step, u = (x >> 8) / 2^24.
TEST (LockRandomize, GoldenValuesForFixedSeeds)
{
    struct Case
    {
        int track, param;
        std::uint32_t menuSeed;
        std::vector<int> steps, bytes;
    };
    const Case cases[] {
        { 2, lockPitch, 12345, { 0, 4, 8, 12 }, { 149, 128, 54, 65 } },
        { 5, lockPan, 777, { 0, 1, 2, 3 }, { 80, 184, 208, 193 } },
        { 11, lockVolume, 0xfffffff0u, { 1, 2, 3 }, { 179, 136, 196 } }, // the seed sum wraps past 2^32
        { 9, lockPan, 0x7fffff00u, { 0, 5, 10 }, { 53, 205, 119 } },     // the seed sum passes 2^31
    };
    for (const auto& c : cases)
    {
        locks::Lane lane {};
        randomizeLocks ({ c.param, c.menuSeed }, lane, c.track, c.steps);
        EXPECT_EQ (bytesAt (lane, c.track, c.param, c.steps), c.bytes) << "track " << c.track;
    }

    // Wrapping: track 11 with seed 0xfffffff0 draws what track 0 draws with seed 10731.
    locks::Lane a {}, b {};
    // 11 x 977 is 10747, and 0xfffffff0 is 16 below 2^32, so the sum wraps to 10731. Track 0 adds
    // nothing, so the menu seed 10731 gives the same sum; both runs must use the same parameter,
    // as it is added too.
    randomizeLocks ({ lockVolume, 0xfffffff0u }, a, 11, { 1, 2, 3 });
    randomizeLocks ({ lockVolume, 10731u }, b, 0, { 1, 2, 3 });
    EXPECT_EQ (bytesAt (a, 11, lockVolume, { 1, 2, 3 }), bytesAt (b, 0, lockVolume, { 1, 2, 3 }));
}

TEST (LockHumanize, GoldenValuesStartFromTheLockOrTheTrackValue)
{
    locks::Lane lane {};
    // Only step 1 has a lock, so it is nudged from -0.5 and lands one byte away at 66. Steps 0, 2
    // and 3 have none and start from the track value 0.25; they come out as new locks.
    setStepLock (lane, 3, lockPan, 1, encodeLockValue (lockPan, -0.5f)); // byte 65
    LockHumanizeOp op;
    op.param = lockPan;
    op.amount = 0.08f;
    op.menuSeed = 99;
    op.baseValues[3] = 0.25f;
    humanizeLocks (op, lane, 3, { 0, 1, 2, 3 });
    EXPECT_EQ (bytesAt (lane, 3, lockPan, { 0, 1, 2, 3 }), (std::vector<int> { 150, 66, 151, 145 }));
}

TEST (LockRandomize, RepeatsPerMenuAndDiffersPerTrackAndParameter)
{
    const std::vector<int> steps { 0, 2, 4, 6, 8, 10, 12, 14 };
    // Starts from an empty lane on each call, so that two runs can differ only through their
    // arguments.
    const auto run = [&] (int track, int param, std::uint32_t seed) {
        locks::Lane lane {};
        LockLaneOp op = LockRandomizeOp { param, seed }; // the step editor hands it over as a lane operation
        op (lane, track, steps);
        return bytesAt (lane, track, param, steps);
    };
    EXPECT_EQ (run (4, lockFilter, 5), run (4, lockFilter, 5));
    EXPECT_NE (run (4, lockFilter, 5), run (4, lockFilter, 6));
    // Tracks differ through the 977 in the seed sum, not through a stream of their own: with the
    // same parameter, track 4 with seed 982 would match track 5 with seed 5, as both sums are
    // 4890.
    EXPECT_NE (run (4, lockFilter, 5), run (5, lockFilter, 5));
    EXPECT_NE (run (4, lockFilter, 5), run (4, lockPan, 5));
}

// The menus' factories hand the menu's seed, the amount and the per-track base values on
// unchanged: the same bytes as the generators called directly.
TEST (LockRandomize, MenuFactoriesForwardTheirArguments)
{
    const std::vector<int> steps { 0, 1, 2, 3, 9 };
    locks::Lane viaMenu {}, direct {};
    // Both lanes need the same Pan lock to begin with, because humanizing starts from an existing
    // lock.
    setStepLock (viaMenu, 6, lockPan, 1, 65);
    setStepLock (direct, 6, lockPan, 1, 65);

    makeRandomizeLocksOp (lockDecay, -5) (viaMenu, 6, steps);
    // The cast wraps -5 to 2^32 - 5, so a negative menu seed is valid and must reach the generator
    // as that number.
    randomizeLocks ({ lockDecay, (std::uint32_t) -5 }, direct, 6, steps);

    float base[numTracks] {};
    base[6] = 0.3f;
    base[7] = -0.9f; // another track's value: not used for track 6
    makeHumanizeLocksOp (lockPan, 0.08f, 1234, base) (viaMenu, 6, steps);
    LockHumanizeOp op;
    op.param = lockPan;
    op.amount = 0.08f;
    op.menuSeed = 1234;
    op.baseValues[6] = 0.3f;
    humanizeLocks (op, direct, 6, steps);

    EXPECT_EQ (viaMenu, direct);
    EXPECT_NE (bytesAt (viaMenu, 6, lockPan, steps), (std::vector<int> (steps.size(), 0)));
}

TEST (LockRandomize, ValuesStayInTheirRangesOnTheParameterGrid)
{
    std::vector<int> steps;
    for (int s = 0; s < numSteps; ++s)
        steps.push_back (s);
    for (int param = 0; param < numLockParams; ++param)
    {
        const auto& range = lockRandomizeRange (param);
        const auto& paramSpec = getLockParamSpec (param);
        // The random range may be narrower than the parameter's own range but must not reach
        // outside it.
        EXPECT_GE (range.low, paramSpec.minimum) << paramSpec.name;
        EXPECT_LE (range.high, paramSpec.maximum) << paramSpec.name;
        for (std::uint32_t seed : { 1u, 2u, 3u })
        {
            locks::Lane lane {};
            randomizeLocks ({ param, seed }, lane, 7, steps);
            for (const int s : steps)
            {
                const float v = decodeLockValue (param, getStepLock (lane, 7, param, s));
                // One grid step of slack on each side, since snapping to the grid can carry a
                // value just past the end of the range.
                ASSERT_GE (v, range.low - paramSpec.step) << paramSpec.name;
                ASSERT_LE (v, range.high + paramSpec.step) << paramSpec.name;
            }
        }
    }

    // Volume and Pitch share this lane and track; each parameter has its own locks, so the second
    // call leaves the first one's values in place.
    locks::Lane lane {};
    randomizeLocks ({ lockVolume, 42 }, lane, 0, steps);
    randomizeLocks ({ lockPitch, 42 }, lane, 0, steps);
    for (const int s : steps)
    {
        EXPECT_LE (decodeLockValue (lockVolume, getStepLock (lane, 0, lockVolume, s)), 0.0f);
        const float pitch = decodeLockValue (lockPitch, getStepLock (lane, 0, lockPitch, s));
        EXPECT_EQ (pitch, std::round (pitch));
        EXPECT_LE (std::abs (pitch), 7.0f);
    }
}

TEST (LockHumanize, PanNearZeroStaysWithinTheSpreadInHundredths)
{
    locks::Lane lane {};
    std::vector<int> steps;
    for (int s = 0; s < numSteps; ++s)
    {
        // With a lock of 0 on every step the track's base value plays no part, and the decoded
        // value is the offset itself.
        setStepLock (lane, 2, lockPan, s, encodeLockValue (lockPan, 0.0f));
        steps.push_back (s);
    }
    LockHumanizeOp op;
    op.param = lockPan;
    op.menuSeed = 1234;
    humanizeLocks (op, lane, 2, steps);
    std::set<int> seen;
    for (const int s : steps)
    {
        const float v = decodeLockValue (lockPan, getStepLock (lane, 2, lockPan, s));
        EXPECT_LE (std::abs (v), 0.16f + 1e-6f);
        // Hundredths such as 0.07 are not exact in a float, so the test allows a small error
        // instead of asking for equality.
        EXPECT_NEAR (v * 100.0f, std::round (v * 100.0f), 1e-3f);
        seen.insert (getStepLock (lane, 2, lockPan, s));
    }
    // There are 33 hundredths from -0.16 to 0.16; more than ten different bytes show that the
    // offsets really spread.
    EXPECT_GT (seen.size(), 10u);
}

TEST (LockRandomize, BadStepsAndTracksAreSkippedButStillDraw)
{
    locks::Lane lane {};
    // There are tracks 0 to 11, so 12 and -1 lie just outside on either side and nothing may be
    // written.
    randomizeLocks ({ lockPan, 9 }, lane, 12, { 0, 1 });
    randomizeLocks ({ lockPan, 9 }, lane, -1, { 0, 1 });
    EXPECT_EQ (lane, locks::Lane {});

    // Step 500 and -3 take their draw: step 7 gets the third value, as in the plain run.
    locks::Lane skipped {}, plain {};
    randomizeLocks ({ lockPan, 9 }, skipped, 4, { 500, -3, 7 });
    randomizeLocks ({ lockPan, 9 }, plain, 4, { 0, 1, 7 });
    EXPECT_EQ (getStepLock (skipped, 4, lockPan, 7), getStepLock (plain, 4, lockPan, 7));
    // Only step 7 was written; the bad steps did not end up on some other step or track.
    EXPECT_EQ (diffLockBlocks (locks::Lane {}, skipped).size(), 1u);

    LockHumanizeOp op;
    op.param = 15; // no such parameter: nothing written
    humanizeLocks (op, lane, 4, { 0, 1 });
    EXPECT_EQ (lane, locks::Lane {});
}
} // namespace
