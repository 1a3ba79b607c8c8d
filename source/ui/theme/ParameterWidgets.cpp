#include "ui/theme/ParameterWidgets.h"

#include "model/Fonts.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
GVMSliderAttachment::GVMSliderAttachment (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                                          juce::Slider& slider, const juce::String& attachmentName, double interval)
    : name (attachmentName)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    // Host parameters keep no undo history in the plug-in: the host undoes their automation.
    attachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, slider, nullptr);

    const auto range = parameter->getNormalisableRange();
    double step = 0.0;
    if (interval <= 0.0)
    {
        if (std::abs ((double) range.interval - 0.005) >= 1.0e-6)
            return;
        step = 0.01;
    }
    else
    {
        step = interval;
    }

    if (range.skew != 1.0f || range.symmetricSkew)
        return;
    const double value = slider.getValue();
    slider.setNormalisableRange ({ (double) range.start, (double) range.end, step, 1.0, false });
    slider.setValue (value, juce::dontSendNotification);
}

GVMSliderAttachment::~GVMSliderAttachment()
{
    juce::Logger::writeToLog ("~GVMSliderAttachment: " + name);
    attachment.reset();
}

//==============================================================================
ParameterSliderView::ParameterSliderView (GrovikAudioProcessor& owner, juce::RangedAudioParameter& p, const juce::String& text)
    : processor (owner), parameter (&p), caption (text.isNotEmpty() ? text : p.getName (100))
{
    slider.setLookAndFeel (&knobLookAndFeel);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 16);
    addAndMakeVisible (slider);

    captionLabel.setColour (juce::Label::textColourId, theme::colours::controlText);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setText (caption, juce::dontSendNotification);
    addAndMakeVisible (captionLabel);

    addMouseListener (&doubleClickRelay, true);
    updateBipolarMark();
}

ParameterSliderView::~ParameterSliderView()
{
    removeMouseListener (&doubleClickRelay);
    theme::clearLookAndFeelRecursively (*this);
}

void ParameterSliderView::updateBipolarMark()
{
    const float normalisedDefault = parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
    slider.getProperties().set ("bipolar", std::abs (normalisedDefault - 0.5f) < 0.01f);
    slider.repaint();
}

void ParameterSliderView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = std::min (12, h);
    captionLabel.setBounds (0, 0, w, c);
    captionLabel.setFont (makeRegularFont (12.0f));

    const int knobWidth = std::max (0, w - 2 * (w / 12));
    const int knobHeight = std::min (std::max (0, h - c - 2), knobWidth + 21);
    slider.setBounds (w / 12, c, knobWidth, knobHeight);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, (int) (1.5 * w), 17);
}

void ParameterSliderView::handleDoubleClick()
{
    if (onDoubleClick)
        onDoubleClick();
    else if (parameter != nullptr)
    {
        // One user change for the host, as a drag is.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();
    }
}
} // namespace grovik
