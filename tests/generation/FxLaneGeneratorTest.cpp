/*
 * Checks the random generation and mutation of four-row FX lanes by running many seeds and testing
 * rules that must hold for every result, rather than comparing against stored output. Generation
 * returns a list of placements, which the grid helper turns into lanes; mutation works from lanes
 * to lanes, and its results are read back as runs. Two row-to-effect tables, a set of bar-aligned
 * windows and the shared level amounts feed the large sweeps. Both sweeps call the code twice with
 * the same arguments, because a seed must fully determine the result. Smaller tests pin down exact
 * tables, boundaries and which edits can occur.
 */
#include "LevelAmounts.h"

#include "generation/FxLaneGenerator.h"
#include "generation/FxLaneMutation.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
using namespace grovik;

using brindlex::test::levelAmounts;
// The index is the lane row and the entry is the effect it drives. The second table puts the
// filter on row 0 and moves the tape stop from row 3 to row 1, so the per-effect rules get tested
// on different rows.
const FxRowEffects defaultRows { fxRepeat, fxPitch, fxBitrot, fxTapeStop };
const FxRowEffects filterRows { fxFilter, fxTapeStop, fxChopper, fxRingMod };

// A stretch of steps, 16 to a bar; the end, start + length, is exclusive.
struct Window
{
    int start, length;
};
// Each window starts on a bar line and holds whole bars. They cover the full loop, inner parts
// such as steps 48 to 111, and the last bar alone, where an overrun would leave the grid.
const Window laneWindows[] { { 0, 128 }, { 32, 32 }, { 16, 16 }, { 48, 64 }, { 112, 16 } };

// Lanes with something on every row, so held rows have steps the generator must leave alone.
FxLanes busyLanes()
{
    // Within every eight steps, rows 0 to 3 have an event at offsets 0, 2, 4 and 5, and the value
    // is the row plus one. Offsets 1, 3, 6 and 7 stay free in all rows, so something can still be
    // placed when rows are held.
    FxLanes lanes;
    for (int s = 0; s < numSteps; s += 8)
    {
        lanes.set (0, s, 1);
        lanes.set (1, s + 2, 2);
        lanes.set (2, s + 4, 3);
        lanes.set (3, s + 5, 4);
    }
    return lanes;
}

// Compares element by element, so the order of the placements counts as well as their content. The
// descriptive fields are included too: two results that paint the same steps but differ in phrase,
// feature or barEndFill are not equal.
bool placementsEqual (const std::vector<FxPlacement>& a, const std::vector<FxPlacement>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].row != b[i].row || a[i].start != b[i].start || a[i].length != b[i].length || a[i].value != b[i].value
            || a[i].phrase != b[i].phrase || a[i].feature != b[i].feature || a[i].barEndFill != b[i].barEndFill)
            return false;
    return true;
}

// Bars are numbered from 1 and ranked by the largest power of two that divides them. For eight
// bars that gives 8, then 4, then 2 and 6, then the odd bars; only bars of equal rank may swap
// places.
TEST (FxLaneGenerator, BarOrderPutsTheLastBarFirstThenByPowersOfTwo)
{
    // The ties allow 2 x 24 = 48 different orders, so 200 seeds should find far more than the ten
    // demanded below.
    std::set<std::vector<int>> seen;
    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        std::mt19937 rng (seed);
        const auto order = barOrder (8, rng);
        ASSERT_EQ (order.size(), 8u);
        EXPECT_EQ (order[0], 8);
        EXPECT_EQ (order[1], 4);
        EXPECT_EQ ((std::set<int> { order[2], order[3] }), (std::set<int> { 2, 6 }));
        EXPECT_EQ ((std::set<int> (order.begin() + 4, order.end())), (std::set<int> { 1, 3, 5, 7 }));
        seen.insert (order);
    }
    EXPECT_GT (seen.size(), 10u); // ties really are shuffled

    // The shorter loops follow the same ranking, and zero bars must give an empty order rather
    // than fail. Sharing one generator is fine here because the checked positions do not depend on
    // the draws.
    std::mt19937 rng (1);
    EXPECT_EQ (barOrder (1, rng), std::vector<int> { 1 });
    EXPECT_EQ (barOrder (4, rng)[0], 4);
    EXPECT_EQ (barOrder (4, rng)[1], 2);
    EXPECT_TRUE (barOrder (0, rng).empty());
}

TEST (FxLaneGenerator, PhraseLengthTable)
{
    // The allowed set is compared for equality with everything the seeds produced, so a value that
    // never turns up fails the test just like a forbidden one.
    struct Case
    {
        int level, bars;
        std::set<int> allowed;
    };
    // The level 1 rows all equal half the bars rounded down: 8 gives 4, 3 gives 1 and a single bar
    // gives 0. Level 2 over eight bars is the one case with a choice, and both 1 and 2 must be
    // drawn.
    const Case cases[] {
        { 0, 8, { 0 } }, { 1, 8, { 4 } }, { 2, 8, { 1, 2 } }, { 1, 1, { 0 } }, { 2, 1, { 0 } }, { 1, 4, { 2 } },
        { 2, 4, { 1 } }, { 1, 2, { 1 } },  { 1, 6, { 3 } },    { 2, 6, { 1 } }, { 1, 3, { 1 } },
    };
    for (const auto& c : cases)
    {
        std::set<int> got;
        for (std::uint32_t seed = 0; seed < 100; ++seed)
        {
            std::mt19937 rng (seed);
            got.insert (pickPhraseLength (c.level, c.bars, rng, 0.3));
        }
        EXPECT_EQ (got, c.allowed) << "level " << c.level << ", " << c.bars << " bars";
    }
}

// The expected values fit doubling the amount, rounding it and limiting it to 0 to 2: 0.25 becomes
// 0.5 and rounds to 1, while 7.0 becomes 14 and is cut to 2.
TEST (FxLaneGenerator, LevelsComeFromAmountsAndNonsenseIsLow)
{
    EXPECT_EQ (levelFromAmount (0.0f), 0);
    EXPECT_EQ (levelFromAmount (0.25f), 1); // 0.5 rounds away from zero
    EXPECT_EQ (levelFromAmount (0.5f), 1);
    EXPECT_EQ (levelFromAmount (1.0f), 2);
    EXPECT_EQ (levelFromAmount (7.0f), 2);
    EXPECT_EQ (levelFromAmount (-1.0f), 0);
    // NaN needs its own case: every ordered comparison with it is false, so simple range checks
    // can let it through, and converting it to an integer is undefined.
    EXPECT_EQ (levelFromAmount (std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST (FxLaneGenerator, NoWindowNoPlacements)
{
    const FxLanes empty;
    // 15 steps is one short of a bar. The window from -16 with 64 steps does overlap the grid, yet
    // a negative start must still be refused as a whole instead of being clipped.
    for (const auto& [start, length] : { std::pair { 0, 15 }, std::pair { 0, 0 }, std::pair { -16, 64 }, std::pair { 0, -32 } })
        EXPECT_TRUE (generateFxLanes (start, length, 7, defaultRows, {}, empty, 1.0f, 1.0f, false).empty()) << start << " " << length;
}

// The invariants every result keeps, over seeds, levels, genres, windows and held rows.
TEST (FxLaneGenerator, PropertySweep)
{
    const auto current = busyLanes();
    // The total and the length histogram guard against an empty success: a generator that placed
    // nothing would satisfy every rule in the loop.
    int total = 0;
    std::map<int, int> lengths;
    for (const auto& rows : { defaultRows, filterRows })
        for (int heldMask : { 0, 1, 5, 14 })
            for (const auto& w : laneWindows)
                for (const float density : levelAmounts)
                    for (const float tension : levelAmounts)
                        for (const bool dnb : { false, true })
                            for (std::uint32_t seed = 1; seed <= 6; ++seed)
                            {
                                // Bit r of the mask holds row r: 5 holds rows 0 and 2, and 14
                                // leaves only row 0 free.
                                HeldFxRows held {};
                                for (int r = 0; r < numFxRows; ++r)
                                    held[(size_t) r] = (heldMask >> r) & 1;
                                // The multiplication wraps modulo 2^32 and spreads the small loop
                                // seeds over the whole range; being unsigned, the overflow is well
                                // defined.
                                const auto result = generateFxLanes (w.start, w.length, seed * 2654435761u, rows, held, current,
                                                                     density, tension, dnb);
                                const auto again = generateFxLanes (w.start, w.length, seed * 2654435761u, rows, held, current,
                                                                    density, tension, dnb);
                                ASSERT_TRUE (placementsEqual (result, again)) << "same seed, same placements";

                                const int D = levelFromAmount (density), T = levelFromAmount (tension);
                                // Two rows may sound on the same step at high density, or at mid
                                // density if tension is high. In all other cases each step belongs
                                // to at most one row.
                                const bool overlapAllowed = D == 2 || (D == 1 && T == 2);
                                // Counted in quarters of the window: at most half of its steps may
                                // be used, or three quarters when both levels are high.
                                const int coverage = (D == 2 && T == 2) ? 3 : 2;
                                int stepCount[numSteps] {};
                                // A set, so a step covered by two rows counts once towards
                                // coverage, while stepCount records the overlap.
                                std::set<int> usedSteps;
                                int longEvents = 0;
                                std::array<std::vector<std::pair<int, int>>, numFxRows> perRow;
                                for (const auto& p : result)
                                {
                                    SCOPED_TRACE (testing::Message() << "seed " << seed << " D " << D << " T " << T << " dnb " << dnb
                                                                     << " held " << heldMask << " window " << w.start << "+"
                                                                     << w.length << " at " << p.start << " len " << p.length);
                                    // These two are assertions, not expectations, because the row
                                    // indexes several arrays below and the test must stop before a
                                    // bad index is used.
                                    ASSERT_GE (p.row, 0);
                                    ASSERT_LT (p.row, numFxRows);
                                    EXPECT_FALSE (held[(size_t) p.row]);
                                    EXPECT_GE (p.start, w.start);
                                    EXPECT_LE (p.start + p.length, w.start + w.length);
                                    EXPECT_GE (p.length, 1);
                                    EXPECT_GE (p.value, 1);
                                    // The highest preset number grows with tension: 2 at low, 3 at
                                    // mid and 4 at high.
                                    EXPECT_LE (p.value, std::clamp (T + 2, 2, 4));
                                    const int effect = rows[(size_t) p.row];
                                    if (effect == fxTapeStop)
                                    {
                                        EXPECT_TRUE (p.length >= 2 && p.length <= 8);
                                        // Where tape stops are allowed: into a bar end, or from a downbeat.
                                        EXPECT_TRUE ((p.start + p.length - w.start) % 16 == 0 || (p.start - w.start) % 16 == 0);
                                    }
                                    if (effect == fxFilter)
                                    {
                                        EXPECT_GE (p.length, 4);
                                    }
                                    // Events of a bar or longer are rationed: the check after this
                                    // loop accepts one per result, whatever the levels.
                                    longEvents += p.length >= 16 ? 1 : 0;
                                    ++lengths[p.length];
                                    for (int s = p.start; s < p.start + p.length; ++s)
                                    {
                                        ++stepCount[s];
                                        usedSteps.insert (s);
                                        // A held row blocks its occupied steps for the other rows
                                        // as well, even at levels where two generated rows may
                                        // overlap.
                                        for (int r = 0; r < numFxRows; ++r)
                                            if (held[(size_t) r])
                                            {
                                                EXPECT_EQ (current.get (r, s), 0) << "touches a step of held row " << r;
                                            }
                                    }
                                    // Stored as start and exclusive end, which the gap check below
                                    // relies on.
                                    perRow[(size_t) p.row].push_back ({ p.start, p.start + p.length });
                                }
                                EXPECT_LE (longEvents, 1);
                                for (int s = 0; s < numSteps; ++s)
                                    EXPECT_LE (stepCount[s], overlapAllowed ? 2 : 1) << "step " << s;
                                // Multiplying instead of dividing keeps the limit exact in
                                // integers. A 16-step window at coverage 2 allows 4 x used <= 32,
                                // so eight steps.
                                EXPECT_LE (4 * (int) usedSteps.size(), w.length * coverage);
                                for (auto& events : perRow)
                                {
                                    // The neighbour comparison needs the events of a row in order
                                    // of their start, which the result list is not assumed to
                                    // provide.
                                    std::sort (events.begin(), events.end());
                                    // The comparison is strict: after an event covering steps 4 to
                                    // 7, whose end is 8, the next may start at 9 at the earliest.
                                    // Touching events with the same value would read back from the
                                    // grid as a single run.
                                    for (size_t i = 1; i < events.size(); ++i)
                                        EXPECT_GT (events[i].first, events[i - 1].second) << "no gap between two events of a row";
                                }
                                total += (int) result.size();
                            }
    EXPECT_GT (total, 2000);
    // Looking up a length that never occurred yields 0, so a missing length fails here.
    EXPECT_GT (lengths[1], 0);
    EXPECT_GT (lengths[4], 0);
    EXPECT_GT (lengths[8], 0);
}

TEST (FxLaneGenerator, SparseLowLowPutsOneOrTwoFiguresOnTheStrongBarEnds)
{
    std::set<size_t> counts;
    for (std::uint32_t seed = 0; seed < 300; ++seed)
    {
        const auto result = generateFxLanes (0, 128, seed, defaultRows, {}, FxLanes {}, 0.0f, 0.0f, false);
        ASSERT_GE (result.size(), 1u);
        ASSERT_LE (result.size(), 2u);
        counts.insert (result.size());
        std::set<int> rows;
        for (const auto& p : result)
        {
            const int end = p.start + p.length;
            EXPECT_TRUE (end == 128 || end == 64) << "ends at " << end; // bar 8, then bar 4
            EXPECT_TRUE (p.length == 2 || p.length == 4);
            rows.insert (p.row);
        }
        EXPECT_EQ (rows.size(), result.size()) << "at most one figure per row";
    }
    // Both counts have to appear over the 300 seeds; a generator that always placed one figure
    // would pass the range check but fail this.
    EXPECT_EQ (counts, (std::set<size_t> { 1, 2 }));
}

TEST (FxLaneGenerator, GridFromPlacementsSkipsWhatTheLanesCannotHold)
{
    // In each initializer row, start and length come first and the preset value last. Only the
    // first placement fits entirely.
    std::vector<FxPlacement> placements (4);
    placements[0] = { 1, 10, 3, false, 2 };
    placements[1] = { 7, 0, 4, false, 1 };   // no such row
    placements[2] = { 0, 126, 5, false, 3 }; // runs past the last step
    placements[3] = { 2, 20, 2, false, 9 };  // no such preset
    const auto grid = fxGridFromPlacements (placements);
    FxLanes expected;
    for (int s = 10; s < 13; ++s)
        expected.set (1, s, 2);
    // A placement that runs over the end is clipped, not dropped: steps 126 and 127 are kept out
    // of the five from 126 to 130.
    expected.set (0, 126, 3);
    expected.set (0, 127, 3);
    EXPECT_EQ (grid, expected);
}

// ---- Runs and mutation ---------------------------------------------------------------------------

FxLanes lanesWith (std::initializer_list<FxRun> runs)
{
    // Writes the runs in order without clipping, so the caller must keep them inside the grid, and
    // a later run would overwrite an earlier one on shared steps.
    FxLanes lanes;
    for (const auto& r : runs)
        for (int s = r.start; s < r.start + r.length; ++s)
            lanes.set (r.row, s, r.value);
    return lanes;
}

TEST (FxLaneMutation, RunsAreMaximalStretchesCutAtTheWindow)
{
    // The first two runs touch at step 5 but have different values, so they must stay separate.
    auto lanes = lanesWith ({ { 0, 2, 3, 1 }, { 0, 5, 2, 2 }, { 2, 30, 6, 4 } });
    EXPECT_EQ (fxRunsFromGrid (lanes, 0, 128),
               (std::vector<FxRun> { { 0, 2, 3, 1 }, { 0, 5, 2, 2 }, { 2, 30, 6, 4 } }));
    // The window covers steps 3 to 32. The first run loses step 2 and starts at 3, and the last
    // one, from 30 to 35, is cut to three steps.
    EXPECT_EQ (fxRunsFromGrid (lanes, 3, 30), (std::vector<FxRun> { { 0, 3, 2, 1 }, { 0, 5, 2, 2 }, { 2, 30, 3, 4 } }));
    // A negative start is clipped here: -10 + 14 ends before step 4, leaving steps 2 and 3 of the
    // first run.
    EXPECT_EQ (fxRunsFromGrid (lanes, -10, 14), (std::vector<FxRun> { { 0, 2, 2, 1 } }));
    EXPECT_TRUE (fxRunsFromGrid (lanes, 120, 40).empty());
}

TEST (FxLaneMutation, AllHeldOrNoWindowReturnsTheInput)
{
    const auto lanes = busyLanes();
    for (int level = 0; level < 4; ++level)
        for (std::uint32_t seed = 0; seed < 20; ++seed)
        {
            // The output starts out empty on each pass, so equality proves that the call copies
            // the whole input even when there is nothing it may edit.
            FxLanes out;
            mutateFxLanes (out, lanes, 0, 128, seed, level, defaultRows, { true, true, true, true }, false);
            EXPECT_EQ (out, lanes);
        }
    // Eight steps are less than a bar, and a negative start is refused outright, although reading
    // runs accepts one and clips it.
    FxLanes out;
    mutateFxLanes (out, lanes, 0, 8, 3, 2, defaultRows, {}, false);
    EXPECT_EQ (out, lanes);
    mutateFxLanes (out, lanes, -16, 64, 3, 2, defaultRows, {}, false);
    EXPECT_EQ (out, lanes);
}

// Counts the rows with a non-zero value on the step; the presets themselves do not matter.
bool twoRowsOnAStep (const FxLanes& lanes, int s)
{
    int rows = 0;
    for (int r = 0; r < numFxRows; ++r)
        rows += lanes.get (r, s) != 0 ? 1 : 0;
    return rows > 1;
}

TEST (FxLaneMutation, PropertySweep)
{
    // One event per row, apart: room to resize, move and add.
    const auto lanes = lanesWith ({ { 0, 4, 2, 1 }, { 1, 22, 4, 2 }, { 2, 40, 1, 3 }, { 3, 60, 4, 4 } });
    int changed = 0, runs = 0;
    // Levels -1 and 4 lie outside the valid 0 to 3 and must act like the nearest valid level. The
    // masks go up to 7, which leaves only row 3 open to edits.
    for (const auto& rows : { defaultRows, filterRows })
        for (int heldMask : { 0, 2, 9, 7 })
            for (int level = -1; level <= 4; ++level)
                for (const auto& w : laneWindows)
                    for (const bool dnb : { false, true })
                        for (std::uint32_t seed = 1; seed <= 5; ++seed)
                        {
                            HeldFxRows held {};
                            for (int r = 0; r < numFxRows; ++r)
                                held[(size_t) r] = (heldMask >> r) & 1;
                            FxLanes out, again;
                            mutateFxLanes (out, lanes, w.start, w.length, seed, level, rows, held, dnb);
                            mutateFxLanes (again, lanes, w.start, w.length, seed, level, rows, held, dnb);
                            ASSERT_EQ (out, again);
                            changed += out != lanes ? 1 : 0;
                            ++runs;
                            for (int r = 0; r < numFxRows; ++r)
                                for (int s = 0; s < numSteps; ++s)
                                {
                                    const bool inWindow = s >= w.start && s < w.start + w.length;
                                    if (held[(size_t) r] || ! inWindow)
                                    {
                                        // The input is compared step by step, so even a preset
                                        // change in a held row or outside the window is caught.
                                        ASSERT_EQ (out.get (r, s), lanes.get (r, s)) << "row " << r << " step " << s;
                                    }
                                    ASSERT_LE (out.get (r, s), 4);
                                }
                            // The input has no overlaps, so any found here was made by the
                            // mutation. Unlike generation, no level permits them.
                            for (int s = 0; s < numSteps; ++s)
                                ASSERT_FALSE (twoRowsOnAStep (out, s)) << "step " << s;
                            // Events of a new shape obey the effect's rules.
                            const auto before = fxRunsFromGrid (lanes, 0, 128);
                            for (const auto& run : fxRunsFromGrid (out, 0, 128))
                            {
                                // Only the place and length are compared, so a pure preset change
                                // does not count as new. Untouched input has to be skipped since
                                // it may break the rules itself: with the second table, row 0
                                // holds a two-step filter event, below the minimum of four.
                                const bool newShape = std::none_of (before.begin(), before.end(), [&] (const FxRun& b) {
                                    return b.row == run.row && b.start == run.start && b.length == run.length;
                                });
                                if (! newShape)
                                    continue;
                                const int effect = rows[(size_t) run.row];
                                if (effect == fxFilter)
                                {
                                    EXPECT_GE (run.length, 4);
                                }
                                if (effect == fxTapeStop)
                                {
                                    EXPECT_TRUE (run.length >= 2 && run.length <= 8);
                                    // Stricter than in generation: a new tape stop must end on a
                                    // bar line, and starting on a downbeat is not enough.
                                    EXPECT_EQ ((run.start + run.length - w.start) % 16, 0);
                                }
                                // Eight steps is the limit below level 3, and a full bar from
                                // there on. Level 4 is clamped to 3 and gets the longer limit.
                                EXPECT_LE (run.length, std::clamp (level, 0, 3) == 3 ? 16 : 8);
                                if (run.length > 1)
                                {
                                    // Single-step events may sit anywhere, but longer ones start
                                    // on an even step of the window.
                                    EXPECT_EQ ((run.start - w.start) % 2, 0);
                                }
                            }
                        }
    // More than half of the runs have to differ from the input; otherwise a mutation that mostly
    // did nothing would pass the sweep.
    EXPECT_GT (changed, runs / 2);
}

TEST (FxLaneMutation, ResizedAndMovedEventsKeepTheirPresetAndResizesKeepTheirEnd)
{
    // A single Pitch event alone on row 1 over four bars: every edit is visible in its run.
    const auto lanes = lanesWith ({ { 1, 20, 4, 3 } });
    std::set<std::string> kinds;
    for (std::uint32_t seed = 0; seed < 400; ++seed)
    {
        FxLanes out;
        mutateFxLanes (out, lanes, 16, 64, seed, 0, defaultRows, { true, false, true, true }, false);
        const auto runs = fxRunsFromGrid (out, 0, 128);
        ASSERT_LE (runs.size(), 2u); // one edit (level 0, 4 bars), or an added event beside it
        // With no run left, or a second one beside it, the result does not show plainly which edit
        // the original event received.
        if (runs.size() != 1)
            continue;
        const auto& r = runs[0];
        // The end stays at step 24 while the start moves: halving gives steps 22 and 23, doubling
        // gives 16 to 23, which just fits the window.
        if (r.start + r.length == 24 && r.length != 4)
        {
            EXPECT_EQ (r.value, 3);
            EXPECT_TRUE (r.length == 2 || r.length == 8) << r.length;
            kinds.insert ("resize");
        }
        else if (r.length == 4 && r.start != 20)
        {
            EXPECT_EQ (r.value, 3);
            // Moves go by whole bars, so the event keeps its position within the bar: from step 20
            // it may land on 36, 52 or 68 inside this window.
            EXPECT_EQ ((r.start - 20) % 16, 0);
            kinds.insert ("move");
        }
        else if (r.start == 20 && r.length == 4)
        {
            // The place and length are unchanged, so the one edit made must have picked another
            // preset.
            EXPECT_NE (r.value, 3);
            kinds.insert ("preset");
        }
    }
    EXPECT_EQ (kinds, (std::set<std::string> { "move", "preset", "resize" }));
}

TEST (FxLaneMutation, GrowthIsBoundedByTheLevel)
{
    // A one-step event grows only to two steps; an 8-step one reaches 16 only at level 3; a
    // 16-step one only shrinks.
    struct Case
    {
        FxRun run;
        int level;
        // The exact set of longer lengths the seeds may produce; an empty set means the event must
        // never grow.
        std::set<int> grownTo;
    };
    // One bar: exactly one edit per cycle at these levels.
    const Case cases[] { { { 0, 33, 1, 1 }, 3, { 2 } }, { { 0, 40, 8, 1 }, 2, {} }, { { 0, 40, 8, 1 }, 3, { 16 } },
                         { { 0, 32, 16, 1 }, 3, {} } };
    // Growth doubles the length backwards from a fixed end. The event on step 33 becomes 32 to 33,
    // and the one from 40 to 47 fills the bar from 32. Doubling the 16-step event would start at
    // 16, before the window.
    for (const auto& c : cases)
    {
        std::set<int> grown;
        for (std::uint32_t seed = 0; seed < 300; ++seed)
        {
            FxLanes out;
            mutateFxLanes (out, lanesWith ({ c.run }), 32, 16, seed, c.level, defaultRows, { false, true, true, true }, false);
            // Only a longer run with the same end counts as growth, so moves, shrinks and added
            // events that end elsewhere are ignored.
            for (const auto& r : fxRunsFromGrid (out, 0, 128))
                if (r.start + r.length == c.run.start + c.run.length && r.length > c.run.length)
                    grown.insert (r.length);
        }
        EXPECT_EQ (grown, c.grownTo) << "length " << c.run.length << " level " << c.level;
    }
}
} // namespace
