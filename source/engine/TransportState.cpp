#include "engine/TransportState.h"

namespace grovik
{
void computePlayPosition (TransportState& transport, bool playing, bool looping, bool hostSync) noexcept
{
    if (! playing)
    {
        transport.state = transport.playing ? TransportState::stoppedThisBlock : TransportState::stopped;
    }
    else if (! transport.playing)
    {
        transport.state = TransportState::startedThisBlock;
        transport.lastBlockStartPpq = std::numeric_limits<double>::max();
        transport.lastBlockBeats = 0.0;
    }
    else
    {
        transport.state = TransportState::playingState;
    }

    transport.playing = playing;
    transport.looping = looping;

    if (! hostSync)
    {
        if (transport.state == TransportState::startedThisBlock)
            transport.ppqPosition = 0.0;
        else if (transport.state == TransportState::playingState)
            transport.ppqPosition = transport.lastBlockStartPpq + transport.lastBlockBeats;
    }

    transport.blockStartPpq = transport.ppqPosition;
    transport.blockBeats = transport.sampleRate > 0.0
                               ? transport.bpm / (transport.sampleRate * 60.0) * (double) transport.numSamples
                               : 0.0;
}

void recordPlayedBlock (TransportState& transport) noexcept
{
    if (transport.playing)
    {
        transport.lastBlockStartPpq = transport.ppqPosition;
        transport.lastBlockBeats = transport.blockBeats;
    }
}
} // namespace grovik
