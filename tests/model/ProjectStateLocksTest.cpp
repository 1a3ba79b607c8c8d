/*
 * Checks how the project service stores, shows and edits step locks, which hold one byte per step
 * for a pad, track and parameter. The tests drive the service and then compare several views of
 * the same state: the hex text in the project tree, the decoded block, the undo names and the
 * listener's recorded calls. Recorded calls pile up until take() empties them, so setup calls have
 * to be discarded before an exact comparison.
 */
#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace brindlex::test;
using namespace grovik;

struct LockService : ::testing::Test, ServiceFixture
{
    // An absent node gives an invalid tree, whose properties read as empty, so laneText works
    // before anything is stored.
    juce::ValueTree stepLocks() const { return project().getChildWithName (nodes::stepLocks); }
    juce::String laneText (int pad, int track, int param) const { return stepLocks()[stepLockKey (pad, track, param)].toString(); }
    void select (int pad) { service->getTemporaryStateTree().setProperty (keys::selectedPad, pad, nullptr); }

    // Stores a lane text directly, as a loaded project would hold it.
    void storeLane (int pad, int track, int param, const juce::String& text)
    {
        project().getOrCreateChildWithName (nodes::stepLocks, nullptr).setProperty (stepLockKey (pad, track, param), text, nullptr);
    }
    // The text holds bytes only, with no track or parameter in it, so encoding through track 0,
    // parameter 0 of a scratch block gives a text that fits under any lane's key.
    static juce::String laneWith (int step, int byte)
    {
        locks::Lane block {};
        setStepLock (block, 0, 0, step, (std::uint8_t) byte);
        return encodeLockLaneText (block, 0, 0);
    }
};

TEST_F (LockService, OneLockIsOneHexTextAndClearingItRemovesTheProperty)
{
    service->applyLockEdits (0, { { 2, lockPitch, 4, 160 } }, "Set lock", true);

    // Two hex digits per step make 256 for 128 steps. Step 4 starts at digit 8, and 160 is a0, so
    // digit 8 becomes 'a' and digit 9 stays '0'.
    std::string expected (256, '0');
    expected[8] = 'a';
    EXPECT_EQ (laneText (0, 2, 0).toStdString(), expected);
    EXPECT_EQ (lastUndoName(), "Set lock");
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeStepLocks(0)" }));
    EXPECT_EQ (getStepLock (service->getStepLocks (0), 2, lockPitch, 4), 160);

    // Value 0 means no lock. The lane's last lock is gone, so the property goes too instead of
    // staying as a row of zeros.
    service->applyLockEdits (0, { { 2, lockPitch, 4, 0 } }, "Clear lock", true);
    EXPECT_FALSE (stepLocks().hasProperty (stepLockKey (0, 2, 0)));
    EXPECT_EQ (lastUndoName(), "Clear lock");

    service->getUndoManager().undo();
    EXPECT_EQ (laneText (0, 2, 0).toStdString(), expected);
}

TEST_F (LockService, EditsOfHiddenParametersOnlyClear)
{
    // Kick lanes: Pitch, Decay, Volume, Filter. Pan is hidden.
    const int before = undoNames().size();
    service->applyLockEdits (0, { { 0, lockPan, 3, 99 } }, "Set lock", true);
    EXPECT_EQ (undoNames().size(), before);
    EXPECT_FALSE (stepLocks().isValid() && stepLocks().getNumProperties() > 0);

    // A stored lock of a parameter no lane shows (Drive, from a file) can still be cleared.
    storeLane (0, 0, lockDrive, laneWith (3, 42));
    service->applyLockEdits (0, { { 0, lockDrive, 3, 0 } }, "Clear lock", true);
    EXPECT_FALSE (stepLocks().hasProperty (stepLockKey (0, 0, lockDrive)));
    EXPECT_EQ (lastUndoName(), "Clear lock");

    // Out-of-range edits are ignored; a later edit of the same byte wins.
    service->applyLockEdits (1, { { 12, 0, 0, 5 }, { 0, 15, 0, 5 }, { 0, 0, 128, 5 }, { 0, 0, -1, 5 }, { 0, 0, 7, 5 }, { 0, 0, 7, 9 } },
                             "Set lock", true);
    // Track 12, parameter 15, step 128 and step -1 drop out. Two edits of step 7 remain, 5 and
    // then 9, so a single byte with the value 9 is left.
    const auto block = service->getStepLocks (1);
    EXPECT_EQ (getStepLock (block, 0, 0, 7), 9);
    EXPECT_EQ (diffLockBlocks (locks::Lane {}, block).size(), 1u);
}

TEST_F (LockService, WithoutNewTransactionEditsJoinTheOpenOne)
{
    // With the last argument false the caller owns the transaction: both edits fall under this
    // name, their own names go unused, and one undo takes back both.
    service->getUndoManager().beginNewTransaction ("Generate");
    service->applyLockEdits (0, { { 0, lockPitch, 0, 10 } }, "ignored", false);
    service->applyLockEdits (0, { { 1, lockPitch, 0, 10 } }, "ignored", false);
    EXPECT_EQ (undoNames(), juce::StringArray ("Generate"));
    service->getUndoManager().undo();
    EXPECT_EQ (service->getStepLocks (0), locks::Lane {});
}

TEST_F (LockService, UndeclaredTracksShowParametersThatHoldLocks)
{
    storeLane (4, 0, lockAttack, laneWith (1, 1)); // pad 4 only: lanes are shared by all pads
    // Track 0 starts with Pitch, Decay, Volume and Filter. Attack holds a lock, so it takes the
    // last lane whose parameter has none, which is Filter's.
    EXPECT_EQ (service->getLockSlots()[0], (LockSlots { lockPitch, lockDecay, lockVolume, lockAttack }));
    storeLane (9, 0, lockFilter, laneWith (1, 1));
    // Filter now holds a lock and keeps its lane, so Attack moves to Volume's.
    EXPECT_EQ (service->getLockSlots()[0], (LockSlots { lockPitch, lockDecay, lockAttack, lockFilter }));
    storeLane (9, 0, lockVolume, laneWith (1, 1));
    storeLane (9, 0, lockDecay, laneWith (1, 1));
    storeLane (9, 0, lockPitch, laneWith (1, 1));
    // With all four defaults holding locks there is no lane to give up, and Attack stays hidden
    // although pad 4 still stores its lock.
    EXPECT_EQ (service->getLockSlots()[0], (LockSlots { lockPitch, lockDecay, lockVolume, lockFilter }));

    // A stored choice wins; a broken one gives the defaults.
    auto slots = project().getOrCreateChildWithName (nodes::lockSlots, nullptr);
    slots.setProperty (lockSlotsKey (0), "4,6,5,0", nullptr);
    // Parameter 4 appears twice, which spoils the whole text: track 1 falls back to its defaults
    // rather than keeping the usable entries.
    slots.setProperty (lockSlotsKey (1), "4,4,5,0", nullptr);
    const auto all = service->getLockSlots();
    EXPECT_EQ (all[0], (LockSlots { lockPan, lockAttack, lockVolume, lockPitch }));
    EXPECT_EQ (all[1], defaultLockSlots (1));

    // These flags follow the stored locks and not the shown lanes: Attack is locked on pad 4,
    // while Pan is shown but has no lock.
    const auto flags = service->getParamsWithLocks();
    EXPECT_EQ (flags[0][lockAttack], 1);
    EXPECT_EQ (flags[0][lockPan], 0);
    EXPECT_EQ (flags[1][lockAttack], 0);
}

TEST_F (LockService, ChoosingALaneNamesTheTransactionAndDropsHiddenLocksEverywhere)
{
    for (int pad : { 0, 7, 15 })
        service->applyLockEdits (pad, { { 0, lockFilter, 2, 50 }, { 0, lockPitch, 2, 60 } }, "Set lock", true);
    listener.take();

    // Lane 3 showed Filter. The lanes are shared by all pads, so once Pan replaces it, Filter
    // locks would be out of sight on every pad and are deleted in the same transaction.
    service->setLockLane (0, 3, lockPan);
    EXPECT_EQ (project().getChildWithName (nodes::lockSlots)[lockSlotsKey (0)].toString(), "0,2,5,4");
    EXPECT_EQ (lastUndoName(), "Lock lane: Pan");
    for (int pad : { 0, 7, 15 })
    {
        EXPECT_FALSE (stepLocks().hasProperty (stepLockKey (pad, 0, lockFilter))) << pad;
        EXPECT_TRUE (stepLocks().hasProperty (stepLockKey (pad, 0, lockPitch))) << pad;
    }
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeLockSlots", "onDidChangeStepLocks(0)", "onDidChangeStepLocks(7)",
                                         "onDidChangeStepLocks(15)" }));
    // Three setup edits and one lane choice: the deletions on three pads added no steps of their
    // own.
    EXPECT_EQ (undoNames().size(), 4);

    // Showing a parameter that another lane shows swaps the two and deletes nothing.
    service->setLockLane (0, 0, lockPan);
    // Pan leaves lane 3 for lane 0 and Pitch takes lane 3 in exchange. Pitch remains shown, so its
    // locks survive.
    EXPECT_EQ (service->getLockSlots()[0], (LockSlots { lockPan, lockDecay, lockVolume, lockPitch }));
    EXPECT_TRUE (stepLocks().hasProperty (stepLockKey (7, 0, lockPitch)));
    EXPECT_EQ (lastUndoName(), "Lock lane: Pan");

    // No change, and values out of range, record nothing.
    const int count = undoNames().size();
    service->setLockLane (0, 0, lockPan);
    service->setLockLane (12, 0, lockPan);
    service->setLockLane (0, 4, lockPan);
    service->setLockLane (0, 0, 15);
    EXPECT_EQ (undoNames().size(), count);

    // Undo brings the lanes and the deleted locks back.
    service->getUndoManager().undo();
    service->getUndoManager().undo();
    EXPECT_EQ (service->getLockSlots()[0], defaultLockSlots (0));
    EXPECT_TRUE (stepLocks().hasProperty (stepLockKey (15, 0, lockFilter)));
}

TEST_F (LockService, CopyPasteAndClear)
{
    // copyLocks and pasteLocks take no pad and work on the selected one.
    select (2);
    locks::Lane block {};
    for (int s = 0; s < 16; ++s)
        setStepLock (block, 2, lockPitch, 16 + s, (std::uint8_t) (s + 1));
    service->applyLockEdits (2, diffLockBlocks ({}, block), "Set lock", true);

    EXPECT_FALSE (service->pasteLocks (2, { lockPitch }, 0)); // nothing copied yet

    service->copyLocks (2, { lockPitch, lockDecay }, 16, 32);
    ASSERT_NE (service->getLockClipboard(), nullptr);
    // The end step is exclusive: 16 up to 32 gives 16 values.
    EXPECT_EQ (service->getLockClipboard()->values[0].size(), 16u);
    EXPECT_EQ (service->getLockClipboard()->values[0][3], 4);

    // Into the last steps: only 120..127 are written.
    EXPECT_TRUE (service->pasteLocks (2, { lockPitch }, 120));
    EXPECT_EQ (lastUndoName(), "Paste locks");
    auto after = service->getStepLocks (2);
    EXPECT_EQ (getStepLock (after, 2, lockPitch, 120), 1);
    // Of the 16 copied values eight fit, so step 127 gets the eighth and the rest is dropped.
    EXPECT_EQ (getStepLock (after, 2, lockPitch, 127), 8);

    // In place, onto another track of another pad; copied zeros clear what was there.
    select (5);
    service->applyLockEdits (5, { { 3, lockPitch, 40, 77 } }, "Set lock", true);
    EXPECT_TRUE (service->pasteLocks (3, { lockPitch }, -1));
    after = service->getStepLocks (5);
    EXPECT_EQ (getStepLock (after, 3, lockPitch, 16), 1);
    EXPECT_EQ (getStepLock (after, 3, lockPitch, 31), 16);
    EXPECT_EQ (getStepLock (after, 3, lockPitch, 40), 77);
    // Steps 30 to 33 hold 15, 16, 0 and 0. Pasted at 38, the third value falls on step 40 and its
    // zero removes the 77.
    service->copyLocks (3, { lockPitch }, 30, 34);
    EXPECT_TRUE (service->pasteLocks (3, { lockPitch }, 38));
    after = service->getStepLocks (5);
    EXPECT_EQ (getStepLock (after, 3, lockPitch, 38), 15);
    EXPECT_EQ (getStepLock (after, 3, lockPitch, 40), 0);

    // Parameters not copied, or not shown by the track, are not pasted.
    EXPECT_EQ (service->getPastableLockParams (3, { lockPitch, lockFilter, lockPan }), (std::vector<int> { lockPitch }));
    EXPECT_FALSE (service->pasteLocks (3, { lockPan }, 0));

    // A copy whose end lies before its start copies nothing.
    service->copyLocks (3, { lockPitch }, 50, 10);
    EXPECT_TRUE (service->getLockClipboard()->values[0].empty());
    const int count = undoNames().size();
    // The clipboard exists but is empty, so this paste still returns true while changing nothing
    // and adding no undo step.
    EXPECT_TRUE (service->pasteLocks (3, { lockPitch }, 0));
    EXPECT_EQ (undoNames().size(), count);

    EXPECT_FALSE (service->clearLocks (3, { lockPitch }, 20, 20));
    EXPECT_FALSE (service->clearLocks (3, { lockPan }, 0, 128));
    // A range beyond the beat is cut to its steps rather than refused, so the whole lane is
    // emptied and its property removed.
    EXPECT_TRUE (service->clearLocks (3, { lockPitch }, -10, 1000));
    EXPECT_EQ (lastUndoName(), "Clear locks");
    EXPECT_FALSE (stepLocks().hasProperty (stepLockKey (5, 3, lockPitch)));
}

TEST_F (LockService, HeldAndRenderedLocksCannotBeEdited)
{
    EXPECT_TRUE (service->canEditLock (0, lockPitch));
    EXPECT_FALSE (service->canEditLock (0, lockPan));
    EXPECT_FALSE (service->canEditLock (0, 15));

    // The index is followed by the size of the set: 15 lock parameters here, 12 tracks below. Each
    // hold is released again so that the next check sees one cause at a time.
    service->setHeld (keys::heldLockParams, lockPitch, 15, true);
    EXPECT_FALSE (service->canEditLock (0, lockPitch));
    EXPECT_TRUE (service->canEditLock (0, lockDecay));
    service->setHeld (keys::heldLockParams, lockPitch, 15, false);

    service->setHeld (keys::heldTracks, 0, 12, true);
    EXPECT_FALSE (service->canEditLock (0, lockDecay));
    EXPECT_TRUE (service->canEditLock (1, lockPitch));
    service->setHeld (keys::heldTracks, 0, 12, false);

    const auto rendered = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex-locks-rendered.wav");
    ASSERT_TRUE (rendered.replaceWithText ("x"));
    service->setRenderedBeatFile (0, rendered.getFullPathName());
    EXPECT_FALSE (service->canEditLock (0, lockPitch));
    service->applyLockEdits (0, { { 0, lockPitch, 0, 5 } }, "Set lock", true);
    EXPECT_EQ (service->getStepLocks (0), locks::Lane {});
    rendered.deleteFile();
}

TEST_F (LockService, LaneOperationsCountsAndTheLoop)
{
    // An operation may write anywhere; only shown lanes keep what it wrote.
    TrackStepSelection steps;
    steps[0].add (3);
    steps[0].add (20);
    // The operation writes Pitch and Pan at steps 3 and 20. Pan has no lane on track 0, so its two
    // writes are discarded and its count stays 0.
    service->applyLockLaneOperation ("Ramp", steps, [] (locks::Lane& lane, int track, const std::vector<int>& s) {
        for (int step : s)
        {
            setStepLock (lane, track, lockPitch, step, 200);
            setStepLock (lane, track, lockPan, step, 200);
        }
    });
    EXPECT_EQ (lastUndoName(), "Ramp");
    EXPECT_EQ (service->countLocks (0, lockPitch), 2);
    EXPECT_EQ (service->countLocks (0, lockPan), 0);
    EXPECT_EQ (service->countLocks (12, 0), 0);
    EXPECT_EQ (service->countLocks (0, -1), 0);

    const int count = undoNames().size();
    service->applyLockLaneOperation ("Nothing", steps, [] (locks::Lane&, int, const std::vector<int>&) {});
    EXPECT_EQ (undoNames().size(), count);

    service->applyLockEdits (3, { { 0, lockPitch, 5, 1 } }, "Set lock", true);
    // The count runs over all pads: two locks on pad 0 and one on pad 3.
    EXPECT_EQ (service->countLocks (0, lockPitch), 3);

    service->setBeatStartBar (0, 1);
    service->setBeatEndBar (0, 1);
    // Start and end bar are both 1, so the loop covers steps 16 to 31 and the returned block is
    // shifted to begin at 0.
    const auto loop = service->getLoopStepLocks (0);
    EXPECT_EQ (getStepLock (loop, 0, lockPitch, 4), 200);  // step 20 moved to 4
    EXPECT_EQ (getStepLock (loop, 0, lockPitch, 3), 0);    // step 3 lies before the loop
    EXPECT_EQ (getStepLock (loop, 0, lockPitch, 20), 0);
}

TEST_F (LockService, StoredTextsDegradeToZero)
{
    // Text is read pair by pair. Upper-case A0 is not accepted and gives 0 for step 0, yet the
    // following a0 is still read as 160 for step 1.
    storeLane (1, 4, lockVolume, "A0a0");
    storeLane (1, 4, lockDecay, "zz");
    const auto block = service->getStepLocks (1);
    EXPECT_EQ (getStepLock (block, 4, lockVolume, 0), 0);
    EXPECT_EQ (getStepLock (block, 4, lockVolume, 1), 0xa0);
    EXPECT_EQ (getStepLock (block, 4, lockDecay, 0), 0);

    // Names the service never writes are not locks.
    storeLane (1, 4, lockVolume, "");
    project().getChildWithName (nodes::stepLocks).setProperty ("Lock01_4_5", "ff", nullptr);
    project().getChildWithName (nodes::stepLocks).setProperty ("Lock1_4_99", "ff", nullptr);
    // A well-formed key sets the flag whatever its text decodes to, so the lane storing zz counts
    // too. The leading zero in 01 and the parameter 99 keep the other two keys out.
    const auto flags = service->getParamsWithLocks();
    EXPECT_EQ (flags[4][lockVolume], 1); // the empty text still names the lane
    EXPECT_EQ (flags[4][lockDecay], 1);
    int total = 0;
    for (const auto& track : flags)
        for (auto f : track)
            total += f;
    EXPECT_EQ (total, 2);
}
} // namespace
