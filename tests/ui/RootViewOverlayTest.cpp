// The root view's listeners, delegates and overlays: project changes it follows (also from other
// threads), the generator row's levels and held markers, the pitch card with its MIDI learn, the
// master volume card and the export button's spinner.

#include "MessageLoop.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "engine/ProcessorTestSupport.h"
#include "model/LegacyPadTrims.h"
#include "model/ProgramFolders.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace grovik;

using brindlex::test::drainMessages;

struct RecordingRequester : PitchSelectorComponent
{
    int dismissals = 0;
    void onDidDismissPitchSelector() override { ++dismissals; }
};

struct RootViewListeners : ::testing::Test
{
    GrovikAudioProcessor processor;
    ProjectStateService& service = processor.getProjectStateService();
    std::unique_ptr<RootViewV2> root = std::make_unique<RootViewV2> (processor, service, processor.getUserSettings());
};

TEST_F (RootViewListeners, PropertyChangesReachTheirControlsAlsoFromAnotherThread)
{
    service.setMessageLabel ("Generated 12 tracks");
    EXPECT_EQ (root->messageLabel.getText(), "Generated 12 tracks");

    service.setPromptGenre (service.getSelectedPromptId(), "Techno");
    EXPECT_EQ (root->styleSelector.getButtonText(), "Techno");

    service.getSuperTemporaryStateTree().setProperty ("IsEventGenerationRunning", true, nullptr);
    EXPECT_FALSE (root->generateButton.isEnabled());
    EXPECT_TRUE (root->generateButton.isSpinning());
    EXPECT_NEAR (root->generateButton.getAlpha(), 0.5f, 0.01f);
    service.getSuperTemporaryStateTree().setProperty ("IsEventGenerationRunning", false, nullptr);
    EXPECT_TRUE (root->generateButton.isEnabled());
    EXPECT_FALSE (root->generateButton.isSpinning());

    // Off the message thread the change waits for the message thread.
    std::thread ([&] { service.setMessageLabel ("From the generator"); }).join();
    EXPECT_EQ (root->messageLabel.getText(), "Generated 12 tracks");
    drainMessages();
    EXPECT_EQ (root->messageLabel.getText(), "From the generator");

    // ... and is dropped when the root view is gone by then.
    std::thread ([&] { service.setMessageLabel ("Too late"); }).join();
    root.reset();
    drainMessages();
}

TEST_F (RootViewListeners, ComponentSelectorPicksWhichLevelsDensityAndTensionShowAndWrite)
{
    struct Case
    {
        int component;
        const char* densityTip;
        const char* tensionTip;
    };
    const Case cases[] = {
        { 1, "gen.density.locks", "gen.tension.locks" },
        { 2, "gen.density.fx", "gen.tension.fx" },
        { 0, "gen.density.notes", "gen.tension.notes" },
    };
    service.setGenerationLevel (1, false, 1);
    service.setGenerationLevel (1, true, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.component);
        root->onDidSelectSegment (c.component, &root->componentSelector);
        EXPECT_EQ (root->chosenComponent, c.component);
        EXPECT_EQ (root->densitySelector.getTooltip(), tooltipText (c.densityTip));
        EXPECT_EQ (root->tensionSelector.getTooltip(), tooltipText (c.tensionTip));
    }
    root->onDidSelectSegment (1, &root->componentSelector);
    EXPECT_TRUE (root->densitySelector.segments[2]->getToggleState()) << "locks density high (stored 1, third segment)";
    EXPECT_TRUE (root->tensionSelector.segments[1]->getToggleState()) << "locks tension mid (stored 2, second segment)";

    root->onDidSelectSegment (0, &root->densitySelector);
    root->onDidSelectSegment (1, &root->tensionSelector);
    EXPECT_EQ (service.getGenerationLevel (1, false), 0);
    EXPECT_EQ (service.getGenerationLevel (1, true), 1);
    const int notesDensity = service.getGenerationLevel (0, false);
    root->onDidSelectSegment (2, nullptr); // another sender: nothing
    EXPECT_EQ (service.getGenerationLevel (0, false), notesDensity);
    EXPECT_EQ (service.getGenerationLevel (1, false), 0);
}

TEST_F (RootViewListeners, HeldLayerMarkersFollowHeldTracksLockParametersAndFxRows)
{
    const auto heldTip = [&] (int layer) { return root->layerSelector.chips[(size_t) layer].getTooltip().contains (tooltipText ("gen.layer.held")); };
    struct Case
    {
        int heldTracks, heldLockParams, heldFxRows;
        bool notes, locks, fx;
    };
    const Case cases[] = {
        { 0, 0, 0, false, false, false },
        { 12, 0, 0, true, true, false },   // locks count as held as soon as every track is
        { 12, 0, 4, true, true, true },
        { 11, 15, 3, false, true, false }, // every lock parameter held
        { 0, 14, 4, false, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.heldTracks) + " " + juce::String (c.heldLockParams) + " " + juce::String (c.heldFxRows));
        for (int t = 0; t < 12; ++t)
            service.setHeld ("HeldTracks", t, 12, t < c.heldTracks);
        for (int l = 0; l < 15; ++l)
            service.setHeld ("HeldLockParams", l, 15, l < c.heldLockParams);
        for (int r = 0; r < 4; ++r)
            service.setHeld ("HeldFXRows", r, 4, r < c.heldFxRows);
        root->onDidChangeHeldLanes();
        EXPECT_EQ (heldTip (0), c.notes);
        EXPECT_EQ (heldTip (1), c.locks);
        EXPECT_EQ (heldTip (2), c.fx);
    }
}

TEST (RootViewPitchCard, PlacedBesideItsControlAndKeptInsideTheView)
{
    struct Case
    {
        juce::Rectangle<int> anchor;
        juce::Point<int> card;
    };
    const Case cases[] = {
        { { 100, 200, 30, 20 }, { 134, 155 } },  // right of the control, centred on it
        { { 950, 200, 30, 20 }, { 795, 155 } },  // near the right edge: 155 left of the control
        { { 100, 10, 30, 20 }, { 134, 0 } },     // near the top
        { { 100, 540, 30, 20 }, { 134, 453 } },  // near the bottom: the card's bottom is the view's
        { { 919, 300, 0, 10 }, { 923, 250 } },   // 923 + 151 = 1074 still fits
        { { 920, 300, 0, 10 }, { 765, 250 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (RootViewV2::pitchCardPosition (c.anchor), c.card) << c.anchor.toString();
}

TEST_F (RootViewListeners, PitchCardArmsMidiLearnAndEveryWayOfClosingItDisarms)
{
    juce::Component anchor;
    root->setBounds (0, 0, 1074, 563);
    root->addAndMakeVisible (anchor);
    anchor.setBounds (300, 200, 30, 20);
    RecordingRequester first, second;

    processor.lastNoteOn.store (60);
    root->onDidSelectTrackPitch (2, &anchor, &first);
    ASSERT_NE (root->pitchSelector, nullptr);
    EXPECT_EQ (root->pitchSelector->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    EXPECT_EQ (root->pitchSelector->getCard().getBounds(), juce::Rectangle<int> (334, 155, 151, 110));
    EXPECT_EQ (processor.midiLearnTarget.load(), 2 | 0x100);
    EXPECT_EQ (processor.lastNoteOn.load(), -1);

    // Replaced by the card of another track: the first control hears it closed, the new one learns.
    root->onDidSelectTrackPitch (7, &anchor, &second);
    EXPECT_EQ (first.dismissals, 1);
    EXPECT_EQ (processor.midiLearnTarget.load(), 7 | 0x100);

    // A click outside: the container disarms, the posted close tells the control and deletes it.
    auto* container = root->pitchSelector.get();
    container->mouseDown (brindlex::test::mouseEventAt (*container, { 5.0f, 5.0f }));
    EXPECT_EQ (processor.midiLearnTarget.load(), 0);
    drainMessages();
    EXPECT_EQ (second.dismissals, 1);
    EXPECT_EQ (root->pitchSelector, nullptr);

    // Closed with the root view (editor closed, theme rebuilt).
    root->onDidSelectTrackPitch (4, &anchor, &first);
    EXPECT_EQ (processor.midiLearnTarget.load(), 4 | 0x100);
    root->removeChildComponent (&anchor);
    root.reset();
    EXPECT_EQ (processor.midiLearnTarget.load(), 0);

    // A target some other picker holds is not taken away.
    root = std::make_unique<RootViewV2> (processor, service, processor.getUserSettings());
    root->addAndMakeVisible (anchor);
    root->onDidSelectTrackPitch (1, &anchor, &first);
    processor.midiLearnTarget.store (3 | 0x200);
    root->removeChildComponent (&anchor);
    root.reset();
    EXPECT_EQ (processor.midiLearnTarget.load(), 3 | 0x200);
}

// The pitch card's opener: "Pitch..." heads a track name's menu, before the selection menu's
// own entries (which still act); it opens the card beside the track's name, outlined while the
// card is open, for the track whose name was clicked.
TEST_F (RootViewListeners, ATrackNamesMenuOpensItsPitchCardBesideTheName)
{
    root->setBounds (0, 0, 1074, 563);
    auto& editor = root->beatEditor;
    auto model = editor._buildTrackNameMenu (2);
    juce::PopupMenu::MenuItemIterator it (model.menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Pitch...");
    EXPECT_EQ (it.getItem().itemID, BeatEditorContainerView::pitchItemId);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSeparator);
    bool copyFound = false;
    while (it.next())
        copyFound = copyFound || it.getItem().text.startsWith ("Copy");
    EXPECT_TRUE (copyFound) << "the selection menu follows";

    SingleTrackView* row = nullptr;
    for (int r = 0; r < BeatEditorContainerView::numRows; ++r)
        if (editor.getRow (r).getTrack() == 2)
            row = &editor.getRow (r);
    ASSERT_NE (row, nullptr);
    // The name's tip tells of the card its menu opens.
    EXPECT_TRUE (row->nameButton.getTooltip().contains ("Right-click for Pitch...")) << row->nameButton.getTooltip();
    model.onResult (BeatEditorContainerView::pitchItemId);
    ASSERT_NE (root->pitchSelector, nullptr);
    // The card's cross resets the note, which a user taking it for a close button would lose: its
    // tip says what it does and how the card closes.
    const auto crossTip = root->pitchSelector->getCard().reset.getTooltip();
    EXPECT_TRUE (crossTip.startsWith ("Reset this track's MIDI note")) << crossTip;
    EXPECT_TRUE (crossTip.contains ("click outside")) << crossTip;
    const auto name = root->getLocalArea (&row->nameButton, row->nameButton.getLocalBounds());
    EXPECT_EQ (root->pitchSelector->getCard().getPosition(), RootViewV2::pitchCardPosition (name));
    EXPECT_EQ (processor.midiLearnTarget.load(), 2 | 0x100);
    EXPECT_TRUE (row->isPitchCardOpen());

    // Another track's card replaces it: the first name loses its outline at once.
    editor._buildTrackNameMenu (7).onResult (BeatEditorContainerView::pitchItemId);
    EXPECT_FALSE (row->isPitchCardOpen());
    EXPECT_EQ (processor.midiLearnTarget.load(), 7 | 0x100);

    // A click beside the card closes it, and the name it outlined too.
    auto* container = root->pitchSelector.get();
    container->mouseDown (brindlex::test::mouseEventAt (*container, { 5.0f, 5.0f }));
    brindlex::test::drainMessages ("the posted close");
    EXPECT_EQ (root->pitchSelector, nullptr);
    for (int r = 0; r < BeatEditorContainerView::numRows; ++r)
        EXPECT_FALSE (editor.getRow (r).isPitchCardOpen()) << "row " << r;
}

TEST_F (RootViewListeners, MasterVolumeCardOpensOnlyWhenNoneIsOpenAndClosesItself)
{
    root->setBounds (0, 0, 1074, 563);
    root->volumeMeter.onClick();
    ASSERT_NE (root->masterVolumeCard, nullptr);
    auto* card = root->masterVolumeCard.get();
    EXPECT_EQ (card->cardBounds, juce::Rectangle<int> (854, 50, 120, 104));
    EXPECT_EQ (card->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    root->volumeMeter.onClick();
    EXPECT_EQ (root->masterVolumeCard.get(), card) << "a second click keeps the open card";

    card->onDismiss();
    drainMessages();
    EXPECT_EQ (root->masterVolumeCard, nullptr);
    root->volumeMeter.onClick();
    EXPECT_NE (root->masterVolumeCard, nullptr);
}

TEST_F (RootViewListeners, ExportButtonSpinsWhileAMixRendersAndSelectingAPadSetsItsGain)
{
    auto& button = root->beatEditor.exportButton;
    root->onDidStartMixExport();
    EXPECT_FALSE (button.isEnabled());
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 16);
    button.angle = 1.0f;
    root->onDidStartMixExport(); // already spinning: the angle runs on
    EXPECT_EQ (button.angle, 1.0f);
    root->onDidEndMixExport();
    EXPECT_TRUE (button.isEnabled());
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.angle, 0.0f);

    // Selecting a pad without rendered audio also stops the spinner (the pending exports go).
    root->onDidStartMixExport();
    root->onDidSelectPad (2);
    EXPECT_TRUE (button.isEnabled());
    EXPECT_FALSE (button.isTimerRunning());

    ASSERT_TRUE (brindlex::test::loadLegacyPadTrims (service, { { 4, -6.0f }, { 5, -120.0f } }));
    root->onDidSelectPadSlot (4);
    EXPECT_EQ (processor.renderedPad.load(), 4);
    EXPECT_NEAR (processor.renderedGains[4].load(), std::pow (10.0f, -6.0f / 20.0f), 1.0e-5f);
    root->onDidSelectPadSlot (5);
    EXPECT_EQ (processor.renderedGains[5].load(), 0.0f);
}

TEST_F (RootViewListeners, PlayingPadCallbackIsInstalledWhileTheRootViewLives)
{
    ASSERT_TRUE (processor.onPlayingSlotChanged != nullptr);
    processor.onPlayingSlotChanged (6, true);
    EXPECT_EQ (processor.renderedPad.load(), 6);
    root.reset();
    EXPECT_TRUE (processor.onPlayingSlotChanged == nullptr);
}
} // namespace

namespace
{
TEST_F (RootViewListeners, ExportOverlayOpensForTheSelectedPadAndClosesWithAPadWithoutRenderedAudio)
{
    root->setBounds (0, 0, 1074, 563);
    service.setSelectedBeatSlot (2);
    service.setStepActive (0, 0, true, true);  // kick in the loop
    service.setStepActive (3, 100, true, true); // clap in bar 7, outside a two-bar loop
    service.setBeatEndBar (2, 1);
    root->onDidTapExport();
    auto& overlay = root->exportOverlay;
    EXPECT_TRUE (root->isExportOverlayShowing());
    EXPECT_EQ (overlay.getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    EXPECT_EQ (root->getIndexOfChildComponent (&overlay), root->getNumChildComponents() - 1) << "in front";
    EXPECT_EQ (root->exportController.getExportedPad(), 2);
    EXPECT_TRUE (overlay.stemAvailable[0]);
    EXPECT_FALSE (overlay.stemAvailable[3]) << "notes outside the loop make no stem";

    // A pad with rendered audio leaves the overlay open; one without closes it.
    root->onDidSelectPadSlot (5);
    EXPECT_TRUE (root->isExportOverlayShowing());
    root->onDidStartMixExport();
    root->onDidSelectPad (4);
    EXPECT_FALSE (root->isExportOverlayShowing());
    EXPECT_EQ (overlay.getParentComponent(), nullptr);
    EXPECT_EQ (root->exportController.getExportedPad(), -1) << "late answers change nothing";
    EXPECT_TRUE (root->beatEditor.exportButton.isEnabled());
    EXPECT_FALSE (root->beatEditor.exportButton.isTimerRunning());

    // Its own dismissal (a click outside the strip) closes it the same way.
    root->onDidTapExport();
    ASSERT_TRUE (overlay.onDismiss != nullptr);
    overlay.onDismiss();
    EXPECT_FALSE (root->isExportOverlayShowing());

    // A restored project closes it too.
    root->onDidTapExport();
    root->onDidRestoreProjectState();
    EXPECT_FALSE (root->isExportOverlayShowing());
}

TEST_F (RootViewListeners, SettingsPanelReplacesAnOpenOneAndAnOutsideClickTakesItAway)
{
    root->setBounds (0, 0, 1074, 563);
    EXPECT_FALSE (root->isSettingsPanelShowing());
    root->settingsButton.onClick();
    ASSERT_NE (root->settingsPanel, nullptr);
    auto* first = root->settingsPanel.get();
    EXPECT_TRUE (root->isSettingsPanelShowing());
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));

    root->openSettingsPanel();
    EXPECT_TRUE (root->isSettingsPanelShowing());
    EXPECT_EQ (root->getIndexOfChildComponent (first), -1) << "the older panel is gone from the view";

    auto& panel = *root->settingsPanel;
    panel.mouseDown (brindlex::test::mouseEventAt (panel, { 3.0f, 3.0f }));
    EXPECT_FALSE (root->isSettingsPanelShowing());
    EXPECT_NE (root->settingsPanel, nullptr) << "kept in its slot until the next opening";
}
} // namespace

namespace
{
// Closing the editor (or switching the theme) while a mix renders stops the render instead of
// waiting for it: no finished file appears.
TEST (RootViewExport, ClosingDuringAMixRenderAbandonsIt)
{
    ASSERT_TRUE (brindlex::test::installFactorySamples());
    GrovikAudioProcessor processor;
    brindlex::test::BeatSpec wanted;
    wanted.notes[0][0] = brindlex::test::everyBar ({ 0, 4, 8, 12 });
    wanted.notes[0][4] = brindlex::test::everyBar ({ 2, 6, 10, 14 });
    const auto state = brindlex::test::makeHostState (wanted);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    processor.prepareToPlay (44100.0, 512);
    auto& service = processor.getProjectStateService();
    const auto finishedFiles = [] {
        int n = 0;
        for (const auto& f : getExportsFolder().findChildFiles (juce::File::findFiles, false, "*.wav"))
            if (! f.getFileName().contains (".part"))
                ++n;
        return n;
    };
    const int before = finishedFiles();

    auto root = std::make_unique<RootViewV2> (processor, service, processor.getUserSettings());
    root->onDidTapExport();
    ASSERT_TRUE (root->exportOverlay.onRenderMix != nullptr);
    root->exportOverlay.onRenderMix();
    ASSERT_TRUE (root->exportService.isBusy());
    EXPECT_FALSE (root->beatEditor.exportButton.isEnabled()) << "the button spins while the mix renders";
    brindlex::test::waitUntil (
        [&] { return processor.getOfflineEngine().running.load() || ! root->exportService.isThreadRunning(); },
        "the mix render under way");
    root.reset();
    drainMessages ("what the stopped render posted");
    EXPECT_EQ (finishedFiles(), before);
    processor.releaseResources();
}
} // namespace

namespace
{
// The pitch card and the master volume card over the root view, in both themes.
TEST (RootViewOverlaySnapshots, PitchCardAndMasterVolumeCardInBothThemes)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    GrovikAudioProcessor processor;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        RootViewV2 root (processor, processor.getProjectStateService(), processor.getUserSettings());
        root.setBounds (0, 0, 1074, 563);
        juce::Component anchor;
        root.addAndMakeVisible (anchor);
        anchor.setBounds (500, 300, 24, 20);
        RecordingRequester requester;
        root.onDidSelectTrackPitch (0, &anchor, &requester);
        root.volumeMeter.onClick();
        const auto shot = brindlex::test::renderSnapshot (root, 1.0f, juce::String ("root-cards-") + (mode == 1 ? "light" : "dark"));
        const auto pitchCard = root.pitchSelector->getCard().getBounds();
        const auto volumeCard = root.masterVolumeCard->cardBounds;
        // Each card's own panel, inside its outline, over the window around it.
        for (const auto& card : { pitchCard, volumeCard })
        {
            const auto inside = shot.at ((float) card.getX() + 3.0f, (float) card.getCentreY());
            EXPECT_TRUE (brindlex::test::closeTo (inside, theme::colours::panelBackground, 6))
                << card.toString() << " " << brindlex::test::describe (inside);
        }
        EXPECT_TRUE (brindlex::test::closeTo (shot.at (6.0f, 300.0f), theme::colours::windowBackground));
        root.removeChildComponent (&anchor);
    }
}
} // namespace

namespace
{
TEST_F (RootViewListeners, BrowsersAndTheRandomiserOpenOnTheirCardsReplaceOlderOnesAndCloseOnAnOutsideClick)
{
    root->setBounds (0, 0, 1074, 563);
    const auto outsideClick = [] (juce::Component& layer) { layer.mouseDown (brindlex::test::mouseEventAt (layer, { 2.0f, 2.0f })); };

    root->presetSelector.onClick();
    ASSERT_NE (root->presetBrowser, nullptr);
    auto* firstPresets = root->presetBrowser.get();
    EXPECT_EQ (firstPresets->getCard(), juce::Rectangle<int> (183, 55, 276, 228));
    EXPECT_EQ (firstPresets->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    EXPECT_TRUE (root->presetPanel.highlighted);
    EXPECT_TRUE (root->presetSelector.getToggleState());
    root->presetSelector.onClick(); // replaces the open one
    EXPECT_EQ (root->getIndexOfChildComponent (firstPresets), -1);
    outsideClick (*root->presetBrowser);
    EXPECT_FALSE (root->presetPanel.highlighted);
    EXPECT_FALSE (root->presetSelector.getToggleState());
    EXPECT_EQ (root->presetBrowser->getParentComponent(), nullptr);
    EXPECT_NE (root->presetBrowser, nullptr) << "kept in its slot";

    root->styleSelector.onClick();
    ASSERT_NE (root->genreBrowser, nullptr);
    EXPECT_EQ (root->genreBrowser->getCard(), juce::Rectangle<int> (24, 382, 142, 102));
    EXPECT_TRUE (root->styleSelector.getToggleState());
    outsideClick (*root->genreBrowser);
    EXPECT_FALSE (root->styleSelector.getToggleState());

    root->onDidTapRandomiser();
    ASSERT_NE (root->randomiser, nullptr);
    EXPECT_EQ (root->randomiser->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    EXPECT_EQ (root->randomiser->getCard().getBounds(), juce::Rectangle<int> (440, 124, 236, 165));
    EXPECT_TRUE (root->randomiser->getCard().isTimerRunning());
    auto* firstRandomiser = root->randomiser.get();
    root->onDidTapRandomiser();
    EXPECT_EQ (root->getIndexOfChildComponent (firstRandomiser), -1);
    EXPECT_EQ (root->randomiser->getParentComponent(), root.get());
}
} // namespace
