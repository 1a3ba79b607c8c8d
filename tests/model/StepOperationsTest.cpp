/*
 * Checks the editing operations that rewrite a track's notes over a set of selected steps. Each
 * operation is a callable that takes the note list, the selected steps and the track, and edits
 * the list in place. The helpers run an operation on a copy and pull out one field per note, so
 * most cases compare plain integer lists. Two sweeps hold all operations to common rules, and the
 * remaining tests pin down the results of each kind.
 */
#include "model/StepOperations.h"

#include "NoteFixtures.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
using namespace grovik;
using brindlex::test::note;
using brindlex::test::range;
using Notes = std::vector<BeatEventV3>;

// Keeps list order without sorting, so comparing against an expected list also checks the order of
// the notes.
std::vector<int> stepsOf (const Notes& notes)
{
    std::vector<int> s;
    for (const auto& n : notes)
        s.push_back (n.step);
    return s;
}

std::vector<int> velocitiesOf (const Notes& notes)
{
    std::vector<int> v;
    for (const auto& n : notes)
        v.push_back (n.velocity);
    return v;
}

std::vector<int> nudgesOf (const Notes& notes)
{
    std::vector<int> v;
    for (const auto& n : notes)
        v.push_back (n.nudge);
    return v;
}

// Taking the notes by value gives the operation a private copy to edit, so a caller can reuse one
// list for many operations.
Notes apply (const StepEditOp& op, Notes notes, const std::vector<int>& steps, int track = 0)
{
    op (notes, steps, track);
    return notes;
}

std::vector<StepEditOp> everyOperation()
{
    std::vector<StepEditOp> ops;
    for (auto& item : stepops::makeSelectionMenuOperations())
        ops.push_back (item.op);
    // Clear and replace are not part of the menu, so they are added by hand. The replacement has
    // an entry for track 0, the default track of apply, and so has something to write.
    ops.push_back (stepops::clearStepsOp);
    ops.push_back (stepops::makeReplaceStepsOp ({ { 0, { note (0) } } }));
    return ops;
}

TEST (StepOperations, SelectionMenuOffersTheFifteenOperationsInOrder)
{
    const auto items = stepops::makeSelectionMenuOperations();
    ASSERT_EQ (items.size(), 15u);
    EXPECT_STREQ (items.front().label, "Fill every step");
    EXPECT_STREQ (items[6].label, "2x (twice as fast)");
    EXPECT_STREQ (items.back().label, "Euclid 7/16");
    for (const auto& item : items)
        EXPECT_TRUE ((bool) item.op) << item.label;

    // The entries do what their labels say.
    EXPECT_EQ (stepsOf (apply (items[2].op, {}, range (0, 15))), (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_EQ (stepsOf (apply (items[11].op, {}, range (0, 7))), (std::vector<int> { 0, 3, 6 }));
    EXPECT_EQ (stepsOf (apply (items[3].op, { note (0) }, range (0, 15))), (std::vector<int> { 15 }));
}

TEST (StepOperations, EveryOperationLeavesNotesAloneWithoutSteps)
{
    // An operation that works from the first or last selected step has none to read here, so it
    // must return before looking.
    const Notes notes { note (2, 80), note (9, 50, 3, true, 3) };
    for (const auto& op : everyOperation())
        EXPECT_EQ (apply (op, notes, {}), notes);
}

TEST (StepOperations, NoOperationWritesOutsideTheSelectedSpan)
{
    const Notes notes { note (3, 90), note (5, 127, 4, true, 3), note (6, 60), note (9, 20), note (12, 40) };
    // The selection has a hole at 7, but the check is on the span from 4 to 10. Outside it only
    // the original notes at 3 and 12 may appear.
    const std::vector<int> steps { 4, 5, 6, 8, 9, 10 };
    for (const auto& op : everyOperation())
    {
        const auto out = apply (op, notes, steps);
        EXPECT_TRUE (std::is_sorted (out.begin(), out.end(), [] (auto& a, auto& b) { return a.step < b.step; }));
        for (const auto& n : out)
        {
            if (n.step < 4 || n.step > 10)
            {
                EXPECT_TRUE (n.step == 3 || n.step == 12) << n.step;
            }
            EXPECT_GE (n.velocity, 1);
            EXPECT_LE (n.velocity, 127);
            EXPECT_GE (n.nudge, 0);
            EXPECT_LE (n.nudge, 20);
        }
    }
}

TEST (FillEveryNth, CountsFromTheFirstSelectedStepAndKeepsExistingNotes)
{
    // Counting starts at the first selected step, 5, so 9 follows; counting from the bar would
    // give 8 and 12. An interval of zero or less adds nothing.
    EXPECT_EQ (stepsOf (apply (stepops::makeFillEveryNth (4), {}, range (5, 12))), (std::vector<int> { 5, 9 }));
    EXPECT_TRUE (apply (stepops::makeFillEveryNth (0), {}, range (0, 15)).empty());
    EXPECT_TRUE (apply (stepops::makeFillEveryNth (-2), {}, range (0, 15)).empty());

    const auto out = apply (stepops::makeFillEveryNth (2), { note (2, 33, 7, true, 4), note (20, 10) }, range (0, 5));
    EXPECT_EQ (stepsOf (out), (std::vector<int> { 0, 2, 4, 20 }));
    EXPECT_EQ (out[1], note (2, 33, 7, true, 4));
    EXPECT_EQ (out[0], note (0, 100));

    EXPECT_EQ (velocitiesOf (apply (stepops::makeFillEveryNth (1, 300), {}, { 7 })), (std::vector<int> { 127 }));
    EXPECT_EQ (velocitiesOf (apply (stepops::makeFillEveryNth (1, -4), {}, { 7 })), (std::vector<int> { 1 }));
}

TEST (FillOffBeats, AddsOnTheAndOfEachBeat)
{
    const auto out = apply (stepops::makeFillOffBeats (90), { note (6, 12) }, range (0, 15));
    EXPECT_EQ (stepsOf (out), (std::vector<int> { 2, 6, 10, 14 }));
    EXPECT_EQ (velocitiesOf (out), (std::vector<int> { 90, 12, 90, 90 }));
}

TEST (TripletAndSwingFills, VelocitiesNudgesAndRemovalTable)
{
    // A step lasts 24 ticks, so the thirds of a 96-tick beat fall at 0, 32 and 64: step 0, step 1
    // nudged by 8 and step 2 nudged by 16. The fourth step of a beat is emptied. The first hit
    // takes its velocity from the selected notes and the others get 0.8 of it: 127 gives 101.6,
    // rounded to 102. Without a usable velocity, the level is 100. Unselected notes do not count,
    // so the 40 on step 8 leaves the reference at 5.
    struct Case { const char* name; StepEditOp op; Notes in; std::vector<int> steps; std::vector<int> outSteps, outNudges, outVelocities; };
    const std::vector<Case> cases {
        { "triplet loud", stepops::fillTriplets, { note (1, 127) }, range (0, 3), { 0, 1, 2 }, { 0, 8, 16 }, { 127, 102, 102 } },
        { "triplet empty", stepops::fillTriplets, {}, range (0, 3), { 0, 1, 2 }, { 0, 8, 16 }, { 100, 80, 80 } },
        { "triplet removes p=3", stepops::fillTriplets, { note (3, 60), note (9, 5) }, { 3 }, { 9 }, { 0 }, { 5 } },
        { "triplet keeps unlisted", stepops::fillTriplets, { note (8, 40), note (9, 5) }, { 9, 10 }, { 8, 9, 10 }, { 0, 8, 16 }, { 40, 4, 4 } },
        { "swing", stepops::fillFiveEighthsSwing, { note (5, 50), note (7, 60) }, range (4, 11), { 4, 6, 8, 10 }, { 0, 10, 0, 10 }, { 60, 48, 60, 48 } },
        { "swing removes p=1,3", stepops::fillFiveEighthsSwing, { note (1, 50), note (3, 60) }, { 1, 3 }, {}, {}, {} },
        { "zero reference", stepops::fillTriplets, { note (0, 0) }, { 0 }, { 0 }, { 0 }, { 100 } },
    };
    for (const auto& c : cases)
    {
        const auto out = apply (c.op, c.in, c.steps);
        EXPECT_EQ (stepsOf (out), c.outSteps) << c.name;
        EXPECT_EQ (nudgesOf (out), c.outNudges) << c.name;
        EXPECT_EQ (velocitiesOf (out), c.outVelocities) << c.name;
        for (const auto& n : out)
            EXPECT_FALSE (n.hasRatchet) << c.name;
    }
}

TEST (Euclid, PatternTable)
{
    auto setEntries = [] (const std::vector<bool>& p) {
        std::vector<int> s;
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i])
                s.push_back ((int) i);
        return s;
    };

    // The long gap comes last: 5 in 16 has gaps of 3, 3, 3, 3 and 4. Rounding k * 16 / 5 would
    // instead give 0, 3, 6, 10, 13, so that shortcut does not match this table. Too many pulses
    // fill the pattern, and none or fewer leave it unset at full length.
    struct Case { int pulses, length; std::vector<int> set; };
    for (const auto& c : { Case { 3, 8, { 0, 3, 6 } }, Case { 5, 8, { 0, 2, 3, 5, 6 } }, Case { 5, 16, { 0, 3, 6, 9, 12 } },
                           Case { 7, 16, { 0, 3, 5, 7, 10, 12, 14 } }, Case { 9, 4, { 0, 1, 2, 3 } }, Case { 4, 4, { 0, 1, 2, 3 } },
                           Case { 0, 5, {} }, Case { -2, 5, {} }, Case { 1, 1, { 0 } }, Case { 2, 5, { 0, 2 } } })
    {
        const auto p = stepops::euclidPattern (c.pulses, c.length);
        EXPECT_EQ (p.size(), (size_t) c.length) << c.pulses << "/" << c.length;
        EXPECT_EQ (setEntries (p), c.set) << c.pulses << "/" << c.length;
    }
    EXPECT_TRUE (stepops::euclidPattern (3, 0).empty());
    EXPECT_TRUE (stepops::euclidPattern (3, -8).empty());
}

TEST (Euclid, FillIsLaidAgainstTheBar)
{
    EXPECT_EQ (stepsOf (apply (stepops::fillEuclid (5, 16), {}, range (0, 31))),
               (std::vector<int> { 0, 3, 6, 9, 12, 16, 19, 22, 25, 28 }));
    // The pattern is indexed by position in the bar, not in the selection, so of 0, 3 and 6 only
    // step 6 lies within 4 to 7.
    EXPECT_EQ (stepsOf (apply (stepops::fillEuclid (3, 8), {}, range (4, 7))), (std::vector<int> { 6 }));

    // The pulses land on 0, 3 and 6 with the louder selected velocity, 70, and the old notes on 4
    // and 5 are gone.
    const auto out = apply (stepops::fillEuclid (3, 8), { note (5, 70), note (4, 20) }, range (0, 7));
    EXPECT_EQ (velocitiesOf (out), (std::vector<int> { 70, 70, 70 }));
    EXPECT_TRUE (apply (stepops::fillEuclid (3, 0), { note (1) }, range (0, 7)) == Notes { note (1) });
}

TEST (SpeedChange, FasterCompressesAndRepeats)
{
    EXPECT_EQ (stepsOf (apply (stepops::scaleSpeed (true), { note (6) }, range (0, 15))), (std::vector<int> { 3, 11 }));

    // Steps 6 and 7 both halve to 3. The note from the lower step wins, though it is quieter and
    // listed second, and its copy follows 8 steps later.
    const auto both = apply (stepops::scaleSpeed (true), { note (7, 70), note (6, 60, 5, true, 3) }, range (0, 15));
    EXPECT_EQ (stepsOf (both), (std::vector<int> { 3, 11 }));
    EXPECT_EQ (both[0], note (3, 60, 5, true, 3));
    EXPECT_EQ (both[1], note (11, 60, 5, true, 3));

    // A gap in the selection swallows notes whose target falls into it.
    const auto gap = apply (stepops::scaleSpeed (true), { note (4), note (8) }, { 0, 1, 4, 5, 6, 7, 8 });
    EXPECT_EQ (stepsOf (gap), (std::vector<int> { 4 }));
}

TEST (SpeedChange, SlowerStretchesAndDropsNotesLeavingTheSelection)
{
    const auto out = apply (stepops::scaleSpeed (false), { note (3, 40), note (9), note (20, 11) }, range (0, 15));
    EXPECT_EQ (stepsOf (out), (std::vector<int> { 6, 20 }));
    EXPECT_EQ (out[1].velocity, 11);

    // Targets are worked out from the original positions. Moving notes one after another in the
    // same list could carry the note from 1 to 2 and then on to 4.
    EXPECT_EQ (stepsOf (apply (stepops::scaleSpeed (false), { note (1), note (2) }, { 0, 1, 2, 4 })), (std::vector<int> { 2, 4 }));
}

TEST (ShiftAndReverse, WrapWithinTheSpan)
{
    EXPECT_EQ (stepsOf (apply (stepops::makeShift (1), { note (15) }, range (0, 15))), (std::vector<int> { 0 }));
    EXPECT_EQ (stepsOf (apply (stepops::makeShift (-1), { note (0) }, range (0, 15))), (std::vector<int> { 15 }));
    // The shift wraps within the 16 steps of the span: -33 equals 15 modulo 16, so 16 moves to 31.
    // In C++ the remainder of a negative number is negative or zero, so it must be brought back
    // into range.
    EXPECT_EQ (stepsOf (apply (stepops::makeShift (-33), { note (16), note (40) }, range (16, 31))), (std::vector<int> { 31, 40 }));

    // A step s moves to 2 + 9 - s, so 5 becomes 6 and takes its other fields along.
    const auto rev = apply (stepops::reverseSteps, { note (2, 10), note (5, 20, 3, true, 4), note (12, 30) }, range (2, 9));
    EXPECT_EQ (stepsOf (rev), (std::vector<int> { 6, 9, 12 }));
    EXPECT_EQ (rev[0], note (6, 20, 3, true, 4));
}

TEST (Clear, RemovesOnlyListedSteps)
{
    // Two notes on the same step are both kept, in their old order.
    const auto out = apply (stepops::clearStepsOp, { note (1), note (2, 5), note (3), note (2, 6) }, { 1, 3 });
    EXPECT_EQ (velocitiesOf (out), (std::vector<int> { 5, 6 }));
}

TEST (Replace, PutsRelativeEventsIntoTheSelection)
{
    // Event steps count from the first selected step: with 16 to 31 selected, 0 and 3 become 16
    // and 19, while 20 would become 36 and is dropped. The old notes on 16 and 17 make way.
    std::map<int, Notes> events { { 2, { note (0, 90), note (3, 80, 6, true, 3), note (20, 70) } }, { 5, {} } };
    const auto op = stepops::makeReplaceStepsOp (events);

    const auto out = apply (op, { note (16, 1), note (17, 2), note (40, 3) }, range (16, 31), 2);
    EXPECT_EQ (stepsOf (out), (std::vector<int> { 16, 19, 40 }));
    EXPECT_EQ (out[1], note (19, 80, 6, true, 3));

    // A track with an empty entry is cleared; a track without an entry is left alone.
    EXPECT_TRUE (apply (op, { note (16) }, range (16, 31), 5).empty());
    EXPECT_EQ (stepsOf (apply (op, { note (16) }, range (16, 31), 7)), (std::vector<int> { 16 }));

    // Steps from a damaged source far outside the grid never land anywhere.
    std::map<int, Notes> wild { { 0, { note (500), note (-9), note (2147483647) } } };
    EXPECT_EQ (stepsOf (apply (stepops::makeReplaceStepsOp (wild), {}, range (16, 31))), (std::vector<int> {}));
    // Here -2 would land on 14, a valid grid step that lies before the selection, so a check
    // against the grid alone would not be enough.
    std::map<int, Notes> back { { 0, { note (-2) } } };
    EXPECT_EQ (stepsOf (apply (stepops::makeReplaceStepsOp (back), {}, range (16, 31))), (std::vector<int> {}));
}

TEST (LockLaneOps, AreCopyableCallablesOverTheBlock)
{
    LockLaneOp op = [] (locks::Lane& lane, int track, const std::vector<int>& steps) {
        for (int s : steps)
            setStepLock (lane, track, lockPan, s, 200);
    };
    // The copy works on whatever block it is given, and writes only to the track passed in.
    const auto copy = op;
    locks::Lane lane {};
    copy (lane, 3, { 1, 2 });
    EXPECT_EQ (getStepLock (lane, 3, lockPan, 2), 200);
    EXPECT_EQ (getStepLock (lane, 2, lockPan, 2), 0);
}
} // namespace
