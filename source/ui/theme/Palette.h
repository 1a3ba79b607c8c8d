#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace grovik::theme
{
// The process-wide palette. Every paint routine reads these at paint time, so a mode change
// only has to overwrite them. They start with the dark values, derived colours included.
namespace colours
{
extern juce::Colour windowBackground;
extern juce::Colour widgetBackground;
extern juce::Colour outline;
extern juce::Colour text;
extern juce::Colour hoverFill;
extern juce::Colour textOnAccent;
extern juce::Colour accent;
extern juce::Colour secondaryText;
extern juce::Colour controlText;
extern juce::Colour disabledText;
extern juce::Colour accentSoft;
extern juce::Colour accentStrong;
extern juce::Colour danger;
extern juce::Colour warning;
extern juce::Colour panelBackground;
extern juce::Colour knobTrack;
extern juce::Colour beatStepBackground;
extern juce::Colour stepAccent;
extern juce::Colour stepOnLow;
extern juce::Colour stepOnHigh;
extern juce::Colour menuBackground;
extern juce::Colour menuHighlight;
extern juce::Colour marqueeOutline;
extern juce::Colour meterTrack;
extern juce::Colour whiteKey;
extern juce::Colour whiteKeyHover;
extern juce::Colour blackKey;
extern juce::Colour blackKeyHover;
extern juce::Colour heldNoteMark;
extern juce::Colour keyLabel;
// One accent per FX kind; callers clamp the index to 0..3.
extern std::array<juce::Colour, 4> fxAccents;
} // namespace colours

// Mode 1 selects the light palette, every other value the dark one. Recomputes the derived
// colours and tells nobody: the caller broadcasts the change.
void applyPalette (int mode);

// The hover tint of a colour: each channel brightened by 8 percent toward white.
juce::Colour hoverTint (juce::Colour colour);
} // namespace grovik::theme
