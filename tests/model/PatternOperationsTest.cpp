/*
 * Runs the editing operations for notes and step locks on small fixtures and compares what they
 * leave. A make... function returns an operation, which is then called with the data, the listed
 * steps and a track, and edits the data in place. Tables pin the exact results, and separate tests
 * check what the operations have in common: notes and locks off the list stay as they are, and
 * random results repeat for the same seed and track.
 */
#include "model/PatternOperations.h"

#include "NoteFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <tuple>

namespace
{
using namespace grovik;
using brindlex::test::note;
using brindlex::test::range;
using Notes = std::vector<BeatEventV3>;

// Takes the notes by value, so the operation edits a copy and the caller can go on comparing with
// its own list.
Notes applyOp (const StepEditOp& op, Notes notes, const std::vector<int>& steps, int track = 0)
{
    op (notes, steps, track);
    return notes;
}

// One note reads step:velocity/nudge, then r and the count if it is ratcheted, then a space:
// "27:20/3r4 " is step 27, velocity 20, nudge 3, ratchet 4. The space also ends the last note, so
// every expected text ends with one.
std::string describeNotes (const Notes& notes)
{
    std::string text;
    for (const auto& n : notes)
        text += std::to_string (n.step) + ":" + std::to_string (n.velocity) + "/" + std::to_string (n.nudge)
                + (n.hasRatchet ? "r" + std::to_string (n.ratchetCount) : std::string()) + " ";
    return text;
}

// Every note operation of the menus, with a fixture and what it must leave: steps, velocities,
// nudges and ratchets in one text per case.
TEST (PatternOperations, NoteOperationTable)
{
    struct Case
    {
        const char* what;
        StepEditOp op;
        Notes before;
        // The list is also the span an operation works over. Rotating wraps inside it: -33 over
        // the 16 steps 16..31 is a net -1, so step 16 goes to 31. Mirroring maps a step to first +
        // last - step: 16 + 31 - 20 = 27, and the note keeps its nudge and ratchet.
        std::vector<int> steps;
        const char* after;
    };
    // A fade scales from 20 % to 100 % along the list: step 5 of 0..15 gets 20 + 80 * 5 / 15 =
    // 46.7 %, so 100 becomes 47. Velocity 2 at 20 % would be 0.4 and is held at 1. The second
    // argument of an accent is a bit mask over the four steps of a beat: 1 is position 0, 3 is
    // positions 0 and 1, 5 is positions 0 and 2. Marked positions gain the amount and the others
    // lose it.
    const Case cases[] = {
        { "shift right wraps the last step round", makeRotateOp (1), { note (3), note (15, 90, 5) }, range (0, 15), "0:90/5 4:100/0 " },
        { "shift left wraps the first step round", makeRotateOp (-1), { note (0, 80) }, range (0, 15), "15:80/0 " },
        { "shift keeps notes outside the list", makeRotateOp (1), { note (15), note (16, 70) }, range (0, 15), "0:100/0 16:70/0 " },
        { "shift by more than the span", makeRotateOp (-33), { note (16), note (40) }, range (16, 31), "31:100/0 40:100/0 " },
        { "mirror over the second bar", makeMirrorOp(), { note (16, 10), note (20, 20, 3, true, 4) }, range (16, 31),
          "27:20/3r4 31:10/0 " },
        { "fill off-beats adds only where none stand", makeFillOffBeatsOp (100), { note (6, 50, 9) }, range (0, 15),
          "2:100/0 6:50/9 10:100/0 14:100/0 " },
        { "fade in: 20 % at the first listed step, 100 % at the last", makeFadeOp (true),
          { note (0), note (5), note (15) }, range (0, 15), "0:20/0 5:47/0 15:100/0 " },
        { "fade out: 100 % at the first listed step, 20 % at the last", makeFadeOp (false),
          { note (0), note (10), note (15) }, range (0, 15), "0:100/0 10:47/0 15:20/0 " },
        { "fade is measured over the listed steps, not the notes", makeFadeOp (true), { note (8) }, range (0, 8), "8:100/0 " },
        { "fade in over one step", makeFadeOp (true), { note (4, 100) }, { 4 }, "4:20/0 " },
        { "fade out over one step", makeFadeOp (false), { note (4, 100) }, { 4 }, "4:100/0 " },
        { "fade never goes below 1", makeFadeOp (true), { note (0, 2) }, range (0, 3), "0:1/0 " },
        { "louder stops at 127", makeVelocityOffsetOp (10), { note (1, 120) }, { 1 }, "1:127/0 " },
        { "softer stops at 1", makeVelocityOffsetOp (-10), { note (1, 5) }, { 1 }, "1:1/0 " },
        { "accent beat raises position 0 only", makeAccentOp (10, 1),
          { note (4, 50), note (5, 50), note (6, 50), note (7, 50) }, range (0, 15), "4:60/0 5:40/0 6:40/0 7:40/0 " },
        { "accent 1/8 raises positions 0 and 1", makeAccentOp (10, 3),
          { note (4, 50), note (5, 50), note (6, 50), note (7, 50) }, range (0, 15), "4:60/0 5:60/0 6:40/0 7:40/0 " },
        { "accent 1/16 raises positions 0 and 2", makeAccentOp (10, 5),
          { note (4, 50), note (5, 50), note (6, 50), note (7, 50) }, range (0, 15), "4:60/0 5:40/0 6:60/0 7:40/0 " },
        { "accent lowers a soft off-position note to 1", makeAccentOp (10, 1), { note (1, 5) }, { 1 }, "1:1/0 " },
        { "set velocity is clamped", makeSetVelocityOp (200), { note (0, 10), note (9, 20) }, { 0, 9 }, "0:127/0 9:127/0 " },
        { "quantize zeroes ratcheted notes too", makeQuantizeOp(), { note (0, 100, 7), note (1, 100, 5, true, 3) }, { 0, 1 },
          "0:100/0 1:100/0r3 " },
        { "set nudge skips ratcheted notes and clamps", makeSetNudgeOp (30), { note (0, 100, 7), note (1, 100, 5, true, 3) },
          { 0, 1 }, "0:100/20 1:100/5r3 " },
        { "ratchet x4 puts the note on the grid", makeRatchetOp (4), { note (2, 100, 7) }, { 2 }, "2:100/0r4 " },
        { "ratchet count is clamped to 2..4", makeRatchetOp (9), { note (2), note (3, 100, 0, true, 2) }, { 2, 3 },
          "2:100/0r4 3:100/0r4 " },
        { "remove ratchets leaves count 2", makeRemoveRatchetsOp(), { note (2, 100, 0, true, 4) }, { 2 }, "2:100/0 " },
    };
    for (const auto& c : cases)
    {
        const auto out = applyOp (c.op, c.before, c.steps);
        EXPECT_EQ (describeNotes (out), c.after) << c.what;
    }

    // The count stays 2 after removal: checked on the field itself, since the text omits it.
    EXPECT_EQ (applyOp (makeRemoveRatchetsOp(), { note (2, 100, 0, true, 4) }, { 2 })[0].ratchetCount, 2);
}

// What every note operation shares: notes off the list, and an empty list, are left alone.
TEST (PatternOperations, OnlyNotesOnListedStepsChange)
{
    const StepEditOp ops[] = { makeRotateOp (1), makeRotateOp (-1), makeMirrorOp(), makeFillOffBeatsOp (100),
                               makeFadeOp (true), makeFadeOp (false), makeVelocityOffsetOp (10), makeAccentOp (10, 5),
                               makeHumanizeVelocityOp (12, 7), makeRandomizeVelocityOp (40, 120, 7), makeSetVelocityOp (3),
                               makeQuantizeOp(), makeHumanizeNudgeOp (6, 7), makeSetNudgeOp (4), makeRatchetOp (3),
                               makeRemoveRatchetsOp() };
    // These notes lie outside 16..31 and have unusual velocities, nudges and a ratchet, so a
    // change to any of these fields would be noticed.
    const Notes outside { note (1, 33, 11, true, 3), note (40, 77, 13) };
    for (size_t i = 0; i < std::size (ops); ++i)
    {
        EXPECT_EQ (applyOp (ops[i], outside, {}), outside) << "operation " << i << " with no steps";
        auto mixed = outside;
        mixed.push_back (note (20, 90, 2));
        mixed.push_back (note (22, 60, 4, true, 2));
        // The operations are given notes in step order, and the last check of the loop asks for
        // that order back.
        std::stable_sort (mixed.begin(), mixed.end(), [] (auto& a, auto& b) { return a.step < b.step; });
        const auto out = applyOp (ops[i], mixed, range (16, 31));
        // Kept notes are looked up by value, not by index, since an operation may add or move
        // notes between them: filling the off-beats of 16..31 adds steps 18, 26 and 30.
        for (const auto& kept : outside)
            EXPECT_NE (std::find (out.begin(), out.end(), kept), out.end()) << "operation " << i;
        EXPECT_TRUE (std::is_sorted (out.begin(), out.end(), [] (auto& a, auto& b) { return a.step < b.step; }));
    }
}

// Randomised operations: inside their ranges, the same for one seed and track, different from
// track to track.
TEST (PatternOperations, RandomisedNoteOperationsRepeatPerSeedAndTrack)
{
    Notes notes;
    // Velocity 125 on odd steps leaves no room for a rise of 12, so the upper limit is put to use,
    // while 64 can move both ways. Every eighth note is ratcheted.
    for (int s = 0; s < 64; ++s)
        notes.push_back (note (s, s % 2 == 0 ? 64 : 125, 3, s % 8 == 0, 3));
    const auto steps = range (0, 63);

    // The loop below compares note i with result i, which relies on these operations neither
    // adding nor reordering notes.
    const auto humanized = applyOp (makeHumanizeVelocityOp (12, 99), notes, steps, 2);
    const auto randomized = applyOp (makeRandomizeVelocityOp (120, 40, 99), notes, steps, 2); // bounds in either order
    const auto nudged = applyOp (makeHumanizeNudgeOp (6, 99), notes, steps, 2);
    // The range checks would also pass if nothing had moved, so one real change is asked for as
    // well.
    bool humanizeMoved = false;
    std::set<int> nudges;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const int was = notes[i].velocity;
        // For the two velocities this allows 52..76 and 113..127, because 125 + 12 is cut to 127.
        EXPECT_GE (humanized[i].velocity, std::max (1, was - 12));
        EXPECT_LE (humanized[i].velocity, std::min (127, was + 12));
        humanizeMoved = humanizeMoved || humanized[i].velocity != was;
        EXPECT_GE (randomized[i].velocity, 40);
        EXPECT_LE (randomized[i].velocity, 120);
        if (notes[i].hasRatchet)
            EXPECT_EQ (nudged[i].nudge, 3) << "ratcheted notes keep their nudge";
        else
            nudges.insert (nudged[i].nudge);
    }
    EXPECT_TRUE (humanizeMoved);
    EXPECT_EQ (*nudges.begin(), 0) << "humanize timing never pushes a note early";
    // A std::set is ordered, so its ends are the smallest and largest nudge. Both limits have to
    // come up among the 56 notes without a ratchet, which holds for this seed but need not for
    // another.
    EXPECT_EQ (*nudges.rbegin(), 6);

    // Repeatable for one seed and track; another track or seed draws another sequence.
    EXPECT_EQ (applyOp (makeHumanizeVelocityOp (12, 99), notes, steps, 2), humanized);
    // The bounds are given the other way round than above, and the result must still be the same.
    EXPECT_EQ (applyOp (makeRandomizeVelocityOp (40, 120, 99), notes, steps, 2), randomized);
    EXPECT_NE (applyOp (makeRandomizeVelocityOp (40, 120, 99), notes, steps, 3), randomized);
    EXPECT_NE (applyOp (makeRandomizeVelocityOp (40, 120, 100), notes, steps, 2), randomized);
    // seed + track wraps: the largest seed on track 1 is seed 0 on track 0.
    EXPECT_EQ (applyOp (makeRandomizeVelocityOp (40, 120, -1), notes, steps, 1),
               applyOp (makeRandomizeVelocityOp (40, 120, 0), notes, steps, 0));
}

TEST (PatternOperations, LockOperationTable)
{
    // Tracks 3 and 4 have locks on steps 0, 5 and 9 for every parameter, so a clear that reaches
    // too far removes something the comparison can see.
    locks::Lane start {};
    for (int p = 0; p < numLockParams; ++p)
        for (int s : { 0, 5, 9 })
        {
            setStepLock (start, 3, p, s, 40);
            setStepLock (start, 4, p, s, 41); // another track: never touched
        }

    struct Case
    {
        const char* what;
        LockLaneOp op;
        std::vector<int> steps;
        // These are spot checks, including values that must have stayed at 40. The scan after them
        // covers the other tracks and steps.
        std::vector<std::tuple<int, int, int>> expected; // param, step, byte on track 3
    };
    // Order matters in the chain: pan is set to 9 and then cleared, which leaves 0, whereas
    // clearing first would leave 9. In the case of skipped steps only 127, the last valid one, is
    // written. Parameter 15 is one past the end, so its case must change nothing.
    const Case cases[] = {
        { "clear one parameter", makeClearLocksOp (lockPan), { 5, 9 },
          { { lockPan, 0, 40 }, { lockPan, 5, 0 }, { lockPan, 9, 0 }, { lockPitch, 5, 40 } } },
        { "clear every parameter", makeClearLocksOp (allLockParams), { 5 },
          { { lockPitch, 5, 0 }, { lockSend3, 5, 0 }, { lockDrive, 5, 0 }, { lockPitch, 9, 40 } } },
        { "set a lock", makeSetLockOp (lockVolume, 200), { 1, 5 },
          { { lockVolume, 1, 200 }, { lockVolume, 5, 200 }, { lockVolume, 0, 40 }, { lockPan, 5, 40 } } },
        { "set 0 removes", makeSetLockOp (lockVolume, 0), { 0, 9 }, { { lockVolume, 0, 0 }, { lockVolume, 9, 0 } } },
        { "steps and parameters out of range are skipped", makeSetLockOp (lockPan, 7), { -1, 127, 128, 500 },
          { { lockPan, 127, 7 } } },
        { "a parameter out of range writes nothing", makeSetLockOp (15, 7), { 1 }, {} },
        { "a chain runs in order", makeLockOpChain ({ makeSetLockOp (lockPan, 9), makeClearLocksOp (lockPan), makeSetLockOp (lockPitch, 8) }),
          { 1 }, { { lockPan, 1, 0 }, { lockPitch, 1, 8 } } },
    };
    for (const auto& c : cases)
    {
        // Each case starts from a fresh copy, so none sees the edits of the one before.
        auto lane = start;
        c.op (lane, 3, c.steps);
        for (const auto& [param, step, byte] : c.expected)
            EXPECT_EQ ((int) getStepLock (lane, 3, param, step), byte) << c.what << ": param " << param << " step " << step;

        // Nothing of other tracks, and nothing off the list, changed.
        int changed = 0;
        // Goes through every byte of the block and allows a difference only on track 3 and a
        // listed step. Which parameter may differ is left to the expected values above.
        for (int t = 0; t < numTracks; ++t)
            for (int p = 0; p < numLockParams; ++p)
                for (int s = 0; s < numSteps; ++s)
                    if (getStepLock (lane, t, p, s) != getStepLock (start, t, p, s))
                    {
                        ++changed;
                        EXPECT_EQ (t, 3) << c.what;
                        EXPECT_TRUE (std::find (c.steps.begin(), c.steps.end(), s) != c.steps.end()) << c.what;
                    }
        // An empty list of expected values means that the operation must do nothing, so here even
        // a change on a listed step fails.
        if (c.expected.empty())
        {
            EXPECT_EQ (changed, 0) << c.what;
        }
    }

    // A track out of range writes nothing either.
    auto lane = start;
    // Track 12 is one past the last and -1 lies before the first. The whole block is compared, so
    // a write that landed in a neighbouring track would show.
    makeClearLocksOp (allLockParams) (lane, 12, { 0, 5 });
    makeSetLockOp (lockPan, 3) (lane, -1, { 0 });
    EXPECT_EQ (lane, start);
}
} // namespace
