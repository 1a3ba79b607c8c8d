#pragma once

#include "engine/AnalyserFifo.h"
#include "engine/CsoundAdapter.h"
#include "engine/EngineMessages.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Off the audio thread: makes function table `table` hold `frames` stereo frames from the two
    // channels given (all of the left channel, then all of the right), each value times `gain`
    // (no file is read: the engine only allocates the table, briefly, under its own lock; the
    // values are copied here). Only for a table no voice reads. False when the engine is not
    // started or refused the table.
    bool fillStereoTable (int table, const float* left, const float* right, int frames, double gain = 1.0);

    // Off the audio thread, for tables no voice reads: makes each table `tables[i]` hold
    // `frames[i]` stereo frames of silence in one orchestra compile (a compile costs about half a
    // millisecond whatever it holds, so a kit's twelve tables take one instead of twelve). False
    // when the engine is not started or refused any of them; those it made exist all the same.
    bool makeStereoTables (const int* tables, const int* frames, int count);
    // Copies two channels into a table of exactly `frames` stereo frames, as fillStereoTable
    // does; false when the table does not exist at that size.
    bool copyIntoStereoTable (int table, const float* left, const float* right, int frames, double gain = 1.0);
    // The values of a table of exactly `frames` stereo frames: nullptr when the engine is not
    // started or has no such table at that size. Off the audio thread.
    double* stereoTableValues (int table, int frames);
    // Writes `frames` frames of each channel, times `gain`, into `values` (from stereoTableValues):
    // all of the left channel, then all of the right. Needs nothing of the engine, so it may run
    // on any thread while the engine performs, for a table no voice reads yet.
    static void copyStereoFrames (double* values, const float* left, const float* right, int frames, double gain) noexcept;

    // The memory of the lane and send effects' lines, tables the orchestra lists in the channels
    // "lines" (their count) and "line1".. (their numbers): an effect writes them from its first
    // period on and never clears them, so their pages must be mapped before the first period.
    // Off the audio thread, with the engine started and before it performs.
    struct TableMemory
    {
        double* values = nullptr;
        int count = 0;
    };
    std::vector<TableMemory> lineMemory();
    // Maps the pages of those lines for writing, changing none of their values: so it may run on
    // another thread while the engine performs.
    static void mapLines (const std::vector<TableMemory>& lines) noexcept;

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

    JUCE_DECLARE_NON_COPYABLE (CsoundEngine)
};
} // namespace grovik
