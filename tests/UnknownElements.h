#pragma once

#include <juce_core/juce_core.h>

namespace brindlex::test
{
// Appends `count` chains of elements no format defines, each 20 deep with a small payload at the
// end: what a damaged or foreign document may carry in any corner.
inline void addUnknownChains (juce::XmlElement& parent, int count)
{
    for (int i = 0; i < count; ++i)
    {
        auto* e = parent.createNewChildElement ("Unknown");
        for (int d = 0; d < 20; ++d)
            e = e->createNewChildElement ("Deeper");
        e->setAttribute ("payload", juce::String::repeatedString ("x", 40));
    }
}
} // namespace brindlex::test
