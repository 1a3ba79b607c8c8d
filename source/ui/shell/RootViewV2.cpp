/*
 * Builds and wires the plugin's main view, lays out its controls and decides when the FX preset
 * editor takes the place of the pads. The constructor goes from child components and callbacks,
 * through the initial state read from the project service and the processor, to listener
 * registration, and sets the size last so that the first layout finds everything ready. User
 * actions leave through the callbacks set there; project, undo, export and playing-pad changes
 * come back through listeners. The destructor undoes those registrations before any member is
 * destroyed. Layout uses fixed design pixels, and several positions are derived from components
 * placed earlier in the same pass.
 */
#include "ui/shell/RootViewV2.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/shell/PngIconButtons.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace icons
{
// 24 x 24 bodies drawn with currentColor.
#define STROKED R"( fill="none" stroke="currentColor" stroke-width="1.75" stroke-linecap="round")"
// Both attribute strings begin with a space because adjacent literals are joined with nothing
// between them: the space keeps an attribute apart from the quote that ends the one before.
// Neither closes its tag, so each use must be followed by "/>" or a literal that starts with it.
#define JOINED R"( stroke-linejoin="round")"
// The first raw string stops after the d attribute. STROKED and JOINED add the line style to that
// path, and the next literal closes it and opens the second path, which needs the two macros
// again.
constexpr const char* undo = R"(<path d="M9 14L4 9l5-5")" STROKED JOINED R"(/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11")" STROKED JOINED "/>";
constexpr const char* redo = R"(<path d="M15 14l5-5-5-5")" STROKED JOINED R"(/><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13")" STROKED JOINED "/>";
constexpr const char* settings = R"(<path d="M4 7h16M4 12h16M4 17h16")" STROKED "/>";
constexpr const char* midiMode = R"(<rect x="3" y="4" width="18" height="16" rx="2")" STROKED JOINED
    R"(/><path d="M8 4v16M12 4v16M16 4v16")" STROKED JOINED R"(/><path d="M6.5 4v8h3V4M14.5 4v8h3V4" fill="currentColor"/>)";
constexpr const char* presetAdd = R"(<path d="M12 5v14M5 12h14")" STROKED "/>";
constexpr const char* previousPreset = R"(<path d="M15 6l-6 6 6 6")" STROKED JOINED "/>";
constexpr const char* nextPreset = R"(<path d="M9 6l6 6-6 6")" STROKED JOINED "/>";
// A filled shape that sets its own fill, so STROKED, which would add a second fill attribute, is
// not used here.
constexpr const char* play = R"(<path d="M8 5.5v13a.8.8 0 0 0 1.2.7l10.4-6.5a.8.8 0 0 0 0-1.4L9.2 4.8A.8.8 0 0 0 8 5.5z" fill="currentColor"/>)";
constexpr const char* stop = R"(<rect x="6" y="6" width="12" height="12" rx="2" fill="currentColor"/>)";
constexpr const char* instrument = R"(<circle cx="12" cy="12" r="7")" STROKED R"(/><path d="M12 12l3.5-3.5")" STROKED
    R"(/><path d="M12 2v1.5M12 20.5V22M2 12h1.5M20.5 12H22")" STROKED "/>";
#undef STROKED
#undef JOINED
} // namespace icons

// Members are constructed in the order the header declares them, whatever the order of this list.
// That order matters: exportService must exist before padBank receives its address, and
// instrumentLook before instrumentPanel receives it. Keep it when moving declarations.
RootViewV2::RootViewV2 (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u)
    : processor (p),
      projectService (s),
      settingsStore (u),
      beatEditor (p, s, u, this),
      exportService (p, s),
      padBank (p, s, u, this, &exportService),
      undoButton ("undoButton", icons::undo),
      redoButton ("redoButton", icons::redo),
      settingsButton ("settingsButton", icons::settings),
      midiModeButton ("midiModeButton", icons::midiMode),
      presetAddButton ("presetAddButtonV2", icons::presetAdd),
      previousPresetButton ("previousPresetButtonV2", icons::previousPreset),
      nextPresetButton ("nextPresetButtonV2", icons::nextPreset),
      wordmark (loadEmbeddedImage ("groviklogo_png")),
      playStopButton ("playStopButton", icons::play, icons::stop),
      componentSelector ("Notes", "Locks", "FX", this, tooltipText ("gen.component"), { 0, 1, 2 }),
      densitySelector ("Low", "Mid", "High", this, tooltipText ("gen.density.notes"), { 0, 2, 1 }),
      tensionSelector ("Low", "Mid", "High", this, tooltipText ("gen.tension.notes"), { 0, 2, 1 }),
      instrumentPanel (p, s, u, instrumentLook,
                       [this] { projectService.setMessageLabel ("Error: incompatible audio file format."); }),
      instrumentToggle ("instrumentToggleButton", icons::instrument),
      volumeMeter (p),
      fxPresetEditor (s)
{
    presetSelector.setName ("presetSelectorView");
    styleSelector.setName ("StyleSelector");
    messageLabel.setName ("messageLabel");
    styleCaption.setName ("styleSelectorViewLabel");
    layerCaption.setName ("layerSelectorViewLabel");
    componentCaption.setName ("componentSelectorViewLabel");
    densityCaption.setName ("densitySelectorViewLabel");
    tensionCaption.setName ("intensitySelectorViewLabel");

    // 1. The meter and the tooltips.
    addAndMakeVisible (volumeMeter);
    volumeMeter.setTooltip (tooltipText ("top.meter"));
    // The interval is in milliseconds, so the meter ticks about 30 times a second.
    volumeMeter.startTimer (33);
    volumeMeter.onClick = [this] { _openMasterVolumeCard(); };
    // Pairs each button with its tooltip id through the common juce::Button base, so icon, text
    // and custom buttons go through one loop. The meter and the tempo entry are not in the table
    // and get their tips separately.
    const std::pair<juce::Button*, const char*> tips[] = {
        { &undoButton, "top.undo" },          { &redoButton, "top.redo" },
        { &settingsButton, "top.settings" },  { &midiModeButton, "top.midiMode" },
        { &syncButton, "top.sync" },          { &presetAddButton, "top.presetAdd" },
        { &previousPresetButton, "top.presetPrev" }, { &nextPresetButton, "top.presetNext" },
        { &presetSelector, "top.preset" },    { &styleSelector, "gen.style" },
        { &playStopButton, "top.play" },      { &generateButton, "gen.generate" },
        { &instrumentToggle, "top.instrument" },
    };
    for (const auto& [button, id] : tips)
        button->setTooltip (tooltipText (id));

    // 2. The two large views and the hidden FX preset editor, with their callbacks.
    addAndMakeVisible (beatEditor);
    addAndMakeVisible (padBank);
    // Added without being made visible: _updateFxPresetEditor decides when it shows.
    addChildComponent (fxPresetEditor);
    // The flag passed by the callback is ignored; _updateFxPresetEditor asks the beat editor for
    // its state again, so all the conditions are judged in one place.
    beatEditor.onDidChangeFxTab = [this] (bool) { _updateFxPresetEditor(); };
    beatEditor.onDidSelectPreset = [this] (int row, int preset) { showFxPreset (row, preset); };
    beatEditor.onDidSelectTrack = [this] (int track) { _selectInstrumentTrack (track); };
    // The way back from the preset editor to the step editor. A row outside 0..3 is dropped, while
    // a preset is clamped: row 2 with preset 7 selects preset 3, but row 4 changes nothing. The
    // preset is stored before the row is selected, and the FX view is then repainted to show both.
    fxPresetEditor.onDidSelectPreset = [this] (int row, int preset) {
        if (row < 0 || row > 3)
            return;
        beatEditor.setSelectedFxPreset (row, juce::jlimit (0, 3, preset));
        beatEditor.setSelectedFxRow (row);
        beatEditor.getFxView().repaint();
    };
    fxPresetEditor.onDidRequestPad = [this] (int pad) {
        // The size is cast to int so that the comparison stays signed.
        if (pad >= 0 && pad < (int) padBank.getPadViews().size())
            padBank.onDidSelectPad (pad);
    };
    instrumentPanel.overlayHost = this;
    instrumentPanel.onDidRequestEq = [this] (int track) { _openEqEditor (track); };
    instrumentPanel.onDidRequestKits = [this] { openKitBrowser(); };

    // 3. Top-bar buttons, wordmark, selectors and captions.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &undoButton, &redoButton, &settingsButton, &wordmark,
                                                                         &styleSelector, &densitySelector, &tensionSelector,
                                                                         &styleCaption, &layerCaption, &componentCaption,
                                                                         &densityCaption, &tensionCaption, &componentSelector })
        addAndMakeVisible (c);

    // 4. Captions, levels and layers.
    theme::styleCaptionLabel (styleCaption, "Style");
    theme::styleCaptionLabel (layerCaption, "Generate");
    theme::styleCaptionLabel (componentCaption, "Component");
    theme::styleCaptionLabel (densityCaption, "Density");
    theme::styleCaptionLabel (tensionCaption, "Tension");
    densityCaption.setJustificationType (juce::Justification::centredRight);
    tensionCaption.setJustificationType (juce::Justification::centredRight);
    // Agrees with chosenComponent, which also starts at 0.
    componentSelector.setSelectedValue (0);
    _refreshGenerationLevels();
    // The stored mask is loaded before onChange is attached, so filling the selector cannot write
    // the same mask back through _setGenerationLayers.
    layerSelector.setSelectedLayersMask (projectService.getGenerationLayers());
    layerSelector.onChange = [this] (int mask) { _setGenerationLayers (mask); };

    // 5. The message label.
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setFont (makeRegularFont (13.5f));
    messageLabel.setColour (juce::Label::textColourId, theme::colours::secondaryText);
    messageLabel.setText (projectService.getMessageLabel(), juce::dontSendNotification);

    // 6. The two drop-down buttons.
    presetSelector.setLookAndFeel (&selectorLook);
    styleSelector.setLookAndFeel (&selectorLook);
    styleSelector.setButtonText (projectService.getPromptGenre (projectService.getSelectedPromptId()));

    // 7. Instrument toggle, message label, transport panel and Generate.
    instrumentToggle.setClickingTogglesState (true);
    instrumentToggle.setShowsToggleState();
    instrumentToggle.setSoftOnStyle();
    instrumentToggle.onClick = [this] { _toggleInstrumentPanel(); };
    addAndMakeVisible (instrumentToggle);
    addAndMakeVisible (messageLabel);
    addAndMakeVisible (transportPanel);
    addAndMakeVisible (generateButton);
    generateButton.onClick = [this] { processor.startBeatGeneration(); };
    generateButton.labelProvider = [this] { return _generateButtonLabels(); };
    // Listeners hear only later changes and are attached further down, so the handler is called
    // once by hand to bring the view in line with the state at opening.
    _handlePropertyChange ("IsEventGenerationRunning");

    // 8. Undo, redo, settings, transport.
    undoButton.onClick = [this] { _undo(); };
    redoButton.onClick = [this] { _redo(); };
    settingsButton.onClick = [this] { openSettingsPanel(); };
    for (auto* b : { &playStopButton, &presetAddButton, &previousPresetButton, &nextPresetButton })
        b->circular = true;
    syncButton.setClickingTogglesState (true);
    syncButton.softOnStyle = true;
    syncButton.pill = true;
    syncButton.onClick = [this] { _syncClicked(); };
    playStopButton.setShowsToggleState();
    playStopButton.onClick = [this] { _playStopClicked(); };
    addAndMakeVisible (syncButton);
    addAndMakeVisible (playStopButton);
    tempoEntry.setTooltip (tooltipText ("top.tempo"));
    // Set silently, and before onValueChange is attached: showing the processor's current tempo
    // must not count as the user entering an own tempo.
    tempoEntry.setValue (processor.tempoBpm.load(), juce::dontSendNotification);
    tempoEntry.onValueChange = [this] { processor.setOwnTempo (tempoEntry.getValue()); };
    addChildComponent (tempoEntry);
    _refreshSyncState();

    // 9. Layers and the preset controls.
    addAndMakeVisible (layerSelector);
    // Children added later are drawn in front, so the panel has to be added before the preset
    // controls that sit on it. transportPanel likewise goes in before the sync and play buttons.
    addAndMakeVisible (presetPanel);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &presetAddButton, &presetSelector,
                                                                         &previousPresetButton, &nextPresetButton })
        addAndMakeVisible (c);
    presetAddButton.onClick = [this] { _savePresetAs(); };
    previousPresetButton.onClick = [this] { _stepPreset (-1); };
    nextPresetButton.onClick = [this] { _stepPreset (1); };
    presetSelector.onClick = [this] { _openPresetBrowser(); };
    styleSelector.onClick = [this] { _openGenreBrowser(); };

    // 11. The project's two temporary trees.
    projectService.addTemporaryStateListener (this);
    projectService.addSuperTemporaryStateListener (this);

    // 12. Preset name and MIDI mode.
    _refreshPresetName();
    midiModeButton.setClickingTogglesState (true);
    midiModeButton.setShowsToggleState();
    midiModeButton.setSoftOnStyle();
    midiModeButton.setToggleState (projectService.isMidiModeEnabled(), juce::dontSendNotification);
    // The toggle state is already the new one when this runs, so it can be stored as it is.
    midiModeButton.onClick = [this] { projectService.setMidiModeEnabled (midiModeButton.getToggleState()); };
    addAndMakeVisible (midiModeButton);

    // 13. Undo history, project listener, focus.
    projectService.addUndoHistoryListener (this);
    // Sets the buttons for the history as it stands; the listener reports only what changes
    // afterwards.
    _refreshUndoRedo();
    projectService.addListener (this);
    setWantsKeyboardFocus (true);

    // Every pad's rendered audio plays at its stored trim.
    for (int pad = 0; pad < GrovikAudioProcessor::numPads; ++pad)
        processor.setSlotGainDb (pad, projectService.getPadTrim (pad));

    // 14. A selected pad that holds rendered audio.
    const int pad = projectService.getSelectedBeatSlot();
    // The range test comes first so that hasRenderedBeatFile is not asked about a pad number
    // outside 0..numPads - 1. The handler is called directly, as no selection event arrives for a
    // pad that was already selected.
    if (pad >= 0 && pad < GrovikAudioProcessor::numPads && projectService.hasRenderedBeatFile (pad))
        onDidSelectPadSlot (pad);

    // 15. The processor's playing-pad callback and the export listener.
    processor.onPlayingSlotChanged = [safe = juce::Component::SafePointer<RootViewV2> (this)] (int slot, bool rendered) {
        // The processor holds this callback, so it may not rely on a raw pointer to the view: the
        // SafePointer turns null once the view is deleted.
        if (safe == nullptr)
            return;
        if (rendered)
            safe->onDidSelectPadSlot (slot);
        else
            safe->onDidSelectPad (slot);
    };
    exportService.addListener (this);
    exportOverlay.onDismiss = [safe = juce::Component::SafePointer<RootViewV2> (this)] {
        if (safe != nullptr)
            safe->_closeExportOverlay();
    };

    // Has to stay last: changing the size from zero calls resized at once, which places the
    // children and runs _updateFxPresetEditor.
    setSize (designWidth, designHeight);
}

// The teardown runs while all members still exist: looks are cleared first, then callbacks and
// listeners are detached, and the overlays are deleted at the end.
RootViewV2::~RootViewV2()
{
    theme::clearLookAndFeelRecursively (*this);
    // The constructor does not add the instrument panel as a child, so the walk from this view may
    // not reach it; it is cleared by itself.
    theme::clearLookAndFeelRecursively (instrumentPanel);
    _closePitchSelector (false);
    exportService.cancelPendingExports();
    exportService.removeListener (this);
    // The callback captures this view and is stored in the processor, so it is dropped here.
    processor.onPlayingSlotChanged = nullptr;
    projectService.removeListener (this);
    projectService.removeUndoHistoryListener (this);
    projectService.removeSuperTemporaryStateListener (this);
    projectService.removeTemporaryStateListener (this);
    // Overlays closed by an outside click are no longer children: their looks are cleared too.
    for (juce::Component* overlay : std::initializer_list<juce::Component*> { presetBrowser.get(), genreBrowser.get(),
                                                                              randomiser.get(), settingsPanel.get(),
                                                                              &exportOverlay })
        if (overlay != nullptr)
            theme::clearLookAndFeelRecursively (*overlay);
    // Deleting the overlays here, not in member order, means they go while the other views and the
    // export service are still alive. Resetting an empty slot does nothing.
    eqEditor.reset();
    masterVolumeCard.reset();
    settingsPanel.reset();
    randomiser.reset();
    genreBrowser.reset();
    presetBrowser.reset();
}

//==============================================================================
void RootViewV2::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground);
    // The shadow is painted by the parent, behind the step editor, because a component's own
    // painting is clipped to its bounds.
    const auto area = beatEditor.getBounds().toFloat();
    // The EQ editor covers the step editor and the pad bank and, like every card, lies flat: the
    // step editor's shadow left around it would show on its left and top edges only.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f || eqEditor != nullptr)
        return;
    constexpr float corner = 12.0f;
    // Rendering a blurred shadow is costly, so the image is kept until the area or corner changes.
    // Comparing floats exactly works because the area comes from whole-pixel bounds: the same
    // layout gives the same numbers.
    if (editorShadow.image.isNull() || editorShadow.area != area || editorShadow.cornerSize != corner)
        editorShadow.render (area, corner);
    // Small repaints elsewhere, such as a control in the top bar, skip the image when it lies
    // outside the clip.
    if (! g.isClipEmpty() && g.clipRegionIntersects (editorShadow.imageBounds))
        g.drawImageAt (editorShadow.image, editorShadow.imageBounds.getX(), editorShadow.imageBounds.getY());
}

// Uses the design size, not the current width and height. The order matters, since later lines
// read the bounds set by earlier ones: wordmark, then preset panel, then transport panel, then the
// buttons to the right.
void RootViewV2::resized()
{
    constexpr int W = designWidth;
    // Heights written with "- offset" are 31 pixels larger than the final ones: 50 becomes 19
    // here, and the step editor's 109 becomes 78. The panels and buttons from presetPanel on use
    // final values.
    wordmark.setBounds (24, 50 - offset, 135, 30);
    beatEditor.setBounds (20, 109 - offset, 538, 344);
    // The step editor ends at 20 + 538 = 558, so the bank starts at 588 and ends at 1040. That
    // right edge is R below, which aligns the density and tension selectors and the settings
    // button.
    padBank.setBounds (beatEditor.getRight() + 30, 109 - offset, 452, beatEditor.getHeight());
    generateButton.setBounds (W / 2 - 100, 502 - offset, 200, 51);
    messageLabel.setBounds (W / 2 - 150, 565 - offset, 300, 20);
    styleCaption.setBounds (20, 494 - offset, 150, 14);
    styleSelector.setBounds (20, 515 - offset, 150, 31);
    layerCaption.setBounds (218, 494 - offset, 168, 14);
    layerSelector.setBounds (218, 515 - offset, 168, 31);
    componentCaption.setBounds (W / 2 + 140, 494 - offset, 156, 14);
    componentSelector.setBounds (W / 2 + 140, 515 - offset, 156, 31);
    const int R = padBank.getRight();
    densitySelector.setBounds (R - 123, 501 - offset, 123, 24);
    tensionSelector.setBounds (R - 123, 529 - offset, 123, 24);
    densityCaption.setBounds (R - 187, 501 - offset, 58, 24);
    tensionCaption.setBounds (R - 187, 529 - offset, 58, 24);
    // Must follow padBank.setBounds, because the FX preset editor is placed over the bank's pads.
    _updateFxPresetEditor();

    presetPanel.setBounds (wordmark.getRight() + 24, 13, 275, 42);
    const auto preset = presetPanel.getBounds();
    transportPanel.setBounds (preset.getRight() + 36, preset.getY(), 99, 42);
    const auto transport = transportPanel.getBounds();
    syncButton.setBounds (transport.getX() + 6, transport.getY() + transport.getHeight() / 2 - 12, 46, 24);
    // The cast drops the half pixel: with the panel's centre at 13 + 21 = 34, y is 34 - 18.5 + 2 =
    // 17.5, which becomes 17.
    playStopButton.setBounds (transport.getRight() - 43, (int) ((double) (preset.getY() + preset.getHeight() / 2) - 18.5 + 2.0), 37, 37);
    // The tempo entry takes the gap between the preset panel and the transport panel, as tall
    // as the two panels.
    tempoEntry.setBounds (preset.getRight() + 3, preset.getY(), transport.getX() - preset.getRight() - 6, preset.getHeight());
    const int y = preset.getY() + 1;
    undoButton.setBounds (transport.getRight() + 27, y, 40, 40);
    redoButton.setBounds (undoButton.getRight() + 2, y, 40, 40);
    // The instrument toggle sits 42 pixels right of the redo button, so the row reads 744, 788
    // with the MIDI mode button 4 pixels beside it.
    instrumentToggle.setBounds (redoButton.getRight() + 42, y, 40, 40);
    midiModeButton.setBounds (instrumentToggle.getRight() + 4, y, 40, 40);
    settingsButton.setBounds (R - 40, y, 40, 40);
    const int M = midiModeButton.getRight();
    const auto play = playStopButton.getBounds();
    // Centres the meter between the MIDI mode and settings buttons: with edges at 828 and 1000 the
    // middle is 914, so the 80 pixel meter starts at 874.
    volumeMeter.setBounds ((int) ((double) (settingsButton.getX() - M) * 0.5 + M - 40), play.getY() + play.getHeight() / 2 - 11, 80, 20);
    const int C = preset.getY() + preset.getHeight() / 2;
    presetAddButton.setBounds (wordmark.getRight() + 31, C - 16, 31, 31);
    presetSelector.setBounds (wordmark.getRight() + 67, C - 15, 150, 30);
    previousPresetButton.setBounds (wordmark.getRight() + 223, C - 16, 31, 31);
    nextPresetButton.setBounds (wordmark.getRight() + 260, C - 16, 31, 31);

    // A hidden instrument panel keeps its earlier bounds; a visible one covers the pad bank
    // exactly.
    if (instrumentPanel.isVisible())
        instrumentPanel.setBounds (padBank.getBounds());
}

juce::Rectangle<int> RootViewV2::_editorAreaBounds() const
{
    // The union of step editor and pad bank, or just one of them while the other has no size yet.
    auto u = beatEditor.getBounds();
    if (u.isEmpty())
        u = padBank.getBounds();
    else if (! padBank.getBounds().isEmpty())
        u = u.getUnion (padBank.getBounds());
    const int H = designHeight;
    // The bottom margin starts out equal to the left one: 563 - 20 = 543. With the message label
    // at y 534, the limit below lowers this to 534 - 6 = 528, so the result is x 20, y 78, width
    // 1020, height 450.
    int bottom = H - u.getX();
    // The card covers the generator row but ends above the message line, which stays readable
    // under it: a refusal or a Generate message shows while the EQ editor is open.
    if (! messageLabel.getBounds().isEmpty())
        bottom = std::min (bottom, messageLabel.getY() - messageLineGap);
    // If the limit ever lies above the views, the top moves up to it and the height becomes 0,
    // never negative.
    const int top = std::min (u.getY(), bottom);
    return { u.getX(), top, u.getWidth(), std::max (0, bottom - top) };
}

// Swaps the pads and the FX preset editor according to the current state. It can be called
// repeatedly, and should be called after a change to the FX editing state, the instrument toggle
// or the pad bank's bounds.
void RootViewV2::_updateFxPresetEditor()
{
    const bool show = beatEditor.isFxPresetEditing() && beatEditor.isVisible() && ! instrumentToggle.getToggleState();
    // Runs before the early return so that the pads come back when the editor is hidden.
    for (auto* pad : padBank.getPadViews())
        pad->setVisible (! show);
    fxPresetEditor.setVisible (show);
    if (! show)
        return;
    const auto bank = padBank.getBounds();
    fxPresetEditor.setBounds (bank.getX(), bank.getY(), bank.getWidth(), std::max (0, padBank.getPadAreaHeight()));
    const int row = beatEditor.getSelectedFxRow();
    fxPresetEditor.selectedRow = juce::jlimit (0, 3, row);
    // The unclamped row is tested, so the beat editor is not asked for the preset of a row it
    // lacks. With row -1 the editor shows row 0 and preset 0.
    fxPresetEditor.selectedPreset = juce::jlimit (0, 3, row >= 0 && row < 4 ? beatEditor.getSelectedFxPreset (row) : 0);
    fxPresetEditor.refresh();
    // Raised without taking keyboard focus. An open EQ editor covers this area as well, so it is
    // raised again afterwards to stay on top.
    fxPresetEditor.toFront (false);
    if (eqEditor != nullptr)
        eqEditor->toFront (false);
}

// Changes only what the preset editor displays: it neither makes it visible nor writes to the beat
// editor, so a selection made there does not echo back. Row 5 with preset -1 shows row 3 and
// preset 0.
void RootViewV2::showFxPreset (int row, int preset)
{
    fxPresetEditor.selectedRow = juce::jlimit (0, 3, row);
    fxPresetEditor.selectedPreset = juce::jlimit (0, 3, preset);
    fxPresetEditor.refresh();
}
} // namespace grovik
