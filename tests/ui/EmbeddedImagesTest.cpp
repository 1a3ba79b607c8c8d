/*
 * Looks up embedded images by resource name and checks what comes back: PNGs are decoded and
 * sampled for size, colour variety and alpha, while SVG text is recoloured, parsed and turned into
 * drawables. The last test goes one step further and paints a PNG mask through the wordmark
 * component in both palettes, then counts coloured pixels in the snapshot. The palette is shared
 * state, so that test holds a guard while it switches.
 */
#include "model/EmbeddedResources.h"
#include "ui/shell/PngIconButtons.h"
#include "ui/theme/IconButtons.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Every image of the resource index decodes at the size it was drawn for and holds a picture,
// not an empty canvas.
TEST (EmbeddedImages, EveryPngDecodesAtItsSizeAndShowsSomething)
{
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "audioexportviewselected_png", { 144, 100 } }, { "audioexportview_png", { 144, 100 } },
        { "arrowleft_png", { 62, 62 } }, { "arrowright_png", { 62, 62 } }, { "grovikapplogo_png", { 256, 256 } },
        { "clear_png", { 64, 64 } }, { "play_png", { 64, 64 } }, { "reload_png", { 64, 64 } }, { "settings_png", { 64, 64 } },
        { "messagelabelbackground_png", { 600, 40 } }, { "stop_png", { 64, 64 } }, { "sync_png", { 64, 64 } },
        { "volumedecrease_png", { 64, 64 } }, { "volumeincrease_png", { 64, 64 } },
        { "beatthumbnailbackground_png", { 210, 160 } }, { "beatthumbnailbackgroundselected_png", { 210, 160 } },
        { "redo_png", { 64, 64 } }, { "undo_png", { 64, 64 } }, { "plusiconv2_png", { 62, 62 } },
        { "groviklogo_png", { 540, 120 } }, { "stopv2_png", { 74, 74 } },
        { "generatebuttonbackgroundv2_png", { 400, 102 } }, { "generatebuttonbackgroundhoverv2_png", { 400, 102 } },
        { "densityselectorviewbackgroundv2_png", { 246, 48 } }, { "varianceselectorviewbackground_png", { 312, 62 } },
        { "playicon_png", { 48, 48 } }, { "resetpitchbutton_png", { 48, 48 } },
        { "presetselectorbackgroundviewselected_png", { 300, 60 } }, { "exporticon_png", { 64, 64 } },
    };
    // Guards the table itself: a dropped row fails here, and a new row needs this count raised
    // too.
    ASSERT_EQ (std::size (expected), 29u);

    for (const auto& [name, size] : expected)
    {
        const auto image = grovik::loadEmbeddedImage (name);
        // Ends the test at the first image that does not decode, as the pixel checks below would
        // say nothing about it.
        ASSERT_TRUE (image.isValid()) << name;
        EXPECT_EQ (image.getBounds(), size) << name;
        std::set<juce::uint32> colours;
        int strongestAlpha = 0;
        // Samples every second row and column, so a 600 by 40 image costs 300 * 20 = 6000 reads. A
        // detail one pixel wide on an odd row or column goes unseen.
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); x += 2)
            {
                const auto c = image.getPixelAt (x, y);
                // Alpha is part of the value, so clear pixels, solid ones and soft edges between
                // them count as different colours.
                colours.insert (c.getARGB());
                strongestAlpha = std::max (strongestAlpha, (int) c.getAlpha());
            }
        EXPECT_GE (colours.size(), 3u) << name << " is a flat canvas";
        // The message-label backdrop is a faint wash by design; everything else has solid parts.
        EXPECT_GT (strongestAlpha, juce::String (name) == "messagelabelbackground_png" ? 0x40 : 0xf0) << name;
    }

    // The wordmark is an alpha mask: its shapes are white, the rest clear.
    const auto logo = grovik::loadEmbeddedImage ("groviklogo_png");
    EXPECT_EQ (logo.getPixelAt (0, 0).getAlpha(), 0);
    // Counts exact matches only, alpha included, so half-clear edge pixels are left out. 2000 is
    // about 3 per cent of the 540 * 120 = 64800 pixels.
    int white = 0;
    for (int y = 0; y < logo.getHeight(); ++y)
        for (int x = 0; x < logo.getWidth(); ++x)
            white += logo.getPixelAt (x, y) == juce::Colours::white ? 1 : 0;
    EXPECT_GT (white, 2000);
}

TEST (EmbeddedImages, EverySvgParsesAsAColourableIcon)
{
    for (const auto* name : { "groviklogoiconv2_svg", "groviklogov2_svg", "settingsv2_svg", "clear_svg", "nudgemodev2_svg",
                              "lock_svg", "rachetmodev2_svg", "velocitymodev2_svg" })
    {
        int size = 0;
        const auto* data = grovik::getNamedResource (name, size);
        ASSERT_NE (data, nullptr) << name;
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (data), size);
        EXPECT_TRUE (text.contains ("currentColor")) << name;
        // The swap is done on the text before parsing, so one pass reaches each attribute that
        // uses the placeholder.
        auto xml = juce::parseXML (text.replace ("currentColor", "#FFFFFF"));
        ASSERT_NE (xml, nullptr) << name;
        auto drawable = juce::Drawable::createFromSVG (*xml);
        ASSERT_NE (drawable, nullptr) << name;
        EXPECT_GT (drawable->getDrawableBounds().getWidth(), 4.0f) << name;
        EXPECT_GT (drawable->getDrawableBounds().getHeight(), 4.0f) << name;
    }
}
} // namespace

#include "SnapshotHelper.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"

namespace
{
// The wordmark tints the logo's mask: the word in the text colour, its last 4/27 in the accent.
TEST (EmbeddedImages, WordmarkPaintsTheWordInTextAndTheMarkInAccent)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        grovik::theme::applyPalette (mode);
        grovik::theme::Wordmark wordmark (grovik::loadEmbeddedImage ("groviklogo_png"));
        wordmark.setSize (135, 30);
        // At scale 4 the 135 by 30 component renders as 540 by 120 pixels, the size of the PNG
        // itself.
        const auto shot = brindlex::test::renderSnapshot (wordmark, 4.0f, juce::String ("wordmark-") + (mode == 1 ? "light" : "dark"));
        int text = 0, accent = 0, accentInWord = 0;
        for (int y = 0; y < shot.image.getHeight(); ++y)
            for (int x = 0; x < shot.image.getWidth(); ++x)
            {
                const auto c = shot.image.getPixelAt (x, y);
                // Here 540 * 23 / 27 = 460, so columns 460 to 539 belong to the mark. Text colour
                // there is merely not counted, but accent colour left of it fails the test.
                const bool inMark = (float) x >= shot.image.getWidth() * 23.0f / 27.0f;
                if (brindlex::test::closeTo (c, grovik::theme::colours::text))
                    text += inMark ? 0 : 1;
                if (brindlex::test::closeTo (c, grovik::theme::colours::accent))
                    (inMark ? accent : accentInWord) += 1;
            }
        EXPECT_GT (text, 1000);
        EXPECT_GT (accent, 200);
        EXPECT_EQ (accentInWord, 0);
    }

    // A null image is a legal input: the wordmark must then paint nothing, not even a background.
    grovik::theme::Wordmark empty ({});
    empty.setSize (135, 30);
    EXPECT_EQ (brindlex::test::renderSnapshot (empty, 1.0f, "wordmark-empty").at (60.0f, 15.0f).getAlpha(), 0);
}
} // namespace
