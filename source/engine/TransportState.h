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
};

// Advances the record for a new block. The caller has already written sampleRate, numSamples and
// bpm (and, when it follows the host, ppqPosition and the loop points); `playing` and `looping`
// come from the host or from the own transport. With hostSync off the position is the plug-in's:
// 0 at a start, then each block continues where the previous playing block ended.
void computePlayPosition (TransportState& transport, bool playing, bool looping, bool hostSync) noexcept;

// End-of-block bookkeeping: a playing block becomes the one the own transport continues from.
void recordPlayedBlock (TransportState& transport) noexcept;
} // namespace grovik
