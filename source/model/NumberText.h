#pragma once

// Numbers as text in saved files (host state, presets, kits): always with a decimal point and
// without digit grouping, whatever locale the host process has set. JUCE's own double-to-text
// conversion takes the process's global C++ locale, so a host or another plug-in in the same
// process that installs a decimal-comma locale would make it write "0,5", which every reader
// (ours included) takes as 0.

#include <juce_data_structures/juce_data_structures.h>

namespace grovik
{
// The same text JUCE writes for a double attribute or a double var in the classic locale:
// "-7.5", "0.0", "2586.177490234375", "1.5e-07".
juce::String doubleToText (double value);

// The value with exactly `decimals` digits after the point ("%.6f"-like): "0.125000".
juce::String doubleToFixedText (double value, int decimals);

// element.setAttribute (name, value) written with doubleToText.
void setDoubleAttribute (juce::XmlElement& element, const juce::Identifier& name, double value);

// The leading integer of an attribute's text (0 when it has none), clamped to int, or
// absentValue when the element has no such attribute.
int readIntegerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int absentValue);

// Replaces every double property of the tree and its children by its text from doubleToText,
// so that writing the tree as XML gives the same text in every locale. For trees about to be
// saved (a copy, never the live project).
void writeDoublesAsText (juce::ValueTree& tree);
} // namespace grovik
