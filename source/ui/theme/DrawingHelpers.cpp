/*
 * Styles labels, paints shared pieces such as panels, cards, marquees and arrows, and renders
 * blurred drop shadows into images. The painting helpers draw straight into the given context and
 * keep nothing. A shadow takes a longer path: render computes the image bounds, then either takes
 * the image from a process-wide cache or draws a half-size mask, blurs its rows and columns,
 * scales it up in the shadow colour and stores the result. The cache holds one entry, so a
 * different shadow, area or corner replaces it. Its fields are used without a lock, so calls to
 * render must not overlap on different threads.
 */
#include "ui/theme/DrawingHelpers.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <algorithm>
#include <cmath>

namespace grovik::theme
{
void styleSectionTitle (juce::Label& title, const juce::String& text)
{
    title.setText (text, juce::dontSendNotification);
    title.setFont (makeRegularFont (18.0f));
    title.setColour (juce::Label::textColourId, colours::text);
    title.setJustificationType (juce::Justification::centredLeft);
}

GroupPanel::GroupPanel()
{
    // Neither the panel nor its children take mouse clicks; they go to whatever lies behind.
    setInterceptsMouseClicks (false, false);
}

void GroupPanel::paint (juce::Graphics& g)
{
    const juce::Rectangle<float> box (0.5f, 0.5f, std::max (0.0f, (float) getWidth() - 1.0f),
                                      std::max (0.0f, (float) getHeight() - 1.0f));
    // The corner is half the box height up to a limit of 21. A panel 30 high has a box of 29 and a
    // corner of 14.5, so its ends are half circles; at 60 high the corner stays at 21.
    const float corner = cornerFor ((float) getHeight());
    g.setColour (colours::panelBackground);
    g.fillRoundedRectangle (box, corner);
    // highlighted is a plain field, so whoever changes it must also call repaint.
    g.setColour (highlighted ? colours::accent : colours::outline);
    g.drawRoundedRectangle (box, corner, 1.0f);
}

Wordmark::Wordmark (juce::Image logo) : image (std::move (logo))
{
    setInterceptsMouseClicks (false, false);
}

void Wordmark::paint (juce::Graphics& g)
{
    if (! image.isValid())
        return;
    const auto bounds = getLocalBounds().toFloat();
    // The split is taken from the component's width: 270 pixels give 230 in the text colour and 40
    // in the accent. As the image is fitted inside the bounds, the component needs the image's
    // proportions for the colour change to fall at that same fraction of the logo.
    const float split = std::max (0.0f, bounds.getWidth() * 23.0f / 27.0f);
    const juce::Rectangle<float> parts[] = { bounds.withWidth (split), bounds.withTrimmedLeft (split) };
    const juce::Colour partColours[] = { colours::text, colours::accent };
    for (int i = 0; i < 2; ++i)
    {
        // Restores the clip after each part. Without it the second clip would be cut down by the
        // first and almost nothing of the accent part would appear.
        juce::Graphics::ScopedSaveState state (g);
        // Clips are widened to whole pixels, so a fractional split shares one column. At width 100
        // the split is about 85.2, the first clip ends at 86 and the second starts at 85.
        g.reduceClipRegion (parts[i].getSmallestIntegerContainer());
        g.setColour (partColours[i]);
        // The final true uses the image only as an alpha mask filled with the current colour, so
        // the logo's own colours do not matter.
        g.drawImageWithin (image, 0, 0, getWidth(), getHeight(), juce::RectanglePlacement::centred, true);
    }
}

void drawCard (juce::Graphics& g, juce::Rectangle<int> area)
{
    const juce::Rectangle<float> card ((float) area.getX() + 0.5f, (float) area.getY() + 0.5f,
                                       std::max (0.0f, (float) area.getWidth() - 1.0f),
                                       std::max (0.0f, (float) area.getHeight() - 1.0f));
    g.setColour (colours::panelBackground);
    g.fillRoundedRectangle (card, 10.0f);
    g.setColour (colours::outline);
    g.drawRoundedRectangle (card, 10.0f, 1.0f);
}

void drawSelectedCell (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (colours::accentSoft);
    g.fillRoundedRectangle (area, 4.0f);
    g.setColour (colours::accent);
    g.drawRoundedRectangle ({ area.getX() + 0.5f, area.getY() + 0.5f, std::max (0.0f, area.getWidth() - 1.0f),
                              std::max (0.0f, area.getHeight() - 1.0f) }, 4.0f, 1.0f);
}

std::vector<juce::Rectangle<float>> mergeMarqueeBoxes (std::vector<juce::Rectangle<float>> boxes)
{
    // Sorting by top edge lets the loop compare each box with the last merged one only. The stable
    // sort keeps boxes with equal tops in the order given.
    std::stable_sort (boxes.begin(), boxes.end(), [] (const auto& a, const auto& b) { return a.getY() < b.getY(); });
    std::vector<juce::Rectangle<float>> merged;
    for (const auto& box : boxes)
    {
        if (! merged.empty())
        {
            auto& last = merged.back();
            const bool sameSpan = std::abs (last.getX() - box.getX()) < 0.5f && std::abs (last.getRight() - box.getRight()) < 0.5f;
            // The gap allowed is 60 percent of the new box's height, and overlapping boxes have a
            // negative gap and join too. With boxes 20 high at y 0, 30 and 65, the first two have
            // a gap of 10, within the limit of 12, and become 0 to 50; the third is 15 away and
            // starts a new box.
            if (sameSpan && box.getY() - last.getBottom() <= 0.6f * box.getHeight())
            {
                last = last.getUnion (box);
                continue;
            }
        }
        merged.push_back (box);
    }
    return merged;
}

void drawSelectionMarquee (juce::Graphics& g, std::vector<juce::Rectangle<float>> boxes, float cornerSize)
{
    for (const auto& box : mergeMarqueeBoxes (std::move (boxes)))
    {
        // Alpha 0x0d is 13 of 255, about 5 percent, so the content under the marquee stays
        // readable.
        g.setColour (colours::text.withAlpha ((juce::uint8) 0x0d));
        g.fillRoundedRectangle (box, cornerSize);

        juce::Path outline;
        outline.addRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, std::max (0.0f, box.getWidth() - 1.0f),
                                     std::max (0.0f, box.getHeight() - 1.0f), cornerSize);
        juce::Path dashed;
        const float dashes[] = { 4.0f, 3.0f };
        // Dashes of 4 with gaps of 3. The result is the outline of the dashes as a shape, which is
        // why it is filled below and not stroked.
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (colours::marqueeOutline);
        g.fillPath (dashed);
    }
}

void styleCaptionLabel (juce::Label& label, const juce::String& text)
{
    // The label stores the upper-case text, so getText does not return the string passed in.
    label.setText (text.toUpperCase(), juce::dontSendNotification);
    label.setFont (makeRegularFont (12.0f).withExtraKerningFactor (0.1f));
    label.setColour (juce::Label::textColourId, colours::controlText);
    label.setJustificationType (juce::Justification::centred);
}

void drawMenuArrow (juce::Graphics& g, float x, float y, float w, float h, juce::Colour colour)
{
    juce::Path arrow;
    arrow.startNewSubPath (x, y);
    arrow.lineTo (x + w / 2.0f, y + h);
    arrow.lineTo (x + w, y);
    g.setColour (colour);
    // The stroke is centred on the points, so it reaches about 0.75 beyond the given rectangle.
    g.strokePath (arrow, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void clearLookAndFeelRecursively (juce::Component& component)
{
    // With no look of its own a component falls back to its parent's or the default one. Call this
    // while the old looks still exist.
    component.setLookAndFeel (nullptr);
    for (auto* child : component.getChildren())
        clearLookAndFeelRecursively (*child);
}
} // namespace grovik::theme

namespace grovik
{
CachedDropShadow::CachedDropShadow (juce::DropShadow s) : shadow (std::move (s)) {}

namespace
{
// Three-tap averaging along one line of bytes, repeated: the passes approach a Gaussian blur.
void blurLine (juce::uint8* d, int count, int stride, int passes) noexcept
{
    for (int pass = 0; pass < passes; ++pass)
    {
        int previous = d[0];
        d[0] = (juce::uint8) ((d[0] + d[stride] + 1) / 3);
        for (int i = 1; i < count - 1; ++i)
        {
            const int here = d[i * stride];
            d[i * stride] = (juce::uint8) ((previous + here + d[(i + 1) * stride] + 1) / 3);
            previous = here;
        }
        d[(count - 1) * stride] = (juce::uint8) ((previous + d[(count - 1) * stride] + 1) / 3);
    }
}

void blurSingleChannel (juce::Image& image, int passes)
{
    const juce::Image::BitmapData bits (image, juce::Image::BitmapData::readWrite);
    // Smaller images are left as they are; render makes its mask at least 3 by 3 so that it is
    // blurred.
    if (bits.width < 3 || bits.height < 3)
        return;
    // Blurring all rows and then all columns gives a two-dimensional blur at the cost of two
    // one-dimensional ones. Only the stride differs: one pixel along a row, one line down a
    // column.
    for (int y = 0; y < bits.height; ++y)
        blurLine (bits.getLinePointer (y), bits.width, bits.pixelStride, passes);
    for (int x = 0; x < bits.width; ++x)
        blurLine (bits.getPixelPointer (x, 0), bits.height, bits.lineStride, passes);
}

// The last shadow image rendered, shared by every root view of the process: a theme change or
// another editor window draws the same 40-pixel blur, which is slow to make (the shadow is
// black in both themes). Freed when JUCE shuts down.
class ShadowImageCache : private juce::DeletedAtShutdown
{
public:
    // Clears the singleton pointer so that it does not point at the deleted cache.
    ~ShadowImageCache() override { clearSingletonInstance(); }

    bool matches (const juce::DropShadow& s, juce::Rectangle<float> a, float corner) const
    {
        // A new cache has no valid image, so the first lookup fails whatever the other fields
        // hold. The comparisons are exact: an area that differs by a fraction of a pixel is
        // rendered again.
        return image.isValid() && shadow.colour == s.colour && shadow.radius == s.radius && shadow.offset == s.offset
            && area == a && cornerSize == corner;
    }

    juce::DropShadow shadow;
    juce::Rectangle<float> area;
    float cornerSize = 0.0f;
    juce::Image image;

    // False allows the cache to be created again after it was deleted, as when JUCE shuts down and
    // starts again in one process.
    JUCE_DECLARE_SINGLETON (ShadowImageCache, false)
};

JUCE_IMPLEMENT_SINGLETON (ShadowImageCache)
} // namespace

void CachedDropShadow::render (juce::Rectangle<float> newArea, float newCornerSize)
{
    area = newArea;
    cornerSize = newCornerSize;
    const auto moved = area.translated ((float) shadow.offset.x, (float) shadow.offset.y);
    const auto covered = moved.isEmpty() ? area : area.getUnion (moved);
    // The bounds cover the shape, its shifted shadow and the blur margin. An area of 100 by 50 at
    // the origin with offset (0, 8) and radius 40 covers 100 by 58, and 42 more on each side gives
    // 184 by 142 at (-42, -42).
    imageBounds = covered.getSmallestIntegerContainer().expanded (shadow.radius + 2);
    imageBounds.setSize (std::max (0, imageBounds.getWidth()), std::max (0, imageBounds.getHeight()));

    auto* cache = ShadowImageCache::getInstance();
    if (cache->matches (shadow, area, cornerSize))
    {
        // Images are reference-counted handles, so this shares the cached pixels without copying.
        // Drawing into one holder's image would change the others.
        image = cache->image;
        return;
    }

    // The blur is made at half the size and drawn scaled up: a shadow holds no fine detail, and
    // the blur costs a quarter of the pixels and half the passes.
    constexpr int factor = 2;
    // The extra 2 makes up for the halving of odd sizes. Bounds of 184 by 142 give a mask of 94 by
    // 73.
    const int w = std::max (3, imageBounds.getWidth() / factor + 2), h = std::max (3, imageBounds.getHeight() / factor + 2);
    juce::Image mask (juce::Image::SingleChannel, w, h, true);
    {
        juce::Graphics g (mask);
        g.setColour (juce::Colours::white);
        juce::Path path;
        // Moves the shape by the shadow offset and into the coordinates of the image, whose top
        // left is imageBounds; the transform below then halves it.
        path.addRoundedRectangle (area.translated ((float) (shadow.offset.x - imageBounds.getX()), (float) (shadow.offset.y - imageBounds.getY())),
                                  cornerSize);
        g.fillPath (path, juce::AffineTransform::scale (1.0f / (float) factor));
    }
    // Each pass of three-tap averaging adds 2/3 pixel squared of variance. JUCE's own shadow of
    // radius r makes 2r passes at full size, rounding down in each, which trims the faint outer
    // tail; 2r / 5 passes at half size give the same visible edge.
    blurSingleChannel (mask, std::max (1, shadow.radius * 2 / 5));

    image = juce::Image (juce::Image::ARGB, std::max (1, imageBounds.getWidth()), std::max (1, imageBounds.getHeight()), true);
    {
        juce::Graphics g (image);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.setColour (shadow.colour);
        // The mask supplies only the alpha, filled with the shadow colour, so the colour's own
        // alpha sets the strength.
        g.drawImageTransformed (mask, juce::AffineTransform::scale ((float) factor), true);
    }
    cache->shadow = shadow;
    cache->area = area;
    cache->cornerSize = cornerSize;
    cache->image = image;
}
} // namespace grovik
