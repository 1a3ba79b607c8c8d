// The step editor's mouse gestures, delivered through a window as the desktop delivers them:
// step clicks and drag-draws with their undo steps, the Ctrl every-bar rule, the row buttons,
// the region marquee, and a drag that the playhead overtakes.

#include "StepEditorRig.h"

#include "model/ProjectTree.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
using Steps = std::vector<int>;

constexpr int kickRow = 0;
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

struct WindowedStepEditor : ::testing::Test, StepEditorRig
{
    EditorWindow window { *editor };

    void SetUp() override { service.getUndoManager().clearUndoHistory(); }

    // Press on a step of the kick row, move over the given steps, release on the last.
    void drawAcross (std::initializer_list<int> path, juce::ModifierKeys mods = {})
    {
        auto it = path.begin();
        window.press (stepCentre (kickRow, *it), mods);
        juce::Point<int> last = stepCentre (kickRow, *it);
        for (++it; it != path.end(); ++it)
        {
            last = stepCentre (kickRow, *it);
            window.dragTo (last, mods);
        }
        window.release (last, mods);
    }
};

TEST_F (WindowedStepEditor, StepClicksAndDragsAreOneNamedUndoStepEach)
{
    struct Case
    {
        const char* name;
        Steps before;                    // notes of the kick in bar 0 before the gesture
        std::initializer_list<int> path; // steps pressed, moved over and released on
        Steps after;
        const char* undoName; // empty: the gesture changed nothing and leaves no undo step
    };
    const Case cases[] = {
        { "click on an off step turns it on", {}, { 0 }, { 0 }, "Set step active" },
        { "click on an on step turns it off", { 4, 9 }, { 9 }, { 4 }, "Set step active" },
        { "drag right fills, the release does not toggle the last step back", {}, { 2, 4, 7 }, { 2, 3, 4, 5, 6, 7 }, "Drag toggle steps" },
        { "drag right then left clears the steps left behind and the one entered", {}, { 2, 7, 4 }, { 2, 3 }, "Drag toggle steps" },
        { "a drag back onto the pressed step releases without a click", { 12 }, { 2, 5, 2 }, { 12 }, "" },
        { "drag left over notes clears them", { 3, 5, 6, 9 }, { 9, 4 }, { 3 }, "Drag toggle steps" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.clearPad (service.getSelectedBeatSlot());
        for (int s : c.before)
            service.setStepActive (kickRow, s, true, false);
        service.getUndoManager().clearUndoHistory();

        drawAcross (c.path);
        EXPECT_EQ (steps (kickRow), c.after);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (button (kickRow, i).getToggleState(), std::count (c.after.begin(), c.after.end(), i) == 1)
                << "button " << i;

        EXPECT_EQ (service.getUndoManager().getUndoDescription(), c.undoName);
        EXPECT_EQ (service.getUndoManager().canUndo(), juce::String (c.undoName).isNotEmpty());
        service.getUndoManager().undo();
        EXPECT_EQ (steps (kickRow), c.before) << "one undo takes the whole gesture back";
        EXPECT_FALSE (service.getUndoManager().canUndo()) << "the gesture was one undo step";
    }
}

TEST_F (WindowedStepEditor, CtrlAppliesTheEditToTheSameStepOfEveryLoopBar)
{
    struct Case
    {
        const char* name;
        int startBar, endBar, shownBar;
        std::initializer_list<int> path; // steps within the shown bar
        Steps after;
    };
    const Case cases[] = {
        { "click inside a loop of bars 0..3", 0, 3, 2, { 3 }, { 3, 19, 35, 51 } },
        { "click outside the loop changes the clicked step alone", 4, 7, 2, { 3 }, { 35 } },
        { "drag inside a two-bar loop", 6, 7, 7, { 1, 2 }, { 97, 98, 113, 114 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service.clearPad (service.getSelectedBeatSlot());
        service.setBeatStartBar (service.getSelectedBeatSlot(), c.startBar);
        service.setBeatEndBar (service.getSelectedBeatSlot(), c.endBar);
        service.setSelectedBar (c.shownBar);
        editor->onDidSelectBar (c.shownBar);
        service.getUndoManager().clearUndoHistory();

        drawAcross (c.path, ctrl);
        EXPECT_EQ (steps (kickRow), c.after);
        service.getUndoManager().undo();
        EXPECT_TRUE (steps (kickRow).empty()) << "all bars in one undo step";
        EXPECT_FALSE (service.getUndoManager().canUndo());
    }
}

TEST_F (WindowedStepEditor, ADragThatThePlayheadOvertakesEditsOnlyTheStepsCrossedAndFollowsOnRelease)
{
    // Following is on and bar 0 plays; the user draws from step 12 to 15 of bar 0 while the
    // playhead moves into bar 1 in the middle of the drag.
    ASSERT_TRUE (processor->isFollowingPlayhead());
    play (service.getSelectedBeatSlot(), 11);
    editor->timerCallback();
    ASSERT_EQ (service.getSelectedBar(), 0);

    window.press (stepCentre (kickRow, 12));
    window.dragTo (stepCentre (kickRow, 13));
    play (service.getSelectedBeatSlot(), 17);
    editor->timerCallback();
    EXPECT_EQ (service.getSelectedBar(), 0) << "the shown bar waits while the button is down";
    window.dragTo (stepCentre (kickRow, 14));
    window.dragTo (stepCentre (kickRow, 15));
    window.release (stepCentre (kickRow, 15));

    EXPECT_EQ (steps (kickRow), (Steps { 12, 13, 14, 15 }));
    EXPECT_EQ (service.getSelectedBar(), 1) << "following catches up on the release";
    EXPECT_EQ (button (kickRow, 0).step, 16);
    EXPECT_TRUE (button (kickRow, 1).isPlayhead);
}

TEST_F (WindowedStepEditor, RowButtonsSoloMuteHoldAndAudition)
{
    auto& snare = rowOf (2);
    auto& hat = rowOf (4);

    // Mute, then unmute all from the editor's button.
    window.click (centreOf (snare.muteButton));
    EXPECT_TRUE (service.isTrackMuted (2));
    EXPECT_TRUE (snare.muteButton.getToggleState());
    EXPECT_TRUE (editor->unmuteAllButton.isVisible());
    window.click (centreOf (editor->unmuteAllButton));
    EXPECT_TRUE (service.getMutedTracks().empty());
    EXPECT_FALSE (editor->unmuteAllButton.isVisible());

    // Solo is exclusive; Ctrl makes it additive; in solo mode mute clicks do nothing.
    window.click (centreOf (snare.soloButton));
    EXPECT_TRUE (service.isTrackSoloed (2));
    EXPECT_TRUE (service.isTrackMuted (kickRow));
    EXPECT_FALSE (snare.muteButton.isEnabled());
    EXPECT_FALSE (editor->unmuteAllButton.isVisible()) << "hidden in solo mode although tracks are muted";
    window.click (centreOf (hat.soloButton), ctrl);
    EXPECT_TRUE (service.isTrackSoloed (2));
    EXPECT_TRUE (service.isTrackSoloed (4));
    EXPECT_TRUE (hat.soloButton.getToggleState());
    window.click (centreOf (rowOf (kickRow).muteButton));
    EXPECT_TRUE (service.isTrackMuted (kickRow)) << "mute clicks change nothing in solo mode";
    window.click (centreOf (hat.soloButton));
    EXPECT_FALSE (service.isInSoloMode()) << "a plain click that takes a solo off ends solo mode";
    EXPECT_FALSE (snare.soloButton.getToggleState());
    EXPECT_TRUE (snare.muteButton.isEnabled());

    // Hold toggles the track's hold flag.
    window.click (centreOf (hat.holdButton));
    EXPECT_TRUE (service.isTrackHeld (4));
    EXPECT_TRUE (hat.holdButton.held);
    EXPECT_EQ (hat.holdButton.getTooltip(), tooltipText ("row.hold.on"));
    window.click (centreOf (hat.holdButton));
    EXPECT_FALSE (service.isTrackHeld (4));

    // The preview circle auditions the track on the press: a choke and a note line for the
    // running engine.
    processor->prepareToPlay (44100.0, 512);
    ASSERT_TRUE (processor->isEngineReady());
    const int before = processor->getLiveEngine().pendingScoreLines();
    window.press (centreOf (hat.previewButton));
    EXPECT_TRUE (hat.previewButton.pressed);
    EXPECT_EQ (processor->getLiveEngine().pendingScoreLines(), before + 2);
    window.release (centreOf (hat.previewButton));
    EXPECT_FALSE (hat.previewButton.pressed);
    EXPECT_TRUE (steps (4).empty()) << "none of the row buttons edits notes";
    processor->releaseResources();
}
} // namespace

namespace
{
TEST_F (WindowedStepEditor, InRegionModeADragOverTheStepsSelectsTracksAndARangeAndEditsNothing)
{
    service.setSelectedBar (3);
    editor->onDidSelectBar (3);
    editor->setRegionMode (true);
    ASSERT_EQ (service.countSelectedTracks(), 12) << "region mode on STEP with nothing selected selects every track";
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (0, 128));

    // Row 2 (track 9), column 5 to row 6 (track 5), column 1.
    window.press (stepCentre (9, 5));
    window.dragTo (stepCentre (7, 3));
    window.dragTo (stepCentre (5, 1));
    window.release (stepCentre (5, 1));
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 5, 6, 7, 8, 9 }));
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (3 * 16 + 1, 3 * 16 + 6));
    EXPECT_TRUE (editor->isRegionMode());
    for (int t = 0; t < 12; ++t)
        EXPECT_TRUE (steps (t).empty()) << "track " << t;
    EXPECT_FALSE (service.getUndoManager().canUndo());

    // A plain click on a step selects that one track and step.
    window.click (stepCentre (kickRow, 7));
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { kickRow }));
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (3 * 16 + 7, 3 * 16 + 8));
    EXPECT_TRUE (steps (kickRow).empty());

    // Leaving region mode by its button clears the range and the track selection; steps edit again.
    window.click (centreOf (editor->regionModeButton));
    EXPECT_FALSE (editor->isRegionMode());
    EXPECT_EQ (service.countSelectedTracks(), 0);
    EXPECT_EQ (editor->overview.getSelectedStepRange(), std::make_pair (0, 128));
    window.click (stepCentre (kickRow, 7));
    EXPECT_EQ (steps (kickRow), (Steps { 3 * 16 + 7 }));
}

TEST_F (WindowedStepEditor, TrackNameClicksSelectTracksAndLeaveRegionModeWhenNothingIsLeft)
{
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
    auto name = [this] (int track) { return centreOf (rowOf (track).nameButton); };

    window.click (name (3));
    EXPECT_TRUE (editor->isRegionMode()) << "selecting a track on STEP enters region mode";
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 3 }));
    EXPECT_TRUE (rowOf (3).nameButton.getToggleState());

    window.click (name (6), shift);
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 3, 4, 5, 6 }));
    window.click (name (4), ctrl);
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 3, 5, 6 })) << "Ctrl deselects only that one";
    window.click (name (5));
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 5 }));
    window.click (name (5));
    EXPECT_FALSE (editor->isRegionMode()) << "a plain click on the only selected track leaves nothing selected";
    EXPECT_EQ (service.countSelectedTracks(), 0);

    // Shift with no anchor selects the clicked row alone and makes it the anchor.
    window.click (name (10), shift);
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 10 }));
    window.click (name (8), shift);
    EXPECT_EQ (service.getSelectedTracks(), (std::vector<int> { 8, 9, 10 }));
}
} // namespace
