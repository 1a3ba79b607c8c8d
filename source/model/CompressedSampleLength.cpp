#include "model/CompressedSampleLength.h"

#include <FLAC/stream_decoder.h>
// Only the callbacks given below are used: vorbisfile's own stdio ones would be unused statics.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <memory>

namespace grovik::samples
{
namespace
{
// The most a callback reads from the file at once.
constexpr int readChunkBytes = 1 << 16;

struct Limits
{
    juce::int64 maxFrames;
    double maxSeconds;

    bool reachedBy (const DecodedLength& d) const noexcept
    {
        return d.frames >= maxFrames || (d.rate > 0.0 && (double) d.frames > maxSeconds * d.rate);
    }
};

//==============================================================================
struct FlacCount
{
    juce::InputStream& in;
    DecodedLength result;
    bool started = false;
    bool changed = false;
};

// The decoder reads the file a chunk at a time through whichever context it was given; every
// context keeps the file as `in`.
template <typename Context>
FLAC__StreamDecoderReadStatus flacRead (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
{
    auto& in = static_cast<Context*> (data)->in;
    const auto got = in.read (buffer, (int) std::min<size_t> (*bytes, (size_t) readChunkBytes));
    if (got <= 0)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    *bytes = (size_t) got;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

template <typename Context>
FLAC__bool flacAtEnd (const FLAC__StreamDecoder*, void* data)
{
    return static_cast<Context*> (data)->in.isExhausted();
}

FLAC__StreamDecoderWriteStatus flacFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[],
                                          void* data)
{
    auto& count = *static_cast<FlacCount*> (data);
    const auto& header = frame->header;
    auto& r = count.result;
    if (! count.started)
    {
        // Each frame carries its own rate; the header's is only a claim.
        count.started = true;
        r.rate = (double) header.sample_rate;
        r.channels = (int) header.channels;
        r.bitsPerSample = (int) header.bits_per_sample;
    }
    else if ((double) header.sample_rate != r.rate || (int) header.channels != r.channels
             || (int) header.bits_per_sample != r.bitsPerSample)
    {
        count.changed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    r.frames += (juce::int64) header.blocksize;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// A damaged frame is skipped, as the reader that plays the file skips it.
void flacError (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

struct FlacHeaderRead
{
    juce::InputStream& in;
    FlacHeader header;
};

// Frames are never reached: the decoder stops at the end of the header blocks.
FLAC__StreamDecoderWriteStatus flacHeaderFrame (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
}

void flacHeaderBlock (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
{
    if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    // A later STREAMINFO block replaces an earlier one, as it does for the reader.
    const auto& info = block->data.stream_info;
    auto& header = static_cast<FlacHeaderRead*> (data)->header;
    header.found = true;
    header.rate = (double) info.sample_rate;
    header.channels = (int) info.channels;
    header.bitsPerSample = (int) info.bits_per_sample;
    header.frames = (juce::uint64) info.total_samples;
}

using FlacDecoder = std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)>;

FlacDecoder newFlacDecoder()
{
    return { FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete };
}

DecodedLength decodeFlac (juce::InputStream& in, const Limits& limits)
{
    const auto decoder = newFlacDecoder();
    if (decoder == nullptr)
        return {};

    FlacCount count { in, {} };
    if (FLAC__stream_decoder_init_stream (decoder.get(), flacRead<FlacCount>, nullptr, nullptr, nullptr, flacAtEnd<FlacCount>, flacFrame, nullptr,
                                          flacError, &count)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return {};

    while (! count.changed && ! limits.reachedBy (count.result))
    {
        if (! FLAC__stream_decoder_process_single (decoder.get()))
            break;
        const auto state = FLAC__stream_decoder_get_state (decoder.get());
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state == FLAC__STREAM_DECODER_ABORTED)
            break;
    }
    count.result.coherent = ! count.changed;
    return count.result;
}

//==============================================================================
size_t oggRead (void* buffer, size_t size, size_t count, void* source)
{
    if (size == 0)
        return 0;
    auto& in = *static_cast<juce::InputStream*> (source);
    const auto got = in.read (buffer, (int) std::min (size * count, (size_t) readChunkBytes));
    return got > 0 ? (size_t) got / size : 0;
}

DecodedLength decodeOggVorbis (juce::InputStream& in, const Limits& limits)
{
    // Read as a stream, from the first byte to the last, without seeking: vorbisfile then takes
    // each chained stream's headers as it reaches them, and decodes every stream whatever its
    // pages claim, also one whose pages claim it holds no frames (opened seeking, it would walk
    // all of the chain's streams before decoding anything, as the reader that plays the file
    // already did).
    const ov_callbacks callbacks { oggRead, nullptr, nullptr, nullptr };
    OggVorbis_File stream;
    if (ov_open_callbacks (&in, &stream, nullptr, 0, callbacks) != 0)
        return {}; // vorbisfile has cleared the stream itself

    DecodedLength r;
    if (const auto* info = ov_info (&stream, -1))
    {
        // The reader that plays the file copies the first stream's channel count out of whatever
        // it decodes, from any stream its seeks land in: every stream that decodes to anything
        // must be of the first one's kind.
        r.coherent = true;
        r.channels = info->channels;
        r.rate = (double) info->rate;
        while (r.coherent && ! limits.reachedBy (r))
        {
            float** pcm = nullptr;
            int link = 0;
            const auto got = ov_read_float (&stream, &pcm, 4096, &link);
            if (got == OV_HOLE)
                continue; // a gap in the pages: the audio goes on after it
            if (got <= 0)
                break; // the end, or nothing more that decodes
            // The headers of the stream these frames came from.
            const auto* now = ov_info (&stream, -1);
            if (now == nullptr || now->channels != r.channels || (double) now->rate != r.rate)
            {
                // A chained stream whose next part is another kind of audio.
                r.coherent = false;
                break;
            }
            r.frames += got;
        }
    }
    ov_clear (&stream);
    return r;
}
} // namespace

FlacHeader readFlacHeader (juce::InputStream& in)
{
    if (! in.setPosition (0))
        return {};
    const auto decoder = newFlacDecoder();
    if (decoder == nullptr)
        return {};
    FlacHeaderRead read { in, {} };
    if (FLAC__stream_decoder_init_stream (decoder.get(), flacRead<FlacHeaderRead>, nullptr, nullptr, nullptr, flacAtEnd<FlacHeaderRead>, flacHeaderFrame,
                                          flacHeaderBlock, flacError, &read)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return {};
    FLAC__stream_decoder_process_until_end_of_metadata (decoder.get());
    return read.header;
}

DecodedLength decodeLength (CompressedFormat format, juce::InputStream& in, juce::int64 maxFrames, double secondsLimit)
{
    if (! in.setPosition (0))
        return {};
    const Limits limits { std::max<juce::int64> (0, maxFrames), secondsLimit };
    auto decoded = format == CompressedFormat::flac ? decodeFlac (in, limits) : decodeOggVorbis (in, limits);
    decoded.frames = std::min (decoded.frames, limits.maxFrames);
    return decoded;
}
} // namespace grovik::samples
