// The sound page: binding the knobs to a track, the drive character, the Attack/Decay guard,
// the two knob pages, MIDI mode and the LFO marks.

#include "InstrumentTestSupport.h"

#include "ui/instrument/InstrumentEditView.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Drives one sound page over a real processor and compares what the page shows with the parameters
// behind it. The helpers read and write those parameters in plain units by id, a word followed by
// the track number, while the tests turn sliders, call page methods and send mouse events. Some
// results arrive through the message loop, so those checks drain it first. The choice of knob page
// is shared across the process, so a test that depends on it selects it itself.
struct SoundPageFixture : ProcessorFixture
{
    std::unique_ptr<InstrumentEditView> page = makePage();

    std::unique_ptr<InstrumentEditView> makePage()
    {
        auto view = std::make_unique<InstrumentEditView> (*processor, service);
        view->setBounds (0, 0, 452, 182);
        view->setVisible (true);
        return view;
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        return *processor->getParameterState().getParameter (id);
    }

    float value (const juce::String& id)
    {
        auto& p = parameter (id);
        return p.convertFrom0to1 (p.getValue());
    }

    void set (const juce::String& id, float plain)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plain));
    }
};

TEST_F (SoundPageFixture, SetTrackBindsEveryKnobToThatTracksParameters)
{
    // Set before the track is bound, so the caption check after the loop shows that setTrack reads
    // the current mode instead of waiting for a change.
    set ("DriveMode5", 1.0f);
    page->setTrack (5);
    for (int i = 0; i < InstrumentEditView::numKnobs; ++i)
    {
        const auto& knobDef = InstrumentEditView::knobDefs[(size_t) i];
        auto& knob = page->getKnob (i);
        ASSERT_NE (knob.parameter, nullptr);
        EXPECT_EQ (knob.parameter->getParameterID(), juce::String (knobDef.parameterWord) + "5") << knobDef.caption;

        // Moving the knob moves track 5's parameter and leaves track 0's alone.
        const float before0 = value (juce::String (knobDef.parameterWord) + "0");
        // Three quarters of the slider's travel, converted by the slider so that a skewed range is
        // handled. The synchronous notification lets the parameter be read straight afterwards.
        knob.slider.setValue (knob.slider.proportionOfLengthToValue (0.75), juce::sendNotificationSync);
        EXPECT_NEAR (knob.slider.getValue(), value (knob.parameter->getParameterID()), 0.02 * (knob.slider.getMaximum() - knob.slider.getMinimum()))
            << knobDef.caption;
        EXPECT_EQ (value (juce::String (knobDef.parameterWord) + "0"), before0) << knobDef.caption;
    }
    EXPECT_EQ (page->getKnob (InstrumentEditView::driveKnob).captionLabel.getText(), "Tube Drive");

    // The bipolar mark follows the parameter's default: Pan yes, Volume no.
    EXPECT_TRUE ((bool) page->getKnob (2).slider.getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) page->getKnob (0).slider.getProperties()["bipolar"]);
}

TEST_F (SoundPageFixture, KnobDragsAreOneHostGestureEach)
{
    page->setTrack (2);
    GestureLog log;
    auto& pitch = parameter ("Pitch2");
    pitch.addListener (&log);
    auto& slider = page->getKnob (3).slider;
    const juce::Point<float> centre = slider.getLocalBounds().getCentre().toFloat();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Each event carries the same down position, so the drag offsets are totals from the centre
    // and not increments: the pointer ends 20 pixels up, not 35.
    slider.mouseDown (mouseEvent (slider, centre, mods, centre));
    for (float dy : { -5.0f, -10.0f, -20.0f })
        slider.mouseDrag (mouseEvent (slider, centre.translated (0.0f, dy), mods, centre));
    slider.mouseUp (mouseEvent (slider, centre.translated (0.0f, -20.0f), {}, centre));
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false }));
    EXPECT_GT (value ("Pitch2"), 0.0f);

    page->getKnob (3).handleDoubleClick(); // back to the default, as one gesture too
    // The log is a local and the processor outlives the test body, so it has to be unregistered
    // before it goes out of scope.
    pitch.removeListener (&log);
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false, true, false }));
    EXPECT_EQ (value ("Pitch2"), 0.0f);
}

TEST_F (SoundPageFixture, DriveCaptionCyclesTheCharacterAsOneGesture)
{
    page->setTrack (1);
    GestureLog log;
    parameter ("DriveMode1").addListener (&log);
    std::vector<juce::String> captions;
    // Three steps cover the whole cycle: mode 1 is Tube, mode 2 is Fuzz, and the third step wraps
    // round to Tape.
    for (int i = 0; i < 3; ++i)
    {
        page->cycleDriveMode();
        captions.push_back (page->getKnob (InstrumentEditView::driveKnob).captionLabel.getText());
    }
    parameter ("DriveMode1").removeListener (&log);
    EXPECT_EQ (captions, (std::vector<juce::String> { "Tube Drive", "Fuzz Drive", "Tape Drive" }));
    EXPECT_EQ (log.gestures, (std::vector<bool> { true, false, true, false, true, false }));
    // A fractional 2.4 reads as mode 2, and 7, which lies above the three modes, takes the last
    // caption.
    EXPECT_EQ (InstrumentEditView::driveCaption (2.4f), "Fuzz Drive");
    EXPECT_EQ (InstrumentEditView::driveCaption (7.0f), "Fuzz Drive");
}

TEST_F (SoundPageFixture, AttackAndDecayGuardKeepsDecayAboveAttack)
{
    page->setTrack (0);
    auto& attack = page->getKnob (InstrumentEditView::attackKnob).slider;
    auto& decay = page->getKnob (InstrumentEditView::decayKnob).slider;

    attack.setValue (0.6, juce::sendNotificationSync);
    decay.setValue (0.3, juce::sendNotificationSync); // turned down below the guard
    drainMessages();
    // Attack 0.6 plus the minimum gap of 0.05 gives 0.65. Parameter and slider must both have it,
    // or the knob would show a value the sound does not use.
    EXPECT_NEAR (value ("Decay0"), 0.65f, 1.0e-4);
    EXPECT_NEAR (decay.getValue(), 0.65, 1.0e-4);

    attack.setValue (0.2, juce::sendNotificationSync);
    // With Attack at 0.2 the lower limit is 0.25, so 0.3 is allowed and must stay as set.
    decay.setValue (0.3, juce::sendNotificationSync);
    drainMessages();
    EXPECT_NEAR (value ("Decay0"), 0.3f, 1.0e-4);
    // 0.5 plus 0.05 is 0.55. Nothing is drained before the check, so the lift has to happen within
    // the Attack change itself.
    attack.setValue (0.5, juce::sendNotificationSync); // raising Attack lifts Decay
    EXPECT_NEAR (value ("Decay0"), 0.55f, 1.0e-4);

    // Binding another track never nudges its values.
    set ("Attack7", 0.9f);
    set ("Decay7", 0.1f);
    // Attack 0.9 is far above Decay 0.1, yet the stored pair must survive the binding. Draining
    // gives a posted correction the chance to run before the check.
    page->setTrack (7);
    drainMessages();
    EXPECT_NEAR (value ("Decay7"), 0.1f, 1.0e-4);
}

TEST_F (SoundPageFixture, PagesShowTheirKnobsInTheirCells)
{
    page->showKnobPage (1);
    // Integer division: 444 / 8 is 55, so cell 1 starts at 59 and the fifth cell ends at 4 + 5 *
    // 55 = 279.
    const int cw = 444 / 8;
    for (int i = 0; i < InstrumentEditView::numKnobs; ++i)
    {
        const auto& knobDef = InstrumentEditView::knobDefs[(size_t) i];
        auto& knob = page->getKnob (i);
        EXPECT_EQ (knob.isVisible(), knobDef.page == 1) << knobDef.caption;
        EXPECT_EQ (knob.getBounds(), juce::Rectangle<int> (4 + knobDef.layoutIndex * cw, 122, cw, 60)) << knobDef.caption;
        if (knobDef.page == 1)
        {
            EXPECT_LE (knob.getRight(), 4 + 5 * cw) << "page B fills the left five eighths";
        }
    }
    EXPECT_TRUE (page->pageBButton.getToggleState());
    EXPECT_FALSE (page->pageAButton.getToggleState());

    // One page for every sound page of the process.
    auto other = makePage();
    EXPECT_TRUE (other->getKnob (10).isVisible());
    page->showKnobPage (0);
    EXPECT_TRUE (page->getKnob (0).isVisible());
    EXPECT_EQ (page->getKnob (0).getBounds().getX(), 4);
    EXPECT_EQ (page->eqButton.getBounds(), juce::Rectangle<int> (76, 24, 34, 20));
    EXPECT_EQ (page->loopButton.getBounds(), juce::Rectangle<int> (400, 24, 48, 20));
    EXPECT_EQ (page->reverseButton.getBounds(), juce::Rectangle<int> (354, 24, 42, 20));
    EXPECT_EQ (page->waveform.getBounds(), juce::Rectangle<int> (4, 48, 444, 70));
}

TEST_F (SoundPageFixture, MidiModeShowsOnlyTheNameRowAndTheMidiSettings)
{
    int requested = -1;
    page->onDidRequestEq = [&] (int t) { requested = t; };
    page->setTrack (6);
    page->eqButton.triggerClick();
    drainMessages();
    EXPECT_EQ (requested, 6);

    // An assignment is left open on purpose, so that switching to MIDI mode has something to
    // cancel.
    page->startLfoAssign (1);
    service.setTrackMidiRouting (6, true);
    page->setMidiMode (true);
    EXPECT_EQ (page->assignIndex, -1) << "MIDI mode cancels an assignment";
    EXPECT_FALSE (page->banner.isVisible());
    EXPECT_TRUE (page->midiSettings.isVisible());
    EXPECT_EQ (page->midiSettings.getTrack(), 6);
    EXPECT_EQ (page->midiSettings.getBounds(), juce::Rectangle<int> (4, 24, 444, 154));
    // Walking the children instead of naming the controls means that a control added to the page
    // later fails here unless MIDI mode hides it.
    for (auto* child : page->getChildren())
    {
        if (child != &page->midiSettings && child != &page->nameLabel)
        {
            EXPECT_FALSE (child->isVisible()) << child->getName();
        }
    }
}

TEST_F (SoundPageFixture, AssignmentClicksOnlyReachAssignableKnobs)
{
    page->setTrack (3);
    int finished = 0;
    page->onDidFinishLfoAssign = [&] { ++finished; };
    page->assignLfoTo (6); // not assigning: nothing
    // Index 0 means the slot has no track. Tracks are stored one higher, so track 3 would read as
    // 4.
    EXPECT_EQ (processor->getParameters().lfoTrack[0]->getIndex(), 0);
    EXPECT_EQ (finished, 0);

    page->startLfoAssign (0);
    page->banner.triggerClick(); // the banner clears without assigning
    drainMessages();
    EXPECT_EQ (finished, 1);
    EXPECT_EQ (page->assignIndex, -1);
    EXPECT_EQ (processor->getParameters().lfoTrack[0]->getIndex(), 0);

    // Volume and Choke take no LFO; Crush does.
    EXPECT_EQ (page->knobForLfoTarget (-1), nullptr);
    // LFO targets are numbered separately from knobs: target 6 belongs to knob 10, so the two
    // indices must not be mixed up.
    EXPECT_EQ (page->knobForLfoTarget (6), &page->getKnob (10));
}

TEST_F (SoundPageFixture, LfoMarksShowTheSlotsOnTheShownTracksKnobs)
{
    namespace colours = theme::colours;
    auto& p = processor->getParameters();
    // The parameters take normalised values, hence the conversions. The track is passed one higher
    // than its number, since 0 stands for no track.
    auto assign = [&] (int slot, int trackPlusOne, int target) {
        p.lfoTrack[(size_t) slot]->setValueNotifyingHost (p.lfoTrack[(size_t) slot]->convertTo0to1 ((float) trackPlusOne));
        p.lfoTarget[(size_t) slot]->setValueNotifyingHost (p.lfoTarget[(size_t) slot]->convertTo0to1 ((float) target));
    };
    assign (0, 3, 0); // track 2's Pitch
    assign (1, 3, 0);
    assign (5, 3, 4); // track 2's Pan, second row
    assign (2, 4, 0); // another track's Pitch
    page->showKnobPage (0);
    page->setTrack (2);
    page->timerCallback();

    auto shot = renderSnapshot (*page, 1.0f, "instrument-lfo-marks");
    const auto pitch = page->getKnob (3).getBounds();
    const auto pan = page->getKnob (2).getBounds();
    auto markHas = [&] (juce::Rectangle<int> knob, int slot) {
        return shot.countNear (InstrumentEditView::lfoMarkBounds (knob, slot).reduced (2.0f).toNearestInt(), colours::accent, 30) > 4;
    };
    EXPECT_TRUE (markHas (pitch, 0));
    EXPECT_TRUE (markHas (pitch, 1)) << "the second mark sits 11 pixels left of the first";
    EXPECT_FALSE (markHas (pitch, 2)) << "slot 3 drives another track";
    EXPECT_TRUE (markHas (pan, 5));
    EXPECT_EQ (InstrumentEditView::lfoMarkBounds (pitch, 1).getX(), InstrumentEditView::lfoMarkBounds (pitch, 0).getX() - 11.0f);
    EXPECT_EQ (InstrumentEditView::lfoMarkBounds (pitch, 5).getY(), InstrumentEditView::lfoMarkBounds (pitch, 1).getY() + 11.0f);

    // The timer notices assignments made elsewhere.
    const auto before = page->lfoSignature;
    assign (7, 3, 1);
    page->timerCallback();
    EXPECT_NE (page->lfoSignature, before);
    // Slot 7 comes last in the signature, written as zero-based track and target: the stored 3
    // becomes 2, then target 1 and a closing space.
    EXPECT_TRUE (page->lfoSignature.endsWith ("2:1 "));
}
} // namespace
