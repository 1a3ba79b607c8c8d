#pragma once

#include "generation/GenerationTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace grovik::lint
{
// One seeded Generate of all twelve tracks on a library text, and what it picked.
struct MeasuredRun
{
    GeneratedTracks tracks;
    std::array<int, 4> entry { -1, -1, -1, -1 }; // the entry each group played; -1 when unknown (retried) or none
    bool hatsFixed = false;                      // a hat grid or figure replaced the library's hats
    bool kickSnareFixed = false;                 // the Drum'n'Bass figures replaced the kick and snare
    bool templatesOn = false;                    // rim, toms and cabasa came through the templates
};

// densityOrdinal and tensionOrdinal: 0 low, 1 mid, 2 high.
MeasuredRun measureGenerate (const juce::String& libraryText, int genre, int densityOrdinal, int tensionOrdinal, std::uint32_t seed);

// What a listener hears over successive Generates of one genre, density and tension on one seeded
// generator service (which remembers its recent picks, as in a plug-in's session); with
// freshSeeds every Generate runs on a new service of its own seed, without that memory.
struct ClassFigures
{
    int genre = 0, density = 0, tension = 0;
    int runs = 0;
    int repeats = 0;            // Generates that repeat an earlier one note for note
    int snareGhostBars = 0;     // bars holding a full-velocity snare that its entry wrote as a ghost
    int ghostBars = 0;          // the same for any track the library decides
    int tomBars = 0, bars = 0;  // bars holding a tom note, of all bars
    int kickSnareFigures = 0;   // distinct kick+snare figures of the first two bars
    int otherFigures = 0;       // distinct figures of the first two bars of every track but kick, snare and crash
    int rideDoubles = 0;        // Generates with a bar whose ride plays exactly the hat's steps
    double hatLevels = 0.0;     // mean number of distinct hat velocities in a bar that holds hats
};

ClassFigures measureClass (const juce::String& libraryText, int genre, int densityOrdinal, int tensionOrdinal, int runs,
                           bool freshSeeds = false);

// Every genre at every density and tension, one line each.
std::string figuresReport (const juce::String& libraryText, int runs, bool freshSeeds = false);

// Distinct kick+snare first bars over `runs` successive Generates of the genre on one seeded
// service, cycling through the nine density and tension classes.
int distinctKickSnareFirstBars (const juce::String& libraryText, int genre, int runs);

// A beat as a drummer's grid: one row per track, a character per step ('X' accent, 'x' normal,
// 'o' soft, 'g' ghost relative to the track's peak, a digit for a ratchet), bars split by '|'.
std::string beatGrid (const GeneratedTracks& tracks);
} // namespace grovik::lint
