// Generated kits and single-track replacements drawn from candidate lists, with fixed seeds.

#include "library/KitCandidates.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace kit = grovik::kit;

namespace
{

using namespace kit;

std::string packName (int pack) { return std::string (1, (char) ('A' + pack)); }

// Paths read "<pack>/<role>/<name>", so a test can tell where a slot came from.
void add (CandidateBuckets& b, int role, int pack, const std::string& name, bool named = true, double brightness = 0.0)
{
    b.roles[(std::size_t) role].push_back ({ packName (pack) + "/" + std::to_string (role) + "/" + name, pack, named, brightness });
    b.packCount = std::max (b.packCount, pack + 1);
}

char packOf (const kit::OptionalPath& path) { return path.has_value() ? path->front() : '-'; }

constexpr bool noLockedSlots[12] {};

TEST (KitCandidates, NamedCandidatesWinAndAPackFallsBackToAllPacks)
{
    CandidateBuckets b;
    add (b, Kick, 0, "placed", false);
    add (b, Kick, 1, "named", true);
    add (b, Kick, 1, "placed2", false);

    const auto all = kit::filterCandidates (b.roles[Kick], -1);
    ASSERT_EQ (all.size(), 1u);
    EXPECT_EQ (all[0]->path, "B/0/named");

    const auto packA = kit::filterCandidates (b.roles[Kick], 0); // only a sound-placed one there
    ASSERT_EQ (packA.size(), 1u);
    EXPECT_EQ (packA[0]->path, "A/0/placed");

    EXPECT_TRUE (kit::filterCandidates (b.roles[Kick], 5).empty());
    const auto fallback = kit::candidatesForPack (b.roles[Kick], 5);
    ASSERT_EQ (fallback.size(), 1u);
    EXPECT_EQ (fallback[0]->path, "B/0/named");

    for (unsigned seed = 0; seed < 50; ++seed)
        EXPECT_EQ (kit::generateKit (b, noLockedSlots, seed, false)[Kick], "B/0/named");
}

TEST (KitCandidates, WithoutResultsEverySlotStaysEmpty)
{
    const CandidateBuckets empty;
    for (bool onePack : { false, true })
        for (const auto& slot : kit::generateKit (empty, noLockedSlots, 7, onePack))
            EXPECT_FALSE (slot.has_value());
    EXPECT_FALSE (kit::pickReplacement (empty, Snare, "", 1).has_value());
    EXPECT_EQ (kit::candidateCount (empty, LowTom), 0);
}

TEST (KitCandidates, OnePackDrawsFromAPackThatCoversEnoughRoles)
{
    // A covers nine roles, B six, C two: the threshold is max(3, (9 + 1) / 2) = 5, so A and B.
    CandidateBuckets b;
    for (int role : { 0, 1, 2, 3, 4, 5, 9, 10, 11 })
        add (b, role, 0, "a");
    for (int role : { 0, 1, 2, 3, 4, 5 })
        add (b, role, 1, "b");
    for (int role : { 0, 1 })
        add (b, role, 2, "c");

    std::set<char> chosen;
    for (unsigned seed = 0; seed < 200; ++seed)
    {
        const auto slots = kit::generateKit (b, noLockedSlots, seed, true);
        const char pack = packOf (slots[Kick]);
        chosen.insert (pack);
        for (int role : { 0, 1, 2, 3, 4, 5 })
            EXPECT_EQ (packOf (slots[(std::size_t) role]), pack) << "seed " << seed;
        for (int role : { 9, 10, 11 }) // B lacks these: they come from any pack, here only A
            EXPECT_EQ (packOf (slots[(std::size_t) role]), 'A') << "seed " << seed;
    }
    EXPECT_EQ (chosen, (std::set<char> { 'A', 'B' }));

    // Without one pack, a kit mixes packs.
    bool mixed = false;
    for (unsigned seed = 0; seed < 50 && ! mixed; ++seed)
    {
        const auto slots = kit::generateKit (b, noLockedSlots, seed, false);
        mixed = packOf (slots[Kick]) != packOf (slots[Rim]) || packOf (slots[Rim]) != packOf (slots[Snare]);
    }
    EXPECT_TRUE (mixed);
}

TEST (KitCandidates, OnePackWithoutAnEligiblePackDrawsFromAllPacks)
{
    CandidateBuckets b; // two roles per pack: the threshold of three is never reached
    add (b, Kick, 0, "a");
    add (b, Rim, 0, "a");
    add (b, Snare, 1, "b");
    add (b, Clap, 1, "b");
    add (b, Hat, 2, "c");
    add (b, OpenHat, 2, "c");

    const auto slots = kit::generateKit (b, noLockedSlots, 11, true);
    for (int role = 0; role < 6; ++role)
        EXPECT_TRUE (slots[(std::size_t) role].has_value()) << role;
    EXPECT_FALSE (slots[Ride].has_value());
}

TEST (KitCandidates, LockedTracksAreLeftAlone)
{
    CandidateBuckets b;
    for (int role = 0; role < 12; ++role)
        add (b, role, 0, "x");
    bool locks[12] {};
    locks[Snare] = locks[MidTom] = true;

    const auto slots = kit::generateKit (b, locks, 3, false);
    for (int role = 0; role < 12; ++role)
        EXPECT_EQ (slots[(std::size_t) role].has_value(), ! locks[role]) << role;
}

TEST (KitCandidates, UnplacedTomsSpreadFromDarkToBright)
{
    {   // Three pool entries, three unfilled toms: low darkest, high brightest.
        CandidateBuckets b;
        add (b, UnplacedTom, 0, "bright", false, 0.6);
        add (b, UnplacedTom, 0, "dark", false, -0.7);
        add (b, UnplacedTom, 0, "middle", false, 0.0);
        for (unsigned seed = 0; seed < 20; ++seed)
        {
            const auto slots = kit::generateKit (b, noLockedSlots, seed, false);
            EXPECT_EQ (slots[LowTom], "A/12/dark");
            EXPECT_EQ (slots[MidTom], "A/12/middle");
            EXPECT_EQ (slots[HighTom], "A/12/bright");
        }
    }
    {   // Low tom locked, pool of five: mid and high take the darkest and brightest kept entries.
        CandidateBuckets b;
        for (int i = 0; i < 5; ++i)
            add (b, UnplacedTom, 0, "t" + std::to_string (i), false, -0.8 + 0.4 * i);
        bool locks[12] {};
        locks[LowTom] = true;

        std::set<std::string> usedForHigh;
        for (unsigned seed = 0; seed < 100; ++seed)
        {
            const auto slots = kit::generateKit (b, locks, seed, false);
            ASSERT_TRUE (slots[MidTom].has_value() && slots[HighTom].has_value());
            EXPECT_FALSE (slots[LowTom].has_value());
            EXPECT_LT (slots[MidTom]->back(), slots[HighTom]->back()) << "seed " << seed; // t0 darkest .. t4
            usedForHigh.insert (*slots[HighTom]);
        }
        EXPECT_GT (usedForHigh.size(), 1u); // the kept three are drawn, not always the same
        EXPECT_EQ (usedForHigh.count ("A/12/t0"), 0u);
        EXPECT_EQ (usedForHigh.count ("A/12/t1"), 0u);
    }
    {   // A named low tom fills its track; a single pool entry serves both other toms.
        CandidateBuckets b;
        add (b, LowTom, 0, "floor");
        add (b, UnplacedTom, 0, "only", false, 0.1);
        const auto slots = kit::generateKit (b, noLockedSlots, 5, false);
        EXPECT_EQ (slots[LowTom], "A/6/floor");
        EXPECT_EQ (slots[MidTom], "A/12/only");
        EXPECT_EQ (slots[HighTom], "A/12/only");
    }
}

TEST (KitCandidates, ReplacementAvoidsTheCurrentSampleUnlessItIsTheOnlyOne)
{
    CandidateBuckets b;
    add (b, Snare, 0, "only");
    for (unsigned seed = 0; seed < 10; ++seed)
        EXPECT_EQ (kit::pickReplacement (b, Snare, "A/2/only", seed), "A/2/only");

    add (b, Snare, 0, "second");
    for (unsigned seed = 0; seed < 30; ++seed)
        EXPECT_EQ (kit::pickReplacement (b, Snare, "A/2/only", seed), "A/2/second");

    // Toms draw from their own list and the unplaced toms; other roles never do.
    add (b, UnplacedTom, 0, "pool");
    std::set<std::string> forMid;
    for (unsigned seed = 0; seed < 30; ++seed)
        forMid.insert (kit::pickReplacement (b, MidTom, "", seed).value_or ("none"));
    EXPECT_EQ (forMid, (std::set<std::string> { "A/12/pool" }));
    EXPECT_EQ (kit::candidateCount (b, MidTom), 1);
    EXPECT_EQ (kit::candidateCount (b, Snare), 2);
    EXPECT_FALSE (kit::pickReplacement (b, Kick, "", 1).has_value());
    EXPECT_FALSE (kit::pickReplacement (b, 13, "", 1).has_value());
    EXPECT_FALSE (kit::pickReplacement (b, -1, "", 1).has_value());
}

TEST (KitCandidates, ThreadRandomNumbersRepeatAfterASeedAndStayPerThread)
{
    kit::seedThreadRandomForTesting (42);
    const int first[] { kit::nextThreadRandomInt(), kit::nextThreadRandomInt(), kit::nextThreadRandomInt() };
    kit::seedThreadRandomForTesting (42);
    std::thread other ([] { kit::nextThreadRandomInt(); });
    other.join();
    for (int value : first)
        EXPECT_EQ (kit::nextThreadRandomInt(), value); // the other thread drew from its own generator
}
} // namespace
