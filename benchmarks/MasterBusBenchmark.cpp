// Cost of the master bus on one second of stereo audio at 48 kHz, processed in host-sized
// blocks, with the equaliser active and the compressor working on a loud signal. The time of
// one iteration is the cost per second of audio (1 ms is 0.1% of one core in real time).

#include "engine/MasterBus.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int secondOfAudio = 48000;

std::vector<float> makeNoise (unsigned seed, float amplitude)
{
    std::vector<float> samples (static_cast<size_t> (secondOfAudio));
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    for (auto& s : samples)
        s = d (random);
    return samples;
}

void runSecond (benchmark::State& state, const grovik::MasterBusSettings& settings)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto sourceLeft = makeNoise (1, 0.9f);
    const auto sourceRight = makeNoise (2, 0.9f);
    auto left = sourceLeft;
    auto right = sourceRight;

    grovik::MasterBus bus;
    bus.prepare (sampleRate);
    juce::ScopedNoDenormals noDenormals; // as the audio block runs it

    for (auto _ : state)
    {
        state.PauseTiming();
        left = sourceLeft;
        right = sourceRight;
        state.ResumeTiming();

        for (int start = 0; start < secondOfAudio; start += blockSize)
        {
            const int n = std::min (blockSize, secondOfAudio - start);
            bus.process (left.data() + start, right.data() + start, n, settings);
        }
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
        benchmark::ClobberMemory();
    }

}

// Every stage at work: three bands boosted or cut, full punch, volume below unity.
void BM_MasterBusSecondAt48k (benchmark::State& state)
{
    runSecond (state, { 3.0f, -2.0f, 4.0f, 1.0f, -3.0f });
}

// The usual case: flat equaliser (skipped), default punch.
void BM_MasterBusSecondAt48kFlatEq (benchmark::State& state)
{
    runSecond (state, { 0.0f, 0.0f, 0.0f, 0.75f, 0.0f });
}

void BM_MasterBusOfflineSecondAt48k (benchmark::State& state)
{
    const auto sourceLeft = makeNoise (3, 0.9f);
    const auto sourceRight = makeNoise (4, 0.9f);
    auto left = sourceLeft;
    auto right = sourceRight;
    const grovik::MasterBusSettings settings { 3.0f, -2.0f, 4.0f, 1.0f, -3.0f };
    juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        state.PauseTiming();
        left = sourceLeft;
        right = sourceRight;
        state.ResumeTiming();
        grovik::MasterBus::processOffline (left.data(), right.data(), secondOfAudio, sampleRate, settings);
        benchmark::DoNotOptimize (left.data());
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (BM_MasterBusSecondAt48k)->Arg (64)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MasterBusSecondAt48kFlatEq)->Arg (512)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MasterBusOfflineSecondAt48k)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
