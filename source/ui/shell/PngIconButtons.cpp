/*
 * Draws buttons from images and fetches those images from the embedded resources. Both button
 * classes place their image through fittedImageArea and draw no image when it is invalid.
 */
#include "ui/shell/PngIconButtons.h"

#include "model/EmbeddedResources.h"

namespace grovik
{
// The image must be valid, since its width and height are divisors; both callers check first. A 48
// x 24 image in a 30 x 30 button gets the scale min (1.25, 0.625, 1) = 0.625, so it is drawn 30 x
// 15 at y 7, the 7.5 being cut to a whole pixel.
juce::Rectangle<int> fittedImageArea (const juce::Image& image, int width, int height)
{
    const float scale = std::min ({ (float) height / (float) image.getHeight(), (float) width / (float) image.getWidth(), 1.0f });
    const float dw = scale * (float) image.getWidth(), dh = scale * (float) image.getHeight();
    return { (int) (((float) width - dw) / 2.0f), (int) (((float) height - dh) / 2.0f), (int) dw, (int) dh };
}

PngIconButton::PngIconButton (const juce::String& name) : juce::Button (name)
{
    setWantsKeyboardFocus (false);
}

void PngIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    // Almost transparent, but not quite: the whole button keeps answering the mouse.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 1));
    // A button without an on image keeps showing the normal one when toggled.
    const auto& shown = getToggleState() && onImage.isValid() ? onImage : normalImage;
    if (! shown.isValid())
        return;
    g.setOpacity (isEnabled() ? 1.0f : 0.5f);
    const auto area = fittedImageArea (shown, getWidth(), getHeight());
    g.drawImage (shown, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, shown.getWidth(), shown.getHeight());
}

StaticPngIconButton::StaticPngIconButton (const juce::String& name, juce::Image i) : juce::Button (name), image (std::move (i))
{
    setWantsKeyboardFocus (false);
}

void StaticPngIconButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.fillAll (juce::Colours::transparentBlack);
    if (! image.isValid())
        return;
    const auto area = fittedImageArea (image, getWidth(), getHeight());
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

juce::Image loadEmbeddedImage (const char* resourceName)
{
    int size = 0;
    const auto* data = getNamedResource (resourceName, size);
    if (data == nullptr || size <= 0)
        return {};
    // The cache can hand the same pixels to several callers, so code that wants to draw into the
    // image must copy it first.
    return juce::ImageCache::getFromMemory (data, size);
}
} // namespace grovik
