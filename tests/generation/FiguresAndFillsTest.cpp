/*
 * Tests the building blocks of beat generation one at a time, on short hand-written note lists and
 * tiny library texts. A typical test builds its input with notes or RenderFixture, lets a function
 * change the tracks in place, and compares the outcome through steps and velocities. A beat has 8
 * bars of 16 steps, so 16 * bar + s addresses step s of a bar. Where a function draws random
 * numbers, the test seeds its own generator and mostly repeats the call, asserting only what must
 * hold whichever way the draw goes.
 */
#include "generation/BarVariations.h"
#include "generation/GenreFigures.h"
#include "generation/PatternRendering.h"
#include "generation/PatternRules.h"
#include "generation/TemplateWriter.h"
#include "generation/TrackVariation.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace grovik;

// Keeps the notes in the order given and does not sort them, so a test has to list its steps in
// ascending order where that matters.
std::vector<BeatEventV3> notes (std::initializer_list<std::pair<int, int>> stepVelocity)
{
    std::vector<BeatEventV3> list;
    for (const auto& [s, v] : stepVelocity)
        list.push_back (makeNote (s, v));
    return list;
}

std::vector<int> steps (const std::vector<BeatEventV3>& list) { return trackStepList (list); }

std::vector<int> velocities (const std::vector<BeatEventV3>& list)
{
    std::vector<int> v;
    for (const auto& e : list)
        v.push_back (e.velocity);
    return v;
}

TEST (RunShaping, HatTaperAndSnareRuns)
{
    // Steps 0 to 3 form a run in which the second and fourth notes drop from 100 to 66. Step 8
    // stands alone and keeps its 50.
    auto hat = notes ({ { 0, 100 }, { 1, 100 }, { 2, 100 }, { 3, 100 }, { 8, 50 } });
    taperHatRuns (hat);
    EXPECT_EQ (velocities (hat), (std::vector<int> { 100, 66, 100, 66, 50 }));

    // A run of only two snares is cut to its first note, whereas the run of three below keeps its
    // steps.
    auto twoNotes = notes ({ { 4, 100 }, { 5, 80 } });
    shapeSnareRuns (twoNotes);
    EXPECT_EQ (steps (twoNotes), std::vector<int> { 4 });

    auto threeNotes = notes ({ { 4, 100 }, { 5, 80 }, { 6, 80 } });
    shapeSnareRuns (threeNotes);
    EXPECT_EQ (steps (threeNotes), (std::vector<int> { 4, 5, 6 }));

    // A run that ends on the backbeat rises towards it: two thirds of 90 is 60, five sixths is 75,
    // and the last note keeps its 90.
    auto intoBackbeat = notes ({ { 10, 40 }, { 11, 40 }, { 12, 90 } });
    shapeSnareRuns (intoBackbeat);
    EXPECT_EQ (velocities (intoBackbeat), (std::vector<int> { 60, 75, 90 }));

    const auto merged = mergeBackbone ({ { 4, 14, 0, 80, 1 } }, { { 0, 0, 0, 100, 1 }, { 0, 10, 0, 100, 1 }, { 2, 4, 0, 90, 1 }, { 3, 12, 0, 90, 1 } });
    ASSERT_EQ (merged.size(), 4u); // the fill plus kick 0, snare 4, clap 12; kick 10 stays out
    // The order of tracks follows the steps 0, 4, 12 and 14, so the fill's hat comes last although
    // it was passed first.
    EXPECT_EQ (merged[0].track, 0);
    EXPECT_EQ (merged[1].track, 2);
    EXPECT_EQ (merged[2].track, 3);
    EXPECT_EQ (merged[3].track, 4);
}

// Bundles a library, a picker and a plan for rendering. The picker points at the library inside
// the same object, so a copied fixture would still refer to the original's library.
struct RenderFixture
{
    BeatLibrary library;
    EntryPicker picker;
    GenerationPlan plan;

    explicit RenderFixture (const char* text)
    {
        loadBeatLibrary (library, text);
        picker.library = &library;
        // One index for each of the four groups, where -1 means the group has no entry. The
        // default renders the first entry as group 0, and tests for other groups replace it.
        plan.entryIndex = { 0, -1, -1, -1 };
    }
};

TEST (Rendering, EntriesRepeatAndAlternateAtLowTension)
{
    // Tension low: no extra fills, so only bars 3 and 7 may be filled.
    RenderFixture one ("0 0 0 0 1 0.0.0.100 2.4.0.100 0.10.0.90 2.12.0.100\n");
    // A two-bar entry: steps 16 to 31 belong to its second bar. The kick on 23 is therefore step 7
    // of that bar, and it tells the two bars apart.
    RenderFixture two ("0 0 0 0 2 0.0.0.100 2.4.0.100 2.12.0.100 0.16.0.100 0.23.0.90 2.20.0.100 2.28.0.100\n");
    for (std::uint32_t seed = 0; seed < 20; ++seed)
    {
        std::mt19937 rng (seed);
        GeneratedTracks t;
        renderGroupEntries (one.picker, t, one.plan, rng);
        // Bars 3 and 7 are left out because a fill may replace their notes.
        for (const int bar : { 0, 1, 2, 4, 5, 6 })
        {
            EXPECT_TRUE (holdsStep (t[0], 16 * bar) && holdsStep (t[0], 16 * bar + 10)) << seed;
            EXPECT_TRUE (holdsStep (t[2], 16 * bar + 4) && holdsStep (t[2], 16 * bar + 12)) << seed;
        }
        EXPECT_TRUE (t[10].empty()); // no cymbal entry, no crash

        GeneratedTracks u;
        renderGroupEntries (two.picker, u, two.plan, rng);
        // The second bar of the entry lands on the odd bars, so its kick on step 7 shows up in 1
        // and 5. The even bars repeat the first bar and must not have it.
        for (const int bar : { 1, 5 })
            EXPECT_TRUE (holdsStep (u[0], 16 * bar + 7)) << seed;
        for (const int bar : { 0, 2, 4, 6 })
            EXPECT_FALSE (holdsStep (u[0], 16 * bar + 7)) << seed;
    }
}

TEST (Rendering, TomsAreFilledOnlyInTheLastBarOrWithWideLimits)
{
    RenderFixture f ("0 0 0 2 1 6.14.0.100\n");
    // The entry belongs to group 2, so it is planned there and the other groups stay empty.
    f.plan.entryIndex = { -1, -1, 0, -1 };
    std::mt19937 rng (5);
    for (int i = 0; i < 20; ++i)
    {
        GroupBars bars;
        // Gives the group the same content in each bar, so the outcomes below differ only through
        // the bar number and the limit.
        for (auto& b : bars[2])
            b = f.library.entries[0].bars[0];
        for (const int limit : { 2, 3, 4 })
            EXPECT_EQ (barFills (f.picker, f.plan, bars, 3, 1, limit, false, true, rng), 0);
        // Bar 3 refused a fill at limits 2, 3 and 4 but takes one at 6. Bar 7, the last of the
        // beat, takes one at 3 already.
        EXPECT_EQ (barFills (f.picker, f.plan, bars, 3, 1, 6, false, true, rng), 1);
        EXPECT_EQ (barFills (f.picker, f.plan, bars, 7, 1, 3, false, true, rng), 1);
    }
}

TEST (Rendering, LibraryCountsBecomeRatchets)
{
    // The same hit written three times on step 0 becomes one note with a ratchet of 3. The single
    // hit on step 2 stays plain.
    RenderFixture f ("1 0 0 1 1 4.0.0.90 4.0.0.90 4.0.0.90 4.2.0.80\n");
    f.plan.entryIndex = { -1, 0, -1, -1 };
    std::mt19937 rng (1);
    GeneratedTracks t;
    renderGroupEntries (f.picker, t, f.plan, rng);
    ASSERT_FALSE (t[4].empty());
    EXPECT_TRUE (t[4][0].hasRatchet);
    EXPECT_EQ (t[4][0].ratchetCount, 3);
    EXPECT_FALSE (t[4][1].hasRatchet);
    // A plain note still carries a count of 2, so hasRatchet has to be read before ratchetCount.
    EXPECT_EQ (t[4][1].ratchetCount, 2);
}

TEST (GenreFigures, TechnoFigureAndDnbGrid)
{
    std::mt19937 rng (3);
    GeneratedTracks t;
    // Old notes at velocity 50 that the figure has to replace. The exact sizes and the 66 on the
    // second hat, checked below, would not come out if they stayed.
    t[4] = notes ({ { 1, 50 } });
    t[5] = notes ({ { 3, 50 } });
    writeTechnoHatFigure (t, 7, 0, rng);
    for (int bar = 0; bar < 8; ++bar)
    {
        for (const int s : { 0, 4, 8, 12 })
            EXPECT_TRUE (holdsStep (t[4], 16 * bar + s));
        for (const int s : { 2, 6, 10, 14 })
            EXPECT_TRUE (holdsStep (t[5], 16 * bar + s));
    }
    // 96 is 8 bars of 12 hats, as many as 16 steps leave when four go to the open hat. The open
    // hat's 32 is 8 bars of four.
    EXPECT_EQ (t[4].size(), 96u);
    EXPECT_EQ (t[4][1].velocity, 66);
    EXPECT_EQ (t[5].size(), 32u);

    // The bar end fill steps around the open hat and ratchets the last two hats.
    std::vector<BeatEventV3> hat, openHat = notes ({ { 126, 100 } });
    // Bar 7 ends with steps 124 to 127. Step 126 is taken by the open hat, so three hats are
    // written, and the one on 127 is ratcheted while the one on 124 is not.
    fillBarEndHats (openHat, hat, 7);
    EXPECT_EQ (steps (hat), (std::vector<int> { 124, 125, 127 }));
    EXPECT_TRUE (hat[2].hasRatchet);
    EXPECT_FALSE (hat[0].hasRatchet);

    std::vector<BeatEventV3> grid;
    writeDnbHatGrid (grid, 2, 0.0, rng);
    // A hat on each second step gives 128 / 2 = 64 notes, and the first two are a strong one at
    // 100 and a weaker one at 66.
    ASSERT_EQ (grid.size(), 64u);
    EXPECT_EQ (grid[0].velocity, 100);
    EXPECT_EQ (grid[1].velocity, 66);
}

TEST (GenreFigures, HatGridVelocitiesFollowTheNeighbours)
{
    std::vector<BeatEventV3> empty;
    // Without notes to go by, the grid uses its own levels of 90 and 59. In the next case the new
    // hat on step 0 takes the 80 of the note beside it.
    applyHatGrid (empty, { 0, 1 });
    EXPECT_EQ (velocities (empty), (std::vector<int> { 90, 59 }));

    auto withNeighbour = notes ({ { 1, 80 } });
    applyHatGrid (withNeighbour, { 0 });
    EXPECT_EQ (velocities (withNeighbour), (std::vector<int> { 80, 80 }));

    auto roll = notes ({ { 120, 90 } });
    // The roll fills 124 to 127 with ratchets of three and leaves the note on 120 plain.
    addHatRoll (roll, 124, 3);
    EXPECT_EQ (steps (roll), (std::vector<int> { 120, 124, 125, 126, 127 }));
    EXPECT_FALSE (roll[0].hasRatchet);
    for (size_t i = 1; i < roll.size(); ++i)
        EXPECT_EQ (roll[i].ratchetCount, 3);
}

TEST (GenreFigures, KickFiguresKeepTheRunRule)
{
    // Adding quarters on 0 and 4 around these kicks would give a run of five, so the kick on 3 has
    // to go.
    auto kick = notes ({ { 1, 90 }, { 2, 90 }, { 3, 90 } });
    addFourOnTheFloor (kick);
    EXPECT_TRUE (holdsStep (kick, 0) && holdsStep (kick, 4) && holdsStep (kick, 124));
    EXPECT_FALSE (holdsStep (kick, 3));
    EXPECT_TRUE (isTrackPatternAcceptable (0, kick));

    std::mt19937 rng (11);
    for (int i = 0; i < 30; ++i)
    {
        // The kick on 61 is off the quarters and sits in the window 60 to 63, so no pickup may
        // join it. The kicks on 0 and 120 are on quarters.
        auto busy = notes ({ { 0, 100 }, { 61, 100 }, { 120, 100 } });
        addKickPickups (busy, rng);
        for (const int s : { 60, 62, 63 })
            EXPECT_FALSE (holdsStep (busy, s)); // the window already holds an off-quarter kick
        EXPECT_TRUE (isTrackPatternAcceptable (0, busy));
    }

    for (int i = 0; i < 20; ++i)
    {
        std::vector<BeatEventV3> k, s;
        shapeDnbSnare (k, s, 2, 0, rng);
        // The kick on step 11 of the first bar reveals which figure was drawn. The kick on step 2
        // must then be present or absent in all eight bars alike, which shows that the draw is
        // made once for the beat.
        const bool six = holdsStep (k, 11);
        for (int bar = 0; bar < 8; ++bar)
        {
            EXPECT_TRUE (holdsStep (s, 16 * bar + 4) && holdsStep (s, 16 * bar + 12) && holdsStep (s, 16 * bar + 7));
            EXPECT_EQ (holdsStep (k, 16 * bar + 2), six);
        }
        EXPECT_TRUE (holdsStep (k, 126));
    }
}

// The kicks on 123 to 126 already make a run of four, and a pickup on 127 would extend it to five.
// The call is repeated because pickups depend on random draws.
TEST (GenreFigures, EndPickupRefusedWhenItWouldMakeALongKickRun)
{
    std::mt19937 rng (4);
    for (int i = 0; i < 30; ++i)
    {
        GeneratedTracks t;
        t[0] = notes ({ { 0, 100 }, { 123, 100 }, { 124, 100 }, { 125, 100 }, { 126, 100 } });
        addEndPickups (t, rng, true, 0, false, false);
        EXPECT_FALSE (holdsStep (t[0], 127));
    }
}

TEST (Templates, PatternPicksAvoidTheLastAndFillsKeepTheBarStart)
{
    BeatLibrary lib;
    // The templates are told apart by their first step: 3, 5, 7 and 9. The third spans two bars,
    // with its second hit on 30.
    loadBeatLibrary (lib, "P 0 1 7 1 1.3.90.1\nP 0 1 7 1 1.5.90.1\nP 0 1 7 2 1.7.90.1 1.30.80.2\nP 0 4 7 1 1.9.90.1\n");
    EntryPicker picker;
    picker.library = &lib;
    GenerationOptions options;
    options.templateGenre = 0;
    options.templateDensity = 1;
    std::mt19937 rng (8);
    std::vector<LibraryHit> hits;
    // No step is -1, so the first pick may be any matching template.
    int previousFirst = -1;
    for (int i = 0; i < 30; ++i)
    {
        ASSERT_TRUE (pickPatternTemplate (picker, 0, options, rng, hits));
        EXPECT_NE (hits[0].step, previousFirst); // never the same template twice in a row
        EXPECT_NE (hits[0].step, 9);             // the Techno one is never used for Hip-Hop
        previousFirst = hits[0].step;
        if (hits[0].step == 3)
        {
            ASSERT_EQ (hits.size(), 2u); // a one-bar template is repeated into the second bar
            // The hit on step 3 comes back one bar later, at 3 + 16 = 19.
            EXPECT_EQ (hits[1].step, 19);
        }
    }
    options.templateGenre = 5;
    // No template in this library is for genre 5, and the pick reports that by returning false.
    EXPECT_FALSE (pickPatternTemplate (picker, 0, options, rng, hits));

    LibraryTemplate fill;
    fill.category = 0;
    // A fill of length 8 covers the second half of the bar, steps 8 to 15. The notes on 2 and 7
    // stay, the one on 10 is dropped, and the fill brings 9 and 11.
    fill.length = 8;
    fill.hits = { { 1, 9, 0, 100, 1 }, { 1, 11, 0, 100, 1 } };
    std::vector<LibraryBar> bars (8);
    bars[7] = { { 1, 2, 0, 90, 1 }, { 1, 7, 0, 90, 1 }, { 1, 10, 0, 90, 1 } };
    applyFillTemplate (bars, { &fill }, rng, 7);
    ASSERT_EQ (bars[7].size(), 4u);
    EXPECT_EQ (bars[7][0].step, 2);
    EXPECT_EQ (bars[7][1].step, 7);
    EXPECT_EQ (bars[7][2].step, 9);
    EXPECT_EQ (bars[7][3].step, 11);
}

TEST (TrackVariation, ProtectsTheGrooveAndChangesOneThing)
{
    std::mt19937 rng (21);
    GeneratedTracks t;
    t[10] = notes ({ { 0, 56 } });
    // The crash, an empty track and a track number past the last one are all refused with false.
    EXPECT_FALSE (varyTrack (t, 10, rng, false, 0));
    EXPECT_FALSE (varyTrack (t, 3, rng, false, 0)); // empty
    EXPECT_FALSE (varyTrack (t, 12, rng, false, 0));

    int changed = 0;
    for (int i = 0; i < 40; ++i)
    {
        // Fresh tracks on each pass, so changes do not pile up and each variation is judged on its
        // own.
        GeneratedTracks k;
        k[0] = notes ({ { 0, 120 }, { 16, 120 }, { 32, 120 }, { 48, 120 }, { 64, 120 }, { 80, 120 }, { 96, 120 }, { 112, 120 } });
        k[2] = notes ({ { 4, 115 }, { 12, 115 }, { 20, 115 }, { 28, 115 } });
        const auto kickBefore = k[0];
        const auto snareBefore = k[2];
        if (varyTrack (k, 0, rng, false, 0))
            ++changed;
        // The kicks on the bar starts must survive, and so must the backbeat snares further down.
        // A variation may add notes around them.
        for (const auto& e : kickBefore)
            EXPECT_TRUE (holdsStep (k[0], e.step));
        for (const auto& e : k[0])
            EXPECT_FALSE (e.hasRatchet); // the kick never ratchets
        varyTrack (k, 2, rng, false, 0);
        for (const auto& e : snareBefore)
            EXPECT_TRUE (holdsStep (k[2], e.step));
    }
    // Not all 40 passes have to change something, since a variation may be refused, but most must.
    EXPECT_GT (changed, 30);
}

TEST (BarVariationHelpers, ApplyKeepsBackbonesAndUsesMedianVelocities)
{
    BeatLibrary lib;
    // The snares have velocities 90 and 100, and with two values the median taken is the upper
    // one, 100.
    loadBeatLibrary (lib, "0 0 0 0 1 0.0.0.110 2.4.0.90 2.12.0.100 1.6.0.70\n");
    const auto& entry = lib.entries[0];
    const LibraryBar bar = entry.bars[0];
    LibraryBar out;

    BarVariation removeBackbeat;
    // Step 12 is a backbeat of the snare, so a variation that removes it must be refused as a
    // whole.
    removeBackbeat.removed = { { 2, 12 } };
    EXPECT_FALSE (applyBarVariation (removeBackbeat, bar, entry, 0, 6, out));

    BarVariation ghost;
    // The velocities 127 and 20 are decoys. Added hits get theirs from the entry, so the snare
    // comes out at 100 * 3 / 5 = 60 and the kick at its own median of 110.
    ghost.added = { { 2, 15, 0, 127, 1 }, { 0, 14, 0, 20, 1 } };
    ASSERT_TRUE (applyBarVariation (ghost, bar, entry, 0, 6, out));
    // The snare's median is 100; an off-beat snare is a ghost at three fifths of it.
    EXPECT_EQ (out.back().track, 2);
    EXPECT_EQ (out.back().velocity, 60);
    EXPECT_EQ (out[out.size() - 2].velocity, 110);
    // The variation makes two changes, which passed at a limit of 6 and must fail at 1.
    EXPECT_FALSE (applyBarVariation (ghost, bar, entry, 0, 1, out)); // over the change limit

    BarVariation clap; // the entry plays no clap
    clap.added = { { 3, 15, 0, 100, 1 } };
    EXPECT_FALSE (applyBarVariation (clap, bar, entry, 0, 6, out));

    // An empty catalogue falls back to the generic figures, which never touch the backbone.
    const auto candidates = collectBarVariations (lib, entry, 0, bar, 2, 6, false, nullptr, true);
    ASSERT_FALSE (candidates.empty());
    for (const auto& c : candidates)
    {
        EXPECT_TRUE (std::any_of (c.resultBar.begin(), c.resultBar.end(), [] (const LibraryHit& h) { return h.track == 0 && h.step == 0; }));
        EXPECT_TRUE (std::any_of (c.resultBar.begin(), c.resultBar.end(), [] (const LibraryHit& h) { return h.track == 2 && h.step == 12; }));
    }
    std::mt19937 rng (2);
    // The pick is an index into the candidates, so the list must not be empty, which the ASSERT
    // above has settled.
    const int pick = pickVariationCandidate (candidates, rng);
    EXPECT_GE (pick, 0);
    EXPECT_LT (pick, (int) candidates.size());
}
} // namespace
