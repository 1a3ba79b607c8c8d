#pragma once

#include "generation/PatternPipeline.h"

#include <array>
#include <random>
#include <vector>

namespace grovik
{
// Each track group's eight bars of library hits while a beat is rendered.
using GroupBars = std::array<std::array<LibraryBar, 8>, 4>;

// Lays each group's chosen entry out over eight bars (bar b plays the entry's bar (b mod 2) mod n),
// replaces some bars by fills (more as tension rises), marks the start of the beat with the crash
// and writes the notes; hat, snare and clap runs are shaped.
void renderGroupEntries (EntryPicker& picker, GeneratedTracks& tracks, const GenerationPlan& plan, std::mt19937& rng);

// Changes bar `barIndex` of up to `count` groups, drawn by weight: with the entry-bar flag, the
// entry's own last bar may stand in; otherwise a bar variation from the library. Returns the
// number of groups whose bar changed.
int barFills (EntryPicker& picker, const GenerationPlan& plan, GroupBars& groupBars, int barIndex, int count, int changeLimit,
              bool secondHalfOnly, bool entryBarFlag, std::mt19937& rng);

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
