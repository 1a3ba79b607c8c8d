// An exported mix sounds like the plug-in playing the same pad in a host: the built VST3 bundle
// is hosted through JUCE's VST3 hosting with the same beat, and its output (its reported latency
// removed) is compared with the exported file, hit by hit and in level.

#include "ExportTestSupport.h"
#include "../engine/Vst3HostSupport.h"

#include <gtest/gtest.h>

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
} // namespace
