#pragma once

#include "engine/EventScheduler.h"
#include "engine/PlaybackSnapshot.h"
#include "engine/TransportState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brindlex::test
{
// An engine that records what the sequencer sends. Every event is stamped with the number of
// frames pulled before it, which is the absolute sample the event belongs to (the sequencer sends
// a sample's events before it pulls that sample's frame). With `framesPerPeriod` set it works in
// periods like the real engine: events go in before the period that holds them is performed (at
// its first frame), and each is stamped with the frame it starts on, which the sequencer tells it.
// Storage is reserved up front so the recording itself does not allocate while the scheduler runs.
class RecordingEngine final : public grovik::SequencerEngine
{
public:
    struct Note
    {
        std::int64_t sample;
        int track, tableSlot, velocity;
        std::uint8_t firstLock;
        double loopSeconds;
    };
    struct FxStep
    {
        std::int64_t sample;
        int step;
        double leadSeconds;
        double stepSeconds;
        int lengthInSteps;
        int firstRowValue; // what the lanes sent hold on row 0 at the step
    };

    RecordingEngine()
    {
        notes.reserve (100000);
        fxSteps.reserve (100000);
        fxStops.reserve (10000);
        stops.reserve (10000);
    }

    bool running = true;
    int framesPerPeriod = 0;
    int failAtFrame = -1; // pullFrame returns nonzero at this absolute frame
    float frameValue = 0.5f;
    std::int64_t framesPulled = 0;
    std::vector<Note> notes;
    std::vector<FxStep> fxSteps;
    std::vector<std::int64_t> fxStops;
    std::vector<std::int64_t> stops;

    bool isRunning() const noexcept override { return running; }

    std::int64_t nextPeriodStart() const noexcept
    {
        return (framesPulled + framesPerPeriod - 1) / framesPerPeriod * framesPerPeriod;
    }
    int framesBeforeNextPeriod() const noexcept override
    {
        return framesPerPeriod > 0 ? (int) (nextPeriodStart() - framesPulled) : grovik::SequencerEngine::framesBeforeNextPeriod();
    }
    int framesIntoNextPeriod (int ahead) const noexcept override
    {
        return framesPerPeriod > 0 ? (int) (framesPulled + ahead - nextPeriodStart()) : ahead;
    }
    int periodFrames() const noexcept override { return std::max (1, framesPerPeriod); }
    void startEventsAt (int frameInNextPeriod) noexcept override
    {
        startFrame = framesPerPeriod > 0 ? nextPeriodStart() + frameInNextPeriod : -1;
    }
    // The frame the event being recorded starts on.
    std::int64_t stamp() const noexcept { return framesPerPeriod > 0 ? startFrame : framesPulled; }
    std::int64_t startFrame = -1;

    int pullFrame (float* frame) noexcept override
    {
        if (framesPulled == failAtFrame)
        {
            ++framesPulled;
            return 1;
        }
        ++framesPulled;
        frame[0] = frameValue;
        frame[1] = -frameValue;
        return 0;
    }

    void playNote (const grovik::SequencerNote& note) noexcept override
    {
        notes.push_back ({ stamp(), note.track, note.tableSlot, note.velocity,
                           note.locks != nullptr ? (*note.locks)[0] : (std::uint8_t) 0, note.loopSeconds });
    }

    void stopAllVoices (const std::array<grovik::TrackRegion, grovik::numTracks>&) noexcept override
    {
        stops.push_back (stamp());
    }

    void sendFxStop() noexcept override { fxStops.push_back (stamp()); }

    void sendFxStepEvents (const grovik::FxLanes& lanes, const grovik::FxRackState&, int lengthInSteps, int step,
                           double stepSeconds, double leadSeconds) noexcept override
    {
        fxSteps.push_back ({ stamp(), step, leadSeconds, stepSeconds, lengthInSteps, lanes.get (0, step) });
    }
};

// A MIDI sink that records messages with their absolute sample (the harness sets blockStart).
class RecordingMidi final : public Zel::MIDIEventRenderer
{
public:
    struct Message
    {
        std::int64_t sample;
        int status, data1, data2;
    };

    RecordingMidi() { messages.reserve (100000); }

    std::int64_t blockStart = 0;
    std::vector<Message> messages;

    void renderMidiEvent (const grovik::TransportState&, const Zel::MidiOutEvent& event) override
    {
        messages.push_back ({ blockStart + event.samplePosition, event.status, event.data1, event.data2 });
    }
};

// Notes on the given steps of one track, nudge 0, velocity 100.
inline grovik::TrackNotes notesOnSteps (std::initializer_list<int> steps, int velocity = 100)
{
    grovik::TrackNotes notes;
    for (int s : steps)
    {
        grovik::BeatEventV3 e;
        e.step = s;
        e.velocity = velocity;
        notes.push_back (e);
    }
    return notes;
}

// A snapshot of `bars` bars with the given per-track notes (bar 0 on).
inline std::unique_ptr<grovik::PlaybackSnapshot> makeSnapshot (const grovik::BeatNotes& notes, int bars,
                                                               const grovik::FxLanes* fxLanes = nullptr)
{
    static const grovik::locks::Lane noLocks {};
    static const grovik::FxLanes noLanes {};
    static const grovik::FxRackState rack = grovik::makeDefaultFxRack();
    grovik::PadPlaybackInputs in;
    in.notes = &notes;
    in.startBar = 0;
    in.endBar = bars - 1;
    in.loopLocks = &noLocks;
    in.fxLanes = fxLanes != nullptr ? fxLanes : &noLanes;
    in.fxRack = &rack;
    return grovik::buildPadSnapshot (in);
}

// Drives the scheduler block by block, as the audio block does, either from a simulated host
// play head (position = samples played x beats per sample) or from the plug-in's own transport.
struct SchedulerHarness
{
    explicit SchedulerHarness (double sampleRateToUse = 44100.0, double bpmToUse = 120.0)
        : sampleRate (sampleRateToUse), bpm (bpmToUse),
          scheduler (&midi,
                     [this] (int slot, bool release) { slotLoops.push_back ({ slot, release }); },
                     [this] { ++mutationsActivated; })
    {
        slotLoops.reserve (10000);
        buffer.setSize (2, 4096);
    }

    void setPad (int pad, std::unique_ptr<grovik::PlaybackSnapshot> snapshot)
    {
        (*set.snapshots)[(size_t) pad] = std::move (*snapshot);
    }

    double beatsPerSample() const { return bpm / (60.0 * sampleRate); }

    // One host block starting at `ppq` beats.
    void hostBlock (int numSamples, double ppq, bool playing, bool looping = false)
    {
        transport.sampleRate = sampleRate;
        transport.numSamples = (std::uint32_t) numSamples;
        transport.bpm = bpm;
        transport.ppqPosition = ppq;
        grovik::computePlayPosition (transport, playing, looping, true);
        render (numSamples);
    }

    // One block of the own transport.
    void ownBlock (int numSamples, bool playing)
    {
        transport.sampleRate = sampleRate;
        transport.numSamples = (std::uint32_t) numSamples;
        transport.bpm = bpm;
        grovik::computePlayPosition (transport, playing, false, false);
        render (numSamples);
    }

    // Host play head playing continuously from `fromSample` for `total` samples in blocks.
    void playHost (std::int64_t total, int blockSize)
    {
        const std::int64_t end = playedSamples + total;
        while (playedSamples < end)
        {
            const int n = (int) std::min<std::int64_t> (blockSize, end - playedSamples);
            hostBlock (n, (double) (playedSamples - hostOrigin) * beatsPerSample(), true);
        }
    }

    void render (int numSamples)
    {
        midi.blockStart = playedSamples;
        if (engine.framesPulled != playedSamples && engine.running)
            engine.framesPulled = playedSamples;
        buffer.clear();
        scheduler.renderBlock (2, buffer, &engine, transport, set, tables, mode);
        grovik::recordPlayedBlock (transport);
        playedSamples += numSamples;
    }

    double sampleRate, bpm;
    RecordingEngine engine;
    RecordingMidi midi;
    grovik::PlaybackSnapshotSet set;
    grovik::TransportState transport;
    grovik::PlaybackTrackTables tables;
    std::vector<std::pair<int, bool>> slotLoops;
    int mutationsActivated = 0;
    grovik::EventScheduler scheduler;
    juce::AudioBuffer<float> buffer;
    int mode = 0;
    std::int64_t playedSamples = 0;
    std::int64_t hostOrigin = 0; // sample at which the host position was 0
};

// The first sample whose position (sample x ticks per sample) reaches `tick`.
inline std::int64_t firstSampleReaching (double tick, double ticksPerSample)
{
    return (std::int64_t) std::ceil (tick / ticksPerSample - 1e-9);
}

// The first sample n (counted from position 0) whose exact position n x bpm x 96000 / (rate x 60)
// reaches `tick`, worked out in whole numbers: n x ticksPerSecond >= tick x rate. Only for tempos
// whose ticks per second (bpm x 1600) and rates that are whole numbers, which every case using it has.
inline std::int64_t exactSampleReaching (std::int64_t tick, double bpm, double sampleRate)
{
    const auto ticksPerSecond = (std::int64_t) std::llround (bpm * 1600.0);
    const auto rate = (std::int64_t) std::llround (sampleRate);
    const std::int64_t numerator = tick * rate;
    if (numerator <= 0)
        return 0;
    return (numerator + ticksPerSecond - 1) / ticksPerSecond;
}
} // namespace brindlex::test
