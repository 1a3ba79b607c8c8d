/*
 * Captures the processor's current kit as XML, applies such XML back, and turns a kit change into
 * an undo step made of the XML before and after it. Loading a kit and running a passed-in change
 * follow nearly the same path: capture, change, capture again, then hand both bodies to an undo
 * action that re-applies one or the other and sets the matching kit record. Whether two kits are
 * equal is decided on a reduced text of that XML.
 */
#include "engine/ProcessorKits.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/TrackSoundSettings.h"
#include "library/KitFiles.h"
#include "model/RegularFiles.h"
#include "model/SampleRegion.h"

namespace grovik
{
int readTrackIndex (const juce::XmlElement& element)
{
    // An absent attribute would read as 0, a valid track, so it is ruled out before the value is
    // read.
    if (! element.hasAttribute ("index"))
        return -1;
    const int index = element.getIntAttribute ("index");
    return isValidTrack (index) ? index : -1;
}

juce::String kitContentText (const juce::XmlElement& kit)
{
    // Only what a kit holds: its "Track" and "SendBuses" elements, which have no children. The
    // text is carried through host states, so anything else a state brought along would come
    // back in every later save.
    juce::XmlElement copy (kit.getTagName());
    // Without these two, a renamed or re-ordered kit still compares equal. The text keeps
    // attributes and children in the order they were written, so loadKit and markKitSaved store
    // text made from writeKitXml output rather than from a kit file.
    for (int i = 0; i < kit.getNumAttributes(); ++i)
        if (const auto name = kit.getAttributeName (i); name != "name" && name != "order")
            copy.setAttribute (name, kit.getAttributeValue (i));
    for (const auto* child : kit.getChildIterator())
        if (child->getTagName().equalsIgnoreCase ("Track") || child->getTagName().equalsIgnoreCase ("SendBuses"))
        {
            auto* kept = copy.createNewChildElement (child->getTagName());
            for (int i = 0; i < child->getNumAttributes(); ++i)
                kept->setAttribute (child->getAttributeName (i), child->getAttributeValue (i));
        }
    return copy.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

//==============================================================================
ProcessorKits::ProcessorKits (GrovikAudioProcessor& p) : processor (p) {}

std::unique_ptr<juce::XmlElement> ProcessorKits::writeKitXml() const
{
    auto kit = std::make_unique<juce::XmlElement> (kit::rootTagName);
    kit->setAttribute ("version", "1");

    const auto& store = processor.getSampleStore();
    auto& project = processor.getProjectStateService();
    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = (size_t) t;
        auto* track = kit->createNewChildElement ("Track");
        track->setAttribute ("index", t);

        // Option 0 is the custom file, 1 to factoryOptionCount a factory sample. For any other
        // value neither attribute is written, and applySample then leaves the track's sample as it
        // finds it.
        const int option = store.sampleOption[i];
        if (option == 0)
            track->setAttribute ("path", store.customPath[i]);
        else if (option >= 1 && option <= store.factoryOptionCount[i])
            track->setAttribute ("sample", juce::File (store.factoryOptionPath (t, option)).getFileNameWithoutExtension());

        writeTrackSoundSettings (processor.getParameters(), *track, t);

        const auto region = project.getSampleRegion (t).normalised();
        // A default region is left out; readKitXml turns the missing attribute back into a default
        // one when it applies regions.
        if (! region.isDefault())
            track->setAttribute ("region", region.toString());
    }

    writeGlobalFx (processor.getParameters(), *kit->createNewChildElement ("SendBuses"));
    return kit;
}

void ProcessorKits::applySample (const juce::XmlElement& track, int index)
{
    const auto& store = processor.getSampleStore();
    const auto& loader = processor.getSampleLoader();
    const auto i = (size_t) index;

    // A factory name wins over a path: once this attribute is present, the path is not looked at.
    // A name that matches no factory file leaves the current sample in place.
    if (track.hasAttribute ("sample"))
    {
        // Matched exactly against the factory files' names, so a kit always means one sound.
        const auto wanted = track.getStringAttribute ("sample");
        for (int option = 1; option <= store.factoryOptionCount[i]; ++option)
        {
            if (juce::File (store.factoryOptionPath (index, option)).getFileNameWithoutExtension() != wanted)
                continue;
            // The same choice is read again only when its file changed since it was loaded.
            if (option != store.sampleOption[i] || loader.sampleFileChangedSinceChosen (index, store.factoryOptionPath (index, option)))
                processor.selectTrackSampleOption (index, option);
            return;
        }
        return;
    }

    // The load is skipped when the track already plays this custom file and the file has not
    // changed, so undoing a re-roll of one track does not reload the others.
    if (track.hasAttribute ("path"))
    {
        // A relative path means nothing here: the track gets the empty custom sample (silence).
        const auto text = track.getStringAttribute ("path");
        const auto path = fileForAbsolutePath (text).getFullPathName();
        // Files on this platform tell case apart, so two paths that differ in case are two files.
        if (store.sampleOption[i] != 0 || path != store.customPath[i] || (path.isNotEmpty() && loader.sampleFileChangedSinceChosen (index, path)))
            processor.setTrackCustomSample (index, path);
    }
}

void ProcessorKits::readKitXml (const juce::XmlElement& kit, bool respectLocks, bool applyRegions)
{
    auto& parameters = processor.getParameters();
    auto& folder = processor.getKitFolderService();
    auto& project = processor.getProjectStateService();
    // A kit change, its undo and its redo are edits of the project: a refusal shown before is over.
    project.endRefusal();

    for (const auto* track : kit.getChildIterator())
    {
        if (! track->getTagName().equalsIgnoreCase ("Track"))
            continue;
        const int index = readTrackIndex (*track);
        // Undo and redo pass respectLocks as false, so a track locked after a change still goes
        // back with the rest of the kit.
        if (index < 0 || (respectLocks && folder.isLocked (index)))
            continue;

        applySample (*track, index);
        readTrackSoundSettings (parameters, *track, index);

        if (applyRegions)
        {
            const auto text = track->getStringAttribute ("region");
            project.setSampleRegion (index, text.isEmpty() ? sample::Region {} : sample::Region::fromString (text), false);
        }
    }

    readGlobalFx (parameters, kit.getChildByName ("SendBuses"));
    processor.refreshTrackChannels();
    processor.kitChangeBroadcaster.sendChangeMessage();
}

void ProcessorKits::setKitInfo (const KitInfo& newInfo)
{
    {
        // The lock covers just the copy. juce::SpinLock is not re-entrant, so code reached from
        // the calls below that read the record would spin forever if it were still held.
        const juce::SpinLock::ScopedLockType sl (infoLock);
        info = newInfo;
    }
    processor.kitChangeBroadcaster.sendChangeMessage();
    // Every kit change, its undo and redo set the record: the host state holds it.
    processor.reportProjectChange();
}

KitInfo ProcessorKits::getKitInfo() const
{
    const juce::SpinLock::ScopedLockType sl (infoLock);
    return info;
}

void ProcessorKits::markKitSaved (const juce::String& name)
{
    setKitInfo ({ name, true, kitContentText (*writeKitXml()) });
}

bool ProcessorKits::isKitModified() const
{
    const auto saved = getKitInfo().savedContent;
    // Empty saved text means no kit is recorded, which counts as unmodified. Otherwise each call
    // writes the whole kit out again to compare it.
    return saved.isNotEmpty() && saved != kitContentText (*writeKitXml());
}

void ProcessorKits::loadKit (const juce::XmlElement& kit, const juce::String& name, bool isUser)
{
    // Both captures must come before readKitXml, which overwrites the state they hold.
    auto before = writeKitXml();
    const auto infoBefore = getKitInfo();
    auto& undo = processor.getProjectStateService().getUndoManager();

    // Opened before readKitXml so that its region edits share a transaction with the kit action
    // below, and one undo reverts both.
    undo.beginNewTransaction ("Load kit " + name);
    readKitXml (kit, true, true);
    auto after = writeKitXml();
    // The text comes from the kit as it now stands. Locked tracks may differ from the loaded file,
    // and comparing with the file would mark the kit modified at once.
    const KitInfo infoAfter { name, isUser, kitContentText (*after) };
    undo.perform (new KitChangeAction (*this, std::move (before), std::move (after), infoBefore, infoAfter));
}

void ProcessorKits::performKitChange (const juce::String& transactionName, std::function<void()> change)
{
    auto before = writeKitXml();
    if (change)
        change();
    auto after = writeKitXml();

    // With no difference no transaction is opened, so the history gains no empty step.
    if (kitContentText (*before) == kitContentText (*after))
    {
        processor.kitChangeBroadcaster.sendChangeMessage();
        return;
    }

    const auto current = getKitInfo();
    auto& undo = processor.getProjectStateService().getUndoManager();
    undo.beginNewTransaction (transactionName);
    // The same record goes in for before and after. If the saved text is A and the change gives B,
    // isKitModified is true; undo brings the kit back to A and it is false again.
    undo.perform (new KitChangeAction (*this, std::move (before), std::move (after), current, current));
}

//==============================================================================
KitChangeAction::KitChangeAction (ProcessorKits& k, std::unique_ptr<juce::XmlElement> b, std::unique_ptr<juce::XmlElement> a,
                                  KitInfo ib, KitInfo ia)
    : kits (k), before (std::move (b)), after (std::move (a)), infoBefore (std::move (ib)), infoAfter (std::move (ia))
{
}

bool KitChangeAction::perform()
{
    // UndoManager calls this at once when the action is handed over, and again on redo. The first
    // call finds the kit already changed, so its main effect is to set the record.
    kits.readKitXml (*after, false, false);
    kits.setKitInfo (infoAfter);
    return true;
}

bool KitChangeAction::undo()
{
    // The record follows the kit, so the project change is reported once both are back in place.
    kits.readKitXml (*before, false, false);
    kits.setKitInfo (infoBefore);
    return true;
}
} // namespace grovik
