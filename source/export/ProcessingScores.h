#pragma once

// Score lines of the processing orchestras that cut a pad's audio into notes: build-ups, rolls,
// stutters and slice shuffles. Times are in beats (the score carries a tempo statement); the
// source position of a note is in seconds.

#include <juce_core/juce_core.h>

#include <random>
#include <vector>

namespace grovik
{
struct RandomSource;

// "i 1 start duration gain rate offset flag": the offset is offsetBeats at `tempo` in seconds;
// the first five numbers with six decimals, the flag as a plain number.
void makeScoreLine (std::vector<juce::String>& lines, double start, double duration, double gain, double rate,
                    double offsetBeats, int flag, double tempo);

// 32 beats of ever shorter replays of the source's start, falling in level before the end.
void buildBuildUpScore (std::vector<juce::String>& lines, double tempo);
// A 32-beat roll: half the span straight, then repeats of shrinking length and rate.
void buildRollScore (std::vector<juce::String>& lines, double tempo);
// Half the length straight and 64 repeats of the source's second half in geometrically shrinking
// slots; `growing` puts the repeats first, in growing slots.
void buildStutterScore (std::vector<juce::String>& lines, int lengthBeats, bool growing, double tempo);
// The length cut into slices of a note value chosen by `amount` (0..5: 1/32 .. 1 beat), played
// in a shuffled order.
void buildSliceShuffleScore (std::vector<juce::String>& lines, int lengthBeats, float amount, double tempo,
                             std::mt19937& shuffler);
// The same slices, each played backwards when a draw 0..98 from `reverser` falls below
// `reversePercent`.
void buildPartialShuffleScore (std::vector<juce::String>& lines, int lengthBeats, float amount, double tempo,
                               std::mt19937& shuffler, RandomSource& reverser, int reversePercent);

// The ratio h with 1 + h + ... + h^63 = target, found by 64 bisection steps in (0, 0.9999999999).
double stutterRatio (double target);
} // namespace grovik
