// Opening the editor as a host does: the processor exists, the editor is created and painted
// for the first time. The first open of a process pays for the typefaces and the editor's
// shadow; later opens reuse them. Prints first_open_ms (the first iteration) and the median and
// worst of the later opens. Run it alone in a fresh process: the first open happens only once.

#include "engine/GrovikAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
void openTheEditor (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();

    std::vector<double> millis;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        // The first paint, as the window shows: every view draws its text and the shadow.
        auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        benchmark::DoNotOptimize (image.getPixelData());
        const auto end = std::chrono::steady_clock::now();
        millis.push_back (std::chrono::duration<double, std::milli> (end - start).count());
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    state.counters["first_open_ms"] = millis.front();
    std::vector<double> later (millis.begin() + 1, millis.end());
    std::sort (later.begin(), later.end());
    if (! later.empty())
    {
        state.counters["later_median_ms"] = later[later.size() / 2];
        state.counters["later_worst_ms"] = later.back();
    }
    processor.reset();
}
BENCHMARK (openTheEditor)->Iterations (10)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
