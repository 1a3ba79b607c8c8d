#pragma once

#include "export/AudioExportService.h"
#include "model/ProjectStateService.h"
#include "ui/beats/BeatEditorContainerView.h"
#include "ui/beats/BeatThumbnailContainerView.h"
#include "ui/common/PitchSelectorView.h"
#include "ui/instrument/DrumKitView.h"
#include "ui/instrument/EqEditorView.h"
#include "ui/instrument/FXPresetEditorView.h"
#include "ui/instrument/InstrumentContainerView.h"
#include "ui/shell/ExportOverlayController.h"
#include "ui/shell/GenerateButton.h"
#include "ui/shell/GenreBrowserComponent.h"
#include "ui/shell/PresetBrowserComponent.h"
#include "ui/shell/RandomiserView.h"
#include "ui/shell/SegmentedSelectorView.h"
#include "ui/shell/SettingsContainerView.h"
#include "ui/shell/TempoEntry.h"
#include "ui/shell/VolumeMeterView.h"
#include "ui/shell/WaveformExportOverlay.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/FixedColourLookAndFeels.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>

namespace grovik
{
class GrovikAudioProcessor;
class UserSettingsStore;

// The editor's one content component, always laid out at 1074 x 563 design pixels (the window
// scales it). It holds the step editor, the pad bank, the instrument panel, the top bar and the
// generator row, owns the export service, and opens the overlays that float over it.
class RootViewV2 : public juce::Component,
                   public juce::ValueTree::Listener,
                   public SegmentedSelectorViewDelegate,
                   public BeatEditorContainerViewDelegate,
                   public BeatThumbnailContainerViewDelegate,
                   public juce::ChangeListener,
                   public ProjectStateService::Listener,
                   public AudioExportService::Listener,
                   public juce::DragAndDropContainer
{
public:
    static constexpr int designWidth = 1074;
    static constexpr int designHeight = 563;

    RootViewV2 (GrovikAudioProcessor& processor, ProjectStateService& projectService, UserSettingsStore& settings);
    ~RootViewV2() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;

    // juce::ValueTree::Listener: the project's two temporary trees, from any thread.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    void onDidSelectSegment (int value, SegmentedSelectorView* sender) override;

    void onDidSelectTrackPitch (int track, juce::Component* anchor, PitchSelectorComponent* requester) override;
    void onDidTapRandomiser() override;
    void onDidTapExport() override;

    void onDidSelectPadSlot (int pad) override;
    void onDidSelectPad (int pad) override;

    // The project's undo history.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void onDidRestoreProjectState() override;
    void onDidChangeHeldLanes() override;
    void onDidChangePrompt (int prompt) override;
    void onDidChangePresetName() override;

    void onDidStartMixExport() override;
    void onDidEndMixExport() override;

    // Opened by the settings button, and again by the editor after a theme change when it was showing.
    void openSettingsPanel();
    bool isSettingsPanelShowing() const;
    // Shows a preset (0..3, clamped) of an FX row (0..3, clamped) in the FX preset editor; the
    // beat editor's FX lane calls this (through its preset callback) when a row or step is picked.
    void showFxPreset (int row, int preset);
    // The kit browser over the whole editor; opened by the instrument screen, and again by the
    // editor after a theme change when it was showing. Nothing happens while one is open.
    void openKitBrowser();
    bool isKitBrowserShowing() const { return kitBrowser != nullptr; }
    bool isExportOverlayShowing() const { return exportOverlay.getParentComponent() == this && exportOverlay.isVisible(); }

    // The preset name a chosen preset file stands for: its file name without the extension.
    static juce::String presetNameFromFile (const juce::File& chosen);
    // (x, y) of the pitch card beside an anchor at `anchor` in root-view coordinates.
    static juce::Point<int> pitchCardPosition (juce::Rectangle<int> anchor);

    // ---- Members, in construction order -----------------------------------------------------
    const int offset = 31;
    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    UserSettingsStore& settingsStore;

    BeatEditorContainerView beatEditor;
    AudioExportService exportService;
    BeatThumbnailContainerView padBank;
    theme::SelectLookAndFeel selectorLook { 16.0f };
    theme::IconButton undoButton, redoButton, settingsButton, midiModeButton;
    KnobStyleButton syncButton { "SYNC" };
    // Shown beside the transport while the own transport plays (sync off).
    TempoEntry tempoEntry;
    theme::IconButton presetAddButton, previousPresetButton, nextPresetButton;
    theme::Wordmark wordmark;
    theme::GroupPanel transportPanel, presetPanel;
    juce::TextButton presetSelector { {} }, styleSelector { {} };
    theme::IconButton playStopButton;
    CachedDropShadow editorShadow { juce::DropShadow (juce::Colours::black.withAlpha (0.45f), 40, { 0, 4 }) };
    SegmentedSelectorView componentSelector, densitySelector, tensionSelector;
    int chosenComponent = 0;
    juce::Label styleCaption, layerCaption, componentCaption, densityCaption, tensionCaption;
    juce::Label messageLabel;
    GenerateButton generateButton { "generateButton" };
    LayerSelectorView layerSelector;
    CustomLookAndFeel instrumentLook;
    std::unique_ptr<juce::FileChooser> savePresetChooser;

    // Overlay slots, empty until opened.
    std::unique_ptr<PresetBrowserContainerView> presetBrowser;
    std::unique_ptr<GenreBrowserContainerView> genreBrowser;
    std::unique_ptr<PitchSelectorContainerView> pitchSelector;
    PitchSelectorComponent* pitchRequester = nullptr;
    std::unique_ptr<RandomiserContainerView> randomiser;
    std::unique_ptr<MasterControlsOverlayView> masterVolumeCard;
    std::unique_ptr<SettingsContainerView> settingsPanel;
    std::unique_ptr<EqEditorView> eqEditor;
    std::unique_ptr<DrumKitContainerView> kitBrowser;
    WaveformExportOverlay exportOverlay;
    ExportOverlayController exportController { exportOverlay, exportService, projectService };

    InstrumentContainerView instrumentPanel;
    theme::IconButton instrumentToggle;
    VolumeMeterView volumeMeter;
    FXPresetEditorView fxPresetEditor;

    // ---- Top-bar actions ---------------------------------------------------------------------
    void _refreshUndoRedo();
    void _refreshPresetName();
    void _setGenerationLayers (int mask);
    std::pair<juce::String, juce::String> _generateButtonLabels() const;
    void _savePresetAs();
    void _savePresetAsFile (const juce::File& chosen);
    void _stepPreset (int direction);
    void _toggleInstrumentPanel();
    void _syncClicked();
    void _playStopClicked();
    void _undo();
    void _redo();

    // ---- Listeners and overlays ----------------------------------------------------------------
    void _handlePropertyChange (const juce::String& property);
    void _refreshGenerationLevels();
    void _refreshSyncState();
    // Play/stop enabled (its tip the plain one) and the tempo box shown only with sync off.
    void _showTransportControls (bool syncOn, bool playing);
    void _updateFxPresetEditor();
    juce::Rectangle<int> _editorAreaBounds() const;
    // The space between the EQ editor's card and the message line below it.
    static constexpr int messageLineGap = 6;
    // The sound page's EQ request: opens the EQ editor over the editor area unless one is open.
    void _openEqEditor (int track);
    void _closeEqEditor();
    // The track shown on the instrument screen (the step editor's and the EQ editor's choice).
    void _selectInstrumentTrack (int track);
    void _openPitchSelector (int track, juce::Component* anchor, PitchSelectorComponent* requester);
    void _closePitchSelector (bool tellRequester);
    void _openMasterVolumeCard();
    void _openPresetBrowser();
    void _openGenreBrowser();
    void _closeExportOverlay();
    void _closeKitBrowser();
    void _startExportSpinner();
    void _stopExportSpinner();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RootViewV2)
};
} // namespace grovik
