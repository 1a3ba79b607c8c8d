#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brindlex::test
{
// A component rendered offscreen at a scale, probed at design coordinates. The PNG is kept in
// the build folder ("snapshots/") for people to look at; it is never compared byte for byte.
struct Snapshot
{
    juce::Image image;
    float scale = 1.0f;
    juce::File file;

    // The pixel under the design point (x, y).
    juce::Colour at (float x, float y) const;
    // How many pixels of a design-coordinate area lie close to a colour (text, marks).
    int countNear (juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40) const;
};

juce::File snapshotFolder();

// Renders the component (and its children) at the scale and writes "<name>@<scale>x.png".
Snapshot renderSnapshot (juce::Component& component, float scale, const juce::String& name);

// Renders a paint routine over a fixed area, for looks that are not components.
Snapshot renderPainted (int width, int height, float scale, const juce::String& name,
                        const std::function<void (juce::Graphics&)>& paint);

// Channel-wise closeness, for probes on anti-aliased edges and blended fills.
bool closeTo (juce::Colour actual, juce::Colour expected, int tolerance = 3);
juce::String describe (juce::Colour colour);

// A left-button mouse event on a component at a position in its own coordinates.
juce::MouseEvent mouseEventAt (juce::Component& target, juce::Point<float> position = {}, int clicks = 1);

// Brings the palette back to dark when a test that switched it ends.
struct ScopedDarkPaletteReset
{
    ~ScopedDarkPaletteReset();
};
} // namespace brindlex::test
