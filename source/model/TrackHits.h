#pragma once

#include "model/BeatRecords.h"

#include <vector>

namespace grovik
{
// Swing as the hit timing takes it: how far odd steps are delayed, in steps.
struct SwingSetting
{
    double amount = 0.0;
    bool enabled = false;
};

// One sounding hit, in ticks (1/24 of a step) from the first step of the expanded range.
struct TrackHit
{
    double time = 0.0;
    double nextTime = 0.0; // the next hit's start, or the end of the range for the last hit
    double duration = 0.0;
    int velocity = 0;
    int step = 0;          // the note's step minus the range's first step
    int ratchetIndex = 0;  // 0 for a note's first hit, 1..3 for its repeats
};

constexpr int ticksPerStep = 24;

// The one place where nudges, swing and ratchets become hit times: playback, the export score
// and MIDI files all expand notes through here so that they agree. Notes outside
// firstStep..lastStep (inclusive) are skipped; the result is sorted by time.
std::vector<TrackHit> expandTrackHits (const TrackNotes& notes, int firstStep, int lastStep, const SwingSetting& swing);
} // namespace grovik
