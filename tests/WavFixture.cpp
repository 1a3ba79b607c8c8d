/*
 * Makes audio for tests and turns it into files: intact ones through JUCE's format writers, and
 * ones assembled or patched byte by byte so that a header says something its data does not bear
 * out. The generators fill a buffer, a writer encodes it, and the patching functions load a
 * finished file whole, change some bytes and put it back. An edited Ogg page gets its checksum
 * made again, while a FLAC header block carries none and can be edited alone. Nothing is kept
 * between calls; a failure comes back as false or as an empty block.
 */
#include "WavFixture.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace brindlex::test
{
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    file.getParentDirectory().createDirectory();
    // FileOutputStream opens an existing file at its end, so without the delete the new WAV data
    // would follow the old.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    juce::WavAudioFormat wav;
    // The writer takes the stream over only when it is created: if the format refuses the settings
    // it is null and the unique_ptr still deletes the stream, so release() must wait until after
    // the check.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> decayingSine (double hz, double seconds, double rate)
{
    juce::AudioBuffer<float> audio (1, (int) (seconds * rate));
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = i / rate;
        audio.setSample (0, i, (float) (0.8 * std::exp (-6.0 * t) * std::sin (juce::MathConstants<double>::twoPi * hz * t)));
    }
    return audio;
}

juce::AudioBuffer<float> toneOverNoise (int channels, double hz, double seconds, double rate)
{
    // One generator with a fixed seed runs on from channel to channel, so the channels get
    // different noise and a repeated call gives the same samples.
    juce::Random random (6789);
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
    {
        const double pitch = hz * std::pow (1.5, c);
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) (0.35 * std::sin (juce::MathConstants<double>::twoPi * pitch * i / rate)
                                            + 0.15 * (2.0 * random.nextDouble() - 1.0)));
    }
    return audio;
}

juce::AudioBuffer<float> noiseBurst (int channels, double seconds, double rate)
{
    juce::Random random (12345);
    juce::AudioBuffer<float> audio (channels, (int) (seconds * rate));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (c, i, (float) (0.8 * std::exp (-2.0 * i / rate) * (2.0 * random.nextDouble() - 1.0)));
    return audio;
}

bool writeWavClaiming (const juce::File& file, int channels, juce::uint32 rate, int bits, juce::uint32 claimedDataBytes,
                       int presentDataBytes)
{
    juce::MemoryOutputStream out;
    // Computed in 32 bits and cut to 16 when written: 65535 channels of 16 bits make 131070 here
    // and 65534 in the header's field. The byte rate below likewise wraps at 32 bits.
    const auto blockAlign = (juce::uint32) channels * (juce::uint32) bits / 8;
    // In the size below, 36 counts what lies between it and the data: 4 bytes for WAVE, 24 for the
    // fmt chunk and 8 for the data chunk's header. A claim of 0xfffffff0 would pass 32 bits and is
    // held at 0xffffffff.
    out.write ("RIFF", 4);
    // The RIFF size covers the claimed data (as far as 32 bits go), so a reader walks up to it.
    out.writeInt ((int) (juce::uint32) std::min<juce::uint64> (0xffffffffu, 36u + (juce::uint64) claimedDataBytes));
    out.write ("WAVE", 4);
    out.write ("fmt ", 4);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) channels);
    out.writeInt ((int) rate);
    out.writeInt ((int) (rate * blockAlign));
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) claimedDataBytes);
    for (int i = 0; i < presentDataBytes; ++i)
        out.writeByte (0);
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (out.getData(), out.getDataSize());
}
namespace
{
bool writeWithFormat (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate,
                int quality, const juce::StringPairArray& tags = {})
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), 16, tags, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Where a FLAC file's first frame begins: after "fLaC" and its metadata blocks; 0 when the
// bytes are no FLAC file.
size_t flacFramesStart (const juce::MemoryBlock& bytes)
{
    const auto* b = static_cast<const std::uint8_t*> (bytes.getData());
    // 42 bytes are the magic, one block header of 4 and the 34 bytes of STREAMINFO, so a caller
    // may touch those fields once this function has returned non-zero.
    if (bytes.getSize() < 42 || std::memcmp (b, "fLaC", 4) != 0)
        return 0;
    size_t at = 4;
    for (;;)
    {
        if (at + 4 > bytes.getSize())
            return 0;
        const bool last = (b[at] & 0x80) != 0;
        // The length is 24 bits, high byte first, and leaves out the 4 header bytes: 00 00 22 is
        // 34, which takes the position from 4 to 42.
        at += 4 + (((size_t) b[at + 1] << 16) | ((size_t) b[at + 2] << 8) | b[at + 3]);
        if (last)
            return at <= bytes.getSize() ? at : 0;
    }
}

// The checksum of an Ogg page (polynomial 0x04c11db7, not reflected, starting at 0), taken with
// its own checksum field zeroed.
std::uint32_t oggPageChecksum (const std::uint8_t* page, size_t size)
{
    std::uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        // Each byte enters at the top of the register because Ogg takes its bits highest first.
        // Callers must have zeroed bytes 22 to 25, as they are not skipped here.
        crc ^= (std::uint32_t) page[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}
} // namespace

bool writeFlacFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate)
{
    juce::FlacAudioFormat flac;
    return writeWithFormat (flac, file, audio, rate, 0);
}

juce::MemoryBlock audioFileBytes (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return {};
    writer.reset(); // the header is written when the writer goes
    return bytes;
}

juce::MemoryBlock flacBytes (const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::FlacAudioFormat flac;
    return audioFileBytes (flac, audio, rate, bits);
}

juce::MemoryBlock flacFrameBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return {};
    const auto start = flacFramesStart (bytes);
    if (start == 0)
        return {};
    return juce::MemoryBlock (static_cast<const char*> (bytes.getData()) + start, bytes.getSize() - start);
}

bool writeOverInPlace (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // Without O_CREAT a missing file is an error, not a new file. From here until the last write
    // another process can see the file empty or half written.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto* at = static_cast<const char*> (bytes.getData());
    size_t left = bytes.getSize();
    while (left > 0)
    {
        const auto written = ::write (fd, at, left);
        if (written <= 0)
            break;
        at += written;
        left -= (size_t) written;
    }
    // close comes first in the test so that the descriptor is given back even after a failed
    // write. An empty block skips the loop and succeeds, leaving an empty file.
    return ::close (fd) == 0 && left == 0;
}

bool writeOggVorbisFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, const juce::StringPairArray& tags)
{
    juce::OggVorbisAudioFormat ogg;
    return writeWithFormat (ogg, file, audio, rate, ogg.getQualityOptions().size() / 2, tags);
}

bool writeChainedOggVorbisFile (const juce::File& file, const juce::AudioBuffer<float>& first, double firstRate,
                                const juce::AudioBuffer<float>& second, double secondRate)
{
    juce::MemoryBlock bytes;
    juce::OggVorbisAudioFormat ogg;
    const std::pair<const juce::AudioBuffer<float>*, double> parts[] = { { &first, firstRate }, { &second, secondRate } };
    // The writer lives for one round and its stream is opened to append, so the second stream
    // lands right behind the first. The file is not touched until both are done, so a failed
    // encoding leaves an older one as it was.
    for (const auto& [audio, rate] : parts)
    {
        // Each stream is finished (its last page written) when its writer goes.
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (bytes, true), rate,
                                                                              (unsigned) audio->getNumChannels(), 16, {},
                                                                              ogg.getQualityOptions().size() / 2));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (*audio, 0, audio->getNumSamples()))
            return false;
    }
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool writeOggVorbisChain (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int links,
                          const std::function<juce::MemoryBlock (int link, size_t linkBytes)>& before)
{
    juce::MemoryBlock stream;
    {
        juce::OggVorbisAudioFormat ogg;
        std::unique_ptr<juce::AudioFormatWriter> writer (ogg.createWriterFor (new juce::MemoryOutputStream (stream, true), rate,
                                                                              (unsigned) audio.getNumChannels(), 16, {},
                                                                              ogg.getQualityOptions().size() / 2));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }

    // Where each page starts: "OggS", version, flags, position (8 bytes), serial, page number,
    // checksum, the segment count and the segment sizes, then the segments.
    auto* b = static_cast<std::uint8_t*> (stream.getData());
    const auto size = stream.getSize();
    std::vector<size_t> pages;
    for (size_t page = 0; page < size;)
    {
        if (page + 27 > size || std::memcmp (b + page, "OggS", 4) != 0 || page + 27 + b[page + 26] > size)
            return false;
        size_t body = 0;
        for (size_t i = 0; i < b[page + 26]; ++i)
            body += b[page + 27 + i];
        pages.push_back (page);
        // A page with two segments of 255 and 10 bytes is 27 + 2 + 265 = 294 bytes long.
        page += 27 + b[page + 26] + body;
        if (page > size)
            return false;
    }
    pages.push_back (size);

    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;
    // Read once before any copy is made, since the loop overwrites these bytes in place. With a
    // serial of 7, the links get 7, 8, 9 and so on.
    const auto serial = (std::uint32_t) b[14] | ((std::uint32_t) b[15] << 8) | ((std::uint32_t) b[16] << 16) | ((std::uint32_t) b[17] << 24);
    for (int link = 0; link < links; ++link)
    {
        // The default argument is an empty std::function, which must not be called. The callback
        // is given the size of one link, without the bytes put before it.
        if (before)
        {
            const auto bytes = before (link, size);
            if (! out.write (bytes.getData(), bytes.getSize()))
                return false;
        }
        const auto linkSerial = serial + (std::uint32_t) link;
        for (size_t p = 0; p + 1 < pages.size(); ++p)
        {
            auto* page = b + pages[p];
            const auto pageBytes = pages[p + 1] - pages[p];
            for (int i = 0; i < 4; ++i)
                page[14 + i] = (std::uint8_t) (linkSerial >> (8 * i));
            // The order matters: new serial first, then a zeroed checksum field, then the sum over
            // the whole page. With a stale checksum a decoder would reject the page.
            std::memset (page + 22, 0, 4);
            const auto crc = oggPageChecksum (page, pageBytes);
            for (int i = 0; i < 4; ++i)
                page[22 + i] = (std::uint8_t) (crc >> (8 * i));
            if (! out.write (page, pageBytes))
                return false;
        }
    }
    out.flush();
    return out.getStatus().wasOk();
}

juce::MemoryBlock fakeOggPageHeaders (size_t bytes)
{
    juce::MemoryBlock block (bytes);
    auto* b = static_cast<std::uint8_t*> (block.getData());
    for (size_t i = 0; i < bytes; ++i)
    {
        // Of every 32 bytes, 0 to 3 are the magic, 4 to 25 are zeros, and 26 to 31 are 255: the
        // segment count and the first five segment sizes. A total that is no multiple of 32 cuts
        // the last header short.
        const auto at = i % 32;
        b[i] = at < 4 ? (std::uint8_t) "OggS"[at] : at < 26 ? std::uint8_t (0) : std::uint8_t (255);
    }
    return block;
}

juce::MemoryBlock damagedOggPageClaiming (size_t bodyBytes)
{
    juce::MemoryOutputStream out;
    out.write ("OggS", 4);
    out.writeByte (0); // version
    out.writeByte (0); // flags: a page in the middle of a stream
    for (int i = 0; i < 8 + 4 + 4; ++i)
        out.writeByte (0); // position, serial, page number
    out.writeInt (0x12345678); // a checksum no page of these bytes has
    // Rounded up: 600 bytes take 3 segments of 255, 255 and 90, so 30 bytes are written in all and
    // no body. Beyond 65,025 the count would not fit its one byte.
    const auto segments = (bodyBytes + 254) / 255;
    out.writeByte ((char) segments);
    for (size_t i = 0; i < segments; ++i)
        out.writeByte ((char) (std::uint8_t) std::min<size_t> (255, bodyBytes - i * 255));
    return out.getMemoryBlock();
}

namespace
{
// A FLAC frame header's checksum (polynomial 0x07, starting at 0).
std::uint8_t flacCrc8 (const std::uint8_t* data, size_t size)
{
    std::uint8_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint8_t) ((crc & 0x80) != 0 ? (crc << 1) ^ 0x07 : crc << 1);
    }
    return crc;
}

// A FLAC frame's checksum (polynomial 0x8005, starting at 0).
std::uint16_t flacCrc16 (const std::uint8_t* data, size_t size)
{
    std::uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= (std::uint16_t) (data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (std::uint16_t) ((crc & 0x8000) != 0 ? (crc << 1) ^ 0x8005 : crc << 1);
    }
    return crc;
}

// A frame number as FLAC codes it: like UTF-8, up to 31 bits.
void appendFrameNumber (std::vector<std::uint8_t>& out, std::uint32_t n)
{
    if (n < 0x80)
    {
        out.push_back ((std::uint8_t) n);
        return;
    }
    // The number of bytes after the first, which carry 6 bits each. 200 needs one: the lead byte
    // is 0xC0 | 3 = 0xC3 and the next is 0x80 | 8 = 0x88.
    int more = n < 0x800 ? 1 : n < 0x10000 ? 2 : n < 0x200000 ? 3 : n < 0x4000000 ? 4 : 5;
    out.push_back ((std::uint8_t) ((0xff00 >> (more + 1)) | (n >> (6 * more))));
    while (--more >= 0)
        out.push_back ((std::uint8_t) (0x80 | ((n >> (6 * more)) & 0x3f)));
}
} // namespace

bool writeSilentFlacFile (const juce::File& file, juce::uint32 rate, int channels, juce::uint64 frames, bool declareLength)
{
    constexpr std::uint32_t block = 65535;
    // 655,350 Hz is the most the frame's 16-bit field can hold in tens of Hz. Zero frames are
    // refused too, since a declared length of 0 would read as unknown.
    if (channels < 1 || channels > 8 || rate == 0 || rate > 65535 * 10 || frames == 0)
        return false;
    // The rate in a frame: 44.1 and 48 kHz have codes of their own, others follow the header in
    // Hz or in tens of Hz.
    const int rateCode = rate == 44100 ? 9 : rate == 48000 ? 10 : rate <= 65535 ? 13 : 14;

    std::vector<std::uint8_t> out { 'f', 'L', 'a', 'C', 0x80, 0, 0, 34 }; // STREAMINFO, the last block
    const auto total = declareLength ? frames : 0;
    // 44,100 Hz is 0xAC44, spread over 20 bits as 0x0A, 0xC4 and the high half of the third byte;
    // with two channels that byte is 0x42. Depth minus one (01111) straddles it and the next byte.
    // The 16 bytes not listed are zero: an audio checksum that was not computed.
    const std::uint8_t info[34] = {
        (std::uint8_t) (block >> 8), (std::uint8_t) block, (std::uint8_t) (block >> 8), (std::uint8_t) block,
        0, 0, 0, 0, 0, 0, // frame sizes unknown
        (std::uint8_t) (rate >> 12), (std::uint8_t) (rate >> 4),
        (std::uint8_t) (((rate & 0x0f) << 4) | ((std::uint32_t) (channels - 1) << 1) | 0), // 16 bits: depth - 1 = 15
        (std::uint8_t) (0xf0 | ((total >> 32) & 0x0f)),
        (std::uint8_t) (total >> 24), (std::uint8_t) (total >> 16), (std::uint8_t) (total >> 8), (std::uint8_t) total,
    };
    out.insert (out.end(), info, info + 34);

    std::vector<std::uint8_t> frame;
    std::uint32_t number = 0;
    // 100,000 frames become blocks of 65,535 and 34,465, numbered 0 and 1: with a fixed block size
    // FLAC numbers its blocks, not the samples, and only the last may be shorter.
    for (juce::uint64 done = 0; done < frames; done += block, ++number)
    {
        const auto size = (std::uint32_t) std::min<juce::uint64> (block, frames - done);
        frame.assign ({ 0xff, 0xf8, (std::uint8_t) (0x70 | rateCode), (std::uint8_t) (((channels - 1) << 4) | 0x08) });
        appendFrameNumber (frame, number);
        frame.push_back ((std::uint8_t) ((size - 1) >> 8));
        frame.push_back ((std::uint8_t) (size - 1));
        if (rateCode >= 13)
        {
            // 96,000 Hz goes in as 9,600 with code 14.
            const auto coded = rateCode == 13 ? rate : rate / 10;
            frame.push_back ((std::uint8_t) (coded >> 8));
            frame.push_back ((std::uint8_t) coded);
        }
        // Covers the header bytes so far, so it must come after the optional rate and before the
        // first subframe.
        frame.push_back (flacCrc8 (frame.data(), frame.size()));
        for (int c = 0; c < channels; ++c)
            frame.insert (frame.end(), { 0x00, 0x00, 0x00 }); // a constant subframe of 16-bit zero
        // Covers the whole frame, the header's checksum included. Each subframe is whole bytes, so
        // no padding is needed; the first stereo block at 44.1 kHz takes 16 bytes for about 1.5
        // seconds.
        const auto crc = flacCrc16 (frame.data(), frame.size());
        frame.push_back ((std::uint8_t) (crc >> 8));
        frame.push_back ((std::uint8_t) crc);
        out.insert (out.end(), frame.begin(), frame.end());
    }
    file.getParentDirectory().createDirectory();
    return file.replaceWithData (out.data(), out.size());
}

bool claimInFlacHeader (const juce::File& file, juce::uint32 rate, juce::uint64 frames)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || flacFramesStart (bytes) == 0)
        return false;
    // STREAMINFO is the first block: its data starts at byte 8, the rate's 20 bits at its byte
    // 10, then 3 bits of channels, 5 of depth and the 36 bits of the length.
    auto* info = static_cast<std::uint8_t*> (bytes.getData()) + 8;
    info[10] = (std::uint8_t) (rate >> 12);
    info[11] = (std::uint8_t) (rate >> 4);
    // The low half holds the channels and the top bit of the depth and must survive; the next line
    // keeps the other four depth bits. 384,000 Hz (0x5DC00) gives 0x5D, 0xC0 and a high half of 0.
    info[12] = (std::uint8_t) (((rate & 0x0f) << 4) | (info[12] & 0x0f));
    info[13] = (std::uint8_t) ((info[13] & 0xf0) | ((frames >> 32) & 0x0f));
    for (int i = 0; i < 4; ++i)
        info[14 + i] = (std::uint8_t) (frames >> (24 - 8 * i));
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool blankFlacFrames (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto start = flacFramesStart (bytes);
    if (start == 0)
        return false;
    std::memset (static_cast<char*> (bytes.getData()) + start, 0, bytes.getSize() - start);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}

bool claimInOggLastPage (const juce::File& file, juce::int64 frames)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    auto* b = static_cast<std::uint8_t*> (bytes.getData());
    const auto size = bytes.getSize();
    // Walk the pages from the first: "OggS", version, flags, position (8 bytes), serial, page
    // number, checksum, the segment count and the segment sizes, then the segments.
    size_t page = 0, last = size;
    while (page + 27 <= size && std::memcmp (b + page, "OggS", 4) == 0)
    {
        const size_t segments = b[page + 26];
        if (page + 27 + segments > size)
            return false;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i)
            body += b[page + 27 + i];
        last = page;
        page += 27 + segments + body;
    }
    // The first test means that no page was found, the second that bytes trail the pages or the
    // last one is cut. Past both, the last page runs exactly to the end, which the checksum below
    // relies on.
    if (last == size || page != size)
        return false;
    // Lowest byte first: 1,000,000 (0xF4240) is stored as 40 42 0F and five zeros.
    for (int i = 0; i < 8; ++i)
        b[last + 6 + (size_t) i] = (std::uint8_t) ((std::uint64_t) frames >> (8 * i));
    std::memset (b + last + 22, 0, 4);
    const auto crc = oggPageChecksum (b + last, size - last);
    for (int i = 0; i < 4; ++i)
        b[last + 22 + (size_t) i] = (std::uint8_t) (crc >> (8 * i));
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace brindlex::test
