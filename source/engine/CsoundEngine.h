#pragma once

#include "engine/AnalyserFifo.h"
#include "engine/CsoundAdapter.h"
#include "engine/EngineMessages.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace grovik
{
// Where word `word` of track `track` (0..11) sits in the orchestra's table of track values: the
// orchestra numbers its tracks 1..12, one row of `wordsPerTrack` words each.
constexpr std::size_t trackValueIndex (std::size_t track, std::size_t word, std::size_t wordsPerTrack) noexcept
{
    return (track + 1) * wordsPerTrack + word;
}

// One Csound instance and what the rest of the program shares with it while it runs: the queue
// of text score lines, the engine clock, the per-table voice timing, the analyser tap and the
// resampling state of the render step. The processor owns two: the live engine (run by the audio
// thread) and the offline engine (run by the export thread).
class CsoundEngine
{
public:
    static constexpr int numTracks = 12;
    static constexpr int tablesPerTrack = 8;
    static constexpr int maxLinesPerPeriod = 16;
    static constexpr int analyserCapacity = 16384;
    // The analyser tap copies one period at a time: room for every live period (32, 64 or 128
    // frames) and more.
    static constexpr int maxTapPeriod = 256;
    static constexpr int engineRate = 44100;

    CsoundEngine();
    ~CsoundEngine();

    Csound csound;

    std::atomic<std::int32_t> frameInPeriod { 0 };
    // Set when the audio thread applies the engine-started command (or by the export service for
    // the offline engine); performStep does nothing while it is false.
    std::atomic<bool> running { false };
    // Compiled and started (set by the engine start, cleared by a reset): tables can be made.
    std::atomic<bool> started { false };
    // How many times the instance was compiled and started (a host's re-activation at the same
    // rate keeps it, so this tells a kept engine from a rebuilt one).
    std::atomic<int> starts { 0 };
    // Frames per period and output channels; written by engine start before `running` is set.
    std::int32_t ksmps = 0;
    std::int32_t channels = 0;
    // Length in frames of the sample in each track's tables (written by the sample loader).
    std::array<std::array<std::atomic<std::int32_t>, tablesPerTrack>, numTracks> sampleFrames {};
    // Engine clock: frames performed since creation.
    std::atomic<std::int64_t> framesPerformed { 0 };
    // Tracks whose EQ feeds the analyser / whose EQ is bypassed (-1 none); written by the EQ view.
    std::atomic<std::int32_t> eqTapTrack { -1 };
    std::atomic<std::int32_t> eqBypassTrack { -1 };
    // For each table, the engine-clock frame at which the last voice reading it ends.
    std::array<std::array<std::atomic<std::int64_t>, tablesPerTrack>, numTracks> voiceEnds {};

    // The control channels the audio thread writes every block, found once after the engine
    // starts (cleared by a reset): per track and word, the send buses, the LFOs and the six
    // global ones, in the orders of their name lists.
    struct ChannelPointers
    {
        std::array<std::array<double*, 28>, numTracks> tracks {};
        std::array<double*, 33> sendBuses {};
        std::array<double*, 40> lfos {};
        std::array<double*, 6> globals {};
        // The orchestra's table of track values, which its voices read instead of the track
        // channels (track x 28 + word, track 1..12); nullptr when the orchestra has none.
        double* trackValues = nullptr;
    };
    ChannelPointers channelPointers;

    // Resampling state of the render step (44100 / host rate).
    double resampleRatio = 1.0;
    double resamplePhase = 0.0;
    bool resampling = false;
    bool needsPerform = true;
    float previousFrame[2] = { 0.0f, 0.0f };
    float nextFrame[2] = { 0.0f, 0.0f };

    // Copies every track channel into the orchestra's table of track values when a channel was
    // written since the last copy (the thread that performs, before each period; nothing when the
    // pointers are not resolved).
    void mirrorTrackChannels() noexcept;

    // Sets a control channel by name and has the next period see it in the table of track values
    // too. Writers through the resolved pointers call markChannelsWritten instead.
    void setControlChannel (const char* name, double value);
    void markChannelsWritten() noexcept { channelsWritten.store (true, std::memory_order_relaxed); }

    // Runs one engine period: hands over up to sixteen queued score lines (at most one table load),
    // performs, taps the analyser and advances the clock. Returns the library's result (0 while the
    // score runs), or 0 without doing anything when the engine is not running.
    int performStep();

    // The audio thread wraps its whole use of the engine in a block (channels, events, periods,
    // output) in this section, so a reset can wait for all of it, not just for one period.
    // begin returns false, and the section is not entered, when the engine is not running.
    bool beginAudioSection() noexcept;
    void endAudioSection() noexcept;

    // Stops the engine (clears `running`) and waits, at most 201 x 1 ms, for the current period
    // and audio section to end. Returns whether the engine is idle.
    bool waitUntilIdle();

    // Waits until idle, retrying for as long as it takes, never going ahead on a time-out; the
    // instance stays compiled and started. Not on the audio thread.
    void stopWhenIdle();

    // Waits until idle, retrying for as long as it takes, never going ahead on a time-out, then
    // resets the instance (the message callback is installed again) and the score-line queue's
    // contents are dropped. Message thread only.
    void resetWhenIdle();

    // The live engine keeps its samples in tables it makes once, when it starts (the orchestra
    // text `samplePoolText`), each long enough for the longest sample a track takes, both
    // channels: twelve tracks' samples and a kit change's twelve more while the old ones still
    // sound. They are lent to the tracks' slots as loads need them, so a load neither compiles
    // nor makes anything in the engine (a compile kept its memory for good and held the lock the
    // audio thread's periods take). Their pages are mapped only as samples are copied in.
    static constexpr int samplePoolTables = 2 * numTracks;
    // 2^21 frames (47.5 s, more than the 30 s a sample may last): a block of just over 32 MiB,
    // which the C library's allocator always maps on its own, untouched until written, and whose
    // release leaves the allocator as it was. A smaller block, once released, would have it serve
    // every later request below that size from its shared heaps, which keep their pages.
    static constexpr int samplePoolFrames = 1 << 21;
    // What one of them takes: both channels and the guard value.
    static constexpr std::size_t samplePoolTableBytes = (2 * (std::size_t) samplePoolFrames + 1) * sizeof (double);
    static constexpr int firstSamplePoolTable = 1001;
    // The orchestra code (global) that makes the pool's tables.
    static std::string samplePoolText();

    // After the engine started (and before it performs): finds the pool's tables and the
    // orchestra's table of sample slots. False when either is missing (every load then leaves its
    // track silent).
    bool findSamplePool();

    // Whether slot `slot` of track `track` can have a pool table for a sample now: the one it
    // holds, a table no slot holds, or one `mayTake` lets it take from another slot (asked for
    // each slot that holds one; nullptr takes none).
    using SlotFilter = std::function<bool (int track, int slot)>;
    bool canStoreSample (int track, int slot, const SlotFilter& mayTake = nullptr) const;
    // Off the audio thread, for a slot no voice reads and no note names yet: the values of a pool
    // table (taken as canStoreSample says) for a sample of `frames` frames, to be copied in with
    // copyStereoFrames before pointSlotAtSample. A slot whose table was taken is emptied and named
    // in `emptied` (track, slot). nullptr, with the slot emptied, when no table can be had or the
    // sample is longer than a table.
    double* takeSampleTable (int track, int slot, int frames, const SlotFilter& mayTake = nullptr,
                             std::pair<int, int>* emptied = nullptr);
    // Once the sample is in the slot's table: notes naming the slot play its `frames` frames.
    void pointSlotAtSample (int track, int slot, int frames) noexcept;
    // The three steps at once: the two channels, times `gain`, into the slot's table. False (the
    // slot emptied) when no table can be had.
    bool storeSample (int track, int slot, const float* left, const float* right, int frames, double gain,
                      const SlotFilter& mayTake = nullptr, std::pair<int, int>* emptied = nullptr);
    // Points the slot at nothing (a note naming it plays nothing) and gives its table back.
    void emptySampleSlot (int track, int slot) noexcept;
    // The values a slot's sample is in (the left channel's frames, then the right's) and their
    // frames; nullptr when the slot holds none.
    const double* sampleValues (int track, int slot, int& frames) const noexcept;
    // The size of the orchestra's table of sample slots (two entries per table number 0..96).
    static constexpr int sampleSlotEntries = 2 * (numTracks * tablesPerTrack + 1);

    // Writes `frames` frames of each channel, times `gain`, into `values`: all of the left
    // channel, then all of the right. Needs nothing of the engine, so it may run on any thread
    // while the engine performs, for a table no voice reads yet.
    static void copyStereoFrames (double* values, const float* left, const float* right, int frames, double gain) noexcept;

    // The lane and send effects' lines, tables the orchestra lists in the channels "lines" (their
    // count) and "line1".. (their numbers): the lane effects' six first, then a left and a right
    // line for each send slot (slot A of bus 1, slot B of bus 1, slot A of bus 2 and so on). An
    // effect writes its lines from its first period on and never clears them, so the pages of
    // the lines an effect uses must be mapped before it plays a period on the audio thread (a
    // page it touched first there costs the block a trip through the kernel). Only the slots
    // whose effect uses lines (a Delay, a Tape echo, a Reverse) have theirs mapped: the others
    // never touch them, and mapped they would hold megabytes each for nothing.
    static constexpr int laneLines = 6;
    static constexpr int sendSlots = 6;
    struct TableMemory
    {
        double* values = nullptr;
        int count = 0;
    };
    // Finds the lines of an engine just started, before its first period (off the audio thread):
    // the send slots' lines, zeros until then, give their pages back. A reset forgets them.
    void findLines();
    // Maps the lane effects' lines for writing (a lane effect may start at any step).
    void mapLaneLines();
    // Maps send slot `slot`'s two lines for writing, once; none before findLines. Maps whole
    // lines, changing none of their values, under a lock the audio thread never takes: so it may
    // run on any other thread while the engine performs.
    void mapSendSlotLines (int slot);
    // True once the slot's lines are mapped, or for an engine that lists none (read by the audio
    // thread).
    bool sendSlotLinesMapped (int slot) const noexcept;
    // The slot's left and right lines as findLines found them (empty without).
    std::array<TableMemory, 2> sendSlotLines (int slot) const;

    // Marks a table busy for a new voice and lets the track's other tables go free soon.
    void claimVoiceSlot (int track, int table, double durationSeconds) noexcept;

    // Copies up to `count` tapped samples, oldest first; returns how many.
    int readAudioFifo (float* destination, int count);

    // Copies the line (truncated to 511 characters) into the score-line queue under the producers'
    // lock. False when the queue is full: the line is dropped.
    bool queueScoreLine (const char* line);
    bool queueScoreLine (const ScoreLine& line);

    // Lines waiting for a period (approximate from other threads).
    int pendingScoreLines() const { return static_cast<int> (scoreLines.sizeApprox()); }

    bool isPerforming() const noexcept { return performing.load(); }

private:
    void tapAnalyser();

    AnalyserFifo analyserFifo { analyserCapacity };
    double tapBuffer[maxTapPeriod] = {};

    ScoreLineQueue scoreLines { static_cast<std::size_t> (scoreLineQueueSize) };
    juce::CriticalSection scoreLock;

    // A channel was written since the table of track values was last brought up to date.
    std::atomic<bool> channelsWritten { true };
    std::atomic<bool> performing { false };
    std::atomic<bool> audioSectionBusy { false };
    // Touched only by the thread that performs (the audio thread inside its section).
    bool tableLoadedInSection = false;

    // The sample pool and which slot holds which of its tables: found at the start, changed only
    // by one loading thread at a time (the sample loader's lock), never by the audio thread, which
    // reads only the orchestra's table of sample slots.
    struct SamplePool
    {
        std::array<double*, samplePoolTables> values {};
        // Per pool table, the slot (track x 8 + slot) that holds it, or -1; per slot, its table or -1.
        std::array<int, samplePoolTables> holder {};
        std::array<int, numTracks * tablesPerTrack> table {};
        // Per pool table, how many of its values may have pages mapped (written since the start).
        std::array<int, samplePoolTables> mappedValues {};
        // The orchestra's table of sample slots: per table number n, entry 2n the pool table
        // (0: the slot's own table, as in an export; -1: none) and entry 2n + 1 the frames.
        double* slots = nullptr;
    };
    SamplePool pool;
    void clearSamplePool() noexcept;

    // The lines findLines found, and which send slots' lines are mapped: the list changes only
    // under lineLock, which mapping holds, so no line is mapped while a reset frees it.
    mutable std::mutex lineLock;
    std::vector<TableMemory> lines;
    std::array<std::atomic<bool>, sendSlots> sendLinesMapped {};
    void forgetLines();
    int poolTableFor (int track, int slot, const SlotFilter& mayTake) const;
    void pointSlot (int track, int slot, int poolTable, int frames) noexcept;

    JUCE_DECLARE_NON_COPYABLE (CsoundEngine)
};
} // namespace grovik
