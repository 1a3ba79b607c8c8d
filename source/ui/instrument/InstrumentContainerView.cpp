/*
 * Wires the instrument screen together: track tiles above an edit view, or an FX or LFO panel in
 * their place, plus the button rows. selectTrack is the hub: it moves the tiles, the edit view,
 * the sample row and the output button to one track, and the routing buttons call it again with
 * the same track to refresh them. showPage switches the panels, then leaves the sample row to
 * updateOutputModeButton, because that row depends on both the page and the routing. Kit changes
 * arrive through changeListenerCallback and refresh the sample row without touching the track or
 * the page.
 */
#include "ui/instrument/InstrumentContainerView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
// The callback given to tiles ends in selectTrack, which uses editView and the sample row. Those
// members are built after tiles, so the callback must not run while tiles is still being
// constructed.
InstrumentContainerView::InstrumentContainerView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                  CustomLookAndFeel&, std::function<void()> reject)
    : GrovikComponent (p, s, u),
      onDidRejectSample (std::move (reject)),
      sampleStore (p.getSampleStore()),
      tiles (p, s, [this] (int track) { selectTrack (track); }),
      editView (p, s),
      fxPanel (p),
      lfoPanel (p)
{
    // 1. Buttons, label, formats.
    previousSampleButton.setIcon (theme::icons::chevronLeft);
    nextSampleButton.setIcon (theme::icons::chevronRight);
    setOpaque (true);
    formatManager.registerBasicFormats();

    // 2. Wiring.
    previousSampleButton.onClick = [this] { stepSampleOption (-1); };
    nextSampleButton.onClick = [this] { stepSampleOption (1); };
    editView.onDidRequestEq = [this] (int track) {
        if (onDidRequestEq)
            onDidRequestEq (track);
    };
    kitsButton.onClick = [this] {
        if (onDidRequestKits)
            onDidRequestKits();
    };
    // Pressing a page button on its own page returns to the sound page; pressing it on another
    // page opens its own.
    fxButton.onClick = [this] { showPage (currentPage != fxPage ? fxPage : soundPage); };
    modButton.onClick = [this] { showPage (currentPage == modPage ? soundPage : modPage); };
    tiles.onDidRequestTrackMenu = [this] (int track) { showTrackMenu (track); };
    lfoPanel.onDidRequestAssign = [this] (int lfo) { startLfoAssign (lfo); };
    editView.onDidFinishLfoAssign = [this] { showPage (modPage); };
    // selectTrack runs again for the unchanged track because the edit view reads the routing in
    // its setTrack; the button text and the sample row follow from the same call.
    outputModeButton.onClick = [this] {
        projectService.setTrackMidiRouting (currentTrack, ! projectService.isTrackMidiRouted (currentTrack));
        selectTrack (currentTrack);
    };
    allAudioButton.onClick = [this] {
        projectService.setAllTrackMidiRoutings (false);
        selectTrack (currentTrack);
    };
    allMidiButton.onClick = [this] {
        projectService.setAllTrackMidiRoutings (true);
        selectTrack (currentTrack);
    };
    importButton.onClick = [this] {
        fileChooser = std::make_unique<juce::FileChooser> ("Choose a sample", juce::File(), "*.wav;*.aif;*.aiff");
        // launchAsync returns at once, so the chooser has to live in a member until the user is
        // done. The weak reference covers a result that arrives after this view has been deleted.
        fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [safe = juce::WeakReference<InstrumentContainerView> (this)] (const juce::FileChooser& chooser) {
                                      if (safe != nullptr)
                                          safe->importSampleFile (chooser);
                                  });
    };
    sampleLabel.onClick = [this] { showSampleBrowser(); };
    editView.onDidDropSample = [this] (const juce::File& file) {
        processor.setTrackCustomSample (currentTrack, file.getFullPathName());
        refreshSample();
    };
    editView.onDidRejectSample = [this] {
        if (onDidRejectSample)
            onDidRejectSample();
    };

    // 3. Tooltips.
    const std::pair<juce::Component*, const char*> tips[] = {
        { &kitsButton, "inst.kits" },          { &fxButton, "inst.sends" },         { &allAudioButton, "inst.allAudio" },
        { &allMidiButton, "inst.allMidi" },    { &previousSampleButton, "inst.samplePrev" },
        { &nextSampleButton, "inst.sampleNext" }, { &sampleLabel, "inst.sample" }, { &importButton, "inst.import" },
        { &modButton, "inst.lfo" },            { &outputModeButton, "inst.toMidi" },
    };
    // setTooltip belongs to SettableTooltipClient, not to Component, hence the cast. An entry
    // without that base would be skipped silently.
    for (const auto& [component, key] : tips)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (component))
            client->setTooltip (tooltipText (key));

    // 4. Kit changes reach the sample row.
    processor.kitChangeBroadcaster.addChangeListener (this);

    // 5. Sample label.
    sampleLabel.setFont (makeRegularFont (12.0f));
    sampleLabel.setColour (juce::Label::textColourId, theme::colours::controlText);
    sampleLabel.setJustificationType (juce::Justification::centred);
    sampleLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // 6. Children.
    addAndMakeVisible (tiles);
    addAndMakeVisible (editView);
    // Both panels start hidden to match currentPage, which starts as soundPage.
    addChildComponent (fxPanel);
    addChildComponent (lfoPanel);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &modButton, &previousSampleButton, &sampleLabel,
                                                                         &nextSampleButton, &kitsButton, &fxButton, &importButton,
                                                                         &allAudioButton, &allMidiButton, &outputModeButton })
    {
        c->setWantsKeyboardFocus (false);
        addAndMakeVisible (c);
    }

    // 7.
    refreshSample();
    // This has to follow addAndMakeVisible, which shows the sample row whatever the routing is;
    // here the row is hidden again if track 0 is routed to MIDI.
    updateOutputModeButton();
}

InstrumentContainerView::~InstrumentContainerView()
{
    // The timer and the listener go first, so that neither can call into members that are being
    // torn down.
    stopTimer();
    processor.kitChangeBroadcaster.removeChangeListener (this);
    fileChooser.reset();
    closeSampleBrowser();
}

void InstrumentContainerView::paint (juce::Graphics& g)
{
    g.fillAll (theme::colours::windowBackground);
}

void InstrumentContainerView::resized()
{
    const int w = getWidth(), h = getHeight();
    auto clampW = [] (int v) { return std::max (0, v); };

    const int rowH = clampW (std::min (h, 28) - 8);
    fxButton.setBounds (w - 72, 4, 72, rowH);
    modButton.setBounds (w - 148, 4, 72, rowH);
    kitsButton.setBounds (w - 224, 4, 72, rowH);
    allAudioButton.setBounds (0, 4, 72, rowH);
    allMidiButton.setBounds (76, 4, 72, rowH);

    fxPanel.setBounds (0, 36, w, clampW (h - 36));
    lfoPanel.setBounds (0, 36, w, clampW (h - 36));
    // The tiles take four tenths of the height below the first 28 pixels. With h = 600 that is 572
    // * 4 / 10 = 228, so the edit view starts at 264 and is 336 high. With h below 36 the result
    // is clamped to 0.
    const int T = clampW (std::min (h - 36, ((h - 28) * 4) / 10));
    tiles.setBounds (0, 36, w, T);
    const int pageHeight = clampW (h - 36 - T);
    editView.setBounds (0, 36 + T, w, pageHeight);

    // The sample row lies over the top 24 pixels of the edit view, which is why its children are
    // added after editView. A full strip gives 16 pixel controls with 4 pixels above and below.
    const int sy = 36 + T + 4;
    const int sh = clampW (std::min (pageHeight, 24) - 8);
    previousSampleButton.setBounds (76, sy, 22, sh);
    outputModeButton.setBounds (w - 4 - 52, sy, 52, sh);
    importButton.setBounds (outputModeButton.getX() - 4 - 52, sy, 52, sh);
    nextSampleButton.setBounds (importButton.getX() - 10 - 22, sy, 22, sh);
    // The label takes what is left between the arrows. With w = 800 the right-hand group starts at
    // 744, 688 and 656, so the label runs from 102 for 550 pixels.
    sampleLabel.setBounds (102, sy, clampW (nextSampleButton.getX() - 4 - 102), sh);
}

// Hiding this screen does not call visibilityChanged on its children, so the edit view's own
// override would miss it and an armed assignment would survive.
void InstrumentContainerView::visibilityChanged()
{
    if (! isVisible())
        editView.cancelLfoAssign();
}

//==============================================================================
void InstrumentContainerView::showPage (int page)
{
    // Stored first because updateOutputModeButton reads it below.
    currentPage = page;
    fxPanel.setVisible (page == fxPage);
    lfoPanel.setVisible (page == modPage);
    tiles.setVisible (page == soundPage);
    // Hiding the edit view makes it drop an LFO assignment that is still armed, so leaving the
    // sound page ends assigning.
    editView.setVisible (page == soundPage);
    fxButton.setToggleState (page == fxPage, juce::dontSendNotification);
    modButton.setToggleState (page == modPage, juce::dontSendNotification);
    updateOutputModeButton();
}

void InstrumentContainerView::selectTrack (int track)
{
    // Out of range indices land on the nearest track: -1 becomes 0 and 12 becomes 11.
    track = juce::jlimit (0, 11, track);
    // A sample step waiting for its apply belongs to the track it was made on.
    if (track != currentTrack)
        cancelPendingSample();
    // Set before the calls below, since updateOutputModeButton works on currentTrack. There is no
    // early return for an unchanged track, because the routing buttons rely on the refresh.
    currentTrack = track;
    tiles.setSelectedTrack (track);
    editView.setTrack (track);
    editView.nameLabel.setText (tiles.getTile (track).name, juce::dontSendNotification);
    refreshSample();
    updateOutputModeButton();
}

// The button names the mode a click switches to, not the present one: an audio track shows "MIDI".
void InstrumentContainerView::updateOutputModeButton()
{
    const bool audio = ! projectService.isTrackMidiRouted (currentTrack);
    outputModeButton.setButtonText (audio ? "MIDI" : "Audio");
    outputModeButton.setTooltip (tooltipText (audio ? "inst.toMidi" : "inst.toAudio"));
    const bool sampleRow = currentPage == soundPage && audio;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &previousSampleButton, &nextSampleButton, &sampleLabel, &importButton })
        c->setVisible (sampleRow);
    outputModeButton.setVisible (currentPage == soundPage);
}

//==============================================================================
MenuModel InstrumentContainerView::buildTrackMenu (int track)
{
    auto& folder = processor.getKitFolderService();
    // One factory option on any of the twelve tracks is enough, so a track without options of its
    // own can still offer the re-roll.
    bool anyFactoryChoice = false;
    for (int t = 0; t < 12; ++t)
        anyFactoryChoice = anyFactoryChoice || sampleStore.factoryOptionCount[(size_t) t] > 0;
    const bool locked = folder.isLocked (track);
    const bool hasSource = processor.hasUsableSoundFolder() || (folder.useFactory.load() && anyFactoryChoice);

    juce::PopupMenu menu;
    menu.addSectionHeader (tiles.getTile (track).name);
    // A locked track keeps its sound: re-rolling it would break that promise.
    menu.addItem (1, locked ? "Re-roll (unlock the track first)" : "Re-roll", hasSource && ! locked);
    menu.addItem (2, lockItemText, true, locked);
    // The lock is read again when the result arrives, since it may have changed while the menu was
    // open. Result 0, a dismissed menu, matches neither branch.
    return makeMenuModel (std::move (menu), *this, [this, track] (int result) {
        if (track < 0 || track > 11)
            return;
        if (result == 2)
        {
            auto& kitFolder = processor.getKitFolderService();
            kitFolder.setLocked (track, ! kitFolder.isLocked (track));
            tiles.refreshMarks();
        }
        else if (result == 1 && ! processor.getKitFolderService().isLocked (track))
        {
            processor.rerollTrackSample (track, {});
        }
    });
}

void InstrumentContainerView::showTrackMenu (int track)
{
    showMenuModel (buildTrackMenu (track), juce::PopupMenu::Options().withTargetComponent (&tiles.getTile (track)));
}

// The round trip starts on the MOD page: the sound page opens for picking a knob, and
// onDidFinishLfoAssign brings the MOD page back. A cancelled assignment does not fire that
// callback, so the page then stays as it is.
void InstrumentContainerView::startLfoAssign (int lfo)
{
    showPage (soundPage);
    editView.startLfoAssign (lfo);
}

//==============================================================================
void InstrumentContainerView::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshSample();
}
} // namespace grovik
