#pragma once

#include "ui/theme/ControlLookAndFeels.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// Binds a slider to a host parameter by its id and fixes the slider's step. Each host gesture a
// drag of the slider begins ends exactly once. A binding that goes while the knob is held (the
// knob bound to another track's parameter, say) ends the knob's stroke, and so does the knob's
// going out of sight (its editor hidden by the host): the rest of that drag writes nothing.
class GVMSliderAttachment
{
public:
    GVMSliderAttachment (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                         juce::Slider& slider, const juce::String& name, double interval = 0);
    ~GVMSliderAttachment();

    std::unique_ptr<juce::SliderParameterAttachment> attachment;
    juce::String name;

    JUCE_DECLARE_NON_COPYABLE (GVMSliderAttachment)
};

// A captioned rotary knob with a read-only value box, for one host parameter. A double-click
// anywhere on it resets the parameter (or runs the owner's action).
class ParameterSliderView : public juce::Component, public juce::TooltipClient
{
public:
    ParameterSliderView (GrovikAudioProcessor& processor, juce::RangedAudioParameter& parameter, const juce::String& caption);
    ~ParameterSliderView() override;

    // Marks the knob "bipolar" when the parameter's default lies in the middle of its range.
    void updateBipolarMark();

    void resized() override;
    juce::String getTooltip() override { return slider.getTooltip(); }

    std::function<void()> onDoubleClick;
    GrovikAudioProcessor& processor;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::String caption;
    juce::InstrumentKnobLookAndFeel knobLookAndFeel;
    juce::Slider slider;
    juce::Label captionLabel;

    // What a double-click does: the owner's action, else the parameter back to its default.
    void handleDoubleClick();

private:
    // Hears the double-clicks of the knob, the value box and the caption.
    struct DoubleClickRelay : juce::MouseListener
    {
        explicit DoubleClickRelay (ParameterSliderView& v) : view (v) {}
        void mouseDoubleClick (const juce::MouseEvent&) override { view.handleDoubleClick(); }
        ParameterSliderView& view;
    } doubleClickRelay { *this };
};
} // namespace grovik
