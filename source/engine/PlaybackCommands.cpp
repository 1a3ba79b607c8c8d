/*
 * Applies queued engine commands to the scheduler, the snapshots and the rendered pads at the
 * start of an audio block, without freeing memory there. An object that a command replaces or
 * leaves unused goes to the RetirementChannel, which passes it to the resource-out queue or holds
 * it in its overflow list until the queue has room. MemoryFreeThread empties that queue and
 * deletes the objects. The queue must outlive the thread, whose last drain still reads it.
 */
#include "engine/PlaybackCommands.h"

#include <algorithm>

namespace grovik
{
void freeCommandObjects (EngineCommand& command) noexcept
{
    // Deleting a null pointer does nothing, so a command that owns one object, several or none
    // takes the same path.
    delete command.events;
    delete command.snapshots;
    delete command.mutationSnapshot;
    delete command.fxLanes;
    delete command.buffer;
    // Cleared so that a second call on the same command frees nothing twice.
    command.events = nullptr;
    command.snapshots = nullptr;
    command.mutationSnapshot = nullptr;
    command.fxLanes = nullptr;
    command.buffer = nullptr;
}

void discardQueuedCommands (EngineCommandQueue& queue) noexcept
{
    EngineCommand command;
    while (queue.tryDequeue (command))
        freeCommandObjects (command);
}

// The whole overflow list is allocated here, so retire() can store into it on the audio thread
// without allocating.
RetirementChannel::RetirementChannel (EngineCommandQueue& resourceOutQueue)
    : queue (resourceOutQueue), overflow (new EngineCommand[(size_t) overflowCapacity])
{
}

RetirementChannel::~RetirementChannel()
{
    // Only the first overflowCount entries are live. Those behind them can be stale copies, left
    // by flushOverflow, of commands already sent or moved down; freeing them would free the same
    // objects twice.
    for (int i = 0; i < overflowCount; ++i)
        freeCommandObjects (overflow[(size_t) i]);
}

void RetirementChannel::retire (const EngineCommand& command) noexcept
{
    if (! command.ownsAnything())
        return;

    // Keep the order: while older retirements wait, newer ones wait behind them.
    if (overflowCount == 0 && queue.tryEnqueue (command))
        return;

    // applyQueuedCommands keeps room for every retirement of the command it applies.
    jassert (overflowCount < overflowCapacity);
    // jassert disappears in release builds, so this test is what keeps the write inside the array
    // there.
    if (overflowCount < overflowCapacity)
        overflow[(size_t) overflowCount++] = command;
}

void RetirementChannel::flushOverflow() noexcept
{
    // Sends from the front until the queue refuses one, then closes the gap so that the oldest is
    // again first. With 5 waiting and room for 2, entries 2 to 4 move to 0 to 2 and the count
    // becomes 3.
    int sent = 0;
    while (sent < overflowCount && queue.tryEnqueue (overflow[(size_t) sent]))
        ++sent;
    if (sent == 0)
        return;
    for (int i = sent; i < overflowCount; ++i)
        overflow[(size_t) (i - sent)] = overflow[(size_t) i];
    overflowCount -= sent;
}

namespace
{
bool isValidSlot (const PlaybackSnapshotSet& set, int slot) noexcept
{
    // Slots end at 16 although a set starts with 128 snapshots. The size test covers a replacement
    // vector that is shorter, the null test one that is absent.
    return set.snapshots != nullptr && slot >= 0 && slot < 16 && slot < (int) set.snapshots->size();
}

void retireCommandObjects (RetirementChannel& retirements, const EngineCommand& command) noexcept
{
    retirements.retire (command);
}

void cancelMutation (PlaybackAudioContext& context) noexcept
{
    auto& scheduler = context.scheduler;
    if (scheduler.randomiserCycles.load (std::memory_order_relaxed) != 0)
        scheduler.slotLoopPending = true;
    scheduler.loopCount = 0;
    scheduler.randomiserProgress.store (-1.0f, std::memory_order_relaxed);

    auto& set = context.snapshotSet;
    // A waiting mutation is given back only together with an active one; with none active it stays
    // in place.
    if (set.activeMutation != nullptr)
    {
        EngineCommand active;
        active.mutationSnapshot = set.activeMutation.release();
        context.retirements.retire (active);

        EngineCommand next;
        // This may be null; retire() then sends nothing.
        next.mutationSnapshot = set.nextMutation.release();
        context.retirements.retire (next);
    }
}

void sendMidi (PlaybackAudioContext& context, int status, int channel, int note, int velocity) noexcept
{
    if (context.midiOut == nullptr)
        return;
    Zel::MidiOutEvent event;
    event.samplePosition = 0;
    // Channels count from 1 but the low four bits of the status byte count from 0: note-on 0x90
    // for channel 10 becomes 0x99. Clamping keeps an out-of-range channel from changing the
    // message type.
    event.status = (std::uint8_t) (status + std::clamp (channel - 1, 0, 15));
    event.data1 = (std::uint8_t) (note & 0x7F);
    event.data2 = (std::uint8_t) velocity;
    context.midiOut->renderMidiEvent (context.transport, event);
}
} // namespace

void applyEngineCommand (PlaybackAudioContext& context, const EngineCommand& command) noexcept
{
    auto& scheduler = context.scheduler;
    auto& set = context.snapshotSet;

    switch (command.type)
    {
        case EngineCommandType::SetTrackEnabled:
            if (isValidTrack (command.track))
            {
                scheduler.trackEnabled[(size_t) command.track].exchange (command.enabled ? 1 : 0);
                scheduler.flushTracks (-1, command.track, context.transport);
            }
            break;

        case EngineCommandType::SelectSlot:
            // Only the request is recorded here; playingSlot is left as it is.
            scheduler.pendingSlot = command.slot;
            scheduler.pendingSwitchGrace = false;
            break;

        case EngineCommandType::SetSlotLength:
            if (isValidSlot (set, command.slot))
            {
                (*set.snapshots)[(size_t) command.slot].setLength (command.length);
                if (command.slot == scheduler.playingSlot.load (std::memory_order_relaxed))
                    scheduler.flushAllNotes (context.transport, 0);
            }
            break;

        case EngineCommandType::SetSlotFxLanes:
            if (command.fxLanes != nullptr)
            {
                if (isValidSlot (set, command.slot))
                    (*set.snapshots)[(size_t) command.slot].fxWindow = *command.fxLanes;
                // The lanes were copied by value into the snapshot, so the command's object is
                // given back whether or not the slot was valid.
                EngineCommand retired;
                retired.fxLanes = command.fxLanes;
                context.retirements.retire (retired);
            }
            break;

        case EngineCommandType::SetTrackEvents:
        {
            // The copy starts out holding the incoming list. If the slot and track exist, that
            // pointer is replaced below by the old list, so exactly one of the two lists is
            // retired.
            EngineCommand retired = command;
            retired.snapshots = nullptr;
            retired.mutationSnapshot = nullptr;
            retired.fxLanes = nullptr;
            retired.buffer = nullptr;

            auto* snapshot = isValidSlot (set, command.slot) ? &(*set.snapshots)[(size_t) command.slot] : nullptr;
            if (snapshot != nullptr && snapshot->tracks != nullptr && isValidTrack (command.track)
                && command.track < (int) snapshot->tracks->size())
            {
                scheduler.flushAllNotes (context.transport, 0);
                auto& events = (*snapshot->tracks)[(size_t) command.track].events;
                // release() has to come before reset(): resetting a pointer that still holds the
                // old list would delete it on the audio thread.
                retired.events = events.release();
                events.reset (command.events);
            }
            // Otherwise the list has nowhere to go and is given back as it came.
            context.retirements.retire (retired);
            break;
        }

        case EngineCommandType::MidiNoteOn:
            sendMidi (context, 0x90, command.midiChannel, command.midiNote, 90);
            break;

        case EngineCommandType::MidiNoteOff:
            sendMidi (context, 0x80, command.midiChannel, command.midiNote, 64);
            break;

        case EngineCommandType::ReplaceSnapshots:
        {
            scheduler.flushAllNotes (context.transport, 0);
            EngineCommand retired;
            retired.snapshots = set.snapshots.release();
            // A null vector is accepted; isValidSlot then rejects every slot until another one
            // arrives.
            set.snapshots.reset (command.snapshots);
            context.retirements.retire (retired);
            break;
        }

        case EngineCommandType::SetMutationSnapshot:
        {
            EngineCommand retired;
            // Only the waiting mutation is replaced; an active one plays on.
            retired.mutationSnapshot = set.nextMutation.release();
            context.retirements.retire (retired);
            set.nextMutation.reset (command.mutationSnapshot);
            break;
        }

        case EngineCommandType::SetSlotBuffer:
        {
            EngineCommand retired;
            if (command.pad >= 0 && command.pad < (int) context.renderedPads.size())
            {
                auto& pad = context.renderedPads[(size_t) command.pad];
                retired.buffer = pad.buffer;
                // A null buffer is stored too, which leaves the pad without rendered audio while
                // its old buffer is retired.
                pad.buffer = command.buffer;
                pad.sampleRate = command.bufferSampleRate;
            }
            else
            {
                // No pad takes it: give the buffer back rather than lose it.
                retired.buffer = command.buffer;
            }
            context.retirements.retire (retired);
            break;
        }

        case EngineCommandType::EngineStarted:
            context.engineRunning.store (true);
            break;

        default:
            if (context.unhandledCommands != nullptr)
                context.unhandledCommands->fetch_add (1, std::memory_order_relaxed);
            // The command is retired whole, as one entry, so whatever objects it carries are still
            // freed.
            retireCommandObjects (context.retirements, command);
            break;
    }
}

int applyQueuedCommands (EngineCommandQueue& commands, PlaybackAudioContext& context) noexcept
{
    context.retirements.flushOverflow();

    int applied = 0;
    // Checked before each command, because one that has been applied can no longer be put off.
    // With 1021 entries waiting there is room for 3 and the loop goes on; with 1022 it stops.
    while (context.retirements.overflowRoom() >= RetirementChannel::maxRetirementsPerCommand)
    {
        auto* front = commands.peek();
        if (front == nullptr)
            break;
        // Copied because the type is still needed after pop(), when the queue may reuse the entry
        // `front` points to.
        const EngineCommand command = *front;
        applyEngineCommand (context, command);
        commands.pop();
        ++applied;

        const bool changesPlayingPad = command.type == EngineCommandType::SelectSlot
                                       || command.type == EngineCommandType::SetSlotLength
                                       || command.type == EngineCommandType::SetTrackEvents
                                       || command.type == EngineCommandType::ReplaceSnapshots;
        // The test looks at the type alone: a new length for a pad that is not playing cancels the
        // mutation too.
        if (changesPlayingPad)
            cancelMutation (context);
    }
    return applied;
}

// Constructing the object does not start the thread; the owner has to do that.
MemoryFreeThread::MemoryFreeThread (EngineCommandQueue& resourceOutQueue)
    : juce::Thread ("Vemor.resourceOutMessageQueue"), resourceOut (&resourceOutQueue)
{
}

MemoryFreeThread::~MemoryFreeThread()
{
    stop();
}

void MemoryFreeThread::stop()
{
    // The flag is set before the wake-up. The other way round, the thread could wake, see no
    // request to exit and sleep for another full interval.
    signalThreadShouldExit();
    notify();
    waitForThreadToExit (-1);
}

void MemoryFreeThread::run()
{
    while (! threadShouldExit())
    {
        drainResourceQueue();
        wait (pollIntervalMs);
    }
    // Catches what was queued after the last pass of the loop, or everything if the exit request
    // came before the first pass.
    drainResourceQueue();
}

void MemoryFreeThread::drainResourceQueue() noexcept
{
    discardQueuedCommands (*resourceOut);
}
} // namespace grovik
