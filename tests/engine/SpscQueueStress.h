#pragma once

#include "engine/SpscQueue.h"

#include <cstdint>
#include <thread>

namespace brindlex::test
{
// One producer and one consumer pass `count` numbered elements through a small multi-block queue
// as fast as they can. Returns the number of elements that arrived out of order, corrupted or not
// at all (0 when the queue works). Shared by the unit test and the ThreadSanitizer run.
struct StressElement
{
    std::uint64_t sequence = 0;
    std::uint64_t check = 0;
    char payload[48] = {};
};

inline std::uint64_t runQueueStress (std::uint64_t count)
{
    // Three blocks of 512 slots, so the producer keeps wrapping from block to block.
    grovik::SpscQueue<StressElement> queue (1200);
    std::uint64_t faults = 0;

    std::thread producer ([&queue, count] {
        for (std::uint64_t i = 0; i < count;)
        {
            StressElement e;
            e.sequence = i;
            e.check = i * 2654435761u + 7;
            for (int k = 0; k < 48; ++k)
                e.payload[k] = static_cast<char> ((i + static_cast<std::uint64_t> (k)) & 0x7f);
            if (queue.tryEnqueue (e))
                ++i;
            else
                std::this_thread::yield();
        }
    });

    std::uint64_t expected = 0;
    while (expected < count)
    {
        if (auto* e = queue.peek())
        {
            const StressElement copy = *e;
            queue.pop();
            bool ok = copy.sequence == expected && copy.check == expected * 2654435761u + 7;
            for (int k = 0; k < 48 && ok; ++k)
                ok = copy.payload[k] == static_cast<char> ((expected + static_cast<std::uint64_t> (k)) & 0x7f);
            if (! ok)
                ++faults;
            expected = copy.sequence + 1;
        }
        else
        {
            std::this_thread::yield();
        }
    }

    producer.join();
    if (queue.peek() != nullptr)
        ++faults;
    return faults;
}
} // namespace brindlex::test
