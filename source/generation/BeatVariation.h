#pragma once

#include "generation/BarVariations.h"
#include "generation/BeatLibrary.h"
#include "model/BeatRecords.h"

#include <array>
#include <random>
#include <vector>

namespace grovik
{
// What a variation of a pad's beat may change and which genre figures it must keep. The
// processor fills it from the project (selected genre, prompt density, loop bars, held tracks).
struct VariationRequest
{
    int groupGenre[4] {};         // per track group (kit, hats, toms, cymbals): 0..5
    int level = 0;                // strength 0..3
    int startBar = 0;             // first bar of the loop
    int barCount = 8;             // bars in the loop
    bool heldTracks[12] {};       // tracks that must not change
    int hatInterval = 0;          // hat grid spacing in steps; 0 none
    bool noHatGrid = true;        // hatInterval is 0
    bool hipHop = false;
    int maxSnareRun = 0;          // longest allowed snare run; 0 no limit
    bool beatThreeRule = false;   // kicks on beat three give way to the snare
    bool dnb = false;
};

using BeatLists = std::array<std::vector<BeatEventV3>, 12>;

// A new version of the beat that is still recognisably the same beat: a few bars of the loop
// change the way the library's multi-bar entries change (or by generic end-of-bar figures), then
// the genre's figures are restored. Up to four passes; the first that changes anything is
// returned, else the last (which may equal `previous`). Held tracks, the crash and notes outside
// the loop never change. Advances `generator`.
BeatLists generateBeatVariation (const BeatLibrary& library, const BeatLists& previous, const VariationRequest& request,
                                 std::mt19937& generator);

// One pass of the above.
BeatLists varyBeatCore (const BeatLibrary& library, const BeatLists& previous, const VariationRequest& request,
                        std::mt19937& generator);
} // namespace grovik
