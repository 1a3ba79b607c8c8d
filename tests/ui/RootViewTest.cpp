// The root view: where everything goes, how a new one starts, what the top bar's clicks and the
// keyboard shortcuts do, and the own transport that the Standalone app plays with.

#include "MessageLoop.h"
#include "SnapshotHelper.h"
#include "engine/ProcessorTestSupport.h"

#include "MouseEvents.h"
#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "model/LegacyPadTrims.h"
#include "ui/beats/FXSequencerView.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

using brindlex::test::click;

// Whether the selected pad's track holds a note at the step.
bool hasNote (ProjectStateService& service, int track, int step)
{
    const auto* slot = service.getBeatSlot (service.getSelectedBeatSlot());
    if (slot == nullptr)
        return false;
    const auto& notes = slot->events[(size_t) track];
    return std::any_of (notes.begin(), notes.end(), [step] (const BeatEventV3& e) { return e.step == step; });
}

struct RootViewFixture : ::testing::Test
{
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    std::unique_ptr<RootViewV2> root = makeRoot();

    std::unique_ptr<RootViewV2> makeRoot()
    {
        auto view = std::make_unique<RootViewV2> (*processor, processor->getProjectStateService(), processor->getUserSettings());
        view->setBounds (0, 0, 1074, 563);
        return view;
    }

    bool press (int key, juce::ModifierKeys mods = {})
    {
        return root->keyPressed (juce::KeyPress (key, mods, 0));
    }
};

TEST_F (RootViewFixture, LayoutRowsAreTheDesignRectangles)
{
    auto& r = *root;
    const std::pair<juce::Component*, juce::Rectangle<int>> rows[] = {
        { &r.wordmark, { 24, 19, 135, 30 } },
        { &r.beatEditor, { 20, 78, 538, 344 } },
        { &r.padBank, { 588, 78, 452, 344 } },
        { &r.generateButton, { 437, 471, 200, 51 } },
        { &r.messageLabel, { 387, 534, 300, 20 } },
        { &r.styleCaption, { 20, 463, 150, 14 } },
        { &r.styleSelector, { 20, 484, 150, 31 } },
        { &r.layerCaption, { 218, 463, 168, 14 } },
        { &r.layerSelector, { 218, 484, 168, 31 } },
        { &r.componentCaption, { 677, 463, 156, 14 } },
        { &r.componentSelector, { 677, 484, 156, 31 } },
        { &r.densitySelector, { 917, 470, 123, 24 } },
        { &r.tensionSelector, { 917, 498, 123, 24 } },
        { &r.densityCaption, { 853, 470, 58, 24 } },
        { &r.tensionCaption, { 853, 498, 58, 24 } },
        { &r.presetPanel, { 183, 13, 275, 42 } },
        { &r.transportPanel, { 494, 13, 99, 42 } },
        { &r.syncButton, { 500, 22, 46, 24 } },
        { &r.playStopButton, { 550, 17, 37, 37 } },
        { &r.undoButton, { 620, 14, 40, 40 } },
        { &r.redoButton, { 662, 14, 40, 40 } },
        { &r.instrumentToggle, { 744, 14, 40, 40 } },
        { &r.midiModeButton, { 788, 14, 40, 40 } },
        { &r.settingsButton, { 1000, 14, 40, 40 } },
        { &r.volumeMeter, { 874, 24, 80, 20 } },
        { &r.presetAddButton, { 190, 18, 31, 31 } },
        { &r.presetSelector, { 226, 19, 150, 30 } },
        { &r.previousPresetButton, { 382, 18, 31, 31 } },
        { &r.nextPresetButton, { 419, 18, 31, 31 } },
    };
    for (const auto& [child, rect] : rows)
    {
        SCOPED_TRACE (child->getName().isNotEmpty() ? child->getName() : juce::String (typeid (*child).name()));
        EXPECT_EQ (child->getBounds(), rect);
        EXPECT_EQ (child->getParentComponent(), root.get());
    }
    EXPECT_EQ (r._editorAreaBounds(), juce::Rectangle<int> (20, 78, 1020, 450));

    const std::pair<juce::Component*, const char*> names[] = {
        { &r.undoButton, "undoButton" }, { &r.redoButton, "redoButton" }, { &r.settingsButton, "settingsButton" },
        { &r.midiModeButton, "midiModeButton" }, { &r.presetAddButton, "presetAddButtonV2" },
        { &r.previousPresetButton, "previousPresetButtonV2" }, { &r.nextPresetButton, "nextPresetButtonV2" },
        { &r.presetSelector, "presetSelectorView" }, { &r.styleSelector, "StyleSelector" },
        { &r.playStopButton, "playStopButton" }, { &r.messageLabel, "messageLabel" },
        { &r.generateButton, "generateButton" }, { &r.instrumentToggle, "instrumentToggleButton" },
        { &r.tensionCaption, "intensitySelectorViewLabel" },
    };
    for (const auto& [child, name] : names)
        EXPECT_EQ (child->getName(), name);
}

TEST_F (RootViewFixture, ANewRootViewStartsOnNotesWithSyncAsStoredAndEveryOverlayClosed)
{
    EXPECT_EQ (root->chosenComponent, 0);
    EXPECT_TRUE (root->componentSelector.segments[0]->getToggleState());
    EXPECT_TRUE (root->syncButton.getToggleState());
    EXPECT_FALSE (root->playStopButton.isEnabled());
    EXPECT_FALSE (root->playStopButton.getToggleState());
    EXPECT_FALSE (root->instrumentToggle.getToggleState());
    EXPECT_TRUE (root->padBank.isVisible());
    EXPECT_EQ (root->instrumentPanel.getParentComponent(), nullptr);
    EXPECT_FALSE (root->fxPresetEditor.isVisible());
    EXPECT_EQ (root->pitchSelector, nullptr);
    EXPECT_EQ (root->masterVolumeCard, nullptr);
    EXPECT_EQ (root->styleSelector.getButtonText(), service.getPromptGenre (service.getSelectedPromptId()));
    EXPECT_EQ (root->presetSelector.getButtonText(), service.getPresetService().presetNameValue.toString());
    EXPECT_FALSE (root->undoButton.isEnabled());
    EXPECT_FALSE (root->redoButton.isEnabled());

    // A project saved with sync off opens with sync off, so its own transport can be stopped.
    service.setSyncEnabled (false);
    root = makeRoot();
    EXPECT_FALSE (root->syncButton.getToggleState());
    EXPECT_TRUE (root->playStopButton.isEnabled());
    processor->transportPlaying.store (true);
    root = makeRoot();
    EXPECT_TRUE (root->playStopButton.getToggleState()) << "the stop icon while the own transport runs";

    // Every pad's rendered audio takes its stored trim.
    ASSERT_TRUE (loadLegacyPadTrims (service, { { 7, -6.0f }, { 8, -100.0f } }));
    root = makeRoot();
    EXPECT_NEAR (processor->renderedGains[7].load(), 0.5011872f, 1.0e-5f);
    EXPECT_EQ (processor->renderedGains[8].load(), 0.0f);
}

TEST_F (RootViewFixture, SyncAndPlayStopDriveTheOwnTransport)
{
    // Greyed out, play/stop says why.
    EXPECT_EQ (root->playStopButton.getTooltip(), tooltipText ("top.play.sync"));
    click (root->syncButton); // off
    EXPECT_FALSE (service.isSyncEnabled());
    EXPECT_FALSE (processor->syncEnabled.load());
    EXPECT_TRUE (root->playStopButton.isEnabled());
    EXPECT_EQ (root->playStopButton.getTooltip(), tooltipText ("top.play"));

    click (root->playStopButton);
    EXPECT_TRUE (processor->transportPlaying.load());
    EXPECT_TRUE (root->playStopButton.getToggleState());
    click (root->playStopButton);
    EXPECT_FALSE (processor->transportPlaying.load());
    EXPECT_FALSE (root->playStopButton.getToggleState());

    click (root->playStopButton);
    click (root->syncButton); // on again: play/stop disabled and shown off, the flag untouched
    EXPECT_TRUE (service.isSyncEnabled());
    EXPECT_FALSE (root->playStopButton.isEnabled());
    EXPECT_FALSE (root->playStopButton.getToggleState());
    EXPECT_TRUE (processor->transportPlaying.load());
    EXPECT_EQ (root->playStopButton.getTooltip(), tooltipText ("top.play.sync"));

    click (root->syncButton); // off stops the own transport
    EXPECT_FALSE (processor->transportPlaying.load());
}

TEST_F (RootViewFixture, ShortcutsAndWhetherTheyAreConsumed)
{
    const auto ctrl = juce::ModifierKeys::commandModifier, shift = juce::ModifierKeys::shiftModifier,
               alt = juce::ModifierKeys::altModifier;
    int generateClicks = 0;
    root->generateButton.onClick = [&] { ++generateClicks; };

    struct Case
    {
        int key;
        int mods;
        bool consumed;
        const char* what;
    };
    const Case notConsumed[] = {
        { 'Y', ctrl | shift, false, "Ctrl+Shift+Y" }, { 'C', ctrl | shift, false, "Ctrl+Shift+C" },
        { 'V', ctrl | shift, false, "Ctrl+Shift+V" }, { 'Z', ctrl | alt, false, "Ctrl+Alt+Z" },
        { 'Z', ctrl | alt | shift, false, "Ctrl+Alt+Shift+Z" }, { 'G', shift, false, "Shift+G" },
        { 'G', ctrl, false, "Ctrl+G" }, { 'G', alt, false, "Alt+G" }, { 'Q', 0, false, "Q" },
        { juce::KeyPress::spaceKey, 0, false, "Space with sync on" },
    };
    for (const auto& c : notConsumed)
        EXPECT_EQ (press (c.key, c.mods), c.consumed) << c.what;
    drainMessages();
    EXPECT_EQ (generateClicks, 0);

    // G, with or without Caps Lock; consumed even while Generate is disabled.
    EXPECT_TRUE (press ('g'));
    EXPECT_TRUE (press ('G'));
    drainMessages();
    EXPECT_EQ (generateClicks, 2);
    root->generateButton.setEnabled (false);
    EXPECT_TRUE (press ('G'));
    drainMessages();
    EXPECT_EQ (generateClicks, 2);

    // Undo and redo of a real edit, with each of the three key forms.
    service.setStepActive (0, 0, true, true);
    ASSERT_TRUE (hasNote (service, 0, 0));
    drainMessages ("the undo history's change message");
    EXPECT_TRUE (root->undoButton.isEnabled());
    EXPECT_TRUE (press ('z', ctrl));
    EXPECT_FALSE (hasNote (service, 0, 0));
    drainMessages();
    EXPECT_TRUE (root->redoButton.isEnabled());
    EXPECT_TRUE (press ('Z', ctrl | shift));
    EXPECT_TRUE (hasNote (service, 0, 0));
    EXPECT_TRUE (press ('Z', ctrl));
    EXPECT_TRUE (press ('Y', ctrl));
    EXPECT_TRUE (hasNote (service, 0, 0));

    // Copy the selected pad, select another, paste.
    EXPECT_TRUE (press ('C', ctrl));
    service.setSelectedBeatSlot (3);
    EXPECT_TRUE (press ('V', ctrl));
    EXPECT_TRUE (hasNote (service, 0, 0)) << "pad 3 holds pad 0's kick now";

    // Space starts and stops the own transport once sync is off.
    click (root->syncButton);
    EXPECT_TRUE (press (juce::KeyPress::spaceKey));
    drainMessages();
    EXPECT_TRUE (processor->transportPlaying.load());
    EXPECT_FALSE (press (juce::KeyPress::spaceKey, shift));
}

TEST_F (RootViewFixture, GenerateLabelsFollowLayersAndTargetTracks)
{
    struct Case
    {
        int layers;
        int heldTracks;
        const char* title;
        const char* subtitle;
    };
    const Case cases[] = {
        { 7, 0, "Generate 12 tracks", "Notes, Locks, FX" },
        { 1, 11, "Generate 1 track", "Notes" },
        { 2, 12, "Generate 0 tracks", "Locks" },
        { 4, 0, "Generate", "FX" },
        { 6, 3, "Generate 9 tracks", "Locks, FX" },
        { 0, 0, "Generate", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.title);
        for (int t = 0; t < 12; ++t)
            service.setHeld ("HeldTracks", t, 12, t < c.heldTracks);
        root->_setGenerationLayers (c.layers);
        EXPECT_EQ (service.getGenerationLayers(), c.layers);
        const auto [title, subtitle] = root->_generateButtonLabels();
        EXPECT_EQ (title, c.title);
        EXPECT_EQ (subtitle, c.subtitle);
    }
    root->_setGenerationLayers (12);
    EXPECT_EQ (service.getGenerationLayers(), 7) << "clamped to the three layers";
}

TEST_F (RootViewFixture, PresetStepsWrapAroundAndSaveAsTakesTheFileName)
{
    auto& presets = service.getPresetService();
    // Three user presets after the factory ones (if any are built in).
    root->_savePresetAsFile (presets.presetFolder.getChildFile ("Aa.rvlpreset"));
    root->_savePresetAsFile (presets.presetFolder.getChildFile ("Zed Beat.rvlpreset"));
    root->_savePresetAsFile (presets.presetFolder.getChildFile ("Zz.last.rvlpreset"));
    EXPECT_EQ (root->presetSelector.getButtonText(), "Zz.last");
    const auto names = presets.getPresetNames();
    ASSERT_GE (names.size(), 3);
    ASSERT_TRUE (names.contains ("Zed Beat"));
    ASSERT_EQ (names[names.size() - 1], "Zz.last");

    click (root->nextPresetButton); // after the last user preset: the first factory preset
    EXPECT_EQ (presets.presetNameValue.toString(), names[0]);
    EXPECT_EQ (root->presetSelector.getButtonText(), names[0]);
    click (root->previousPresetButton); // and back round to the last
    EXPECT_EQ (presets.presetNameValue.toString(), names[names.size() - 1]);

    presets.presetNameValue = "Not in the list";
    click (root->previousPresetButton);
    EXPECT_EQ (presets.presetNameValue.toString(), names[names.size() - 1]);
    presets.presetNameValue = "Not in the list";
    click (root->nextPresetButton);
    EXPECT_EQ (presets.presetNameValue.toString(), names[0]);

    // A cancelled dialog saves nothing and keeps the shown name.
    const auto before = presets.getPresetNames();
    root->_savePresetAsFile (juce::File());
    EXPECT_EQ (presets.getPresetNames(), before);
    EXPECT_EQ (RootViewV2::presetNameFromFile (juce::File ("/tmp/x/My Kit.v2.rvlpreset")), "My Kit.v2");
    EXPECT_EQ (RootViewV2::presetNameFromFile (juce::File ("/tmp/x/NoDot")), "NoDot");
}

TEST_F (RootViewFixture, InstrumentToggleSwapsThePadBankForTheInstrumentPanel)
{
    processor->setSelectedInstrumentTrack (5);
    click (root->instrumentToggle);
    EXPECT_FALSE (root->padBank.isVisible());
    EXPECT_EQ (root->instrumentPanel.getParentComponent(), root.get());
    EXPECT_TRUE (root->instrumentPanel.isVisible());
    EXPECT_EQ (root->instrumentPanel.getBounds(), juce::Rectangle<int> (588, 78, 452, 344));
    EXPECT_EQ (root->instrumentPanel.getShownTrack(), 5);
    EXPECT_TRUE (root->instrumentPanel.tiles.isTimerRunning());

    click (root->instrumentToggle);
    EXPECT_TRUE (root->padBank.isVisible());
    EXPECT_EQ (root->instrumentPanel.getParentComponent(), nullptr);
    EXPECT_FALSE (root->instrumentPanel.tiles.isTimerRunning());

    click (root->midiModeButton);
    EXPECT_TRUE (service.isMidiModeEnabled());
    EXPECT_TRUE (processor->midiModeEnabled.load());
}

// A press and release at a point of the root view, delivered to whatever the root shows there,
// as a pointer would (hidden children and those that take no clicks are passed over).
void clickRootAt (juce::Component& root, juce::Point<int> at,
                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto* target = root.getComponentAt (at);
    ASSERT_NE (target, nullptr) << at.toString();
    const auto local = target->getLocalPoint (&root, at).toFloat();
    target->mouseDown (mouseEventWith (*target, local, mods, local));
    target->mouseUp (mouseEventWith (*target, local, mods, local));
    drainMessages();
}

// The FX tab shows the FX preset editor over the pads; a press on an FX row's header, or a step
// painted in a row, makes the editor show that row's effect and preset.
TEST_F (RootViewFixture, AnFxRowShowsItsEffectInTheFxPresetEditor)
{
    auto& editor = root->fxPresetEditor;
    auto& lane = static_cast<FXSequencerView&> (root->beatEditor.getFxView());
    const auto rack = service.getFxRack();
    ASSERT_NE (rack.rowFx[2], rack.rowFx[0]);
    root->setVisible (true); // hit tests pass over hidden components

    clickRootAt (*root, { 392, 100 }); // the FX tab
    ASSERT_TRUE (root->beatEditor.isFxPresetEditing());
    EXPECT_TRUE (editor.isVisible());
    EXPECT_FALSE (root->padBank.getPadViews().front()->isVisible()) << "the editor stands where the pads were";
    EXPECT_EQ (editor.fxType, rack.rowFx[0]);

    const auto rowCentre = [&] (int row, float x) {
        return root->getLocalPoint (&lane, juce::Point<float> (x, lane.rowTop (row) + lane.rowHeight() / 2.0f)).roundToInt();
    };
    clickRootAt (*root, rowCentre (2, 50.0f)); // row 3's effect name
    EXPECT_EQ (editor.selectedRow, 2);
    EXPECT_EQ (editor.fxType, rack.rowFx[2]);

    // Painting a step of row 2 with its preset C shows preset C of row 2's effect.
    root->beatEditor.setSelectedFxPreset (1, 2);
    clickRootAt (*root, rowCentre (1, lane.cellBounds (1, 5).getCentreX()));
    EXPECT_EQ (editor.selectedRow, 1);
    EXPECT_EQ (editor.selectedPreset, 2);
    EXPECT_EQ (editor.fxType, rack.rowFx[1]);

    // Back to the steps: the pads return, and the FX tab shows the last focused row again.
    clickRootAt (*root, { 257, 100 });
    EXPECT_FALSE (editor.isVisible());
    EXPECT_TRUE (root->padBank.getPadViews().front()->isVisible());
    clickRootAt (*root, { 392, 100 });
    EXPECT_TRUE (editor.isVisible());
    EXPECT_EQ (editor.selectedRow, 1);
    EXPECT_EQ (editor.selectedPreset, 2);
}

// The Standalone app has no host play head: with sync off, play starts the own transport and
// the current pad sounds.
TEST (RootViewTransport, PlayWithSyncOffPlaysTheCurrentPadWithoutAHost)
{
    ASSERT_TRUE (installFactorySamples());
    GrovikAudioProcessor p;
    BeatSpec wanted;
    wanted.notes[0][0] = everyBar ({ 0, 4, 8, 12 });
    const auto state = makeHostState (wanted);
    p.setStateInformation (state.getData(), (int) state.getSize());
    p.prepareToPlay (48000.0, 480);

    RootViewV2 root (p, p.getProjectStateService(), p.getUserSettings());
    juce::AudioBuffer<float> buffer (2, 480);
    const auto render = [&] (int blocks) {
        std::vector<float> mono;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            p.processBlock (buffer, midi);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                mono.push_back (buffer.getSample (0, i));
        }
        return mono;
    };

    // No play head, sync on: nothing moves.
    const auto before = render (50);
    EXPECT_LT (*std::max_element (before.begin(), before.end()), 1.0e-4f);

    click (root.syncButton);
    click (root.playStopButton);
    // The processor's timer hands the project to the audio side.
    pumpTimerTicks (GrovikAudioProcessor::timerIntervalMs, 2, "the start");
    const auto playing = render (200); // two seconds at 120 bpm: a kick every half second
    const auto onsets = findOnsets (playing, 48000.0);
    ASSERT_GE (onsets.size(), 3u);
    EXPECT_LE (onsets.size(), 5u);
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR ((double) (onsets[i] - onsets[i - 1]), 24000.0, 100.0) << "on the beat of the own 120 bpm";

    click (root.playStopButton);
    render (30); // the last kick's tail
    const auto stopped = render (100);
    EXPECT_TRUE (findOnsets (stopped, 48000.0).empty());

    // The top bar's tempo entry times the own transport: at 150 bpm a kick every 0.4 s.
    ASSERT_TRUE (root.tempoEntry.isVisible());
    root.tempoEntry.setValue (150.0, juce::sendNotificationSync);
    click (root.playStopButton);
    pumpTimerTicks (GrovikAudioProcessor::timerIntervalMs, 2, "the start at 150 bpm");
    const auto faster = findOnsets (render (200), 48000.0);
    ASSERT_GE (faster.size(), 4u);
    for (size_t i = 1; i < faster.size(); ++i)
        EXPECT_NEAR ((double) (faster[i] - faster[i - 1]), 19200.0, 100.0) << "on the beat of 150 bpm";
    click (root.playStopButton);
    p.releaseResources();
}

// A pad picked while the own transport plays starts at the next bar. Until then the old pad is
// heard: its pad carries the play mark, the picked pad counts down, and the step editor, which
// already shows the picked pad, runs no play head over it. Once the switch comes the mark and
// the play head move to the new pad.
TEST (RootViewTransport, WhileAPickedPadCountsDownThePlayHeadAndThePlayMarkStayWithThePadHeard)
{
    GrovikAudioProcessor p;
    auto& service = p.getProjectStateService();
    for (const int pad : { 0, 9 })
    {
        service.setSelectedBeatSlot (pad);
        for (const int step : { 0, 4, 8, 12 })
            service.setStepActive (0, step, true, true);
    }
    service.setSelectedBeatSlot (0);
    p.prepareToPlay (48000.0, 512);
    RootViewV2 root (p, service, p.getUserSettings());
    root.setBounds (0, 0, 1074, 563);
    root.beatEditor.stopTimer();

    juce::AudioBuffer<float> buffer (2, 512);
    const auto block = [&] {
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
    };
    const auto poll = [&] {
        root.padBank.refreshPlayState();
        root.beatEditor.timerCallback();
    };
    const auto markedSteps = [&] {
        int n = 0;
        for (int row = 0; row < 12; ++row)
            for (int i = 0; i < 16; ++i)
                n += root.beatEditor.getRow (row).getStepButton (i).isPlayhead ? 1 : 0;
        return n;
    };
    const auto overviewPlayheadShows = [&] { return root.beatEditor.overview.getPlayhead().isVisible(); };

    click (root.syncButton);
    click (root.playStopButton);
    // The processor's timer hands the project to the audio side.
    pumpTimerTicks (GrovikAudioProcessor::timerIntervalMs, 2, "the start");
    for (int b = 0; b < 60; ++b) // past the first beat of the bar (a beat is 24000 samples)
        block();
    poll();
    EXPECT_TRUE (root.padBank.getPad (0).isPlaying);
    EXPECT_EQ (markedSteps(), 12) << "pad 0 is shown and heard";
    EXPECT_TRUE (overviewPlayheadShows());

    root.padBank.onDidSelectPad (9);
    block();
    auto& scheduler = p.getScheduler();
    ASSERT_EQ (scheduler.queuedSlot.load(), 9);
    poll();
    EXPECT_EQ (service.getSelectedBeatSlot(), 9) << "the editor shows the picked pad at once";
    EXPECT_TRUE (root.padBank.getPad (9).isQueued);
    EXPECT_GT (root.padBank.getPad (9).countdown, 0);
    EXPECT_FALSE (root.padBank.getPad (9).isPlaying);
    EXPECT_TRUE (root.padBank.getPad (0).isPlaying) << "pad 0 is still heard";
    EXPECT_EQ (markedSteps(), 0) << "no play head over a pad that is not heard";
    EXPECT_FALSE (overviewPlayheadShows());

    int blocks = 0;
    while (scheduler.queuedSlot.load() == 9 && blocks++ < 400)
        block();
    ASSERT_EQ (scheduler.queuedSlot.load(), -1) << "the switch came at the bar";
    block();
    poll();
    EXPECT_TRUE (root.padBank.getPad (9).isPlaying);
    EXPECT_FALSE (root.padBank.getPad (0).isPlaying);
    EXPECT_FALSE (root.padBank.getPad (9).isQueued);
    EXPECT_EQ (markedSteps(), 12) << "the play head runs over pad 9 now that it sounds";
    EXPECT_TRUE (overviewPlayheadShows());

    click (root.playStopButton);
    block();
    poll();
    EXPECT_FALSE (root.padBank.getPad (9).isPlaying) << "no mark while the transport stands";
    EXPECT_EQ (markedSteps(), 0);
    p.releaseResources();
}
} // namespace
