// The FX tab's rows with pointer events on the real view inside a step editor: painting and
// erasing, one undo step per drag, every-bar paints, the header boxes, row selection, the effect
// menu, and a paint drag that survives the lane reloads that happen while it runs.

#include "PointerGestures.h"
#include "../StepEditorRig.h"
#include "ui/common/FxRowEffectMenu.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct FxLane : ::testing::Test, StepEditorRig
{
    FXSequencerView& lane = editor->fxLane;
    int pad = service.getSelectedBeatSlot();

    FxLane() { editor->selectTab (3); }

    juce::Point<float> cell (int row, int column) { return lane.cellBounds (row, column).getCentre(); }
    juce::Point<float> header (int row, float x) { return { x, lane.rowTop (row) + lane.rowHeight() / 2.0f }; }
    int stored (int row, int step) const { return service.getFxLanes (pad).get (row, step); }
    std::vector<int> storedRow (int row, int from, int to) const
    {
        std::vector<int> v;
        for (int s = from; s <= to; ++s)
            v.push_back (stored (row, s));
        return v;
    }
};

TEST_F (FxLane, ClicksPaintTheRowsPresetAndClearFilledCells)
{
    int focusedRow = -1, focusedPreset = -1;
    lane.onDidFocusRowPreset = [&] (int r, int p) { focusedRow = r, focusedPreset = p; };
    lane.rowPreset[1] = 2; // preset C
    pointerGesture (lane, { cell (1, 4) });
    EXPECT_EQ (stored (1, 4), 3);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Edit FX steps");
    EXPECT_EQ (focusedRow, 1);
    EXPECT_EQ (focusedPreset, 2);

    lane.rowPreset[1] = 0;
    pointerGesture (lane, { cell (1, 4) });
    EXPECT_EQ (stored (1, 4), 0);
    EXPECT_EQ (lane.rowPreset[1], 0) << "clearing leaves the row's preset";

    pointerGesture (lane, { cell (2, 7) });
    pointerGesture (lane, { cell (2, 7) }, rightButton);
    EXPECT_EQ (stored (2, 7), 0) << "the right button erases";
}

TEST_F (FxLane, ADragPaintsForwardClearsBackwardAndIsOneUndoStep)
{
    const int before = service.getUndoManager().getUndoDescriptions().size();
    lane.rowPreset[0] = 1;
    pointerGesture (lane, { cell (0, 5), cell (0, 8), cell (0, 6) });
    EXPECT_EQ (storedRow (0, 4, 9), (std::vector<int> { 0, 2, 0, 0, 0, 0 }));
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions().size(), before + 1);

    pointerGesture (lane, { cell (0, 5), cell (0, 8) });
    EXPECT_EQ (storedRow (0, 4, 9), (std::vector<int> { 0, 2, 2, 2, 2, 0 })) << "a click on a filled cell clears, the drag paints on";
    service.getUndoManager().undo();
    EXPECT_EQ (storedRow (0, 4, 9), (std::vector<int> { 0, 2, 0, 0, 0, 0 }));
}

TEST_F (FxLane, CtrlPaintsTheSamePositionInEveryBarOfTheLoop)
{
    service.setBeatStartBar (pad, 2);
    service.setBeatEndBar (pad, 5);
    service.setSelectedBar (3);
    editor->timerCallback();
    ASSERT_EQ (lane.shownBar, 3);
    pointerGesture (lane, { cell (3, 4) }, ctrlLeftButton);
    for (int bar = 0; bar < 8; ++bar)
        EXPECT_EQ (stored (3, bar * 16 + 4), bar >= 2 && bar <= 5 ? 1 : 0) << "bar " << bar;
}

TEST_F (FxLane, HeaderBoxesToggleRowsHoldRowsAndSelectRows)
{
    pointerGesture (lane, { header (2, 10.0f) });
    EXPECT_FALSE (service.getFxRack().rowOn[2]);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "FX row off");

    // The hold box and the pick box overlap at x 99..103: the press holds.
    pointerGesture (lane, { header (1, 101.0f) });
    EXPECT_TRUE (service.getHeldFxRows()[1]);
    EXPECT_TRUE (lane.held[1]);

    // A plain click on another row's name only focuses it; a second click starts selection.
    pointerGesture (lane, { header (3, 50.0f) });
    EXPECT_EQ (lane.focusRow, 3);
    EXPECT_FALSE (editor->isRegionMode());
    pointerGesture (lane, { header (3, 50.0f) });
    EXPECT_TRUE (editor->isRegionMode());
    EXPECT_EQ (lane.getSelectedRows(), (std::vector<int> { 3 }));
    pointerGesture (lane, { header (1, 50.0f) }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (lane.getSelectedRows(), (std::vector<int> { 1, 2, 3 }));

    // In region mode a right-click on a header selects that row and asks for the rows menu.
    int menus = 0;
    lane.onDidRequestRowsMenu = [&menus] { ++menus; };
    pointerGesture (lane, { header (0, 50.0f) }, rightButton);
    EXPECT_EQ (lane.getSelectedRows(), (std::vector<int> { 0 }));
    EXPECT_EQ (menus, 1);

    // A marquee drag selects rows and the overview's step range.
    pointerGesture (lane, { cell (0, 3), cell (1, 6) });
    EXPECT_EQ (lane.getSelectedRows(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (3, 7));

    // Leaving region mode clears the rows.
    editor->setRegionMode (false);
    EXPECT_TRUE (lane.getSelectedRows().empty());
}

TEST_F (FxLane, TheEffectMenuTicksTheRowsEffectAndDisablesOthersEffects)
{
    const auto menu = buildFxRowEffectMenu (service, 1, lane);
    struct Expect
    {
        const char* text;
        bool enabled, ticked;
    };
    const Expect expected[] = { { "Repeat  (row 1)", false, false }, { "Tape stop  (row 4)", false, false },
                                { "Pitch", true, true },             { "Volume", true, false },
                                { "Chopper", true, false },          { "Bitrot  (row 3)", false, false },
                                { "Mouth", true, false },            { "Filter", true, false },
                                { "Ring mod", true, false } };
    juce::PopupMenu::MenuItemIterator it (menu.menu);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSectionHeader);
    EXPECT_EQ (it.getItem().text, "Row 2 effect");
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_TRUE (it.next());
        const auto& item = it.getItem();
        EXPECT_EQ (item.itemID, i + 1);
        EXPECT_EQ (item.text, expected[i].text);
        EXPECT_EQ (item.isEnabled, expected[i].enabled) << item.text;
        EXPECT_EQ (item.isTicked, expected[i].ticked) << item.text;
    }
    EXPECT_FALSE (it.next());
    menu.onResult (7 + 1); // Filter
    EXPECT_EQ (service.getFxRack().rowFx[1], 7);
    EXPECT_EQ (lane.rack.rowFx[1], 7) << "the lane reloads the rack";
    menu.onResult (0); // dismissed
    EXPECT_EQ (service.getFxRack().rowFx[1], 7);
}

TEST_F (FxLane, ARenderedPadRefusesPaintButKeepsHeaderToggles)
{
    juce::TemporaryFile wav (".wav");
    wav.getFile().replaceWithText ("x");
    service.setRenderedBeatFile (pad, wav.getFile().getFullPathName());
    lane.reload();
    pointerGesture (lane, { cell (0, 2) });
    EXPECT_EQ (stored (0, 2), 0);
    pointerGesture (lane, { header (0, 10.0f) });
    EXPECT_FALSE (service.getFxRack().rowOn[0]);
    service.setRenderedBeatFile (pad, {});
}

// A paint drag keeps its strokes while the lane is asked to reload: following moves the shown
// bar, the project changes the pad's FX, the lane is hidden and shown again. The drag commits at
// its release, and the lane then shows the new bar.
TEST_F (FxLane, APaintDragSurvivesReloadsWhileItRuns)
{
    processor->setFollowPlayhead (true);
    const auto down = cell (0, 2);
    lane.mouseDown (pointerEvent (lane, down, down));
    lane.mouseDrag (pointerEvent (lane, cell (0, 4), down));

    play (pad, 2 * 16 + 1); // the playhead enters bar 2
    editor->timerCallback();
    ASSERT_EQ (service.getSelectedBar(), 2);
    service.setFxLaneSteps (pad, 3, { { 100, 2 } }, "Other edit");
    lane.setVisible (false);
    lane.setVisible (true);
    editor->timerCallback();

    lane.mouseDrag (pointerEvent (lane, cell (0, 6), down));
    lane.mouseUp (pointerEvent (lane, cell (0, 6), down));

    EXPECT_EQ (storedRow (0, 0, 7), (std::vector<int> { 0, 0, 1, 1, 1, 1, 1, 0 }));
    EXPECT_EQ (stored (3, 100), 2) << "the other edit stays";
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Edit FX steps");
    EXPECT_EQ (lane.shownBar, 2) << "the postponed reload ran at the release";
    EXPECT_FALSE (lane.isReloadPending());
}
} // namespace
