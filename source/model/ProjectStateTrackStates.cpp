// Track states, held items, swing flags, pad names, prompt and mutation settings of the project
// service.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
// The note-mutation amounts of levels 0..3, kept in single precision as the view stores them.
constexpr float noteMutationAmounts[] = { 0.02f, 0.05f, 0.1f, 0.2f };
} // namespace

// ---- Selection -----------------------------------------------------------------------------

juce::ValueTree ProjectStateService::getTrackStateTree (int track) const
{
    // Each lookup on a missing node gives an invalid tree, so a chain with a gap ends in an
    // invalid tree. A ValueTree is a shared handle: setting a property on the returned tree
    // changes temporaryState itself, even though this method is const.
    return temporaryState.getChildWithName (nodes::tracks).getChildWithName (trackKey (track));
}

bool ProjectStateService::isTrackSelected (int track) const { return readBool (getTrackStateTree (track), keys::isTrackSelected, false); }

int ProjectStateService::countSelectedTracks() const
{
    int count = 0;
    for (int t : allTracks)
        count += isTrackSelected (t) ? 1 : 0;
    return count;
}

// An empty selection counts as all tracks here, while countSelectedTracks() still returns 0 for
// it. Callers that must tell "none" from "all" need the count.
std::vector<int> ProjectStateService::getSelectedTracks() const
{
    std::vector<int> selected;
    for (int t : allTracks)
        if (isTrackSelected (t))
            selected.push_back (t);
    return selected.empty() ? allTracks : selected;
}

// Raw write without the last-track rule of setTrackSelected(), so it can empty the selection. It
// notifies on each call, so a loop over the tracks sends one notification per track written.
void ProjectStateService::setTrackSelectedFlag (int track, bool selected)
{
    getTrackStateTree (track).setProperty (keys::isTrackSelected, selected, nullptr);
    notifyDidChangeTrackStates();
}

void ProjectStateService::setTrackSelected (int track, bool selected)
{
    // While the selection mode is on, the last selected track stays selected; its views are
    // told to redraw it as it is.
    if (! selected && trackSelectionMode && countSelectedTracks() == 1 && isTrackSelected (track))
    {
        // The stored value does not change, and setting an equal value sends nothing to the tree's
        // listeners, so the message is sent by hand.
        getTrackStateTree (track).sendPropertyChangeMessage (keys::isTrackSelected);
        return;
    }
    setTrackSelectedFlag (track, selected);
}

void ProjectStateService::selectOnlyTrack (int track)
{
    // The wanted track is selected before the others are cleared, so the selection is never empty
    // in between, not even for listeners that react to the single writes.
    setTrackSelected (track, true);
    for (int t : allTracks)
        if (t != track)
            setTrackSelectedFlag (t, false);
}

void ProjectStateService::setTrackSelectionMode (bool on)
{
    trackSelectionMode = on;
    // The rule that one track stays selected needs a selection to start from, so an empty one is
    // filled with all tracks. Switching the mode off here leaves the flags alone;
    // exitTrackSelectionMode() also clears them.
    if (on && countSelectedTracks() == 0)
        for (int t : allTracks)
            setTrackSelectedFlag (t, true);
}

void ProjectStateService::exitTrackSelectionMode()
{
    trackSelectionMode = false;
    for (int t : allTracks)
        setTrackSelectedFlag (t, false);
}

// ---- Mute and solo -------------------------------------------------------------------------

bool ProjectStateService::isTrackMuted (int track) const { return readBool (getTrackStateTree (track), keys::isTrackMute, false); }
bool ProjectStateService::isTrackSoloed (int track) const { return readBool (getTrackStateTree (track), keys::isTrackSolo, false); }
bool ProjectStateService::isInSoloMode() const { return readBool (temporaryState, keys::isInSoloMode, false); }

std::vector<int> ProjectStateService::getMutedTracks() const
{
    std::vector<int> muted;
    for (int t : allTracks)
        if (isTrackMuted (t))
            muted.push_back (t);
    return muted;
}

// Keeps the stored flag and the engine in step; without an engine updater only the state is
// written. It does not notify, so callers can change many tracks and send one notification at the
// end.
void ProjectStateService::writeTrackMute (int track, bool muted)
{
    getTrackStateTree (track).setProperty (keys::isTrackMute, muted, nullptr);
    if (engineUpdater != nullptr)
        engineUpdater->setTrackMuted (track, muted);
}

void ProjectStateService::setTrackMuted (int track, bool muted)
{
    // A soloed track ignores mute requests, since its mute state is governed by the solo. The
    // notification below goes out either way, so views that already show the click can return to
    // the stored state.
    if (! isTrackSoloed (track))
    {
        getTrackStateTree (track).setProperty (keys::isTrackSolo, false, nullptr);
        writeTrackMute (track, muted);
    }
    notifyDidChangeTrackStates();
}

// Without additive, or when solo mode is off, soloing a track makes it the only soloed one. With
// additive in solo mode just this track changes: if 1 and 2 are soloed, removing 2 mutes it and 1
// plays on. Removing 1 as well leaves no other solo, so the code falls through to the branch that
// ends solo mode.
void ProjectStateService::setTrackSoloed (int track, bool soloed, bool additive)
{
    if (additive && isInSoloMode())
    {
        int othersSoloed = 0;
        for (int t : allTracks)
            othersSoloed += (t != track && isTrackSoloed (t)) ? 1 : 0;

        if (soloed || othersSoloed > 0)
        {
            getTrackStateTree (track).setProperty (keys::isTrackSolo, soloed, nullptr);
            // In solo mode mute is the inverse of solo, so a track that joins is unmuted and one
            // that leaves is muted.
            writeTrackMute (track, ! soloed);
            notifyDidChangeTrackStates();
            return;
        }
        // The last soloed track is taken out: solo mode ends below.
    }

    getTrackStateTree (track).setProperty (keys::isTrackSolo, soloed, nullptr);

    if (soloed)
    {
        writeTrackMute (track, false);
        // Must be read before the mode flag is set below, because it decides whether the collected
        // mutes are kept.
        const bool wasInSoloMode = isInSoloMode();
        std::set<int> mutedBefore;
        for (int t : allTracks)
        {
            if (t == track)
                continue;
            // The mute has to be read before writeTrackMute() overwrites it a few lines down.
            if (isTrackMuted (t))
                mutedBefore.insert (t);
            getTrackStateTree (t).setProperty (keys::isTrackSolo, false, nullptr);
            writeTrackMute (t, true);
        }
        // Mutes are remembered only on entering solo mode, since later ones are made by the solo
        // itself. With track 3 muted, soloing 1 remembers {3}; moving the solo to 2 finds nearly
        // all tracks muted but leaves {3} in place.
        if (! wasInSoloMode)
        {
            temporaryState.setProperty (keys::isInSoloMode, true, nullptr);
            soloRememberedMutes = mutedBefore;
        }
    }
    else
    {
        temporaryState.setProperty (keys::isInSoloMode, false, nullptr);
        for (int t : allTracks)
        {
            getTrackStateTree (t).setProperty (keys::isTrackSolo, false, nullptr);
            // Each track's mute is rebuilt from the remembered set, which replaces the mutes that
            // the solo put on the other tracks. In the {3} example only track 3 ends up muted.
            writeTrackMute (t, soloRememberedMutes.count (t) > 0);
        }
    }

    notifyDidChangeTrackStates();
}

// ---- Held items ----------------------------------------------------------------------------

std::array<bool, 12> ProjectStateService::getHeldTracks() const
{
    // Bit i of the mask stands for track i, so a mask of 5 (binary 101) holds tracks 0 and 2. The
    // FX rows and lock parameters below are stored the same way.
    const int mask = readHeldMask (getProjectStateTree(), keys::heldTracks);
    std::array<bool, 12> held {};
    for (int i = 0; i < 12; ++i)
        held[(size_t) i] = (mask >> i) & 1;
    return held;
}

bool ProjectStateService::isTrackHeld (int track) const
{
    // The range check comes first and short-circuits, so an invalid track never indexes the array.
    return isValidTrack (track) && getHeldTracks()[(size_t) track];
}

std::vector<int> ProjectStateService::getUnheldTracks() const
{
    std::vector<int> unheld;
    const auto held = getHeldTracks();
    for (int t : allTracks)
        if (! held[(size_t) t])
            unheld.push_back (t);
    return unheld;
}

// Holding wins over selection, and with no selection all unheld tracks are targets. With track 0
// held and 0 and 3 selected the result is {3}; with only 0 selected it is empty, so callers must
// cope with having no target.
std::vector<int> ProjectStateService::getGenerationTargetTracks() const
{
    auto targets = getUnheldTracks();
    if (countSelectedTracks() > 0)
        targets.erase (std::remove_if (targets.begin(), targets.end(), [this] (int t) { return ! isTrackSelected (t); }),
                       targets.end());
    return targets;
}

std::array<bool, 4> ProjectStateService::getHeldFxRows() const
{
    const int mask = readHeldMask (getProjectStateTree(), keys::heldFxRows);
    std::array<bool, 4> held {};
    for (int i = 0; i < 4; ++i)
        held[(size_t) i] = (mask >> i) & 1;
    return held;
}

std::array<bool, 15> ProjectStateService::getHeldLockParams() const
{
    const int mask = readHeldMask (getProjectStateTree(), keys::heldLockParams);
    std::array<bool, 15> held {};
    for (int i = 0; i < 15; ++i)
        held[(size_t) i] = (mask >> i) & 1;
    return held;
}

void ProjectStateService::setHeld (const juce::Identifier& maskKey, int index, int count, bool held)
{
    // Besides the caller's own count, the index is capped at 30 so that the shift stays clear of
    // the sign bit of a 32-bit int.
    if (index < 0 || index >= count || index >= 31)
        return;

    auto project = getProjectStateTree();
    int mask = readHeldMask (project, maskKey);
    // Only the one bit changes: releasing index 2 in mask 5 gives 5 & ~4 = 1, so index 0 stays
    // held.
    mask = held ? (mask | (1 << index)) : (mask & ~(1 << index));

    // A mask of 0 is stored by removing the property, so a project with nothing held carries no
    // entry for it. Neither path uses the undo manager, so holds are not undoable.
    if (mask != 0)
        project.setProperty (maskKey, mask, nullptr);
    else
        project.removeProperty (maskKey, nullptr);

    notifyDidChangeHeldLanes();
}

// Puts the current bytes back over the generated ones wherever the track or the parameter is held;
// one of the two is enough. The generated lane is taken by value, so the caller's copy is
// untouched.
locks::Lane ProjectStateService::_keepHeldLocks (const locks::Lane& current, locks::Lane generated) const
{
    const auto heldTracks = getHeldTracks();
    const auto heldParams = getHeldLockParams();
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            if (heldTracks[(size_t) t] || heldParams[(size_t) p])
            {
                // One copy covers a whole track and parameter pair, which relies on its numSteps
                // bytes lying next to each other from step 0 on.
                const auto first = locks::byteIndex (t, p, 0);
                std::copy (current.begin() + (std::ptrdiff_t) first, current.begin() + (std::ptrdiff_t) (first + numSteps),
                           generated.begin() + (std::ptrdiff_t) first);
            }
    return generated;
}

int ProjectStateService::getGenerationLayers() const { return readPadLayers (getProjectStateTree()); }

void ProjectStateService::setGenerationLayers (int mask)
{
    // Values outside 0..layerAll are clamped to the nearer end, not masked bit by bit.
    getProjectStateTree().setProperty (keys::padLayers, juce::jlimit (0, (int) layerAll, mask), nullptr);
}

// ---- Swing and pad names -------------------------------------------------------------------

bool ProjectStateService::isTrackSwingOn (int track) const { return readTrackSwing (getProjectStateTree(), track); }

void ProjectStateService::setTrackSwing (const std::vector<int>& tracks, bool on)
{
    beginTransaction (on ? "Swing on" : "Swing off");

    auto project = getProjectStateTree();
    auto swings = project.getChildWithName (nodes::trackSwings);
    // The first swing edit creates the node and sets all tracks to on, so tracks not named in the
    // call get an explicit value. Switching only track 2 off in a fresh project thus stores off
    // for 2 and on for the rest. Creation and edits share one transaction, so a single undo takes
    // back both.
    if (! swings.isValid())
    {
        swings = juce::ValueTree (nodes::trackSwings);
        project.appendChild (swings, undoManager.get());
        for (int t : allTracks)
            swings.setProperty (trackSwingKey (t), true, undoManager.get());
    }

    for (int t : tracks)
        if (isValidTrack (t))
            swings.setProperty (trackSwingKey (t), on, undoManager.get());
}

SwingSettings ProjectStateService::getSwingSettings() const
{
    SwingSettings settings;
    settings.amount = swingAmount;
    for (int t : allTracks)
        settings.trackSwingOn[t] = isTrackSwingOn (t);
    return settings;
}

juce::String ProjectStateService::getPadName (int pad) const
{
    return readString (getProjectStateTree().getChildWithName (nodes::padNames), padNameKey (pad));
}

void ProjectStateService::setPadName (int pad, const juce::String& name)
{
    // The second trim is needed because cutting at 24 characters can leave a space at the end.
    const auto cleaned = name.trim().substring (0, 24).trim();
    // Returning before beginTransaction() keeps an unchanged name from opening an undo step. The
    // comparison uses the cleaned text, so added outer spaces alone count as no change.
    if (! isValidPad (pad) || cleaned == getPadName (pad))
        return;

    beginTransaction (cleaned.isEmpty() ? "Remove pad name" : "Rename pad");
    auto names = getProjectStateTree().getOrCreateChildWithName (nodes::padNames, undoManager.get());
    if (cleaned.isNotEmpty())
        names.setProperty (padNameKey (pad), cleaned, undoManager.get());
    else
        names.removeProperty (padNameKey (pad), undoManager.get());
}

std::array<int, 16> ProjectStateService::getPadNotes() const
{
    // The array is fixed at 16 entries, so numPads must not exceed that.
    std::array<int, 16> notes {};
    for (int pad = 0; pad < numPads; ++pad)
        notes[(size_t) pad] = getPadNote (pad);
    return notes;
}

// ---- Flags and texts -----------------------------------------------------------------------

bool ProjectStateService::isSyncEnabled() const { return readBool (getProjectStateTree(), keys::isSyncEnabled, defaults::isSyncEnabled); }

void ProjectStateService::setSyncEnabled (bool on)
{
    getProjectStateTree().setProperty (keys::isSyncEnabled, on, nullptr);
    if (engineUpdater != nullptr)
        engineUpdater->setSyncEnabled (on);
}

bool ProjectStateService::isMidiModeEnabled() const { return readBool (getProjectStateTree(), keys::midiMode, defaults::midiMode); }

void ProjectStateService::setMidiModeEnabled (bool on)
{
    // The mode is written to both trees, but isMidiModeEnabled() reads only the project's copy.
    // The notification follows both writes, so receivers find them equal.
    temporaryState.setProperty (keys::midiMode, on, nullptr);
    getProjectStateTree().setProperty (keys::midiMode, on, nullptr);
    notifyDidChangeMidiMode();
}

void ProjectStateService::setMidiPlaybackEnabled (bool on) { temporaryState.setProperty (keys::isMidiPlaybackEnabled, on, nullptr); }
bool ProjectStateService::isTooltipEnabled() const { return readBool (temporaryState, keys::isTooltipEnabled, false); }
void ProjectStateService::setTooltipEnabled (bool on)
{
    temporaryState.setProperty (keys::isTooltipEnabled, on, nullptr);
}
juce::String ProjectStateService::getMessageLabel() const { return readString (superTemporaryState, keys::messageLabel); }
void ProjectStateService::setMessageLabel (const juce::String& text) { superTemporaryState.setProperty (keys::messageLabel, text, nullptr); }
bool ProjectStateService::isEventGenerationRunning() const { return readBool (superTemporaryState, keys::isEventGenerationRunning, false); }

void ProjectStateService::setEventGenerationRunning (bool running, bool finishedGeneration)
{
    superTemporaryState.setProperty (keys::isEventGenerationRunning, running, nullptr);
    // isBeatGenerated is a counter despite its name. Raising it by one gives a new value after
    // every finished generation, so tree listeners fire each time; storing true twice would be
    // silent the second time.
    if (finishedGeneration)
        superTemporaryState.setProperty (keys::isBeatGenerated,
                                         readInt (superTemporaryState, keys::isBeatGenerated, 0) + 1, nullptr);
}

void ProjectStateService::setSwingAmount (double amount)
{
    // The amount lives in a member, not in a tree, so no listener or undo step follows from it.
    // This exact comparison is what stops repeated notifications for the same value.
    if (amount == swingAmount)
        return;
    swingAmount = amount;
    notifyDidChangeSwing();
}

// ---- Prompt and generation levels ----------------------------------------------------------

juce::ValueTree ProjectStateService::getPromptTree (int prompt) const
{
    return getProjectStateTree().getChildWithName (nodes::prompts).getChildWithName (promptKey (prompt));
}

juce::String ProjectStateService::getPromptGenre (int prompt) const { return readPromptGenre (getPromptTree (prompt)); }

void ProjectStateService::setPromptGenre (int prompt, const juce::String& genre)
{
    beginTransaction ("Set prompt genre");
    getPromptTree (prompt).setProperty (keys::promptGenre, genre, undoManager.get());
}

int ProjectStateService::getPromptDensityLevel (int prompt) const { return readInt (getPromptTree (prompt), keys::promptDensityLevel, 0); }

void ProjectStateService::setPromptDensityLevel (int prompt, int level)
{
    beginTransaction ("Set prompt density");
    getPromptTree (prompt).setProperty (keys::promptDensityLevel, level, undoManager.get());
}

int ProjectStateService::getPromptIntensityLevel (int prompt) const { return readInt (getPromptTree (prompt), keys::promptIntensityLevel, 0); }

void ProjectStateService::setPromptIntensityLevel (int prompt, int level)
{
    beginTransaction ("Set prompt intensity");
    getPromptTree (prompt).setProperty (keys::promptIntensityLevel, level, undoManager.get());
}

int ProjectStateService::getSelectedGenreIndex() const
{
    // A negative index from genreIndexOf() becomes 0, so a genre it cannot place shows as the
    // first entry.
    return juce::jmax (0, genreIndexOf (getPromptGenre (getSelectedPromptId())));
}

namespace
{
// Layer 1 maps to the locks keys and any other layer to the FX keys. Layer 0 must therefore be
// handled before calling, as both callers do, since its levels have their own accessors.
const char* generationLevelKey (int layer, bool tension)
{
    if (layer == 1)
        return tension ? keys::locksTensionLevel : keys::locksDensityLevel;
    return tension ? keys::fxTensionLevel : keys::fxDensityLevel;
}
} // namespace

int ProjectStateService::getGenerationLevel (int layer, bool tension) const
{
    const int prompt = getSelectedPromptId();
    // For layer 0 tension is stored as the prompt's intensity level; the other layers keep their
    // own tension key in the same prompt tree.
    if (layer == 0)
        return tension ? getPromptIntensityLevel (prompt) : getPromptDensityLevel (prompt);
    return readInt (getPromptTree (prompt), generationLevelKey (layer, tension), 0);
}

void ProjectStateService::setGenerationLevel (int layer, bool tension, int level)
{
    const int prompt = getSelectedPromptId();
    if (layer == 0)
    {
        if (tension)
            setPromptIntensityLevel (prompt, level);
        else
            setPromptDensityLevel (prompt, level);
        return;
    }

    const juce::Identifier key (generationLevelKey (layer, tension));
    auto promptTree = getPromptTree (prompt);
    // An unset level reads as 0, so setting 0 on a fresh prompt writes nothing and opens no undo
    // step.
    if (readInt (promptTree, key, 0) == level)
        return;
    beginTransaction (tension ? "Set tension" : "Set density");
    promptTree.setProperty (key, level, undoManager.get());
}

// ---- Randomiser and mutation ---------------------------------------------------------------

int ProjectStateService::getRandomiserCycle() const { return readInt (temporaryState, keys::randomiserCycle, 0); }

// The cycle runs from 0 to 8 and jumps to the opposite end when a step would leave that range; the
// excess is not carried over. From 7 a delta of 3 gives 0, not 1, and from 1 a delta of -2 gives
// 8. A delta of 0 keeps the current value.
void ProjectStateService::stepRandomiserCycle (int delta)
{
    const int current = getRandomiserCycle();
    int next;
    if (delta >= 1)
        next = current + delta <= 8 ? current + delta : 0;
    else
        next = current + delta >= 0 ? current + delta : 8;

    temporaryState.setProperty (keys::randomiserCycle, next, nullptr);
    if (engineUpdater != nullptr)
        engineUpdater->setRandomiserCycle (next);
}

// Returns -1 for off and 0..3 for a level. Notes have a separate off flag and a free amount, while
// locks and FX store one integer.
int ProjectStateService::getMutateLevel (int layer) const
{
    if (layer == 0)
    {
        if (readBool (temporaryState, keys::mutateNotesOff, false))
            return -1;
        // The amount need not match a table entry, so the nearest one wins: 0.07 is 0.02 away from
        // 0.05 and 0.03 away from 0.1, which gives level 1. Narrowing to float makes an amount
        // written by setMutateLevel() match its entry exactly.
        const auto amount = (float) readDouble (temporaryState, keys::randomiserAmount, defaults::randomiserAmount);
        int best = 0;
        for (int level = 1; level < 4; ++level)
            if (std::abs (amount - noteMutationAmounts[level]) < std::abs (amount - noteMutationAmounts[best]))
                best = level;
        return best;
    }

    // Stored values are shifted by one so that 0, also the value when unset, means off; 1..4 stand
    // for levels 0..3. Larger values count as level 3.
    const int stored = readInt (temporaryState, layer == 1 ? keys::mutateLocksLevel : keys::mutateFxLevel, 0);
    if (stored <= 0)
        return -1;
    return stored > 4 ? 3 : stored - 1;
}

void ProjectStateService::setMutateLevel (int layer, int level)
{
    level = juce::jlimit (-1, 3, level);
    if (layer == 0)
    {
        // Switching notes off sets only the flag and leaves the amount as it was, so the amount is
        // still there for other readers. Any level from 0 up clears the flag again.
        temporaryState.setProperty (keys::mutateNotesOff, level < 0, nullptr);
        if (level >= 0)
            temporaryState.setProperty (keys::randomiserAmount, (double) noteMutationAmounts[level], nullptr);
        return;
    }
    // The clamp above keeps level in -1..3, so what is stored lies in 0..4, the range
    // getMutateLevel() undoes by subtracting one.
    temporaryState.setProperty (layer == 1 ? keys::mutateLocksLevel : keys::mutateFxLevel, level + 1, nullptr);
}
} // namespace grovik
