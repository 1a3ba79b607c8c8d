/*
 * Turns audio pulled from a tap into decibel levels per frequency bin for a display. Each update
 * empties the tap into a ring, transforms the newest fftSize samples under a Hann window and lets
 * bins rise at once but fall slowly; levelBetween then reads the stored bins.
 */
#include "ui/instrument/SpectrumAnalyser.h"

#include <cmath>

namespace grovik
{
void fftRadix2 (std::vector<std::complex<float>>& data)
{
    const int n = (int) data.size();
    // Data of any other length is left unchanged.
    if (n < 2 || ! juce::isPowerOfTwo (n))
        return;
    int order = 0;
    while ((1 << order) < n)
        ++order;
    juce::dsp::FFT fft (order);
    std::vector<std::complex<float>> out (data.size());
    fft.perform (data.data(), out.data(), false);
    data.swap (out);
}

SpectrumAnalyser::SpectrumAnalyser() : fftBuffer ((size_t) fftSize), fftOutput ((size_t) fftSize)
{
    spectrumDb.fill (floorDb);
    // Periodic Hann window.
    for (int i = 0; i < fftSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) fftSize);
}

bool SpectrumAnalyser::update (const std::function<int (float*, int)>& tapSource)
{
    if (! tapSource)
        return false;

    bool arrived = false;
    // Runs until the tap returns zero or less, so a source must run dry at some point.
    for (;;)
    {
        const int got = tapSource (pulled.data(), (int) pulled.size());
        if (got <= 0)
            break;
        arrived = true;
        for (int i = 0; i < std::min (got, (int) pulled.size()); ++i)
        {
            tapRing[(size_t) tapWriteIndex] = pulled[(size_t) i];
            tapWriteIndex = (tapWriteIndex + 1) % fftSize;
        }
    }

    if (arrived)
    {
        // After writing, tapWriteIndex points at the oldest sample, so reading from there gives
        // time order.
        for (int i = 0; i < fftSize; ++i)
            fftBuffer[(size_t) i] = { window[(size_t) i] * tapRing[(size_t) ((tapWriteIndex + i) % fftSize)], 0.0f };
        fft.perform (fftBuffer.data(), fftOutput.data(), false);
        fftBuffer.swap (fftOutput);
        for (int k = 0; k < numBins; ++k)
        {
            const float decayed = std::max (spectrumDb[(size_t) k] - fallPerUpdate, floorDb);
            // The window halves a sine's level and the spectrum splits it between two mirrored
            // bins, so 4 / fftSize restores its amplitude: 1.0 on a bin's centre reads 0 dB, 0.5
            // about -6 dB.
            const float m = std::abs (fftBuffer[(size_t) k]) * 4.0f / (float) fftSize;
            const float level = m > 0.0f ? std::max (20.0f * std::log10 (m), floorDb) : floorDb;
            spectrumDb[(size_t) k] = std::max (level, decayed);
        }
    }
    else
    {
        for (auto& bin : spectrumDb)
            bin = std::max (bin - fallPerUpdate, floorDb);
    }

    bool active = false;
    for (auto bin : spectrumDb)
        if (bin > floorDb)
        {
            active = true;
            break;
        }
    // One more repaint follows the last active update, so the display is also drawn at the floor.
    const bool repaint = active || spectrumActive;
    spectrumActive = active;
    return repaint;
}

float SpectrumAnalyser::levelBetween (double f0, double f1) const
{
    const double lo = f0 / binHz, hi = f1 / binHz;
    if (hi - lo < 1.0)
    {
        // The limit keeps bin i + 1 in range. Positions 10.2 to 10.6 meet at 10.4: 0.6 of bin 10
        // plus 0.4 of bin 11.
        const double c = juce::jlimit (0.0, (double) numBins - 2.0, (lo + hi) / 2.0);
        const int i = (int) std::floor (c);
        const double t = c - i;
        return (float) ((1.0 - t) * spectrumDb[(size_t) i] + t * spectrumDb[(size_t) i + 1]);
    }
    float level = floorDb;
    bool any = false;
    // Takes the loudest bin, so narrow peaks survive: 20.7 to 23.2 covers bins 20 to 23.
    for (int k = std::max (0, (int) lo); k <= (int) hi && k < numBins; ++k)
    {
        level = any ? std::max (level, spectrumDb[(size_t) k]) : spectrumDb[(size_t) k];
        any = true;
    }
    return any ? level : floorDb;
}
} // namespace grovik
