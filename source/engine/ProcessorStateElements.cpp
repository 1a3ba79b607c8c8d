// The processor's own part of the host state and of presets: root attributes for the master
// values and MIDI playback, and the elements "InstrumentSnapshots", "CustomKit", "GlobalFX",
// "KitInfo", "KitFolder" and "LFOs" beside the project's own children.

#include "engine/GrovikAudioProcessor.h"

#include "library/KitFiles.h"
#include "model/NumberText.h"
#include "model/ProjectTree.h"
#include "model/SampleRegion.h"

#include <cstdlib>

namespace grovik
{
namespace
{
const char* const lfoSuffixes[] = { "Shape", "Rate", "Depth", "Track", "Target" };

juce::String lfoAttribute (int slot, const char* suffix)
{
    return "lfo" + juce::String (slot + 1) + suffix;
}

// Where a name occurs more than once, the last child counts.
juce::XmlElement* lastChildNamed (juce::XmlElement& parent, const char* name)
{
    juce::XmlElement* found = nullptr;
    for (auto* child : parent.getChildWithTagNameIterator (name))
        found = child;
    return found;
}

void removeChildrenNamed (juce::XmlElement& parent, const char* name)
{
    while (auto* child = parent.getChildByName (name))
        parent.removeChildElement (child, true);
}

void setPlain (juce::RangedAudioParameter& parameter, double value)
{
    setParameterPlainValue (parameter, (float) value);
}

// Older projects kept a five-number region text; those with a length become the current form,
// and a region that turns out to be the full sample is dropped.
void convertLegacyRegions (juce::XmlElement* regions)
{
    if (regions == nullptr)
        return;
    for (int t = 0; t < numTracks; ++t)
    {
        const auto name = "Region" + juce::String (t);
        sample::Region region;
        float length = 0.0f;
        if (! sample::Region::fromLegacyString (regions->getStringAttribute (name), region, length))
            continue;
        if (juce::jlimit (0.0f, 500.0f, length) <= 0.0f)
            continue;
        const auto normalised = region.normalised();
        if (normalised.isDefault())
            regions->removeAttribute (name);
        else
            regions->setAttribute (name, normalised.toString());
    }
}
} // namespace

//==============================================================================
void GrovikAudioProcessor::writeProcessorExtras (juce::XmlElement& root)
{
    auto& p = parameters.table;

    // Which tracks were selected belongs to the session, never to a saved project.
    if (auto* temporary = root.getChildByName (nodes::temporaryProjectState))
        if (auto* tracks = temporary->getChildByName (nodes::tracks))
            for (auto* track : tracks->getChildIterator())
                track->removeAttribute (keys::isTrackSelected);

    auto* instruments = root.createNewChildElement ("InstrumentSnapshots");
    for (int t = 0; t < numTracks; ++t)
    {
        auto* instrument = instruments->createNewChildElement ("Instrument");
        instrument->setAttribute ("index", t);
        writeTrackSoundSettings (p, *instrument, t);
    }
    instruments->setAttribute ("selectedInstrument", selectedInstrument);

    auto* customKit = root.createNewChildElement ("CustomKit");
    for (int t = 0; t < numTracks; ++t)
    {
        auto* track = customKit->createNewChildElement ("Track");
        track->setAttribute ("index", t);
        track->setAttribute ("selectedOption", sampleStore.sampleOption[(size_t) t]);
        track->setAttribute ("path", sampleStore.customPath[(size_t) t]);
    }

    root.setAttribute ("midiPlayback", projectState->isAnyTrackMidiRouted() ? "1" : "0");
    writeFloatAttribute (root, "masterVolume", *p.masterVolume);
    writeFloatAttribute (root, "masterPunch", *p.masterPunch);
    writeFloatAttribute (root, "swing", *p.swing);
    writeFloatAttribute (root, "masterLow", *p.masterLow);
    writeFloatAttribute (root, "masterMid", *p.masterMid);
    writeFloatAttribute (root, "masterHigh", *p.masterHigh);

    writeGlobalFx (p, *root.createNewChildElement ("GlobalFX"));

    if (const auto info = getKitInfo(); info.name.isNotEmpty())
    {
        auto* kitInfo = root.createNewChildElement ("KitInfo");
        kitInfo->setAttribute ("name", info.name);
        kitInfo->setAttribute ("user", info.isUser ? "1" : "0");
        if (auto content = juce::parseXML (info.savedContent))
            kitInfo->addChildElement (content.release());
    }

    kitFolder.writeState (root);

    auto* lfos = root.createNewChildElement ("LFOs");
    for (int slot = 0; slot < ProcessorParameters::numLfoSlots; ++slot)
    {
        const auto i = (size_t) slot;
        lfos->setAttribute (lfoAttribute (slot, lfoSuffixes[0]), p.lfoShape[i]->getIndex());
        lfos->setAttribute (lfoAttribute (slot, lfoSuffixes[1]), p.lfoRate[i]->getIndex());
        setDoubleAttribute (*lfos, lfoAttribute (slot, lfoSuffixes[2]), (double) p.lfoDepth[i]->get());
        lfos->setAttribute (lfoAttribute (slot, lfoSuffixes[3]), p.lfoTrack[i]->getIndex() - 1);
        lfos->setAttribute (lfoAttribute (slot, lfoSuffixes[4]), p.lfoTarget[i]->getIndex());
    }
}

void GrovikAudioProcessor::readProcessorExtras (juce::XmlElement& root)
{
    auto& p = parameters.table;

    projectState->requestLegacyMidiPlayback (readIntegerAttribute (root, "midiPlayback", 0) != 0);
    // The own tempo is read with the host state only (where the plug-in runs, not the beat): it
    // never reaches the project, so no preset carries it.
    root.removeAttribute (ownTempoAttribute);
    // The restored project plays its own notes: rendered audio of a pad from before the restore
    // must not go on playing in its place.
    renderedPlayMode.store (0, std::memory_order_relaxed);

    if (root.hasAttribute ("masterVolume"))
        setPlain (*p.masterVolume, root.getDoubleAttribute ("masterVolume"));
    if (root.hasAttribute ("masterPunch"))
        setPlain (*p.masterPunch, root.getDoubleAttribute ("masterPunch"));
    setPlain (*p.swing, root.getDoubleAttribute ("swing", 0.0));
    setPlain (*p.masterLow, root.getDoubleAttribute ("masterLow", 0.0));
    setPlain (*p.masterMid, root.getDoubleAttribute ("masterMid", 0.0));
    setPlain (*p.masterHigh, root.getDoubleAttribute ("masterHigh", 0.0));

    readGlobalFx (p, lastChildNamed (root, "GlobalFX"));
    kitFolder.readState (lastChildNamed (root, "KitFolder"));

    const juce::XmlElement noLfos ("LFOs");
    const auto* lfoElement = lastChildNamed (root, "LFOs");
    const auto& lfos = lfoElement != nullptr ? *lfoElement : noLfos;
    for (int slot = 0; slot < ProcessorParameters::numLfoSlots; ++slot)
    {
        const auto i = (size_t) slot;
        setChoiceIndex (*p.lfoShape[i], juce::jmax (0, readIntegerAttribute (lfos, lfoAttribute (slot, "Shape"), 0)));
        setChoiceIndex (*p.lfoRate[i], juce::jmax (0, readIntegerAttribute (lfos, lfoAttribute (slot, "Rate"), 4)));
        const double depth = lfos.getDoubleAttribute (lfoAttribute (slot, "Depth"), 0.5);
        if (std::isfinite (depth))
            p.lfoDepth[i]->setValueNotifyingHost ((float) juce::jlimit (0.0, 1.0, depth));
        const int track = readIntegerAttribute (lfos, lfoAttribute (slot, "Track"), -1);
        setChoiceIndex (*p.lfoTrack[i], juce::jlimit (0, numTracks, (int) juce::jlimit (-2, numTracks, track) + 1));
        setChoiceIndex (*p.lfoTarget[i], juce::jlimit (0, 10, readIntegerAttribute (lfos, lfoAttribute (slot, "Target"), 1)));
    }

    if (auto* instruments = lastChildNamed (root, "InstrumentSnapshots"))
    {
        for (const auto* instrument : instruments->getChildIterator())
            if (const int t = readTrackIndex (*instrument); t >= 0)
                readTrackSoundSettings (p, *instrument, t);
        selectedInstrument = 0;
        refreshTrackChannels();
    }

    convertLegacyRegions (root.getChildByName (nodes::sampleRegions));

    if (auto* customKit = lastChildNamed (root, "CustomKit"))
    {
        for (const auto* track : customKit->getChildIterator())
        {
            const int t = readTrackIndex (*track);
            if (t < 0)
                continue;
            sampleStore.setCustomSample (t, track->getStringAttribute ("path"));
            sampleStore.setSampleOption (t, readIntegerAttribute (*track, "selectedOption", 1));
        }
        // Now when the engine runs, else when it starts: the ready flag and the pending flag
        // are decided under one lock, so a reload is never lost between the two.
        reloadAllTrackSamples();
    }

    for (const char* name : { "InstrumentSnapshots", "CustomKit", "GlobalFX", "LFOs", "KitFolder" })
        removeChildrenNamed (root, name);

    KitInfo info;
    if (const auto* kitInfo = root.getChildByName ("KitInfo"))
    {
        info.name = kitInfo->getStringAttribute ("name");
        info.isUser = kitInfo->getBoolAttribute ("user", false);
        for (const auto* child : kitInfo->getChildIterator())
            if (child->getTagName().equalsIgnoreCase (kit::rootTagName))
            {
                info.savedContent = kitContentText (*child);
                break;
            }
    }
    setKitInfo (info);
    removeChildrenNamed (root, "KitInfo");
}
} // namespace grovik
