/*
 * Turns a pad's project data into heap objects and sends them to the audio thread as engine
 * commands. PadPlaybackSource gathers the data and exposes it as PadPlaybackInputs; the posting
 * functions build lists or windows from those inputs and pass each command through one helper. A
 * command carries raw pointers, and ownership leaves the caller as soon as it is posted, whether
 * or not it fits in the queue.
 */
#include "engine/SnapshotPosting.h"

#include "engine/PlaybackCommands.h"
#include "model/ProjectStateService.h"

#include <algorithm>

namespace grovik
{
namespace
{
// The callback frees the command's objects when it cannot be queued, so callers must not touch or
// delete them after this call.
bool post (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, const EngineCommand& command)
{
    return enqueueCommandOrFlagRebuild (queue, command, rebuildNeeded,
                                        [] (EngineCommand& orphan) { freeCommandObjects (orphan); });
}
} // namespace

PadPlaybackSource::PadPlaybackSource (const ProjectStateService& project, int pad)
    : loopLocks (std::make_unique<locks::Lane> (project.getLoopStepLocks (pad))),
      fxLanes (project.getFxLanes (pad)),
      fxRack (project.getFxRack())
{
    // A pad without a beat slot keeps the empty notes from the member's initialiser.
    if (const auto* beat = project.getBeatSlot (pad))
        notes = beat->events;

    const auto bars = project.getLoopBars (pad);
    const auto swing = project.getSwingSettings();
    // These pointers lead to this object's own members, which is why copying is deleted; a copy
    // would still point into the original.
    inputs.notes = &notes;
    inputs.startBar = bars.first;
    inputs.endBar = bars.second;
    inputs.swingAmount = swing.amount;
    for (int t = 0; t < numTracks; ++t)
        inputs.trackSwingOn[(size_t) t] = swing.trackSwingOn[t];
    inputs.loopLocks = loopLocks.get();
    inputs.fxLanes = &fxLanes;
    inputs.fxRack = &fxRack;
}

FxLaneWindow buildPadFxWindow (const PadPlaybackInputs& pad)
{
    if (pad.fxLanes == nullptr)
        return {};
    // Only the window's start is clamped here; the length is computed from the bars as given.
    const int startBar = std::clamp (pad.startBar, 0, numBars - 1);
    const int lengthBeats = loopLengthBeats (pad.startBar, pad.endBar);
    // The window counts in steps, four to a beat, so a loop of 8 beats covers 32 steps. A null
    // rack is replaced by the clear one.
    return FxLaneWindow (*pad.fxLanes, pad.fxRack != nullptr ? *pad.fxRack : clearFxRack(), startBar * stepsPerBar,
                         lengthBeats * 4);
}

bool postAllSnapshots (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded,
                       const std::array<PadPlaybackInputs, 16>& pads)
{
    // The unique_ptr owns the vector while the pads are built, so an exception on the way frees
    // it. release() comes only when the command takes over.
    auto snapshots = std::make_unique<std::vector<PlaybackSnapshot>> (pads.size());
    for (size_t p = 0; p < pads.size(); ++p)
        (*snapshots)[p] = std::move (*buildPadSnapshot (pads[p]));

    EngineCommand command;
    command.type = EngineCommandType::ReplaceSnapshots;
    command.snapshots = snapshots.release();
    return post (queue, rebuildNeeded, command);
}

void postPadSnapshot (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad, const PadPlaybackInputs& inputs)
{
    // Building the lists before the first post keeps that work out of the gap between the pad's
    // commands, which the audio thread may take up one by one.
    auto lists = buildTrackEvents (inputs);

    EngineCommand length;
    length.type = EngineCommandType::SetSlotLength;
    length.slot = pad;
    length.length = loopLengthBeats (inputs.startBar, inputs.endBar);
    // The results are ignored: a command that does not fit raises rebuildNeeded, and the rest are
    // still tried.
    post (queue, rebuildNeeded, length);

    postSlotFxLanes (queue, rebuildNeeded, pad, buildPadFxWindow (inputs));

    for (int t = 0; t < numTracks; ++t)
    {
        EngineCommand events;
        events.type = EngineCommandType::SetTrackEvents;
        events.slot = pad;
        events.track = t;
        events.events = new PlaybackNoteList (std::move (lists[(size_t) t]));
        post (queue, rebuildNeeded, events);
    }
}

bool postTrackEvents (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad, int track,
                      const PadPlaybackInputs& inputs)
{
    // An invalid track posts nothing and leaves rebuildNeeded alone, so false does not always mean
    // a full queue.
    if (! isValidTrack (track))
        return false;
    // Empty data to read from when the inputs hold null pointers.
    static const locks::Lane noLocks {};
    static const BeatNotes noNotes {};
    const auto& notes = inputs.notes != nullptr ? *inputs.notes : noNotes;

    EngineCommand events;
    events.type = EngineCommandType::SetTrackEvents;
    events.slot = pad;
    events.track = track;
    events.events = new PlaybackNoteList (buildTrackPlaybackNotes (
        notes[(size_t) track], track, inputs.startBar, inputs.endBar, inputs.swingAmount,
        inputs.trackSwingOn[(size_t) track], inputs.loopLocks != nullptr ? *inputs.loopLocks : noLocks));
    return post (queue, rebuildNeeded, events);
}

bool postSlotFxLanes (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad, const FxLaneWindow& window)
{
    EngineCommand command;
    command.type = EngineCommandType::SetSlotFxLanes;
    command.slot = pad;
    // The command gets its own copy, so the caller's window need only last for this call.
    command.fxLanes = new FxLaneWindow (window);
    return post (queue, rebuildNeeded, command);
}
} // namespace grovik
