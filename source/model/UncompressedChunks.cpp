#include "model/UncompressedChunks.h"

#include <algorithm>
#include <cstring>

namespace grovik::samples
{
namespace
{
bool chunkIdIs (const juce::uint8* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

juce::uint32 chunkLittle32 (const juce::uint8* b) { return juce::ByteOrder::littleEndianInt (b); }
juce::uint32 chunkBig32 (const juce::uint8* b) { return juce::ByteOrder::bigEndianInt (b); }

bool readChunkBytesAt (juce::InputStream& in, juce::int64 at, void* out, int bytes)
{
    return in.setPosition (at) && in.getPosition() == at && in.read (out, bytes) == bytes;
}

// RIFF: little-endian lengths, each chunk padded to an even length. An RF64 file gives its own
// length and its audio's in a `ds64` chunk, and 0xffffffff in their 32-bit fields.
void walkRiff (juce::InputStream& in, juce::int64 fileBytes, bool rf64, juce::uint32 riffBytes, UncompressedChunks& out)
{
    juce::int64 end = rf64 ? fileBytes : 8 + (juce::int64) riffBytes;
    juce::int64 rf64AudioBytes = 0;
    juce::int64 at = 12;
    while (at < end && at + 8 <= fileBytes)
    {
        juce::uint8 header[8];
        if (! readChunkBytesAt (in, at, header, 8))
            return;
        juce::int64 bytes = chunkLittle32 (header + 4);
        if (rf64 && chunkIdIs (header, "ds64") && bytes >= 16 && at + 8 + 16 <= fileBytes)
        {
            juce::uint8 sizes[16];
            if (! readChunkBytesAt (in, at + 8, sizes, 16))
                return;
            end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes);
            rf64AudioBytes = (juce::int64) juce::ByteOrder::littleEndianInt64 (sizes + 8);
        }
        if (chunkIdIs (header, "data"))
        {
            out.audioStart = at + 8;
            if (rf64 && rf64AudioBytes > 0)
                bytes = rf64AudioBytes;
        }
        else if (bytes > fileBytes - (at + 8))
        {
            out.chunkRunsPastTheEnd = true;
            return;
        }
        at += 8 + bytes + (bytes & 1);
    }
}

// AIFF: big-endian lengths, the container's a signed one (as its reader reads it), each chunk
// ending on an even offset. The audio begins after the `SSND` chunk's offset and block size
// fields, and as many bytes further as its offset field says.
void walkAiff (juce::InputStream& in, juce::int64 fileBytes, juce::uint32 formBytes, UncompressedChunks& out)
{
    const juce::int64 end = 8 + (juce::int64) (juce::int32) formBytes;
    juce::int64 at = 12;
    while (at < end && at + 8 <= fileBytes)
    {
        juce::uint8 header[8];
        if (! readChunkBytesAt (in, at, header, 8))
            return;
        const juce::int64 bytes = chunkBig32 (header + 4);
        if (chunkIdIs (header, "SSND"))
        {
            juce::uint8 offset[4];
            if (at + 12 > fileBytes || ! readChunkBytesAt (in, at + 8, offset, 4))
                return;
            // An offset that points outside the file leaves no bytes of audio (or all of them).
            out.audioStart = std::clamp<juce::int64> (at + 16 + (juce::int32) chunkBig32 (offset), 0, fileBytes);
        }
        else if (bytes > fileBytes - (at + 8))
        {
            out.chunkRunsPastTheEnd = true;
            return;
        }
        const auto chunkEnd = at + 8 + bytes;
        at = chunkEnd + (chunkEnd & 1);
    }
}
} // namespace

UncompressedChunks readUncompressedChunks (juce::InputStream& in)
{
    UncompressedChunks chunks;
    const auto fileBytes = in.getTotalLength();
    juce::uint8 head[12];
    if (fileBytes < 12 || ! readChunkBytesAt (in, 0, head, 12))
        return chunks;
    const bool riff = chunkIdIs (head, "RIFF"), rf64 = chunkIdIs (head, "RF64");
    if ((riff || rf64) && chunkIdIs (head + 8, "WAVE"))
        walkRiff (in, fileBytes, rf64, chunkLittle32 (head + 4), chunks);
    else if (chunkIdIs (head, "FORM") && (chunkIdIs (head + 8, "AIFF") || chunkIdIs (head + 8, "AIFC")))
        walkAiff (in, fileBytes, chunkBig32 (head + 4), chunks);
    else
        return chunks;
    chunks.recognised = true;
    return chunks;
}
} // namespace grovik::samples
