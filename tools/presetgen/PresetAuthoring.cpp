#include "PresetAuthoring.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/TrackSoundSettings.h"
#include "library/KitFiles.h"
#include "library/PresetService.h"
#include "model/ProjectTree.h"

#include <algorithm>

namespace presetgen
{
namespace
{
using grovik::GrovikAudioProcessor;
using grovik::ProjectStateService;

constexpr int notesLayer = 1;
constexpr int allLayers = 7;
// Attempts per pad at a beat that is new to the preset; the seeded generator makes the same
// attempts on every run.
constexpr int attemptsPerPad = 20;

bool waitForGenerate (GrovikAudioProcessor& p)
{
    for (int i = 0; i < 1500 && p.isGenerationRunning(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return ! p.isGenerationRunning();
}

grovik::BeatNotes notesOf (const ProjectStateService& project, int pad)
{
    const auto* beat = project.getBeatSlot (pad);
    return beat != nullptr ? beat->events : grovik::BeatNotes {};
}

int countNotes (const grovik::BeatNotes& beat)
{
    int n = 0;
    for (const auto& track : beat)
        n += (int) track.size();
    return n;
}

bool loadFactoryKit (GrovikAudioProcessor& p, const juce::String& name)
{
    for (const auto& entry : grovik::kit::listKits())
        if (entry.isFactory && entry.name == name)
            if (auto xml = grovik::kit::loadKitXml (entry))
            {
                p.loadKit (*xml, entry.name, false);
                return true;
            }
    return false;
}

void setSound (GrovikAudioProcessor& p, const Recipe& r)
{
    auto& parameters = p.getParameters();
    grovik::setParameterPlainValue (*parameters.swing, r.swing);
    grovik::setParameterPlainValue (*parameters.masterPunch, r.punch);
    grovik::setParameterPlainValue (*parameters.masterLow, r.masterLow);
    grovik::setParameterPlainValue (*parameters.masterHigh, r.masterHigh);
    p.getProjectStateService().setTrackSwing (r.swingTracks, true);
}

void holdAllBut (ProjectStateService& project, const std::vector<int>& tracks)
{
    for (int t = 0; t < grovik::numTracks; ++t)
    {
        const bool generated = tracks.empty() || std::find (tracks.begin(), tracks.end(), t) != tracks.end();
        project.setHeld (grovik::keys::heldTracks, t, grovik::numTracks, ! generated);
    }
}

// Generates the pad until it holds a beat new to the preset.
bool generatePad (GrovikAudioProcessor& p, const Recipe& r, int pad, const PadStep& step,
                  const std::vector<grovik::BeatNotes>& earlier, juce::String& error)
{
    auto& project = p.getProjectStateService();
    const int prompt = project.getSelectedPromptId();
    project.setSelectedBeatSlot (pad);
    project.setPromptGenre (prompt, r.genre);
    project.setPromptDensityLevel (prompt, step.density);
    project.setPromptIntensityLevel (prompt, step.tension);
    holdAllBut (project, step.tracks);

    for (int attempt = 0; attempt < attemptsPerPad; ++attempt)
    {
        project.clearPad (pad);
        if (! p.startBeatGeneration() || ! waitForGenerate (p))
        {
            error = "Generate did not run on pad " + juce::String (pad + 1);
            return false;
        }
        const auto beat = notesOf (project, pad);
        if (countNotes (beat) > 0 && std::find (earlier.begin(), earlier.end(), beat) == earlier.end())
            return true;
    }
    error = "pad " + juce::String (pad + 1) + " found no new beat";
    return false;
}

// A bank's beats come from prompts of rising density, but two beats of neighbouring levels can
// overlap: the pads are put in order of their note counts, the sparsest first, each stored whole
// (notes and their legacy form) as a pad paste stores it.
void orderByDensity (ProjectStateService& project, int padCount)
{
    std::vector<grovik::BeatSlot> beats;
    for (int pad = 0; pad < padCount; ++pad)
        beats.push_back (*project.getBeatSlot (pad));
    std::stable_sort (beats.begin(), beats.end(), [] (const grovik::BeatSlot& a, const grovik::BeatSlot& b) {
        return countNotes (a.events) < countNotes (b.events);
    });
    std::vector<int> allTracks;
    for (int t = 0; t < grovik::numTracks; ++t)
        allTracks.push_back (t);
    project.getUndoManager().beginNewTransaction ("Order pads");
    for (int pad = 0; pad < padCount; ++pad)
    {
        const auto& beat = beats[(size_t) pad];
        project.storeBeatEvents (pad, beat.beatCount, allTracks, beat.legacyEvents, beat.events, grovik::TrackStepSelection {});
    }
}
} // namespace

bool author (const Recipe& r, GrovikAudioProcessor& p, juce::String& error)
{
    if (r.kind == Kind::fresh)
        return true;

    auto& project = p.getProjectStateService();
    auto projectTree = project.getProjectStateTree();
    p.seedAlgorithms (r.seed);

    if (! loadFactoryKit (p, r.kit))
    {
        error = juce::String ("no factory kit named ") + r.kit;
        return false;
    }
    setSound (p, r);

    projectTree.setProperty (grovik::keys::padLayers, r.kind == Kind::song ? allLayers : notesLayer, nullptr);

    std::vector<grovik::BeatNotes> made;
    for (int pad = 0; pad < (int) r.pads.size(); ++pad)
    {
        const auto& step = r.pads[(size_t) pad];
        if (! generatePad (p, r, pad, step, made, error))
            return false;
        made.push_back (notesOf (project, pad));
        project.setBeatStartBar (pad, step.loopStartBar);
        project.setBeatEndBar (pad, step.loopEndBar);
        project.setPadName (pad, step.name);
    }

    if (r.kind == Kind::beats)
        orderByDensity (project, (int) r.pads.size());

    // What the user finds: nothing held, every layer on, the genre at middle levels, pad 1 shown.
    holdAllBut (project, {});
    projectTree.removeProperty (grovik::keys::padLayers, nullptr);
    const int prompt = project.getSelectedPromptId();
    project.setPromptDensityLevel (prompt, mid);
    project.setPromptIntensityLevel (prompt, mid);
    project.setSelectedBeatSlot (0);
    return true;
}

juce::String makeFactoryText (const juce::File& savedPreset)
{
    auto xml = juce::parseXML (savedPreset);
    if (xml == nullptr)
        return {};
    xml->removeAttribute (grovik::keys::projectUUID);
    if (auto* folder = xml->getChildByName ("KitFolder"))
        folder->setAttribute ("path", juce::String());
    return xml->toString();
}

bool writeFactoryPresets (const juce::File& folder, juce::String& error)
{
    if (! folder.createDirectory())
    {
        error = "cannot create " + folder.getFullPathName();
        return false;
    }
    for (const auto& recipe : recipes())
    {
        auto p = std::make_unique<GrovikAudioProcessor>();
        if (! author (recipe, *p, error))
        {
            error = juce::String (recipe.name) + ": " + error;
            return false;
        }
        auto* presets = &p->getProjectStateService().getPresetService();
        if (presets == nullptr || ! presets->savePreset (recipe.name))
        {
            error = juce::String (recipe.name) + ": the preset service did not save it";
            return false;
        }
        // Loaded into a new instance, as a user meets it, and saved again: what a load derives
        // from a project (the session's MIDI playback flag) and what it leaves behind (the older
        // text form of the notes, never read back) are then as a load leaves them, so the factory
        // preset saved again without edits is the same file.
        const auto saved = presets->presetFolder.getChildFile (juce::String (recipe.name) + "."
                                                               + grovik::PresetService::fileExtension);
        p = std::make_unique<GrovikAudioProcessor>();
        presets = &p->getProjectStateService().getPresetService();
        if (presets == nullptr || ! presets->loadPresetFile (saved, recipe.name) || ! presets->savePreset (recipe.name))
        {
            error = juce::String (recipe.name) + ": the saved preset does not load and save again";
            return false;
        }
        const auto text = makeFactoryText (saved);
        saved.deleteFile();
        const auto target = folder.getChildFile (saved.getFileName());
        if (text.isEmpty() || ! target.replaceWithText (text, false, false, nullptr))
        {
            error = juce::String (recipe.name) + ": cannot write " + target.getFullPathName();
            return false;
        }
    }
    return true;
}
} // namespace presetgen
