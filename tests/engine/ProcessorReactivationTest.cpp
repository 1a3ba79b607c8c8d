// A host deactivating and activating the plug-in again: at the same rate the running engine is
// kept (its voices end), at another rate, or with blocks that need another period, it is built
// anew; and a host doing so from its own audio
// thread (as offline exports do) while the message thread runs the timer, loads kits and paints
// the editor. The threaded case is also run under ThreadSanitizer and AddressSanitizer (see the
// README's "Sanitizer runs").

#include "ProcessorTestSupport.h"
#include "MessageLoop.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/SendEffects.h"
#include "library/KitFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// What `blocks` blocks of the host's transport play.
juce::AudioBuffer<float> record (GrovikAudioProcessor& p, TestPlayHead& head, int blockSize, int blocks)
{
    juce::AudioBuffer<float> buffer (2, blockSize), played (2, blockSize * blocks);
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            played.copyFrom (c, b * blockSize, buffer, c, 0, blockSize);
        head.samplePosition += blockSize;
    }
    return played;
}

// The loudest sample of `blocks` blocks of the host's transport (1e9 when one is not finite).
float play (GrovikAudioProcessor& p, TestPlayHead& head, int blockSize, int blocks)
{
    const auto played = record (p, head, blockSize, blocks);
    float peak = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < played.getNumSamples(); ++i)
        {
            const float v = played.getSample (c, i);
            peak = std::isfinite (v) ? std::max (peak, std::abs (v)) : 1.0e9f;
        }
    return peak;
}

TEST (ProcessorReactivation, TheSameRateKeepsTheEngineAndEndsItsVoicesAnotherRateRebuildsIt)
{
    ASSERT_TRUE (installFactorySamples());
    GrovikAudioProcessor p;
    // A crash on the downbeat: its tail rings for seconds.
    const auto state = makeHostState ({ { { 0, { { 10, { 0 } } } } }, false, true, {} });
    p.setStateInformation (state.getData(), (int) state.getSize());
    TestPlayHead head;
    head.sampleRate = 48000.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    auto& engine = p.getLiveEngine();
    const int startsAfterFirstPrepare = engine.starts.load();

    ASSERT_GT (play (p, head, 512, 8), 0.05f);
    head.playing = false;
    ASSERT_GT (play (p, head, 512, 4), 0.01f) << "the crash rings on after the transport stops";

    const struct
    {
        const char* what;
        double rate;
        int blockSize;
        bool kept;
        int period;
    } cases[] = {
        { "same rate and block size", 48000.0, 512, true, 128 },
        { "same rate, smaller blocks", 48000.0, 128, true, 128 },
        { "same rate, blocks that need a shorter period", 48000.0, 32, false, 32 },
        { "same rate, larger blocks again", 48000.0, 512, false, 128 },
        { "another rate", 44100.0, 512, false, 128 },
        { "back at that rate", 44100.0, 512, true, 128 },
        { "blocks larger than ever served", 44100.0, 8192, false, 128 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        head.playing = true;
        head.samplePosition = 0;
        head.sampleRate = c.rate;
        ASSERT_GT (play (p, head, c.blockSize, (int) (0.1 * c.rate) / c.blockSize + 1), 0.05f);
        head.playing = false;

        const int before = engine.starts.load();
        const int buildsBefore = p.getSendEffectBuilds();
        p.releaseResources();
        p.prepareToPlay (c.rate, c.blockSize);
        EXPECT_EQ (engine.starts.load() == before, c.kept);
        // A rebuilt engine builds every send effect anew; a kept one keeps them.
        EXPECT_EQ (p.getSendEffectBuilds() - buildsBefore, c.kept ? 0 : 1);
        EXPECT_EQ (engine.ksmps, c.period);
        EXPECT_TRUE (p.isEngineReady());
        // Whether kept or rebuilt, nothing of the earlier performance sounds on.
        EXPECT_LT (play (p, head, c.blockSize, 4), 1.0e-4f);

        // And the first block after the activation plays the downbeat.
        head.playing = true;
        head.samplePosition = 0;
        EXPECT_GT (play (p, head, c.blockSize, 2048 / c.blockSize + 1), 0.05f);
        head.playing = false;
    }
    EXPECT_GE (engine.starts.load(), startsAfterFirstPrepare + 2);
    p.releaseResources();
}

// A kept engine only starts the project's send effects: their buffers were built with the engine
// (every effect on every bus, a tenth of a second) and stay with it. Its buses must then sound as
// after the first activation: the kick through a Delay on bus 1 and a Plate on bus 2, the same
// up to the Delay's first echo and as loud after it. (The echo itself differs a little: a fresh
// engine sets its Delays up before the host has given it a tempo, so its first echo comes while
// the delay time still glides to the tempo's.)
TEST (ProcessorReactivation, AKeptEngineStartsOnlyTheProjectsSendEffectsAndSoundsAsAtFirst)
{
    ASSERT_TRUE (installFactorySamples());
    GrovikAudioProcessor p;
    const auto state = makeHostState ({ { { 0, { { 0, { 0 } } } } }, false, true, {} });
    p.setStateInformation (state.getData(), (int) state.getSize());
    auto& parameters = p.getParameters();
    const auto choose = [] (juce::AudioParameterChoice& choice, int index)
    {
        choice.setValueNotifyingHost (choice.convertTo0to1 ((float) index));
    };
    choose (*parameters.sendEffect[0], sendEffectDelay);
    choose (*parameters.sendEffect[1], sendEffectPlate);
    parameters.macroB[0]->setValueNotifyingHost (1.0f);
    parameters.macroC[0]->setValueNotifyingHost (1.0f);

    TestPlayHead head;
    head.sampleRate = 48000.0;
    p.setPlayHead (&head);
    constexpr int blockSize = 256;
    constexpr int blocks = 48000 / blockSize;
    p.prepareToPlay (48000.0, blockSize);
    ASSERT_EQ (p.getSendEffectBuilds(), 1);
    const auto first = record (p, head, blockSize, blocks);

    head.playing = false;
    record (p, head, blockSize, 8);
    const int starts = p.getLiveEngine().starts.load();
    p.releaseResources();
    p.prepareToPlay (48000.0, blockSize);
    ASSERT_EQ (p.getLiveEngine().starts.load(), starts) << "the engine was not kept";
    EXPECT_EQ (p.getSendEffectBuilds(), 1) << "the kept engine built every send effect again";

    head.playing = true;
    head.samplePosition = 0;
    const auto again = record (p, head, blockSize, blocks);

    // The Delay's first echo comes 3/4 of a beat (0.375 s) after the kick.
    constexpr int beforeEcho = 14400; // 0.3 s
    float peak = 0.0f, worst = 0.0f;
    double tailFirst = 0.0, tailAgain = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < first.getNumSamples(); ++i)
        {
            const float a = first.getSample (c, i), b = again.getSample (c, i);
            peak = std::max (peak, std::abs (a));
            if (i < beforeEcho)
                worst = std::max (worst, std::abs (a - b));
            else
            {
                tailFirst += (double) a * a;
                tailAgain += (double) b * b;
            }
        }
    EXPECT_LE (worst, peak * 1.0e-4f) << "the second activation sounds different before the first echo";
    ASSERT_GT (tailFirst, 1.0e-2) << "the sends' echoes and tail are not heard";
    const double tailDb = 10.0 * std::log10 (tailAgain / tailFirst);
    EXPECT_LT (std::abs (tailDb), 3.0) << "the echoes and tail after the second activation are " << tailDb << " dB off";
    p.releaseResources();
}

// The host's thread deactivates and activates the plug-in again and again while the message
// thread works as usual: nothing may race (the sanitizer runs check it), every activation leaves
// a playing engine, and the kits loaded meanwhile are what plays in the end.
TEST (ProcessorReactivation, AHostReactivatesFromItsOwnThreadWhileTheMessageThreadWorks)
{
    ASSERT_TRUE (installFactorySamples());
    auto lowMass = factoryKit ("LowMass"), tight = factoryKit ("TightCircuit");
    ASSERT_NE (lowMass, nullptr);
    ASSERT_NE (tight, nullptr);

    GrovikAudioProcessor p;
    const auto state = makeHostState ({ { { 0, { { 0, everyBar ({ 0, 4, 8, 12 }) } } } }, false, true, {} });
    p.setStateInformation (state.getData(), (int) state.getSize());
    TestPlayHead head;
    head.sampleRate = 48000.0;
    p.setPlayHead (&head);
    p.prepareToPlay (48000.0, 512);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditor());
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> done { false };
    std::atomic<int> activations { 0 }, silentActivations { 0 };
    std::thread host ([&]
    {
        for (int cycle = 0; cycle < 6; ++cycle)
        {
            play (p, head, 512, 12);
            p.releaseResources();
            // Mostly the rate the engine runs at; once another one, which rebuilds it.
            const double rate = cycle >= 3 ? 44100.0 : 48000.0;
            head.sampleRate = rate;
            head.samplePosition = 0;
            p.prepareToPlay (rate, 512);
            if (play (p, head, 512, 4) < 0.01f)
                ++silentActivations;
            ++activations;
        }
        done = true;
    });

    // The message thread: the timer runs, kits load and are undone, the editor paints.
    int round = 0;
    while (! done.load())
    {
        const bool low = round % 2 == 0;
        p.loadKit (low ? *lowMass : *tight, low ? "LowMass" : "TightCircuit", false);
        if (round % 3 == 2)
            p.getProjectStateService().getUndoManager().undo();
        if (round % 4 == 0)
            editor->createComponentSnapshot (editor->getLocalBounds());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ++round;
    }
    host.join();

    EXPECT_EQ (activations.load(), 6);
    EXPECT_EQ (silentActivations.load(), 0) << "an activation did not play the kick on the downbeat";

    // Whatever the message thread did meanwhile, the tracks play the kit loaded last.
    p.loadKit (*lowMass, "LowMass", false);
    ASSERT_TRUE (p.waitForSampleLoads (brindlex::test::defaultWaitMs));
    drainMessages ("what the activations posted");
    pumpTimerTicks (GrovikAudioProcessor::timerIntervalMs, 2, "the kit load");
    EXPECT_FALSE (p.isKitModified());
    head.samplePosition = 0;
    EXPECT_GT (play (p, head, 512, 8), 0.05f);

    editor.reset();
    p.releaseResources();
}
} // namespace
