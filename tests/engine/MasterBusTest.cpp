/*
 * Checks a stereo master bus: a three-band equaliser, a compressor with 63 samples of look-ahead,
 * a tanh saturation and a volume, plus the free functions for filter design, tanh and silencing
 * non-finite samples. Most bus tests fill a Stereo buffer, prepare a bus at a sample rate and let
 * run process the buffer in place, then compare it with a formula or with a second bus. Live
 * output lags its input by 63 samples and offline output does not, so comparisons shift their
 * index accordingly. A bus carries equaliser gains, envelope and delayed samples from call to
 * call, so each scenario starts with a bus of its own.
 */
#include "engine/MasterBus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

namespace
{
using grovik::MasterBus;
using grovik::MasterBusSettings;

// Two channels of equal length that start silent. The size is read from the left one, so a test
// that resized one channel alone would make process run past the shorter one.
struct Stereo
{
    explicit Stereo (int n) : left ((size_t) n, 0.0f), right ((size_t) n, 0.0f) {}
    std::vector<float> left;
    std::vector<float> right;
    int size() const { return (int) left.size(); }
};

// The fixed seed gives the same samples on each run of a build. Both channels draw in turn from
// one generator, so they differ from each other and a swapped channel would show.
Stereo noise (int n, unsigned seed, float amplitude)
{
    Stereo s (n);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    for (int i = 0; i < n; ++i)
    {
        s.left[(size_t) i] = d (random);
        s.right[(size_t) i] = d (random);
    }
    return s;
}

// One process call over the whole buffer, which is overwritten. Tests that need the input
// afterwards must copy it first.
void run (MasterBus& bus, Stereo& s, const MasterBusSettings& settings)
{
    bus.process (s.left.data(), s.right.data(), s.size(), settings);
}

// The output stage alone, for a delayed sample x with no gain reduction.
float saturated (float x, float punch, float volumeDb)
{
    // Makeup grows with punch, from 1 at punch 0 to 1.6 at punch 1.
    const float makeup = 1.0f + 0.6f * punch;
    const float gain = std::pow (10.0f, volumeDb * 0.05f);
    // The dry and compressed paths are mixed by punch; the factor 1.0f stands where the envelope's
    // gain would be. Dividing by the same 1.5 that drives the tanh keeps small samples at their
    // level and bounds the result to 2/3 before volume. For x = 0.25, punch 0.75 and 0 dB: makeup
    // 1.45, mix 0.334, output about 0.309.
    return std::tanh (1.5f * ((1.0f - punch) * x + punch * makeup * 1.0f * x)) / 1.5f * gain;
}

TEST (MasterBus, AnImpulseComesOutAfterTheLookAheadLiveAndAtOnceOffline)
{
    // The order is low, mid and high gain in dB, then punch, then volume in dB. The 0.25 impulse
    // lies below the compressor's threshold of about 0.398, so the expected value needs no gain
    // reduction.
    const MasterBusSettings settings { 0.0f, 0.0f, 0.0f, 0.75f, 0.0f };

    MasterBus bus;
    bus.prepare (48000.0);
    Stereo live (256);
    live.left[0] = 0.25f;
    live.right[0] = -0.25f;
    run (bus, live, settings);

    for (int i = 0; i < live.size(); ++i)
    {
        const float expected = i == 63 ? saturated (0.25f, 0.75f, 0.0f) : 0.0f;
        EXPECT_FLOAT_EQ (live.left[(size_t) i], expected) << "sample " << i;
        EXPECT_FLOAT_EQ (live.right[(size_t) i], -expected) << "sample " << i;
    }

    // Across block boundaries the delay stays 63 samples.
    MasterBus chunked;
    chunked.prepare (48000.0);
    Stereo blocks (200);
    blocks.left[50] = 0.25f;
    // Blocks of 17 do not divide 200, so the last holds 13 samples. The impulse at 50 ends the
    // third block and must come out at 50 + 63 = 113, inside the seventh, so the delay line has to
    // survive several calls.
    for (int start = 0; start < 200; start += 17)
    {
        const int n = std::min (17, 200 - start);
        chunked.process (blocks.left.data() + start, blocks.right.data() + start, n, settings);
    }
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (blocks.left[(size_t) i] != 0.0f, i == 113) << "sample " << i;

    Stereo offline (100);
    offline.left[0] = 0.25f;
    offline.right[0] = -0.25f;
    // Takes no bus object, and the result has the input's length with the delay already removed:
    // the impulse stays on sample 0.
    MasterBus::processOffline (offline.left.data(), offline.right.data(), offline.size(), 48000.0, settings);
    EXPECT_EQ (offline.size(), 100);
    EXPECT_FLOAT_EQ (offline.left[0], saturated (0.25f, 0.75f, 0.0f));
    EXPECT_FLOAT_EQ (offline.right[0], -saturated (0.25f, 0.75f, 0.0f));
    for (int i = 1; i < offline.size(); ++i)
        EXPECT_EQ (offline.left[(size_t) i], 0.0f) << "sample " << i;
}

TEST (MasterBus, FlatEqualiserLeavesSamplesBitIdentical)
{
    MasterBus bus;
    bus.prepare (44100.0);
    const auto input = noise (1000, 1, 0.9f);

    // 0.0005 dB counts as flat.
    bus.setTargetGains (0.0005f, 0.0f, -0.0009f);
    auto s = input;
    bus.processEq (s.left.data(), s.right.data(), s.size());
    EXPECT_EQ (s.left, input.left);
    EXPECT_EQ (s.right, input.right);

    // After a boost glides back to 0 dB the bands drop their state and pass samples untouched.
    bus.setTargetGains (0.0f, 6.0f, 0.0f);
    // This single block of 1000 samples is shorter than the full glide to 6 dB, so the next target
    // is set while the band is still on its way up.
    auto boosted = input;
    bus.processEq (boosted.left.data(), boosted.right.data(), boosted.size());
    EXPECT_NE (boosted.left, input.left);

    bus.setTargetGains (0.0f, 0.0f, 0.0f);
    // 20 blocks are 20000 samples, over 600 glide steps of 32, far more than the return to 0 dB
    // takes. Each pass uses a new copy because processEq works in place.
    for (int i = 0; i < 20; ++i)
    {
        auto settle = input;
        bus.processEq (settle.left.data(), settle.right.data(), settle.size());
    }
    // Exactly 0.0, not merely close: the glide has to land on its target, or the band would go on
    // filtering and the comparison below would fail.
    EXPECT_EQ (bus.getCurrentGainDb (1), 0.0);
    auto after = input;
    bus.processEq (after.left.data(), after.right.data(), after.size());
    EXPECT_EQ (after.left, input.left);
    EXPECT_EQ (after.right, input.right);
}

// At punch 0 the compressed path has weight 0 and makeup is 1, so whatever the envelope does must
// not be heard. Checking starts at 63 because the earlier outputs come from the still empty delay
// line.
TEST (MasterBus, PunchZeroOnlySaturatesTheDelayedSignal)
{
    MasterBus bus;
    bus.prepare (44100.0);
    const auto input = noise (512, 2, 1.0f);   // loud enough to drive the compressor if it were on
    auto s = input;
    run (bus, s, { 0.0f, 0.0f, 0.0f, 0.0f, -3.0f });

    for (int i = 63; i < s.size(); ++i)
    {
        ASSERT_FLOAT_EQ (s.left[(size_t) i], saturated (input.left[(size_t) i - 63], 0.0f, -3.0f)) << i;
        ASSERT_FLOAT_EQ (s.right[(size_t) i], saturated (input.right[(size_t) i - 63], 0.0f, -3.0f)) << i;
    }
}

TEST (MasterBus, CompressorGainFollowsThePeakAboveTheThreshold)
{
    // -8 dB as a linear level, about 0.398.
    const float threshold = std::pow (10.0f, -0.4f);

    // A peak exactly at the threshold asks for no gain change.
    {
        MasterBus bus;
        bus.prepare (44100.0);
        Stereo s (4000);
        std::fill (s.left.begin(), s.left.end(), threshold);
        std::fill (s.right.begin(), s.right.end(), -threshold * 0.5f);
        run (bus, s, { 0.0f, 0.0f, 0.0f, 1.0f, 0.0f });
        // Compared exactly, since any gain reduction at the threshold itself, however small, would
        // be an error. At punch 1 the dry path is gone and the makeup of 1.6 alone shapes the last
        // sample.
        EXPECT_EQ (bus.getEnvelopeGain(), 1.0f);
        EXPECT_FLOAT_EQ (s.left.back(), saturated (threshold, 1.0f, 0.0f));
    }

    // A steady peak of 0 dBFS settles at (T / 1)^(1 - 1/R); the louder channel drives both.
    {
        MasterBus bus;
        bus.prepare (44100.0);
        // One second of a constant level, long enough for the envelope to settle before the last
        // sample is read.
        Stereo s (44100);
        std::fill (s.left.begin(), s.left.end(), 0.1f);
        std::fill (s.right.begin(), s.right.end(), 1.0f);
        const float punch = 0.5f;
        run (bus, s, { 0.0f, 0.0f, 0.0f, punch, 0.0f });

        // Punch 0.5 gives a ratio of 4, so the gain is 0.398 to the power 0.75, about 0.501.
        const float ratio = 1.0f + 6.0f * punch;
        const float staticGain = std::pow (threshold, 1.0f - 1.0f / ratio);
        EXPECT_NEAR (bus.getEnvelopeGain(), staticGain, 1.0e-5f);

        // Makeup is 1.3 here, so the mix is 0.5 + 0.5 * 1.3 * 0.501, about 0.826. The left
        // channel's 0.1 is below the threshold by itself, yet it must be scaled by this same
        // factor; separate envelopes would give it 1.15.
        const float makeup = 1.0f + 0.6f * punch;
        const float mixed = (1.0f - punch) + punch * makeup * staticGain;
        EXPECT_NEAR (s.left.back(), std::tanh (1.5f * mixed * 0.1f) / 1.5f, 1.0e-5f);
        EXPECT_NEAR (s.right.back(), std::tanh (1.5f * mixed * 1.0f) / 1.5f, 1.0e-5f);
    }
}

TEST (MasterBus, GainGlidesToItsTargetInChunks)
{
    MasterBus bus;
    bus.prepare (44100.0);
    // Agrees with exp (-32 / (0.02 * 44100)): a time constant of 20 ms, applied once per 32
    // samples.
    EXPECT_NEAR (bus.getGainSmoothing(), 0.96437, 1.0e-5);

    const MasterBusSettings settings { 0.0f, 6.0f, 0.0f, 0.75f, 0.0f };
    Stereo chunk (32);

    run (bus, chunk, settings);
    // One step closes a fraction of 1 - 0.96437 of the gap, about 0.21 dB of the 6.
    EXPECT_NEAR (bus.getCurrentGainDb (1), 6.0 * (1.0 - bus.getGainSmoothing()), 1.0e-9);

    // After 176 steps the gap is 6 * 0.96437^176, about 0.0101 dB. The next step would leave about
    // 0.0098, and there the gain must equal its target exactly, so these counts pin down where the
    // glide snaps.
    for (int i = 2; i <= 176; ++i)
        run (bus, chunk, settings);
    EXPECT_LT (bus.getCurrentGainDb (1), 6.0);
    EXPECT_GT (bus.getCurrentGainDb (1), 5.98);

    run (bus, chunk, settings);   // the 177th chunk, about 128 ms in
    EXPECT_EQ (bus.getCurrentGainDb (1), 6.0);
    EXPECT_EQ (bus.getCurrentGainDb (0), 0.0);

    // A block longer than a chunk takes one glide step per 32 samples.
    MasterBus longBlock;
    longBlock.prepare (44100.0);
    Stereo block (32 * 177);
    run (longBlock, block, settings);
    EXPECT_EQ (longBlock.getCurrentGainDb (1), 6.0);
}

TEST (MasterBus, WithoutPrepareOrOfflineTheGainsJumpToTheirTargets)
{
    // Left without prepare on purpose: the first process call must put the gains on their targets
    // instead of gliding there from 0 dB.
    MasterBus fresh;
    Stereo s (40);
    run (fresh, s, { -4.0f, 0.0f, 3.0f, 0.0f, 0.0f });
    EXPECT_EQ (fresh.getCurrentGainDb (0), -4.0);
    EXPECT_EQ (fresh.getCurrentGainDb (2), 3.0);

    // Offline starts at its gains: same as a live bus that has already settled there.
    const MasterBusSettings settings { 3.0f, -2.0f, 5.0f, 0.6f, -1.0f };
    const auto input = noise (2048, 3, 0.5f);

    auto offline = input;
    MasterBus::processOffline (offline.left.data(), offline.right.data(), offline.size(), 48000.0, settings);

    MasterBus live;
    live.prepare (48000.0);
    live.setTargetGains (settings.lowDb, settings.midDb, settings.highDb);
    // Has to follow setTargetGains, as it moves the current gains onto those targets. Without it
    // the live bus would glide from 0 dB and its first samples would differ from the offline ones.
    live.setEqGains();
    auto realtime = input;
    run (live, realtime, settings);

    // The live buffer ends 63 samples short of the offline result, so the last 63 offline samples
    // have no counterpart. The rest must match exactly, not just nearly.
    for (int i = 0; i + 63 < input.size(); ++i)
    {
        ASSERT_EQ (offline.left[(size_t) i], realtime.left[(size_t) i + 63]) << i;
        ASSERT_EQ (offline.right[(size_t) i], realtime.right[(size_t) i + 63]) << i;
    }
}

TEST (MasterBus, SilenceAndBadInput)
{
    // At or below -100 dB the output is exactly silent.
    {
        MasterBus bus;
        bus.prepare (44100.0);
        auto s = noise (300, 4, 0.8f);
        // The volume formula alone would give a gain of 0.00001 here, which is small but not zero,
        // so exact silence needs a case of its own.
        run (bus, s, { 2.0f, 0.0f, 0.0f, 0.75f, -100.0f });
        for (int i = 0; i < s.size(); ++i)
            ASSERT_EQ (s.left[(size_t) i], 0.0f);
    }

    // NaN and infinity never reach the output, nor the filter state behind them.
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        MasterBus bus;
        bus.prepare (44100.0);
        auto s = noise (400, 5, 0.5f);
        s.left[10] = nan;
        s.right[10] = inf;
        s.left[200] = -inf;
        // The expected input has zeros at the three bad samples; right[200] keeps its noise,
        // because a bad value on one channel must not blank the other. Equality over the whole
        // buffer shows the replacement happens before the filters, whose feedback would otherwise
        // carry a NaN into later samples.
        auto clean = s;
        clean.left[10] = 0.0f;
        clean.right[10] = 0.0f;
        clean.left[200] = 0.0f;

        const MasterBusSettings settings { 4.0f, -3.0f, 2.0f, 0.75f, 0.0f };
        run (bus, s, settings);

        MasterBus reference;
        reference.prepare (44100.0);
        run (reference, clean, settings);

        for (int i = 0; i < s.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (s.left[(size_t) i]) && std::isfinite (s.right[(size_t) i])) << i;
            ASSERT_EQ (s.left[(size_t) i], clean.left[(size_t) i]) << i;
        }
    }

    // Settings that are not numbers do not turn the output into noise either.
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        MasterBus bus;
        bus.prepare (44100.0);
        auto s = noise (300, 6, 0.5f);
        // No particular gains are expected for such settings; the check is that the output stays
        // finite.
        run (bus, s, { nan, nan, nan, nan, nan });
        for (int i = 0; i < s.size(); ++i)
            ASSERT_TRUE (std::isfinite (s.left[(size_t) i])) << i;
    }
}

TEST (MasterBus, RateZeroBehavesAs44100)
{
    MasterBus zero;
    zero.prepare (0.0);
    MasterBus standard;
    standard.prepare (44100.0);

    EXPECT_EQ (zero.getSampleRate(), 44100.0);
    EXPECT_EQ (zero.getGainSmoothing(), standard.getGainSmoothing());

    const MasterBusSettings settings { 6.0f, -6.0f, 6.0f, 0.9f, 0.0f };
    auto a = noise (5000, 7, 0.9f);
    auto b = a;
    // Both gains and envelope are moving during these 5000 samples, so equal output also covers
    // coefficients and time constants derived from the rate.
    run (zero, a, settings);
    run (standard, b, settings);
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (MasterBus, ShelfAndBellDesignsHaveTheirGains)
{
    const double rate = 48000.0;
    // Evaluates the biquad's transfer function on the unit circle, with z1 standing for one sample
    // of delay. The 1.0 in the denominator means the coefficients are already divided by a0.
    auto magnitudeDb = [rate] (const grovik::BiquadCoefficients& c, double hz)
    {
        const double w = 2.0 * 3.14159265358979323846 * hz / rate;
        const std::complex<double> z1 = std::polar (1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        const auto h = (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
        return 20.0 * std::log10 (std::abs (h));
    };

    // The flag false selects the low shelf and true the high one. At its corner frequency a shelf
    // has half its gain in dB: 3 of 6 here, -4.5 of -9 below.
    const auto low = grovik::designShelfBand (false, rate, 120.0, 6.0);
    EXPECT_NEAR (magnitudeDb (low, 10.0), 6.0, 0.1);
    EXPECT_NEAR (magnitudeDb (low, 120.0), 3.0, 0.05);
    EXPECT_NEAR (magnitudeDb (low, 10000.0), 0.0, 0.05);

    const auto high = grovik::designShelfBand (true, rate, 6000.0, -9.0);
    EXPECT_NEAR (magnitudeDb (high, 20000.0), -9.0, 0.3);
    EXPECT_NEAR (magnitudeDb (high, 6000.0), -4.5, 0.05);
    EXPECT_NEAR (magnitudeDb (high, 50.0), 0.0, 0.05);

    // The bell takes no frequency; its full gain is expected at 1000 Hz.
    const auto bell = grovik::designBellBand (rate, 4.0);
    EXPECT_NEAR (magnitudeDb (bell, 1000.0), 4.0, 0.01);
    EXPECT_NEAR (magnitudeDb (bell, 20.0), 0.0, 0.05);

    const auto flat = grovik::designShelfBand (false, rate, 120.0, 0.0);
    EXPECT_NEAR (magnitudeDb (flat, 120.0), 0.0, 1.0e-9);
}

// The saturation's tanh is the float nearest the exact value over the whole float range (the
// library's float tanh is off by up to 2 units in the last place for some inputs), keeps the
// sign of zero, gives +-1 for infinities and passes a not-a-number through.
TEST (MasterBus, SaturationTanhIsTheNearestFloatEverywhere)
{
    std::vector<float> inputs;
    // Walks the bit patterns of the non-negative finite floats, from zero through the subnormals
    // up to just below infinity at 0x7f800000. The odd step varies the low mantissa bits too, and
    // yields about 520000 values, each also tried negated.
    for (std::uint32_t bits = 0; bits < 0x7f800000u; bits += 4099u)
    {
        float x;
        std::memcpy (&x, &bits, sizeof x);
        inputs.push_back (x);
        inputs.push_back (-x);
    }
    for (float x : { 1.0e-30f, 0.001f, 0.5f, 1.0f, 1.5f, 8.9f, 9.1f, 19.99f, 20.0f, 20.01f, 3.0e38f })
    {
        inputs.push_back (x);
        inputs.push_back (-x);
    }

    auto outputs = inputs;
    // An odd length, so the chunked loops' tails are taken too.
    grovik::tanhInPlace (outputs.data(), (int) outputs.size() - 1);
    // The one element left over by the call above, which also covers a run of length 1.
    grovik::tanhInPlace (outputs.data() + outputs.size() - 1, 1);

    // The counter rises on each mismatch, but just the first five are printed. The reference is
    // the double tanh rounded to float. This comparison treats 0.0 and -0.0 as equal, hence the
    // sign checks below.
    int wrong = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (outputs[i] != (float) std::tanh ((double) inputs[i]) && wrong++ < 5)
            ADD_FAILURE() << "tanh (" << inputs[i] << ") gave " << outputs[i];
    EXPECT_EQ (wrong, 0) << "of " << inputs.size();

    float special[] = { 0.0f, -0.0f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN() };
    grovik::tanhInPlace (special, 5);
    EXPECT_FALSE (std::signbit (special[0]));
    EXPECT_TRUE (std::signbit (special[1]));
    EXPECT_EQ (special[2], 1.0f);
    EXPECT_EQ (special[3], -1.0f);
    EXPECT_TRUE (std::isnan (special[4]));
}
// The output's last guard: only values that are not numbers or infinite become silence, and it
// says whether it found any. Extremes that are numbers (the largest, the smallest, negative zero)
// pass untouched.
TEST (MasterBus, NonFiniteSamplesAndOnlyThoseBecomeSilence)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float negativeNan = -std::numeric_limits<float>::quiet_NaN();
    float samples[] = { 0.5f, inf, -0.0f, std::numeric_limits<float>::max(), -inf, std::numeric_limits<float>::denorm_min(),
                        negativeNan, -std::numeric_limits<float>::max(), std::numeric_limits<float>::signaling_NaN() };
    // Matches the samples above index by index.
    const bool expectSilenced[] = { false, true, false, false, true, false, true, false, true };
    const auto original = std::vector<float> (std::begin (samples), std::end (samples));

    EXPECT_TRUE (grovik::silenceNonFinite (samples, (int) std::size (samples)));
    for (size_t i = 0; i < std::size (samples); ++i)
    {
        if (expectSilenced[i])
        {
            EXPECT_EQ (samples[i], 0.0f) << i;
            // Comparing with 0.0f would accept -0.0 as well; negative infinity and the negative
            // NaN must also become positive zero.
            EXPECT_FALSE (std::signbit (samples[i])) << i;
        }
        else
        {
            // Compared as bytes, because == would not notice if -0.0 had turned into 0.0.
            EXPECT_EQ (std::memcmp (&samples[i], &original[i], sizeof (float)), 0) << i;
        }
    }

    // Numbers alone: nothing found, nothing changed; and an empty run.
    float numbers[] = { 1.0f, -1.0f, 0.0f, 3.0e38f };
    EXPECT_FALSE (grovik::silenceNonFinite (numbers, 4));
    EXPECT_EQ (numbers[3], 3.0e38f);
    EXPECT_FALSE (grovik::silenceNonFinite (numbers, 0));
}
} // namespace
