#pragma once

// How much audio a compressed sample really holds. A FLAC or Ogg Vorbis header may claim any
// length (and a FLAC header any rate) whatever its frames hold: a file of a few kilobytes can
// claim half a minute at 384 kHz. Only decoding tells, so the stream is decoded here, block by
// block, and thrown away; nothing is kept but the count, so nothing is allocated by the claim.

#include <juce_core/juce_core.h>

namespace grovik::samples
{
enum class CompressedFormat
{
    flac,
    oggVorbis
};

struct DecodedLength
{
    // False when the decoder could not start, or the stream's frames changed their channel
    // count, rate or bit depth on the way: not one sample the program can play.
    bool coherent = false;
    juce::int64 frames = 0; // decoded, up to the limits asked for
    double rate = 0.0;      // as the decoded frames carry it (FLAC frames carry their own)
    int channels = 0;
    int bitsPerSample = 0;  // FLAC only (0 for Ogg Vorbis, which decodes to floats)
};

// Decodes `in` from its start until it ends, until `maxFrames` frames came out, or until the frames run past
// `secondsLimit` at their own rate (then one frame more than that is reported). An Ogg Vorbis file
// is read as a stream, without seeking, through each of its chained streams in turn: it is
// coherent only when every stream that decodes to any frames has the first one's channels and
// rate, whatever their pages claim. The stream is the same one the reader that plays the sample
// is then given, so what was counted is what is played.
DecodedLength decodeLength (CompressedFormat format, juce::InputStream& in, juce::int64 maxFrames, double secondsLimit);

// A FLAC file's STREAMINFO block, read from the start of `in` as a reader reads it when it opens
// the file, without decoding any audio.
struct FlacHeader
{
    bool found = false; // false when the file has no STREAMINFO block (it is no FLAC file)
    double rate = 0.0;
    int channels = 0;
    int bitsPerSample = 0;
    juce::uint64 frames = 0; // 0 is "unknown", as a FLAC file written to a pipe has
};

FlacHeader readFlacHeader (juce::InputStream& in);
} // namespace grovik::samples
