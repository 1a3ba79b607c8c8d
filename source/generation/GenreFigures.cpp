/*
 * Writes and reshapes drum tracks for particular styles over a fixed loop of eight bars of 16
 * steps, numbered 0 to 127. Some functions replace a track with a figure or grid, while others add
 * kicks, hats, rolls or pickups to the notes already there. Functions that append notes sort the
 * track by step again afterwards. addEndPickups belongs after the others, because its flags say
 * which of them ran and so which tracks it must leave intact. Random choices come from the
 * caller's generator, so the order of calls affects the result.
 */
#include "generation/GenreFigures.h"

#include "generation/PatternRendering.h"
#include "generation/PatternRules.h"
#include "generation/RandomDraws.h"

#include <algorithm>
#include <array>

namespace grovik
{
// One character per step, repeated every bar, so a string must hold 16: X is a loud closed hat, x
// a soft one, O an open hat and a dot a rest.
const TechnoHatFigure technoHatFigures[9] {
    { "..O...O...O...O.", 0 }, { "..X...X...X...X.", 0 }, { "......O.......O.", 0 },
    { "X.O.X.O.X.O.X.O.", 1 }, { "..Ox..Ox..Ox..Ox", 1 }, { "X.xxX.xxX.xxX.xx", 1 },
    { "XxxxXxxxXxxxXxxx", 2 }, { "XxOxXxOxXxOxXxOx", 2 }, { "xxXxxxXxxxXxxxXx", 2 },
};

namespace
{
constexpr int kickTrack = 0, snareTrack = 2, clapTrack = 3, hatTrack = 4, openHatTrack = 5;

// The pointer goes into the vector, so it is valid only until notes are added, removed or sorted.
// The result is null when no note has the step.
BeatEventV3* figureNoteAt (std::vector<BeatEventV3>& track, int step)
{
    for (auto& e : track)
        if (e.step == step)
            return &e;
    return nullptr;
}

int loudestVelocity (const std::vector<BeatEventV3>& track)
{
    // Starting at 1 means an empty track yields 1, so scaled velocities have a usable base.
    int m = 1;
    for (const auto& e : track)
        m = std::max (m, e.velocity);
    return m;
}

// Consecutive steps never run longer than four; a repeated step starts a new run.
bool keepsKickRule (std::vector<int> steps)
{
    std::sort (steps.begin(), steps.end());
    int run = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        // Steps 12 to 15 pass with a run of 4; adding 16 makes it 5 and fails.
        run = (i > 0 && steps[i] == steps[i - 1] + 1) ? run + 1 : 1;
        if (run > 4)
            return false;
    }
    return true;
}

// Steps within one bar, 0..15, because they index a 16-entry array. Snares must not be empty, as
// the last one is read. Ghosts are written at velocity 40; from the optional ones at most one is
// drawn, at high tension only.
struct DnbFigure
{
    std::vector<int> kick, snare, ghost, optionalGhost;
};

// Selected by mode in shapeDnbSnare: entries 0 and 1 for mode 0, 2 to 4 for mode 1, and 5 and 6
// otherwise.
const DnbFigure dnbFigures[7] {
    { { 0, 10 }, { 4, 12 }, {}, { 7, 9 } },
    { { 0 }, { 8 }, {}, { 11, 15 } },
    { { 0, 6, 10 }, { 4, 12 }, {}, { 9, 15 } },
    { { 0, 2, 10 }, { 4, 12 }, {}, { 7, 9 } },
    { { 0, 9 }, { 4, 12 }, {}, { 7, 15 } },
    { { 0, 10 }, { 4, 12 }, { 7, 9 }, {} },
    { { 0, 2, 10, 11 }, { 4, 12 }, { 7, 9, 15 }, {} },
};
} // namespace

std::vector<int> trackStepList (const std::vector<BeatEventV3>& track)
{
    std::vector<int> steps;
    steps.reserve (track.size());
    for (const auto& e : track)
        steps.push_back (e.step);
    return steps;
}

// Replaces both hat tracks, so a step carries either a closed or an open hat. Above low tension
// the last bar's end is filled, and at high tension a coin flip also fills the end of bar 3.
void writeTechnoHatFigure (GeneratedTracks& tracks, int figureIndex, int tensionOrdinal, std::mt19937& rng)
{
    const char* figure = technoHatFigures[std::clamp (figureIndex, 0, 8)].figure;
    auto& hat = tracks[hatTrack];
    auto& openHat = tracks[openHatTrack];
    hat.clear();
    openHat.clear();
    for (int s = 0; s < 128; ++s)
    {
        switch (figure[s % 16])
        {
            case 'X': hat.push_back (makeNote (s, 100)); break;
            case 'x': hat.push_back (makeNote (s, 66)); break;
            case 'O': openHat.push_back (makeNote (s, 100)); break;
            default: break;
        }
    }
    if (tensionOrdinal > 0)
    {
        fillBarEndHats (openHat, hat, 7);
        if (tensionOrdinal == 2 && draw::uniformReal (rng) < 0.5)
            fillBarEndHats (openHat, hat, 3);
    }
}

void fillBarEndHats (const std::vector<BeatEventV3>& openHat, std::vector<BeatEventV3>& hat, int bar)
{
    for (int s = 16 * bar + 12; s <= 16 * bar + 15; ++s)
    {
        // An open hat keeps its step to itself: with an open hat on 126, bar 7 gets closed hats on
        // 124, 125 and 127, and only 127 is ratcheted.
        if (holdsStep (openHat, s))
            continue;
        if (! holdsStep (hat, s))
            hat.push_back (makeNote (s, s % 2 != 0 ? 66 : 100));
        if (s % 16 >= 14)
        {
            // The step is certain to hold a note here, so the pointer is not null. Notes that were
            // already present are ratcheted too.
            auto* e = figureNoteAt (hat, s);
            e->hasRatchet = true;
            e->ratchetCount = 2;
        }
    }
    sortByStep (hat);
}

void writeDnbHatGrid (std::vector<BeatEventV3>& hat, int interval, double ratchetChance, std::mt19937& rng)
{
    hat.clear();
    if (interval < 1)
        return;
    // Loud and soft alternate by note, not by step: interval 2 gives 100 on step 0, 66 on 2 and
    // 100 on 4.
    for (int s = 0; s < 128; s += interval)
        hat.push_back (makeNote (s, (s / interval) % 2 == 0 ? 100 : 66));
    if (ratchetChance > 0.0)
    {
        // One draw decides per bar, and a hit ratchets whatever notes lie on its last two steps.
        for (int end = 16; end <= 128; end += 16)
            if (draw::uniformReal (rng) < ratchetChance)
                for (auto& e : hat)
                    if (e.step >= end - 2 && e.step < end)
                    {
                        e.hasRatchet = true;
                        e.ratchetCount = 2;
                    }
    }
}

// Adds a hat on the listed steps that have none, with a velocity estimated from nearby notes;
// existing notes stay as they are. The list should not repeat a step, since occupancy is checked
// against the copy taken at the start.
void applyHatGrid (std::vector<BeatEventV3>& hat, const std::vector<int>& steps)
{
    // Estimates read this copy, so notes added earlier in the loop do not influence later ones.
    const auto copy = hat;
    int cap = 127;
    if (! copy.empty())
        cap = loudestVelocity (copy);

    auto velocityAt = [&] (int step, int& velocity) {
        for (const auto& e : copy)
            if (e.step == step)
            {
                velocity = e.velocity;
                return true;
            }
        return false;
    };

    for (const int s : steps)
    {
        int dummy = 0;
        if (velocityAt (s, dummy))
            continue;
        double sum = 0.0;
        int contributions = 0;
        for (const int side : { -1, 1 })
        {
            for (int distance = 1; distance <= 2; ++distance)
            {
                int v = 0;
                if (! velocityAt (s + side * distance, v))
                    continue;
                // Odd steps are taken as 0.66 times as loud as even ones, so a neighbour one step
                // away is converted. Step 5 between 100 on step 4 and 90 on step 6 gets (66 +
                // 59.4) / 2 = 62.7, rounded to 63.
                if (distance % 2 == 1)
                    sum += (s % 2 != 0) ? v * 0.66 : v / 0.66;
                else
                    sum += v;
                ++contributions;
                break; // the nearest neighbour on this side only
            }
        }
        const bool found = contributions > 0;
        const double estimate = found ? sum / contributions : (s % 2 == 0 ? 90.0 : 59.4);
        // An estimate from neighbours may not exceed the track's loudest note. Without neighbours
        // the limit is at least 90, so the default for even steps survives on a quiet track.
        const int limit = found ? cap : std::max (90, cap);
        hat.push_back (makeNote (s, std::clamp (roundHalfAway (estimate), 1, limit)));
    }
    sortByStep (hat);
}

void addHatRoll (std::vector<BeatEventV3>& hat, int startStep, int strokes)
{
    // Fills gaps first so that all four steps have a note to ratchet. The start must be 124 or
    // less, as steps are not clipped to the loop.
    applyHatGrid (hat, { startStep, startStep + 1, startStep + 2, startStep + 3 });
    for (auto& e : hat)
        if (e.step >= startStep && e.step < startStep + 4)
        {
            e.hasRatchet = true;
            e.ratchetCount = strokes;
        }
}

void addFourOnTheFloor (std::vector<BeatEventV3>& kick)
{
    const int v = kick.empty() ? 100 : loudestVelocity (kick);
    for (int s = 0; s < 128; s += 4)
        if (! holdsStep (kick, s))
            kick.push_back (makeNote (s, v));
    sortByStep (kick);

    // The added quarters may make runs too long: remove off-quarter notes until none is.
    for (;;)
    {
        // Each pass removes one note from the first run longer than four, then scans again, so the
        // loop ends.
        int run = 0;
        size_t offender = kick.size();
        for (size_t i = 0; i < kick.size(); ++i)
        {
            run = (i > 0 && kick[i].step == kick[i - 1].step + 1) ? run + 1 : 1;
            if (run > 4)
            {
                offender = i;
                break;
            }
        }
        if (offender == kick.size())
            return;
        const size_t runStart = offender + 1 - (size_t) run;
        size_t victim = kick.size();
        // Searching backwards drops the latest off-quarter note: kicks on 0 to 4 lose step 3, and
        // the quarters stay.
        for (size_t k = offender + 1; k-- > runStart;)
            if (kick[k].step % 4 != 0)
            {
                victim = k;
                break;
            }
        if (victim == kick.size())
            return; // only quarters in the run: cannot happen with steps 0..127
        kick.erase (kick.begin() + (std::ptrdiff_t) victim);
    }
}

void addKickPickupInWindow (std::vector<BeatEventV3>& kick, int start, int end, const std::vector<std::vector<int>>& patterns,
                            int pickupVelocity, std::mt19937& rng)
{
    if (patterns.empty())
        return;
    // Drawn before the window is checked, so a window that already has a pickup uses up the same
    // draw.
    const int k = draw::uniformIndex (rng, (int) patterns.size());
    for (const auto& e : kick)
        if (e.step >= start && e.step < end && e.step % 4 != 0)
            return;
    // Patterns are tried in turn from the drawn one, each on a fresh copy, so a rejected pattern
    // leaves no notes. If none keeps the run rule, the kick is unchanged.
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& pattern = patterns[((size_t) k + i) % patterns.size()];
        auto candidate = kick;
        for (const int offset : pattern)
            candidate.push_back (makeNote (start + offset, pickupVelocity));
        sortByStep (candidate);
        if (keepsKickRule (trackStepList (candidate)))
        {
            kick = std::move (candidate);
            return;
        }
    }
}

void addKickPickups (std::vector<BeatEventV3>& kick, std::mt19937& rng)
{
    if (kick.empty())
        return;
    static const std::vector<std::vector<int>> pickups { { 2 }, { 3 }, { 2, 3 } };
    static const std::vector<std::vector<int>> latePickups { { 3, 6 }, { 2, 6 }, { 3, 6, 7 } };
    // Pickups take 80 percent of the loudest kick, cut down to a whole number: 96 gives 76.
    const int pv = std::max (1, (int) (0.8 * loudestVelocity (kick)));
    addKickPickupInWindow (kick, 60, 64, pickups, pv, rng);
    if (draw::uniformReal (rng) >= 0.5)
        addKickPickupInWindow (kick, 124, 128, pickups, pv, rng);
    else
        addKickPickupInWindow (kick, 120, 128, latePickups, pv, rng);
}

// Replaces both kick and snare. One base bar is chosen and copied eight times, single bars are
// varied according to tension, and the notes are written out at the end.
void shapeDnbSnare (std::vector<BeatEventV3>& kick, std::vector<BeatEventV3>& snare, int mode, int tensionOrdinal, std::mt19937& rng)
{
    const int t = tensionOrdinal;
    int figureIndex = 0;
    if (mode == 0)
        figureIndex = draw::uniformReal (rng) < 0.25 ? 1 : 0;
    else if (mode == 1)
        figureIndex = 2 + draw::uniformInt (rng, 0, 2);
    else
        figureIndex = draw::topBit (rng) ? 6 : 5;
    const auto& figure = dnbFigures[std::clamp (figureIndex, 0, 6)];

    using Bar = std::array<int, 16>;
    Bar baseKick {}, baseSnare {};
    for (const int s : figure.kick)
        baseKick[(size_t) s] = 100;
    for (const int s : figure.snare)
        baseSnare[(size_t) s] = 100;
    for (const int s : figure.ghost)
        baseSnare[(size_t) s] = 40;
    if (t == 2 && figure.ghost.empty())
    {
        std::vector<int> free;
        // Only steps free of kick and snare qualify, so a ghost does not replace a note of the
        // figure.
        for (const int s : figure.optionalGhost)
            if (baseKick[(size_t) s] == 0 && baseSnare[(size_t) s] == 0)
                free.push_back (s);
        if (! free.empty())
            baseSnare[(size_t) free[(size_t) draw::uniformIndex (rng, (int) free.size())]] = 40;
    }

    std::array<Bar, 8> kicks, snares;
    kicks.fill (baseKick);
    snares.fill (baseSnare);
    const int lastSnare = figure.snare.back();
    auto standardFill = [&] (int b) {
        const int floor[4] { 50, 60, 75, 90 };
        for (int s = 12; s <= 15; ++s)
        {
            kicks[(size_t) b][(size_t) s] = 0;
            // The fill only raises velocities: a snare of 100 on step 12 gives 100, 60, 75, 90,
            // and an empty end gives 50, 60, 75, 90.
            snares[(size_t) b][(size_t) s] = std::max (snares[(size_t) b][(size_t) s], floor[s - 12]);
        }
    };
    auto shortFill = [&] (int b) {
        for (int s = 8; s <= 15; ++s)
            kicks[(size_t) b][(size_t) s] = 0;
        snares[(size_t) b][14] = std::max (snares[(size_t) b][14], 70);
        snares[(size_t) b][15] = std::max (snares[(size_t) b][15], 85);
    };

    auto write = [&] {
        kick.clear();
        snare.clear();
        // Zero means a rest. Going by bar and then step leaves both tracks sorted.
        for (int b = 0; b < 8; ++b)
            for (int j = 0; j < 16; ++j)
            {
                if (kicks[(size_t) b][(size_t) j] > 0)
                    kick.push_back (makeNote (16 * b + j, kicks[(size_t) b][(size_t) j]));
                if (snares[(size_t) b][(size_t) j] > 0)
                    snare.push_back (makeNote (16 * b + j, snares[(size_t) b][(size_t) j]));
            }
    };

    if (t <= 0)
    {
        // Low tension changes only the last bar, with one extra kick on step 126 if the figure
        // leaves it free.
        if (baseKick[14] == 0 && baseSnare[14] == 0)
            kicks[7][14] = 100;
        write();
        return;
    }

    // A variant of the base by one change, for bars 1 and 5.
    std::vector<int> changes;
    if (baseKick[14] == 0 && baseSnare[14] == 0)
        changes.push_back (0);
    if (baseKick[6] == 0 && baseSnare[6] == 0)
        changes.push_back (1);
    // The third change plays the last snare one step early, for instance on 11 instead of 12, and
    // is offered only when that step is empty.
    if (lastSnare >= 1 && baseKick[(size_t) lastSnare - 1] == 0 && baseSnare[(size_t) lastSnare - 1] == 0)
        changes.push_back (2);
    if (! changes.empty())
    {
        Bar vk = baseKick, vs = baseSnare;
        switch (changes[(size_t) draw::uniformIndex (rng, (int) changes.size())])
        {
            case 0: vk[14] = 100; break;
            case 1: vk[6] = 100; break;
            default:
                vs[(size_t) lastSnare - 1] = vs[(size_t) lastSnare];
                vs[(size_t) lastSnare] = 0;
                break;
        }
        kicks[1] = kicks[5] = vk;
        snares[1] = snares[5] = vs;
    }

    // Middle tension takes the light ending without a draw; high tension draws between it and a
    // full fill in bar 3.
    const bool lightBar3 = t == 1 || (t == 2 && draw::uniformReal (rng) >= 0.5);
    if (lightBar3)
    {
        for (const int s : { 14, 15 })
            if (kicks[3][(size_t) s] == 0 && snares[3][(size_t) s] < 40)
                snares[3][(size_t) s] = s == 14 ? 40 : 56;
        if (t == 1)
        {
            standardFill (7);
            write();
            return;
        }
    }
    else
    {
        standardFill (3);
    }

    // Tension high only.
    if (draw::uniformReal (rng) < 0.4)
        shortFill (7);
    else
        standardFill (7);
    if (draw::uniformReal (rng) < 0.3)
    {
        const int b = draw::topBit (rng) ? 1 : 5;
        // Tested on the bar itself, not the base: if the variant already moved this snare, the
        // step before is taken and the bar is left as it is.
        if (lastSnare >= 1 && kicks[(size_t) b][(size_t) lastSnare - 1] == 0 && snares[(size_t) b][(size_t) lastSnare - 1] == 0)
        {
            snares[(size_t) b][(size_t) lastSnare - 1] = snares[(size_t) b][(size_t) lastSnare];
            snares[(size_t) b][(size_t) lastSnare] = 0;
        }
    }
    write();
}

void addEndPickups (GeneratedTracks& tracks, std::mt19937& rng, bool fourOnTheFloorRan, int hatInterval, bool hatGridWritten,
                    bool dnbSnareRan)
{
    // A track qualifies when it has notes, step 127 is free and a note there would not make a run
    // of five. A closed hat must also not meet an open one.
    auto qualifiesForPickup = [&] (int t) {
        const auto& notes = tracks[(size_t) t];
        if (notes.empty() || holdsStep (notes, 127))
            return false;
        if (t == hatTrack && holdsStep (tracks[openHatTrack], 127))
            return false;
        auto steps = trackStepList (notes);
        steps.push_back (127);
        return keepsKickRule (steps);
    };
    auto lateUnratchetedHats = [&] {
        std::vector<int> idx;
        for (size_t i = 0; i < tracks[hatTrack].size(); ++i)
            if (tracks[hatTrack][i].step > 119 && ! tracks[hatTrack][i].hasRatchet)
                idx.push_back ((int) i);
        return idx;
    };

    std::vector<int> candidates;
    for (const int t : { kickTrack, snareTrack, clapTrack, hatTrack })
    {
        // Tracks whose figure or grid was written by an earlier pass are left out, so their
        // pattern is not altered.
        if (t == hatTrack && hatGridWritten)
            continue;
        if ((t == kickTrack || t == snareTrack) && dnbSnareRan)
            continue;
        if (qualifiesForPickup (t) || (t == hatTrack && ! lateUnratchetedHats().empty()))
            candidates.push_back (t);
    }
    draw::shuffle (rng, candidates);
    const size_t n = draw::uniformReal (rng) < 0.5 ? 2 : 1;

    bool used[12] {};
    for (size_t i = 0; i < std::min (candidates.size(), n); ++i)
    {
        const int t = candidates[i];
        used[t] = true;
        bool pickup = qualifiesForPickup (t);
        const auto late = t == hatTrack ? lateUnratchetedHats() : std::vector<int> {};
        // When the hat could take either ending, a coin flip decides between a pickup and
        // ratcheting a late note.
        if (pickup && t == hatTrack && ! late.empty())
            pickup = draw::uniformReal (rng) < 0.5;
        if (pickup)
        {
            auto& notes = tracks[(size_t) t];
            // The pickup has three quarters of the loudest velocity: 90 gives 67.5, rounded to 68.
            notes.push_back (makeNote (127, std::max (1, roundHalfAway (0.75 * loudestVelocity (notes)))));
            sortByStep (notes);
        }
        else if (! late.empty())
        {
            auto& e = tracks[hatTrack][(size_t) late[(size_t) draw::uniformIndex (rng, (int) late.size())]];
            e.hasRatchet = true;
            e.ratchetCount = draw::uniformReal (rng) >= 0.5 ? 3 : 2;
        }
    }

    // Breaks: now and then a track drops out at the very end.
    for (int t = 0; t < 12; ++t)
    {
        // Tracks chosen above are skipped, or the break could delete the pickup just added.
        if (used[t] || tracks[(size_t) t].empty())
            continue;
        if (draw::uniformReal (rng) >= 0.12)
            continue;
        // Kicks and hats from a fixed figure or grid must run to the end of the loop, and so must
        // the snare of a rewritten kick and snare pair.
        const bool locked = (t == kickTrack && (fourOnTheFloorRan || dnbSnareRan)) || (t == snareTrack && dnbSnareRan)
                            || (t == hatTrack && (hatInterval > 0 || hatGridWritten)) || (t == openHatTrack && hatGridWritten);
        if (locked)
            continue;
        // The break empties the last eight steps with a 40 percent chance, otherwise the last
        // four.
        const int from = draw::uniformReal (rng) < 0.4 ? 120 : 124;
        auto& notes = tracks[(size_t) t];
        notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const BeatEventV3& e) { return e.step >= from; }), notes.end());
    }

    // Done last, so that it works on the hats left after pickups and breaks.
    if (hatInterval == 0 && ! hatGridWritten)
        taperHatRuns (tracks[hatTrack]);
}
} // namespace grovik
