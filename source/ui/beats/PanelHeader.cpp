/*
 * Draws a caption and its value on one line and returns the value's area, so that the caller can
 * place more to the right of it.
 */
#include "ui/beats/PanelHeader.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

namespace grovik
{
namespace
{
juce::Font captionFont() { return makeSemiBoldFont (12.5f).withExtraKerningFactor (0.16f); }
} // namespace

int PanelHeader::captionWidth (const juce::String& caption, int panelWidth)
{
    // The 24 is a margin of 12 on each side. In a panel of 200, a text of 60 gives 68, while one
    // of 190 is held to 176.
    return std::max (0, std::min (panelWidth - 24, juce::roundToInt (captionFont().getStringWidthFloat (caption)) + 8));
}

juce::Rectangle<int> PanelHeader::draw (juce::Graphics& g, const juce::String& caption, const juce::String& value, int valueWidth,
                                        int panelWidth)
{
    const int u = captionWidth (caption, panelWidth);
    g.setFont (captionFont());
    g.setColour (theme::colours::controlText);
    g.drawText (caption, juce::Rectangle<int> (12, 7, u, 18), juce::Justification::centredLeft, false);

    // A caption width of 68 in a panel of 200 leaves 108 for the value.
    const juce::Rectangle<int> valueArea (12 + u, 7, std::max (0, std::min (panelWidth - 24 - u, valueWidth)), 18);
    g.setFont (makeSemiBoldFont (14.0f));
    g.setColour (theme::colours::accent);
    g.drawText (value, valueArea, juce::Justification::centredLeft, false);
    return valueArea;
}
} // namespace grovik
