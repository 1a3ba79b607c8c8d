// The PARAM tab's lanes with pointer events on the real view inside a step editor: value
// mapping, resets, one undo step per drag, every-bar edits, ratchet and timing rules, lane
// selection and the rendered-pad refusal.

#include "PointerGestures.h"
#include "../StepEditorRig.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Track 2 is the edited track throughout: the constructor selects it, and addNote and note work on
// that same track. The rig is a base class, so service and editor exist before the members below
// are initialised from them.
struct ParamLanes : ::testing::Test, StepEditorRig
{
    // Bound to the editor's own view, so it is valid only while that editor lives.
    StepParamsView& lanes = editor->paramLanes;
    int pad = service.getSelectedBeatSlot();

    ParamLanes()
    {
        processor->setSelectedInstrumentTrack (2);
        editor->selectTab (1);
    }

    // A point on a lane at a fraction of its height from the top.
    juce::Point<float> at (int lane, int column, float fromTop)
    {
        // The fraction may run from 0 at the cell's top edge to 1 at its bottom edge; the x stays
        // in the middle of the column, so a small change of lane layout does not move a press to
        // another step.
        const auto cell = lanes.cellBounds (lane, column);
        return { cell.getCentreX(), cell.getY() + fromTop * cell.getHeight() };
    }

    BeatEventV3 note (int step) const
    {
        for (const auto& e : service.getBeatSlot (pad)->events[2])
            if (e.step == step)
                return e;
        // A missing note comes back as a default event, whose velocity of 0 is how the tests tell
        // that a step holds no note.
        return {};
    }

    void addNote (int step) { service.setStepActive (2, step, true, true); }
    // JUCE opens a transaction only when its first action is performed, so a press that changes
    // nothing does not raise this count.
    int undoCount() const { return service.getUndoManager().getUndoDescriptions().size(); }
};

// Calls the static mapping directly, without a gesture: a height above the lane clamps to the top
// value (-2.0 still gives 127), and a reset ignores the height, so velocity at 0.5 gives 100.
TEST_F (ParamLanes, PointerHeightMapsToTheLaneValue)
{
    struct Case
    {
        int lane;
        float fraction;
        bool reset;
        int value;
    };
    const Case cases[] = {
        { StepParamsView::velocityLane, 0.0f, false, 127 }, { StepParamsView::velocityLane, 1.0f, false, 1 },
        { StepParamsView::velocityLane, -2.0f, false, 127 }, { StepParamsView::velocityLane, 0.5f, true, 100 },
        { StepParamsView::timingLane, 0.5f, false, 10 },     { StepParamsView::timingLane, 1.0f, false, 0 },
        { StepParamsView::timingLane, 0.2f, true, 0 },       { StepParamsView::ratchetLane, 0.05f, false, 4 },
        { StepParamsView::ratchetLane, 0.5f, false, 3 },     { StepParamsView::ratchetLane, 0.95f, false, 1 },
        { StepParamsView::ratchetLane, 0.0f, true, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StepParamsView::valueForPosition (c.lane, c.fraction, c.reset), c.value)
            << "lane " << c.lane << " at " << c.fraction << (c.reset ? " reset" : "");
}

TEST_F (ParamLanes, OneDragOverFourNotesIsOneUndoStepAndResetWritesTheNeutralValue)
{
    for (int s : { 0, 1, 2, 3 })
        addNote (s);
    // Counted after the notes are added, so that only the gesture's own transaction shows up in
    // the difference.
    const int before = undoCount();
    // One press, three drag moves and one release, each on the top edge of the next column, so
    // every note gets 127.
    pointerGesture (lanes, { at (0, 0, 0.0f), at (0, 1, 0.0f), at (0, 2, 0.0f), at (0, 3, 0.0f) });
    for (int s : { 0, 1, 2, 3 })
        EXPECT_EQ (note (s).velocity, 127) << "step " << s;
    EXPECT_EQ (undoCount(), before + 1);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Draw velocity");
    EXPECT_EQ (lanes.barNotes[2].velocity, 127) << "the lane reloads from the project";

    // At 0.9 of the height a left press would draw a low velocity; the right button writes 100
    // wherever it lands.
    pointerGesture (lanes, { at (0, 1, 0.9f) }, rightButton);
    EXPECT_EQ (note (1).velocity, 100);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Reset velocity");

    // The first undo takes back the reset of step 1, the second the drag over all four steps.
    service.getUndoManager().undo();
    service.getUndoManager().undo();
    for (int s : { 0, 1, 2, 3 })
        EXPECT_EQ (note (s).velocity, 100) << "the whole drag undoes at once, step " << s;

    // A cell without a note is left alone; the bottom of the lane is velocity 1.
    pointerGesture (lanes, { at (0, 5, 0.5f), at (0, 3, 1.0f) });
    EXPECT_EQ (note (3).velocity, 1);
    // Step 5 was pressed but held no note, so the default event shows that drawing did not create
    // one.
    EXPECT_EQ (note (5).velocity, 0);
}

TEST_F (ParamLanes, RatchetClearsTheNudgeAndTimingIgnoresRatchetedNotes)
{
    addNote (4);
    // Timing falls from 10 at half height to 0 at the bottom, so three quarters down gives 5.
    pointerGesture (lanes, { at (1, 4, 0.75f) });
    EXPECT_EQ (note (4).nudge, 5);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Draw timing");

    pointerGesture (lanes, { at (2, 4, 0.3f) }); // 3 hits
    EXPECT_TRUE (note (4).hasRatchet);
    EXPECT_EQ (note (4).ratchetCount, 3);
    EXPECT_EQ (note (4).nudge, 0);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Draw ratchets");

    // Taken after the ratchet is drawn, so the timing press below must leave the list exactly as
    // long as it is here.
    const int before = undoCount();
    pointerGesture (lanes, { at (1, 4, 0.0f) });
    EXPECT_EQ (note (4).nudge, 0) << "a ratcheted note's timing is not edited";
    EXPECT_EQ (lanes._valueText (StepParamsView::timingLane, 4), "");
    EXPECT_EQ (lanes._valueText (StepParamsView::ratchetLane, 4), "x3");
    EXPECT_EQ (undoCount(), before) << "the press's transaction stays empty";

    // The bottom of the ratchet lane means one hit, which is stored as no ratchet at all and not
    // as a count of 1.
    pointerGesture (lanes, { at (2, 4, 1.0f) });
    EXPECT_FALSE (note (4).hasRatchet);
    EXPECT_EQ (lanes._valueText (StepParamsView::ratchetLane, 4), "none");
}

TEST_F (ParamLanes, CtrlWritesEveryBarOfTheLoopAndAnEqualValueWritesNothingWithoutIt)
{
    service.setBeatEndBar (pad, 3);
    // Notes on steps 6, 22, 38, 54 and 70: the first four lie in loop bars 0 to 3, the last in bar
    // 4 just after it.
    for (int bar = 0; bar < 5; ++bar)
        addNote (bar * 16 + 6);
    service.setSelectedBar (1);
    lanes.reload();

    // The press lands on column 6 of the shown bar 1, which is step 22, and Ctrl carries the value
    // to the same column of the other loop bars.
    pointerGesture (lanes, { at (0, 6, 0.0f) }, ctrlLeftButton);
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_EQ (note (bar * 16 + 6).velocity, 127) << "bar " << bar;
    EXPECT_EQ (note (4 * 16 + 6).velocity, 100) << "outside the loop";

    const auto beforeNames = service.getUndoManager().getUndoDescriptions();
    // Step 22 already has 127 from the Ctrl press, so the same height without Ctrl has nothing to
    // store.
    pointerGesture (lanes, { at (0, 6, 0.0f) });
    EXPECT_EQ (service.getUndoManager().getUndoDescriptions(), beforeNames) << "an equal value writes nothing";
}

TEST_F (ParamLanes, LaneNamesSelectLanesForTheParameterMenu)
{
    int menus = 0;
    lanes.onDidRequestRowsMenu = [&menus] { ++menus; };
    // Both points use an x in the lane's name area, where a press selects the lane instead of
    // drawing a value.
    const juce::Point<float> velocityName { 40.0f, lanes.laneY (0) + 10.0f };
    const juce::Point<float> ratchetName { 40.0f, lanes.laneY (2) + 10.0f };

    pointerGesture (lanes, { ratchetName }, rightButton);
    EXPECT_TRUE (editor->isRegionMode());
    EXPECT_EQ (lanes.getSelectedRows(), (std::vector<int> { 2 }));
    EXPECT_EQ (menus, 1);

    // Shift extends the selection from ratchet, lane 2, up to velocity, lane 0, and so takes in
    // the timing lane between them.
    pointerGesture (lanes, { velocityName }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (lanes.getSelectedRows(), (std::vector<int> { 0, 1, 2 }));

    // A press in the 8-px gap belongs to the nearer lane.
    EXPECT_EQ (lanes.laneAt (lanes.laneY (1) - 3.0f), 1);
    // Five pixels above lane 1 is only three below the end of lane 0, so the upper lane wins.
    EXPECT_EQ (lanes.laneAt (lanes.laneY (1) - 5.0f), 0);

    // A region-mode drag in the steps selects lanes and a step range of the shown bar.
    pointerGesture (lanes, { at (1, 2, 0.5f), at (2, 5, 0.5f) });
    EXPECT_EQ (lanes.getSelectedRows(), (std::vector<int> { 1, 2 }));
    // The range's end is exclusive: columns 2 to 5 are stored as 2 and 6.
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (2, 6));

    // A right-click outside the selected range asks for nothing.
    pointerGesture (lanes, { at (1, 9, 0.5f) }, rightButton);
    EXPECT_EQ (menus, 1);
    pointerGesture (lanes, { at (1, 4, 0.5f) }, rightButton);
    EXPECT_EQ (menus, 2);

    // A plain click on the only selected lane empties the selection and leaves region mode.
    pointerGesture (lanes, { ratchetName });
    // The first click narrows lanes 1 and 2 to the ratchet lane alone; only this second one finds
    // it as the sole selection and clears it.
    pointerGesture (lanes, { ratchetName });
    EXPECT_FALSE (editor->isRegionMode());
    EXPECT_TRUE (lanes.getSelectedRows().empty());
}

TEST_F (ParamLanes, ARenderedPadRefusesValueDragsAndStripClicks)
{
    addNote (3);
    juce::TemporaryFile wav (".wav");
    // The content is no real audio; the pad only needs an existing file to count as rendered here.
    wav.getFile().replaceWithText ("x");
    service.setRenderedBeatFile (pad, wav.getFile().getFullPathName());
    lanes.reload();
    // Without this guard the checks below could pass for a reason other than the refusal.
    ASSERT_TRUE (lanes.renderedPad);

    pointerGesture (lanes, { at (0, 3, 0.0f) });
    // A y of 14 hits the note strip above the lanes, where a click would otherwise toggle a note
    // on step 7.
    pointerGesture (lanes, { { lanes.cellBounds (0, 7).getCentreX(), 14.0f } });
    EXPECT_EQ (note (3).velocity, 100);
    EXPECT_EQ (note (7).velocity, 0);
    // Drops the path while the file still exists, because the TemporaryFile deletes it when the
    // test ends and the service outlives that local object.
    service.setRenderedBeatFile (pad, {});
}

TEST_F (ParamLanes, TheNoteStripTogglesNotesOfTheEditedTrack)
{
    const juce::Point<float> strip { lanes.cellBounds (0, 9).getCentreX(), 14.0f };
    pointerGesture (lanes, { strip });
    EXPECT_EQ (note (9).velocity, 100);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Toggle step");
    // The view's own copy of the bar must follow the project after the click, with no explicit
    // reload by the test.
    EXPECT_EQ (lanes.barNotes[9].velocity, 100);
}
} // namespace
