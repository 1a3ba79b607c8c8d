// An eight-bar mix export at 120 bpm (16 s of audio) through the real export service: a full
// twelve-track beat rendered offline, through the master bus, trimmed and written as 16-bit WAV.
// One iteration is one export from request to the finished file (the previous file is deleted
// outside the timed part, so every export renders). The counter "timesRealTime" is the audio's
// length over the export's time; "timesRealTimeCpu" the same over the processor time the process
// spent on it, which a loaded machine inflates far less; "medianExportMs" the median export, and
// "minorFaultsPerExport" the pages the process touched for the first time per export. An absolute
// path as the first argument keeps a copy of the last export there.

#include "engine/GrovikAudioProcessor.h"
#include "export/AudioExportService.h"
#include "model/ProgramFolders.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <sys/resource.h>

namespace
{
// Where the last export is kept (the first argument, if any), for comparing two builds.
juce::File keepFile;

long processMinorFaults()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + usage.ru_stime.tv_usec * 1e-6;
}

struct FinishListener final : grovik::AudioExportService::Listener
{
    juce::String file;
    bool ended = false;
    void onDidFinishExport (int, int, const juce::String& f) override { file = f; ended = true; }
    void onDidFailExport (int, int, const juce::String&) override { ended = true; }
};

bool factorySamplesInstalled()
{
    juce::ChildProcess generator;
    if (! generator.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, grovik::getFactorySamplesFolder().getFullPathName() }))
        return false;
    generator.readAllProcessOutput();
    return generator.waitForProcessToFinish (120000) && generator.getExitCode() == 0;
}

// Kick on quarters, snare on two and four, hats on sixteenths, and the other nine tracks on
// off-beats spread over the bar, in all eight bars of pad 0.
void writeFullBeat (grovik::ProjectStateService& project)
{
    project.setSelectedBeatSlot (0);
    for (int step = 0; step < grovik::numSteps; ++step)
    {
        const int s = step % 16;
        project.setStepActive (4, step, true, true);
        if (s % 4 == 0)
            project.setStepActive (0, step, true, true);
        if (s == 4 || s == 12)
            project.setStepActive (2, step, true, true);
        for (const int t : { 1, 3, 5, 6, 7, 8, 9, 10, 11 })
            if (s % 2 == 1 && (s + t) % 4 == 1)
                project.setStepActive (t, step, true, true);
    }
    project.setBeatEndBar (0, 7);
    project.setBeatStartBar (0, 0);
}

void exportEightBarMix (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! factorySamplesInstalled())
    {
        state.SkipWithError ("factory samples could not be installed");
        return;
    }

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    processor->prepareToPlay (44100.0, 512);
    writeFullBeat (processor->getProjectStateService());
    auto service = std::make_unique<grovik::AudioExportService> (*processor, processor->getProjectStateService());
    FinishListener listener;
    service->addListener (&listener);

    const double audioSeconds = 8 * 4 * 60.0 / 120.0;
    double total = 0.0, worst = 0.0, cpu = 0.0;
    long faults = 0;
    std::vector<double> times;
    std::int64_t exports = 0;
    bool failed = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (listener.file.isNotEmpty())
            juce::File (listener.file).deleteFile();
        listener = {};
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        const long faultsStart = processMinorFaults();
        service->requestAudioExport (0, -1, true);
        while (! listener.ended)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        const double seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        cpu += processCpuSeconds() - cpuStart;
        faults += processMinorFaults() - faultsStart;
        times.push_back (seconds);
        failed = failed || listener.file.isEmpty();
        total += seconds;
        worst = std::max (worst, seconds);
        ++exports;
    }
    if (failed)
        state.SkipWithError ("an export failed");
    else if (keepFile != juce::File())
        juce::File (listener.file).copyFileTo (keepFile);

    state.counters["audioSeconds"] = audioSeconds;
    state.counters["exportMs"] = exports > 0 ? total / (double) exports * 1000.0 : 0.0;
    state.counters["worstExportMs"] = worst * 1000.0;
    std::sort (times.begin(), times.end());
    state.counters["medianExportMs"] = times.empty() ? 0.0 : times[times.size() / 2] * 1000.0;
    state.counters["minorFaultsPerExport"] = exports > 0 ? (double) faults / (double) exports : 0.0;
    state.counters["timesRealTime"] = total > 0.0 ? audioSeconds * (double) exports / total : 0.0;
    state.counters["timesRealTimeCpu"] = cpu > 0.0 ? audioSeconds * (double) exports / cpu : 0.0;

    service->removeListener (&listener);
    service.reset();
    processor->releaseResources();
}

BENCHMARK (exportEightBarMix)->Unit (benchmark::kMillisecond)->Iterations (10);
} // namespace

int main (int argc, char** argv)
{
    // Keep the benchmark away from the user's own settings, samples and exports.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);

    benchmark::Initialize (&argc, argv);
    if (argc > 1 && juce::File::isAbsolutePath (argv[1]))
        keepFile = juce::File (argv[1]);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    root.deleteRecursively();
    return 0;
}
