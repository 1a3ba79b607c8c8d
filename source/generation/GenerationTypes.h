#pragma once

#include "model/BeatRecords.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace grovik
{
// Stored levels are 0 low, 1 high, 2 mid; rules that need them in order use the ordinal
// low 0, mid 1, high 2. Unknown stored values count as low.
constexpr int densityOrdinal (int storedLevel) noexcept
{
    return storedLevel == 1 ? 2 : (storedLevel == 2 ? 1 : 0);
}

// What the processor asks of one Generate; written before the thread starts.
struct GenerationRequest
{
    int beatSlot = 0;
    std::vector<int> targetTracks;           // values outside 0..11 are ignored
    TrackStepSelection stepSelections;       // passed through untouched
    int genreIndex = 0;                      // 0..7: six genres, 6 "Random", 7 "Mixed"
    int densityLevel = 0;                    // stored level
    int tensionLevel = 0;                    // stored level
};

struct GeneratedSlotBeat
{
    int beatSlot = 0;
    BeatNotes tracks;
};

struct GenerationResult
{
    juce::String message;                    // empty, or "The beat library is missing."
    LegacyBeatEvents legacyTracks;           // {step, nudge, velocity}
    std::vector<int> targetTracks;           // the request's targets inside 0..11
    TrackStepSelection stepSelections;
    int durationInBeats = 0;
    bool techno = false;
    int hatInterval = 0;
    bool hatFigureUsed = false;
    bool dnbKickSnareLocked = false;
    bool beatThreeRule = false;
    std::vector<GeneratedSlotBeat> slotBeats;
    BeatNotes tracks;
};

// The option block of one run; the pattern pipeline reads it.
struct GenerationOptions
{
    int groupGenre[4] {};
    int groupDense[4] {};
    int groupTense[4] {};
    bool trackSelected[12] {};
    int tensionOrdinal = 0;
    int hatInterval = 0;
    bool useLibraryOpenHats = true;
    double lateHatRollChance = 0.0;
    double midHatRollChance = 0.0;
    bool dnbHats = false;
    double hatRatchetChance = 0.0;
    int technoFigure = -1;
    int dnbSnareMode = -1;
    bool hipHopKickRule = false;
    int maxSnareRun = 0;
    bool beatThreeRule = false;
    bool templatesOn = false;
    int templateGenre = 0;
    int templateDensity = 0;
    double patternChance[3] {};
    double borrowChance[3] {};
    int borrowGenre = -1;
    bool keepLibraryAllowed = false;

    int targetCount() const noexcept
    {
        int n = 0;
        for (const bool s : trackSelected)
            n += s ? 1 : 0;
        return n;
    }
};

using GeneratedTracks = BeatNotes;

// A note as the generators create it: on the grid, no ratchet.
inline BeatEventV3 makeNote (int step, int velocity, bool ratchet = false, int ratchetCount = 2)
{
    BeatEventV3 e;
    e.step = step;
    e.nudge = 0;
    e.velocity = velocity;
    e.hasRatchet = ratchet;
    e.ratchetCount = ratchetCount;
    return e;
}
} // namespace grovik
