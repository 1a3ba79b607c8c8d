// The EQ view's analyser fed by the real processor and engine while a beat plays: at every
// period the live engine can run with, the tapped track's frames all arrive and its spectrum
// shows the same track.
#include "engine/GrovikAudioProcessor.h"
#include "engine/ProcessorTestSupport.h"
#include "ui/instrument/SpectrumAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct Tapped
{
    std::int64_t performed = 0; // engine frames performed while the track was tapped
    std::int64_t received = 0;  // frames the analyser read
    std::array<float, SpectrumAnalyser::numBins> spectrumDb {};
};

Tapped tapWhilePlaying (const juce::MemoryBlock& state, int period)
{
    constexpr double rate = 44100.0;
    constexpr int block = 128;
    auto p = std::make_unique<GrovikAudioProcessor>();
    p->setEnginePeriodFrames (period);
    p->setStateInformation (state.getData(), (int) state.getSize());
    TestPlayHead head;
    head.sampleRate = rate;
    p->setPlayHead (&head);
    p->prepareToPlay (rate, block);

    auto& engine = p->getMutableLiveEngine();
    engine.eqTapTrack = 0;
    Tapped tapped;
    const auto start = engine.framesPerformed.load();
    SpectrumAnalyser analyser;
    auto source = [&] (float* buffer, int count) {
        const int got = engine.readAudioFifo (buffer, count);
        tapped.received += got;
        return got;
    };

    // Half a second (a kick on every beat), the analyser pulling every 40 blocks as the view's
    // timer does, well before the tap's buffer fills.
    juce::AudioBuffer<float> buffer (2, block);
    for (int b = 0; b < 172; ++b)
    {
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        head.samplePosition += block;
        if (b % 40 == 39)
            analyser.update (source);
    }
    analyser.update (source);
    tapped.performed = engine.framesPerformed.load() - start;
    tapped.spectrumDb = analyser.spectrumDb;
    p->releaseResources();
    p->setPlayHead (nullptr);
    return tapped;
}
} // namespace

TEST (EqAnalyserTap, TheTappedTrackReachesTheAnalyserAtEveryPeriod)
{
    ASSERT_TRUE (installFactorySamples());
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 4, 8, 12 });
    const auto state = makeHostState (wanted);

    const auto reference = tapWhilePlaying (state, 32);
    ASSERT_GT (reference.performed, 20000);
    EXPECT_EQ (reference.received, reference.performed);
    const auto loudest = std::max_element (reference.spectrumDb.begin(), reference.spectrumDb.end());
    ASSERT_GT (*loudest, -30.0f) << "the tapped track shows in the spectrum";

    for (const int period : { 64, 128 })
    {
        SCOPED_TRACE (testing::Message() << "periods of " << period);
        const auto tapped = tapWhilePlaying (state, period);
        EXPECT_GT (tapped.performed, 20000);
        EXPECT_EQ (tapped.received, tapped.performed) << "every performed frame reaches the analyser";
        // The same track, so the same spectrum wherever it stands out (20 Hz to 10 kHz).
        int compared = 0, worstBin = -1;
        float worst = 0.0f;
        for (int bin = 2; bin < 930; ++bin)
            if (reference.spectrumDb[(size_t) bin] > -70.0f)
            {
                ++compared;
                const float d = std::abs (tapped.spectrumDb[(size_t) bin] - reference.spectrumDb[(size_t) bin]);
                if (d > worst)
                    worst = d, worstBin = bin;
            }
        EXPECT_GT (compared, 30);
        EXPECT_LE (worst, 3.0f) << "at bin " << worstBin;
        std::printf ("periods of %d: %d bins compared, worst difference %.2f dB\n", period, compared, worst);
    }
}
