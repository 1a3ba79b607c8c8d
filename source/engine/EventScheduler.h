#pragma once

#include "engine/PlaybackSnapshot.h"
#include "engine/RelaxedAtomic.h"
#include "engine/SpscQueue.h"
#include "engine/TransportState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>

namespace grovik
{
// A track's sample region as the note events take it: fractions of the sample, bit 0 of flags
// reverse, bit 1 loop.
struct TrackRegion
{
    float start = 0.0f;
    float end = 1.0f;
    int flags = 0;

    bool loops() const noexcept { return (flags & 2) != 0; }
};

// The per-track values the sequencer plays with, as one block sees them.
struct TrackTableValues
{
    std::array<int, numTracks> tableSlots {};   // current sample table of each track, 0..7
    std::array<int, numTracks> midiNotes {};
    std::array<int, numTracks> midiRoutings {}; // nonzero: the track plays MIDI out
    std::array<int, numTracks> midiChannels {}; // 1..16
    std::array<TrackRegion, numTracks> regions {};
    std::array<int, numTracks> chokeGroups {};  // 0 = off
};

// The processor's per-track tables that the sequencer reads. Other threads write them (the
// message thread after a project change, the sample loader, the parameters), so every entry is
// an atomic word; the scheduler reads them once at the start of each block.
struct PlaybackTrackTables
{
    PlaybackTrackTables() noexcept;

    std::array<std::atomic<int>, numTracks> tableSlots;
    std::array<std::atomic<int>, numTracks> midiNotes;
    std::array<std::atomic<int>, numTracks> midiRoutings;
    std::array<std::atomic<int>, numTracks> midiChannels;
    std::array<std::atomic<float>, numTracks> regionStart;
    std::array<std::atomic<float>, numTracks> regionEnd;
    std::array<std::atomic<int>, numTracks> regionFlags;
    std::array<std::atomic<int>, numTracks> chokeGroups;

    void setRegion (int track, const TrackRegion& region) noexcept;
    TrackTableValues read() const noexcept;
};

// One engine note the sequencer starts: the engine side claims the voice and sends the note
// event, which chokes the older voices of its own track and of the other tracks in its choke group.
struct SequencerNote
{
    int track = 0;
    int tableSlot = 0;
    TrackRegion region;
    int velocity = 0;
    const LockBytes* locks = nullptr;
    double loopSeconds = 0.0;           // the playing loop's length, for looping regions
    const std::array<int, numTracks>* chokeGroups = nullptr;
    int tag = 0;                        // 1.. when started ahead of its block (releaseNote ends it)
};

// The live engine as the sequencer drives it. Every call is made on the audio thread inside the
// block's engine section and must neither allocate nor lock.
class SequencerEngine
{
public:
    virtual ~SequencerEngine() = default;

    virtual bool isRunning() const noexcept = 0;
    // Writes the engine's next output frame (two channels), running a period when one is due.
    // A nonzero result is the engine's error: no more output or events for the rest of the block.
    virtual int pullFrame (float* frame) noexcept = 0;
    // The engine's next `count` frames into `left` and `right`, as `count` calls of pullFrame
    // would write them. Returns how many were written: fewer than `count` when the engine failed
    // (no more output or events for the rest of the block).
    virtual int pullFrames (float* left, float* right, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            float frame[2] = { 0.0f, 0.0f };
            if (pullFrame (frame) != 0)
                return i;
            left[i] = frame[0];
            right[i] = frame[1];
        }
        return count;
    }
    // Exact starts. How many output frames the engine gives before it performs its next period
    // (a very large number for an engine without periods), and where the output frame `ahead`
    // frames after the next one to be pulled lies for the engine: in frames after its next
    // period's start (below 0: in a period already performed). Events whose frames lie before
    // periodFrames() go in before that period is performed, each told its frame first.
    virtual int framesBeforeNextPeriod() const noexcept { return std::numeric_limits<int>::max(); }
    virtual int framesIntoNextPeriod (int ahead) const noexcept { return ahead; }
    virtual int periodFrames() const noexcept { return 1; }
    // How many output frames after the next `frames` ones the engine will already have performed
    // once those are pulled (the rest of the period that holds the last of them; 0 for an engine
    // without periods). Notes on those frames must be sent before the host has asked for them.
    virtual int framesPerformedAfter (int frames) const noexcept { juce::ignoreUnused (frames); return 0; }
    // The events sent next start this many frames into the engine's next period.
    virtual void startEventsAt (int frameInNextPeriod) noexcept { juce::ignoreUnused (frameInNextPeriod); }
    virtual void playNote (const SequencerNote& note) noexcept = 0;
    // Ends the newest voice started with this tag on this track with a short fade (a note started
    // ahead of a block that then did not play it).
    virtual void releaseNote (int track, int tag) noexcept { juce::ignoreUnused (track, tag); }
    // The FX stop event, then a choke of every track whose region loops.
    virtual void stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept = 0;
    virtual void sendFxStop() noexcept = 0;
    // The FX-lane events of one step (nothing when the rack is muted or the step is outside the
    // window's length).
    virtual void sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                                   double stepSeconds, double leadSeconds) noexcept = 0;
};

// Draws nothing during playback; kept for the holders that share its seeding.
struct RandomSource
{
    int scale = 100;
    std::mt19937 generator;
    int threshold = -1;
    std::uniform_real_distribution<double> distribution { 0.0, 1.0 };
};

// What the scheduler remembers of a started hit.
struct ScheduledNote
{
    std::int64_t endTick = 0;
    std::uint8_t midiNote = 0;
    std::uint8_t velocity = 0;
    std::uint8_t midiChannelIndex = 0;
    bool toMidi = false;
    std::int32_t tag = -1;
};

using ScheduledNoteQueue = SpscQueue<ScheduledNote>;

// The realtime sequencer. Once per host block, renderBlock walks the block sample by sample:
// it follows the play position, switches pads at bar lines, counts loop passes for the
// randomiser, starts the playing pad's hits as engine notes or MIDI, works out FX-lane events,
// releases MIDI notes and keeps the per-track activity flags. After each sample it works out how
// many of the following samples can do nothing but play (no hit, release, step, pass, FX event,
// loop wrap or pad switch falls on them) and takes those in one go. The engine's events wait in a
// list with their samples; the engine's output is then pulled for the whole block, and each
// event goes in just before the engine performs the period that holds its sample, told its frame
// in that period, so a note starts on its own frame. MIDI goes out on its sample as it is found.
// Only the audio thread runs its operations; the fields other threads share are atomics.
class alignas (64) EventScheduler
{
public:
    static constexpr std::int64_t noBarIndex = std::numeric_limits<std::int64_t>::min();
    static constexpr double noFxAheadTick = -1e18;
    static constexpr int noteQueueSize = 127;

    using SlotLoopCallback = std::function<void (int slot, bool releaseMutation)>;
    using MutationCallback = std::function<void()>;

    EventScheduler (Zel::MIDIEventRenderer* midiRenderer, SlotLoopCallback onSlotLoop, MutationCallback onMutationActivated);

    void renderBlock (int numOutputChannels, juce::AudioBuffer<float>& buffer, SequencerEngine* engine,
                      TransportState& transport, PlaybackSnapshotSet& snapshotSet,
                      const PlaybackTrackTables& tables, int requestedMode) noexcept;

    void switchSlot (int slot, TransportState& transport, int& mode, int samplePosition) noexcept;
    void flushAllNotes (const TransportState& transport, int samplePosition) noexcept;
    void flushTracks (int tag, int track, const TransportState& transport) noexcept;
    void flushTrackQueue (int tag, ScheduledNoteQueue& queue, const TransportState& transport) noexcept;
    void clearLastTriggered (const PlaybackSnapshot& snapshot) noexcept;

    const int slotCount = 16;
    const int trackCount = numTracks;

    // Read by the audio block and the views.
    std::atomic<float> loopFraction { 0.0f };
    std::atomic<double> loopBeats { 0.0 };
    std::atomic<double> loopLengthBeats { 0.0 };
    std::atomic<float> blockStartFraction { 0.0f };
    std::atomic<std::int32_t> positionWord { 0 };
    std::atomic<float> randomiserProgress { -1.0f };
    std::atomic<int> playingSlot { 0 };
    std::array<std::atomic<std::uint8_t>, numTracks> trackSounding {};

    // Written by the message thread.
    std::atomic<int> randomiserCycles { 0 };
    std::array<std::atomic<std::uint8_t>, 16> padLocked {};
    std::atomic<bool> settingsChanged { false };
    std::atomic<int> switchMode { 0 };
    std::atomic<int> jumpBar { -1 };

    // Written by the audio thread's command application.
    std::array<std::atomic<std::uint8_t>, numTracks> trackEnabled {};

    // Written by the audio block before renderBlock; audio thread only.
    int pendingSlot = -1;
    bool pendingSwitchGrace = false;
    int pendingPlaybackMode = -1;
    int bufferSlot = -1;
    int slotChangeToReport = -1;

    // Audio-thread state.
    std::array<std::unique_ptr<ScheduledNoteQueue>, numTracks> pendingNoteOffs;
    std::array<std::unique_ptr<ScheduledNoteQueue>, numTracks> soundingNotes;
    Zel::MIDIEventRenderer* midiRenderer = nullptr;
    double lastPosition = 0.0;
    bool started = false;
    std::int64_t loopOrigin = 0;
    std::int64_t loopCount = 0;
    bool slotLoopPending = false;
    std::array<std::int64_t, numTracks> lastTriggered {};
    // Per track, where the last sample's search for hits ended in the track's list: a hint, always
    // checked, so the next sample starts there instead of at the list's beginning.
    std::array<std::size_t, numTracks> eventCursor {};
    // No queued note-off or sounding note ends before this position (ticks): until then the
    // per-sample look at the twelve tracks' queues is skipped. Anything that adds to or takes
    // from the queues sets it back so the next sample looks again.
    double queuesDueFrom = -std::numeric_limits<double>::infinity();
    // The last full look for hits: the list it read, its loop pass, the end of its window and
    // the earliest hit of any track after that window (loop-relative ticks). While the same
    // lists play in the same pass and a window lies after the looked-at one and before that hit,
    // no hit can be due and the look is skipped. Forgotten at every block's start.
    const PlaybackSnapshot* hitScanOf = nullptr;
    double hitScanOrigin = 0.0;
    double hitScanEnd = 0.0;
    double nextHitAfterScan = -std::numeric_limits<double>::infinity();
    SlotLoopCallback onSlotLoop;
    MutationCallback onMutationActivated;
    float engineGain = 1.0f;
    float engineGainTarget = 1.0f;
    int playbackMode = 0;
    int lastStep = -1;
    bool graceArmed = false;
    std::int64_t lastBarIndex = noBarIndex;
    bool fxMuted = false;
    double lastFxAheadTick = noFxAheadTick;
    // The pad the sequencer switches to at the next bar, -1 none: the pad bank polls it.
    RelaxedAtomic<int> queuedSlot { -1 };
    // Off: every sample is looked at on its own, never as part of a run (the reference that the
    // runs must match exactly; tests compare the two).
    bool takesRuns = true;
    // Engine events the block's list had no room for (dropped; a block of thousands of hits).
    std::atomic<int> droppedEngineEvents { 0 };

    // Notes started ahead of their block. The engine period that holds a block's last frames is
    // performed while that block is pulled, and it also holds the next block's first frames: the
    // notes on those frames are worked out from the transport projected forward (the host's loop,
    // a bar jump, a pad switch queued for the bar) and sent before the period is performed, each
    // with a tag. The next block plays them from this list: its own hit on such a frame finds its
    // note here and is not sent again; a note it does not play (a stop, a host jump, a new pad, a
    // tempo change or an edit came in between) is released, and fades from the engine's next
    // period on.
    struct PredictedNote
    {
        std::int64_t frame = 0;  // on the block clock
        std::int64_t tick = 0;   // the pass's origin plus the note's start
        const PlaybackNote* note = nullptr;
        int track = 0;
        int tag = 0;
        bool played = false;
    };
    // Off: no note is started ahead (what measurements of the contradicted notes compare with).
    bool startsNotesAhead = true;
    static constexpr int maxPredictedNotes = 64;
    static constexpr int maxNoteTag = 9999;
    // Output frames of all blocks so far (the block clock), and up to which of them the engine
    // has performed its periods.
    std::int64_t blockClock = 0;
    std::int64_t performedUpTo = 0;
    // Counted for the views of tests and benchmarks: notes started ahead, and those released.
    std::atomic<int> notesStartedAhead { 0 };
    std::atomic<int> notesReleased { 0 };
    // Counted for the benchmarks' per-block profile: notes and FX-lane steps sent to the engine.
    std::atomic<int> notesSent { 0 };
    std::atomic<int> fxStepsSent { 0 };

private:
    struct BlockContext;
    struct SampleContext;

    // An engine event waiting for the period that holds its sample.
    struct EngineEvent
    {
        enum class Kind : std::uint8_t
        {
            note,
            stopVoices,
            fxStop,
            fxStep,
        };
        Kind kind = Kind::note;
        int sample = 0;
        SequencerNote note;
        const std::array<TrackRegion, numTracks>* regions = nullptr;
        const FxLanes* lanes = nullptr;
        const FxRackState* rack = nullptr;
        int lengthInSteps = 0;
        int step = 0;
        double stepSeconds = 0.0;
        double leadSeconds = 0.0;
    };
    // A change of the engine gain ramp at a sample (a pad switch into or out of a rendered pad).
    struct GainChange
    {
        int sample = 0;
        bool setsGain = false;
        float gain = 0.0f;
        float target = 1.0f;
    };
    static constexpr int maxEngineEvents = 1024;
    static constexpr int maxGainChanges = 64;

    // The block's start: playback mode, settings, a pad chosen while stopped, the transport's
    // start or stop and the values every sample of the block reads. False: nothing plays in this
    // block (stopped, or no samples).
    bool beginBlock (BlockContext& block, int requestedMode) noexcept;
    // The stages of one sample, in this order. Transport: the sample's position after the host's
    // loop wrap, a bar jump or a move of the host's position.
    void followTransport (BlockContext& block, SampleContext& sample) noexcept;
    // A queued pad switch at the bar line (or within the grace after it).
    void switchPadAtBar (BlockContext& block, SampleContext& sample) noexcept;
    // Loop passes, the pattern that plays (the pad or its mutation), the hit window and the step.
    void followPattern (BlockContext& block, SampleContext& sample) noexcept;
    // FX-lane events: the step's own, and the next step's ahead of it by the lanes' lead.
    void sendFxEvents (BlockContext& block, const SampleContext& sample) noexcept;
    void publishProgress (const BlockContext& block, const SampleContext& sample) noexcept;
    // The hits due in the sample's window: engine notes, MIDI note-ons, their releases queued.
    void playHits (BlockContext& block, const SampleContext& sample) noexcept;
    // MIDI out: note-offs that are due, and the tracks' sounding flags.
    void releaseNotes (BlockContext& block, const SampleContext& sample) noexcept;
    // How many samples after this one can only play (0: none), and playing them: the engine
    // pull and the position fields.
    int quietRunAfter (const BlockContext& block, const SampleContext& sample) const noexcept;
    void playQuietRun (BlockContext& block, SampleContext& sample, int run) noexcept;

    // The engine note of hit `e` of track `track`, with the block's tables.
    EngineEvent noteEvent (const BlockContext& block, const PlaybackSnapshot* snap, int patternBeats, int track,
                           const PlaybackNote& e, int sample) const noexcept;
    // The notes on the `tail` frames after the block that the engine performs with it.
    void predictTail (BlockContext& block, int tail) noexcept;
    // Whether a hit of this block on a frame the engine had already performed was started ahead
    // (and marks it played).
    bool startedAhead (int track, std::int64_t tick, const PlaybackNote* note) noexcept;
    // Every note started ahead that was not played is released (before the engine's next period).
    void settlePredictions() noexcept;
    void sendReleases (SequencerEngine& engine) noexcept;

    void playFxStep (const FxLaneWindow& window, const FxLanes& lanes, int sample, int step, double tempo,
                     double leadSeconds) noexcept;
    void queueEngineEvent (const EngineEvent& event) noexcept;
    void changeEngineGain (int sample, bool setsGain, float gain, float target) noexcept;
    // Engine pull: the block's output, with each waiting event sent just before the engine
    // performs the period that holds it.
    void pullEngine (BlockContext& block) noexcept;
    void sendEngineEvent (SequencerEngine& engine, const EngineEvent& event, int pulled) noexcept;
    void renderEngineOnly (int numOutputChannels, juce::AudioBuffer<float>& buffer, SequencerEngine* engine,
                           int numSamples) noexcept;
    // Pulls `count` engine frames into the buffer from sample `start` on, through the engine gain
    // ramp. Returns how many were written: fewer when the engine failed, and the frames from the
    // failing one on stay unwritten.
    int writeEngineFrames (juce::AudioBuffer<float>& buffer, int outChannels, SequencerEngine& engine, int start,
                            int count) noexcept;
    void resetLoopBookkeeping() noexcept;
    void clearSounding() noexcept;
    void sendNoteOff (const TransportState& transport, const ScheduledNote& note, int samplePosition) noexcept;

    std::array<EngineEvent, maxEngineEvents> engineEvents;
    int engineEventCount = 0;
    std::array<GainChange, maxGainChanges> gainChanges;
    int gainChangeCount = 0;
    std::array<PredictedNote, maxPredictedNotes> predicted {};
    int predictedCount = 0;
    std::array<PredictedNote, maxPredictedNotes> releases {};
    int releaseCount = 0;
    int lastNoteTag = 0;
    // A pad switch's voice stop started ahead, on this frame of the block clock (-1 none).
    std::int64_t stopStartedAheadAt = -1;
    // True while renderBlock works out the block's events (before its engine pull).
    bool collectingEvents = false;

    JUCE_DECLARE_NON_COPYABLE (EventScheduler)
};

// The processor's sequencer object: owns the scheduler.
class BeatSequencer
{
public:
    BeatSequencer (Zel::MIDIEventRenderer* midiRenderer, EventScheduler::SlotLoopCallback onSlotLoop,
                   EventScheduler::MutationCallback onMutationActivated);

    EventScheduler& getScheduler() noexcept { return *scheduler; }

private:
    std::unique_ptr<EventScheduler> scheduler;
};
} // namespace grovik
