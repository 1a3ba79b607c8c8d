#pragma once

#include "generation/GenerationTypes.h"

#include <random>
#include <vector>

namespace grovik
{
// One small musical edit to one generated track (a ratchet, an added neighbour, a removed note),
// in the first two bars (repeated every two bars) or in the last bar, keeping the notes that
// carry the groove. True when the track changed.
bool varyTrack (GeneratedTracks& tracks, int track, std::mt19937& rng, bool techno, int hatInterval);

// The open hat never on a quarter step nor on consecutive steps; the kick never in a run over four.
bool isStepListAcceptable (int track, const std::vector<int>& steps);

// The track's largest velocity, at least 1.
int maxTrackVelocity (const std::vector<BeatEventV3>& track);
} // namespace grovik
