// The three panels under the pads: the master strip's knobs and texts, the swing panel's
// toggles and their undo steps, and the pad-note panel's keys, learning and "Reset all".

#include "MessageLoop.h"
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/MasterStripView.h"
#include "ui/beats/PadNotePanel.h"
#include "ui/beats/SwingTracksPanel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace
{
using namespace grovik;
using brindlex::test::mouseEventWith;

using brindlex::test::drainMessages;

// Checks the panels one at a time on a real processor and project service, without the bank that
// normally surrounds them. A test builds a panel on the stack, gives it a size, and works its
// buttons, keys or callbacks. It then compares the panel's state with the project, the undo list
// and the processor's learn word. Clicks are posted, so the queue is drained before the result is
// read. With no bank to pass on the project's notices, the swing test refreshes its panel itself.
struct PanelFixture : ::testing::Test
{
    // Created before the service reference that is taken from it. The panels are locals of the
    // test bodies, so they are gone before the fixture releases the processor.
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();

    juce::StringArray undoNames() const { return service.getUndoManager().getUndoDescriptions(); }
    juce::String lastUndo() const { return service.getUndoManager().getUndoDescription(); }
};

// ---- Master strip ----------------------------------------------------------------------------

TEST (MasterStrip, ValueTexts)
{
    struct Case
    {
        // The formatters are static functions, so the table can hold plain pointers to them and
        // the test needs neither a strip nor a processor.
        juce::String (*text) (double);
        double value;
        const char* expected;
    };
    // Values are rounded before the text is chosen: 0.04 dB on either side of zero rounds to 0.0
    // and loses its sign, and a punch of 0.004 is 0.4%, which rounds to 0 and reads "Off". Swing
    // maps 0 to 1 onto 50% to 75%, with "Off" in place of 50%.
    const Case cases[] = {
        { MasterStripView::swingValueText, 0.0, "Off" },     { MasterStripView::swingValueText, 0.04, "51%" },
        { MasterStripView::swingValueText, 0.48, "62%" },    { MasterStripView::swingValueText, 1.0, "75%" },
        { MasterStripView::decibelValueText, 0.0, "0 dB" },  { MasterStripView::decibelValueText, 0.04, "0 dB" },
        { MasterStripView::decibelValueText, -0.04, "0 dB" }, { MasterStripView::decibelValueText, 3.5, "+3.5 dB" },
        { MasterStripView::decibelValueText, -9.0, "-9.0 dB" }, { MasterStripView::decibelValueText, 9.0, "+9.0 dB" },
        { MasterStripView::punchValueText, 0.0, "Off" },     { MasterStripView::punchValueText, 0.004, "Off" },
        { MasterStripView::punchValueText, 0.01, "1%" },     { MasterStripView::punchValueText, 0.75, "75%" },
        { MasterStripView::punchValueText, 1.0, "100%" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.text (c.value), c.expected) << c.value;
}

TEST_F (PanelFixture, MasterKnobsFollowTheirParametersAndDoubleClickResets)
{
    MasterStripView strip (*processor);
    strip.setSize (452, 82);
    auto& state = processor->getParameterState();

    // The parameter takes a value from 0 to 1, so the real value is converted through the
    // parameter's own range.
    auto setParameter = [&state] (const char* id, float value) {
        auto* parameter = state.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    // These values lie away from the defaults, so the double-click further down has something to
    // reset.
    setParameter ("MasterLow", 3.5f);
    setParameter ("Swing", 0.04f);
    setParameter ("MasterPunch", 0.2f);
    drainMessages ("the attachments' updates");
    EXPECT_EQ (strip.lowKnob.getValueText(), "+3.5 dB");
    EXPECT_EQ (strip.swingKnob.getValueText(), "51%");
    EXPECT_EQ (strip.punchKnob.getValueText(), "20%");

    // Steps: Swing moves in 0.04, Punch in 0.01, the EQ keeps the parameter's 0.1 dB.
    EXPECT_DOUBLE_EQ (strip.swingKnob.slider.getInterval(), 0.04);
    EXPECT_DOUBLE_EQ (strip.punchKnob.slider.getInterval(), 0.01);
    EXPECT_NEAR (strip.lowKnob.slider.getInterval(), 0.1, 1e-6);
    // The EQ knob is marked as bipolar because its value goes both ways from 0; Punch starts at 0
    // and has no such mark.
    EXPECT_TRUE ((bool) strip.lowKnob.slider.getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) strip.punchKnob.slider.getProperties()["bipolar"]);

    for (auto* knob : { &strip.punchKnob, &strip.lowKnob })
    {
        auto& slider = knob->slider;
        slider.mouseDoubleClick (mouseEventWith (slider, { 18, 18 }, juce::ModifierKeys::leftButtonModifier, { 18, 18 }, false, 2));
    }
    // The reset is read back from the parameter and not from the slider, which shows that the
    // double-click reached the processor. Punch returns to 0.75, not to 0.
    EXPECT_NEAR (state.getRawParameterValue ("MasterPunch")->load(), 0.75f, 1e-6f);
    EXPECT_NEAR (state.getRawParameterValue ("MasterLow")->load(), 0.0f, 1e-6f);
    EXPECT_EQ (strip.lowKnob.getValueText(), "0 dB");
    EXPECT_EQ (strip.lowKnob.getTooltip(), strip.lowKnob.slider.getTooltip()) << "the caption shows the knob's tooltip";
}

TEST_F (PanelFixture, MasterStripLayout)
{
    MasterStripView strip (*processor);
    strip.setSize (452, 82);
    // Content 12..440 x 30..72: Swing column 116 with "EDIT" in its last 34 px.
    EXPECT_EQ (strip.editButton.getBounds(), juce::Rectangle<int> (94, 42, 34, 18));
    // The knob takes what "EDIT" leaves of the column: 116 - 34 = 82, so it spans 12 to 94 and the
    // button 94 to 128. The button is centred in the height: 30 + (42 - 18) / 2 = 42.
    EXPECT_EQ (strip.swingKnob.getBounds(), juce::Rectangle<int> (12, 30, 82, 42));
    // The rest, 428 - 116 - 6 = 306, in four parts of 76.
    EXPECT_EQ (strip.lowKnob.getBounds(), juce::Rectangle<int> (134, 30, 76, 42));
    // Punch is the fourth part: 134 + 3 * 76 = 362. 306 / 4 is 76.5, so rounding down leaves the
    // last two pixels before 440 unused.
    EXPECT_EQ (strip.punchKnob.getBounds(), juce::Rectangle<int> (362, 30, 76, 42));
    EXPECT_EQ (strip.swingKnob.slider.getBounds(), juce::Rectangle<int> (0, 3, 36, 36));

    // The side margins take 24 pixels, more than the 20 given, so the content width would be
    // negative and has to end at 0.
    strip.setSize (20, 82);
    for (juce::Component* c : { (juce::Component*) &strip.editButton, (juce::Component*) &strip.swingKnob,
                                (juce::Component*) &strip.lowKnob, (juce::Component*) &strip.punchKnob })
        EXPECT_EQ (c->getWidth(), 0) << "a strip narrower than its margins gives its children no width";
}

// ---- Swing panel -----------------------------------------------------------------------------

TEST_F (PanelFixture, SwingTogglesMirrorTheProjectAndEachClickIsOneNamedStep)
{
    SwingTracksPanel panel (service);
    panel.setSize (452, 82);
    panel.refresh();
    for (auto& button : panel.trackButtons)
        EXPECT_TRUE (button.getToggleState()) << "a new project swings every track";
    EXPECT_EQ (panel.trackButtons[0].getButtonText(), "KICK");
    EXPECT_EQ (panel.trackButtons[11].getButtonText(), "CABASA");

    struct Step
    {
        juce::Button* button;
        const char* undoName;
        std::vector<int> onTracks;
    };
    std::vector<int> all (12);
    std::iota (all.begin(), all.end(), 0);
    std::vector<int> allButSnare = all;
    allButSnare.erase (allButSnare.begin() + 2);
    // The steps build on each other, so their order matters: the second click on track 2 undoes
    // the first, and the last one takes track 2 out of the full set. "All" and "None" share their
    // undo names with the single toggles.
    const Step steps[] = {
        { &panel.noneButton, "Swing off", {} },
        { &panel.trackButtons[2], "Swing on", { 2 } },
        { &panel.trackButtons[2], "Swing off", {} },
        { &panel.allButton, "Swing on", all },
        { &panel.trackButtons[2], "Swing off", allButSnare },
    };
    for (const auto& step : steps)
    {
        const auto before = undoNames().size();
        step.button->triggerClick();
        drainMessages();
        // Nothing tells this panel about the project's change, so it has to read the new state
        // before its toggles are compared.
        panel.refresh();
        // All twelve tracks changed by one button still count as one step.
        EXPECT_EQ (undoNames().size(), before + 1) << step.undoName;
        EXPECT_EQ (lastUndo(), step.undoName);
        std::vector<int> on;
        for (int t = 0; t < 12; ++t)
        {
            if (service.isTrackSwingOn (t))
                on.push_back (t);
            EXPECT_EQ (panel.trackButtons[(size_t) t].getToggleState(), service.isTrackSwingOn (t)) << "the toggle mirrors";
        }
        EXPECT_EQ (on, step.onTracks) << step.undoName;
    }

    // A track clicked twice comes back as it was, in two steps.
    service.getUndoManager().undo();
    // The first undo takes back the last click on track 2, and this one takes back "All". That
    // leads to the state where no track swings, so track 0 is off as well.
    service.getUndoManager().undo();
    EXPECT_FALSE (service.isTrackSwingOn (2));
    EXPECT_FALSE (service.isTrackSwingOn (0));
}

TEST_F (PanelFixture, SwingPanelHeaderLayoutAndKeys)
{
    // The header shows 50% at zero, where the master strip's knob says "Off".
    EXPECT_EQ (SwingTracksPanel::amountText (0.0), "50%");
    EXPECT_EQ (SwingTracksPanel::amountText (0.04), "51%");
    EXPECT_EQ (SwingTracksPanel::amountText (1.0), "75%");

    SwingTracksPanel panel (service);
    panel.setSize (452, 82);
    // Cells: (428 - 20) / 6 = 68 wide, (43 - 4) / 2 = 19 high.
    EXPECT_EQ (panel.trackButtons[0].getBounds(), juce::Rectangle<int> (12, 31, 68, 19));
    // Cells follow each other every 68 + 4 = 72 pixels, so the sixth starts at 12 + 5 * 72 = 372.
    // The second row starts at 31 + 19 + 4 = 54; the half pixel of 39 / 2 is dropped.
    EXPECT_EQ (panel.trackButtons[5].getBounds(), juce::Rectangle<int> (372, 31, 68, 19));
    EXPECT_EQ (panel.trackButtons[6].getBounds(), juce::Rectangle<int> (12, 54, 68, 19));
    EXPECT_EQ (panel.doneButton.getBounds(), juce::Rectangle<int> (400, 8, 40, 16));
    EXPECT_EQ (panel.allButton.getBounds(), juce::Rectangle<int> (316, 8, 32, 16));

    int done = 0;
    panel.onDone = [&done] { ++done; };
    // Escape counts only without modifiers. A false result tells JUCE that the key was not used,
    // and the count of 1 below shows that neither refused key called onDone.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (done, 1);
    EXPECT_TRUE (panel.getWantsKeyboardFocus());
    // The button does not want the focus, so a click on it does not take the keyboard away from
    // the panel that listens for Escape.
    EXPECT_FALSE (panel.doneButton.getWantsKeyboardFocus());
}

// ---- Pad-note panel --------------------------------------------------------------------------

TEST_F (PanelFixture, KeysAssignTheNoteAndStopLearningAndResetAllIsEnabledOnlyWhenNeeded)
{
    PadNotePanel panel (*processor, service);
    panel.setSize (452, 82);
    panel.open (4);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x204);
    // Default notes start at 36 on pad 0, so pad index 4 has 36 + 4 = 40.
    EXPECT_EQ (panel.keyboard.selectedNote, 40) << "pad 5's default note";
    EXPECT_FALSE (panel.resetButton.isEnabled()) << "every pad has its default note";
    EXPECT_TRUE (panel.keyboard.heldNotes.count (36) == 1 && panel.keyboard.heldNotes.count (40) == 0)
        << "other pads' notes are dots, the pad's own is not";

    const auto before = undoNames().size();
    // Asserted and not merely expected, so the test stops here if the panel left the callback
    // unset instead of calling an empty one.
    ASSERT_TRUE (panel.keyboard.onKeyDown);
    panel.keyboard.onKeyDown (62);
    EXPECT_EQ (service.getPadNote (4), 62);
    EXPECT_EQ (processor->padNotes[4].load(), 62) << "the processor plays the pad on its new note";
    EXPECT_EQ (undoNames().size(), before + 1);
    // Choosing a key ends the learning and clears the learn word, unlike a note learned from MIDI,
    // after which learning stays on.
    EXPECT_FALSE (panel.isLearning);
    EXPECT_FALSE (panel.learnButton.getToggleState());
    EXPECT_EQ (processor->midiLearnTarget.load(), 0);
    EXPECT_TRUE (panel.resetButton.isEnabled());

    panel.keyboard.onKeyDown (62);
    EXPECT_EQ (undoNames().size(), before + 1) << "the same note again is no edit";

    // Learning is switched on again so that the close at the end has a word to disarm; the key
    // press above had already cleared it.
    panel.learnButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (panel.isLearning);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x204);

    panel.resetButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (service.arePadNotesDefault());
    EXPECT_FALSE (panel.resetButton.isEnabled());
    // The reset reaches the keyboard too: its selected key goes back from 62 to the default 40.
    EXPECT_EQ (panel.keyboard.selectedNote, 40);

    // Escape closes (Shift+Escape does not), and the close disarms and reports once.
    int closed = 0;
    panel.onClose = [&closed] { ++closed; };
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closed, 1);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0);
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed: Escape is not ours";
    // Closing a closed panel does nothing, so the owner is not told a second time.
    panel.close();
    EXPECT_EQ (closed, 1);
}

TEST_F (PanelFixture, LearningTakesEachNewNoteOnceAndStaysArmed)
{
    PadNotePanel panel (*processor, service);
    panel.setSize (452, 82);
    // A note from before the panel opened. Opening has to wipe it to -1, or the first tick would
    // assign 55 to the pad without a key being played.
    processor->lastNoteOn.store (55);
    panel.open (0);
    EXPECT_EQ (processor->lastNoteOn.load(), -1);
    panel.timerCallback();
    EXPECT_EQ (service.getPadNote (0), 36) << "nothing played yet";

    const auto before = undoNames().size();
    // 40 is also the default note of pad index 4, and it is still accepted for pad 0.
    processor->lastNoteOn.store (40);
    panel.timerCallback();
    panel.timerCallback(); // still held
    EXPECT_EQ (service.getPadNote (0), 40);
    EXPECT_EQ (undoNames().size(), before + 1) << "a held note is assigned once";
    // The next note is taken without arming again, since learning goes on until the panel is told
    // to stop.
    processor->lastNoteOn.store (43);
    panel.timerCallback();
    EXPECT_EQ (service.getPadNote (0), 43);
    EXPECT_TRUE (panel.isLearning);
    EXPECT_TRUE (panel.resetButton.isEnabled());
}
} // namespace
