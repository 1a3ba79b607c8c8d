#include "model/OggStreamScan.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace grovik::samples
{
namespace
{
// "OggS", the format version, then the flags: the second bit marks a stream's first page.
constexpr std::string_view capturePattern = "OggS";
constexpr size_t flagsOffset = 5;
constexpr char firstPageFlag = 0x02;
constexpr size_t headerStartBytes = flagsOffset + 1;
constexpr int scanChunkBytes = 1 << 16;
} // namespace

int oggStreamsBegun (juce::InputStream& in, int enough)
{
    int found = 0;
    // Each chunk is searched with the last bytes of the one before it in front, so that a header
    // split between two chunks is found once.
    std::vector<char> buffer ((size_t) scanChunkBytes + headerStartBytes - 1);
    size_t kept = 0;
    while (found < enough)
    {
        const auto got = in.read (buffer.data() + kept, scanChunkBytes);
        if (got <= 0)
            break;
        const std::string_view bytes (buffer.data(), kept + (size_t) got);
        // A header whose flags lie past the end is looked at again with the next chunk.
        for (auto at = bytes.find (capturePattern); at != std::string_view::npos && at + headerStartBytes <= bytes.size() && found < enough;
             at = bytes.find (capturePattern, at + 1))
            if ((bytes[at + flagsOffset] & firstPageFlag) != 0)
                ++found;
        kept = std::min (bytes.size(), headerStartBytes - 1);
        std::copy (bytes.end() - (std::ptrdiff_t) kept, bytes.end(), buffer.begin());
    }
    return found;
}
} // namespace grovik::samples
