#pragma once

#include "SnapshotHelper.h"

#include <gtest/gtest.h>

namespace brindlex::test
{
// Presses an overlay layer at points on its card (it stays in the root and reports nothing),
// then at a point outside the card (it leaves the root and reports its close once).
inline void checkOnlyOutsidePressesClose (juce::Component& layer, juce::Component& root,
                                          std::initializer_list<juce::Point<float>> onCard, juce::Point<float> outside,
                                          const int& closes)
{
    for (const auto point : onCard)
        layer.mouseDown (mouseEventAt (layer, point));
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (layer.getParentComponent(), &root);

    layer.mouseDown (mouseEventAt (layer, outside));
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (layer.getParentComponent(), nullptr);
}
} // namespace brindlex::test
