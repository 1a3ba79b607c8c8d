#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EngineInterface.h"
#include "engine/EventScheduler.h"

namespace grovik
{
// How a track's region plays a sample of `frames` frames: the note's five region values and its
// duration (0: no note). The processor supplies it from the project's region rules.
using RegionPlaybackFunction = void (*) (const TrackRegion& region, int frames, double loopSeconds,
                                        RegionFrameValues& framesOut, double& durationSeconds);

// The live engine object as the sequencer drives it: events through the engine interface's
// helpers, output pulled one frame at a time (with the engine's resampling when the host rate is
// not the orchestra's). Audio thread only, inside the block's engine section.
class LiveSequencerEngine final : public SequencerEngine
{
public:
    LiveSequencerEngine (CsoundEngine& engine, RegionPlaybackFunction regionPlayback) noexcept;

    bool isRunning() const noexcept override;
    int pullFrame (float* frame) noexcept override;
    void playNote (const SequencerNote& note) noexcept override;
    void stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept override;
    void sendFxStop() noexcept override;
    void sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                           double stepSeconds, double leadSeconds) noexcept override;

private:
    CsoundEngine& engine;
    RegionPlaybackFunction regionPlayback;
};
} // namespace grovik
