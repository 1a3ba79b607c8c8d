/*
 * Rolls locks and effect steps from seeds on a pad filled with notes, and checks where the results
 * may land. The roll tests snapshot the pad, roll with many seeds, compare, and undo so that the
 * next seed starts from the same state. Counters of rolls that changed something keep those loops
 * from passing on empty results. Other tests cover joining undo transactions, mutated locks that
 * are returned without being stored, and the randomize and humanize lane operations.
 */
#include "ProjectStateTestDoubles.h"

#include "generation/LockRandomize.h"
#include "model/LockStorage.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
using namespace brindlex::test;
using namespace grovik;

// Base values handed to the lock generators, one set per track: decay is 1 and the other values
// stay as initialised.
TrackLockBases stateLockBases()
{
    TrackLockBases base {};
    for (auto& b : base)
        b.values[lockDecay] = 1.0f;
    return base;
}

struct GenerationService : ::testing::Test, ServiceFixture
{
    // Notes fall on even steps only, which lets a test tell a lock on a note from a stray one by
    // its parity.
    GenerationService()
    {
        // Every track plays every other step of all eight bars.
        BeatNotes notes;
        for (int t = 0; t < numTracks; ++t)
            for (int s = 0; s < numSteps; s += 2)
                notes[(size_t) t].push_back ({ s, 0, 100, false, 2 });
        service->getUndoManager().beginNewTransaction ("Generate");
        service->storeBeatEvents (0, 32, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }, {}, notes, {});
        // Tests start with an empty history, so undoNames() lists only what they do themselves.
        service->getUndoManager().clearUndoHistory();
    }

    // High density and tension: something is written for every seed.
    void rollLocks (std::uint32_t seed)
    {
        // Targets and their note steps are looked up again on each call, so holds, selection and
        // loop bars must be set before rolling.
        service->_generateLocks (0, seed, stateLockBases(),
                                 service->getLoopNoteSteps (0, service->getGenerationTargetTracks()), 1, 1);
    }
    void rollFx (std::uint32_t seed) { service->_generateFx (0, seed, 1, 1); }
};

TEST_F (GenerationService, RollMotionWritesTargetTracksOnTheirNotesInsideTheLoop)
{
    // Bars 2 to 5 are steps 32 to 95, the bounds checked in the loop below.
    service->setBeatStartBar (0, 2);
    service->setBeatEndBar (0, 5);
    service->setHeld (keys::heldTracks, 4, 12, true); // the hat
    service->setHeld (keys::heldLockParams, lockDecay, 15, true);
    // Track 4 is selected but also held, which leaves 2 and 9 as the only targets.
    service->setTrackSelected (9, true); // with a selection, only selected tracks are targets
    service->setTrackSelected (4, true);
    service->setTrackSelected (2, true);
    // Locks that must survive: a held track, a held parameter, a track that is not a target,
    // and a step outside the loop.
    service->applyLockEdits (0, { { 4, lockPan, 40, 9 }, { 2, lockDecay, 40, 9 }, { 1, lockPan, 40, 9 }, { 2, lockPitch, 10, 9 } },
                             "Set lock", true);
    // Taken after the protected locks are set, so losing one of them would show up as a
    // difference.
    const auto before = service->getStepLocks (0);

    int rolled = 0;
    for (std::uint32_t seed = 0; seed < 30; ++seed)
    {
        rollLocks (seed);
        const auto after = service->getStepLocks (0);
        for (const auto& e : diffLockBlocks (before, after))
        {
            EXPECT_TRUE (e.track == 2 || e.track == 9) << "track " << e.track;
            EXPECT_NE (e.param, lockDecay);
            EXPECT_GE (e.step, 32);
            EXPECT_LT (e.step, 96);
            // Zero means no lock at that step, so only other values have to sit on a note.
            if (e.value != 0)
            {
                EXPECT_EQ (e.step % 2, 0);
            }
        }
        // A roll that writes nothing may leave no step of its own, and undoing then would take
        // back the "Set lock" edits.
        if (after != before)
        {
            ++rolled;
            EXPECT_EQ (lastUndoName(), "Roll motion");
            service->getUndoManager().undo();
        }
        EXPECT_EQ (service->getStepLocks (0), before);
    }
    // The checks on differences do nothing for a roll that changed nothing, so most seeds have to
    // write something.
    EXPECT_GT (rolled, 20);

    // The same seed rolls the same locks.
    rollLocks (77);
    const auto first = service->getStepLocks (0);
    // Both rolls must start from the same locks for their results to be comparable.
    service->getUndoManager().undo();
    rollLocks (77);
    EXPECT_EQ (service->getStepLocks (0), first);
}

TEST_F (GenerationService, RollFxKeepsHeldRowsAndTheStepsOutsideTheLoop)
{
    // The loop now starts at step 4 * 16 = 64, so everything below 64 must survive.
    service->setBeatStartBar (0, 4);
    service->setHeld (keys::heldFxRows, 1, 4, true);
    // Steps 70 and 71 lie inside the loop, so only the hold on row 1 protects them.
    service->setFxLaneSteps (0, 1, { { 70, 2 }, { 71, 2 } }, "Set FX");
    service->setFxLaneSteps (0, 0, { { 3, 4 } }, "Set FX");
    // Inside the loop on a row that is not held: the roll may change this step, and no check pins
    // it.
    service->setFxLaneSteps (0, 2, { { 66, 1 } }, "Set FX");
    const auto before = service->getFxLanes (0);

    int rolled = 0;
    for (std::uint32_t seed = 0; seed < 30; ++seed)
    {
        rollFx (seed);
        const auto after = service->getFxLanes (0);
        for (int s = 0; s < numSteps; ++s)
        {
            EXPECT_EQ (after.get (1, s), before.get (1, s)) << "held row, step " << s;
            for (int r = 0; r < numFxRows && s < 64; ++r)
                EXPECT_EQ (after.get (r, s), before.get (r, s)) << "outside the loop, step " << s;
        }
        if (after != before)
        {
            ++rolled;
            EXPECT_EQ (lastUndoName(), "Roll FX");
            service->getUndoManager().undo();
        }
    }
    EXPECT_GT (rolled, 25);
}

TEST_F (GenerationService, BothRollsAreOneStepNamedGenerateOrJoinTheOpenOne)
{
    // Called alone it opens "Generate"; inside Generate it joins the transaction already open.
    for (const bool newTransaction : { true, false })
    {
        SCOPED_TRACE (newTransaction ? "alone" : "inside Generate");
        // Leaves only this pass's transaction in the list, so the names can be compared as a
        // whole.
        service->getUndoManager().clearUndoHistory();
        if (! newTransaction)
            service->getUndoManager().beginNewTransaction ("Generate");
        service->generateLocksAndFx (0, 6, 12345, stateLockBases(), newTransaction, 1, 1, 1, 1);
        EXPECT_EQ (undoNames(), juce::StringArray ("Generate"));
        EXPECT_NE (service->getStepLocks (0), locks::Lane {});
        EXPECT_NE (service->getFxLanes (0), FxLanes {});
        // A single undo must empty both the locks and the lanes, which also gives the next pass a
        // blank pad.
        service->getUndoManager().undo();
        EXPECT_EQ (service->getStepLocks (0), locks::Lane {});
        EXPECT_EQ (service->getFxLanes (0), FxLanes {});
    }

    service->generateLocksAndFx (0, 1, 12345, stateLockBases(), true, 1, 1, 1, 1); // the note layer alone rolls nothing
    EXPECT_EQ (service->getStepLocks (0), locks::Lane {});
    EXPECT_EQ (service->getFxLanes (0), FxLanes {});
}

TEST_F (GenerationService, RenderedPadsAreNotRolled)
{
    const juce::TemporaryFile wav (".wav");
    wav.getFile().replaceWithText ("RIFF");
    service->setRenderedBeatFile (0, wav.getFile().getFullPathName());
    // Without a recognised rendered file the checks below would not be testing the refusal.
    ASSERT_TRUE (service->hasRenderedBeatFile (0));
    service->generateLocksAndFx (0, 6, 1, stateLockBases(), true, 1, 1, 1, 1);
    EXPECT_EQ (service->getStepLocks (0), locks::Lane {});
    EXPECT_EQ (service->getFxLanes (0), FxLanes {});
    EXPECT_TRUE (undoNames().isEmpty());
}

TEST_F (GenerationService, MutatedLocksAreForPlaybackOnly)
{
    service->setBeatStartBar (0, 6);
    rollLocks (5);
    const auto stored = service->getStepLocks (0);
    // With no stored locks there would be nothing to mutate and the comparisons below would say
    // little.
    ASSERT_NE (stored, locks::Lane {});
    const auto undoCount = undoNames().size();

    // The loop is bars 6 and 7, steps 96 to 127, and the result starts at step 0. That is why the
    // stored range is copied from 96 before comparing.
    const auto mutated = service->buildMutatedLocks (0, 99, 3, stateLockBases());
    EXPECT_EQ (mutated, service->buildMutatedLocks (0, 99, 3, stateLockBases()));
    EXPECT_NE (mutated, copyLockRange (stored, 96, 32));
    EXPECT_EQ (copyLockRange (mutated, 32, 96), locks::Lane {}) << "only the loop's 32 steps, moved to step 0";
    EXPECT_EQ (service->getStepLocks (0), stored);
    EXPECT_EQ (undoNames().size(), undoCount);
    // Pad 16 is out of range and gives an empty block.
    EXPECT_EQ (service->buildMutatedLocks (16, 1, 1, stateLockBases()), locks::Lane {});
}

TEST_F (GenerationService, MutatedLocksFollowTheCyclesNotes)
{
    // One clap lock in the loop (bars 6 and 7); the cycle's beat plays the clap on step 104 only,
    // so a moved lock can only go there (step 8 of the loop).
    service->setBeatStartBar (0, 6);
    // The value 150 serves as a marker: the lock sits at step 98, which is step 2 of the loop, and
    // is recognised by it after a move.
    service->applyLockEdits (0, { { 3, lockVolume, 98, 150 } }, "Set lock", true);
    BeatNotes cycle;
    cycle[3] = { { 104, 0, 100, false, 2 } };
    std::set<int> movedTo;
    // A seed need not move the lock, so many are tried. The final comparison fails both when no
    // seed moves it and when one puts it on another step.
    for (std::uint32_t seed = 0; seed < 100; ++seed)
    {
        const auto mutated = service->buildMutatedLocks (0, seed, 0, stateLockBases(), &cycle);
        // A lock that stayed in place gives no difference, and the test on 150 skips steps that
        // were emptied or got another value.
        for (const auto& e : diffLockBlocks (copyLockRange (service->getStepLocks (0), 96, 32), mutated))
            if (e.value == 150)
                movedTo.insert (e.step);
    }
    EXPECT_EQ (movedTo, (std::set<int> { 8 }));
}

TEST_F (GenerationService, RandomizeAndHumanizeRunAsOneLockLaneOperationEach)
{
    TrackStepSelection steps;
    steps[3] = { 0, 2, 4, 6 };
    steps[9] = { 8 };
    steps[7] = { 8 }; // the mid tom shows no Volume lane: nothing is created there
    service->applyLockLaneOperation ("Randomize", steps, LockRandomizeOp { lockVolume, 4242 });
    EXPECT_EQ (lastUndoName(), "Randomize");
    const auto locked = service->getStepLocks (0);
    for (const int s : { 0, 2, 4, 6 })
        EXPECT_NE (getStepLock (locked, 3, lockVolume, s), 0);
    EXPECT_NE (getStepLock (locked, 9, lockVolume, 8), 0);
    // Four steps on track 3 and one on track 9 make five; a sixth would mean that track 7 got a
    // lock.
    EXPECT_EQ (diffLockBlocks (locks::Lane {}, locked).size(), 5u);

    // Humanize moves every lock by at most 8 % of the Volume range (2.4 dB, plus half a step of
    // snapping); a step without a lock starts from the track's own value.
    LockHumanizeOp humanize;
    humanize.param = lockVolume;
    humanize.menuSeed = 77;
    // Step 10 of track 3 has no lock yet, so its new value has to be measured from this -6 dB.
    humanize.baseValues[3] = -6.0f;
    TrackStepSelection again;
    again[3] = { 0, 2, 4, 6, 10 };
    service->applyLockLaneOperation ("Humanize", again, humanize);
    EXPECT_EQ (lastUndoName(), "Humanize");
    const auto humanized = service->getStepLocks (0);
    EXPECT_NE (humanized, locked);
    // Stored lock values are codes, so they are decoded to dB before distances are measured.
    const auto volumeAt = [] (const locks::Lane& lane, int step) { return decodeLockValue (lockVolume, getStepLock (lane, 3, lockVolume, step)); };
    for (const int s : { 0, 2, 4, 6 })
        EXPECT_LE (std::abs (volumeAt (humanized, s) - volumeAt (locked, s)), 2.4f + 0.25f) << s;
    ASSERT_NE (getStepLock (humanized, 3, lockVolume, 10), 0);
    // Adding 6 gives the distance from the -6 dB base, so the new lock must decode to between
    // -8.65 and -3.35 dB.
    EXPECT_LE (std::abs (volumeAt (humanized, 10) + 6.0f), 2.4f + 0.25f);
    EXPECT_EQ (getStepLock (humanized, 9, lockVolume, 8), getStepLock (locked, 9, lockVolume, 8)) << "an unlisted step stays";
    // One undo has to revert the moved locks and remove the one created at step 10.
    service->getUndoManager().undo();
    EXPECT_EQ (service->getStepLocks (0), locked);
}
} // namespace
