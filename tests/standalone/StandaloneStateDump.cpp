// Reads the plug-in state that the Standalone app kept in its settings file ("filterState") back
// through the processor and prints one view of it. The first line is always "pad P": the selected
// pad, which the processor moves to the pad the sequencer switched to. Then, by option:
//
//   (none)            the notes of that pad: "track step velocity" per note
//   --loop            "loop S E": the first and last bar of that pad's loop
//   --pads            the notes of every pad: "pad track step velocity" per note
//   --params          every host parameter: "param ID VALUE" (the plain value, in the
//                     parameter's own units), sorted by ID
//   --locks           the step locks of that pad: "track param step byte" per lock
//   --samples         every track's sample choice: "sample TRACK OPTION NAME" (option 0 is the
//                     track's own file, n >= 1 the n-th factory sample; NAME is the chosen file's
//                     name without extension, or "-" when there is none)
//   --names           every named pad: "name P TEXT"
//   --pitches         every track's pitch: "pitch T NOTE"
//   --transport       the own transport's tempo and the sync switch: "tempo BPM", "sync 0|1"
//   --kit             the kit record and the sound folder: "kit NAME|USER" (USER 1 for a user
//                     kit), "folder PATH|EXTERNAL|FACTORY" (the source flags as 0 or 1)
//   --render T FILE   renders track T of that pad's loop offline, as its stem export does (with
//                     its sends), copies the WAV to FILE and prints "render T frames N rms R"
//
// Exit code 2 when the state cannot be read or the render fails.
//
//   brindlex_state_dump <settings file> [--loop | --pads | --locks | --params | --samples | --kit
//                                        | --names | --pitches | --transport | --render T FILE]

#include "engine/GrovikAudioProcessor.h"
#include "export/AudioExportService.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>

namespace
{
void printNotes (const grovik::BeatSlot& slot, const juce::String& prefix)
{
    for (int track = 0; track < grovik::numTracks; ++track)
        for (const auto& note : slot.events[(size_t) track])
            std::cout << prefix << track << " " << note.step << " " << note.velocity << "\n";
}

void printLocks (const grovik::locks::Lane& locks)
{
    for (int track = 0; track < grovik::numTracks; ++track)
        for (int param = 0; param < grovik::numLockParams; ++param)
            for (int step = 0; step < grovik::numSteps; ++step)
                if (const auto byte = grovik::getStepLock (locks, track, param, step); byte != 0)
                    std::cout << track << " " << param << " " << step << " " << (int) byte << "\n";
}

void printParameters (grovik::GrovikAudioProcessor& processor)
{
    std::map<juce::String, float> values;
    // The processor's own getParameters is its parameter table; the host's list is the base's.
    for (auto* parameter : static_cast<juce::AudioProcessor&> (processor).getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
    for (const auto& [id, value] : values)
    {
        char text[32];
        std::snprintf (text, sizeof (text), "%.6g", (double) value);
        std::cout << "param " << id << " " << text << "\n";
    }
}

void printSamples (grovik::GrovikAudioProcessor& processor)
{
    const auto& store = processor.getSampleStore();
    for (int track = 0; track < grovik::numTracks; ++track)
    {
        const int option = store.sampleOption[(size_t) track];
        const auto path = option == 0 ? store.customPath[(size_t) track] : store.factoryOptionPath (track, option);
        const auto name = juce::File (path).getFileNameWithoutExtension();
        std::cout << "sample " << track << " " << option << " " << (name.isEmpty() ? juce::String ("-") : name) << "\n";
    }
}

struct ExportWaiter final : grovik::AudioExportService::Listener
{
    juce::String file, failure;
    void onDidFinishExport (int, int, const juce::String& f) override { file = f; }
    void onDidFailExport (int, int, const juce::String& reason) override { failure = reason.isEmpty() ? "failed" : reason; }
};

// The stem export of one track of the selected pad, waited for on the message loop (bounded).
int render (grovik::GrovikAudioProcessor& processor, int pad, int track, const juce::File& target)
{
    grovik::AudioExportService exporter (processor, processor.getProjectStateService());
    ExportWaiter waiter;
    exporter.addListener (&waiter);
    exporter.requestAudioExport (pad, track, true);
    for (int i = 0; i < 12000 && waiter.file.isEmpty() && waiter.failure.isEmpty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    exporter.removeListener (&waiter);
    if (waiter.file.isEmpty())
    {
        std::cerr << "render of track " << track << " failed: " << (waiter.failure.isEmpty() ? "timed out" : waiter.failure) << "\n";
        return 2;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (juce::File (waiter.file).createInputStream().release(), true));
    if (reader == nullptr || ! juce::File (waiter.file).copyFileTo (target))
    {
        std::cerr << "the rendered file " << waiter.file << " cannot be read or copied\n";
        return 2;
    }
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    double sum = 0.0;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            sum += (double) audio.getSample (c, i) * audio.getSample (c, i);
    const auto count = (double) audio.getNumChannels() * audio.getNumSamples();
    char rms[32];
    std::snprintf (rms, sizeof (rms), "%.6f", count > 0 ? std::sqrt (sum / count) : 0.0);
    std::cout << "render " << track << " frames " << audio.getNumSamples() << " rms " << rms << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String mode = argc >= 3 ? juce::String (argv[2]) : juce::String();
    const bool known = (argc == 2)
                       || (argc == 3 && (mode == "--loop" || mode == "--pads" || mode == "--locks" || mode == "--params" || mode == "--samples" || mode == "--kit"
                                        || mode == "--names" || mode == "--pitches" || mode == "--transport"))
                       || (argc == 5 && mode == "--render");
    if (! known)
    {
        std::cerr << "usage: brindlex_state_dump <settings file> [--loop | --pads | --locks | --params | --samples | --kit"
                     " | --names | --pitches | --transport | --render TRACK FILE]\n";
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
    // A render needs the engine started, as a host starts it before it plays.
    if (mode == "--render")
        processor->prepareToPlay (44100.0, 512);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    auto& project = processor->getProjectStateService();
    const int pad = project.getSelectedBeatSlot();
    const auto* slot = project.getBeatSlot (pad);
    if (slot == nullptr)
        return 2;

    int result = 0;
    std::cout << "pad " << pad << "\n";
    if (mode == "--loop")
        std::cout << "loop " << project.getBeatStartBar (pad) << " " << project.getBeatEndBar (pad) << "\n";
    else if (mode == "--pads")
    {
        for (int p = 0; p < grovik::numPads; ++p)
            if (const auto* other = project.getBeatSlot (p))
                printNotes (*other, juce::String (p) + " ");
    }
    else if (mode == "--locks")
        printLocks (project.getStepLocks (pad));
    else if (mode == "--params")
        printParameters (*processor);
    else if (mode == "--samples")
        printSamples (*processor);
    else if (mode == "--kit")
    {
        const auto info = processor->getKitInfo();
        const auto& folder = processor->getKitFolderService();
        std::cout << "kit " << info.name << "|" << (info.isUser ? 1 : 0) << "\n";
        std::cout << "folder " << folder.getFolder() << "|" << (folder.useExternal ? 1 : 0) << "|" << (folder.useFactory ? 1 : 0) << "\n";
    }
    else if (mode == "--names")
    {
        for (int p = 0; p < grovik::numPads; ++p)
            if (const auto name = project.getPadName (p); name.isNotEmpty())
                std::cout << "name " << p << " " << name << "\n";
    }
    else if (mode == "--pitches")
    {
        for (int t = 0; t < grovik::numTracks; ++t)
            std::cout << "pitch " << t << " " << project.getTrackPitch (t) << "\n";
    }
    else if (mode == "--transport")
    {
        std::cout << "tempo " << processor->tempoBpm.load() << "\n";
        std::cout << "sync " << (project.isSyncEnabled() ? 1 : 0) << "\n";
    }
    else if (mode == "--render")
    {
        const int track = juce::String (argv[3]).getIntValue();
        if (track < 0 || track >= grovik::numTracks)
        {
            std::cerr << "no track " << argv[3] << "\n";
            result = 1;
        }
        else
            result = render (*processor, pad, track, juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (argv[4])));
        processor->releaseResources();
    }
    else
        printNotes (*slot, {});
    processor.reset();
    return result;
}
