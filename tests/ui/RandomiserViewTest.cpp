/*
 * Exercises the randomiser card against a real processor and project service, checking that its
 * controls, the temporary state tree and the scheduler agree. State flows both ways: a click
 * writes the tree, and a tree write from elsewhere refreshes the card, at once on the message
 * thread but by a posted message from another thread. The later tests fix the layout in pixels,
 * then probe rendered images in both palettes at points worked out from that layout. Each test
 * builds its own processor, declared before the card or container that refers to it, so the views
 * are destroyed first.
 */
#include "LayoutChecks.h"
#include "MouseEvents.h"
#include "MessageLoop.h"
#include "OverlayPresses.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "ui/shell/RandomiserView.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::renderSnapshot;
namespace colours = theme::colours;

using brindlex::test::drainMessages;

using brindlex::test::click;

// The lit column of each row (0 OFF .. 4 XL); -1 when none or more than one is lit.
std::array<int, 3> litColumns (RandomiserView& card)
{
    // Starting at -1 means a row with nothing lit reports -1 without further work.
    std::array<int, 3> lit { -1, -1, -1 };
    for (int layer = 0; layer < 3; ++layer)
    {
        int count = 0;
        for (int column = 0; column < 5; ++column)
            if (card.levelButton (layer, column).getToggleState())
            {
                lit[(size_t) layer] = column;
                ++count;
            }
        // With two buttons lit the loop above would leave the later column in place, so a count of
        // 2 has to overwrite it. A column other than -1 therefore also proves that the row's other
        // four buttons are out.
        if (count != 1)
            lit[(size_t) layer] = -1;
    }
    return lit;
}

TEST (Randomiser, CycleArrowsRunThroughOffAndOneToEightBothWays)
{
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    RandomiserView card (processor, service);
    EXPECT_EQ (card.cyclesValue.getText(), "OFF");

    juce::StringArray shownUp;
    // Nine clicks, one more than the highest count, so the last one shows the wrap from 8 back to
    // OFF.
    for (int i = 0; i < 9; ++i)
    {
        click (card.loopCounterUp);
        shownUp.add (card.cyclesValue.getText());
    }
    EXPECT_EQ (shownUp.joinIntoString (" "), "1 2 3 4 5 6 7 8 OFF");

    click (card.loopCounterDown);
    EXPECT_EQ (card.cyclesValue.getText(), "8") << "down from OFF wraps to 8";
    EXPECT_EQ (service.getRandomiserCycle(), 8);
    EXPECT_EQ (processor.getScheduler().randomiserCycles.load(), 8) << "the audio side hears the count";
    click (card.loopCounterDown);
    EXPECT_EQ (card.cyclesValue.getText(), "7");

    // A count that changes elsewhere (a restored project) shows without a click.
    service.getTemporaryStateTree().setProperty (keys::randomiserCycle, 3, nullptr);
    // No messages are drained before this check: a write made on the message thread must refresh
    // the card before setProperty returns.
    EXPECT_EQ (card.cyclesValue.getText(), "3");
    EXPECT_FALSE (service.getUndoManager().canUndo()) << "the card's settings take no undo steps";
}

// Amounts snap to the nearest notes level, while the locks and FX numbers are clamped to columns 0
// to 4. For example, 0.12 lights L, whose own amount is 0.1, and locks of 7 and -3 light XL and
// OFF.
TEST (Randomiser, StoredValuesLightTheNearestLevel)
{
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    RandomiserView card (processor, service);
    auto tree = service.getTemporaryStateTree();

    struct Case
    {
        const char* name;
        // Takes precedence over the amount: in the last case 0.2 alone would light XL, yet the
        // notes row must show OFF.
        bool notesOff;
        double amount;
        int locks, fx;
        std::array<int, 3> lit; // columns: 0 OFF, 1 S, 2 M, 3 L, 4 XL
    };
    const Case cases[] {
        { "defaults", false, 0.01, 0, 0, { 1, 0, 0 } },
        { "nearest mid", false, 0.04, 1, 2, { 2, 1, 2 } },
        { "nearest large", false, 0.12, 3, 4, { 3, 3, 4 } },
        { "beyond the largest", false, 0.3, 7, 7, { 4, 4, 4 } },
        { "notes switched off whatever the amount", true, 0.2, -3, 5, { 0, 0, 4 } },
    };
    // The cases share one card and one tree, so each writes all four properties; one left out
    // would carry over from the case before.
    for (const auto& c : cases)
    {
        // Written straight into the tree, as a restored project would be: the listener refreshes.
        tree.setProperty (keys::mutateNotesOff, c.notesOff, nullptr);
        tree.setProperty (keys::randomiserAmount, c.amount, nullptr);
        tree.setProperty (keys::mutateLocksLevel, c.locks, nullptr);
        tree.setProperty (keys::mutateFxLevel, c.fx, nullptr);
        // Compared only after the fourth write, since the refreshes in between show a mix of the
        // old case and the new one.
        EXPECT_EQ (litColumns (card), c.lit) << c.name;
    }
}

TEST (Randomiser, LevelClicksWriteTheProjectAndTheLitStateFollowsIt)
{
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    RandomiserView card (processor, service);
    auto tree = service.getTemporaryStateTree();

    struct Case
    {
        int layer, column;
        const char* key;
        // Holds a double, a bool or an int depending on the key, and its type picks the comparison
        // used in the loop.
        juce::var stored;
    };
    // The order matters: the second row switches notes off and the third picks a notes level
    // again, which is what the check of mutateNotesOff after the loop relies on.
    const Case cases[] {
        { 0, 3, keys::randomiserAmount, 0.1 },
        { 0, 0, keys::mutateNotesOff, true },
        { 0, 4, keys::randomiserAmount, 0.2 },
        { 1, 2, keys::mutateLocksLevel, 2 },
        { 1, 0, keys::mutateLocksLevel, 0 },
        { 2, 4, keys::mutateFxLevel, 4 },
        { 2, 4, keys::mutateFxLevel, 4 }, // the lit button again: same level, mutated again
    };
    for (const auto& c : cases)
    {
        click (card.levelButton (c.layer, c.column));
        // Amounts are compared with a tolerance, so a value that was rounded on its way into the
        // tree still matches; flags and levels must be exact.
        if (c.stored.isDouble())
        {
            EXPECT_NEAR ((double) tree[c.key], (double) c.stored, 1.0e-6) << c.key;
        }
        else
        {
            EXPECT_EQ (tree[c.key], c.stored) << c.key;
        }
        EXPECT_EQ (litColumns (card)[(size_t) c.layer], c.column) << "the clicked button is the one lit";
        // The service counts levels from -1 for OFF, one below the column: S is 0 and XL is 3.
        EXPECT_EQ (service.getMutateLevel (c.layer), c.column - 1);
    }
    EXPECT_FALSE (tree[keys::mutateNotesOff]) << "choosing a notes level switches the notes layer back on";
    EXPECT_FALSE (service.getUndoManager().canUndo());
}

TEST (Randomiser, ChangesFromAnotherThreadArriveOnTheMessageThreadOnlyWhileTheCardLives)
{
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    // Held by pointer so that the card can be destroyed in mid-test while the processor and
    // service live on.
    auto card = std::make_unique<RandomiserView> (processor, service);

    // Joining at once guarantees that the write is finished before the next check, so an unchanged
    // text means the update is still waiting in the message queue, not that the thread was slow.
    std::thread ([&] { service.getTemporaryStateTree().setProperty (keys::randomiserCycle, 5, nullptr); }).join();
    EXPECT_EQ (card->cyclesValue.getText(), "OFF") << "nothing is touched off the message thread";
    drainMessages ("the posted change");
    EXPECT_EQ (card->cyclesValue.getText(), "5");

    std::thread ([&] { service.getTemporaryStateTree().setProperty (keys::mutateFxLevel, 3, nullptr); }).join();
    card.reset(); // closed before the posted change runs
    drainMessages ("the change posted for the closed card");
    // The write itself must survive the card: the stored FX level 3 is column L, which the service
    // reports as 2.
    EXPECT_EQ (service.getMutateLevel (2), 2);
}

TEST (Randomiser, CardLayoutAtItsDesignSize)
{
    GrovikAudioProcessor processor;
    RandomiserView card (processor, processor.getProjectStateService());
    card.setSize (RandomiserView::cardWidth, RandomiserView::cardHeight);

    using R = juce::Rectangle<int>;
    EXPECT_EQ (card.ring.getBounds(), R (206, 12, 20, 20));
    EXPECT_EQ (card.title.getBounds(), R (10, 10, 196, 24));
    EXPECT_EQ (card.cyclesCaption.getBounds(), R (10, 34, 52, 28));
    // The 18 pixel arrow is centred in the 28 pixel row: 34 + (28 - 18) / 2 = 39.
    EXPECT_EQ (card.loopCounterDown.getBounds(), R (64, 39, 18, 18));
    EXPECT_EQ (card.cyclesValue.getBounds(), R (84, 34, 120, 28));
    EXPECT_EQ (card.loopCounterUp.getBounds(), R (206, 39, 18, 18));
    const int rowTops[] { 71, 99, 127 };
    // Columns are 33 apart, a 30 pixel button and a gap of 3; the first starts where the caption
    // ends, at 10 + 52 = 62.
    const int buttonXs[] { 62, 95, 128, 161, 194 };
    for (int layer = 0; layer < 3; ++layer)
    {
        EXPECT_EQ (card.rowCaptions[(size_t) layer].getBounds(), R (10, rowTops[layer], 52, 28));
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ (card.levelButton (layer, column).getBounds(), R (buttonXs[column], rowTops[layer] + 4, 30, 20));
    }

    // At its size, and narrower (the level buttons narrow with the card), every control stays
    // inside the card, apart from the others.
    for (int width : { RandomiserView::cardWidth, 160, 120 })
    {
        card.setSize (width, RandomiserView::cardHeight);
        brindlex::test::expectChildrenInsideAndApart (card, std::to_string (width) + " wide");
    }
}

TEST (Randomiser, CardAndProgressRingInBothThemes)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    GrovikAudioProcessor processor;
    auto& scheduler = processor.getMutableScheduler();
    // The card is built anew on each pass, after the palette is applied, so colours it takes
    // during construction also belong to the mode under test.
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        const auto suffix = juce::String (mode == 1 ? "light" : "dark");
        RandomiserView card (processor, processor.getProjectStateService());
        card.setSize (RandomiserView::cardWidth, RandomiserView::cardHeight);

        // Ring (206, 12, 20, 20): centre (216, 22), hand length 10.
        scheduler.randomiserProgress.store (0.25f);
        // Called by hand so that the card picks up the stored progress now, without waiting for a
        // running timer.
        card.timerCallback();
        EXPECT_FLOAT_EQ (card.ring.progress, 0.25f) << "the timer reads the playing cycle's progress";
        const auto quarter = renderSnapshot (card, 2.0f, "randomiser-" + suffix);
        // A quarter turn clockwise from the top lies along +x, so the probe 6 pixels right of the
        // centre falls on the 10 pixel hand, and the one 6 pixels above it must show bare panel.
        EXPECT_TRUE (closeTo (quarter.at (222.0f, 22.0f), colours::controlText, 40)) << "a quarter points to 3 o'clock";
        EXPECT_TRUE (closeTo (quarter.at (216.0f, 16.0f), colours::panelBackground)) << describe (quarter.at (216.0f, 16.0f));
        EXPECT_TRUE (closeTo (quarter.at (40.0f, 140.0f), colours::panelBackground));
        // The cycle row ends at 34 + 28 = 62 and the first level row starts at 71, which puts
        // their midpoint at 66.5.
        EXPECT_TRUE (closeTo (quarter.at (100.0f, 66.5f), colours::outline)) << "the line between cycles and levels";
        // Defaults: notes S lit, locks and FX OFF lit; probes left of each button's text.
        EXPECT_TRUE (closeTo (quarter.at (98.0f, 85.0f), colours::accentSoft)) << describe (quarter.at (98.0f, 85.0f));
        // Probes sit 3 pixels inside a button's left edge and halfway down its row: 62 + 3 = 65
        // for OFF, 95 + 3 = 98 for S, and 71 + 14 = 85 for the notes row.
        EXPECT_TRUE (closeTo (quarter.at (65.0f, 85.0f), colours::widgetBackground)) << describe (quarter.at (65.0f, 85.0f));
        EXPECT_TRUE (closeTo (quarter.at (65.0f, 113.0f), colours::accentSoft));
        EXPECT_TRUE (closeTo (quarter.at (98.0f, 113.0f), colours::widgetBackground));

        scheduler.randomiserProgress.store (0.0f);
        card.timerCallback();
        const auto top = renderSnapshot (card, 2.0f, "randomiser-ring-top-" + suffix);
        EXPECT_TRUE (closeTo (top.at (216.0f, 16.0f), colours::controlText, 40)) << "0 points to 12 o'clock";
        EXPECT_TRUE (closeTo (top.at (222.0f, 22.0f), colours::panelBackground));

        // A negative progress differs from 0, which still draws a hand pointing up.
        scheduler.randomiserProgress.store (-1.0f); // playback stopped
        card.timerCallback();
        const auto stopped = renderSnapshot (card, 2.0f, "randomiser-stopped-" + suffix);
        EXPECT_TRUE (closeTo (stopped.at (222.0f, 22.0f), colours::panelBackground)) << "no hand";
        EXPECT_TRUE (closeTo (stopped.at (216.0f, 16.0f), colours::panelBackground));
        // One pixel inside the ring's left edge at 206, where only the circle's outline can put
        // colour.
        EXPECT_TRUE (closeTo (stopped.at (207.0f, 22.0f), colours::controlText, 60)) << "the circle stays";
    }
}

TEST (Randomiser, LevelButtonLooksForLitHoveredAndResting)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    RandomiserSliderCustomLookAndFeel feel;
    juce::TextButton button ("XL");
    button.setSize (30, 20);
    struct Case
    {
        bool on, over;
        const char* name;
    };
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        for (const auto& c : { Case { true, false, "lit" }, Case { true, true, "lit-hovered" }, Case { false, true, "hovered" },
                               Case { false, false, "resting" } })
        {
            // The lit state is read from the button itself, whereas hover is passed to the draw
            // calls as an argument, so no mouse is needed.
            button.setToggleState (c.on, juce::dontSendNotification);
            const auto shot = brindlex::test::renderPainted (30, 20, 4.0f, juce::String ("randomiser-level-") + c.name + (mode ? "-light" : "-dark"),
                                                             [&] (juce::Graphics& g) {
                                                                 // The empty colour passed as the background must
                                                                 // have no effect: the fill is expected to come from
                                                                 // the palette.
                                                                 feel.drawButtonBackground (g, button, {}, c.over, false);
                                                                 feel.drawButtonText (g, button, c.over, false);
                                                             });
            // Lit wins over hovered, so "lit-hovered" expects the same fill as "lit".
            const auto fill = c.on ? colours::accentSoft : c.over ? colours::hoverFill : colours::widgetBackground;
            EXPECT_TRUE (closeTo (shot.at (3.0f, 10.0f), fill)) << c.name << " " << describe (shot.at (3.0f, 10.0f));
            EXPECT_TRUE (closeTo (shot.at (15.0f, 0.5f), c.on ? colours::accent : colours::outline, 6)) << c.name;
            // The text: some pixel near the middle takes the text colour.
            const auto textColour = c.on ? colours::accentStrong : colours::controlText;
            // The 12 by 10 area is centred in the 30 by 20 button. Several matching pixels are
            // asked for, not a fully covered area, because glyph edges blend into the fill.
            EXPECT_GT (shot.countNear ({ 9, 5, 12, 10 }, textColour, 12), 4) << c.name;
        }
    }
}

TEST (Randomiser, PressOutsideTheCardClosesItAndStopsItsTimer)
{
    GrovikAudioProcessor processor;
    juce::Component root;
    root.setSize (1074, 563);
    // Declared before the container because its dismiss callback captures this counter by
    // reference.
    int dismissed = 0;
    RandomiserContainerView container (processor, processor.getProjectStateService(), { 440, 124, 236, 165 }, [&] { ++dismissed; });
    root.addAndMakeVisible (container);
    container.setBounds (root.getLocalBounds());
    // Started explicitly so that the timer is known to be running, which gives the final check
    // that it has stopped its meaning.
    container.getCard().startTimer (33);
    EXPECT_EQ (container.getCard().getBounds(), juce::Rectangle<int> (440, 124, 236, 165));

    container.mouseDown (brindlex::test::mouseEventAt (container, { 441.0f, 125.0f }));
    EXPECT_TRUE (container.getCard().isTimerRunning()) << "a press on the card keeps it running";
    // The card spans x 440 to 676 and y 124 to 289, far edges excluded, so (675, 288) is its last
    // inside pixel and x = 439 is one pixel outside on the left.
    brindlex::test::checkOnlyOutsidePressesClose (container, root, { { 675.0f, 288.0f } }, { 439.0f, 200.0f }, dismissed);
    EXPECT_FALSE (container.getCard().isTimerRunning());
}
} // namespace
