#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace grovik
{
// A bounded, lock-free queue for exactly one producer thread and one consumer thread.
//
// The storage is a fixed circle of blocks, each a power-of-two ring of slots. A block is empty
// when front == tail and full when advancing tail would reach front, so a block of n slots holds
// n - 1 elements. The producer fills its tail block and, when that is full, moves on to the next
// block of the circle provided the consumer has left it (it is then empty). Nothing is allocated
// after construction, so the audio thread may be either side.
//
// Each index is written by one side only; the other side reads it with acquire semantics and
// keeps a cached copy so it seldom touches the other side's cache line. Publishing an element
// is: copy it into its slot, then store the new tail with release semantics.
template <typename T>
class SpscQueue
{
    static_assert (std::is_trivially_copyable<T>::value,
                   "queue elements are copied by value and dropped without destruction");

public:
    static constexpr std::size_t maxBlockSize = 512;

    // Sized for at least `requestedSize` elements: one block of the smallest power of two above
    // the request, or, when that would exceed twice the maximum block size, several blocks of
    // the maximum size. Throws std::bad_alloc when memory runs out.
    explicit SpscQueue (std::size_t requestedSize)
    {
        std::size_t blockSize = 1;
        while (blockSize < requestedSize + 1)
            blockSize <<= 1;

        std::size_t blockCount = 1;
        if (blockSize > 2 * maxBlockSize)
        {
            blockCount = (requestedSize + 2 * maxBlockSize - 3) / (maxBlockSize - 1);
            blockSize = maxBlockSize;
        }

        largestBlockSize = blockSize;

        Block* first = nullptr;
        Block* last = nullptr;
        try
        {
            for (std::size_t i = 0; i < blockCount; ++i)
            {
                auto* block = new Block (blockSize);
                if (first == nullptr)
                    first = block;
                else
                    last->next.store (block, std::memory_order_relaxed);
                last = block;
            }
        }
        catch (...)
        {
            for (auto* b = first; b != nullptr;)
            {
                auto* n = b->next.load (std::memory_order_relaxed);
                delete b;
                b = n;
            }
            throw;
        }

        last->next.store (first, std::memory_order_relaxed);
        frontBlock.store (first, std::memory_order_relaxed);
        tailBlock.store (first, std::memory_order_relaxed);
        numBlocks = blockCount;
    }

    ~SpscQueue()
    {
        auto* start = frontBlock.load (std::memory_order_relaxed);
        auto* block = start;
        do
        {
            auto* next = block->next.load (std::memory_order_relaxed);
            delete block;
            block = next;
        } while (block != start);
    }

    SpscQueue (const SpscQueue&) = delete;
    SpscQueue& operator= (const SpscQueue&) = delete;

    // Producer only. Copies the element in; false (and nothing changes) when the queue is full.
    bool tryEnqueue (const T& element) noexcept
    {
        auto* block = tailBlock.load (std::memory_order_relaxed);
        const auto blockTail = block->tail.load (std::memory_order_relaxed);
        const auto nextTail = (blockTail + 1) & block->mask;

        if (nextTail != block->cachedFront
            || nextTail != (block->cachedFront = block->front.load (std::memory_order_acquire)))
        {
            block->slots[blockTail] = element;
            block->tail.store (nextTail, std::memory_order_release);
            return true;
        }

        // The tail block is full. The next block of the circle is free when the consumer is not
        // in it: the consumer only leaves a block once it has emptied it.
        auto* next = block->next.load (std::memory_order_relaxed);
        if (next == frontBlock.load (std::memory_order_acquire))
            return false;

        next->cachedFront = next->front.load (std::memory_order_acquire);
        const auto nextBlockTail = next->tail.load (std::memory_order_relaxed);
        next->slots[nextBlockTail] = element;
        next->tail.store ((nextBlockTail + 1) & next->mask, std::memory_order_release);
        tailBlock.store (next, std::memory_order_release);
        return true;
    }

    // Consumer only. The element at the front, or null when the queue is empty. Copy it, act on
    // the copy, then pop().
    T* peek() noexcept
    {
        auto* block = frontBlock.load (std::memory_order_relaxed);
        const auto blockFront = block->front.load (std::memory_order_relaxed);

        if (blockFront != block->cachedTail
            || blockFront != (block->cachedTail = block->tail.load (std::memory_order_acquire)))
            return &block->slots[blockFront];

        if (block == tailBlock.load (std::memory_order_acquire))
            return nullptr;

        // The producer has moved on. Anything it wrote into this block before moving is visible
        // now (the tail-block store released it), so look once more before leaving the block.
        block->cachedTail = block->tail.load (std::memory_order_acquire);
        if (blockFront != block->cachedTail)
            return &block->slots[blockFront];

        auto* next = block->next.load (std::memory_order_relaxed);
        frontBlock.store (next, std::memory_order_release);

        const auto nextFront = next->front.load (std::memory_order_relaxed);
        next->cachedTail = next->tail.load (std::memory_order_acquire);
        if (nextFront != next->cachedTail)
            return &next->slots[nextFront];
        return nullptr;
    }

    // Consumer only. Removes the front element; false when the queue was empty.
    bool pop() noexcept
    {
        if (peek() == nullptr)
            return false;

        auto* block = frontBlock.load (std::memory_order_relaxed);
        const auto blockFront = block->front.load (std::memory_order_relaxed);
        block->front.store ((blockFront + 1) & block->mask, std::memory_order_release);
        return true;
    }

    // Consumer only. Copies the front element out and removes it; false when empty.
    bool tryDequeue (T& out) noexcept
    {
        auto* element = peek();
        if (element == nullptr)
            return false;
        out = *element;
        return pop();
    }

    // Elements queued: exact for the calling side's own view, approximate for the other.
    std::size_t sizeApprox() const noexcept
    {
        std::size_t total = 0;
        auto* start = frontBlock.load (std::memory_order_acquire);
        auto* block = start;
        do
        {
            const auto tail = block->tail.load (std::memory_order_acquire);
            const auto front = block->front.load (std::memory_order_acquire);
            total += (tail - front) & block->mask;
            block = block->next.load (std::memory_order_relaxed);
        } while (block != start);
        return total;
    }

    // Most elements the queue can hold at once.
    std::size_t capacity() const noexcept { return numBlocks * (largestBlockSize - 1); }
    std::size_t blockCount() const noexcept { return numBlocks; }
    std::size_t blockSize() const noexcept { return largestBlockSize; }

private:
    struct Block
    {
        explicit Block (std::size_t size)
            : slots (new T[size]()), mask (size - 1)
        {
        }

        // Consumer side.
        alignas (64) std::atomic<std::size_t> front { 0 };
        std::size_t cachedTail = 0;
        // Producer side.
        alignas (64) std::atomic<std::size_t> tail { 0 };
        std::size_t cachedFront = 0;
        alignas (64) std::atomic<Block*> next { nullptr };
        alignas (64) std::unique_ptr<T[]> slots;
        const std::size_t mask;
    };

    alignas (64) std::atomic<Block*> frontBlock { nullptr };
    alignas (64) std::atomic<Block*> tailBlock { nullptr };
    std::size_t largestBlockSize = 0;
    std::size_t numBlocks = 0;
};
} // namespace grovik
