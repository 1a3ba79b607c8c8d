#pragma once

#include <juce_core/juce_core.h>

#include <string_view>

namespace grovik
{
struct TooltipEntry
{
    std::string_view id;  // dotted lower-camel-case words, ASCII
    const char* text;     // UTF-8
};

// Every tooltip of the editor, in one constant table.
extern const TooltipEntry tooltipCatalogue[];
extern const size_t tooltipCatalogueSize;

// The text for an exact id, "Cmd" shown as "Ctrl"; empty for an unknown id.
juce::String tooltipText (std::string_view id);
juce::String tooltipTextFor (std::string_view prefix, const juce::String& key);
} // namespace grovik
