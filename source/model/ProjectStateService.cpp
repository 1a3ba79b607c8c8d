#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <algorithm>
#include <cstring>

namespace grovik
{
namespace
{
// The index N of a type or key that is prefix followed by decimal digits only; -1 otherwise.
int indexAfterPrefix (const juce::String& text, const char* prefix)
{
    if (! text.startsWith (prefix))
        return -1;
    const auto digits = text.substring ((int) std::strlen (prefix));
    if (digits.isEmpty() || digits.length() > 6 || ! digits.containsOnly ("0123456789"))
        return -1;
    return digits.getIntValue();
}

// The decimal number between the first marker and the next "_" (or the end); 0 when none.
int numberAfterMarker (const juce::String& key, const char* marker, bool upToUnderscore)
{
    const int at = key.indexOf (marker);
    if (at < 0)
        return 0;
    auto rest = key.substring (at + (int) std::strlen (marker));
    if (upToUnderscore)
        rest = rest.upToFirstOccurrenceOf ("_", false, false);
    return rest.getIntValue();
}
} // namespace

ProjectStateService::ProjectStateService (AudioEngineUpdater* updater)
    : projectVersion (defaults::projectVersion),
      rootTree (nodes::state),
      temporaryState (nodes::temporaryProjectState),
      superTemporaryState (nodes::superTemporaryProjectState),
      engineUpdater (updater),
      random (std::random_device {}())
{
    for (int t = 0; t < numTracks; ++t)
        allTracks.push_back (t);

    midiExportDefaults = std::make_unique<MidiExportDefaults>();
    std::fill (std::begin (trackMidiChannelCache), std::end (trackMidiChannelCache), defaults::trackMidiChannel);

    undoManager = std::make_unique<juce::UndoManager>();

    // The default trees, without undo. The two working trees keep the identity they were given
    // above for the service's whole life, so their properties are copied in.
    superTemporaryState.copyPropertiesAndChildrenFrom (makeDefaultSuperTemporaryProjectState(), nullptr);
    temporaryState.copyPropertiesAndChildrenFrom (makeDefaultTemporaryProjectState(), nullptr);
    auto project = makeDefaultProjectState();
    for (int pad = 0; pad < numPads; ++pad)
        beatSlots.push_back (std::make_unique<BeatSlot>());

    for (int t = 0; t < numTracks; ++t)
        trackPitchCache[t] = defaults::trackPitches[(size_t) t];

    // Only now does the service listen: construction sends no callback.
    rootTree.appendChild (project, nullptr);
    rootTree.addListener (this);

    presetService = createPresetService (rootTree, this, undoManager.get());
}

ProjectStateService::~ProjectStateService()
{
    rootTree.removeListener (this);
    // Members go in reverse order: the preset service before the undo manager it uses.
}

std::shared_ptr<ProjectStateService> ProjectStateService::create (AudioEngineUpdater* updater)
{
    return std::make_shared<ProjectStateService> (updater);
}

// ---- Listeners -----------------------------------------------------------------------------

void ProjectStateService::addListener (Listener* listener) { listeners.add (listener); }
void ProjectStateService::removeListener (Listener* listener) { listeners.remove (listener); }

void ProjectStateService::notifyDidRestoreProjectState() { notify ([] (Listener& l) { l.onDidRestoreProjectState(); }); }
void ProjectStateService::notifyDidChangeBeat (int slot) { notify ([=] (Listener& l) { l.onDidChangeBeat (slot); }); }
void ProjectStateService::notifyDidChangeTrackEvents (int slot, int track)
{
    notify ([=] (Listener& l) { l.onDidChangeTrackEvents (slot, track); });
}
void ProjectStateService::notifyDidChangePadNote (int pad, int note) { notify ([=] (Listener& l) { l.onDidChangePadNote (pad, note); }); }
void ProjectStateService::notifyDidChangeTrackPitch (int track, int note)
{
    notify ([=] (Listener& l) { l.onDidChangeTrackPitch (track, note); });
}
void ProjectStateService::notifyDidChangeTrackMidiRouting (int track, bool toMidi)
{
    notify ([=] (Listener& l) { l.onDidChangeTrackMidiRouting (track, toMidi); });
}
void ProjectStateService::notifyDidChangeTrackMidiChannel (int track, int channel)
{
    notify ([=] (Listener& l) { l.onDidChangeTrackMidiChannel (track, channel); });
}
void ProjectStateService::notifyDidChangeSwing() { notify ([] (Listener& l) { l.onDidChangeSwing(); }); }
void ProjectStateService::notifyDidChangeFx (int slot) { notify ([=] (Listener& l) { l.onDidChangeFx (slot); }); }
void ProjectStateService::notifyDidChangeHeldLanes() { notify ([] (Listener& l) { l.onDidChangeHeldLanes(); }); }
void ProjectStateService::notifyDidChangeSampleRegion (int track) { notify ([=] (Listener& l) { l.onDidChangeSampleRegion (track); }); }
void ProjectStateService::notifyDidChangeStepLocks (int slot) { notify ([=] (Listener& l) { l.onDidChangeStepLocks (slot); }); }
void ProjectStateService::notifyDidChangeLockSlots() { notify ([] (Listener& l) { l.onDidChangeLockSlots(); }); }
void ProjectStateService::notifyDidChangePadNames() { notify ([] (Listener& l) { l.onDidChangePadNames(); }); }
void ProjectStateService::notifyDidChangePrompt (int prompt) { notify ([=] (Listener& l) { l.onDidChangePrompt (prompt); }); }
void ProjectStateService::notifyDidChangePresetName() { notify ([] (Listener& l) { l.onDidChangePresetName(); }); }
void ProjectStateService::notifyShouldExitSelectionMode() { notify ([] (Listener& l) { l.onShouldExitSelectionMode(); }); }
void ProjectStateService::notifyDidChangeTrackStates() { notify ([] (Listener& l) { l.onDidChangeTrackStates(); }); }
void ProjectStateService::notifyDidChangeMidiMode() { notify ([] (Listener& l) { l.onDidChangeMidiMode(); }); }

// ---- Tree accessors ------------------------------------------------------------------------

juce::ValueTree ProjectStateService::getProjectStateTree() const { return rootTree.getChildWithName (nodes::projectState); }
juce::ValueTree ProjectStateService::getBeatsTree() const { return getProjectStateTree().getChildWithName (nodes::beats); }
juce::ValueTree ProjectStateService::getBeatTree (int slot) const { return getBeatsTree().getChildWithName (beatKey (slot)); }
int ProjectStateService::getBeatStartBar (int slot) const { return readInt (getBeatTree (slot), keys::startBeat, 0); }
int ProjectStateService::getBeatEndBar (int slot) const { return readInt (getBeatTree (slot), keys::endBeat, 0); }
int ProjectStateService::getSelectedPromptId() const { return readInt (temporaryState, keys::selectedPrompt, 0); }
int ProjectStateService::getSelectedBeatSlot() const { return readInt (temporaryState, keys::selectedPad, 0); }

const BeatSlot* ProjectStateService::getBeatSlot (int slot) const
{
    return isValidPad (slot) ? beatSlots[(size_t) slot].get() : nullptr;
}

// ---- Tree handling -------------------------------------------------------------------------

template <typename Handler>
void ProjectStateService::runOnMessageThread (Handler&& handler)
{
    // A host that restores its state from a thread of its own holds the message manager's lock
    // for the call: the change is handled right there, so the restore is complete (snapshots
    // posted, listeners told) when the host's call returns, rather than arriving later while the
    // host already plays.
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
    {
        handler (*this);
        return;
    }

    // The handling reads the tree as it is when it runs; it never runs after the service is gone.
    // That needs an owning std::shared_ptr (create()); without one the change could not be handled.
    auto weak = weak_from_this();
    jassert (! weak.expired());
    juce::MessageManager::callAsync ([weak = std::move (weak), h = std::forward<Handler> (handler)]() mutable
                                     {
                                         if (auto service = weak.lock())
                                             h (*service);
                                     });
}

void ProjectStateService::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    const auto grandparent = tree.getParent().getParent();
    runOnMessageThread ([treeType = tree.getType().toString(), name = property.toString(),
                         grandparentType = grandparent.isValid() ? grandparent.getType().toString() : juce::String()] (ProjectStateService& s)
                        { s._handlePropertyChange (treeType, name, grandparentType); });
}

void ProjectStateService::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // A redo puts back the "TrackSwings" child with its flags already set: no property change
    // announces them. (A first edit appends it empty and then sets the flags, which announce.)
    if (child.hasType (nodes::trackSwings) && child.getNumProperties() > 0)
        runOnMessageThread ([] (ProjectStateService& s) { s.notifyDidChangeSwing(); });

    runOnMessageThread ([parentType = parent.getType().toString(), childType = child.getType().toString()] (ProjectStateService& s)
                        { s._handleChildAdded (parentType, childType); });
}

void ProjectStateService::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    runOnMessageThread ([] (ProjectStateService& s) { s.endRefusal(); });
    if (child.hasType (nodes::padNames))
        runOnMessageThread ([] (ProjectStateService& s) { s.notifyDidChangePadNames(); });
    // Undoing the first per-track swing edit removes the whole "TrackSwings" child: every track
    // swings again, and the listeners must hear it.
    else if (child.hasType (nodes::trackSwings))
        runOnMessageThread ([] (ProjectStateService& s) { s.notifyDidChangeSwing(); });
}

void ProjectStateService::_handlePropertyChange (const juce::String& treeType, const juce::String& property,
                                                 const juce::String& grandparentType)
{
    // Every change of the project (an edit, an undo or redo) ends a refusal shown before it.
    endRefusal();

    if (property == keys::presetName)
        notifyDidChangePresetName();

    if (treeType == nodes::trackSwings)
        notifyDidChangeSwing();
    else if (treeType == nodes::padNames)
        notifyDidChangePadNames();

    if (treeType == nodes::fxLanes)
    {
        const int slot = numberAfterMarker (property, "FX", true);
        if (isValidPad (slot))
            notifyDidChangeFx (slot);
    }
    else if (treeType == nodes::fxRack)
    {
        notifyDidChangeFx (-1);
    }
    else if (treeType == nodes::stepLocks)
    {
        const int slot = numberAfterMarker (property, "Lock", true);
        if (isValidPad (slot))
            notifyDidChangeStepLocks (slot);
    }
    else if (treeType == nodes::lockSlots)
    {
        notifyDidChangeLockSlots();
    }
    else if (treeType == nodes::sampleRegions)
    {
        const int track = numberAfterMarker (property, "Region", false);
        if (isValidTrack (track))
            notifyDidChangeSampleRegion (track);
    }

    if (const int track = indexAfterPrefix (treeType, "Track"); isValidTrack (track))
    {
        int slot = -1;
        for (int n = 0; n < numPads && slot < 0; ++n)
            if (grandparentType == beatKey (n))
                slot = n;
        if (slot < 0)
            slot = getSelectedBeatSlot();

        if (isValidPad (slot))
        {
            if (! suppressTrackEventsReread)
                _readTrackEventsFromState (slot, track);
            notifyDidChangeTrackEvents (slot, track);
        }
    }

    // A pad note changed in the tree by undo or redo: the audio side and the listeners must
    // follow, or MIDI input and the saved project disagree about the pad's note.
    if (property == keys::beatPitch && ! padNoteWriteInProgress)
    {
        if (const int pad = indexAfterPrefix (treeType, "Beat"); isValidPad (pad) && treeType == beatKey (pad))
        {
            const int note = getPadNote (pad);
            if (engineUpdater != nullptr)
                engineUpdater->setPadNote (pad, note);
            notifyDidChangePadNote (pad, note);
        }
    }

    if (indexAfterPrefix (treeType, "Prompt") == 0)
        notifyDidChangePrompt (0);
}

void ProjectStateService::_handleChildAdded (const juce::String& parentType, const juce::String& childType)
{
    endRefusal();

    if (childType == nodes::padNames)
        notifyDidChangePadNames();

    if (parentType == nodes::beats)
    {
        if (const int pad = indexAfterPrefix (childType, "Beat"); isValidPad (pad) && childType == beatKey (pad))
        {
            _readBeatFromState (pad);
            notifyDidChangeBeat (pad);
        }
    }

    if (parentType == nodes::state)
    {
        // A new project was appended (host state or preset): rebuild every cache from it.
        _ensureTrackMidiRoutings();
        _ensureBeatTrees();
        if (routingsWereMissing && legacyMidiPlaybackRequested)
            setAllTrackMidiRoutings (true);
        legacyMidiPlaybackRequested = false;

        const auto routings = getTrackMidiRoutingsTree();
        const auto pitches = getProjectStateTree().getChildWithName (nodes::trackPitches);
        for (int t = 0; t < numTracks; ++t)
        {
            trackMidiChannelCache[t] = readInt (routings, trackMidiChannelKey (t), defaults::trackMidiChannel);
            // The note cache must follow the loaded project too, or a later change of a track
            // note back to the old project's value would be taken for no change and lost.
            trackPitchCache[t] = readInt (pitches, trackPitchKey (t), defaults::trackPitches[(size_t) t]);
        }

        setMidiPlaybackEnabled (isAnyTrackMidiRouted());
        _readAllBeatsFromState();

        notifyDidRestoreProjectState();
        notifyDidChangeTrackStates();
    }
}

void ProjectStateService::_ensureTrackMidiRoutings()
{
    auto project = getProjectStateTree();
    routingsWereMissing = ! project.getChildWithName (nodes::trackMidiRoutings).isValid();
    if (routingsWereMissing && project.isValid())
        project.appendChild (makeDefaultTrackMidiRoutings(), nullptr);
}

void ProjectStateService::_ensureBeatTrees()
{
    // Edits of a pad go into its in-memory notes and its beat tree together; a project that lacks
    // a pad's tree (or a track's) would take the edits into memory only, and the next save would
    // lose them. Every pad gets its tree, empty, as a missing one reads.
    auto project = getProjectStateTree();
    if (! project.isValid())
        return;
    auto beats = project.getOrCreateChildWithName (nodes::beats, nullptr);
    for (int pad = 0; pad < numPads; ++pad)
    {
        auto beat = beats.getChildWithName (beatKey (pad));
        if (! beat.isValid())
        {
            beats.appendChild (makeDefaultBeat (pad), nullptr);
            continue;
        }
        auto tracks = beat.getOrCreateChildWithName (nodes::tracks, nullptr);
        for (int t = 0; t < numTracks; ++t)
            tracks.getOrCreateChildWithName (trackKey (t), nullptr);
    }
}

// ---- Reading the beats back ----------------------------------------------------------------

void ProjectStateService::_readTrackEventsFromState (int slot, int track)
{
    if (! isValidPad (slot) || ! isValidTrack (track))
        return;
    const auto trackTree = getBeatTree (slot).getChildWithName (nodes::tracks).getChildWithName (trackKey (track));
    if (! trackTree.isValid())
        return;

    auto notes = decodeTrackEventsV3 (trackTree[keys::trackEventsV3]);
    // Notes come from files: a step outside the beat never reaches the step-indexed tables.
    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const BeatEventV3& e) { return ! isValidStep (e.step); }),
                 notes.end());
    std::stable_sort (notes.begin(), notes.end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });
    beatSlots[(size_t) slot]->events[(size_t) track] = std::move (notes);
}

void ProjectStateService::_readBeatFromState (int slot)
{
    if (! isValidPad (slot))
        return;
    for (int t = 0; t < numTracks; ++t)
    {
        beatSlots[(size_t) slot]->events[(size_t) t].clear();
        _readTrackEventsFromState (slot, t);
    }
}

void ProjectStateService::_readAllBeatsFromState()
{
    for (int pad = 0; pad < numPads; ++pad)
        _readBeatFromState (pad);
}

// ---- Preset service listener ---------------------------------------------------------------

void ProjectStateService::onDidLoadPreset (juce::String, bool)
{
    // The loaded project reaches the listeners through the tree (a new "ProjectState").
}

void ProjectStateService::onWillSavePreset (const juce::String&, juce::ValueTree& projectToSave)
{
    writeBeatsToState (projectToSave);
    writePadMappingsToState (projectToSave);
}

// ---- Undo ----------------------------------------------------------------------------------

void ProjectStateService::beginTransaction (const juce::String& name)
{
    undoManager->beginNewTransaction (name);
}

void ProjectStateService::undo()
{
    undoManager->undo();
}

void ProjectStateService::redo()
{
    undoManager->redo();
}

bool ProjectStateService::canUndo() const
{
    return undoManager->canUndo();
}

bool ProjectStateService::canRedo() const
{
    return undoManager->canRedo();
}

void ProjectStateService::addUndoHistoryListener (juce::ChangeListener* listener)
{
    undoManager->addChangeListener (listener);
}

void ProjectStateService::removeUndoHistoryListener (juce::ChangeListener* listener)
{
    undoManager->removeChangeListener (listener);
}

// ---- Tree listeners --------------------------------------------------------------------------

void ProjectStateService::addTemporaryStateListener (juce::ValueTree::Listener* listener)
{
    temporaryState.addListener (listener);
}

void ProjectStateService::removeTemporaryStateListener (juce::ValueTree::Listener* listener)
{
    temporaryState.removeListener (listener);
}

void ProjectStateService::addSuperTemporaryStateListener (juce::ValueTree::Listener* listener)
{
    superTemporaryState.addListener (listener);
}

void ProjectStateService::removeSuperTemporaryStateListener (juce::ValueTree::Listener* listener)
{
    superTemporaryState.removeListener (listener);
}
} // namespace grovik
