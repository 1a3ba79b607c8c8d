// One Generate end to end: the run's work (entry picks, rendering with fills, figures,
// templates, clearing, finishing and scaling) on the shipped library, and the library load the
// service does once per plug-in instance.

#include "generation/EventGeneratorService.h"
#include "model/EmbeddedResources.h"

#include <benchmark/benchmark.h>

namespace
{
juce::String shippedLibrary()
{
    int size = 0;
    const auto* data = grovik::getNamedResource ("beat_library_txt_sealed", size);
    return grovik::loadSealedResourceAsString (data, size);
}

void generateOnce (benchmark::State& state)
{
    const auto text = shippedLibrary();
    grovik::EventGeneratorService service (nullptr, text, 1234u);
    service.request.beatSlot = 0;
    service.request.targetTracks = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    service.request.genreIndex = static_cast<int> (state.range (0));
    service.request.densityLevel = 2;
    service.request.tensionLevel = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize (service.generate());
}
BENCHMARK (generateOnce)->Arg (0)->Arg (2)->Arg (5)->Arg (7)->Unit (benchmark::kMicrosecond);

// The whole thread round trip as the processor sees it: start, run, hand over the result.
void generateOnItsThread (benchmark::State& state)
{
    const auto text = shippedLibrary();
    grovik::EventGeneratorService service (nullptr, text, 99u);
    grovik::GenerationRequest request;
    request.targetTracks = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    request.genreIndex = 6;
    request.densityLevel = 2;
    request.tensionLevel = 2;
    for (auto _ : state)
    {
        service.startGeneration (request);
        service.waitForThreadToExit (-1);
        benchmark::DoNotOptimize (service.result.slotBeats.size());
    }
}
BENCHMARK (generateOnItsThread)->Unit (benchmark::kMicrosecond);

void loadLibrary (benchmark::State& state)
{
    for (auto _ : state)
    {
        grovik::EventGeneratorService service (nullptr);
        benchmark::DoNotOptimize (service.getLibrary().entries.size());
    }
}
BENCHMARK (loadLibrary)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
