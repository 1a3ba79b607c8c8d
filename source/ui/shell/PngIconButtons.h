#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
// Where an image is drawn in a button: fitted inside, never enlarged, centred on whole pixels.
juce::Rectangle<int> fittedImageArea (const juce::Image& image, int width, int height);

// A button drawn from two embedded images, off and on.
class PngIconButton : public juce::Button
{
public:
    explicit PngIconButton (const juce::String& name);
    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    juce::Image normalImage, onImage;
};

// A button that only shows one image.
class StaticPngIconButton : public juce::Button
{
public:
    StaticPngIconButton (const juce::String& name, juce::Image image);
    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    juce::Image image;
};

// An embedded image by its resource name ("play_png"); null when absent or undecodable.
juce::Image loadEmbeddedImage (const char* resourceName);
} // namespace grovik
