/*
 * Draws a component or a paint routine into an in-memory image at a chosen scale, so that tests
 * can probe its colours without a window. Both render functions size the image in physical pixels,
 * draw through a scaling transform, save a PNG and return the image together with its scale. The
 * probes use that stored scale to turn design coordinates into pixels, so one assertion serves
 * several scales.
 */
#include "SnapshotHelper.h"

#include "ui/theme/Palette.h"

#include <cstdlib>

namespace brindlex::test
{
juce::Colour Snapshot::at (float x, float y) const
{
    // Maps the centre of the design unit to a pixel, then clamps to the image. At scale 2, x = 10
    // gives 10.5 * 2 - 0.5 = 20.5, so pixel 20; at scale 1 it gives pixel 10. A point outside
    // reads the nearest edge pixel.
    const int px = juce::jlimit (0, image.getWidth() - 1, (int) std::floor ((x + 0.5f) * scale - 0.5f));
    const int py = juce::jlimit (0, image.getHeight() - 1, (int) std::floor ((y + 0.5f) * scale - 0.5f));
    return image.getPixelAt (px, py);
}

int Snapshot::countNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance) const
{
    // Clipped to the image, so an area that reaches past the edge counts only the pixels that
    // exist. The result is in physical pixels: the same area holds about four times as many at
    // scale 2 as at scale 1.
    const auto pixels = (area.toFloat() * scale).getSmallestIntegerContainer().getIntersection (image.getBounds());
    int n = 0;
    for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
        for (int x = pixels.getX(); x < pixels.getRight(); ++x)
            n += closeTo (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

juce::File snapshotFolder()
{
    auto folder = juce::File (BRINDLEX_BINARY_DIR).getChildFile ("snapshots");
    folder.createDirectory();
    return folder;
}

namespace
{
juce::File writePng (const juce::Image& image, float scale, const juce::String& name)
{
    auto file = snapshotFolder().getChildFile (name + "@" + juce::String (scale, 0) + "x.png");
    // FileOutputStream appends to an existing file, so the picture of an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace

Snapshot renderSnapshot (juce::Component& component, float scale, const juce::String& name)
{
    Snapshot snapshot;
    snapshot.scale = scale;
    // Paint onto a cleared ARGB image so transparent corners stay transparent.
    snapshot.image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                                  juce::roundToInt ((float) component.getHeight() * scale), true);
    {
        // The inner scope ends the Graphics object before the image is encoded.
        juce::Graphics g (snapshot.image);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }
    snapshot.file = writePng (snapshot.image, scale, name);
    return snapshot;
}

Snapshot renderPainted (int width, int height, float scale, const juce::String& name,
                        const std::function<void (juce::Graphics&)>& paint)
{
    Snapshot snapshot;
    snapshot.scale = scale;
    snapshot.image = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                                  juce::roundToInt ((float) height * scale), true);
    {
        juce::Graphics g (snapshot.image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paint (g);
    }
    snapshot.file = writePng (snapshot.image, scale, name);
    return snapshot;
}

bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance)
{
    // The tolerance is inclusive and applies to each channel alone, alpha included: with 3, a red
    // of 103 matches 100 and 104 does not.
    return std::abs ((int) actual.getRed() - (int) expected.getRed()) <= tolerance
        && std::abs ((int) actual.getGreen() - (int) expected.getGreen()) <= tolerance
        && std::abs ((int) actual.getBlue() - (int) expected.getBlue()) <= tolerance
        && std::abs ((int) actual.getAlpha() - (int) expected.getAlpha()) <= tolerance;
}

juce::String describe (juce::Colour colour)
{
    return "0x" + colour.toDisplayString (true);
}

juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position, int clicks)
{
    // The press position equals the current position and the last argument is false, so the event
    // reads as a click and not as a drag.
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &target, &target,
                             juce::Time::getCurrentTime(), position, juce::Time::getCurrentTime(), clicks, false);
}

ScopedDarkPaletteReset::~ScopedDarkPaletteReset()
{
    grovik::theme::applyPalette (0);
}
} // namespace brindlex::test
