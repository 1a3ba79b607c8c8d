#pragma once

// Texts the step editor's menus put in their headers and paste entries.

#include <juce_core/juce_core.h>

#include <vector>

namespace grovik
{
// "bar.beat" of an absolute step, with ".sixteenth" when not beat-aligned: step 0 is "1.1" or
// "1.1.1".
juce::String formatStepPosition (int step, bool beatAligned);
// "Bars 1.1 - 1.4" for steps 0..16 (end exclusive); beat-aligned when both ends are.
juce::String formatBarRange (int start, int end);
// "1 bar", "2 beats", "3 steps".
juce::String formatStepCount (int steps);
// "All tracks" for 12 or more, the names of 1 to 3 tracks, else "5 tracks"; empty for none.
juce::String formatTrackList (const std::vector<int>& tracks);
// Lower-case lock parameter names joined by ", ": "pan, volume".
juce::String formatLockParamList (const std::vector<int>& params);
} // namespace grovik
