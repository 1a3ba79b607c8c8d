#pragma once

#include <cstdint>
#include <vector>

#include "engine/SpscQueue.h"

namespace juce
{
template <typename Type>
class AudioBuffer;
}

namespace grovik
{
struct PlaybackNote;
struct PlaybackSnapshot;
struct FxLaneWindow;

// What the message thread asks of the audio thread. The numbers are fixed; others are never sent.
enum class EngineCommandType : std::int32_t
{
    SetTrackEnabled = 0,
    SelectSlot = 3,
    SetSlotLength = 4,
    SetSlotFxLanes = 5,
    SetTrackEvents = 6,
    MidiNoteOn = 12,
    MidiNoteOff = 13,
    ReplaceSnapshots = 15,
    SetMutationSnapshot = 16,
    SetSlotBuffer = 18,
    EngineStarted = 19,
};

// One fixed-size message to (or back from) the audio thread, copied by value into the queue.
// Fields a type does not use keep their defaults. The pointers own their objects: the sender gives
// them up when the command is queued; an object the audio thread replaces travels back in a
// command on the resource-out queue, where only the owning pointers matter.
struct EngineCommand
{
    EngineCommandType type = EngineCommandType::SetTrackEnabled;
    bool enabled = false;
    std::int32_t slot = 0;
    std::int32_t length = 0;
    std::int32_t track = 0;
    std::vector<PlaybackNote>* events = nullptr;
    std::vector<PlaybackSnapshot>* snapshots = nullptr;
    PlaybackSnapshot* mutationSnapshot = nullptr;
    FxLaneWindow* fxLanes = nullptr;
    std::int32_t midiChannel = 0;
    std::int32_t midiNote = 0;
    std::int32_t pad = 0;
    juce::AudioBuffer<float>* buffer = nullptr;
    double bufferSampleRate = 0.0;

    bool ownsAnything() const noexcept
    {
        return events != nullptr || snapshots != nullptr || mutationSnapshot != nullptr
               || fxLanes != nullptr || buffer != nullptr;
    }
};

enum class EngineNotificationType : std::int32_t
{
    PlayingSlotChanged = 0,
    SlotLooped = 1,
};

// What the audio thread tells the message thread.
struct EngineNotification
{
    EngineNotificationType type = EngineNotificationType::PlayingSlotChanged;
    std::int32_t slot = 0;
};

// One text score statement, NUL-terminated, at most 511 characters.
struct ScoreLine
{
    static constexpr int capacity = 512;
    char text[capacity] = {};
};

using EngineCommandQueue = SpscQueue<EngineCommand>;
using EngineNotificationQueue = SpscQueue<EngineNotification>;
using ScoreLineQueue = SpscQueue<ScoreLine>;

// Requested sizes of the system's queues.
constexpr int commandQueueSize = 1024;
constexpr int notificationQueueSize = 1024;
constexpr int resourceOutQueueSize = 1024;
constexpr int scoreLineQueueSize = 256;
} // namespace grovik

namespace grovik
{
// Queues a command for the audio thread. A command that does not fit is not lost silently: the
// objects it carries are handed to `disposeObjects` (which frees them on the calling thread) and
// `rebuildNeeded` is raised so that the next timer tick rebuilds everything the audio thread
// should have received. Returns whether the command was queued.
template <typename Dispose>
bool enqueueCommandOrFlagRebuild (EngineCommandQueue& queue, const EngineCommand& command,
                                  std::atomic<bool>& rebuildNeeded, Dispose&& disposeObjects)
{
    if (queue.tryEnqueue (command))
        return true;

    if (command.ownsAnything())
    {
        EngineCommand orphan = command;
        disposeObjects (orphan);
    }
    rebuildNeeded.store (true, std::memory_order_release);
    return false;
}
} // namespace grovik
