/*
 * Builds the edits offered for a step selection: fills, shifts, reversal, speed changes, Euclidean
 * rhythms and replacement by given notes. Parameterised edits are lambdas that hold their settings
 * by value; the rest are plain functions of the same shape. They take the first and last selected
 * step from the ends of the list, so it must be ascending. Fills that replace notes read the
 * reference velocity first, then remove the selected notes and add new ones. Edits that add or
 * move notes sort at the end, which keeps the list ordered by step for the next edit.
 */
#include "model/StepOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace grovik::stepops
{
namespace
{
using Notes = std::vector<BeatEventV3>;
using Steps = std::vector<int>;

bool isListed (const Steps& steps, int step) { return containsStep (steps, step); }

bool hasNoteOn (const Notes& notes, int step)
{
    return std::any_of (notes.begin(), notes.end(), [step] (const BeatEventV3& e) { return e.step == step; });
}

int clampVelocity (long v) { return (int) juce::jlimit (1L, 127L, v); }

// Fields not set here keep the record's own defaults.
BeatEventV3 makeNote (int step, int nudge, long velocity)
{
    BeatEventV3 e;
    e.step = step;
    e.nudge = nudge;
    e.velocity = clampVelocity (velocity);
    return e;
}

// The loudest note on a listed step, or 100 when there is none to go by.
int referenceVelocity (const Notes& notes, const Steps& steps)
{
    int best = 0;
    bool found = false;
    for (const auto& e : notes)
        if (isListed (steps, e.step))
        {
            best = found ? std::max (best, (int) e.velocity) : (int) e.velocity;
            found = true;
        }
    return (found && best > 0) ? best : defaultReferenceVelocity;
}

long scaled (int velocity, double factor) { return std::lround ((double) velocity * factor); } // halves away from zero

void removeListed (Notes& notes, const Steps& steps)
{
    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const BeatEventV3& e) { return isListed (steps, e.step); }),
                 notes.end());
}

// The % operator keeps the sign of a, so -1 % 4 is -1; the second round turns it into 3. m must be
// positive.
int positiveMod (int a, int m) { return ((a % m) + m) % m; }

// Triplet and swing fills differ only in which beat positions get a hit, and how late.
struct BeatFigureHit { bool present; int nudge; double velocityScale; };

// The figure is indexed by the step's place in its beat, not in the selection. Triplets over steps
// 4..7 with a loudest note of 90 give 90 on step 4, 72 on steps 5 and 6, and nothing on 7.
void fillBeatFigure (Notes& notes, const Steps& steps, const BeatFigureHit (&figure)[4])
{
    if (steps.empty())
        return;

    // Must come before the removal, which deletes the notes it measures.
    const int v = referenceVelocity (notes, steps);
    removeListed (notes, steps);

    for (int s : steps)
    {
        const auto& hit = figure[positiveMod (s, stepsPerQuarter)];
        if (hit.present)
            notes.push_back (makeNote (s, hit.nudge, scaled (v, hit.velocityScale)));
    }
    sortByStep (notes);
}

// Each target is worked out from the note's old step in a single pass, so notes can trade places
// without a buffer. Notes sharing a step move together.
void moveListed (Notes& notes, const Steps& steps, const std::function<int (int)>& target)
{
    for (auto& e : notes)
        if (isListed (steps, e.step))
            e.step = target (e.step);
    sortByStep (notes);
}
} // namespace

// Distance is counted in steps, not in list positions: with steps 2, 3, 5, 6 and interval 2, only
// 2 and 6 are filled.
StepEditOp makeFillEveryNth (int interval, int velocity)
{
    return [interval, velocity] (Notes& notes, const Steps& steps, int) {
        if (steps.empty() || interval <= 0)
            return;
        const int first = steps.front();
        for (int s : steps)
            if ((s - first) % interval == 0 && ! hasNoteOn (notes, s))
                notes.push_back (makeNote (s, 0, velocity));
        sortByStep (notes);
    };
}

StepEditOp makeFillOffBeats (int velocity)
{
    return [velocity] (Notes& notes, const Steps& steps, int) {
        for (int s : steps)
            if (positiveMod (s, stepsPerQuarter) == 2 && ! hasNoteOn (notes, s))
                notes.push_back (makeNote (s, 0, velocity));
        sortByStep (notes);
    };
}

// Over steps 4..7 an offset of 1 moves a note from 7 round to 4. The span includes unselected
// steps in between, so notes can land on those too.
StepEditOp makeShift (int offset)
{
    return [offset] (Notes& notes, const Steps& steps, int) {
        if (steps.empty())
            return;
        const int first = steps.front();
        const int span = steps.back() - first + 1;
        moveListed (notes, steps, [=] (int s) { return first + positiveMod (s - first + offset, span); });
    };
}

// Faster maps steps 0..7 like this: a note on 2 goes to 1 and repeats on 5. Slower moves it to 4,
// while a note on 4 would go to 8, outside the selection, and is dropped.
StepEditOp scaleSpeed (bool faster)
{
    return [faster] (Notes& notes, const Steps& steps, int) {
        if (steps.empty())
            return;

        const int first = steps.front();
        // Half the span, rounded up. It is at least 1, so the repeat loop below moves forward and
        // ends.
        const int half = (steps.back() - first + 2) / 2;

        // When two notes aim at one step, the first one handled wins, so sorting lets the earlier
        // step win: going faster, 2 and 3 both aim at 1 and the note from 2 stays.
        sortByStep (notes);
        Notes result;
        Steps used;

        for (const auto& e : notes)
        {
            if (! isListed (steps, e.step))
            {
                result.push_back (e);
                continue;
            }

            int t = faster ? first + (e.step - first) / 2 : first + 2 * (e.step - first);
            for (;;)
            {
                if (! isListed (steps, t))
                    break;
                if (std::find (used.begin(), used.end(), t) == used.end())
                {
                    used.push_back (t);
                    auto moved = e;
                    moved.step = t;
                    result.push_back (moved);
                }
                if (! faster)
                    break;
                t += half;
            }
        }

        notes = std::move (result);
        sortByStep (notes);
    };
}

StepEditOp fillEuclid (int pulses, int length)
{
    return [pulses, length] (Notes& notes, const Steps& steps, int) {
        if (steps.empty() || length < 1)
            return;

        const auto pattern = euclidPattern (pulses, length);
        const int v = referenceVelocity (notes, steps);
        removeListed (notes, steps);

        for (int s : steps)
            if (pattern[(size_t) (positiveMod (s, stepsPerBar) % length)])
                notes.push_back (makeNote (s, 0, v));
        sortByStep (notes);
    };
}

// A track missing from the map keeps its notes, whereas one mapped to an empty list has its
// selection cleared.
StepEditOp makeReplaceStepsOp (std::map<int, std::vector<BeatEventV3>> eventsByTrack)
{
    return [events = std::move (eventsByTrack)] (Notes& notes, const Steps& steps, int track) {
        const auto entry = events.find (track);
        if (entry == events.end() || steps.empty())
            return;

        removeListed (notes, steps);
        const int first = steps.front();
        for (const auto& e : entry->second)
        {
            // Added as long and range-checked before the cast back to int.
            const long target = (long) first + e.step;
            if (target >= INT32_MIN && target <= INT32_MAX && isListed (steps, (int) target))
            {
                auto copy = e;
                copy.step = (int) target;
                notes.push_back (copy);
            }
        }
        sortByStep (notes);
    };
}

void fillTriplets (Notes& notes, const Steps& steps, int)
{
    static constexpr BeatFigureHit figure[4] = { { true, 0, 1.0 },
                                                 { true, tripletSecondNudge, offBeatVelocityScale },
                                                 { true, tripletThirdNudge, offBeatVelocityScale },
                                                 { false, 0, 0.0 } };
    fillBeatFigure (notes, steps, figure);
}

void fillFiveEighthsSwing (Notes& notes, const Steps& steps, int)
{
    static constexpr BeatFigureHit figure[4] = { { true, 0, 1.0 },
                                                 { false, 0, 0.0 },
                                                 { true, fiveEighthsSwingNudge, offBeatVelocityScale },
                                                 { false, 0, 0.0 } };
    fillBeatFigure (notes, steps, figure);
}

// First plus last minus the step mirrors the span: over 4..7 the sum is 11, so 4 goes to 7 and 5
// to 6.
void reverseSteps (Notes& notes, const Steps& steps, int)
{
    if (steps.empty())
        return;
    const int mirror = steps.front() + steps.back();
    moveListed (notes, steps, [mirror] (int s) { return mirror - s; });
}

void clearStepsOp (Notes& notes, const Steps& steps, int)
{
    removeListed (notes, steps);
}

void switchSteps (Notes& notes, const std::map<int, bool>& onOff)
{
    for (const auto& [step, on] : onOff)
    {
        if (! isValidStep (step))
            continue;
        // The step is copied into s because C++17 lambdas cannot capture a structured binding.
        if (! on)
            notes.erase (
                std::remove_if (notes.begin(), notes.end(), [s = step] (const BeatEventV3& e) { return e.step == s; }),
                notes.end());
        else if (! hasNoteOn (notes, step))
            notes.push_back (makeNote (step, 0, defaultFillVelocity));
    }
    sortByStep (notes);
}

// Starts with one group per pulse and one per rest, and keeps appending rest groups to pulse
// groups until fewer than two are left over. For 3 over 8 that gives 10 10 10 0 0, then 100 100
// 10, read out as 10010010. Entries are only regrouped, so the result has exactly length entries,
// which fillEuclid's indexing needs.
std::vector<bool> euclidPattern (int pulses, int length)
{
    if (length <= 0)
        return {};

    const int k = juce::jlimit (0, length, pulses);
    using Group = std::vector<bool>;
    std::vector<Group> a ((size_t) k, Group { true });
    std::vector<Group> b ((size_t) (length - k), Group { false });

    while (b.size() >= 2 && ! a.empty())
    {
        const size_t m = std::min (a.size(), b.size());
        // Whichever list is longer supplies the leftovers; equal lists leave none, which ends the
        // loop.
        std::vector<Group> remainder = a.size() > m ? std::vector<Group> (a.begin() + (long) m, a.end())
                                                    : std::vector<Group> (b.begin() + (long) m, b.end());
        std::vector<Group> joined;
        for (size_t i = 0; i < m; ++i)
        {
            auto g = a[i];
            g.insert (g.end(), b[i].begin(), b[i].end());
            joined.push_back (std::move (g));
        }
        a = std::move (joined);
        b = std::move (remainder);
    }

    std::vector<bool> pattern;
    for (const auto* list : { &a, &b })
        for (const auto& g : *list)
            pattern.insert (pattern.end(), g.begin(), g.end());
    return pattern;
}

// The "every" fills count from the first selected step, while the triplet, swing, off-beat and
// Euclid entries follow the beat or bar.
std::vector<StepOperationMenuItem> makeSelectionMenuOperations()
{
    return {
        { "Fill every step", makeFillEveryNth (1) },
        { "Fill every 2nd step", makeFillEveryNth (2) },
        { "Fill every beat", makeFillEveryNth (4) },
        { "Shift left", makeShift (-1) },
        { "Shift right", makeShift (1) },
        { "Reverse", reverseSteps },
        { "2x (twice as fast)", scaleSpeed (true) },
        { "1/2x (half as fast)", scaleSpeed (false) },
        { "Fill with 1/8T (triplets)", fillTriplets },
        { "Fill with 5/8 swing", fillFiveEighthsSwing },
        { "Fill off-beats", makeFillOffBeats (100) },
        { "Euclid 3/8 (tresillo)", fillEuclid (3, 8) },
        { "Euclid 5/8 (cinquillo)", fillEuclid (5, 8) },
        { "Euclid 5/16", fillEuclid (5, 16) },
        { "Euclid 7/16", fillEuclid (7, 16) },
    };
}
} // namespace grovik::stepops
