/*
 * Builds the step locks for a loop range in one pass object that the phases share: its lane W, its
 * sorted note lists and its random generator. The constructor reduces the notes to the range and
 * merges them per group; the phases then draw from the same generator in a fixed order, so an
 * added or removed draw changes what follows it. A pass empties the unheld lanes, runs its phases
 * on W and finally puts back the lanes that are not shown. A genre style that leaves nothing
 * behind is replaced by a second, plain pass.
 */
#include "generation/LockGenerationPass.h"

#include "generation/FxLaneGenerator.h"
#include "generation/RandomDraws.h"

#include <algorithm>
#include <set>

namespace grovik
{
// The row order is part of the contract: the fill code addresses row 0 as the kick and row 4 as
// the hats by index, and the rows also fix the order of the weights handed to a draw.
const std::vector<LockGroup>& lockGroupTable()
{
    static const std::vector<LockGroup> table {
        { { 0 }, 0, 0 },    // kick: only the kick pitch fill reaches it
        { { 1 }, 2, 2 },    // rim
        { { 2 }, 4, 4 },    // snare
        { { 3 }, 3, 3 },    // clap
        { { 4, 5 }, 4, 3 }, // hat, open hat
        { { 6 }, 1, 2 },    // low tom
        { { 7 }, 1, 2 },    // mid tom
        { { 8 }, 1, 2 },    // high tom
        { { 9 }, 2, 1 },    // ride
        { { 11 }, 2, 1 },   // cabasa
    };
    return table;
}

namespace
{
constexpr float amountForTension[3] { 0.5f, 0.75f, 1.0f };

bool inRange (int step, int startStep, int lengthSteps) noexcept
{
    return step >= startStep && step < startStep + lengthSteps && isValidStep (step);
}

// Calls visit (track, param, step) for every step of the range in each lane that
// takes (track, param) accepts; stops early, returning true, when visit returns true.
template <typename Takes, typename Visit>
bool forRangeOfLanes (int startStep, int lengthSteps, Takes&& takes, Visit&& visit)
{
    // The step loop clips the range to the pattern at both ends, so a range reaching past either
    // edge visits just the steps that exist.
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            if (takes (t, p))
                for (int s = std::max (0, startStep); s < startStep + lengthSteps && s < numSteps; ++s)
                    if (visit (t, p, s))
                        return true;
    return false;
}
} // namespace

// W is a copy that the phases may change, while base, heldParams and shown stay references, so the
// caller's objects must outlive the pass. amount and lowTension read tensionLevel and rely on it
// being declared before them. A range shorter than a bar still counts as one bar, which keeps
// loopBars usable as a count and a divisor.
LockGenerationPass::LockGenerationPass (const locks::Lane& current, int startStepIn, int lengthStepsIn,
                                        const TrackLockBases& baseIn, const TrackNoteSteps& noteSteps, std::uint32_t seed,
                                        const HeldLockParams& heldIn, float density, float tension,
                                        const LockLaneMask& shownIn)
    : W (current),
      startStep (startStepIn),
      lengthSteps (lengthStepsIn),
      base (baseIn),
      heldParams (heldIn),
      shown (shownIn),
      densityLevel (levelFromAmount (density)),
      tensionLevel (levelFromAmount (tension)),
      amount (amountForTension[tensionLevel]),
      lowTension (tensionLevel == 0),
      loopBars (std::max (1, lengthStepsIn / stepsPerBar)),
      rng (seed)
{
    for (int t = 0; t < numTracks; ++t)
    {
        // The set removes duplicates and sorts; firstTrackWithNote needs that order for its binary
        // search.
        std::set<int> steps;
        for (const int s : noteSteps[(size_t) t])
            if (inRange (s, startStep, lengthSteps))
                steps.insert (s);
        trackNotes[(size_t) t].assign (steps.begin(), steps.end());
    }
    for (int g = 0; g < groupCount(); ++g)
    {
        std::set<int> steps;
        for (const int t : group (g).tracks)
            steps.insert (trackNotes[(size_t) t].begin(), trackNotes[(size_t) t].end());
        groupNotes.emplace_back (steps.begin(), steps.end());
    }
    used.assign ((size_t) groupCount(), false);
}

double LockGenerationPass::u() { return draw::uniformReal (rng); }

int LockGenerationPass::pick (int count) { return draw::uniformIndex (rng, count); }

// Callers read -1 as "no candidate" and skip their step.
int LockGenerationPass::weightedPick (const std::vector<double>& weights)
{
    if (std::none_of (weights.begin(), weights.end(), [] (double w) { return w > 0.0; }))
        return -1;
    return draw::weightedIndex (rng, weights);
}

const LockGroup& LockGenerationPass::group (int g) { return lockGroupTable()[(size_t) g]; }

int LockGenerationPass::groupCount() { return (int) lockGroupTable().size(); }

// One shown track is enough, so a group write may also reach a hidden lane of a sister track;
// generateLockMotions undoes that at its end. A param of -1, as used for "no parameter", is simply
// not usable.
bool LockGenerationPass::usable (int g, int param) const
{
    if (param < 0 || param >= numLockParams || heldParams[(size_t) param])
        return false;
    const auto& tracks = group (g).tracks;
    return std::any_of (tracks.begin(), tracks.end(), [&] (int t) { return shown[(size_t) t][(size_t) param] != 0; });
}

std::vector<int> LockGenerationPass::usableSendParams (int g) const
{
    std::vector<int> sends;
    for (const int p : { lockSend3, lockSend2 })
        if (usable (g, p))
            sends.push_back (p);
    return sends;
}

// The result keeps ascending order, and a range with to below from gives an empty list.
std::vector<int> LockGenerationPass::groupNotesIn (int g, int from, int to) const
{
    std::vector<int> out;
    for (const int s : groupNotes[(size_t) g])
        if (s >= from && s <= to)
            out.push_back (s);
    return out;
}

int LockGenerationPass::firstTrackWithNote (int g, int step) const
{
    for (const int t : group (g).tracks)
        if (std::binary_search (trackNotes[(size_t) t].begin(), trackNotes[(size_t) t].end(), step))
            return t;
    return -1;
}

// Anything out of range is dropped silently, including a track of -1 from firstTrackWithNote.
void LockGenerationPass::writeLock (int track, int param, int step, float value)
{
    if (isValidTrack (track) && param >= 0 && param < numLockParams && isValidStep (step))
        setStepLock (W, track, param, step, encodeLockValue (param, value));
}

// A single note under a one-curve template on a one-track group yields one byte at most, so the
// motion would not move and is refused. W is then untouched, and the caller can try something
// else.
bool LockGenerationPass::applyTemplateToGroup (int g, const motion::Template& t)
{
    auto scratch = W;
    for (const int track : group (g).tracks)
    {
        auto applier = motion::makeApplier (motion::Template (t), startStep, base[(size_t) track]);
        applier (scratch, track, trackNotes[(size_t) track]);
    }

    std::set<std::uint8_t> distinct;
    for (const int track : group (g).tracks)
        for (const auto& curve : t.curves)
            for (const int s : trackNotes[(size_t) track])
                distinct.insert (getStepLock (scratch, track, curve.lane, s));
    if (distinct.size() < 2)
        return false;
    W = scratch;
    return true;
}

// The order matters: clear, place motions, throws and fills, then restore the hidden lanes, which
// the clearing step emptied too.
locks::Lane generateLockMotions (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                                 const TrackNoteSteps& noteSteps, std::uint32_t seed, const HeldLockParams& heldParams,
                                 float density, float tension, int styleClass, const LockLaneMask& shown)
{
    LockGenerationPass pass (current, startStep, lengthSteps, base, noteSteps, seed, heldParams, density, tension, shown);

    // Inside the range, every unheld lane starts empty (hidden ones get their locks back below).
    const auto unheld = [&heldParams] (int, int p) { return ! heldParams[(size_t) p]; };
    forRangeOfLanes (startStep, lengthSteps, unheld, [&pass] (int t, int p, int s) {
        setStepLock (pass.W, t, p, s, 0);
        return false;
    });

    // Both amounts must be at their top level. Only then does hip-hop take the LFO path or the
    // plain style draw a variant, with a chance of 0.4; variant 1 opens more throw kinds and
    // variant 2 swaps the fill ramps for built-in motions.
    const bool busy = pass.densityLevel == 2 && pass.tensionLevel == 2;
    bool lfoStyle = false;
    if (styleClass == lockStyleHipHop)
    {
        pass.hipHop = true;
        lfoStyle = busy;
    }
    else if (styleClass == lockStyleTechno)
    {
        lfoStyle = true;
    }
    else if (busy && pass.chance (0.4))
    {
        pass.variant = pass.pick (3);
    }

    // The LFO path replaces both the pattern motion and the throws, whereas fills run for each
    // style.
    if (lfoStyle)
        placeLfoStyleMotions (pass);
    else if (pass.densityLevel == 2)
        placePatternMotion (pass);
    if (! lfoStyle)
        placeThrows (pass);
    placeFills (pass);

    // Lanes a track does not show keep exactly what they held.
    const auto hidden = [&shown] (int t, int p) { return shown[(size_t) t][(size_t) p] == 0; };
    forRangeOfLanes (startStep, lengthSteps, hidden, [&] (int t, int p, int s) {
        setStepLock (pass.W, t, p, s, getStepLock (current, t, p, s));
        return false;
    });
    return pass.W;
}

locks::Lane generateLocks (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                           const TrackNoteSteps& noteSteps, std::uint32_t seed, const HeldLockParams& heldParams,
                           float density, float tension, int styleClass, const LockLaneMask& shown)
{
    auto result = generateLockMotions (current, startStep, lengthSteps, base, noteSteps, seed, heldParams, density,
                                       tension, styleClass, shown);
    if (styleClass == lockStyleDefault)
        return result;

    // Held lanes are left out of the test because they may carry earlier locks, which would hide
    // that the style itself produced nothing.
    const auto unheld = [&heldParams] (int, int p) { return ! heldParams[(size_t) p]; };
    if (forRangeOfLanes (startStep, lengthSteps, unheld, [&result] (int t, int p, int s) { return getStepLock (result, t, p, s) != 0; }))
        return result;

    // The genre's style wrote nothing: the plain style from the same seed.
    return generateLockMotions (current, startStep, lengthSteps, base, noteSteps, seed, heldParams, density, tension,
                                lockStyleDefault, shown);
}
} // namespace grovik
