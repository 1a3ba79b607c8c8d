#pragma once

#include "generation/GenerationTypes.h"

#include <random>
#include <vector>

namespace grovik
{
// Genre figures laid over the rendered library entries, and the pickups at phrase ends.

struct TechnoHatFigure
{
    const char* figure; // 'X' hat 100, 'x' hat 66, 'O' open hat 100, '.' nothing
    int level;          // the density ordinal it serves
};
extern const TechnoHatFigure technoHatFigures[9];

void writeTechnoHatFigure (GeneratedTracks& tracks, int figureIndex, int tensionOrdinal, std::mt19937& rng);
void fillBarEndHats (const std::vector<BeatEventV3>& openHat, std::vector<BeatEventV3>& hat, int bar);
void writeDnbHatGrid (std::vector<BeatEventV3>& hat, int interval, double ratchetChance, std::mt19937& rng);
void applyHatGrid (std::vector<BeatEventV3>& hat, const std::vector<int>& steps);
void addHatRoll (std::vector<BeatEventV3>& hat, int startStep, int strokes);
void addFourOnTheFloor (std::vector<BeatEventV3>& kick);
void addKickPickups (std::vector<BeatEventV3>& kick, std::mt19937& rng);
void addKickPickupInWindow (std::vector<BeatEventV3>& kick, int start, int end, const std::vector<std::vector<int>>& patterns,
                            int pickupVelocity, std::mt19937& rng);
void shapeDnbSnare (std::vector<BeatEventV3>& kick, std::vector<BeatEventV3>& snare, int mode, int tensionOrdinal, std::mt19937& rng);
void addEndPickups (GeneratedTracks& tracks, std::mt19937& rng, bool fourOnTheFloorRan, int hatInterval, bool hatGridWritten,
                    bool dnbSnareRan);

std::vector<int> trackStepList (const std::vector<BeatEventV3>& track);
} // namespace grovik
