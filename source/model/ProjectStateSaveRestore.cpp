// Saving the project into host states and presets, and restoring it from a host state.

#include "model/ProjectStateService.h"

#include "model/NumberText.h"
#include "model/ProjectStateReader.h"
#include "model/ProjectTree.h"

namespace grovik
{
namespace
{
juce::String padTrimKey (int pad) { return juce::String (keys::padTrimPrefix) + juce::String (pad); }
} // namespace

// ---- Saving --------------------------------------------------------------------------------

void ProjectStateService::writeBeatsToState (juce::ValueTree& projectToSave) const
{
    auto beats = projectToSave.getChildWithName (nodes::beats);
    for (int pad = 0; pad < numPads; ++pad)
    {
        auto beat = beats.getChildWithName (beatKey (pad));
        if (! beat.isValid())
            continue;
        const auto& slot = *beatSlots[(size_t) pad];
        beat.setProperty (keys::beatCount, slot.beatCount, nullptr);
        auto tracks = beat.getOrCreateChildWithName (nodes::tracks, nullptr);
        for (int t = 0; t < numTracks; ++t)
        {
            auto track = tracks.getOrCreateChildWithName (trackKey (t), nullptr);
            track.removeAllProperties (nullptr);
            track.setProperty (keys::trackEvents, juce::String (encodeLegacyTrackEvents (slot.legacyEvents[(size_t) t])), nullptr);
            track.setProperty (keys::trackEventsV3, encodeTrackEventsV3 (slot.events[(size_t) t]), nullptr);
        }
    }
}

void ProjectStateService::writePadMappingsToState (juce::ValueTree& projectToSave) const
{
    if (engineUpdater == nullptr)
        return;

    const auto notes = engineUpdater->getPadNotes();
    const auto locked = engineUpdater->getPadLocks();
    juce::ValueTree mappings (nodes::beatMappings);
    for (int i = 0; i < numPads; ++i)
    {
        juce::ValueTree mapping (nodes::beatMapping);
        mapping.setProperty (keys::mappingIndex, i, nullptr);
        mapping.setProperty (keys::mappingMidiPitch, notes[(size_t) i], nullptr);
        mapping.setProperty (keys::mappingIsLocked, locked[(size_t) i], nullptr);
        mappings.appendChild (mapping, nullptr);
    }

    projectToSave.removeChild (projectToSave.getChildWithName (nodes::beatMappings), nullptr);
    projectToSave.appendChild (mappings, nullptr);
    // A copy: the live temporary settings never become part of the live project. Its attributes
    // go out in one fixed order, so saving what was just loaded gives the same text again.
    projectToSave.removeChild (projectToSave.getChildWithName (nodes::temporaryProjectState), nullptr);
    projectToSave.appendChild (copyInReferenceOrder (temporaryState, makeDefaultTemporaryProjectState()), nullptr);
}

juce::ValueTree ProjectStateService::createProjectStateToSave() const
{
    // Host calls made on another thread hold the message manager's lock for the call: the notes and
    // the temporary settings are only ever read where they are written.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    auto project = getProjectStateTree().createCopy();
    if (project.isValid())
    {
        writeBeatsToState (project);
        writePadMappingsToState (project);
        writeDoublesAsText (project);
    }
    return project;
}

// ---- Restoring -----------------------------------------------------------------------------

juce::String ProjectStateService::findProjectStateProblem (const juce::ValueTree& projectState)
{
    return findProjectContentProblem (projectState);
}

bool ProjectStateService::isAnyTrackSoloed() const
{
    for (int t : allTracks)
        if (isTrackSoloed (t))
            return true;
    return false;
}

void ProjectStateService::_applySavedTemporaryState (juce::ValueTree saved)
{
    // What was selected and the solo mode belong to the session that saved; the solo flags stay.
    saved.setProperty (keys::isInSoloMode, false, nullptr);
    auto savedTracks = saved.getChildWithName (nodes::tracks);
    for (int i = 0; i < savedTracks.getNumChildren(); ++i)
        savedTracks.getChild (i).removeProperty (keys::isTrackSelected, nullptr);

    temporaryState.copyPropertiesAndChildrenFrom (saved, nullptr);

    // Selection, mute and solo need a state tree per track: an older or damaged project that lacks
    // some gets the defaults for those tracks.
    const auto defaultsTree = makeDefaultTemporaryProjectState();
    auto tracks = temporaryState.getChildWithName (nodes::tracks);
    if (! tracks.isValid())
    {
        tracks = juce::ValueTree (nodes::tracks);
        temporaryState.appendChild (tracks, nullptr);
    }
    for (int t = 0; t < numTracks; ++t)
        if (! tracks.getChildWithName (trackKey (t)).isValid())
            tracks.appendChild (defaultsTree.getChildWithName (nodes::tracks).getChildWithName (trackKey (t)).createCopy(), nullptr);
}

bool ProjectStateService::loadProjectState (const juce::ValueTree& projectState)
{
    // The tree handling runs synchronously only on the message thread or while the caller holds
    // its lock; a restore made anywhere else would let views and the audio side see a half-loaded
    // project.
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

    if (const auto problem = findProjectStateProblem (projectState); problem.isNotEmpty())
    {
        juce::Logger::writeToLog ("Project state was refused: " + problem);
        return false;
    }

    undoManager->clearUndoHistory();

    // The tree joins "State" itself, so a caller's tree that already has a parent is copied.
    const auto project = projectState.getParent().isValid() ? projectState.createCopy() : projectState;
    rootTree.removeAllChildren (nullptr);
    rootTree.appendChild (project, nullptr);

    const auto pitches = project.getChildWithName (nodes::trackPitches);
    for (int t = 0; t < numTracks; ++t)
        trackPitchCache[t] = readInt (pitches, trackPitchKey (t), defaults::trackPitches[(size_t) t]);

    soloRememberedMutes.clear();

    const auto mappings = project.getChildWithName (nodes::beatMappings);
    if (const auto saved = project.getChildWithName (nodes::temporaryProjectState); saved.isValid())
        _applySavedTemporaryState (saved);

    trackSelectionMode = false;
    setMidiPlaybackEnabled (isAnyTrackMidiRouted());

    if (engineUpdater != nullptr)
    {
        if (mappings.isValid())
        {
            // The position counts, not the stored "index".
            for (int i = 0; i < juce::jmin (numPads, mappings.getNumChildren()); ++i)
            {
                const auto mapping = mappings.getChild (i);
                engineUpdater->setPadNote (i, readInt (mapping, keys::mappingMidiPitch, 0));
                engineUpdater->setPadLocked (i, readBool (mapping, keys::mappingIsLocked, false));
            }
        }

        const bool soloed = isAnyTrackSoloed();
        for (int t : allTracks)
            engineUpdater->setTrackMuted (t, soloed ? ! isTrackSoloed (t) : isTrackMuted (t));
    }

    _readAllBeatsFromState();

    superTemporaryState.setProperty (keys::isBeatGenerated, readInt (superTemporaryState, keys::isBeatGenerated, 0) + 1, nullptr);
    temporaryState.setProperty (keys::midiMode, readBool (project, keys::midiMode, defaults::midiMode), nullptr);

    if (engineUpdater != nullptr)
        engineUpdater->playSelectedBeatSlot();

    setSelectedBar (0);

    auto live = getProjectStateTree();
    if (! live.hasProperty (keys::projectUUID))
        live.setProperty (keys::projectUUID, makeProjectUuid(), nullptr);

    for (auto& path : renderedBeatFiles)
        path.clear();
    live.removeChild (live.getChildWithName (nodes::renderedBeats), nullptr);

    // Older projects kept per-pad gain trims in dB; the processor applies them right after a load.
    std::fill (std::begin (padTrims), std::end (padTrims), 0.0f);
    if (const auto trims = live.getChildWithName (nodes::padTrims); trims.isValid())
        for (int pad = 0; pad < numPads; ++pad)
            padTrims[pad] = (float) readDouble (trims, juce::Identifier (padTrimKey (pad)), 0.0);

    notifyDidRestoreProjectState();
    notifyDidChangeTrackStates();
    return true;
}
} // namespace grovik
