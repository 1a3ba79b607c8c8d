#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/EventScheduler.h"

namespace grovik
{
// The live engine object as the sequencer drives it: events through the engine interface's
// helpers, output pulled a frame or a run of frames at a time (with the engine's resampling when
// the host rate is not the orchestra's). Audio thread only, inside the block's engine section.
class LiveSequencerEngine final : public SequencerEngine
{
public:
    explicit LiveSequencerEngine (CsoundEngine& engine) noexcept;

    bool isRunning() const noexcept override;
    int pullFrame (float* frame) noexcept override;
    int pullFrames (float* left, float* right, int count) noexcept override;
    int framesBeforeNextPeriod() const noexcept override;
    int framesIntoNextPeriod (int ahead) const noexcept override;
    int periodFrames() const noexcept override;
    int framesPerformedAfter (int frames) const noexcept override;
    void startEventsAt (int frameInNextPeriod) noexcept override;
    void playNote (const SequencerNote& note) noexcept override;
    void releaseNote (int track, int tag) noexcept override;
    void stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept override;
    void sendFxStop() noexcept override;
    void sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                           double stepSeconds, double leadSeconds) noexcept override;

    // At a transport start, before the block's notes are sent: when what is left of the period
    // already performed is silence, it is dropped, so the next period begins on the block's first
    // frame and the start's downbeat lands on its own frame (otherwise it could only begin after
    // the rest of the period, up to a whole period late). Dropping silence is not heard; the
    // engine's own timeline moves on by those frames. Returns whether the next frame pulled
    // begins a period.
    bool beginPeriodHereIfSilent() noexcept;

private:
    // Both pulls: the frames written, and in `result` the engine's error when it failed (0 else).
    int pull (float* left, float* right, int count, int& result) noexcept;
    int pullResampled (float* left, float* right, int count, int& result) noexcept;
    // Performs a period: its frames, or null with the engine's error in `result`.
    const double* performPeriod (int& result) noexcept;

    // The period's frames the resampler has not yet taken into its interpolation (0: the next one
    // it takes needs a new period).
    int unreadFrames() const noexcept;

    CsoundEngine& engine;
    // The last answer of framesPerformedAfter, for the resampler state it stepped to.
    mutable struct
    {
        bool valid = false;
        int ksmps = 0;
        double ratio = 0.0;
        int unread = 0;
        double phase = 0.0;
        int tail = 0;
    } tailCache;
    // p2 of the events sent next (liveEventStartSeconds).
    double eventStartSeconds = 0.0;
};
} // namespace grovik
