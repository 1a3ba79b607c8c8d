// Generate end to end through the processor, as the editor's button drives it: the request
// filled from the project, the generator's run on its thread, and the result stored in the
// project as one undo step (with the snapshot sent to the audio side). Prints the median and the
// worst wall time of 200 runs.

#include "engine/GrovikAudioProcessor.h"
#include "generation/EventGeneratorService.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
void generateThroughTheProcessor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    auto& project = processor->getProjectStateService();
    project.setPromptGenre (project.getSelectedPromptId(), state.range (0) == 0 ? "Hip-Hop" : "Mixed");
    processor->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);

    std::vector<double> millis;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        processor->startBeatGeneration();
        // JUCE's waitForThreadToExit polls every 2 ms, which would add up to 2 ms of its own to
        // what is measured: the run's end is watched by yielding instead.
        while (processor->getGenerator().isThreadRunning())
            std::this_thread::yield();
        processor->handleUpdateNowIfNeeded(); // what the message thread runs when the run posts
        const auto end = std::chrono::steady_clock::now();
        millis.push_back (std::chrono::duration<double, std::milli> (end - start).count());
        // The undo history would otherwise grow with every run.
        project.getUndoManager().clearUndoHistory();
        // The audio side takes the snapshots, as it would between two presses of Generate.
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    }

    processor->releaseResources();
    std::sort (millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["worst_ms"] = millis.back();
}
BENCHMARK (generateThroughTheProcessor)->Arg (0)->Arg (1)->Iterations (200)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
