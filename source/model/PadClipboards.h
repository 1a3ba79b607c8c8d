#pragma once

#include "model/BeatRecords.h"
#include "model/FxModel.h"
#include "model/StepLocks.h"

#include <map>
#include <vector>

namespace grovik
{
// A whole pad as the pad bank copies it: notes, step locks and FX lanes.
struct PadClipboard
{
    BeatSlot beat;
    locks::Lane locks {};
    FxLanes fxLanes;
};

// A step range of chosen tracks as the beat editor copies it, with the tracks' step locks.
struct StepClipboard
{
    std::vector<int> tracks;                  // ascending
    int startStep = 0;                        // the first copied step
    int length = 0;                           // number of copied steps
    std::map<int, TrackNotes> events;         // per copied track, steps relative to startStep
    locks::Lane locks {};                     // per copied track 0..11: index k holds step startStep + k
};
} // namespace grovik
