#pragma once

// The last stage of the stereo output: a three-band equaliser whose gains glide to new
// settings, a look-ahead peak compressor mixed in parallel with the dry signal by the punch
// amount, a soft saturation and the master volume. The compressor looks 63 samples ahead, which
// is the latency the processor reports to the host.

namespace grovik
{
struct MasterBusSettings
{
    float lowDb = 0.0f;    // "MasterLow"
    float midDb = 0.0f;    // "MasterMid"
    float highDb = 0.0f;   // "MasterHigh"
    float punch = 0.0f;    // "MasterPunch", 0..1
    float volumeDb = 0.0f; // "MasterVolume"
};

// Normalised biquad coefficients (already divided by a0).
struct BiquadCoefficients
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
};

// Cookbook shelving filter with slope 1.
BiquadCoefficients designShelfBand (bool highShelf, double sampleRate, double frequency, double gainDb);

// Cookbook peaking filter at 1 kHz with Q 0.7.
BiquadCoefficients designBellBand (double sampleRate, double gainDb);

// Sets the samples that are not numbers or infinite to silence; whether there were any.
bool silenceNonFinite (float* samples, int n) noexcept;

// The hyperbolic tangent of each of n values, in place: worked out in double precision, so each
// result is the float nearest the exact value (a whole block of values at once, without a
// library call per value).
void tanhInPlace (float* values, int n) noexcept;

class MasterBus
{
public:
    static constexpr int lookAheadSamples = 63;
    static constexpr int numBands = 3;

    MasterBus() = default;

    // Message side, while the audio callback is not running: resets glide, filter state,
    // look-ahead and envelope; the target gains and designed bands survive.
    void prepare (double newSampleRate);

    // Audio thread: n samples of both channels in place. Allocates nothing.
    void process (float* left, float* right, int n, const MasterBusSettings& settings) noexcept;

    // A whole stereo buffer through a fresh instance, starting at its gains without a glide and
    // with the look-ahead removed: the output is aligned with the input and n samples long.
    static void processOffline (float* left, float* right, int n, double sampleRate, const MasterBusSettings& settings);

    // Designs all bands at once for their targets, with no glide, and clears their state.
    void setEqGains() noexcept;
    // Audio thread: the bands take these gains at once, with no glide; their state is kept.
    void jumpToEqGains (float lowDb, float midDb, float highDb) noexcept;

    // Sets the gains the bands glide to; gains below 0.001 dB count as 0.
    void setTargetGains (float lowDb, float midDb, float highDb) noexcept;

    // The equaliser alone, as process runs it after taking the targets.
    void processEq (float* left, float* right, int n) noexcept;

    double getSampleRate() const noexcept { return sampleRate; }
    double getGainSmoothing() const noexcept { return gainSmoothing; }
    double getCurrentGainDb (int band) const noexcept { return currentGainDb[band]; }
    float getEnvelopeGain() const noexcept { return envelopeGain; }

private:
    static constexpr int chunkSize = 32;

    double sampleRate = 44100.0;
    double gainSmoothing = 0.0;
    float targetGainDb[numBands] {};
    double currentGainDb[numBands] {};
    BiquadCoefficients bands[numBands] {};
    double bandState[numBands][4] {};
    // The last lookAheadSamples inputs, oldest first: what the compressor's output still owes.
    float historyLeft[lookAheadSamples] {};
    float historyRight[lookAheadSamples] {};
    float envelopeGain = 1.0f;
    float attackCoefficient = 0.005f;
    float releaseCoefficient = 0.3f;

    void designBand (int band, double gainDb) noexcept;
    void clearBandState (int band) noexcept;
    bool allBandsFlat() const noexcept;
    void filterChunk (float* left, float* right, int n) noexcept;
    void processCompressor (float* left, float* right, int n, const MasterBusSettings& settings) noexcept;
};
} // namespace grovik
