// Soak run of the playback path under a sanitizer: the message thread makes random project
// edits and posts them as engine commands, an audio thread applies them and renders blocks with
// random transport changes, the memory-free thread frees what the audio thread gives back, and
// the views' fields are read meanwhile. Built with ThreadSanitizer or AddressSanitizer by
// scripts/soak-playback; not part of the default test run.
//
// Usage: playback_soak [seconds]   (default 10)

#include "engine/EngineMessages.h"
#include "engine/EventScheduler.h"
#include "engine/PlaybackCommands.h"
#include "engine/PlaybackSnapshot.h"
#include "engine/TransportState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

namespace
{
using namespace grovik;

// An engine that makes a quiet tone and counts what it is sent.
class CountingEngine final : public SequencerEngine
{
public:
    // Nothing in this program clears it, so isRunning returns true for the whole run.
    std::atomic<bool> running { true };
    // Plain counters without atomics: main reads the notes and FX steps only after it has joined
    // the audio thread.
    long notes = 0, fxSteps = 0, stops = 0;
    double phase = 0.0;

    bool isRunning() const noexcept override { return running.load (std::memory_order_relaxed); }
    int pullFrame (float* frame) noexcept override
    {
        // A step of 0.01 radians a frame makes one cycle about 628 frames long, near 70 Hz at
        // 44100; the peak is 0.01 of full scale.
        phase += 0.01;
        frame[0] = frame[1] = (float) (0.01 * std::sin (phase));
        return 0;
    }
    // A note of velocity 0 is let through without being counted, so the total that decides the
    // exit code holds audible notes only.
    void playNote (const SequencerNote& note) noexcept override { notes += note.velocity > 0 ? 1 : 0; }
    void stopAllVoices (const std::array<TrackRegion, numTracks>&) noexcept override { ++stops; }
    void sendFxStop() noexcept override { ++stops; }
    void sendFxStepEvents (const FxLanes&, const FxRackState&, int, int, double, double) noexcept override { ++fxSteps; }
};

class CountingMidi final : public Zel::MIDIEventRenderer
{
public:
    long messages = 0;
    void renderMidiEvent (const TransportState&, const Zel::MidiOutEvent& e) override { messages += e.status != 0 ? 1 : 0; }
};

// Fills each track with 0 to 12 events. The caller owns the generator, so a fixed seed gives the
// same series of beats in every run. Steps are drawn independently, so two events of a track may
// share one.
BeatNotes randomBeat (std::mt19937& rng)
{
    BeatNotes notes {};
    std::uniform_int_distribution<int> count (0, 12), step (0, numSteps - 1), vel (1, 127), nudge (0, 20), coin (0, 5);
    for (auto& track : notes)
    {
        const int n = count (rng);
        for (int i = 0; i < n; ++i)
        {
            BeatEventV3 e;
            e.step = step (rng);
            e.nudge = nudge (rng);
            e.velocity = vel (rng);
            e.hasRatchet = coin (rng) == 0;
            // Gives 2 to 4: a draw of 5 makes 2 + 5 % 3 = 4. It is set even when hasRatchet is
            // false.
            e.ratchetCount = 2 + coin (rng) % 3;
            track.push_back (e);
        }
        // The draws come in random step order. Only the step is compared, so events on the same
        // step end up in no particular order.
        std::sort (track.begin(), track.end(), [] (const auto& a, const auto& b) { return a.step < b.step; });
    }
    return notes;
}
} // namespace

int main (int argc, char** argv)
{
    // Text that is not a number gives 0: the edit loop then ends before its first round, nothing
    // is posted and the run returns 1.
    const double seconds = argc > 1 ? std::atof (argv[1]) : 10.0;

    EngineCommandQueue commands { (size_t) commandQueueSize };
    EngineCommandQueue resourceOut { (size_t) resourceOutQueueSize };
    std::atomic<bool> rebuildNeeded { false };

    CountingEngine engine;
    CountingMidi midi;
    PlaybackSnapshotSet set;
    TransportState transport;
    PlaybackTrackTables tables;
    RenderedPads pads {};
    std::atomic<bool> engineRunning { false };
    std::atomic<bool> stopAudio { false };
    long slotLoops = 0;

    // Writes to the same queue that the free thread below is given, which is how retired objects
    // travel from the audio thread to it.
    auto retirements = std::make_unique<RetirementChannel> (resourceOut);
    auto scheduler = std::make_unique<EventScheduler> (&midi, [&] (int, bool) { ++slotLoops; }, [&] {
        // What the processor does when the next mutation becomes the active one.
        if (set.nextMutation != nullptr)
        {
            // The old snapshot is released into a command before the next one is moved in.
            // Assigning over it directly would delete it right here, on the thread that renders.
            EngineCommand old;
            old.mutationSnapshot = set.activeMutation.release();
            retirements->retire (old);
            set.activeMutation = std::move (set.nextMutation);
        }
    });
    // Tracks 3, 7, 11 and so on start with routing 1, the others with 0; the edit loop changes
    // them later.
    for (int t = 0; t < numTracks; ++t)
        tables.midiRoutings[(size_t) t] = t % 4 == 3 ? 1 : 0;

    PlaybackAudioContext context { *scheduler, set, transport, *retirements, pads, engineRunning, &midi, nullptr };
    auto freeThread = std::make_unique<MemoryFreeThread> (resourceOut);
    freeThread->startThread();

    std::thread audio ([&] {
        // The thread has its own generator, because a std::mt19937 must not be shared between
        // threads without a lock.
        std::mt19937 rng (7);
        // As long as the largest block drawn below, so numSamples never exceeds the buffer.
        juce::AudioBuffer<float> buffer (2, 2048);
        std::uniform_int_distribution<int> sizes (32, 2048), event (0, 199);
        double ppq = 0.0;
        bool playing = true, looping = false;
        while (! stopAudio.load())
        {
            const int n = sizes (rng);
            // One draw steers the whole block: values 0 to 4 each trigger a transport event, about
            // once in 200 blocks, and its remainders choose the sample rate and flags further
            // down.
            const int e = event (rng);
            if (e == 0)
                playing = ! playing;
            else if (e == 1)
                looping = ! looping;
            else if (e == 2)
                ppq = std::max (0.0, ppq - 1.5); // the host jumps back
            else if (e == 3)
                scheduler->pendingSlot = (int) (rng() % 16);
            else if (e == 4)
                std::this_thread::sleep_for (std::chrono::milliseconds (20)); // the host pauses

            // Commands are applied between blocks, on the thread that renders, so no block sees
            // one half applied.
            applyQueuedCommands (commands, context);
            transport.sampleRate = e % 2 == 0 ? 44100.0 : 48000.0;
            transport.numSamples = (std::uint32_t) n;
            transport.bpm = 60.0 + (double) (rng() % 120);
            transport.loopStartPpq = 4.0;
            transport.loopEndPpq = 12.0;
            transport.ppqPosition = ppq;
            // Runs after the transport fields are filled in and before the render, which works
            // from the same transport.
            computePlayPosition (transport, playing, looping, e % 7 != 0);
            buffer.clear();
            scheduler->renderBlock (2, buffer, &engine, transport, set, tables, e % 50 == 0 ? 1 : 0);
            recordPlayedBlock (transport);
            // While playing, the next block starts where this one ended; while stopped the
            // position stays put.
            if (playing)
                ppq = transport.ppqPosition + transport.blockBeats;
            scheduler->slotChangeToReport = -1;
            std::this_thread::yield();
        }
    });

    // The message thread: random edits posted as commands, view reads in between.
    std::mt19937 rng (11);
    const locks::Lane noLocks {};
    const auto rack = makeDefaultFxRack();
    FxLanes lanes;
    long posted = 0, refused = 0;
    auto dispose = [] (EngineCommand& c) { freeCommandObjects (c); };
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        // The inputs below hold pointers to this beat, the lanes, the locks and the rack, so all
        // of them must outlive the build calls of this round.
        const auto beat = randomBeat (rng);
        PadPlaybackInputs in;
        in.notes = &beat;
        in.startBar = (int) (rng() % 4);
        // Drawn as 0 to 3 bars on from the start, so the end never lies before it.
        in.endBar = in.startBar + (int) (rng() % 4);
        in.swingAmount = (rng() % 3) * 0.3;
        in.trackSwingOn.fill (rng() % 2 == 0);
        in.loopLocks = &noLocks;
        // The lanes live outside the loop, so these edits pile up from round to round.
        lanes.set ((int) (rng() % 4), (int) (rng() % 128), (int) (rng() % 5));
        in.fxLanes = &lanes;
        in.fxRack = &rack;

        EngineCommand c;
        const int pad = (int) (rng() % 16);
        // Nine equally likely edits; the default stands for 8.
        switch (rng() % 9)
        {
            case 0:
            {
                c.type = EngineCommandType::ReplaceSnapshots;
                // The command carries a raw pointer. Once queued, it belongs to the receiving
                // side; if refused, dispose has to free it.
                c.snapshots = new std::vector<PlaybackSnapshot> (16);
                for (auto& s : *c.snapshots)
                    s = std::move (*buildPadSnapshot (in));
                break;
            }
            case 1:
            {
                auto lists = buildTrackEvents (in);
                c.type = EngineCommandType::SetTrackEvents;
                c.slot = pad;
                c.track = (int) (rng() % 12);
                // One time in five the list is null, so the audio thread meets that case too.
                // Otherwise the chosen track's list is moved out and the rest are dropped.
                c.events = rng() % 5 == 0 ? nullptr : new PlaybackNoteList (std::move (lists[(size_t) c.track]));
                break;
            }
            case 2:
                c.type = EngineCommandType::SetSlotFxLanes;
                c.slot = pad;
                c.fxLanes = new FxLaneWindow (lanes, rack, 0, 64);
                break;
            case 3:
                c.type = EngineCommandType::SetSlotLength;
                c.slot = pad;
                // Lengths run from 4 to 32 in steps of 4.
                c.length = 4 * (1 + (int) (rng() % 8));
                break;
            case 4:
                c.type = EngineCommandType::SetMutationSnapshot;
                c.mutationSnapshot = buildPadSnapshot (in).release();
                break;
            case 5:
                c.type = EngineCommandType::SelectSlot;
                c.slot = pad;
                break;
            case 6:
                c.type = EngineCommandType::SetTrackEnabled;
                c.track = (int) (rng() % 12);
                c.enabled = rng() % 2 == 0;
                break;
            case 7:
                c.type = EngineCommandType::SetSlotBuffer;
                // Gives -1 to 16, one beyond each end of the 0 to 15 used for slots, so
                // out-of-range pads are sent as well.
                c.pad = (int) (rng() % 18) - 1;
                c.buffer = new juce::AudioBuffer<float> (2, 64);
                c.bufferSampleRate = 44100.0;
                break;
            default:
                c.type = EngineCommandType::EngineStarted;
                break;
        }
        if (enqueueCommandOrFlagRebuild (commands, c, rebuildNeeded, dispose))
            ++posted;
        else
            ++refused;

        // Now and then a burst larger than the command queue: refused commands free their objects.
        if (rng() % 400 == 0)
            for (int i = 0; i < 2500; ++i)
            {
                // A fresh command each time, since every one carries its own allocated window.
                EngineCommand burst;
                burst.type = EngineCommandType::SetSlotFxLanes;
                burst.slot = i % 16;
                burst.fxLanes = new FxLaneWindow (lanes, rack, 0, 16);
                if (enqueueCommandOrFlagRebuild (commands, burst, rebuildNeeded, dispose))
                    ++posted;
                else
                    ++refused;
            }

        // The processor's track tables change after project edits.
        const int t = (int) (rng() % 12);
        // These edits skip the command queue and go straight into the tables that the audio thread
        // passes to renderBlock, so they can land in the middle of a block.
        tables.midiRoutings[(size_t) t] = (int) (rng() % 2);
        tables.midiChannels[(size_t) t] = (int) (rng() % 18);
        tables.chokeGroups[(size_t) t] = (int) (rng() % 3);
        tables.setRegion (t, { 0.1f, 0.9f, (int) (rng() % 4) });

        scheduler->randomiserCycles = (int) (rng() % 3);
        scheduler->padLocked[(size_t) pad] = (std::uint8_t) (rng() % 2);
        if (rng() % 10 == 0)
            scheduler->jumpBar = (int) (rng() % 4);
        if (rng() % 10 == 0)
            scheduler->settingsChanged = true;

        // The sum means nothing; volatile keeps the compiler from dropping it.
        volatile float seen = scheduler->loopFraction.load() + scheduler->randomiserProgress.load()
                              + (float) scheduler->positionWord.load() + (float) scheduler->playingSlot.load()
                              + (float) scheduler->trackSounding[3].load();
        (void) seen;
        // Holds the edits to at most 5000 rounds a second.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    // The audio thread tests the flag between blocks, so it finishes the current one before the
    // join returns.
    stopAudio = true;
    audio.join();

    // Teardown in the processor's order: the free thread first (its final drain), then the queues.
    freeThread.reset();
    // Commands posted after the audio thread's last block were never applied and still own their
    // objects.
    discardQueuedCommands (commands);
    retirements.reset();
    // Buffers still installed in the pads were never retired, so they are deleted here.
    for (auto& p : pads)
        delete p.buffer;

    std::printf ("soak: %.1f s, %ld commands posted, %ld refused, %ld engine notes, %ld MIDI messages, %ld FX steps, %ld loop calls\n",
                 seconds, posted, refused, engine.notes, midi.messages, engine.fxSteps, slotLoops);
    // A run that posted nothing or played no note has tested nothing, so it counts as failed.
    return posted > 0 && engine.notes > 0 ? 0 : 1;
}
