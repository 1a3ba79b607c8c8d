// The step editor without a window: the poll against a play position set by the test, following
// the playing bar, tabs, the track menu, the click-selection rule, the region marquee's drawing
// and snapshots in both themes.

#include "SnapshotHelper.h"
#include "StepEditorRig.h"
#include "engine/ProcessorTestSupport.h"

#include "model/ProjectTree.h"
#include "ui/beats/ClickSelection.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

// Googletest builds a new fixture object for each test, so every test starts with its own
// processor, project and editor. The rig has stopped the editor's timer, so a new play position
// shows only after the test calls timerCallback itself.
struct StepEditor : ::testing::Test, StepEditorRig
{
    int selectedPad() const { return service.getSelectedBeatSlot(); }

    // Counts marked buttons over all 12 tracks and 16 columns. One full playhead column gives 12,
    // so a larger count means that marks were left behind in another column.
    int playheadCount()
    {
        int n = 0;
        for (int t = 0; t < 12; ++t)
            for (int i = 0; i < 16; ++i)
                n += button (t, i).isPlayhead ? 1 : 0;
        return n;
    }
};

TEST_F (StepEditor, ThePollMarksThePlayingStepAndClearsTheMarksWhenTheTransportStands)
{
    play (selectedPad(), 5);
    editor->timerCallback();
    for (int t = 0; t < 12; ++t)
        EXPECT_TRUE (button (t, 5).isPlayhead) << "track " << t;
    EXPECT_EQ (playheadCount(), 12);

    // Only the transport flag changes here; the stored position word is the same as before. A poll
    // that returned early on an unmoved position would leave the marks standing.
    play (selectedPad(), 5, false);
    editor->timerCallback();
    EXPECT_EQ (playheadCount(), 0) << "cleared on the next tick although the position did not move";

    // The loop's start bar places the loop step: loop step 3 of a loop from bar 2 is step 35.
    service.setBeatStartBar (selectedPad(), 2);
    play (selectedPad(), 3);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 2);
    EXPECT_EQ (button (0, 3).step, 35);
    EXPECT_TRUE (button (0, 3).isPlayhead);
}

TEST_F (StepEditor, FollowingShowsThePlayingBarOnlyWhenThePlayheadEntersAnotherBar)
{
    // Step 36 is the fifth step of bar 2, counting bars from 0. It is stored now so that the rows
    // have a note to show once following reaches that bar.
    service.setStepActive (0, 2 * 16 + 4, true, true);
    play (selectedPad(), 1 * 16 + 3);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 1);
    EXPECT_EQ (editor->followedBar, 1);

    // The user picks bar 5 while bar 1 plays: it stays until the playhead enters bar 2.
    service.setSelectedBar (5);
    // The service holds the selected bar, and this call makes the editor show it. Button 0 then
    // stands for step 5 * 16 = 80.
    editor->onDidSelectBar (5);
    EXPECT_EQ (button (0, 0).step, 80);
    // Step 25 is still in bar 1, the bar already followed, so the user's choice of bar 5 stands.
    // Step 32 below is the first of bar 2 and moves the view.
    play (selectedPad(), 1 * 16 + 9);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 5);
    play (selectedPad(), 2 * 16);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 2);
    EXPECT_TRUE (button (0, 4).getToggleState()) << "the rows show bar 2's notes";
    EXPECT_EQ (button (0, 4).step, 36);

    // Another pad plays: the shown bar follows its bar number all the same, but no play head
    // runs over the shown pad, which is not heard.
    play ((selectedPad() + 1) % 16, 6 * 16 + 1);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 6);
    EXPECT_EQ (playheadCount(), 0);
    EXPECT_FALSE (editor->overview.getPlayhead().isVisible());

    // With following off (the follow button) the bar stays.
    editor->followButton.triggerClick();
    // triggerClick only posts the click as a message, so the queue must run before its effect can
    // be checked.
    drainMessages ("the follow button's click");
    EXPECT_FALSE (processor->isFollowingPlayhead());
    play (selectedPad(), 3 * 16);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 6);
}

TEST_F (StepEditor, RowsReloadWhenTheProjectChangesTheirNotes)
{
    // A note stored by the service shows on the row with its velocity, nudge and ratchet.
    service.setStepActive (3, 4, true, true);
    service.setStepVelocity (3, 4, 64);
    service.setStepNudge (3, 4, 12);
    service.setStepRatchet (3, 4, true);
    // The reference is held through all the undos below, so the test relies on a reload updating
    // the existing buttons rather than replacing them.
    auto& b = button (3, 4);
    EXPECT_TRUE (b.getToggleState());
    EXPECT_NEAR (b.velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_NEAR (b.nudge, 0.5f, 1e-6);
    EXPECT_TRUE (b.hasRatchet);

    // One undo for each of the four edits above, last one first: ratchet, nudge, velocity, and
    // then the note itself.
    service.getUndoManager().undo();
    service.getUndoManager().undo();
    service.getUndoManager().undo();
    service.getUndoManager().undo();
    EXPECT_FALSE (b.getToggleState()) << "undo reaches the rows through the project";

    // Another pad becomes the selected one: the rows show its notes.
    service.setSelectedBeatSlot (7);
    // Step edits go to the selected pad, so pad 7 is selected before its note is stored. Pad 2 has
    // no such note, which shows that the row really changes on each switch.
    service.setStepActive (11, 9, true, true);
    service.setSelectedBeatSlot (2);
    EXPECT_FALSE (button (11, 9).getToggleState());
    service.setSelectedBeatSlot (7);
    EXPECT_TRUE (button (11, 9).getToggleState());
}

TEST_F (StepEditor, TabsShowTheirChildrenAndLeaveRegionMode)
{
    int fxReports = 0;
    bool lastFx = false;
    // Counts the reports as well as keeping the last value. Entering the FX tab (3) and leaving it
    // each report once, while going from tab 2 to tab 1 must add nothing, so the count stays at 2.
    editor->onDidChangeFxTab = [&] (bool on) { ++fxReports; lastFx = on; };
    // The unmute button shows only while there is something to unmute. This mute lasts through the
    // whole test, which is why the button is expected again at the end on the STEP tab.
    service.setTrackMuted (2, true);
    editor->onDidChangeTrackStates();
    ASSERT_TRUE (editor->unmuteAllButton.isVisible());
    editor->setRegionMode (true);

    editor->selectTab (3);
    EXPECT_FALSE (editor->isRegionMode()) << "a tab change leaves region mode";
    EXPECT_EQ (service.countSelectedTracks(), 0);
    EXPECT_TRUE (editor->fxLane.isVisible());
    EXPECT_TRUE (editor->fxMuteButton.isVisible());
    EXPECT_FALSE (editor->getRow (0).isVisible());
    EXPECT_FALSE (editor->unmuteAllButton.isVisible());
    EXPECT_FALSE (editor->trackSelector.isVisible());
    EXPECT_TRUE (editor->isFxPresetEditing());
    EXPECT_EQ (fxReports, 1);
    EXPECT_TRUE (lastFx);

    editor->selectTab (2);
    EXPECT_TRUE (editor->lockLanes.isVisible());
    EXPECT_TRUE (editor->motionsButton.isVisible());
    EXPECT_TRUE (editor->trackSelector.isVisible());
    EXPECT_FALSE (editor->fxLane.isVisible());
    EXPECT_EQ (fxReports, 2);
    EXPECT_FALSE (lastFx);
    EXPECT_TRUE (editor->tabButtons[2].getToggleState());
    EXPECT_FALSE (editor->tabButtons[3].getToggleState());

    editor->selectTab (1);
    EXPECT_TRUE (editor->paramLanes.isVisible());
    EXPECT_FALSE (editor->motionsButton.isVisible());
    EXPECT_EQ (fxReports, 2);

    // Back on STEP with a track still selected, region mode comes back; the unmute button too.
    service.getTrackStateTree (4).setProperty (keys::isTrackSelected, true, nullptr);
    // The selection was written straight into the track's state, without an undo manager, while
    // another tab was open. Region mode therefore has to be worked out again from the track
    // selection when the STEP tab returns.
    editor->selectTab (0);
    EXPECT_TRUE (editor->isRegionMode());
    EXPECT_TRUE (editor->getRow (0).isVisible());
    EXPECT_TRUE (editor->unmuteAllButton.isVisible());
}

TEST_F (StepEditor, TrackMenuAndTrackButtonsChooseTheEditedTrack)
{
    std::vector<int> chosen;
    editor->onDidSelectTrack = [&] (int t) { chosen.push_back (t); };
    processor->setSelectedInstrumentTrack (2);
    // Locks of track 5 in the selected pad, of track 7 only in another pad.
    const auto slots = service.getLockSlots();
    service.applyLockEdits (selectedPad(), { { 5, (int) slots[5][0], 9, 40 } }, "Lock", true);
    service.applyLockEdits ((selectedPad() + 1) % 16, { { 7, (int) slots[7][0], 9, 40 } }, "Lock", true);
    // Makes sure the lock was really stored; otherwise the "locks" hint expected on track 5 would
    // fail for a reason that has nothing to do with the menu.
    ASSERT_NE (service.countLocks (5, (int) slots[5][0]), 0);

    auto model = editor->_buildTrackMenu();
    ASSERT_EQ (model.menu.getNumItems(), 12);
    juce::PopupMenu::MenuItemIterator it (model.menu);
    int index = 0;
    while (it.next())
    {
        const auto& item = it.getItem();
        SCOPED_TRACE (item.text);
        // Item IDs are the track index plus one, because a JUCE popup menu returns 0 when it is
        // dismissed without a choice.
        EXPECT_EQ (item.itemID, index + 1);
        EXPECT_EQ (item.text, juce::String (makeTrackDisplayNames()[(size_t) index]));
        EXPECT_EQ (item.isTicked, index == 2);
        // Track 7 has a lock too, but in another pad, so it must carry no hint: only track 5 does.
        EXPECT_EQ (item.shortcutKeyDescription, index == 5 ? "locks" : "");
        ++index;
    }
    // Result 0 is a dismissed menu and must choose nothing. Results 3 and 6 stand for tracks 2 and
    // 5, so exactly two callbacks are expected.
    model.onResult (0);
    model.onResult (3);  // the ticked track too calls back
    model.onResult (6);
    EXPECT_EQ (chosen, (std::vector<int> { 2, 5 }));

    chosen.clear();
    // Starts at either end of the 12 tracks: one back from 0 gives 11, and one on from 11 gives 0.
    // The track is set by hand before each click, as the callback here only records the choice.
    processor->setSelectedInstrumentTrack (0);
    editor->previousTrackButton.triggerClick();
    drainMessages ("the previous-track click");
    processor->setSelectedInstrumentTrack (11);
    editor->nextTrackButton.triggerClick();
    drainMessages ("the next-track click");
    EXPECT_EQ (chosen, (std::vector<int> { 11, 0 })) << "the buttons wrap around";

    // On the PARAM and LOCK tabs the poll keeps the selector's text on the edited track.
    editor->selectTab (2);
    processor->setSelectedInstrumentTrack (9);
    editor->timerCallback();
    EXPECT_EQ (editor->trackSelector.getButtonText(), "RIDE");
}

TEST (ClickSelection, PlainCtrlAndShiftClicks)
{
    using Flags = std::vector<bool>;
    // In the table, mode 0 is a plain click, 1 is ctrl and 2 is shift. An anchor of -1 means that
    // there is none.
    struct Case
    {
        const char* name;
        Flags flags;
        int anchor, index, mode;
        Flags expected;
        int expectedAnchor;
    };
    // The anchor matters as much as the flags, since the next shift click starts from it. A ctrl
    // click moves it even when it deselects, while a shift click leaves it: from anchor 1, a click
    // on 3 selects 1 to 3 and the anchor stays 1. Index 4 is one past the end of the four items.
    const Case cases[] = {
        { "plain selects only the item", { true, false, true, false }, 0, 1, 0, { false, true, false, false }, 1 },
        { "plain on the only selected item deselects it", { false, true, false, false }, 1, 1, 0, { false, false, false, false }, -1 },
        { "plain on one of several keeps only it", { true, true, false, false }, 0, 1, 0, { false, true, false, false }, 1 },
        { "ctrl toggles on", { true, false, false, false }, 0, 2, 1, { true, false, true, false }, 2 },
        { "ctrl toggles off", { true, false, true, false }, 0, 2, 1, { true, false, false, false }, 2 },
        { "shift selects from the anchor", { false, true, false, false }, 1, 3, 2, { false, true, true, true }, 1 },
        { "shift upward", { false, false, false, true }, 3, 0, 2, { true, true, true, true }, 3 },
        { "shift without anchor selects the item", { false, false, false, false }, -1, 2, 2, { false, false, true, false }, 2 },
        { "index outside changes nothing", { true, false, false, false }, 0, 4, 0, { true, false, false, false }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = applyClickSelection ({ c.flags, c.anchor }, c.index, c.mode);
        EXPECT_EQ (result.flags, c.expected);
        EXPECT_EQ (result.anchor, c.expectedAnchor);
    }
}

TEST_F (StepEditor, RegionModeFollowsTheTrackSelectionOnTheStepTab)
{
    service.selectOnlyTrack (6);
    EXPECT_TRUE (editor->isRegionMode());
    // Rows run from the top in reverse track order, row = 11 - track, so track 6 is on row 5.
    EXPECT_TRUE (editor->getRow (5).regionMode);
    service.setTrackSelectionMode (false);
    service.setTrackSelected (6, false);
    EXPECT_FALSE (editor->isRegionMode()) << "the last track deselected ends region mode";
    EXPECT_FALSE (editor->getRow (5).regionMode);

    // Ranges are half-open and kept within steps 0 to 128, with at least one step left in them. So
    // (-5, 0) becomes (0, 1), the end 200 is cut to 128, and the reversed (10, 5) becomes (10,
    // 11).
    editor->overview.setSelectedStepRange (-5, 0);
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (0, 1));
    editor->overview.setSelectedStepRange (120, 200);
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (120, 128));
    editor->overview.setSelectedStepRange (10, 5);
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (10, 11));
}

//==============================================================================
// Snapshots: the STEP tab with a generated beat, and a region marquee, in both themes at 1x and 2x.
struct StepEditorSnapshots : StepEditor
{
    // Being a member of the derived fixture, it is destroyed when the test ends, even after a
    // failed assertion, so a light palette doesn't leak into the next test.
    ScopedDarkPaletteReset paletteReset;

    // The seed is set before generation starts, and the wait comes before any edit or probe so
    // that these work on the finished beat. The return type is void because the ASSERT macros
    // leave the function with a plain return.
    void generate()
    {
        processor->seedAlgorithms (7);
        ASSERT_TRUE (processor->startBeatGeneration());
        ASSERT_TRUE (waitForGeneration (*processor));
    }

    // The centre of a step square in editor coordinates.
    juce::Point<float> squareCentre (int track, int index) { return stepCentre (track, index).toFloat(); }
};

TEST_F (StepEditorSnapshots, StepTabWithAGeneratedBeatInBothThemes)
{
    generate();
    // A ratchet, a late note and a soft note, so their looks show too.
    service.setStepRatchet (4, 2, true);
    // This note gets a nudge but no velocity of its own; the expected colour of its faded square
    // further down uses a velocity of 100.
    service.setStepActive (6, 6, true, true);
    service.setStepNudge (6, 6, 12);
    service.setStepActive (7, 9, true, true);
    service.setStepVelocity (7, 9, 20);
    service.setTrackMuted (9, true);
    service.setHeld (keys::heldTracks, 1, 12, true);
    play (selectedPad(), 10);
    editor->timerCallback();
    // Without kick notes the loop over track 0 below would have nothing to check and would pass
    // unnoticed.
    ASSERT_FALSE (steps (0).empty());

    for (int mode : { 0, 1 })
    {
        // The palette is switched before the render and before the expected colours are read, so
        // both come from the same theme.
        theme::applyPalette (mode);
        for (float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("step-editor-") + (mode == 1 ? "light" : "dark");
            // The name leaves out the scale, since the renderer adds "@1x" or "@2x" itself and the
            // two files stay apart.
            const auto shot = renderSnapshot (*editor, scale, name);
            SCOPED_TRACE (shot.file.getFullPathName().toStdString());
            EXPECT_TRUE (closeTo (shot.at (10, 150), colours::panelBackground));

            // Every kick note in bar 0 shows in its velocity's colour; empty steps show their background.
            const auto* slot = service.getBeatSlot (selectedPad());
            for (const auto& e : slot->events[0])
            {
                // Leaves out notes beyond bar 0, which are not on the shown buttons, and notes
                // with a ratchet or a nudge, which are drawn differently from a plain square.
                if (e.step >= 16 || e.hasRatchet || e.nudge != 0)
                    continue;
                // Velocity blends linearly between the two step colours: 127 gives stepOnHigh and
                // 64 lies about halfway.
                const auto c = colours::stepOnLow.interpolatedWith (colours::stepOnHigh, (float) e.velocity / 127.0f);
                EXPECT_TRUE (closeTo (shot.at (squareCentre (0, e.step).x, squareCentre (0, e.step).y + 4), c, 4))
                    << "step " << e.step << " " << describe (shot.at (squareCentre (0, e.step).x, squareCentre (0, e.step).y + 4));
            }
            // Probed 6 units left of the button's centre, where the note's colour is expected at
            // 40 percent over the widget background.
            const auto late = squareCentre (6, 6);
            EXPECT_TRUE (closeTo (shot.at (late.x - 6, late.y), colours::widgetBackground.interpolatedWith (
                                      colours::stepOnLow.interpolatedWith (colours::stepOnHigh, 100.0f / 127.0f), 0.4f), 4))
                << "the late note's faded square";
            // This probe and the next need steps 1 and 4 of track 7 to be empty in the seeded
            // beat. Another seed may put notes there and break them. Step 4 opens a group of four
            // and so has the on-beat background.
            EXPECT_TRUE (closeTo (shot.at (squareCentre (7, 1).x, squareCentre (7, 1).y), colours::widgetBackground))
                << "an empty step off the beat";
            EXPECT_TRUE (closeTo (shot.at (squareCentre (7, 4).x, squareCentre (7, 4).y), colours::beatStepBackground))
                << "an empty step on the beat";
        }
    }
}

TEST_F (StepEditorSnapshots, RegionMarqueeInBothThemes)
{
    generate();
    service.setSelectedBar (1);
    editor->onDidSelectBar (1);
    editor->setRegionMode (true);
    // Takes rows 3 to 6 and columns 4 to 9, both ends included. Row 3 is track 11 - 3 = 8 and row
    // 6 is track 5; column 4 of bar 1 is step 16 + 4 = 20. The overview's range has an exclusive
    // end, hence 26 for a last step of 25.
    editor->selectRowsAndSteps (3, 4, 6, 9); // tracks 8..5, steps 20..25

    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 5, 6, 7, 8 }));
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (20, 26));
    for (int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        for (float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (*editor, scale, juce::String ("step-editor-marquee-") + (mode == 1 ? "light" : "dark"));
            SCOPED_TRACE (shot.file.getFullPathName().toStdString());
            // The marquee's dashed outline runs along the left edge of column 4 over rows 3..6,
            // and nowhere over rows outside the selection.
            const auto left = editor->getLocalArea (&editor->getRow (3), editor->getRow (3).getStepButton (4).getBounds());
            // The outline is looked for 2 units left of the column, in a strip 3 units wide that
            // allows one unit either side.
            const int x = left.getX() - 2;
            const auto rowsArea = juce::Rectangle<int> (x - 1, editor->getRow (3).getY(), 3, editor->getRow (6).getBottom() - editor->getRow (3).getY());
            // The line is dashed and its edges blend with the background, so the tolerance is wide
            // and only a minimum count is required. The strip over rows 9 to 11 must have no match
            // at all, and uses a tighter tolerance so that similar colours there don't count.
            EXPECT_GT (shot.countNear (rowsArea, colours::marqueeOutline, 60), 10);
            const auto outside = juce::Rectangle<int> (x - 1, editor->getRow (9).getY(), 3, editor->getRow (11).getBottom() - editor->getRow (9).getY());
            EXPECT_EQ (shot.countNear (outside, colours::marqueeOutline, 20), 0);
        }
    }

    // A range in another bar draws no marquee over the grid.
    editor->overview.setSelectedStepRange (100, 104);
    // Bar 1 is still shown and covers steps 16 to 31, while steps 100 to 103 lie in bar 6. The
    // palette is the light one from the last pass of the loop, for the render and the expected
    // colour alike.
    const auto shot = renderSnapshot (*editor, 1.0f, "step-editor-marquee-other-bar");
    const int x = editor->getLocalArea (&editor->getRow (3), editor->getRow (3).getStepButton (4).getBounds()).getX() - 2;
    EXPECT_EQ (shot.countNear ({ x - 1, editor->getRow (0).getY(), 3, 226 }, colours::marqueeOutline, 60), 0);
}
} // namespace
