// What the root view does when the project, its child views, the export service or the processor
// call it, and how the overlays over it open and close.

#include "ui/shell/RootViewV2.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/TrackVocabulary.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
//==============================================================================
void RootViewV2::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property)
{
    // Widgets may be changed only on the message thread. A change made there is handled at once,
    // one from another thread is posted.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        _handlePropertyChange (property.toString());
        return;
    }
    // The name is copied into the message because the reference ends with this call. The safe
    // pointer turns null if the root view is deleted before the message runs.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<RootViewV2> (this), name = property.toString()] {
        if (safe != nullptr)
            safe->_handlePropertyChange (name);
    });
}

void RootViewV2::_handlePropertyChange (const juce::String& property)
{
    // The name only tells which widget to refresh; its value is read from the project service, so
    // a late message still shows the current state. Other names are ignored.
    if (property == "IsEventGenerationRunning")
    {
        const bool running = projectService.isEventGenerationRunning();
        running ? generateButton.startSpinning() : generateButton.stopSpinning();
        // The enabled flag also gates the G shortcut, which checks it before it triggers a click.
        generateButton.setEnabled (! running);
        generateButton.setAlpha (running ? 0.5f : 1.0f);
    }
    else if (property == "MessageLabel")
    {
        messageLabel.setText (projectService.getMessageLabel(), juce::dontSendNotification);
    }
    else if (property == "PromptGenre")
    {
        styleSelector.setButtonText (projectService.getPromptGenre (projectService.getSelectedPromptId()));
    }
    else if (property == "presetName")
    {
        _refreshPresetName();
    }
}

//==============================================================================
void RootViewV2::onDidRestoreProjectState()
{
    // A running export belongs to the state that was just replaced, so it is ended before the
    // widgets are read again.
    _closeExportOverlay();
    _refreshPresetName();
    onDidChangePrompt (projectService.getSelectedPromptId());
    midiModeButton.setToggleState (projectService.isMidiModeEnabled(), juce::dontSendNotification);
    // A restored project brings its own sync setting, a host state its own tempo.
    _refreshSyncState();
    // Set without a notification, so that showing the tempo does not count as the user editing it.
    tempoEntry.setValue (processor.tempoBpm.load(), juce::dontSendNotification);
    const int pad = projectService.getSelectedBeatSlot();
    // The range is checked before the pad is used as an index. A pad without a rendered beat file
    // is not selected again.
    if (pad >= 0 && pad < GrovikAudioProcessor::numPads && projectService.hasRenderedBeatFile (pad))
        onDidSelectPadSlot (pad);
    instrumentPanel.refreshSample();
    instrumentPanel.setMidiMode (projectService.isTrackMidiRouted (instrumentPanel.getShownTrack()));
    instrumentPanel.updateOutputModeButton();
}

// The argument is ignored and the selected prompt is asked instead, so a restored project can use
// the same path. The held marks are refreshed last, after the layer selector has its new mask.
void RootViewV2::onDidChangePrompt (int)
{
    styleSelector.setButtonText (projectService.getPromptGenre (projectService.getSelectedPromptId()));
    _refreshGenerationLevels();
    layerSelector.setSelectedLayersMask (projectService.getGenerationLayers());
    onDidChangeHeldLanes();
}

void RootViewV2::_refreshGenerationLevels()
{
    // The flag picks the value: false reads the density, true the tension, both for the chosen
    // component.
    densitySelector.setSelectedValue (projectService.getGenerationLevel (chosenComponent, false));
    tensionSelector.setSelectedValue (projectService.getGenerationLevel (chosenComponent, true));
    static constexpr const char* densityTips[] = { "gen.density.notes", "gen.density.locks", "gen.density.fx" };
    static constexpr const char* tensionTips[] = { "gen.tension.notes", "gen.tension.locks", "gen.tension.fx" };
    // Keeps the index inside the two tip tables: component 2 picks the FX tips, and anything
    // outside 0..2 falls back to the notes tips.
    const int c = chosenComponent >= 0 && chosenComponent <= 2 ? chosenComponent : 0;
    densitySelector.setTooltip (tooltipText (densityTips[c]));
    tensionSelector.setTooltip (tooltipText (tensionTips[c]));
}

void RootViewV2::onDidChangeHeldLanes()
{
    const auto unheld = projectService.getUnheldTracks();
    const auto heldLocks = projectService.getHeldLockParams();
    const auto heldFx = projectService.getHeldFxRows();
    // An empty list counts as all held, because all_of is true when there is nothing to check.
    const bool allLocks = std::all_of (heldLocks.begin(), heldLocks.end(), [] (bool b) { return b; });
    const bool allFx = std::all_of (heldFx.begin(), heldFx.end(), [] (bool b) { return b; });
    // With no unheld track left, both notes and locks are marked held. Locks are also marked when
    // each lock parameter is held, while FX depends on its own rows alone.
    layerSelector.setLayerHeld (0, unheld.empty());
    layerSelector.setLayerHeld (1, unheld.empty() || allLocks);
    layerSelector.setLayerHeld (2, allFx);
}

void RootViewV2::onDidChangePresetName() { _refreshPresetName(); }

void RootViewV2::onDidSelectSegment (int value, SegmentedSelectorView* sender)
{
    if (sender == &componentSelector)
    {
        // Stored before the refresh, which reads the levels of chosenComponent. Later clicks on
        // density or tension are written to that same component.
        chosenComponent = value;
        _refreshGenerationLevels();
    }
    else if (sender == &densitySelector)
        projectService.setGenerationLevel (chosenComponent, false, value);
    else if (sender == &tensionSelector)
        projectService.setGenerationLevel (chosenComponent, true, value);
}

//==============================================================================
juce::Point<int> RootViewV2::pitchCardPosition (juce::Rectangle<int> a)
{
    constexpr int W = designWidth, H = designHeight;
    constexpr int cardW = PitchSelectorView::cardWidth, cardH = PitchSelectorView::cardHeight;
    // The card goes 4 to the right of the anchor: one at x 100 with width 40 gives 144. If it
    // would pass the right edge it flips to the left, where its own right edge ends 4 before the
    // anchor.
    int x = a.getRight() + 4;
    if (W < x + cardW)
        x = a.getX() - (cardW + 4);
    // Centred on the anchor's middle, then kept inside the top and bottom edges. An anchor at y 10
    // with height 20 has its middle at 20, so a card taller than 40 is moved to 0.
    int y = a.getY() + a.getHeight() / 2 - cardH / 2;
    if (y < 0)
        y = 0;
    else if (H < y + cardH)
        y = H - cardH;
    return { x, y };
}

void RootViewV2::onDidSelectTrackPitch (int track, juce::Component* anchor, PitchSelectorComponent* requester)
{
    _openPitchSelector (track, anchor, requester);
}

void RootViewV2::_openPitchSelector (int track, juce::Component* anchor, PitchSelectorComponent* requester)
{
    // Without an anchor there is no place for the card, so nothing opens and a card already open
    // stays.
    if (anchor == nullptr)
        return;
    // The card it replaces gives up its learn target and tells its own control first.
    _closePitchSelector (true);
    // The anchor can sit deep inside a child view, so its bounds are converted to the root view's
    // coordinates.
    const auto a = getLocalArea (anchor, anchor->getLocalBounds());
    const auto at = pitchCardPosition (a);
    const int note = projectService.getTrackPitch (track);
    // Set after the old card was closed, because closing empties this field.
    pitchRequester = requester;
    pitchSelector = std::make_unique<PitchSelectorContainerView> (
        processor, projectService, settingsStore, track,
        juce::Rectangle<int> (at.x, at.y, PitchSelectorView::cardWidth, PitchSelectorView::cardHeight), note,
        [safe = juce::Component::SafePointer<RootViewV2> (this)] {
            // Posted, since the container calls this from its own mouse handler.
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->_closePitchSelector (true);
            });
        });
    pitchSelector->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*pitchSelector);
    // The audio thread writes the learned note too: forget only the note seen now, so a note
    // that arrives meanwhile is learned rather than overwritten.
    int seen = processor.lastNoteOn.load();
    // If 60 was seen and is still there, it becomes -1. If the audio thread has written 62 in
    // between, the exchange fails and 62 stays.
    processor.lastNoteOn.compare_exchange_strong (seen, -1);
    // Armed last, once the old note is forgotten. The extra bit keeps track 0 apart from the 0
    // that closing writes: track 0 gives 256, track 3 gives 259.
    processor.midiLearnTarget.store (track | 0x100);
}

void RootViewV2::_closePitchSelector (bool tellRequester)
{
    if (pitchSelector == nullptr)
        return;
    // MIDI learn ends with the card however it closes; a target another card armed meanwhile
    // stays.
    int expected = pitchSelector->getCard().getLearnWord();
    // Clears the target only while it still equals this card's own word, which must be read before
    // the card is destroyed below.
    processor.midiLearnTarget.compare_exchange_strong (expected, 0);
    removeChildComponent (pitchSelector.get());
    // The requester is taken out and the card destroyed before the callback, so a requester that
    // opens a new card from there finds both slots empty.
    auto* requester = std::exchange (pitchRequester, nullptr);
    pitchSelector.reset();
    if (tellRequester && requester != nullptr)
        requester->onDidDismissPitchSelector();
}

void RootViewV2::onDidTapRandomiser()
{
    // The previous container may still be a child if the card is opened twice without being
    // closed.
    if (randomiser != nullptr)
        removeChildComponent (randomiser.get());
    // Closing leaves the container in its slot until the next opening or the root view's end.
    randomiser = std::make_unique<RandomiserContainerView> (processor, projectService, juce::Rectangle<int> (440, 124, 236, 165),
                                                            [] {});
    randomiser->setBounds (0, 0, designWidth, designHeight);
    // About 30 ring updates a second. The card does not start its own timer; the container stops
    // it when a press outside closes the card.
    randomiser->getCard().startTimer (33);
    addAndMakeVisible (*randomiser);
}

void RootViewV2::_openPresetBrowser()
{
    if (! presetPanel.highlighted)
    {
        presetPanel.highlighted = true;
        presetPanel.repaint();
    }
    // The panel's highlight and the selector's lit state last as long as the card is open; the
    // close callback below undoes both.
    presetSelector.setToggleState (true, juce::dontSendNotification);
    if (presetBrowser != nullptr)
        removeChildComponent (presetBrowser.get());
    const auto panel = presetPanel.getBounds();
    presetBrowser = std::make_unique<PresetBrowserContainerView> (
        projectService.getPresetService(),
        juce::Rectangle<int> (panel.getX(), panel.getBottom(), panel.getWidth() + 1, 228), [this] {
            if (presetPanel.highlighted)
            {
                presetPanel.highlighted = false;
                presetPanel.repaint();
            }
            presetSelector.setToggleState (false, juce::dontSendNotification);
        });
    // The container spans the whole design area so that it receives the presses beside the card.
    presetBrowser->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*presetBrowser);
}

void RootViewV2::_openGenreBrowser()
{
    styleSelector.setToggleState (true, juce::dontSendNotification);
    if (genreBrowser != nullptr)
        removeChildComponent (genreBrowser.get());
    // The card's bounds depend on how many genre names there are, so they are worked out anew at
    // each opening.
    genreBrowser = std::make_unique<GenreBrowserContainerView> (
        projectService, GenreBrowserContainerView::cardAbove (styleSelector.getBounds(), makeBrowserGenreNames().size()),
        [this] { styleSelector.setToggleState (false, juce::dontSendNotification); });
    genreBrowser->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*genreBrowser);
}

//==============================================================================
void RootViewV2::_openMasterVolumeCard()
{
    // An existing card means it is open, since closing empties the slot; a second request leaves
    // it as it is.
    if (masterVolumeCard != nullptr)
        return;
    const auto meter = volumeMeter.getBounds();
    // Centres the 120 wide card under the meter and keeps it inside the design width. A meter at x
    // 10 with width 20 has its middle at 20, and 20 - 60 = -40 becomes 0.
    const juce::Rectangle<int> card (juce::jlimit (0, designWidth - 120, meter.getX() + meter.getWidth() / 2 - 60),
                                     meter.getBottom() + 6, 120, 104);
    masterVolumeCard = std::make_unique<MasterControlsOverlayView> (
        processor, card, [safe = juce::Component::SafePointer<RootViewV2> (this)] {
            // Posted so that the card is not destroyed while its own callback is still running.
            juce::MessageManager::callAsync ([safe] {
                if (safe != nullptr)
                    safe->masterVolumeCard.reset();
            });
        });
    addAndMakeVisible (*masterVolumeCard);
    masterVolumeCard->setBounds (0, 0, designWidth, designHeight);
    masterVolumeCard->toFront (false);
}

void RootViewV2::openSettingsPanel()
{
    if (settingsPanel != nullptr)
        removeChildComponent (settingsPanel.get());
    settingsPanel = std::make_unique<SettingsContainerView> (projectService, processor, settingsStore);
    settingsPanel->setBounds (0, 0, designWidth, designHeight);
    addAndMakeVisible (*settingsPanel);
}

void RootViewV2::openKitBrowser()
{
    if (kitBrowser != nullptr)
        return;
    // The container posts its close, so it is never destroyed inside one of its own handlers.
    kitBrowser = std::make_unique<DrumKitContainerView> (processor, [this] { _closeKitBrowser(); });
    kitBrowser->setBounds (getLocalBounds());
    addAndMakeVisible (*kitBrowser);
    kitBrowser->toFront (false);
    // JUCE expects a component to be showing when it grabs the keyboard focus, hence the check.
    if (isShowing())
        kitBrowser->kitView.grabKeyboardFocus();
}

void RootViewV2::_closeKitBrowser()
{
    if (kitBrowser == nullptr)
        return;
    removeChildComponent (kitBrowser.get());
    kitBrowser.reset();
    // Gives the keyboard back to the root view, so that its shortcuts work again once the browser
    // is gone.
    if (isShowing())
        grabKeyboardFocus();
}

bool RootViewV2::isSettingsPanelShowing() const
{
    // A panel can exist without being a child any more, so the pointer alone does not prove that
    // it is open.
    return settingsPanel != nullptr && settingsPanel->getParentComponent() == this;
}

//==============================================================================
void RootViewV2::onDidTapExport()
{
    // The controller resets the tiles, marks the stems with notes in the pad's loop and installs
    // the render requests for that pad.
    exportController.prepareFor (projectService.getSelectedBeatSlot());
    exportOverlay.setBounds (0, 0, designWidth, designHeight);
    exportOverlay.setVisible (true);
    // Does nothing when the overlay is already a child. Unlike addAndMakeVisible it leaves the
    // visible flag alone, which is why that is set above.
    addChildComponent (exportOverlay);
    exportOverlay.toFront (false);
}

void RootViewV2::_closeExportOverlay()
{
    // Waiting jobs are dropped and the one rendering ends without a result.
    exportController.close();
    beatEditor.exportButton.setEnabled (true);
    _stopExportSpinner();
}

void RootViewV2::_startExportSpinner()
{
    auto& button = beatEditor.exportButton;
    // The running timer doubles as the spinning state, so a second start does not throw the angle
    // back to 0.
    if (button.isTimerRunning())
        return;
    button.angle = 0.0f;
    button.startTimer (16);
    button.repaint();
}

void RootViewV2::_stopExportSpinner()
{
    auto& button = beatEditor.exportButton;
    if (! button.isTimerRunning())
        return;
    // The angle is reset and repainted so that the icon does not stay frozen part way through a
    // turn.
    button.angle = 0.0f;
    button.stopTimer();
    button.repaint();
}

void RootViewV2::onDidStartMixExport()
{
    // Stays disabled until the export ends or is closed, so the button cannot start a second one
    // meanwhile.
    beatEditor.exportButton.setEnabled (false);
    _startExportSpinner();
}

void RootViewV2::onDidEndMixExport()
{
    beatEditor.exportButton.setEnabled (true);
    _stopExportSpinner();
}

//==============================================================================
void RootViewV2::onDidSelectPadSlot (int pad)
{
    // Comes before the early return, so the processor follows the selection even while the export
    // overlay is showing.
    processor.setRenderedPad (pad);
    if (isExportOverlayShowing())
        return;
    _closeExportOverlay();
    // A pad number outside the processor's range has no gain slot, so its trim is not applied.
    if (pad >= 0 && pad < GrovikAudioProcessor::numPads)
        processor.setSlotGainDb (pad, projectService.getPadTrim (pad));
}

void RootViewV2::onDidSelectPad (int)
{
    // Closes the export whether or not its overlay is showing, unlike onDidSelectPadSlot, and does
    // not use the pad number.
    _closeExportOverlay();
    beatEditor.setVisible (true);
}
//==============================================================================
void RootViewV2::_selectInstrumentTrack (int track)
{
    // Both are told, because the instrument panel takes its track from the processor each time it
    // is toggled open; otherwise it would return to the old track.
    processor.setSelectedInstrumentTrack (track);
    instrumentPanel.selectTrack (track);
}

void RootViewV2::_openEqEditor (int track)
{
    // One editor at a time: a request for another track is ignored until the open editor is
    // closed.
    if (eqEditor != nullptr)
        return;
    eqEditor = std::make_unique<EqEditorView> (
        processor, projectService, track,
        [safe = juce::Component::SafePointer<RootViewV2> (this)] {
            if (safe != nullptr)
                safe->_closeEqEditor();
        },
        [this] (int t) { _selectInstrumentTrack (t); });
    eqEditor->setBounds (_editorAreaBounds());
    addAndMakeVisible (*eqEditor);
    repaint(); // the step editor's shadow goes
    if (eqEditor->isShowing())
        eqEditor->grabKeyboardFocus();
}

void RootViewV2::_closeEqEditor()
{
    if (eqEditor == nullptr)
        return;
    removeChildComponent (eqEditor.get());
    eqEditor.reset();
    // The root view draws itself differently while the editor is open, so it must be painted again
    // after the slot is emptied.
    repaint();
    if (isShowing())
        grabKeyboardFocus();
}
} // namespace grovik
