#pragma once

#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/ParameterWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// The default panel under the pads: five knobs of the master bus and the global swing, and
// "EDIT", which asks the pad bank for the swing panel.
class MasterStripView : public juce::Component
{
public:
    // A small rotary knob with its caption and value text to its right.
    class Knob : public juce::Component, public juce::TooltipClient
    {
    public:
        Knob (GrovikAudioProcessor& processor, const juce::String& parameterId, const juce::String& caption,
              const juce::String& tooltip, std::function<juce::String (double)> valueText, double doubleClickValue,
              double step);
        ~Knob() override;

        juce::String getValueText() const { return valueText (slider.getValue()); }

        void paint (juce::Graphics&) override;
        void resized() override;
        juce::String getTooltip() override { return slider.getTooltip(); }

        juce::String caption;
        std::function<juce::String (double)> valueText;
        theme::FlatKnobLookAndFeel knobLook;
        juce::Slider slider;
        std::unique_ptr<GVMSliderAttachment> attachment;
    };

    // The knobs' value texts.
    static juce::String swingValueText (double value);
    static juce::String decibelValueText (double value);
    static juce::String punchValueText (double value);

    explicit MasterStripView (GrovikAudioProcessor& processor);
    ~MasterStripView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onEditSwing;
    Knob swingKnob, lowKnob, midKnob, highKnob, punchKnob;
    theme::FlatButtonLookAndFeel buttonLook;
    juce::TextButton editButton { "EDIT" };
};
} // namespace grovik
