#include "engine/LiveSequencerEngine.h"

#include "model/SampleRegion.h"
#include "model/StepLocks.h"

#include <algorithm>

namespace grovik
{
LiveSequencerEngine::LiveSequencerEngine (CsoundEngine& e) noexcept
    : engine (e)
{
}

bool LiveSequencerEngine::isRunning() const noexcept
{
    return engine.running.load (std::memory_order_relaxed);
}

int LiveSequencerEngine::pullFrame (float* frame) noexcept
{
    int result = 0;
    pull (frame, frame + 1, 1, result);
    return result;
}

int LiveSequencerEngine::pullFrames (float* left, float* right, int count) noexcept
{
    int result = 0;
    return pull (left, right, count, result);
}

int LiveSequencerEngine::pull (float* left, float* right, int count, int& result) noexcept
{
    result = 0;
    if (engine.ksmps <= 0)
    {
        result = -1;
        return 0;
    }
    if (engine.resampling)
        return pullResampled (left, right, count, result);

    // At the orchestra's rate the frames are the periods' own, copied a period's share at a time.
    const int ksmps = engine.ksmps;
    const int channels = std::max (1, (int) engine.channels);
    const int rightChannel = std::min (1, channels - 1);
    int position = engine.frameInPeriod.load (std::memory_order_relaxed);
    int done = 0;
    while (done < count)
    {
        if (position % ksmps == 0)
        {
            if ((result = engine.performStep()) != 0)
                break;
            position = 0;
        }
        const double* spout = engine.csound.GetSpout();
        if (spout == nullptr)
        {
            result = -1;
            break;
        }
        const int take = std::min (count - done, ksmps - position);
        const double* frame = spout + position * channels;
        for (int i = 0; i < take; ++i, frame += channels)
        {
            left[done + i] = (float) frame[0];
            right[done + i] = (float) frame[rightChannel];
        }
        done += take;
        position += take;
        engine.frameInPeriod.store (position, std::memory_order_relaxed);
    }
    return done;
}

const double* LiveSequencerEngine::performPeriod (int& result) noexcept
{
    if ((result = engine.performStep()) != 0)
        return nullptr;
    const double* frames = engine.csound.GetSpout();
    if (frames == nullptr)
        result = -1;
    return frames;
}

// Without straight-line vectorising: it packs the four interpolation values into one register
// and unpacks them on every frame, which costs more than the frame's own arithmetic.
__attribute__ ((optimize ("no-tree-slp-vectorize")))
int LiveSequencerEngine::pullResampled (float* left, float* right, int count, int& result) noexcept
{
    // Linear interpolation between the engine's frames, with the state kept in locals for the run.
    // `unread` counts the performed period's frames not yet taken into the interpolation (0: the
    // next one taken needs a new period); the engine keeps it as a position and a flag.
    const int ksmps = engine.ksmps;
    const int channels = std::max (1, (int) engine.channels);
    const int rightChannel = std::min (1, channels - 1);
    const double ratio = engine.resampleRatio;
    double phase = engine.resamplePhase;
    // Four plain values rather than pairs, which the compiler would pack and unpack per frame.
    float previousLeft = engine.previousFrame[0], previousRight = engine.previousFrame[1];
    float nextLeft = engine.nextFrame[0], nextRight = engine.nextFrame[1];
    int unread = unreadFrames();
    const double* frame = nullptr;

    int done = 0;
    bool failed = false;
    while (done < count && ! failed)
    {
        if (unread == 0)
        {
            if ((frame = performPeriod (result)) == nullptr)
                break;
            unread = ksmps;
        }
        else if (frame == nullptr)
        {
            if ((frame = engine.csound.GetSpout()) == nullptr)
            {
                result = -1;
                break;
            }
            frame += (ksmps - unread) * channels;
        }

        // The frames this period still holds; the loop leaves when they run out.
        while (done < count)
        {
            const auto fraction = (float) phase;
            left[done] = previousLeft + (nextLeft - previousLeft) * fraction;
            right[done] = previousRight + (nextRight - previousRight) * fraction;
            ++done;

            // Below the engine's rate one output frame spans more than one engine frame: take as
            // many as the ratio says, performing a new period whenever one runs out.
            phase += ratio;
            while (phase >= 1.0)
            {
                phase -= 1.0;
                if (unread == 0)
                {
                    if ((frame = performPeriod (result)) == nullptr)
                    {
                        failed = true;
                        break;
                    }
                    unread = ksmps;
                }
                previousLeft = nextLeft;
                previousRight = nextRight;
                nextLeft = (float) frame[0];
                nextRight = (float) frame[rightChannel];
                frame += channels;
                --unread;
            }
            if (failed || unread == 0)
                break;
        }
    }

    engine.needsPerform = unread == 0;
    engine.resamplePhase = phase;
    engine.previousFrame[0] = previousLeft;
    engine.previousFrame[1] = previousRight;
    engine.nextFrame[0] = nextLeft;
    engine.nextFrame[1] = nextRight;
    engine.frameInPeriod.store (unread == 0 ? ksmps - 1 : ksmps - unread, std::memory_order_relaxed);
    // A frame whose engine period failed is written but not counted.
    return failed ? done - 1 : done;
}

bool LiveSequencerEngine::beginPeriodHereIfSilent() noexcept
{
    const int ksmps = engine.ksmps;
    if (ksmps <= 0)
        return false;
    if (! engine.resampling && framesBeforeNextPeriod() == 0)
        return true;
    // The frames not yet written: at the orchestra's rate from the pull position on; resampled,
    // the two the interpolation holds and those not yet taken into it.
    if (engine.resampling
        && (engine.previousFrame[0] != 0.0f || engine.previousFrame[1] != 0.0f || engine.nextFrame[0] != 0.0f
            || engine.nextFrame[1] != 0.0f))
        return false;
    if (! (engine.resampling && engine.needsPerform))
    {
        const double* spout = engine.csound.GetSpout();
        if (spout == nullptr)
            return false;
        const int channels = std::max (1, (int) engine.channels);
        const int position = engine.frameInPeriod.load (std::memory_order_relaxed);
        for (int i = std::max (0, position) * channels; i < ksmps * channels; ++i)
            if (spout[i] != 0.0)
                return false;
    }
    if (engine.resampling)
    {
        // The interpolation starts afresh too, as after the engine's start: the phase it had
        // came from however many frames were pulled before, and would set every frame of the
        // start's output a different fraction of a frame off the host's timeline.
        engine.needsPerform = true;
        engine.resamplePhase = 0.0;
        engine.previousFrame[0] = engine.previousFrame[1] = 0.0f;
        engine.nextFrame[0] = engine.nextFrame[1] = 0.0f;
    }
    else
    {
        engine.frameInPeriod.store (0, std::memory_order_relaxed);
    }
    return true;
}

int LiveSequencerEngine::framesBeforeNextPeriod() const noexcept
{
    const int ksmps = engine.ksmps;
    if (ksmps <= 0)
        return 0;
    if (! engine.resampling)
    {
        const int position = engine.frameInPeriod.load (std::memory_order_relaxed);
        return position % ksmps == 0 ? 0 : ksmps - position;
    }
    // The resampler performs before the output frame that first reaches the period's last frame
    // (the frame after it comes from the next period): step its phase as the pull will.
    if (engine.needsPerform)
        return 0;
    int frame = engine.frameInPeriod.load (std::memory_order_relaxed) - ksmps;
    double phase = engine.resamplePhase;
    const double ratio = engine.resampleRatio;
    int outputs = 0;
    while (frame < -1)
    {
        phase += ratio;
        while (phase >= 1.0)
        {
            phase -= 1.0;
            ++frame;
        }
        ++outputs;
    }
    return outputs;
}

int LiveSequencerEngine::framesIntoNextPeriod (int ahead) const noexcept
{
    const int ksmps = engine.ksmps;
    if (ksmps <= 0)
        return 0;
    if (! engine.resampling)
    {
        const int position = engine.frameInPeriod.load (std::memory_order_relaxed);
        return ahead - (position % ksmps == 0 ? 0 : ksmps - position);
    }
    // An output frame belongs to the engine frame it interpolates towards (the first output
    // frame a note's first engine frame reaches): the pull's `next` frame, counted from the next
    // period's start, after `ahead` steps of the phase. Past the period's end the exact count no
    // longer matters.
    int frame = engine.needsPerform ? -1 : engine.frameInPeriod.load (std::memory_order_relaxed) - ksmps;
    double phase = engine.resamplePhase;
    const double ratio = engine.resampleRatio;
    for (int i = 0; i < ahead && frame < ksmps; ++i)
    {
        phase += ratio;
        while (phase >= 1.0)
        {
            phase -= 1.0;
            ++frame;
        }
    }
    return frame;
}

int LiveSequencerEngine::periodFrames() const noexcept
{
    return std::max (1, (int) engine.ksmps);
}

int LiveSequencerEngine::unreadFrames() const noexcept
{
    return engine.needsPerform ? 0 : std::max (0, engine.ksmps - engine.frameInPeriod.load (std::memory_order_relaxed));
}

int LiveSequencerEngine::framesPerformedAfter (int frames) const noexcept
{
    const int ksmps = engine.ksmps;
    if (ksmps <= 0)
        return 0;
    frames = std::max (0, frames);
    if (! engine.resampling)
    {
        const int end = (engine.frameInPeriod.load (std::memory_order_relaxed) % ksmps + frames % ksmps) % ksmps;
        return end == 0 ? 0 : ksmps - end;
    }
    // Step the resampler as the pull will (`unread` as there): `frames` output frames, then count
    // those that follow and need no new period before they are written.
    int unread = unreadFrames();
    double phase = engine.resamplePhase;
    const double ratio = engine.resampleRatio;
    // The scheduler asks about the frames after a block, then about the frames after none once
    // that block is pulled: the same state, stepped once.
    if (frames == 0 && tailCache.valid && tailCache.unread == unread && tailCache.phase == phase
        && tailCache.ratio == ratio && tailCache.ksmps == ksmps)
        return tailCache.tail;

    for (int i = 0; i < frames; ++i)
    {
        if (unread == 0)
            unread = ksmps;
        phase += ratio;
        while (phase >= 1.0)
        {
            phase -= 1.0;
            if (unread == 0)
                unread = ksmps;
            --unread;
        }
    }
    tailCache.ksmps = ksmps;
    tailCache.ratio = ratio;
    tailCache.unread = unread;
    tailCache.phase = phase;
    int tail = 0;
    while (unread != 0 && tail < 8 * ksmps)
    {
        ++tail;
        bool performed = false;
        phase += ratio;
        while (phase >= 1.0)
        {
            phase -= 1.0;
            if (unread == 0)
            {
                unread = ksmps;
                performed = true;
            }
            --unread;
        }
        if (performed)
            break;
    }
    tailCache.tail = tail;
    tailCache.valid = true;
    return tail;
}

void LiveSequencerEngine::startEventsAt (int frameInNextPeriod) noexcept
{
    eventStartSeconds = liveEventStartSeconds (frameInNextPeriod, engine.ksmps);
}

void LiveSequencerEngine::playNote (const SequencerNote& note) noexcept
{
    if (! isValidTrack (note.track))
        return;
    const int slot = std::clamp (note.tableSlot, 0, CsoundEngine::tablesPerTrack - 1);
    const int frames = engine.sampleFrames[(size_t) note.track][(size_t) slot].load (std::memory_order_relaxed);

    sample::Region playRegion;
    playRegion.start = note.region.start;
    playRegion.end = note.region.end;
    playRegion.reverse = (note.region.flags & 1) != 0;
    playRegion.loop = note.region.loops();
    const double duration = playRegion.durationSeconds (frames, note.loopSeconds);
    if (! (duration > 0.0))
        return;
    const auto f = playRegion.toFrames (frames);
    const RegionFrameValues region { f.startFrame, f.endFrame, f.reverse, f.loop, f.reserved };

    LockEngineValues values {};
    static const LockBytes noLocks {};
    lockValuesForEngine (values, note.locks != nullptr ? *note.locks : noLocks);
    std::array<float, numLockParams> lockValues {};
    for (size_t i = 0; i < lockValues.size(); ++i)
        lockValues[i] = (float) values[i];

    static const std::array<int, numTracks> noChokeGroups {};
    sendTrackNote (engine, note.track, slot, duration, note.velocity, region, lockValues,
                   note.chokeGroups != nullptr ? *note.chokeGroups : noChokeGroups, eventStartSeconds, note.tag);
}

void LiveSequencerEngine::releaseNote (int track, int tag) noexcept
{
    static_assert (EventScheduler::maxNoteTag == maxVoiceTag);
    if (isValidTrack (track) && tag > 0)
        sendVoiceReleaseEvent (engine, taggedVoiceInstrument (track, tag), eventStartSeconds);
}

void LiveSequencerEngine::stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept
{
    std::array<bool, numTracks> loops {};
    for (size_t t = 0; t < loops.size(); ++t)
        loops[t] = regions[t].loops();
    grovik::stopAllVoices (engine, loops, eventStartSeconds);
}

void LiveSequencerEngine::sendFxStop() noexcept
{
    sendFxStopEvent (engine, eventStartSeconds);
}

void LiveSequencerEngine::sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                                            double stepSeconds, double leadSeconds) noexcept
{
    grovik::sendFxStepEvents (lanes, rack, lengthInSteps, step, stepSeconds, leadSeconds,
                              [this] (FxLanePFields p)
                              {
                                  p[1] = eventStartSeconds;
                                  sendFxLaneEvent (engine, p);
                              });
}
} // namespace grovik
