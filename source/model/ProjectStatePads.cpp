// The selected pad and bar, and the pad and step clipboards of the project service.

#include "model/ProjectStateService.h"

#include "model/ProjectTree.h"

#include <algorithm>

namespace grovik
{
namespace
{
// Passed to storeBeatEvents wherever whole tracks are written, with no step selected on any track.
const TrackStepSelection noMasks {};
} // namespace

// ---- Selected pad and bar ------------------------------------------------------------------

void ProjectStateService::setSelectedBeatSlot (int slot)
{
    // Another pad shown: a refusal about the pad that was shown no longer answers anything.
    if (slot != getSelectedBeatSlot() && slot != refusedPad)
        endRefusal();
    // Written after the check above, which has to compare the new slot with the one selected until
    // now.
    temporaryState.setProperty (keys::selectedPad, slot, nullptr);
}

int ProjectStateService::getSelectedBar() const { return readInt (superTemporaryState, keys::selectedBeatEditorBar, 0); }
void ProjectStateService::setSelectedBar (int bar) { superTemporaryState.setProperty (keys::selectedBeatEditorBar, bar, nullptr); }

// ---- Step clipboard: track pairs -----------------------------------------------------------

std::vector<std::pair<int, int>> ProjectStateService::mapClipboardTracks (std::vector<int> targetTracks) const
{
    std::vector<std::pair<int, int>> pairs;
    if (stepClipboard == nullptr || stepClipboard->tracks.empty())
        return pairs;

    // Sorting the targets pairs them in ascending order with the sources, which copySteps has
    // already sorted.
    std::sort (targetTracks.begin(), targetTracks.end());
    const auto& sources = stepClipboard->tracks;

    if (sources.size() == 1)
    {
        // One copied track is repeated on every target: source 2 onto targets 4 and 6 gives (2, 4)
        // and (2, 6).
        for (int target : targetTracks)
            pairs.emplace_back (sources[0], target);
    }
    else if (targetTracks.size() == 1)
    {
        // Several copied tracks onto one: the first lands on it, each further one a track lower.
        const int target = targetTracks[0];
        // Stops at track 0: sources 2, 5, 7 onto target 1 give (2, 1) and (5, 0), and source 7 is
        // dropped.
        for (int i = 0; i < (int) sources.size() && target - i >= 0; ++i)
            pairs.emplace_back (sources[(size_t) i], target - i);
    }
    else
    {
        // Tracks are paired by position and the longer list's surplus is ignored: sources 1, 3, 5
        // onto targets 2, 4 give (1, 2) and (3, 4).
        for (size_t j = 0; j < std::min (sources.size(), targetTracks.size()); ++j)
            pairs.emplace_back (sources[j], targetTracks[j]);
    }

    const auto held = getHeldTracks();
    // Held targets are removed after the pairing, so holding one track does not shift which source
    // the others receive.
    pairs.erase (std::remove_if (pairs.begin(), pairs.end(),
                                 [&held] (const auto& p) { return isValidTrack (p.second) && held[(size_t) p.second]; }),
                 pairs.end());
    return pairs;
}

// ---- Pad locks -----------------------------------------------------------------------------

bool ProjectStateService::isPadLocked (int pad) const
{
    // The lock state lives in the engine, so without an engine updater no pad counts as locked.
    return engineUpdater != nullptr && isValidPad (pad) && engineUpdater->getPadLocks()[(size_t) pad];
}

// Returns true when the caller must stop. It also writes the message line, so callers place it
// last in their conditions; an action that fails for another reason then shows no refusal.
bool ProjectStateService::refuseLockedPad (int pad, const juce::String& action)
{
    if (! isPadLocked (pad))
        return false;
    showRefusal ("Pad " + juce::String (pad + 1) + " is locked: " + action + " leaves it unchanged.", pad);
    return true;
}

// ---- Refusals on the message line ----------------------------------------------------------

void ProjectStateService::showRefusal (const juce::String& text, int pad)
{
    shownRefusal = text;
    // With a valid pad, selecting that pad leaves the refusal standing. With -1 the refusal
    // belongs to no pad, and any change of selection ends it.
    refusedPad = isValidPad (pad) ? pad : -1;
    setMessageLabel (text);
}

void ProjectStateService::endRefusal()
{
    if (shownRefusal.isEmpty())
        return;
    // A message written since (Generate's, an error) is not this refusal's to take away.
    if (getMessageLabel() == shownRefusal)
        setMessageLabel ({});
    shownRefusal.clear();
    refusedPad = -1;
}

// Keeps the message line in step with the set of left-out files. The same names again do nothing,
// so a message written in the meantime is not overwritten.
void ProjectStateService::reportLeftOutFiles (const juce::StringArray& names, const juce::String& line)
{
    if (names == reportedLeftOut)
        return;
    // Copied before leftOutLine is replaced, as the last branch needs the old text to recognise
    // its own message.
    const auto earlierLine = leftOutLine;
    reportedLeftOut = names;
    leftOutLine = names.isEmpty() ? juce::String() : line;
    // A line about the earlier set would now be untrue; any other line stays.
    if (! names.isEmpty())
        setMessageLabel (leftOutLine);
    else if (earlierLine.isNotEmpty() && getMessageLabel() == earlierLine)
        setMessageLabel ({});
}

// ---- Pad clipboard -------------------------------------------------------------------------

void ProjectStateService::copyPad (int slot)
{
    // A slot without a beat returns here and leaves the previous clipboard in place.
    const auto* beat = getBeatSlot (slot);
    if (beat == nullptr)
        return;

    notifyShouldExitSelectionMode();
    auto clipboard = std::make_unique<PadClipboard>();
    // Notes, locks and FX lanes are copied by value, so later edits to the pad do not change what
    // a paste delivers.
    clipboard->beat = *beat;
    clipboard->locks = getStepLocks (slot);
    clipboard->fxLanes = getFxLanes (slot);
    padClipboard = std::move (clipboard);
}

void ProjectStateService::pastePad (int slot)
{
    if (padClipboard == nullptr || ! isValidPad (slot) || hasRenderedBeatFile (slot) || refuseLockedPad (slot, "Paste"))
        return;

    notifyShouldExitSelectionMode();
    // Notes, locks and FX lanes are one undo step; held tracks, lock parameters and FX rows are
    // replaced too, since a pad paste replaces the whole pad.
    const juce::String name ("Paste pad");
    beginTransaction (name);
    const auto& clip = *padClipboard;
    storeBeatEvents (slot, clip.beat.beatCount, allTracks, clip.beat.legacyEvents, clip.beat.events, noMasks);
    applyLockEdits (slot, diffLockGrids (getStepLocks (slot), clip.locks), name, false);
    _writeFxLanes (slot, getFxLanes (slot), clip.fxLanes, name, false);
}

void ProjectStateService::clearPad (int slot)
{
    if (! isValidPad (slot) || hasRenderedBeatFile (slot) || refuseLockedPad (slot, "Clear"))
        return;

    notifyShouldExitSelectionMode();
    const juce::String name ("Clear pad");
    beginTransaction (name);
    // Clearing works like pasting an untouched pad: default beat count, no notes, no locks and no
    // FX lanes, all within one transaction.
    const BeatSlot empty;
    storeBeatEvents (slot, empty.beatCount, allTracks, empty.legacyEvents, empty.events, noMasks);
    const locks::Lane noLocks {};
    applyLockEdits (slot, diffLockGrids (getStepLocks (slot), noLocks), name, false);
    _writeFxLanes (slot, getFxLanes (slot), FxLanes {}, name, false);
}

// Stores the given note lists for the selected tracks only. The beat count is kept and the legacy
// events are passed as empty.
void ProjectStateService::applyRandomisedBeat (int slot, std::array<std::vector<BeatEventV3>, 12> lists)
{
    const auto* beat = getBeatSlot (slot);
    // A pad without notes has nothing to vary.
    if (beat == nullptr || ! beat->hasAnyNote())
        return;

    notifyShouldExitSelectionMode();
    const auto tracks = getSelectedTracks();
    beginTransaction ("RandomiseBeat");
    storeBeatEvents (slot, beat->beatCount, tracks, LegacyBeatEvents {}, lists, noMasks);
}

// ---- Step clipboard ------------------------------------------------------------------------

void ProjectStateService::copySteps (std::vector<int> tracks, int startStep, int endStep)
{
    notifyShouldExitSelectionMode();

    // A track listed twice is still one track: its notes are assigned once, not appended twice.
    std::sort (tracks.begin(), tracks.end());
    tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());
    auto clipboard = std::make_unique<StepClipboard>();
    clipboard->tracks = tracks;
    clipboard->startStep = startStep;
    // May be zero or negative for a reversed range. The note and lock loops then copy nothing.
    clipboard->length = endStep - startStep;

    const int slot = getSelectedBeatSlot();
    const auto* beat = getBeatSlot (slot);
    const auto padLocks = isValidPad (slot) ? getStepLocks (slot) : locks::Lane {};

    for (int t : tracks)
    {
        // Creates the entry even if nothing is copied, so pasting an empty track still clears its
        // target range.
        auto& copied = clipboard->events[t];
        if (beat == nullptr || ! isValidTrack (t))
            continue;

        for (const auto& note : beat->events[(size_t) t])
            if (note.step >= startStep && note.step < endStep)
            {
                auto moved = note;
                // Steps are stored relative to the start of the range: with startStep 16, a note
                // on step 20 is kept as step 4.
                moved.step -= startStep;
                copied.push_back (moved);
            }

        // Locks are stored with the same offset as the notes, so step 20 lands on k = 4. The grid
        // has room for numSteps steps, which bounds k; steps outside the beat are stored as 0.
        for (int p = 0; p < numLockParams; ++p)
            for (int k = 0; startStep + k < endStep && k < numSteps; ++k)
            {
                const int step = startStep + k;
                setStepLock (clipboard->locks, t, p, k, isValidStep (step) ? getStepLock (padLocks, t, p, step) : 0);
            }
    }

    stepClipboard = std::move (clipboard);
}

bool ProjectStateService::pasteSteps (std::vector<int> tracks, int atStep)
{
    if (refuseLockedPad (getSelectedBeatSlot(), "Paste"))
        return false;
    return _pasteSteps (std::move (tracks), atStep, { getSelectedBeatSlot() }, "Paste");
}

// Pastes to every unlocked pad in one call and so in one undo step. Locked pads are collected by
// their displayed number, counted from 1, and named afterwards.
bool ProjectStateService::pasteStepsToAllPads (std::vector<int> tracks, int atStep)
{
    std::vector<int> slots;
    juce::StringArray locked;
    for (int pad = 0; pad < numPads; ++pad)
        if (isPadLocked (pad))
            locked.add (juce::String (pad + 1));
        else
            slots.push_back (pad);
    const bool pasted = _pasteSteps (std::move (tracks), atStep, slots, "Paste to all pads");
    // Shown only after a paste that changed something. The -1 ties the refusal to no single pad.
    if (pasted && ! locked.isEmpty())
        showRefusal ("Locked pads " + locked.joinIntoString (", ") + ": Paste leaves them unchanged.", -1);
    return pasted;
}

// Shared by both paste methods, which have already dealt with locked pads. Pads that are invalid
// or have a rendered beat file are passed over. The result is true only if a note or lock edit was
// produced on at least one pad.
bool ProjectStateService::_pasteSteps (std::vector<int> tracks, int atStep, const std::vector<int>& slots,
                                       const juce::String& undoName)
{
    const auto pairs = mapClipboardTracks (std::move (tracks));
    if (pairs.empty())
        return false;

    const auto& clip = *stepClipboard;
    if (atStep < 0)
        atStep = clip.startStep;
    // Cuts the paste at the end of the beat: 16 copied steps pasted at numSteps - 4 write only the
    // first four.
    const int end = std::min (atStep + clip.length, numSteps);

    // Every target track's pasted range is cleared and refilled with its source's notes.
    std::map<int, std::vector<BeatEventV3>> notesByTarget;
    std::vector<int> targets;
    for (const auto& [source, target] : pairs)
    {
        const auto found = clip.events.find (source);
        notesByTarget[target] = found != clip.events.end() ? found->second : std::vector<BeatEventV3> {};
        targets.push_back (target);
    }
    // Pairs from several tracks onto one run downwards, so the targets are sorted before the step
    // lists are built from them.
    std::sort (targets.begin(), targets.end());
    const auto stepLists = buildTrackStepLists (targets, atStep, end);

    bool changed = false;
    bool begun = false;
    for (int slot : slots)
    {
        if (! isValidPad (slot) || hasRenderedBeatFile (slot))
            continue;

        if (! begun)
        {
            // One notice and one transaction for the whole call, however many pads it writes.
            notifyShouldExitSelectionMode();
            beginTransaction (undoName);
            begun = true;
        }

        // The false here and in applyLockEdits keeps both writes inside the transaction begun
        // above.
        const bool notesChanged = applyStepOperation (undoName, stepLists, stepops::makeReplaceStepsOp (notesByTarget), false, slot);

        const auto current = getStepLocks (slot);
        auto pasted = current;
        for (const auto& [source, target] : pairs)
        {
            if (! isValidTrack (target))
                continue;
            for (int p = 0; p < numLockParams; ++p)
                for (int j = 0; atStep + j < end; ++j)
                {
                    const int step = atStep + j;
                    if (! isValidStep (step))
                        continue;
                    // Steps without a copied lock write 0, so the target's old locks in the range
                    // are replaced rather than mixed with the pasted ones.
                    const auto value = isValidTrack (source) && j < numSteps ? getStepLock (clip.locks, source, p, j) : std::uint8_t (0);
                    setStepLock (pasted, target, p, step, value);
                }
        }
        const auto edits = diffLockGrids (current, _keepHeldLocks (current, pasted));
        applyLockEdits (slot, edits, undoName, false);

        changed = changed || notesChanged || ! edits.empty();
    }
    return changed;
}

// Clears notes and locks in the range on tracks that are not held, as one undo step. Returns true
// only if notes changed or there were lock edits; a call that gets past the checks begins its
// transaction either way.
bool ProjectStateService::clearSteps (std::vector<int> tracks, int startStep, int endStep)
{
    const auto held = getHeldTracks();
    // Held tracks are removed first, so a selection made up only of held tracks ends without a
    // locked-pad message.
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [&held] (int t) { return isValidTrack (t) && held[(size_t) t]; }),
                  tracks.end());
    if (tracks.empty())
        return false;

    const int slot = getSelectedBeatSlot();
    if (! isValidPad (slot) || hasRenderedBeatFile (slot) || refuseLockedPad (slot, "Clear"))
        return false;

    notifyShouldExitSelectionMode();
    const juce::String name ("Clear");
    beginTransaction (name);

    auto sorted = tracks;
    std::sort (sorted.begin(), sorted.end());
    const bool notesChanged = applyStepOperation (name, buildTrackStepLists (sorted, startStep, endStep), stepops::clearStepsOp, false, slot);

    const auto current = getStepLocks (slot);
    auto cleared = current;
    for (int t : sorted)
    {
        if (! isValidTrack (t))
            continue;
        // The range is limited to the beat: from -4 to 4 clears steps 0 to 3.
        for (int p = 0; p < numLockParams; ++p)
            for (int step = std::max (startStep, 0); step < std::min (endStep, numSteps); ++step)
                setStepLock (cleared, t, p, step, 0);
    }
    // The cleared grid goes through _keepHeldLocks before the diff, so the edits, and with them
    // the return value, reflect what it leaves.
    const auto edits = diffLockGrids (current, _keepHeldLocks (current, cleared));
    applyLockEdits (slot, edits, name, false);

    return notesChanged || ! edits.empty();
}
} // namespace grovik
