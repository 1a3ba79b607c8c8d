// The run of intact pages an Ogg file begins with, read once: the only bytes a decoder is given.
// It ends at the first byte that is not an intact page, whatever follows, is read in one pass
// whatever the bytes hold, and never takes text inside a page for a page.

#include "model/OggPageRun.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

namespace
{
namespace samples = grovik::samples;
using brindlex::test::ScratchFolder;

// An input stream over bytes in memory that hands out at most `most` bytes a read and counts the
// bytes taken from it.
struct TricklingPageStream final : juce::InputStream
{
    TricklingPageStream (const juce::MemoryBlock& bytes, int mostPerRead) : source (bytes, true), most (mostPerRead) {}

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return source.isExhausted(); }
    int read (void* buffer, int bytes) override
    {
        const int got = source.read (buffer, std::min (bytes, most));
        bytesRead += std::max (0, got);
        return got;
    }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition (juce::int64 position) override { return source.setPosition (position); }

    juce::MemoryInputStream source;
    int most;
    juce::int64 bytesRead = 0;
};

juce::MemoryBlock oggFileBytes (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    return bytes;
}

juce::MemoryBlock concatenated (juce::MemoryBlock a, const juce::MemoryBlock& b)
{
    a.append (b.getData(), b.getSize());
    return a;
}

juce::MemoryBlock bytesFilledWith (size_t bytes, char value)
{
    juce::MemoryBlock block (bytes);
    block.fillWith ((juce::uint8) value);
    return block;
}

struct OggPageRunTest : ::testing::Test
{
    ScratchFolder scratch;

    // A chain of `links` streams of a twentieth of a second of noise, as bytes.
    juce::MemoryBlock chain (int links)
    {
        const auto file = scratch / "chain.ogg";
        EXPECT_TRUE (brindlex::test::writeOggVorbisChain (file, brindlex::test::noiseBurst (2, 0.05), 44100.0, links));
        return oggFileBytes (file);
    }
};

// Whatever follows the intact pages, the run is exactly those pages, read in one pass: at most a
// page and a read's worth past them, however many bytes there are to search.
TEST_F (OggPageRunTest, IsTheIntactPagesFromTheFirstByteWhateverFollowsThem)
{
    const auto valid = chain (3);
    const auto damagedThenMore = concatenated (brindlex::test::damagedOggPageClaiming (1000), chain (40));
    auto versionOne = chain (1);
    static_cast<char*> (versionOne.getData())[4] = 1;
    // The first page of another stream, its last ten bytes missing.
    const auto cutShort = [&]
    {
        const auto more = chain (1);
        const auto* b = static_cast<const std::uint8_t*> (more.getData());
        size_t pageBytes = 27 + b[26];
        for (size_t i = 0; i < b[26]; ++i)
            pageBytes += b[27 + i];
        return juce::MemoryBlock (more.getData(), pageBytes - 10);
    }();

    struct Case
    {
        const char* name;
        juce::MemoryBlock after;
    };
    const Case cases[] = {
        { "nothing", {} },
        { "a megabyte of page headers that are not pages", brindlex::test::fakeOggPageHeaders (1 << 20) },
        { "a megabyte of zeros", bytesFilledWith (1 << 20, 0) },
        { "a damaged page and then 40 intact streams", damagedThenMore },
        { "a stream of another version of the format", versionOne },
        { "a page that the end cuts short", cutShort },
    };
    constexpr juce::int64 pageAndARead = 65307 + (1 << 16);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        for (const int mostPerRead : { 1 << 16, 7 })
        {
            SCOPED_TRACE (mostPerRead);
            TricklingPageStream in (concatenated (valid, c.after), mostPerRead);
            const auto run = samples::readOggPageRun (in, 16);
            EXPECT_TRUE (run.bytes == valid) << run.bytes.getSize() << " bytes of the " << valid.getSize() << " intact ones";
            EXPECT_EQ (run.streamsBegun, 3);
            EXPECT_FALSE (run.beginsMoreStreams);
            EXPECT_LE (in.bytesRead, (juce::int64) valid.getSize() + pageAndARead);
        }
    }

    // A file that does not begin with a page has no run, however many pages lie further on.
    for (const auto& before : { bytesFilledWith (1, 0), brindlex::test::damagedOggPageClaiming (valid.getSize()) })
    {
        TricklingPageStream in (concatenated (before, valid), 1 << 16);
        const auto run = samples::readOggPageRun (in, 16);
        EXPECT_EQ (run.bytes.getSize(), 0u);
        EXPECT_EQ (run.streamsBegun, 0);
    }
}

// A page is found only where the one before it ends: "OggS" in a tag, with any flags after it,
// begins no stream.
TEST_F (OggPageRunTest, TextLikeAPageHeaderInsideAPageIsNoPage)
{
    juce::StringPairArray tags;
    tags.set (juce::OggVorbisAudioFormat::id3comment, juce::String::repeatedString ("OggS_format ", 40));
    const auto file = scratch / "tagged.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (file, brindlex::test::noiseBurst (2, 0.2), 44100.0, tags));
    const auto bytes = oggFileBytes (file);
    ASSERT_NE (std::string_view (static_cast<const char*> (bytes.getData()), bytes.getSize()).find ("OggS_format OggS_format"),
               std::string_view::npos);

    TricklingPageStream in (bytes, 1 << 16);
    const auto run = samples::readOggPageRun (in, 16);
    EXPECT_EQ (run.streamsBegun, 1);
    EXPECT_TRUE (run.bytes == bytes);
}

// The run stops at the first page past the streams allowed: of a long chain only the first
// streams are read.
TEST_F (OggPageRunTest, StopsAtTheStreamPastTheMostAllowed)
{
    // Every stream of a chain is as long as the others (only their serial numbers differ).
    const auto long400 = chain (400);
    const auto streamBytes = long400.getSize() / 400;
    ASSERT_EQ (long400.getSize() % 400, 0u);

    TricklingPageStream in (long400, 1 << 16);
    const auto run = samples::readOggPageRun (in, 16);
    EXPECT_TRUE (run.beginsMoreStreams);
    EXPECT_EQ (run.streamsBegun, 16);
    ASSERT_EQ (run.bytes.getSize(), 16 * streamBytes) << "the run holds the first 16 streams whole";
    EXPECT_EQ (std::memcmp (run.bytes.getData(), long400.getData(), run.bytes.getSize()), 0);
    EXPECT_LT (in.bytesRead, (juce::int64) long400.getSize() / 10);

    for (const int streams : { 15, 16, 17 })
    {
        SCOPED_TRACE (streams);
        TricklingPageStream first (juce::MemoryBlock (long400.getData(), (size_t) streams * streamBytes), 1 << 16);
        const auto part = samples::readOggPageRun (first, 16);
        EXPECT_EQ (part.beginsMoreStreams, streams > 16);
        EXPECT_EQ (part.streamsBegun, std::min (streams, 16));
        EXPECT_EQ (part.bytes.getSize(), (size_t) std::min (streams, 16) * streamBytes);
    }
}
} // namespace
