/*
 * Checks that mutateLocks returns an edited lane that keeps to its limits: the step window, the
 * held parameters and tracks, the level and the notes. The sweep fills a dense lane in Pad,
 * mutates it and judges the result through diffLockBlocks, which lists the positions whose byte
 * differs. Later tests place one or two locks by hand and run 200 seeds, so that the whole set of
 * possible outcomes can be compared. A byte of 0 means no lock throughout.
 */
#include "generation/RandomDraws.h"
#include "model/GeneratorEntryPoints.h"
#include "model/LockStorage.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace grovik;

// Every track gets the same base values, so a test can pick any track. The rescaling test takes
// its arithmetic from the Volume of -6.
TrackLockBases bases()
{
    TrackLockBases base {};
    for (auto& b : base)
    {
        b.values[lockDecay] = 1.0f;
        b.values[lockVolume] = -6.0f;
        b.values[lockSend1] = 0.2f;
    }
    return base;
}

LockLaneMask allShown()
{
    LockLaneMask mask {};
    for (auto& row : mask)
        row.fill (1);
    return mask;
}

// Notes every other step on every track, and a few locks on each track: runs of one, two,
// three and more locks per bar, on several parameters.
struct Pad
{
    // Each list must stay in ascending order because the sweep searches it with
    // std::binary_search; filling from step 0 upwards gives that.
    TrackNoteSteps notes;
    locks::Lane lane {};

    explicit Pad (std::uint32_t seed)
    {
        std::mt19937 rng (seed);
        for (int t = 0; t < numTracks; ++t)
            for (int s = 0; s < numSteps; s += 2)
                notes[(size_t) t].push_back (s);
        for (int t = 0; t < numTracks; ++t)
            for (const int p : { lockPitch, lockFilter, lockPan, lockVolume, lockSend1 })
                for (int bar = 0; bar < 8; ++bar)
                {
                    // A count of 0 leaves this bar without locks on the parameter. Steps may
                    // repeat and a repeat overwrites, so a count of 4 can leave fewer than four
                    // locks. In bar 3 a draw of 5 gives step 3 * 16 + 2 * 5 = 58: always an even
                    // step, so each lock starts out on a note.
                    const int count = draw::uniformInt (rng, 0, 4);
                    for (int i = 0; i < count; ++i)
                        setStepLock (lane, t, p, bar * 16 + 2 * draw::uniformInt (rng, 0, 7),
                                     (std::uint8_t) draw::uniformInt (rng, 2, 254));
                }
    }
};

TEST (LockMutation, PropertySweep)
{
    int changed = 0, runs = 0;
    std::set<int> kindsSeen;
    for (std::uint32_t seed = 1; seed <= 10; ++seed)
    {
        const Pad pad (seed);
        // Goes one below and one above the levels 0 to 3 that the next test uses, so the limits
        // are checked for those values too.
        for (int level = -1; level <= 4; ++level)
            for (const auto& [start, length] : { std::pair { 0, 128 }, std::pair { 32, 32 }, std::pair { 112, 16 } })
                for (const int heldCase : { 0, 1, 2 })
                {
                    HeldLockParams heldParams {};
                    HeldTracks heldTracks {};
                    if (heldCase == 1)
                        heldParams[lockPan] = heldParams[lockPitch] = true;
                    if (heldCase == 2)
                        heldTracks[2] = heldTracks[4] = heldTracks[9] = true;
                    const auto out = mutateLocks (pad.lane, start, length, bases(), pad.notes, seed, level, heldParams,
                                                  heldTracks, allShown());
                    // The same arguments must give the same lane: the seed is the only source of
                    // chance, and no state may carry over between calls.
                    ASSERT_EQ (out, mutateLocks (pad.lane, start, length, bases(), pad.notes, seed, level, heldParams,
                                                 heldTracks, allShown()));
                    ++runs;
                    changed += out != pad.lane ? 1 : 0;
                    for (const auto& e : diffLockBlocks (pad.lane, out))
                    {
                        // The window is half open: start 112 with length 16 allows steps 112 to
                        // 127.
                        ASSERT_GE (e.step, start);
                        ASSERT_LT (e.step, start + length);
                        ASSERT_FALSE (heldParams[(size_t) e.param]);
                        ASSERT_FALSE (heldTracks[(size_t) e.track]);
                        if (e.track == 0)
                        {
                            ASSERT_GE (level, 3) << "the kick changes only at level XL";
                        }
                        // Only a lock on a step that had none must sit on a note; a lock whose
                        // byte merely changed stays where it was.
                        if (e.value != 0 && getStepLock (pad.lane, e.track, e.param, e.step) == 0)
                        {
                            const auto& n = pad.notes[(size_t) e.track];
                            ASSERT_TRUE (std::binary_search (n.begin(), n.end(), e.step)) << "a new lock sits on a note";
                        }
                        // Sorts each edit by its old and new byte: 0 for a removed lock, 1 for an
                        // added one, 2 for a changed one.
                        kindsSeen.insert (e.value == 0 ? 0 : (getStepLock (pad.lane, e.track, e.param, e.step) == 0 ? 1 : 2));
                    }
                }
    }
    // 10 seeds, 6 levels, 3 windows and 3 held cases make 540 runs, so more than 486 must differ
    // from the input. Without this, a mutation that did nothing would pass every check in the
    // loop.
    EXPECT_GT (changed, runs * 9 / 10);
    EXPECT_EQ (kindsSeen, (std::set<int> { 0, 1, 2 })); // removed, added and changed locks all occur
}

TEST (LockMutation, NothingToEditLeavesTheLocksAlone)
{
    const Pad pad (3);
    HeldTracks everyTrack;
    everyTrack.fill (true);
    HeldLockParams allParams;
    allParams.fill (true);
    for (int level = 0; level < 4; ++level)
    {
        EXPECT_EQ (mutateLocks (pad.lane, 0, 128, bases(), pad.notes, 9, level, {}, everyTrack, allShown()), pad.lane);
        EXPECT_EQ (mutateLocks (pad.lane, 0, 128, bases(), pad.notes, 9, level, allParams, {}, allShown()), pad.lane);
        // Eight steps are only half of a 16-step bar, and the next window starts before step 0;
        // both must return the lane as it was.
        EXPECT_EQ (mutateLocks (pad.lane, 0, 8, bases(), pad.notes, 9, level, {}, {}, allShown()), pad.lane);
        EXPECT_EQ (mutateLocks (pad.lane, -16, 64, bases(), pad.notes, 9, level, {}, {}, allShown()), pad.lane);
    }
    // No locks and no shown lane to ramp on: nothing can change.
    EXPECT_EQ (mutateLocks (locks::Lane {}, 0, 128, bases(), pad.notes, 9, 3, {}, {}, LockLaneMask {}), locks::Lane {});
}

TEST (LockMutation, AMovedLockKeepsItsByteInItsBar)
{
    // One snare lock in bar 2; only moves and removals can happen to a lone lock when nothing is
    // shown (no ramps) and rescaling a Pan lock changes its byte.
    TrackNoteSteps notes;
    notes[2] = { 16, 20, 24, 28 };
    locks::Lane lane {};
    setStepLock (lane, 2, lockPan, 20, 201);
    std::set<int> movedTo;
    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        const auto out = mutateLocks (lane, 0, 32, bases(), notes, seed, 0, {}, {}, LockLaneMask {});
        const auto edits = diffLockBlocks (lane, out);
        // A move shows up as two edits, the lock cleared on step 20 and set on another step; a
        // lone removal gives just one.
        if (edits.size() == 2)
        {
            // The cleared step has value 0, so the other edit is the lock's new place, whichever
            // comes first in the list.
            const auto& added = edits[0].value != 0 ? edits[0] : edits[1];
            EXPECT_EQ (added.value, 201);
            EXPECT_EQ (getStepLock (out, 2, lockPan, 20), 0);
            movedTo.insert (added.step);
        }
    }
    // The bar's other three notes must all be reached over the 200 seeds. Step 20 is missing
    // because the lock came from there.
    EXPECT_EQ (movedTo, (std::set<int> { 16, 24, 28 }));
}

TEST (LockMutation, RescaledVolumeMovesTowardsOrAwayFromTheBase)
{
    // A Volume lock 3 dB above the base (-6): softened to 1.8 dB above, exaggerated to 4.2 dB,
    // each snapped to the half-dB grid; a lock at the floor never moves.
    TrackNoteSteps notes;
    notes[5] = { 0, 4, 8 };
    locks::Lane lane {};
    setStepLock (lane, 5, lockVolume, 4, encodeLockValue (lockVolume, -3.0f));
    setStepLock (lane, 5, lockVolume, 8, encodeLockValue (lockVolume, -24.0f));
    std::set<float> seen;
    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        const auto out = mutateLocks (lane, 0, 16, bases(), notes, seed, 0, {}, {}, LockLaneMask {});
        const auto b = getStepLock (out, 5, lockVolume, 4);
        // Skips seeds where the lock on step 4 was removed, moved away or left alone, so that only
        // rescaled values are collected.
        if (b != 0 && b != getStepLock (lane, 5, lockVolume, 4)) // rescaled
        {
            EXPECT_EQ (getStepLock (out, 5, lockVolume, 8), encodeLockValue (lockVolume, -24.0f));
            seen.insert (decodeLockValue (lockVolume, b));
        }
    }
    // The distance of 3 dB is scaled by 0.6 or 1.4: -4.2 snaps to -4.0 and -1.8 to -2.0. Half-dB
    // values are exact in a float, so the sets can be compared directly.
    EXPECT_EQ (seen, (std::set<float> { -4.0f, -2.0f })) << "-6 + 1.8 and -6 + 4.2 on the half-dB grid";
}
} // namespace
