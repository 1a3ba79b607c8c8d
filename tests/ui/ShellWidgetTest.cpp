/*
 * Tests the selectors, the generate button, the image buttons, the volume meter and the pitch
 * card, largely one widget at a time. Animation and polling are stepped by calling timerCallback
 * or advance directly, so results depend on the number of ticks and not on the clock. Paint checks
 * render a widget and compare single points, given in unscaled coordinates, with the current
 * palette's colours. Tests that switch the palette hold a reset object, because the colours are
 * shared between tests. The meter and the pitch card receive levels and notes through atomics on
 * the processor.
 */
#include "LayoutChecks.h"
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/common/PitchSelectorView.h"
#include "ui/shell/GenerateButton.h"
#include "ui/shell/PngIconButtons.h"
#include "ui/shell/SegmentedSelectorView.h"
#include "ui/shell/VolumeMeterView.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::expectInsideAndApart;
using brindlex::test::renderSnapshot;
using brindlex::test::visibleChildBoxes;
namespace colours = theme::colours;

// Keeps the sender with each value, so that two selectors sharing one delegate can be told apart.
struct RecordingDelegate : SegmentedSelectorViewDelegate
{
    std::vector<std::pair<int, SegmentedSelectorView*>> calls;
    void onDidSelectSegment (int value, SegmentedSelectorView* sender) override { calls.push_back ({ value, sender }); }
};

using brindlex::test::click;

TEST (SegmentedSelector, EveryClickReachesTheDelegateExactlyOnce)
{
    RecordingDelegate delegate;
    // The last argument gives the value each segment reports, which differs from its position: Low
    // is 0, Mid is 2 and High is 1.
    SegmentedSelectorView density ("Low", "Mid", "High", &delegate, tooltipText ("gen.density.notes"), { 0, 2, 1 });
    SegmentedSelectorView tension ("Low", "Mid", "High", &delegate, tooltipText ("gen.tension.notes"), { 0, 2, 1 });
    juce::Component bar;
    bar.addAndMakeVisible (density);
    bar.addAndMakeVisible (tension);
    // Selection goes by value and not by index: 0 lights Low in density, and 1 lights High, the
    // third segment, in tension. Neither call may reach the delegate, as the list below shows.
    density.setSelectedValue (0);
    tension.setSelectedValue (1);

    click (*density.segments[1]); // Mid: the lit Low turns off without reporting
    click (*density.segments[1]); // the lit segment again
    click (*density.segments[2]);
    click (*tension.segments[0]);
    // Four clicks give exactly four calls. The second click on Mid reports 2 again although
    // nothing changed, and segments that go dark as a result of a click add no entry.
    EXPECT_EQ (delegate.calls, (std::vector<std::pair<int, SegmentedSelectorView*>> {
                                   { 2, &density }, { 2, &density }, { 1, &density }, { 0, &tension } }));
    EXPECT_TRUE (density.segments[2]->getToggleState());
    EXPECT_FALSE (density.segments[1]->getToggleState());
    EXPECT_TRUE (tension.segments[0]->getToggleState());
    EXPECT_FALSE (tension.segments[2]->getToggleState()) << "selectors in different parents do not share a group";

    // No segment maps to 7, so an unknown value clears the selection and does not keep the old
    // one.
    density.setSelectedValue (7);
    for (auto* segment : density.segments)
        EXPECT_FALSE (segment->getToggleState());

    // The segments cover most of the selector and are what the mouse rests on, so a new tooltip
    // has to reach each of them as well as the selector.
    density.setTooltip (tooltipText ("gen.density.fx"));
    EXPECT_EQ (density.getTooltip(), tooltipText ("gen.density.fx"));
    for (auto* segment : density.segments)
        EXPECT_EQ (segment->getTooltip(), tooltipText ("gen.density.fx"));
}

TEST (SegmentedSelector, LayoutAndNarrowWidths)
{
    SegmentedSelectorView selector ("Notes", "Locks", "FX", nullptr, {}, { 0, 1, 2 });
    selector.setSize (156, 31);
    // The 2 px frame and two 2 px gaps leave 148 of 156 px. A third is 49 in whole pixels, and the
    // last segment takes the remainder: 49 + 49 + 50.
    EXPECT_EQ (selector.segments[0]->getBounds(), juce::Rectangle<int> (2, 2, 49, 27));
    EXPECT_EQ (selector.segments[1]->getBounds(), juce::Rectangle<int> (53, 2, 49, 27));
    EXPECT_EQ (selector.segments[2]->getBounds(), juce::Rectangle<int> (104, 2, 50, 27));
    // Narrower, the segments shrink to zero width from the left: what still shows stays inside
    // the selector's 2 px frame, apart.
    for (int width : { 156, 40, 5 })
    {
        selector.setSize (width, 31);
        expectInsideAndApart (selector.getLocalBounds().reduced (2), visibleChildBoxes (selector), std::to_string (width) + " wide");
    }
    // Still 5 px wide from the last pass: the frame leaves only 1 px, so the first segment has no
    // width.
    EXPECT_EQ (selector.segments[0]->getWidth(), 0);

    LayerSelectorView layers;
    layers.setSize (168, 31);
    // Chips have no outer frame and gaps of 4 px: 168 - 8 = 160 splits into 53, 53 and 54, so the
    // last chip ends exactly at 168.
    EXPECT_EQ (layers.chips[0].getBounds(), juce::Rectangle<int> (0, 0, 53, 31));
    EXPECT_EQ (layers.chips[1].getBounds(), juce::Rectangle<int> (57, 0, 53, 31));
    EXPECT_EQ (layers.chips[2].getBounds(), juce::Rectangle<int> (114, 0, 54, 31));
}

TEST (LayerSelector, OneLayerStaysLitAndHeldChangesTheTooltipOnce)
{
    LayerSelectorView layers;
    std::vector<int> reported;
    layers.onChange = [&] (int mask) { reported.push_back (mask); };

    // Each chip is one bit of the mask: 1, 2 and 4. Bit 8 belongs to no chip and is dropped, which
    // leaves 2.
    layers.setSelectedLayersMask (2 | 8);
    EXPECT_EQ (layers.getSelectedLayersMask(), 2);
    click (layers.chips[1]); // the only lit chip stays lit
    EXPECT_EQ (layers.getSelectedLayersMask(), 2);
    click (layers.chips[0]);
    // The refused click still reports the unchanged mask 2; the next one adds bit 1 and reports 3.
    // Setting the mask from code reports nothing.
    EXPECT_EQ (reported, (std::vector<int> { 2, 3 }));

    // Code may clear all layers, unlike a click on the last lit chip. The click on the third chip
    // then starts from an empty mask and gives 4.
    layers.setSelectedLayersMask (0);
    click (layers.chips[2]);
    EXPECT_EQ (reported.back(), 4);

    const auto base = tooltipText ("gen.layer.locks");
    layers.setLayerHeld (1, true);
    const auto held = layers.chips[1].getTooltip();
    EXPECT_EQ (held, base + "\n" + tooltipText ("gen.layer.held"));
    // Holding an already held layer must not append the second line again, and releasing it has to
    // restore the exact base text.
    layers.setLayerHeld (1, true);
    EXPECT_EQ (layers.chips[1].getTooltip(), held);
    layers.setLayerHeld (1, false);
    EXPECT_EQ (layers.chips[1].getTooltip(), base);
}

TEST (SelectorLook, LitHeldAndPlainChips)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        LayerSelectorView layers;
        layers.setSize (168, 31);
        // Lights chips 0 and 1 and holds chips 1 and 2, so one picture shows a lit chip, a lit and
        // held chip, and an unlit held chip.
        layers.setSelectedLayersMask (1 | 2);
        layers.setLayerHeld (1, true);
        layers.setLayerHeld (2, true);
        const auto shot = renderSnapshot (layers, 2.0f, "layer-selector-" + suffix);
        // Fill is probed 4 px in from each chip's corner, clear of the caption, and the outline
        // near the middle of the top edge. With chips starting at 0, 57 and 114, the fill points
        // are x 4, 61 and 118 and the outline points x 26, 83 and 140. Outlines get a wider
        // tolerance for smoothing.
        EXPECT_TRUE (closeTo (shot.at (4.0f, 4.0f), colours::accentSoft)) << "lit chip";
        EXPECT_TRUE (closeTo (shot.at (26.0f, 0.5f), colours::accent, 10)) << "lit chip outline " << describe (shot.at (26.0f, 0.5f));
        EXPECT_TRUE (closeTo (shot.at (61.0f, 4.0f), colours::hoverFill)) << "lit and held";
        EXPECT_TRUE (closeTo (shot.at (83.0f, 0.5f), colours::hoverFill, 10)) << "no accent outline on a held chip";
        EXPECT_TRUE (closeTo (shot.at (118.0f, 4.0f), colours::widgetBackground)) << "unlit held looks unlit";
        EXPECT_TRUE (closeTo (shot.at (140.0f, 0.5f), colours::outline, 10));
    }
}

TEST (GenerateButtonTest, CaptionCadenceSpinAndWrap)
{
    GenerateButton button ("generateButton");
    // A live timer could add ticks of its own and upset the counts below.
    button.stopTimer(); // the test drives the ticks
    int calls = 0;
    std::pair<juce::String, juce::String> labels { "Generate 12 tracks", "Notes, Locks" };
    button.labelProvider = [&] { ++calls; return labels; };

    // The labels are fetched on every sixth tick. Five ticks leave the built-in title, the sixth
    // makes the first call, and twelve more bring the total to three.
    for (int tick = 1; tick <= 5; ++tick)
        button.timerCallback();
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (button.getTitle(), "Generate");
    button.timerCallback();
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (button.getTitle(), "Generate 12 tracks");
    EXPECT_EQ (button.getSubtitle(), "Notes, Locks");
    for (int tick = 0; tick < 12; ++tick)
        button.timerCallback();
    EXPECT_EQ (calls, 3);

    EXPECT_EQ (button.getAngle(), 0.0f);
    button.setSize (200, 51);
    button.startSpinning();
    // Stops one tick short of a full turn: 59 steps of six degrees are 354 degrees, so no wrap has
    // happened yet.
    for (int tick = 0; tick < 59; ++tick)
        button.timerCallback();
    EXPECT_NEAR (button.getAngle(), 59.0f * GenerateButton::spinStep, 1.0e-4f);
    // Steps of six degrees in single precision land just under a full turn after 60 ticks and
    // wrap on the next; the dots move by one step across the wrap, never jump.
    int ticks = 0;
    // The limit keeps the loop finite if the angle never wraps. A drop in the angle marks the
    // wrap, and the final check on ticks demands that it comes within two ticks, the 60th or 61st
    // of the spin.
    while (ticks < 3)
    {
        const float previousAngle = button.getAngle();
        const auto before = button.dotCentres();
        button.timerCallback();
        ++ticks;
        // Comparing positions instead of angles works across the wrap too, where the angle falls
        // by almost a full turn but the dots move by just one small step.
        for (size_t i = 0; i < 3; ++i)
            EXPECT_LT (before[i].getDistanceFrom (button.dotCentres()[i]), 1.0f) << "tick " << ticks;
        if (button.getAngle() < previousAngle)
            break;
    }
    EXPECT_LT (button.getAngle(), GenerateButton::spinStep + 1.0e-3f) << "wrapped back to about 0";
    EXPECT_LT (ticks, 3);

    // Stopping returns the icon to its resting angle, so a later spin starts from zero.
    button.stopSpinning();
    EXPECT_EQ (button.getAngle(), 0.0f);
}

TEST (GenerateButtonTest, IdleAndBusyPaint)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        GenerateButton button ("generateButton");
        button.stopTimer();
        button.setSize (200, 51);
        const float cy = 25.5f;
        const auto idle = renderSnapshot (button, 2.0f, "generate-idle-" + suffix);
        // The top dot sits at (12, 6.5) of the 26/24-scaled icon box at (cy - 11, cy - 13).
        const juce::Point<float> topDot (cy - 11.0f + 12.0f * 26.0f / 24.0f, cy - 13.0f + 6.5f * 26.0f / 24.0f);
        // With cy at 25.5 the point is (14.5 + 13, 12.5 + 7.04), about (27.5, 19.5).
        EXPECT_TRUE (closeTo (idle.at (topDot.x, topDot.y), colours::accent)) << describe (idle.at (topDot.x, topDot.y));
        EXPECT_TRUE (closeTo (idle.at (100.0f, 3.0f), colours::widgetBackground));
        EXPECT_TRUE (closeTo (idle.at (100.0f, 0.5f), colours::knobTrack, 12)) << describe (idle.at (100.0f, 0.5f));
        EXPECT_EQ (idle.at (1.0f, 1.0f).getAlpha(), 0) << "pill ends are round";

        button.startSpinning();
        for (int tick = 0; tick < 10; ++tick) // a sixth of a turn
            button.timerCallback();
        const auto busy = renderSnapshot (button, 2.0f, "generate-busy-" + suffix);
        // The same point is probed again after ten ticks. The wide tolerance of 30 makes this a
        // strict test: a pixel still partly covered by the dot would count as close and fail.
        EXPECT_FALSE (closeTo (busy.at (topDot.x, topDot.y), colours::accent, 30)) << "the dot moved away";
        const auto moved = button.dotCentres()[0];
        EXPECT_TRUE (closeTo (busy.at (moved.x, moved.y), colours::accent)) << describe (busy.at (moved.x, moved.y));
    }
}

TEST (GenerateButtonTest, TitleCentredAloneAndWithSubtitle)
{
    GenerateButton button ("generateButton");
    button.stopTimer();
    button.setSize (200, 51);
    // Measures the height taken by text by scanning in half-pixel steps, one for each pixel of a
    // 2x snapshot. Both text colours count, and the tolerance of 40 also catches smoothed glyph
    // edges. The scan starts at x 60 to leave out the icon, and an image without text gives an
    // empty range.
    auto inkRows = [] (const brindlex::test::Snapshot& shot) {
        // Rows (in design pixels) where the text colour appears right of the icon.
        juce::Range<float> rows;
        // The first hit has to replace the default range. A union with that range, which starts at
        // 0, would stretch the result to the top of the button.
        bool any = false;
        for (float y = 0.0f; y < 51.0f; y += 0.5f)
            for (float x = 60.0f; x < 190.0f; x += 0.5f)
                if (closeTo (shot.at (x, y), colours::text, 40) || closeTo (shot.at (x, y), colours::controlText, 40))
                {
                    rows = any ? rows.getUnionWith (juce::Range<float> (y, y + 0.5f)) : juce::Range<float> (y, y + 0.5f);
                    any = true;
                }
        return rows;
    };
    const auto single = inkRows (renderSnapshot (button, 2.0f, "generate-title-only"));
    // Without a label provider just the default title is drawn, and its middle should lie near
    // 25.5, half of the button's 51 px.
    EXPECT_NEAR (single.getStart() + single.getLength() / 2.0f, 25.5f, 2.5f);

    button.labelProvider = [] { return std::pair<juce::String, juce::String> { "Generate 3 tracks", "Notes, Locks, FX" }; };
    // Six ticks are enough for one label fetch, which brings in the subtitle.
    for (int tick = 0; tick < 6; ++tick)
        button.timerCallback();
    const auto both = inkRows (renderSnapshot (button, 2.0f, "generate-two-lines"));
    // The lower bound needs two lines of text to be reached; the upper bound keeps the pair from
    // spreading over the whole button.
    EXPECT_GT (both.getLength(), 20.0f);
    EXPECT_LT (both.getLength(), 34.0f);
    EXPECT_NEAR (both.getStart() + both.getLength() / 2.0f, 25.5f, 3.0f);
}

TEST (PngButtons, ImagesFitWithoutEnlargingAndFallBackToTheNormalImage)
{
    juce::Image small (juce::Image::ARGB, 10, 8, true), large (juce::Image::ARGB, 100, 50, true);
    // The small image keeps its size and is centred: (40 - 10) / 2 = 15 and (40 - 8) / 2 = 16. The
    // large one is scaled by 0.4 to 40 by 20, which leaves 10 px above and below.
    EXPECT_EQ (fittedImageArea (small, 40, 40), juce::Rectangle<int> (15, 16, 10, 8));
    EXPECT_EQ (fittedImageArea (large, 40, 40), juce::Rectangle<int> (0, 10, 40, 20));

    juce::Image red (juce::Image::ARGB, 8, 8, true);
    red.clear (red.getBounds(), juce::Colours::red);
    PngIconButton button ("png");
    button.normalImage = red;
    button.setClickingTogglesState (true);
    // The button is toggled on but has only a normal image, so that image must appear instead of
    // an empty button.
    button.setToggleState (true, juce::dontSendNotification);
    button.setSize (20, 20);
    auto shot = renderSnapshot (button, 1.0f, "png-button-no-on-image");
    EXPECT_TRUE (closeTo (shot.at (10.0f, 10.0f), juce::Colours::red));
    // The 8 px image is centred in 20 px and covers 6 to 14, so the point (1, 1) shows just the
    // background fill, with alpha 1 of 255.
    EXPECT_EQ (shot.at (1.0f, 1.0f).getAlpha(), 1) << "the near-transparent fill";

    // Disabling this kind of button draws its image at half opacity. The static button at the end
    // of the test must keep its full colour when disabled.
    button.setEnabled (false);
    shot = renderSnapshot (button, 1.0f, "png-button-disabled");
    EXPECT_NEAR (shot.at (10.0f, 10.0f).getFloatAlpha(), 0.5f, 0.02f);

    PngIconButton empty ("empty");
    empty.setSize (20, 20);
    EXPECT_EQ (renderSnapshot (empty, 1.0f, "png-button-empty").at (10.0f, 10.0f).getAlpha(), 1);

    StaticPngIconButton still ("static", red);
    still.setSize (20, 20);
    still.setEnabled (false);
    EXPECT_TRUE (closeTo (renderSnapshot (still, 1.0f, "png-static").at (10.0f, 10.0f), juce::Colours::red));
}

// The scale is linear in decibels from -36 dB, empty, to 0 dB, full, and clamped at both ends. For
// -9 dB that is 27 / 36 of 80 = 60, and for -3 dB it is 73.3, cut to 73. NaN and both infinities
// count as silence, so a broken level cannot fill the bar.
TEST (VolumeMeter, LevelToWidthTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 }, { -1.0f, 0 }, { nan, 0 }, { inf, 0 }, { -inf, 0 },
        { juce::Decibels::decibelsToGain (-36.0f), 0 }, { juce::Decibels::decibelsToGain (-40.0f), 0 },
        { 1.0f, 80 }, { 2.0f, 80 }, { juce::Decibels::decibelsToGain (-9.0f), 60 },
        { juce::Decibels::decibelsToGain (-18.0f), 40 }, { juce::Decibels::decibelsToGain (-3.0f), 73 },
    };
    for (const auto& [level, width] : cases)
        EXPECT_EQ (VolumeMeterView::levelToWidth (level, 80), width) << level;
}

TEST (VolumeMeter, DecayRepaintAndZones)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    GrovikAudioProcessor processor;
    VolumeMeterView meter (processor);
    meter.setSize (80, 20);

    // A louder level is shown at once, while a quieter one lets the bar fall by a factor of 0.85
    // per call: 1.0 becomes 0.85, and 0.5 becomes 0.425.
    meter.advance (1.0f, 0.5f);
    EXPECT_EQ (meter.getShownLeft(), 1.0f);
    meter.advance (0.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (meter.getShownLeft(), 0.85f);
    EXPECT_FLOAT_EQ (meter.getShownRight(), 0.425f) << "a NaN level counts as silence";
    int ticks = 0;
    // Each tick lowers the level by about 1.4 dB, so the 36 dB range empties after roughly 25
    // ticks. The limit of 100 ends the loop if the decay stalls.
    while (meter.levelToWidth (meter.getShownLeft()) > 0 && ticks < 100)
    {
        meter.advance (0.0f, 0.0f);
        ++ticks;
    }
    EXPECT_GE (ticks, 20);
    EXPECT_LE (ticks, 30) << "empties within about a second at 33 ms a tick";

    processor.meterLeft.store (0.25f);
    processor.meterRight.store (0.25f);
    // The bars are nearly empty by now, so 0.25 counts as a rise and is shown without decay.
    meter.timerCallback();
    EXPECT_FLOAT_EQ (meter.getShownLeft(), 0.25f) << "the timer reads the processor's levels";

    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        VolumeMeterView bars (processor);
        bars.setSize (80, 20);
        // At 80 px, -1 dB reaches about x 77 and passes through all three zones, while -9 dB stops
        // at x 60. That is why x 58 is lit in the right bar and x 62 shows the empty track.
        bars.advance (juce::Decibels::decibelsToGain (-1.0f), juce::Decibels::decibelsToGain (-9.0f));
        const auto shot = renderSnapshot (bars, 2.0f, "meter-" + suffix);
        // Left bar (y 2..8): all three zones; right bar (y 12..18): accent up to 75 percent.
        EXPECT_TRUE (closeTo (shot.at (30.0f, 5.0f), colours::accent));
        EXPECT_TRUE (closeTo (shot.at (66.0f, 5.0f), colours::warning));
        EXPECT_TRUE (closeTo (shot.at (75.0f, 5.0f), colours::danger));
        EXPECT_TRUE (closeTo (shot.at (58.0f, 15.0f), colours::accent));
        EXPECT_TRUE (closeTo (shot.at (62.0f, 15.0f), colours::meterTrack));
        // y 10 lies in the gap between the two bars, where the background shows.
        EXPECT_TRUE (closeTo (shot.at (40.0f, 10.0f), colours::windowBackground));
    }
}

TEST (VolumeMeter, HoverAndClick)
{
    GrovikAudioProcessor processor;
    VolumeMeterView meter (processor);
    meter.setSize (80, 20);
    int clicks = 0;
    meter.onClick = [&] { ++clicks; };
    meter.mouseEnter (brindlex::test::mouseEventAt (meter));
    const auto hovered = renderSnapshot (meter, 1.0f, "meter-hover");
    // Tolerance 0 accepts even the faintest hover tint as a change. After the mouse leaves, the
    // same point must match the background exactly.
    EXPECT_FALSE (closeTo (hovered.at (40.0f, 10.0f), colours::windowBackground, 0));
    EXPECT_EQ (meter.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    meter.mouseExit (brindlex::test::mouseEventAt (meter));
    EXPECT_TRUE (closeTo (renderSnapshot (meter, 1.0f, "meter-rest").at (40.0f, 10.0f), colours::windowBackground, 0));
    // The press alone triggers the callback; no release is sent.
    meter.mouseDown (brindlex::test::mouseEventAt (meter));
    EXPECT_EQ (clicks, 1);
}

TEST (PitchSelector, CardLayoutResetAndMidiLearn)
{
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    juce::Component root;
    root.setSize (1074, 563);
    int dismissed = 0;
    // The card edits track 8, covers a 151 by 110 area at (300, 100) and opens on note 50, shown
    // as D2. The lambda counts dismissals.
    auto container = std::make_unique<PitchSelectorContainerView> (processor, service, processor.getUserSettings(), 8,
                                                                   juce::Rectangle<int> (300, 100, 151, 110), 50,
                                                                   [&] { ++dismissed; });
    root.addAndMakeVisible (*container);
    container->setBounds (root.getLocalBounds());
    auto& card = container->getCard();
    // The card polls the processor on a timer; stopping it leaves the polling to the direct calls
    // below.
    card.stopTimer();
    EXPECT_EQ (card.reset.getBounds(), juce::Rectangle<int> (14, 7, 15, 29));
    EXPECT_EQ (card.octaveDown.getBounds(), juce::Rectangle<int> (49, 11, 17, 22));
    EXPECT_EQ (card.noteLabel.getBounds(), juce::Rectangle<int> (63, 0, 47, 44));
    EXPECT_EQ (card.octaveUp.getBounds(), juce::Rectangle<int> (108, 11, 17, 22));
    EXPECT_EQ (card.keyboard.getBounds(), juce::Rectangle<int> (8, 48, 135, 58));
    EXPECT_EQ (card.noteLabel.getText(), "D2");

    click (card.reset);
    // The reset has to reach the project, the label and the keyboard's marked key alike, so all
    // three are checked.
    EXPECT_EQ (service.getTrackPitch (8), 43) << "H TOM resets to 43";
    EXPECT_EQ (card.noteLabel.getText(), "G1");
    EXPECT_EQ (card.keyboard.selectedNote, 43);

    // The target combines the track number with the bit 0x100. The bit keeps track 0 distinct from
    // the plain 0 that the target holds once learning is given up.
    processor.midiLearnTarget.store (8 | 0x100);
    processor.lastNoteOn.store (61);
    card.timerCallback();
    EXPECT_EQ (service.getTrackPitch (8), 61);
    EXPECT_EQ (card.noteLabel.getText(), "C#3");
    // -1 stands for no key down. The poll must skip it, or releasing a key would overwrite the
    // note just learned.
    processor.lastNoteOn.store (-1);
    card.timerCallback();
    EXPECT_EQ (service.getTrackPitch (8), 61) << "a released key leaves the last note";

    // A click on the card keeps it; one outside closes it and gives the learn target back.
    container->mouseDown (brindlex::test::mouseEventAt (*container, { 320.0f, 120.0f }));
    EXPECT_EQ (dismissed, 0);
    container->mouseDown (brindlex::test::mouseEventAt (*container, { 10.0f, 10.0f }));
    EXPECT_EQ (dismissed, 1);
    // Dismissing detaches the container from the root but does not delete it; the test's
    // unique_ptr still owns it.
    EXPECT_EQ (container->getParentComponent(), nullptr);
    EXPECT_EQ (processor.midiLearnTarget.load(), 0);
}

TEST (PitchSelector, OutsideClickLeavesAnotherPickersLearnTarget)
{
    GrovikAudioProcessor processor;
    juce::Component root;
    // This picker belongs to track 0 and has no dismiss callback, so the outside click also has to
    // work with a null one.
    PitchSelectorContainerView container (processor, processor.getProjectStateService(), processor.getUserSettings(), 0,
                                          { 10, 10, 151, 110 }, 36, nullptr);
    root.addAndMakeVisible (container);
    container.setBounds (0, 0, 600, 400);
    // The learn target names track 5, as if another picker had claimed it since. Closing may clear
    // only the picker's own target, so the value has to survive the click.
    processor.midiLearnTarget.store (5 | 0x100);
    container.mouseDown (brindlex::test::mouseEventAt (container, { 500.0f, 300.0f }));
    EXPECT_EQ (processor.midiLearnTarget.load(), 5 | 0x100);

    // Octaves are numbered so that note 60 is C3: the octave is note / 12 - 2, which gives 1 for
    // 36 and 3 for 60.
    EXPECT_EQ (PitchSelectorView::noteName (36), "C1");
    EXPECT_EQ (PitchSelectorView::noteName (60), "C3");
}
} // namespace
