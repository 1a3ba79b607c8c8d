#pragma once

// Display texts of the host parameters and the parsers for values the user types in.
// Every function here is pure and may be called from any thread; the texts allocate, so never
// from the audio thread. Numbers are formatted and parsed independently of the C locale.

#include <juce_core/juce_core.h>

#include <string>

namespace grovik
{
// Value to text (the value in the parameter's own units).
juce::String percentText (float value);
juce::String trackVolumeText (float db);
juce::String masterVolumeText (float db);
juce::String panText (float value);
juce::String pitchText (float value);
juce::String swingText (float value);
juce::String djFilterText (float value);
juce::String signedDbText (float db);
juce::String eqFrequencyText (float hz);
juce::String eqQText (float q);

// Text to value (in the parameter's own units; the parameter clamps what is left unclamped here).
float parseNumber (const juce::String& text);
float parsePercent (const juce::String& text);
float parsePan (const juce::String& text);
float parsePitch (const juce::String& text);
float parseSwing (const juce::String& text);
float parseDjFilter (const juce::String& text);
float parseMasterEqGain (const juce::String& text);
float parseEqFrequency (const juce::String& text);
float parseEqGain (const juce::String& text);
float parseEqQ (const juce::String& text);

// Fixed-point text with the given number of decimals, whatever the C locale says.
std::string formatFixed (double value, int decimals);
} // namespace grovik
