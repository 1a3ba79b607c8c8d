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

// A chunk at `at` runs past the file's end. Before the audio the reader must walk through it to
// reach the audio, so the file is refused; after the audio it is where the file ends for the
// reader.
void chunkRunsPast (juce::int64 at, UncompressedChunks& out)
{
    if (out.audioEnd < 0)
        out.chunkRunsPastTheEnd = true;
    else
        out.readerEnd = at;
}

// The file ends within a chunk's header at `at` (after the audio: where a download stopped); the
// reader would read its length as 0 and believe its id. Before the audio, the reader finds no
// audio there anyway.
void headerCutAt (juce::int64 at, juce::int64 fileBytes, UncompressedChunks& out)
{
    if (out.audioEnd >= 0 && at < fileBytes)
        out.readerEnd = at;
}

// More bytes than any file holds. An RF64 file's `ds64` chunk gives its sizes in 64 bits, which
// JUCE's reader adds to its position unchecked (the audio's as a signed number, so one near 2^63
// overflows there); here they are bounded before any sum.
constexpr juce::uint64 mostRf64Bytes = (juce::uint64) 1 << 62;

// RIFF: little-endian lengths, each chunk padded to an even length. An RF64 file gives its own
// length and its audio's in a `ds64` chunk, and 0xffffffff in their 32-bit fields; the reader
// takes them only from a `ds64` chunk of at least 28 bytes right after the header. A chunk other
// than the audio's ends within the file only with its pad byte: the reader walks a `LIST` of
// `adtl` labels up to the chunk's padded end, and on a stream that stops at the file's end, one
// byte short of that, it would stay there for ever.
void walkRiff (juce::InputStream& in, juce::int64 fileBytes, bool rf64, juce::uint32 riffBytes, UncompressedChunks& out)
{
    juce::int64 end = rf64 ? fileBytes : 8 + (juce::int64) riffBytes;
    juce::int64 rf64AudioBytes = 0;
    juce::int64 at = 12;
    while (at < end)
    {
        juce::uint8 header[8];
        if (at + 8 > fileBytes)
        {
            headerCutAt (at, fileBytes, out);
            return;
        }
        if (! readChunkBytesAt (in, at, header, 8))
            return;
        juce::int64 bytes = chunkLittle32 (header + 4);
        if (rf64 && at == 12 && chunkIdIs (header, "ds64") && bytes >= 28)
        {
            juce::uint8 sizes[16];
            if (at + 8 + 16 > fileBytes || ! readChunkBytesAt (in, at + 8, sizes, 16))
                return;
            const auto riffSize = juce::ByteOrder::littleEndianInt64 (sizes);
            const auto audioSize = juce::ByteOrder::littleEndianInt64 (sizes + 8);
            if (audioSize > mostRf64Bytes)
            {
                out.chunkRunsPastTheEnd = true;
                return;
            }
            // The container ends no further than the file, whatever it claims.
            end = 8 + (juce::int64) std::min (riffSize, (juce::uint64) fileBytes);
            rf64AudioBytes = (juce::int64) audioSize;
        }
        if (chunkIdIs (header, "data"))
        {
            if (rf64 && rf64AudioBytes > 0)
                bytes = rf64AudioBytes;
            out.audioStart = at + 8;
            out.audioEnd = at + 8 + bytes;
        }
        else if (bytes + (bytes & 1) > fileBytes - (at + 8))
        {
            chunkRunsPast (at, out);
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
    while (at < end)
    {
        juce::uint8 header[8];
        if (at + 8 > fileBytes)
        {
            headerCutAt (at, fileBytes, out);
            return;
        }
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
            out.audioEnd = at + 8 + bytes;
        }
        else if (bytes > fileBytes - (at + 8))
        {
            chunkRunsPast (at, out);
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
    chunks.readerEnd = std::max<juce::int64> (0, fileBytes);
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
