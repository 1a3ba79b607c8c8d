// A project whose twelve tracks each play a custom sample, restored and prepared as a host does
// when it opens the project (48 kHz, blocks of 128): prints the time the restore and
// prepareToPlay took (wall clock, and the processing time of all the process's threads, which a
// loaded machine does not stretch), the process's resident memory before, its peak during the two and its
// resident memory after, and the length of the table each track got. The sample is a tenth of a
// second of a stereo hit at 44.1 kHz written as FLAC (3 kB) with its true header or, with
// "lying", with a header that claims half a minute at 384 kHz (the most a sample may have). Run
// it once per kind, each in a fresh process, since the peak is the process's own.
//
// usage: brindlex_bench_CustomSampleBenchmark [true|lying]

#include "engine/GrovikAudioProcessor.h"
#include "WavFixture.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace
{
using Clock = std::chrono::steady_clock;

double millisSince (Clock::time_point from)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - from).count();
}

// Processing time of all the process's threads so far, in milliseconds.
double processCpuMillis()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0
           + (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A line of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double statusMegabytes (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    const auto prefix = std::string (key) + ":";
    while (std::getline (status, line))
        if (line.rfind (prefix, 0) == 0)
            return std::atof (line.c_str() + prefix.size()) / 1024.0;
    return 0.0;
}

// Starts the peak over from the memory resident now.
bool resetPeak()
{
    std::ofstream clear ("/proc/self/clear_refs");
    clear << "5";
    return clear.good();
}

juce::File writeSample (const juce::File& folder, bool lying)
{
    juce::AudioBuffer<float> hit (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hit.getNumSamples(); ++i)
            hit.setSample (c, i, (float) (0.7 * std::exp (-30.0 * i / 44100.0) * std::sin (0.03 * (c + 1) * i)));
    const auto file = folder.getChildFile (lying ? "lying.flac" : "true.flac");
    const bool written = brindlex::test::writeFlacFile (file, hit);
    const bool claimed = ! lying || brindlex::test::claimInFlacHeader (file, 384000, 30 * 384000);
    return written && claimed ? file : juce::File();
}

int run (bool lying, const juce::File& folder)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto sample = writeSample (folder, lying);
    if (sample == juce::File())
    {
        std::fprintf (stderr, "the sample could not be written\n");
        return 1;
    }

    // The project, as the host saved it.
    juce::MemoryBlock state;
    {
        grovik::GrovikAudioProcessor author;
        for (int t = 0; t < grovik::numTracks; ++t)
            author.setTrackCustomSample (t, sample.getFullPathName());
        author.getStateInformation (state);
    }
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const double before = statusMegabytes ("VmRSS");
    const bool peakReset = resetPeak();

    const auto cpuStart = processCpuMillis();
    const auto restoreStart = Clock::now();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    const double restoreMs = millisSince (restoreStart);
    const auto prepareStart = Clock::now();
    processor->prepareToPlay (48000.0, 128);
    const double prepareMs = millisSince (prepareStart);
    const double cpuMs = processCpuMillis() - cpuStart;
    const double peak = statusMegabytes ("VmHWM");
    const double after = statusMegabytes ("VmRSS");

    const auto& engine = processor->getLiveEngine();
    auto& store = processor->getSampleStore();
    int shortest = -1, longest = -1;
    for (int t = 0; t < grovik::numTracks; ++t)
    {
        const int frames = engine.sampleFrames[(size_t) t][(size_t) store.currentSlot[(size_t) t].load()].load();
        shortest = shortest < 0 ? frames : std::min (shortest, frames);
        longest = std::max (longest, frames);
    }

    std::printf ("FLAC, %s header (%lld bytes), twelve tracks: restore %.0f ms, prepareToPlay %.0f ms (processing time of "
                 "both, all threads: %.0f ms)\n",
                 lying ? "lying" : "true", (long long) sample.getSize(), restoreMs, prepareMs, cpuMs);
    std::printf ("  resident %.1f MB before, peak %.1f MB during restore and prepare%s, %.1f MB after\n", before, peak,
                 peakReset ? "" : " (peak since the process started: it could not be reset)", after);
    std::printf ("  tables: %d to %d frames per track\n", shortest, longest);
    processor->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool lying = argc > 1 && std::strcmp (argv[1], "lying") == 0;

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const int result = run (lying, root.getChildFile ("samples"));
    root.deleteRecursively();
    return result;
}
