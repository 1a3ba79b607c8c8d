/*
 * Checks the theme's look-and-feel classes by asking them for sizes and by drawing menus, buttons,
 * knobs, sliders and toggles into images, whose pixels are then compared with the expected
 * colours. A test either hands a graphics context to a draw method through renderPainted, which
 * gives exact control of the arguments, or sets up a real JUCE component and passes it to
 * renderSnapshot. Sample points are in the unscaled units of the component, whatever the render
 * scale. Tests that run in both palettes call applyPalette at the start of each pass, before
 * anything is drawn or compared, because the palette is shared by the whole process.
 */
#include "SnapshotHelper.h"

#include "model/Fonts.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/FixedColourLookAndFeels.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace grovik::theme;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::renderPainted;
using brindlex::test::renderSnapshot;

// Pins the numbers that menu layout depends on: 26 high for an item, 9 for a separator, 24 for a
// section header, and a border of 4.
TEST (PopupMenuLook, ItemSeparatorAndHeaderSizes)
{
    AppLookAndFeel look;
    int w = 0, h = 0;
    look.getIdealPopupMenuItemSize ("Paste locks", false, 0, w, h);
    EXPECT_EQ (h, 26);
    // The width is the text's width in the 14-point regular font, rounded up so that no fraction
    // of a glyph is lost, plus 52 for everything beside the text.
    EXPECT_EQ (w, (int) std::ceil (grovik::makeRegularFont (14.0f).getStringWidthFloat ("Paste locks")) + 52);

    // With the separator flag set the text is empty, so the result is a fixed 50 x 9 and owes
    // nothing to string measurement.
    look.getIdealPopupMenuItemSize ({}, true, 0, w, h);
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);
    EXPECT_EQ (look.getPopupMenuBorderSize(), 4);

    // JUCE's header component asks with a standard height of -1 and enlarges the answer by
    // half its height and a quarter of its width; the result must be the header's own size.
    for (const auto* name : { "Locks", "Motions", "Selection actions", "A", "FX rows and presets" })
    {
        const auto expected = look.getSectionHeaderSize (name);
        EXPECT_EQ (expected.getHeight(), 24);
        EXPECT_EQ (expected.getWidth(),
                   (int) std::ceil (look.getSectionHeaderFont().getStringWidthFloat (juce::String (name).toUpperCase())) + 24);
        look.getIdealPopupMenuItemSize (name, false, -1, w, h);
        // Only a height of 16 satisfies this in whole numbers: 16 + 16 / 2 = 24.
        EXPECT_EQ (h + h / 2, 24) << name;
        // Integer division makes w + w / 4 skip some values, so the exact width cannot be
        // demanded. For an expected width of 84, w = 67 gives 67 + 16 = 83 and w = 68 gives 68 +
        // 17 = 85. The answer may therefore be one too wide, but never too narrow, which would cut
        // the header's text.
        EXPECT_GE (w + w / 4, expected.getWidth()) << name;
        EXPECT_LE (w + w / 4, expected.getWidth() + 1) << name;
    }
}

TEST (PopupMenuLook, SeparatorInactiveHighlightAndTick)
{
    // Declared before the loop, so it is destroyed only after the last applyPalette, also when a
    // pass leaves failures behind.
    brindlex::test::ScopedDarkPaletteReset reset;
    AppLookAndFeel look;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto name = juce::String ("menu-items-") + (mode == 1 ? "light" : "dark");
        const auto shot = renderPainted (160, 70, 2.0f, name, [&] (juce::Graphics& g) {
            look.drawPopupMenuBackground (g, 160, 70);
            // The five flags are, in order, separator, active, highlighted, ticked and
            // has-submenu. The three items are stacked without overlapping, at y 4 to 13, 14 to 40
            // and 40 to 66, so each sample below belongs to one item.
            look.drawPopupMenuItem (g, { 4, 4, 152, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 14, 152, 26 }, false, false, true, false, false, "Inactive", {}, nullptr, nullptr);
            look.drawPopupMenuItem (g, { 4, 40, 152, 26 }, false, true, true, true, true, "Ticked", "Ctrl+T", nullptr, nullptr);
        });

        // The separator is a 1-pixel line from 8 pixels in to 8 pixels short of the item's end.
        EXPECT_TRUE (closeTo (shot.at (13.0f, 8.5f), colours::outline)) << describe (shot.at (13.0f, 8.5f));
        // The item spans x 4 to 156, which puts the line at 12 to 148. The samples at 13 and 146
        // lie just inside its ends, those at 10 and 150 just outside.
        EXPECT_TRUE (closeTo (shot.at (146.0f, 8.5f), colours::outline));
        EXPECT_TRUE (closeTo (shot.at (10.0f, 8.5f), colours::menuBackground));
        EXPECT_TRUE (closeTo (shot.at (150.0f, 8.5f), colours::menuBackground));
        // An inactive item gets no highlight, even when highlighted.
        EXPECT_TRUE (closeTo (shot.at (120.0f, 27.0f), colours::menuBackground)) << describe (shot.at (120.0f, 27.0f));
        // An active highlighted item does, from one pixel below its top.
        EXPECT_TRUE (closeTo (shot.at (120.0f, 52.0f), colours::menuHighlight));
        // The tick is drawn in the accent colour in the left column.
        bool tickFound = false;
        // The tick's strokes are thin and antialiased, so no single point is sure to hit full
        // accent. The scan steps by 0.5, one image pixel at scale 2, and accepts a wide tolerance
        // of 40.
        for (float x = 8.0f; x < 20.0f; x += 0.5f)
            for (float y = 47.0f; y < 58.0f; y += 0.5f)
                tickFound = tickFound || closeTo (shot.at (x, y), colours::accent, 40);
        EXPECT_TRUE (tickFound);
    }
}

// One row of the table below. The rows are brace-initialised by position, so the order of the
// fields matters.
struct ButtonCase
{
    int height;
    float textHeight;
    float corner;
};

TEST (FlatButtonLook, TextHeightsAndCornersFollowTheButtonHeight)
{
    // The heights sit on both sides of each step: text grows from 11 to 12 between 16 and 17 and
    // to 13 between 20 and 21, while the corner changes from 4 to 6 only between 21 and 22. Height
    // 21 thus pairs the largest text with the small corner, which shows that the two steps are
    // separate.
    const ButtonCase cases[] = { { 14, 11.0f, 4.0f }, { 16, 11.0f, 4.0f }, { 17, 12.0f, 4.0f }, { 20, 12.0f, 4.0f },
                                 { 21, 13.0f, 4.0f }, { 22, 13.0f, 6.0f }, { 40, 13.0f, 6.0f } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (FlatButtonLookAndFeel::textHeightFor (c.height), c.textHeight) << c.height;
        EXPECT_EQ (FlatButtonLookAndFeel::cornerFor ((float) c.height), c.corner) << c.height;
    }
}

// Tells three button styles apart by their edge row and by a point near the left side, away from
// the centred label.
TEST (FlatButtonLook, LitButtonHasNoOutlineAndGhostAtRestIsOutlineOnly)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    FlatButtonLookAndFeel look;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");

        juce::TextButton lit ("ON");
        // The look is declared outside the loop and the buttons inside it, so every button is gone
        // before the look it points to is destroyed.
        lit.setLookAndFeel (&look);
        lit.setSize (60, 24);
        lit.setToggleState (true, juce::dontSendNotification);
        const auto litShot = renderSnapshot (lit, 2.0f, "flat-button-lit-" + suffix);
        // The edge pixel row is the accent fill, never the outline colour.
        EXPECT_TRUE (closeTo (litShot.at (30.0f, 0.5f), colours::accent, 60)) << describe (litShot.at (30.0f, 0.5f));
        // The tolerance of 60 above is wide enough to admit a blended edge pixel, so this second
        // check rules out that the match came from an outline.
        EXPECT_FALSE (closeTo (litShot.at (30.0f, 0.5f), colours::outline, 20));
        EXPECT_TRUE (closeTo (litShot.at (8.0f, 12.0f), colours::accent));

        juce::TextButton ghost ("GHOST");
        ghost.setLookAndFeel (&look);
        ghost.setSize (60, 24);
        setGhostStyle (ghost);
        const auto ghostShot = renderSnapshot (ghost, 2.0f, "flat-button-ghost-" + suffix);
        // Zero alpha, rather than some background colour, proves that nothing was painted there.
        EXPECT_EQ (ghostShot.at (3.0f, 12.0f).getAlpha(), 0) << "no resting fill inside a ghost button";
        // The outline is drawn over an empty image and its pixel may be partly transparent.
        // Forcing the alpha to 255 leaves only the colour to be compared.
        EXPECT_TRUE (closeTo (ghostShot.at (30.0f, 0.5f).withAlpha ((juce::uint8) 255), colours::outline, 8))
            << describe (ghostShot.at (30.0f, 0.5f));

        // Setting the state directly gives the hover look without a real mouse over the button.
        ghost.setState (juce::Button::buttonOver);
        const auto hoverShot = renderSnapshot (ghost, 2.0f, "flat-button-ghost-hover-" + suffix);
        EXPECT_TRUE (closeTo (hoverShot.at (3.0f, 12.0f), colours::hoverFill));

        juce::TextButton plain ("OFF");
        plain.setLookAndFeel (&look);
        plain.setSize (60, 24);
        const auto plainShot = renderSnapshot (plain, 2.0f, "flat-button-off-" + suffix);
        // The same point that was empty in the ghost button is filled here, so the missing fill
        // belongs to the ghost style and not to the off state.
        EXPECT_TRUE (closeTo (plainShot.at (3.0f, 12.0f), colours::widgetBackground));
    }
}

// Turns a position along a knob's travel (0 to 1) into a point at the given radius. Angles run
// clockwise from twelve o'clock, hence sin for x and minus cos for y, over JUCE's default rotary
// range of 1.2 pi to 2.8 pi. Position 0.5 gives 2 pi, the top; position 0.25 with radius 27 gives
// 1.6 pi, about (8.3, 25.7). The centre of 34 is half of 68, so it fits only knobs of 68 x 68.
juce::Point<float> onArc (float position, float radius)
{
    constexpr float start = juce::MathConstants<float>::pi * 1.2f;
    constexpr float end = juce::MathConstants<float>::pi * 2.8f;
    const float angle = start + position * (end - start);
    return { 34.0f + radius * std::sin (angle), 34.0f - radius * std::cos (angle) };
}

TEST (FlatKnobLook, BipolarArcRunsFromTheMiddleAndShortArcsAreLeftOut)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    FlatKnobLookAndFeel look;
    // Builds a knob whose range of 0 to 1 makes its value equal to its position, so values and
    // onArc positions can be compared directly. The bipolar flag travels as a component property,
    // since juce::Slider has no such setting.
    auto makeKnob = [&look] (double value, bool bipolar) {
        auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider->setLookAndFeel (&look);
        slider->setRange (0.0, 1.0);
        slider->setValue (value, juce::dontSendNotification);
        slider->getProperties().set ("bipolar", bipolar);
        slider->setSize (68, 68);
        return slider;
    };
    constexpr float radius = 26.0f; // 13u with u = 68 / 34

    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");

        auto bipolar = makeKnob (0.2, true);
        const auto shot = renderSnapshot (*bipolar, 2.0f, "knob-bipolar-0.2-" + suffix);
        // At 0.2 the bipolar arc covers 0.2 to 0.5. So 0.35 is inside it, 0.1 lies before the
        // value, and 0.65 is on the far side of the middle; the last two must show bare track.
        const auto between = onArc (0.35f, radius), below = onArc (0.1f, radius), above = onArc (0.65f, radius);
        EXPECT_TRUE (closeTo (shot.at (between.x, between.y), colours::accent, 12)) << describe (shot.at (between.x, between.y));
        EXPECT_TRUE (closeTo (shot.at (below.x, below.y), colours::knobTrack, 12)) << describe (shot.at (below.x, below.y));
        EXPECT_TRUE (closeTo (shot.at (above.x, above.y), colours::knobTrack, 12));

        auto centred = makeKnob (0.5, true);
        const auto middleShot = renderSnapshot (*centred, 2.0f, "knob-bipolar-middle-" + suffix);
        // At 0.5 the arc has no length, so both the middle itself and a point just beside it must
        // stay track.
        const auto top = onArc (0.5f, radius), side = onArc (0.45f, radius);
        EXPECT_TRUE (closeTo (middleShot.at (top.x, top.y), colours::knobTrack, 12)) << describe (middleShot.at (top.x, top.y));
        EXPECT_TRUE (closeTo (middleShot.at (side.x, side.y), colours::knobTrack, 12));

        auto unipolar = makeKnob (0.2, false);
        const auto plainShot = renderSnapshot (*unipolar, 2.0f, "knob-unipolar-0.2-" + suffix);
        // The same two points swap colours: without the flag the arc covers 0 to 0.2, which holds
        // 0.1 and leaves out 0.35.
        EXPECT_TRUE (closeTo (plainShot.at (below.x, below.y), colours::accent, 12));
        EXPECT_TRUE (closeTo (plainShot.at (between.x, between.y), colours::knobTrack, 12));

        // An arc of 0.001 of the travel (about 0.005 radians) is not drawn at all.
        auto tiny = makeKnob (0.001, false);
        const auto tinyShot = renderSnapshot (*tiny, 2.0f, "knob-tiny-" + suffix);
        const auto origin = onArc (0.0f, radius);
        // In a negative check a wide tolerance is the stricter choice: even a faint, blended dot
        // of accent at the start of the track would fail.
        EXPECT_FALSE (closeTo (tinyShot.at (origin.x, origin.y), colours::accent, 40)) << describe (tinyShot.at (origin.x, origin.y));

        // The slider's own fill colour replaces the accent.
        auto coloured = makeKnob (0.2, false);
        coloured->setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffe8618c));
        const auto colouredShot = renderSnapshot (*coloured, 2.0f, "knob-coloured-" + suffix);
        EXPECT_TRUE (closeTo (colouredShot.at (below.x, below.y), juce::Colour (0xffe8618c), 12));
    }
}

// Calls drawLinearSlider directly, because that lets the test place the thumb at an exact pixel;
// the slider is only the argument the method requires.
TEST (FlatSliderLook, ThumbLeftOfTheTrackShowsNoValuePart)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    FlatSliderLookAndFeel look;
    const auto shot = renderPainted (120, 30, 2.0f, "flat-slider-left", [&] (juce::Graphics& g) {
        juce::Slider slider;
        // The arguments after the 120 x 30 area are the thumb position, 2, and the ends of the
        // travel, 0 and 120.
        look.drawLinearSlider (g, 0, 0, 120, 30, 2.0f, 0.0f, 120.0f, juce::Slider::LinearHorizontal, slider);
    });
    EXPECT_TRUE (closeTo (shot.at (12.0f, 15.0f), colours::hoverFill)) << describe (shot.at (12.0f, 15.0f));
    EXPECT_TRUE (closeTo (shot.at (100.0f, 15.0f), colours::hoverFill));

    const auto half = renderPainted (120, 30, 2.0f, "flat-slider-half", [&] (juce::Graphics& g) {
        juce::Slider slider;
        look.drawLinearSlider (g, 0, 0, 120, 30, 60.0f, 0.0f, 120.0f, juce::Slider::LinearHorizontal, slider);
    });
    // With the thumb at 60, the point at 20 is on the value part and the point at 100 on the rest
    // of the track.
    EXPECT_TRUE (closeTo (half.at (20.0f, 15.0f), colours::accent));
    EXPECT_TRUE (closeTo (half.at (100.0f, 15.0f), colours::hoverFill));
    // Sampled 5 above the centre line at the thumb's own x, to meet the thumb and not the value
    // part.
    EXPECT_TRUE (closeTo (half.at (60.0f, 10.0f), colours::text)) << "thumb";
}

TEST (SelectLook, OutlineTurnsAccentWhenOn)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    SelectLookAndFeel look (16.0f);
    juce::TextButton select ("Hip-Hop");
    select.setLookAndFeel (&look);
    select.setSize (150, 30);
    const auto off = renderSnapshot (select, 2.0f, "select-off");
    EXPECT_TRUE (closeTo (off.at (75.0f, 0.5f), colours::outline, 8)) << describe (off.at (75.0f, 0.5f));
    select.setToggleState (true, juce::dontSendNotification);
    const auto on = renderSnapshot (select, 2.0f, "select-on");
    EXPECT_TRUE (closeTo (on.at (75.0f, 0.5f), colours::accent, 8)) << describe (on.at (75.0f, 0.5f));
    // Only the outline signals the on state; the inside keeps its resting fill, unlike a lit flat
    // button.
    EXPECT_TRUE (closeTo (on.at (100.0f, 15.0f), colours::widgetBackground));
}
TEST (FixedColourLooks, OrangeOnNavyKnobSliderAndToggle)
{
    // The expected colours are constants of the look itself, so this test applies no palette.
    const juce::Colour orange (CustomLookAndFeel::orange), navy (CustomLookAndFeel::navy);
    CustomLookAndFeel look;

    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&look);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setSize (68, 68);
    const auto knobShot = renderSnapshot (knob, 2.0f, "fixed-knob");
    // The ring lies between 0.6 and 1.0 of the radius (34): orange up to the value, navy after.
    const auto lit = onArc (0.25f, 27.0f), unlit = onArc (0.75f, 27.0f);
    // Radius 27 is near the middle of the ring, which runs from 20.4 to 34. With the value at 0.5,
    // position 0.25 falls in the lit half and 0.75 in the unlit one.
    EXPECT_TRUE (closeTo (knobShot.at (lit.x, lit.y), orange)) << describe (knobShot.at (lit.x, lit.y));
    EXPECT_TRUE (closeTo (knobShot.at (unlit.x, unlit.y), navy)) << describe (knobShot.at (unlit.x, unlit.y));
    EXPECT_EQ (knobShot.at (34.0f, 34.0f).getAlpha(), 0) << "the hole in the middle";
    // JUCE requires that no component still uses a look when the look is destroyed, so it is
    // detached while both are alive.
    knob.setLookAndFeel (nullptr);

    juce::Slider fader (juce::Slider::LinearVertical, juce::Slider::NoTextBox);
    fader.setLookAndFeel (&look);
    fader.setRange (0.0, 1.0);
    // A vertical slider grows upwards, so 0.25 puts the thumb roughly three quarters of the way
    // down, near y 75. The samples at 20 and 85 lie clearly on either side.
    fader.setValue (0.25, juce::dontSendNotification);
    fader.setSize (16, 100);
    const auto faderShot = renderSnapshot (fader, 1.0f, "fixed-fader");
    EXPECT_TRUE (closeTo (faderShot.at (8.0f, 20.0f), navy)) << "above the thumb";
    EXPECT_TRUE (closeTo (faderShot.at (8.0f, 85.0f), orange)) << "from the thumb down";
    fader.setLookAndFeel (nullptr);

    juce::ToggleButton toggle ("Loop");
    toggle.setLookAndFeel (&look);
    toggle.setSize (60, 22);
    EXPECT_TRUE (closeTo (renderSnapshot (toggle, 1.0f, "fixed-toggle-off").at (2.0f, 2.0f), navy));
    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (closeTo (renderSnapshot (toggle, 1.0f, "fixed-toggle-on").at (2.0f, 2.0f), orange));
    toggle.setLookAndFeel (nullptr);
}

// Covers both button looks in each palette, at rest and hovered.
TEST (FixedColourLooks, SettingsLinkButtonsAndSolidAccentButton)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    CustomLookAndFeel3 links;
    CustomLookAndFeel3B solid;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");

        juce::TextButton link ("Open manual");
        link.setLookAndFeel (&links);
        link.setSize (100, 24);
        const auto rest = renderSnapshot (link, 2.0f, "link-button-" + suffix);
        EXPECT_EQ (rest.at (2.0f, 2.0f).getAlpha(), 0) << "a link button has no background";
        // Where glyph pixels fall depends on the font, so the test counts pixels near the text
        // colour instead of sampling one point.
        EXPECT_GT (rest.countNear ({ 0, 0, 100, 24 }, colours::text, 30), 10);
        // No accent at rest is what gives the hover count below its meaning.
        EXPECT_EQ (rest.countNear ({ 0, 0, 100, 24 }, colours::accent, 30), 0);
        link.setState (juce::Button::buttonOver);
        const auto hovered = renderSnapshot (link, 2.0f, "link-button-hover-" + suffix);
        EXPECT_GT (hovered.countNear ({ 0, 0, 100, 24 }, colours::accent, 30), 10) << "hovered links turn accent";
        link.setLookAndFeel (nullptr);

        juce::TextButton button ("Dark");
        button.setLookAndFeel (&solid);
        button.setSize (100, 26);
        const auto solidRest = renderSnapshot (button, 2.0f, "solid-button-" + suffix);
        EXPECT_TRUE (closeTo (solidRest.at (6.0f, 13.0f), colours::accent));
        EXPECT_EQ (solidRest.at (0.0f, 0.0f).getAlpha(), 0) << "rounded corners";
        // The area covers x 30 to 70, the middle of the button, where the centred label lies.
        EXPECT_GT (solidRest.countNear ({ 30, 0, 40, 26 }, colours::textOnAccent, 30), 10);
        button.setState (juce::Button::buttonOver);
        const auto solidHover = renderSnapshot (button, 2.0f, "solid-button-hover-" + suffix);
        // The tolerance of 1 is tight so that the tint itself is checked; a wider one could let
        // the plain accent pass.
        EXPECT_TRUE (closeTo (solidHover.at (6.0f, 13.0f), hoverTint (colours::accent), 1))
            << describe (solidHover.at (6.0f, 13.0f));
        button.setLookAndFeel (nullptr);
    }
}
} // namespace
