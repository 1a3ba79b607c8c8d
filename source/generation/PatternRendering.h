#pragma once

#include "generation/PatternPipeline.h"

#include <random>
#include <vector>

namespace grovik
{
// Lays each group's chosen entry out over eight bars and writes the notes: bar b plays the
// entry's bar (b mod 2) mod n; the crash marks the start of the beat; hat, snare and clap runs
// are shaped.
//
// Bar fills are not made yet: the later bars of multi-bar entries and the library's catalogue
// of bar variations are not laid over bars 1, 3, 5 and 7, and the crash gets no second note.
void renderGroupEntries (EntryPicker& picker, GeneratedTracks& tracks, const GenerationPlan& plan, std::mt19937& rng);

// Runs of notes on consecutive steps: unratcheted notes take the run's loudest velocity on even
// steps and two thirds of it on odd steps.
void taperHatRuns (std::vector<BeatEventV3>& track);

// Drops a lone note right after a backbeat and lets runs into a backbeat rise to it.
void shapeSnareRuns (std::vector<BeatEventV3>& track);

// A copy of the source bar plus the base bar's downbeat kick and quarter-step backbeats.
LibraryBar mergeBackbone (const LibraryBar& source, const LibraryBar& base);

// Nearest integer, halves away from zero.
int roundHalfAway (double value) noexcept;
} // namespace grovik
