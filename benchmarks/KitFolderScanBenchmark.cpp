// Time of one sound-folder scan over a generated tree of 10,000 sound files in ten packs: most
// named clearly (never opened), one in ten unnamed short WAVs that must be decoded and measured.
// The walk stops at the scan's file cap, so the figure is the cost of a capped scan of a large
// folder from start to stored results.

#include "library/KitFolderService.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>

namespace
{
constexpr int fileCount = 10000;

juce::File makeTree()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("brindlex-scan-bench");
    root.deleteRecursively();

    juce::AudioBuffer<float> thump (1, 4410);
    for (int i = 0; i < thump.getNumSamples(); ++i)
        thump.setSample (0, i, (float) (0.8 * std::sin (6.283185307179586 * 60.0 * i / 44100.0)));
    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (wavBytes, false), 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (thump, 0, thump.getNumSamples());
    }

    const char* names[] { "Kick", "Snare", "Clap", "Hat", "Open Hat", "Rim", "Tom", "Ride", "Crash", "Shaker" };
    for (int i = 0; i < fileCount; ++i)
    {
        const auto pack = root.getChildFile ("Pack " + juce::String (i % 10));
        if ((i / 10) % 10 == 9)
            pack.getChildFile ("sound " + juce::String (i) + ".wav").replaceWithData (wavBytes.getData(), wavBytes.getSize());
        else
            pack.getChildFile (juce::String (names[i % 9]) + " " + juce::String (i) + ".wav").create();
    }
    return root;
}

void scanTenThousandFiles (benchmark::State& state)
{
    const auto root = makeTree();
    grovik::KitFolderService service;
    service.setFolder (root.getFullPathName());

    for (auto _ : state)
    {
        service.startScan ({});
        while (service.isScanning())
            juce::Thread::sleep (1);
    }

    const auto stats = service.getScanStats();
    state.counters["examined"] = stats.filesExamined;
    state.counters["placed"] = stats.placed;
    root.deleteRecursively();
}
} // namespace

BENCHMARK (scanTenThousandFiles)->Unit (benchmark::kMillisecond)->Iterations (5);

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
