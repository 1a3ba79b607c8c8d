// Two things a musician does with the editor open, timed from the call to the painted editor:
// loading a factory preset (each of the thirteen in turn, as the preset arrows step through
// them) and opening the EQ editor over the editor area. The processor is prepared at 48 kHz with
// the factory samples in place, as in a host; the editor paints as its window shows it. Between
// two actions (untimed) the processor plays a third of a second, as a host keeps it playing: the
// engine's clock frees the tables the last kit used, so every preset's samples are really read.
//
// Prints, for each action, the first time and the median and worst of the later ones, as wall
// time and as the message thread's processing time (which a loaded machine disturbs less), how
// much longer the preset's samples took to be in place on the sample loader's thread, and each
// preset's median.
//
// usage: brindlex_bench_EditorActionsBenchmark [rounds] [window scale]
//        (rounds through the presets, 3 by default; the window at 1, 1.5 or 2 times the design size)

#include "BenchSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "model/ProgramFolders.h"
#include "ui/shell/GVMachineAudioProcessorEditor.h"
#include "ui/shell/RootViewV2.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Runs what the action posted (listeners' async updates, deferred refreshes), then paints the
// editor whole, as its window does after a change.
void settleAndPaint (juce::Component& editor)
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    while (! reached)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    auto image = editor.createComponentSnapshot (editor.getLocalBounds());
    juce::ignoreUnused (image.getPixelData());
}

// The two actions as functions of their own, so a profiler can collect inside them alone
// (valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*loadPresetAndPaint*').
__attribute__ ((noinline)) void loadPresetAndPaint (grovik::PresetService& presets, int index, const juce::String& name,
                                                     juce::Component& editor)
{
    presets.loadPreset (index, name);
    settleAndPaint (editor);
}

__attribute__ ((noinline)) void openEqAndPaint (grovik::RootViewV2& root, int track, juce::Component& editor)
{
    root._openEqEditor (track);
    settleAndPaint (editor);
}

struct Timing
{
    std::vector<double> wallMs, cpuMs;

    template <typename Action>
    void measure (Action&& action)
    {
        const auto start = Clock::now();
        const double cpuStart = brindlex::bench::threadCpuSeconds();
        action();
        cpuMs.push_back ((brindlex::bench::threadCpuSeconds() - cpuStart) * 1000.0);
        wallMs.push_back (std::chrono::duration<double, std::milli> (Clock::now() - start).count());
    }

    static double median (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    }

    void print (const char* what) const
    {
        if (wallMs.empty())
            return;
        const std::vector<double> laterWall (wallMs.begin() + 1, wallMs.end()), laterCpu (cpuMs.begin() + 1, cpuMs.end());
        std::printf ("%-22s first %7.1f ms (cpu %7.1f)   later median %7.1f ms (cpu %7.1f)   worst %7.1f ms (cpu %7.1f)   n=%d\n",
                     what, wallMs.front(), cpuMs.front(), median (laterWall), median (laterCpu),
                     laterWall.empty() ? 0.0 : *std::max_element (laterWall.begin(), laterWall.end()),
                     laterCpu.empty() ? 0.0 : *std::max_element (laterCpu.begin(), laterCpu.end()), (int) wallMs.size());
    }
};

// A third of a second of 128-frame blocks at 48 kHz, long enough for the tables the last load
// replaced to come free.
void playBetweenActions (juce::AudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    for (int block = 0; block < 125; ++block)
    {
        midi.clear();
        processor.processBlock (buffer, midi);
    }
}

int run (int rounds, float windowScale)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (! brindlex::bench::installFactorySamples())
    {
        std::printf ("the factory samples could not be made\n");
        return 1;
    }
    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    processor->prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    editor->setSize (juce::roundToInt (1074.0f * windowScale), juce::roundToInt (563.0f * windowScale));
    settleAndPaint (*editor);
    auto* window = dynamic_cast<GVMachineAudioProcessorEditor*> (editor.get());
    auto* root = window != nullptr ? window->getRootView() : nullptr;
    if (root == nullptr)
    {
        std::printf ("no root view in the editor\n");
        return 1;
    }

    auto& presets = processor->getProjectStateService().getPresetService();
    const auto names = presets.getFactoryPresetNames();
    Timing presetLoads, samplesInPlace;
    std::vector<Timing> eachPreset ((size_t) names.size());
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < names.size(); ++i)
        {
            presetLoads.measure ([&] { loadPresetAndPaint (presets, i, names[i], *editor); });
            eachPreset[(size_t) i].wallMs.push_back (presetLoads.wallMs.back());
            eachPreset[(size_t) i].cpuMs.push_back (presetLoads.cpuMs.back());
            // The preset's samples, read on the sample loader's thread while the editor paints.
            samplesInPlace.measure ([&] { processor->waitForSampleLoads(); });
            playBetweenActions (*processor);
            processor->retryPendingSampleLoads();
            processor->waitForSampleLoads();
        }

    Timing eqOpens;
    for (int i = 0; i < 4 * rounds + 1; ++i)
    {
        eqOpens.measure ([&] { openEqAndPaint (*root, i % 12, *editor); });
        root->_closeEqEditor();
        settleAndPaint (*editor);
        playBetweenActions (*processor);
    }

    std::printf ("%d factory presets, %d rounds, window %d x %d\n", names.size(), rounds, editor->getWidth(), editor->getHeight());
    presetLoads.print ("factory preset load");
    samplesInPlace.print ("  then samples ready");
    eqOpens.print ("EQ editor open");
    for (int i = 0; i < names.size(); ++i)
        std::printf ("  %-24s median %7.1f ms (cpu %7.1f)\n", names[i].toRawUTF8(), Timing::median (eachPreset[(size_t) i].wallMs),
                     Timing::median (eachPreset[(size_t) i].cpuMs));

    editor.reset();
    processor->releaseResources();
    processor.reset();
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 3;
    const float scale = argc > 2 ? juce::jlimit (1.0f, 3.0f, (float) std::atof (argv[2])) : 1.0f;
    // Keep the benchmark away from the user's own settings and samples.
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brindlex-bench", "");
    root.createDirectory();
    setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    setenv ("BRINDLEX_DATA_DIR", root.getChildFile ("shared").getFullPathName().toRawUTF8(), 1);
    const int result = run (rounds, scale);
    root.deleteRecursively();
    return result;
}
