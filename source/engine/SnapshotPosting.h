#pragma once

#include "engine/EngineMessages.h"
#include "engine/PlaybackSnapshot.h"

#include <array>
#include <atomic>

namespace grovik
{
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
