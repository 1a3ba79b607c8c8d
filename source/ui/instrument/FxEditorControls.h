#pragma once

#include "ui/theme/ControlLookAndFeels.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// A one-line strip of mutually exclusive text segments. The owner sets the options, the selected
// index and the accent colour; a click on another segment calls onChange.
class FXSegmentedControl : public juce::Component, public juce::SettableTooltipClient
{
public:
    FXSegmentedControl();

    // Replaces the labels when they differ from the current ones, and repaints.
    void setOptions (const juce::StringArray& labels);
    int getPreferredWidth() const;
    static int segmentWidthForLabel (const juce::String& label);
    // Segments share the inner width in proportion to their preferred widths.
    juce::Rectangle<int> getSegmentBounds (int index) const;
    int segmentAt (int x) const;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    juce::StringArray options;
    int selectedIndex = 0;
    int hoverIndex = -1;
    juce::Colour accentColour;
    std::function<void (int)> onChange;
};

// A rotary knob with its caption above and its value text (the slider's own) below.
class FXParamKnob : public juce::Component, public juce::TooltipClient
{
public:
    FXParamKnob();
    ~FXParamKnob() override;

    void setLabel (const juce::String& text, bool emphasised);
    juce::String getTooltip() override { return slider.getTooltip(); }

    void resized() override;
    void paint (juce::Graphics&) override;

    theme::FlatKnobLookAndFeel knobLook;
    juce::Slider slider;
    juce::String label;
    bool emphasised = false;
};
} // namespace grovik
