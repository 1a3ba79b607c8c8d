#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
 #include <sys/mman.h>
 #include <unistd.h>
#endif

namespace grovik
{
#if defined(__linux__)
// Applies `advice` to the pages lying wholly inside the block (none when it holds no whole page).
inline void adviseWholePages (void* start, std::size_t bytes, int advice) noexcept
{
    const auto pageSize = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    if (start == nullptr || pageSize == 0 || bytes < pageSize)
        return;
    const auto begin = (reinterpret_cast<std::uintptr_t> (start) + pageSize - 1) & ~(pageSize - 1);
    const auto end = (reinterpret_cast<std::uintptr_t> (start) + bytes) & ~(pageSize - 1);
    if (end > begin)
        juce::ignoreUnused (::madvise (reinterpret_cast<void*> (begin), end - begin, advice));
}
#endif

// Maps the pages of fresh memory about to be written in one call. A large block from the
// allocator is not touched until written, so writing it would otherwise fault once per 4 KiB
// page, and on a virtual machine a fault costs several times what the kernel takes to map the
// same pages in bulk: a kit's samples took tens of milliseconds of the engine start in faults
// alone. Pages already mapped are left as they are; where the call is unknown the writes fault
// the pages in as before.
inline void mapForWriting (void* start, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    adviseWholePages (start, bytes, MADV_POPULATE_WRITE);
#else
    juce::ignoreUnused (start, bytes);
#endif
}

// Gives the pages lying wholly inside a block of private memory back to the system: they read
// as zeros afterwards and are mapped again only when written. For memory no thread reads.
inline void releasePages (void* start, std::size_t bytes) noexcept
{
#if defined(__linux__)
    adviseWholePages (start, bytes, MADV_DONTNEED);
#else
    juce::ignoreUnused (start, bytes);
#endif
}
} // namespace grovik
