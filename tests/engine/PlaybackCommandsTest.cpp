/*
 * Drives the audio-side command handling without an engine: tests queue commands, apply them in
 * one call, and inspect the scheduler, snapshots, pads and MIDI that changed. Heap objects travel
 * with the commands by raw pointer; whatever a command displaces, or cannot place, comes out on a
 * second queue, from which it must be freed exactly once. The fixture plays both ends of that path
 * on one thread. The last two tests run the real freeing thread and check that stopping it waits
 * for a final drain.
 */
#include "engine/PlaybackCommands.h"

#include "MessageLoop.h"
#include "PlaybackTestDoubles.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <time.h>

namespace
{
using namespace grovik;

struct CommandFixture : ::testing::Test
{
    brindlex::test::RecordingMidi midi;
    EventScheduler scheduler { &midi, [this] (int s, bool r) { slotLoops.push_back ({ s, r }); }, [] {} };
    PlaybackSnapshotSet set;
    TransportState transport;
    EngineCommandQueue commands { (size_t) commandQueueSize };
    EngineCommandQueue resourceOut { (size_t) resourceOutQueueSize };
    RetirementChannel retirements { resourceOut };
    RenderedPads pads {};
    std::atomic<bool> engineRunning { false };
    std::atomic<int> unhandled { 0 };
    // The context refers to the members declared above it, so it must stay below them: they are
    // then built before it and destroyed after it.
    PlaybackAudioContext context { scheduler, set, transport, retirements, pads, engineRunning, &midi, &unhandled };
    std::vector<std::pair<int, bool>> slotLoops;

    // Objects still in a queue or on a pad belong to nobody else at this point, so both are
    // emptied here. Snapshots need no such step, as set holds them in owning pointers.
    ~CommandFixture() override
    {
        discardQueuedCommands (commands);
        discardQueuedCommands (resourceOut);
        for (auto& pad : pads)
            delete pad.buffer;
    }

    // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
    // calling test.
    void send (const EngineCommand& c) { ASSERT_TRUE (commands.tryEnqueue (c)); }
    int apply() { return applyQueuedCommands (commands, context); }

    // Takes everything off the outgoing queue in order. The raw pointers become the caller's to
    // release with freeCommandObjects.
    std::vector<EngineCommand> retired()
    {
        std::vector<EngineCommand> out;
        EngineCommand c;
        while (resourceOut.tryDequeue (c))
            out.push_back (c);
        return out;
    }

    static EngineCommand command (EngineCommandType type)
    {
        EngineCommand c;
        c.type = type;
        return c;
    }

    ScheduledNote pendingMidiNote (int note, int channelIndex)
    {
        ScheduledNote n;
        // An end tick far in the future keeps the note pending, so a note-off seen by a test comes
        // from the command and not from the note running out.
        n.endTick = 1000000;
        n.midiNote = (std::uint8_t) note;
        n.velocity = 77;
        n.midiChannelIndex = (std::uint8_t) channelIndex;
        n.toMidi = true;
        return n;
    }
};

TEST_F (CommandFixture, SlotBufferGoesToValidPadsOnlyAndOldBuffersAreRetired)
{
    auto* first = new juce::AudioBuffer<float> (2, 16);
    auto* second = new juce::AudioBuffer<float> (2, 16);
    auto c = command (EngineCommandType::SetSlotBuffer);
    c.pad = 3;
    c.buffer = first;
    c.bufferSampleRate = 48000.0;
    send (c);
    c.buffer = second;
    c.bufferSampleRate = 96000.0;
    send (c);
    // Both commands are applied in one batch, so the second must displace the first within it: pad
    // 3 ends with second, and first comes back alone.
    ASSERT_EQ (apply(), 2);
    EXPECT_EQ (pads[3].buffer, second);
    EXPECT_EQ (pads[3].sampleRate, 96000.0);
    auto out = retired();
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].buffer, first);
    freeCommandObjects (out[0]);

    for (int badPad : { 16, -1 })
    {
        auto* stray = new juce::AudioBuffer<float> (1, 8);
        c.pad = badPad;
        c.buffer = stray;
        c.bufferSampleRate = 22050.0;
        send (c);
        apply();
        // A full sweep shows that the bad index touched no pad, neither pointer nor sample rate.
        for (int p = 0; p < 16; ++p)
        {
            EXPECT_EQ (pads[(size_t) p].buffer, p == 3 ? second : nullptr);
            EXPECT_EQ (pads[(size_t) p].sampleRate, p == 3 ? 96000.0 : 0.0);
        }
        // Nobody takes the buffer: it is given back, not leaked.
        out = retired();
        ASSERT_EQ (out.size(), 1u);
        EXPECT_EQ (out[0].buffer, stray);
        freeCommandObjects (out[0]);
    }
}

TEST_F (CommandFixture, TrackEventsSwapListsAndRetireTheOldOne)
{
    auto& track = (*(*set.snapshots)[2].tracks)[5];
    auto* list = new PlaybackNoteList (3);
    auto c = command (EngineCommandType::SetTrackEvents);
    c.slot = 2;
    c.track = 5;
    c.events = list;
    send (c);
    apply();
    EXPECT_EQ (track.events.get(), list);
    EXPECT_TRUE (retired().empty()); // the track had no list before

    c.events = nullptr;
    send (c);
    apply();
    EXPECT_EQ (track.events, nullptr); // silent now
    auto out = retired();
    ASSERT_EQ (out.size(), 1u);
    EXPECT_EQ (out[0].events, list);
    freeCommandObjects (out[0]);

    // A list for a slot or track that does not exist is given back.
    for (auto [slot, trk] : { std::pair { 16, 0 }, std::pair { 0, 12 }, std::pair { -1, 0 } })
    {
        // Slot 16 is refused even though a default set holds 128 snapshots, so the limit is not
        // the vector's size.
        auto* stray = new PlaybackNoteList (1);
        c.slot = slot;
        c.track = trk;
        c.events = stray;
        send (c);
        apply();
        out = retired();
        ASSERT_EQ (out.size(), 1u);
        EXPECT_EQ (out[0].events, stray);
        freeCommandObjects (out[0]);
    }
}

TEST_F (CommandFixture, SelectSlotCancelsAnActiveMutationBeforeTheNextCommand)
{
    scheduler.randomiserCycles = 2;
    scheduler.loopCount = 5;
    auto* active = new PlaybackSnapshot();
    auto* next = new PlaybackSnapshot();
    auto* incoming = new PlaybackSnapshot();
    set.activeMutation.reset (active);
    set.nextMutation.reset (next);

    auto select = command (EngineCommandType::SelectSlot);
    select.slot = 4;
    send (select);
    auto mutation = command (EngineCommandType::SetMutationSnapshot);
    mutation.mutationSnapshot = incoming;
    send (mutation);
    // Order within the batch matters: the slot change clears both mutations first, so the incoming
    // snapshot lands in an empty place and is not retired with them.
    ASSERT_EQ (apply(), 2);

    EXPECT_EQ (scheduler.pendingSlot, 4);
    EXPECT_FALSE (scheduler.pendingSwitchGrace);
    EXPECT_TRUE (scheduler.slotLoopPending);
    EXPECT_EQ (scheduler.loopCount, 0);
    EXPECT_EQ (scheduler.randomiserProgress.load(), -1.0f);
    EXPECT_EQ (set.activeMutation, nullptr);
    EXPECT_EQ (set.nextMutation.get(), incoming);

    auto out = retired();
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].mutationSnapshot, active);
    EXPECT_EQ (out[1].mutationSnapshot, next);
    for (auto& r : out)
        freeCommandObjects (r);
}

TEST_F (CommandFixture, ReplaceSnapshotsAndFxLanesAndLength)
{
    auto* vec = new std::vector<PlaybackSnapshot> (16);
    auto* old = set.snapshots.get();
    // Queued first so that the two slot commands after it must land in the new vector, not the one
    // it replaces.
    send ([&] { auto c = command (EngineCommandType::ReplaceSnapshots); c.snapshots = vec; return c; }());

    auto* window = new FxLaneWindow();
    window->length = 48;
    window->lanes.set (2, 7, 4);
    send ([&] { auto c = command (EngineCommandType::SetSlotFxLanes); c.slot = 1; c.fxLanes = window; return c; }());
    send ([&] { auto c = command (EngineCommandType::SetSlotLength); c.slot = 1; c.length = 12; return c; }());
    ASSERT_EQ (apply(), 3);

    EXPECT_EQ (set.snapshots.get(), vec);
    // The window's contents reach the slot, but the object that carried them comes back to be
    // freed.
    EXPECT_EQ ((*vec)[1].fxWindow.length, 48);
    EXPECT_EQ ((*vec)[1].fxWindow.lanes.get (2, 7), 4);
    EXPECT_EQ ((*vec)[1].lengthBeats, 12);
    // The slot's length also has to reach its tracks; the last one stands for all twelve.
    EXPECT_EQ ((*(*vec)[1].tracks)[11].lengthBeats, 12);

    auto out = retired();
    ASSERT_EQ (out.size(), 2u);
    EXPECT_EQ (out[0].snapshots, old);
    EXPECT_EQ (out[1].fxLanes, window);
    for (auto& r : out)
        freeCommandObjects (r);
}

TEST_F (CommandFixture, MidiAuditionAndTrackEnableSendAtSampleZero)
{
    struct Case
    {
        EngineCommandType type;
        int channel, note, status, data1, data2;
    };
    // Channels count from 1 and are limited to 1 to 16: 0 sends status 0x90, 17 sends 0x9F and 10
    // sends 0x89. Notes are masked to seven bits, so 200 becomes 72. Note-on carries velocity 90
    // and note-off 64.
    const Case cases[] = {
        { EngineCommandType::MidiNoteOn, 0, 36, 0x90, 36, 90 },
        { EngineCommandType::MidiNoteOn, 17, 200, 0x9F, 200 & 0x7F, 90 },
        { EngineCommandType::MidiNoteOff, 10, 38, 0x89, 38, 64 },
    };
    for (const auto& c : cases)
    {
        auto cmd = command (c.type);
        cmd.midiChannel = c.channel;
        cmd.midiNote = c.note;
        send (cmd);
    }
    apply();
    ASSERT_EQ (midi.messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (midi.messages[i].sample, 0);
        EXPECT_EQ (midi.messages[i].status, cases[i].status) << i;
        EXPECT_EQ (midi.messages[i].data1, cases[i].data1) << i;
        EXPECT_EQ (midi.messages[i].data2, cases[i].data2) << i;
    }

    // Enabling or disabling a track releases its pending MIDI notes, in queue order.
    midi.messages.clear();
    // midiChannelIndex counts from 0, so index 3 gives the note-off status 0x83.
    scheduler.pendingNoteOffs[2]->tryEnqueue (pendingMidiNote (40, 3));
    scheduler.pendingNoteOffs[2]->tryEnqueue (pendingMidiNote (41, 3));
    scheduler.pendingNoteOffs[7]->tryEnqueue (pendingMidiNote (50, 0));
    auto enable = command (EngineCommandType::SetTrackEnabled);
    enable.track = 2;
    enable.enabled = false;
    send (enable);
    apply();
    EXPECT_EQ (scheduler.trackEnabled[2].load(), 0);
    ASSERT_EQ (midi.messages.size(), 2u);
    EXPECT_EQ (midi.messages[0].status, 0x83);
    EXPECT_EQ (midi.messages[0].data1, 40);
    EXPECT_EQ (midi.messages[1].data1, 41);
    EXPECT_NE (scheduler.pendingNoteOffs[7]->peek(), nullptr); // other tracks keep theirs
}

TEST_F (CommandFixture, EngineStartedAndUnknownTypes)
{
    send (command (EngineCommandType::EngineStarted));
    // A value the handler does not know still leaves the queue and counts as applied, but adds one
    // to unhandled.
    send (command ((EngineCommandType) 25));
    ASSERT_EQ (apply(), 2);
    EXPECT_TRUE (engineRunning.load());
    EXPECT_EQ (unhandled.load(), 1);
}

// A full resource-out queue never loses a retirement: it waits in the overflow list; and while
// that list is nearly full, commands wait in their queue instead of being applied.
TEST_F (CommandFixture, FullResourceQueueDefersRatherThanLoses)
{
    // Default commands carry no objects, so the fillers can be thrown away later without freeing
    // anything.
    EngineCommand filler;
    int filled = 0;
    while (resourceOut.tryEnqueue (filler))
        ++filled;
    // Pins how many commands the queue really takes before tryEnqueue fails: 2044.
    EXPECT_EQ (filled, 4 * 511);

    auto* window = new FxLaneWindow();
    send ([&] { auto c = command (EngineCommandType::SetSlotFxLanes); c.slot = 0; c.fxLanes = window; return c; }());
    apply();
    EXPECT_EQ (retirements.overflowUsed(), 1);

    // Fill the overflow list up to the point where another command could not retire safely.
    std::vector<FxLaneWindow*> windows;
    // One command may need up to maxRetirementsPerCommand places, so applying stops as soon as
    // fewer than that remain.
    while (retirements.overflowRoom() >= RetirementChannel::maxRetirementsPerCommand)
    {
        EngineCommand r;
        r.fxLanes = new FxLaneWindow();
        windows.push_back (r.fxLanes);
        retirements.retire (r);
    }
    auto* waiting = new FxLaneWindow();
    send ([&] { auto c = command (EngineCommandType::SetSlotFxLanes); c.slot = 0; c.fxLanes = waiting; return c; }());
    EXPECT_EQ (apply(), 0);
    EXPECT_NE (commands.peek(), nullptr);

    // The free thread catches up; the next block moves the overflow onto the queue and applies.
    EngineCommand dropped;
    while (resourceOut.tryDequeue (dropped))
    {
    }
    // Overflow moves out before the new command retires anything, which keeps the order: window
    // first, then the windows that filled the list, waiting last.
    EXPECT_EQ (apply(), 1);
    auto out = retired();
    ASSERT_EQ (out.size(), windows.size() + 2);
    EXPECT_EQ (out.front().fxLanes, window);
    EXPECT_EQ (out.back().fxLanes, waiting);
    for (auto& r : out)
        freeCommandObjects (r);
    EXPECT_EQ (retirements.overflowUsed(), 0);
}

TEST (MemoryFreeThread, FreesWhileRunningAndDrainsOnStop)
{
    // Declared outside the inner scope so that it outlives the thread, whose destructor still
    // drains it.
    EngineCommandQueue queue { (size_t) resourceOutQueueSize };
    {
        MemoryFreeThread thread (queue);
        EXPECT_EQ (thread.getThreadName(), juce::String ("Vemor.resourceOutMessageQueue"));
        thread.startThread();

        EngineCommand c;
        c.snapshots = new std::vector<PlaybackSnapshot> (16);
        ASSERT_TRUE (queue.tryEnqueue (c));
        brindlex::test::waitUntil ([&queue] { return queue.sizeApprox() == 0; }, "the free thread emptying the queue");
        EXPECT_EQ (queue.sizeApprox(), 0u);

        // Queued just before the thread is destroyed: its final drain frees them.
        for (int i = 0; i < 100; ++i)
        {
            // One command here carries four objects of different kinds, so the drain has more than
            // one pointer to free in each.
            EngineCommand r;
            r.events = new PlaybackNoteList (10);
            r.mutationSnapshot = new PlaybackSnapshot();
            r.fxLanes = new FxLaneWindow();
            r.buffer = new juce::AudioBuffer<float> (2, 64);
            ASSERT_TRUE (queue.tryEnqueue (r));
        }
    }
    EXPECT_EQ (queue.sizeApprox(), 0u);
}
namespace
{
// Holds a thread where it is (inside a signal handler) until the test lets it go: a free thread
// that a loaded machine has not scheduled for seconds.
std::atomic<bool> heldInHandler { false };
std::atomic<bool> letHeldGo { false };

// Polls in 1 ms sleeps and touches only atomics, since a signal handler may not take locks or
// allocate.
extern "C" void holdUntilLetGo (int)
{
    heldInHandler.store (true);
    while (! letHeldGo.load())
    {
        timespec pause { 0, 1000000 };
        nanosleep (&pause, nullptr);
    }
}
} // namespace

TEST (MemoryFreeThread, AStopWaitsForAThreadHeldUpForSecondsAndNeverKillsIt)
{
    // previous receives the old SIGUSR2 action so the end of the test can put it back.
    struct sigaction hold {}, previous {};
    hold.sa_handler = holdUntilLetGo;
    sigemptyset (&hold.sa_mask);
    ASSERT_EQ (sigaction (SIGUSR2, &hold, &previous), 0);
    heldInHandler = false;
    letHeldGo = false;

    EngineCommandQueue queue { (size_t) resourceOutQueueSize };
    auto thread = std::make_unique<MemoryFreeThread> (queue);
    thread->startThread();
    // pthread_kill aims the signal at this one thread; a signal sent to the whole process could be
    // handled on another.
    ASSERT_EQ (pthread_kill ((pthread_t) thread->getThreadId(), SIGUSR2), 0);
    ASSERT_TRUE (brindlex::test::waitUntil ([] { return heldInHandler.load(); }, "the free thread held"));

    // Given back while the thread is held: its last drain must still free it.
    EngineCommand c;
    c.buffer = new juce::AudioBuffer<float> (2, 64);
    ASSERT_TRUE (queue.tryEnqueue (c));

    std::atomic<bool> stopped { false };
    // Destroying the thread blocks until it has ended, so it happens on a helper while the test
    // watches stopped.
    std::thread stopper ([&] {
        thread.reset();
        stopped = true;
    });
    // Longer than any time-out a stop could give up after (the old one was 2 s): the stop is
    // still waiting, the thread still held.
    const auto since = juce::Time::getMillisecondCounterHiRes();
    brindlex::test::waitUntil ([&] { return stopped.load() || juce::Time::getMillisecondCounterHiRes() - since > 3000.0; },
                               "three seconds of the held thread, or the stop giving up");
    EXPECT_FALSE (stopped.load()) << "the stop gave up on the held thread";

    // Releasing the handler lets the thread resume, drain the queue and end; only then can reset
    // return.
    letHeldGo = true;
    EXPECT_TRUE (brindlex::test::waitUntil ([&] { return stopped.load(); }, "the stop, once the thread ran on"));
    stopper.join();
    EXPECT_EQ (queue.sizeApprox(), 0u) << "the thread ended on its own and drained the queue";
    sigaction (SIGUSR2, &previous, nullptr);
}
} // namespace
