#pragma once

// The score the offline engine renders for a mix or a stem export: the live engine's instrument
// numbers and note layout, so an export sounds like playback, with every time in beats under one
// tempo statement.

#include "model/BeatRecords.h"
#include "model/FxModel.h"
#include "model/SampleRegion.h"
#include "model/StepLocks.h"

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace grovik
{
struct SwingSettings;

struct ExportScoreInputs
{
    // Frames of the sample in each track's eight engine tables (0 or less: none).
    std::array<std::array<int, 8>, numTracks> tableFrames {};
    // Per track, the loop's notes with steps counted from the loop's first step.
    BeatNotes notes;
    int loopBeats = 0;
    double tempo = 0.0;
    // The table slot 0..7 each track's notes read.
    std::array<int, numTracks> slots {};
    // Tracks the score plays (every unmuted track of a mix, the one track of a stem).
    std::set<int> tracks;
    double swingAmount = 0.0;
    std::array<bool, numTracks> swingOn {};
    // FX-lane events of the loop; none for a stem.
    const FxLaneWindow* fxWindow = nullptr;
    // Play regions; none: every track plays its whole sample.
    const std::array<sample::Region, numTracks>* regions = nullptr;
    std::array<int, numTracks> chokeGroups {};
    // The pad's locks over the loop, moved to step 0; none: no track has locks.
    const locks::Lane* locks = nullptr;

    void setSwing (const SwingSettings& swing);
};

// Score numbers, whatever the C locale: "%f" (six decimals) and "%g" (six significant digits).
std::string scoreFixed (double value);
std::string scoreGeneral (double value);

// The score entries in order: the tempo, the always-on instruments, each included track's choke
// and note lines, the buses, one entry holding every FX-lane line (only when a window is given)
// and the final output stage. Every entry but the FX entry is one line ending in a newline.
// A tempo that is not above 0, or a loop that is not at least one beat, gives no score at all:
// such a score would never end (or never start) and is refused.
std::vector<juce::String> buildExportScore (const ExportScoreInputs& inputs);
} // namespace grovik
