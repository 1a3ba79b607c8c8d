#include "model/OggPageRun.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace grovik::samples
{
namespace
{
// "OggS", the version, the flags, the position (8 bytes), the serial number, the page number, the
// checksum, the segment count; then one size per segment, and the segments.
constexpr size_t pageHeaderBytes = 27;
constexpr size_t pageVersionAt = 4;
constexpr size_t pageFlagsAt = 5;
constexpr size_t pageChecksumAt = 22;
constexpr size_t pageSegmentCountAt = 26;
constexpr std::uint8_t pageFirstOfStreamFlag = 0x02;
constexpr size_t pageRunReadBytes = 1 << 16;

// The page checksum: polynomial 0x04c11db7, not reflected, starting at 0, over the page with its
// own checksum field taken as zeros.
constexpr std::array<std::uint32_t, 256> pageChecksumTable = []
{
    std::array<std::uint32_t, 256> table {};
    for (std::uint32_t i = 0; i < 256; ++i)
    {
        auto crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        table[i] = crc;
    }
    return table;
}();

std::uint32_t addToPageChecksum (std::uint32_t crc, const std::uint8_t* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        crc = (crc << 8) ^ pageChecksumTable[((crc >> 24) ^ bytes[i]) & 0xff];
    return crc;
}

std::uint32_t pageChecksumOf (const std::uint8_t* page, size_t size)
{
    constexpr std::uint8_t zeros[4] {};
    auto crc = addToPageChecksum (0, page, pageChecksumAt);
    crc = addToPageChecksum (crc, zeros, 4);
    return addToPageChecksum (crc, page + pageChecksumAt + 4, size - pageChecksumAt - 4);
}

std::uint32_t storedPageChecksum (const std::uint8_t* page)
{
    return (std::uint32_t) page[pageChecksumAt] | ((std::uint32_t) page[pageChecksumAt + 1] << 8) | ((std::uint32_t) page[pageChecksumAt + 2] << 16)
           | ((std::uint32_t) page[pageChecksumAt + 3] << 24);
}

// The bytes read so far, grown a chunk at a time (by doubling, so a long run is copied a bounded
// number of times).
class PageRunBytes
{
public:
    explicit PageRunBytes (juce::InputStream& source) : in (source) {}

    // At least `size` bytes read from the start; false when the stream ends first.
    bool holds (size_t size)
    {
        while (filled < size)
        {
            if (block.getSize() < filled + pageRunReadBytes)
                block.setSize (std::max (filled + pageRunReadBytes, block.getSize() * 2), false);
            const auto got = in.read (static_cast<char*> (block.getData()) + filled, (int) pageRunReadBytes);
            if (got <= 0)
                return false;
            filled += (size_t) got;
        }
        return true;
    }

    const std::uint8_t* at (size_t offset) const { return static_cast<const std::uint8_t*> (block.getData()) + offset; }

    juce::MemoryBlock keepFirst (size_t size)
    {
        block.setSize (size, false);
        return std::move (block);
    }

private:
    juce::InputStream& in;
    juce::MemoryBlock block;
    size_t filled = 0;
};

// Holds the bytes before the stream over them is made.
struct OwnedPageRunBytes
{
    juce::MemoryBlock bytes;
};

class PageRunStream final : private OwnedPageRunBytes, public juce::MemoryInputStream
{
public:
    explicit PageRunStream (juce::MemoryBlock&& b) : OwnedPageRunBytes { std::move (b) }, juce::MemoryInputStream (OwnedPageRunBytes::bytes, false) {}
};
} // namespace

OggPageRun readOggPageRun (juce::InputStream& in, int mostStreams)
{
    OggPageRun run;
    PageRunBytes read (in);
    size_t end = 0; // where the run's last page ends
    for (;;)
    {
        if (! read.holds (end + pageHeaderBytes))
            break;
        const auto* page = read.at (end);
        if (std::memcmp (page, "OggS", 4) != 0 || page[pageVersionAt] != 0)
            break;
        const size_t segments = page[pageSegmentCountAt];
        if (! read.holds (end + pageHeaderBytes + segments))
            break;
        page = read.at (end);
        size_t size = pageHeaderBytes + segments;
        for (size_t i = 0; i < segments; ++i)
            size += page[pageHeaderBytes + i];
        if (! read.holds (end + size))
            break;
        page = read.at (end);
        if (pageChecksumOf (page, size) != storedPageChecksum (page))
            break;
        if ((page[pageFlagsAt] & pageFirstOfStreamFlag) != 0)
        {
            if (run.streamsBegun == mostStreams)
            {
                run.beginsMoreStreams = true;
                break;
            }
            ++run.streamsBegun;
        }
        end += size;
    }
    run.bytes = read.keepFirst (end);
    return run;
}

std::unique_ptr<juce::InputStream> streamOwning (juce::MemoryBlock&& bytes)
{
    return std::make_unique<PageRunStream> (std::move (bytes));
}
} // namespace grovik::samples
