// The processor's timer and project listeners with the real processor: the host's swing copied
// into the project, a pad that starts playing becoming the selected pad, everything sent again
// after a command was dropped by a full queue, FX-lane windows after lane and rack changes,
// sample regions, and the theme setting.

#include "ProcessorTestSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using grovik::GrovikAudioProcessor;
using namespace brindlex::test;

void tick (GrovikAudioProcessor& p)
{
    static_cast<juce::Timer&> (p).timerCallback();
}

struct SwingCounter : grovik::ProjectStateService::Listener
{
    int calls = 0;
    void onDidChangeSwing() override { ++calls; }
};

TEST (ProcessorTimer, TheHostsSwingReachesTheProjectOnlyWhenItDiffers)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    SwingCounter counter;
    project.addListener (&counter);
    auto* swing = p->getParameters().swing;
    ASSERT_NE (swing, nullptr);

    struct Step
    {
        float hostValue;
        double expected;
        int notifications;
    };
    // Equal values notify nothing; 1.3 is beyond the range and arrives as 1.
    for (const auto& step : { Step { 0.0f, 0.0, 0 }, Step { 0.25f, 0.25, 1 }, Step { 0.25f, 0.25, 1 }, Step { 1.3f, 1.0, 2 },
                              Step { 0.0f, 0.0, 3 } })
    {
        swing->setValueNotifyingHost (swing->convertTo0to1 (step.hostValue));
        tick (*p);
        EXPECT_DOUBLE_EQ (project.getSwingAmount(), step.expected) << step.hostValue;
        EXPECT_EQ (counter.calls, step.notifications) << step.hostValue;
    }
    project.removeListener (&counter);
}

TEST (ProcessorTimer, APadThatStartsPlayingBecomesTheSelectedPadWithinOneTick)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setMidiModeEnabled (true);
    p->prepareToPlay (44100.0, 256);
    std::vector<std::pair<int, bool>> calls;
    p->onPlayingSlotChanged = [&calls] (int slot, bool rendered) { calls.emplace_back (slot, rendered); };
    juce::AudioBuffer<float> buffer (2, 256);

    auto sendPadNote = [&] (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
        p->processBlock (buffer, midi);
        juce::MidiBuffer none;
        p->processBlock (buffer, none);
    };

    // Two switches between ticks: both are handled in one tick, in order.
    sendPadNote (36 + 6);
    sendPadNote (36 + 9);
    EXPECT_EQ (project.getSelectedBeatSlot(), 0);
    tick (*p);
    EXPECT_EQ (project.getSelectedBeatSlot(), 9);
    EXPECT_EQ ((int) p->getParameters().pad->get(), 10) << "the host's Pad parameter counts from 1";
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_pair (6, false));
    EXPECT_EQ (calls[1], std::make_pair (9, false));

    // A switch to the pad that is already selected changes neither the project nor the view,
    // but the host still hears of it.
    project.setSelectedBeatSlot (3);
    sendPadNote (36 + 3);
    tick (*p);
    EXPECT_EQ (calls.size(), 2u);
    EXPECT_EQ (project.getSelectedBeatSlot(), 3);
    EXPECT_EQ ((int) p->getParameters().pad->get(), 4);
    p->releaseResources();
}

TEST (ProcessorTimer, AnEditDroppedByAFullQueueIsSentAgainAtTheNextTick)
{
    ASSERT_TRUE (installFactorySamples());
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    project.setTrackMidiRouting (0, true);
    project.setBeatEndBar (0, 0); // a one-bar loop: 2 s
    TestPlayHead head;
    head.sampleRate = 48000.0;
    p->setPlayHead (&head);
    p->prepareToPlay (48000.0, 480);

    auto playCountingKicks = [&] (double seconds)
    {
        int kicks = 0;
        juce::AudioBuffer<float> buffer (2, 480);
        for (juce::int64 done = 0; done < (juce::int64) (seconds * 48000.0); done += 480)
        {
            juce::MidiBuffer midi;
            p->processBlock (buffer, midi);
            for (const auto m : midi)
                kicks += m.getMessage().isNoteOn() && m.getMessage().getNoteNumber() == project.getTrackPitch (0) ? 1 : 0;
            head.samplePosition += 480;
        }
        return kicks;
    };

    // The audio thread is not running meanwhile: fill its queue, then edit.
    grovik::EngineCommand filler;
    filler.type = grovik::EngineCommandType::SetTrackEnabled;
    filler.track = 1;
    filler.enabled = true;
    int queued = 0;
    while (p->queueEngineCommand (filler) && queued < 100000)
        ++queued;
    ASSERT_LT (queued, 100000);
    project.setStepActive (0, 0, true, true);

    EXPECT_EQ (playCountingKicks (4.5), 0) << "the kick's new list was dropped";
    tick (*p);
    EXPECT_EQ (playCountingKicks (4.0), 2) << "sent again: the kick plays at both bar starts";
    p->releaseResources();
    p->setPlayHead (nullptr);
}

TEST (ProcessorTimer, AnFxRackChangeSendsEveryPadsLanesAtTheNextTickAndAPadsLanesGoAtOnce)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    tick (*p); // whatever construction left for the timer is sent now
    // Nothing takes commands here (no audio thread runs), so the queue counts what was sent.
    auto before = p->queuedCommandCount();

    // One pad's lanes: that pad's window goes at once, and the next tick sends nothing more.
    project.setFxLaneSteps (6, 1, { { 3, 2 }, { 4, 2 } }, "Edit FX steps");
    EXPECT_EQ (p->queuedCommandCount(), before + 1);
    tick (*p);
    EXPECT_EQ (p->queuedCommandCount(), before + 1);

    // The rack concerns every pad: nothing at once, all sixteen windows at the next tick, once.
    before = p->queuedCommandCount();
    project.setFxRowEnabled (3, false);
    project.setFxPresetParam (project.getFxRack().rowFx[0], 1, 0, 0.5f, true);
    EXPECT_EQ (p->queuedCommandCount(), before);
    tick (*p);
    EXPECT_EQ (p->queuedCommandCount(), before + 16);
    tick (*p);
    EXPECT_EQ (p->queuedCommandCount(), before + 16);
}

TEST (ProcessorTimer, ASampleRegionReachesThePlaybackTablesWithItsFlags)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    auto& project = p->getProjectStateService();
    struct Case
    {
        bool reverse, loop;
        int flags;
    };
    for (const auto& c : { Case { true, false, 1 }, Case { true, true, 3 }, Case { false, true, 2 }, Case { false, false, 0 } })
    {
        grovik::sample::Region region;
        region.start = 0.25f;
        region.end = 0.75f;
        region.reverse = c.reverse;
        region.loop = c.loop;
        project.setSampleRegion (4, region, true);
        EXPECT_EQ (p->trackTables.regionFlags[4].load(), c.flags);
        EXPECT_FLOAT_EQ (p->trackTables.regionStart[4].load(), 0.25f);
        EXPECT_FLOAT_EQ (p->trackTables.regionEnd[4].load(), 0.75f);
    }
}

TEST (ProcessorTimer, SwitchingTheThemeSavesTheSettingAtOnce)
{
    auto p = std::make_unique<GrovikAudioProcessor>();
    std::vector<bool> told;
    p->onUiThemeChanged = [&told] (bool light) { told.push_back (light); };
    for (const bool light : { true, false })
    {
        p->setUiTheme (light);
        const auto file = p->getUserSettings().getUserSettings().getFile();
        const auto saved = juce::parseXML (file);
        ASSERT_NE (saved, nullptr);
        EXPECT_TRUE (saved->toString().contains (light ? "\"light\"" : "\"dark\""));
        EXPECT_EQ (grovik::isLightTheme (p->getUserSettings()), light);
    }
    EXPECT_EQ (told, (std::vector<bool> { true, false }));
}
} // namespace
