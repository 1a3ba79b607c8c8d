#pragma once

#include "ui/shell/GrovikComponent.h"
#include "ui/theme/FixedColourLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// The sound page's place in the root view, shown instead of the pad bank. Until the instrument
// screens are built this keeps the track the root view shows and draws an empty panel; it
// requests no kit browser or EQ editor and changes no sound.
class InstrumentContainerView : public GrovikComponent, public juce::Component, public juce::Timer
{
public:
    InstrumentContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, CustomLookAndFeel&,
                             std::function<void()> onDidRejectSample);

    void selectTrack (int track) { shownTrack = track; }
    int getShownTrack() const noexcept { return shownTrack; }
    void refreshSample() {}
    void updateOutputModeButton() {}
    void setMidiMode (bool) {}

    void paint (juce::Graphics&) override;
    void timerCallback() override {}

    std::function<void()> onDidRejectSample;
    std::function<void()> onDidRequestKits;
    std::function<void (int track)> onDidRequestEq;
    juce::Component* popupHost = nullptr;

private:
    CustomLookAndFeel& look;
    int shownTrack = 0;
};

// The FX preset editor's place over the pad area. Until the effects screens are built this keeps
// the row and preset it is asked to show and draws an empty panel.
class FXPresetEditorView : public juce::Component
{
public:
    explicit FXPresetEditorView (ProjectStateService&);

    void setRow (int r) { row = r; }
    void setPreset (int p) { preset = p; }
    int getRow() const noexcept { return row; }
    int getPreset() const noexcept { return preset; }
    void refresh() { repaint(); }

    void paint (juce::Graphics&) override;

    std::function<void (int row, int preset)> onDidSelectPreset;
    std::function<void (int pad)> onDidSelectPad;

private:
    ProjectStateService& projectService;
    int row = 0, preset = 0;
};
} // namespace grovik
