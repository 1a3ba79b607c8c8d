// Generated kits and re-rolls: the processor mixes the factory samples with the sound-folder
// samples the kit-folder service picks, and records each result as one undoable kit change.
// Message thread only; sample loads go through the sample-table loader, which reads and converts
// files here and never on the audio thread.

#include "engine/GrovikAudioProcessor.h"
#include "engine/ProcessorKits.h"
#include "library/KitCandidates.h"
#include "model/RegularFiles.h"
#include "model/SampleFileCheck.h"

namespace grovik
{
namespace
{
juce::String kitTrackName (int track)
{
    return juce::String (makeTrackDisplayNames()[(size_t) track]);
}

juce::String rerollStepName (int track)
{
    return "Re-roll " + kitTrackName (track);
}

// The sound-folder scan places files by their names without opening them, so a file drawn for a
// track may turn out to be no sound at all (not audio, empty, unreadable) or one the loader would
// refuse (thousands of channels, minutes long). Checked before the track takes it, by the same
// check the loader makes.
bool isPlayableSample (const juce::String& path, juce::AudioFormatManager& formats)
{
    return static_cast<bool> (samples::openSample (formats, fileForAbsolutePath (path)));
}

// Tells the user which tracks kept their sound because the file drawn for them was unusable;
// the text, empty when every drawn file was fine.
juce::String reportUnplayableSamples (ProjectStateService& project, const juce::StringArray& tracks, const juce::StringArray& paths)
{
    if (tracks.isEmpty())
        return {};
    for (int i = 0; i < tracks.size(); ++i)
        juce::Logger::writeToLog (tracks[i] + " kept its sample: " + paths[i] + " is not a readable audio file");
    const auto text = "Error: unreadable sample for " + tracks.joinIntoString (", ") + "; kept the previous sound.";
    project.setMessageLabel (text);
    return text;
}
} // namespace

bool ProcessorKits::ensureSoundFolderScanned (std::function<void()> retry, std::function<void (int)> onDone)
{
    auto& folder = processor.getKitFolderService();
    if (! processor.hasUsableSoundFolder() || folder.hasScanResults())
        return true;

    // A scan under way keeps its own completion: this request is dropped.
    if (! folder.isScanning())
        folder.startScan ([retry = std::move (retry), onDone = std::move (onDone)] (int placed) {
            if (retry)
                retry();
            if (onDone)
                onDone (placed);
        });
    return false;
}

void ProcessorKits::rerollTrackSample (int track, std::function<void (int)> onDone)
{
    if (! isValidTrack (track))
        return;
    if (! ensureSoundFolderScanned ([this, track] { rerollTrackSample (track, {}); }, onDone))
        return;
    requestProblem.clear();

    const auto& store = processor.getSampleStore();
    auto& folder = processor.getKitFolderService();
    const auto i = (size_t) track;

    const int current = store.sampleOption[i];
    const int factoryCount = processor.getFactoryOptionCount (track);
    const bool playsFactory = current >= 1 && current <= factoryCount;
    // The sample that plays now is left out of the draw whenever there is another to take.
    const int exclude = playsFactory && factoryCount >= 2 ? 1 : 0;
    const int folderCount = processor.hasUsableSoundFolder() && folder.hasScanResults() ? folder.getCandidateCount (track) : 0;
    const int pool = folderCount + factoryCount - exclude;

    if (pool > 0)
    {
        const int r = kit::nextThreadRandomInt (pool);
        if (r < factoryCount - exclude)
        {
            const int option = playsFactory && factoryCount > 1 && r + 1 >= current ? r + 2 : r + 1;
            performKitChange (rerollStepName (track), [this, track, option] { processor.selectTrackSampleOption (track, option); });
        }
        else if (const auto file = folder.pickReplacement (track, store.customPath[i]))
        {
            const auto path = file->getFullPathName();
            if (isPlayableSample (path, processor.getFormatManager()))
                performKitChange (rerollStepName (track), [this, track, path] { processor.setTrackCustomSample (track, path); });
            else
                requestProblem =
                    reportUnplayableSamples (processor.getProjectStateService(), { kitTrackName (track) }, { path });
        }
    }

    if (onDone)
        onDone (-1);
}

void ProcessorKits::generateKit (std::function<void (int)> onDone)
{
    if (! ensureSoundFolderScanned ([this] { generateKit ({}); }, onDone))
        return;
    requestProblem.clear();

    performKitChange ("Generate kit", [this] { applyGeneratedKit(); });

    if (onDone)
        onDone (-1);
}

void ProcessorKits::applyGeneratedKit()
{
    auto& folder = processor.getKitFolderService();
    const bool onePack = folder.onePack.load();

    // Every draw happens under the result lock, so a scan that ends meanwhile cannot swap the
    // candidates between the kit and its counts; the files are loaded after it is released.
    struct Choice
    {
        int option = -1; // a factory option, or 0 for the folder file
        juce::String path;
    };
    std::array<Choice, numTracks> choices;
    {
        const juce::ScopedLock lock (folder.getResultLock());
        kit::GeneratedKit generated {};
        if (processor.hasUsableSoundFolder() && folder.hasScanResults())
            generated = folder.generateKit ((unsigned) kit::nextThreadRandomInt());

        for (int t = 0; t < numTracks; ++t)
        {
            if (folder.isLocked (t))
                continue;
            const auto& file = generated[(size_t) t];
            const bool hasFile = file.has_value() && juce::File::isAbsolutePath (juce::String::fromUTF8 (file->c_str()));
            const int factoryCount = hasFile && onePack ? 0 : processor.getFactoryOptionCount (t);
            const int folderCount = hasFile ? kit::candidateCount (folder.getResultsLocked(), t) : 0;
            if (factoryCount + folderCount <= 0)
                continue;

            const int r = kit::nextThreadRandomInt (factoryCount + folderCount);
            if (r < factoryCount)
                choices[(size_t) t].option = r + 1;
            else
                choices[(size_t) t] = { 0, juce::File (juce::String::fromUTF8 (file->c_str())).getFullPathName() };
        }
    }

    juce::StringArray unplayableTracks, unplayablePaths;
    for (int t = 0; t < numTracks; ++t)
    {
        const auto& choice = choices[(size_t) t];
        if (choice.option > 0)
            processor.selectTrackSampleOption (t, choice.option);
        else if (choice.option == 0 && isPlayableSample (choice.path, processor.getFormatManager()))
            processor.setTrackCustomSample (t, choice.path);
        else if (choice.option == 0)
        {
            unplayableTracks.add (kitTrackName (t));
            unplayablePaths.add (choice.path);
        }
    }
    requestProblem = reportUnplayableSamples (processor.getProjectStateService(), unplayableTracks, unplayablePaths);
}

bool ProcessorKits::hasSampleSources() const
{
    if (processor.hasUsableSoundFolder())
        return true;
    if (! processor.getKitFolderService().useFactory.load())
        return false;
    for (int t = 0; t < numTracks; ++t)
        if (processor.getFactoryOptionCount (t) > 0)
            return true;
    return false;
}

juce::String ProcessorKits::getSampleSourcesWarning() const
{
    if (hasSampleSources())
        return {};
    return processor.getKitFolderService().useExternal.load() ? chooseFolderWarning : tickExternalWarning;
}
} // namespace grovik
