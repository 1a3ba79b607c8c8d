// Factory sample discovery and loading samples into the engine's tables: slot rotation that
// keeps sounding tables, pending loads, conversion into the instance's folder, and paths a score
// line cannot carry.

#include "CountingFormat.h"
#include "MessageLoop.h"
#include "TestEnvironment.h"

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/FactorySampleStore.h"
#include "engine/SampleTableLoader.h"
#include "model/SampleFileCheck.h"
#include "WavFixture.h"
#include "WhileWaitingForAWriter.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <new>
#include <stdexcept>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using grovik::FactorySampleStore;
using grovik::SampleTableLoader;

juce::File freshFolder (const juce::String& name)
{
    auto folder = juce::File (brindlex::test::privateRoot()).getChildFile ("samples-test").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// A sine burst written as a WAV file.
bool writeWav (const juce::File& file, double rate, int channels, int frames, int bits = 16)
{
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / rate));
    return brindlex::test::writeWavFile (file, buffer, rate, bits);
}

// The loader's own lines of the log ("The sample ..."), from whichever thread writes them.
struct LoaderLog final : juce::Logger
{
    juce::Logger* const previous = juce::Logger::getCurrentLogger();
    std::mutex mutex;
    juce::StringArray lines;

    LoaderLog() { juce::Logger::setCurrentLogger (this); }
    ~LoaderLog() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override
    {
        const std::lock_guard<std::mutex> hold (mutex);
        if (message.startsWith ("The sample "))
            lines.add (message);
    }
    // The lines logged since the last call.
    juce::StringArray take()
    {
        const std::lock_guard<std::mutex> hold (mutex);
        auto taken = lines;
        lines.clear();
        return taken;
    }
};

// The line a refused file leaves in the log: the check's own reason.
juce::String refusalLine (int track, const juce::File& file, const juce::String& reason)
{
    return "The sample " + file.getFullPathName() + " was refused for track " + juce::String (track + 1) + ": " + reason;
}

struct LoaderFixture : ::testing::Test
{
    LoaderLog log; // outlives the loader, whose thread may still log
    juce::File root = freshFolder ("root");
    juce::File conversion = freshFolder ("conv").getChildFile ("GrovikMachine_conv_test");
    FactorySampleStore store { root };
    grovik::CsoundEngine live;
    grovik::CsoundEngine offline;
    juce::AudioFormatManager formats;
    std::unique_ptr<SampleTableLoader> loader;

    // The loader as the processor runs it: loads fill the started live engine's tables directly.
    void SetUp() override
    {
        formats.registerBasicFormats();
        ASSERT_TRUE (grovik::startLiveEngine (live, grovik::buildLiveCsd(), 44100.0).ok);
        loader = std::make_unique<SampleTableLoader> (store, live, offline, formats, conversion);
    }

    void TearDown() override
    {
        loader.reset();
        live.resetWhenIdle();
    }

    // Frames of the sample the live engine holds for a track's slot; -1 when it holds none.
    int liveTableFrames (int track, int slot)
    {
        int frames = 0;
        return live.sampleValues (track, slot, frames) != nullptr ? frames : -1;
    }

    juce::File sample (const juce::String& name, double rate = 44100.0, int channels = 2, int frames = 4410)
    {
        const auto file = root.getChildFile ("files").getChildFile (name);
        EXPECT_TRUE (writeWav (file, rate, channels, frames));
        return file;
    }

    int slotOf (int track) const { return store.currentSlot[(size_t) track].load(); }
};

TEST (FactorySampleStore, ListsEachTracksWavFilesSortedIgnoringCase)
{
    const auto root = freshFolder ("factory");
    const auto snare = root.getChildFile ("SNARE");
    ASSERT_TRUE (snare.createDirectory().wasOk());
    for (auto name : { "b.wav", "A.wav", "c.WAV", "notes.txt" })
        ASSERT_TRUE (snare.getChildFile (name).replaceWithText ("x"));
    ASSERT_TRUE (snare.getChildFile ("deeper").getChildFile ("d.wav").create().wasOk()); // not searched
    ASSERT_TRUE (root.getChildFile ("O_HAT").createDirectory().wasOk());
    ASSERT_TRUE (root.getChildFile ("O_HAT").getChildFile ("hat.wav").replaceWithText ("x"));
    ASSERT_TRUE (root.getChildFile ("KICK").createDirectory()); // a folder without samples

    FactorySampleStore store (root);
    store.scanFactorySamples();

    ASSERT_EQ (store.factoryOptionCount[2], 3);
    EXPECT_EQ (juce::File (store.factoryOptions[2][0]).getFileName(), "A.wav");
    EXPECT_EQ (juce::File (store.factoryOptions[2][1]).getFileName(), "b.wav");
    EXPECT_EQ (juce::File (store.factoryOptions[2][2]).getFileName(), "c.WAV");
    EXPECT_EQ (store.factoryOptionCount[5], 1); // "O HAT" lives in "O_HAT"
    EXPECT_EQ (store.factoryOptionCount[0], 0);
    EXPECT_EQ (store.factoryOptionCount[11], 0); // no folder at all
    EXPECT_EQ (store.factoryOptionPath (2, 3), store.factoryOptions[2][2]);
    EXPECT_EQ (store.factoryOptionPath (2, 4), juce::String());
    EXPECT_EQ (store.factoryOptionPath (2, 0), juce::String());
}

TEST (FactorySampleStore, AnUnresolvedRootFindsNothing)
{
    FactorySampleStore store { juce::File() };
    store.scanFactorySamples();
    for (int count : store.factoryOptionCount)
        EXPECT_EQ (count, 0);
}

TEST_F (LoaderFixture, AStereoFileAt44100IsLoadedFromWhereItLies)
{
    const auto file = sample ("kick.wav", 44100.0, 2, 22050);
    ASSERT_TRUE (loader->convertSampleForEngine (0, 0, file.getFullPathName()));

    EXPECT_EQ (liveTableFrames (0, 0), 22050);
    EXPECT_EQ (live.sampleFrames[0][0].load(), 22050);
    EXPECT_EQ (offline.sampleFrames[0][0].load(), 22050);
    EXPECT_EQ (store.getLoadedTablePath (0, 0), file.getFullPathName());
    EXPECT_FALSE (conversion.exists());
}

TEST_F (LoaderFixture, MonoOrOtherRatesAreConvertedTo44100StereoSixteenBit)
{
    struct Case
    {
        double rate;
        int channels, frames, expectedFrames;
    };
    for (const auto& c : { Case { 48000.0, 1, 48000, 44100 }, Case { 44100.0, 1, 1000, 1000 }, Case { 22050.0, 2, 1000, 2000 } })
    {
        SCOPED_TRACE (c.rate);
        const auto file = sample ("Clap 01.aiff.wav", c.rate, c.channels, c.frames);
        ASSERT_TRUE (loader->convertSampleForEngine (3, 5, file.getFullPathName()));

        const auto target = conversion.getChildFile ("t3_s5_Clap 01.aiff_conv.wav");
        ASSERT_TRUE (target.existsAsFile());
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (target));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->lengthInSamples, c.expectedFrames);

        // The converted audio is the source's, not silence: both channels carry the sine.
        juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
        reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
        EXPECT_GT (audio.getMagnitude (0, 0, audio.getNumSamples()), 0.4f);
        EXPECT_GT (audio.getMagnitude (1, 0, audio.getNumSamples()), 0.4f);

        EXPECT_EQ (live.sampleFrames[3][5].load(), c.expectedFrames);
        EXPECT_EQ (offline.sampleFrames[3][5].load(), c.expectedFrames);
        EXPECT_EQ (liveTableFrames (3, 5), c.expectedFrames);
        EXPECT_EQ (store.getLoadedTablePath (3, 5), target.getFullPathName());
    }
}

// A sine swept linearly through a file at a higher rate, converted: where the sweep lies above
// the new Nyquist frequency the converted file must be silent (whatever sounds there folded back
// down: aliasing), while the audible part keeps its level.
TEST_F (LoaderFixture, ConvertingFromAHigherRateLeavesNoAliases)
{
    struct Case
    {
        double rate, fromHz, toHz; // the sweep runs fromHz..toHz over one second
        double aliasFromHz, aliasToHz; // the part of the sweep above the new band
    };
    for (const auto& c : { Case { 96000.0, 1000.0, 47000.0, 24000.0, 46000.0 }, Case { 48000.0, 1000.0, 23900.0, 22700.0, 23800.0 } })
    {
        SCOPED_TRACE (c.rate);
        const int frames = (int) c.rate;
        juce::AudioBuffer<float> sweep (1, frames);
        double phase = 0.0;
        for (int i = 0; i < frames; ++i)
        {
            const double hz = c.fromHz + (c.toHz - c.fromHz) * i / frames;
            phase += 2.0 * juce::MathConstants<double>::pi * hz / c.rate;
            sweep.setSample (0, i, 0.5f * (float) std::sin (phase));
        }
        const auto file = root.getChildFile ("files").getChildFile ("sweep.wav");
        ASSERT_TRUE (brindlex::test::writeWavFile (file, sweep, c.rate, 24));
        ASSERT_TRUE (loader->convertSampleForEngine (4, 1, file.getFullPathName()));

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (store.getLoadedTablePath (4, 1))));
        ASSERT_NE (reader, nullptr);
        ASSERT_EQ (reader->sampleRate, 44100.0);
        juce::AudioBuffer<float> converted (2, (int) reader->lengthInSamples);
        reader->read (&converted, 0, converted.getNumSamples(), 0, true, true);

        // The level of the converted audio while the sweep passes from one frequency to another.
        auto levelDb = [&] (double fromHz, double toHz)
        {
            const auto at = [&] (double hz) { return (int) ((hz - c.fromHz) / (c.toHz - c.fromHz) * 44100.0); };
            const int from = at (fromHz), to = at (toHz);
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                sum += (double) converted.getSample (0, i) * converted.getSample (0, i);
            return 10.0 * std::log10 (sum / (to - from) + 1.0e-30);
        };
        const double audible = levelDb (2000.0, 18000.0);
        EXPECT_NEAR (audible, 20.0 * std::log10 (0.5 / std::sqrt (2.0)), 0.5);
        EXPECT_LT (levelDb (c.aliasFromHz, c.aliasToHz) - audible, -80.0);
    }
}

TEST_F (LoaderFixture, UnusableFilesLeaveTheTableEmptyAndFillNothing)
{
    const auto notAudio = root.getChildFile ("noise.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("this is not a sound file"));
    const auto empty = sample ("empty.wav", 44100.0, 2, 0);
    live.sampleFrames[1][2].store (500);
    store.setLoadedTable (1, 2, { "/old.wav", "/old.wav", {} });

    for (const juce::String& path : { juce::String(), root.getChildFile ("missing.wav").getFullPathName(),
                                     notAudio.getFullPathName(), empty.getFullPathName(), juce::String ("relative.wav"),
                                     root.getFullPathName() })
    {
        SCOPED_TRACE (path);
        EXPECT_TRUE (loader->convertSampleForEngine (1, 2, path));
        EXPECT_EQ (live.sampleFrames[1][2].load(), 0);
        EXPECT_EQ (offline.sampleFrames[1][2].load(), 0);
        EXPECT_EQ (store.getLoadedTablePath (1, 2), juce::String());
    }
    EXPECT_EQ (liveTableFrames (1, 2), -1);
}

// A WAV file of `frames` real frames whose header claims about 4 GB of samples.
juce::File lyingWav (const juce::File& file, double rate, int channels, int frames)
{
    EXPECT_TRUE (writeWav (file, rate, channels, frames));
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes));
    auto* data = static_cast<char*> (bytes.getData());
    for (size_t i = 12; i + 8 <= bytes.getSize(); ++i)
        if (std::memcmp (data + i, "data", 4) == 0)
        {
            const std::uint32_t claimed = 0xf0000000u;
            std::memcpy (data + i + 4, &claimed, 4); // little-endian, as on this platform
            break;
        }
    EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    return file;
}

TEST_F (LoaderFixture, AHeaderClaimingGigabytesLoadsOnlyWhatTheFileHolds)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        int slot;
    };
    // Loaded as it lies, and converted (every sample read and written again).
    for (const auto& c : { Case { "44.1 kHz stereo", 44100.0, 2, 1 }, Case { "22.05 kHz mono", 22050.0, 1, 2 } })
    {
        SCOPED_TRACE (c.name);
        const auto file = lyingWav (root.getChildFile (juce::String ("lying-") + juce::String (c.channels) + ".wav"), c.rate,
                                    c.channels, 1000);
        ASSERT_LE (file.getSize(), 4200);
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        ASSERT_GT (reader->lengthInSamples, 500000000) << "the header claims gigabytes";

        ASSERT_TRUE (loader->convertSampleForEngine (3, c.slot, file.getFullPathName()));
        const int frames = live.sampleFrames[3][(size_t) c.slot].load();
        const int framesTheBytesHold = (int) (file.getSize() / (2 * c.channels));
        const int atRate = (int) std::lround (framesTheBytesHold * 44100.0 / c.rate);
        EXPECT_GE (frames, (int) std::lround (1000 * 44100.0 / c.rate));
        EXPECT_LE (frames, atRate);
    }
}

// A compressed file whose header claims half a minute over a tenth of a second (a FLAC header at
// 384 kHz too; an Ogg Vorbis file's last page, over a second of noise on several pages): its table holds
// what its frames hold, as the same audio under its true header gives it, loaded while the
// engine runs and at the engine's start. Once such a file took a table of half a minute
// (1,323,000 frames), and a FLAC one as much memory again to be converted from 384 kHz.
TEST_F (LoaderFixture, ACompressedHeaderThatLiesLoadsWhatItsFramesHold)
{
    juce::AudioBuffer<float> hit (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hit.getNumSamples(); ++i)
            hit.setSample (c, i, (float) (0.7 * std::exp (-30.0 * i / 44100.0) * std::sin (0.03 * (c + 1) * i)));
    const auto noise = brindlex::test::noiseBurst (2, 1.0);

    struct Case
    {
        const char* name;
        const char* extension;
        const juce::AudioBuffer<float>& audio;
        std::function<bool (const juce::File&, const juce::AudioBuffer<float>&)> write;
        std::function<bool (const juce::File&)> lie;
        int extraFramesAtMost; // an Ogg file untrimmed by its last page decodes the rest of its last block
    };
    const Case cases[] = {
        { "FLAC", ".flac", hit,
          [] (const juce::File& f, const juce::AudioBuffer<float>& a) { return brindlex::test::writeFlacFile (f, a); },
          [] (const juce::File& f) { return brindlex::test::claimInFlacHeader (f, 384000, 30 * 384000); }, 0 },
        { "Ogg Vorbis", ".ogg", noise,
          [] (const juce::File& f, const juce::AudioBuffer<float>& a) { return brindlex::test::writeOggVorbisFile (f, a); },
          [] (const juce::File& f) { return brindlex::test::claimInOggLastPage (f, 30 * 44100); }, 2048 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto honest = root.getChildFile ("true" + juce::String (c.extension));
        const auto lying = root.getChildFile ("lying" + juce::String (c.extension));
        ASSERT_TRUE (c.write (honest, c.audio));
        ASSERT_TRUE (honest.copyFileTo (lying));
        ASSERT_TRUE (c.lie (lying));

        ASSERT_TRUE (loader->convertSampleForEngine (8, 0, honest.getFullPathName()));
        ASSERT_TRUE (loader->convertSampleForEngine (9, 0, lying.getFullPathName()));
        const int truth = liveTableFrames (8, 0);
        EXPECT_EQ (truth, c.audio.getNumSamples());
        const int frames = liveTableFrames (9, 0);
        EXPECT_GE (frames, truth);
        EXPECT_LE (frames, truth + c.extraFramesAtMost);
        EXPECT_EQ (live.sampleFrames[9][0].load(), frames);
        EXPECT_EQ (offline.sampleFrames[9][0].load(), frames);
        // 44.1 kHz stereo once its frames are counted: loaded from where it lies, unconverted.
        EXPECT_EQ (store.getLoadedTablePath (9, 0), lying.getFullPathName());

        // It plays as the true file does.
        int n = 0, m = 0;
        const auto* expected = live.sampleValues (8, 0, n);
        const auto* played = live.sampleValues (9, 0, m);
        ASSERT_TRUE (expected != nullptr && played != nullptr);
        for (int i = 0; i < truth; ++i)
        {
            ASSERT_NEAR (played[i], expected[i], 1.0e-6) << "left, frame " << i;
            ASSERT_NEAR (played[m + i], expected[n + i], 1.0e-6) << "right, frame " << i;
        }

        // A project's custom sample, read when the engine starts.
        store.sampleOption[10] = 0;
        store.customPath[10] = lying.getFullPathName();
        loader->reloadForEngineStart();
        EXPECT_EQ (liveTableFrames (10, 0), frames);
        EXPECT_EQ (live.sampleFrames[10][0].load(), frames);
    }
}

// A chained Ogg Vorbis file whose second stream has one channel where the first has two, its
// last page claiming no frames, as a track's sample: loaded live and read again at an engine
// start, it is refused and never read (a reader believing it copies a second channel that the
// second stream lacks). Run in a process of its own, so a crash shows as this test failing.
TEST_F (LoaderFixture, AChainedOggVorbisFileThatChangesItsChannelsIsNeverRead)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto chained = root.getChildFile ("files").getChildFile ("chained.ogg");
    const auto stereo = brindlex::test::noiseBurst (2, 10000 / 44100.0);
    const auto mono = brindlex::test::noiseBurst (1, 10000 / 44100.0);
    ASSERT_TRUE (brindlex::test::writeChainedOggVorbisFile (chained, stereo, 44100.0, mono, 44100.0));
    ASSERT_TRUE (brindlex::test::claimInOggLastPage (chained, 0));
    const auto kick = sample ("kick.wav");

    EXPECT_EXIT (
        {
            const bool loaded = loader->convertSampleForEngine (6, 0, kick.getFullPathName())
                              && loader->convertSampleForEngine (6, 1, chained.getFullPathName());
            const int liveFrames = liveTableFrames (6, 1);
            const auto livePath = store.getLoadedTablePath (6, 1);
            store.sampleOption[6] = 0;
            store.customPath[6] = chained.getFullPathName();
            loader->reloadForEngineStart();
            const int startFrames = liveTableFrames (6, 0);
            const auto startPath = store.getLoadedTablePath (6, 0);
            std::fprintf (stderr, "live load %d: %d frames, path \"%s\"; engine start: %d frames, path \"%s\"\n", (int) loaded,
                          liveFrames, livePath.toRawUTF8(), startFrames, startPath.toRawUTF8());
            std::fflush (stderr);
            std::_Exit (loaded && liveFrames < 0 && livePath.isEmpty() && startFrames < 0 && startPath.isEmpty() ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST_F (LoaderFixture, OnlyRegularFilesAreOpened)
{
    const auto fifo = root.getChildFile ("fifo.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    live.sampleFrames[4][1].store (500);

    // Opening a FIFO waits for a writer for ever: the load and the engine start go on instead.
    EXPECT_TRUE (loader->convertSampleForEngine (4, 1, fifo.getFullPathName()));
    EXPECT_EQ (live.sampleFrames[4][1].load(), 0);
    store.sampleOption[4] = 0;
    store.customPath[4] = fifo.getFullPathName();
    loader->reloadForEngineStart();
    EXPECT_EQ (live.sampleFrames[4][0].load(), 0);
    EXPECT_EQ (liveTableFrames (4, 1), -1);
    EXPECT_EQ (liveTableFrames (4, 0), -1);
}

TEST_F (LoaderFixture, ASampleLongerThanTheCapIsRefusedAndTheTrackKeepsItsSample)
{
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    const auto shortOne = sample ("short.wav");
    loader->loadTrackSample (5, shortOne.getFullPathName());
    ASSERT_EQ (slotOf (5), 1);

    // 8 kHz, one channel, 8 bits: a few hundred kilobytes for half a minute.
    const auto write = [this] (const juce::String& name, double seconds)
    {
        const auto file = root.getChildFile (name);
        EXPECT_TRUE (writeWav (file, 8000.0, 1, (int) (seconds * 8000), 8));
        return file;
    };
    const auto overCap = write ("over.wav", grovik::samples::maxSeconds + 0.5);
    const auto atCap = write ("at.wav", grovik::samples::maxSeconds);

    live.framesPerformed.store (100000);
    loader->loadTrackSample (5, overCap.getFullPathName());
    EXPECT_EQ (slotOf (5), 1);
    EXPECT_EQ (store.getLoadedTablePath (5, 1), shortOne.getFullPathName());
    EXPECT_FALSE (loader->hasPendingLoad (5)) << "a refused file is not tried again";
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_EQ (refused[0], std::make_pair (5, overCap.getFullPathName()));
    EXPECT_EQ (log.take(), juce::StringArray (refusalLine (5, overCap, "it is longer than 30 seconds")));

    loader->loadTrackSample (5, atCap.getFullPathName());
    EXPECT_NE (slotOf (5), 1);
    EXPECT_EQ (live.sampleFrames[5][(size_t) slotOf (5)].load(), (int) (grovik::samples::maxSeconds * 44100));
    EXPECT_EQ (refused.size(), 1u);
}

// A header may claim anything: one beyond what the engine plays is refused before anything is
// read, and the track keeps its sample.
TEST_F (LoaderFixture, AHeaderBeyondWhatTheEnginePlaysIsRefusedBeforeAnythingIsRead)
{
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    const auto kept = sample ("kept.wav");
    loader->loadTrackSample (6, kept.getFullPathName());
    ASSERT_EQ (slotOf (6), 1);

    for (const auto& header : brindlex::test::hostileWavHeaders)
    {
        SCOPED_TRACE (header.name);
        refused.clear();
        const auto file = root.getChildFile ("hostile.wav");
        ASSERT_TRUE (header.writeTo (file));

        live.framesPerformed.store (live.framesPerformed.load() + 100000);
        loader->loadTrackSample (6, file.getFullPathName());
        EXPECT_EQ (slotOf (6), 1) << "the track keeps its sample";
        ASSERT_EQ (refused.size(), 1u);
        // The log says which bound the file broke, in the header's own numbers.
        EXPECT_EQ (log.take(), juce::StringArray (refusalLine (6, file, header.refusal)));

        // The engine start takes the same file for an empty table, and goes on.
        EXPECT_TRUE (loader->convertSampleForEngine (7, 0, file.getFullPathName()));
        EXPECT_EQ (live.sampleFrames[7][0].load(), 0);
        EXPECT_EQ (log.take(), juce::StringArray (refusalLine (7, file, header.refusal)));
    }

    // Within the bounds: four channels at 44.1 kHz play their first two.
    const auto quad = sample ("quad.wav", 44100.0, 4, 441);
    loader->loadTrackSample (6, quad.getFullPathName());
    EXPECT_NE (slotOf (6), 1);
    EXPECT_EQ (liveTableFrames (6, slotOf (6)), 441);
}

// An Ogg Vorbis file that chains hundreds of streams is refused before a reader walks its chain
// (a reader that opens it seeking visits every stream first): the track keeps its sample, and an
// engine start leaves the table empty. Two streams of one kind still load as one sample, and a
// stream followed by what is not a page (page headers that are not pages, then a damaged page
// and that long chain) loads as that stream alone.
TEST_F (LoaderFixture, AnOggFileOfHundredsOfChainedStreamsIsRefusedAndTheTrackKeepsItsSample)
{
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    const auto kept = sample ("kept.wav");
    loader->loadTrackSample (6, kept.getFullPathName());
    ASSERT_EQ (slotOf (6), 1);

    const auto link = brindlex::test::noiseBurst (2, 0.05);
    const auto chain = root.getChildFile ("files").getChildFile ("chain.ogg");
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (chain, link, 44100.0, 300));
    live.framesPerformed.store (live.framesPerformed.load() + 100000);
    loader->loadTrackSample (6, chain.getFullPathName());
    EXPECT_EQ (slotOf (6), 1) << "the track keeps its sample";
    ASSERT_EQ (refused.size(), 1u);
    EXPECT_EQ (refused[0], std::make_pair (6, chain.getFullPathName()));

    EXPECT_TRUE (loader->convertSampleForEngine (7, 0, chain.getFullPathName()));
    EXPECT_EQ (live.sampleFrames[7][0].load(), 0);
    ASSERT_EQ (refused.size(), 2u);
    EXPECT_EQ (refused[1], std::make_pair (7, chain.getFullPathName()));
    const auto why = "it chains more than " + juce::String (grovik::samples::maxChainedStreams) + " Ogg streams";
    EXPECT_EQ (log.take(), juce::StringArray (refusalLine (6, chain, why), refusalLine (7, chain, why)));

    refused.clear();
    const auto joined = root.getChildFile ("files").getChildFile ("joined.ogg");
    ASSERT_TRUE (brindlex::test::writeOggVorbisChain (joined, link, 44100.0, 2));
    live.framesPerformed.store (live.framesPerformed.load() + 100000);
    loader->loadTrackSample (6, joined.getFullPathName());
    EXPECT_NE (slotOf (6), 1);
    EXPECT_EQ (liveTableFrames (6, slotOf (6)), 2 * link.getNumSamples());
    EXPECT_TRUE (refused.empty());

    const auto followed = root.getChildFile ("files").getChildFile ("followed.ogg");
    ASSERT_TRUE (brindlex::test::writeOggVorbisFile (followed, link));
    const auto streamBytes = followed.getSize();
    juce::MemoryBlock after = brindlex::test::fakeOggPageHeaders (1 << 20);
    after.append (brindlex::test::damagedOggPageClaiming (1000).getData(), brindlex::test::damagedOggPageClaiming (1000).getSize());
    juce::MemoryBlock chainBytes;
    ASSERT_TRUE (chain.loadFileAsData (chainBytes));
    after.append (chainBytes.getData(), chainBytes.getSize());
    {
        juce::FileOutputStream out (followed);
        ASSERT_TRUE (out.write (after.getData(), after.getSize()));
    }
    // The reader is given the stream's pages, read once, never the file by its name: what follows
    // them (a reader that seeks searches it backwards for pages, for seconds) is not there to read.
    formats.clearFormats();
    auto* ogg = new brindlex::test::CountingOggFormat();
    formats.registerFormat (ogg, false);
    const int slotBefore = slotOf (6);
    live.framesPerformed.store (live.framesPerformed.load() + 100000);
    loader->loadTrackSample (6, followed.getFullPathName());
    EXPECT_NE (slotOf (6), slotBefore);
    EXPECT_EQ (liveTableFrames (6, slotOf (6)), link.getNumSamples());
    EXPECT_TRUE (refused.empty());
    EXPECT_EQ (ogg->givenBytes, streamBytes) << "the reader was given more than the stream";
    EXPECT_LE (ogg->furthestRead, streamBytes);
}

// A sample written over in place (as an editor that saves in place does) while the loader reads
// it, after the check counted its frames (FLAC) or read its header (WAV, AIFF): the track gets
// one version of it, the loader reading the file again from what it holds now, never the frames
// of one version with the length of the other. A file written over at every read keeps the
// track's sample, and the log says why. Read as it is at 44.1 kHz, or converted from 48 kHz.
TEST_F (LoaderFixture, ASampleWrittenOverWhileItIsReadLoadsOneVersionOrKeepsTheTracksSample)
{
    formats.clearFormats();
    brindlex::test::CountingSampleFormats counting (formats);
    auto* wav = counting.wav;
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    const auto kept = sample ("kept.wav");
    loader->loadTrackSample (6, kept.getFullPathName());
    ASSERT_EQ (slotOf (6), 1);

    for (const auto& kind : counting.kinds ("rewritten"))
    {
        const auto file = root.getChildFile ("files").getChildFile (kind.fileName);
        for (const double rate : { 44100.0, 48000.0 })
        {
            SCOPED_TRACE (kind.fileName + " at " + juce::String (rate));
            // A second, then a longer version: 1.2 s, or 52,920 frames at 44.1 kHz.
            const auto first = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0, rate), rate, 16);
            const auto second = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2, rate), rate, 16);
            ASSERT_GT (first.getSize(), 100000u);
            ASSERT_TRUE (file.replaceWithData (first.getData(), first.getSize()));
            int writes = 0;
            kind.beforeFirstRead = [&]
            {
                if (writes++ == 0)
                {
                    ASSERT_TRUE (brindlex::test::writeOverInPlace (file, second));
                }
            };
            const int slotBefore = slotOf (6);
            live.framesPerformed.store (live.framesPerformed.load() + 100000);
            loader->loadTrackSample (6, file.getFullPathName());
            kind.beforeFirstRead = {};
            // The file read twice; a WAV file converted from 48 kHz is read by the same format
            // once more, as the converted file.
            const bool convertedReadToo = &kind.beforeFirstRead == &wav->beforeFirstRead && rate != 44100.0;
            EXPECT_EQ (writes, convertedReadToo ? 3 : 2) << "read again";
            EXPECT_NE (slotOf (6), slotBefore);
            EXPECT_EQ (liveTableFrames (6, slotOf (6)), 52920) << "the version written over it";
            EXPECT_TRUE (refused.empty());
            EXPECT_TRUE (log.take().isEmpty());
        }

        // Written over at every read: refused, the track keeps its sample.
        const auto first = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto second = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        int writes = 0;
        kind.beforeFirstRead = [&] { ASSERT_TRUE (brindlex::test::writeOverInPlace (file, ++writes % 2 == 1 ? second : first)); };
        const int slotBefore = slotOf (6);
        live.framesPerformed.store (live.framesPerformed.load() + 100000);
        loader->loadTrackSample (6, file.getFullPathName());
        kind.beforeFirstRead = {};
        EXPECT_EQ (slotOf (6), slotBefore) << "the track keeps its sample";
        EXPECT_GE (writes, 2) << "read again";
        ASSERT_EQ (refused.size(), 1u);
        EXPECT_EQ (refused[0], std::make_pair (6, file.getFullPathName()));
        EXPECT_EQ (log.take(), juce::StringArray (refusalLine (6, file, grovik::samples::changedWhileReadProblem)));
        refused.clear();
    }
}

// A sample caught while it is being written over (emptied, then written in pieces, as a copy or
// an encoder writes it) as the loader reads it: the track gets the version written, or keeps its
// sample when the file stays emptied, and the log says why; its slot is never emptied as if the
// file were no audio. The check meets each write as it happens, on its clock, however long the
// machine takes to get to its look.
TEST_F (LoaderFixture, ASampleCaughtWhileItIsWrittenLoadsTheVersionWrittenOrKeepsTheTracksSample)
{
    const brindlex::test::TestWriterClock clock (brindlex::test::TestWriterClock::changesMetAsTheyHappen);
    formats.clearFormats();
    brindlex::test::CountingSampleFormats counting (formats);
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    loader->loadTrackSample (6, sample ("kept.wav").getFullPathName());
    ASSERT_EQ (slotOf (6), 1);

    for (const auto& kind : counting.kinds ("written"))
    {
        const auto file = root.getChildFile ("files").getChildFile (kind.fileName);
        // A second, then a longer version: 1.2 s, or 52,920 frames.
        const auto first = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto second = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        for (const bool goesOn : { false, true })
        {
            SCOPED_TRACE (kind.fileName + (goesOn ? ", written once the check waits" : ", left emptied"));
            ASSERT_TRUE (file.replaceWithData (first.getData(), first.getSize()));
            kind.beforeOpening = [&, done = false]() mutable
            {
                if (! std::exchange (done, true))
                {
                    ASSERT_TRUE (brindlex::test::writeOverInPlace (file, {}));
                }
            };
            const brindlex::test::WhileWaitingForAWriter writer ([&, done = false] (const juce::File&) mutable
            {
                if (goesOn && ! std::exchange (done, true))
                {
                    ASSERT_TRUE (brindlex::test::writeOverInPlace (file, second));
                }
            });
            const int slotBefore = slotOf (6);
            live.framesPerformed.store (live.framesPerformed.load() + 100000);
            loader->loadTrackSample (6, file.getFullPathName());
            kind.beforeOpening = {};
            if (goesOn)
            {
                EXPECT_NE (slotOf (6), slotBefore);
                EXPECT_EQ (liveTableFrames (6, slotOf (6)), 52920) << "the version written";
                EXPECT_TRUE (refused.empty());
                EXPECT_TRUE (log.take().isEmpty());
            }
            else
            {
                EXPECT_EQ (slotOf (6), slotBefore) << "the track keeps its sample";
                ASSERT_EQ (refused.size(), 1u);
                EXPECT_EQ (refused[0], std::make_pair (6, file.getFullPathName()));
                EXPECT_EQ (log.take(), juce::StringArray (refusalLine (6, file, grovik::samples::changedWhileReadProblem)));
            }
            refused.clear();
        }
    }
}

// A sample written over by a copy (opened with O_TRUNC, then written) as the tables read it, met
// in the moment the truncation has emptied it while its change time has not moved yet (so it
// looks as if it had been empty for long): at the load's open, or at the tables' read again
// after their first read met the write. The track gets the version written, or, when the writer
// pauses longer than the check looks again and the tables saw the file changing, keeps its
// sample, and the log says why. Met at the load's open with no writer going on, the file cannot
// be told from one truly empty: refused as no audio, the track silent.
TEST_F (LoaderFixture, ASampleMetJustEmptiedByItsWriterLoadsTheVersionWrittenOrKeepsTheTracksSample)
{
    const brindlex::test::TestWriterClock clock (brindlex::test::TestWriterClock::changesLongPast);
    formats.clearFormats();
    brindlex::test::CountingSampleFormats counting (formats);
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };
    const auto kept = sample ("kept.wav");

    for (const auto& kind : counting.kinds ("copied"))
    {
        const auto file = root.getChildFile ("files").getChildFile (kind.fileName);
        // A second, then a longer version: 1.2 s, or 52,920 frames.
        const auto first = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 220.0, 1.0), 44100.0, 16);
        const auto second = brindlex::test::audioFileBytes (kind.writer, brindlex::test::toneOverNoise (2, 330.0, 1.2), 44100.0, 16);
        for (const bool atTheReadAgain : { false, true })
        {
            for (const bool goesOn : { true, false })
            {
                SCOPED_TRACE (kind.fileName + (atTheReadAgain ? ", emptied as the tables read it" : ", emptied before the load")
                              + (goesOn ? ", written once the check looks again" : ", left emptied"));
                loader->loadTrackSample (6, kept.getFullPathName());
                ASSERT_EQ (liveTableFrames (6, slotOf (6)), 4410);
                ASSERT_TRUE (file.replaceWithData (first.getData(), first.getSize()));
                int firstReads = 0; // by every reader the loader opens (each has its own copy of the hook)
                if (atTheReadAgain)
                {
                    kind.beforeFirstRead = [&]
                    {
                        if (firstReads++ == 0)
                        {
                            ASSERT_TRUE (brindlex::test::writeOverInPlace (file, {})); // opened as a copy opens it
                        }
                    };
                }
                else
                {
                    ASSERT_TRUE (brindlex::test::writeOverInPlace (file, {})); // opened as a copy opens it
                }
                int looks = 0;
                const brindlex::test::WhileWaitingForAWriter writer ([&] (const juce::File&)
                {
                    if (looks++ == 0 && goesOn)
                    {
                        ASSERT_TRUE (brindlex::test::writeOverInPlace (file, second));
                    }
                });
                const int slotBefore = slotOf (6);
                live.framesPerformed.store (live.framesPerformed.load() + 100000);
                loader->loadTrackSample (6, file.getFullPathName());
                kind.beforeFirstRead = {};
                EXPECT_GT (looks, 0) << "looked at again";
                if (goesOn)
                {
                    EXPECT_NE (slotOf (6), slotBefore);
                    EXPECT_EQ (liveTableFrames (6, slotOf (6)), 52920) << "the version written";
                    EXPECT_TRUE (refused.empty());
                    EXPECT_TRUE (log.take().isEmpty());
                }
                else if (atTheReadAgain)
                {
                    EXPECT_EQ (slotOf (6), slotBefore) << "the track keeps its sample";
                    EXPECT_EQ (liveTableFrames (6, slotOf (6)), 4410);
                    ASSERT_EQ (refused.size(), 1u);
                    EXPECT_EQ (refused[0], std::make_pair (6, file.getFullPathName()));
                    EXPECT_EQ (log.take(), juce::StringArray (refusalLine (6, file, grovik::samples::changedWhileReadProblem)));
                }
                else
                {
                    EXPECT_EQ (liveTableFrames (6, slotOf (6)), -1) << "an empty file";
                    EXPECT_TRUE (refused.empty());
                    EXPECT_EQ (log.take(), juce::StringArray ("The sample " + file.getFullPathName() + " could not be loaded for track 7: "
                                                              + "it is not audio in a format the program reads"));
                }
                refused.clear();
            }
        }
    }
}

// Drops the powers that let this process read any file whatever its permissions (a test run as
// root has them), so that a file's permission bits hold for it as for anyone. False when they
// cannot be dropped.
bool dropReadingAnyFile()
{
    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[2] {};
    if (::syscall (SYS_capget, &header, data) != 0)
        return false;
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
    {
        data[capability / 32].effective &= ~(1u << (capability % 32));
        data[capability / 32].permitted &= ~(1u << (capability % 32));
    }
    return ::syscall (SYS_capset, &header, data) == 0;
}

// A sample the user may not read leaves its table empty and the log says so, rather than calling
// it no audio. Run in a process of its own, which gives up reading files regardless of their
// permissions first, so that the file's permissions hold for a test run as root too.
TEST_F (LoaderFixture, ASampleThatCannotBeReadIsLoggedAsSuch)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    const auto locked = sample ("locked.wav");
    ASSERT_EQ (::chmod (locked.getFullPathName().toRawUTF8(), 0), 0);

    EXPECT_EXIT (
        {
            if (! dropReadingAnyFile() || ::access (locked.getFullPathName().toRawUTF8(), R_OK) == 0)
            {
                std::fprintf (stderr, "the file is still readable\n");
                std::_Exit (2);
            }
            log.take();
            const bool loaded = loader->convertSampleForEngine (2, 1, locked.getFullPathName());
            const auto lines = log.take();
            std::fprintf (stderr, "loaded %d, %d frames; log: %s\n", (int) loaded, live.sampleFrames[2][1].load(),
                          lines.joinIntoString (" | ").toRawUTF8());
            std::fflush (stderr);
            const auto expected = "The sample " + locked.getFullPathName() + " could not be loaded for track 3: it cannot be read (Permission denied)";
            std::_Exit (loaded && live.sampleFrames[2][1].load() == 0 && lines == juce::StringArray (expected) ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

// A format whose reader throws while it reads, as a decoder that runs out of memory does.
template <typename Exception>
struct ThrowingFormat final : juce::AudioFormat
{
    explicit ThrowingFormat (const char* extension) : juce::AudioFormat ("Throwing", extension) {}
    juce::Array<int> getPossibleSampleRates() override { return { 44100 }; }
    juce::Array<int> getPossibleBitDepths() override { return { 16 }; }
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }

    struct Reader final : juce::AudioFormatReader
    {
        explicit Reader (juce::InputStream* in) : juce::AudioFormatReader (in, "Throwing")
        {
            sampleRate = 44100.0;
            bitsPerSample = 16;
            lengthInSamples = 1000;
            numChannels = 1; // mono: converted, so every sample is read
        }
        bool readSamples (int* const*, int, int, juce::int64, int) override { throw Exception ("decoding failed"); }
    };

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool) override { return new Reader (in); }
    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int, const juce::StringPairArray&, int) override
    {
        return nullptr;
    }
};

struct BadAlloc : std::bad_alloc
{
    explicit BadAlloc (const char*) {}
};

TEST_F (LoaderFixture, TheLoadersThreadOutlivesALoadThatThrows)
{
    formats.registerFormat (new ThrowingFormat<BadAlloc> (".nomem"), false);
    formats.registerFormat (new ThrowingFormat<std::runtime_error> (".broken"), false);
    const auto good = sample ("good.wav");
    const auto noMemory = root.getChildFile ("x.nomem");
    const auto broken = root.getChildFile ("x.broken");
    ASSERT_TRUE (noMemory.replaceWithText ("bytes"));
    ASSERT_TRUE (broken.replaceWithText ("bytes"));
    const auto loadedPath = [this] { return store.getLoadedTablePath (6, slotOf (6)); };

    loader->requestTrackCustomSample (6, good.getFullPathName());
    ASSERT_TRUE (loader->waitForRequestedLoads (brindlex::test::defaultWaitMs));
    ASSERT_EQ (loadedPath(), good.getFullPathName());

    // A file too large for memory is refused, and the log says so; any other failure is logged
    // as a load that failed.
    const std::pair<juce::File, juce::String> cases[] = {
        { noMemory, refusalLine (6, noMemory, "its samples do not fit in memory") },
        { broken, "The sample " + broken.getFullPathName() + " could not be loaded for track 7" },
    };
    for (const auto& [file, line] : cases)
    {
        SCOPED_TRACE (file.getFileName());
        live.framesPerformed.fetch_add (100000);
        loader->requestTrackCustomSample (6, file.getFullPathName());
        ASSERT_TRUE (loader->waitForRequestedLoads (brindlex::test::defaultWaitMs));
        EXPECT_EQ (loadedPath(), good.getFullPathName()) << "the track keeps its sample";
        EXPECT_EQ (log.take(), juce::StringArray (line));
    }

    // Later loads still run.
    const auto later = sample ("later.wav");
    live.framesPerformed.fetch_add (100000);
    loader->requestTrackCustomSample (6, later.getFullPathName());
    ASSERT_TRUE (loader->waitForRequestedLoads (brindlex::test::defaultWaitMs));
    EXPECT_EQ (loadedPath(), later.getFullPathName());
}

TEST_F (LoaderFixture, PathsAScoreLineCannotCarryAreConvertedUnderASafeName)
{
    // A quote, a newline, a backslash and a path of more than 600 characters: written into a
    // score line as they are, each would end the string early or be cut off.
    auto folder = root.getChildFile ("odd \"quoted\" name\nwith newline");
    while (folder.getFullPathName().length() < 600)
        folder = folder.getChildFile (juce::String::repeatedString ("deep", 30));
    const auto file = folder.getChildFile ("my \"snare\"\\2.wav");
    ASSERT_TRUE (writeWav (file, 44100.0, 2, 3000));
    ASSERT_GT (file.getFullPathName().length(), 600);

    ASSERT_TRUE (loader->convertSampleForEngine (2, 1, file.getFullPathName()));
    EXPECT_EQ (liveTableFrames (2, 1), 3000);
    EXPECT_EQ (live.sampleFrames[2][1].load(), 3000);

    // The recorded path is what an export's table-load line names: it must fit that line.
    const auto loaded = store.getLoadedTablePath (2, 1);
    EXPECT_TRUE (juce::File (loaded).isAChildOf (conversion));
    EXPECT_EQ (juce::File (loaded).getFileName(), "t2_s1_my _snare__2_conv.wav");
    grovik::ScoreLine exportLine;
    ASSERT_TRUE (grovik::buildTableLoadLine (18, loaded, exportLine));
    const std::string line = exportLine.text;
    EXPECT_EQ (line.find ('\n'), std::string::npos);
    EXPECT_LT (line.size(), 512u);
    // Exactly the two quotes that delimit the path.
    EXPECT_EQ (std::count (line.begin(), line.end(), '"'), 2);
    EXPECT_EQ (line, "f 18 0 0 1 \"" + loaded.toStdString() + "\" 0 0 0");
}

TEST_F (LoaderFixture, ALoadThatCannotBeWrittenSafelyIsRecordedAsFailed)
{
    // A conversion folder whose own path cannot go into a score line: nothing is filled and the
    // table counts as empty, never as loaded.
    const auto badFolder = freshFolder ("bad \"conv\"").getChildFile ("GrovikMachine_conv_x");
    SampleTableLoader badLoader (store, live, offline, formats, badFolder);
    const auto mono = sample ("mono.wav", 44100.0, 1, 100);
    live.sampleFrames[0][3].store (77);

    EXPECT_TRUE (badLoader.convertSampleForEngine (0, 3, mono.getFullPathName()));
    EXPECT_EQ (liveTableFrames (0, 3), -1);
    EXPECT_EQ (live.sampleFrames[0][3].load(), 0);
    EXPECT_EQ (store.getLoadedTablePath (0, 3), juce::String());
}

TEST_F (LoaderFixture, LoadsRotateThroughFreeSlotsAndKeepSoundingTables)
{
    const auto a = sample ("a.wav");
    const auto b = sample ("b.wav");
    live.framesPerformed.store (1000);

    loader->loadTrackSample (2, a.getFullPathName());
    EXPECT_EQ (slotOf (2), 1);
    EXPECT_EQ (store.getLoadedTablePath (2, 1), a.getFullPathName());
    EXPECT_EQ (liveTableFrames (2, 1), 4410);
    EXPECT_GE (live.voiceEnds[2][1].load(), 1000 + 256);
    EXPECT_GE (live.voiceEnds[2][0].load(), 1000 + 11026);

    loader->loadTrackSample (2, b.getFullPathName());
    EXPECT_EQ (slotOf (2), 2);
    EXPECT_EQ (store.getLoadedTablePath (2, 2), b.getFullPathName());
    EXPECT_EQ (liveTableFrames (2, 2), 4410);
    // The table just replaced stays reserved for the notes that may still read it.
    EXPECT_GE (live.voiceEnds[2][1].load(), 1000 + 11026);
    EXPECT_FALSE (loader->hasPendingLoad (2));

    // End times only ever move later.
    live.voiceEnds[2][3].store (999999);
    live.voiceEnds[2][4].store (0);
    live.voiceEnds[2][5].store (0);
    live.voiceEnds[2][6].store (0);
    live.voiceEnds[2][7].store (0);
    live.voiceEnds[2][0].store (0);
    loader->loadTrackSample (2, a.getFullPathName());
    EXPECT_EQ (slotOf (2), 4); // slot 3 still sounds
    EXPECT_EQ (live.voiceEnds[2][3].load(), 999999);
}

// An export holds the table a track plays when it begins: loads meanwhile go round the other
// slots, and the export copies the sample as it was loaded; a hold from an engine started again
// since copies nothing.
TEST_F (LoaderFixture, AHeldTableIsCopiedAsLoadedWhileLaterLoadsGoElsewhere)
{
    const auto a = sample ("a.wav", 44100.0, 2, 4410);
    const auto b = sample ("b.wav", 44100.0, 2, 2205);
    live.framesPerformed.store (1000);
    loader->loadTrackSample (2, a.getFullPathName());
    const int heldSlot = slotOf (2);
    int frames = 0;
    const double* values = live.sampleValues (2, heldSlot, frames);
    ASSERT_NE (values, nullptr);
    ASSERT_EQ (frames, 4410);
    const std::vector<double> loaded (values, values + 2 * frames);

    auto held = loader->holdCurrentSample (2);
    EXPECT_EQ (held.slot, heldSlot);
    EXPECT_EQ (held.frames, 4410);
    EXPECT_TRUE (held.live);
    EXPECT_EQ (held.table.source, a.getFullPathName());

    // Every voice long over before each load: without the hold, the loads would come round to the
    // held slot within a round of the track's slots.
    const auto loadWithEveryVoiceOver = [&] (const juce::File& file)
    {
        live.framesPerformed.fetch_add (100000);
        loader->loadTrackSample (2, file.getFullPathName());
    };
    for (int n = 0; n < 3 * FactorySampleStore::tablesPerTrack; ++n)
    {
        loadWithEveryVoiceOver (n % 2 == 0 ? b : a);
        ASSERT_NE (slotOf (2), heldSlot) << n;
    }
    std::vector<double> copied (loaded.size(), 0.0);
    ASSERT_TRUE (loader->copyHeldSample (held, copied.data()));
    EXPECT_EQ (copied, loaded);

    // Released, the slot is taken again.
    held.release();
    bool reused = false;
    for (int n = 0; n < FactorySampleStore::tablesPerTrack && ! reused; ++n)
    {
        loadWithEveryVoiceOver (b);
        reused = slotOf (2) == heldSlot;
    }
    EXPECT_TRUE (reused);

    // The engine started again since the hold: its tables are not the held one's.
    auto beforeRestart = loader->holdCurrentSample (2);
    ASSERT_TRUE (loader->copyHeldSample (beforeRestart, copied.data()));
    {
        const juce::ScopedLock loads (loader->getLoadLock());
        ASSERT_TRUE (grovik::startLiveEngine (live, grovik::buildLiveCsd(), 44100.0).ok);
        loader->reloadForEngineStart();
    }
    EXPECT_FALSE (loader->copyHeldSample (beforeRestart, copied.data()));
}

TEST_F (LoaderFixture, WithEverySlotSoundingTheLoadWaitsForTheFirstOneToEnd)
{
    const auto a = sample ("a.wav");
    const auto b = sample ("b.wav");
    for (auto& end : live.voiceEnds[4])
        end.store (5000);
    live.framesPerformed.store (100);

    loader->loadTrackSample (4, a.getFullPathName());
    loader->loadTrackSample (4, b.getFullPathName()); // replaces the waiting path
    EXPECT_TRUE (loader->hasPendingLoad (4));
    EXPECT_EQ (slotOf (4), 0);
    for (int slot = 1; slot < FactorySampleStore::tablesPerTrack; ++slot)
        EXPECT_EQ (liveTableFrames (4, slot), -1);

    loader->retryPendingSampleLoads();
    EXPECT_TRUE (loader->hasPendingLoad (4));

    live.voiceEnds[4][6].store (200);
    live.framesPerformed.store (300);
    loader->retryPendingSampleLoads();
    EXPECT_FALSE (loader->hasPendingLoad (4));
    EXPECT_EQ (slotOf (4), 6);
    EXPECT_EQ (store.getLoadedTablePath (4, 6), b.getFullPathName());
    EXPECT_EQ (liveTableFrames (4, 6), 4410);
}

TEST_F (LoaderFixture, EngineStartLoadsEachTracksChoiceIntoSlotZero)
{
    ASSERT_TRUE (writeWav (root.getChildFile ("KICK").getChildFile ("k1.wav"), 44100.0, 2, 100));
    ASSERT_TRUE (writeWav (root.getChildFile ("KICK").getChildFile ("k2.wav"), 44100.0, 2, 200));
    ASSERT_TRUE (writeWav (root.getChildFile ("RIM").getChildFile ("r1.wav"), 44100.0, 2, 300));
    store.scanFactorySamples();
    const auto custom = sample ("custom.wav", 44100.0, 2, 400);
    const auto converted = sample ("mono.wav", 22050.0, 1, 1000);
    const auto overlong = sample ("long.wav", 8000.0, 1, (int) (8000 * (grovik::samples::maxSeconds + 0.5)));
    formats.registerFormat (new ThrowingFormat<BadAlloc> (".nomem"), false);
    const auto noMemory = root.getChildFile ("x.nomem");
    ASSERT_TRUE (noMemory.replaceWithText ("bytes"));
    std::vector<std::pair<int, juce::String>> refused;
    loader->onSampleRefused = [&refused] (int track, const juce::String& path) { refused.emplace_back (track, path); };

    // Read on the starting thread, or read ahead while the engine is reset and started anew (as
    // the processor does), and copied in on the starting thread or on another while the engine
    // performs (as the processor's warm-up does): the tables come out the same.
    struct Case
    {
        const char* name;
        bool readAhead;
        bool performMeanwhile;
        bool oneCore;
    };
    for (const auto& c : { Case { "read at the start", false, false, false }, Case { "read ahead", true, false, false },
                           Case { "copied while the engine performs", true, true, false },
                           Case { "copied first, with one core to run on", true, true, true } })
    {
        SCOPED_TRACE (c.name);
        const bool readAhead = c.readAhead;
        refused.clear();
        store.sampleOption[0] = 2;                    // factory option 2
        store.sampleOption[1] = 5;                    // beyond the list: skipped
        store.sampleOption[2] = 0;                    // custom file
        store.customPath[2] = custom.getFullPathName();
        store.sampleOption[3] = 0;                    // custom file that is missing: skipped
        store.customPath[3] = root.getChildFile ("gone.wav").getFullPathName();
        store.sampleOption[4] = 0;                    // converted to 44.1 kHz stereo
        store.customPath[4] = converted.getFullPathName();
        store.sampleOption[5] = 0;                    // too long: refused and reported
        store.customPath[5] = overlong.getFullPathName();
        store.sampleOption[6] = 0;                    // too large for memory: refused and reported
        store.customPath[6] = noMemory.getFullPathName();
        store.currentSlot[0].store (5);
        live.voiceEnds[0][5].store (12345);
        store.setLoadedTable (6, 4, { "/stale.wav", "/stale.wav", {} });

        if (readAhead)
        {
            loader->beginEngineStartRead();
            ASSERT_TRUE (grovik::startLiveEngine (live, grovik::buildLiveCsd(), 44100.0).ok);
        }
        if (c.performMeanwhile)
        {
            // Marks that only a recording overwrites: a table is recorded once its samples are in.
            live.sampleFrames[0][0].store (-1);
            live.sampleFrames[4][0].store (-1);
            bool ran = false;
            cpu_set_t allowed;
            ASSERT_EQ (::sched_getaffinity (0, sizeof (allowed), &allowed), 0);
            if (c.oneCore)
            {
                cpu_set_t one;
                CPU_ZERO (&one);
                for (std::size_t cpu = 0; cpu < (std::size_t) CPU_SETSIZE; ++cpu)
                    if (CPU_ISSET (cpu, &allowed))
                    {
                        CPU_SET (cpu, &one);
                        break;
                    }
                ASSERT_EQ (::sched_setaffinity (0, sizeof (one), &one), 0);
            }
            loader->reloadForEngineStart ([&]
            {
                ran = true;
                // The track read meanwhile is filled and recorded first; the others only later.
                EXPECT_EQ (live.sampleFrames[2][0].load(), 400);
                int frames = 0;
                const double* values = live.sampleValues (2, 0, frames);
                ASSERT_NE (values, nullptr);
                ASSERT_EQ (frames, 400);
                double peak = 0.0;
                for (int i = 0; i < 800; ++i)
                    peak = std::max (peak, std::abs (values[i]));
                EXPECT_NEAR (peak, 1.0, 1e-6);
                EXPECT_EQ (live.sampleFrames[0][0].load(), -1);
                EXPECT_EQ (live.sampleFrames[4][0].load(), -1);
                for (int period = 0; period < 50; ++period)
                    live.csound.PerformKsmps();
            }, 2);
            ASSERT_EQ (::sched_setaffinity (0, sizeof (allowed), &allowed), 0);
            EXPECT_TRUE (ran);
        }
        else
        {
            loader->reloadForEngineStart();
        }

        EXPECT_EQ (slotOf (0), 0);
        EXPECT_EQ (live.voiceEnds[0][5].load(), 0);
        EXPECT_EQ (store.getLoadedTablePath (6, 4), juce::String());
        EXPECT_EQ (live.sampleFrames[0][0].load(), 200);
        EXPECT_EQ (live.sampleFrames[2][0].load(), 400);
        EXPECT_EQ (live.sampleFrames[4][0].load(), 2000);
        EXPECT_EQ (store.getLoadedTablePath (1, 0), juce::String());
        EXPECT_EQ (store.getLoadedTablePath (3, 0), juce::String());
        EXPECT_EQ (store.getLoadedTablePath (5, 0), juce::String());
        EXPECT_EQ (liveTableFrames (0, 0), 200);
        EXPECT_EQ (liveTableFrames (2, 0), 400);
        EXPECT_EQ (liveTableFrames (4, 0), 2000);
        EXPECT_EQ (liveTableFrames (1, 0), -1);
        EXPECT_EQ (liveTableFrames (3, 0), -1);
        EXPECT_EQ (liveTableFrames (5, 0), -1);
        EXPECT_EQ (refused, (std::vector<std::pair<int, juce::String>> { { 5, overlong.getFullPathName() },
                                                                          { 6, noMemory.getFullPathName() } }));
        EXPECT_EQ (log.take(), juce::StringArray (refusalLine (5, overlong, "it is longer than 30 seconds"),
                                                  refusalLine (6, noMemory, "its samples do not fit in memory")));

        // Each table holds its own file at full scale, both channels.
        int frames = 0;
        const double* values = live.sampleValues (2, 0, frames);
        ASSERT_NE (values, nullptr);
        ASSERT_EQ (frames, 400);
        double peakLeft = 0.0, peakRight = 0.0;
        for (int i = 0; i < 400; ++i)
        {
            peakLeft = std::max (peakLeft, std::abs (values[i]));
            peakRight = std::max (peakRight, std::abs (values[400 + i]));
        }
        EXPECT_NEAR (peakLeft, 1.0, 1e-6);
        EXPECT_NEAR (peakRight, 1.0, 1e-6);
    }
}

// Pages of a block that are mapped (resident), of those lying wholly inside it.
int residentPages (const double* start, std::size_t count)
{
    const auto page = (std::uintptr_t) ::sysconf (_SC_PAGESIZE);
    const auto begin = ((std::uintptr_t) start + page - 1) & ~(page - 1);
    const auto end = ((std::uintptr_t) (start + count)) & ~(page - 1);
    if (end <= begin)
        return 0;
    std::vector<unsigned char> pages ((end - begin) / page);
    if (::mincore ((void*) begin, end - begin, pages.data()) != 0)
        return -1;
    return (int) std::count_if (pages.begin(), pages.end(), [] (unsigned char p) { return (p & 1) != 0; });
}

// The live engine's samples go into tables it made at its start and lends to the slots: a slot
// keeps its table for its next sample, the pool lends as many tables as it has, a table passes
// to another slot only where the caller lets it, and a note naming a slot left without a table
// plays nothing.
TEST_F (LoaderFixture, SlotsBorrowTheEnginesTablesAndGiveThemBack)
{
    using grovik::CsoundEngine;
    std::vector<float> left (44100, 0.25f), right (44100, -0.5f);
    ASSERT_TRUE (live.storeSample (3, 2, left.data(), right.data(), 44100, 2.0));
    int frames = 0;
    const double* values = live.sampleValues (3, 2, frames);
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (frames, 44100);
    EXPECT_EQ (values[0], 0.5);
    EXPECT_EQ (values[44099], 0.5);
    EXPECT_EQ (values[44100], -1.0);
    EXPECT_EQ (values[88199], -1.0);
    EXPECT_EQ (values[88200], 0.0);
    EXPECT_GT (residentPages (values, 88200), 150);

    // A shorter sample in the same slot takes the same table and gives the longer one's pages
    // back.
    ASSERT_TRUE (live.storeSample (3, 2, left.data(), right.data(), 100, 1.0));
    EXPECT_EQ (live.sampleValues (3, 2, frames), values);
    EXPECT_EQ (frames, 100);
    EXPECT_EQ (values[99], 0.25);
    EXPECT_EQ (values[199], -0.5);
    EXPECT_EQ (values[200], 0.0);
    EXPECT_EQ (residentPages (values + 201, 88200 - 201), 0);

    // Every table lent: one slot more finds none, unless it may take one from a slot let go.
    int lent = 1;
    for (int t = 0; t < CsoundEngine::numTracks && lent < CsoundEngine::samplePoolTables; ++t)
        for (int s = 0; s < CsoundEngine::tablesPerTrack && lent < CsoundEngine::samplePoolTables; ++s)
            if (! (t == 3 && s == 2))
            {
                ASSERT_TRUE (live.storeSample (t, s, left.data(), right.data(), 2205, 1.0)) << t << " " << s;
                ++lent;
            }
    EXPECT_FALSE (live.canStoreSample (11, 7));
    EXPECT_FALSE (live.storeSample (11, 7, left.data(), right.data(), 2205, 1.0));
    EXPECT_EQ (live.sampleValues (11, 7, frames), nullptr);
    const auto onlyTrack0Slot1 = [] (int track, int slot) { return track == 0 && slot == 1; };
    std::pair<int, int> emptied { -1, -1 };
    ASSERT_TRUE (live.storeSample (11, 7, left.data(), right.data(), 2205, 1.0, onlyTrack0Slot1, &emptied));
    EXPECT_EQ (emptied, std::make_pair (0, 1));
    EXPECT_EQ (live.sampleValues (0, 1, frames), nullptr);
    // An emptied slot gives its table back.
    live.emptySampleSlot (3, 2);
    EXPECT_EQ (live.sampleValues (3, 2, frames), nullptr);
    EXPECT_TRUE (live.storeSample (11, 6, left.data(), right.data(), 2205, 1.0));
    // No table holds a sample longer than it; the slot is left empty.
    std::vector<float> overlong ((size_t) CsoundEngine::samplePoolFrames + 1, 0.1f);
    EXPECT_FALSE (live.storeSample (11, 6, overlong.data(), overlong.data(), CsoundEngine::samplePoolFrames + 1, 1.0));
    EXPECT_EQ (live.sampleValues (11, 6, frames), nullptr);

    // Played: the slot holding a sample sounds, the slots without one stay silent.
    live.running = true;
    const auto energyOfNote = [this] (int track, int slot)
    {
        grovik::sendNoteEvent (live, grovik::makeNoteEvent (track, 0.02, 127, grovik::sampleTableNumber (track, slot), {}, {}));
        double energy = 0.0;
        for (int period = 0; period < 60; ++period)
        {
            live.performStep();
            const double* out = live.csound.GetSpout();
            for (int i = 0; i < 2 * live.ksmps; ++i)
                energy += out[i] * out[i];
        }
        return energy;
    };
    EXPECT_EQ (energyOfNote (0, 1), 0.0);
    EXPECT_EQ (energyOfNote (11, 6), 0.0);
    EXPECT_GT (energyOfNote (11, 7), 0.01);
}

TEST_F (LoaderFixture, AReadAheadThrownAwayLeavesTheNextStartToReadTheChoicesThen)
{
    const auto first = sample ("first.wav", 44100.0, 2, 300);
    const auto second = sample ("second.wav", 44100.0, 2, 700);
    store.sampleOption[7] = 0;
    store.customPath[7] = first.getFullPathName();

    // An engine that failed to start: its reading is dropped, and the next start reads the
    // choices as they are by then.
    loader->beginEngineStartRead();
    loader->dropEngineStartRead();
    store.customPath[7] = second.getFullPathName();
    loader->reloadForEngineStart();
    EXPECT_EQ (live.sampleFrames[7][0].load(), 700);
    EXPECT_EQ (liveTableFrames (7, 0), 700);
    EXPECT_EQ (store.getLoadedTablePath (7, 0), second.getFullPathName());

    // A reading begun and never used is waited for when the loader goes.
    loader->beginEngineStartRead();
    loader.reset();
}

TEST_F (LoaderFixture, ChoosingOptionsAndCustomSamples)
{
    ASSERT_TRUE (writeWav (root.getChildFile ("HAT").getChildFile ("h1.wav"), 44100.0, 2, 100));
    store.scanFactorySamples();
    const auto custom = sample ("mine.wav", 44100.0, 2, 50);

    loader->setTrackCustomSample (4, custom.getFullPathName());
    EXPECT_EQ (store.sampleOption[4], 0);
    EXPECT_EQ (store.customPath[4], custom.getFullPathName());
    EXPECT_EQ (live.sampleFrames[4][(size_t) slotOf (4)].load(), 50);

    loader->selectTrackSampleOption (4, 1);
    EXPECT_EQ (store.sampleOption[4], 1);
    EXPECT_EQ (store.customPath[4], custom.getFullPathName()); // kept for later
    EXPECT_EQ (live.sampleFrames[4][(size_t) slotOf (4)].load(), 100);

    // An option beyond the list loads nothing: the track falls silent.
    loader->selectTrackSampleOption (4, 9);
    EXPECT_EQ (live.sampleFrames[4][(size_t) slotOf (4)].load(), 0);
}
} // namespace

namespace
{
// With the live engine started, a load fills the table where it is asked for (never on the audio
// thread): nothing waits in the engine's line queue, and the table holds the file's two channels,
// one after the other, at the engine's rate, also for a mono file at another rate. The table has
// the level an export's table-load line (GEN01) gives the same file: its loudest value at full
// scale, so a track sounds alike live and exported.
TEST (SampleTableLoading, ALoadFillsTheLiveTableOffTheAudioThread)
{
    const auto root = freshFolder ("live-root");
    FactorySampleStore store { root };
    grovik::CsoundEngine live, offline, reference;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SampleTableLoader loader (store, live, offline, formats, freshFolder ("live-conv").getChildFile ("conv"));
    ASSERT_TRUE (grovik::startLiveEngine (live, grovik::buildLiveCsd(), 48000.0).ok);
    ASSERT_TRUE (grovik::startLiveEngine (reference, grovik::buildLiveCsd(), 44100.0).ok);

    struct Case
    {
        const char* name;
        double rate;
        int channels, frames, expectedFrames, bits;
    };
    const Case cases[] = { { "stereo.wav", 44100.0, 2, 4410, 4410, 16 },
                           { "stereo24.wav", 44100.0, 2, 4410, 4410, 24 },
                           { "mono48k.wav", 48000.0, 1, 4800, 4410, 16 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = root.getChildFile (c.name);
        ASSERT_TRUE (writeWav (file, c.rate, c.channels, c.frames, c.bits));
        loader.loadTrackSample (3, file.getFullPathName());
        const int slot = store.currentSlot[3].load();
        EXPECT_EQ (live.sampleFrames[3][(size_t) slot].load(), c.expectedFrames);
        EXPECT_EQ (live.pendingScoreLines(), 0);

        int length = 0;
        const double* values = live.sampleValues (3, slot, length);
        ASSERT_EQ (length, c.expectedFrames);
        ASSERT_NE (values, nullptr);
        // A 440 Hz sine written at 0.5: both channels equal, the peak at full scale.
        double peak = 0.0;
        const int frames = c.expectedFrames;
        for (int i = 0; i < frames; ++i)
        {
            EXPECT_NEAR (values[i], values[frames + i], 1.0e-9);
            peak = std::max (peak, std::abs (values[i]));
        }
        EXPECT_NEAR (peak, 1.0, 1.0e-6);

        // The file the table came from (the converted one for the mono file), loaded by the
        // table-load line an export writes: the same values, interleaved.
        const auto loaded = store.getLoadedTablePath (3, slot);
        ASSERT_TRUE (loaded.isNotEmpty());
        grovik::ScoreLine line;
        ASSERT_TRUE (grovik::buildTableLoadLine (90, loaded, line));
        reference.csound.EventString (line.text, 0);
        reference.running = true;
        reference.performStep();
        double* gen01 = nullptr;
        // (A table read from a file keeps one extra guard value after its frames.)
        ASSERT_GE (reference.csound.GetTable (90, &gen01), 2 * frames);
        double worst = 0.0;
        for (int i = 0; i < frames; ++i)
            worst = std::max ({ worst, std::abs (gen01[2 * i] - values[i]), std::abs (gen01[2 * i + 1] - values[frames + i]) });
        EXPECT_LT (worst, 1.0e-6);
    }
    live.resetWhenIdle();
    reference.resetWhenIdle();
}
// A kit change returns before its files are read: the choice is recorded at once and the table
// filled on the loader's own thread (here it cannot start while the test holds the load lock).
// A reload of every track's choice (a restored project) overrides a request still waiting.
TEST (SampleTableLoading, AKitChangeFillsItsTablesOnTheLoadersThread)
{
    const auto root = freshFolder ("request-root");
    FactorySampleStore store { root };
    grovik::CsoundEngine live, offline;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    SampleTableLoader loader (store, live, offline, formats, freshFolder ("request-conv").getChildFile ("conv"));
    ASSERT_TRUE (grovik::startLiveEngine (live, grovik::buildLiveCsd(), 48000.0).ok);
    const auto first = root.getChildFile ("first.wav"), stale = root.getChildFile ("stale.wav"),
               restored = root.getChildFile ("restored.wav");
    for (const auto& file : { first, stale, restored })
        ASSERT_TRUE (writeWav (file, 44100.0, 2, 4410));
    const auto loadedPath = [&] { return store.getLoadedTablePath (3, store.currentSlot[3].load()); };

    {
        const juce::ScopedLock held (loader.getLoadLock());
        loader.requestTrackCustomSample (3, first.getFullPathName());
        EXPECT_EQ (store.sampleOption[3], 0);
        EXPECT_EQ (store.customPath[3], first.getFullPathName());
        EXPECT_TRUE (loadedPath().isEmpty());
    }
    ASSERT_TRUE (loader.waitForRequestedLoads (brindlex::test::defaultWaitMs));
    EXPECT_EQ (loadedPath(), first.getFullPathName());
    EXPECT_EQ (live.sampleFrames[3][(size_t) store.currentSlot[3].load()].load(), 4410);

    {
        const juce::ScopedLock held (loader.getLoadLock());
        loader.requestTrackCustomSample (3, stale.getFullPathName());
        store.customPath[3] = restored.getFullPathName();
        loader.reloadAllTrackSamples();
    }
    ASSERT_TRUE (loader.waitForRequestedLoads (brindlex::test::defaultWaitMs));
    EXPECT_EQ (loadedPath(), restored.getFullPathName());
    live.resetWhenIdle();
}

} // namespace
