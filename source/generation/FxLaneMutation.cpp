/*
 * Applies random but seed-repeatable edits to the effect events inside a loop window.
 * mutateFxLanes reduces the length to whole bars and gives a copy of the lanes to a single-use
 * mutator, which draws edit kinds by level and applies them to a working grid. Events are not
 * stored anywhere: runs are read from that grid again before an existing event is edited. Resized,
 * moved and added events share one placement test, and rows marked as held are left alone.
 */
#include "generation/FxLaneMutation.h"

#include "generation/RandomDraws.h"

#include <algorithm>

namespace grovik
{
namespace
{
// Kind weights by level: 0 change preset, 1 resize, 2 move, 3 remove, 4 add.
const std::vector<double> fxMutationKindWeights[4] { { 3, 3, 1, 1, 2 }, { 3, 3, 2, 1, 2 }, { 2, 3, 3, 2, 3 }, { 2, 2, 3, 3, 3 } };

class FxLaneMutator
{
public:
    // The window end is cut at the grid's end, so barCount can cover more steps than the window
    // really has; fits() checks against windowEnd.
    FxLaneMutator (const FxLanes& lanesIn, int startStepIn, int bars, std::uint32_t seed, int levelIn,
                   const FxRowEffects& rowEffectsIn, const HeldFxRows& heldIn, bool isDnBIn)
        : lanes (lanesIn),
          work (lanesIn),
          startStep (startStepIn),
          barCount (bars),
          windowEnd (std::min (startStepIn + stepsPerBar * bars, numSteps)),
          level (levelIn),
          rowEffects (rowEffectsIn),
          held (heldIn),
          isDnB (isDnBIn),
          rng (seed)
    {
    }

    FxLanes run()
    {
        // Mutations per bar are scaled to eight bars and rounded, with at least one: 4 bars at
        // level 2 give (16 + 4) / 8 = 2 edits, 8 bars at level 3 give (48 + 4) / 8 = 6. A draw
        // that finds no place is not counted, so the loop is capped at 24 draws per wanted edit.
        const int ops = std::max (1, (barCount * fxMutationsPerBar[level] + 4) / 8);
        int done = 0;
        for (int drawn = 0; drawn < 24 * ops && done < ops; ++drawn)
            if (apply (draw::weightedIndex (rng, fxMutationKindWeights[level])))
                ++done;
        // Edits can cancel each other, such as a move there and back, so up to 24 more draws try
        // to make the result differ from the input. It can still come back unchanged, for example
        // when no row may be edited.
        for (int extra = 0; extra < 24 && work == lanes; ++extra)
            apply (draw::weightedIndex (rng, fxMutationKindWeights[level]));
        return work;
    }

private:
    const FxLanes lanes;
    FxLanes work;
    const int startStep, barCount, windowEnd, level;
    const FxRowEffects rowEffects;
    const HeldFxRows held;
    const bool isDnB;
    std::mt19937 rng;

    void write (const FxRun& r, int value)
    {
        for (int s = r.start; s < r.start + r.length && s < numSteps; ++s)
            work.set (r.row, s, value);
    }

    // The event's own old run must already be cleared from work, or it would block itself.
    bool fits (const FxRun& e) const noexcept
    {
        if (e.start < startStep || e.length < 1 || e.start + e.length > windowEnd)
            return false;
        // Events longer than one step start on an even offset from the window start and have an
        // even length; single steps may sit anywhere.
        if (e.length > 1 && ((e.start - startStep) % 2 != 0 || e.length % 2 != 0))
            return false;
        const int effect = rowEffects[(size_t) e.row];
        // A tape stop must end exactly on a bar line, counted from the window start.
        if (effect == fxTapeStop && (e.length < 2 || e.length > 8 || (e.start + e.length - startStep) % stepsPerBar != 0))
            return false;
        if (effect == fxFilter && e.length < 4)
            return false;
        // One empty step is required on both sides in the same row, even just outside the window.
        // Without the gap, a neighbour with the same preset would merge with this event when runs
        // are read back.
        for (int s = std::max (0, e.start - 1); s <= std::min (e.start + e.length, numSteps - 1); ++s)
            if (work.get (e.row, s) != 0)
                return false;
        // Other rows must be empty over the event's steps, so that a placed event does not sound
        // together with another effect.
        for (int row = 0; row < numFxRows; ++row)
            if (row != e.row)
                for (int s = e.start; s < e.start + e.length; ++s)
                    if (work.get (row, s) != 0)
                        return false;
        return true;
    }

    // Clears the run, tries each candidate in turn and keeps the first that fits.
    bool replaceRun (const FxRun& r, const std::vector<FxRun>& candidates)
    {
        for (const auto& c : candidates)
        {
            write (r, 0);
            if (fits (c))
            {
                write (c, c.value);
                return true;
            }
            // A run holds a single value, so writing it back restores the grid exactly before the
            // next candidate.
            write (r, r.value);
        }
        return false;
    }

    bool apply (int kind)
    {
        // Adding needs no existing run, so it is handled before the empty check and also works on
        // empty lanes.
        if (kind == 4)
            return addEvent();

        auto runs = fxRunsFromGrid (work, startStep, windowEnd - startStep);
        runs.erase (std::remove_if (runs.begin(), runs.end(), [this] (const FxRun& r) { return held[(size_t) r.row]; }),
                    runs.end());
        if (runs.empty())
            return false;
        const auto r = runs[(size_t) draw::uniformIndex (rng, (int) runs.size())];

        switch (kind)
        {
            case 0:
            {
                // The preset is rotated by 1..m-1 places among m, so it always changes: value 3
                // with m = 3 and v = 1 gives (1 + 3 - 1) % 3 + 1 = 1. A stored 4 at a low level
                // raises m to 4 to stay in range.
                const int m = std::max (level < 2 ? 3 : 4, r.value);
                const int v = draw::uniformInt (rng, 1, m - 1);
                write (r, (v + r.value - 1) % m + 1);
                return true;
            }
            case 1:
            {
                const int L = r.length;
                std::vector<int> lengths;
                if (L == 1)
                    lengths = { 2 };
                else if (L == 2)
                    lengths = { 1, 4 };
                else if (L == 3)
                    lengths = { 6 };
                else
                {
                    // Longer runs can halve, or lose two steps where halving would give an odd
                    // length: 8 offers 4 and 16, while 6 offers 4 and 12.
                    if (L % 4 == 0)
                        lengths.push_back (L / 2);
                    else if (L % 2 == 0)
                        lengths.push_back (L - 2);
                    lengths.push_back (2 * L);
                }
                // Only doubling is held to the level's maximum; a long run may still shrink to a
                // length above it.
                if (L >= 2)
                    lengths.erase (std::remove_if (lengths.begin(), lengths.end(),
                                                   [&] (int n) { return n == 2 * L && n > maxFxMutationLength[level]; }),
                                   lengths.end());
                draw::shuffle (rng, lengths);
                std::vector<FxRun> candidates;
                for (const int n : lengths)
                    candidates.push_back ({ r.row, r.start + r.length - n, n, r.value });
                return replaceRun (r, candidates);
            }
            case 2:
            {
                // Moves are whole bars, so the place within the bar is kept. Shifts leaving the
                // window fail in fits(), and a one-bar window has none to offer.
                std::vector<int> shifts;
                for (int k = -(barCount - 1); k <= barCount - 1; ++k)
                    if (k != 0)
                        shifts.push_back (stepsPerBar * k);
                draw::shuffle (rng, shifts);
                std::vector<FxRun> candidates;
                for (const int shift : shifts)
                    candidates.push_back ({ r.row, r.start + shift, r.length, r.value });
                return replaceRun (r, candidates);
            }
            default:
                write (r, 0);
                return true;
        }
    }

    bool addEvent()
    {
        const auto seed = (std::uint32_t) rng();
        // The generator is given empty lanes, so its placements ignore the current events; fits()
        // then tests them against the working grid, and only the first suitable one is written.
        auto placements = generateFxLanes (startStep, windowEnd - startStep, seed, rowEffects, held, FxLanes {}, 1.0f,
                                           level < 2 ? 0.5f : 1.0f, isDnB);
        draw::shuffle (rng, placements);
        for (const auto& p : placements)
        {
            if (p.row < 0 || p.row >= numFxRows || held[(size_t) p.row] || p.length > maxFxMutationLength[level])
                continue;
            const FxRun event { p.row, p.start, p.length, p.value };
            if (fits (event))
            {
                write (event, event.value);
                return true;
            }
        }
        return false;
    }
};
} // namespace

std::vector<FxRun> fxRunsFromGrid (const FxLanes& grid, int startStep, int length)
{
    std::vector<FxRun> runs;
    const int first = std::max (startStep, 0);
    const int end = std::min (startStep + length, numSteps);
    for (int row = 0; row < numFxRows; ++row)
    {
        for (int s = first; s < end;)
        {
            const int v = grid.get (row, s);
            if (v == 0)
            {
                ++s;
                continue;
            }
            // Equal neighbours form one run and a change of value starts the next: 0 2 2 3 0 gives
            // a run of 2 with length 2, then a run of 3 with length 1.
            int e = s;
            while (e < end && grid.get (row, e) == v)
                ++e;
            runs.push_back ({ row, s, e - s, v });
            s = e;
        }
    }
    return runs;
}

void mutateFxLanes (FxLanes& out, const FxLanes& lanes, int startStep, int length, std::uint32_t seed, int level,
                    const FxRowEffects& rowEffects, const HeldFxRows& heldRows, bool isDnB)
{
    // Steps beyond the last whole bar are left out of the window. With less than one bar, or a
    // negative start, the lanes are copied unchanged.
    const int bars = std::clamp (length, 0, numSteps) / stepsPerBar;
    if (bars < 1 || startStep < 0)
    {
        out = lanes;
        return;
    }
    out = FxLaneMutator (lanes, startStep, bars, seed, std::clamp (level, 0, 3), rowEffects, heldRows, isDnB).run();
}
} // namespace grovik
