#pragma once

#include "generation/BeatLibrary.h"
#include "generation/GenerationTypes.h"
#include "generation/LibraryBarRules.h"

#include <array>
#include <deque>
#include <random>
#include <vector>

namespace grovik
{
// Chooses library entries for one run and remembers recent picks across runs, so that entries
// heard lately lose ties.
struct EntryPicker
{
    static constexpr size_t maxRecentPicks = 32;

    const BeatLibrary* library = nullptr;
    std::array<std::deque<int>, 4> recentPicks;     // per track group
    std::array<std::deque<int>, 3> recentTemplates; // rim, toms, cabasa pattern templates
};

// The options of one run plus the chosen entry of each track group (-1: the group renders nothing).
struct GenerationPlan : GenerationOptions
{
    std::array<int, 4> entryIndex { -1, -1, -1, -1 };
};

// Fills the twelve track lists from the options.
void generatePattern (EntryPicker& picker, GeneratedTracks& tracks, const GenerationOptions& options, std::mt19937& rng);

// One 0/1 bit per track group for a stored level: high all 1, mid mixed, anything else all 0.
std::array<int, 4> chooseGroupDensity (int storedLevel, const GenerationOptions& options, std::mt19937& rng);

GenerationPlan chooseGroupEntries (EntryPicker& picker, const GenerationOptions& options, std::mt19937& rng);

// The main bucket, topped up with whole neighbour buckets up to eight entries (toms: the main
// bucket only, and only when it holds eight or more).
std::vector<int> libraryCandidates (const BeatLibrary& library, int genre, int dense, int tense, int group);

// Picks among the best-scoring candidates uniformly and records the pick.
int pickLibraryEntry (EntryPicker& picker, const std::vector<int>& candidates, const GenerationOptions& options,
                      int group, int avoid, std::mt19937& rng);

// Lower is better.
int scoreLibraryEntry (const EntryPicker& picker, int entryIndex, int group, const GenerationOptions& options, int avoid);

// A hit of the track in bar 0 or bar (1 mod the bar count).
bool entryHasTrackHit (const LibraryEntry& entry, int track);

// The Hip-Hop kick rule and the snare-run limit, checked on the entry's kick and snare rendered
// to eight bars.
bool entryPassesKitRules (const LibraryEntry& entry, const GenerationOptions& options);
} // namespace grovik
