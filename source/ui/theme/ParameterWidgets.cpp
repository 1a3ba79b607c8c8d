#include "ui/theme/ParameterWidgets.h"

#include "model/Fonts.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/HeldDragWatch.h"
#include "ui/theme/Palette.h"

#include <cmath>
#include <utility>

namespace grovik
{
namespace
{
// Ends the slider's drag as its release would: JUCE tells its listeners that the drag ended, and
// until the next press the pointer's moves set no value (the slider drags no thumb then) and its
// release does nothing more. JUCE gives no other way to end a slider's drag; its release reads
// nothing of the event.
void endSliderDrag (juce::Slider& slider)
{
    if (slider.getThumbBeingDragged() < 0)
        return;
    const juce::Point<float> at;
    const auto now = juce::Time::getCurrentTime();
    slider.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation,
                                      juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                      juce::MouseInputSource::defaultTiltY, &slider, &slider, now, at, now, 1, false));
}

// JUCE's slider attachment with its host gesture ended exactly once for each begin. The slider
// ends its drag when the button comes up or when the slider itself goes; whatever else takes the
// knob away while it is held ends the knob's stroke there, with what it wrote until then, and the
// rest of that drag writes nothing: the binding going first (its view closed, or the knob bound
// to another track's parameter, which stays untouched until a new press), or the knob no longer
// shown (its editor hidden or minimised by the host). A knob bound while held takes no part in
// that drag either.
class SliderGestureAttachment final : public juce::SliderParameterAttachment
{
public:
    SliderGestureAttachment (juce::RangedAudioParameter& p, juce::Slider& s)
        : juce::SliderParameterAttachment (p, s, nullptr),
          parameter (p),
          knob (s)
    {
        endSliderDrag (knob);
    }

    ~SliderGestureAttachment() override
    {
        endSliderDrag (knob);
        endGesture();
    }

private:
    void sliderDragStarted (juce::Slider*) override { beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { endGesture(); }

    void beginGesture()
    {
        if (std::exchange (gestureOpen, true))
            return;
        parameter.beginChangeGesture();
        hiddenWhileHeld.watch (knob);
    }

    void endGesture()
    {
        hiddenWhileHeld.stop();
        if (std::exchange (gestureOpen, false))
            parameter.endChangeGesture();
    }

    juce::RangedAudioParameter& parameter;
    juce::Slider& knob;
    bool gestureOpen = false;
    HeldDragWatch hiddenWhileHeld { [this] { endSliderDrag (knob); } };
};
} // namespace

GVMSliderAttachment::GVMSliderAttachment (juce::AudioProcessorValueTreeState& parameters, const juce::String& parameterId,
                                          juce::Slider& slider, const juce::String& attachmentName, double interval)
    : name (attachmentName)
{
    auto* parameter = parameters.getParameter (parameterId);
    if (parameter == nullptr)
        return;
    // Host parameters keep no undo history in the plug-in: the host undoes their automation.
    attachment = std::make_unique<SliderGestureAttachment> (*parameter, slider);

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
