// Rendered pads: the bank reads a pad's rendered file on its loader thread and hands the audio
// to the engine as one slot-buffer command; a newer load or a clear overtakes an older one, a
// full command queue keeps the audio until there is room, and a bank destroyed mid-load is safe.

#include "MessageLoop.h"
#include "TestEnvironment.h"
#include "WavFixture.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/BeatThumbnailContainerView.h"
#include "ui/beats/RenderedPadLoader.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace grovik;

using brindlex::test::drainMessages;
using brindlex::test::pumpTimerTicks;
using brindlex::test::pumpUntil;

// The pad bank, counting the loaded results that reach it, kept or dropped.
struct CountingBank final : BeatThumbnailContainerView
{
    using BeatThumbnailContainerView::BeatThumbnailContainerView;
    void onDidLoadRenderedAudio (RenderedPadLoader::Result result) override
    {
        ++resultsArrived;
        BeatThumbnailContainerView::onDidLoadRenderedAudio (std::move (result));
    }
    int resultsArrived = 0;
};

juce::AudioBuffer<float> padSine (int channels, int frames, double rate, float amplitude)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            audio.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate));
    return audio;
}

juce::File testFolder()
{
    auto folder = juce::File (brindlex::test::privateRoot()).getChildFile ("rendered-pads");
    folder.createDirectory();
    return folder;
}

struct RenderedPadFixture : ::testing::Test
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    juce::AudioBuffer<float> block { 2, 256 };

    RenderedPadFixture()
    {
        processor->prepareToPlay (48000.0, 256);
        // The processor's own timer would post snapshots of its own: the queue holds only what
        // the bank sends.
        processor->stopTimer();
        process();
    }

    ~RenderedPadFixture() override { processor->releaseResources(); }

    void process (juce::MidiBuffer midi = {})
    {
        processor->processBlock (block, midi);
    }

    juce::File writeRendered (const juce::String& name, double seconds, int channels = 2)
    {
        const auto file = testFolder().getChildFile (name);
        EXPECT_TRUE (
            brindlex::test::writeWavFile (file, padSine (channels, (int) (seconds * 48000.0), 48000.0, 0.3f), 48000.0));
        return file;
    }

    std::unique_ptr<CountingBank> makeBank()
    {
        auto bank =
            std::make_unique<CountingBank> (*processor, service, processor->getUserSettings(), nullptr, nullptr);
        bank->setBounds (0, 0, 452, 344);
        return bank;
    }

    // Plays the pad through its MIDI note with the own transport running: the level of the last block.
    float playedLevel (int pad)
    {
        processor->midiModeEnabled.store (true);
        juce::MidiBuffer note;
        note.addEvent (juce::MidiMessage::noteOn (1, 36 + pad, (juce::uint8) 100), 0);
        process (note);
        processor->setSyncEnabled (false);
        processor->transportPlaying.store (true);
        float level = 0.0f;
        for (int b = 0; b < 20; ++b)
        {
            process();
            level = block.getRMSLevel (0, 0, 256);
        }
        processor->transportPlaying.store (false);
        return level;
    }
};

TEST_F (RenderedPadFixture, ARenderedPadsAudioReachesTheEngineExactlyOnceAndPlays)
{
    service.setRenderedBeatFile (3, writeRendered ("pad3.wav", 0.5).getFullPathName());
    const auto before = processor->queuedCommandCount();
    auto bank = makeBank();
    ASSERT_TRUE (pumpUntil ([&] { return processor->queuedCommandCount() > before; }, "the rendered audio queued"));
    pumpTimerTicks (BeatThumbnailContainerView::timerIntervalMs, 3, "the rendered audio queued");
    EXPECT_EQ (processor->queuedCommandCount(), before + 1);
    EXPECT_FALSE (bank->hasWaitingRenderedAudio (3));

    EXPECT_GT (playedLevel (3), 0.1f) << "the pad plays the file's audio";
}

TEST_F (RenderedPadFixture, AClearOrANewerLoadOvertakesAnOlderOne)
{
    service.setRenderedBeatFile (3, writeRendered ("pad3.wav", 0.5).getFullPathName());
    const auto before = processor->queuedCommandCount();
    auto bank = makeBank();
    // The export service drops the pad's audio before the load's result reached the message
    // thread: the older load must not bring it back.
    bank->onDidClearRenderedBeat (3);
    EXPECT_EQ (processor->queuedCommandCount(), before + 1) << "the clear";
    ASSERT_TRUE (pumpUntil ([&] { return bank->resultsArrived >= 1; }, "the older load's result"));
    EXPECT_EQ (processor->queuedCommandCount(), before + 1) << "the stale load was dropped";
    EXPECT_LT (playedLevel (3), 1e-3f);

    // A restore loads again; the two loads of pad 5 land as one command, the newer one.
    service.setRenderedBeatFile (5, writeRendered ("pad5.wav", 0.5).getFullPathName());
    process();
    const auto beforeRestore = processor->queuedCommandCount();
    bank->onDidRestoreProjectState();
    bank->onDidRestoreProjectState();
    ASSERT_TRUE (pumpUntil ([&] { return processor->queuedCommandCount() >= beforeRestore + 2; }, "both restored pads queued"));
    ASSERT_TRUE (pumpUntil ([&] { return bank->resultsArrived >= 1 + 4; }, "the four restored loads' results"));
    EXPECT_EQ (processor->queuedCommandCount(), beforeRestore + 2) << "pads 3 and 5, once each";
}

TEST_F (RenderedPadFixture, AFullCommandQueueKeepsTheAudioUntilThereIsRoom)
{
    service.setRenderedBeatFile (2, writeRendered ("pad2.wav", 0.5, 1).getFullPathName());
    EngineCommand filler;
    filler.type = EngineCommandType::EngineStarted;
    int queued = 0;
    while (processor->tryQueueEngineCommand (filler))
        ++queued;
    ASSERT_GT (queued, 0);

    auto bank = makeBank();
    ASSERT_TRUE (pumpUntil ([&] { return bank->hasWaitingRenderedAudio (2); }, "pad 3 waiting with its audio"));
    pumpTimerTicks (BeatThumbnailContainerView::timerIntervalMs, 3, "the audio held back");
    EXPECT_TRUE (bank->hasWaitingRenderedAudio (2)) << "still held, neither lost nor freed";

    process(); // the audio thread empties the queue
    bank->sendWaitingRenderedAudio(); // the next tick
    EXPECT_FALSE (bank->hasWaitingRenderedAudio (2));
    EXPECT_EQ (processor->queuedCommandCount(), 1u);
    EXPECT_GT (playedLevel (2), 0.1f) << "a mono file plays on both channels";
    EXPECT_GT (block.getRMSLevel (1, 0, 256), 0.1f);
}

TEST_F (RenderedPadFixture, DestroyingTheBankDuringALoadIsSafe)
{
    const auto file = writeRendered ("long.wav", 20.0);
    for (int pad = 0; pad < 16; ++pad)
        service.setRenderedBeatFile (pad, file.getFullPathName());
    for (int round = 0; round < 3; ++round)
    {
        auto bank = makeBank();
        juce::Thread::sleep (2 * round); // the loader is somewhere in its first reads
        // Destroying the bank joins its loader: whatever the loader posted is queued now.
        bank.reset();
        const auto after = processor->queuedCommandCount();
        drainMessages ("what the gone bank's loader posted");
        EXPECT_EQ (processor->queuedCommandCount(), after) << "nothing arrives once the bank is gone";
        process();
    }
}

TEST (RenderedPadLoader, ReadsStereoCapsTheLengthAndRefusesWhatItCannotRead)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testFolder();
    const auto mono = folder.getChildFile ("mono.wav");
    ASSERT_TRUE (brindlex::test::writeWavFile (mono, padSine (1, 4800, 48000.0, 0.5f), 48000.0));

    double rate = 0.0;
    auto audio = RenderedPadLoader::readStereo (formats, mono, rate, {});
    ASSERT_NE (audio, nullptr);
    EXPECT_EQ (audio->getNumChannels(), 2);
    EXPECT_EQ (audio->getNumSamples(), 4800);
    EXPECT_EQ (rate, 48000.0);
    EXPECT_NEAR (audio->getSample (1, 100), audio->getSample (0, 100), 1e-6f);
    EXPECT_GT (std::abs (audio->getSample (0, 100)), 0.1f);

    auto capped = RenderedPadLoader::readStereo (formats, mono, rate, {}, 1000);
    ASSERT_NE (capped, nullptr);
    EXPECT_EQ (capped->getNumSamples(), 1000) << "a file longer than the cap is cut there";

    EXPECT_EQ (RenderedPadLoader::readStereo (formats, mono, rate, [] { return true; }), nullptr) << "a stop ends the read";

    const auto garbage = folder.getChildFile ("garbage.wav");
    garbage.replaceWithText ("RIFF but not really");
    EXPECT_EQ (RenderedPadLoader::readStereo (formats, garbage, rate, {}), nullptr);
    EXPECT_EQ (RenderedPadLoader::readStereo (formats, folder.getChildFile ("missing.wav"), rate, {}), nullptr);
}
} // namespace
