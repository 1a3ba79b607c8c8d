// The mutate cycle's small edits of a pad's locks: soften or exaggerate a run of locks, remove a
// small run, move a single lock to another note, or add a short ramp on an empty lane.

#include "generation/LockGenerationPass.h"
#include "generation/RandomDraws.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
// Edits by level, counted per eight bars once run() divides by 8. Four bars at level 3 give (4 * 5
// + 4) / 8 = 3 edits; one bar at level 0 gives 0, which run() raises to 1.
constexpr int editsPerBar[4] { 1, 2, 3, 5 };
// Each row holds the weights of rescale, removeRun, moveLock and addRamp, in the order of the
// cases in apply().
const std::vector<double> kindWeights[4] { { 3, 1, 2, 2 }, { 3, 1, 2, 2 }, { 3, 2, 2, 3 }, { 3, 2, 3, 3 } };
constexpr float rampAmount[4] { 0.5f, 0.5f, 0.75f, 1.0f };

// The locks of one track and parameter within one bar, in ascending step order. The steps need not
// be adjacent, and collectLockRuns never returns a run without any.
struct LockRun
{
    int track, param, barStart;
    std::vector<int> lockedSteps;
};

// Edits its own copy of the lane and returns it. The bases, notes, held flags and lane mask are
// kept by reference, so they must outlive the object.
class LockMutator
{
public:
    LockMutator (const locks::Lane& current, int startStepIn, int barsIn, const TrackLockBases& baseIn,
                 const TrackNoteSteps& notesIn, std::uint32_t seed, int levelIn, const HeldLockParams& heldParamsIn,
                 const HeldTracks& heldTracksIn, const LockLaneMask& shownIn)
        : W (current), startStep (startStepIn), bars (barsIn), level (levelIn), base (baseIn), notes (notesIn),
          heldParams (heldParamsIn), heldTracks (heldTracksIn), shown (shownIn), rng (seed)
    {
    }

    locks::Lane run()
    {
        const int edits = std::max (1, (bars * editsPerBar[level] + 4) / 8);
        int done = 0;
        // An edit that finds nothing to do returns false and is not counted, so another kind gets
        // a turn. The limit of 24 tries per edit ends the loop when held tracks or empty lanes
        // leave nothing to change.
        for (int attempt = 0; attempt < edits * 24 && done < edits; ++attempt)
            if (apply (draw::weightedIndex (rng, kindWeights[level])))
                ++done;
        return W;
    }

private:
    locks::Lane W;
    const int startStep, bars, level;
    const TrackLockBases& base;
    const TrackNoteSteps& notes;
    const HeldLockParams& heldParams;
    const HeldTracks& heldTracks;
    const LockLaneMask& shown;
    std::mt19937 rng;

    double u() { return draw::uniformReal (rng); }
    int pick (int count) { return draw::uniformIndex (rng, count); }

    // Lists the runs an edit may touch, each with at most maxLocks locks. It reads the current
    // state of W, so each edit sees the results of the ones before it.
    std::vector<LockRun> collectLockRuns (int maxLocks) const
    {
        std::vector<LockRun> runs;
        for (int t = 0; t < numTracks; ++t)
        {
            // Held tracks are left alone, and track 0 can have its locks edited only at level 3.
            if (heldTracks[(size_t) t] || (t == 0 && level < 3))
                continue;
            for (int p = 0; p < numLockParams; ++p)
            {
                if (heldParams[(size_t) p])
                    continue;
                for (int b = 0; b < bars; ++b)
                {
                    LockRun r { t, p, startStep + b * stepsPerBar, {} };
                    // A step byte of 0 means no lock. The numSteps test stops a range that reaches
                    // past the end of the pattern.
                    for (int s = r.barStart; s < r.barStart + stepsPerBar && s < numSteps; ++s)
                        if (getStepLock (W, t, p, s) != 0)
                            r.lockedSteps.push_back (s);
                    if (! r.lockedSteps.empty() && (int) r.lockedSteps.size() <= maxLocks)
                        runs.push_back (std::move (r));
                }
            }
        }
        return runs;
    }

    // Both ends are inclusive, so a whole bar is barStart to barStart + 15.
    std::vector<int> notesIn (int track, int from, int to) const
    {
        std::vector<int> out;
        for (const int s : notes[(size_t) track])
            if (s >= from && s <= to)
                out.push_back (s);
        return out;
    }

    bool apply (int kind)
    {
        switch (kind)
        {
            case 0: return rescale();
            case 1: return removeRun();
            case 2: return moveLock();
            default: return addRamp();
        }
    }

    // Moves the locks of one run away from or towards the track's own value. With base 0.5 and a
    // lock of 0.8, exaggerating gives 0.92 and softening gives 0.68.
    bool rescale()
    {
        const auto runs = collectLockRuns (16);
        if (runs.empty())
            return false;
        const auto& r = runs[(size_t) pick ((int) runs.size())];
        // Pitch and track 0 are only ever softened; for them the random draw is skipped as well.
        const bool exaggerate = r.param != lockPitch && r.track != 0 && u() < 0.5;
        const float baseValue = base[(size_t) r.track][r.param];
        const auto& paramSpec = getLockParamSpec (r.param);
        bool changed = false;
        for (const int s : r.lockedSteps)
        {
            const auto byte = getStepLock (W, r.track, r.param, s);
            const float v = decodeLockValue (r.param, byte);
            // A lock at minus infinity has no finite distance to scale, so it stays as it is.
            if (isLockValueMinusInf (r.param, v))
                continue;
            float scaled = baseValue + (v - baseValue) * (exaggerate ? 1.4f : 0.6f);
            if (r.param == lockVolume || (r.param >= lockLow && r.param <= lockHigh))
                scaled = std::max (scaled, paramSpec.minimum + paramSpec.step); // never down to "-inf"
            // Pitch locks stay whole numbers, so a small offset may not move: 1 above a base of 0
            // scales to 0.6 and rounds back to 1.
            if (r.param == lockPitch)
                scaled = std::round (scaled);
            const auto newByte = encodeLockValue (r.param, scaled);
            // Compares the encoded bytes, because a small change can encode to the same byte. If
            // no byte differs, the edit does not count.
            changed = changed || newByte != byte;
            setStepLock (W, r.track, r.param, s, newByte);
        }
        return changed;
    }

    // Only runs of up to three locks qualify, which protects longer motions from being wiped out
    // in one edit.
    bool removeRun()
    {
        auto runs = collectLockRuns (3);
        if (runs.empty())
            return false;
        draw::shuffle (rng, runs);
        for (const int s : runs.front().lockedSteps)
            setStepLock (W, runs.front().track, runs.front().param, s, 0);
        return true;
    }

    // Takes a lock that is alone in its bar and moves it to a note of the same track and bar that
    // has no lock. Runs are tried in random order until one has such a note.
    bool moveLock()
    {
        auto runs = collectLockRuns (1);
        if (runs.empty())
            return false;
        draw::shuffle (rng, runs);
        for (const auto& r : runs)
        {
            std::vector<int> free;
            for (const int s : notesIn (r.track, r.barStart, r.barStart + 15))
                if (getStepLock (W, r.track, r.param, s) == 0)
                    free.push_back (s);
            if (free.empty())
                continue;
            const int to = free[(size_t) pick ((int) free.size())];
            const int from = r.lockedSteps.front();
            // Copies the stored byte as it is, without decoding, so the value cannot drift. The
            // target is never the source, because only unlocked steps are in the free list;
            // clearing the source afterwards is therefore safe for the copy.
            setStepLock (W, r.track, r.param, to, getStepLock (W, r.track, r.param, from));
            setStepLock (W, r.track, r.param, from, 0);
            return true;
        }
        return false;
    }

    // Writes a ramp over the later notes of one bar, on a lane that has no locks in that bar.
    bool addRamp()
    {
        int barStart = startStep + (bars - 1) * stepsPerBar;
        // At level 2 and above the ramp sometimes goes to the bar that ends the first half: with
        // four bars, that is the second.
        if (level >= 2 && bars > 1 && u() < 0.3)
            barStart = startStep + (bars / 2 - 1) * stepsPerBar;

        struct RampCandidate
        {
            int track, param;
            std::vector<int> steps;
        };
        std::vector<RampCandidate> candidates;
        for (int t = 0; t < numTracks; ++t)
        {
            auto ramp = notesIn (t, barStart + 8, barStart + 15);
            // A ramp needs two notes. If the second half of the bar has fewer, the search widens
            // to start at its fifth step.
            if (ramp.size() < 2)
                ramp = notesIn (t, barStart + 4, barStart + 15);
            if (ramp.size() < 2)
                continue;
            for (const int p : { lockPitch, lockFilter, lockSend1, lockSend2, lockSend3 })
            {
                if (heldTracks[(size_t) t] || heldParams[(size_t) p] || shown[(size_t) t][(size_t) p] == 0)
                    continue;
                if (t == 0 && ! (level == 3 && p == lockPitch))
                    continue;
                // The whole bar must be free of locks, not just the ramp's steps, so a ramp never
                // mixes with existing locks.
                bool empty = true;
                for (int s = barStart; s < barStart + stepsPerBar && s < numSteps && empty; ++s)
                    empty = getStepLock (W, t, p, s) == 0;
                if (empty)
                    candidates.push_back ({ t, p, ramp });
            }
        }
        if (candidates.empty())
            return false;

        const auto& c = candidates[(size_t) pick ((int) candidates.size())];
        const float a = c.track == 0 ? 0.5f : rampAmount[level];
        const float baseValue = base[(size_t) c.track][c.param];
        const bool up = u() < 0.5;
        // The same ramps as the generator's fills: pitch up or down, filter towards high- or
        // low-pass, a send swelling.
        const int kind = c.param == lockPitch ? (up ? 0 : 1) : (c.param == lockFilter ? (up ? 2 : 3) : 4);
        const int n = (int) c.steps.size();
        // Starts at the second note, so the first stays unlocked and the ramp leaves from the
        // track's own value. Four notes get positions 1/3, 2/3 and 1; having at least two notes
        // keeps n - 1 above zero.
        for (int i = 1; i < n; ++i)
        {
            const int s = c.steps[(size_t) i];
            setStepLock (W, c.track, c.param, s,
                         encodeLockValue (c.param, lockFillStepValue (kind, a, baseValue, (float) i / (float) (n - 1))));
        }
        return true;
    }
};
} // namespace

locks::Lane mutateLocks (const locks::Lane& current, int startStep, int lengthSteps, const TrackLockBases& base,
                         const TrackNoteSteps& noteSteps, std::uint32_t seed, int level, const HeldLockParams& heldParams,
                         const HeldTracks& heldTracks, const LockLaneMask& shown)
{
    // Only whole bars are edited: if a bar is 16 steps, a length of 40 gives two bars and the last
    // 8 steps are left alone.
    const int bars = std::clamp (lengthSteps, 0, numSteps) / stepsPerBar;
    if (bars == 0 || startStep < 0)
        return current;
    // The level is clamped because it indexes the four-entry tables.
    return LockMutator (current, startStep, bars, base, noteSteps, seed, std::clamp (level, 0, 3), heldParams, heldTracks,
                        shown)
        .run();
}
} // namespace grovik
