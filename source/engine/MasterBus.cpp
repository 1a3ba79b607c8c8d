#include "engine/MasterBus.h"

#include "engine/PageMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace grovik
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double lowShelfHz = 120.0;
constexpr double highShelfHz = 6000.0;
constexpr double bellHz = 1000.0;

// Gains below 0.001 dB count as flat; a gain that is not a number as well.
float flushTiny (float gainDb) noexcept
{
    return std::abs (gainDb) >= 0.001f && std::isfinite (gainDb) ? gainDb : 0.0f;
}

// exp(x) - 1 for 0 <= x <= 40 without a library call: x = k ln 2 + r with |r| <= ln 2 / 2, then
// expm1(r) by its series to the 11th power (truncation below 1e-14 of the result) and
// 2^k (expm1(r) + 1) - 1, which for k = 0 is expm1(r) itself, with no cancellation near 0.
// Straight-line code, so a loop of it runs on vector registers.
inline double expm1NonNegative (double x) noexcept
{
    constexpr double log2e = 1.4426950408889634;
    constexpr double ln2High = 0.693147180369123816490;     // low 32 bits zero: k * ln2High is exact
    constexpr double ln2Low = 1.90821492927058770002e-10;
    constexpr double roundingShift = 6755399441055744.0;    // 1.5 * 2^52: adding it rounds to a whole number
    const double shifted = x * log2e + roundingShift;
    const double k = shifted - roundingShift;
    const double r = (x - k * ln2High) - k * ln2Low;

    double p = 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r;

    // 2^k from the whole number the shift left in the low bits.
    std::int64_t bits;
    std::memcpy (&bits, &shifted, sizeof bits);
    std::int64_t shiftBits;
    std::memcpy (&shiftBits, &roundingShift, sizeof shiftBits);
    const std::int64_t scaleBits = (bits - shiftBits + 1023) << 52;
    double scale;
    std::memcpy (&scale, &scaleBits, sizeof scale);
    return scale * p + (scale - 1.0);
}

BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace

// Sets the samples that are not numbers (or infinite) to silence; whether there were any. On the
// bits, without a branch per sample.
bool silenceNonFinite (float* samples, int n) noexcept
{
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t found = 0;
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        const std::uint32_t bad = (bits & exponentBits) == exponentBits ? 0xffffffffu : 0u;
        found |= bad;
        bits &= ~bad;
        std::memcpy (samples + i, &bits, sizeof bits);
    }
    return found != 0;
}

void tanhInPlace (float* values, int n) noexcept
{
    // tanh |x| = expm1 (2|x|) / (expm1 (2|x|) + 2). From |x| = 20 on it is 1 in double
    // precision, so |x| is clamped there (on the bits, which keeps the loops free of branches and
    // lets them run on vector registers); the sign is put back and a not-a-number passes through.
    constexpr std::uint32_t signBit = 0x80000000u;
    constexpr std::uint32_t twentyBits = 0x41a00000u;   // 20.0f
    constexpr std::uint32_t infinityBits = 0x7f800000u;
    constexpr int chunk = 64;
    double work[chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        float* v = values + start;
        for (int i = 0; i < length; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, v + i, sizeof bits);
            const std::uint32_t magnitude = std::min (bits & ~signBit, twentyBits);
            float a;
            std::memcpy (&a, &magnitude, sizeof a);
            work[i] = 2.0 * (double) a;
        }
        for (int i = 0; i < length; ++i)
        {
            const double em = expm1NonNegative (work[i]);
            work[i] = em / (em + 2.0);
        }
        for (int i = 0; i < length; ++i)
        {
            std::uint32_t bits;
            std::memcpy (&bits, v + i, sizeof bits);
            const auto t = (float) work[i];
            std::uint32_t result;
            std::memcpy (&result, &t, sizeof result);
            const std::uint32_t notANumber = 0u - (std::uint32_t) ((bits & ~signBit) > infinityBits);
            result = ((result | (bits & signBit)) & ~notANumber) | (bits & notANumber);
            std::memcpy (v + i, &result, sizeof result);
        }
    }
}

BiquadCoefficients designShelfBand (bool highShelf, double sampleRate, double frequency, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * frequency / sampleRate;
    const double cosW0 = std::cos (w0);
    const double alpha = std::sin (w0) / 2.0 * std::sqrt (2.0);
    const double k = 2.0 * std::sqrt (A) * alpha;

    if (highShelf)
        return normalised (A * ((A + 1) + (A - 1) * cosW0 + k),
                           -2.0 * A * ((A - 1) + (A + 1) * cosW0),
                           A * ((A + 1) + (A - 1) * cosW0 - k),
                           (A + 1) - (A - 1) * cosW0 + k,
                           2.0 * ((A - 1) - (A + 1) * cosW0),
                           (A + 1) - (A - 1) * cosW0 - k);

    return normalised (A * ((A + 1) - (A - 1) * cosW0 + k),
                       2.0 * A * ((A - 1) - (A + 1) * cosW0),
                       A * ((A + 1) - (A - 1) * cosW0 - k),
                       (A + 1) + (A - 1) * cosW0 + k,
                       -2.0 * ((A - 1) + (A + 1) * cosW0),
                       (A + 1) + (A - 1) * cosW0 - k);
}

BiquadCoefficients designBellBand (double sampleRate, double gainDb)
{
    const double A = std::pow (10.0, gainDb / 40.0);
    const double w0 = 2.0 * pi * bellHz / sampleRate;
    const double alpha = std::sin (w0) / 1.4;
    const double cosW0 = std::cos (w0);
    return normalised (1.0 + alpha * A, -2.0 * cosW0, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosW0, 1.0 - alpha / A);
}

//==============================================================================
void MasterBus::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    // A 20 ms glide, taken once per 32-sample chunk.
    gainSmoothing = std::exp (-static_cast<double> (chunkSize) / (sampleRate * 0.02));

    for (int b = 0; b < numBands; ++b)
    {
        currentGainDb[b] = 0.0;
        clearBandState (b);
    }

    attackCoefficient = static_cast<float> (std::exp (-1.0 / (sampleRate * 0.003)));
    releaseCoefficient = static_cast<float> (std::exp (-1.0 / (sampleRate * 0.06)));

    std::fill (std::begin (historyLeft), std::end (historyLeft), 0.0f);
    std::fill (std::begin (historyRight), std::end (historyRight), 0.0f);
    envelopeGain = 1.0f;
}

void MasterBus::setTargetGains (float lowDb, float midDb, float highDb) noexcept
{
    targetGainDb[0] = flushTiny (lowDb);
    targetGainDb[1] = flushTiny (midDb);
    targetGainDb[2] = flushTiny (highDb);
}

void MasterBus::setEqGains() noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        currentGainDb[b] = targetGainDb[b];
        designBand (b, currentGainDb[b]);
        clearBandState (b);
    }
}

void MasterBus::jumpToEqGains (float lowDb, float midDb, float highDb) noexcept
{
    setTargetGains (lowDb, midDb, highDb);
    for (int b = 0; b < numBands; ++b)
        if (currentGainDb[b] != targetGainDb[b])
        {
            currentGainDb[b] = targetGainDb[b];
            designBand (b, currentGainDb[b]);
            if (currentGainDb[b] == 0.0)
                clearBandState (b);
        }
}

void MasterBus::designBand (int band, double gainDb) noexcept
{
    switch (band)
    {
        case 0: bands[0] = designShelfBand (false, sampleRate, lowShelfHz, gainDb); break;
        case 1: bands[1] = designBellBand (sampleRate, gainDb); break;
        default: bands[2] = designShelfBand (true, sampleRate, highShelfHz, gainDb); break;
    }
}

void MasterBus::clearBandState (int band) noexcept
{
    std::fill (std::begin (bandState[band]), std::end (bandState[band]), 0.0);
}

bool MasterBus::allBandsFlat() const noexcept
{
    for (int b = 0; b < numBands; ++b)
        if (targetGainDb[b] != 0.0f || currentGainDb[b] != 0.0)
            return false;
    return true;
}

//==============================================================================
void MasterBus::process (float* left, float* right, int n, const MasterBusSettings& settings) noexcept
{
    if (n <= 0)
        return;

    // Whatever reaches the output stage must be a number: a bad sample becomes silence and
    // never gets into the filter state.
    silenceNonFinite (left, n);
    silenceNonFinite (right, n);

    setTargetGains (settings.lowDb, settings.midDb, settings.highDb);
    processEq (left, right, n);
    processCompressor (left, right, n, settings);
}

void MasterBus::processEq (float* left, float* right, int n) noexcept
{
    if (allBandsFlat())
        return;

    for (int start = 0; start < n; start += chunkSize)
    {
        const int length = std::min (chunkSize, n - start);

        for (int b = 0; b < numBands; ++b)
        {
            const double target = targetGainDb[b];
            if (currentGainDb[b] == target)
                continue;

            double next = target + (currentGainDb[b] - target) * gainSmoothing;
            if (std::abs (next - target) <= 0.01)
                next = target;

            currentGainDb[b] = next;
            designBand (b, next);
            if (next == 0.0)
                clearBandState (b);
        }

        if (allBandsFlat())
        {
            for (int b = 0; b < numBands; ++b)
                clearBandState (b);
            return;
        }

        filterChunk (left + start, right + start, length);
    }
}

void MasterBus::filterChunk (float* left, float* right, int n) noexcept
{
    for (int b = 0; b < numBands; ++b)
    {
        if (currentGainDb[b] == 0.0)
            continue;

        const auto& c = bands[b];
        auto* state = bandState[b];

        // Transposed direct form II in double precision; left uses s[0], s[1], right s[2], s[3].
        for (int channel = 0; channel < 2; ++channel)
        {
            float* samples = channel == 0 ? left : right;
            double s1 = state[2 * channel];
            double s2 = state[2 * channel + 1];

            for (int i = 0; i < n; ++i)
            {
                const double x = samples[i];
                const double y = c.b0 * x + s1;
                s1 = c.b1 * x - c.a1 * y + s2;
                s2 = c.b2 * x - c.a2 * y;
                samples[i] = static_cast<float> (y);
            }

            state[2 * channel] = s1;
            state[2 * channel + 1] = s2;
        }
    }
}

void MasterBus::processCompressor (float* left, float* right, int n, const MasterBusSettings& settings) noexcept
{
    // A punch that is not a number counts as none; a volume that is not a number as silence.
    const float c = settings.punch > 0.0f ? std::min (settings.punch, 1.0f) : 0.0f;
    const float threshold = std::pow (10.0f, -0.4f); // -8 dB peak
    const float ratio = 1.0f + 6.0f * c;
    const float exponent = 1.0f - 1.0f / ratio;
    const float makeup = 1.0f + 0.6f * c;
    const float dry = 1.0f - c;
    const float wetScale = c * makeup;
    const float outputGain = settings.volumeDb > -100.0f ? std::pow (10.0f, settings.volumeDb * 0.05f) : 0.0f;

    float g = envelopeGain;

    // A chunk at a time: the envelope runs sample by sample on the new inputs; the look-ahead
    // line (the history, then the chunk) gives each output its input from 63 samples before, and
    // the mix, the saturation and the volume take the chunk's values at once.
    constexpr int chunk = 64;
    float gains[chunk];
    float lineLeft[lookAheadSamples + chunk];
    float lineRight[lookAheadSamples + chunk];
    float saturating[2][chunk];
    for (int start = 0; start < n; start += chunk)
    {
        const int length = std::min (chunk, n - start);
        const float* inLeft = left + start;
        const float* inRight = right + start;
        for (int j = 0; j < length; ++j)
        {
            // Both channels drive one gain. Without punch the ratio is 1: no gain reduction.
            const float peak = std::max (std::abs (inLeft[j]), std::abs (inRight[j]));
            const float staticGain = peak <= threshold || exponent == 0.0f ? 1.0f : std::pow (threshold / peak, exponent);

            const float f = g > staticGain ? attackCoefficient : releaseCoefficient;
            g = staticGain + (g - staticGain) * f;
            gains[j] = g;
        }

        std::copy (std::begin (historyLeft), std::end (historyLeft), lineLeft);
        std::copy (std::begin (historyRight), std::end (historyRight), lineRight);
        std::copy (inLeft, inLeft + length, lineLeft + lookAheadSamples);
        std::copy (inRight, inRight + length, lineRight + lookAheadSamples);
        for (int j = 0; j < length; ++j)
        {
            const float xl = lineLeft[j];
            const float xr = lineRight[j];
            saturating[0][j] = 1.5f * (dry * xl + wetScale * gains[j] * xl);
            saturating[1][j] = 1.5f * (dry * xr + wetScale * gains[j] * xr);
        }
        std::copy (lineLeft + length, lineLeft + length + lookAheadSamples, historyLeft);
        std::copy (lineRight + length, lineRight + length + lookAheadSamples, historyRight);

        tanhInPlace (saturating[0], length);
        tanhInPlace (saturating[1], length);
        for (int j = 0; j < length; ++j)
        {
            left[start + j] = saturating[0][j] / 1.5f * outputGain;
            right[start + j] = saturating[1][j] / 1.5f * outputGain;
        }
    }

    envelopeGain = g;
}

//==============================================================================
void MasterBus::processOffline (float* left, float* right, int n, double rate, const MasterBusSettings& settings)
{
    if (n <= 0 || left == nullptr || right == nullptr)
        return;

    MasterBus bus;
    bus.prepare (rate);
    bus.setTargetGains (settings.lowDb, settings.midDb, settings.highDb);
    bus.setEqGains();

    // Fresh memory of megabytes for a whole render: its pages are mapped in one call each rather
    // than faulted in one by one.
    const auto padded = static_cast<size_t> (n) + lookAheadSamples;
    std::vector<float> workLeft, workRight;
    for (auto* work : { &workLeft, &workRight })
    {
        work->reserve (padded);
        mapForWriting (work->data(), padded * sizeof (float));
        work->resize (padded, 0.0f);
    }
    std::copy (left, left + n, workLeft.begin());
    std::copy (right, right + n, workRight.begin());

    bus.process (workLeft.data(), workRight.data(), static_cast<int> (padded), settings);

    std::copy (workLeft.begin() + lookAheadSamples, workLeft.end(), left);
    std::copy (workRight.begin() + lookAheadSamples, workRight.end(), right);
}
} // namespace grovik
