// A WAV or AIFF file's chunks as the sample check meets them: recorders write large chunks before
// the audio, a file cut short ends inside its audio, and a damaged or hostile file claims chunks
// far longer than itself, which JUCE's readers would allocate at the size claimed.

#include "model/SampleFileCheck.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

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
    // header gives, and `present` bytes of zeros, followed by a pad byte when `pad` and the
    // length is odd. The container's length is made to cover the file.
    ChunkedFile withChunk (size_t at, const char* id, juce::uint32 claimed, size_t present, bool pad) const
    {
        ChunkedFile changed = *this;
        juce::MemoryBlock chunk (8 + present + (pad && (claimed & 1) != 0 ? 1 : 0), true);
        std::memcpy (chunk.getData(), id, 4);
        putChunkLength (static_cast<char*> (chunk.getData()) + 4, claimed, aiff);
        changed.bytes.insert (chunk.getData(), chunk.getSize(), at);
        putChunkLength (static_cast<char*> (changed.bytes.getData()) + 4, (juce::uint32) changed.bytes.getSize() - 8, aiff);
        return changed;
    }

    ChunkedFile cutAfterFrames (int frames) const
    {
        ChunkedFile cut = *this;
        cut.bytes.setSize (audioStart() + (size_t) frames * 4);
        return cut;
    }
};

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
        const auto checked = samples::openSample (formats, written (c.file, "chunked"));
        ASSERT_TRUE (checked) << checked.problem;
        EXPECT_EQ (checked.frames, c.frames);
        EXPECT_EQ (checked.reader->lengthInSamples, c.frames);
        juce::AudioBuffer<float> audio;
        ASSERT_TRUE (samples::readStereo (*checked.reader, (int) checked.frames, audio));
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ (audio.getSample (ch, i), c.from.audio.getSample (ch, i)) << "channel " << ch << ", frame " << i;
    }
}

// A file of a few kilobytes whose chunk claims 3.47 GB (found by fuzzing): JUCE's reader allocates
// the claimed length for some chunks, and where that allocation fails (less memory, strict
// overcommit, a limit on the address space) it writes through a null pointer, ending the host in
// a sound-folder scan, a kit load or a state restore. Any chunk but the audio's that claims more
// than the file holds is refused before a reader sees the file, wherever it lies. Run in a process
// of its own under an address-space limit far below the claim, so a crash shows as this test
// failing.
TEST_F (UncompressedSampleCheck, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeAnyReaderSeesIt)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto wavHit = chunkedHit (wav, 1000 / 44100.0);
    const auto aiffHit = chunkedHit (aiff, 1000 / 44100.0);
    constexpr juce::uint32 claimed = 3470000000u;
    struct Case
    {
        const char* name;
        ChunkedFile file;
    };
    const auto before = [] (const ChunkedFile& f, const char* id) { return f.withChunk (12, id, claimed, 2000, false); };
    const auto after = [] (const ChunkedFile& f, const char* id) { return f.withChunk (f.bytes.getSize(), id, claimed, 2000, false); };
    const Case cases[] = {
        { "WAV, smpl after the audio", after (wavHit, "smpl") },
        { "WAV, smpl before the audio", before (wavHit, "smpl") },
        { "WAV, bext", before (wavHit, "bext") },
        { "WAV, inst", after (wavHit, "inst") },
        { "WAV, cue", after (wavHit, "cue ") },
        { "WAV, LIST", before (wavHit, "LIST") },
        { "AIFF, INST", before (aiffHit, "INST") },
        { "AIFF, INST after the audio", after (aiffHit, "INST") },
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
            bool allRefused = true;
            for (size_t i = 0; i < files.size(); ++i)
            {
                const auto checked = samples::openSample (formats, files[i]);
                std::fprintf (stderr, "%s: %s\n", cases[i].name, checked ? "accepted" : checked.problem.toRawUTF8());
                allRefused = allRefused && ! checked && checked.problem == "it is not audio in a format the program reads" && ! checked.changed;
            }
            std::fflush (stderr);
            std::_Exit (allRefused ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
} // namespace
