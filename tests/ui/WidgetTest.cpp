/*
 * Renders the theme's buttons, pitch keyboard, list rows and selection drawing and compares single
 * pixels with the palette, alongside plain checks of layout, clamping, hover and callbacks. A
 * painting test sets up a component or a paint function, renders it to a named snapshot at some
 * scale, and probes it in the component's own unscaled coordinates. The palette is shared state:
 * applyPalette changes the colours that both the painting and the expected values read, so each
 * expected colour is read after that call. Mouse, timer and row-painting methods are called
 * directly, with no real pointer or clock behind them.
 */
#include "SnapshotHelper.h"

#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/ListBoxes.h"
#include "ui/theme/Palette.h"
#include "ui/theme/PitchKeyboardView.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace grovik::theme;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::renderSnapshot;

// A filled square in currentColor, so the icon's colour can be probed at its centre.
constexpr const char* squareIcon = "<rect x=\"4\" y=\"4\" width=\"16\" height=\"16\" fill=\"currentColor\"/>";
// A thin bar: fitted into the icon square it stays a bar across the middle.
constexpr const char* barIcon = "<rect x=\"4\" y=\"11\" width=\"16\" height=\"2\" fill=\"currentColor\"/>";

TEST (IconButtonLook, IconColourFollowsTheState)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        struct Case
        {
            // The name goes into both the snapshot's name and the failure messages, so it has to
            // be unique within the table.
            const char* name;
            std::function<void (IconButton&)> setUp;
            juce::Colour icon;
            juce::Colour background; // at (3, 20): inside the box, outside the icon
        };
        const juce::Colour none = juce::Colours::transparentBlack;
        // The table copies its colours, so it is built anew for each palette, after applyPalette.
        // The last case differs from "on" and "soft-on" only in what is left out: a toggle state
        // alone, without setClickingTogglesState or setShowsToggleState, keeps the resting
        // colours.
        const Case cases[] = {
            { "rest", [] (IconButton&) {}, colours::controlText, none },
            { "hover", [] (IconButton& b) { b.setState (juce::Button::buttonOver); }, colours::text, colours::hoverFill },
            { "on", [] (IconButton& b) { b.setClickingTogglesState (true); b.setToggleState (true, juce::dontSendNotification); },
              colours::accent, colours::widgetBackground },
            { "soft-on", [] (IconButton& b) { b.setShowsToggleState(); b.setSoftOnStyle(); b.setToggleState (true, juce::dontSendNotification); },
              colours::accentStrong, colours::accentSoft },
            { "fixed-colour", [] (IconButton& b) { b.iconColour = juce::Colour (0xffe8618c); b.hasIconColour = true; },
              juce::Colour (0xffe8618c), none },
            { "disabled-on", [] (IconButton& b) { b.setShowsToggleState(); b.setToggleState (true, juce::dontSendNotification); b.setEnabled (false); },
              IconButton::disabledIconColour(), colours::widgetBackground },
            { "toggled-not-toggleable", [] (IconButton& b) { b.setToggleState (true, juce::dontSendNotification); },
              colours::controlText, none },
        };
        for (const auto& c : cases)
        {
            // Each case gets a fresh button, so no state set by one case leaks into the next.
            IconButton button ("icon", squareIcon, barIcon);
            button.setSize (40, 40);
            c.setUp (button);
            const auto shot = renderSnapshot (button, 2.0f, juce::String ("icon-button-") + c.name + "-" + suffix);
            // The point (20, 20) is the centre of the 40 x 40 button, which both the square and
            // the bar cover, so the probe finds the icon colour whichever of the two icons is
            // showing.
            EXPECT_TRUE (closeTo (shot.at (20.0f, 20.0f), c.icon)) << c.name << ": " << describe (shot.at (20.0f, 20.0f));
            EXPECT_TRUE (closeTo (shot.at (3.0f, 20.0f), c.background)) << c.name << ": " << describe (shot.at (3.0f, 20.0f));
        }

        // The on icon shows whenever the toggle state is on, even with the off look: the square
        // body is gone and only the bar remains.
        IconButton toggled ("icon", squareIcon, barIcon);
        toggled.setSize (40, 40);
        toggled.setToggleState (true, juce::dontSendNotification);
        const auto shot = renderSnapshot (toggled, 1.0f, "icon-button-on-icon-" + suffix);
        // Six pixels above the centre lies within the square but outside the thin bar. Alpha 0
        // also shows that the off look paints no background there.
        EXPECT_EQ (shot.at (20.0f, 14.0f).getAlpha(), 0) << "the off icon's square is not drawn";
        EXPECT_TRUE (closeTo (shot.at (20.0f, 20.0f), colours::controlText, 30));
    }
}

TEST (IconButtonLook, UnparsableIconLeavesTheBackgroundAndSpinWrapsAfterSixtyTicks)
{
    // The path element is cut off, so no drawable comes out of it. The hover state below gives the
    // button a fill to look for at the centre, where an icon would have been.
    IconButton broken ("broken", "<path d=\"M0 0L", nullptr);
    EXPECT_EQ (broken.icon.drawable, nullptr);
    broken.setSize (30, 30);
    broken.setState (juce::Button::buttonOver);
    const auto shot = renderSnapshot (broken, 1.0f, "icon-button-broken");
    EXPECT_TRUE (closeTo (shot.at (15.0f, 15.0f), colours::hoverFill));

    IconButton spinner ("spin", squareIcon);
    // Sixty steps of six degrees make 360. The comparison is exact, so the angle has to be wrapped
    // to 0 itself; a value left just under or over a full turn would fail.
    for (int i = 0; i < 60; ++i)
        spinner.timerCallback();
    EXPECT_EQ (spinner.angle, 0.0f) << "a full turn of six-degree steps ends at 0";
    // Fifteen more steps make 90 degrees, which is half pi because the angle is held in radians.
    // The small tolerance absorbs the rounding of repeated float additions.
    for (int i = 0; i < 15; ++i)
        spinner.timerCallback();
    EXPECT_NEAR (spinner.angle, juce::MathConstants<float>::halfPi, 1.0e-4f);
}

TEST (KnobStyleButtonLook, IconSizeFillsAndContentColours)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    KnobStyleButton narrow;
    narrow.setIcon (squareIcon);
    narrow.setSize (10, 20);
    // The scale of 4 gives the tiny icon enough device pixels to probe: a body of 3.3 pixels
    // becomes about 13.
    const auto thin = renderSnapshot (narrow, 4.0f, "knob-style-narrow-icon");
    // The icon square is w' - 4 = 5 pixels; its body (16 of 24 units) covers about 3.3 pixels.
    EXPECT_TRUE (closeTo (thin.at (5.0f, 10.0f), colours::text, 10)) << describe (thin.at (5.0f, 10.0f));
    // The body reaches from about 8.3 to 11.7 down the middle of the button, so 6.6 has to show
    // the background. An icon sized from the height of 20 instead of the width would cover this
    // point.
    EXPECT_TRUE (closeTo (thin.at (5.0f, 6.6f), colours::widgetBackground, 10)) << describe (thin.at (5.0f, 6.6f));

    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        // One button goes through all the looks in turn, so each step builds on the flags left by
        // the one before; the toggle state stays on to the end.
        KnobStyleButton sync ("SYNC");
        sync.setSize (46, 24);
        sync.pill = true;
        sync.setToggleState (true, juce::dontSendNotification);
        // The probe at x = 6 sits near the left end, away from the centred text, and at
        // mid-height, where the pill's rounded end is widest.
        EXPECT_TRUE (closeTo (renderSnapshot (sync, 2.0f, "knob-style-on").at (6.0f, 12.0f), colours::accent));
        EXPECT_EQ (sync.contentColour(), colours::textOnAccent);
        sync.softOnStyle = true;
        EXPECT_TRUE (closeTo (renderSnapshot (sync, 2.0f, "knob-style-soft").at (6.0f, 12.0f), colours::accentSoft));
        EXPECT_EQ (sync.contentColour(), colours::accentStrong);
        // The custom fill has to win over the accent of the toggled state. The soft style is
        // cleared in the same step, so nothing here settles which of those two would take
        // precedence.
        sync.hasFillColour = true;
        sync.fillColour = colours::danger;
        sync.softOnStyle = false;
        EXPECT_TRUE (closeTo (renderSnapshot (sync, 2.0f, "knob-style-danger").at (6.0f, 12.0f), colours::danger));
        sync.setEnabled (false);
        // Being disabled outranks the toggle state and the custom fill, both of which are still
        // set.
        EXPECT_EQ (sync.contentColour(), colours::disabledText);
    }
}

TEST (PitchKeyboard, WindowOctavesAndClamping)
{
    PitchKeyboardView keyboard;
    keyboard.setSize (300, 60);
    EXPECT_EQ (keyboard.octaveCount, 2);
    // An octave has 7 white and 5 black keys, so two octaves give 14 and 10.
    EXPECT_EQ (keyboard.whiteKeys.size(), 14u);
    EXPECT_EQ (keyboard.blackKeys.size(), 10u);
    keyboard.setSize (100, 60);
    // Even a width of 100, less than the 133 per octave used below, still shows one octave.
    EXPECT_EQ (keyboard.octaveCount, 1);

    for (int octaves = 1; octaves <= 10; ++octaves)
    {
        PitchKeyboardView k;
        k.setSize (133 * octaves, 40);
        // The last window ends at note 119 whatever its size: one octave may start as late as 108,
        // and ten octaves can only start at 0.
        EXPECT_EQ (k.maxFirstVisibleNote() + 12 * octaves, 120) << octaves;
    }

    // With one octave, note 127 can be selected but the window stops at 108..119.
    keyboard.setSelectedNote (127);
    EXPECT_EQ (keyboard.selectedNote, 127);
    EXPECT_EQ (keyboard.firstVisibleNote, 108);
    // Note 127 is a G (127 = 10 x 12 + 7), a white key, so looking through the white keys is
    // enough to show that it is out of view.
    for (const auto& key : keyboard.whiteKeys)
        EXPECT_NE (key->note, 127);

    // Selections outside 0..127 are clamped, not ignored: -5 becomes 0 and brings the window down
    // with it, and 200 becomes 127.
    keyboard.setSelectedNote (-5);
    EXPECT_EQ (keyboard.selectedNote, 0);
    EXPECT_EQ (keyboard.firstVisibleNote, 0);
    keyboard.setSelectedNote (200);
    EXPECT_EQ (keyboard.selectedNote, 127);

    // From 108, ten octaves down would be -12, which stops at 0; ten up would then be 120, which
    // stops at 108.
    keyboard.shiftOctaves (-10);
    EXPECT_EQ (keyboard.firstVisibleNote, 0);
    keyboard.shiftOctaves (10);
    EXPECT_EQ (keyboard.firstVisibleNote, keyboard.maxFirstVisibleNote());

    // The oversized shift puts the window at 0 whatever came before, so four octaves up lands on 4
    // x 12 = 48.
    keyboard.shiftOctaves (-100);
    keyboard.shiftOctaves (4); // 48..59
    keyboard.setSelectedNote (50);
    EXPECT_EQ (keyboard.firstVisibleNote, 48) << "a note inside the window does not move it";

    // Two-octave window re-centres with the selected octave first (integer halves).
    PitchKeyboardView wide;
    wide.setSize (300, 60);
    wide.setSelectedNote (80);
    // Note 80 lies in the octave that starts at 72 (80 / 12 = 6, and 6 x 12 = 72), so the window
    // shows 72..95 and not 60..83.
    EXPECT_EQ (wide.firstVisibleNote, 72);
}

TEST (PitchKeyboard, KeyLayoutLabelsAndPresses)
{
    PitchKeyboardView keyboard;
    keyboard.setSize (140, 60); // one octave, white keys 20 wide
    keyboard.setSelectedNote (48);
    EXPECT_EQ (keyboard.firstVisibleNote, 48);
    // No black key lies between 52 and 53, the only neighbours here one semitone apart.
    const int whiteNotes[] = { 48, 50, 52, 53, 55, 57, 59 };
    for (int j = 0; j < 7; ++j)
    {
        EXPECT_EQ (keyboard.whiteKeys[(size_t) j]->note, whiteNotes[j]);
        EXPECT_EQ (keyboard.whiteKeys[(size_t) j]->getBounds(), juce::Rectangle<int> (20 * j, 0, 20, 60));
    }
    // Black keys: 12 wide, 35 high, centred on the white-key boundaries.
    EXPECT_EQ (keyboard.blackKeys[0]->getBounds(), juce::Rectangle<int> (14, 0, 12, 35));
    EXPECT_EQ (keyboard.blackKeys[2]->note, 54);
    // The third black key is centred on x = 80, not 60, because the boundary at 60 separates 52
    // and 53 and has no black key. Half of its width of 12 to the left gives 74.
    EXPECT_EQ (keyboard.blackKeys[2]->getBounds(), juce::Rectangle<int> (74, 0, 12, 35));

    // With 3 as the second argument, note 60 is labelled C3, and every 12 notes down lowers the
    // number by one.
    EXPECT_EQ (PitchKeyboardView::keyLabelFor (36, 3), "C1");
    EXPECT_EQ (PitchKeyboardView::keyLabelFor (48, 3), "C2");
    EXPECT_EQ (PitchKeyboardView::keyLabelFor (60, 3), "C3");

    // Both callbacks append to one list, so the comparison checks their order and count as well as
    // the notes.
    std::vector<std::pair<char, int>> events;
    keyboard.onKeyDown = [&] (int n) { events.push_back ({ 'd', n }); };
    keyboard.onKeyUp = [&] (int n) { events.push_back ({ 'u', n }); };
    auto& key = *keyboard.whiteKeys[2];
    const auto press = brindlex::test::mouseEventAt (key);
    key.mouseDown (press);
    key.mouseUp (press);
    EXPECT_EQ (events, (std::vector<std::pair<char, int>> { { 'd', 52 }, { 'u', 52 } }));
    EXPECT_EQ (keyboard.selectedNote, 48) << "a press only reports; the owner selects";
}

TEST (PitchKeyboard, SelectedHeldAndLabelsPaint)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        PitchKeyboardView keyboard;
        keyboard.setSize (280, 60);
        keyboard.setSelectedNote (50);
        // The shift moves the window but not the selection, so note 50 stays selected and becomes
        // the second white key, from x = 20 to 40.
        keyboard.shiftOctaves (1); // window 48..71
        // The three held notes cover different cases: a plain white key, the selected key, whose
        // accent hides the mark, and a black key.
        keyboard.setHeldNotes ({ 48, 50, 61 });
        const auto shot = renderSnapshot (keyboard, 2.0f, juce::String ("pitch-keyboard-") + (mode == 1 ? "light" : "dark"));
        // Window 48..71: white keys 20 wide.
        EXPECT_TRUE (closeTo (shot.at (30.0f, 50.0f), colours::accent)) << "selected D";
        EXPECT_TRUE (closeTo (shot.at (70.0f, 45.0f), colours::whiteKey)) << "E";
        EXPECT_TRUE (closeTo (shot.at (10.0f, 54.0f), colours::heldNoteMark, 20)) << "held C: " << describe (shot.at (10.0f, 54.0f));
        EXPECT_TRUE (closeTo (shot.at (30.0f, 54.0f), colours::accent)) << "no held mark on the selected key";
        EXPECT_TRUE (closeTo (shot.at (160.0f, 15.0f), colours::blackKey)) << "C#4 body";
        // Black keys are 35 high here, so y = 15 above checks the body and y = 30 the mark near
        // the lower end.
        EXPECT_TRUE (closeTo (shot.at (160.0f, 30.0f), colours::controlText, 40)) << "held black key: " << describe (shot.at (160.0f, 30.0f));
        EXPECT_TRUE (closeTo (shot.at (180.0f, 15.0f), colours::blackKey)) << "D#4 body";
        // At y = 40 the probe is below the black key that straddles x = 20. Both a painted panel
        // background and an unpainted gap are accepted.
        EXPECT_TRUE (closeTo (shot.at (20.0f, 40.0f), colours::panelBackground) || closeTo (shot.at (20.0f, 40.0f), juce::Colours::transparentBlack))
            << "gap between white keys";
    }
}

TEST (DrawingHelpers, MarqueeMergesStackedBoxesOfTheSameSpan)
{
    using R = juce::Rectangle<float>;
    // The boxes are given bottom first, and the result comes back from top to bottom. The gap of 2
    // between 20 and 22 is bridged, giving a height of 42, while the gap of 18 before 60 is too
    // wide.
    EXPECT_EQ (mergeMarqueeBoxes ({ R (0, 60, 64, 20), R (0, 22, 64, 20), R (0, 0, 64, 20) }),
               (std::vector<R> { R (0, 0, 64, 42), R (0, 60, 64, 20) }));
    EXPECT_EQ (mergeMarqueeBoxes ({ R (0, 0, 64, 20), R (0, 22, 80, 20) }).size(), 2u);
    // Left edges 0.3 apart and widths 0.1 apart still count as the same span, and a gap of exactly
    // the limit still merges.
    EXPECT_EQ (mergeMarqueeBoxes ({ R (0, 0, 64, 20), R (0.3f, 32, 64.1f, 20) }).size(), 1u) << "gap 12 = 0.6 x 20";

    EXPECT_FLOAT_EQ (GroupPanel::cornerFor (30.0f), 14.5f);
    // Half of 30 less 0.5 is 14.5, but 60 gives 21 and not 29.5, so the corner does not keep
    // following half the size.
    EXPECT_FLOAT_EQ (GroupPanel::cornerFor (60.0f), 21.0f);

    juce::Label caption;
    styleCaptionLabel (caption, "Density");
    EXPECT_EQ (caption.getText(), "DENSITY");
    EXPECT_EQ (caption.getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (caption.findColour (juce::Label::textColourId), colours::controlText);
    EXPECT_FLOAT_EQ (caption.getFont().getExtraKerningFactor(), 0.1f);
}

TEST (DrawingHelpers, ShadowBoundsAndLookAndFeelClearing)
{
    CachedDropShadow shadow ({ juce::Colours::black.withAlpha (0.45f), 40, { 0, 4 } });
    shadow.render ({ 20.0f, 78.0f, 538.0f, 344.0f }, 12.0f);
    // The margin of 42 is the radius of 40 plus 2 on each side, and the height of 348 is the box's
    // 344 plus the downward offset of 4.
    EXPECT_EQ (shadow.imageBounds, juce::Rectangle<int> (20 - 42, 78 - 42, 538 + 84, 348 + 84));
    EXPECT_EQ (shadow.image.getWidth(), shadow.imageBounds.getWidth());
    // The box's top left corner is at (42, 42) in the image, so this pixel is halfway across the
    // box and 10 below its bottom edge.
    EXPECT_GT (shadow.image.getPixelAt (42 + 269, 42 + 344 + 10).getAlpha(), 0) << "shadow below the box";

    // Declared before the components so that it is destroyed after them.
    juce::LookAndFeel_V4 look;
    juce::Component parent, child, grandChild;
    parent.addChildComponent (child);
    child.addChildComponent (grandChild);
    for (auto* c : { &parent, &child, &grandChild })
        c->setLookAndFeel (&look);
    clearLookAndFeelRecursively (parent);
    // A component without its own look uses its parent's, so this check fails if the look was left
    // on any one of the three.
    EXPECT_NE (&grandChild.getLookAndFeel(), &look);
    EXPECT_NE (&child.getLookAndFeel(), &look);
}

TEST (ListBoxes, HoverTracksRowsAndClicksNeedACallback)
{
    HoverableListBox list ("list");
    std::vector<std::pair<juce::String, int>> clicks;
    PresetListBoxModel model ({ "Default", "Techno Beats", "Hip-Hop Song 1" }, [&] (const juce::String& t, int r) { clicks.push_back ({ t, r }); });
    model.hoverSource = &list;
    list.setModel (&model);
    list.setRowHeight (20);
    list.setSize (200, 200);

    // Rows are 20 high, so y = 25 falls in row 1 and the three rows end at y = 60, although the
    // list itself is 200 high.
    EXPECT_EQ (list.rowAtListPosition ({ 10, 25 }), 1);
    EXPECT_EQ (list.rowAtListPosition ({ 10, 59 }), 2);
    EXPECT_EQ (list.rowAtListPosition ({ 10, 61 }), -1) << "below the last row";
    EXPECT_EQ (list.rowAtListPosition ({ 250, 25 }), -1) << "outside the width";

    list.mouseMove (brindlex::test::mouseEventAt (list, { 10.0f, 25.0f }));
    EXPECT_EQ (list.hoveredRow, 1);
    list.mouseMove (brindlex::test::mouseEventAt (list, { 10.0f, 150.0f }));
    EXPECT_EQ (list.hoveredRow, -1) << "below the last row";
    // Moving onto row 2 first gives the exit something to clear; the move before it had already
    // set the hovered row to -1.
    list.mouseMove (brindlex::test::mouseEventAt (list, { 10.0f, 45.0f }));
    list.mouseExit (brindlex::test::mouseEventAt (list, { 10.0f, 45.0f }));
    EXPECT_EQ (list.hoveredRow, -1);

    model.listBoxItemClicked (1, brindlex::test::mouseEventAt (list));
    EXPECT_EQ (clicks, (std::vector<std::pair<juce::String, int>> { { "Techno Beats", 1 } }));

    PresetListBoxModel silent ({ "A" }, nullptr);
    silent.tooltip = "row tip";
    silent.listBoxItemClicked (0, brindlex::test::mouseEventAt (list)); // no callback: nothing happens
    EXPECT_EQ (silent.getTooltipForRow (0), "row tip");
    // The model was declared after the list and is destroyed first, so the list has to let go of
    // it here.
    list.setModel (nullptr);
}
TEST (DrawingHelpers, SelectedCellsAndMergedMarqueesPaint)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto shot = brindlex::test::renderPainted (120, 80, 2.0f, juce::String ("selection-") + (mode == 1 ? "light" : "dark"),
                                                         [] (juce::Graphics& g) {
            // The opaque background comes first so that the marquee's translucent fill blends into
            // a colour the test can work out.
            g.fillAll (colours::panelBackground);
            drawSelectedCell (g, { 4.0f, 4.0f, 24.0f, 20.0f });
            // Two stacked rows over the same steps merge into one marquee; the third is apart.
            drawSelectionMarquee (g, { { 40.0f, 4.0f, 60.0f, 20.0f }, { 40.0f, 26.0f, 60.0f, 20.0f }, { 40.0f, 56.0f, 30.0f, 20.0f } }, 4.0f);
        });
        EXPECT_TRUE (closeTo (shot.at (16.0f, 14.0f), colours::accentSoft)) << "cell fill";
        EXPECT_TRUE (closeTo (shot.at (4.5f, 14.0f), colours::accent, 12)) << "cell outline " << describe (shot.at (4.5f, 14.0f));

        // An alpha of 0x0d is 13 of 255, about 5 percent of the text colour over the panel.
        const auto tinted = colours::panelBackground.overlaidWith (colours::text.withAlpha ((juce::uint8) 0x0d));
        EXPECT_TRUE (closeTo (shot.at (70.0f, 15.0f), tinted)) << "marquee fill " << describe (shot.at (70.0f, 15.0f));
        // The seam at y = 25 lies in the gap between 24 and 26, which only a merged box fills.
        EXPECT_TRUE (closeTo (shot.at (70.0f, 25.0f), tinted)) << "no outline across the merged rows' seam";

        // The outline along the merged box's top edge is dashed: marks and gaps alternate.
        int marks = 0, gaps = 0;
        // The samples keep 8 pixels away from both ends of the 60-pixel edge, clear of the
        // corners. Blended pixels at the ends of a dash can count as gaps, so both limits stay far
        // below the 88 samples.
        for (float x = 48.0f; x < 92.0f; x += 0.5f)
            (closeTo (shot.at (x, 4.5f), colours::marqueeOutline, 40) ? marks : gaps) += 1;
        EXPECT_GT (marks, 20);
        EXPECT_GT (gaps, 10);
        // This box is only 10 below the merged one, close enough to join (0.6 x 20 = 12), but it
        // is 30 wide and not 60, so it stays separate.
        EXPECT_GT (shot.countNear ({ 40, 56, 30, 2 }, colours::marqueeOutline, 40), 10) << "the separate box has its own outline";
    }
}

TEST (ListBoxes, CategoryRowsFillTheSelectedRowOnly)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    // One model serves both palettes, so it has to read the colours each time it paints; colours
    // kept from its construction would fail in one of the passes.
    CategoryListBoxModel model ({ "Factory", "User" }, nullptr);
    for (const int mode : { 0, 1 })
    {
        applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        const auto selected = brindlex::test::renderPainted (140, 28, 2.0f, "category-row-selected-" + suffix,
                                                            [&] (juce::Graphics& g) { model.paintListBoxItem (0, g, 140, 28, true); });
        EXPECT_TRUE (closeTo (selected.at (9.0f, 14.0f), colours::hoverFill));
        EXPECT_EQ (selected.at (3.0f, 14.0f).getAlpha(), 0) << "the fill is inset 6 pixels";
        // Pixels are counted over the text area because the exact place of a glyph depends on the
        // font.
        EXPECT_GT (selected.countNear ({ 12, 2, 120, 24 }, colours::accent, 30), 10);

        const auto plain = brindlex::test::renderPainted (140, 28, 2.0f, "category-row-" + suffix,
                                                         [&] (juce::Graphics& g) { model.paintListBoxItem (1, g, 140, 28, false); });
        EXPECT_EQ (plain.at (9.0f, 14.0f).getAlpha(), 0);
        EXPECT_GT (plain.countNear ({ 12, 2, 120, 24 }, colours::controlText, 30), 10);
        // An unselected row must not contain a single accent pixel, so the accent text belongs to
        // the selected row alone.
        EXPECT_EQ (plain.countNear ({ 12, 2, 120, 24 }, colours::accent, 30), 0);
    }
}
} // namespace
