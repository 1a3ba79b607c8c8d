// The pads' notes: the in-memory beats, their mirror under "Beats", single-step edits, step
// operations, loop bars, read views and the MIDI file of a pad's loop.
//
// Every note write goes through the tree with the undo manager, so that undo and redo (which
// only change the tree) bring the in-memory beats back through the tree handling.

#include "model/ProjectStateService.h"

#include "model/FileWriting.h"
#include "model/ProjectTree.h"
#include "model/RegularFiles.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace grovik
{
namespace
{
// The cache must hold exactly what the tree reads back, and the tree only what a project file
// may hold (the reader refuses anything else, so a save must never write it): notes outside the
// beat are dropped, velocity and nudge are kept inside 1..127 and 0..20, the ratchet count is
// what the record keeps (2 without a ratchet, 2..4 with one), and the notes go in step order.
void makeStorable (TrackNotes& notes)
{
    // Invalid steps must go first: clamping them instead would move stray notes onto real steps.
    notes.erase (std::remove_if (notes.begin(), notes.end(), [] (const BeatEventV3& e) { return ! isValidStep (e.step); }),
                 notes.end());
    for (auto& e : notes)
    {
        e.velocity = juce::jlimit (1, 127, (int) e.velocity);
        e.nudge = juce::jlimit (0, maxNudge, (int) e.nudge);
        e.ratchetCount = e.hasRatchet ? juce::jlimit (2, 4, (int) e.ratchetCount) : 2;
    }
    sortByStep (notes);
}
} // namespace

// Lists the same steps for each valid track, with endStep excluded: -2 to 3 gives 0, 1, 2. An
// empty or reversed range leaves every list empty.
TrackStepSelection buildTrackStepLists (const std::vector<int>& sortedTracks, int startStep, int endStep)
{
    TrackStepSelection lists;
    const int first = std::max (startStep, 0);
    const int last = std::min (endStep, numSteps);
    for (int t : sortedTracks)
    {
        // A list that is already filled means the track came up before; adding again would double
        // its steps.
        if (! isValidTrack (t) || ! lists[(size_t) t].isEmpty())
            continue;
        for (int s = first; s < last; ++s)
            lists[(size_t) t].add (s);
    }
    return lists;
}

// ---- Selection and rendered pads -----------------------------------------------------------

bool ProjectStateService::hasRenderedBeatFile (int slot) const
{
    if (! isValidPad (slot))
        return false;
    const auto& path = renderedBeatFiles[slot];
    // The disk is asked at each call. A path whose file has been deleted counts as not rendered,
    // so the pad's notes can be edited again.
    return isRegularFile (fileForAbsolutePath (path));
}

juce::String ProjectStateService::getRenderedBeatFile (int slot) const
{
    return isValidPad (slot) ? renderedBeatFiles[slot] : juce::String();
}

void ProjectStateService::setRenderedBeatFile (int slot, const juce::String& path)
{
    // Only the in-memory path changes here: no tree write and no undo step.
    if (isValidPad (slot))
        renderedBeatFiles[slot] = path;
}

float ProjectStateService::getPadTrim (int slot) const
{
    return isValidPad (slot) ? padTrims[slot] : 0.0f;
}

// ---- Whole-beat store and loop bars --------------------------------------------------------

void ProjectStateService::_replaceBeatTree (int slot, const juce::ValueTree& copy)
{
    // Swaps the pad's whole beat node for copy, or adds it when the pad has none. The caller opens
    // the transaction beforehand, so that the removal and the addition are undone together.
    auto beats = getBeatsTree();
    if (! beats.isValid())
        return;
    const auto old = getBeatTree (slot);
    const int index = beats.indexOf (old);
    if (index >= 0)
    {
        // The copy goes in at the index just freed, so the order of the pads' nodes stays as it
        // was.
        beats.removeChild (index, undoManager.get());
        beats.addChild (copy, index, undoManager.get());
    }
    else
    {
        beats.appendChild (copy, undoManager.get());
    }
}

void ProjectStateService::storeBeatEvents (int slot, int beatCount, std::vector<int> tracks, const LegacyBeatEvents& legacyLists,
                                           const BeatNotes& lists, const TrackStepSelection& masks)
{
    // Merges the given notes into the in-memory beat, encodes the result for all tracks into a
    // detached copy of the beat node, and puts that copy into the tree. No transaction is begun
    // here; callers that want a separate undo step begin one first, as _storeSingleStepEdit does.
    if (! isValidPad (slot))
        return;

    // The caller's lists are const, so the cleaning works on a copy.
    auto newLists = lists;
    for (auto& list : newLists)
        makeStorable (list);
    tracks.erase (std::remove_if (tracks.begin(), tracks.end(), [] (int t) { return ! isValidTrack (t); }), tracks.end());

    auto& beat = *beatSlots[(size_t) slot];
    mergeTrackEvents (newLists, beat.events, tracks, masks);
    mergeLegacyEvents (legacyLists, beat.legacyEvents, tracks, masks);
    beat.trimLegacyEvents();

    const auto old = getBeatTree (slot);
    // A pad without a node starts from the default beat. The copy is not yet part of the project,
    // so its edits pass nullptr for the undo manager; undo records only the swap in
    // _replaceBeatTree.
    auto copy = old.isValid() ? old.createCopy() : makeDefaultBeat (slot);
    copy.setProperty (keys::beatCount, beatCount, nullptr);
    auto tracksTree = copy.getOrCreateChildWithName (nodes::tracks, nullptr);
    for (int t = 0; t < numTracks; ++t)
    {
        auto track = tracksTree.getOrCreateChildWithName (trackKey (t), nullptr);
        // Old properties are dropped, leaving the track node with just the two encoded note lists
        // written next.
        track.removeAllProperties (nullptr);
        track.setProperty (keys::trackEvents, juce::String (encodeLegacyTrackEvents (beat.legacyEvents[(size_t) t])), nullptr);
        track.setProperty (keys::trackEventsV3, encodeTrackEventsV3 (beat.events[(size_t) t]), nullptr);
    }

    _replaceBeatTree (slot, copy);
    notifyDidChangeBeat (slot);
}

void ProjectStateService::_setBeatBar (int slot, const juce::Identifier& key, int bar, const juce::String& undoName)
{
    const auto old = getBeatTree (slot);
    if (! isValidPad (slot) || ! old.isValid())
        return;
    // The validity checks come before this, so a refused edit opens no transaction.
    beginTransaction (undoName);
    auto copy = old.createCopy();
    // The bar is stored as given; getLoopBars brings it into range when it is read.
    copy.setProperty (key, bar, undoManager.get());
    _replaceBeatTree (slot, copy);
}

void ProjectStateService::setBeatStartBar (int slot, int bar) { _setBeatBar (slot, keys::startBeat, bar, "Set start bar"); }
void ProjectStateService::setBeatEndBar (int slot, int bar) { _setBeatBar (slot, keys::endBeat, bar, "Set end bar"); }

std::pair<int, int> ProjectStateService::getLoopBars (int slot) const
{
    // Bars come from project files: keep them inside the beat and in order.
    const int start = juce::jlimit (0, numBars - 1, getBeatStartBar (slot));
    // The lower limit is the start already clamped, so a stored end before the start gives a loop
    // of one bar. It also keeps jlimit's own rule that the lower limit does not exceed the upper.
    const int end = juce::jlimit (start, numBars - 1, getBeatEndBar (slot));
    return { start, end };
}

// ---- Single-step field edits ---------------------------------------------------------------

void ProjectStateService::_storeSingleStepEdit (int track, int step, const juce::String& undoName,
                                                const std::function<void (BeatEventV3&)>& edit)
{
    // Applies edit to the note on one step of the selected pad, then stores the beat through
    // storeBeatEvents with a mask that marks just that step.
    const int slot = getSelectedBeatSlot();
    if (! isValidPad (slot) || ! isValidTrack (track))
        return;

    beginTransaction (undoName);
    // The masks are a member reused between edits, so marks left by the last edit must go before
    // this step is added.
    for (auto& mask : stepMasks)
        mask.clear();
    stepMasks[(size_t) track].add (step);

    const auto& beat = *beatSlots[(size_t) slot];
    // The edit works on a copy because storeBeatEvents needs the unedited in-memory beat as the
    // other side of its merge.
    auto edited = beat.events;
    auto& list = edited[(size_t) track];
    const auto note = std::find_if (list.begin(), list.end(), [step] (const BeatEventV3& e) { return e.step == step; });
    if (note != list.end())
        edit (*note);

    // This has to be a copy: storeBeatEvents takes the lists by reference while it changes
    // beat.legacyEvents, and would otherwise read its own output.
    const auto legacy = beat.legacyEvents;
    storeBeatEvents (slot, beat.beatCount, {}, legacy, edited, stepMasks);
}

void ProjectStateService::setStepVelocity (int track, int step, int velocity)
{
    // No clamp is needed here, as makeStorable limits the velocity to 1..127 on the way through
    // storeBeatEvents. The nudge below is limited in the same way.
    _storeSingleStepEdit (track, step, "Set step velocity", [velocity] (BeatEventV3& e) { e.velocity = velocity; });
}

void ProjectStateService::setStepNudge (int track, int step, int nudge)
{
    _storeSingleStepEdit (track, step, "Set step nudge", [nudge] (BeatEventV3& e) { e.nudge = nudge; });
}

void ProjectStateService::setStepRatchet (int track, int step, bool on)
{
    _storeSingleStepEdit (track, step, "Set step rachet", [on] (BeatEventV3& e) {
        e.hasRatchet = on;
        // The count goes to 2 in both directions: a ratchet of 4 switched off and on again comes
        // back with 2 hits.
        e.ratchetCount = 2;
    });
}

// ---- Step operations and single steps ------------------------------------------------------

void ProjectStateService::_writeTrackEventsV3 (int slot, int track)
{
    // Encodes one track's notes from memory into the tree. Callers change the in-memory list first
    // and have already checked the slot and track, which are used as indexes here.
    auto beat = getBeatTree (slot);
    if (! beat.isValid())
        return;
    // A project file may lack a track node; the notes still need a home in the tree.
    auto trackTree = beat.getOrCreateChildWithName (nodes::tracks, undoManager.get())
                         .getOrCreateChildWithName (trackKey (track), undoManager.get());

    // Memory already holds these notes, so the flag is raised just for this write. The setter
    // restores the former value on leaving the scope, so changes made later, such as an undo, find
    // the flag as it was.
    const juce::ScopedValueSetter<bool> suppress (suppressTrackEventsReread, true);
    trackTree.setProperty (keys::trackEventsV3, encodeTrackEventsV3 (beatSlots[(size_t) slot]->events[(size_t) track]),
                           undoManager.get());
}

// Runs op on each track that has selected steps and stores only the tracks whose notes differ
// afterwards. The result is false when the pad is refused or nothing changed. With newTransaction
// false, the writes join the transaction the caller has open.
bool ProjectStateService::applyStepOperation (const juce::String& undoName, const TrackStepSelection& stepLists,
                                              const StepEditOp& op, bool newTransaction, int slot)
{
    // A negative slot stands for the selected pad, so this must come before the validity checks.
    if (slot < 0)
        slot = getSelectedBeatSlot();
    if (hasRenderedBeatFile (slot) || ! isValidPad (slot) || ! getBeatTree (slot).isValid() || ! op)
        return false;

    auto& beat = *beatSlots[(size_t) slot];
    bool changed = false;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto& selection = stepLists[(size_t) t];
        if (selection.isEmpty())
            continue;

        // Operations get an ascending list without repeats, since some take its ends as the range:
        // a selection of 8, 4, 8 becomes 4, 8.
        std::vector<int> steps (selection.begin(), selection.end());
        std::sort (steps.begin(), steps.end());
        steps.erase (std::unique (steps.begin(), steps.end()), steps.end());

        auto edited = beat.events[(size_t) t];
        op (edited, steps, t);
        // Cleaning comes before the comparison, so an edit that the limits cancel out, such as
        // raising a velocity of 127, counts as no change.
        makeStorable (edited);

        if (edited == beat.events[(size_t) t])
            continue;

        // The transaction waits for the first track that really changes. An operation without
        // effect leaves no undo step, and one over several tracks makes a single step.
        if (! changed && newTransaction)
            beginTransaction (undoName);
        changed = true;
        // Memory must be updated before the tree write, because _writeTrackEventsV3 encodes from
        // memory.
        beat.events[(size_t) t] = std::move (edited);
        _writeTrackEventsV3 (slot, t);
    }
    return changed;
}

void ProjectStateService::setStepActive (int track, int step, bool on, bool newTransaction)
{
    const int slot = getSelectedBeatSlot();
    if (! isValidPad (slot) || ! isValidTrack (track) || ! getBeatTree (slot).isValid())
        return;

    // With newTransaction false, a caller can gather several steps, for example this one and
    // setStepActiveInEveryBar, into one undo step.
    if (newTransaction)
        beginTransaction ("Set step active");

    auto& list = beatSlots[(size_t) slot]->events[(size_t) track];
    if (on)
    {
        // One note per step: switching on a step that already holds one keeps that note.
        const bool occupied = std::any_of (list.begin(), list.end(), [step] (const BeatEventV3& e) { return e.step == step; });
        if (isValidStep (step) && ! occupied)
        {
            // The new note has nudge 0, velocity 100 and no ratchet; its count of 2 is what
            // makeStorable keeps for such a note. It is appended at the end, so the list has to be
            // sorted again.
            list.push_back ({ step, 0, 100, false, 2 });
            sortByStep (list);
        }
    }
    else
    {
        // Every note on the step is removed, so a doubled note does not survive switching off.
        list.erase (std::remove_if (list.begin(), list.end(), [step] (const BeatEventV3& e) { return e.step == step; }), list.end());
    }
    _writeTrackEventsV3 (slot, track);
}

bool ProjectStateService::setStepsActive (int slot, int track, const std::map<int, bool>& onOff,
                                          const juce::String& undoName)
{
    if (! isValidPad (slot) || ! isValidTrack (track) || ! getBeatTree (slot).isValid())
        return false;
    auto& list = beatSlots[(size_t) slot]->events[(size_t) track];
    // The switches are tried on a copy, so a map that changes nothing returns false without
    // touching memory or opening a transaction.
    auto edited = list;
    stepops::switchSteps (edited, onOff);
    if (edited == list)
        return false;
    beginTransaction (undoName);
    list = std::move (edited);
    _writeTrackEventsV3 (slot, track);
    return true;
}

std::vector<int> ProjectStateService::getStepsToEdit (int slot, int step, bool everyBar) const
{
    // The given step is always the first entry, in front of the other bars.
    // setStepActiveInEveryBar relies on this to leave it out.
    std::vector<int> steps { step };
    if (! everyBar)
        return steps;

    const auto [start, end] = getLoopBars (slot);
    // A step outside the loop stands alone. As the loop starts at bar 0 or later, this also stops
    // negative steps before the modulo below.
    if (step < start * stepsPerBar || step >= (end + 1) * stepsPerBar)
        return steps;

    for (int bar = start; bar <= end; ++bar)
    {
        // The same position in each loop bar: with 16 steps per bar and a loop of bars 0 to 2,
        // step 20 gives 20, 4, 36.
        const int s = bar * stepsPerBar + step % stepsPerBar;
        if (s != step)
            steps.push_back (s);
    }
    return steps;
}

void ProjectStateService::setStepActiveInEveryBar (int track, int step, bool on)
{
    if (! isValidTrack (track))
        return;

    // The step itself is left to the caller; only its counterparts in the other loop bars are
    // switched here.
    const auto steps = getStepsToEdit (getSelectedBeatSlot(), step, true);
    TrackStepSelection lists;
    // Starting at 1 skips the given step. A step outside the loop, or a loop of one bar, leaves
    // the list empty and nothing happens.
    for (size_t i = 1; i < steps.size(); ++i)
        lists[(size_t) track].add (steps[i]);
    if (lists[(size_t) track].isEmpty())
        return;

    // The other bars, ascending, then the operation over them within the caller's transaction.
    std::sort (lists[(size_t) track].begin(), lists[(size_t) track].end());
    // The undo name is empty because no transaction is begun, and -1 picks the selected pad, the
    // same one the steps were worked out for. The explicit StepEditOp gives both arms of the
    // conditional a common type.
    applyStepOperation ({}, lists, on ? stepops::makeFillEveryNth (1, 100) : StepEditOp (stepops::clearStepsOp), false, -1);
}

// ---- Read views ----------------------------------------------------------------------------

juce::ValueTree ProjectStateService::getBeatTrackTree (int slot, int track) const
{
    // getChildWithName on an invalid tree gives another invalid tree, so a missing node at any
    // level ends in an invalid result without further checks.
    return getBeatTree (slot).getChildWithName (nodes::tracks).getChildWithName (trackKey (track));
}

std::vector<BeatNotes> ProjectStateService::getBeatEventsBySegment (int slot, int segmentCount, bool topDown) const
{
    std::vector<BeatNotes> segments;
    if (! isValidPad (slot) || segmentCount <= 0)
        return segments;

    // The cap keeps length at 1 or more; with more segments than steps, the division would give 0
    // and no note would fit a segment.
    segmentCount = std::min (segmentCount, numSteps);
    const int length = numSteps / segmentCount;
    const auto& beat = *beatSlots[(size_t) slot];
    segments.resize ((size_t) segmentCount);

    for (int k = 0; k < segmentCount; ++k)
        for (int i = 0; i < numTracks; ++i)
        {
            // The second index is a display row: with topDown false, row 0 is the last track.
            // Notes keep their step in the whole beat and are not renumbered per segment.
            const int track = topDown ? i : numTracks - 1 - i;
            for (const auto& note : beat.events[(size_t) track])
                if (note.step >= k * length && note.step < (k + 1) * length)
                    segments[(size_t) k][(size_t) i].push_back (note);
        }
    return segments;
}

std::array<ProjectStateService::BarOccupancy, numBars> ProjectStateService::getBarStepOccupancy (int slot) const
{
    // Each set gets its one word before the pad is checked, so callers can read words[0] even for
    // an invalid pad, where all bits are 0.
    std::array<BarOccupancy, numBars> bars;
    for (auto& bar : bars)
        for (auto& set : bar)
            set.words.assign (1, 0);

    if (! isValidPad (slot))
        return bars;

    const auto& beat = *beatSlots[(size_t) slot];
    // Entry 0 is the last track. With 16 steps per bar, a note of that track on step 18 sets bit 2
    // in bar 1, entry 0.
    for (int e = 0; e < numTracks; ++e)
        for (const auto& note : beat.events[(size_t) (numTracks - 1 - e)])
            if (isValidStep (note.step))
                bars[(size_t) (note.step / stepsPerBar)][(size_t) e].words[0] |= 1 << (note.step % stepsPerBar);
    return bars;
}

FxLaneWindow ProjectStateService::buildFxLaneWindow (int slot) const
{
    const auto [start, end] = getLoopBars (slot);
    // The window is given as first step and length. The end bar belongs to the loop, hence the +
    // 1: with 16 steps per bar, bars 1 to 2 give start 16 and length 32.
    return FxLaneWindow (getFxLanes (slot), getFxRack(), start * stepsPerBar, (end - start + 1) * stepsPerBar);
}

// ---- MIDI file -----------------------------------------------------------------------------

bool ProjectStateService::exportBeatToMidiFile (int slot, const juce::File& file, double bpm)
{
    if (! isValidPad (slot))
        return false;

    const auto [start, end] = getLoopBars (slot);
    const auto& beat = *beatSlots[(size_t) slot];
    BeatNotes loop;
    bool anyNote = false;

    for (int t = 0; t < numTracks; ++t)
    {
        if (isTrackMuted (t))
            continue;
        // The note is taken by value, so moving it below does not shift the pad's own notes.
        for (auto note : beat.events[(size_t) t])
        {
            const int bar = note.step / stepsPerBar;
            if (bar < start || bar > end)
                continue;
            // The loop is moved to the start of the file: with 16 steps per bar and a loop from
            // bar 2, step 35 becomes step 3.
            note.step -= start * stepsPerBar;
            loop[(size_t) t].push_back (note);
            anyNote = true;
        }
    }

    // An empty loop, or one with notes on muted tracks alone, is refused before anything is
    // written, so a file already at that path stays as it is.
    if (! anyNote)
        return false;

    std::array<int, numTracks> notes {}, channels {};
    for (int t = 0; t < numTracks; ++t)
    {
        notes[(size_t) t] = getTrackPitch (t);
        channels[(size_t) t] = getTrackMidiChannel (t);
    }

    juce::MidiFile midi;
    midiExportDefaults->buildMidiFile (midi, notes, channels, loop, getSwingSettings(), (end - start + 1) * stepsPerBar, bpm);

    // Written whole or not at all: a full disk leaves no cut-off file for a host to import.
    juce::MemoryOutputStream out;
    // The 1 asks JUCE for MIDI file format 1, which holds several tracks. The data is built in
    // memory first, so a failure here does not touch the target file.
    if (! midi.writeTo (out, 1))
        return false;
    return writeFileAtomically (file, out.getData(), out.getDataSize());
}

// ---- Variation of a step range -------------------------------------------------------------

bool ProjectStateService::varySteps (std::vector<int> tracks, int startStep, int endStep,
                                     const std::array<std::vector<BeatEventV3>, 12>& lists)
{
    // Sorted to meet what buildTrackStepLists expects of its input, with repeated tracks removed.
    std::sort (tracks.begin(), tracks.end());
    tracks.erase (std::unique (tracks.begin(), tracks.end()), tracks.end());

    const auto steps = buildTrackStepLists (tracks, startStep, endStep);
    BeatNotes newLists;
    for (size_t t = 0; t < newLists.size(); ++t)
        newLists[t] = lists[t];
    auto map = eventsAtSteps (newLists, steps);
    // Goes through applyStepOperation, so the variation is cleaned like other edits, is refused on
    // a rendered pad, and forms one undo step over all tracks. The result is false when the new
    // notes equal the old ones.
    return applyStepOperation ("Vary", steps, stepops::makeReplaceStepsOp (std::move (map)), true, getSelectedBeatSlot());
}
} // namespace grovik
