// Every drag of the step editor is one undo step of its own, stored at the release. Another edit
// that opens its own undo step while the button is held (a pad note learned from MIDI input, a
// note edit of the same track) keeps that step: the drag lands on top of it, the view keeps
// showing the drag over the reload the other edit causes, and one undo takes back the drag alone.

#include "PointerGestures.h"
#include "../StepEditorRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace grovik;
using namespace brindlex::test;

// The dragged rows, the note and lock readers and the second interfering edit share this track, so
// the drag and the other edit meet on the same data. The FX case is addressed by pad and row
// instead and does not depend on it.
constexpr int interleavedTrack = 2;

// One fixture instance runs through all combinations of drag and other edit, so state carries over
// between them and the test resets it itself. The readers below return step lists as text, which
// lets project data and view data be compared with the same literals and makes a failure readable.
struct InterleavedDrag : ::testing::Test, StepEditorRig
{
    int pad = service.getSelectedBeatSlot();

    // The parameter and lock views have no track argument in the gestures below, so the track has
    // to be selected before a drag starts; the readers then look at the track that was edited.
    InterleavedDrag() { processor->setSelectedInstrumentTrack (interleavedTrack); }

    // A press, a move or a release on a track row, pressed on step button `pressed` with the
    // pointer over step button `over`, as the row hears it from the pressed button.
    void rowEvent (int kind, int pressed, int over)
    {
        // JUCE keeps sending drag and release events to the component that took the press,
        // wherever the pointer goes. The event is therefore built on the pressed button even when
        // the pointer is over another one.
        auto& row = rowOf (interleavedTrack);
        auto& pressedButton = row.getStepButton (pressed);
        auto& overButton = row.getStepButton (over);
        const auto down = pressedButton.getLocalBounds().getCentre().toFloat();
        // Converts the centre of the other button into the pressed button's coordinates. For
        // pressed 1 and over 6 the result lies outside button 1, five buttons along, and the row
        // has to work out the step from that.
        const auto at = pressedButton.getLocalPoint (&overButton, overButton.getLocalBounds().getCentre()).toFloat();
        const auto e = pointerEvent (pressedButton, at, down);
        // Kind 0 is the press and 1 a move; any other value releases, and the cases pass 2.
        if (kind == 0)
            row.mouseDown (e);
        else if (kind == 1)
            row.mouseDrag (e);
        else
            row.mouseUp (e);
    }

    // One gesture on a view in its own coordinates: press at the first point, then moves.
    struct Pointer
    {
        juce::Component& view;
        // The press point goes into every event of the gesture. The state of the drag lives in the
        // view and not here, so the second half of a case can build a new Pointer with the same
        // press point and carry on without pressing again.
        juce::Point<float> down;
        void press() { view.mouseDown (pointerEvent (view, down, down)); }
        void move (juce::Point<float> p) { view.mouseDrag (pointerEvent (view, p, down)); }
        void release (juce::Point<float> p) { view.mouseUp (pointerEvent (view, p, down)); }
    };

    // Both ends of the range are included. Without a note in the range the result is an empty
    // string, which is what a case with no starting notes expects as its `before`.
    juce::String noteSteps (int from, int to) const
    {
        juce::StringArray on;
        for (int s : steps (interleavedTrack))
            if (s >= from && s <= to)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    }

    // Writes each event as step:velocity, such as "4:127", in the order the slot holds them.
    // Nothing is sorted here, so the expected strings also rely on the events being in step order.
    juce::String velocities (int from, int to) const
    {
        juce::StringArray v;
        for (const auto& e : service.getBeatSlot (pad)->events[(size_t) interleavedTrack])
            if (e.step >= from && e.step <= to)
                v.add (juce::String (e.step) + ":" + juce::String (e.velocity));
        return v.joinIntoString (" ");
    }

    // Reads a view's own copy of the notes, where velocity 0 marks an empty column. Columns count
    // within the shown bar, so they match the step numbers of noteSteps only while the first bar
    // is shown.
    static juce::String shownNotes (const BarNotes& notes, int from, int to)
    {
        juce::StringArray on;
        for (int c = from; c <= to; ++c)
            if (notes[(size_t) c].velocity > 0)
                on.add (juce::String (c));
        return on.joinIntoString (" ");
    }

    // Uses the same format as velocities(), so one expected string serves both the project and the
    // view.
    static juce::String shownVelocities (const BarNotes& notes, int from, int to)
    {
        juce::StringArray v;
        for (int c = from; c <= to; ++c)
            if (notes[(size_t) c].velocity > 0)
                v.add (juce::String (c) + ":" + juce::String (notes[(size_t) c].velocity));
        return v.joinIntoString (" ");
    }

    // The x is the middle of the column, computed from the component's current width; the y is a
    // fixed 14 pixels from the top, so that the press lands in the note strip and not in a lane
    // below it.
    juce::Point<float> stripPoint (juce::Component& lanes, int column) const
    {
        return { lanecolumns::cellX (column, lanes.getWidth()) + lanecolumns::cellWidth (lanes.getWidth()) / 2.0f,
                 14.0f };
    }
};

// What one drag view does: its tab and starting notes, the first half of the drag (press and
// moves), the second half (moves and release), the project data the drag edits and what the
// view shows of it, before the drag, after its first half and after the release.
struct DragCase
{
    const char* name = "";
    // Runs after the pad is cleared and before the undo history is, so notes added here belong to
    // the starting state and cannot be undone by the test.
    std::function<void (InterleavedDrag&)> setUp;
    // The halves form one gesture: the first must leave the button down, and the second must use
    // the same press point and end with the release.
    std::function<void (InterleavedDrag&)> firstHalf, secondHalf;
    // `stored` asks the service and `shown` asks the view, which may differ while the button is
    // held.
    std::function<juce::String (InterleavedDrag&)> stored, shown;
    // An empty `before` stands for a drag that starts with nothing in its range; only the velocity
    // case sets it.
    juce::String before, middle, after;
    juce::String undoName;
};

// Another edit that opens its own undo step while the button is held.
struct OtherEdit
{
    const char* name;
    // Must open exactly one undo step, because the test expects its second undo to remove this
    // edit and nothing more.
    std::function<void (InterleavedDrag&)> make;
    std::function<bool (InterleavedDrag&)> isPresent;
};

// The lambdas receive the fixture as an argument, so the table can be built without one. Helper
// lambdas are captured by value because they are locals of this function and the cases outlive it.
std::vector<DragCase> interleavedDragCases()
{
    using T = InterleavedDrag;
    // The vector gets its full size first because references to its elements are held while it is
    // filled; growing it later could move the elements and leave those references dangling.
    std::vector<DragCase> cases (6);

    auto& row = cases[0];
    row.name = "step row drag";
    row.setUp = [] (T& t) { t.editor->selectTab (0); };
    row.firstHalf = [] (T& t) {
        t.rowEvent (0, 1, 1);
        t.rowEvent (1, 1, 2);
        t.rowEvent (1, 1, 3);
    };
    row.secondHalf = [] (T& t) {
        // The pointer jumps from step 3 to step 6 in a single move. The expected result includes 4
        // and 5, so the row has to fill the steps it passed over.
        t.rowEvent (1, 1, 6);
        t.rowEvent (2, 1, 6);
    };
    row.stored = [] (T& t) { return t.noteSteps (0, 7); };
    row.shown = [] (T& t) {
        juce::StringArray on;
        for (int i = 0; i <= 7; ++i)
            if (t.button (interleavedTrack, i).getToggleState())
                on.add (juce::String (i));
        return on.joinIntoString (" ");
    };
    row.middle = "1 2 3";
    row.after = "1 2 3 4 5 6";
    row.undoName = "Drag toggle steps";

    // The top edge of a cell stands for the highest velocity, which is why touched columns are
    // expected to read 127.
    const auto velocityTop = [] (T& t, int column) {
        const auto cell = t.editor->paramLanes.cellBounds (StepParamsView::velocityLane, column);
        return juce::Point<float> (cell.getCentreX(), cell.getY());
    };
    auto& velocity = cases[1];
    velocity.name = "velocity lane drag";
    velocity.setUp = [] (T& t) {
        t.editor->selectTab (1);
        // The drag changes the velocity of existing notes, so columns 0 to 5 need notes first;
        // they start at 100.
        for (int s = 0; s <= 5; ++s)
            t.service.setStepActive (interleavedTrack, s, true, true);
    };
    velocity.firstHalf = [velocityTop] (T& t) {
        T::Pointer p { t.editor->paramLanes, velocityTop (t, 0) };
        p.press();
        p.move (velocityTop (t, 1));
        p.move (velocityTop (t, 2));
    };
    velocity.secondHalf = [velocityTop] (T& t) {
        T::Pointer p { t.editor->paramLanes, velocityTop (t, 0) };
        // This move goes from column 2 straight to 4. Column 3 is expected to stay at 100: unlike
        // the step row, this lane changes the columns the pointer lands on and not those in
        // between.
        p.move (velocityTop (t, 4));
        p.release (velocityTop (t, 4));
    };
    velocity.stored = [] (T& t) { return t.velocities (0, 5); };
    velocity.shown = [] (T& t) { return T::shownVelocities (t.editor->paramLanes.barNotes, 0, 5); };
    velocity.before = "0:100 1:100 2:100 3:100 4:100 5:100";
    velocity.middle = "0:127 1:127 2:127 3:100 4:100 5:100";
    velocity.after = "0:127 1:127 2:127 3:100 4:127 5:100";
    velocity.undoName = "Draw velocity";

    // The note strips over the PARAM and the LOCK lanes.
    for (int tab : { 1, 2 })
    {
        auto& strip = cases[tab == 1 ? 2 : 3];
        strip.name = tab == 1 ? "PARAM note strip drag" : "LOCK note strip drag";
        // The two views have different types, so both are cast to their common base for the
        // conditional. `tab` is captured by value because the lambda is called long after the loop
        // has ended.
        const auto view = [tab] (T& t) -> juce::Component& {
            return tab == 1 ? (juce::Component&) t.editor->paramLanes : (juce::Component&) t.editor->lockLanes;
        };
        strip.setUp = [tab] (T& t) {
            t.editor->selectTab (tab);
            t.editor->timerCallback();
        };
        strip.firstHalf = [view] (T& t) {
            T::Pointer p { view (t), t.stripPoint (view (t), 1) };
            p.press();
            // Moving from column 1 directly to 3 must also draw 2, giving "1 2 3"; the second half
            // fills 4 and 5 in the same way.
            p.move (t.stripPoint (view (t), 3));
        };
        strip.secondHalf = [view] (T& t) {
            T::Pointer p { view (t), t.stripPoint (view (t), 1) };
            p.move (t.stripPoint (view (t), 6));
            p.release (t.stripPoint (view (t), 6));
        };
        strip.stored = [] (T& t) { return t.noteSteps (0, 7); };
        strip.shown = [tab] (T& t) {
            return T::shownNotes (tab == 1 ? t.editor->paramLanes.barNotes : t.editor->lockLanes.barNotes, 0, 7);
        };
        strip.middle = "1 2 3";
        strip.after = "1 2 3 4 5 6";
        strip.undoName = "Draw steps";
    }

    // The first lane is looked up when the lambda runs, after the tab has been set up, so the case
    // does not depend on which lock that lane holds.
    const auto lockTop = [] (T& t, int step) {
        auto& v = t.editor->lockLanes;
        const auto cell = v.cellBounds (v.lanes[0], step);
        return juce::Point<float> (cell.getCentreX(), cell.getY());
    };
    // A value of 0 means that the step has no lock. The locks are passed in so that the same code
    // reads the service's data and the view's copy.
    const auto lockedSteps = [] (T& t, const locks::Lane& locks) {
        juce::StringArray on;
        for (int s = 0; s <= 7; ++s)
            if (getStepLock (locks, interleavedTrack, t.editor->lockLanes.lanes[0], s) != 0)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    };
    auto& lock = cases[4];
    lock.name = "lock lane stroke";
    lock.setUp = [] (T& t) {
        t.editor->selectTab (2);
        t.editor->timerCallback();
    };
    lock.firstHalf = [lockTop] (T& t) {
        T::Pointer p { t.editor->lockLanes, lockTop (t, 1) };
        p.press();
        p.move (lockTop (t, 3));
    };
    lock.secondHalf = [lockTop] (T& t) {
        T::Pointer p { t.editor->lockLanes, lockTop (t, 1) };
        p.move (lockTop (t, 5));
        p.release (lockTop (t, 5));
    };
    lock.stored = [lockedSteps] (T& t) { return lockedSteps (t, t.service.getStepLocks (t.pad)); };
    lock.shown = [lockedSteps] (T& t) { return lockedSteps (t, t.editor->lockLanes.locks); };
    // The stroke lands on 1 and then 3, and step 2 stays without a lock; the later move to 5
    // likewise skips 4.
    lock.middle = "1 3";
    lock.after = "1 3 5";
    lock.undoName = "Draw locks";

    const auto fxCell = [] (T& t, int column) { return t.editor->fxLane.cellBounds (0, column).getCentre(); };
    // Reads row 0, the row that fxCell aims at; 0 is an empty cell.
    const auto paintedSteps = [] (const FxLanes& lanes) {
        juce::StringArray on;
        for (int s = 0; s <= 7; ++s)
            if (lanes.get (0, s) != 0)
                on.add (juce::String (s));
        return on.joinIntoString (" ");
    };
    auto& fx = cases[5];
    fx.name = "FX row paint";
    fx.setUp = [] (T& t) { t.editor->selectTab (3); };
    fx.firstHalf = [fxCell] (T& t) {
        T::Pointer p { t.editor->fxLane, fxCell (t, 2) };
        p.press();
        p.move (fxCell (t, 4));
    };
    fx.secondHalf = [fxCell] (T& t) {
        T::Pointer p { t.editor->fxLane, fxCell (t, 2) };
        p.move (fxCell (t, 6));
        p.release (fxCell (t, 6));
    };
    fx.stored = [paintedSteps] (T& t) { return paintedSteps (t.service.getFxLanes (t.pad)); };
    fx.shown = [paintedSteps] (T& t) { return paintedSteps (t.editor->fxLane.lanes); };
    // The paint starts at 2 and jumps to 4, and 3 is filled on the way.
    fx.middle = "2 3 4";
    fx.after = "2 3 4 5 6";
    fx.undoName = "Edit FX steps";
    return cases;
}

TEST_F (InterleavedDrag, EveryDragIsItsOwnUndoStepWhenAnotherEditOpensOneMidDrag)
{
    // Neither edit touches what the drag readers look at: the pad note is no step data, and step
    // 40 lies beyond their range of 0 to 7. Its note is still on the dragged track, so that track
    // changes under the running drag.
    const OtherEdit otherEdits[] = {
        { "a pad note learned from MIDI", [] (InterleavedDrag& t) { t.service.setPadNote (t.pad, 60); },
          [] (InterleavedDrag& t) { return t.service.getPadNote (t.pad) == 60; } },
        { "a click on another step of the dragged track",
          [] (InterleavedDrag& t) { t.service.setStepActive (interleavedTrack, 40, true, true); },
          [] (InterleavedDrag& t) { return t.noteSteps (40, 40) == "40"; } },
    };

    for (const auto& drag : interleavedDragCases())
    {
        for (const auto& other : otherEdits)
        {
            SCOPED_TRACE (juce::String (drag.name) + " with " + other.name);
            // Clears what the previous combination left behind, such as the velocity case's notes,
            // and puts the pad notes back so that the MIDI edit is not already present.
            service.clearPad (pad);
            service.resetPadNotes();
            drag.setUp (*this);
            // From here the history holds just what follows: the other edit, then the drag on top.
            // Clearing before setUp would leave its notes in the history as well.
            service.getUndoManager().clearUndoHistory();
            // A wrong starting state makes the later comparisons meaningless, so this stops the
            // whole test, including the remaining combinations.
            ASSERT_EQ (drag.stored (*this), drag.before);

            drag.firstHalf (*this);
            other.make (*this);
            // No timer tick runs between the other edit and this check, so the view has to be
            // right at once.
            EXPECT_EQ (drag.shown (*this), drag.middle) << "the view keeps the drag over the other edit's reload";
            drag.secondHalf (*this);

            EXPECT_EQ (drag.stored (*this), drag.after);
            EXPECT_TRUE (other.isPresent (*this));
            // The drag began first but is stored last, so its name is on top of the history.
            EXPECT_EQ (service.getUndoManager().getUndoDescription(), drag.undoName);
            EXPECT_EQ (drag.shown (*this), drag.after) << "the view shows the project after the release";

            service.getUndoManager().undo();
            EXPECT_EQ (drag.stored (*this), drag.before) << "one undo takes back the whole drag";
            EXPECT_TRUE (other.isPresent (*this)) << "and leaves the other edit";
            // Had the other edit been merged into the drag's step, the first undo would already
            // have removed it. It takes this second one, after which the project is back at the
            // state setUp left.
            service.getUndoManager().undo();
            EXPECT_FALSE (other.isPresent (*this));
            EXPECT_EQ (drag.stored (*this), drag.before);
        }
    }
}
} // namespace
