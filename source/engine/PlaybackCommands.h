#pragma once

#include "engine/EngineMessages.h"
#include "engine/EventScheduler.h"
#include "engine/PlaybackSnapshot.h"
#include "engine/TransportState.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace grovik
{
// Frees every object a command owns (event list, snapshot vector, snapshot, FX window, rendered
// buffer) and clears its pointers. Never on the audio thread.
void freeCommandObjects (EngineCommand& command) noexcept;

// Frees the objects of every command still in a queue and empties it. Only for the queue's
// consumer, or once no other thread uses the queue (destruction).
void discardQueuedCommands (EngineCommandQueue& queue) noexcept;

// How the audio thread gives objects back. Each retirement goes on the resource-out queue; when
// that is full it waits in a preallocated overflow list that is moved onto the queue at later
// blocks, so nothing is lost and the audio thread never waits for the free thread.
class RetirementChannel
{
public:
    static constexpr int overflowCapacity = 1024;
    // Most objects one command can retire (its own plus both mutation snapshots).
    static constexpr int maxRetirementsPerCommand = 3;

    explicit RetirementChannel (EngineCommandQueue& resourceOutQueue);
    // Frees what is still waiting in the overflow list; the audio thread must have stopped.
    ~RetirementChannel();

    // Audio thread. A command that owns nothing is not sent.
    void retire (const EngineCommand& command) noexcept;
    // Audio thread: moves waiting retirements onto the queue while it has room.
    void flushOverflow() noexcept;
    int overflowRoom() const noexcept { return overflowCapacity - overflowCount; }
    int overflowUsed() const noexcept { return overflowCount; }

    EngineCommandQueue& queue;

private:
    std::unique_ptr<EngineCommand[]> overflow;
    int overflowCount = 0;

    JUCE_DECLARE_NON_COPYABLE (RetirementChannel)
};

// A pad's rendered audio, played in place of the engine for that pad.
struct RenderedPad
{
    juce::AudioBuffer<float>* buffer = nullptr; // owned by the audio side
    double sampleRate = 0.0;
};

using RenderedPads = std::array<RenderedPad, 16>;

// Everything the audio thread's command application touches.
struct PlaybackAudioContext
{
    EventScheduler& scheduler;
    PlaybackSnapshotSet& snapshotSet;
    TransportState& transport;
    RetirementChannel& retirements;
    RenderedPads& renderedPads;
    std::atomic<bool>& engineRunning;
    Zel::MIDIEventRenderer* midiOut = nullptr;
    // Commands of a type this build does not know; counted, since the audio thread never logs.
    std::atomic<int>* unhandledCommands = nullptr;
};

// Applies one command on the audio thread: swaps owning pointers, retires what it replaces.
void applyEngineCommand (PlaybackAudioContext& context, const EngineCommand& command) noexcept;

// Start of an audio block: applies the queued commands in order. A command that changes what the
// playing pad is (pad selection, length, a track's notes, all snapshots) restarts the randomiser
// count and cancels a mutation in progress. Commands wait in the queue for a later block while
// the overflow list could not take their retirements. Returns how many were applied.
int applyQueuedCommands (EngineCommandQueue& commands, PlaybackAudioContext& context) noexcept;

// Frees, off the audio thread, whatever the audio thread gives back on the resource-out queue.
// Polls every 250 ms; on exit it drains the queue once more.
class MemoryFreeThread : public juce::Thread
{
public:
    static constexpr int pollIntervalMs = 250;

    explicit MemoryFreeThread (EngineCommandQueue& resourceOutQueue);
    // Stops the thread as stop() does.
    ~MemoryFreeThread() override;

    // Asks the thread to end and waits for it, however long a loaded machine takes: it is never
    // killed (a thread killed inside its frees can leave the heap's lock held, and the forced
    // unwind ends the host's whole process).
    void stop();

    void run() override;
    // Frees every queued retirement. The thread's own job; callable directly while it is not running.
    void drainResourceQueue() noexcept;

private:
    EngineCommandQueue* resourceOut;

    JUCE_DECLARE_NON_COPYABLE (MemoryFreeThread)
};
} // namespace grovik
