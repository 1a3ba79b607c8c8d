/*
 * Checks how a pad's notes, loop bars and FX lanes become the commands and snapshots the engine
 * plays. The fixture holds a one-bar loop that starts at bar 1, and the posting functions turn it
 * into commands on a real queue, which the tests drain and inspect. Objects carried by drained
 * commands must be released with freeCommandObjects. The last test builds the same kind of
 * snapshot from project data, without the queue.
 */
#include "engine/PlaybackCommands.h"
#include "engine/SnapshotPosting.h"

#include "PlaybackTestDoubles.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::notesOnSteps;

struct PostingFixture : ::testing::Test
{
    EngineCommandQueue queue { (size_t) commandQueueSize };
    std::atomic<bool> rebuild { false };
    BeatNotes notes {};
    locks::Lane noLocks {};
    FxLanes lanes;
    FxRackState rack = makeDefaultFxRack();
    PadPlaybackInputs inputs;

    void SetUp() override
    {
        // With 16 steps to a bar, bar 1 starts at step 16, so these notes play at loop steps 0 and
        // 4, track 9's at 1 and the FX step at 2.
        notes[0] = notesOnSteps ({ 16, 20 });
        notes[9] = notesOnSteps ({ 17 });
        lanes.set (2, 18, 4);
        // The inputs only point at the fixture's members, so a later change to those members is
        // seen by the next post.
        inputs.notes = &notes;
        inputs.startBar = 1;
        inputs.endBar = 1;
        inputs.loopLocks = &noLocks;
        inputs.fxLanes = &lanes;
        inputs.fxRack = &rack;
    }

    // Frees what a test leaves queued, as the full-queue test does; the body runs while the queue
    // member still exists.
    ~PostingFixture() override { discardQueuedCommands (queue); }

    // The returned commands still carry their objects, and emptying the queue leaves the
    // destructor nothing to free for them.
    std::vector<EngineCommand> drain()
    {
        std::vector<EngineCommand> out;
        EngineCommand c;
        while (queue.tryDequeue (c))
            out.push_back (c);
        return out;
    }
};

TEST_F (PostingFixture, PadRebuildPostsLengthWindowAndTwelveLists)
{
    postPadSnapshot (queue, rebuild, 6, inputs);
    auto out = drain();
    // One length, one FX window and twelve track lists, in that order.
    ASSERT_EQ (out.size(), 14u);
    EXPECT_EQ (out[0].type, EngineCommandType::SetSlotLength);
    EXPECT_EQ (out[0].slot, 6);
    EXPECT_EQ (out[0].length, 4);
    EXPECT_EQ (out[1].type, EngineCommandType::SetSlotFxLanes);
    ASSERT_NE (out[1].fxLanes, nullptr);
    EXPECT_EQ (out[1].fxLanes->length, 16);
    EXPECT_EQ (out[1].fxLanes->lanes.get (2, 2), 4);
    for (int t = 0; t < 12; ++t)
    {
        const auto& c = out[(size_t) t + 2];
        EXPECT_EQ (c.type, EngineCommandType::SetTrackEvents);
        EXPECT_EQ (c.track, t);
        ASSERT_NE (c.events, nullptr);
        // Tracks without notes still get a list, an empty one.
        EXPECT_EQ (c.events->size(), t == 0 ? 2u : (t == 9 ? 1u : 0u)) << t;
    }
    // Step 20 less the loop start of 16 is 4, at 24000 ticks a step.
    EXPECT_EQ ((*out[2].events)[1].startTick, 4 * 24000);
    for (auto& c : out)
        freeCommandObjects (c);
    EXPECT_FALSE (rebuild.load());
}

TEST_F (PostingFixture, FullRebuildAndTrackRebuild)
{
    std::array<PadPlaybackInputs, 16> pads {};
    pads[3] = inputs;
    ASSERT_TRUE (postAllSnapshots (queue, rebuild, pads));
    ASSERT_TRUE (postTrackEvents (queue, rebuild, 3, 9, inputs));
    // Tracks run from 0 to 11. The refused call queues nothing, as the count of two below
    // confirms: one command for all sixteen pads and one for the track.
    EXPECT_FALSE (postTrackEvents (queue, rebuild, 3, 12, inputs));

    auto out = drain();
    ASSERT_EQ (out.size(), 2u);
    ASSERT_NE (out[0].snapshots, nullptr);
    ASSERT_EQ (out[0].snapshots->size(), 16u);
    EXPECT_EQ ((*out[0].snapshots)[3].lengthBeats, 4);
    EXPECT_EQ ((*(*out[0].snapshots)[3].tracks)[0].events->size(), 2u);
    // A pad without inputs still gets twelve (empty) lists.
    EXPECT_EQ ((*(*out[0].snapshots)[0].tracks)[5].events->size(), 0u);
    EXPECT_EQ (out[1].track, 9);
    EXPECT_EQ (out[1].events->size(), 1u);
    for (auto& c : out)
        freeCommandObjects (c);
}

TEST_F (PostingFixture, FullQueueFlagsARebuildInsteadOfLosingSilently)
{
    EngineCommand filler;
    while (queue.tryEnqueue (filler))
    {
    }
    // Nothing can be queued now, so the flag is what tells that the pad still needs posting.
    postPadSnapshot (queue, rebuild, 0, inputs);
    EXPECT_TRUE (rebuild.load());
}
} // namespace

#include "model/FxStorage.h"
#include "model/ProjectStateTestDoubles.h"

namespace
{
// The project's pad data, read as the processor's rebuilds read it, gives the snapshot the
// project plays: loop bars, notes rebased to the loop, swing, FX window from the loop start.
TEST (PadPlaybackSource, ReadsThePadFromTheProject)
{
    brindlex::test::ServiceFixture fixture;
    auto& service = *fixture.service;

    BeatNotes notes {};
    // Step 15 lies before the loop and is dropped; 16 and 21 become steps 0 and 5.
    notes[0] = notesOnSteps ({ 15, 16, 21 });
    service.getUndoManager().beginNewTransaction ("Generate");
    service.storeBeatEvents (2, 32, { 0 }, {}, notes, {});
    service.setBeatStartBar (2, 1);
    service.setBeatEndBar (2, 1);
    // FX step 17 on lane 1 becomes step 1 of the window.
    service.setFxLaneSteps (2, 1, { FxStepEdit { 17, 3 } }, "Set FX");

    PadPlaybackSource source (service, 2);
    EXPECT_EQ (source.inputs.startBar, 1);
    EXPECT_EQ (source.inputs.endBar, 1);
    const auto snap = buildPadSnapshot (source.inputs);
    EXPECT_EQ (snap->lengthBeats, 4);
    const auto& list = *(*snap->tracks)[0].events;
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].startTick, 0);
    EXPECT_EQ (list[1].startTick, 5 * 24000);
    EXPECT_EQ (snap->fxWindow.lanes.get (1, 1), 3);
    EXPECT_EQ (snap->fxWindow.length, 16);
    EXPECT_EQ (snap->fxWindow.rack, service.getFxRack());
}
} // namespace
