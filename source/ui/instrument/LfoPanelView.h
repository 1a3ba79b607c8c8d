#pragma once

#include "ui/theme/IconButtons.h"
#include "ui/theme/ParameterWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;
class LfoPanelView;

// The controls of one LFO slot; the controls are children of the panel.
struct LfoSlotControls
{
    LfoSlotControls (LfoPanelView& panel, int slot);
    ~LfoSlotControls();

    // Brings the shape text, target label and clear button in line with the parameters.
    void refresh();
    // The next shape (Random is followed by Sine), as one host gesture.
    void cycleShape();
    // The LFO's track back to "None", as one host gesture (the target keeps its value).
    void clearTarget();

    GrovikAudioProcessor& processor;
    int slot;
    juce::Label title;
    KnobStyleButton shapeButton;
    ParameterSliderView rateKnob, depthKnob;
    juce::Label targetLabel;
    KnobStyleButton assignButton { "ASSIGN" }, clearButton { "x" };
    std::unique_ptr<GVMSliderAttachment> rateAttachment, depthAttachment;
};

// The "MOD" page of the instrument screen: the eight LFO slots. Shape, rate and depth are edited
// here; ASSIGN asks the instrument screen to let the user pick a sound-page knob. A 100 ms poll
// keeps the texts in step with the parameters, whoever changed them.
class LfoPanelView : public juce::Component, public juce::Timer
{
public:
    explicit LfoPanelView (GrovikAudioProcessor&);
    ~LfoPanelView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // Set by the instrument screen: the user asked to assign LFO slot `lfo` (0..7) to a knob.
    std::function<void (int lfo)> onDidRequestAssign;

    GrovikAudioProcessor& processor;
    juce::Label title;
    std::array<std::unique_ptr<LfoSlotControls>, 8> slots;

private:
    void layoutCell (LfoSlotControls& slot, juce::Rectangle<int> cell);

    int gridX = 4, gridTop = 0, gridWidth = 0, gridHeight = 0, columnWidth = 0, rowHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LfoPanelView)
};
} // namespace grovik
