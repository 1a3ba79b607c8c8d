/*
 * Paints sliders, labels and buttons in plain fixed styles, with everything computed from the
 * arguments and the component's state at each paint. The first look uses two colour values, navy
 * and orange, for both the resting and the filled or active parts. The other two draw text buttons
 * with palette colours, one without a background and one with an accent fill, while the dial
 * beside them uses literal colours and does not follow the palette.
 */
#include "ui/theme/FixedColourLookAndFeels.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace colours = grovik::theme::colours;

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                          float start, float end, juce::Slider&)
{
    const auto square = juce::Rectangle<int> (x, y, width, height).toFloat();
    const float side = std::min (square.getWidth(), square.getHeight());
    // Centring a square in the given area keeps the ring circular when width and height differ.
    const auto area = square.withSizeKeepingCentre (side, side);

    juce::Path whole;
    // The last argument is the size of the hole relative to the whole: a side of 50 leaves a hole
    // of 30 and a ring 10 thick.
    whole.addPieSegment (area, start, end, 0.6f);
    g.setColour (juce::Colour (navy));
    g.fillPath (whole);

    juce::Path value;
    // Starts at the same angle as the full ring and is painted over it, so the value covers the
    // track exactly.
    value.addPieSegment (area, start, start + position * (end - start), 0.6f);
    g.setColour (juce::Colour (orange));
    g.fillPath (value);
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    g.setColour (juce::Colour (navy));
    g.fillRect (x, y, width, height);
    g.setColour (juce::Colour (orange));
    // Fills from the slider position down to the bottom, as for a vertical slider: with y 0,
    // height 100 and sliderPos 30 the bar is 70 high. A position below the bottom gives height 0.
    g.fillRect (juce::Rectangle<float> ((float) x, sliderPos, (float) width, std::max (0.0f, (float) (y + height) - sliderPos)));
}

void CustomLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The text editor lies over the label during editing, and drawing the text too would show it
    // twice.
    if (label.isBeingEdited())
        return;
    const juce::Font font (12.0f, juce::Font::bold);
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    g.setColour (juce::Colour (orange));
    g.setFont (font);
    g.drawFittedText (label.getText(), area, label.getJustificationType(),
                      std::max (1, (int) ((float) area.getHeight() / font.getHeight())),
                      label.getMinimumHorizontalScale());
}

void CustomLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    g.fillAll (juce::Colour (button.getToggleState() ? orange : navy));

    // Three quarters of the height, up to 15: a button 16 high gets 12, and from 20 upwards the
    // size stays at 15.
    const float fontSize = std::min (15.0f, (float) button.getHeight() * 0.75f);
    g.setColour (button.findColour (juce::ToggleButton::textColourId).withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));
    g.setFont (fontSize);
    // Keeps the left margin that JUCE's own toggle button reserves for its tick box, though none
    // is drawn here; the state shows in the background. A font size of 12 gives 13 + 10 = 23
    // pixels.
    const int left = juce::roundToInt (fontSize * 1.1f) + 10;
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().withTrimmedLeft (left).withTrimmedRight (2),
                      juce::Justification::centredLeft, 10);
}

//==============================================================================
void CustomLookAndFeel3::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                                           float start, float end, juce::Slider&)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    // The 4 pixels leave room for the outline, half of whose width lies outside the circle. In 40
    // by 40 the radius is 16 and the outline reaches 18 from the centre.
    const float radius = std::min (bounds.getWidth() / 2.0f, bounds.getHeight() / 2.0f) - 4.0f;
    const auto centre = bounds.getCentre();
    const auto circle = juce::Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);

    g.setColour (juce::Colour (0xff222222));
    g.fillEllipse (circle);
    // A faint light from the top and, below, a faint shade from the bottom, each fading to nothing
    // at the centre. Alpha 0x1a is 26 of 255, about 10 percent.
    g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha ((juce::uint8) 0x1a), centre.x, bounds.getY(),
                                             juce::Colours::white.withAlpha ((juce::uint8) 0), centre.x, centre.y, false));
    g.fillEllipse (circle);
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha ((juce::uint8) 0x1a), centre.x, bounds.getBottom(),
                                             juce::Colours::black.withAlpha ((juce::uint8) 0), centre.x, centre.y, false));
    g.fillEllipse (circle);
    g.setColour (juce::Colours::black);
    g.drawEllipse (circle, 4.0f);

    const float angle = start + position * (end - start);
    juce::Path pointer;
    // The pointer is built upright around the origin, 8 pixels inwards from the rim. It must be
    // rotated before it is moved to the centre, because the rotation turns about the origin.
    pointer.addRectangle (-1.5f, -radius, 3.0f, 8.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (juce::Colour (0xffea5254));
    g.fillPath (pointer);
}

// Left empty on purpose of overriding the stock background, so only the text drawn by
// drawButtonText appears.
void CustomLookAndFeel3::drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}

juce::Font CustomLookAndFeel3::getTextButtonFont (juce::TextButton&, int)
{
    // JUCE uses this font to work out the width a button needs for its text, so it must stay equal
    // to the one in drawButtonText.
    return grovik::makeRegularFont (13.5f);
}

void CustomLookAndFeel3::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isMouseOverButton, bool)
{
    g.setFont (grovik::makeRegularFont (13.5f));
    // With no background, the text colour is the only sign of hovering.
    g.setColour (isMouseOverButton ? colours::accent : colours::text);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void CustomLookAndFeel3B::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool isMouseOverButton, bool)
{
    g.setColour (isMouseOverButton ? grovik::theme::hoverTint (colours::accent) : colours::accent);
    // Fills the full bounds without the half-pixel inset, since no outline is drawn.
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 6.0f);
}

juce::Font CustomLookAndFeel3B::getTextButtonFont (juce::TextButton&, int)
{
    return grovik::makeRegularFont (13.5f);
}

void CustomLookAndFeel3B::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (grovik::makeSemiBoldFont (13.5f));
    g.setColour (colours::textOnAccent);
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}
