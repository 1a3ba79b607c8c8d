#include "engine/TransportState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
using grovik::TransportState;

TEST (TransportState, StateMachineFollowsPlayingFlag)
{
    struct Case
    {
        bool playing;
        int expectedState;
    };
    // stopped -> started -> playing -> playing -> stopped in block -> stopped -> started ->
    // stopped in block -> started (straight from 2)
    const Case sequence[] = { { false, 0 }, { true, 1 }, { true, 3 }, { true, 3 }, { false, 2 },
                              { false, 0 }, { true, 1 }, { false, 2 }, { true, 1 } };

    TransportState t;
    EXPECT_EQ (t.state, 0);
    EXPECT_EQ (t.blockStartPpq, std::numeric_limits<double>::max());
    int i = 0;
    for (const auto& c : sequence)
    {
        grovik::computePlayPosition (t, c.playing, false, true);
        EXPECT_EQ (t.state, c.expectedState) << "block " << i;
        EXPECT_EQ (t.playing, c.playing);
        ++i;
    }
}

TEST (TransportState, OwnTransportAdvancesFromZeroAndRestartsAtZero)
{
    TransportState t;
    t.sampleRate = 44100.0;
    t.bpm = 120.0;
    t.numSamples = 441;

    for (int block = 0; block < 5; ++block)
    {
        grovik::computePlayPosition (t, true, false, false);
        EXPECT_NEAR (t.blockStartPpq, 0.02 * block, 1e-12) << block;
        EXPECT_NEAR (t.blockBeats, 0.02, 1e-12);
        grovik::recordPlayedBlock (t);
    }

    // A stop keeps the position ...
    grovik::computePlayPosition (t, false, false, false);
    EXPECT_EQ (t.state, 2);
    EXPECT_NEAR (t.blockStartPpq, 0.08, 1e-12);
    grovik::recordPlayedBlock (t);
    grovik::computePlayPosition (t, false, false, false);
    EXPECT_NEAR (t.blockStartPpq, 0.08, 1e-12);

    // ... a new start goes back to 0.
    grovik::computePlayPosition (t, true, false, false);
    EXPECT_EQ (t.state, 1);
    EXPECT_EQ (t.blockStartPpq, 0.0);
}

TEST (TransportState, HostSyncKeepsTheHostPositionAndLoopFlag)
{
    TransportState t;
    t.sampleRate = 48000.0;
    t.bpm = 90.0;
    t.numSamples = 512;
    t.ppqPosition = 17.25;
    grovik::computePlayPosition (t, true, true, true);
    EXPECT_EQ (t.state, 1);
    EXPECT_EQ (t.blockStartPpq, 17.25);
    EXPECT_TRUE (t.looping);
    EXPECT_EQ (t.lastBlockStartPpq, std::numeric_limits<double>::max());
    EXPECT_NEAR (t.blockBeats, 90.0 / (48000.0 * 60.0) * 512.0, 1e-15);

    // A started block that the audio block records becomes the base of the next own-transport block.
    grovik::recordPlayedBlock (t);
    EXPECT_EQ (t.lastBlockStartPpq, 17.25);
}
} // namespace

namespace
{
// The own transport counts whole samples: after a long run, and across a tempo change, the block
// start is exactly the ticks its samples cover (48000 Hz: 4 ticks a sample at 120 bpm, 3 at 90),
// where adding up each block's beats would have drifted off them.
TEST (TransportState, OwnTransportPositionIsExactAfterLongRunsAndTempoChanges)
{
    TransportState t;
    t.sampleRate = 48000.0;
    t.bpm = 120.0;
    t.numSamples = 441;

    std::int64_t ticks = 0;
    int mismatches = 0;
    for (int block = 0; block < 40000; ++block) // 6 minutes
    {
        if (block == 30000)
            t.bpm = 90.0;
        grovik::computePlayPosition (t, true, false, false);
        if (grovik::positionTicks (t, 0) != (double) ticks)
            ++mismatches;
        EXPECT_NEAR (t.blockStartPpq, (double) ticks / 96000.0, 1e-9);
        // Inside the block too: the last sample's position.
        if (grovik::positionTicks (t, 440) != (double) (ticks + 440 * (t.bpm == 120.0 ? 4 : 3)))
            ++mismatches;
        ticks += 441 * (t.bpm == 120.0 ? 4 : 3);
        grovik::recordPlayedBlock (t);
    }
    EXPECT_EQ (mismatches, 0);
}

// A host's beat position carries the rounding of its own arithmetic; a position that is exactly
// on a tick still reads as that tick.
TEST (TransportState, HostPositionRoundingDoesNotMoveATickOffItsSample)
{
    TransportState t;
    t.sampleRate = 48000.0;
    t.bpm = 120.0;
    t.numSamples = 512;
    int mismatches = 0;
    for (std::int64_t sample = 0; sample < 48000 * 600; sample += 512 * 97)
    {
        t.ppqPosition = (double) sample / t.sampleRate * t.bpm / 60.0;
        grovik::computePlayPosition (t, true, false, true);
        for (int j : { 0, 1, 255, 511 })
            if (grovik::positionTicks (t, j) != (double) ((sample + j) * 4))
                ++mismatches;
    }
    EXPECT_EQ (mismatches, 0);
}
} // namespace

namespace
{
// A host's block as its play head gives it: the beat position (kept on a grid of 1/1920 beat,
// rounded down, as a host that counts musical time in ticks does) and the sample count.
void coarseHostBlock (TransportState& t, std::int64_t sample, bool withBeats = true, bool withSamples = true)
{
    const double beats = (double) sample / t.sampleRate * t.bpm / 60.0;
    t.ppqPosition = std::floor (beats * 1920.0) / 1920.0;
    t.hostBeatsKnown = withBeats;
    t.hostSamplesKnown = withSamples;
    t.hostSamples = sample;
    grovik::computePlayPosition (t, true, false, true);
}

// While the host plays on, its sample count continues block after block: every block starts on
// the tick its samples reach from the start, not on the host's coarse beat position. A move of
// the host (its samples jump, or its beat position leaves the counted one) is followed at once.
TEST (TransportState, AHostPlayingOnIsCountedInSamplesAndFollowedWhenItMoves)
{
    TransportState t;
    t.sampleRate = 48000.0;
    t.bpm = 120.0;
    std::int64_t sample = 0;
    int mismatches = 0;
    for (int block = 0; block < 2000; ++block)
    {
        t.numSamples = (std::uint32_t) (1 + (block * 389) % 700);
        coarseHostBlock (t, sample);
        if (grovik::positionTicks (t, 0) != (double) (sample * 4) || grovik::positionTicks (t, 7) != (double) ((sample + 7) * 4))
            ++mismatches;
        grovik::recordPlayedBlock (t);
        sample += t.numSamples;
    }
    EXPECT_EQ (mismatches, 0);

    // A locate: the host's samples jump, and its beat position is taken as it comes.
    sample = 480007;
    coarseHostBlock (t, sample);
    EXPECT_EQ (t.blockStartPpq, std::floor ((double) sample / 24000.0 * 1920.0) / 1920.0);
    grovik::recordPlayedBlock (t);
    sample += t.numSamples;

    // The samples run on but the beat position moved by a beat (a host whose sample count goes on
    // through its loop): the beat position is taken.
    t.ppqPosition = (double) sample / 24000.0 - 1.0;
    t.hostSamples = sample;
    grovik::computePlayPosition (t, true, false, true);
    EXPECT_EQ (t.blockStartPpq, (double) sample / 24000.0 - 1.0);
    grovik::recordPlayedBlock (t);
    sample += t.numSamples;

    // While the tempo moves, the host's beat position is taken as it comes.
    t.bpm = 121.0;
    t.ppqPosition = 1000.0005;
    t.hostSamples = sample;
    grovik::computePlayPosition (t, true, false, true);
    EXPECT_EQ (t.blockStartPpq, 1000.0005);
}

// A host that gives only a sample count is followed by it (the beat position of a constant
// tempo from sample 0); one that gives only a beat position keeps to it block by block.
TEST (TransportState, AHostWithOnlySamplesOrOnlyBeatsIsFollowed)
{
    TransportState t;
    t.sampleRate = 48000.0;
    t.bpm = 90.0;
    t.numSamples = 333;
    coarseHostBlock (t, 96000, false, true);
    EXPECT_EQ (t.blockStartPpq, 3.0);
    grovik::recordPlayedBlock (t);
    coarseHostBlock (t, 96333, false, true);
    EXPECT_EQ (grovik::positionTicks (t, 0), 96333.0 * 3.0);
    grovik::recordPlayedBlock (t);

    // A locate of the samples alone moves the position too.
    coarseHostBlock (t, 192000, false, true);
    EXPECT_EQ (t.blockStartPpq, 6.0);

    TransportState beatsOnly;
    beatsOnly.sampleRate = 48000.0;
    beatsOnly.bpm = 120.0;
    beatsOnly.numSamples = 512;
    for (const std::int64_t at : { 0, 512, 1024 })
    {
        coarseHostBlock (beatsOnly, at, true, false);
        EXPECT_EQ (beatsOnly.blockStartPpq, std::floor ((double) at / 24000.0 * 1920.0) / 1920.0);
        grovik::recordPlayedBlock (beatsOnly);
    }
}
} // namespace
