/*
 * Turns the transport's position into hits, FX steps, pad switches and gain changes at exact
 * samples, and writes the engine's audio with them in place. Each block goes through renderBlock:
 * beginBlock settles mode, pad and transport state, a walk over the samples fills the event and
 * gain lists, and pullEngine pulls the audio while feeding those lists to the engine in sample
 * order. BlockContext carries what the whole block shares and SampleContext what one sample's
 * stages pass on, so the stages must run in their given order. The engine performs whole periods,
 * which can reach past the block, so predictTail starts the notes on those frames ahead and the
 * following blocks confirm or release them.
 */
#include "engine/EventScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grovik
{
namespace
{
// The last frame in [lo, hi] for which `holds` is true, where it holds at lo and, once it fails,
// fails for every later frame: hi itself is tried first, then a binary search.
template <typename Holds>
int lastFrameWhere (int lo, int hi, Holds&& holds) noexcept
{
    if (holds (hi))
        return hi;
    // Between rounds `holds` is true at lo and false at hi, so the answer stays inside the pair
    // until they are neighbours. With lo 5, hi 9 and a first failure at 7: mid 7 fails and becomes
    // hi, mid 6 holds and becomes lo, and 6 is returned.
    while (hi - lo > 1)
    {
        const int mid = lo + (hi - lo) / 2;
        (holds (mid) ? lo : hi) = mid;
    }
    return lo;
}

// The index of the first note of a sorted list that starts after `h`. Starts from `hint` (the
// answer for the previous sample, usually still right or a few notes short) and falls back to a
// binary search when the hint is off.
std::size_t firstEventAfter (const PlaybackNoteList& list, double h, std::size_t hint) noexcept
{
    const auto n = list.size();
    auto k = std::min (hint, n);
    // The hint is usable only if the note before it starts at or before `h`. When the position has
    // moved back that fails, and the walk below, which only goes forward, would return an index
    // that is too high.
    if (k == 0 || (double) list[k - 1].startTick <= h)
    {
        // At most eight notes are walked; after a longer move the binary search below is used
        // instead.
        for (int walked = 0; k < n && (double) list[k].startTick <= h && walked < 8; ++walked)
            ++k;
        if (k == n || (double) list[k].startTick > h)
            return k;
    }
    return (std::size_t) (std::upper_bound (list.begin(), list.end(), h,
                                            [] (double value, const PlaybackNote& note) { return value < (double) note.startTick; })
                          - list.begin());
}

// Positions are counted in ticks: 96000 to a beat, a quarter of that (24000) to a step and four
// beats (384000) to a bar. Bar arithmetic relies on these ratios, so the three values must change
// together.
constexpr double ticksPerBeat = 96000.0;
constexpr double ticksPerStepD = 24000.0;
constexpr std::int64_t ticksPerBar = 384000;
// The FX lead is given in frames at the engine's rate, about 8 ms (352 / 44100), and beginBlock
// converts it to host samples.
constexpr double fxLeadEngineFrames = 352.0;
constexpr double engineRate = 44100.0;
// The largest gain change per frame, so a full fade between 0 and 1 takes 128 frames.
constexpr float gainStep = 1.0f / 128.0f;
constexpr int engineChunk = 64;
// Below this many ticks per sample (a tempo near zero) consecutive sample positions may round to
// the same tick, and every sample is looked at on its own.
constexpr double minTicksPerSampleForRuns = 1.0e-2;

// Rounds towards minus infinity, so a position just before zero belongs to bar -1. A plain cast
// would put it in bar 0 together with the first real bar, and the crossing at zero would go
// unnoticed.
std::int64_t floorDiv (double position, double unit) noexcept
{
    return (std::int64_t) std::floor (position / unit);
}

// MIDI channels are numbered 1 to 16 in the tables and 0 to 15 in a status byte. Values outside
// the range are clamped, so 0 gives channel index 0 and 20 gives 15, and the sum with the status
// nibble cannot spill into another message type.
std::uint8_t channelIndex (int midiChannel) noexcept
{
    return (std::uint8_t) std::clamp (midiChannel - 1, 0, 15);
}

// Returns null for a missing list or a slot outside it, so callers must be ready for no pad at
// all. The pointer refers into the set's own list and is good only while that list is left alone.
const PlaybackSnapshot* snapshotOf (const PlaybackSnapshotSet& set, int slot) noexcept
{
    if (set.snapshots == nullptr || slot < 0 || slot >= (int) set.snapshots->size())
        return nullptr;
    return &(*set.snapshots)[(size_t) slot];
}

// The result is at least one beat, because callers divide by it to find the pass. Without a
// snapshot the pad counts as 32 beats long, which is 3072000 ticks.
double lengthTicksOf (const PlaybackSnapshot* snapshot) noexcept
{
    return snapshot != nullptr ? std::max (1, snapshot->lengthBeats) * ticksPerBeat : 32.0 * ticksPerBeat;
}
} // namespace

// The block's values that every stage of every sample reads.
struct EventScheduler::BlockContext
{
    juce::AudioBuffer<float>& buffer;
    SequencerEngine* engine;
    TransportState& transport;
    PlaybackSnapshotSet& snapshotSet;
    TrackTableValues tables;
    int numSamples = 0;
    int cycles = 0;
    int outChannels = 0;
    // Set when beginBlock changed the pad at once; it makes the first sample start a new pass and
    // is cleared after that sample.
    bool switchedAtBlockStart = false;
    // While this is set the block plays the pad itself and not the active mutation, since the slot
    // loop callback has just run for it.
    bool slotLoopCalledAtStart = false;
    bool engineOk = false;
    double bpm = 0.0;
    double M = 0.0;           // ticks per sample
    // The ticks this block covers. It also serves as the tolerance within which an uneven host
    // position is not taken for a jump.
    double blockTicks = 0.0;
    double loopStart = 0.0;
    double loopEnd = 0.0;
    double hostRate = 0.0;
    double fxLeadSamples = 0.0;
    // The position of each sample comes from the transport's whole sample count (positionTicks);
    // `shift` carries what a host-loop wrap or a jump moved it by inside this block.
    double shift = 0.0;
    double L = 0.0;           // the next sample's position before this sample's wrap or jump
};

// What one sample's stages work out, in the order they run.
struct EventScheduler::SampleContext
{
    int j = 0;
    int slot = 0;
    const PlaybackSnapshot* snap = nullptr;
    double lenTicks = 0.0;
    // Transport.
    double l = 0.0;
    bool wrapped = false;
    bool jumped = false;
    bool discontinuity = false;
    bool stalled = false;
    bool switchDue = false;
    double jumpTarget = 0.0;
    // Pad switch.
    bool graceSwitched = false;
    // Absolute ticks, one tick before the bar line, so that a hit exactly on the line is inside
    // the window.
    double graceWindowStart = 0.0;
    // Pass and pattern.
    double f = 0.0;           // the pass's origin (ticks)
    const PlaybackSnapshot* p = nullptr;
    bool stepForced = false;
    // The window is open at `h` and closed at `t`: a hit on the last position belongs to the
    // previous sample, one on this position to this sample. Consecutive windows therefore meet
    // without playing a hit twice or missing it.
    double h = 0.0;           // the hit window (h, t], loop-relative
    double t = 0.0;
    int pBeats = 32;
    double pTicks = 0.0;
    double stepTicks = 0.0;
    int step = 0;
    bool stepChanged = false;
};

PlaybackTrackTables::PlaybackTrackTables() noexcept
{
    for (int t = 0; t < numTracks; ++t)
    {
        tableSlots[(size_t) t].store (0);
        midiNotes[(size_t) t].store (0);
        midiRoutings[(size_t) t].store (0);
        midiChannels[(size_t) t].store (1);
        regionStart[(size_t) t].store (0.0f);
        regionEnd[(size_t) t].store (1.0f);
        regionFlags[(size_t) t].store (0);
        chokeGroups[(size_t) t].store (0);
    }
}

// An invalid track is ignored. The parts go into separate atomics, so a setter does not block the
// thread that reads them.
void PlaybackTrackTables::setRegion (int track, const TrackRegion& region) noexcept
{
    if (! isValidTrack (track))
        return;
    regionStart[(size_t) track].store (region.start, std::memory_order_relaxed);
    regionEnd[(size_t) track].store (region.end, std::memory_order_relaxed);
    regionFlags[(size_t) track].store (region.flags, std::memory_order_relaxed);
}

// Copies all the tables into plain values. renderBlock does this once, so every sample of the
// block sees the same settings, and a change made meanwhile counts from the next block.
TrackTableValues PlaybackTrackTables::read() const noexcept
{
    TrackTableValues v;
    for (size_t t = 0; t < (size_t) numTracks; ++t)
    {
        v.tableSlots[t] = tableSlots[t].load (std::memory_order_relaxed);
        v.midiNotes[t] = midiNotes[t].load (std::memory_order_relaxed);
        v.midiRoutings[t] = midiRoutings[t].load (std::memory_order_relaxed);
        v.midiChannels[t] = midiChannels[t].load (std::memory_order_relaxed);
        v.regions[t] = { regionStart[t].load (std::memory_order_relaxed), regionEnd[t].load (std::memory_order_relaxed),
                         regionFlags[t].load (std::memory_order_relaxed) };
        v.chokeGroups[t] = chokeGroups[t].load (std::memory_order_relaxed);
    }
    return v;
}

// Allocates two queues for each track, one for the note-offs still to send and one for the notes
// shown as sounding. Tracks start enabled, and -1 in `lastTriggered` means that no hit has been
// played in this pass.
EventScheduler::EventScheduler (Zel::MIDIEventRenderer* renderer, SlotLoopCallback slotLoop, MutationCallback mutationActivated)
    : midiRenderer (renderer), onSlotLoop (std::move (slotLoop)), onMutationActivated (std::move (mutationActivated))
{
    for (int t = 0; t < numTracks; ++t)
    {
        pendingNoteOffs[(size_t) t] = std::make_unique<ScheduledNoteQueue> ((size_t) noteQueueSize);
        soundingNotes[(size_t) t] = std::make_unique<ScheduledNoteQueue> ((size_t) noteQueueSize);
        trackEnabled[(size_t) t].store (1, std::memory_order_relaxed);
    }
    lastTriggered.fill (-1);
}

// Notes that went to the engine have no MIDI note-off, so they are skipped here. The status byte
// is 0x80 plus the channel index: index 9 gives 0x89, a note-off on channel 10.
void EventScheduler::sendNoteOff (const TransportState& transport, const ScheduledNote& note, int samplePosition) noexcept
{
    if (! note.toMidi || midiRenderer == nullptr)
        return;
    Zel::MidiOutEvent event;
    event.samplePosition = samplePosition;
    event.status = (std::uint8_t) (0x80 + note.midiChannelIndex);
    event.data1 = note.midiNote;
    event.data2 = note.velocity;
    midiRenderer->renderMidiEvent (transport, event);
}

// Sends the note-offs of all waiting notes at the given sample and forgets the sounding ones. Used
// when the position or the pad changes, because the stored end ticks belong to the old timeline
// and might not be reached. It does not stop engine voices; callers do that separately.
void EventScheduler::flushAllNotes (const TransportState& transport, int samplePosition) noexcept
{
    // Minus infinity makes the next releaseNotes look at the queues again, which is what brings
    // the sounding flags up to date after they were emptied.
    queuesDueFrom = -std::numeric_limits<double>::infinity();
    for (int t = 0; t < numTracks; ++t)
    {
        ScheduledNote note;
        while (pendingNoteOffs[(size_t) t]->tryDequeue (note))
            sendNoteOff (transport, note, samplePosition);
        while (soundingNotes[(size_t) t]->pop())
        {
        }
    }
}

// Works from the front and stops at the first note with another tag, so notes behind it stay even
// if their tag matches. A tag of -1 accepts all of them. The note-offs go out at the block's first
// sample.
void EventScheduler::flushTrackQueue (int tag, ScheduledNoteQueue& queue, const TransportState& transport) noexcept
{
    queuesDueFrom = -std::numeric_limits<double>::infinity();
    while (auto* front = queue.peek())
    {
        if (tag != -1 && front->tag != tag)
            break;
        const auto note = *front;
        queue.pop();
        sendNoteOff (transport, note, 0);
    }
}

// A track of -1 means all tracks, and any other invalid number does nothing. Only the note-off
// queues are flushed; the sounding queues run out by their own end ticks.
void EventScheduler::flushTracks (int tag, int track, const TransportState& transport) noexcept
{
    if (track == -1)
    {
        for (auto& queue : pendingNoteOffs)
            flushTrackQueue (tag, *queue, transport);
    }
    else if (isValidTrack (track))
    {
        flushTrackQueue (tag, *pendingNoteOffs[(size_t) track], transport);
    }
}

// Lets the snapshot's tracks play a start tick again that was already triggered in this pass.
// Tracks the snapshot does not have keep their marks, unless it has no track list, when all are
// cleared.
void EventScheduler::clearLastTriggered (const PlaybackSnapshot& snapshot) noexcept
{
    const int count = snapshot.tracks != nullptr ? std::min ((int) snapshot.tracks->size(), numTracks) : numTracks;
    for (int t = 0; t < count; ++t)
        lastTriggered[(size_t) t] = -1;
}

// Makes `slot` the playing pad. The old pad's notes are flushed in the same step, so their
// note-offs land on the sample of the switch, and `slotLoopPending` asks a later beginBlock to
// report the new pad. `mode` refers to the caller's playback mode and is changed only if a mode
// was waiting for the switch.
void EventScheduler::switchSlot (int slot, TransportState& transport, int& mode, int samplePosition) noexcept
{
    playingSlot.store (slot, std::memory_order_relaxed);
    flushAllNotes (transport, samplePosition);
    slotLoopPending = true;

    if (onSlotLoop)
        onSlotLoop (-1, true);

    bufferSlot = slot;

    // A mode change that was waiting for the pad takes effect together with it, and -1 marks it as
    // used.
    if (pendingPlaybackMode != -1)
    {
        mode = pendingPlaybackMode;
        pendingPlaybackMode = -1;
        // Into mode 1 the engine fades from whatever gain it has down to 0. Into another mode it
        // is set to 0 first and then rises to 1, so it comes in with a ramp.
        if (mode == 1)
            changeEngineGain (samplePosition, false, engineGain, 0.0f);
        else
            changeEngineGain (samplePosition, true, 0.0f, 1.0f);
        playbackMode = mode;
    }
}

// Queues one step of the FX lanes. The event holds pointers to the lanes and the rack, so the
// snapshot they belong to must stay alive until pullEngine has sent it in the same block.
void EventScheduler::playFxStep (const FxLaneWindow& window, const FxLanes& lanes, int sample, int step, double tempo,
                                 double leadSeconds) noexcept
{
    EngineEvent event;
    event.sample = sample;
    // The stop goes out only on the change from unmuted to muted; repeated at each step it would
    // have nothing new to stop.
    if (window.rack.muted && ! fxMuted)
    {
        event.kind = EngineEvent::Kind::fxStop;
        queueEngineEvent (event);
    }
    fxMuted = window.rack.muted;
    event.kind = EngineEvent::Kind::fxStep;
    event.lanes = &lanes;
    event.rack = &window.rack;
    event.lengthInSteps = window.length;
    event.step = step;
    // A step is a quarter of a beat: at 120 BPM 60 / 120 * 0.25 = 0.125 s. The tempo is held at 1
    // or more, so a tempo of zero does not divide by zero.
    event.stepSeconds = 60.0 / std::max (1.0, tempo) * 0.25;
    event.leadSeconds = leadSeconds;
    queueEngineEvent (event);
}

// Events must be queued in rising sample order, because pullEngine looks only at the next one in
// the list. When the list is full the event is dropped and counted, and nothing is allocated.
void EventScheduler::queueEngineEvent (const EngineEvent& event) noexcept
{
    if (engineEventCount >= maxEngineEvents)
    {
        droppedEngineEvents.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    engineEvents[(size_t) engineEventCount++] = event;
}

void EventScheduler::changeEngineGain (int sample, bool setsGain, float gain, float target) noexcept
{
    // Outside a block's sample walk (or with no room) the change takes effect at once.
    if (! collectingEvents || gainChangeCount >= maxGainChanges)
    {
        if (setsGain)
            engineGain = gain;
        engineGainTarget = target;
        return;
    }
    // During the walk the change is only noted with its sample. The engine's audio for the block
    // has not been pulled yet, so applying it here would also affect the samples before it.
    gainChanges[(size_t) gainChangeCount++] = { sample, setsGain, gain, target };
}

// Hands one event to the engine, placed relative to its next period. `pulled` frames of the block
// are already out, so the event is `event.sample - pulled` frames away. An event that falls in a
// period already performed gives a negative offset and starts at the next period's first frame.
void EventScheduler::sendEngineEvent (SequencerEngine& engine, const EngineEvent& event, int pulled) noexcept
{
    engine.startEventsAt (std::max (0, engine.framesIntoNextPeriod (event.sample - pulled)));
    switch (event.kind)
    {
        case EngineEvent::Kind::note:
            engine.playNote (event.note);
            notesSent.fetch_add (1, std::memory_order_relaxed);
            break;
        case EngineEvent::Kind::stopVoices:
            engine.stopAllVoices (*event.regions);
            break;
        case EngineEvent::Kind::fxStop:
            engine.sendFxStop();
            break;
        case EngineEvent::Kind::fxStep:
            engine.sendFxStepEvents (*event.lanes, *event.rack, event.lengthInSteps, event.step, event.stepSeconds,
                                     event.leadSeconds);
            fxStepsSent.fetch_add (1, std::memory_order_relaxed);
            break;
    }
}

// Pulls the block's audio in chunks and stops between them to deliver what the walk queued. An
// event must reach the engine before the period that holds it is performed, while a gain change
// must wait until its own sample. With no running engine the events are discarded.
void EventScheduler::pullEngine (BlockContext& b) noexcept
{
    const int eventCount = engineEventCount;
    const int gainCount = gainChangeCount;
    engineEventCount = 0;
    gainChangeCount = 0;
    int nextEvent = 0, nextGain = 0, pulled = 0;

    if (b.engineOk)
    {
        auto& engine = *b.engine;
        // Releases go in ahead of the block's own events, so they are placed at the next period's
        // start before any new note is.
        sendReleases (engine);
        const int period = std::max (1, engine.periodFrames());
        while (pulled < b.numSamples)
        {
            // The events that the engine's next period holds (or one it already performed, which
            // they can only follow) go in before it is performed.
            while (nextEvent < eventCount
                   && engine.framesIntoNextPeriod (engineEvents[(size_t) nextEvent].sample - pulled) < period)
                sendEngineEvent (engine, engineEvents[(size_t) nextEvent++], pulled);
            while (nextGain < gainCount && gainChanges[(size_t) nextGain].sample <= pulled)
            {
                const auto& change = gainChanges[(size_t) nextGain++];
                if (change.setsGain)
                    engineGain = change.gain;
                engineGainTarget = change.target;
            }

            // Up to the next period's start (its first frame performs it), the next event or the
            // next gain change.
            const int before = engine.framesBeforeNextPeriod();
            // The chunk ends at whichever comes first. With 256 frames left, the next period 40
            // frames away and a gain change 10 away, 10 frames are pulled. The lower bound of 1
            // keeps the loop moving when something is due right now.
            int chunk = std::min (b.numSamples - pulled, before > 0 ? before : 1);
            if (nextEvent < eventCount)
                chunk = std::min (chunk, std::max (1, engineEvents[(size_t) nextEvent].sample - pulled));
            if (nextGain < gainCount)
                chunk = std::min (chunk, std::max (1, gainChanges[(size_t) nextGain].sample - pulled));
            const int written = writeEngineFrames (b.buffer, b.outChannels, engine, pulled, chunk);
            pulled += written;
            if (written < chunk)
            {
                // The engine failed: no more output or events in this block, and FX events
                // counted as sent ahead were not.
                b.engineOk = false;
                if (nextEvent < eventCount)
                    lastFxAheadTick = noFxAheadTick;
                // Notes counted as started ahead may not have been: the next block starts afresh.
                predictedCount = 0;
                stopStartedAheadAt = -1;
                performedUpTo = 0;
                break;
            }
        }
        // Events in a period the engine has not performed yet: they start inside it.
        if (b.engineOk)
            while (nextEvent < eventCount)
                sendEngineEvent (engine, engineEvents[(size_t) nextEvent++], pulled);
    }

    // Gain changes the pull did not reach still take effect.
    while (nextGain < gainCount)
    {
        const auto& change = gainChanges[(size_t) nextGain++];
        if (change.setsGain)
            engineGain = change.gain;
        engineGainTarget = change.target;
    }
}

// Called whenever the transport is stopped or starting, so a bar jump that was requested but not
// reached does not carry over into the next start. A progress of -1 means there is none to show.
void EventScheduler::resetLoopBookkeeping() noexcept
{
    loopOrigin = 0;
    jumpBar.store (-1, std::memory_order_relaxed);
    loopCount = 0;
    randomiserProgress.store (-1.0f, std::memory_order_relaxed);
}

// Clears only the flags; the callers empty the queues behind them, or releaseNotes would set the
// flags again.
void EventScheduler::clearSounding() noexcept
{
    for (auto& flag : trackSounding)
        flag.exchange (0, std::memory_order_relaxed);
}

// Keeps the engine running and audible in blocks where the transport is stopped and there is no
// sample walk. The frames are copied at full level, without the engine gain. Both engine channels
// are pulled even for mono output, as the engine fills two buffers.
void EventScheduler::renderEngineOnly (int numOutputChannels, juce::AudioBuffer<float>& buffer, SequencerEngine* engine,
                                       int numSamples) noexcept
{
    if (engine == nullptr || ! engine->isRunning())
        return;

    const int channels = std::min ({ numOutputChannels, buffer.getNumChannels(), 2 });
    float frames[2][engineChunk];
    for (int start = 0; start < numSamples; start += engineChunk)
    {
        const int count = std::min (engineChunk, numSamples - start);
        const int pulled = engine->pullFrames (frames[0], frames[1], count);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom (c, start, frames[c], pulled);
        if (pulled < count)
            return;
    }
}

// Writes `count` engine frames at `start`, scaled by the engine gain, and returns how many were
// written. A result below `count` means the engine delivered too little, which pullEngine takes as
// a failure for the rest of the block.
int EventScheduler::writeEngineFrames (juce::AudioBuffer<float>& buffer, int outChannels, SequencerEngine& engine,
                                       int start, int count) noexcept
{
    float frames[2][engineChunk];
    float* out[2] = { nullptr, nullptr };
    for (int c = 0; c < outChannels; ++c)
        out[c] = buffer.getWritePointer (c, start);
    int done = 0;
    while (done < count)
    {
        const int want = std::min (engineChunk, count - done);
        const int pulled = engine.pullFrames (frames[0], frames[1], want);
        // Mostly the gain holds still: a plain scaled copy per channel.
        if (engineGain == engineGainTarget)
        {
            const float gain = engineGain;
            for (int c = 0; c < outChannels; ++c)
            {
                float* o = out[c] + done;
                const float* f = frames[c];
                for (int i = 0; i < pulled; ++i)
                    o[i] = f[i] * gain;
            }
            done += pulled;
            if (pulled < want)
                break;
            continue;
        }
        for (int i = 0; i < pulled; ++i)
        {
            // The gain moves one step per frame and is clamped to its target, so it ends exactly
            // on it. The equality test above depends on that to return to the plain copy.
            if (engineGain < engineGainTarget)
                engineGain = std::min (engineGainTarget, engineGain + gainStep);
            else if (engineGain > engineGainTarget)
                engineGain = std::max (engineGainTarget, engineGain - gainStep);
            for (int c = 0; c < outChannels; ++c)
                out[c][done + i] = frames[c][i] * engineGain;
        }
        done += pulled;
        if (pulled < want)
            break;
    }
    return done;
}

// Prepares the block and returns whether its samples should be walked. Pending requests are
// handled before the transport state, so a pad chosen while stopped is in place before the early
// returns. False means stopped, stopping or an empty block.
bool EventScheduler::beginBlock (BlockContext& b, int requestedMode) noexcept
{
    // On a return to mode 0 the engine starts silent and ramps up. Leaving mode 0 by this path
    // does not touch the gain.
    if (requestedMode != playbackMode)
    {
        if (requestedMode == 0)
        {
            engineGain = 0.0f;
            engineGainTarget = 1.0f;
        }
        playbackMode = requestedMode;
    }

    // The exchange reads and clears the flag in one step, so each change restarts the cycle count
    // once. The slot loop is reported again only if the randomiser has cycles.
    if (settingsChanged.exchange (false))
    {
        slotLoopPending = b.cycles > 0;
        loopCount = 0;
        randomiserProgress.store (-1.0f, std::memory_order_relaxed);
    }

    // -1 means no request, and a slot number outside the range is discarded.
    if (pendingSlot != -1)
    {
        const int k = pendingSlot;
        pendingSlot = -1;
        if (k >= 0 && k < slotCount)
        {
            const int playing = playingSlot.load (std::memory_order_relaxed);
            if (b.transport.state == TransportState::playingState)
            {
                // While playing, the pad waits for a bar line, and choosing the pad that already
                // plays cancels a waiting one. `lastBarIndex` is forgotten so that the next sample
                // takes the current bar as its starting point and can test the grace period.
                queuedSlot = k == playing ? -1 : k;
                lastBarIndex = noBarIndex;
                graceArmed = k != playing && pendingSwitchGrace;
            }
            else
            {
                // In any state but plain playing there is no bar to wait for, so the pad changes
                // at once, also in the block in which the transport starts.
                queuedSlot = -1;
                switchSlot (k, b.transport, playbackMode, 0);
                slotChangeToReport = k;
                b.switchedAtBlockStart = true;
            }
        }
    }

    b.engineOk = b.engine != nullptr && b.engine->isRunning();
    // The snapshots may have changed since the last block, so the result of the previous hit scan
    // is dropped and playHits looks at the lists again.
    hitScanOf = nullptr;

    switch (b.transport.state)
    {
        // Runs for each block while stopped. Sounding notes are dropped here as well because
        // releaseNotes, which would normally retire them, runs only in the sample walk.
        case TransportState::stopped:
            resetLoopBookkeeping();
            for (auto& queue : soundingNotes)
                while (queue->pop())
                {
                }
            queuesDueFrom = -std::numeric_limits<double>::infinity();
            clearSounding();
            return false;

        case TransportState::stoppedThisBlock:
            resetLoopBookkeeping();
            // A pad still waiting for its bar is taken now, because no bar line will come while
            // the transport is stopped.
            if (queuedSlot != -1)
            {
                const int q = queuedSlot;
                queuedSlot = -1;
                switchSlot (q, b.transport, playbackMode, 0);
                slotChangeToReport = q;
            }
            lastTriggered.fill (-1);
            flushAllNotes (b.transport, 0);
            if (b.engineOk)
            {
                // The stop goes straight to the engine and not through the event list: this block
                // has no sample walk, and renderBlock turns the engine off for its pullEngine
                // call.
                b.engine->startEventsAt (std::max (0, b.engine->framesIntoNextPeriod (0)));
                b.engine->stopAllVoices (b.tables.regions);
            }
            clearSounding();
            return false;

        case TransportState::startedThisBlock:
            resetLoopBookkeeping();
            lastBarIndex = noBarIndex;
            // With no earlier position to compare with, the first sample is not tested for a jump
            // and takes its hit window from its own position.
            started = false;
            lastTriggered.fill (-1);
            slotLoopPending = b.cycles > 0;
            break;

        default:
            break;
    }

    const auto& transport = b.transport;
    b.bpm = transport.bpm;
    // Ticks per sample: 120 BPM at 48000 Hz gives 120 / (48000 * 60) * 96000 = 4. An unknown
    // sample rate gives 0, and the position-dependent shortcuts check for that.
    b.M = transport.sampleRate > 0.0 ? b.bpm / (transport.sampleRate * 60.0) * ticksPerBeat : 0.0;
    b.L = positionTicks (transport, 0);

    // Called before the first sample. The flag then keeps the active mutation out of this block.
    if (slotLoopPending)
    {
        if (onSlotLoop)
            onSlotLoop (playingSlot.load (std::memory_order_relaxed), false);
        slotLoopPending = false;
        b.slotLoopCalledAtStart = true;
    }

    b.blockTicks = b.numSamples * b.M;
    b.loopStart = onTickGrid (transport.loopStartPpq * ticksPerBeat);
    b.loopEnd = onTickGrid (transport.loopEndPpq * ticksPerBeat);
    // Works the sample rate back out of the ticks per sample, with 0 standing for no usable tempo.
    // At 48000 Hz the lead below becomes 352 * 48000 / 44100, rounded to 383 samples.
    b.hostRate = b.M > 0.0 ? b.bpm / 60.0 * ticksPerBeat / b.M : 0.0;
    b.fxLeadSamples = (double) std::llround (b.hostRate * fxLeadEngineFrames / engineRate);
    return b.numSamples > 0;
}

// Finds this sample's position after a host loop wrap or a bar jump and classes it as continuous,
// jumped or stalled. Every later stage relies on `s.l` and these flags, so this stage comes first.
void EventScheduler::followTransport (BlockContext& b, SampleContext& s) noexcept
{
    const auto& transport = b.transport;
    const double M = b.M;

    // The host's loop.
    s.l = b.L;
    // Wraps only if this sample crosses the loop end; a position that was already past it plays
    // on. With a loop from 0 to 384000, position 384002 becomes 2, and `shift` drops by 384000 so
    // that the block's later samples follow.
    if (transport.playing && transport.looping && started && b.L >= b.loopEnd && b.loopEnd >= lastPosition)
    {
        s.l = b.L - b.loopEnd + b.loopStart;
        b.shift += b.loopStart - b.loopEnd;
        s.wrapped = true;
    }

    if (! started)
        return;

    // Bar jumps.
    const int jb = jumpBar.load (std::memory_order_relaxed);
    // A jump is taken on the first sample in a new bar. The last position is raised to 0 so that
    // coming out of negative time into bar 0 does not count as a bar line.
    if (jb != -1 && s.l >= 0.0 && s.l > lastPosition
        && (std::int64_t) (s.l / (double) ticksPerBar) != (std::int64_t) (std::max (0.0, lastPosition) / (double) ticksPerBar))
    {
        // The request is used up here even if its target lies outside the pad or is the bar
        // already reached.
        jumpBar.store (-1, std::memory_order_relaxed);
        const double barStart = (double) ((std::int64_t) (s.l / (double) ticksPerBar) * ticksPerBar);
        if ((double) jb * (double) ticksPerBar < s.lenTicks)
        {
            // The target is a bar within the current pass. In a pad of 1536000 ticks, with bar 2
            // requested at bar start 1920000, it is 768000 + 1536000 * 1 = 2304000, one bar
            // further on.
            s.jumpTarget = (double) jb * (double) ticksPerBar + s.lenTicks * std::floor (barStart / s.lenTicks);
            if (s.jumpTarget != barStart)
            {
                const double move = s.jumpTarget - barStart;
                s.l += move;
                b.shift += move;
                // The transport's beat position is moved by the same distance, so MIDI events and
                // others that read it in this block agree with the pattern.
                b.transport.ppqPosition += move / ticksPerBeat;
                s.jumped = true;
                s.discontinuity = true;
            }
        }
    }

    // Discontinuities: the host moved the position.
    if (! s.jumped)
    {
        // Small irregularities are tolerated. With 4 ticks per sample and 512 samples, a forward
        // step counts as a jump above 6 + 2048 ticks and a backward one above 2048. While the host
        // loops, any step back counts, which includes the wrap made above.
        const double d = s.l - lastPosition;
        if (d < 0.0)
            s.discontinuity = transport.looping || -d > b.blockTicks;
        else
            s.discontinuity = d > 1.5 * M + b.blockTicks;
    }

    // The position did not move on. renderBlock then keeps the old `lastPosition`, and the hit
    // window stays empty until the position has passed it, so nothing sounds twice.
    if (! s.discontinuity && lastPosition >= s.l)
        s.stalled = true;

    if (s.discontinuity)
    {
        if (queuedSlot != -1 && s.l >= 0.0)
        {
            const auto barOfLast = floorDiv (lastPosition + M, (double) ticksPerBar);
            // The jump may have hidden the bar line the waiting pad needs, and the bar index is
            // about to be forgotten. The switch is due if the next sample would have been in a new
            // bar (last position 383996 plus 4 is 384000, bar 1), or if the jump landed within one
            // sample of a bar line.
            s.switchDue = (lastBarIndex != noBarIndex && barOfLast != lastBarIndex)
                          || (s.l - (double) floorDiv (s.l, (double) ticksPerBar) * (double) ticksPerBar < M);
        }
        lastBarIndex = noBarIndex;
        flushAllNotes (b.transport, s.j);
    }
}

// Changes to the waiting pad at a bar line, or shortly after one if it was chosen just too late.
// It must run before followPattern, which works out the pass and hit window from the pad set here.
void EventScheduler::switchPadAtBar (BlockContext& b, SampleContext& s) noexcept
{
    if (queuedSlot == -1 || s.l < 0.0)
        return;

    const auto barIndex = floorDiv (s.l, (double) ticksPerBar);
    const double barStart = (double) barIndex * (double) ticksPerBar;
    // The grace period is at least half a step (12000 ticks) and grows with the block. At 4 ticks
    // per sample two blocks of 512 cover 4096 ticks, so 12000 applies; two blocks of 2048 give
    // 16384.
    const double grace = std::max (12000.0, std::trunc (2.0 * b.numSamples * b.M));
    bool doSwitch = false;

    if (graceArmed && lastBarIndex == noBarIndex && barStart <= s.l && s.l < barStart + grace)
    {
        s.graceSwitched = true;
        // The hit window reaches back to just before the bar line, so the hits missed since then
        // all sound on this sample.
        s.graceWindowStart = barStart - 1.0;
        doSwitch = true;
    }
    else if (s.switchDue || (lastBarIndex != noBarIndex && lastBarIndex != barIndex))
    {
        doSwitch = true;
    }
    // Grace applies only to the first look after the pad was chosen; from then on it has to wait
    // for the next bar line.
    graceArmed = false;

    if (! doSwitch)
    {
        // Remembers the bar this sample is in, so that the next sample can tell when the bar
        // changes.
        lastBarIndex = barIndex;
        return;
    }

    const int q = queuedSlot;
    queuedSlot = -1;
    switchSlot (q, b.transport, playbackMode, s.j);
    slotChangeToReport = q;
    // predictTail may already have sent this stop, together with the new pad's notes, into a
    // period the engine has performed. A second stop would cut those notes off.
    const bool stoppedAhead = stopStartedAheadAt >= 0 && blockClock + s.j < performedUpTo;
    stopStartedAheadAt = -1;
    if (b.engineOk && ! stoppedAhead)
    {
        EngineEvent stop;
        stop.kind = EngineEvent::Kind::stopVoices;
        stop.sample = s.j;
        stop.regions = &b.tables.regions;
        queueEngineEvent (stop);
    }
    s.slot = q;
    s.snap = snapshotOf (b.snapshotSet, s.slot);
    s.lenTicks = lengthTicksOf (s.snap);
    // The grace window goes back over ticks the old pad may have triggered; left in place, its
    // marks would suppress the new pad's hits on the same ticks.
    if (s.graceSwitched && s.snap != nullptr)
        clearLastTriggered (*s.snap);
    lastBarIndex = noBarIndex;
}

// Places the sample inside the pad's pass, counts passes for the randomiser, chooses between the
// pad and its mutation, and sets the hit window and step that the next stages read.
void EventScheduler::followPattern (BlockContext& b, SampleContext& s) noexcept
{
    // Loop passes.
    s.f = s.l < 0.0 ? 0.0 : std::floor (s.l / s.lenTicks) * s.lenTicks;
    const auto origin = (std::int64_t) s.f;
    if (origin != loopOrigin || (s.discontinuity && ! s.jumped))
    {
        // A bar jump inside the same pass is not counted, but a jump by the host is. With four
        // cycles the callbacks run when the count reaches 4, 8 and so on.
        ++loopCount;
        if (b.cycles > 0 && loopCount % b.cycles == 0)
        {
            if (onSlotLoop)
                onSlotLoop (s.slot, false);
            if (onMutationActivated)
                onMutationActivated();
        }
    }

    // What plays: the pad, or its active mutation.
    s.p = s.snap;
    if (b.snapshotSet.activeMutation != nullptr && ! b.slotLoopCalledAtStart && b.cycles != 0
        && ! (s.slot >= 0 && s.slot < 16 && padLocked[(size_t) s.slot].load (std::memory_order_relaxed) != 0))
    {
        // The mutation takes over the pad's length, so that its pass and step arithmetic agrees
        // with the origin worked out from the pad.
        b.snapshotSet.activeMutation->setLength (s.snap != nullptr ? s.snap->lengthBeats : 32);
        s.p = b.snapshotSet.activeMutation.get();
    }

    // A new pass.
    if (origin != loopOrigin || s.discontinuity || b.switchedAtBlockStart)
    {
        loopOrigin = origin;
        // Otherwise the same tick in the new pass would look like one already played, and a
        // pattern with a single hit would sound only once.
        lastTriggered.fill (-1);
        s.stepForced = true;
    }

    // The hit window (h, t].
    const double M = b.M;
    // The window's start depends on how the sample was reached. After a jump to 384000 that lands
    // on 384003, with 2 ticks per sample, l - M is 384001 and would miss a hit on the target;
    // 383999.5 includes it. In steady play the window starts at the last position.
    double h;
    if (s.graceSwitched)
        h = s.graceWindowStart;
    else if (s.jumped)
        h = std::min (s.jumpTarget - 0.5, s.l - M);
    else if (s.wrapped)
        h = std::min (b.loopStart - 0.5, s.l - M);
    else if (started && ! s.discontinuity)
        h = lastPosition;
    else
        h = s.l - M;
    s.h = h - s.f;
    s.t = s.l - s.f;

    // Position fields.
    const int pBeats = s.p != nullptr ? std::max (1, s.p->lengthBeats) : 32;
    s.pBeats = pBeats;
    s.pTicks = pBeats * ticksPerBeat;
    const float fraction = s.t >= 0.0 ? (float) (s.t / s.pTicks) : 0.0f;
    loopFraction.store (fraction, std::memory_order_relaxed);
    loopBeats.store (s.t >= 0.0 ? s.t / ticksPerBeat : 0.0, std::memory_order_relaxed);
    loopLengthBeats.store ((double) pBeats, std::memory_order_relaxed);
    if (s.j == 0)
        blockStartFraction.store (fraction, std::memory_order_relaxed);
    const auto* p = s.p;
    // The step length comes from the first track and falls back to a quarter beat when there is no
    // track or its value is not positive.
    s.stepTicks = (p != nullptr && p->tracks != nullptr && ! p->tracks->empty() && (*p->tracks)[0].ticksPerStep > 0)
                      ? (double) (*p->tracks)[0].ticksPerStep
                      : ticksPerStepD;
    s.step = (int) std::trunc (s.t / s.stepTicks);
    // A forced step counts as new even with the same number, so a pass that restarts inside step 0
    // still sends its FX.
    s.stepChanged = s.step != lastStep || s.stepForced;
    lastStep = s.step;
}

// Sends each step's FX events, ahead of time where the next step can be foreseen and on the step
// itself otherwise. `lastFxAheadTick` holds the tick already sent ahead, which keeps a step from
// being sent twice. It is forgotten whenever FX cannot play.
void EventScheduler::sendFxEvents (BlockContext& b, const SampleContext& s) noexcept
{
    if (! (s.t >= 0.0 && b.engineOk && s.snap != nullptr && playbackMode == 0))
    {
        lastFxAheadTick = noFxAheadTick;
        return;
    }

    const auto& window = s.snap->fxWindow;
    // A mutation can bring its own lanes, but the rack and the lane length stay those of the pad.
    const auto& lanes = (s.p != nullptr && s.p->hasOwnFxLanes) ? s.p->fxWindow.lanes : s.snap->fxWindow.lanes;

    // The step sent ahead may not be the one that follows once the position has jumped, stalled or
    // changed pad, so it is forgotten. After a jump the FX are also stopped, because those events
    // are already with the engine.
    if (! (started && ! s.discontinuity && ! b.switchedAtBlockStart && ! s.stalled) && lastFxAheadTick != noFxAheadTick)
    {
        if (s.discontinuity && ! b.switchedAtBlockStart)
        {
            EngineEvent stop;
            stop.kind = EngineEvent::Kind::fxStop;
            stop.sample = s.j;
            queueEngineEvent (stop);
        }
        lastFxAheadTick = noFxAheadTick;
    }

    if (s.stepChanged)
    {
        // Sent now only if this step did not go out ahead. Half a tick of tolerance absorbs
        // rounding in the comparison of the two positions.
        if (lastFxAheadTick == noFxAheadTick || std::abs (lastFxAheadTick - (s.step * ticksPerStepD + s.f)) > 0.5)
            playFxStep (window, lanes, s.j, s.step, b.bpm, 0.0);
        lastFxAheadTick = noFxAheadTick;
    }

    // The next step's events go out ahead of it, by the lanes' lead.
    if (lastFxAheadTick == noFxAheadTick && ! s.stalled && b.bpm > 0.0 && b.fxLeadSamples >= 1.0)
    {
        // At 4 ticks per sample the lead of 383 samples is 1532 ticks, so the step at 24000 goes
        // out from position 22468 on.
        const double next = (s.step + 1) * ticksPerStepD + s.f;
        if (next <= s.l + b.fxLeadSamples * b.M)
        {
            const int steps = std::max (1, (int) std::llround (s.pTicks / ticksPerStepD));
            const bool wraps = s.step + 1 >= steps;
            const auto barOfL = floorDiv (s.l, (double) ticksPerBar);
            const auto barOfNext = floorDiv (next, (double) ticksPerBar);
            // Held back where something else may follow: a new mutation at the end of the pass, a
            // requested bar jump, the host's loop end or a waiting pad. The step is then sent
            // without lead when it arrives.
            const bool hold = (wraps && b.cycles > 0)
                              || (jumpBar.load (std::memory_order_relaxed) != -1 && barOfNext != barOfL)
                              || (b.transport.looping && next >= b.loopEnd - 0.5)
                              || (queuedSlot != -1 && barOfNext != barOfL);
            if (! hold)
            {
                // After the last step comes step 0 of the next pass. The lead is passed in
                // seconds, so the engine side can tell how early the event is.
                playFxStep (window, lanes, s.j, wraps ? 0 : s.step + 1, b.bpm, b.fxLeadSamples / b.hostRate);
                lastFxAheadTick = next;
            }
        }
    }
}

void EventScheduler::publishProgress (const BlockContext& b, const SampleContext& s) noexcept
{
    // Packs step and slot into one word, each plus one, so a reader gets a matching pair from a
    // single load. Step 5 of slot 2 gives 0x0603. Only the low eight bits of each are kept.
    positionWord.store ((((s.step + 1) * 256) & 0xFF00) | ((s.slot + 1) & 0xFF), std::memory_order_relaxed);
    // The share of the randomiser's whole cycle that has passed. With four cycles, a count of 5
    // and half a pass played, it is (1 + 0.5) / 4 = 0.375.
    if (b.cycles > 0)
        randomiserProgress.store ((float) (((double) (loopCount % b.cycles) * s.pTicks + s.t) / ((double) b.cycles * s.pTicks)),
                                  std::memory_order_relaxed);
}

// Plays the hits that start inside this sample's window, through MIDI for routed tracks and
// through the engine for the others. It also notes when the next hit comes, which lets later
// samples skip the search and quietRunAfter pass over them.
void EventScheduler::playHits (BlockContext& b, const SampleContext& s) noexcept
{
    const auto* p = s.p;
    // The last scan still answers for this sample if pattern and pass are the same, the window
    // continues where that scan ended and the next known hit is not reached. Anything that moves
    // the window back forces a new scan.
    const bool noHitDue = p == hitScanOf && s.f == hitScanOrigin && ! s.stepForced && ! s.discontinuity && ! s.jumped
                          && ! s.wrapped && ! s.graceSwitched && s.h >= hitScanEnd && s.t < nextHitAfterScan;
    if (p == nullptr || p->tracks == nullptr || playbackMode == 1 || noHitDue)
        return;

    const auto& tables = b.tables;
    const int trackTotal = std::min ((int) p->tracks->size(), numTracks);
    double nextHit = std::numeric_limits<double>::infinity();
    for (int i = 0; i < trackTotal; ++i)
    {
        const auto* list = (*p->tracks)[(size_t) i].events.get();
        if (list == nullptr || list->empty())
            continue;
        if (trackEnabled[(size_t) i].load (std::memory_order_relaxed) == 0)
        {
            // Silent now, but it may be switched on before the next look.
            const auto next = firstEventAfter (*list, s.t, eventCursor[(size_t) i]);
            if (next < list->size())
                nextHit = std::min (nextHit, (double) (*list)[next].startTick);
            continue;
        }

        const bool routed = tables.midiRoutings[(size_t) i] != 0;
        const auto midiNote = (std::uint8_t) (tables.midiNotes[(size_t) i] & 0x7F);
        const auto channel = channelIndex (tables.midiChannels[(size_t) i]);

        // The list is sorted by start: only its hits after h can be due.
        const auto first = firstEventAfter (*list, s.h, eventCursor[(size_t) i]);
        eventCursor[(size_t) i] = first;
        for (auto k = first; k < list->size(); ++k)
        {
            const auto& e = (*list)[k];
            const auto start = (double) e.startTick;
            if (start > s.t)
            {
                nextHit = std::min (nextHit, start);
                break;
            }
            // One start tick sounds once per track in a pass: of several notes on the same tick
            // the first in the list is played.
            if (e.startTick == lastTriggered[(size_t) i])
                continue;

            const auto velocity = (std::uint8_t) std::clamp (e.velocity, 0, 127);
            if (routed && midiRenderer != nullptr)
            {
                Zel::MidiOutEvent on;
                on.samplePosition = s.j;
                on.status = (std::uint8_t) (0x90 + channel);
                on.data1 = midiNote;
                on.data2 = velocity;
                midiRenderer->renderMidiEvent (b.transport, on);
            }
            // A hit on a frame the engine has already performed was started ahead, or it starts
            // with the engine's next period.
            if (b.engineOk && ! routed && playbackMode == 0
                && ! (blockClock + s.j < performedUpTo && startedAhead (i, loopOrigin + e.startTick, &e)))
                queueEngineEvent (noteEvent (b, s.snap, s.pBeats, i, e, s.j));

            // The note goes into two queues with different ends, one for its note-off and one for
            // the sounding flag. The ends are absolute ticks, pass origin plus the note's own
            // tick, so a note can last beyond its pass.
            ScheduledNote scheduled;
            scheduled.midiNote = midiNote;
            scheduled.velocity = velocity;
            scheduled.midiChannelIndex = channel;
            scheduled.toMidi = routed;
            scheduled.tag = -1;
            scheduled.endTick = loopOrigin + e.noteOffTick;
            pendingNoteOffs[(size_t) i]->tryEnqueue (scheduled);
            scheduled.endTick = loopOrigin + e.activeUntilTick;
            soundingNotes[(size_t) i]->tryEnqueue (scheduled);
            // The new note may end before the earliest end known so far, so releaseNotes has to
            // look again.
            queuesDueFrom = -std::numeric_limits<double>::infinity();

            lastTriggered[(size_t) i] = e.startTick;
        }
    }
    // Saved for the `noHitDue` test of the following samples; all four values belong to the same
    // scan.
    hitScanOf = p;
    hitScanOrigin = s.f;
    hitScanEnd = s.t;
    nextHitAfterScan = nextHit;
}

// Builds the engine event for a hit, both for playHits and for predictTail, so a note started
// ahead sounds like one played on its own sample. The event points to the note's locks and to the
// block's choke groups and must be sent before either goes away.
EventScheduler::EngineEvent EventScheduler::noteEvent (const BlockContext& b, const PlaybackSnapshot* snap, int patternBeats,
                                                      int track, const PlaybackNote& e, int sample) const noexcept
{
    EngineEvent event;
    event.kind = EngineEvent::Kind::note;
    event.sample = sample;
    auto& note = event.note;
    note.track = track;
    note.tableSlot = b.tables.tableSlots[(size_t) track];
    note.region = b.tables.regions[(size_t) track];
    note.velocity = e.velocity;
    note.locks = &e.locks;
    // The pad's length in seconds, even when a mutation plays: 32 beats at 120 BPM are 16 s.
    note.loopSeconds = (snap != nullptr ? snap->lengthBeats : patternBeats) * 60.0 / std::max (1.0, b.bpm);
    note.chokeGroups = &b.tables.chokeGroups;
    return event;
}

// Tells whether predictTail already started this hit and marks it as played, so one prediction
// answers for one hit. Track, absolute tick and the note's address must all agree; a hit from
// another list is therefore not mistaken for the predicted one.
bool EventScheduler::startedAhead (int track, std::int64_t tick, const PlaybackNote* note) noexcept
{
    for (int k = 0; k < predictedCount; ++k)
    {
        auto& p = predicted[(size_t) k];
        if (! p.played && p.track == track && p.tick == tick && p.note == note)
        {
            p.played = true;
            return true;
        }
    }
    return false;
}

// Closes the current set of predictions. Those the walk did not claim, for instance because the
// track was switched off in between, are put on the release list for sendReleases. Call it only
// after the frames they cover were walked or given up.
void EventScheduler::settlePredictions() noexcept
{
    for (int k = 0; k < predictedCount; ++k)
        if (! predicted[(size_t) k].played && releaseCount < maxPredictedNotes)
            releases[(size_t) releaseCount++] = predicted[(size_t) k];
    predictedCount = 0;
    stopStartedAheadAt = -1;
}

// Releases wrongly started notes by track and tag, so other notes on the same track are left
// alone.
void EventScheduler::sendReleases (SequencerEngine& engine) noexcept
{
    if (releaseCount == 0)
        return;
    // From the next period's first frame: the released notes' own periods are behind.
    engine.startEventsAt (std::max (0, engine.framesIntoNextPeriod (0)));
    for (int k = 0; k < releaseCount; ++k)
        engine.releaseNote (releases[(size_t) k].track, releases[(size_t) k].tag);
    notesReleased.fetch_add (releaseCount, std::memory_order_relaxed);
    releaseCount = 0;
}

// Starts the notes on the `tail` frames after the block, which the engine performs together with
// this block's last period; left to the next block they would start a period late. It repeats the
// walk's decisions on wraps, jumps, pads, passes and hits, so a change to those rules has to be
// made here too. Where the outcome is open it returns, and the next block plays the rest.
void EventScheduler::predictTail (BlockContext& b, int tail) noexcept
{
    const auto& transport = b.transport;
    if (tail <= 0 || ! startsNotesAhead || ! b.engineOk || playbackMode != 0 || ! started || ! (b.M > 0.0)
        || ! (transport.state == TransportState::playingState || transport.state == TransportState::startedThisBlock))
        return;

    // The block's state as its last sample left it, carried forward on copies: the projection
    // changes nothing the next block reads.
    double last = lastPosition;
    double shift = b.shift;
    auto origin = loopOrigin;
    auto triggered = lastTriggered;
    // Where each track's search stopped on the previous projected frame: the frames move forward,
    // so the next search starts there instead of searching the whole list again.
    decltype (eventCursor) cursor {};
    int slot = playingSlot.load (std::memory_order_relaxed);
    int queued = queuedSlot;
    auto barIndexOfLast = lastBarIndex;
    int jump = jumpBar.load (std::memory_order_relaxed);
    const auto& tables = b.tables;
    const bool wrapPossible = transport.playing && transport.looping;

    for (int x = 0; x < tail; ++x)
    {
        const int k = b.numSamples + x;
        auto* snap = snapshotOf (b.snapshotSet, slot);
        double lenTicks = lengthTicksOf (snap);
        double l = positionTicks (transport, k) + shift;
        double h = last;
        bool newPass = false;

        if (transport.playing && transport.looping && l >= b.loopEnd && b.loopEnd >= last)
        {
            // The wrap is a new pass (and with a pad waiting, the bar's switch is left to the
            // block).
            if (queued != -1)
                return;
            l += b.loopStart - b.loopEnd;
            shift += b.loopStart - b.loopEnd;
            h = std::min (b.loopStart - 0.5, l - b.M);
            newPass = true;
        }
        else if (jump != -1 && l >= 0.0 && l > last
                 && (std::int64_t) (l / (double) ticksPerBar) != (std::int64_t) (std::max (0.0, last) / (double) ticksPerBar))
        {
            const double barStart = (double) ((std::int64_t) (l / (double) ticksPerBar) * ticksPerBar);
            const double target = (double) jump * (double) ticksPerBar + lenTicks * std::floor (barStart / lenTicks);
            if ((double) jump * (double) ticksPerBar < lenTicks && target != barStart)
            {
                // With a pad waiting too, the bar's switch is left to the block.
                if (queued != -1)
                    return;
                l += target - barStart;
                shift += target - barStart;
                h = std::min (target - 0.5, l - b.M);
                newPass = true;
            }
            jump = -1;
        }
        // The position does not move on and no wrap or jump explains it, so there is nothing to
        // project.
        if (! (l > last) && h == last)
            return;

        // A pad queued for the bar line: its voice stop goes ahead with the new pad's notes.
        if (queued != -1 && l >= 0.0)
        {
            const auto barIndex = floorDiv (l, (double) ticksPerBar);
            if (barIndexOfLast != noBarIndex && barIndexOfLast != barIndex)
            {
                // A pad that plays rendered audio, or a randomiser whose mutation the switch
                // releases, is left to the block that gets there.
                if (pendingPlaybackMode == 1 || b.cycles != 0)
                    return;
                EngineEvent stop;
                stop.kind = EngineEvent::Kind::stopVoices;
                stop.sample = k;
                stop.regions = &b.tables.regions;
                queueEngineEvent (stop);
                // Tells switchPadAtBar that the stop for this pad change is already with the
                // engine.
                stopStartedAheadAt = blockClock + k;
                slot = queued;
                queued = -1;
                barIndexOfLast = noBarIndex;
                snap = snapshotOf (b.snapshotSet, slot);
                lenTicks = lengthTicksOf (snap);
            }
            else
            {
                barIndexOfLast = barIndex;
            }
        }

        const double f = l < 0.0 ? 0.0 : std::floor (l / lenTicks) * lenTicks;
        if ((std::int64_t) f != origin || newPass)
        {
            // A new pass may bring the randomiser's next mutation: left to the block.
            if (b.cycles > 0)
                return;
            origin = (std::int64_t) f;
            triggered.fill (-1);
        }
        const auto* p = snap;
        if (b.snapshotSet.activeMutation != nullptr && ! b.slotLoopCalledAtStart && b.cycles != 0
            && ! (slot >= 0 && slot < 16 && padLocked[(size_t) slot].load (std::memory_order_relaxed) != 0))
            p = b.snapshotSet.activeMutation.get();
        last = l;
        // The earliest hit any track still has after this frame (loop-relative ticks).
        double nextHit = std::numeric_limits<double>::infinity();
        if (p != nullptr && p->tracks != nullptr)
        {
            const double hp = h - f, t = l - f;
            const int patternBeats = std::max (1, p->lengthBeats);
            const int trackTotal = std::min ((int) p->tracks->size(), numTracks);
            for (int i = 0; i < trackTotal; ++i)
            {
                // MIDI tracks are passed over below because their events are sent with exact
                // samples in the block that reaches them; only engine notes need the head start.
                const auto* list = (*p->tracks)[(size_t) i].events.get();
                if (list == nullptr || list->empty() || trackEnabled[(size_t) i].load (std::memory_order_relaxed) == 0
                    || tables.midiRoutings[(size_t) i] != 0)
                    continue;
                auto n = firstEventAfter (*list, hp, cursor[(size_t) i]);
                for (; n < list->size() && (double) (*list)[n].startTick <= t; ++n)
                {
                    const auto& e = (*list)[n];
                    if (e.startTick == triggered[(size_t) i])
                        continue;
                    triggered[(size_t) i] = e.startTick;
                    if (predictedCount >= maxPredictedNotes)
                        return;
                    // Tags run from 1 to `maxNoteTag` and then start at 1 again, so 0 is not given
                    // to a note started ahead.
                    lastNoteTag = lastNoteTag % maxNoteTag + 1;
                    auto event = noteEvent (b, snap, patternBeats, i, e, k);
                    event.note.tag = lastNoteTag;
                    queueEngineEvent (event);
                    // Keeps what startedAhead compares, plus the tag by which the note can be
                    // released if the next block does not play it.
                    predicted[(size_t) predictedCount++] = { blockClock + k, origin + e.startTick, &e, i, lastNoteTag, false };
                    notesStartedAhead.fetch_add (1, std::memory_order_relaxed);
                }
                cursor[(size_t) i] = n;
                // Further notes on the tick just played will not sound, so they must not count as
                // the next hit and end a quiet run early.
                while (n < list->size() && (*list)[n].startTick == triggered[(size_t) i])
                    ++n;
                if (n < list->size())
                    nextHit = std::min (nextHit, (double) (*list)[n].startTick);
            }
        }

        // The frames after this one on which nothing can happen (no hit, pass, host loop wrap,
        // bar jump or bar line with a pad waiting) only move the position: they are passed over
        // in one step, up to the first frame that does something. Each check holds for a stretch
        // of positions, so those frames form a run from x + 1 on.
        if (! takesRuns || jump != -1 || b.M < minTicksPerSampleForRuns || x + 1 >= tail)
            continue;
        const bool wrapAhead = wrapPossible && b.loopEnd >= last;
        const auto onlyMoves = [&] (int y) noexcept
        {
            const double ly = positionTicks (transport, b.numSamples + y) + shift;
            if (wrapAhead && ly >= b.loopEnd)
                return false;
            if (queued != -1 && ly >= 0.0 && (barIndexOfLast == noBarIndex || floorDiv (ly, (double) ticksPerBar) != barIndexOfLast))
                return false;
            const double fy = ly < 0.0 ? 0.0 : std::floor (ly / lenTicks) * lenTicks;
            return (std::int64_t) fy == origin && fy == f && ly - f < nextHit;
        };
        if (! onlyMoves (x + 1))
            continue;
        const int quiet = lastFrameWhere (x + 1, tail - 1, onlyMoves);
        // The next frame's window has to begin at the last frame passed over, as if each of them
        // had been visited.
        last = positionTicks (transport, b.numSamples + quiet) + shift;
        x = quiet;
    }
}

// Ends the notes whose time has come and updates the sounding flags. It runs after playHits, so
// that a note which starts and ends on the same sample is handled at once.
void EventScheduler::releaseNotes (BlockContext& b, const SampleContext& s) noexcept
{
    // Nothing ends before this position, so most samples stop here. Code that adds to or empties
    // the queues sets it to minus infinity to force a look.
    if (s.l < queuesDueFrom)
        return;

    double nextDue = std::numeric_limits<double>::infinity();
    for (int i = 0; i < numTracks; ++i)
    {
        auto& offs = *pendingNoteOffs[(size_t) i];
        while (auto* front = offs.peek())
        {
            if ((double) front->endTick > s.l)
            {
                nextDue = std::min (nextDue, (double) front->endTick);
                break;
            }
            const auto note = *front;
            offs.pop();
            // Placed one sample early, so it comes before a note-on that playHits sent for this
            // sample and does not end the new note. At the block's first sample there is no
            // earlier place, and 0 is used.
            sendNoteOff (b.transport, note, std::max (0, s.j - 1));
        }
        auto& sounding = *soundingNotes[(size_t) i];
        while (auto* front = sounding.peek())
        {
            if ((double) front->endTick > s.l)
            {
                nextDue = std::min (nextDue, (double) front->endTick);
                break;
            }
            sounding.pop();
        }
        // The flag is written only when it changes, which spares the shared memory a write for
        // each track.
        const std::uint8_t sounds = sounding.peek() != nullptr ? 1 : 0;
        if (trackSounding[(size_t) i].load (std::memory_order_relaxed) != sounds)
            trackSounding[(size_t) i].exchange (sounds, std::memory_order_relaxed);
    }
    queuesDueFrom = nextDue;
}

// Returns how many samples after this one can be skipped. At sample 10, with the next hit on
// sample 100 of the block, the last quiet sample is 99 and the result is 89.
int EventScheduler::quietRunAfter (const BlockContext& b, const SampleContext& s) const noexcept
{
    // Every check a sample makes depends on its position alone once the block's state is as
    // this sample left it, and each one holds for a stretch of positions, so the samples that
    // pass all of them form a run from j + 1 on: the run ends before the first sample at which a
    // hit, a release, a new step or pass, an FX event, the host's loop end or a bar line with a
    // pad switch waiting falls.
    const int j = s.j;
    // No run starts while the state is still changing: the position is stalled, a waiting pad has
    // not yet seen a bar, or a bar jump is pending. A very slow tempo is excluded because
    // positions may then repeat.
    if (! takesRuns || j + 1 >= b.numSamples || s.stalled || ! started
        || b.M < minTicksPerSampleForRuns || (queuedSlot != -1 && (graceArmed || lastBarIndex == noBarIndex))
        || jumpBar.load (std::memory_order_relaxed) != -1)
        return 0;

    const auto& transport = b.transport;
    const auto* p = s.p;
    const bool hitsLive = p != nullptr && p->tracks != nullptr && playbackMode != 1;
    const bool fxLive = b.engineOk && s.snap != nullptr && playbackMode == 0;
    const bool fxLeadDue = fxLive && lastFxAheadTick == noFxAheadTick && b.bpm > 0.0 && b.fxLeadSamples >= 1.0;
    const bool wrapAhead = transport.playing && transport.looping && b.loopEnd >= lastPosition;
    const auto onlyPlays = [&] (int k) noexcept
    {
        const double lk = positionTicks (transport, k) + b.shift;
        if (lk < 0.0 || (wrapAhead && lk >= b.loopEnd) || ! (lk < queuesDueFrom))
            return false;
        if (queuedSlot != -1 && floorDiv (lk, (double) ticksPerBar) != lastBarIndex)
            return false;
        const double fk = std::floor (lk / s.lenTicks) * s.lenTicks;
        const double tk = lk - fk;
        if ((std::int64_t) fk != loopOrigin || tk < 0.0 || (int) std::trunc (tk / s.stepTicks) != lastStep)
            return false;
        if (fxLeadDue && (s.step + 1) * ticksPerStepD + fk <= lk + b.fxLeadSamples * b.M)
            return false;
        // The next hit is known only for the pattern and pass scanned last; for another the sample
        // must go through playHits.
        return ! hitsLive || (p == hitScanOf && fk == hitScanOrigin && tk < nextHitAfterScan);
    };
    if (! onlyPlays (j + 1))
        return 0;
    return lastFrameWhere (j + 1, b.numSamples - 1, onlyPlays) - j;
}

// Leaves the state as if the run's samples had been walked one by one. Step, slot and pass do not
// change within a run, so only the position and the values derived from it are updated.
void EventScheduler::playQuietRun (BlockContext& b, SampleContext& s, int run) noexcept
{
    // The run's samples only move the position (the engine pull plays them).
    const int last = s.j + run;
    if (! (b.engineOk && s.snap != nullptr && playbackMode == 0))
        lastFxAheadTick = noFxAheadTick;

    const auto& transport = b.transport;
    lastPosition = positionTicks (transport, last) + b.shift;
    // The sample after the run starts from here, including any wrap or jump made earlier in the
    // block.
    b.L = positionTicks (transport, last + 1) + b.shift;
    const double tLast = lastPosition - s.f;
    loopFraction.store ((float) (tLast / s.pTicks), std::memory_order_relaxed);
    loopBeats.store (tLast / ticksPerBeat, std::memory_order_relaxed);
    if (b.cycles > 0)
        randomiserProgress.store ((float) (((double) (loopCount % b.cycles) * s.pTicks + tLast) / ((double) b.cycles * s.pTicks)),
                                  std::memory_order_relaxed);
    // renderBlock continues its loop from this sample, so the next one it walks is the first after
    // the run.
    s.j = last;
}

// Renders one block. `blockClock` counts the samples of all blocks so far and `performedUpTo` is
// the clock position up to which the engine has performed; together they tell which frames of this
// block are already fixed.
void EventScheduler::renderBlock (int numOutputChannels, juce::AudioBuffer<float>& buffer, SequencerEngine* engine,
                                  TransportState& transport, PlaybackSnapshotSet& snapshotSet,
                                  const PlaybackTrackTables& sharedTables, int requestedMode) noexcept
{
    BlockContext b { buffer, engine, transport, snapshotSet, sharedTables.read() };
    // The smaller of the two sizes is used, so a transport that reports more samples than the
    // buffer holds does not lead to writes past its end.
    b.numSamples = std::min ((int) transport.numSamples, buffer.getNumSamples());
    b.cycles = randomiserCycles.load (std::memory_order_relaxed);
    b.outChannels = std::min ({ numOutputChannels, buffer.getNumChannels(), 2 });

    engineEventCount = 0;
    gainChangeCount = 0;
    releaseCount = 0;
    const bool engineRuns = engine != nullptr && engine->isRunning();
    // The engine's periods must be where the last block left them (a restarted engine is not):
    // otherwise the notes started ahead are released and the count starts again.
    if (! engineRuns || std::max<std::int64_t> (0, performedUpTo - blockClock) != engine->framesPerformedAfter (0))
    {
        settlePredictions();
        performedUpTo = blockClock + (engineRuns ? engine->framesPerformedAfter (0) : 0);
    }

    collectingEvents = true;
    if (! beginBlock (b, requestedMode))
    {
        // Nothing plays: only a gain change (a pad chosen while stopped) takes effect; a stop
        // releases every note started ahead.
        collectingEvents = false;
        const bool stopped = transport.state == TransportState::stopped || transport.state == TransportState::stoppedThisBlock;
        if (stopped)
            settlePredictions();
        if (engineRuns)
            sendReleases (*engine);
        releaseCount = 0;
        // With the engine marked off, pullEngine discards events and applies the gain changes
        // without pulling audio; a stopped block is then filled by renderEngineOnly.
        b.engineOk = false;
        pullEngine (b);
        if (stopped)
            renderEngineOnly (numOutputChannels, buffer, engine, b.numSamples);
        blockClock += b.numSamples;
        if (engineRuns)
            performedUpTo = blockClock + engine->framesPerformedAfter (0);
        return;
    }

    for (int j = 0; j < b.numSamples; ++j)
    {
        SampleContext s;
        s.j = j;
        s.slot = playingSlot.load (std::memory_order_relaxed);
        s.snap = snapshotOf (snapshotSet, s.slot);
        s.lenTicks = lengthTicksOf (s.snap);

        followTransport (b, s);
        switchPadAtBar (b, s);
        followPattern (b, s);
        sendFxEvents (b, s);
        publishProgress (b, s);
        playHits (b, s);
        releaseNotes (b, s);

        // A stalled sample keeps the furthest position reached, so the hits up to it are not
        // played again when the transport moves on.
        if (! s.stalled)
        {
            lastPosition = s.l;
            started = true;
        }
        // A pad switched at the block's start begins a new pass at the block's first sample, not
        // at every sample: held longer, each sample would count as a new step and start the
        // step's FX lane effects again.
        b.switchedAtBlockStart = false;
        // Taken from the sample count each time and not added up, so rounding does not build up
        // over the block.
        b.L = positionTicks (transport, j + 1) + b.shift;

        if (const int run = quietRunAfter (b, s); run > 0)
        {
            playQuietRun (b, s, run);
            j = s.j;
        }
    }
    // Once the block has walked every frame the engine performed, the notes started ahead that it
    // did not play are released; then the notes on the frames after the block that its last
    // period also holds are started ahead.
    const auto blockEnd = blockClock + b.numSamples;
    if (blockEnd >= performedUpTo)
    {
        // With 64-sample blocks and 256-frame periods, a period begun at a block's start leaves a
        // tail of 192 frames. The next two blocks lie wholly inside it and skip this part; the one
        // that ends on frame 256 settles and predicts again.
        settlePredictions();
        const int tail = b.engineOk ? b.engine->framesPerformedAfter (b.numSamples) : 0;
        predictTail (b, tail);
        performedUpTo = blockEnd + tail;
    }
    collectingEvents = false;
    // Comes after predictTail, since the notes started ahead must be queued before the period that
    // contains them is performed.
    pullEngine (b);
    blockClock = blockEnd;
}

// Builds the scheduler and passes on the renderer and the two callbacks; the sequencer owns the
// scheduler from then on.
BeatSequencer::BeatSequencer (Zel::MIDIEventRenderer* midiRenderer, EventScheduler::SlotLoopCallback onSlotLoop,
                              EventScheduler::MutationCallback onMutationActivated)
    : scheduler (std::make_unique<EventScheduler> (midiRenderer, std::move (onSlotLoop), std::move (onMutationActivated)))
{
}
} // namespace grovik
