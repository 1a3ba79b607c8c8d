/*
 * Builds the table of ready-made motion templates from a few curve helpers. Points are {step,
 * value} pairs with sixteen steps to a bar, and each curve names a lane and whether its values are
 * relative. The helpers turn patterns and ramps into point lists, makeBuiltInTemplates calls them
 * group by group, and builtInTemplates keeps a single shared result.
 */
#include "model/BuiltInMotions.h"

namespace grovik::motion
{
Curve makeCurve (int lane, bool relative, std::vector<Point> points)
{
    return Curve { lane, relative, false, std::move (points) };
}

Curve makeHoldCurve (int lane, bool relative, std::vector<Point> points)
{
    return Curve { lane, relative, true, std::move (points) };
}

Curve makePatternCurve (int lane, bool relative, std::vector<float> values, int stride)
{
    // A stride of zero would keep k * stride at 0 and the loop below would never end.
    stride = std::max (1, stride);
    std::vector<Point> points;
    // The emptiness test also guards the modulo against a zero size. Two values with stride 2 give
    // eight points on steps 0, 2 up to 14, alternating between the values.
    for (int k = 0; ! values.empty() && k * stride < 16; ++k)
        points.push_back ({ (float) (k * stride), values[(size_t) k % values.size()] });
    return makeHoldCurve (lane, relative, std::move (points));
}

Curve makeRampCurve (int lane, bool relative, int bars, float from, float to)
{
    // The end value falls on the last step itself, not on the bar line after it: four bars run
    // from step 0 to step 63.
    return makeCurve (lane, relative, { { 0.0f, from }, { (float) (bars * 16 - 1), to } });
}

std::vector<Template> makeBuiltInTemplates()
{
    constexpr bool rel = true;
    constexpr bool abs = false;
    // Taken from the lane's own spec, so gates and fades reach the bottom of the volume range.
    const float floor = getLockParamSpec (lockVolume).minimum; // -24 dB

    std::vector<Template> list;
    // A name can recur within a group at several lengths, as "Sweep L to R" does with 1 and 4
    // bars, so a name alone does not identify a template.
    const auto add = [&list] (const char* name, const char* group, int bars, std::vector<Curve> curves) {
        list.emplace_back (name, group, bars, std::move (curves));
    };

    add ("Sweep L to R", "Pan", 1, { makeCurve (lockPan, abs, { { 0, -1 }, { 15, 1 } }) });
    add ("Sweep L to R", "Pan", 4, { makeCurve (lockPan, abs, { { 0, -1 }, { 63, 1 } }) });
    add ("Ping-pong 8ths", "Pan", 1, { makePatternCurve (lockPan, abs, { -0.6f, 0.6f }, 2) });
    add ("Ping-pong 16ths", "Pan", 1, { makePatternCurve (lockPan, abs, { -0.5f, 0.5f }, 1) });
    // For two bars the points are 0, 16 and 32, so step 31 is still on its way down at about -0.61
    // and a repeat from step 0 continues the movement without stating -0.7 twice.
    for (const int bars : { 2, 4, 8 }) // the last point lies one step past the template
        add ("Drift", "Pan", bars,
             { makeCurve (lockPan, abs, { { 0, -0.7f }, { (float) (bars * 8), 0.7f }, { (float) (bars * 16), -0.7f } }) });

    add ("Gate 8ths", "Volume", 1, { makePatternCurve (lockVolume, rel, { 0, floor }, 2) });
    add ("Gate 16ths", "Volume", 1, { makePatternCurve (lockVolume, rel, { 0, floor }, 1) });
    // Sixteen values at stride 1 fill the bar exactly, so this pattern does not cycle.
    add ("Trance gate", "Volume", 1,
         { makePatternCurve (lockVolume, rel, { 0, floor, 0, 0, floor, 0, floor, 0, 0, floor, 0, 0, floor, 0, 0, floor }, 1) });
    // Each beat climbs from -18 through -12 and -6 to 0 on its fourth step, then drops back on the
    // next beat.
    add ("Pump", "Volume", 1,
         { makeCurve (lockVolume, rel, { { 0, -18 }, { 3, 0 }, { 4, -18 }, { 7, 0 }, { 8, -18 }, { 11, 0 }, { 12, -18 }, { 15, 0 } }) });
    add ("Accents", "Volume", 1, { makePatternCurve (lockVolume, rel, { 0, -9, -6, -9 }, 1) });
    for (const int bars : { 4, 8 })
    {
        add ("Fade in", "Volume", bars, { makeRampCurve (lockVolume, rel, bars, floor, 0) });
        add ("Fade out", "Volume", bars, { makeRampCurve (lockVolume, rel, bars, 0, floor) });
    }

    for (const int bars : { 4, 8 })
    {
        add ("Open up", "Filter", bars, { makeRampCurve (lockFilter, abs, bars, -0.8f, 0) });
        add ("Close down", "Filter", bars, { makeRampCurve (lockFilter, abs, bars, 0, -0.8f) });
        add ("High-pass rise", "Filter", bars, { makeRampCurve (lockFilter, abs, bars, 0, 0.75f) });
    }
    // Low on even steps and high on odd ones, giving sixteen points that cover the bar.
    std::vector<Point> wobble;
    for (int k = 0; k < 8; ++k)
    {
        wobble.push_back ({ (float) (2 * k), -0.7f });
        wobble.push_back ({ (float) (2 * k + 1), -0.1f });
    }
    add ("Wobble 8ths", "Filter", 1, { makeCurve (lockFilter, abs, wobble) });

    add ("Riser", "Pitch", 4, { makeRampCurve (lockPitch, rel, 4, 0, 12) });
    add ("Riser", "Pitch", 8, { makeRampCurve (lockPitch, rel, 8, 0, 12) });
    add ("Octave hops", "Pitch", 1, { makePatternCurve (lockPitch, rel, { 0, 12 }, 2) });
    // Four values at stride 2 span eight steps, so the 7 lands on steps 4 and 12.
    add ("Fifths", "Pitch", 1, { makePatternCurve (lockPitch, rel, { 0, 0, 7, 0 }, 2) });

    for (const int bars : { 4, 8 })
    {
        const float last = (float) (bars * 16 - 1);
        add ("Tighten", "Decay", bars, { makeCurve (lockDecay, abs, { { 0, 1 }, { last, 0.12f } }) });
        add ("Loosen", "Decay", bars, { makeCurve (lockDecay, abs, { { 0, 0.12f }, { last, 1 } }) });
    }
    add ("Short offbeats", "Decay", 1, { makePatternCurve (lockDecay, abs, { 1, 0.15f }, 2) });
    // The end points 63 and 127 are the last steps of four and eight bars.
    add ("Crush build", "Crush", 4, { makeCurve (lockCrush, abs, { { 0, 0 }, { 63, 0.7f } }) });
    add ("Crush build", "Crush", 8, { makeCurve (lockCrush, abs, { { 0, 0 }, { 127, 0.7f } }) });

    for (const int bars : { 1, 2, 4, 8 })
    {
        const float E = (float) (16 * bars - 1); // the last step
        // Fills are placed from the end of the template: with four bars S is 48 and E is 63, with
        // one bar S is 0 and E is 15.
        const float S = (float) (16 * bars - 16); // the first step of the last bar
        add ("Fall", "Fills", bars,
             { makeCurve (lockPitch, rel, { { S, 0 }, { E, -7 } }), makeCurve (lockVolume, rel, { { S, 0 }, { E, -15 } }) });
        add ("Rise", "Fills", bars, { makeCurve (lockPitch, rel, { { S + 4, 0 }, { E, 12 } }) });
        // Starts halfway through the last bar, at step 56 of a four-bar template, and reaches both
        // end values on step 63.
        add ("Tape stop", "Fills", bars,
             { makeCurve (lockPitch, rel, { { S + 8, 0 }, { E, -12 } }),
               makeCurve (lockVolume, rel, { { S + 8, 0 }, { E, -21 } }) });
        // The hold curve starts with an explicit 0 at step 0. With four bars, the odd steps 57 to
        // 63 drop to the floor while the even steps between them step down through 0, -6 and -12.
        add ("Stutter out", "Fills", bars,
             { makeHoldCurve (lockVolume, rel,
                              { { 0, 0 }, { S + 8, 0 }, { S + 9, floor }, { S + 10, 0 }, { S + 11, floor }, { S + 12, -6 },
                                { S + 13, floor }, { S + 14, -12 }, { S + 15, floor } }) });
    }
    return list;
}

const std::vector<Template>& builtInTemplates()
{
    // The returned reference stays valid between calls, so callers may keep pointers to templates.
    static const std::vector<Template> list = makeBuiltInTemplates();
    return list;
}
} // namespace grovik::motion
