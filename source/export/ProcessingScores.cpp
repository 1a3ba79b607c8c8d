/*
 * Writes Csound score text that replays cut pieces of a source sound in rhythmic patterns. The
 * build-up, roll and stutter builders lay notes out in beats and pass them to makeScoreLine, which
 * converts the source offset to seconds. The two shuffle builders format their own, differently
 * laid out lines and take their cuts from shuffledSlices. Lines are appended to the caller's
 * vector and no state is kept between calls, so the result depends on the arguments and, for the
 * shuffles, on the state of the generators passed in.
 */
#include "export/ProcessingScores.h"

#include "engine/EventScheduler.h"
#include "engine/ExportScore.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace grovik
{
namespace
{
constexpr double spanBeats = 32.0;

std::string six (double value) { return scoreFixed (value); }

// Positions 0, d, 2d, ... of `count` slices, shuffled.
std::vector<double> shuffledSlices (int count, double d, std::mt19937& shuffler)
{
    std::vector<double> positions ((size_t) count);
    for (int i = 0; i < count; ++i)
        positions[(size_t) i] = i * d;
    std::shuffle (positions.begin(), positions.end(), shuffler);
    return positions;
}

double sliceBeats (float amount)
{
    static constexpr double values[] = { 1.0 / 32.0, 1.0 / 16.0, 1.0 / 8.0, 1.0 / 4.0, 1.0 / 2.0, 1.0 };
    // Rounds to the nearest of the six lengths and clamps: 2.4 gives index 2, or 1/8 beat, and 9
    // gives a whole beat. NaN and infinity fall back to 1/32.
    const int index = std::isfinite (amount) ? juce::jlimit (0, 5, (int) std::lround (amount)) : 0;
    return values[index];
}
} // namespace

void makeScoreLine (std::vector<juce::String>& lines, double start, double duration, double gain, double rate,
                    double offsetBeats, int flag, double tempo)
{
    // At 120 beats per minute an offset of 16 beats becomes 8 seconds. A tempo of zero or less
    // gives 0 instead of a division by zero.
    const double offsetSeconds = tempo > 0.0 ? offsetBeats / tempo * 60.0 : 0.0;
    lines.emplace_back ("i 1 " + six (start) + " " + six (duration) + " " + six (gain) + " " + six (rate) + " "
                        + six (offsetSeconds) + " " + std::to_string (flag) + "\n");
}

void buildBuildUpScore (std::vector<juce::String>& lines, double tempo)
{
    double at = 0.0;
    const auto run = [&] (int count, double length, auto gainOf)
    {
        for (int i = 0; i < count; ++i)
        {
            makeScoreLine (lines, at, length, gainOf (i), 1.0, 0.0, 0, tempo);
            at += length;
        }
    };
    // The runs last 16 + 8 + 4 + 2 + 2 = 32 beats; changing one count or length shifts all later
    // notes and the total.
    run (1, 16.0, [] (int) { return 0.85; });
    run (16, 0.5, [] (int) { return 0.85; });
    run (16, 0.25, [] (int) { return 0.9; });
    run (16, 0.125, [] (int) { return 0.85; });
    // The gain falls from 0.9 to 0.3 at i = 16, then climbs by 0.04 a note to 0.9 at i = 31.
    run (32, 0.0625, [] (int i) { return i <= 16 ? 0.9 - i * 0.0375 : 0.3 + (i - 16) * 0.04; });
}

void buildRollScore (std::vector<juce::String>& lines, double tempo)
{
    const auto add = [&] (double start, double length, double gain, double rate, double offset, int flag)
    {
        if (start >= spanBeats)
            return;
        makeScoreLine (lines, start, std::min (length, spanBeats - start), gain, rate, offset, flag, tempo);
    };

    add (0.0, 16.0, 1.0, 1.0, 0.0, 0);
    for (int i = 0; i < 8; ++i)
        add (16.0 + i, 0.75, 1.0, 1.0, 16.0, i % 2 == 0 ? 1 : 0);
    // The eighth note is twice as long as the others, so it closes the gap up to beat 28.
    for (int i = 0; i < 8; ++i)
        add (24.0 + 0.5 * i, i == 7 ? 0.5 : 0.25, i % 2 == 0 ? 0.9 : 0.6, 1.0, 24.0, 0);
    for (int i = 0; i < 8; ++i)
        add (28.0 + 0.25 * i, 0.25, 1.0, 1.0, 28.0, 0);
    double gain = 0.9, rate = 1.0;
    // Both values shrink after each note, so the eighth plays at a gain of about 0.57 and a rate
    // of about 0.64.
    for (int i = 0; i < 8; ++i)
    {
        add (30.0 + 0.125 * i, 1.0 / 16.0, gain, rate, 30.0, 0);
        gain *= 15.0 / 16.0;
        rate *= 15.0 / 16.0;
    }
    add (31.0, 1.0, 0.9, 0.5, 31.0, 1);
}

double stutterRatio (double target)
{
    // The sum grows with the ratio, which is what makes bisection work. The first term alone is 1,
    // so a target below 1 cannot be met and the result sinks towards 0.
    double low = 0.0, high = 0.9999999999;
    for (int step = 0; step < 64; ++step)
    {
        const double mid = 0.5 * (low + high);
        double sum = 0.0, term = 1.0;
        for (int k = 0; k < 64; ++k, term *= mid)
            sum += term;
        (sum < target ? low : high) = mid;
    }
    return 0.5 * (low + high);
}

void buildStutterScore (std::vector<juce::String>& lines, int lengthBeats, bool growing, double tempo)
{
    const double half = lengthBeats * 0.5;
    const double h = stutterRatio (half);
    std::vector<double> slots (64);
    // Slot 0 is one beat long and the 64 slots add up to `half`, so the repeats fill their half of
    // the length.
    for (int k = 0; k < 64; ++k)
        slots[(size_t) k] = std::pow (h, k);
    if (growing)
        std::reverse (slots.begin(), slots.end());

    double at = growing ? 0.0 : half;
    if (! growing)
        makeScoreLine (lines, 0.0, half, 1.0, 1.0, 0.0, 0, tempo);
    for (const double slot : slots)
    {
        makeScoreLine (lines, at, slot * 0.9, 1.0, 1.0, half, 0, tempo);
        at += slot;
    }
    if (growing)
        makeScoreLine (lines, half, half, 1.0, 1.0, half, 0, tempo);
}

void buildSliceShuffleScore (std::vector<juce::String>& lines, int lengthBeats, float amount, double tempo,
                             std::mt19937& shuffler)
{
    const double d = sliceBeats (amount);
    // 16 beats in slices of 1/8 beat make 128 notes.
    const int count = (int) std::lround (lengthBeats / d);
    const auto positions = shuffledSlices (count, d, shuffler);
    const double secondsPerBeat = tempo > 0.0 ? 60.0 / tempo : 0.0;
    for (int i = 0; i < count; ++i)
        lines.emplace_back ("i 1 " + six (i * d) + " " + six (d) + " " + six (positions[(size_t) i] * secondsPerBeat) + "\n");
}

void buildPartialShuffleScore (std::vector<juce::String>& lines, int lengthBeats, float amount, double tempo,
                               std::mt19937& shuffler, RandomSource& reverser, int reversePercent)
{
    const double d = sliceBeats (amount);
    const int count = (int) std::lround (lengthBeats / d);
    const auto positions = shuffledSlices (count, d, shuffler);
    const double secondsPerBeat = tempo > 0.0 ? 60.0 / tempo : 0.0;
    std::uniform_int_distribution<int> draw (0, 98);
    for (int i = 0; i < count; ++i)
    {
        // There are 99 equally likely draws, so a percentage of 0 never reverses and 99 or more
        // reverses each slice.
        const bool backwards = draw (reverser.generator) < reversePercent;
        // A backward note starts at the far end of its slice, hence one slice length later in the
        // source.
        const double source = (positions[(size_t) i] + (backwards ? d : 0.0)) * secondsPerBeat;
        lines.emplace_back ("i 1 " + six (i * d) + " " + six (d) + " " + six (source) + (backwards ? " -1" : " 1") + "\n");
    }
}
} // namespace grovik
