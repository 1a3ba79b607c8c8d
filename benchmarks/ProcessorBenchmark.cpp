// The whole audio block of the real processor at 48 kHz with 128-frame blocks: a full beat on
// all twelve tracks through the engine, the sequencer and the master bus, on the host's playing
// transport. One iteration is one block; the counters give the real-time factor (block time over
// the block's duration) and the worst block. The second case changes every track's sample (a kit
// change) every 100 blocks, outside the timed part, and reports the worst block while the
// engine loads the new tables.

#include "engine/GrovikAudioProcessor.h"
#include "model/ProgramFolders.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

class PlayingHead final : public juce::AudioPlayHead
{
public:
    juce::int64 position = 0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double) position / rate * 2.0);
        info.setIsPlaying (true);
        return info;
    }
};

bool installSamples()
{
    juce::ChildProcess process;
    return process.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, grovik::getFactorySamplesFolder().getFullPathName() })
           && (process.readAllProcessOutput(), process.waitForProcessToFinish (120000)) && process.getExitCode() == 0;
}

juce::MemoryBlock fullBeatState()
{
    auto service = grovik::ProjectStateService::create (nullptr);
    for (int bar = 0; bar < 8; ++bar)
        for (int s = 0; s < 16; ++s)
        {
            const int step = bar * 16 + s;
            service->setStepActive (4, step, true, true);                 // hats on every sixteenth
            if (s % 4 == 0)
                service->setStepActive (0, step, true, true);             // kick
            if (s == 4 || s == 12)
                service->setStepActive (2, step, true, true);             // snare
            if (s % 2 == 1)
                for (int t : { 1, 3, 5, 6, 7, 8, 9, 10, 11 })
                    if ((s + t) % 4 == 1)
                        service->setStepActive (t, step, true, true);
        }
    juce::MemoryBlock block;
    if (auto xml = service->createProjectStateToSave().createXml())
    {
        juce::MemoryOutputStream out (block, false);
        xml->writeTo (out);
    }
    return block;
}

void run (benchmark::State& state, bool kitChanges)
{
    juce::ScopedJuceInitialiser_GUI juce;
    static const bool samples = installSamples();
    if (! samples)
    {
        state.SkipWithError ("factory samples could not be installed");
        return;
    }

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    const auto beat = fullBeatState();
    processor->setStateInformation (beat.getData(), (int) beat.getSize());
    PlayingHead head;
    processor->setPlayHead (&head);
    processor->prepareToPlay (rate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Warm-up: tables loaded, voices running.
    for (int i = 0; i < 400; ++i)
    {
        processor->processBlock (buffer, midi);
        midi.clear();
        head.position += blockSize;
    }

    double worst = 0.0, total = 0.0;
    std::int64_t blocks = 0;
    int option = 1;
    for (auto _ : state)
    {
        if (kitChanges && blocks % 100 == 0)
        {
            state.PauseTiming();
            option = option == 1 ? 2 : 1;
            for (int t = 0; t < grovik::numTracks; ++t)
                processor->selectTrackSampleOption (t, option);
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        midi.clear();
        head.position += blockSize;
        worst = std::max (worst, seconds);
        total += seconds;
        ++blocks;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const double blockSeconds = blockSize / rate;
    state.counters["realTimeFactor"] = blocks > 0 ? (total / (double) blocks) / blockSeconds : 0.0;
    state.counters["worstBlockUs"] = worst * 1e6;
    state.counters["worstBlockShare"] = worst / blockSeconds;
    processor->releaseResources();
    processor->setPlayHead (nullptr);
}

void processBlock48k128 (benchmark::State& state) { run (state, false); }
void processBlockDuringKitChanges (benchmark::State& state) { run (state, true); }

BENCHMARK (processBlock48k128)->Unit (benchmark::kMicrosecond)->Iterations (20000);
BENCHMARK (processBlockDuringKitChanges)->Unit (benchmark::kMicrosecond)->Iterations (20000);
} // namespace

int main (int argc, char** argv)
{
    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    root.deleteRecursively();
    return 0;
}
