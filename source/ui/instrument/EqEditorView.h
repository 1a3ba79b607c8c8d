#pragma once

#include "ui/common/MenuModel.h"
#include "ui/instrument/EqCurveView.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ParameterWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// The overlay in which the user shapes one track's five-band EQ: track selector, mute, solo,
// BYPASS, RESET and DONE above the curve with its analyser, and three knobs per band below.
// While it is open the processor taps the shown track for the analyser and, with BYPASS on,
// bypasses that track's EQ; closing it ends both.
class EqEditorView : public juce::Component, public juce::Timer
{
public:
    static constexpr int numBands = EqCurveView::numBands;

    EqEditorView (GrovikAudioProcessor&, ProjectStateService&, int track, std::function<void()> onDidClose,
                  std::function<void (int track)> onDidChangeTrack);
    ~EqEditorView() override;

    void setTrack (int t);
    void setBypass (bool on);
    void refreshTrackStates();
    // Posts onDidClose: the owner deletes the editor after the current event has returned.
    void requestClose();
    // The track menu (item n is track n - 1) with what a choice does.
    MenuModel buildTrackMenu();
    void resetGains();

    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override { refreshTrackStates(); }
    void paint (juce::Graphics&) override;
    void resized() override;

    GrovikAudioProcessor& processor;
    ProjectStateService& projectState;
    std::function<void()> onDidClose;
    std::function<void (int track)> onDidChangeTrack;
    int track = 0;
    bool bypassed = false;
    juce::Rectangle<int> bandStripArea;

    juce::Label title;
    KnobStyleButton trackPrevious, trackNext, trackName, muteButton { "M" }, soloButton { "S" };
    KnobStyleButton bypassButton { "BYPASS" }, resetButton { "RESET" }, doneButton { "DONE" };
    EqCurveView curve;
    std::array<std::unique_ptr<ParameterSliderView>, numBands * 3> sliders;
    std::array<std::unique_ptr<GVMSliderAttachment>, numBands * 3> attachments;

private:
    void selectTrackAndReport (int t);

    JUCE_DECLARE_WEAK_REFERENCEABLE (EqEditorView)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EqEditorView)
};
} // namespace grovik
