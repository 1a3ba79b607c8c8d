/*
 * Feeds the sequencer from the live Csound engine one stereo frame at a time and turns its notes,
 * stops and FX steps into engine events. A pull performs a new engine period when the current one
 * is used up, then reads from that period's output, directly or through a linear interpolator when
 * the engine is resampling. The read position, interpolation phase and held frames live in the
 * engine object, so successive pulls continue from where the last one stopped.
 */
#include "engine/LiveEngineRenderer.h"

#include "engine/EngineInterface.h"
#include "model/SampleRegion.h"
#include "model/StepLocks.h"

namespace grovik
{
// Rewinds the read position even when the step fails; a non-zero result is passed on by pullFrame.
int LiveEngineRenderer::perform() noexcept
{
    const int result = engine.performStep();
    engine.frameInPeriod.store (0, std::memory_order_relaxed);
    return result;
}

// Samples are interleaved by channel: with 2 channels, frame 3 is at 6 and 7. A mono engine gives
// its one channel to both sides, and a missing buffer or an index outside the period reads as
// silence.
void LiveEngineRenderer::readFrame (int index, float* out) const noexcept
{
    const double* spout = engine.csound.GetSpout();
    const int channels = juce::jmax (1, engine.channels);
    if (spout == nullptr || index < 0 || index >= engine.ksmps)
    {
        out[0] = out[1] = 0.0f;
        return;
    }
    out[0] = (float) spout[index * channels];
    out[1] = (float) spout[index * channels + (channels > 1 ? 1 : 0)];
}

int LiveEngineRenderer::pullFrame (float* frame) noexcept
{
    // Also keeps the modulo below from dividing by zero.
    if (engine.ksmps <= 0)
        return 1;

    if (! engine.resampling)
    {
        // The position runs up to ksmps, not ksmps - 1, so both a fresh 0 and a used-up period
        // give remainder 0 and perform.
        if (engine.frameInPeriod.load (std::memory_order_relaxed) % engine.ksmps == 0)
            if (const int result = perform())
                return result;
        const int index = engine.frameInPeriod.load (std::memory_order_relaxed);
        readFrame (index, frame);
        engine.frameInPeriod.store (index + 1, std::memory_order_relaxed);
        return 0;
    }

    if (engine.needsPerform)
    {
        engine.needsPerform = false;
        if (const int result = perform())
            return result;
    }

    // The phase is below 1 here: at 0.25, between 0.0 and 0.8, the output is 0.2.
    const auto phase = (float) engine.resamplePhase;
    for (int c = 0; c < 2; ++c)
        frame[c] = engine.previousFrame[c] + (engine.nextFrame[c] - engine.previousFrame[c]) * phase;

    // With a ratio of 0.5, a new engine frame is taken on every second output frame.
    engine.resamplePhase += engine.resampleRatio;
    while (engine.resamplePhase >= 1.0)
    {
        engine.resamplePhase -= 1.0;
        if (engine.needsPerform)
        {
            // Only when the engine runs faster than the host: a second frame in one step.
            engine.needsPerform = false;
            if (const int result = perform())
                return result;
        }
        const int index = engine.frameInPeriod.load (std::memory_order_relaxed);
        engine.previousFrame[0] = engine.nextFrame[0];
        engine.previousFrame[1] = engine.nextFrame[1];
        readFrame (index, engine.nextFrame);
        // The next period is only marked as due, so it is performed when a frame from it is
        // needed; perform() then resets the position.
        if (index + 1 >= engine.ksmps)
            engine.needsPerform = true;
        else
            engine.frameInPeriod.store (index + 1, std::memory_order_relaxed);
    }
    return 0;
}

void LiveEngineRenderer::playNote (const SequencerNote& note) noexcept
{
    if (! isValidTrack (note.track) || note.tableSlot < 0 || note.tableSlot >= CsoundEngine::tablesPerTrack)
        return;

    const int frames = engine.sampleFrames[(size_t) note.track][(size_t) note.tableSlot].load (std::memory_order_relaxed);
    sample::Region region;
    region.start = note.region.start;
    region.end = note.region.end;
    region.reverse = (note.region.flags & 1) != 0;
    region.loop = note.region.loops();
    const double duration = region.durationSeconds (frames, note.loopSeconds);
    // Written as a negation so that a NaN duration is dropped too.
    if (! (duration > 0.0))
        return;

    const auto f = region.toFrames (frames);
    const RegionFrameValues regionValues { f.startFrame, f.endFrame, f.reverse, f.loop, f.reserved };

    std::array<float, 15> lockValues {};
    if (note.locks != nullptr)
    {
        LockEngineValues values {};
        lockValuesForEngine (values, *note.locks);
        for (size_t i = 0; i < lockValues.size(); ++i)
            lockValues[i] = (float) values[i];
    }

    static const std::array<int, 12> noChokeGroups {};
    sendTrackNote (engine, note.track, note.tableSlot, duration, note.velocity, regionValues, lockValues,
                   note.chokeGroups != nullptr ? *note.chokeGroups : noChokeGroups);
}

void LiveEngineRenderer::stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept
{
    std::array<bool, 12> loops {};
    for (size_t t = 0; t < loops.size(); ++t)
        loops[t] = regions[t].loops();
    // The qualifier is needed: the member of the same name hides the free function.
    grovik::stopAllVoices (engine, loops);
}

void LiveEngineRenderer::sendFxStop() noexcept
{
    sendFxStopEvent (engine);
}

void LiveEngineRenderer::sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                                           double stepSeconds, double leadSeconds) noexcept
{
    grovik::sendFxStepEvents (lanes, rack, lengthInSteps, step, stepSeconds, leadSeconds, engine);
}
} // namespace grovik
