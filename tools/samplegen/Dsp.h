#pragma once

// Small, deterministic building blocks for drum synthesis: a seeded noise source, RBJ biquads,
// band-limited squares, decaying resonant modes and a compact stereo room. Everything runs in
// double precision at the one rate the factory samples are written at.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace samplegen
{
constexpr double kSampleRate = 44100.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

inline std::size_t framesFor (double seconds)
{
    return static_cast<std::size_t> (std::lround (seconds * kSampleRate));
}

// splitmix64: tiny, fast and identical on every platform, unlike the standard distributions.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    double unit() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }
    double bipolar() { return unit() * 2.0 - 1.0; }
    double range (double low, double high) { return low + (high - low) * unit(); }

private:
    std::uint64_t state;
};

struct Stereo
{
    explicit Stereo (std::size_t frames) : left (frames, 0.0), right (frames, 0.0) {}

    std::size_t size() const { return left.size(); }
    void add (std::size_t i, double value) { left[i] += value; right[i] += value; }
    void add (std::size_t i, double l, double r) { left[i] += l; right[i] += r; }

    std::vector<double> left, right;
};

// Transposed direct form II biquad with the usual cookbook designs.
class Biquad
{
public:
    Biquad() = default;

    static Biquad lowPass (double hz, double q)
    {
        const auto [c, alpha] = prewarp (hz, q);
        return { (1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha };
    }

    static Biquad highPass (double hz, double q)
    {
        const auto [c, alpha] = prewarp (hz, q);
        return { (1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha };
    }

    // Unity gain at the centre.
    static Biquad bandPass (double hz, double q)
    {
        const auto [c, alpha] = prewarp (hz, q);
        return { alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha };
    }

    static Biquad peak (double hz, double q, double gainDb)
    {
        const auto [c, alpha] = prewarp (hz, q);
        const double a = std::pow (10.0, gainDb / 40.0);
        return { 1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a };
    }

    double process (double x)
    {
        const double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }

private:
    Biquad (double nb0, double nb1, double nb2, double na0, double na1, double na2)
        : b0 (nb0 / na0), b1 (nb1 / na0), b2 (nb2 / na0), a1 (na1 / na0), a2 (na2 / na0)
    {
    }

    struct Warp
    {
        double cosine, alpha;
    };

    static Warp prewarp (double hz, double q)
    {
        const double w = kTwoPi * std::clamp (hz, 5.0, 0.45 * kSampleRate) / kSampleRate;
        return { std::cos (w), std::sin (w) / (2.0 * std::max (q, 0.05)) };
    }

    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
};

// A chain of biquads applied in order; an empty chain passes the signal through.
class FilterChain
{
public:
    FilterChain& then (Biquad stage)
    {
        stages.push_back (stage);
        return *this;
    }

    double process (double x)
    {
        for (auto& s : stages)
            x = s.process (x);
        return x;
    }

private:
    std::vector<Biquad> stages;
};

// Square wave with polyBLEP edges, so banks of them stay metallic rather than aliased hash.
class Square
{
public:
    explicit Square (double hz, double startPhase = 0.0) : phase (startPhase), step (hz / kSampleRate) {}

    double next()
    {
        double v = phase < 0.5 ? 1.0 : -1.0;
        v += blep (phase);
        v -= blep (std::fmod (phase + 0.5, 1.0));
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
        return v;
    }

private:
    double blep (double t) const
    {
        if (t < step)
        {
            t /= step;
            return t + t - t * t - 1.0;
        }
        if (t > 1.0 - step)
        {
            t = (t - 1.0) / step;
            return t * t + t + t + 1.0;
        }
        return 0.0;
    }

    double phase, step;
};

// A decaying sinusoid computed by complex rotation: two multiplies per sample, no sin().
class Mode
{
public:
    Mode (double hz, double level, double tau, double startPhase = 0.0)
    {
        const double r = std::exp (-1.0 / (std::max (tau, 1e-4) * kSampleRate));
        const double w = kTwoPi * std::min (hz, 0.49 * kSampleRate) / kSampleRate;
        cr = r * std::cos (w);
        ci = r * std::sin (w);
        zr = level * std::cos (startPhase);
        zi = level * std::sin (startPhase);
    }

    double next()
    {
        const double out = zi;
        const double nr = zr * cr - zi * ci;
        zi = zr * ci + zi * cr;
        zr = nr;
        return out;
    }

private:
    double cr = 0, ci = 0, zr = 0, zi = 0;
};

inline double decay (double t, double tau) { return std::exp (-t / tau); }

// Rises with time constant `attack`, then falls with `tau`; peaks near 1.
inline double attackDecay (double t, double attack, double tau)
{
    if (attack <= 0.0)
        return std::exp (-t / tau);
    return (1.0 - std::exp (-t / attack)) * std::exp (-t / tau);
}

// tanh saturation scaled so that full level stays full level; drive 1 or less passes through.
inline double saturate (double x, double drive)
{
    if (drive <= 1.0)
        return x;
    return std::tanh (x * drive) / std::tanh (drive);
}

inline double crush (double x, int bits)
{
    if (bits <= 0)
        return x;
    const double steps = std::ldexp (1.0, bits - 1);
    return std::round (x * steps) / steps;
}

// A compact stereo room (parallel damped combs into series all-passes, left and right tuned
// apart). Used for the air around claps and roomy snares.
class Room
{
public:
    Room (double size, double damping, double scale)
    {
        static constexpr int combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
        static constexpr int allPassTunings[] = { 556, 441, 341, 225 };
        constexpr int stereoSpread = 23;
        for (int side = 0; side < 2; ++side)
        {
            for (int tuning : combTunings)
                combs[side].push_back (Comb (scaled (tuning + side * stereoSpread, scale), size, damping));
            for (int tuning : allPassTunings)
                allPasses[side].push_back (AllPass (scaled (tuning + side * stereoSpread, scale)));
        }
    }

    // Adds `wet` times the room's answer to `input` into `out`.
    void process (const std::vector<double>& input, Stereo& out, double wet)
    {
        for (std::size_t i = 0; i < input.size() && i < out.size(); ++i)
        {
            const double in = input[i] * 0.015;
            double sides[2] = {};
            for (int side = 0; side < 2; ++side)
            {
                double sum = 0;
                for (auto& c : combs[side])
                    sum += c.process (in);
                for (auto& a : allPasses[side])
                    sum = a.process (sum);
                sides[side] = sum;
            }
            out.add (i, wet * sides[0], wet * sides[1]);
        }
    }

private:
    static std::size_t scaled (int tuning, double scale)
    {
        return static_cast<std::size_t> (std::max (1.0, std::round (tuning * scale)));
    }

    class Comb
    {
    public:
        Comb (std::size_t length, double feedbackAmount, double dampingAmount)
            : buffer (length, 0.0), feedback (feedbackAmount), damp (dampingAmount) {}

        double process (double x)
        {
            const double y = buffer[index];
            filtered = y * (1.0 - damp) + filtered * damp;
            buffer[index] = x + filtered * feedback;
            index = (index + 1) % buffer.size();
            return y;
        }

    private:
        std::vector<double> buffer;
        std::size_t index = 0;
        double feedback, damp, filtered = 0;
    };

    class AllPass
    {
    public:
        explicit AllPass (std::size_t length) : buffer (length, 0.0) {}

        double process (double x)
        {
            const double delayed = buffer[index];
            buffer[index] = x + delayed * 0.5;
            index = (index + 1) % buffer.size();
            return delayed - x;
        }

    private:
        std::vector<double> buffer;
        std::size_t index = 0;
    };

    std::vector<Comb> combs[2];
    std::vector<AllPass> allPasses[2];
};
} // namespace samplegen
