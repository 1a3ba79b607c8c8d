// The LOCK tab's lanes with pointer events on the real view inside a step editor: the drawn and
// erased values, the every-bar rule, one undo step per stroke, the parameter picker, hold, zoom
// and Escape, region-mode clicks, and a stroke that survives the refreshes that happen while it
// runs.

#include "PointerGestures.h"
#include "../StepEditorRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// The rig is a base class, so its editor and service exist before view and pad are initialised
// from them. pad is read once, so stored() keeps looking at the slot that was selected at the
// start.
struct LockLaneView : ::testing::Test, StepEditorRig
{
    StepLocksView& view = editor->lockLanes;
    int pad = service.getSelectedBeatSlot();
    static constexpr int track = 3;

    // Puts the editor on track 3 and the LOCK tab, then runs one timer tick by hand, so no test
    // has to wait for a message loop.
    LockLaneView()
    {
        processor->setSelectedInstrumentTrack (track);
        editor->selectTab (2);
        editor->timerCallback();
    }

    // Shows param in lane 0 and returns a point in its lane at a fraction of its height.
    juce::Point<float> at (int param, int step, float fromTop)
    {
        const auto cell = view.cellBounds (param, step);
        // fromTop 0 is the cell's upper edge and 1 its lower edge; values outside that range give
        // points above or below the lane. The x is the cell's centre, well away from the
        // neighbouring steps.
        return { cell.getCentreX(), cell.getY() + fromTop * cell.getHeight() };
    }
    void showInLaneZero (int param)
    {
        // No tick follows before the check, so the lane change has to reach the view by itself. A
        // failed ASSERT in here only leaves this helper; the calling test runs on.
        service.setLockLane (track, 0, param);
        ASSERT_EQ (view.lanes[0], param);
    }
    // The raw lock byte, where 0 means the step has no lock. Compare this one for presence and
    // storedValue for the parameter's own units.
    std::uint8_t stored (int param, int step) const { return getStepLock (service.getStepLocks (pad), track, param, step); }
    float storedValue (int param, int step) const { return decodeLockValue (param, stored (param, step)); }
};

TEST_F (LockLaneView, DrawnHeightMapsOntoTheParametersRange)
{
    struct Case
    {
        int param;
        float fromTop;
        float value;
    };
    // The top of a lane is the parameter's maximum and the bottom its minimum. Pan at a quarter
    // from the top gives 1 - 2 * 0.25 = 0.5, pitch halfway gives 12 - 24 * 0.5 = 0, and heights of
    // -3 and 5 lane heights are clamped to 12 and -12.
    const Case cases[] = {
        { lockPitch, 0.5f, 0.0f },   { lockPitch, -3.0f, 12.0f }, { lockPitch, 5.0f, -12.0f },
        { lockVolume, 0.0f, 6.0f },  { lockPan, 0.25f, 0.5f },    { lockDecay, 1.0f, 0.05f },
    };
    int step = 0;
    for (const auto& c : cases)
    {
        showInLaneZero (c.param);
        // Read after the lane change, because the bounds are looked up by parameter and it has
        // just moved into lane 0.
        const auto lane = view.laneBounds (c.param);
        const auto cell = view.cellBounds (c.param, step);
        // Pressed inside the lane, dragged to the height (above or below it for the extremes).
        pointerGesture (view, { cell.getCentre(), { cell.getCentreX(), lane.getY() + c.fromTop * lane.getHeight() } });
        EXPECT_FLOAT_EQ (storedValue (c.param, step), c.value) << getLockParamSpec (c.param).name << " at " << c.fromTop;
        // A fresh step for each case, so a value left by an earlier pitch case cannot satisfy a
        // later one.
        ++step;
    }
}

TEST_F (LockLaneView, AStrokeIsOneUndoStepAndTheRightButtonOrAltErases)
{
    showInLaneZero (lockPan);
    // Counted after the lane was set up, so whatever the setup left in the history does not
    // matter.
    const int before = service.getUndoManager().getUndoDescriptions().size();
    pointerGesture (view, { at (lockPan, 2, 0.0f), at (lockPan, 4, 0.0f), at (lockPan, 7, 0.0f) });
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Draw locks");
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions().size(), before + 1);
    for (int s : { 2, 4, 7 })
        EXPECT_FLOAT_EQ (storedValue (lockPan, s), 1.0f) << "step " << s;
    EXPECT_EQ (stored (lockPan, 3), 0) << "a drag writes the steps it lands on";

    pointerGesture (view, { at (lockPan, 2, 0.5f), at (lockPan, 4, 0.5f) }, rightButton);
    EXPECT_EQ (stored (lockPan, 2), 0);
    EXPECT_EQ (stored (lockPan, 4), 0);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Erase locks");

    // Left button with Alt, the second way to erase; it is a stroke of its own and so a second
    // undo step.
    pointerGesture (view, { at (lockPan, 7, 0.5f) }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_EQ (stored (lockPan, 7), 0);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Erase locks");

    // The first undo brings back step 7, the second steps 2 and 4 together. The third, below,
    // takes away the whole drawing.
    service.getUndoManager().undo();
    service.getUndoManager().undo();
    for (int s : { 2, 4, 7 })
        EXPECT_NE (stored (lockPan, s), 0) << "the erase strokes undo whole, step " << s;
    service.getUndoManager().undo();
    for (int s : { 2, 4, 7 })
        EXPECT_EQ (stored (lockPan, s), 0) << "the draw stroke undoes whole, step " << s;
}

TEST_F (LockLaneView, CtrlDrawsEveryBarOfTheLoopOnlyInsideTheLoop)
{
    showInLaneZero (lockPan);
    service.setBeatEndBar (pad, 3);
    service.setSelectedBar (1);
    editor->timerCallback();
    pointerGesture (view, { at (lockPan, 5, 0.0f) }, ctrlLeftButton);
    // Absolute steps are bar * 16 + step, so step 5 must be locked at 5, 21, 37 and 53 and empty
    // from 69 on. The end bar, 3, is included.
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (stored (lockPan, b * 16 + 5) != 0, b <= 3) << "bar " << b;

    // Bar 6 lies past the loop's end, so Ctrl draws there as a plain stroke would: only 6 * 16 + 9
    // = 105 is set.
    service.setSelectedBar (6);
    editor->timerCallback();
    pointerGesture (view, { at (lockPan, 9, 0.0f) }, ctrlLeftButton);
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ (stored (lockPan, b * 16 + 9) != 0, b == 6) << "outside the loop, bar " << b;
}

TEST_F (LockLaneView, ThePickerSwapsLanesOrClearsTheLeavingParameterInEveryPad)
{
    const auto lanes = view.lanes;
    const int first = lanes[0], second = lanes[1];
    // Locks of the first lane's parameter in two pads.
    service.applyLockEdits (pad, { { track, first, 3, 200 } }, "Seed", true);
    // A second pad besides the selected one, so the count of 2 in the menu shows that locks are
    // counted over pads, not just in the shown one.
    service.applyLockEdits (5, { { track, first, 9, 200 } }, "Seed", true);

    auto menu = view.buildLaneParameterMenu (first);
    juce::PopupMenu::MenuItemIterator it (menu.menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "CLAP, lane 1");
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "Another param clears these 2 " + juce::String (getLockParamSpec (first).name) + " locks (every pad)");
    EXPECT_FALSE (it.getItem().isEnabled);
    // The iterator has already passed the header and the disabled warning, so only the parameter
    // choices are collected here.
    juce::StringArray entries;
    while (it.next())
        if (! it.getItem().isSeparator)
            entries.add (it.getItem().text);
    EXPECT_EQ (entries.size(), 11);
    EXPECT_TRUE (entries.contains (juce::String (getLockParamSpec (second).name) + "  (swap with lane 2)")) << entries.joinIntoString (" | ");
    EXPECT_FALSE (entries.contains ("Drive"));

    // Item ids are the parameter plus one, since a JUCE popup menu reports 0 when it is dismissed
    // without a choice.
    menu.onResult (second + 1); // swap
    EXPECT_EQ (view.lanes[0], second);
    EXPECT_EQ (view.lanes[1], first);
    EXPECT_EQ (stored (first, 3), 200) << "a swap keeps the locks";

    // A parameter shown nowhere else: the leaving one's locks go in all sixteen pads.
    int fresh = -1;
    // Finds a parameter that no lane shows; the last match wins. One that is already shown would
    // swap lanes again and clear nothing.
    for (const int p : { lockVolume, lockPan, lockPitch, lockAttack, lockDecay, lockFilter, lockReso, lockCrush, lockSend1, lockSend2, lockSend3 })
        if (std::find (view.lanes.begin(), view.lanes.end(), p) == view.lanes.end())
            fresh = p;
    // After the swap the leaving parameter sits in lane 1, so that is the lane this choice
    // changes.
    auto second_menu = view.buildLaneParameterMenu (first);
    second_menu.onResult (fresh + 1);
    EXPECT_EQ (view.lanes[1], fresh);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(),
               "Lock lane: " + juce::String (getLockParamSpec (fresh).name));
    // Falls from 2 to 0, which covers the lock in pad 5 as well as the one in the selected pad.
    EXPECT_EQ (service.countLocks (track, first), 0);
}

TEST_F (LockLaneView, HoldZoomAndEscape)
{
    const int p = view.lanes[2];
    // A single point is a press and release in place, that is, a click.
    pointerGesture (view, { view.holdBounds (p).getCentre() });
    EXPECT_TRUE (service.getHeldLockParams()[(size_t) p]);
    EXPECT_TRUE (view.held[(size_t) p]);

    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    EXPECT_FALSE (view.keyPressed (escape)) << "Escape reaches the parent while nothing is zoomed";
    pointerGesture (view, { view.zoomBounds (p).getCentre() });
    EXPECT_EQ (view.zoomedLane, p);
    EXPECT_EQ (view.shownLanes(), (std::vector<int> { p }));
    // The zoomed lane gets one fixed area, whichever lane it came from.
    EXPECT_EQ (view.laneBounds (p), juce::Rectangle<float> (0.0f, 32.0f, 456.0f, 190.0f));
    // Only a plain Escape unzooms; with Shift the key is not consumed and the zoom stays for the
    // next check.
    EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (view.keyPressed (escape));
    EXPECT_EQ (view.zoomedLane, -1);

    // A zoomed parameter that leaves the lanes unzooms at the refresh.
    view.zoomedLane = view.lanes[3];
    // Chooses a parameter other than lane 0's. The zoom has to end without a timer tick, through
    // the refresh that the lane change brings.
    service.setLockLane (track, 3, lockSend3 == view.lanes[0] ? lockSend2 : lockSend3);
    EXPECT_EQ (view.zoomedLane, -1);
}

TEST_F (LockLaneView, RegionModeSelectsLanesAndOnlyAskesForTheMenuInsideTheSelection)
{
    int menus = 0;
    // Counts the requests instead of opening a menu.
    view.onDidRequestLockMenu = [&menus] { ++menus; };
    const int a = view.lanes[1], b = view.lanes[2];
    // x = 40 falls on the lane's name, left of the steps. One right click there enters region
    // mode, selects the lane and asks for the menu.
    pointerGesture (view, { { 40.0f, view.laneBounds (a).getCentreY() } }, rightButton);
    EXPECT_TRUE (editor->isRegionMode());
    EXPECT_EQ (view.selectedLanes, (std::vector<int> { a }));
    EXPECT_EQ (menus, 1);

    pointerGesture (view, { at (a, 3, 0.5f), at (b, 6, 0.5f) });
    EXPECT_EQ (view.selectedLanes, (std::vector<int> { a, b }));
    // The range is half-open: a drag ending on step 6 gives the end 7.
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (3, 7));
    EXPECT_EQ (stored (a, 3), 0) << "region mode draws nothing";

    // Step 10 fails on the range although its lane is selected; lane 0 at step 4 fails on the lane
    // although its step is in range. Both conditions are needed for a menu.
    pointerGesture (view, { at (a, 10, 0.5f) }, rightButton);
    pointerGesture (view, { at (view.lanes[0], 4, 0.5f) }, rightButton);
    EXPECT_EQ (menus, 1) << "outside the range, or on a lane that is not selected";
    pointerGesture (view, { at (b, 4, 0.5f) }, rightButton);
    EXPECT_EQ (menus, 2);

    // Lane names: Ctrl toggles; emptying the selection leaves region mode.
    const auto name = [this] (int p) { return juce::Point<float> (40.0f, view.laneBounds (p).getCentreY()); };
    // The selection goes from a and b to b alone, then to nothing, and the second click ends
    // region mode.
    pointerGesture (view, { name (a) }, ctrlLeftButton);
    pointerGesture (view, { name (b) }, ctrlLeftButton);
    EXPECT_FALSE (editor->isRegionMode());
    EXPECT_TRUE (view.selectedLanes.empty());
}

TEST_F (LockLaneView, ARenderedPadRefusesStrokesButKeepsHold)
{
    juce::TemporaryFile wav (".wav");
    wav.getFile().replaceWithText ("x");
    service.setRenderedBeatFile (pad, wav.getFile().getFullPathName());
    view.refresh();
    const int p = view.lanes[0];
    pointerGesture (view, { at (p, 1, 0.0f) });
    EXPECT_EQ (stored (p, 1), 0);
    auto menu = view.buildLaneParameterMenu (p);
    juce::PopupMenu::MenuItemIterator it (menu.menu);
    // Headers and separators have the id 0, so only real choices are checked.
    while (it.next())
        if (it.getItem().itemID > 0)
        {
            EXPECT_FALSE (it.getItem().isEnabled) << it.getItem().text;
        }
    pointerGesture (view, { view.holdBounds (p).getCentre() });
    EXPECT_TRUE (service.getHeldLockParams()[(size_t) p]);
    // Clears the path before the temporary file is deleted at the end of the scope.
    service.setRenderedBeatFile (pad, {});
}

// A stroke keeps what it drew while the lanes are asked to refresh: following moves the shown
// bar, another edit changes the pad's locks, the lanes are hidden and shown again. The stroke
// commits at its release and the lanes then show the new bar.
TEST_F (LockLaneView, AStrokeSurvivesRefreshesWhileItRuns)
{
    processor->setFollowPlayhead (true);
    const int p = view.lanes[0];
    const int other = view.lanes[1];
    const auto down = at (p, 1, 0.0f);
    // Sent event by event, because pointerGesture would finish the stroke and leave no room for
    // the changes in between.
    view.mouseDown (pointerEvent (view, down, down));
    view.mouseDrag (pointerEvent (view, at (p, 3, 0.0f), down));

    // Step 33 is step 1 of bar 2, so following moves the selection away from bar 0, where the
    // stroke began.
    play (pad, 2 * 16 + 1);
    editor->timerCallback();
    ASSERT_EQ (service.getSelectedBar(), 2);
    // Another parameter at another step, so it cannot collide with the stroke. It must outlast the
    // commit, which therefore may not write back the pad as it was at the press.
    service.applyLockEdits (pad, { { track, other, 100, 50 } }, "Other edit", true);
    view.setVisible (false);
    view.setVisible (true);
    editor->timerCallback();

    // Bar 2 is selected by now, yet this point must still land on step 5 of bar 0, not on step 37.
    view.mouseDrag (pointerEvent (view, at (p, 5, 0.0f), down));
    view.mouseUp (pointerEvent (view, at (p, 5, 0.0f), down));

    for (int s : { 1, 3, 5 })
        EXPECT_NE (stored (p, s), 0) << "step " << s;
    EXPECT_EQ (stored (other, 100), 50) << "the other edit stays";
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Draw locks");
    EXPECT_EQ (view.bar, 2) << "the postponed refresh ran at the release";
    EXPECT_FALSE (view.isRefreshPending());
}

TEST_F (LockLaneView, ReadoutAndFilterOffRule)
{
    showInLaneZero (lockReso);
    service.setLockLane (track, 1, lockFilter);
    // Resonance is locked only at step 2 and the filter only at step 4, so each step below shows a
    // different mix of lock and knob.
    service.applyLockEdits (pad, { { track, lockReso, 2, encodeLockValue (lockReso, 0.5f) },
                                   { track, lockFilter, 4, encodeLockValue (lockFilter, 0.4f) } }, "Seed", true);
    // Sets the knob's value directly in the view. At 0 the filter is off wherever no lock
    // overrides it: step 2 follows the knob, while step 4 has its own 0.4.
    view.trackValues.values[lockFilter] = 0.0f;
    EXPECT_TRUE (view.isFilterOff (2));
    EXPECT_FALSE (view.isFilterOff (4));
    EXPECT_TRUE (view.readoutText (lockReso, 2).endsWith (" (filter off)"));
    // Step 3 has no resonance lock, so the readout falls back to the knob.
    EXPECT_TRUE (view.readoutText (lockReso, 3).startsWith ("Knob "));
    EXPECT_FALSE (view.readoutText (lockReso, 4).endsWith (" (filter off)"));
    const auto scale = view.scaleValues (lockPan);
    EXPECT_EQ (scale[1], 0.0f) << "the middle of a bipolar lane is 0";
    EXPECT_FLOAT_EQ (view.scaleValues (lockDecay)[1], 0.53f);
}
} // namespace
