// The check every reader of a sample makes. For compressed files: a FLAC or Ogg Vorbis header
// may claim any length (and a FLAC header any rate) whatever its frames hold, so the check counts
// what the frames decode to, and an Ogg file may chain any number of streams. For WAV files: a
// header may claim any number of channels.

#include "model/SampleFileCheck.h"
#include "model/SealedFileStream.h"
#include "CountingFormat.h"
#include "MessageLoop.h"
#include "ScratchFolder.h"
#include "WavFixture.h"
#include "WhileWaitingForAWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace
{
namespace samples = grovik::samples;
using brindlex::test::ScratchFolder;
using brindlex::test::TestWriterClock;
using brindlex::test::WhileWaitingForAWriter;

constexpr int heldFrames = 4410; // 0.1 s at 44.1 kHz
constexpr juce::uint32 mostRate = 384000;
constexpr juce::uint64 halfAMinuteAtMostRate = 30 * (juce::uint64) mostRate;

// A tenth of a second of a drum-like hit in two channels (each its own pitch).
juce::AudioBuffer<float> stereoHit()
{
    const auto left = brindlex::test::decayingSine (220.0, 0.1);
    const auto right = brindlex::test::decayingSine (330.0, 0.1);
    juce::AudioBuffer<float> audio (2, left.getNumSamples());
    audio.copyFrom (0, 0, left, 0, 0, left.getNumSamples());
    audio.copyFrom (1, 0, right, 0, 0, right.getNumSamples());
    return audio;
}

struct CompressedSampleCheck : ::testing::Test
{
    ScratchFolder scratch;
    juce::AudioFormatManager formats;

    void SetUp() override { formats.registerBasicFormats(); }

    // What the header claims, as a reader that believes it is told.
    std::pair<juce::int64, double> claimOf (const juce::File& file)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        return reader != nullptr ? std::make_pair (reader->lengthInSamples, reader->sampleRate) : std::make_pair (juce::int64 (-1), 0.0);
    }

    juce::AudioBuffer<float> read (const samples::CheckedReader& checked)
    {
        juce::AudioBuffer<float> audio;
        EXPECT_TRUE (samples::readStereo (*checked.reader, (int) checked.frames, audio));
        return audio;
    }

    // One version of a file that held `hit` when it was checked and then became longer than a
    // sample may be: the hit as checked, or the file as it became, refused for its length.
    void expectTheHitOrTooLong (const samples::CheckedReader& checked, const juce::AudioBuffer<float>& hit)
    {
        if (! checked)
        {
            EXPECT_TRUE (checked.tooLong) << checked.problem;
            return;
        }
        EXPECT_EQ (checked.frames, hit.getNumSamples());
        const auto audio = read (checked);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < hit.getNumSamples(); i += 7)
                ASSERT_NEAR (audio.getSample (ch, i), hit.getSample (ch, i), 1.0 / 32768.0);
    }
};

// A lying header is sized, and read, as the true header of the same audio is.
TEST_F (CompressedSampleCheck, AHeaderIsBelievedOnlyForTheFramesTheFileDecodesTo)
{
    // An Ogg Vorbis file's length is read from its last page; a file whose audio lies on one page
    // only is taken to start late instead, so that one holds a second of noise, on several pages.
    const auto tenth = stereoHit();
    const auto second = brindlex::test::noiseBurst (2, 1.0);
    ASSERT_EQ (tenth.getNumSamples(), heldFrames);
    const auto flac = scratch / "true.flac";
    const auto ogg = scratch / "true.ogg";
    ASSERT_TRUE (brindlex::test::writeFlacFile (flac, tenth));
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (ogg, second));
    const auto trueFlac = samples::openSample (formats, flac);
    const auto trueOgg = samples::openSample (formats, ogg);
    ASSERT_TRUE (trueFlac && trueOgg);
    EXPECT_EQ (trueFlac.frames, heldFrames);
    EXPECT_EQ (trueOgg.frames, 44100);
    const auto flacAudio = read (trueFlac);
    const auto oggAudio = read (trueOgg);
    // FLAC is lossless: the 16-bit audio that was written.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < heldFrames; i += 7)
            ASSERT_NEAR (flacAudio.getSample (c, i), tenth.getSample (c, i), 1.0 / 32768.0);

    struct Case
    {
        const char* name;
        const juce::File& original;
        const juce::AudioBuffer<float>& truth; // as read from the file with its true header
        std::function<bool (const juce::File&)> lie;
        juce::int64 claimedFrames;
        double claimedRate;
        int extraFramesAtMost; // an Ogg file untrimmed by its last page decodes the rest of its last block
    };
    const Case cases[] = {
        { "FLAC claiming 30 s at 384 kHz", flac, flacAudio,
          [] (const juce::File& f) { return brindlex::test::claimInFlacHeader (f, mostRate, halfAMinuteAtMostRate); },
          (juce::int64) halfAMinuteAtMostRate, (double) mostRate, 0 },
        { "FLAC claiming 40 s at 44.1 kHz (beyond the cap)", flac, flacAudio,
          [] (const juce::File& f) { return brindlex::test::claimInFlacHeader (f, 44100, 40 * 44100); }, 40 * 44100, 44100.0, 0 },
        { "Ogg Vorbis claiming 30 s", ogg, oggAudio,
          [] (const juce::File& f) { return brindlex::test::claimInOggLastPage (f, 30 * 44100); }, 30 * 44100, 44100.0, 2048 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / ("lying" + c.original.getFileExtension());
        ASSERT_TRUE (c.original.copyFileTo (file));
        ASSERT_TRUE (c.lie (file));
        EXPECT_LT (file.getSize(), 100000) << "kilobytes, claiming megabytes";
        const auto claim = claimOf (file);
        ASSERT_EQ (claim.first, c.claimedFrames) << "the header lies";
        ASSERT_EQ (claim.second, c.claimedRate);

        const auto checked = samples::openSample (formats, file);
        ASSERT_TRUE (checked) << checked.problem;
        const int truth = c.truth.getNumSamples();
        EXPECT_GE (checked.frames, truth);
        EXPECT_LE (checked.frames, truth + c.extraFramesAtMost);
        // Whatever asks the reader is told the same: its length and the rate its frames carry.
        EXPECT_EQ (checked.reader->lengthInSamples, checked.frames);
        EXPECT_EQ (checked.reader->sampleRate, 44100.0);
        EXPECT_EQ (checked.reader->numChannels, 2u);

        const auto lyingAudio = read (checked);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < truth; ++i)
                ASSERT_EQ (lyingAudio.getSample (ch, i), c.truth.getSample (ch, i)) << "frame " << i;
    }
}

// The cap holds at the rate the frames carry: a header that claims a higher rate lets no longer
// audio through. A header that claims less than the frames hold is read no further.
TEST_F (CompressedSampleCheck, TheCapCountsAtTheRateTheFramesCarry)
{
    // 31 s at 8 kHz in one channel: a small file, since a quiet hum compresses well.
    const double rate = 8000.0;
    const auto hum = brindlex::test::decayingSine (50.0, samples::maxSeconds + 1.0, rate);
    const auto file = scratch / "long.flac";
    ASSERT_TRUE (brindlex::test::writeFlacFile (file, hum, rate));

    {
        const auto checked = samples::openSample (formats, file);
        EXPECT_FALSE (checked);
        EXPECT_TRUE (checked.tooLong);
    }
    ASSERT_TRUE (brindlex::test::claimInFlacHeader (file, mostRate, halfAMinuteAtMostRate));
    {
        SCOPED_TRACE ("claiming 30 s at 384 kHz");
        const auto checked = samples::openSample (formats, file);
        EXPECT_FALSE (checked);
        EXPECT_TRUE (checked.tooLong);
        EXPECT_TRUE (checked.outOfBounds);
    }
    ASSERT_TRUE (brindlex::test::claimInFlacHeader (file, (juce::uint32) rate, 80000));
    {
        SCOPED_TRACE ("claiming 10 s");
        const auto checked = samples::openSample (formats, file);
        ASSERT_TRUE (checked) << checked.problem;
        EXPECT_EQ (checked.frames, 80000);
        EXPECT_EQ (checked.reader->sampleRate, rate);
    }
    // A caller that needs less decodes no further, and is told the sample is longer.
    const auto shortOne = samples::openSample (formats, file, 8.0);
    EXPECT_FALSE (shortOne);
    EXPECT_TRUE (shortOne.tooLong);
}

// A header over frames that decode to nothing: refused as a file that holds no audio, like an
// empty WAV file, and not as one that is too long (the track would keep its sample).
TEST_F (CompressedSampleCheck, AFileThatDecodesToNothingHoldsNoAudio)
{
    const auto file = scratch / "blank.flac";
    ASSERT_TRUE (brindlex::test::writeFlacFile (file, stereoHit()));
    ASSERT_TRUE (brindlex::test::blankFlacFrames (file));
    ASSERT_EQ (claimOf (file).first, heldFrames) << "the header still claims the audio";

    const auto checked = samples::openSample (formats, file);
    EXPECT_FALSE (checked);
    EXPECT_TRUE (checked.holdsNoAudio);
    EXPECT_FALSE (checked.outOfBounds);
}

// Every stream of a chained Ogg Vorbis file is audio of one kind, whatever its pages claim:
// readers copy as many channels from each stream as the first one has, so a stream of fewer
// channels anywhere in the file is refused before anything reads it. One whose last page claims
// no frames at all, hiding it from a count that stops at the length the pages give, included.
TEST_F (CompressedSampleCheck, AChainedOggVorbisFileIsOneSampleOnlyWhenEveryStreamIsTheSameKind)
{
    constexpr int streamFrames = 10000;
    const double streamSeconds = streamFrames / 44100.0;
    const auto stereo = brindlex::test::noiseBurst (2, streamSeconds);
    const auto mono = brindlex::test::noiseBurst (1, streamSeconds);
    ASSERT_EQ (stereo.getNumSamples(), streamFrames);

    struct Case
    {
        const char* name;
        const juce::AudioBuffer<float>& first;
        const juce::AudioBuffer<float>& second;
        double secondRate;
        bool lastPageClaimsNothing;
    };
    const Case refusedCases[] = {
        { "stereo, then mono whose last page claims no frames", stereo, mono, 44100.0, true },
        { "stereo, then mono", stereo, mono, 44100.0, false },
        { "mono, then stereo whose last page claims no frames", mono, stereo, 44100.0, true },
        { "44.1 kHz, then 48 kHz whose last page claims no frames", stereo, stereo, 48000.0, true },
    };
    for (const auto& c : refusedCases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / "chained.ogg";
        ASSERT_TRUE (brindlex::test::writeChainedOggVorbisFile (file, c.first, 44100.0, c.second, c.secondRate));
        if (c.lastPageClaimsNothing)
        {
            ASSERT_TRUE (brindlex::test::claimInOggLastPage (file, 0));
            EXPECT_LT (claimOf (file).first, 2 * streamFrames) << "the pages hide the second stream";
        }

        const auto checked = samples::openSample (formats, file);
        if (checked)
        {
            // Never read here: a reader that believed the file would copy channels that are not there.
            ADD_FAILURE() << "accepted as " << checked.frames << " frames";
            continue;
        }
        EXPECT_TRUE (checked.problem.contains ("changes its channels, rate or depth midway")) << checked.problem;
        EXPECT_FALSE (checked.holdsNoAudio);
    }

    // Two streams of the same kind are one sample, as before: both are played.
    const auto file = scratch / "joined.ogg";
    ASSERT_TRUE (brindlex::test::writeChainedOggVorbisFile (file, stereo, 44100.0, stereo, 44100.0));
    const auto checked = samples::openSample (formats, file);
    ASSERT_TRUE (checked) << checked.problem;
    EXPECT_EQ (checked.frames, 2 * streamFrames);
    const auto audio = read (checked);
    EXPECT_GT (audio.getMagnitude (0, streamFrames, streamFrames), 0.3f) << "the second stream is heard";
}

using brindlex::test::CountingFlacFormat;
using brindlex::test::CountingOggFormat;

// A FLAC header may give no length at all ("unknown", as a file written to a pipe has; a length
// of a multiple of 2^32 reads as 0 to a 32-bit reader too). Such a file is counted by the bounded
// decode, never decoded whole by a reader opening it: two hours of silence fill 85 kB.
TEST_F (CompressedSampleCheck, AFlacWithoutALengthIsDecodedNoFurtherThanTheLongestAllowed)
{
    juce::AudioFormatManager counted;
    counted.registerFormat (new juce::WavAudioFormat(), true);
    counted.registerFormat (new juce::AiffAudioFormat(), false);
    auto* flac = new CountingFlacFormat();
    counted.registerFormat (flac, false);
    counted.registerFormat (new juce::OggVorbisAudioFormat(), false);

    constexpr juce::uint64 twoHours = 2 * 3600 * 44100;
    struct Case
    {
        const char* name;
        juce::uint64 claimedFrames;
        double longestSeconds;
    };
    const Case cases[] = {
        { "a length of 0", 0, samples::maxSeconds },
        { "a length of 2^32", juce::uint64 (1) << 32, samples::maxSeconds },
        { "a length of 0, asked for 8 s at most", 0, 8.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = scratch / "pipe.flac";
        ASSERT_TRUE (brindlex::test::writeSilentFlacFile (file, 44100, 2, twoHours, true));
        ASSERT_TRUE (brindlex::test::claimInFlacHeader (file, 44100, c.claimedFrames));
        ASSERT_GT (file.getSize(), 80000);
        ASSERT_LT (file.getSize(), 90000);

        flac->bytesRead = 0;
        const auto checked = samples::openSample (counted, file, c.longestSeconds);
        EXPECT_FALSE (checked);
        EXPECT_TRUE (checked.tooLong) << checked.problem;
        EXPECT_TRUE (checked.outOfBounds);
        EXPECT_LT (flac->bytesRead, file.getSize() / 4) << "the file was decoded whole when it was opened";
    }

    // Under the longest allowed, such a file still loads, with the frames it holds.
    const auto hit = stereoHit();
    const auto file = scratch / "short pipe.flac";
    ASSERT_TRUE (brindlex::test::writeFlacFile (file, hit));
    ASSERT_TRUE (brindlex::test::claimInFlacHeader (file, 44100, 0));
    const auto checked = samples::openSample (counted, file);
    ASSERT_TRUE (checked) << checked.problem;
    EXPECT_EQ (checked.frames, heldFrames);
    EXPECT_EQ (checked.reader->lengthInSamples, heldFrames);
    const auto audio = read (checked);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < heldFrames; i += 7)
            ASSERT_NEAR (audio.getSample (ch, i), hit.getSample (ch, i), 1.0 / 32768.0);

    // Silence of an unknown length under the cap is audio too.
    const auto quiet = scratch / "quiet pipe.flac";
    ASSERT_TRUE (brindlex::test::writeSilentFlacFile (quiet, 44100, 2, 20 * 44100, false));
    const auto silent = samples::openSample (counted, quiet);
    ASSERT_TRUE (silent) << silent.problem;
    EXPECT_EQ (silent.frames, 20 * 44100);
}

// The reader of a FLAC file whose header gives no length decodes all of its stream when it opens,
// to count it: it is given the file no further than the check read it. Four hours of frames
// appended between the check and the reader would cost it seconds and 635 million frames.
TEST_F (CompressedSampleCheck, AFlacReaderIsGivenTheFileNoFurtherThanItsCheckReadIt)
{
    juce::AudioFormatManager counted;
    auto* flac = new CountingFlacFormat();
    counted.registerFormat (flac, false);

    const auto hours = scratch / "hours.flac";
    ASSERT_TRUE (brindlex::test::writeSilentFlacFile (hours, 44100, 2, (juce::uint64) 4 * 3600 * 44100, false));
    const auto appended = brindlex::test::flacFrameBytes (hours);
    ASSERT_GT (appended.getSize(), 100000u);

    const auto hit = stereoHit();
    const auto file = scratch / "pipe.flac";
    ASSERT_TRUE (brindlex::test::writeFlacFile (file, hit));
    ASSERT_TRUE (brindlex::test::claimInFlacHeader (file, 44100, 0));
    const auto checkedSize = file.getSize();
    bool grown = false;
    flac->beforeOpening = [&]
    {
        if (std::exchange (grown, true))
            return;
        juce::FileOutputStream out (file); // appends
        ASSERT_TRUE (out.write (appended.getData(), appended.getSize()));
    };
    const auto checked = samples::openSample (counted, file);
    ASSERT_TRUE (grown);
    EXPECT_EQ (file.getSize(), checkedSize + (juce::int64) appended.getSize());
    EXPECT_LE (flac->givenBytes, checkedSize) << "the reader was given the frames appended after the check";
    EXPECT_LE (flac->furthestRead, checkedSize) << "the reader decoded the frames appended after the check";
    expectTheHitOrTooLong (checked, hit);
}

// A sample file as a reader of the sample check gives it: its frames as two channels (a mono
// file's on both) and their rate, decoded straight from the bytes its writer made.
struct FileVersion
{
    juce::MemoryBlock bytes;
    juce::AudioBuffer<float> audio;
    double rate = 0.0;
};

FileVersion fileVersionOf (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    FileVersion v;
    v.bytes = brindlex::test::audioFileBytes (format, audio, rate, bits);
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (v.bytes, false), true));
    if (reader == nullptr)
        return v;
    v.rate = reader->sampleRate;
    v.audio.setSize (2, (int) reader->lengthInSamples);
    reader->read (&v.audio, 0, v.audio.getNumSamples(), 0, true, true);
    return v;
}

FileVersion flacVersionOf (const juce::AudioBuffer<float>& audio, double rate, int bits)
{
    juce::FlacAudioFormat flac;
    return fileVersionOf (flac, audio, rate, bits);
}

// Empty when `audio` at `rate` is that version, sample for sample; else how it differs.
juce::String differenceFromVersion (const FileVersion& version, const juce::AudioBuffer<float>& audio, double rate)
{
    if (audio.getNumSamples() != version.audio.getNumSamples() || rate != version.rate)
        return juce::String (audio.getNumSamples()) + " frames at " + juce::String (rate) + " Hz, not " + juce::String (version.audio.getNumSamples())
               + " at " + juce::String (version.rate);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (audio.getSample (ch, i) != version.audio.getSample (ch, i))
                return "frame " + juce::String (i) + " of channel " + juce::String (ch) + " differs (peak "
                       + juce::String (audio.getMagnitude (0, audio.getNumSamples())) + ")";
    return {};
}

// A sample file written over in place (the same file opened for writing and written, as an
// editor that saves in place does) between the check and the reading of its audio plays one
// version of it or is refused because it changed: never the frames of one with the length, rate
// or depth of the other (a splice, 24-bit frames read as 16-bit full-scale noise, 48 kHz frames
// played at 44.1 kHz). A FLAC file's check counts its frames before its reader opens; a WAV or
// AIFF file's reader reads its header as it opens (after the file was opened for the check) and
// its audio when asked for. Written over as the reader is asked for, the file is opened again
// (or read in full as it is now) and plays as it is now; written over once the reader is handed
// out, the reader's read fails (or gives the version checked, when it read all of it already).
TEST_F (CompressedSampleCheck, ASampleFileWrittenOverInPlaceIsReadAsOneVersionOrRefused)
{
    juce::AudioFormatManager counted;
    brindlex::test::CountingSampleFormats counting (counted);
    struct Kind
    {
        const char* fileName;
        juce::AudioFormat& writer;
        std::function<void()>& beforeOpening;
        FileVersion before; // a second of stereo 16-bit at 44.1 kHz, over several of the blocks the file is read in
    };
    const auto secondOfStereo = [] (juce::AudioFormat& writer) { return fileVersionOf (writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16); };
    const Kind flacFile { "rewritten.flac", counting.flacWriter, counting.flac->beforeOpening, secondOfStereo (counting.flacWriter) };
    const Kind wavFile { "rewritten.wav", counting.wavWriter, counting.wav->beforeOpening, secondOfStereo (counting.wavWriter) };
    const Kind aiffFile { "rewritten.aiff", counting.aiffWriter, counting.aiff->beforeOpening, secondOfStereo (counting.aiffWriter) };
    struct Case
    {
        const char* name;
        const Kind& kind;
        int channels;
        double seconds, rate;
        int bits;
    };
    const Case cases[] = {
        { "FLAC, the same format, another tone and length", flacFile, 2, 1.2, 44100.0, 16 },
        { "FLAC, 24-bit", flacFile, 2, 1.0, 44100.0, 24 },
        { "FLAC, 48 kHz", flacFile, 2, 1.0, 48000.0, 16 },
        { "FLAC, mono", flacFile, 1, 1.0, 44100.0, 16 },
        { "WAV, the same format, another tone and length", wavFile, 2, 1.2, 44100.0, 16 },
        { "WAV, the same format and size, another tone", wavFile, 2, 1.0, 44100.0, 16 },
        { "WAV, 24-bit", wavFile, 2, 1.0, 44100.0, 24 },
        { "WAV, 48 kHz", wavFile, 2, 1.0, 48000.0, 16 },
        { "WAV, mono", wavFile, 1, 1.0, 44100.0, 16 },
        { "AIFF, 24-bit", aiffFile, 2, 1.0, 44100.0, 24 },
        { "AIFF, 48 kHz", aiffFile, 2, 1.0, 48000.0, 16 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto& before = c.kind.before;
        ASSERT_GT (before.bytes.getSize(), 100000u);
        const auto after = fileVersionOf (c.kind.writer, brindlex::test::toneOverNoise (c.channels, 330.0, c.seconds, c.rate), c.rate, c.bits);
        ASSERT_GT (after.audio.getNumSamples(), 0);
        const auto file = scratch / c.kind.fileName;
        auto& beforeOpening = c.kind.beforeOpening;

        // Unchanged, the file plays as it is.
        ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
        {
            const auto checked = samples::openSample (counted, file);
            ASSERT_TRUE (checked) << checked.problem;
            const auto audio = read (checked);
            EXPECT_EQ (differenceFromVersion (before, audio, checked.reader->sampleRate), "");
        }

        {
            SCOPED_TRACE ("written over between the check and the reader's opening");
            ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
            beforeOpening = [&, done = false]() mutable
            {
                if (! std::exchange (done, true))
                {
                    ASSERT_TRUE (brindlex::test::writeOverInPlace (file, after.bytes));
                }
            };
            const auto checked = samples::openSample (counted, file);
            beforeOpening = {};
            juce::AudioBuffer<float> audio;
            if (! checked)
                ADD_FAILURE() << "refused: " << checked.problem;
            else if (! samples::readStereo (*checked.reader, (int) checked.frames, audio))
                ADD_FAILURE() << "the read failed";
            else
                EXPECT_EQ (differenceFromVersion (after, audio, checked.reader->sampleRate), "") << "the file as it is now";
        }

        {
            SCOPED_TRACE ("written over between the reader's opening and its read");
            ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
            const auto checked = samples::openSample (counted, file);
            ASSERT_TRUE (checked) << checked.problem;
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, after.bytes));
            juce::AudioBuffer<float> audio;
            if (samples::readStereo (*checked.reader, (int) checked.frames, audio))
                EXPECT_EQ (differenceFromVersion (before, audio, checked.reader->sampleRate), "") << "the file as it was checked";
            else
                EXPECT_TRUE (samples::changedSinceChecked (*checked.reader)) << "a read that failed for another reason";
            // Opened again, it plays as it is now.
            const auto again = samples::openSample (counted, file);
            ASSERT_TRUE (again) << again.problem;
            EXPECT_EQ (differenceFromVersion (after, read (again), again.reader->sampleRate), "");
        }
    }

    // A file written over every time it is opened is refused, for that reason.
    for (const auto* kind : { &flacFile, &wavFile })
    {
        SCOPED_TRACE (kind->fileName);
        const auto other = fileVersionOf (kind->writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        const auto file = scratch / kind->fileName;
        ASSERT_TRUE (file.replaceWithData (kind->before.bytes.getData(), kind->before.bytes.getSize()));
        int writes = 0;
        kind->beforeOpening = [&]
        {
            const auto& next = ++writes % 2 == 1 ? other : kind->before;
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, next.bytes));
        };
        const auto changing = samples::openSample (counted, file);
        kind->beforeOpening = {};
        EXPECT_FALSE (changing);
        EXPECT_EQ (changing.problem, samples::changedWhileReadProblem);
        EXPECT_TRUE (changing.changed);
        EXPECT_GE (writes, 2) << "opened again";
    }
}

// Writes `bytes` from `from` on, over the file in place, without emptying it first: a writer going
// on with a file it began.
bool writeOnFrom (const juce::File& file, const juce::MemoryBlock& bytes, size_t from)
{
    juce::FileOutputStream out (file);
    return out.openedOk() && out.setPosition ((juce::int64) from)
           && out.write (static_cast<const char*> (bytes.getData()) + from, bytes.getSize() - from);
}

// A sample file written over as most writers write one (a copy, an encoder, an editor saving in
// place): emptied, then written in pieces, pausing. An open that meets it emptied or cut short
// while it changes waits for the writer and plays the version written, or, when the file stays
// emptied or cut short, refuses it as changed (the track keeps its sound); never as a file that
// is no audio, nor as the part written so far. Here the writer has emptied the file (and written
// its first 64 kB, or nothing) as the reader is asked for, and goes on, or not, once the check
// waits. A writer that goes on only after the check let a reader out makes that reader's read
// fail (a FLAC reader's too, which once played the part the check counted). The check meets each
// write as it happens, on its clock, however long the machine takes to get to its look.
TEST_F (CompressedSampleCheck, ASampleCaughtWhileItIsWrittenPlaysTheVersionWrittenOrIsRefusedAsChanged)
{
    const TestWriterClock clock (TestWriterClock::changesMetAsTheyHappen);
    juce::AudioFormatManager counted;
    brindlex::test::CountingSampleFormats counting (counted);
    for (const auto& kind : counting.kinds ("written"))
    {
        const auto before = fileVersionOf (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto after = fileVersionOf (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        ASSERT_GT (after.bytes.getSize(), 100000u);
        const auto file = scratch / kind.fileName;
        for (const size_t writtenSoFar : { (size_t) 0, (size_t) 65536 })
        {
            const auto soFar = juce::MemoryBlock (after.bytes.getData(), writtenSoFar);
            for (const bool goesOn : { true, false })
            {
                SCOPED_TRACE (kind.fileName + ", " + juce::String ((int) writtenSoFar) + " bytes written so far, "
                              + (goesOn ? "the writer going on" : "the writer stopping there"));
                ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
                kind.beforeOpening = [&, done = false]() mutable
                {
                    if (! std::exchange (done, true))
                    {
                        ASSERT_TRUE (brindlex::test::writeOverInPlace (file, soFar));
                    }
                };
                int looks = 0;
                const WhileWaitingForAWriter writer ([&] (const juce::File& waitedFor)
                {
                    EXPECT_EQ (waitedFor, file);
                    if (looks++ == 0 && goesOn)
                    {
                        ASSERT_TRUE (writeOnFrom (file, after.bytes, writtenSoFar));
                    }
                });
                const auto checked = samples::openSample (counted, file);
                kind.beforeOpening = {};
                EXPECT_GT (looks, 0) << "the check waited for the writer";
                if (goesOn)
                {
                    ASSERT_TRUE (checked) << checked.problem;
                    EXPECT_EQ (differenceFromVersion (after, read (checked), checked.reader->sampleRate), "");
                }
                else
                {
                    EXPECT_FALSE (checked);
                    EXPECT_EQ (checked.problem, samples::changedWhileReadProblem);
                    EXPECT_TRUE (checked.changed);
                }
            }
        }

        SCOPED_TRACE (kind.fileName + ", its writer going on after the check");
        ASSERT_TRUE (file.replaceWithData (after.bytes.getData(), 65536));
        const auto checked = samples::openSample (counted, file);
        ASSERT_TRUE (checked) << checked.problem;
        EXPECT_LT (checked.frames, after.audio.getNumSamples());
        ASSERT_TRUE (writeOnFrom (file, after.bytes, 65536));
        juce::AudioBuffer<float> audio;
        EXPECT_FALSE (samples::readStereo (*checked.reader, (int) checked.frames, audio)) << "played the part written at the check";
        EXPECT_TRUE (samples::changedSinceChecked (*checked.reader));
    }
}

// A WAV or AIFF file written over through a shared memory map whose pages were written through
// before: neither its size nor its times change, nor its header when the new version has the old
// one's format and length. A reader that read part of the audio before such a write and the rest
// after it would hand out a splice of both versions; that read fails instead.
TEST_F (CompressedSampleCheck, AWavOrAiffFileWrittenThroughAMemoryMapFailsTheReadThatMetTheWrite)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    for (auto* writer : std::initializer_list<juce::AudioFormat*> { &wav, &aiff })
    {
        SCOPED_TRACE (writer->getFormatName());
        const auto before = fileVersionOf (*writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto after = fileVersionOf (*writer, brindlex::test::toneOverNoise (2, 330.0, 1.0), 44100.0, 16);
        ASSERT_EQ (before.bytes.getSize(), after.bytes.getSize());
        const auto size = before.bytes.getSize();
        const auto file = scratch / ("mapped" + writer->getFileExtensions()[0]);
        const int half = before.audio.getNumSamples() / 2;
        bool timesKept = false;
        // A write back of a page in between would write-protect it again, and the write would then
        // change the times: tried again then.
        for (int attempt = 0; attempt < 3 && ! timesKept; ++attempt)
        {
            ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), size));
            const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);
            ASSERT_GE (fd, 0);
            auto* mapped = static_cast<char*> (::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
            ::close (fd);
            ASSERT_NE (mapped, MAP_FAILED);
            for (size_t at = 0; at < size; at += 4096)
                mapped[at] = mapped[at]; // every page written (and the times set) before the check opens the file

            const auto checked = samples::openSample (formats, file);
            ASSERT_TRUE (checked) << checked.problem;
            juce::AudioBuffer<float> audio (2, (int) checked.frames);
            EXPECT_TRUE (checked.reader->read (&audio, 0, half, 0, true, true));
            struct stat statBefore {}, statAfter {};
            ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &statBefore), 0);
            // The writer past the first block the file is read in (which holds the header, and is
            // read again after every read in any case).
            constexpr size_t firstBlock = grovik::samples::SealedFileStream::blockBytes;
            std::memcpy (mapped + firstBlock, static_cast<const char*> (after.bytes.getData()) + firstBlock, size - firstBlock);
            ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &statAfter), 0);
            ::munmap (mapped, size);
            timesKept = statBefore.st_mtim.tv_sec == statAfter.st_mtim.tv_sec && statBefore.st_mtim.tv_nsec == statAfter.st_mtim.tv_nsec
                        && statBefore.st_ctim.tv_sec == statAfter.st_ctim.tv_sec && statBefore.st_ctim.tv_nsec == statAfter.st_ctim.tv_nsec;
            if (! timesKept)
                continue;
            EXPECT_FALSE (checked.reader->read (&audio, half, (int) checked.frames - half, half, true, true)) << "a splice of both versions";
            EXPECT_TRUE (samples::changedSinceChecked (*checked.reader));
        }
        EXPECT_TRUE (timesKept) << "every write through the map changed the file's times";
    }
}

// A file that is no audio, or holds none, and stays so is refused as such, not as changed, after
// a wait for a writer (a tenth of a second unchanged since the open found it so), however long
// ago it changed. The sound-folder scan's open waits only for a file that changed within the
// last tenth of a second, and refuses one that did not at once.
TEST_F (CompressedSampleCheck, AFileThatIsNoAudioAndStaysSoIsRefusedAsSuch)
{
    struct Case
    {
        const char* fileName;
        std::function<bool (const juce::File&)> write;
        bool holdsNoAudio;
    };
    const Case cases[] = {
        { "text.wav", [] (const juce::File& f) { return f.replaceWithText ("this is not a sound file"); }, false },
        { "empty.flac", [] (const juce::File& f) { return f.create().wasOk() && f.getSize() == 0; }, false },
        { "empty.aiff", [] (const juce::File& f) { return f.create().wasOk() && f.getSize() == 0; }, false },
        { "no frames.wav", [] (const juce::File& f) { return brindlex::test::writeWavFile (f, juce::AudioBuffer<float> (2, 0)); }, true },
    };
    for (const auto& c : cases)
    {
        const auto file = scratch / c.fileName;
        ASSERT_TRUE (c.write (file));
        for (const auto changes : { TestWriterClock::changesMetAsTheyHappen, TestWriterClock::changesLongPast })
        {
            for (const bool scan : { false, true })
            {
                const bool changedJustNow = changes == TestWriterClock::changesMetAsTheyHappen;
                SCOPED_TRACE (juce::String (c.fileName) + (changedJustNow ? ", changed just now" : ", changed long ago")
                              + (scan ? ", opened by the scan" : ""));
                const TestWriterClock clock (changes);
                int looks = 0;
                const WhileWaitingForAWriter counter ([&looks] (const juce::File&) { ++looks; });
                samples::OpenOptions options;
                options.lookAgainAtAnyUnfinishedFile = ! scan;
                const auto checked = samples::openSample (formats, file, samples::maxSeconds, options);
                EXPECT_FALSE (checked);
                EXPECT_FALSE (checked.changed);
                EXPECT_EQ (checked.holdsNoAudio, c.holdsNoAudio);
                if (! c.holdsNoAudio)
                {
                    EXPECT_EQ (checked.problem, "it is not audio in a format the program reads");
                }
                if (changedJustNow || ! scan)
                    EXPECT_GT (looks, 0) << "refused without waiting for a writer";
                else
                    EXPECT_EQ (looks, 0) << "waited for a writer";
            }
        }
    }
}

// A sample file written over by a copy (opened with O_TRUNC, then written) may be met in the
// moment its truncation has emptied it while its change time has not moved yet: empty, and
// unchanged for as long as it was before. Such a file is looked at again before the verdict: the
// writer's next write makes it play the version written, never refused as no audio. A writer
// that pauses longer than that leaves what cannot be told from a file truly empty, refused as
// no audio, unless the caller saw the file changing (the sample tables reading it again after
// a read that met the write): then it is refused as changed. The scan takes it as it is at once.
TEST_F (CompressedSampleCheck, ASampleMetJustEmptiedByItsWriterIsLookedAtAgainBeforeItsVerdict)
{
    juce::AudioFormatManager counted;
    brindlex::test::CountingSampleFormats counting (counted);
    const TestWriterClock clock (TestWriterClock::changesLongPast);
    for (const auto& kind : counting.kinds ("copied"))
    {
        const auto before = fileVersionOf (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto after = fileVersionOf (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        const auto file = scratch / kind.fileName;
        {
            SCOPED_TRACE (kind.fileName + ", written once the check looks again");
            ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, {})); // opened as a copy opens it
            int looks = 0;
            const WhileWaitingForAWriter writer ([&] (const juce::File&)
            {
                if (looks++ == 0)
                {
                    ASSERT_TRUE (writeOnFrom (file, after.bytes, 0));
                }
            });
            const auto checked = samples::openSample (counted, file);
            EXPECT_GT (looks, 0);
            ASSERT_TRUE (checked) << checked.problem;
            EXPECT_EQ (differenceFromVersion (after, read (checked), checked.reader->sampleRate), "");
        }

        struct Stays
        {
            const char* name;
            bool seenChanging, scan;
            const char* problem;
        };
        const Stays staying[] = {
            { "its writer pausing longer", false, false, "it is not audio in a format the program reads" },
            { "its writer pausing longer, seen changing before", true, false, samples::changedWhileReadProblem },
            { "its writer pausing longer, opened by the scan", false, true, "it is not audio in a format the program reads" },
        };
        for (const auto& stays : staying)
        {
            SCOPED_TRACE (kind.fileName + ", " + stays.name);
            ASSERT_TRUE (file.replaceWithData (before.bytes.getData(), before.bytes.getSize()));
            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, {})); // opened as a copy opens it
            int looks = 0;
            const WhileWaitingForAWriter counter ([&looks] (const juce::File&) { ++looks; });
            samples::OpenOptions options;
            options.seenChanging = stays.seenChanging;
            options.lookAgainAtAnyUnfinishedFile = ! stays.scan;
            const auto checked = samples::openSample (counted, file, samples::maxSeconds, options);
            EXPECT_FALSE (checked);
            EXPECT_EQ (checked.problem, stays.problem);
            EXPECT_EQ (checked.changed, stays.seenChanging);
            EXPECT_EQ (looks > 0, ! stays.scan);
        }
    }
}

// A FLAC file whose header blocks are larger than the blocks its stream is read in (as a file
// with a picture of a few hundred kilobytes has) has its first blocks read again by the check
// itself: unchanged, it plays as it is.
TEST_F (CompressedSampleCheck, AFlacFileWhoseHeaderFillsSeveralReadBlocksPlaysAsItIs)
{
    const auto plain = flacVersionOf (brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
    // "fLaC" and STREAMINFO (not the last block: the writer's comment block follows), then a
    // padding block of 200 kB, then the rest as written.
    constexpr size_t afterStreamInfo = 4 + 4 + 34;
    constexpr juce::uint32 paddingBytes = 200000;
    const auto* written = static_cast<const char*> (plain.bytes.getData());
    ASSERT_EQ (written[4] & 0x80, 0) << "STREAMINFO is not the last header block";
    juce::MemoryBlock bytes (written, afterStreamInfo);
    const char padding[] = { 1, (char) (paddingBytes >> 16), (char) (paddingBytes >> 8), (char) paddingBytes };
    bytes.append (padding, sizeof padding);
    bytes.append (juce::MemoryBlock (paddingBytes, true).getData(), paddingBytes);
    bytes.append (written + afterStreamInfo, plain.bytes.getSize() - afterStreamInfo);
    const auto file = scratch / "padded.flac";
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto checked = samples::openSample (formats, file);
    ASSERT_TRUE (checked) << checked.problem;
    EXPECT_EQ (differenceFromVersion (plain, read (checked), checked.reader->sampleRate), "");
}

// A chained Ogg Vorbis file is walked whole by a reader that opens it seeking, before any audio
// is decoded: tens of thousands of streams exhaust its stack. A file that chains more streams
// than a sample has is refused from its page headers, before any reader opens it; so is one
// larger than any sample, before anything reads it.
TEST_F (CompressedSampleCheck, AChainOfMoreStreamsThanASampleHasIsRefusedBeforeAnyReaderOpensIt)
{
    juce::AudioFormatManager counted;
    counted.registerFormat (new juce::WavAudioFormat(), true);
    counted.registerFormat (new juce::AiffAudioFormat(), false);
    counted.registerFormat (new juce::FlacAudioFormat(), false);
    auto* ogg = new CountingOggFormat();
    counted.registerFormat (ogg, false);

    // Streams of a twentieth of a second: 400 of them are 20 seconds, within the longest allowed.
    const auto link = brindlex::test::noiseBurst (2, 0.05);
    const int linkFrames = link.getNumSamples();
    struct Case
    {
        const char* name;
        int links;
    };
    const Case cases[] = {
        { "one stream past the most", samples::maxChainedStreams + 1 },
        { "400 streams", 400 },
    };
    const auto file = scratch / "chain.ogg";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (brindlex::test::writeOggVorbisChain (file, link, 44100.0, c.links));
        ogg->bytesRead = 0;
        const auto checked = samples::openSample (counted, file);
        if (checked)
        {
            ADD_FAILURE() << "accepted as " << checked.frames << " frames";
            continue;
        }
        EXPECT_EQ (checked.problem, "it chains more than 16 Ogg streams");
        EXPECT_TRUE (checked.outOfBounds);
        EXPECT_FALSE (checked.tooLong);
        EXPECT_EQ (ogg->bytesRead, 0) << "a reader opened it";
    }

    // As many streams as a sample may chain are one sample, every stream of it played.
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (file, link, 44100.0, samples::maxChainedStreams));
    const auto chained = samples::openSample (counted, file);
    ASSERT_TRUE (chained) << chained.problem;
    EXPECT_EQ (chained.frames, samples::maxChainedStreams * linkFrames);
    const auto audio = read (chained);
    EXPECT_GT (audio.getMagnitude (1, (samples::maxChainedStreams - 1) * linkFrames, linkFrames), 0.3f) << "the last stream is heard";

    // Larger than any Ogg Vorbis sample (the rest of the file a hole that takes no disk).
    const auto large = scratch / "large.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (large, link));
    ASSERT_EQ (truncate (large.getFullPathName().toRawUTF8(), samples::maxOggBytes + 1), 0);
    ogg->bytesRead = 0;
    const auto checked = samples::openSample (counted, large);
    EXPECT_FALSE (checked);
    EXPECT_EQ (checked.problem, "it is larger than 64 MB, more than any Ogg Vorbis sample");
    EXPECT_TRUE (checked.outOfBounds);
    EXPECT_EQ (ogg->bytesRead, 0) << "a reader opened it";
}

// What a decoder of an Ogg Vorbis file is given is the run of intact pages the file begins
// with, read once: whatever lies after them (pages that are not pages, zeros, a damaged page and
// a long chain behind it) is never decoded, nor searched by a reader that seeks; text like a
// page header inside a tag is no page. Each such file plays as the intact stream alone.
TEST_F (CompressedSampleCheck, AnOggVorbisFileIsDecodedOnlyFromTheIntactPagesItBeginsWith)
{
    juce::AudioFormatManager counted;
    counted.registerFormat (new juce::FlacAudioFormat(), false);
    auto* ogg = new CountingOggFormat();
    counted.registerFormat (ogg, false);

    const auto valid = scratch / "valid.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (valid, brindlex::test::noiseBurst (2, 0.5)));
    const auto control = samples::openSample (counted, valid);
    ASSERT_TRUE (control) << control.problem;
    const auto heard = read (control);

    juce::MemoryBlock validBytes;
    ASSERT_TRUE (valid.loadFileAsData (validBytes));
    const auto chainFile = scratch / "chain.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (chainFile, brindlex::test::noiseBurst (2, 0.05), 44100.0, 400));
    juce::MemoryBlock longChain;
    ASSERT_TRUE (chainFile.loadFileAsData (longChain));
    auto damagedThenChain = brindlex::test::damagedOggPageClaiming (1000);
    damagedThenChain.append (longChain.getData(), longChain.getSize());
    juce::MemoryBlock zeros (1 << 20, true);

    struct Case
    {
        const char* name;
        juce::MemoryBlock after;
    };
    const Case cases[] = {
        { "a megabyte of page headers that are not pages", brindlex::test::fakeOggPageHeaders (1 << 20) },
        { "a megabyte of zeros", zeros },
        { "a damaged page and 400 streams behind it", damagedThenChain },
    };
    const auto file = scratch / "followed.ogg";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = validBytes;
        bytes.append (c.after.getData(), c.after.getSize());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto checked = samples::openSample (counted, file);
        ASSERT_TRUE (checked) << checked.problem;
        EXPECT_EQ (ogg->givenBytes, (juce::int64) validBytes.getSize()) << "the reader was given more than the intact pages";
        EXPECT_EQ (checked.frames, control.frames);
        const auto audio = read (checked);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < heard.getNumSamples(); i += 7)
                ASSERT_EQ (audio.getSample (ch, i), heard.getSample (ch, i)) << "channel " << ch << ", frame " << i;
    }

    // A tag that holds "OggS_format" more times than a sample may chain streams is text.
    juce::StringPairArray tags;
    tags.set (juce::OggVorbisAudioFormat::id3comment, juce::String::repeatedString ("OggS_format ", samples::maxChainedStreams + 4));
    const auto tagged = scratch / "tagged.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (tagged, brindlex::test::noiseBurst (2, 0.5), 44100.0, tags));
    const auto checked = samples::openSample (counted, tagged);
    ASSERT_TRUE (checked) << checked.problem;
    EXPECT_EQ (checked.frames, control.frames);
}

// Intact pages after the first stream that begin another stream are a chain: the second stream
// plays after the first, and one whose header pages stop short (the identification page alone,
// or the next page cut) leaves no reader able to open the file, which is then refused as not
// audio rather than played as its first stream.
TEST_F (CompressedSampleCheck, AnotherStreamAfterTheFirstIsPlayedOnlyWhenItsHeadersAreWhole)
{
    const auto first = scratch / "first.ogg";
    const auto second = scratch / "second.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (first, brindlex::test::noiseBurst (2, 0.5)));
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (second, brindlex::test::noiseBurst (2, 0.5)));
    juce::MemoryBlock firstBytes, secondBytes;
    ASSERT_TRUE (first.loadFileAsData (firstBytes));
    ASSERT_TRUE (second.loadFileAsData (secondBytes));
    const auto alone = samples::openSample (formats, first);
    ASSERT_TRUE (alone) << alone.problem;

    // The length of the page at `at`: its header, its segment table and the segments it lists.
    const auto pageAt = [&] (size_t at)
    {
        const auto* b = static_cast<const juce::uint8*> (secondBytes.getData()) + at;
        size_t bytes = 27 + (size_t) b[26];
        for (size_t i = 0; i < b[26]; ++i)
            bytes += b[27 + i];
        return bytes;
    };
    const auto identificationPage = pageAt (0);
    const auto headerPages = identificationPage + pageAt (identificationPage);
    ASSERT_LT (headerPages, secondBytes.getSize()) << "the second stream has audio pages after its headers";

    struct Case
    {
        const char* name;
        size_t secondStreamBytes;
        bool played;
    };
    const Case cases[] = {
        { "the whole second stream", secondBytes.getSize(), true },
        { "its identification page alone", identificationPage, false },
        { "its header pages cut within the second", identificationPage + (headerPages - identificationPage) / 2, false },
    };
    const auto file = scratch / "two streams.ogg";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto bytes = firstBytes;
        bytes.append (secondBytes.getData(), c.secondStreamBytes);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto checked = samples::openSample (formats, file);
        if (c.played)
        {
            ASSERT_TRUE (checked) << checked.problem;
            EXPECT_EQ (checked.frames, 2 * alone.frames);
        }
        else
        {
            EXPECT_FALSE (checked);
            EXPECT_EQ (checked.problem, "it is not audio in a format the program reads");
        }
    }
}

// A compressed file is checked and played from one reading of it: a file that grows or is
// replaced while it is being opened is never decoded as what it became with what was counted of
// what it was (an Ogg file grown into a chain of hundreds of streams the moment its reader was
// asked for once had that reader walk them all). An Ogg file plays as it was checked; a FLAC file
// as it was checked, or, when the open saw it change, as the file the name names now.
TEST_F (CompressedSampleCheck, AFileChangedWhileItIsOpenedIsNeverDecodedWithTheCountOfWhatItWas)
{
    juce::AudioFormatManager counted;
    auto* flac = new CountingFlacFormat();
    counted.registerFormat (flac, false);
    auto* ogg = new CountingOggFormat();
    counted.registerFormat (ogg, false);

    const auto chainFile = scratch / "chain.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (chainFile, brindlex::test::noiseBurst (2, 0.05), 44100.0, 400));
    const auto oggFile = scratch / "grows.ogg";
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (oggFile, brindlex::test::noiseBurst (2, 0.5)));
    const auto control = samples::openSample (counted, oggFile);
    ASSERT_TRUE (control) << control.problem;
    ogg->beforeOpening = [&]
    {
        // The chain appended, and the file's first bytes overwritten.
        juce::FileOutputStream out (oggFile);
        juce::MemoryBlock chain;
        ASSERT_TRUE (chainFile.loadFileAsData (chain));
        out.write (chain.getData(), chain.getSize());
        ASSERT_TRUE (out.setPosition (0));
        out.writeRepeatedByte (0, 4096);
    };
    const auto grown = samples::openSample (counted, oggFile);
    ogg->beforeOpening = {};
    ASSERT_TRUE (grown) << grown.problem;
    EXPECT_EQ (grown.frames, control.frames);
    EXPECT_GT (oggFile.getSize(), chainFile.getSize()) << "the file changed";
    EXPECT_FALSE (samples::openSample (counted, oggFile)) << "the changed file begins with no page";

    // A FLAC file replaced by another of one channel and a minute of silence whose header gives
    // no length. The reader reads the file that was checked, never the replacement with that
    // file's count; the replaced file lost its name meanwhile (its change time says so), so the
    // open ends with the file the name names now, checked on its own: too long.
    const auto hit = stereoHit();
    const auto flacFile = scratch / "replaced.flac";
    const auto other = scratch / "other.flac";
    ASSERT_TRUE (brindlex::test::writeFlacFile (flacFile, hit));
    const auto hitBytes = flacFile.getSize();
    ASSERT_TRUE (brindlex::test::writeSilentFlacFile (other, 44100, 1, 60 * 44100, false));
    flac->beforeOpening = [&]
    {
        if (other.existsAsFile())
        {
            ASSERT_TRUE (other.moveFileTo (flacFile));
        }
    };
    flac->furthestRead = 0;
    const auto replaced = samples::openSample (counted, flacFile);
    flac->beforeOpening = {};
    EXPECT_FALSE (other.existsAsFile());
    EXPECT_LE (flac->furthestRead, hitBytes);
    expectTheHitOrTooLong (replaced, hit);
}

// A header beyond what the engine plays is refused for what it gives, in its own numbers: a
// WAV header's channel count has 16 bits and no sign.
TEST_F (CompressedSampleCheck, AWavHeaderBeyondWhatTheEnginePlaysIsRefusedWithTheNumbersItGives)
{
    for (const auto& header : brindlex::test::hostileWavHeaders)
    {
        SCOPED_TRACE (header.name);
        const auto file = scratch / "hostile.wav";
        ASSERT_TRUE (header.writeTo (file));
        const auto checked = samples::openSample (formats, file);
        EXPECT_FALSE (checked);
        EXPECT_EQ (checked.problem, juce::String (header.refusal));
        EXPECT_TRUE (checked.outOfBounds);
    }
}

// Every format the program's readers register is one whose length the check bounds (WAV and AIFF
// by their bytes, FLAC and Ogg Vorbis by decoding): a format added to them needs its own bound
// in openSample first.
TEST_F (CompressedSampleCheck, EveryFormatTheProgramReadsIsOneTheCheckBounds)
{
    juce::StringArray names;
    for (auto* format : formats)
        names.add (format->getFormatName());
    EXPECT_EQ (names, juce::StringArray ({ "WAV file", "AIFF file", "FLAC file", "Ogg-Vorbis file" }));
}
} // namespace
