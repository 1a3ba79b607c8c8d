#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <complex>
#include <functional>
#include <vector>

namespace grovik
{
// In-place forward transform of a power-of-two length, unscaled (X_k = sum x_n e^(-2 pi i k n / N)).
void fftRadix2 (std::vector<std::complex<float>>& data);

// The EQ editor's peak-hold spectrum of the tapped track: the last 4096 samples, Hann-windowed and
// transformed whenever new samples arrived, each bin held and falling 0.6 dB per update down to
// -90 dB. Message thread only; the samples come from a pull function that reads the engine's
// lock-free analyser FIFO.
class SpectrumAnalyser
{
public:
    static constexpr int fftOrder = 12;
    static constexpr int fftSize = 1 << fftOrder; // 4096
    static constexpr int numBins = fftSize / 2;   // 2048
    static constexpr float floorDb = -90.0f;
    static constexpr float fallPerUpdate = 0.6f;
    static constexpr double sampleRate = 44100.0;
    static constexpr double binHz = sampleRate / fftSize; // 10.7666015625

    SpectrumAnalyser();

    // Pulls every waiting sample (2048 at a time) and updates the spectrum; true when it needs
    // a repaint: some bin is above the floor now or was at the previous update.
    bool update (const std::function<int (float*, int)>& tapSource);

    // The level a pixel column from f0 to f1 Hz shows: interpolated between bins when the column
    // spans less than a bin, else the loudest bin it covers.
    float levelBetween (double f0, double f1) const;

    std::array<float, fftSize> tapRing {};
    int tapWriteIndex = 0;
    std::vector<std::complex<float>> fftBuffer;
    std::array<float, numBins> spectrumDb {};
    bool spectrumActive = false;

private:
    juce::dsp::FFT fft { fftOrder };
    std::vector<std::complex<float>> fftOutput;
    std::array<float, fftSize> window {};
    std::array<float, numBins> pulled {};
};
} // namespace grovik
