// The check every reader of a sample makes, for compressed files: a FLAC or Ogg Vorbis header
// may claim any length (and a FLAC header any rate) whatever its frames hold, so the check counts
// what the frames decode to.

#include "model/SampleFileCheck.h"
#include "ScratchFolder.h"
#include "WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
namespace samples = grovik::samples;
using brindlex::test::ScratchFolder;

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
