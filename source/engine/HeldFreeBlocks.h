#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdlib>
#include <vector>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif

namespace grovik
{
// Keeps large blocks the C library's allocator holds free out of reach while it lives. The
// engine's sample tables are blocks of tens of megabytes that it asks for cleared: one the
// allocator maps afresh is zeros without a page touched, while one it carves out of memory it
// holds free (what earlier engines and instances gave back) is cleared by writing every page,
// which cost a second of prepareToPlay and left every page resident. So the blocks of that size
// the calling thread's heap can still serve are taken (never written) until the allocator maps
// one afresh, and given back when this goes: the engine compiled and started meanwhile on the
// same thread finds none.
class HeldFreeBlocks
{
public:
    HeldFreeBlocks (std::size_t bytes, int most)
    {
#if defined(__GLIBC__)
        for (int i = 0; i < most; ++i)
        {
            const auto mappedBefore = ::mallinfo2().hblks;
            void* block = std::malloc (bytes);
            if (block == nullptr)
                break;
            if (::mallinfo2().hblks > mappedBefore)
            {
                std::free (block);
                break;
            }
            blocks.push_back (block);
        }
#else
        juce::ignoreUnused (bytes, most);
#endif
    }

    ~HeldFreeBlocks()
    {
        for (void* block : blocks)
            std::free (block);
    }

    int held() const noexcept { return (int) blocks.size(); }

    HeldFreeBlocks (const HeldFreeBlocks&) = delete;
    HeldFreeBlocks& operator= (const HeldFreeBlocks&) = delete;

private:
    std::vector<void*> blocks;
};
} // namespace grovik
