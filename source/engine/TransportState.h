#pragma once

#include <cstdint>
#include <limits>

namespace grovik
{
// The audio thread's play-position record: where the block starts in beats, how many beats it
// covers and whether the transport plays, started or stopped in this block. The audio block fills
// it from the host's play head or from the plug-in's own transport; the sequencer renders from it.
// Only the audio thread touches it.
struct TransportState
{
    enum State : std::int32_t
    {
        stopped = 0,
        startedThisBlock = 1,
        stoppedThisBlock = 2,
        playingState = 3,
    };

    double sampleRate = 44100.0;
    std::uint32_t numSamples = 0;
    double ppqPosition = 0.0;
    double loopStartPpq = 0.0;
    double loopEndPpq = 0.0;
    double bpm = 120.0;
    bool playing = false;
    bool looping = false;
    std::int32_t state = stopped;
    double lastBlockStartPpq = std::numeric_limits<double>::max();
    double lastBlockBeats = 0.0;
    double blockStartPpq = std::numeric_limits<double>::max();
    double blockBeats = 0.0;

    // The exact clock behind the position. The block's first sample lies `anchorSamples` samples,
    // at this block's tempo and rate, after a point at `anchorTicks` on the tick time line. Every
    // position inside the block is worked out from that whole sample count (positionTicks) rather
    // than summed sample by sample or block by block, so a run of any length carries no
    // accumulated rounding and a hit that falls exactly on a sample lands on that sample.
    // With host sync the anchor is the host's position at the block start; the own transport
    // keeps its anchor from the start (or the last tempo change or jump) and counts samples.
    static constexpr double ticksPerBeat = 96000.0;
    double anchorTicks = 0.0;
    std::int64_t anchorSamples = 0;
    double anchorBpm = 0.0;
    double anchorSampleRate = 0.0;
    bool ownClockRunning = false;
    std::uint32_t lastBlockSamples = 0;

    // What the host's play head told of this block, when the plug-in follows the host: whether
    // it gave a beat position (then in ppqPosition) and a sample count (hostSamples). A host's
    // beat position may be coarse (kept on a grid of its own ticks) or rounded; its sample count
    // is exact. While the host plays on without a move (its sample count continues where the last
    // block ended and its beat position lies near where that block's samples lead), the clock
    // counts the samples from its anchor as the own transport does, so every block starts exactly
    // where the last one ended rather than where the host's rounding puts it. A host that gives no
    // beat position is followed by its sample count; one that gives neither plays on.
    bool hostBeatsKnown = true;
    bool hostSamplesKnown = false;
    std::int64_t hostSamples = 0;
    bool hostClockRunning = false;
    std::int64_t hostSamplesAfterLastBlock = 0;
    // How far the host's beat position may lie from the counted one and still count as no move.
    static constexpr double hostPositionToleranceSeconds = 0.005;
};

// Position in ticks of sample `sampleInBlock` of the current block (0 is the block's first
// sample): the block start in ticks plus the samples' span at the block's tempo, derived from the
// whole sample count since the anchor. Positions are kept on a fixed grid of 2^-20 tick, far below
// one sample at any rate, so the rounding in a host's beat position can never leave a position
// that lies exactly on a tick a hair below it; sums of grid positions are exact.
double positionTicks (const TransportState& transport, std::int64_t sampleInBlock) noexcept;

// A tick position on the sequencer's fixed grid (see positionTicks).
double onTickGrid (double ticks) noexcept;

// Advances the record for a new block. The caller has already written sampleRate, numSamples and
// bpm (and, when it follows the host, ppqPosition and the loop points); `playing` and `looping`
// come from the host or from the own transport. With hostSync off the position is the plug-in's:
// 0 at a start, then each block continues where the previous playing block ended.
void computePlayPosition (TransportState& transport, bool playing, bool looping, bool hostSync) noexcept;

// End-of-block bookkeeping: a playing block becomes the one the own transport continues from.
void recordPlayedBlock (TransportState& transport) noexcept;
} // namespace grovik
