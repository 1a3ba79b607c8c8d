#include "engine/EngineMessages.h"
#include "engine/SpscQueue.h"
#include "SpscQueueStress.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <cstring>

namespace
{
using grovik::EngineCommand;
using grovik::EngineCommandType;
using grovik::SpscQueue;

TEST (SpscQueue, BlockLayoutFollowsTheRequestedSize)
{
    struct Case
    {
        std::size_t requested, blocks, blockSize;
    };
    const Case cases[] = {
        { 1, 1, 2 },       // smallest power of two above 1 + 1
        { 7, 1, 8 },
        { 256, 1, 512 },   // the score-line queue
        { 511, 1, 512 },
        { 1023, 1, 1024 }, // 1024 slots is still one block
        { 1024, 4, 512 },  // the command queues: floor((1024 + 1021) / 511) = 4
        { 2000, 5, 512 },
    };
    for (const auto& c : cases)
    {
        SpscQueue<int> q (c.requested);
        EXPECT_EQ (q.blockCount(), c.blocks) << c.requested;
        EXPECT_EQ (q.blockSize(), c.blockSize) << c.requested;
        EXPECT_GE (q.capacity(), c.requested) << c.requested;
    }
}

TEST (SpscQueue, OneBlockQueueHolds511AndRefusesThe512th)
{
    SpscQueue<grovik::ScoreLine> q (grovik::scoreLineQueueSize);
    grovik::ScoreLine line;
    for (int i = 0; i < 511; ++i)
    {
        std::snprintf (line.text, sizeof (line.text), "i %d", i);
        ASSERT_TRUE (q.tryEnqueue (line)) << i;
    }
    EXPECT_FALSE (q.tryEnqueue (line));
    EXPECT_EQ (q.sizeApprox(), 511u);

    // Draining one frees exactly one slot; order is first in, first out.
    grovik::ScoreLine out;
    ASSERT_TRUE (q.tryDequeue (out));
    EXPECT_STREQ (out.text, "i 0");
    EXPECT_TRUE (q.tryEnqueue (line));
    EXPECT_FALSE (q.tryEnqueue (line));
}

TEST (SpscQueue, MultiBlockQueueKeepsOrderAcrossBlocksAndWraps)
{
    SpscQueue<int> q (grovik::commandQueueSize);
    ASSERT_EQ (q.capacity(), 4u * 511u);

    // Fill completely, then drain and refill several times so every block is reused from every
    // position; the order must hold throughout.
    int next = 0, expected = 0;
    for (int round = 0; round < 5; ++round)
    {
        while (q.tryEnqueue (next))
            ++next;
        // A block the consumer is still reading is not refilled until it has been emptied,
        // so after a partial drain up to one block's worth of room waits.
        if (round == 0)
            EXPECT_EQ (q.sizeApprox(), 4u * 511u);
        else
            EXPECT_GE (q.sizeApprox(), 3u * 511u) << round;

        const int drain = 700 + round * 211; // uneven amounts leave the front mid-block
        for (int i = 0; i < drain; ++i)
        {
            int v = -1;
            ASSERT_TRUE (q.tryDequeue (v));
            ASSERT_EQ (v, expected++);
        }
    }
    int v = -1;
    while (q.tryDequeue (v))
        ASSERT_EQ (v, expected++);
    EXPECT_EQ (expected, next);
    EXPECT_EQ (q.peek(), nullptr);
    EXPECT_FALSE (q.pop());
    EXPECT_EQ (q.sizeApprox(), 0u);
}

TEST (SpscQueue, CommandQueueTakes1024InARowAndPeekDoesNotConsume)
{
    grovik::EngineCommandQueue q (grovik::commandQueueSize);
    for (int i = 0; i < 1024; ++i)
    {
        EngineCommand c;
        c.type = EngineCommandType::SelectSlot;
        c.slot = i;
        ASSERT_TRUE (q.tryEnqueue (c)) << i;
    }
    ASSERT_NE (q.peek(), nullptr);
    EXPECT_EQ (q.peek()->slot, 0);
    EXPECT_EQ (q.peek()->slot, 0);
    ASSERT_TRUE (q.pop());
    EXPECT_EQ (q.peek()->slot, 1);
}

TEST (SpscQueue, CommandThatDoesNotFitIsDisposedAndFlagsARebuild)
{
    grovik::EngineCommandQueue q (1);
    std::atomic<bool> rebuild { false };
    int disposed = 0;
    auto dispose = [&disposed] (EngineCommand& c) {
        ++disposed;
        delete c.buffer;
        c = EngineCommand();
    };

    EngineCommand plain;
    plain.type = EngineCommandType::SelectSlot;
    EXPECT_TRUE (grovik::enqueueCommandOrFlagRebuild (q, plain, rebuild, dispose));
    EXPECT_FALSE (rebuild.load());

    // Full now: a command without objects only flags the rebuild.
    EXPECT_FALSE (grovik::enqueueCommandOrFlagRebuild (q, plain, rebuild, dispose));
    EXPECT_TRUE (rebuild.load());
    EXPECT_EQ (disposed, 0);

    // A command carrying an object hands it back for freeing.
    rebuild = false;
    EngineCommand withBuffer;
    withBuffer.type = EngineCommandType::SetSlotBuffer;
    withBuffer.buffer = new juce::AudioBuffer<float> (2, 64);
    EXPECT_FALSE (grovik::enqueueCommandOrFlagRebuild (q, withBuffer, rebuild, dispose));
    EXPECT_TRUE (rebuild.load());
    EXPECT_EQ (disposed, 1);
}

TEST (SpscQueue, TwoThreadStressDeliversEverythingInOrder)
{
    EXPECT_EQ (brindlex::test::runQueueStress (200000), 0u);
}
} // namespace
