#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace imagegen
{
// One PNG of the resource index: its file name, its pixel size and how it is drawn.
struct PngImage
{
    const char* file;
    int width, height;
    std::function<void (juce::Graphics&, float width, float height)> draw;
};

// One SVG of the resource index: its file name and its whole text.
struct SvgImage
{
    const char* file;
    juce::String text;
};

std::vector<PngImage> pngImages();
std::vector<SvgImage> svgImages();
} // namespace imagegen
