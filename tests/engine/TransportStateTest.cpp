#include "engine/TransportState.h"

#include <gtest/gtest.h>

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
