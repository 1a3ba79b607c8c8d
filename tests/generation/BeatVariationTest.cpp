// The beat variation over real generated beats: sweeps over genres x seeds x loop ranges x
// levels check what a variation must never do (touch held tracks, the crash or notes outside the
// loop, drop a downbeat kick or a backbeat, break the genre's figures), and small fixtures show
// the guards and the generic table at work.

#include "generation/BeatVariation.h"
#include "generation/EventGeneratorService.h"
#include "generation/PatternRules.h"
#include "model/EmbeddedResources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using namespace grovik;

// Loaded once, on the first call, and shared by the tests through a const reference, so the sweep
// does not unseal and parse the text for each case.
const BeatLibrary& shippedLibrary()
{
    static const BeatLibrary library = []
    {
        int size = 0;
        const auto* data = getNamedResource ("beat_library_txt_sealed", size);
        BeatLibrary l;
        loadBeatLibrary (l, loadSealedResourceAsString (data, size));
        return l;
    }();
    return library;
}

// The request as the processor fills it for a selected genre (0..5) and density level.
VariationRequest requestFor (int genre, int level, int startBar, int barCount, int densityLevel = 2)
{
    VariationRequest r;
    for (auto& g : r.groupGenre)
        g = genre;
    r.level = level;
    r.startBar = startBar;
    r.barCount = barCount;
    // Density level 1 is high, 2 is mid and anything else counts as low. Hip-Hop (genre 0) then
    // gets a hat grid of 1, 2 or 4 steps and Drum'n'Bass (genre 5) one of 1 or 2; the other genres
    // get 0, which means no grid.
    const bool high = densityLevel == 1, mid = densityLevel == 2;
    r.hatInterval = genre == 0 ? (high ? 1 : mid ? 2 : 4) : genre == 5 ? (high ? 1 : 2) : 0;
    r.noHatGrid = r.hatInterval == 0;
    r.hipHop = genre == 0;
    r.maxSnareRun = genre == 0 ? 8 : 0;
    r.beatThreeRule = genre == 0 || genre == 5;
    r.dnb = genre == 5;
    return r;
}

BeatLists generatedBeat (int genre, int densityLevel, std::uint32_t seed)
{
    int size = 0;
    const auto* data = getNamedResource ("beat_library_txt_sealed", size);
    // Static, so only the first call unseals the text; each call still builds its own service from
    // it, seeded by the caller.
    static const juce::String text = loadSealedResourceAsString (data, size);
    EventGeneratorService service (nullptr, text, seed);
    service.request.targetTracks = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 };
    service.request.genreIndex = genre;
    service.request.densityLevel = densityLevel;
    service.request.tensionLevel = 1;
    const auto result = service.generate();
    BeatLists beat;
    for (int t = 0; t < 12; ++t)
        beat[(size_t) t] = result.tracks[(size_t) t];
    return beat;
}

std::vector<BeatEventV3> notesIn (const std::vector<BeatEventV3>& track, int fromStep, int toStep)
{
    // The range is half open: a note on toStep is left out, so 0..from, from..to and to..128 split
    // a track without overlap.
    std::vector<BeatEventV3> out;
    for (const auto& e : track)
        if (e.step >= fromStep && e.step < toStep)
            out.push_back (e);
    return out;
}

BeatEventV3 variationNote (int step, int velocity, bool ratchet = false)
{
    BeatEventV3 e;
    e.step = step;
    e.velocity = velocity;
    e.hasRatchet = ratchet;
    return e;
}

// A plain four-bar-repeating beat: kick on 0 and 10, snare on 4 and 12, hats on the eighths.
BeatLists plainBeat()
{
    // Notes go in by rising step, so each track is sorted from the start. Tests that append notes
    // sort the track again, because the promise check demands sorted output.
    BeatLists beat;
    for (int bar = 0; bar < 8; ++bar)
    {
        beat[0].push_back (variationNote (bar * 16, 120));
        beat[0].push_back (variationNote (bar * 16 + 10, 110));
        beat[2].push_back (variationNote (bar * 16 + 4, 115));
        beat[2].push_back (variationNote (bar * 16 + 12, 115));
        for (int s = 0; s < 16; s += 2)
            beat[4].push_back (variationNote (bar * 16 + s, 90));
    }
    beat[10].push_back (variationNote (0, 56));
    return beat;
}

struct LoopRange
{
    int startBar, barCount;
};

// The properties every variation keeps, whatever the draws.
void expectVariationKeepsItsPromises (const BeatLists& before, const BeatLists& after, const VariationRequest& asked,
                                      const std::string& context)
{
    // Works out the loop the request really stands for: the count is clamped first, then the
    // start, so that the loop still fits. Start 6 with 4 bars becomes bars 4 to 7, steps 64 to
    // 127; start -2 with 12 bars becomes the whole beat.
    const int count = std::clamp (asked.barCount, 1, 8);
    const int start = std::clamp (asked.startBar, 0, 8 - count);
    const int from = start * 16, to = (start + count) * 16;

    for (int t = 0; t < 12; ++t)
    {
        const auto& b = before[(size_t) t];
        const auto& a = after[(size_t) t];
        // These tracks must come back equal everywhere, inside the loop as well; the two range
        // checks below cover just the notes outside it.
        if (t == 10 || asked.heldTracks[t])
        {
            EXPECT_EQ (a, b) << context << " track " << t << " is the crash or held";
        }
        EXPECT_EQ (notesIn (a, 0, from), notesIn (b, 0, from)) << context << " track " << t << " before the loop";
        EXPECT_EQ (notesIn (a, to, 128), notesIn (b, to, 128)) << context << " track " << t << " after the loop";
        EXPECT_TRUE (std::is_sorted (a.begin(), a.end(), [] (const BeatEventV3& x, const BeatEventV3& y) { return x.step < y.step; }))
            << context << " track " << t;
        for (const auto& e : a)
        {
            // A note on a step the track did not hold before is new. Without a ratchet it must
            // carry the count 2; notes on old steps are not checked, since they may bring their
            // own count.
            if (! e.hasRatchet && ! holdsStep (b, e.step))
            {
                EXPECT_EQ (e.ratchetCount, 2) << context << " track " << t << " step " << e.step;
            }
            EXPECT_GE (e.velocity, 1) << context;
            EXPECT_LE (e.velocity, 127) << context;
        }
    }

    // This check and the backbeat check below ask only whether the step is still held; the
    // velocity may change.
    for (const auto& e : before[0])
        if (e.step % 16 == 0)
        {
            EXPECT_TRUE (holdsStep (after[0], e.step)) << context << " downbeat kick " << e.step;
        }
    for (const int t : { 2, 3 })
        for (const auto& e : before[(size_t) t])
            if (e.step % 16 == 4 || e.step % 16 == 8 || e.step % 16 == 12)
            {
                EXPECT_TRUE (holdsStep (after[(size_t) t], e.step)) << context << " backbeat of track " << t << " at " << e.step;
            }
    for (const auto& e : after[0])
        if (! holdsStep (before[0], e.step))
        {
            EXPECT_FALSE (e.hasRatchet) << context << " a rebuilt kick never ratchets";
        }

    // On a hat grid the hats that lie on it must stay, for example those on even steps at interval
    // 2, and open hats may go but not appear on new steps. Testing for an interval above 0 also
    // keeps the modulo below from dividing by zero.
    if (asked.hatInterval > 0)
    {
        for (const auto& e : after[5])
            EXPECT_TRUE (holdsStep (before[5], e.step)) << context << " new open hat on a hat grid at " << e.step;
        for (const auto& e : before[4])
            if (e.step % asked.hatInterval == 0)
            {
                EXPECT_TRUE (holdsStep (after[4], e.step)) << context << " grid hat " << e.step;
            }
    }
    // For Techno the kick guard widens from the downbeat to every quarter: steps 0, 4, 8 and 12 of
    // a bar.
    if (asked.groupGenre[0] == 2)
        for (const auto& e : before[0])
            if (e.step % 4 == 0)
            {
                EXPECT_TRUE (holdsStep (after[0], e.step)) << context << " Techno quarter kick " << e.step;
            }
    if (asked.dnb)
    {
        // A snare counts as a main hit from 60 % of the loudest one; with 115 as the loudest that
        // is 69 and up (690 >= 690). Integer products keep the limit exact. Softer snares may go,
        // apart from those on the backbeat steps checked above.
        int loudest = 1;
        for (const auto& e : before[2])
            loudest = std::max (loudest, e.velocity);
        for (const auto& e : before[0])
            EXPECT_TRUE (holdsStep (after[0], e.step)) << context << " Drum'n'Bass kick " << e.step;
        for (const auto& e : before[2])
            if (e.velocity * 10 >= loudest * 6)
            {
                EXPECT_TRUE (holdsStep (after[2], e.step)) << context << " Drum'n'Bass snare " << e.step;
            }
    }
    if (asked.hipHop)
    {
        // This limit, the snare run and the pattern rules below bind only when the beat already
        // kept them: a variation must not break a rule, but it need not repair a beat that came in
        // breaking it.
        if (maxQuarterHitsPerBar (before[0]) <= 1)
        {
            EXPECT_LE (maxQuarterHitsPerBar (after[0]), 1) << context;
        }
        if (longestStepRun (before[2]) <= 8)
        {
            EXPECT_LE (longestStepRun (after[2]), 8) << context;
        }
    }
    for (const int t : { 0, 5 })
        if (isTrackPatternAcceptable (t, before[(size_t) t]))
        {
            EXPECT_TRUE (isTrackPatternAcceptable (t, after[(size_t) t])) << context << " pattern rule of track " << t;
        }
}

TEST (BeatVariation, SweepOverGenresSeedsLoopRangesAndLevelsKeepsEveryPromise)
{
    const std::vector<LoopRange> ranges { { 0, 8 }, { 0, 1 }, { 2, 2 }, { 4, 4 }, { 7, 1 }, { 3, 5 }, { 6, 4 }, { -2, 12 } };
    int changed = 0, total = 0;
    for (int genre = 0; genre < 6; ++genre)
        for (std::uint32_t seed = 1; seed <= 3; ++seed)
        {
            // Seeds 1, 2 and 3 give density levels 1, 2 and 0, so each genre meets all three.
            const int density = (int) seed % 3;
            const auto before = generatedBeat (genre, density, seed * 7919u + (std::uint32_t) genre);
            for (const auto& range : ranges)
                for (int level = 0; level <= 3; ++level)
                {
                    auto request = requestFor (genre, level, range.startBar, range.barCount, density);
                    // Seeds 1 to 3 with levels 0 to 3 hold one of the tracks 1 to 6, so the kick,
                    // track 0, stays free throughout the sweep.
                    request.heldTracks[(seed + (std::uint32_t) level) % 12] = true; // one held track, varying
                    std::mt19937 rng (seed * 100 + (std::uint32_t) level);
                    const auto after = generateBeatVariation (shippedLibrary(), before, request, rng);
                    const auto context = "genre " + std::to_string (genre) + " seed " + std::to_string (seed) + " loop "
                                         + std::to_string (range.startBar) + "+" + std::to_string (range.barCount)
                                         + " level " + std::to_string (level);
                    expectVariationKeepsItsPromises (before, after, request, context);
                    // Six genres, three seeds, eight ranges and four levels make 576 cases; 576 *
                    // 9 / 10 is 518, so at least 519 must differ from their input.
                    changed += after != before ? 1 : 0;
                    ++total;
                }
        }
    // A variation is meant to vary: nearly every case changes something.
    EXPECT_GT (changed, total * 9 / 10) << changed << " of " << total;
}

TEST (BeatVariation, SameSeedGivesTheSameVariation)
{
    const auto before = generatedBeat (0, 1, 42);
    const auto request = requestFor (0, 2, 0, 8, 1);
    // a and b start alike and must lead to the same result. c runs on through five variations, and
    // one that differs is enough, since a single one may happen to land on the same figures.
    std::mt19937 a (5), b (5), c (6);
    const auto first = generateBeatVariation (shippedLibrary(), before, request, a);
    EXPECT_EQ (first, generateBeatVariation (shippedLibrary(), before, request, b));
    std::vector<BeatLists> others;
    for (int i = 0; i < 5; ++i)
        others.push_back (generateBeatVariation (shippedLibrary(), before, request, c));
    EXPECT_TRUE (std::any_of (others.begin(), others.end(), [&] (const BeatLists& o) { return o != first; }))
        << "other draws give other variations";
}

TEST (BeatVariation, NothingToVaryGivesThePreviousBeatBack)
{
    const auto before = generatedBeat (1, 2, 9);

    auto allHeld = requestFor (1, 3, 0, 8);
    std::fill (std::begin (allHeld.heldTracks), std::end (allHeld.heldTracks), true);
    std::mt19937 rng (1);
    EXPECT_EQ (generateBeatVariation (shippedLibrary(), before, allHeld, rng), before);

    // Only the crash has notes in the loop (bar 4 of a beat whose other notes lie in bars 0..3).
    BeatLists sparse;
    // Loop bars 4 to 7 start at step 64. Both kicks lie before it, and the crash on 64 is inside
    // but kept as it is, so no track is left to change.
    sparse[0] = { variationNote (0, 120), variationNote (16, 120) };
    sparse[10] = { variationNote (64, 60) };
    EXPECT_EQ (generateBeatVariation (shippedLibrary(), sparse, requestFor (1, 3, 4, 4), rng), sparse);
}

TEST (BeatVariation, EmptyCatalogueStillVariesThroughTheGenericFigures)
{
    const BeatLibrary empty;
    const auto before = plainBeat();
    for (int level = 0; level <= 3; ++level)
        for (const auto& range : { LoopRange { 0, 8 }, LoopRange { 3, 1 }, LoopRange { 2, 4 } })
            for (std::uint32_t seed = 0; seed < 25; ++seed)
            {
                const auto request = requestFor (1, level, range.startBar, range.barCount);
                std::mt19937 rng (seed);
                const auto after = generateBeatVariation (empty, before, request, rng);
                const auto context = "level " + std::to_string (level) + " seed " + std::to_string (seed);
                // Stricter than the sweep over generated beats: each of the 300 runs has to change
                // something, even at level 0 and in a one-bar loop.
                EXPECT_NE (after, before) << context;
                expectVariationKeepsItsPromises (before, after, request, context);
            }
}

TEST (BeatVariation, OneBarLoopChangesOnlyThatBar)
{
    const BeatLibrary empty;
    const auto before = plainBeat();
    for (std::uint32_t seed = 0; seed < 30; ++seed)
    {
        std::mt19937 rng (seed);
        const auto after = generateBeatVariation (empty, before, requestFor (3, 3, 5, 1), rng);
        ASSERT_NE (after, before);
        for (int t = 0; t < 12; ++t)
        {
            EXPECT_EQ (notesIn (after[(size_t) t], 0, 80), notesIn (before[(size_t) t], 0, 80)) << seed;
            EXPECT_EQ (notesIn (after[(size_t) t], 96, 128), notesIn (before[(size_t) t], 96, 128)) << seed;
        }
    }
}

TEST (BeatVariation, HatRollsOnAGridComeBackUnchanged)
{
    const BeatLibrary empty;
    auto before = plainBeat();
    // Four ratcheted hats at the end of bar 4 and bar 8.
    auto& hats = before[4];
    // Takes out the eighth-note hats on 60, 62, 124 and 126 first, so the rolls replace them and
    // no step holds two hats.
    hats.erase (std::remove_if (hats.begin(), hats.end(), [] (const BeatEventV3& e) { return (e.step >= 60 && e.step <= 63) || e.step >= 124; }),
                hats.end());
    for (const int s : { 60, 61, 62, 63, 124, 125, 126, 127 })
    {
        auto roll = variationNote (s, 80, true);
        roll.ratchetCount = 3;
        hats.push_back (roll);
    }
    // The roll on steps 60 to 63 was appended behind hats on later steps, so the track is out of
    // order until this sort.
    std::sort (hats.begin(), hats.end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });

    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        std::mt19937 rng (seed);
        const auto request = requestFor (0, 3, 0, 8, 2); // Hip-Hop at mid density: grid of 2
        const auto after = generateBeatVariation (empty, before, request, rng);
        // With a grid of 2 the general check guards only the roll notes on 60, 62, 124 and 126,
        // and only their steps. Comparing the ranges also covers the odd steps and the notes
        // themselves.
        EXPECT_EQ (notesIn (after[4], 60, 64), notesIn (before[4], 60, 64)) << seed;
        EXPECT_EQ (notesIn (after[4], 124, 128), notesIn (before[4], 124, 128)) << seed;
        expectVariationKeepsItsPromises (before, after, request, "roll seed " + std::to_string (seed));
    }
}

TEST (BeatVariation, BeatThreeBelongsToTheSnareUnlessTheBeatAlreadySharedIt)
{
    // A kick that shares step 8 with the snare in bar 0 keeps it (the beat had it); the variation
    // itself never adds a kick there.
    const BeatLibrary empty;
    auto before = plainBeat();
    before[0].push_back (variationNote (8, 100));
    before[2].push_back (variationNote (8, 100));
    for (auto* track : { &before[0], &before[2] })
        std::sort (track->begin(), track->end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });

    for (std::uint32_t seed = 0; seed < 40; ++seed)
    {
        std::mt19937 rng (seed);
        const auto after = generateBeatVariation (empty, before, requestFor (5, 2, 0, 8), rng);
        // The Drum'n'Bass request guards each kick of the beat, so the one on step 8 stays
        // although it shares beat three with the snare.
        EXPECT_TRUE (holdsStep (after[0], 8)) << seed;
        // Step 8 itself is excused. Steps 24, 40 and so on up to 120 had neither kick nor snare
        // before, and may end up with at most one of the two.
        for (const auto& e : after[0])
            if (e.step % 16 == 8 && e.step != 8)
            {
                EXPECT_FALSE (holdsStep (after[2], e.step)) << "kick and snare on beat three at " << e.step;
            }
    }
}

TEST (BeatVariation, TechnoAndDrumNBassKeepTheKicksOtherGenresMayLose)
{
    // A kick on step 12 of every bar: the generic "remove the late kicks" figure takes it, unless
    // the genre guards it.
    const BeatLibrary empty;
    auto before = plainBeat();
    for (int bar = 0; bar < 8; ++bar)
        before[0].push_back (variationNote (bar * 16 + 12, 100));
    std::sort (before[0].begin(), before[0].end(), [] (const BeatEventV3& a, const BeatEventV3& b) { return a.step < b.step; });

    struct Case
    {
        int genre;
        bool guarded;
    };
    // Step 12 is a quarter, so Techno keeps its kick there, and Drum'n'Bass keeps each kick
    // wherever it lies. Genres 1 and 3 have neither guard.
    for (const auto& c : { Case { 2, true }, Case { 5, true }, Case { 1, false }, Case { 3, false } })
    {
        int lostKicks = 0;
        for (std::uint32_t seed = 0; seed < 60; ++seed)
        {
            std::mt19937 rng (seed);
            const auto request = requestFor (c.genre, 3, 0, 8);
            const auto after = generateBeatVariation (empty, before, request, rng);
            for (int bar = 0; bar < 8; ++bar)
                lostKicks += holdsStep (after[0], bar * 16 + 12) ? 0 : 1;
            expectVariationKeepsItsPromises (before, after, request, "genre " + std::to_string (c.genre));
        }
        // The unguarded genres show that the figure does strike: without a loss there, a zero in
        // the guarded ones would prove little.
        if (c.guarded)
            EXPECT_EQ (lostKicks, 0) << "genre " << c.genre;
        else
            EXPECT_GT (lostKicks, 0) << "genre " << c.genre << ": without the guard some kicks go";
    }
}

TEST (BeatVariation, RequestValuesOutsideTheirRangesAreClamped)
{
    // Level 9 acts as 3, a start bar of 7 with four bars as bars 4..7, a bar count of 0 as 1.
    const BeatLibrary empty;
    const auto before = plainBeat();
    for (std::uint32_t seed = 0; seed < 20; ++seed)
    {
        // Equal seeds for both calls, so a difference in the results can come only from how the
        // request values are read.
        std::mt19937 a (seed), b (seed);
        EXPECT_EQ (generateBeatVariation (empty, before, requestFor (1, 9, 7, 4), a),
                   generateBeatVariation (empty, before, requestFor (1, 3, 4, 4), b));
        std::mt19937 c (seed), d (seed);
        EXPECT_EQ (generateBeatVariation (empty, before, requestFor (1, 2, 2, 0), c),
                   generateBeatVariation (empty, before, requestFor (1, 2, 2, 1), d));
    }
}
} // namespace
