// Writes the factory presets: brindlex_presetgen <folder>   (the repository's resources/presets)
//
// Every preset is made by the plug-in itself in a fresh folder of its own: the factory samples
// are generated there, each preset is authored on a new processor with seeded generators and
// saved through the preset service. The same build writes the same bytes on every run.

#include "PresetAuthoring.h"

#include "model/ProgramFolders.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Points the per-user and shared folders at `root`, so no setting, kit or sample of the person
// running the tool finds its way into the presets.
bool useFoldersUnder (const juce::File& root)
{
    const auto set = [&] (const char* name, const juce::String& sub) {
        const auto folder = root.getChildFile (sub);
        return folder.createDirectory().wasOk() && setenv (name, folder.getFullPathName().toRawUTF8(), 1) == 0;
    };
    return set ("HOME", "home") && set ("XDG_CONFIG_HOME", "config") && set ("XDG_DATA_HOME", "data")
           && set ("BRINDLEX_DATA_DIR", "shared");
}

bool generateSamples (juce::String& error)
{
    const auto folder = grovik::getFactorySamplesFolder();
    juce::ChildProcess process;
    if (folder == juce::File() || ! process.start (juce::StringArray { BRINDLEX_SAMPLEGEN_PATH, folder.getFullPathName() }))
    {
        error = "cannot run the sample generator";
        return false;
    }
    process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (300000) || process.getExitCode() != 0)
    {
        error = "the sample generator failed";
        return false;
    }
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: brindlex_presetgen <output folder>\n";
        return 2;
    }
    const auto output = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    const auto work = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("brindlex_presetgen", "", false);

    juce::String error;
    bool ok = useFoldersUnder (work) && generateSamples (error);
    if (ok)
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ok = presetgen::writeFactoryPresets (output, error);
    }
    work.deleteRecursively();

    if (! ok)
    {
        std::cerr << "brindlex_presetgen: " << (error.isEmpty() ? juce::String ("cannot prepare its folders") : error) << "\n";
        return 1;
    }
    std::cout << "wrote " << presetgen::recipes().size() << " presets into " << output.getFullPathName() << "\n";
    return 0;
}
