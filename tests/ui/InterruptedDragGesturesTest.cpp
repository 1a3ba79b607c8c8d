// Drags cut short, heard as a host hears them: every change gesture that a drag in the editor
// begins on a host parameter ends exactly once, whatever takes the drag away before its release
// (Escape on the EQ editor, another track, a wheel turn, a screen or theme switch, a state load,
// the editor window closing), and the next drag of the same control begins afresh. A knob held
// while another track is chosen leaves that track's parameter alone for the rest of the drag.

#include "MessageLoop.h"
#include "ui/GestureCounter.h"
#include "ui/HeldGrip.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/GVMachineAudioProcessorEditor.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace grovik;
using brindlex::test::GestureCounter;
using brindlex::test::HeldGrip;
using brindlex::test::moveHeldFurther;
using brindlex::test::pointerEvent;
using brindlex::test::pressAndMoveHeld;
using brindlex::test::releaseHeld;
using InterruptedEditor = GVMachineAudioProcessorEditor;

// The fixture keeps one processor and one gesture count for the whole test, while the editor may
// be destroyed and opened again within it. Member order matters: the counter listens to the
// processor's parameters before an editor exists, and stops listening while the processor is still
// alive.
struct InterruptedDrags : ::testing::Test
{
    GrovikAudioProcessor processor;
    GestureCounter gestures { processor };
    std::unique_ptr<InterruptedEditor> editor = openEditor();

    // The editor goes first, so the theme change below finds none to rebuild. The messages are
    // drained before the palette is put back, so nothing still queued from the theme change can
    // run after it.
    ~InterruptedDrags() override
    {
        editor.reset();
        processor.setUiTheme (false);
        brindlex::test::drainMessages ("the theme back to dark");
        theme::applyPalette (0);
    }

    std::unique_ptr<InterruptedEditor> openEditor()
    {
        // JUCE hands the new editor to its caller to own, so the unique_ptr takes it and resetting
        // that pointer closes the window.
        return std::unique_ptr<InterruptedEditor> (dynamic_cast<InterruptedEditor*> (processor.createEditor()));
    }

    // Looked up at every call, because a theme switch replaces the root view: a reference kept
    // from before would point at a destroyed one.
    RootViewV2& root() { return *editor->getRootView(); }

    // The reference holds only until the EQ editor closes. Interruptions therefore reach the
    // editor again through the root view.
    EqEditorView& eqEditor (int track = 2)
    {
        root()._openEqEditor (track);
        return *root().eqEditor;
    }

    InstrumentContainerView& instrumentScreen (int page)
    {
        // Toggling is done only from the off state, so a second call leaves an open panel open.
        // The button is set without a notification, which is why the panel's toggle has to be
        // called by hand after it.
        if (! root().instrumentToggle.getToggleState())
        {
            root().instrumentToggle.setToggleState (true, juce::dontSendNotification);
            root()._toggleInstrumentPanel();
        }
        root().instrumentPanel.showPage (page);
        return root().instrumentPanel;
    }

    static HeldGrip knob (juce::Slider& slider) { return brindlex::test::knobGrip (slider); }
    // The point is where the band's handle stands at this moment. Once a drag has moved the band,
    // a new grip must be taken to hit it.
    static HeldGrip handle (EqCurveView& curve, int band) { return { &curve, curve.handlePosition (band) }; }
};

struct DragInterruption
{
    const char* name;
    // A function rather than a stored grip, since it runs twice per case: before the first drag,
    // and again for the repeat, when the control may belong to a new editor or root view.
    std::function<HeldGrip (InterruptedDrags&)> grip;
    // What happens while the button is held. The release follows when the control is still there.
    std::function<void (InterruptedDrags&)> interrupt;
};

// Destroys the held control along with the editor, so no release follows and only the teardown can
// end the gesture.
void closeEditorMidDrag (InterruptedDrags& t) { t.editor.reset(); }

void escapeMidDrag (InterruptedDrags& t)
{
    ASSERT_NE (t.root().eqEditor, nullptr);
    EXPECT_TRUE (t.root().eqEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The wait lets the closing finish on the message loop, so that the caller's check whether the
    // control still exists comes after it.
    brindlex::test::pumpUntil ([&t] { return t.root().eqEditor == nullptr; }, "the EQ editor closed by Escape");
}

TEST_F (InterruptedDrags, EveryGestureBegunEndsOnceWhateverTakesTheDragAway)
{
    // Taken before any case has dragged anything. The state-load case captures it by reference, so
    // it has to outlive the table below.
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);
    const DragInterruption interruptions[] = {
        { "an EQ handle, Escape", [] (InterruptedDrags& t) { return handle (t.eqEditor().curve, 1); }, escapeMidDrag },
        { "an EQ knob, Escape", [] (InterruptedDrags& t) { return knob (t.eqEditor().sliders[4]->slider); }, escapeMidDrag },
        { "an EQ handle, the editor window closed", [] (InterruptedDrags& t) { return handle (t.eqEditor().curve, 3); },
          closeEditorMidDrag },
        { "an EQ knob, the editor window closed", [] (InterruptedDrags& t) { return knob (t.eqEditor().sliders[2]->slider); },
          closeEditorMidDrag },
        { "an EQ handle, another track", [] (InterruptedDrags& t) { return handle (t.eqEditor().curve, 2); },
          [] (InterruptedDrags& t) { t.root().eqEditor->setTrack (7); } },
        { "an EQ knob, another track", [] (InterruptedDrags& t) { return knob (t.eqEditor().sliders[0]->slider); },
          [] (InterruptedDrags& t) { t.root().eqEditor->setTrack (7); } },
        { "an EQ handle, a wheel turn on it",
          [] (InterruptedDrags& t) { return handle (t.eqEditor().curve, 1); },
          [] (InterruptedDrags& t) {
              auto& curve = t.root().eqEditor->curve;
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = 0.25f;
              // Asked for after the drag has already moved band 1, so the wheel turns over the
              // handle's present place and not over the point pressed.
              const auto at = curve.handlePosition (1);
              curve.mouseWheelMove (pointerEvent (curve, at, at), wheel);
          } },
        { "an EQ handle, a wheel turn on another band",
          [] (InterruptedDrags& t) { return handle (t.eqEditor().curve, 1); },
          [] (InterruptedDrags& t) {
              auto& curve = t.root().eqEditor->curve;
              juce::MouseWheelDetails wheel {};
              wheel.deltaY = -0.25f;
              // Band 4 is turned while band 1 stays held. Gestures are counted per parameter, so
              // an end sent to the wrong band shows as one unmatched end and one gesture still
              // open.
              const auto at = curve.handlePosition (4);
              curve.mouseWheelMove (pointerEvent (curve, at, at), wheel);
          } },
        { "a sound-page knob, the editor window closed",
          [] (InterruptedDrags& t) {
              return knob (t.instrumentScreen (InstrumentContainerView::soundPage).editView.getKnob (3).slider);
          },
          closeEditorMidDrag },
        { "a sound-page knob, another track",
          [] (InterruptedDrags& t) {
              // Nothing here chooses a track, so the repeated drag grips this knob with track 9
              // still selected by the interruption.
              return knob (t.instrumentScreen (InstrumentContainerView::soundPage).editView.getKnob (0).slider);
          },
          [] (InterruptedDrags& t) { t.root().instrumentPanel.selectTrack (9); } },
        { "a sound-page knob, the pads screen shown",
          [] (InterruptedDrags& t) {
              return knob (t.instrumentScreen (InstrumentContainerView::soundPage).editView.getKnob (1).slider);
          },
          [] (InterruptedDrags& t) {
              // The reverse of what instrumentScreen does. The repeated grip then finds the button
              // off and opens the panel again.
              t.root().instrumentToggle.setToggleState (false, juce::dontSendNotification);
              t.root()._toggleInstrumentPanel();
          } },
        { "a sound-page knob, a state load",
          [] (InterruptedDrags& t) {
              return knob (t.instrumentScreen (InstrumentContainerView::soundPage).editView.getKnob (2).slider);
          },
          [&savedState] (InterruptedDrags& t) {
              t.processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
              // Lets whatever the load posted to the message loop run while the button is still
              // held, before the release is sent.
              brindlex::test::drainMessages ("the state load");
          } },
        { "a send knob, the editor window closed",
          [] (InterruptedDrags& t) { return knob (t.instrumentScreen (InstrumentContainerView::fxPage).fxPanel.buses[1]->slot1->volumeKnob.slider); },
          closeEditorMidDrag },
        { "an LFO knob, the editor window closed",
          [] (InterruptedDrags& t) { return knob (t.instrumentScreen (InstrumentContainerView::modPage).lfoPanel.slots[2]->rateKnob.slider); },
          closeEditorMidDrag },
        { "a master knob, the editor window closed", [] (InterruptedDrags& t) { return knob (t.root().padBank.masterStrip.lowKnob.slider); },
          closeEditorMidDrag },
        { "a master knob, a theme switch rebuilding the editor",
          [] (InterruptedDrags& t) { return knob (t.root().padBank.masterStrip.punchKnob.slider); },
          [] (InterruptedDrags& t) {
              // The editor object stays and its root view is replaced. Waiting for the old view to
              // be destroyed ensures that the switch has really taken the held knob away before
              // the gestures are checked.
              const juce::Component::SafePointer<RootViewV2> before (t.editor->getRootView());
              t.processor.setUiTheme (true);
              brindlex::test::pumpUntil ([&before] { return before == nullptr; }, "the old root view gone");
          } },
        { "the master volume, the editor window closed",
          [] (InterruptedDrags& t) {
              // The card's knob is read only after this click handler has run, since the card is
              // what the click brings up.
              t.root().volumeMeter.onClick();
              return knob (t.root().masterVolumeCard->knob->slider);
          },
          closeEditorMidDrag },
    };

    for (const auto& c : interruptions)
    {
        SCOPED_TRACE (c.name);
        if (editor == nullptr)
            editor = openEditor();
        // The count runs on through all cases and is never reset, so each case compares with its
        // own starting value.
        const int begunBefore = gestures.begins;
        const auto grip = c.grip (*this);
        // Becomes null when the component is destroyed, whereas the grip's raw pointer would be
        // left dangling. It decides below whether there is still a control to release.
        const juce::Component::SafePointer<juce::Component> control (grip.control);
        pressAndMoveHeld (grip);
        EXPECT_GT (gestures.begins, begunBefore) << "the press began a gesture";
        c.interrupt (*this);
        if (control != nullptr)
            releaseHeld (grip);
        // One press ended twice goes 0, 1, 0 and then lists an unmatched end; one never ended
        // stays at 1 and is listed as open. Either makes this fail.
        EXPECT_TRUE (gestures.balanced()) << gestures.describe();

        // The same control dragged again, from a fresh start: one more gesture, ended once.
        if (editor == nullptr)
            editor = openEditor();
        const auto again = c.grip (*this);
        pressAndMoveHeld (again);
        releaseHeld (again);
        EXPECT_TRUE (gestures.balanced()) << "dragged again: " << gestures.describe();

        root()._closeEqEditor();
        // Clears what a failed case left behind. An open count of 1 carried over would make the
        // next begin of that parameter look nested and blame the wrong case.
        gestures.nestedBegins.clear();
        gestures.unmatchedEnds.clear();
        gestures.openGestures.clear();
    }
}

// A second pointer chooses another track while a knob of the first is held: the knob now shows
// the new track's parameter, but the stroke was the first track's and ends at the change. The
// rest of that drag and its release write nothing to either track; the next press drags the new
// track's parameter.
TEST_F (InterruptedDrags, AKnobHeldAcrossATrackChangeLeavesTheNewTracksParameterUntouched)
{
    struct HeldAcrossTracks
    {
        const char* name;
        // Returns the view itself, because the same knob serves both tracks: choosing a track
        // changes its parameter pointer and not the control.
        std::function<ParameterSliderView&(InterruptedDrags&)> knob;
        std::function<void (InterruptedDrags&, int track)> chooseTrack;
    };
    const auto soundPageKnob = [] (int index) {
        return [index] (InterruptedDrags& t) -> ParameterSliderView& {
            auto& page = t.instrumentScreen (InstrumentContainerView::soundPage).editView;
            // The knob's own page is shown first, so a knob from another page is not dragged while
            // hidden.
            page.showKnobPage (InstrumentEditView::knobDefs[(size_t) index].page);
            return page.getKnob (index);
        };
    };
    // What a touch on a track's row in the beat editor does.
    const auto fromTheBeatEditor = [] (InterruptedDrags& t, int track) {
        t.root().beatEditor.onDidSelectTrack (track);
    };
    const HeldAcrossTracks cases[] = {
        { "Volume", soundPageKnob (0), fromTheBeatEditor },
        { "Send 3", soundPageKnob (1), fromTheBeatEditor },
        { "Pitch", soundPageKnob (3), fromTheBeatEditor },
        { "an EQ gain, the EQ editor turned to another track",
          [] (InterruptedDrags& t) -> ParameterSliderView& { return *t.eqEditor (0).sliders[4]; },
          [] (InterruptedDrags& t, int track) { t.root().eqEditor->setTrack (track); } },
    };

    // The EQ case opens its editor on track 0 by number, so firstTrack has to stay 0 to match it.
    constexpr int firstTrack = 0, otherTrack = 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        root()._selectInstrumentTrack (firstTrack);
        auto& knob = c.knob (*this);
        auto* first = knob.parameter;
        ASSERT_NE (first, nullptr);
        // A trial change and back, with no button held, to learn the other track's parameter and
        // give it a known value before the drag starts.
        c.chooseTrack (*this, otherTrack);
        auto* other = knob.parameter;
        ASSERT_NE (other, first) << "the knob shows the other track's parameter";
        other->setValueNotifyingHost (0.9f);
        c.chooseTrack (*this, firstTrack);
        ASSERT_EQ (knob.parameter, first);

        // The local knob hides the fixture's function of that name, hence this->.
        const auto grip = this->knob (knob.slider);
        const int firstBegins = gestures.beginsOf[first->getParameterIndex()];
        const float firstBefore = first->getValue();
        pressAndMoveHeld (grip);
        ASSERT_EQ (gestures.beginsOf[first->getParameterIndex()], firstBegins + 1);
        const float firstDragged = first->getValue();
        // Without a real movement here, the later check that the first track keeps its dragged
        // value would prove nothing.
        ASSERT_NE (firstDragged, firstBefore) << "the drag moved the first track's knob";

        c.chooseTrack (*this, otherTrack);
        ASSERT_EQ (knob.parameter, other);
        EXPECT_TRUE (gestures.stillOpen().empty())
            << "the first track's stroke ended at the change: " << gestures.describe();
        // Counted after the change, so writes made by setting 0.9 or by choosing the track are
        // left out and only the rest of the drag is measured.
        const int otherWrites = gestures.writesTo[other->getParameterIndex()];
        const int otherBegins = gestures.beginsOf[other->getParameterIndex()];
        moveHeldFurther (grip);
        releaseHeld (grip);

        EXPECT_FLOAT_EQ (other->getValue(), 0.9f) << "the other track's parameter stays untouched";
        // A write of the same 0.9 would pass the value check above, so the number of writes is
        // compared as well.
        EXPECT_EQ (gestures.writesTo[other->getParameterIndex()], otherWrites);
        EXPECT_EQ (gestures.beginsOf[other->getParameterIndex()], otherBegins);
        EXPECT_FLOAT_EQ (first->getValue(), firstDragged) << "nor does the rest of the drag reach the first track";
        EXPECT_TRUE (gestures.balanced()) << gestures.describe();

        // A new press drags the track the knob shows now.
        pressAndMoveHeld (grip);
        // The old grip still serves, since the slider was never destroyed and only its parameter
        // changed.
        releaseHeld (grip);
        EXPECT_EQ (gestures.beginsOf[other->getParameterIndex()], otherBegins + 1);
        EXPECT_NE (other->getValue(), 0.9f);
        EXPECT_TRUE (gestures.balanced()) << "dragged again: " << gestures.describe();

        // Both tracks go back to their defaults for the next case. These writes are counted too,
        // but each case takes its own counts before comparing.
        other->setValueNotifyingHost (other->getDefaultValue());
        first->setValueNotifyingHost (first->getDefaultValue());
        root()._closeEqEditor();
    }
}
} // namespace
