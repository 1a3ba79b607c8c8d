#pragma once

#include "engine/CsoundEngine.h"
#include "engine/EventScheduler.h"

namespace grovik
{
// The live engine as the sequencer plays it: engine periods of `ksmps` frames at 44.1 kHz,
// pulled one output frame at a time and, when the host runs at another rate, resampled by
// linear interpolation between consecutive engine frames. Audio thread only, inside the block's
// engine section.
class LiveEngineRenderer final : public SequencerEngine
{
public:
    explicit LiveEngineRenderer (CsoundEngine& engineToUse) : engine (engineToUse) {}

    bool isRunning() const noexcept override { return engine.running.load (std::memory_order_acquire); }
    int pullFrame (float* frame) noexcept override;
    void playNote (const SequencerNote& note) noexcept override;
    void stopAllVoices (const std::array<TrackRegion, numTracks>& regions) noexcept override;
    void sendFxStop() noexcept override;
    void sendFxStepEvents (const FxLanes& lanes, const FxRackState& rack, int lengthInSteps, int step,
                           double stepSeconds, double leadSeconds) noexcept override;

private:
    int perform() noexcept;
    void readFrame (int index, float* out) const noexcept;

    CsoundEngine& engine;
};
} // namespace grovik
