// Metal and beads: hats, cymbals and shakers.

#include "Voices.h"

#include <array>
#include <cmath>

namespace samplegen
{
namespace
{
// Two noise signals whose correlation falls as `width` rises (0 = the same on both sides).
struct NoisePair
{
    double left, right;
};

NoisePair stereoNoise (Random& rng, double width)
{
    const double a = rng.bipolar(), b = rng.bipolar();
    const double angle = std::clamp (width, 0.0, 1.0) * kPi / 4.0;
    return { a * std::cos (angle) + b * std::sin (angle), a * std::cos (angle) - b * std::sin (angle) };
}

struct PanGains
{
    double left, right;
};

// Constant-power pan: the squares of the two gains add to 2. A pan of 0 gives 1 and 1, and -1
// gives 1.414 and 0. Outside -1 to 1, one square root would get a negative number.
PanGains panGains (double pan)
{
    return { std::sqrt (0.5 * (1.0 - pan)) * std::sqrt (2.0), std::sqrt (0.5 * (1.0 + pan)) * std::sqrt (2.0) };
}

FilterChain highPassChain (double hz)
{
    FilterChain chain;
    chain.then (Biquad::highPass (hz, 0.6)).then (Biquad::highPass (hz, 0.9));
    return chain;
}

FilterChain lowPassChain (double hz)
{
    FilterChain chain;
    // A frequency of zero or less adds no stages, so a recipe can go without the low-pass.
    if (hz > 0)
        chain.then (Biquad::lowPass (hz, 0.707)).then (Biquad::lowPass (hz, 0.707));
    return chain;
}
} // namespace

// The oscillator sum is the same for both sides, so the stereo width comes from the noise alone.
// The starting phases are drawn before any noise; changing the order of draws changes the sound
// made from a given seed.
Stereo renderMetal (const MetalRecipe& r, Random& rng)
{
    // Six square oscillators at mutually inharmonic pitches: the classic analogue metal source.
    static constexpr std::array<double, 6> bank { 205.3, 304.4, 369.6, 522.7, 540.0, 800.0 };
    std::vector<Square> squares;
    for (double hz : bank)
        squares.emplace_back (hz * r.oscScale, rng.unit());

    Stereo out (framesFor (r.seconds));
    // Filters remember past input, so each side needs its own set.
    struct Side
    {
        std::vector<FilterChain> bands;
        FilterChain highPass, lowPass;
    };
    std::array<Side, 2> sides;
    for (auto& side : sides)
    {
        for (const auto& b : r.bands)
        {
            FilterChain chain;
            chain.then (Biquad::bandPass (b.hz, b.q)).then (Biquad::bandPass (b.hz, b.q));
            side.bands.push_back (chain);
        }
        side.highPass = highPassChain (r.highPassHz);
        side.lowPass = lowPassChain (r.lowPassHz);
    }

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        double metal = 0;
        for (auto& s : squares)
            metal += s.next();
        metal *= r.metalLevel / 6.0;
        const auto noise = stereoNoise (rng, r.width);
        const double sources[2] = { metal + noise.left * r.noiseLevel, metal + noise.right * r.noiseLevel };

        double values[2];
        for (int s = 0; s < 2; ++s)
        {
            double y = 0;
            // Filter b was built from r.bands[b], so both lists must stay in the same order. The
            // envelope comes after the filter, which lets every band fade at its own rate from one
            // shared source.
            for (std::size_t b = 0; b < r.bands.size(); ++b)
                y += sides[s].bands[b].process (sources[s]) * r.bands[b].level
                     * attackDecay (t, r.attack, r.bands[b].tau);
            // The chick skips the band filters but still goes through the high-pass and low-pass.
            y += sources[s] * r.chickLevel * decay (t, r.chickTau);
            values[s] = sides[s].lowPass.process (sides[s].highPass.process (y));
        }
        out.add (i, values[0], values[1]);
    }
    return out;
}

// The wash of a cymbal: many decaying modes, each panned, kept as plain arrays so the sum over
// them runs as four independent chains (the order of additions is fixed, so runs repeat).
class ModeCloud
{
public:
    // Stores a mode as a rotating complex number: (cr, ci) is the turn and shrink for one frame,
    // (zr, zi) the current state. The amplitude falls to 1/e after tau seconds. The frequency is
    // held just below half the sample rate, where it would otherwise alias.
    void add (double hz, double level, double tau, double phase, PanGains pan)
    {
        const double r = std::exp (-1.0 / (std::max (tau, 1e-4) * kSampleRate));
        const double w = kTwoPi * std::min (hz, 0.49 * kSampleRate) / kSampleRate;
        cr.push_back (r * std::cos (w));
        ci.push_back (r * std::sin (w));
        zr.push_back (level * std::cos (phase));
        zi.push_back (level * std::sin (phase));
        gl.push_back (pan.left);
        gr.push_back (pan.right);
    }

    // Call after the last add and before next, which reads modes in fours without checking for a
    // remainder. Ten modes get two silent ones, making twelve.
    void pad()
    {
        while (cr.size() % 4 != 0)
            add (1000.0, 0.0, 1.0, 0.0, { 0.0, 0.0 });
    }

    PanGains next()
    {
        double l0 = 0, l1 = 0, l2 = 0, l3 = 0, r0 = 0, r1 = 0, r2 = 0, r3 = 0;
        const std::size_t n = cr.size();
        for (std::size_t k = 0; k < n; k += 4)
        {
            step (k, l0, r0);
            step (k + 1, l1, r1);
            step (k + 2, l2, r2);
            step (k + 3, l3, r3);
        }
        return { (l0 + l1) + (l2 + l3), (r0 + r1) + (r2 + r3) };
    }

private:
    // Adds the mode's present value, then advances it by one complex multiplication. The old zr is
    // needed for the new zi, so the new real part waits in nr; the first output is therefore level
    // * sin (phase).
    void step (std::size_t k, double& left, double& right)
    {
        const double x = zi[k];
        const double nr = zr[k] * cr[k] - x * ci[k];
        zi[k] = zr[k] * ci[k] + x * cr[k];
        zr[k] = nr;
        left += x * gl[k];
        right += x * gr[k];
    }

    std::vector<double> cr, ci, zr, zi, gl, gr;
};

Stereo renderCymbal (const CymbalRecipe& r, Random& rng)
{
    ModeCloud wash;
    double energy = 0;
    for (int k = 0; k < r.partials; ++k)
    {
        // Spreads the modes evenly by pitch ratio, not by hertz: from 400 to 6400, a draw of 0.5
        // gives 400 * 16^0.5 = 1600.
        const double hz = r.lowHz * std::pow (r.highHz / r.lowHz, rng.unit());
        const double octaves = std::log2 (hz / r.centreHz) / r.spreadOctaves;
        // A bell curve over octaves: a mode spreadOctaves away from centreHz has its level scaled
        // by about 0.61.
        const double level = std::exp (-0.5 * octaves * octaves) * rng.range (0.4, 1.0);
        const double tau = rng.range (r.tauMin, r.tauMax);
        const double phase = rng.range (0, kTwoPi);
        wash.add (hz, level, tau, phase, panGains (r.width * rng.bipolar()));
        energy += level * level;
    }
    wash.pad();
    // Keeps the wash about equally loud whatever the number of partials: 100 modes of level 0.5
    // have energy 25 and get a scale of 0.2. The floor avoids dividing by zero when there are no
    // partials.
    const double washScale = 1.0 / std::sqrt (std::max (energy, 1e-9));
    std::vector<Mode> bells;
    for (const auto& b : r.bells)
        bells.emplace_back (b.hz, b.level, b.tau, rng.range (0, kTwoPi));

    Stereo out (framesFor (r.seconds));
    auto noiseLeft = highPassChain (r.noiseHighPassHz), noiseRight = highPassChain (r.noiseHighPassHz);
    auto splashLeft = highPassChain (2500), splashRight = highPassChain (2500);
    Biquad stick = Biquad::bandPass (4200, 0.9);
    auto lowLeft = lowPassChain (r.lowPassHz), lowRight = lowPassChain (r.lowPassHz);

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        // Rises from 0 at the first frame to about 0.63 after r.bloom seconds. It holds back the
        // wash and the steady noise, while bells, splash and stick sound at once.
        const double bloom = 1.0 - std::exp (-t / r.bloom);
        const auto cloud = wash.next();
        double left = cloud.left * washScale * bloom;
        double right = cloud.right * washScale * bloom;

        double bell = 0;
        for (auto& b : bells)
            bell += b.next();
        left += bell;
        right += bell;

        const auto noise = stereoNoise (rng, r.width);
        const double noiseEnv = r.noiseLevel * decay (t, r.noiseTau) * bloom;
        const double splashEnv = r.splashLevel * decay (t, r.splashTau);
        left += noiseLeft.process (noise.left) * noiseEnv + splashLeft.process (noise.left) * splashEnv;
        right += noiseRight.process (noise.right) * noiseEnv + splashRight.process (noise.right) * splashEnv;

        // Adding the sides cancels the part of the noise that differs between them, so the tick
        // sits in the centre.
        const double tick = stick.process (noise.left + noise.right) * 2.0 * r.stickLevel * decay (t, 0.0015);
        out.add (i, lowLeft.process (left + tick), lowRight.process (right + tick));
    }
    return out;
}

Stereo renderShaker (const ShakerRecipe& r, Random& rng)
{
    Stereo out (framesFor (r.seconds));

    // Bead grains land densest at the start of the shake.
    std::vector<double> grainAt (out.size(), 0.0);
    for (int g = 0; g < r.grains; ++g)
    {
        // The power pulls grains towards the start: a draw of 0.5 lands at about 0.33 of the span.
        const double when = r.attack + r.grainSpan * std::pow (rng.unit(), 1.6);
        const auto frame = framesFor (when);
        // Grains past the end are dropped, and those sharing a frame add up.
        if (frame < grainAt.size())
            grainAt[frame] += rng.bipolar() * decay (when, r.grainSpan * 0.6);
    }

    struct Side
    {
        FilterChain noise, beads, lowPass;
    };
    std::array<Side, 2> sides;
    for (auto& side : sides)
    {
        side.noise = highPassChain (r.highPassHz);
        side.noise.then (Biquad::peak (r.bandHz, r.bandQ, 6));
        side.beads.then (Biquad::bandPass (r.grainHz, r.grainQ)).then (Biquad::highPass (r.highPassHz * 0.7, 0.7));
        side.lowPass = lowPassChain (r.lowPassHz);
    }

    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double> (i) / kSampleRate;
        const double env = attackDecay (t, r.attack, r.decayTau);
        const auto noise = stereoNoise (rng, r.width);
        const double beads = grainAt[i] * 18.0;
        // The beads take no env here, since their fade was already set in grainAt. Each grain is a
        // one-frame impulse that makes the band-pass ring.
        const double left = sides[0].noise.process (noise.left) * r.noiseLevel * env + sides[0].beads.process (beads);
        const double right = sides[1].noise.process (noise.right) * r.noiseLevel * env + sides[1].beads.process (beads * 0.9);
        out.add (i, sides[0].lowPass.process (left), sides[1].lowPass.process (right));
    }
    return out;
}
} // namespace samplegen
