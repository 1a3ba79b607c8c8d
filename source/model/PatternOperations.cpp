/*
 * Builds the operations that change notes or parameter locks on a selection of steps. Each factory
 * brings its constants into range where it can and returns a closure. The closure later receives
 * the notes or lane, the steps and the track, and changes the data in place. Note closures share
 * one walk over the listed notes and one velocity clamp, while random ones build a fresh generator
 * per call, so no state survives between calls. Undo and storage are left to whoever runs the
 * closure.
 */
#include "model/PatternOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

namespace grovik
{
namespace
{
using Notes = std::vector<BeatEventV3>;
using Steps = std::vector<int>;

// The long parameter takes std::lround's result and the callers' widened sums, so nothing is
// narrowed to int before the clamp.
int clampVelocity (long v) { return (int) juce::jlimit (1L, 127L, v); }
int clampNudge (int n) { return juce::jlimit (0, maxNudge, n); }
constexpr int fewestRatchetHits = 2, mostRatchetHits = 4;

// Calls edit on every note that stands on a listed step, in list order.
template <typename Edit>
void forListedNotes (Notes& notes, const Steps& steps, Edit&& edit)
{
    // The walk follows the notes, not the steps, so two notes on one step are both edited and a
    // listed step without a note is passed over.
    for (auto& e : notes)
        if (containsStep (steps, e.step))
            edit (e);
}

// A track's own generator for one call: the same seed repeats the same draws.
std::mt19937 trackGenerator (int seed, int track)
{
    // The unsigned casts make negative seeds and large sums wrap instead of overflowing. Only the
    // sum counts: seed 5 on track 2 draws the same sequence as seed 7 on track 0.
    return std::mt19937 ((std::uint32_t) seed + (std::uint32_t) track);
}

int uniform (std::mt19937& rng, int low, int high)
{
    // The distribution requires low <= high, so reversed bounds are swapped here. It is built anew
    // for each draw and carries nothing over to the next.
    return std::uniform_int_distribution<int> (std::min (low, high), std::max (low, high)) (rng);
}

bool writableLock (int track, int param, int step) noexcept
{
    // Lock closures test each write with this, so an invalid track, parameter or step is skipped
    // and the remaining steps still get their lock.
    return isValidTrack (track) && param >= 0 && param < numLockParams && isValidStep (step);
}
} // namespace

// ---- Note operations -------------------------------------------------------------------------

StepEditOp makeRotateOp (int delta) { return stepops::makeShift (delta); }

StepEditOp makeMirrorOp() { return stepops::reverseSteps; }

StepEditOp makeFillOffBeatsOp (int velocity) { return stepops::makeFillOffBeats (velocity); }

StepEditOp makeFadeOp (bool rising)
{
    return [rising] (Notes& notes, const Steps& steps, int) {
        if (steps.empty())
            return;
        // Taking front and back as the ends of the fade relies on an ascending list, which
        // applyStepOperation provides.
        const int first = steps.front();
        // At least 1, so a single listed step does not divide by zero. That step has x = 0 and
        // gets 20 % when rising, 100 % when falling.
        const double span = std::max (1, steps.back() - first);
        forListedNotes (notes, steps, [&] (BeatEventV3& e) {
            const double x = (e.step - first) / span;
            // For steps 0 to 12 and velocity 100, rising gives 20 at step 0, 60 at step 6 and 100
            // at step 12.
            const double factor = 0.2 + 0.8 * (rising ? x : 1.0 - x);
            e.velocity = clampVelocity (std::lround (e.velocity * factor)); // halves away from zero
        });
    };
}

StepEditOp makeVelocityOffsetOp (int delta)
{
    return [delta] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [delta] (BeatEventV3& e) { e.velocity = clampVelocity ((long) e.velocity + delta); });
    };
}

StepEditOp makeAccentOp (int amount, int mask)
{
    return [amount, mask] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [=] (BeatEventV3& e) {
            // The second modulo keeps the position non-negative, as a shift by a negative count is
            // undefined. With four steps per quarter, step 6 has position 2; mask 5 has bits 0 and
            // 2 set, so step 6 is raised and step 5 lowered.
            const int position = ((e.step % stepsPerQuarter) + stepsPerQuarter) % stepsPerQuarter;
            const bool raised = (mask & (1 << position)) != 0;
            e.velocity = clampVelocity ((long) e.velocity + (raised ? amount : -amount));
        });
    };
}

StepEditOp makeHumanizeVelocityOp (int amount, int seed)
{
    // The sign of amount is dropped: -10 and 10 both give offsets from -10 to 10.
    const int spread = std::abs (amount);
    return [spread, seed] (Notes& notes, const Steps& steps, int track) {
        auto rng = trackGenerator (seed, track);
        forListedNotes (notes, steps, [&] (BeatEventV3& e) {
            e.velocity = clampVelocity ((long) e.velocity + uniform (rng, -spread, spread));
        });
    };
}

StepEditOp makeRandomizeVelocityOp (int low, int high, int seed)
{
    return [low, high, seed] (Notes& notes, const Steps& steps, int track) {
        auto rng = trackGenerator (seed, track);
        // The draw replaces the old velocity, unlike the humanize operation, which adds to it.
        forListedNotes (notes, steps, [&] (BeatEventV3& e) { e.velocity = clampVelocity (uniform (rng, low, high)); });
    };
}

StepEditOp makeSetVelocityOp (int velocity)
{
    const int v = clampVelocity (velocity);
    return [v] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [v] (BeatEventV3& e) { e.velocity = v; });
    };
}

StepEditOp makeQuantizeOp()
{
    return [] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [] (BeatEventV3& e) { e.nudge = 0; });
    };
}

StepEditOp makeHumanizeNudgeOp (int amount, int seed)
{
    const int most = clampNudge (amount);
    return [most, seed] (Notes& notes, const Steps& steps, int track) {
        auto rng = trackGenerator (seed, track);
        forListedNotes (notes, steps, [&] (BeatEventV3& e) {
            // A ratcheted note is skipped before the draw, so it uses up no random number. Adding
            // or removing a ratchet therefore shifts the draws of the notes after it.
            if (! e.hasRatchet)
                e.nudge = uniform (rng, 0, most);
        });
    };
}

StepEditOp makeSetNudgeOp (int nudge)
{
    const int n = clampNudge (nudge);
    return [n] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [n] (BeatEventV3& e) {
            if (! e.hasRatchet)
                e.nudge = n;
        });
    };
}

StepEditOp makeRatchetOp (int count)
{
    const int c = juce::jlimit (fewestRatchetHits, mostRatchetHits, count);
    return [c] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [c] (BeatEventV3& e) {
            e.hasRatchet = true;
            e.ratchetCount = c;
            // The nudge is cleared because the nudge operations above pass over ratcheted notes
            // and would leave an old value standing.
            e.nudge = 0;
        });
    };
}

StepEditOp makeRemoveRatchetsOp()
{
    return [] (Notes& notes, const Steps& steps, int) {
        forListedNotes (notes, steps, [] (BeatEventV3& e) {
            e.hasRatchet = false;
            // A note without a ratchet is stored with a count of 2, so the old count is not kept
            // for a later ratchet.
            e.ratchetCount = fewestRatchetHits;
        });
    };
}

// ---- Lock operations -------------------------------------------------------------------------

LockLaneOp makeSetLockOp (int param, std::uint8_t value)
{
    return [param, value] (locks::Lane& lane, int track, const Steps& steps) {
        for (int step : steps)
            if (writableLock (track, param, step))
                setStepLock (lane, track, param, step, value);
    };
}

LockLaneOp makeClearLocksOp (int param)
{
    // Lock value 0 means no lock, so clearing one parameter is the same as setting it to 0.
    if (param != allLockParams)
        return makeSetLockOp (param, 0);

    return [] (locks::Lane& lane, int track, const Steps& steps) {
        for (int p = 0; p < numLockParams; ++p)
            for (int step : steps)
                if (writableLock (track, p, step))
                    setStepLock (lane, track, p, step, 0);
    };
}

LockLaneOp makeLockOpChain (std::vector<LockLaneOp> operations)
{
    // The closure takes over the list and so owns its operations. Empty entries are skipped, and
    // later operations see the locks that earlier ones wrote.
    return [ops = std::move (operations)] (locks::Lane& lane, int track, const Steps& steps) {
        for (const auto& op : ops)
            if (op)
                op (lane, track, steps);
    };
}
} // namespace grovik
