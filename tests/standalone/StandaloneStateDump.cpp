// Reads the plug-in state that the Standalone app kept in its settings file ("filterState") back
// through the processor, and prints the notes of the pad that plays: a line "pad P", then one
// line "track step velocity" per note, sorted. With --loop it prints "loop S E" instead of the
// notes: the first and last bar of that pad's loop; with --locks one line "track param step byte"
// per step lock of that pad instead. Exit code 2 when the state cannot be read.
//
//   brindlex_state_dump <settings file> [--loop | --locks]

#include "engine/GrovikAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    const bool loopOnly = argc == 3 && juce::String (argv[2]) == "--loop";
    const bool locksOnly = argc == 3 && juce::String (argv[2]) == "--locks";
    if (argc != 2 && ! loopOnly && ! locksOnly)
    {
        std::cerr << "usage: brindlex_state_dump <settings file> [--loop | --locks]\n";
        return 1;
    }
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (juce::File (juce::String (argv[1])), options);
    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (settings.getValue ("filterState")) || state.getSize() == 0)
    {
        std::cerr << "no plug-in state in " << argv[1] << "\n";
        return 2;
    }

    auto processor = std::make_unique<grovik::GrovikAudioProcessor>();
    processor->setStateInformation (state.getData(), (int) state.getSize());
    auto& project = processor->getProjectStateService();
    const int pad = project.getSelectedBeatSlot();
    const auto* slot = project.getBeatSlot (pad);
    if (slot == nullptr)
        return 2;

    std::cout << "pad " << pad << "\n";
    if (loopOnly)
    {
        std::cout << "loop " << project.getBeatStartBar (pad) << " " << project.getBeatEndBar (pad) << "\n";
        processor.reset();
        return 0;
    }
    if (locksOnly)
    {
        const auto locks = project.getStepLocks (pad);
        for (int track = 0; track < grovik::numTracks; ++track)
            for (int param = 0; param < grovik::numLockParams; ++param)
                for (int step = 0; step < grovik::numSteps; ++step)
                    if (const auto byte = grovik::getStepLock (locks, track, param, step); byte != 0)
                        std::cout << track << " " << param << " " << step << " " << (int) byte << "\n";
        processor.reset();
        return 0;
    }
    for (int track = 0; track < grovik::numTracks; ++track)
        for (const auto& note : slot->events[(size_t) track])
            std::cout << track << " " << note.step << " " << note.velocity << "\n";
    processor.reset();
    return 0;
}
