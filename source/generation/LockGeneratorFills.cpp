// The lock generator's single accents and short ramps: throws (a send, pan, decay, volume,
// crush or drive lock on one note per bar period) and fills (pitch, filter or send ramps, or a
// tape-stop family motion) in chosen bars, then an occasional kick pitch fill.

#include "generation/LockGenerationPass.h"

#include "generation/FxLaneGenerator.h"
#include "model/BuiltInMotions.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace
{
// With strength 0.75, a base of 0 gives 0.675, a base of 0.6 gives 0.85, and a base of 0.9 stops
// at 1.0, so a throw stands out even on a track that already sends a lot.
float sendTarget (float a, float base) { return std::min (1.0f, std::max (0.5f * a + 0.3f, base + 0.25f)); }

// At strength 1, pan goes 0.8 to the side given by direction, decay shrinks to a fifth of its base
// but not below 0.05, and volume drops by 9. Drive never falls below the track's own value.
float throwValue (int kind, float a, float base, float direction)
{
    switch (kind)
    {
        case 0:
        case 1: return sendTarget (a, base);
        case 2: return (0.5f * a + 0.3f) * direction;
        case 3: return std::max ((0.6f - 0.4f * a) * base, 0.05f);
        case 4: return base - (6.0f * a + 3.0f);
        case 5: return 0.4f * a + 0.2f;
        default: return std::max (0.3f * a + 0.3f, base);
    }
}

// The lock parameter each throw kind writes (kinds 0 and 1 write the chosen send).
constexpr int throwParam[7] { -1, -1, lockPan, lockDecay, lockVolume, lockCrush, lockDrive };

// Above low tension the anchor is a random note from the bar's second half. Otherwise, or when
// that half is empty, it is chosen without a draw: step 12 for sends or step 4 for the rest, then
// the last late note off the quarters, then the bar's last note. An empty bar gives -1.
int pickAnchorStep (LockGenerationPass& pass, int g, int barStart, int kind)
{
    const auto barNotes = pass.groupNotesIn (g, barStart, barStart + 15);
    if (barNotes.empty())
        return -1;
    const auto late = pass.groupNotesIn (g, barStart + 8, barStart + 15);
    if (! pass.lowTension && ! late.empty())
        return late[(size_t) pass.pick ((int) late.size())];

    const int preferred = barStart + (kind <= 1 ? 12 : 4);
    if (std::binary_search (barNotes.begin(), barNotes.end(), preferred))
        return preferred;
    for (auto it = late.rbegin(); it != late.rend(); ++it)
        if ((*it - barStart) % 4 != 0)
            return *it;
    return barNotes.back();
}

// Draws one throw kind for the group, finds its anchor in one bar of the period, and repeats it at
// the same place in each later period.
void placeThrowsOnGroup (LockGenerationPass& pass, int g, int position, int period, const std::vector<int>& order)
{
    const auto sends = pass.usableSendParams (g);
    const int first = pass.firstTrack (g);
    std::vector<double> weights (7, 0.0);
    if (! sends.empty())
        weights[0] = weights[1] = 2.0;
    // Against the two send kinds with a total weight of 4, pan wins 1 time in 5 on the rim and 3
    // in 7 on the others.
    if (isRimHatRideOrCabasa (first) && pass.usable (g, lockPan))
        weights[2] = first == 1 ? 1.0 : 3.0;
    if (pass.variant == 1 && position == 0)
        for (int kind = 3; kind <= 6; ++kind)
            if (pass.usable (g, throwParam[kind]))
                weights[(size_t) kind] = 2.0;

    const int kind = pass.weightedPick (weights);
    if (kind < 0)
        return;
    const int send = sends.empty() ? -1 : sends[(size_t) pass.pick ((int) sends.size())];
    const int param = kind <= 1 ? send : throwParam[kind];
    // Drawn once, outside the repeat loop, so a pan throw goes to the same side in each period.
    const float direction = pass.chance (0.5) ? -1.0f : 1.0f;

    // Bar numbers in order count from 1, hence the b - 1 here and below. Successive groups take
    // successive entries and share a bar only once the period is used up.
    const int b = order[(size_t) (position % period)];
    const int anchor = pickAnchorStep (pass, g, pass.startStep + (b - 1) * stepsPerBar, kind);
    if (anchor < 0 || param < 0)
        return;
    const int offset = (anchor - pass.startStep) % stepsPerBar;

    const int repeats = pass.loopBars / period;
    for (int r = 0; r < repeats; ++r)
    {
        const int barStart = pass.startStep + (r * period + b - 1) * stepsPerBar;
        const int wanted = barStart + offset;
        // Later bars may lack the exact step, so the nearest note within two steps stands in. On a
        // tie the earlier one stays: for a wanted step 28, notes at 27 and 29 give 27. A bar
        // without a close note is skipped.
        int target = -1;
        for (const int s : pass.groupNotesIn (g, barStart, barStart + 15))
            if (std::abs (s - wanted) <= 2 && (target < 0 || std::abs (s - wanted) < std::abs (target - wanted)))
                target = s;
        if (target < 0)
            continue;

        if (kind == 1)
        {
            // The notes in the three steps before the target climb evenly towards the send target:
            // two notes reach 1/3 and 2/3 of the way, and the throw itself completes the rise. The
            // lower bound keeps the swell inside the bar.
            const auto swell = pass.groupNotesIn (g, std::max (barStart, target - 3), target - 1);
            const int n = (int) swell.size();
            for (int k = 0; k < n; ++k)
            {
                const int track = pass.firstTrackWithNote (g, swell[(size_t) k]);
                const float base = pass.baseValue (track, param);
                pass.writeLock (track, param, swell[(size_t) k],
                                base + (float) (k + 1) * (sendTarget (pass.amount, base) - base) / (float) (n + 1));
            }
        }
        // The target comes from the group's merged notes, so a track is found; where hat and open
        // hat coincide, the hat gets the lock.
        const int track = pass.firstTrackWithNote (g, target);
        pass.writeLock (track, param, target, throwValue (kind, pass.amount, pass.baseValue (track, param), direction));
    }
}

// The built-in one-bar fill behind fill kinds 5 ("Tape stop"), 6 ("Stutter out"), 7 ("Fall").
const motion::Template* findFillTemplate (int kind)
{
    const char* name = kind == 5 ? "Tape stop" : (kind == 6 ? "Stutter out" : "Fall");
    for (const auto& t : motion::builtInTemplates())
        if (t.group == "Fills" && t.bars == 1 && t.name == name)
            return &t;
    return nullptr;
}

// Variant 2 offers the built-in motions alone, provided each of their curve lanes is usable; if
// none fits, the group falls back to the ramps. With all ramps available there are five equally
// likely kinds, so a send swell comes up 1 time in 5.
std::vector<int> fillKindsForGroup (const LockGenerationPass& pass, int g)
{
    std::vector<int> kinds;
    if (pass.variant == 2)
    {
        for (const int kind : { 5, 7, 6 })
        {
            if ((g == 4) != (kind == 6)) // the hats only stutter; the other groups only stop or fall
                continue;
            const auto* t = findFillTemplate (kind);
            if (t != nullptr
                && std::all_of (t->curves.begin(), t->curves.end(), [&] (const motion::Curve& c) { return pass.usable (g, c.lane); }))
                kinds.push_back (kind);
        }
        if (! kinds.empty())
            return kinds;
    }
    if (pass.usable (g, lockPitch))
        kinds.insert (kinds.end(), { 0, 1 });
    if (pass.usable (g, lockFilter))
        kinds.insert (kinds.end(), { 2, 3 });
    if (! pass.usableSendParams (g).empty())
        kinds.push_back (4);
    return kinds;
}

void placeFill (LockGenerationPass& pass, int g, int kind, int send, int barStart, float amount)
{
    if (kind >= 5)
    {
        const auto* t = findFillTemplate (kind);
        if (t == nullptr)
            return;
        const auto scaled = motion::scaleTemplate (*t, amount);
        for (const int track : LockGenerationPass::group (g).tracks)
        {
            std::vector<int> steps;
            for (const int s : pass.trackNotes[(size_t) track])
                if (s >= barStart && s <= barStart + 15)
                    steps.push_back (s);
            // The bar start is the template's origin here, so the motion begins with this bar and
            // not with the loop.
            motion::makeApplier (motion::Template (scaled), barStart, pass.base[(size_t) track]) (pass.W, track, steps);
        }
        return;
    }

    const int param = kind <= 1 ? lockPitch : (kind <= 3 ? lockFilter : send);
    if (param < 0)
        return;
    // A ramp needs two notes to move, so a sparse second half widens the window to start at step
    // 4.
    auto ramp = pass.groupNotesIn (g, barStart + 8, barStart + 15);
    if (ramp.size() < 2)
        ramp = pass.groupNotesIn (g, barStart + 4, barStart + 15);
    const int n = (int) ramp.size();
    // With several notes the first would have progress 0 and is left unlocked; four notes write
    // 1/3, 2/3 and 1. A lone note gets the full value at once.
    for (int i = (n >= 2 ? 1 : 0); i < n; ++i)
    {
        const float progress = n >= 2 ? (float) i / (float) (n - 1) : 1.0f;
        const int track = pass.firstTrackWithNote (g, ramp[(size_t) i]);
        pass.writeLock (track, param, ramp[(size_t) i], lockFillStepValue (kind, amount, pass.baseValue (track, param), progress));
    }
}
} // namespace

// Pitch moves in whole semitones: at strength 0.5 and full progress, kind 0 rises 6, while kind 1
// falls 3.5, rounded to 4. The filter kinds ignore base and start from 0.
float lockFillStepValue (int kind, float a, float base, float progress)
{
    switch (kind)
    {
        case 0: return std::clamp (base + std::round (std::min (7.0f, 12.0f * a) * progress), -12.0f, 12.0f);
        case 1: return std::clamp (base - std::round (std::min (7.0f, 7.0f * a) * progress), -12.0f, 12.0f);
        case 2: return 0.75f * a * progress;
        case 3: return -0.8f * a * progress;
        default: return base + (sendTarget (a, base) - base) * progress;
    }
}

void placeThrows (LockGenerationPass& pass)
{
    static constexpr int attempts[3] { 1, 2, 2 };
    std::vector<int> throwGroups;
    for (int i = 0; i < attempts[pass.densityLevel]; ++i)
    {
        std::vector<double> weights;
        for (int g = 0; g < LockGenerationPass::groupCount(); ++g)
        {
            const bool sendUsable = ! pass.usableSendParams (g).empty();
            const bool panUsable = isRimHatRideOrCabasa (pass.firstTrack (g)) && pass.usable (g, lockPan);
            weights.push_back (! pass.used[(size_t) g] && pass.hasNotes (g) && (sendUsable || panUsable)
                                   ? LockGenerationPass::group (g).patternWeight
                                   : 0.0);
        }
        const int g = pass.weightedPick (weights);
        if (g < 0)
            continue;
        pass.used[(size_t) g] = true;
        throwGroups.push_back (g);
    }
    if (throwGroups.empty())
        return;

    // A result of 0 is replaced by the whole loop, since placeThrowsOnGroup divides by the period.
    // The groups share this period and bar order.
    int period = pickPhraseLength (pass.densityLevel <= 1 ? 1 : 2, pass.loopBars, pass.rng, 0.3);
    if (period == 0)
        period = pass.loopBars;
    const auto order = barOrder (period, pass.rng);
    for (int p = 0; p < (int) throwGroups.size(); ++p)
        placeThrowsOnGroup (pass, throwGroups[(size_t) p], p, period, order);
}

void placeFills (LockGenerationPass& pass)
{
    static constexpr int fillCount[3] { 0, 1, 2 };
    static constexpr double variationChance[3] { 0.0, 0.5, 0.7 };
    // High tension asks for a fill even at the lowest density, and a one-bar loop never gets more
    // than one.
    const int count = std::min (pass.loopBars, std::max (fillCount[pass.densityLevel], pass.tensionLevel == 2 ? 1 : 0));
    if (count <= 0)
        return;
    // Taking the first entries of the drawn order picks distinct bars; sorting then lets the fills
    // develop in playing order and makes back() the last fill bar.
    auto fillBars = barOrder (pass.loopBars, pass.rng);
    fillBars.resize ((size_t) count);
    std::sort (fillBars.begin(), fillBars.end());

    // These survive from one fill bar to the next, so a later fill repeats the earlier one unless
    // it is a variation or the group has no notes in that bar.
    int group = -1, kind = -1, send = -1;
    for (int c = 0; c < count; ++c)
    {
        const int barStart = pass.startStep + (fillBars[(size_t) c] - 1) * stepsPerBar;
        const bool variation = c > 0 && pass.chance (variationChance[pass.tensionLevel]);
        const auto hasNotesInBar = [&] (int g) { return ! pass.groupNotesIn (g, barStart, barStart + 15).empty(); };

        bool newGroup = false;
        if (group < 0 || ! hasNotesInBar (group) || (variation && pass.tensionLevel == 2 && pass.chance (0.5)))
        {
            std::vector<double> weights;
            for (int g = 0; g < LockGenerationPass::groupCount(); ++g)
                weights.push_back (hasNotesInBar (g) && ! fillKindsForGroup (pass, g).empty()
                                       ? LockGenerationPass::group (g).fillWeight
                                       : 0.0);
            const int g = pass.weightedPick (weights);
            if (g < 0)
                continue;
            group = g;
            // Forgetting the old kind matters for the erase below, which would otherwise take a
            // valid choice from the new group.
            kind = -1;
            newGroup = true;
        }

        if (newGroup || kind < 0 || variation)
        {
            auto kinds = fillKindsForGroup (pass, group);
            // A variation must change the kind, but a group with a single kind keeps it.
            if (variation && kinds.size() >= 2)
                kinds.erase (std::remove (kinds.begin(), kinds.end(), kind), kinds.end());
            if (kinds.empty())
                continue;
            kind = kinds[(size_t) pass.pick ((int) kinds.size())];
            const auto sends = pass.usableSendParams (group);
            send = sends.empty() ? -1 : sends[(size_t) pass.pick ((int) sends.size())];
        }

        // The boost shows at medium tension, where 0.75 becomes 1.0; at high tension the strength
        // is already at the cap.
        placeFill (pass, group, kind, send, barStart, variation ? std::min (pass.amount + 0.25f, 1.0f) : pass.amount);
    }

    // An occasional pitch bend on the kick in the last fill bar.
    if (pass.tensionLevel == 2 && ! pass.heldParams[lockPitch] && pass.shown[0][lockPitch] != 0)
    {
        // Group 0 is the kick. At strength 0.5 the bend ends 6 semitones up or 4 down, and no send
        // is needed for the pitch kinds, hence the -1.
        if (pass.chance (0.35))
        {
            const int kickKind = pass.chance (0.5) ? 1 : 0;
            placeFill (pass, 0, kickKind, -1, pass.startStep + (fillBars.back() - 1) * stepsPerBar, 0.5f);
        }
    }
}
} // namespace grovik
