#include "engine/EventScheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace grovik
{
namespace
{
// The index of the first note of a sorted list that starts after `h`. Starts from `hint` (the
// answer for the previous sample, usually still right or a few notes short) and falls back to a
// binary search when the hint is off.
std::size_t firstEventAfter (const PlaybackNoteList& list, double h, std::size_t hint) noexcept
{
    const auto n = list.size();
    auto k = std::min (hint, n);
    if (k == 0 || (double) list[k - 1].startTick <= h)
    {
        for (int walked = 0; k < n && (double) list[k].startTick <= h && walked < 8; ++walked)
            ++k;
        if (k == n || (double) list[k].startTick > h)
            return k;
    }
    return (std::size_t) (std::upper_bound (list.begin(), list.end(), h,
                                            [] (double value, const PlaybackNote& note) { return value < (double) note.startTick; })
                          - list.begin());
}

constexpr double ticksPerBeat = 96000.0;
constexpr double ticksPerStepD = 24000.0;
constexpr std::int64_t ticksPerBar = 384000;
constexpr double fxLeadEngineFrames = 352.0;
constexpr double engineRate = 44100.0;
constexpr float gainStep = 1.0f / 128.0f;
constexpr int engineChunk = 64;
// Below this many ticks per sample (a tempo near zero) consecutive sample positions may round to
// the same tick, and every sample is looked at on its own.
constexpr double minTicksPerSampleForRuns = 1.0e-2;

std::int64_t floorDiv (double position, double unit) noexcept
{
    return (std::int64_t) std::floor (position / unit);
}

std::uint8_t channelIndex (int midiChannel) noexcept
{
    return (std::uint8_t) std::clamp (midiChannel - 1, 0, 15);
}

const PlaybackSnapshot* snapshotOf (const PlaybackSnapshotSet& set, int slot) noexcept
{
    if (set.snapshots == nullptr || slot < 0 || slot >= (int) set.snapshots->size())
        return nullptr;
    return &(*set.snapshots)[(size_t) slot];
}

double lengthTicksOf (const PlaybackSnapshot* snapshot) noexcept
{
    return snapshot != nullptr ? std::max (1, snapshot->lengthBeats) * ticksPerBeat : 32.0 * ticksPerBeat;
}
} // namespace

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

void PlaybackTrackTables::setRegion (int track, const TrackRegion& region) noexcept
{
    if (! isValidTrack (track))
        return;
    regionStart[(size_t) track].store (region.start, std::memory_order_relaxed);
    regionEnd[(size_t) track].store (region.end, std::memory_order_relaxed);
    regionFlags[(size_t) track].store (region.flags, std::memory_order_relaxed);
}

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

void EventScheduler::flushAllNotes (const TransportState& transport, int samplePosition) noexcept
{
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

void EventScheduler::clearLastTriggered (const PlaybackSnapshot& snapshot) noexcept
{
    const int count = snapshot.tracks != nullptr ? std::min ((int) snapshot.tracks->size(), numTracks) : numTracks;
    for (int t = 0; t < count; ++t)
        lastTriggered[(size_t) t] = -1;
}

void EventScheduler::switchSlot (int slot, TransportState& transport, int& mode, int samplePosition) noexcept
{
    playingSlot.store (slot, std::memory_order_relaxed);
    flushAllNotes (transport, samplePosition);
    slotLoopPending = true;

    if (onSlotLoop)
        onSlotLoop (-1, true);

    bufferSlot = slot;

    if (pendingPlaybackMode != -1)
    {
        mode = pendingPlaybackMode;
        pendingPlaybackMode = -1;
        if (mode == 1)
        {
            engineGainTarget = 0.0f;
        }
        else
        {
            engineGain = 0.0f;
            engineGainTarget = 1.0f;
        }
        playbackMode = mode;
    }
}

void EventScheduler::playFxStep (SequencerEngine& engine, const FxLaneWindow& window, const FxLanes& lanes, int step,
                                 double tempo, double leadSeconds) noexcept
{
    if (window.rack.muted && ! fxMuted)
        engine.sendFxStop();
    fxMuted = window.rack.muted;
    engine.sendFxStepEvents (lanes, window.rack, window.length, step, 60.0 / std::max (1.0, tempo) * 0.25, leadSeconds);
}

void EventScheduler::resetLoopBookkeeping() noexcept
{
    loopOrigin = 0;
    jumpBar.store (-1, std::memory_order_relaxed);
    loopCount = 0;
    randomiserProgress.store (-1.0f, std::memory_order_relaxed);
}

void EventScheduler::clearSounding() noexcept
{
    for (auto& flag : trackSounding)
        flag.exchange (0, std::memory_order_relaxed);
}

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
        for (int i = 0; i < pulled; ++i)
        {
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

void EventScheduler::renderBlock (int numOutputChannels, juce::AudioBuffer<float>& buffer, SequencerEngine* engine,
                                  TransportState& transport, PlaybackSnapshotSet& snapshotSet,
                                  const PlaybackTrackTables& sharedTables, int requestedMode) noexcept
{
    const auto tables = sharedTables.read();
    const int numSamples = std::min ((int) transport.numSamples, buffer.getNumSamples());
    const int cycles = randomiserCycles.load (std::memory_order_relaxed);

    // Block start.
    if (requestedMode != playbackMode)
    {
        if (requestedMode == 0)
        {
            engineGain = 0.0f;
            engineGainTarget = 1.0f;
        }
        playbackMode = requestedMode;
    }

    if (settingsChanged.exchange (false))
    {
        slotLoopPending = cycles > 0;
        loopCount = 0;
        randomiserProgress.store (-1.0f, std::memory_order_relaxed);
    }

    bool switchedAtBlockStart = false;
    if (pendingSlot != -1)
    {
        const int k = pendingSlot;
        pendingSlot = -1;
        if (k >= 0 && k < slotCount)
        {
            const int playing = playingSlot.load (std::memory_order_relaxed);
            if (transport.state == TransportState::playingState)
            {
                queuedSlot = k == playing ? -1 : k;
                lastBarIndex = noBarIndex;
                graceArmed = k != playing && pendingSwitchGrace;
            }
            else
            {
                queuedSlot = -1;
                switchSlot (k, transport, playbackMode, 0);
                slotChangeToReport = k;
                switchedAtBlockStart = true;
            }
        }
    }

    const bool engineRunsAtStart = engine != nullptr && engine->isRunning();
    hitScanOf = nullptr;

    switch (transport.state)
    {
        case TransportState::stopped:
            resetLoopBookkeeping();
            for (auto& queue : soundingNotes)
                while (queue->pop())
                {
                }
            queuesDueFrom = -std::numeric_limits<double>::infinity();
            clearSounding();
            renderEngineOnly (numOutputChannels, buffer, engine, numSamples);
            return;

        case TransportState::stoppedThisBlock:
            resetLoopBookkeeping();
            if (queuedSlot != -1)
            {
                const int q = queuedSlot;
                queuedSlot = -1;
                switchSlot (q, transport, playbackMode, 0);
                slotChangeToReport = q;
            }
            lastTriggered.fill (-1);
            flushAllNotes (transport, 0);
            if (engineRunsAtStart)
                engine->stopAllVoices (tables.regions);
            clearSounding();
            renderEngineOnly (numOutputChannels, buffer, engine, numSamples);
            return;

        case TransportState::startedThisBlock:
            resetLoopBookkeeping();
            lastBarIndex = noBarIndex;
            started = false;
            lastTriggered.fill (-1);
            slotLoopPending = cycles > 0;
            break;

        default:
            break;
    }

    const double bpm = transport.bpm;
    const double M = transport.sampleRate > 0.0 ? bpm / (transport.sampleRate * 60.0) * ticksPerBeat : 0.0;
    // The position of each sample comes from the transport's whole sample count (positionTicks);
    // `shift` carries what a host-loop wrap or a jump moved it by inside this block.
    double shift = 0.0;
    double L = positionTicks (transport, 0);

    bool slotLoopCalledAtStart = false;
    if (slotLoopPending)
    {
        if (onSlotLoop)
            onSlotLoop (playingSlot.load (std::memory_order_relaxed), false);
        slotLoopPending = false;
        slotLoopCalledAtStart = true;
    }

    if (numSamples <= 0)
        return;

    const double blockTicks = numSamples * M;
    const double loopStart = onTickGrid (transport.loopStartPpq * ticksPerBeat);
    const double loopEnd = onTickGrid (transport.loopEndPpq * ticksPerBeat);
    const double hostRate = M > 0.0 ? bpm / 60.0 * ticksPerBeat / M : 0.0;
    const double fxLeadSamples = (double) std::llround (hostRate * fxLeadEngineFrames / engineRate);
    const int outChannels = std::min ({ numOutputChannels, buffer.getNumChannels(), 2 });
    bool engineOk = engineRunsAtStart;

    for (int j = 0; j < numSamples; ++j)
    {
        int slot = playingSlot.load (std::memory_order_relaxed);
        const PlaybackSnapshot* snap = snapshotOf (snapshotSet, slot);
        double lenTicks = lengthTicksOf (snap);

        // 1. The host's loop.
        double l = L;
        bool wrapped = false;
        if (transport.playing && transport.looping && started && L >= loopEnd && loopEnd >= lastPosition)
        {
            l = L - loopEnd + loopStart;
            shift += loopStart - loopEnd;
            wrapped = true;
        }

        // 2. Jumps and discontinuities.
        bool jumped = false, discontinuity = false, stalled = false, switchDue = false;
        double jumpTarget = 0.0;
        if (started)
        {
            const int jb = jumpBar.load (std::memory_order_relaxed);
            if (jb != -1 && l >= 0.0 && l > lastPosition
                && (std::int64_t) (l / (double) ticksPerBar) != (std::int64_t) (std::max (0.0, lastPosition) / (double) ticksPerBar))
            {
                jumpBar.store (-1, std::memory_order_relaxed);
                const double barStart = (double) ((std::int64_t) (l / (double) ticksPerBar) * ticksPerBar);
                if ((double) jb * (double) ticksPerBar < lenTicks)
                {
                    jumpTarget = (double) jb * (double) ticksPerBar + lenTicks * std::floor (barStart / lenTicks);
                    if (jumpTarget != barStart)
                    {
                        const double move = jumpTarget - barStart;
                        l += move;
                        shift += move;
                        transport.ppqPosition += move / ticksPerBeat;
                        jumped = true;
                        discontinuity = true;
                    }
                }
            }

            if (! jumped)
            {
                const double d = l - lastPosition;
                if (d < 0.0)
                    discontinuity = transport.looping || -d > blockTicks;
                else
                    discontinuity = d > 1.5 * M + blockTicks;
            }

            if (! discontinuity && lastPosition >= l)
                stalled = true;

            if (discontinuity)
            {
                if (queuedSlot != -1 && l >= 0.0)
                {
                    const auto barOfLast = floorDiv (lastPosition + M, (double) ticksPerBar);
                    switchDue = (lastBarIndex != noBarIndex && barOfLast != lastBarIndex)
                                || (l - (double) floorDiv (l, (double) ticksPerBar) * (double) ticksPerBar < M);
                }
                lastBarIndex = noBarIndex;
                flushAllNotes (transport, j);
            }
        }

        // 3. A queued pad switch.
        bool graceSwitched = false;
        double graceWindowStart = 0.0;
        if (queuedSlot != -1 && l >= 0.0)
        {
            const auto barIndex = floorDiv (l, (double) ticksPerBar);
            const double barStart = (double) barIndex * (double) ticksPerBar;
            const double grace = std::max (12000.0, std::trunc (2.0 * numSamples * M));
            bool doSwitch = false;

            if (graceArmed && lastBarIndex == noBarIndex && barStart <= l && l < barStart + grace)
            {
                graceSwitched = true;
                graceWindowStart = barStart - 1.0;
                doSwitch = true;
            }
            else if (switchDue || (lastBarIndex != noBarIndex && lastBarIndex != barIndex))
            {
                doSwitch = true;
            }
            graceArmed = false;

            if (doSwitch)
            {
                const int q = queuedSlot;
                queuedSlot = -1;
                switchSlot (q, transport, playbackMode, j);
                slotChangeToReport = q;
                if (engineOk)
                    engine->stopAllVoices (tables.regions);
                slot = q;
                snap = snapshotOf (snapshotSet, slot);
                lenTicks = lengthTicksOf (snap);
                if (graceSwitched && snap != nullptr)
                    clearLastTriggered (*snap);
                lastBarIndex = noBarIndex;
            }
            else
            {
                lastBarIndex = barIndex;
            }
        }

        // 4. Loop passes.
        const double f = l < 0.0 ? 0.0 : std::floor (l / lenTicks) * lenTicks;
        const auto origin = (std::int64_t) f;
        if (origin != loopOrigin || (discontinuity && ! jumped))
        {
            ++loopCount;
            if (cycles > 0 && loopCount % cycles == 0)
            {
                if (onSlotLoop)
                    onSlotLoop (slot, false);
                if (onMutationActivated)
                    onMutationActivated();
            }
        }

        // 5. What plays: the pad, or its active mutation.
        const PlaybackSnapshot* p = snap;
        if (snapshotSet.activeMutation != nullptr && ! slotLoopCalledAtStart && cycles != 0
            && ! (slot >= 0 && slot < 16 && padLocked[(size_t) slot].load (std::memory_order_relaxed) != 0))
        {
            snapshotSet.activeMutation->setLength (snap != nullptr ? snap->lengthBeats : 32);
            p = snapshotSet.activeMutation.get();
        }

        // 6. A new pass.
        bool stepForced = false;
        if (origin != loopOrigin || discontinuity || switchedAtBlockStart)
        {
            loopOrigin = origin;
            lastTriggered.fill (-1);
            stepForced = true;
        }

        // 7. The hit window (h, t].
        double h;
        if (graceSwitched)
            h = graceWindowStart;
        else if (jumped)
            h = std::min (jumpTarget - 0.5, l - M);
        else if (wrapped)
            h = std::min (loopStart - 0.5, l - M);
        else if (started && ! discontinuity)
            h = lastPosition;
        else
            h = l - M;
        h -= f;
        const double t = l - f;

        // 8. Position fields.
        const int pBeats = p != nullptr ? std::max (1, p->lengthBeats) : 32;
        const double pTicks = pBeats * ticksPerBeat;
        const float fraction = t >= 0.0 ? (float) (t / pTicks) : 0.0f;
        loopFraction.store (fraction, std::memory_order_relaxed);
        loopBeats.store (t >= 0.0 ? t / ticksPerBeat : 0.0, std::memory_order_relaxed);
        loopLengthBeats.store ((double) pBeats, std::memory_order_relaxed);
        if (j == 0)
            blockStartFraction.store (fraction, std::memory_order_relaxed);
        const double stepTicks = (p != nullptr && p->tracks != nullptr && ! p->tracks->empty() && (*p->tracks)[0].ticksPerStep > 0)
                                     ? (double) (*p->tracks)[0].ticksPerStep
                                     : ticksPerStepD;
        const int step = (int) std::trunc (t / stepTicks);
        const bool stepChanged = step != lastStep || stepForced;
        lastStep = step;

        // 9. FX-lane events.
        if (t >= 0.0 && engineOk && snap != nullptr && playbackMode == 0)
        {
            const auto& window = snap->fxWindow;
            const auto& lanes = (p != nullptr && p->hasOwnFxLanes) ? p->fxWindow.lanes : snap->fxWindow.lanes;

            if (! (started && ! discontinuity && ! switchedAtBlockStart && ! stalled) && lastFxAheadTick != noFxAheadTick)
            {
                if (discontinuity && ! switchedAtBlockStart)
                    engine->sendFxStop();
                lastFxAheadTick = noFxAheadTick;
            }

            if (stepChanged)
            {
                if (lastFxAheadTick == noFxAheadTick || std::abs (lastFxAheadTick - (step * ticksPerStepD + f)) > 0.5)
                    playFxStep (*engine, window, lanes, step, bpm, 0.0);
                lastFxAheadTick = noFxAheadTick;
            }

            if (lastFxAheadTick == noFxAheadTick && ! stalled && bpm > 0.0 && fxLeadSamples >= 1.0)
            {
                const double s = (step + 1) * ticksPerStepD + f;
                if (s <= l + fxLeadSamples * M)
                {
                    const int steps = std::max (1, (int) std::llround (pTicks / ticksPerStepD));
                    const bool wraps = step + 1 >= steps;
                    const auto barOfL = floorDiv (l, (double) ticksPerBar);
                    const auto barOfS = floorDiv (s, (double) ticksPerBar);
                    const bool hold = (wraps && cycles > 0)
                                      || (jumpBar.load (std::memory_order_relaxed) != -1 && barOfS != barOfL)
                                      || (transport.looping && s >= loopEnd - 0.5)
                                      || (queuedSlot != -1 && barOfS != barOfL);
                    if (! hold)
                    {
                        playFxStep (*engine, window, lanes, wraps ? 0 : step + 1, bpm, fxLeadSamples / hostRate);
                        lastFxAheadTick = s;
                    }
                }
            }
        }
        else
        {
            lastFxAheadTick = noFxAheadTick;
        }

        // 10. Position word and randomiser progress.
        positionWord.store ((((step + 1) * 256) & 0xFF00) | ((slot + 1) & 0xFF), std::memory_order_relaxed);
        if (cycles > 0)
            randomiserProgress.store ((float) (((double) (loopCount % cycles) * pTicks + t) / ((double) cycles * pTicks)),
                                      std::memory_order_relaxed);

        // 11. Hits and releases.
        const bool noHitDue = p == hitScanOf && f == hitScanOrigin && ! stepForced && ! discontinuity && ! jumped
                              && ! wrapped && ! graceSwitched && h >= hitScanEnd && t < nextHitAfterScan;
        if (p != nullptr && p->tracks != nullptr && playbackMode != 1 && ! noHitDue)
        {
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
                    const auto next = firstEventAfter (*list, t, eventCursor[(size_t) i]);
                    if (next < list->size())
                        nextHit = std::min (nextHit, (double) (*list)[next].startTick);
                    continue;
                }

                const bool routed = tables.midiRoutings[(size_t) i] != 0;
                const auto midiNote = (std::uint8_t) (tables.midiNotes[(size_t) i] & 0x7F);
                const auto channel = channelIndex (tables.midiChannels[(size_t) i]);

                // The list is sorted by start: only its hits after h can be due.
                const auto first = firstEventAfter (*list, h, eventCursor[(size_t) i]);
                eventCursor[(size_t) i] = first;
                for (auto k = first; k < list->size(); ++k)
                {
                    const auto& e = (*list)[k];
                    const auto start = (double) e.startTick;
                    if (start > t)
                    {
                        nextHit = std::min (nextHit, start);
                        break;
                    }
                    if (e.startTick == lastTriggered[(size_t) i])
                        continue;

                    const auto velocity = (std::uint8_t) std::clamp (e.velocity, 0, 127);
                    if (routed && midiRenderer != nullptr)
                    {
                        Zel::MidiOutEvent on;
                        on.samplePosition = j;
                        on.status = (std::uint8_t) (0x90 + channel);
                        on.data1 = midiNote;
                        on.data2 = velocity;
                        midiRenderer->renderMidiEvent (transport, on);
                    }
                    if (engineOk && ! routed && playbackMode == 0)
                    {
                        SequencerNote note;
                        note.track = i;
                        note.tableSlot = tables.tableSlots[(size_t) i];
                        note.region = tables.regions[(size_t) i];
                        note.velocity = e.velocity;
                        note.locks = &e.locks;
                        note.loopSeconds = (snap != nullptr ? snap->lengthBeats : pBeats) * 60.0 / std::max (1.0, bpm);
                        note.chokeGroups = &tables.chokeGroups;
                        engine->playNote (note);
                    }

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
                    queuesDueFrom = -std::numeric_limits<double>::infinity();

                    lastTriggered[(size_t) i] = e.startTick;
                }
            }
            hitScanOf = p;
            hitScanOrigin = f;
            hitScanEnd = t;
            nextHitAfterScan = nextHit;
        }

        if (l >= queuesDueFrom)
        {
            double nextDue = std::numeric_limits<double>::infinity();
            for (int i = 0; i < numTracks; ++i)
            {
                auto& offs = *pendingNoteOffs[(size_t) i];
                while (auto* front = offs.peek())
                {
                    if ((double) front->endTick > l)
                    {
                        nextDue = std::min (nextDue, (double) front->endTick);
                        break;
                    }
                    const auto note = *front;
                    offs.pop();
                    sendNoteOff (transport, note, std::max (0, j - 1));
                }
                auto& sounding = *soundingNotes[(size_t) i];
                while (auto* front = sounding.peek())
                {
                    if ((double) front->endTick > l)
                    {
                        nextDue = std::min (nextDue, (double) front->endTick);
                        break;
                    }
                    sounding.pop();
                }
                const std::uint8_t sounds = sounding.peek() != nullptr ? 1 : 0;
                if (trackSounding[(size_t) i].load (std::memory_order_relaxed) != sounds)
                    trackSounding[(size_t) i].exchange (sounds, std::memory_order_relaxed);
            }
            queuesDueFrom = nextDue;
        }

        // 12. Remember the position.
        if (! stalled)
        {
            lastPosition = l;
            started = true;
        }
        L = positionTicks (transport, j + 1) + shift;

        // 13. Engine output, one frame.
        if (engineOk)
            engineOk = writeEngineFrames (buffer, outChannels, *engine, j, 1) == 1;

        // 14. The samples after this one that can only play. Every check a sample makes above
        // depends on its position alone once the block's state is as this sample left it, and
        // each one holds for a stretch of positions, so the samples that pass all of them form
        // a run from j + 1 on: the run ends before the first sample at which a hit, a release, a
        // new step or pass, an FX event, the host's loop end or a bar line with a pad switch
        // waiting falls. Those samples only move the position and pull the engine's output.
        if (! takesRuns || j + 1 >= numSamples || stalled || ! started || switchedAtBlockStart || M < minTicksPerSampleForRuns
            || (queuedSlot != -1 && (graceArmed || lastBarIndex == noBarIndex))
            || jumpBar.load (std::memory_order_relaxed) != -1)
            continue;

        const bool hitsLive = p != nullptr && p->tracks != nullptr && playbackMode != 1;
        const bool fxLive = engineOk && snap != nullptr && playbackMode == 0;
        const bool fxLeadDue = fxLive && lastFxAheadTick == noFxAheadTick && bpm > 0.0 && fxLeadSamples >= 1.0;
        const bool wrapAhead = transport.playing && transport.looping && loopEnd >= lastPosition;
        const auto onlyPlays = [&] (int k) noexcept
        {
            const double lk = positionTicks (transport, k) + shift;
            if (lk < 0.0 || (wrapAhead && lk >= loopEnd) || ! (lk < queuesDueFrom))
                return false;
            if (queuedSlot != -1 && floorDiv (lk, (double) ticksPerBar) != lastBarIndex)
                return false;
            const double fk = std::floor (lk / lenTicks) * lenTicks;
            const double tk = lk - fk;
            if ((std::int64_t) fk != loopOrigin || tk < 0.0 || (int) std::trunc (tk / stepTicks) != lastStep)
                return false;
            if (fxLeadDue && (step + 1) * ticksPerStepD + fk <= lk + fxLeadSamples * M)
                return false;
            return ! hitsLive || (p == hitScanOf && fk == hitScanOrigin && tk < nextHitAfterScan);
        };
        if (! onlyPlays (j + 1))
            continue;
        int last = numSamples - 1;
        if (! onlyPlays (last))
        {
            int quiet = j + 1;
            while (last - quiet > 1)
            {
                const int mid = quiet + (last - quiet) / 2;
                (onlyPlays (mid) ? quiet : last) = mid;
            }
            last = quiet;
        }

        const int run = last - j;
        bool fxReset = ! fxLive;
        if (engineOk)
        {
            const int written = writeEngineFrames (buffer, outChannels, *engine, j + 1, run);
            engineOk = written == run;
            // The samples of the run after a failing frame look at no FX events.
            fxReset = fxReset || written + 1 < run;
        }
        if (fxReset)
            lastFxAheadTick = noFxAheadTick;

        lastPosition = positionTicks (transport, last) + shift;
        L = positionTicks (transport, last + 1) + shift;
        const double tLast = lastPosition - f;
        loopFraction.store ((float) (tLast / pTicks), std::memory_order_relaxed);
        loopBeats.store (tLast / ticksPerBeat, std::memory_order_relaxed);
        if (cycles > 0)
            randomiserProgress.store ((float) (((double) (loopCount % cycles) * pTicks + tLast) / ((double) cycles * pTicks)),
                                      std::memory_order_relaxed);
        j = last;
    }
}

BeatSequencer::BeatSequencer (Zel::MIDIEventRenderer* midiRenderer, EventScheduler::SlotLoopCallback onSlotLoop,
                              EventScheduler::MutationCallback onMutationActivated)
    : scheduler (std::make_unique<EventScheduler> (midiRenderer, std::move (onSlotLoop), std::move (onMutationActivated)))
{
}
} // namespace grovik
