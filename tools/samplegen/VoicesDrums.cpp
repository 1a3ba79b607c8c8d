// Skins and sticks: kicks, rims, snares, claps and toms.

#include "Voices.h"

#include <cmath>

namespace samplegen
{
namespace
{
// A pitch-tracked sine whose phase runs continuously while its frequency moves.
class SweptSine
{
public:
    // Returns the sine at the current phase before advancing it, so the first sample is zero and
    // hz sets the step to the following one. Call it once per frame.
    double next (double hz)
    {
        const double out = std::sin (phase);
        phase += kTwoPi * hz / kSampleRate;
        if (phase > kTwoPi * 64)
            phase -= kTwoPi * 64;
        return out;
    }

    double phaseNow() const { return phase; }

private:
    double phase = 0;
};

// Quantises each side against its own peak, measured before the filter, so the bit depth is
// relative to the sound's level: 8 bits give steps of peak / 128. With crushBits at 0, crush()
// returns its input and the scaling cancels out.
void applyLoFi (Stereo& s, double lowPassHz, int crushBits)
{
    if (lowPassHz <= 0 && crushBits <= 0)
        return;
    for (auto* side : { &s.left, &s.right })
    {
        // Built per side, because a chain carries filter memory that must not run from left into
        // right.
        FilterChain lp;
        if (lowPassHz > 0)
            lp.then (Biquad::lowPass (lowPassHz, 0.707)).then (Biquad::lowPass (lowPassHz, 0.707));
        double peak = 1e-12;
        for (double v : *side)
            peak = std::max (peak, std::abs (v));
        for (double& v : *side)
            v = crush (lp.process (v) / peak, crushBits) * peak;
    }
}
} // namespace

Stereo renderKick (const KickRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));
    SweptSine body;
    Biquad clickBand = Biquad::bandPass (r.clickHz, 0.8);
    FilterChain thumpLow;
    thumpLow.then (Biquad::lowPass (220, 0.7)).then (Biquad::lowPass (220, 0.7));

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        // With the default recipe the pitch starts at 50 + 150 = 200 Hz and has fallen to about
        // 105 Hz after 0.03 s. The drift is linear and reaches its full amount at the end of the
        // sound.
        const double hz = r.endHz - r.driftHz * t / r.seconds
                          + (r.startHz - r.endHz) * decay (t, r.sweepTau)
                          + r.snapHz * decay (t, r.snapTau);
        const double amp = t < r.hold ? 1.0 : decay (t - r.hold, r.decayTau);

        double x = body.next (hz) * amp;
        // Overtones multiply the body's phase by their ratio and so follow the sweep without
        // oscillators of their own. They decay from the very start, ignoring the hold.
        for (const auto& o : r.overtones)
            x += std::sin (body.phaseNow() * o.hz) * o.level * decay (t, o.tau);

        // One draw per frame feeds both click and thump, so switching the thump on leaves the
        // click's noise as it was.
        const double noise = rng.bipolar();
        x += clickBand.process (noise) * 2.5 * r.clickLevel * decay (t, r.clickTau);
        if (r.thumpLevel > 0)
            x += thumpLow.process (noise) * 6.0 * r.thumpLevel * decay (t, r.thumpTau);

        out.add (i, saturate (x, r.drive));
    }
    applyLoFi (out, r.lowPassHz, r.crushBits);
    return out;
}

Stereo renderRim (const RimRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));
    std::vector<Mode> modes;
    // Each mode carries its own decay and starts at phase zero, so next() must run once per frame
    // and the ring begins without a step.
    for (const auto& m : r.modes)
        modes.emplace_back (m.hz, m.level, m.tau);
    FilterChain crack;
    crack.then (Biquad::highPass (r.crackHz, 0.7)).then (Biquad::peak (r.crackHz * 1.5, 1.0, 4));
    FilterChain wires;
    wires.then (Biquad::highPass (1800, 0.7)).then (Biquad::lowPass (9000, 0.7));

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        double x = 0;
        for (auto& m : modes)
            x += m.next();
        const double noise = rng.bipolar();
        x += crack.process (noise) * r.crackLevel * decay (t, r.crackTau);
        if (r.wireLevel > 0)
            x += wires.process (noise) * r.wireLevel * attackDecay (t, 0.002, r.wireTau);
        out.add (i, saturate (x, r.drive));
    }
    return out;
}

Stereo renderSnare (const SnareRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));
    std::vector<SweptSine> body (r.body.size());
    FilterChain wires;
    wires.then (Biquad::highPass (r.wireHighPassHz, 0.7))
        .then (Biquad::lowPass (r.wireLowPassHz, 0.7))
        .then (Biquad::peak (r.wirePeakHz, 0.9, r.wirePeakDb));
    Biquad click = Biquad::bandPass (3200, 0.7);
    std::vector<double> dry (out.size());

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        // All partials bend by the same factor: with the default bend a 200 Hz partial starts at
        // 240 Hz and is near 215 Hz after 10 ms.
        const double bendNow = 1.0 + r.bend * decay (t, r.bendTau);
        double x = 0;
        for (std::size_t m = 0; m < body.size(); ++m)
            x += body[m].next (r.body[m].hz * bendNow) * r.body[m].level * decay (t, r.body[m].tau);

        const double noise = rng.bipolar();
        // The wires answer a moment after the stick and ring longer than the shell.
        x += wires.process (noise) * r.wireLevel * attackDecay (t, 0.0015, r.wireTau);
        x += click.process (noise) * 2.0 * r.clickLevel * decay (t, 0.0025);
        dry[i] = saturate (x, r.drive);
        out.add (i, dry[i]);
    }
    // The room is fed from dry, which this pass does not touch, and is added afterwards, so its
    // answer is neither filtered nor crushed.
    applyLoFi (out, r.lowPassHz, r.crushBits);
    if (r.roomWet > 0)
    {
        Room room (r.roomSize, 0.35, r.roomScale);
        room.process (dry, out, r.roomWet);
    }
    return out;
}

// Sums separately drawn hands, each an envelope over filtered noise, then saturates the mix. The
// draws from rng come in a fixed order, so adding or moving one changes the noise after it. bursts
// must be at least 1, since each hand reads its first burst time.
Stereo renderClap (const ClapRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));
    std::vector<double> dry (out.size(), 0.0);

    for (int layer = 0; layer < r.layers; ++layer)
    {
        // Each hand: its own moment, colour and place.
        const double offset = r.layers > 1 ? r.layerSpread * rng.unit() : 0.0;
        const double colour = r.layers > 1 ? rng.range (0.8, 1.25) : 1.0;
        const double pan = r.layers > 1 ? r.layerWidth * rng.bipolar() : 0.0;
        // Equal-power panning: the squares of the gains sum to 1. At centre both are 0.707, which
        // the sqrt(2) below brings back to 1.
        const double gainLeft = std::sqrt (0.5 * (1.0 - pan)), gainRight = std::sqrt (0.5 * (1.0 + pan));
        const double level = 1.0 / std::sqrt (static_cast<double> (r.layers));

        std::vector<double> burstTimes;
        double when = offset;
        for (int b = 0; b < r.bursts; ++b)
        {
            burstTimes.push_back (when);
            when += r.spacing * rng.range (0.8, 1.2);
        }

        FilterChain band;
        band.then (Biquad::bandPass (r.bandHz * colour, r.bandQ))
            .then (Biquad::highPass (r.highPassHz, 0.7))
            .then (Biquad::peak (r.bandHz * colour * 2.2, 1.2, 3));

        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const double t = static_cast<double> (i) / kSampleRate;
            double env = 0;
            if (t >= burstTimes.front())
            {
                // The envelope restarts at every burst; after the last one the tail rings out.
                std::size_t k = 0;
                // Finds the latest burst already begun: with bursts at 0, 10 and 21 ms, t = 12 ms
                // gives k = 1 and since = 2 ms.
                while (k + 1 < burstTimes.size() && t >= burstTimes[k + 1])
                    ++k;
                const double since = t - burstTimes[k];
                env = k + 1 < burstTimes.size() ? decay (since, r.burstTau) : decay (since, r.tailTau);
                env *= std::min (1.0, since / 0.0004); // each burst rises over a few samples
            }
            // The noise is filtered even while the envelope is zero, so the band is already
            // ringing when a later hand opens.
            const double x = band.process (rng.bipolar()) * 3.0 * env * level;
            dry[i] += x;
            out.add (i, x * gainLeft * std::sqrt (2.0), x * gainRight * std::sqrt (2.0));
        }
    }

    // Saturating after the sum lets overlapping hands distort together; dry stays the unsaturated
    // mono sum for the room.
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        out.left[i] = saturate (out.left[i], r.drive);
        out.right[i] = saturate (out.right[i], r.drive);
    }
    applyLoFi (out, r.lowPassHz, r.crushBits);
    if (r.roomWet > 0)
    {
        Room room (r.roomSize, r.roomDamping, r.roomScale);
        room.process (dry, out, r.roomWet);
    }
    return out;
}

Stereo renderTom (const TomRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));
    SweptSine fundamental;
    std::vector<SweptSine> overtones (r.overtones.size());
    Biquad click = Biquad::bandPass (r.clickHz, 0.9);
    FilterChain skin;
    skin.then (Biquad::bandPass (r.baseHz * 4.0, 0.8)).then (Biquad::lowPass (3000, 0.7));

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        const double hz = r.baseHz * (1.0 + r.bend * decay (t, r.bendTau));
        double x = fundamental.next (hz) * decay (t, r.decayTau);
        // Each overtone keeps its own phase but is fed the bent frequency times its ratio, so it
        // falls in step with the fundamental.
        for (std::size_t o = 0; o < overtones.size(); ++o)
            x += overtones[o].next (hz * r.overtones[o].hz) * r.overtones[o].level * decay (t, r.overtones[o].tau);

        const double noise = rng.bipolar();
        x += click.process (noise) * 2.5 * r.clickLevel * decay (t, 0.002);
        x += skin.process (noise) * 2.0 * r.skinLevel * decay (t, r.skinTau);
        out.add (i, saturate (x, r.drive));
    }
    return out;
}
} // namespace samplegen
