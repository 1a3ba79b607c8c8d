// A WAV or AIFF file's chunks as the sample check meets them: recorders write large chunks before
// the audio, a file cut short ends inside its audio, taggers and downloads leave tails after it
// that are not what their headers say, and a damaged or hostile file claims chunks far longer
// than itself, which JUCE's readers would allocate at the size claimed.

#include "model/SampleFileCheck.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
namespace samples = grovik::samples;
using brindlex::test::ScratchFolder;

void putChunkLength (char* at, juce::uint32 value, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (char) (value >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// A WAV or AIFF file's bytes as its writer made them, and where its audio begins.
struct ChunkedFile
{
    bool aiff = false;
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> audio; // its frames, as a reader of the whole file gives them

    size_t audioStart() const
    {
        const auto* b = static_cast<const char*> (bytes.getData());
        const char* id = aiff ? "SSND" : "data";
        for (size_t at = 12; at + 8 <= bytes.getSize(); ++at)
            if (std::memcmp (b + at, id, 4) == 0)
                return at + (aiff ? 16 : 8); // after an AIFF chunk's offset and block size (the writer's offset is 0)
        return 0;
    }

    // With a chunk put in at `at` (where a chunk begins or the file ends): its id, the length its
    // header gives, and `present` bytes (`content`, then zeros), followed by a pad byte when `pad`
    // and the length is odd. The container's length is made to cover the file.
    ChunkedFile withChunk (size_t at, const char* id, juce::uint32 claimed, size_t present, bool pad, std::string_view content = {}) const
    {
        juce::MemoryBlock chunk (8 + present + (pad && (claimed & 1) != 0 ? 1 : 0), true);
        std::memcpy (chunk.getData(), id, 4);
        putChunkLength (static_cast<char*> (chunk.getData()) + 4, claimed, aiff);
        chunk.copyFrom (content.data(), 8, std::min (content.size(), present));
        return inserted (chunk, at);
    }

    // With `tail` appended after its chunks, the container's length covering it.
    ChunkedFile withTail (std::string_view tail) const { return inserted (juce::MemoryBlock (tail.data(), tail.size()), bytes.getSize()); }

    // Its first `size` bytes, the headers untouched (as a download or copy that stopped leaves it).
    ChunkedFile cutAt (size_t size) const
    {
        ChunkedFile cut = *this;
        cut.bytes.setSize (size);
        return cut;
    }

    ChunkedFile cutAfterFrames (int frames) const { return cutAt (audioStart() + (size_t) frames * 4); }

    ChunkedFile inserted (const juce::MemoryBlock& what, size_t at) const
    {
        ChunkedFile changed = *this;
        changed.bytes.insert (what.getData(), what.getSize(), at);
        putChunkLength (static_cast<char*> (changed.bytes.getData()) + 4, (juce::uint32) changed.bytes.getSize() - 8, aiff);
        return changed;
    }
};

using namespace std::string_view_literals;
// What taggers write after the audio: a WAV file's LIST of INFO (a title), an ID3v2 tag (in a
// WAV file's `id3 ` chunk, an AIFF file's `ID3 `), an ID3v1 tag of 128 bytes appended to the file.
constexpr auto listInfo = "INFOINAM\x0a\0\0\0Snare hit\0"sv; // 22 bytes
constexpr auto id3v2 = "ID3\x03\0\0\0\0\0\x16TIT2\0\0\0\x0c\0\0\0Snare hit!!"sv; // 32 bytes
const std::string id3v1 = [] {
    std::string tag (128, '\0');
    tag.replace (0, 12, "TAGSnare hit");
    tag.replace (33, 8, "Brindlex");
    tag.replace (93, 4, "2026");
    tag[127] = (char) 0xff;
    return tag;
}();

// The audio as the format's reader of the plain file read it, frame by frame.
void expectTheWholeAudio (const samples::CheckedReader& checked, const ChunkedFile& from, int frames)
{
    ASSERT_TRUE (checked) << checked.problem;
    EXPECT_EQ (checked.frames, frames);
    EXPECT_EQ (checked.reader->lengthInSamples, frames);
    juce::AudioBuffer<float> audio;
    ASSERT_TRUE (samples::readStereo (*checked.reader, (int) checked.frames, audio));
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < frames; ++i)
            ASSERT_EQ (audio.getSample (ch, i), from.audio.getSample (ch, i)) << "channel " << ch << ", frame " << i;
}

// Half a second of a stereo 16-bit hit, written by the format's own writer.
ChunkedFile chunkedHit (juce::AudioFormat& format, double seconds = 0.5)
{
    ChunkedFile f;
    f.aiff = format.getFormatName() == "AIFF file";
    const auto left = brindlex::test::decayingSine (220.0, seconds);
    const auto right = brindlex::test::decayingSine (330.0, seconds);
    juce::AudioBuffer<float> audio (2, left.getNumSamples());
    audio.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    audio.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
    f.bytes = brindlex::test::audioFileBytes (format, audio, 44100.0, 16);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (f.bytes, false), true));
    if (reader != nullptr)
    {
        f.audio.setSize (2, (int) reader->lengthInSamples);
        reader->read (&f.audio, 0, f.audio.getNumSamples(), 0, true, true);
    }
    return f;
}

struct UncompressedSampleCheck : ::testing::Test
{
    ScratchFolder scratch;
    juce::AudioFormatManager formats;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;

    void SetUp() override { formats.registerBasicFormats(); }

    juce::File written (const ChunkedFile& f, const juce::String& name)
    {
        const auto file = scratch / (name + (f.aiff ? ".aiff" : ".wav"));
        EXPECT_TRUE (file.replaceWithData (f.bytes.getData(), f.bytes.getSize()));
        return file;
    }
};

// The frames a file holds are counted from where its audio begins: a file cut short behind 150 kB
// of a recorder's chunks once counted those bytes as frames too, and played the tenth of a second
// it holds followed by half a second of silence (reversed, every hit that much late). Chunks after
// the audio, and an odd-length last chunk whose pad byte the writer left out, take nothing away.
TEST_F (UncompressedSampleCheck, AFileLoadsWithExactlyTheFramesItsAudioHolds)
{
    const auto wavHit = chunkedHit (wav);
    const auto aiffHit = chunkedHit (aiff);
    ASSERT_EQ (wavHit.audio.getNumSamples(), 22050);
    ASSERT_EQ (aiffHit.audio.getNumSamples(), 22050);
    constexpr juce::uint32 recorderChunk = 150001; // odd: a pad byte follows it
    const auto atEnd = [] (const ChunkedFile& f) { return f.bytes.getSize(); };

    struct Case
    {
        const char* name;
        ChunkedFile file;
        const ChunkedFile& from;
        int frames;
    };
    const Case cases[] = {
        { "WAV cut short behind a JUNK chunk of 150 kB", wavHit.withChunk (12, "JUNK", recorderChunk, recorderChunk, true).cutAfterFrames (4410), wavHit, 4410 },
        { "WAV cut short behind a bext chunk of 150 kB", wavHit.withChunk (12, "bext", recorderChunk, recorderChunk, true).cutAfterFrames (4410), wavHit, 4410 },
        { "AIFF cut short behind an ANNO chunk of 150 kB", aiffHit.withChunk (12, "ANNO", recorderChunk, recorderChunk, true).cutAfterFrames (4410), aiffHit, 4410 },
        { "WAV with an smpl chunk after its audio and a last chunk of 5 bytes without its pad byte",
          wavHit.withChunk (atEnd (wavHit), "smpl", 60, 60, true).withChunk (atEnd (wavHit) + 68, "LIST", 5, 5, false), wavHit, 22050 },
        { "AIFF with a last chunk of 5 bytes without its pad byte", aiffHit.withChunk (atEnd (aiffHit), "ANNO", 5, 5, false), aiffHit, 22050 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        expectTheWholeAudio (samples::openSample (formats, written (c.file, "chunked")), c.from, c.frames);
    }
}

// What follows the audio is often not what its headers say, and none of it touches the audio: a
// tag writer's length that counts a few bytes too many (or claims all 32 bits), a download cut
// inside a tag, an ID3v1 tag appended after the chunks, a pad byte left out after an odd-length
// chunk (the format's reader then reads the next chunk's header one byte off, a length made of
// other bytes). Each file plays all its audio, as JUCE's reader played it before any chunk was
// walked; its reader's stream ends where the chunk that runs past the end begins. A last LIST of
// labels without its pad byte held the reader for ever (it walks the labels up to the chunk's
// padded end, past the file's). A chunk before the audio that runs past the end still leaves the
// file refused: the audio lies beyond it.
TEST_F (UncompressedSampleCheck, WhateverFollowsTheAudioAFileWhoseAudioIsWholePlaysAllOfIt)
{
    const auto wavHit = chunkedHit (wav);
    const auto aiffHit = chunkedHit (aiff);
    ASSERT_EQ (wavHit.audio.getNumSamples(), 22050);
    ASSERT_EQ (aiffHit.audio.getNumSamples(), 22050);
    const auto wavEnd = wavHit.bytes.getSize(), aiffEnd = aiffHit.bytes.getSize();
    ASSERT_EQ (wavEnd % 2, 0u);
    ASSERT_EQ (aiffEnd % 2, 0u);
    const auto oddList = listInfo.substr (0, 21);
    // JUCE's reader walks these labels up to the chunk's padded end, one byte past the file's.
    const auto adtl = "adtllabl\x05\0\0\0\x01\0\0\0x"sv; // 17 bytes
    const auto anno = "Recorded in the hall"sv; // 20 bytes

    struct Case
    {
        const char* name;
        ChunkedFile file;
        bool plays; // all its audio; otherwise refused
    };
    const Case cases[] = {
        { "WAV, a LIST chunk after the audio claiming 4 bytes more than the file holds", wavHit.withChunk (wavEnd, "LIST", 22 + 4, 22, true, listInfo), true },
        { "WAV, an id3 chunk after the audio claiming 8 bytes more than the file holds", wavHit.withChunk (wavEnd, "id3 ", 32 + 8, 32, true, id3v2), true },
        { "WAV, a LIST chunk after the audio claiming 0xffffffff bytes", wavHit.withChunk (wavEnd, "LIST", 0xffffffffu, 22, false, listInfo), true },
        { "WAV, cut inside a LIST chunk after the audio", wavHit.withChunk (wavEnd, "LIST", 22, 22, true, listInfo).cutAt (wavEnd + 8 + 9), true },
        { "WAV, cut inside a bext chunk after the audio", wavHit.withChunk (wavEnd, "bext", 602, 602, true).cutAt (wavEnd + 8 + 100), true },
        { "WAV, cut inside the header of a LIST chunk after the audio", wavHit.withChunk (wavEnd, "LIST", 22, 22, true, listInfo).cutAt (wavEnd + 6), true },
        { "WAV, an ID3v1 tag appended and counted in the RIFF length", wavHit.withTail (id3v1), true },
        { "WAV, an odd-length LIST chunk without its pad byte, then an id3 chunk",
          wavHit.withChunk (wavEnd, "LIST", 21, 21, false, oddList).withChunk (wavEnd + 8 + 21, "id3 ", 32, 32, true, id3v2), true },
        { "WAV, an odd-length LIST chunk without its pad byte, then a JUNK chunk",
          wavHit.withChunk (wavEnd, "LIST", 21, 21, false, oddList).withChunk (wavEnd + 8 + 21, "JUNK", 4, 4, true), true },
        { "WAV, an odd-length LIST chunk without its pad byte, then an ID3v1 tag",
          wavHit.withChunk (wavEnd, "LIST", 21, 21, false, oddList).withTail (id3v1), true },
        { "WAV, a last LIST of adtl labels of odd length without its pad byte", wavHit.withChunk (wavEnd, "LIST", 17, 17, false, adtl), true },
        { "AIFF, an ID3 chunk after the audio claiming 8 bytes more than the file holds", aiffHit.withChunk (aiffEnd, "ID3 ", 32 + 8, 32, true, id3v2), true },
        { "AIFF, an ANNO chunk after the audio claiming 0xffffffff bytes", aiffHit.withChunk (aiffEnd, "ANNO", 0xffffffffu, 20, false, anno), true },
        { "AIFF, cut inside an ANNO chunk after the audio", aiffHit.withChunk (aiffEnd, "ANNO", 20, 20, true, anno).cutAt (aiffEnd + 8 + 7), true },
        { "AIFF, an ID3v1 tag appended and counted in the FORM length", aiffHit.withTail (id3v1), true },
        { "AIFF, an odd-length ANNO chunk without its pad byte, then an ID3 chunk",
          aiffHit.withChunk (aiffEnd, "ANNO", 19, 19, false, anno).withChunk (aiffEnd + 8 + 19, "ID3 ", 32, 32, true, id3v2), true },
        { "AIFF, an odd-length ANNO chunk without its pad byte, then another ANNO chunk",
          aiffHit.withChunk (aiffEnd, "ANNO", 19, 19, false, anno).withChunk (aiffEnd + 8 + 19, "ANNO", 20, 20, true, anno), true },
        { "WAV, a LIST chunk before the audio claiming 0xffffffff bytes", wavHit.withChunk (12, "LIST", 0xffffffffu, 22, false, listInfo), false },
        { "WAV, a LIST chunk before the audio claiming more than the file holds",
          wavHit.withChunk (12, "LIST", 2 * (juce::uint32) wavEnd, 22, true, listInfo), false },
        { "AIFF, an ANNO chunk before the audio claiming 0xffffffff bytes", aiffHit.withChunk (12, "ANNO", 0xffffffffu, 20, false, anno), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto checked = samples::openSample (formats, written (c.file, "tail"));
        if (c.plays)
            expectTheWholeAudio (checked, c.file.aiff ? aiffHit : wavHit, 22050);
        else
            EXPECT_EQ (checked.problem, "it is not audio in a format the program reads");
    }
}

// An RF64 file gives its length and its audio's in 64 bits, in its `ds64` chunk. A size near 2^63
// once overflowed the walk's sums (and JUCE's reader adds the audio's to its position unchecked):
// such a file is refused, while one whose sizes are merely larger than the file (cut short) plays
// what it holds.
TEST_F (UncompressedSampleCheck, AnRf64FileWhoseSizesNoFileHasIsRefusedWithoutOverflow)
{
    const auto wavHit = chunkedHit (wav);
    ASSERT_EQ (wavHit.audio.getNumSamples(), 22050);
    // JUCE's writer reserves room for a ds64 chunk with a JUNK chunk right after the header.
    const auto* plain = static_cast<const char*> (wavHit.bytes.getData());
    ASSERT_EQ (std::memcmp (plain + 12, "JUNK", 4), 0);
    const auto afterJunk = 12 + 8 + (size_t) juce::ByteOrder::littleEndianInt (plain + 16);
    const auto audioBytes = (juce::uint64) wavHit.bytes.getSize() - wavHit.audioStart();

    const auto rf64 = [&] (juce::uint64 riffSize, juce::uint64 dataSize)
    {
        juce::MemoryOutputStream out;
        out.write ("RF64", 4);
        out.writeInt (-1);
        out.write ("WAVEds64", 8);
        out.writeInt (28);
        out.writeInt64 ((juce::int64) riffSize);
        out.writeInt64 ((juce::int64) dataSize);
        out.writeInt64 (22050);
        out.writeInt (0);
        out.write (plain + afterJunk, wavHit.bytes.getSize() - afterJunk);
        ChunkedFile f = wavHit;
        f.bytes = out.getMemoryBlock();
        const auto dataLength = f.audioStart() - 4;
        putChunkLength (static_cast<char*> (f.bytes.getData()) + dataLength, 0xffffffffu, false);
        return f;
    };
    const auto trueRiffSize = rf64 (0, 0).bytes.getSize() - 8;

    struct Case
    {
        const char* name;
        ChunkedFile file;
        bool plays;
    };
    const Case cases[] = {
        { "its true sizes", rf64 (trueRiffSize, audioBytes), true },
        { "audio of a gigabyte, cut short", rf64 (trueRiffSize, (juce::uint64) 1 << 30), true },
        { "a length of 2^63 - 1", rf64 (0x7fffffffffffffffu, audioBytes), true },
        { "audio of 2^63 - 1 bytes", rf64 (trueRiffSize, 0x7fffffffffffffffu), false },
        { "audio of 2^63 - 16 bytes and a length of 2^63 - 1", rf64 (0x7fffffffffffffffu, 0x7ffffffffffffff0u), false },
        { "audio of 2^63 bytes", rf64 (trueRiffSize, 0x8000000000000000u), false },
        { "audio of 2^64 - 1 bytes", rf64 (trueRiffSize, 0xffffffffffffffffu), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto checked = samples::openSample (formats, written (c.file, "rf64"));
        if (c.plays)
            expectTheWholeAudio (checked, wavHit, 22050);
        else
            EXPECT_EQ (checked.problem, "it is not audio in a format the program reads");
    }
}

// A file of a few kilobytes whose chunk claims 3.47 GB (found by fuzzing): JUCE's reader allocates
// the claimed length for some chunks, and where that allocation fails (less memory, strict
// overcommit, a limit on the address space) it writes through a null pointer, ending the host in
// a sound-folder scan, a kit load or a state restore. No reader ever meets such a chunk: one
// before the audio has the file refused before a reader sees it, one after the audio ends the
// file for its reader, which plays all the audio. Run in a process of its own under an
// address-space limit far below the claim, so a crash shows as this test failing.
TEST_F (UncompressedSampleCheck, AChunkClaimingMoreThanTheFileHoldsNeverReachesAReader)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto wavHit = chunkedHit (wav, 1000 / 44100.0);
    const auto aiffHit = chunkedHit (aiff, 1000 / 44100.0);
    ASSERT_EQ (wavHit.audio.getNumSamples(), 1000);
    ASSERT_EQ (aiffHit.audio.getNumSamples(), 1000);
    constexpr juce::uint32 claimed = 3470000000u;
    struct Case
    {
        const char* name;
        ChunkedFile file;
        bool plays; // all its audio; otherwise refused as no audio
    };
    const auto before = [] (const ChunkedFile& f, const char* id) { return f.withChunk (12, id, claimed, 2000, false); };
    const auto after = [] (const ChunkedFile& f, const char* id) { return f.withChunk (f.bytes.getSize(), id, claimed, 2000, false); };
    const Case cases[] = {
        { "WAV, smpl after the audio", after (wavHit, "smpl"), true },
        { "WAV, smpl before the audio", before (wavHit, "smpl"), false },
        { "WAV, bext", before (wavHit, "bext"), false },
        { "WAV, bext after the audio", after (wavHit, "bext"), true },
        { "WAV, inst after the audio", after (wavHit, "inst"), true },
        { "WAV, cue after the audio", after (wavHit, "cue "), true },
        { "WAV, LIST", before (wavHit, "LIST"), false },
        { "AIFF, INST", before (aiffHit, "INST"), false },
        { "AIFF, INST after the audio", after (aiffHit, "INST"), true },
    };
    std::vector<juce::File> files;
    for (const auto& c : cases)
    {
        files.push_back (written (c.file, juce::String (c.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")));
        ASSERT_LT (files.back().getSize(), 10000);
    }

    EXPECT_EXIT (
        {
            // What the process has mapped now, and a gigabyte more: far from what the chunks claim.
            long pages = 0;
            if (auto* statm = std::fopen ("/proc/self/statm", "r"))
            {
                if (std::fscanf (statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose (statm);
            }
            const auto limit = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE) + ((rlim_t) 1 << 30);
            rlimit addressSpace {};
            addressSpace.rlim_cur = addressSpace.rlim_max = limit;
            if (pages <= 0 || ::setrlimit (RLIMIT_AS, &addressSpace) != 0)
                std::_Exit (2);
            bool allAsExpected = true;
            for (size_t i = 0; i < files.size(); ++i)
            {
                const auto& c = cases[i];
                const auto checked = samples::openSample (formats, files[i]);
                bool asExpected = ! checked && checked.problem == "it is not audio in a format the program reads" && ! checked.changed;
                if (c.plays)
                {
                    const auto& hit = c.file.aiff ? aiffHit : wavHit;
                    juce::AudioBuffer<float> audio;
                    asExpected = checked && checked.frames == 1000 && samples::readStereo (*checked.reader, 1000, audio);
                    for (int ch = 0; asExpected && ch < 2; ++ch)
                        for (int f = 0; asExpected && f < 1000; ++f)
                            asExpected = audio.getSample (ch, f) == hit.audio.getSample (ch, f);
                }
                std::fprintf (stderr, "%s: %s%s\n", c.name, checked ? "played" : checked.problem.toRawUTF8(), asExpected ? "" : " (not as expected)");
                allAsExpected = allAsExpected && asExpected;
            }
            std::fflush (stderr);
            std::_Exit (allAsExpected ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
} // namespace
