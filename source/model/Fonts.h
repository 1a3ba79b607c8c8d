#pragma once

#include <juce_graphics/juce_graphics.h>

namespace grovik
{
namespace theme::fonts
{
// The three embedded Roboto Condensed faces, each made once on first use and shared by every
// font made from it. Null only when the resource is missing from the build.
const juce::Typeface::Ptr& regular();
const juce::Typeface::Ptr& semiBold();
const juce::Typeface::Ptr& bold();
} // namespace theme::fonts

juce::Font makeRegularFont (float height);
juce::Font makeSemiBoldFont (float height);
juce::Font makeBoldFont (float height);
} // namespace grovik
