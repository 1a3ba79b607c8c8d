/*
 * Checks how beat notes become the tick-based lists that playback reads. The first tests build one
 * track's list through the fixture and compare start, active and release ticks; the later ones
 * build a whole pad snapshot and inspect the defaults of a new set. The expected numbers rest on
 * 24000 ticks a step, 1000 ticks per unit of nudge and 16 steps a bar.
 */
#include "engine/PlaybackSnapshot.h"

#include "model/StepLocks.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

BeatEventV3 snapshotNote (int step, int nudge = 0, int velocity = 100, int ratchet = 0)
{
    BeatEventV3 e;
    e.step = step;
    e.nudge = nudge;
    e.velocity = velocity;
    e.hasRatchet = ratchet > 0;
    if (ratchet > 0)
        e.ratchetCount = ratchet;
    return e;
}

struct SnapshotFixture : ::testing::Test
{
    locks::Lane noLocks {};

    PlaybackNoteList build (const TrackNotes& notes, int startBar, int endBar, double swing = 0.0, bool switchOn = false)
    {
        return buildTrackPlaybackNotes (notes, 0, startBar, endBar, swing, switchOn, noLocks);
    }
};

TEST_F (SnapshotFixture, LoopBarsSelectAndRebaseNotes)
{
    // Bars 2 to 3 cover steps 32 to 63, so 31 and 64 fall out. Step 33 with nudge 5 lands at 1 x
    // 24000 + 5 x 1000 = 29000 from the loop start.
    const auto list = build ({ snapshotNote (31), snapshotNote (32), snapshotNote (33, 5), snapshotNote (64) }, 2, 3);
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].startTick, 0);
    EXPECT_EQ (list[1].startTick, 29000);
    EXPECT_EQ (loopLengthBeats (2, 3), 8);
}

TEST_F (SnapshotFixture, NoteOffAndActiveWindows)
{
    // With no later hit, the release comes 250 ticks before the end of the one-bar loop: 16 x
    // 24000 - 250 = 383750.
    const auto lone = build ({ snapshotNote (0) }, 0, 0);
    ASSERT_EQ (lone.size(), 1u);
    EXPECT_EQ (lone[0].noteOffTick, 383750);
    EXPECT_EQ (lone[0].activeUntilTick, 24000);

    // Three hits split the step into 24000 / 3 = 8000 ticks. The first two release 250 ticks
    // before the next hit, the last before the loop end, and the repeats drop to velocity 85.
    const auto ratchet = build ({ snapshotNote (0, 0, 100, 3) }, 0, 0);
    ASSERT_EQ (ratchet.size(), 3u);
    const std::int64_t starts[] = { 0, 8000, 16000 };
    const std::int64_t active[] = { 24000, 16000, 24000 };
    const std::int64_t offs[] = { 7750, 15750, 383750 };
    const int velocities[] = { 100, 85, 85 };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (ratchet[i].startTick, starts[i]) << i;
        EXPECT_EQ (ratchet[i].activeUntilTick, active[i]) << i;
        EXPECT_EQ (ratchet[i].noteOffTick, offs[i]) << i;
        EXPECT_EQ (ratchet[i].velocity, velocities[i]) << i;
    }

    // Two hits closer than the release lead still end after they start.
    const auto close = build ({ snapshotNote (0), snapshotNote (0, 0) }, 0, 0);
    ASSERT_EQ (close.size(), 2u);
    // Both hits start at tick 0, so the release lead would put the end at -250; it is raised to
    // one tick after the start.
    EXPECT_EQ (close[0].noteOffTick, 1);
}

TEST_F (SnapshotFixture, SwingFollowsTheTrackSwitch)
{
    // Swing moves this step by 0.4 x 12000, giving 28800, and the nudge of 3 adds nothing to it.
    // With the switch off the nudge counts instead: 24000 + 3000 = 27000.
    EXPECT_EQ (build ({ snapshotNote (1, 3) }, 0, 0, 0.4, true)[0].startTick, 28800);
    EXPECT_EQ (build ({ snapshotNote (1, 3) }, 0, 0, 0.4, false)[0].startTick, 27000);
    // Amounts above 1 are clamped.
    EXPECT_EQ (build ({ snapshotNote (1) }, 0, 0, 3.0, true)[0].startTick, 36000);
}

TEST_F (SnapshotFixture, HitsCarryTheLockBytesOfTheirStep)
{
    locks::Lane lane {};
    setStepLock (lane, 4, lockPitch, 2, 77);
    setStepLock (lane, 4, lockSend3, 2, 9);
    setStepLock (lane, 4, lockPitch, 3, 55);
    // The lock block is already moved to the loop start: loop step 2 is project step 18.
    const auto list = buildTrackPlaybackNotes ({ snapshotNote (18) }, 4, 1, 1, 0.0, false, lane);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].locks[lockPitch], 77);
    EXPECT_EQ (list[0].locks[lockSend3], 9);
    EXPECT_EQ (list[0].locks[lockFilter], 0);
}

TEST_F (SnapshotFixture, PadSnapshotHasTwelveListsLengthAndFxWindow)
{
    BeatNotes notes {};
    notes[2] = { snapshotNote (16), snapshotNote (40) };
    FxLanes lanes;
    // Bar 1 starts at step 16, so this cell becomes step 0 of the window, and the one at 15 lies
    // outside it.
    lanes.set (1, 16, 3);
    lanes.set (1, 15, 2);
    const auto rack = makeDefaultFxRack();

    PadPlaybackInputs in;
    in.notes = &notes;
    in.startBar = 1;
    in.endBar = 2;
    in.loopLocks = &noLocks;
    in.fxLanes = &lanes;
    in.fxRack = &rack;
    const auto snap = buildPadSnapshot (in);

    EXPECT_EQ (snap->lengthBeats, 8);
    ASSERT_EQ (snap->tracks->size(), 12u);
    for (int t = 0; t < 12; ++t)
    {
        const auto& track = (*snap->tracks)[(size_t) t];
        ASSERT_NE (track.events, nullptr) << t;
        EXPECT_EQ (track.lengthBeats, 8);
        EXPECT_EQ (track.events->size(), t == 2 ? 2u : 0u) << t;
    }
    EXPECT_EQ ((*(*snap->tracks)[2].events)[1].startTick, 24 * 24000);
    EXPECT_EQ (snap->fxWindow.length, 32);
    EXPECT_EQ (snap->fxWindow.lanes.get (1, 0), 3);
    EXPECT_EQ (snap->fxWindow.rack, rack);

    // Empty beat: twelve empty lists and the window.
    BeatNotes empty {};
    in.notes = &empty;
    const auto emptySnap = buildPadSnapshot (in);
    for (const auto& track : *emptySnap->tracks)
        EXPECT_TRUE (track.events != nullptr && track.events->empty());
    EXPECT_EQ (emptySnap->fxWindow.length, 32);
}

TEST (PlaybackSnapshot, DefaultsAndSetLength)
{
    PlaybackSnapshotSet set;
    ASSERT_EQ (set.snapshots->size(), 128u);
    EXPECT_EQ (set.nextMutation, nullptr);
    EXPECT_EQ (set.activeMutation, nullptr);

    auto& snap = (*set.snapshots)[0];
    EXPECT_EQ (snap.lengthBeats, 32);
    EXPECT_EQ (snap.fxWindow.length, 0);
    EXPECT_FALSE (snap.hasOwnFxLanes);
    ASSERT_EQ (snap.tracks->size(), 12u);
    EXPECT_EQ ((*snap.tracks)[0].ticksPerStep, 24000);
    EXPECT_EQ ((*snap.tracks)[0].events, nullptr);

    // Has to keep the twelve tracks in step with the snapshot's own length.
    snap.setLength (12);
    EXPECT_EQ (snap.lengthBeats, 12);
    for (const auto& t : *snap.tracks)
        EXPECT_EQ (t.lengthBeats, 12);
}
} // namespace
