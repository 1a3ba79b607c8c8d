// An exported mix sounds like the plug-in playing the same pad in a host: the built VST3 bundle
// is hosted through JUCE's VST3 hosting with the same beat, and its output (its reported latency
// removed) is compared with the exported file, hit by hit and in level; and the processor playing
// at each live period starts its hits as the export does.

#include "ExportTestSupport.h"
#include "MessageLoop.h"
#include "../engine/Vst3HostSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

namespace
{
using namespace brindlex::test;

TEST (ExportMatchesLive, AMixHasTheLivePlaybacksOnsetsAndLevel)
{
    ASSERT_TRUE (installFactorySamples());
    // Kick, snare, clap and rim a quarter note apart, twice.
    const std::map<int, std::vector<int>> beat { { 0, { 0, 16 } }, { 2, { 4, 20 } }, { 3, { 8, 24 } }, { 1, { 12, 28 } } };
    const double rate = 44100.0;
    const double seconds = 4.0; // two bars at 120 bpm

    ExportRig rig;
    for (const auto& [track, steps] : beat)
        for (int step : steps)
            rig.addNotes (0, track, { step });
    rig.setLoop (0, 0, 1);
    const auto done = rig.exportAndWait (0, -1);
    ASSERT_EQ (done.kind, "finish") << done.text;
    WavContent exported;
    ASSERT_TRUE (readWav (juce::File (done.text), exported));
    ASSERT_EQ (exported.audio.getNumSamples(), (int) (seconds * rate));

    BeatSpec wanted;
    for (const auto& [track, steps] : beat)
        wanted.notes[0][track] = steps;
    auto hosted = loadPlugin (rate, 512);
    ASSERT_NE (hosted.instance, nullptr) << hosted.error;
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, 512);
    setState (plugin, makeHostState (wanted));
    const int latency = plugin.getLatencySamples();
    const auto live = play (plugin, head, rate, { 512 }, seconds + 0.1);
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    ASSERT_TRUE (live.allFinite);

    // The live output with its latency removed, and the file, both as mono over the same span.
    std::vector<float> liveMono (live.mono.begin() + latency, live.mono.begin() + latency + (long) (seconds * rate));
    std::vector<float> fileMono ((size_t) exported.audio.getNumSamples());
    for (size_t i = 0; i < fileMono.size(); ++i)
        fileMono[i] = 0.5f * (exported.audio.getSample (0, (int) i) + exported.audio.getSample (1, (int) i));

    const auto liveOnsets = findOnsets (liveMono, rate);
    const auto fileOnsets = findOnsets (fileMono, rate);
    ASSERT_EQ (fileOnsets.size(), 8u);
    ASSERT_EQ (liveOnsets.size(), fileOnsets.size());
    double worst = 0.0;
    for (size_t i = 0; i < fileOnsets.size(); ++i)
    {
        // Both start every note on its own frame.
        EXPECT_LE (std::abs (fileOnsets[i] - liveOnsets[i]), 1) << "hit " << i;
        worst = std::max (worst, std::abs ((double) (fileOnsets[i] - liveOnsets[i])) / rate);
    }

    double liveSum = 0.0, fileSum = 0.0;
    for (size_t i = 0; i < fileMono.size(); ++i)
    {
        liveSum += (double) liveMono[i] * liveMono[i];
        fileSum += (double) fileMono[i] * fileMono[i];
    }
    ASSERT_GT (liveSum, 0.0);
    const double levelDb = 10.0 * std::log10 (fileSum / liveSum);
    EXPECT_LT (std::abs (levelDb), 1.0);
    std::printf ("Export against live: onsets within %.3f ms, level %+.2f dB\n", worst * 1000.0, levelDb);
}

// Snare and hat of the LowMass kit have their DJ filter on low-pass. Played live at each period
// the engine can run at (32, 64 and 128 frames, chosen from the host's block), every hit lines up
// with the export's within a frame, and its first millisecond, where a filter gliding into place at
// each note would show, lies within 0.5 dB of the export's.
TEST (ExportMatchesLive, EveryHitStartsAsInTheExportAtEveryLivePeriod)
{
    ASSERT_TRUE (installFactorySamples());
    const double rate = 44100.0;
    const int firstMillisecond = 44;

    ExportRig rig;
    const auto lowMass = factoryKit ("LowMass");
    ASSERT_NE (lowMass, nullptr);
    rig.processor->loadKit (*lowMass, "LowMass", false);
    ASSERT_TRUE (rig.processor->waitForSampleLoads (brindlex::test::defaultWaitMs));
    // Two bars at 120 bpm. An eighth is 11025 frames: the hits fall on every frame of a period of
    // 32 and on many of one of 128.
    const std::vector<int> snareSteps { 4, 12, 20, 28 }, hatSteps { 0, 2, 6, 8, 10, 14, 16, 18, 22, 24, 26, 30 };
    for (int step : snareSteps)
        rig.addNotes (0, 2, { step });
    for (int step : hatSteps)
        rig.addNotes (0, 4, { step });
    rig.setLoop (0, 0, 1);
    const auto done = rig.exportAndWait (0, -1);
    ASSERT_EQ (done.kind, "finish") << done.text;
    WavContent exported;
    ASSERT_TRUE (readWav (juce::File (done.text), exported));
    std::vector<float> fileMono ((size_t) exported.audio.getNumSamples());
    for (size_t i = 0; i < fileMono.size(); ++i)
        fileMono[i] = 0.5f * (exported.audio.getSample (0, (int) i) + exported.audio.getSample (1, (int) i));
    juce::MemoryBlock state;
    rig.processor->getStateInformation (state);

    std::vector<std::pair<int, const char*>> hits; // first frame, track
    for (int step : snareSteps)
        hits.emplace_back (step * 11025 / 2, "snare");
    for (int step : hatSteps)
        hits.emplace_back (step * 11025 / 2, "hat");
    const auto energy = [firstMillisecond] (const std::vector<float>& audio, size_t from)
    {
        double sum = 0.0;
        for (size_t i = from; i < from + (size_t) firstMillisecond; ++i)
            sum += (double) audio[i] * audio[i];
        return sum;
    };
    for (const int period : { 32, 64, 128 })
    {
        SCOPED_TRACE (testing::Message() << "periods of " << period);
        grovik::GrovikAudioProcessor p;
        p.setEnginePeriodFrames (period);
        TestPlayHead head;
        p.setPlayHead (&head);
        p.prepareToPlay (rate, period);
        setState (p, state);
        ASSERT_TRUE (p.waitForSampleLoads (brindlex::test::defaultWaitMs));
        const auto live = play (p, head, rate, { period }, (double) fileMono.size() / rate + 0.1);
        const int latency = p.getLatencySamples();
        p.releaseResources();
        p.setPlayHead (nullptr);
        ASSERT_TRUE (live.allFinite);
        const std::vector<float> liveMono (live.mono.begin() + latency, live.mono.begin() + latency + (long) fileMono.size());

        double worstDb = 0.0;
        for (const auto& [at, track] : hits)
        {
            SCOPED_TRACE (testing::Message() << track << " on frame " << at);
            ASSERT_GT (energy (fileMono, (size_t) at), 1.0e-4) << "a hit starts there";
            // Where the live hit lines up best with the export's over its first two milliseconds.
            int lag = 0;
            double least = -1.0;
            // (The hat on the first frame has no earlier frames to be compared with.)
            for (int l = std::max (-4, -at); l <= 4; ++l)
            {
                double sum = 0.0;
                for (int i = at; i < at + 2 * firstMillisecond; ++i)
                {
                    const double d = (double) liveMono[(size_t) (i + l)] - fileMono[(size_t) i];
                    sum += d * d;
                }
                if (least < 0.0 || sum < least)
                    least = sum, lag = l;
            }
            EXPECT_LE (std::abs (lag), 1);
            const double db = 10.0 * std::log10 (energy (liveMono, (size_t) at) / energy (fileMono, (size_t) at));
            EXPECT_LT (std::abs (db), 0.5);
            worstDb = std::max (worstDb, std::abs (db));
        }
        std::printf ("Periods of %d against the export: first millisecond of every hit within %.3f dB\n", period, worstDb);
    }
}
} // namespace
