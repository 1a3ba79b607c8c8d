#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace grovik::theme
{
// The rounded panel behind a cluster of top-bar controls; accent outline when highlighted.
class GroupPanel : public juce::Component
{
public:
    GroupPanel();
    static float cornerFor (float height) { return std::min ((height - 1.0f) / 2.0f, 21.0f); }
    void paint (juce::Graphics&) override;

    bool highlighted = false;
};

// The product logo in two colours: text colour, and the accent for its last 4/27.
class Wordmark : public juce::Component
{
public:
    explicit Wordmark (juce::Image logo);
    void paint (juce::Graphics&) override;

    juce::Image image;
};

// The title of an instrument-screen panel ("FX", "MOD"): 18 px regular text on the left, added
// to its parent by the caller.
void styleSectionTitle (juce::Label&, const juce::String& text);

// A popup card: the area inset by half a pixel, a rounded panel fill (corner 10) and a 1-pixel
// outline.
void drawCard (juce::Graphics&, juce::Rectangle<int> area);

// Accent-soft cell with an accent outline (selected steps, lanes and buttons).
void drawSelectedCell (juce::Graphics&, juce::Rectangle<float> area);

// Merges stacked boxes over the same span and draws each merged box with a faint fill and a
// dashed outline.
void drawSelectionMarquee (juce::Graphics&, std::vector<juce::Rectangle<float>> boxes, float cornerSize);
std::vector<juce::Rectangle<float>> mergeMarqueeBoxes (std::vector<juce::Rectangle<float>> boxes);

// Caption style: upper case, regular 12 with kerning 0.1, control-text colour, centred.
void styleCaptionLabel (juce::Label&, const juce::String& text);

// The drop-down chevron: a stroke from the top-left down to the bottom middle and up to the
// top-right of the rectangle, 1.5 wide with rounded ends.
void drawMenuArrow (juce::Graphics&, float x, float y, float w, float h, juce::Colour colour);

// Detaches every look-and-feel from a component tree, so none points at a destroyed look.
void clearLookAndFeelRecursively (juce::Component&);
} // namespace grovik::theme

namespace grovik
{
// A drop shadow for a rounded rectangle, rendered once into an image and redrawn from it.
class CachedDropShadow
{
public:
    explicit CachedDropShadow (juce::DropShadow shadow);
    void render (juce::Rectangle<float> area, float cornerSize);

    juce::DropShadow shadow;
    juce::Image image;
    juce::Rectangle<int> imageBounds;
    juce::Rectangle<float> area;
    float cornerSize = 0.0f;
};
} // namespace grovik
