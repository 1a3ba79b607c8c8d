// The count of the streams an Ogg file chains, made from its page headers before any decoder
// opens it: it finds every stream the decoder finds, also behind bytes the decoder skips, and
// reads no further than it needs.

#include "model/OggStreamScan.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace
{
namespace samples = grovik::samples;
using brindlex::test::ScratchFolder;

// Bytes that hold no page: a decoder skips them, looking for the next page.
juce::MemoryBlock junk (size_t bytes)
{
    juce::MemoryBlock block (bytes);
    for (size_t i = 0; i < bytes; ++i)
        block[i] = "Ogg junk, no page here. "[i % 24];
    return block;
}

// An input stream that counts the bytes taken from it.
struct CountingStream final : juce::InputStream
{
    explicit CountingStream (const juce::File& file) : source (file) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    int read (void* buffer, int bytes) override
    {
        const int got = source.read (buffer, bytes);
        bytesRead += std::max (0, got);
        return got;
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    juce::FileInputStream source;
    juce::int64 bytesRead = 0;
};

// Whatever lies between the streams, the scan counts the streams that the Ogg Vorbis reader opens
// (it opens a file seeking, walks every stream and sums their lengths): a walk that trusted each
// page header's length would step over a stream behind a damaged header, which the reader finds
// one byte further on.
TEST (OggStreamScan, CountsEveryStreamTheReaderFinds)
{
    ScratchFolder scratch;
    const auto audio = brindlex::test::noiseBurst (2, 0.05);
    constexpr int links = 20;
    constexpr int readChunk = 1 << 16;

    struct Case
    {
        const char* name;
        std::function<juce::MemoryBlock (int, size_t)> before;
    };
    const Case cases[] = {
        { "streams one after another", {} },
        { "each stream after junk", [] (int link, size_t) { return junk (100 + (size_t) link * 37); } },
        { "each stream behind a damaged page header whose length covers it",
          [] (int, size_t linkBytes) { return brindlex::test::damagedOggPageClaiming (linkBytes); } },
        { "the second stream's first header split between two reads",
          [] (int link, size_t linkBytes) { return link == 1 ? junk (readChunk - 3 - linkBytes) : juce::MemoryBlock(); } },
    };

    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::OggVorbisAudioFormat(), true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / "chain.ogg";
        ASSERT_TRUE (brindlex::test::writeOggVorbisChain (file, audio, 44100.0, links, c.before));
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
            ASSERT_NE (reader, nullptr);
            ASSERT_EQ (reader->lengthInSamples, links * audio.getNumSamples()) << "the reader finds every stream";
        }
        juce::FileInputStream in (file);
        ASSERT_TRUE (in.openedOk());
        EXPECT_EQ (samples::oggStreamsBegun (in, 1000), links);
    }

    // Bytes without a page begin no stream.
    const auto noPages = scratch / "junk.ogg";
    ASSERT_TRUE (noPages.replaceWithData (junk (3 * readChunk).getData(), 3 * readChunk));
    juce::FileInputStream in (noPages);
    EXPECT_EQ (samples::oggStreamsBegun (in, 1000), 0);
}

// The scan stops at the first stream past what it was asked for: of a long chain it reads the
// first streams only.
TEST (OggStreamScan, ReadsNoFurtherThanTheStreamThatIsEnough)
{
    ScratchFolder scratch;
    const auto file = scratch / "long chain.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (file, brindlex::test::noiseBurst (2, 0.05), 44100.0, 400));

    CountingStream in (file);
    EXPECT_EQ (samples::oggStreamsBegun (in, 17), 17);
    EXPECT_LT (in.bytesRead, file.getSize() / 10) << "read " << in.bytesRead << " of " << file.getSize() << " bytes";
}
} // namespace
