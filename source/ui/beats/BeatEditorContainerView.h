#pragma once

#include "ui/shell/GrovikComponent.h"
#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
// A control that opened the pitch card and wants to hear when it closes.
class PitchSelectorComponent
{
public:
    virtual ~PitchSelectorComponent() = default;
    virtual void onDidDismissPitchSelector() = 0;
};

class BeatEditorContainerViewDelegate
{
public:
    virtual ~BeatEditorContainerViewDelegate() = default;
    // anchor and requester are the track row's pitch button, never null.
    virtual void onDidSelectTrackPitch (int track, juce::Component* anchor, PitchSelectorComponent* requester) = 0;
    virtual void onDidTapRandomiser() = 0;
    virtual void onDidTapExport() = 0;
};

// The step editor's place in the root view. Until the step editor itself is built this holds
// only what the root view reads and writes of it (FX-preset editing state, the export button)
// and draws an empty panel; it edits nothing.
class BeatEditorContainerView : public GrovikComponent, public juce::Component
{
public:
    BeatEditorContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, BeatEditorContainerViewDelegate*);

    bool isFxPresetEditing() const noexcept { return fxPresetEditing; }
    int getSelectedFxRow() const noexcept { return selectedFxRow; }
    void setSelectedFxRow (int row) { selectedFxRow = row; }
    // The preset chosen for an FX row; 0 for a row outside 0..3.
    int getSelectedFxPreset (int row) const;
    void setSelectedFxPreset (int row, int preset);
    juce::Component& getFxView() noexcept { return fxView; }

    void paint (juce::Graphics&) override;

    theme::IconButton exportButton;
    std::function<void (bool)> onDidChangeFxEditMode;
    std::function<void (int row, int preset)> onDidSelectFxPreset;
    std::function<void (int track)> onDidSelectTrack;

private:
    BeatEditorContainerViewDelegate* delegate;
    juce::Component fxView;
    bool fxPresetEditing = false;
    int selectedFxRow = 0;
    std::array<int, 4> selectedFxPresets {};
};
} // namespace grovik
