#pragma once

#include "generation/BeatLibrary.h"

#include <random>
#include <utility>
#include <vector>

namespace grovik
{
// Changing one bar of a track group the way the library's multi-bar entries change from bar to
// bar, or, where the library offers nothing that fits, by a fixed set of end-of-bar figures.
// The bar fills of the generator use these; so does the beat variation.

// Weights of the track groups kit, hats, toms, cymbals when a fill or variation chooses a group.
extern const double groupPickWeights[4];

struct VariationCandidate
{
    BarVariation variation;
    LibraryBar resultBar;
    double weight = 1.0;
};

// The variations of the entry's genre and group that apply to the bar (or, when none does, the
// generic figures), weighted three times when they come from the entry's own density and tension.
std::vector<VariationCandidate> collectBarVariations (const BeatLibrary& library, const LibraryEntry& entry, int group,
                                                      const LibraryBar& bar, int strength, int maxChanges, bool secondHalfOnly,
                                                      const bool* heldTracks, bool allowOpenHat);

// The index of one candidate drawn by weight; -1 for an empty list.
int pickVariationCandidate (const std::vector<VariationCandidate>& candidates, std::mt19937& rng);

// Applies the variation to the bar: fails when it makes too many or no changes, removes a
// downbeat kick or a backbeat, adds a track the entry does not play, or breaks the bar rules.
bool applyBarVariation (const BarVariation& variation, const LibraryBar& bar, const LibraryEntry& entry, int group,
                        int maxChanges, LibraryBar& out);

std::vector<BarVariation> buildGenericBarVariations (int group, const LibraryBar& bar, const LibraryEntry& entry, int strength);

// The (track, step) pairs of the track's hits with fromStep <= step <= toStep, leaving out the
// kick on step 0 and the snare or clap on steps 4, 8 and 12.
std::vector<std::pair<int, int>> collectRemovableHits (const LibraryBar& bar, int track, int fromStep, int toStep);

// True when both bars hold the same (step, track) positions on held tracks.
bool heldHitsUnchanged (const LibraryBar& a, const LibraryBar& b, const bool* heldTracks);
} // namespace grovik
