#pragma once

#include "generation/BeatLibrary.h"

namespace grovik
{
// The track group of a track: 0 kit (0..3), 1 hats (4, 5), 2 toms (6..8), 3 cymbals (9..11).
int trackGroupOf (int track) noexcept;

// The open-hat and kick rules on one bar of library hits: the open hat never on a quarter step
// and never on two consecutive steps, the kick never in a run longer than four steps.
bool isBarAcceptable (const LibraryBar& bar);
} // namespace grovik
