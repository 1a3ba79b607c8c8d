#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace grovik
{
// Bounds of a document the checked reader accepts. The project format needs five levels of
// elements and a few hundred elements; the bounds leave ample room while keeping what a parse,
// a load and a save cost in proportion to the file.
struct XmlLimits
{
    int maxDepth = 32;
    int maxElements = 20000;
    int maxAttributesPerElement = 8192;
    int maxAttributes = 50000;
};

// Parses XML text from outside (a host state, a preset file) into its root element, or returns
// null with the reason in problem.
//
// The text is first scanned as the strict, well-formed subset of XML our writer produces:
// one root element, every element closed by its own name, quoted and unique attributes, only
// the predefined and numeric character references, comments and CDATA, and processing
// instructions only before the root element. No document type declaration (its entities could
// expand without bound). That scan also keeps out what JUCE's parser cannot take: it loops for
// ever on a processing instruction followed by text inside an element, and it recurses once per
// nesting level, so a deep enough document overflows the stack.
std::unique_ptr<juce::XmlElement> parseCheckedXml (const juce::String& text, juce::String& problem,
                                                   const XmlLimits& limits = {});

// The reason the scan refuses text, empty when the checked parser may take it.
juce::String findXmlTextProblem (const juce::String& text, const XmlLimits& limits = {});
} // namespace grovik
