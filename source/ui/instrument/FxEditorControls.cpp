/*
 * Draws and handles two small controls: a strip of text segments with one selected, and a rotary
 * knob with a caption above and a value below. In the strip, painting and hit testing both take
 * their rectangles from getSegmentBounds, so a click lands on what is drawn. The knob leaves
 * dragging and the value to a juce::Slider and paints only the two texts around it.
 */
#include "ui/instrument/FxEditorControls.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
FXSegmentedControl::FXSegmentedControl() : accentColour (theme::colours::accent) {}

void FXSegmentedControl::setOptions (const juce::StringArray& labels)
{
    // Setting equal labels again costs no repaint. The selected and hovered indices are not
    // touched by a change; one past the new end matches no segment in paint.
    if (labels == options)
        return;
    options = labels;
    repaint();
}

int FXSegmentedControl::segmentWidthForLabel (const juce::String& label)
{
    // Measured in the semi-bold font of the selected state, so selecting a segment never changes
    // its width. A text 30.6 wide gives 31 + 12 = 43; one 10.4 wide gives 22, raised to 26.
    return std::max (26, (int) std::lround (makeSemiBoldFont (12.0f).getStringWidthFloat (label)) + 12);
}

int FXSegmentedControl::getPreferredWidth() const
{
    int width = 6;
    for (const auto& label : options)
        width += segmentWidthForLabel (label);
    return width;
}

juce::Rectangle<int> FXSegmentedControl::getSegmentBounds (int index) const
{
    if (index < 0 || index >= options.size())
        return {};
    // With preferred widths 40 and 60 in a control 206 wide, the scale is 200 / 100 = 2: the
    // second segment starts at 3 + 80 = 83 and is 120 wide.
    const float scale = (float) std::max (0, getWidth() - 6) / (float) std::max (1, getPreferredWidth() - 6);
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += segmentWidthForLabel (options[i]);
    const int left = (int) std::lround (3.0f + scale * (float) before);
    const int width = (int) std::lround (scale * (float) segmentWidthForLabel (options[index]));
    return { left, 3, width, std::max (0, getHeight() - 6) };
}

int FXSegmentedControl::segmentAt (int x) const
{
    for (int i = 0; i < options.size(); ++i)
    {
        // Only x counts, so the margin above and below a segment belongs to it, while the side
        // margins give -1.
        const auto segment = getSegmentBounds (i);
        if (segment.getX() <= x && x < segment.getRight())
            return i;
    }
    return -1;
}

void FXSegmentedControl::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> frame (0.5f, 0.5f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f);
    g.setColour (theme::colours::widgetBackground);
    g.fillRoundedRectangle (frame, 6.0f);
    g.setColour (theme::colours::outline);
    g.drawRoundedRectangle (frame, 6.0f, 1.0f);

    for (int i = 0; i < options.size(); ++i)
    {
        const auto segment = getSegmentBounds (i);
        if (i == selectedIndex)
        {
            g.setColour (accentColour);
            g.fillRoundedRectangle (segment.toFloat(), 4.0f);
            g.setColour (theme::colours::textOnAccent);
            g.setFont (makeSemiBoldFont (12.0f));
        }
        else
        {
            g.setColour (i == hoverIndex ? theme::colours::text : theme::colours::controlText);
            g.setFont (makeRegularFont (12.0f));
        }
        g.drawText (options[i], segment, juce::Justification::centred, false);
    }
}

void FXSegmentedControl::mouseDown (const juce::MouseEvent& e)
{
    const int i = segmentAt (e.x);
    if (i < 0 || i == selectedIndex)
        return;
    // Stored before the callback, so a handler that reads selectedIndex sees the new choice.
    selectedIndex = i;
    repaint();
    if (onChange)
        onChange (i);
}

void FXSegmentedControl::mouseMove (const juce::MouseEvent& e)
{
    const int i = segmentAt (e.x);
    if (i == hoverIndex)
        return;
    hoverIndex = i;
    repaint();
}

void FXSegmentedControl::mouseExit (const juce::MouseEvent&)
{
    if (hoverIndex == -1)
        return;
    hoverIndex = -1;
    repaint();
}

//==============================================================================
FXParamKnob::FXParamKnob()
{
    slider.setLookAndFeel (&knobLook);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setMouseDragSensitivity (180);
    // The slider has no text box; the value is painted by this component, which must therefore
    // repaint on each change.
    slider.onValueChange = [this] { repaint(); };
    addAndMakeVisible (slider);
}

FXParamKnob::~FXParamKnob() { slider.setLookAndFeel (nullptr); }

void FXParamKnob::setLabel (const juce::String& text, bool strong)
{
    label = text;
    emphasised = strong;
    repaint();
}

void FXParamKnob::resized()
{
    slider.setBounds (0, 15, getWidth(), std::max (0, std::max (0, getHeight() - 15) - 15));
}

void FXParamKnob::paint (juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    const int captionHeight = std::min (H, 14);
    g.setColour (emphasised ? theme::colours::text : theme::colours::controlText);
    g.setFont (emphasised ? makeSemiBoldFont (12.0f) : makeRegularFont (12.0f));
    g.drawText (label, 0, 0, W, captionHeight, juce::Justification::centred, false);

    // In a low control the caption keeps its 14 px first: at height 20 the value gets 6.
    const int m = std::min (14, H - captionHeight);
    g.setColour (theme::colours::text);
    g.setFont (makeRegularFont (12.0f));
    g.drawText (slider.getTextFromValue (slider.getValue()), 0, H - m, W, m, juce::Justification::centred, false);
}
} // namespace grovik
