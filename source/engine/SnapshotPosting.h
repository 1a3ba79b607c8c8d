#pragma once

#include "engine/EngineMessages.h"
#include "engine/PlaybackSnapshot.h"

#include <array>
#include <atomic>
#include <memory>

namespace grovik
{
class ProjectStateService;

// One pad's playback data read from the project (message thread): its notes, loop bars, the
// project's swing, the loop's step locks, its FX lanes and the rack. `inputs` points into this
// object, so it lives as long as the snapshot is being built.
struct PadPlaybackSource
{
    PadPlaybackSource (const ProjectStateService& project, int pad);

    BeatNotes notes {};
    std::unique_ptr<locks::Lane> loopLocks;
    FxLanes fxLanes;
    FxRackState fxRack;
    PadPlaybackInputs inputs;

    PadPlaybackSource (const PadPlaybackSource&) = delete;
    PadPlaybackSource& operator= (const PadPlaybackSource&) = delete;
};

// Message-thread side of the playback snapshots: builds the objects from the pads' data and
// hands them to the audio thread in commands. A command that does not fit in the queue frees
// its objects here and raises `rebuildNeeded`, so the next timer tick sends everything again.

// The window of a pad's FX lanes with the rack, cut at the loop's first step.
FxLaneWindow buildPadFxWindow (const PadPlaybackInputs& pad);

// Full rebuild: sixteen snapshots (index = pad) in one ReplaceSnapshots command.
bool postAllSnapshots (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded,
                       const std::array<PadPlaybackInputs, 16>& pads);

// One pad: its loop length, its FX window and its twelve track lists.
void postPadSnapshot (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad,
                      const PadPlaybackInputs& inputs);

// One track's list of one pad.
bool postTrackEvents (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad, int track,
                      const PadPlaybackInputs& inputs);

// A pad's FX window (after an FX-lane or FX-rack change).
bool postSlotFxLanes (EngineCommandQueue& queue, std::atomic<bool>& rebuildNeeded, int pad, const FxLaneWindow& window);
} // namespace grovik
