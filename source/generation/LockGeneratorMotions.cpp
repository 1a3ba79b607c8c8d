// The lock generator's whole-curve phases: LFO motions and accent runs (LFO style), and one
// pattern motion from the built-in list (throw style at high density).

#include "generation/LockGenerationPass.h"

#include "generation/RandomDraws.h"
#include "model/BuiltInMotions.h"

#include <algorithm>
#include <cmath>

namespace grovik
{
namespace motion
{
// Samples one full cycle over the template's length, one point per step plus a closing point, and
// maps the 0 to 1 wave onto from..to. Giving from a larger value than to turns the wave upside
// down. Phase is a fraction of a cycle.
Template makeLfoTemplate (int lane, int shape, int bars, float from, float to, bool relative, float phase)
{
    constexpr double twoPi = 6.283185307179586;
    const int L = bars * 16;
    Curve curve { lane, relative, false, {} };
    for (int x = 0; x <= L; ++x)
    {
        // The max keeps a zero-bar request from dividing by zero; the loop then yields a single
        // point at x = 0.
        const double position = (double) x / (double) std::max (1, L) + (double) phase;
        // Keeps the fractional part, so a shifted wave wraps inside the template. With one bar and
        // phase 0.25, x = 12 gives 0.75 + 0.25 = 1.0, which wraps to 0. At phase 0 the closing
        // point wraps too, so the rising saw ends back on its start value.
        const double m = position - std::floor (position);
        double s = 0.0;
        switch (shape)
        {
            case 0: s = 0.5 - 0.5 * std::cos (twoPi * m); break;
            case 1: s = m; break;
            case 2: s = 1.0 - m; break;
            // Triangle: m = 0 gives 0, m = 0.5 gives the peak 1, and m = 0.75 is back at 0.5.
            default: s = 1.0 - std::abs (2.0 * m - 1.0); break;
        }
        float y = (float) (from + (to - from) * s);
        if (lane == lockPitch)
            y = std::round (y);
        curve.points.push_back ({ (float) x, y });
    }
    return Template ("LFO", "LFO", bars, { std::move (curve) });
}

Template scaleTemplate (Template t, float amount)
{
    const float volumeFloor = getLockParamSpec (lockVolume).minimum;
    for (auto& curve : t.curves)
    {
        // Relative curves are offsets, so their neutral is 0; absolute curves shrink towards the
        // parameter's default.
        const float neutral = curve.relative ? 0.0f : getLockParamSpec (curve.lane).defaultValue;
        for (auto& p : curve.points)
        {
            // NaN points carry no value to scale. Volume points on the floor must stay there,
            // because scaling them towards neutral would lift them off it.
            if (std::isnan (p.y) || (curve.lane == lockVolume && p.y <= volumeFloor))
                continue;
            p.y = neutral + (p.y - neutral) * amount;
            // Rounds before clamping, so pitch stays a whole number within 7 either way: 5 at
            // amount 0.5 is 2.5 and becomes 3.
            if (curve.lane == lockPitch)
                p.y = std::clamp (std::round (p.y), -7.0f, 7.0f);
        }
    }
    return t;
}
} // namespace motion

namespace
{
struct Candidate
{
    // May be -1 while the list is being built, when the group has no usable send.
    int param;
    double weight;
};

// The parameters an LFO may move on a group, with their weights.
std::vector<Candidate> paramCandidatesForGroup (LockGenerationPass& pass, int g)
{
    const auto sends = pass.usableSendParams (g);
    // One send is drawn to stand for all of them, so having several usable sends does not raise
    // their combined weight. This draw also means that two calls for the same group can return
    // different lists.
    const int send = sends.empty() ? -1 : sends[(size_t) pass.pick ((int) sends.size())];
    const int first = pass.firstTrack (g);

    std::vector<Candidate> list;
    if (pass.hipHop)
    {
        if (isRimHatRideOrCabasa (first))
            list.push_back ({ lockPan, 6 });
        list.push_back ({ lockFilter, 0.5 });
        list.push_back ({ lockDecay, 1 });
        list.push_back ({ send, 1 });
        if (first != 2 && first != 3 && first != 4 && first != 9)
            list.push_back ({ lockPitch, 1 });
    }
    else if (first == 4)
    {
        list = std::vector<Candidate> { { lockDecay, 3 }, { lockFilter, 3 }, { lockPan, 2 }, { send, 1 } };
    }
    else
    {
        list = std::vector<Candidate> { { lockDecay, 2 }, { send, 2 }, { lockFilter, 1 } };
        if (first != 2 && first != 3)
        {
            if (first != 9)
                list.push_back ({ lockPitch, 2 });
            if (first == 1 || first == 9 || first == 11)
                list.push_back ({ lockPan, 2 });
        }
    }
    // The lists above are built without asking whether a lane is usable; this step enforces it,
    // and it can leave the list empty, which callers check.
    list.erase (std::remove_if (list.begin(), list.end(), [&] (const Candidate& c) { return ! pass.usable (g, c.param); }),
                list.end());
    return list;
}

// Derives the value range from pass.amount. At amount 0.5, pitch swings to round(4.5) = 5, the
// filter covers -0.5..0 or 0..0.4, decay 0.32..1, pan -0.55..0.55 and a send 0..0.475. Pitch is
// the one relative curve; the others hold absolute values.
motion::Template makeLfoForParam (LockGenerationPass& pass, int param, int shape, int bars, float phase)
{
    const float a = pass.amount;
    float from = 0.0f, to = 0.45f * a + 0.25f;
    bool relative = false;
    switch (param)
    {
        case lockPitch:
        {
            const float c = std::round (5.0f * a + 2.0f);
            // Half the time the pitch rises from the track's own value, otherwise it swings
            // equally far both ways.
            from = pass.chance (0.5) ? 0.0f : -c;
            to = c;
            relative = true;
            break;
        }
        case lockFilter:
            if (pass.chance (0.3))
            {
                from = 0.0f;
                to = 0.4f * a + 0.2f;
            }
            else
            {
                from = -(0.5f * a + 0.25f);
                to = 0.0f;
            }
            break;
        case lockDecay:
            // A larger amount lowers the bottom of the sweep: 0.52 at amount 0, 0.12 at amount 1.
            from = (1.0f - a) * 0.4f + 0.12f;
            to = 1.0f;
            break;
        case lockPan:
            from = -(0.5f * a + 0.3f);
            to = 0.5f * a + 0.3f;
            break;
        default:
            break;
    }
    return motion::makeLfoTemplate (param, shape, bars, from, to, relative, phase);
}

// Puts one LFO on one group that is still free. The group is marked used before anything is
// applied, so it stays taken even when all four attempts fail.
void placeLfoMotion (LockGenerationPass& pass, bool shortMotion)
{
    std::vector<double> weights;
    for (int g = 0; g < LockGenerationPass::groupCount(); ++g)
    {
        double w = 0.0;
        // The candidate call comes last because it can draw a random number; groups already used
        // or without notes are skipped before that draw, so reordering the tests would change the
        // results for a seed.
        if (! pass.used[(size_t) g] && pass.hasNotes (g) && ! paramCandidatesForGroup (pass, g).empty())
        {
            w = LockGenerationPass::group (g).patternWeight;
            if (pass.hipHop && isRimHatRideOrCabasa (pass.firstTrack (g)))
                w *= 2.0;
        }
        weights.push_back (w);
    }
    const int g = pass.weightedPick (weights);
    if (g < 0)
        return;
    pass.used[(size_t) g] = true;

    for (int attempt = 0; attempt < 4; ++attempt)
    {
        // Rebuilt on every attempt, so a retry can offer another send as well as another
        // parameter, length, phase or shape.
        const auto candidates = paramCandidatesForGroup (pass, g);
        if (candidates.empty())
            return;
        std::vector<double> paramWeights;
        for (const auto& c : candidates)
            paramWeights.push_back (c.weight);
        const int param = candidates[(size_t) pass.weightedPick (paramWeights)].param;

        // The length never exceeds the loop: short motions take one or two bars, long ones four or
        // eight when the loop has at least eight bars, otherwise up to four.
        int bars;
        if (shortMotion)
            bars = std::min (pass.chance (0.5) ? 1 : 2, pass.loopBars);
        else if (pass.loopBars >= 8)
            bars = pass.chance (0.5) ? 8 : 4;
        else
            bars = std::min (pass.loopBars, 4);

        // The top two bits of a 32-bit draw give 0 to 3, so the phase is 0, 0.25, 0.5 or 0.75 of a
        // cycle. Tension level 0 starts at phase 0 and draws nothing.
        const float phase = pass.tensionLevel == 0 ? 0.0f : (float) (pass.rng() >> 30) * 0.25f;
        // The weights follow the shape numbers in makeLfoTemplate: cosine, rising saw, falling
        // saw, triangle.
        const int shape = pass.weightedPick ({ 3, 2, 2, 1 });
        if (pass.applyTemplateToGroup (g, makeLfoForParam (pass, param, shape, bars, phase)))
            return;
    }
}

// Must accept the same lanes as the kinds list in placeAccentRuns, since it decides which groups
// that function can pick.
bool canTakeAccent (const LockGenerationPass& pass, int g)
{
    const bool pitchJump = pass.usable (g, lockPitch) && ! isKickSnareOrClap (pass.firstTrack (g));
    return pitchJump || pass.usable (g, lockCrush) || pass.usable (g, lockDecay) || pass.usable (g, lockDrive);
}

// Negative, so it cannot collide with a lock parameter index when both share the kinds list and
// the switch.
constexpr int pitchJumpKind = -2;

// Locks one to three successive notes of a group with the same kind of accent, staying inside one
// bar. It neither reads nor sets pass.used, so an accent can land on a group that already has a
// motion.
void placeAccentRuns (LockGenerationPass& pass)
{
    static constexpr double runChance[3] { 0.0, 0.5, 1.0 };
    if (! pass.chance (runChance[pass.tensionLevel]))
        return;
    const int runs = (pass.tensionLevel == 2 && pass.chance (0.5)) ? 2 : 1;
    const float a = pass.amount;

    for (int run = 0; run < runs; ++run)
    {
        std::vector<double> weights;
        for (int g = 0; g < LockGenerationPass::groupCount(); ++g)
            weights.push_back (pass.hasNotes (g) && canTakeAccent (pass, g) ? LockGenerationPass::group (g).patternWeight : 0.0);
        const int g = pass.weightedPick (weights);
        if (g < 0)
            return;
        const auto& notes = pass.groupNotes[(size_t) g];
        const int i = pass.pick ((int) notes.size());
        const int bar = (notes[(size_t) i] - pass.startStep) / stepsPerBar;

        std::vector<int> kinds;
        for (const int p : { lockCrush, lockDecay, lockDrive })
            if (pass.usable (g, p))
                kinds.push_back (p);
        if (pass.usable (g, lockPitch) && ! isKickSnareOrClap (pass.firstTrack (g)))
            kinds.push_back (pitchJumpKind);
        if (kinds.empty())
            return;

        const int kind = kinds[(size_t) pass.pick ((int) kinds.size())];
        // Drawn whatever the kind is, so each run uses up the same draws here.
        const float jump = pass.chance (0.5) ? 12.0f : -5.0f;
        const int length = 1 + pass.pick (3);

        for (int n = i; n < i + length && n < (int) notes.size(); ++n)
        {
            const int step = notes[(size_t) n];
            // Ends the run at the bar line: with notes on steps 12, 14 and 16 from the start and
            // length 3, only 12 and 14 are locked.
            if ((step - pass.startStep) / stepsPerBar != bar)
                break;
            // Looked up for each step, because the notes of one group can belong to different
            // tracks.
            const int track = pass.firstTrackWithNote (g, step);
            switch (kind)
            {
                case pitchJumpKind:
                    // The jump is added to the track's own pitch, so a base of 3 plus 12 is held
                    // at 12.
                    pass.writeLock (track, lockPitch, step, std::clamp (pass.baseValue (track, lockPitch) + jump, -12.0f, 12.0f));
                    break;
                case lockCrush: pass.writeLock (track, lockCrush, step, 0.4f * a + 0.2f); break;
                case lockDecay:
                    // Shortens relative to the track's own decay: at amount 0.5 the factor is 0.4,
                    // so 0.8 becomes 0.32. The 0.05 floor keeps very short sounds from shrinking
                    // to nothing.
                    pass.writeLock (track, lockDecay, step, std::max ((0.6f - 0.4f * a) * pass.baseValue (track, lockDecay), 0.05f));
                    break;
                default:
                    // Taking the larger value keeps the accent from lowering the drive of a track
                    // that is already driven harder.
                    pass.writeLock (track, lockDrive, step, std::max (0.3f * a + 0.3f, pass.baseValue (track, lockDrive)));
                    break;
            }
        }
    }
}

// Searching backwards from position 0 tests only the start of the text, without scanning the rest.
bool startsWith (const std::string& text, const char* prefix) { return text.rfind (prefix, 0) == 0; }
} // namespace

// The density level sets how many motions are tried; level 2 tries two short and one long. Short
// ones go first and claim groups, so long ones choose from what is left.
void placeLfoStyleMotions (LockGenerationPass& pass)
{
    static constexpr int shortMotions[3] { 1, 1, 2 };
    static constexpr int longMotions[3] { 0, 1, 1 };
    for (int i = 0; i < shortMotions[pass.densityLevel]; ++i)
        placeLfoMotion (pass, true);
    for (int i = 0; i < longMotions[pass.densityLevel]; ++i)
        placeLfoMotion (pass, false);
    placeAccentRuns (pass);
    if (pass.tensionLevel == 2 && pass.chance (0.5))
        pass.variant = 2;
}

// Gives one free group that can pan a built-in template. The group is marked used even if no
// template can be applied.
void placePatternMotion (LockGenerationPass& pass)
{
    std::vector<double> weights;
    for (int g = 0; g < LockGenerationPass::groupCount(); ++g)
    {
        double w = 0.0;
        if (! pass.used[(size_t) g] && pass.hasNotes (g) && isRimHatRideOrCabasa (pass.firstTrack (g)) && pass.usable (g, lockPan))
            w = LockGenerationPass::group (g).patternWeight * (g == 1 ? 0.5 : 1.0);
        weights.push_back (w);
    }
    const int g = pass.weightedPick (weights);
    if (g < 0)
        return;
    pass.used[(size_t) g] = true;

    const bool gatedAllowed = pass.variant == 0;
    // The chance is drawn only when variant is not 0, so the two variants use up different numbers
    // of draws.
    const bool fifthsAllowed = pass.variant != 0 && pass.chance (0.15);

    std::vector<const motion::Template*> listA, listB;
    const int maxBars = std::min (pass.loopBars, 4);
    for (const auto& t : motion::builtInTemplates())
    {
        if (t.bars > maxBars || startsWith (t.name, "Fade") || startsWith (t.name, "Gate") || t.name == "Trance gate")
            continue;
        // A template qualifies only if every lane it writes is usable on the group, so it is never
        // applied in part.
        if (std::any_of (t.curves.begin(), t.curves.end(), [&] (const motion::Curve& c) { return ! pass.usable (g, c.lane); }))
            continue;
        if (gatedAllowed && (t.group == "Volume" || t.group == "Decay" || t.group == "Crush"))
            listA.push_back (&t);
        else if (fifthsAllowed && t.name == "Fifths")
            listA.push_back (&t);
        if (t.group == "Pan")
            listB.push_back (&t);
    }
    draw::shuffle (pass.rng, listA);
    draw::shuffle (pass.rng, listB);
    // The lists are shuffled separately and then joined, so pan templates are tried only after
    // everything in the first list has been refused.
    listA.insert (listA.end(), listB.begin(), listB.end());

    for (const auto* t : listA)
        if (pass.applyTemplateToGroup (g, motion::scaleTemplate (*t, pass.amount)))
            return;
}
} // namespace grovik
