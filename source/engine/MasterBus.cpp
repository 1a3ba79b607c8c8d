#include "engine/MasterBus.h"

#include <algorithm>
#include <cmath>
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

BiquadCoefficients normalised (double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
}
} // namespace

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

    std::fill (std::begin (delayLeft), std::end (delayLeft), 0.0f);
    std::fill (std::begin (delayRight), std::end (delayRight), 0.0f);
    writeIndex = 0;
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
    for (int i = 0; i < n; ++i)
    {
        if (! std::isfinite (left[i]))
            left[i] = 0.0f;
        if (! std::isfinite (right[i]))
            right[i] = 0.0f;
    }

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
    int w = writeIndex;

    for (int i = 0; i < n; ++i)
    {
        delayLeft[w] = left[i];
        delayRight[w] = right[i];

        // Both channels drive one gain.
        const float peak = std::max (std::abs (left[i]), std::abs (right[i]));
        const float staticGain = peak <= threshold ? 1.0f : std::pow (threshold / peak, exponent);

        const float f = g > staticGain ? attackCoefficient : releaseCoefficient;
        g = staticGain + (g - staticGain) * f;

        // The sample written 63 samples ago.
        const int r = (w + 1) & (ringSize - 1);
        const float xl = delayLeft[r];
        const float xr = delayRight[r];

        left[i] = std::tanh (1.5f * (dry * xl + wetScale * g * xl)) / 1.5f * outputGain;
        right[i] = std::tanh (1.5f * (dry * xr + wetScale * g * xr)) / 1.5f * outputGain;

        w = (w + 1) & (ringSize - 1);
    }

    envelopeGain = g;
    writeIndex = w;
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

    const auto padded = static_cast<size_t> (n) + lookAheadSamples;
    std::vector<float> workLeft (padded, 0.0f);
    std::vector<float> workRight (padded, 0.0f);
    std::copy (left, left + n, workLeft.begin());
    std::copy (right, right + n, workRight.begin());

    bus.process (workLeft.data(), workRight.data(), static_cast<int> (padded), settings);

    std::copy (workLeft.begin() + lookAheadSamples, workLeft.end(), left);
    std::copy (workRight.begin() + lookAheadSamples, workRight.end(), right);
}
} // namespace grovik
