// A project whose twelve tracks each play a custom sample, restored and prepared as a host does
// when it opens the project (48 kHz, blocks of 128): prints the time the restore and
// prepareToPlay took (wall clock, and the processing time of all the process's threads, which a
// loaded machine does not stretch), the process's resident memory before, its peak during the two and its
// resident memory after, and the length of the table each track got. The sample is one of:
//   true     a tenth of a second of a stereo hit at 44.1 kHz written as FLAC (3 kB), true header;
//   lying    the same with a header that claims half a minute at 384 kHz (the most a sample may have);
//   day      24 hours of stereo silence at 44.1 kHz as FLAC (1 MB: blocks of 65,535 frames, each
//            channel one constant), its header giving its true length;
//   day-pipe the same bytes with a header that gives no length (0, as a FLAC written to a pipe has).
// Run it once per kind, each in a fresh process, since the peak is the process's own.
//
// With "opens" it instead opens FLAC files of silence whose header gives no length, and the same
// with their true length, through the check every reader of a sample makes (the loader, the
// sound-folder scan, the import and the waveform), three times each, and prints each time: two
// hours (85 kB) and 24 hours (1 MB).
//
// usage: brindlex_bench_CustomSampleBenchmark [true|lying|day|day-pipe|opens]

#include "engine/GrovikAudioProcessor.h"
#include "model/SampleFileCheck.h"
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

constexpr juce::uint64 oneDay = (juce::uint64) 24 * 3600 * 44100;

juce::File writeSample (const juce::File& folder, const std::string& kind)
{
    const auto file = folder.getChildFile (juce::String (kind) + ".flac");
    if (kind == "day" || kind == "day-pipe")
        return brindlex::test::writeSilentFlacFile (file, 44100, 2, oneDay, kind == "day") ? file : juce::File();

    const bool lying = kind == "lying";
    juce::AudioBuffer<float> hit (2, 4410);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < hit.getNumSamples(); ++i)
            hit.setSample (c, i, (float) (0.7 * std::exp (-30.0 * i / 44100.0) * std::sin (0.03 * (c + 1) * i)));
    const bool written = brindlex::test::writeFlacFile (file, hit);
    const bool claimed = ! lying || brindlex::test::claimInFlacHeader (file, 384000, 30 * 384000);
    return written && claimed ? file : juce::File();
}

int opens (const juce::File& folder)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    struct Case
    {
        const char* name;
        juce::uint64 frames;
    };
    for (const auto& c : { Case { "2 h", (juce::uint64) 2 * 3600 * 44100 }, Case { "24 h", oneDay } })
        for (const bool declared : { false, true })
        {
            const auto file = folder.getChildFile (juce::String (c.name).removeCharacters (" ") + (declared ? "-true" : "-pipe") + ".flac");
            if (! brindlex::test::writeSilentFlacFile (file, 44100, 2, c.frames, declared))
            {
                std::fprintf (stderr, "the sample could not be written\n");
                return 1;
            }
            std::printf ("FLAC, %s of stereo silence (%lld bytes), header giving %s: one open took", c.name,
                         (long long) file.getSize(), declared ? "its true length" : "no length");
            for (int round = 0; round < 3; ++round)
            {
                const auto start = Clock::now();
                const auto checked = grovik::samples::openSample (formats, file);
                const double ms = millisSince (start);
                std::printf (" %.1f ms%s", ms, round == 0 ? (checked ? " (accepted)" : (" (refused: " + checked.problem.toStdString() + ")").c_str()) : "");
                std::fflush (stdout);
            }
            std::printf ("\n");
        }
    return 0;
}

int run (const std::string& kind, const juce::File& folder)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto sample = writeSample (folder, kind);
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

    std::printf ("FLAC, %s (%lld bytes), twelve tracks: restore %.0f ms, prepareToPlay %.0f ms (processing time of "
                 "both, all threads: %.0f ms)\n",
                 kind.c_str(), (long long) sample.getSize(), restoreMs, prepareMs, cpuMs);
    std::printf ("  resident %.1f MB before, peak %.1f MB during restore and prepare%s, %.1f MB after\n", before, peak,
                 peakReset ? "" : " (peak since the process started: it could not be reset)", after);
    std::printf ("  tables: %d to %d frames per track\n", shortest, longest);
    processor->releaseResources();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string kind = argc > 1 ? argv[1] : "true";
    if (kind != "true" && kind != "lying" && kind != "day" && kind != "day-pipe" && kind != "opens")
    {
        std::fprintf (stderr, "usage: brindlex_bench_CustomSampleBenchmark [true|lying|day|day-pipe|opens]\n");
        return 2;
    }

    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    const int result = kind == "opens" ? opens (root.getChildFile ("samples")) : run (kind, root.getChildFile ("samples"));
    root.deleteRecursively();
    return result;
}
