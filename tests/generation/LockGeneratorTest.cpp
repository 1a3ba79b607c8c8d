/*
 * Checks the generation of per-step parameter locks, both through general rules over many seeds
 * and through small setups whose locks can be worked out by hand. The helpers build the inputs:
 * base values, note steps, existing locks and the mask of shown lanes. Showing just a few lanes is
 * the main tool, because it silences the other sources of locks and leaves a single one, such as
 * throws, fills or pattern motions, to observe. These tests mostly start from an empty lane block,
 * so the difference from it lists exactly what was generated. The LFO templates, template scaling
 * and fill ramps are also tested directly.
 */
#include "LevelAmounts.h"

#include "generation/LockGenerationPass.h"
#include "generation/RandomDraws.h"
#include "model/BuiltInMotions.h"
#include "model/LockStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

namespace
{
using namespace grovik;

using brindlex::test::levelAmounts;

// Every track gets the default of each parameter, except Volume at -3 and Send 3 at 0.1. Tests
// with exact expected values rely on these two, so changing them alters those results.
TrackLockBases defaultBases()
{
    TrackLockBases base {};
    for (auto& b : base)
    {
        for (int p = 0; p < numLockParams; ++p)
            b.values[(size_t) p] = getLockParamSpec (p).defaultValue;
        b.values[lockVolume] = -3.0f;
        b.values[lockSend3] = 0.1f;
    }
    return base;
}

// The lanes visible with the default slots of each track; hidden lanes must keep their locks.
LockLaneMask defaultShown()
{
    AllLockSlots slots {};
    for (int t = 0; t < numTracks; ++t)
        slots[(size_t) t] = defaultLockSlots (t);
    return lockSlotMask (slots);
}

// Every lane that can show something shows it: the generator may then write anywhere.
LockLaneMask everythingShown()
{
    LockLaneMask mask {};
    for (auto& row : mask)
        for (int p = 0; p < numLockParams; ++p)
            row[(size_t) p] = isLaneableLockParam (p) ? 1 : 0;
    return mask;
}

// Takes pairs of track and parameter and hides everything else, so the generator has no other lane
// to write to.
LockLaneMask onlyShown (std::initializer_list<std::pair<int, int>> trackParams)
{
    LockLaneMask mask {};
    for (const auto& [t, p] : trackParams)
        mask[(size_t) t][(size_t) p] = 1;
    return mask;
}

// Notes on some steps of every track, different per seed; the crash plays too.
TrackNoteSteps randomNotes (std::uint32_t seed, int density)
{
    // Every fourth step gets a threshold four higher and so carries notes more often. Steps are
    // appended in ascending order, which the binary search in the sweep depends on.
    std::mt19937 rng (seed);
    TrackNoteSteps notes;
    for (int t = 0; t < numTracks; ++t)
        for (int s = 0; s < numSteps; ++s)
            if (draw::uniformInt (rng, 0, 15) < density + (s % 4 == 0 ? 4 : 0))
                notes[(size_t) t].push_back (s);
    return notes;
}

locks::Lane randomLocks (std::uint32_t seed)
{
    // Zero means no lock. The second draw starts at 1, so a byte picked to hold a lock can never
    // end up empty.
    std::mt19937 rng (seed);
    locks::Lane lane {};
    for (auto& b : lane)
        b = draw::uniformInt (rng, 0, 7) == 0 ? (std::uint8_t) draw::uniformInt (rng, 1, 255) : 0;
    return lane;
}

// The start and length in steps of the part to regenerate.
struct Range
{
    int start, length;
};

TEST (LockGenerator, PropertySweep)
{
    const auto base = defaultBases();
    const Range ranges[] { { 0, 128 }, { 32, 32 }, { 112, 16 }, { 16, 64 } };
    // Nothing held, then two mixes that lock out different parameters, so both the held and the
    // free lanes get checked for most parameters.
    const std::vector<HeldLockParams> heldSets { {}, [] { HeldLockParams h {}; h[lockPan] = h[lockSend3] = true; return h; }(),
                                                 [] { HeldLockParams h {}; h[lockFilter] = h[lockDecay] = h[lockPitch] = true; return h; }() };
    const LockLaneMask shownSets[] { defaultShown(), everythingShown() };

    // Counts how many runs wrote anything, and paramsWritten which parameters were hit; without
    // them a generator that only cleared lanes would pass.
    int runs = 0, runsWithLocks = 0;
    std::set<int> paramsWritten;
    for (std::uint32_t seed = 1; seed <= 4; ++seed)
        for (const int style : { lockStyleDefault, lockStyleHipHop, lockStyleTechno })
            for (const float density : levelAmounts)
                for (const float tension : levelAmounts)
                    for (const auto& range : ranges)
                        for (size_t h = 0; h < heldSets.size(); ++h)
                            for (const auto& shown : shownSets)
                            {
                                const auto& held = heldSets[h];
                                // Mixing in the style gives each style its own notes. The density
                                // argument goes from 4 to 7 over the four seeds.
                                auto notes = randomNotes (seed * 31 + (std::uint32_t) style, 3 + (int) seed);
                                if (seed == 4)
                                    notes[2].clear(); // a target without notes
                                // The block starts with scattered locks everywhere, so wrongly
                                // clearing a protected lane shows up just as clearly as wrongly
                                // writing to it.
                                const auto current = randomLocks (seed + 100);
                                const auto result = generateLocks (current, range.start, range.length, base, notes,
                                                                   seed * 0x9E3779B1u, held, density, tension, style, shown);
                                ASSERT_EQ (result, generateLocks (current, range.start, range.length, base, notes,
                                                                  seed * 0x9E3779B1u, held, density, tension, style, shown))
                                    << "same seed, same locks";
                                ++runs;
                                bool wrote = false;
                                // Plain checks per byte, one assertion for the first broken rule.
                                std::string broken;
                                // All three loops stop once a message is set, so the first broken
                                // rule is reported and not overwritten by later ones.
                                for (int t = 0; t < numTracks && broken.empty(); ++t)
                                    for (int p = 0; p < numLockParams && broken.empty(); ++p)
                                        for (int s = 0; s < numSteps && broken.empty(); ++s)
                                        {
                                            const auto was = getStepLock (current, t, p, s);
                                            const auto now = getStepLock (result, t, p, s);
                                            const bool inRange = s >= range.start && s < range.start + range.length;
                                            // A lambda, so the text is built only on a failure and
                                            // not for each of the many bytes visited.
                                            const auto where = [&] {
                                                return " (track " + std::to_string (t) + ", param " + std::to_string (p)
                                                       + ", step " + std::to_string (s) + ")";
                                            };
                                            // One reason is enough to protect a byte: a step
                                            // outside the range, a held parameter or a hidden
                                            // lane. Such a byte must come through unchanged.
                                            if (! inRange || held[(size_t) p] || shown[(size_t) t][(size_t) p] == 0)
                                            {
                                                if (now != was)
                                                    broken = "a kept lock changed" + where();
                                                continue;
                                            }
                                            // In an open lane an empty step is always acceptable,
                                            // even where a lock stood before, since the old locks
                                            // there are cleared first.
                                            if (now == 0)
                                                continue;
                                            const auto& n = notes[(size_t) t];
                                            // The crash has notes as well, so this is tested
                                            // before the note rule, which would not catch a lock
                                            // on one of them.
                                            if (t == 10)
                                                broken = "the crash got a lock" + where();
                                            else if (! std::binary_search (n.begin(), n.end(), s))
                                                broken = "a lock without a note" + where();
                                            else if (t == 0 && p != lockPitch)
                                                broken = "the kick got more than its pitch fill" + where();
                                            wrote = true;
                                            paramsWritten.insert (p);
                                        }
                                ASSERT_TRUE (broken.empty()) << broken << ", seed " << seed << ", style " << style << ", density "
                                                             << density << ", tension " << tension << ", range " << range.start;
                                runsWithLocks += wrote ? 1 : 0;
                            }
    // At least some locks are expected in more than three quarters of the runs. A few may stay
    // empty, as held and hidden lanes can leave little to write.
    EXPECT_GT (runsWithLocks, runs * 3 / 4);
    EXPECT_GE (paramsWritten.size(), 6u); // pitch, filter, decay, crush, pan, volume, sends all turn up
}

TEST (LockGenerator, HeldEverythingOrNoTargetsOrNoNotes)
{
    const auto base = defaultBases();
    const auto current = randomLocks (7);
    const auto notes = randomNotes (3, 6);
    // With every parameter held, the hold flags alone must protect the block, as all lanes are
    // shown and the range is the whole loop.
    HeldLockParams allHeld;
    allHeld.fill (true);
    for (const int style : { 0, 1, 2 })
        EXPECT_EQ (generateLocks (current, 0, 128, base, notes, 5, allHeld, 1, 1, style, everythingShown()), current);

    // No target tracks: the range of every shown, unheld lane is cleared and nothing else.
    const auto shown = defaultShown();
    // The expected block is built by hand from the input: steps 32 to 63 are emptied in the shown
    // lanes, the crash's included. Clearing does not depend on a track having notes.
    auto cleared = current;
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            if (shown[(size_t) t][(size_t) p] != 0)
                for (int s = 32; s < 64; ++s)
                    setStepLock (cleared, t, p, s, 0);
    // Style and tension must not matter when there is nothing to play; in particular, no style may
    // skip the clearing.
    for (const int style : { 0, 1, 2 })
        for (const float tension : levelAmounts)
            EXPECT_EQ (generateLocks (current, 32, 32, base, {}, 9, {}, 1, tension, style, shown), cleared);
}

TEST (LockGenerator, AThrowLandsOnTheSameNoteEveryPhrase)
{
    // Only the snare plays (on 2 and 4 of every bar) and shows only Send 3. Low density and
    // tension: no fills; one throw group with a phrase of four bars, the last bar of the phrase
    // first: the throw sits on beat 4 of bars 4 and 8, at 0.5 x 0.5 + 0.3.
    TrackNoteSteps notes;
    // Offsets 4 and 12 are beats 2 and 4 of a 16-step bar; they are added in ascending order.
    for (int bar = 0; bar < 8; ++bar)
        notes[2].insert (notes[2].end(), { bar * 16 + 4, bar * 16 + 12 });
    const auto shown = onlyShown ({ { 2, lockSend3 } });
    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        const auto result = generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 0, 0, 0, shown);
        const auto edits = diffLockBlocks (locks::Lane {}, result);
        ASSERT_EQ (edits.size(), 2u) << seed;
        // Step 60 is 3 x 16 + 12, beat 4 of the fourth bar, and 124 is the same beat in the
        // eighth. Both are expected whatever the seed.
        EXPECT_EQ (edits[0].step, 60);
        EXPECT_EQ (edits[1].step, 124);
        for (const auto& e : edits)
        {
            EXPECT_EQ (e.track, 2);
            EXPECT_EQ (e.param, lockSend3);
            // The expected 0.55 goes through the same encoding as the generated value, so the
            // stored bytes can be compared exactly.
            EXPECT_EQ (e.value, encodeLockValue (lockSend3, 0.55f));
        }
    }
}

TEST (LockGenerator, TwoThrowGroupsTakeTheFourthAndSecondBarsOfThePhrase)
{
    TrackNoteSteps notes;
    // Snare and clap get identical notes, so the position of the throws depends only on which
    // group each track is given.
    for (int bar = 0; bar < 8; ++bar)
        for (const int t : { 2, 3 })
            notes[(size_t) t].insert (notes[(size_t) t].end(), { bar * 16 + 4, bar * 16 + 12 });
    const auto shown = onlyShown ({ { 2, lockSend3 }, { 3, lockSend3 } });
    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        // Mid density: two throw groups and one fill, in the loop's last bar.
        const auto result = generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 0.5f, 0, 0, shown);
        std::set<int> snare, clap;
        // Only tracks 2 and 3 have a shown lane, so whatever is not the snare must be the clap.
        for (const auto& e : diffLockBlocks (locks::Lane {}, result))
            (e.track == 2 ? snare : clap).insert (e.step);
        // The first group throws in bars 4 and 8, the second in bars 2 and 6: 28 is 16 + 12 and 92
        // is 5 x 16 + 12. The fill may add step 124 to the second group; in the first group that
        // step already holds a throw.
        const std::set<int> first { 60, 124 }, second { 28, 92 }, secondWithFill { 28, 92, 124 };
        // The seed decides which of the tracks comes first, so both assignments are valid, but the
        // two must never share the same bars.
        const bool snareFirst = snare == first && (clap == second || clap == secondWithFill);
        const bool clapFirst = clap == first && (snare == second || snare == secondWithFill);
        EXPECT_TRUE (snareFirst || clapFirst) << seed;
    }
}

TEST (LockGenerator, GenreStylesFallBackToThePlainStyle)
{
    // Techno runs LFOs; a group with a single note never takes a one-curve motion, so the style
    // writes nothing and the plain pass runs from the same seed.
    TrackNoteSteps notes;
    // One note on beat 4 of a one-bar range is too little for a motion with a single curve.
    notes[4] = { 12 };
    const auto shown = everythingShown();
    for (std::uint32_t seed = 0; seed < 20; ++seed)
    {
        const auto techno = generateLocks (locks::Lane {}, 0, 16, defaultBases(), notes, seed, {}, 0, 0, lockStyleTechno, shown);
        // This calls the plain pass directly with the same seed. The results match only if the
        // fallback starts its random draws afresh instead of carrying on from those the failed
        // style used.
        const auto plain = generateLockMotions (locks::Lane {}, 0, 16, defaultBases(), notes, seed, {}, 0, 0, lockStyleDefault, shown);
        EXPECT_EQ (techno, plain);
    }
}

TEST (LockGeneratorMotions, LfoTemplatesSpanTheirRange)
{
    struct Case
    {
        // The inputs come first: lane, shape, length, value range and phase as a fraction of the
        // period. Then come the expected start value, the value halfway through and the extremes.
        int lane, shape, bars;
        float from, to, phase;
        float first, half, minimum, maximum;
    };
    // The ramps stop one step short of the far end of their range. Rising over 32 steps, the last
    // one is 1 - 0.88 / 32 = 0.9725; falling over 16, it is 1 - 0.88 x 15 / 16 = 0.175.
    const Case cases[] {
        { lockPan, 0, 1, -0.55f, 0.55f, 0, -0.55f, 0.55f, -0.55f, 0.55f },  // Pan at amount 0.5
        { lockDecay, 1, 2, 0.12f, 1.0f, 0, 0.12f, 0.56f, 0.12f, 0.9725f },  // Decay at amount 1, rising
        { lockDecay, 2, 1, 0.12f, 1.0f, 0, 1.0f, 0.56f, 0.175f, 1.0f },     // falling
        { lockFilter, 3, 1, 0.0f, 0.8f, 0, 0.0f, 0.8f, 0.0f, 0.8f },        // triangle
        { lockPan, 0, 1, -0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f },     // half a period later
    };
    for (const auto& c : cases)
    {
        const auto t = motion::makeLfoTemplate (c.lane, c.shape, c.bars, c.from, c.to, false, c.phase);
        EXPECT_EQ (t.name, "LFO");
        EXPECT_EQ (t.bars, c.bars);
        ASSERT_EQ (t.curves.size(), 1u);
        const auto& p = t.curves[0].points;
        // There is one point per step plus a closing point at the end of the last bar, so one bar
        // has 17.
        ASSERT_EQ (p.size(), (size_t) (c.bars * 16 + 1));
        EXPECT_EQ (p.back().x, (float) (c.bars * 16));
        EXPECT_NEAR (p[0].y, c.first, 1e-5f);
        EXPECT_NEAR (p[(size_t) c.bars * 8].y, c.half, 1e-5f);
        float lo = 1e9f, hi = -1e9f;
        // The closing point is left out of the extremes because it lies after the last step; the
        // ramps' expected limits hold only without it.
        for (size_t i = 0; i + 1 < p.size(); ++i)
        {
            lo = std::min (lo, p[i].y);
            hi = std::max (hi, p[i].y);
        }
        EXPECT_NEAR (lo, c.minimum, 1e-4f);
        EXPECT_NEAR (hi, c.maximum, 1e-4f);
    }
    // The flag asks for whole numbers, as a pitch needs semitones. The pitch curve must also be
    // marked relative, so it is applied as an offset.
    const auto pitch = motion::makeLfoTemplate (lockPitch, 0, 1, -6, 6, true, 0.25f);
    for (const auto& pt : pitch.curves[0].points)
        EXPECT_EQ (pt.y, std::round (pt.y));
    EXPECT_TRUE (pitch.curves[0].relative);
}

TEST (LockGeneratorMotions, ScalingTowardsTheNeutralValue)
{
    const auto& list = motion::builtInTemplates();
    // The name and bar count must match a built-in template exactly, as the search result is
    // dereferenced directly. It returns a copy.
    const auto find = [&list] (const std::string& name, int bars) {
        return *std::find_if (list.begin(), list.end(), [&] (const motion::Template& t) { return t.name == name && t.bars == bars; });
    };
    const auto hops = [&] (float a) { return motion::scaleTemplate (find ("Octave hops", 1), a).curves[0].points[1].y; };
    // The hop does not follow the amount in proportion: half strength gives 6, but 0.75 and full
    // strength both end at 7.
    EXPECT_EQ (hops (1.0f), 7.0f);
    EXPECT_EQ (hops (0.75f), 7.0f);
    EXPECT_EQ (hops (0.5f), 6.0f);

    const auto tighten = motion::scaleTemplate (find ("Tighten", 4), 0.5f).curves[0].points;
    EXPECT_FLOAT_EQ (tighten[0].y, 1.0f);
    EXPECT_FLOAT_EQ (tighten[1].y, 0.56f);

    // At half strength the gate must still close completely, while the Pump below is only as deep
    // as -9 at the same amount.
    const auto gate = motion::scaleTemplate (find ("Gate 8ths", 1), 0.5f).curves[0].points;
    EXPECT_EQ (gate[1].y, -24.0f); // the floor stays the floor
    const auto pump = motion::scaleTemplate (find ("Pump", 1), 0.5f).curves[0].points;
    EXPECT_EQ (pump[0].y, -9.0f);
    const auto pan = motion::scaleTemplate (find ("Sweep L to R", 1), 0.75f).curves[0].points;
    EXPECT_FLOAT_EQ (pan[0].y, -0.75f);
}

TEST (LockGeneratorFills, RampValues)
{
    // Pitch rising at full strength over five ramp notes: +2, +4, +5, +7 on notes 2 to 5.
    std::vector<float> rising;
    // The ramp position runs over 0.25, 0.5, 0.75 and 1. Seven semitones times these give 1.75,
    // 3.5, 5.25 and 7, which round to 2, 4, 5 and 7.
    for (int i = 1; i <= 4; ++i)
        rising.push_back (lockFillStepValue (0, 1.0f, 0.0f, (float) i / 4.0f));
    EXPECT_EQ (rising, (std::vector<float> { 2, 4, 5, 7 }));

    // The offset is rounded before the base is added: -3.5 becomes -4, and 10 - 4 = 6. Rounding
    // the sum of 6.5 would give 7 instead.
    EXPECT_EQ (lockFillStepValue (1, 0.5f, 10.0f, 1.0f), 6.0f);  // 3.5 rounds away from zero
    // The full offset would reach 10 + 7 = 17, so the upper limit of 12 applies.
    EXPECT_EQ (lockFillStepValue (0, 1.0f, 10.0f, 1.0f), 12.0f); // clamped
    EXPECT_FLOAT_EQ (lockFillStepValue (2, 1.0f, 0.3f, 0.5f), 0.375f);
    EXPECT_FLOAT_EQ (lockFillStepValue (3, 0.5f, 0.3f, 1.0f), -0.4f);
    EXPECT_FLOAT_EQ (lockFillStepValue (4, 0.5f, 0.1f, 1.0f), 0.55f);  // towards max (0.55, base + 0.25)
    // From a base of 0.9 the target would be 1.15, which is limited to 1. Halfway along the ramp
    // that gives 0.95.
    EXPECT_FLOAT_EQ (lockFillStepValue (4, 0.5f, 0.9f, 0.5f), 0.95f);  // capped at 1
}

TEST (LockGeneratorFills, LowLevelsGiveNoFillAndMidGivesTheLastBar)
{
    // The snare alone, on every step, showing Pitch only: no throws (no send, no pan) and no
    // pattern motion, so only fills write.
    TrackNoteSteps notes;
    for (int s = 0; s < numSteps; ++s)
        notes[2].push_back (s);
    const auto shown = onlyShown ({ { 2, lockPitch } });
    for (std::uint32_t seed = 0; seed < 30; ++seed)
    {
        // With density and tension both low there must be no lock at all, although every step has
        // a note that a fill could use.
        EXPECT_EQ (generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 0, 0, 0, shown), locks::Lane {});
        const auto mid = generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 0.5f, 0, 0, shown);
        const auto edits = diffLockBlocks (locks::Lane {}, mid);
        // The ramp covers the second half of the bar. Its first note, on step 120, sits at ramp
        // position 0, where the value is still the base, which leaves steps 121 to 127.
        ASSERT_EQ (edits.size(), 7u) << seed; // offsets 9..15 of the last bar; offset 8 keeps no lock
        EXPECT_EQ (edits.front().step, 121);
        EXPECT_EQ (edits.back().step, 127);
    }
}

TEST (LockGeneratorFills, TheKickOnlyGetsItsPitchFillAtHighTension)
{
    TrackNoteSteps notes;
    // Only the kick plays, on every second step, and all lanes are shown, so nothing but the rules
    // for the kick keeps the other parameters empty.
    for (int s = 0; s < numSteps; s += 2)
        notes[0].push_back (s);
    const auto shown = everythingShown();
    int withFill = 0;
    for (std::uint32_t seed = 0; seed < 200; ++seed)
    {
        const auto result = generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 1, 1, 0, shown);
        const auto edits = diffLockBlocks (locks::Lane {}, result);
        for (const auto& e : edits)
        {
            EXPECT_EQ (e.track, 0);
            EXPECT_EQ (e.param, lockPitch);
            EXPECT_GE (e.step, 112); // in the last fill bar, which is the loop's last bar
        }
        withFill += edits.empty() ? 0 : 1;
        // The same seeds at mid tension must give nothing, which ties the kick's fill to the high
        // level rather than to density.
        EXPECT_EQ (generateLocks (locks::Lane {}, 0, 128, defaultBases(), notes, seed, {}, 1, 0.5f, 0, shown), locks::Lane {});
    }
    // At that rate about 70 of the 200 seeds get a fill. The wide bounds leave room for chance but
    // would catch a fill that is always or never drawn.
    EXPECT_GT (withFill, 40);  // about 35 %
    EXPECT_LT (withFill, 110);
}
} // namespace

namespace
{
using namespace grovik;

TEST (LockGeneratorFills, TapeStopVariantGivesTheHatsOnlyTheStutter)
{
    // Techno at high tension, hats on every step showing only Volume: no LFO or accent can use
    // Volume, so the hats only ever get the "Stutter out" fill of the tape-stop variant (or
    // nothing when the variant is not drawn).
    TrackNoteSteps notes;
    // Notes on every step leave no gaps, so every position of the fill pattern can take its lock.
    for (int s = 0; s < numSteps; ++s)
        notes[4].push_back (s);
    const auto shown = onlyShown ({ { 4, lockVolume } });
    const auto base = defaultBases(); // Volume -3 dB
    // Maps the step within the bar to the volume in dB. Odd steps from 9 on drop to -24, while 12
    // and 14 fall to -9 and -15. Steps 8 and 10 are absent and must have no lock.
    const std::map<int, float> stutter { { 9, -24.0f }, { 11, -24.0f }, { 12, -9.0f }, { 13, -24.0f }, { 14, -15.0f }, { 15, -24.0f } };
    int withStutter = 0;
    for (std::uint32_t seed = 0; seed < 60; ++seed)
    {
        const auto result = generateLocks (locks::Lane {}, 0, 128, base, notes, seed, {}, 0.5f, 1.0f, lockStyleTechno, shown);
        const auto edits = diffLockBlocks (locks::Lane {}, result);
        std::set<int> bars;
        for (const auto& e : edits)
        {
            ASSERT_EQ (e.track, 4);
            ASSERT_EQ (e.param, lockVolume);
            const auto wanted = stutter.find (e.step % 16);
            // This must be an assertion: the iterator is dereferenced next, and an unexpected step
            // would give the end of the map.
            ASSERT_NE (wanted, stutter.end()) << "step " << e.step;
            EXPECT_EQ (e.value, encodeLockValue (lockVolume, wanted->second)) << "step " << e.step;
            bars.insert (e.step / 16);
        }
        if (! edits.empty())
        {
            ++withStutter;
            // Each fill bar has to carry the complete pattern. As the steps have already been
            // matched against the map, six edits per bar mean that none of its positions is
            // missing.
            EXPECT_EQ (edits.size(), 6u * bars.size());
            // Bars count from 0 here, so 7 is the eighth. Other bars may have the fill too, but
            // never without this one.
            EXPECT_TRUE (bars.count (7) == 1) << "the loop's last bar is a fill bar";
        }
    }
    // Half of 60 seeds is 30, and the bounds allow 15 either way for chance.
    EXPECT_GT (withStutter, 15); // the variant is drawn half of the time
    EXPECT_LT (withStutter, 45);
}

TEST (LockGeneratorMotions, WithoutAVariantThePatternMotionOnlyPans)
{
    // The plain style at high density and mid tension: the ride, showing Pan, Volume, Decay and
    // Crush, gets one pattern motion and nothing else (no send, no fill lane); without the
    // gated variant that is always a pan motion.
    TrackNoteSteps notes;
    // Track 9 is the ride; it plays on every second step, which gives a motion plenty of notes to
    // work on.
    for (int s = 0; s < numSteps; s += 2)
        notes[9].push_back (s);
    const auto shown = onlyShown ({ { 9, lockPan }, { 9, lockVolume }, { 9, lockDecay }, { 9, lockCrush } });
    int panned = 0;
    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        const auto result = generateLocks (locks::Lane {}, 0, 64, defaultBases(), notes, seed, {}, 1.0f, 0.5f, 0, shown);
        // Volume, Decay and Crush are shown but must stay untouched, so a lock in any of them
        // would mean that something other than the pan motion wrote.
        for (const auto& e : diffLockBlocks (locks::Lane {}, result))
            ASSERT_EQ (e.param, lockPan) << "seed " << seed;
        panned += result != locks::Lane {} ? 1 : 0;
    }
    // Every seed must produce a pan motion; without this count, empty results would satisfy the
    // check in the loop.
    EXPECT_EQ (panned, 40);
}
} // namespace
