#pragma once

#include "generation/BeatLibrary.h"

#include <string>
#include <vector>

namespace grovik::lint
{
// Checks a beat-library text with the generator's own parser and rules: what the parser
// dropped, the bucket coverage, tracks outside their group, the open-hat, kick and Hip-Hop kit
// rules, the bar-variation catalogue and the templates.
struct LintResult
{
    std::string report;                // the human-readable report
    std::vector<std::string> failures; // each rule the text breaks; empty when it passes
};

LintResult lintBeatLibrary (const juce::String& text);
} // namespace grovik::lint
