#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// The header line of the panels under the pads: a spaced caption at (12, 7) ("SWING", "PAD 5")
// and its value in the accent colour right after it ("50%", "C#3").
struct PanelHeader
{
    // The caption's width: its text plus 8, at most the panel's inner width.
    static int captionWidth (const juce::String& caption, int panelWidth);
    // Draws both; the value gets at most valueWidth pixels. Returns the value area.
    static juce::Rectangle<int> draw (juce::Graphics&, const juce::String& caption, const juce::String& value, int valueWidth,
                                      int panelWidth);
};
} // namespace grovik
