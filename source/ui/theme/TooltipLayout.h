#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace grovik::theme
{
// One tip laid out as rich text: an optional title, a lead sentence, a dimmer body and a row of
// key caps for the shortcut named after "Key: ".
struct TooltipLayout
{
    std::vector<juce::TextLayout> blocks;
    juce::StringArray keys;
    juce::String keyLabel;
    float width = 0.0f;  // content size, without the margins
    float height = 0.0f;
};

constexpr float tooltipMaxTextWidth = 320.0f;
constexpr float tooltipBlockGap = 5.0f;
constexpr float tooltipKeyRowHeight = 20.0f;
constexpr float tooltipKeyRowGap = 9.0f;
constexpr float tooltipKeyGap = 4.0f;
constexpr int tooltipMarginX = 12;
constexpr int tooltipMarginY = 10;

TooltipLayout layoutTooltip (const juce::String& text);

// Gesture words ("Click", "Right-drag", ...) and short sentence labels ("Left:") in semi-bold
// accent; everything else regular in the given colour.
juce::AttributedString highlightGestureWords (const juce::String& text, float fontHeight, juce::Colour colour);

// Width of one key cap: its name in semi-bold 13 plus 12, at least 20.
float tooltipKeyCapWidth (const juce::String& key);
juce::Font tooltipKeyFont();
juce::Font tooltipKeyLabelFont();

// Where a tip of the given text opens for a mouse position inside a parent area.
juce::Rectangle<int> tooltipBoundsFor (const juce::String& text, juce::Point<int> mouse, juce::Rectangle<int> parentArea);
} // namespace grovik::theme
