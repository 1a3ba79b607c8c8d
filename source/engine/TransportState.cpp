#include "engine/TransportState.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr double tickGrid = 1048576.0; // 2^20 steps per tick
constexpr double secondsPerMinute = 60.0;

// Ticks covered by `samples` samples at a tempo and rate. The sample count times the ticks per
// second is a whole number for any tempo with a short binary fraction (whole, halves, quarters...),
// so the one division is the only rounding.
double spanTicks (std::int64_t samples, double bpm, double sampleRate) noexcept
{
    if (sampleRate <= 0.0)
        return 0.0;
    const double ticksPerSecond = bpm * (TransportState::ticksPerBeat / secondsPerMinute);
    return (double) samples * ticksPerSecond / sampleRate;
}

void setAnchor (TransportState& transport, double ticks) noexcept
{
    transport.anchorTicks = ticks;
    transport.anchorSamples = 0;
    transport.anchorBpm = transport.bpm;
    transport.anchorSampleRate = transport.sampleRate;
}

// The ticks `samples` samples after the anchor cover, counted at the anchor's tempo and rate.
double countedTicks (const TransportState& transport, std::int64_t samples) noexcept
{
    return onTickGrid (transport.anchorTicks + spanTicks (samples, transport.anchorBpm, transport.anchorSampleRate));
}

// With host sync: the block's start from the host's play head (see TransportState).
void followHostClock (TransportState& transport) noexcept
{
    const bool playsOn = transport.state == TransportState::playingState && transport.hostClockRunning;
    const bool samplesContinue = transport.hostSamplesKnown
                                     ? transport.hostSamples == transport.hostSamplesAfterLastBlock
                                     : ! transport.hostBeatsKnown;
    // While the tempo moves, a host's beat position holds what its tempo did inside the last
    // block, which counting at one tempo per block cannot: the position is the host's then.
    const bool steadyTempo = transport.anchorBpm == transport.bpm && transport.anchorSampleRate == transport.sampleRate;
    bool counted = false;
    if (playsOn && samplesContinue && (steadyTempo || ! transport.hostBeatsKnown))
    {
        const auto samples = transport.anchorSamples + transport.lastBlockSamples;
        const double ticks = countedTicks (transport, samples);
        const double tolerance = TransportState::hostPositionToleranceSeconds * transport.bpm / secondsPerMinute
                                 * TransportState::ticksPerBeat;
        if (! transport.hostBeatsKnown || std::abs (transport.ppqPosition * TransportState::ticksPerBeat - ticks) <= tolerance)
        {
            transport.anchorSamples = samples;
            transport.ppqPosition = ticks / TransportState::ticksPerBeat;
            // The samples counted so far went by at the anchor's tempo and rate.
            if (! steadyTempo)
                setAnchor (transport, ticks);
            counted = true;
        }
    }
    if (! counted)
    {
        if (! transport.hostBeatsKnown && transport.hostSamplesKnown && transport.sampleRate > 0.0)
            transport.ppqPosition = (double) transport.hostSamples / transport.sampleRate * transport.bpm / secondsPerMinute;
        setAnchor (transport, transport.ppqPosition * TransportState::ticksPerBeat);
    }
    transport.hostClockRunning = transport.playing;
}
} // namespace

double onTickGrid (double ticks) noexcept
{
    return std::round (ticks * tickGrid) / tickGrid;
}

double positionTicks (const TransportState& transport, std::int64_t sampleInBlock) noexcept
{
    return onTickGrid (transport.anchorTicks
                       + spanTicks (transport.anchorSamples + sampleInBlock, transport.bpm, transport.sampleRate));
}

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
        {
            transport.ppqPosition = 0.0;
            setAnchor (transport, 0.0);
            transport.ownClockRunning = true;
        }
        else if (transport.state == TransportState::playingState)
        {
            // The previous block ended where it started plus its span. While nothing moved the
            // position during that block (a jump changes ppqPosition after the block start) the
            // own clock counts on from its anchor in whole samples; otherwise it anchors anew.
            const bool continues = transport.ownClockRunning && transport.lastBlockStartPpq == transport.blockStartPpq;
            double startTicks;
            if (continues)
            {
                transport.anchorSamples += transport.lastBlockSamples;
                startTicks = countedTicks (transport, transport.anchorSamples);
            }
            else
            {
                startTicks = (transport.lastBlockStartPpq + transport.lastBlockBeats) * TransportState::ticksPerBeat;
            }

            // The samples counted so far went by at the anchor's tempo and rate; a new tempo or
            // rate counts from here.
            if (! continues || transport.anchorBpm != transport.bpm || transport.anchorSampleRate != transport.sampleRate)
                setAnchor (transport, startTicks);
            transport.ownClockRunning = true;
            transport.ppqPosition = startTicks / TransportState::ticksPerBeat;
        }
    }
    else
    {
        transport.ownClockRunning = false;
        followHostClock (transport);
    }

    if (! hostSync && (transport.state == TransportState::stopped || transport.state == TransportState::stoppedThisBlock))
        setAnchor (transport, transport.ppqPosition * TransportState::ticksPerBeat);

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
        transport.lastBlockSamples = transport.numSamples;
    }
    transport.hostSamplesAfterLastBlock = transport.hostSamples + transport.numSamples;
}
} // namespace grovik
