#include "model/ProjectStateService.h"
#include "ui/beats/StepStripDrag.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

struct NoteStrip : ::testing::Test
{
    std::shared_ptr<ProjectStateService> owner = ProjectStateService::create (nullptr);
    ProjectStateService& service = *owner;
    StepStripDrag drag { service };

    void SetUp() override { service.getUndoManager().clearUndoHistory(); }

    std::vector<int> snareSteps() const
    {
        std::vector<int> steps;
        for (const auto& note :
             service.getBeatSlot (service.getSelectedBeatSlot())->events[(size_t) trackNumbers::snare])
            steps.push_back (note.step);
        return steps;
    }

    const BeatEventV3* noteAt (int step) const
    {
        for (const auto& note :
             service.getBeatSlot (service.getSelectedBeatSlot())->events[(size_t) trackNumbers::snare])
            if (note.step == step)
                return &note;
        return nullptr;
    }

    // One gesture: press on the first step, drag through the others, release.
    void gesture (std::initializer_list<int> steps, bool everyBar = false)
    {
        drag.begin (trackNumbers::snare, *steps.begin(), everyBar);
        for (auto it = steps.begin() + 1; it != steps.end(); ++it)
            drag.dragTo (*it);
        drag.finish();
        EXPECT_FALSE (drag.isActive());
    }

    // The steps of bar 0 the strip shows for the gesture.
    std::vector<int> shownSteps() const
    {
        std::vector<int> steps;
        const auto notes = drag.shownNotes (0);
        for (int c = 0; c < 16; ++c)
            if (notes[(size_t) c].velocity > 0)
                steps.push_back (c);
        return steps;
    }

    juce::StringArray undoSteps() const { return service.getUndoManager().getUndoDescriptions(); }
};

TEST_F (NoteStrip, ClickTogglesTheStepAsOneUndoStep)
{
    gesture ({ 9 });
    ASSERT_NE (noteAt (9), nullptr);
    EXPECT_EQ (noteAt (9)->velocity, 100);
    EXPECT_EQ (noteAt (9)->nudge, 0);
    EXPECT_FALSE (noteAt (9)->hasRatchet);
    EXPECT_EQ (undoSteps(), juce::StringArray ("Toggle step"));

    gesture ({ 9 });
    EXPECT_TRUE (snareSteps().empty());
    EXPECT_EQ (undoSteps(), juce::StringArray ("Toggle step", "Toggle step"));

    service.getUndoManager().undo();
    EXPECT_EQ (snareSteps(), std::vector<int> { 9 });
    service.getUndoManager().undo();
    EXPECT_TRUE (snareSteps().empty());
}

TEST_F (NoteStrip, DragRightDrawsAndDragLeftErasesInOneUndoStep)
{
    // From step 3 to step 7 in one event, then back to step 5: the strip shows the drag, the
    // project changes at the release.
    drag.begin (trackNumbers::snare, 3, false);
    drag.dragTo (7);
    EXPECT_EQ (shownSteps(), (std::vector<int> { 3, 4, 5, 6, 7 }));
    drag.dragTo (5);
    EXPECT_EQ (shownSteps(), (std::vector<int> { 3, 4 }));
    drag.dragTo (5); // the same step again changes nothing
    EXPECT_TRUE (snareSteps().empty());
    EXPECT_FALSE (service.getUndoManager().canUndo());
    drag.finish();
    EXPECT_EQ (snareSteps(), (std::vector<int> { 3, 4 })) << "the release after a drag does not toggle";
    EXPECT_EQ (undoSteps(), juce::StringArray ("Draw steps"));

    service.getUndoManager().undo();
    EXPECT_TRUE (snareSteps().empty()) << "one undo takes the whole gesture back";
}

TEST_F (NoteStrip, DragBackToTheStartStepDoesNotToggleItAgain)
{
    service.setStepActive (trackNumbers::snare, 12, true, true);
    service.getUndoManager().clearUndoHistory();

    // Press on 10, out to 12 and back: 10..12 drawn, then every step passed on the way back
    // erased, 10 included; the release does not toggle 10 on again.
    gesture ({ 10, 12, 10 });
    EXPECT_TRUE (snareSteps().empty());
    EXPECT_EQ (undoSteps(), juce::StringArray ("Draw steps"));
    service.getUndoManager().undo();
    EXPECT_EQ (snareSteps(), std::vector<int> { 12 });
}

TEST_F (NoteStrip, CtrlEditsTheSamePositionInEveryLoopBar)
{
    service.setBeatStartBar (0, 2);
    service.setBeatEndBar (0, 5);
    service.getUndoManager().clearUndoHistory();

    // Step 2 of bar 3: the same position in all four loop bars, one step.
    gesture ({ 3 * 16 + 2 }, true);
    EXPECT_EQ (snareSteps(), (std::vector<int> { 34, 50, 66, 82 }));
    EXPECT_EQ (undoSteps(), juce::StringArray ("Toggle step"));
    gesture ({ 5 * 16 + 2 }, true);
    EXPECT_TRUE (snareSteps().empty()) << "a second Ctrl-click clears the position in every bar";

    // A step outside the loop changes alone; without Ctrl a loop step changes alone too.
    gesture ({ 2 }, true);
    gesture ({ 40 }, false);
    EXPECT_EQ (snareSteps(), (std::vector<int> { 2, 40 }));

    // A Ctrl drag draws every passed position in every loop bar.
    gesture ({ 36, 37 }, true);
    EXPECT_EQ (snareSteps(), (std::vector<int> { 2, 36, 37, 40, 52, 53, 68, 69, 84, 85 }));
    EXPECT_EQ (undoSteps()[0], "Draw steps");
}

TEST_F (NoteStrip, IdleStripAndUnchangedGesturesRecordNothing)
{
    drag.dragTo (5);
    drag.finish();
    EXPECT_TRUE (snareSteps().empty());
    EXPECT_FALSE (service.getUndoManager().canUndo());

    // Erasing over empty steps changes nothing and leaves no step behind.
    gesture ({ 20, 15 });
    EXPECT_FALSE (service.getUndoManager().canUndo());
}
} // namespace
