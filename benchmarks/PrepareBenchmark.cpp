// Several plug-in instances prepared at once, as a host does when it loads a project: the
// processors are created on the main thread, then each one's prepareToPlay (48 kHz, blocks of
// 128) runs on a thread of its own, all released together. For 1, 4 and 8 instances (or the
// counts given) prints the wall-clock time until the last instance was ready, each instance's
// own time (median and worst), the median of each engine-start stage, and whether every
// instance's first block plays (its peak). A count that takes N times as long as one instance
// shows what serialises them. After two seconds of play each instance is deactivated and
// activated again at the same rate, one after the other, as a host does around an offline export:
// that re-activation's time (median and worst) and its first block's peak.
//
// usage: brindlex_bench_PrepareBenchmark [rounds per count] [count...]

#include "engine/GrovikAudioProcessor.h"
#include "BenchSupport.h"
#include "model/ProgramFolders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
constexpr int blockSize = 128;

double millisBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

// The process's resident memory, in megabytes.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (auto* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return (double) resident * (double) ::sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// CPU time the calling thread has used, in milliseconds: what a prepare costs apart from waiting
// for a core on a loaded machine.
double threadCpuMillis()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

class PlayingHead final : public juce::AudioPlayHead
{
public:
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (0);
        info.setPpqPosition (0.0);
        info.setIsPlaying (playing);
        return info;
    }
};

struct Round
{
    double allReady = 0;               // from the common start until the last instance was ready
    std::vector<double> each;          // each instance's prepareToPlay
    std::vector<double> eachCpu;       // the CPU time its thread spent in it
    std::vector<grovik::EngineStartStages> stages;
    float quietestFirstPeak = 1.0f;    // the lowest first-block peak of all instances
    double preparedMb = 0;             // resident memory per instance right after prepareToPlay
    double settledMb = 0;              // the same after two seconds of play and half a second more
    std::vector<double> reactivations; // each instance's prepareToPlay again at the same rate
    float quietestReactivatedPeak = 1.0f;
};

Round prepareTogether (int count)
{
    const double residentBefore = residentMegabytes();
    std::vector<std::unique_ptr<grovik::GrovikAudioProcessor>> processors;
    PlayingHead head;
    for (int i = 0; i < count; ++i)
    {
        processors.push_back (std::make_unique<grovik::GrovikAudioProcessor>());
        // The kick on the downbeat, so the first block has something to play.
        processors.back()->getProjectStateService().setStepActive (0, 0, true, true);
        processors.back()->setPlayHead (&head);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    Round round;
    round.each.resize ((size_t) count);
    round.eachCpu.resize ((size_t) count);
    std::atomic<int> waiting { count };
    std::vector<std::thread> threads;
    Clock::time_point start;
    for (int i = 0; i < count; ++i)
        threads.emplace_back ([&, i]
        {
            if (--waiting == 0)
                start = Clock::now();
            while (waiting.load() > 0)
                std::this_thread::yield();
            const auto begin = Clock::now();
            const auto cpuBegin = threadCpuMillis();
            processors[(size_t) i]->prepareToPlay (rate, blockSize);
            round.each[(size_t) i] = millisBetween (begin, Clock::now());
            round.eachCpu[(size_t) i] = threadCpuMillis() - cpuBegin;
        });
    for (auto& thread : threads)
        thread.join();
    const auto end = Clock::now();
    round.allReady = millisBetween (start, end);
    round.preparedMb = (residentMegabytes() - residentBefore) / count;

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (auto& processor : processors)
    {
        round.stages.push_back (processor->getLastEngineStartStages());
        buffer.clear();
        processor->processBlock (buffer, midi);
        round.quietestFirstPeak = std::min (round.quietestFirstPeak, buffer.getMagnitude (0, blockSize));
    }
    // What an instance holds once it plays: its effects' lines and buffers in use, and whatever
    // its threads and timers make in the first moments after the start.
    for (int b = 0; b < (int) (2.0 * rate / blockSize); ++b)
        for (auto& processor : processors)
            processor->processBlock (buffer, midi);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
    round.settledMb = (residentMegabytes() - residentBefore) / count;
    // The host stops, deactivates, activates and plays from the start again.
    head.playing = false;
    for (auto& processor : processors)
        processor->processBlock (buffer, midi);
    for (auto& processor : processors)
    {
        head.playing = false;
        processor->releaseResources();
        const auto begin = Clock::now();
        processor->prepareToPlay (rate, blockSize);
        round.reactivations.push_back (millisBetween (begin, Clock::now()));
        head.playing = true;
        buffer.clear();
        processor->processBlock (buffer, midi);
        round.quietestReactivatedPeak = std::min (round.quietestReactivatedPeak, buffer.getMagnitude (0, blockSize));
        processor->releaseResources();
        processor->setPlayHead (nullptr);
    }
    return round;
}

int run (int rounds, const std::vector<int>& counts)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! brindlex::bench::installFactorySamples())
    {
        std::fprintf (stderr, "factory samples could not be installed\n");
        return 1;
    }

    bool firstRound = true;
    for (const int count : counts)
    {
        std::vector<double> allReady, each, eachCpu, reactivations;
        std::vector<grovik::EngineStartStages> stages;
        float quietest = 1.0f, quietestReactivated = 1.0f;
        for (int r = 0; r < rounds; ++r)
        {
            const auto round = prepareTogether (count);
            if (std::exchange (firstRound, false))
                std::printf ("memory (first round, %d instance(s)): %.1f MB resident per instance after prepareToPlay, "
                             "%.1f MB after 2 s of play and 0.5 s more\n",
                             count, round.preparedMb, round.settledMb);
            allReady.push_back (round.allReady);
            each.insert (each.end(), round.each.begin(), round.each.end());
            eachCpu.insert (eachCpu.end(), round.eachCpu.begin(), round.eachCpu.end());
            stages.insert (stages.end(), round.stages.begin(), round.stages.end());
            quietest = std::min (quietest, round.quietestFirstPeak);
            reactivations.insert (reactivations.end(), round.reactivations.begin(), round.reactivations.end());
            quietestReactivated = std::min (quietestReactivated, round.quietestReactivatedPeak);
        }
        const auto stage = [&stages] (double grovik::EngineStartStages::*member)
        {
            std::vector<double> values;
            for (const auto& s : stages)
                values.push_back (s.*member);
            return median (values);
        };
        std::printf ("%d instance(s), %d round(s): all ready after %.0f ms (median; worst %.0f); each %.0f ms (median; worst %.0f), "
                     "its thread's CPU %.0f ms (median)\n",
                     count, rounds, median (allReady), *std::max_element (allReady.begin(), allReady.end()), median (each),
                     *std::max_element (each.begin(), each.end()), median (eachCpu));
        std::printf ("  stages (median ms): text %.1f, reset %.1f, compile %.1f, start %.1f, tables %.1f, warm-up %.1f\n",
                     stage (&grovik::EngineStartStages::text), stage (&grovik::EngineStartStages::reset),
                     stage (&grovik::EngineStartStages::compile), stage (&grovik::EngineStartStages::start),
                     stage (&grovik::EngineStartStages::tables),
                     stage (&grovik::EngineStartStages::warmUp));
        std::printf ("  quietest first block's peak: %.3f\n", quietest);
        std::printf ("  re-activation at the same rate: %.1f ms (median; worst %.1f); quietest first block's peak %.3f\n",
                     median (reactivations), *std::max_element (reactivations.begin(), reactivations.end()), quietestReactivated);
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back (juce::jlimit (1, 64, std::atoi (argv[i])));
    if (counts.empty())
        counts = { 1, 4, 8 };

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const int result = run (rounds, counts);
    root.deleteRecursively();
    return result;
}
