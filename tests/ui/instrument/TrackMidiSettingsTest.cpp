// The MIDI settings of a routed track: default notes, the preview note on the MIDI output (a
// note-off is never lost, even behind a full command queue), learning from incoming MIDI and the
// channel knob.

#include "InstrumentTestSupport.h"

#include "ui/instrument/TrackMidiSettingsView.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct MidiSettingsFixture : ProcessorFixture
{
    TrackMidiSettingsView view { *processor, service };
    juce::AudioBuffer<float> buffer { 2, 256 };

    MidiSettingsFixture()
    {
        view.setBounds (0, 0, 444, 154);
        view.setVisible (true);
    }

    // Runs one block and returns its MIDI output as (status, note, velocity).
    std::vector<std::tuple<int, int, int>> block()
    {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        std::vector<std::tuple<int, int, int>> out;
        for (const auto m : midi)
            out.emplace_back (m.data[0], m.data[1], m.data[2]);
        return out;
    }

    // Runs blocks while the message loop runs until one has MIDI output; returns that output.
    std::vector<std::tuple<int, int, int>> firstBlockWithMidi (const std::string& what)
    {
        std::vector<std::tuple<int, int, int>> out;
        pumpUntil (
            [&] {
            out = block();
            return ! out.empty();
            },
            what);
        return out;
    }

    // Fills the command queue until it refuses; the audio thread empties it at its next block.
    void fillCommandQueue()
    {
        EngineCommand filler;
        filler.type = EngineCommandType::SetTrackEnabled;
        filler.track = 0;
        filler.enabled = true;
        while (processor->queueEngineCommand (filler))
        {
        }
    }
};

TEST_F (MidiSettingsFixture, ResetTakesTheTracksDefaultNote)
{
    struct Case
    {
        int track, note;
        const char* name;
    };
    const Case cases[] = { { 0, 36, "C1" }, { 8, 43, "G1" }, { 11, 69, "A3" }, { 5, 46, "A#1" } };
    for (const auto& c : cases)
    {
        service.setTrackPitch (c.track, 90);
        view.setTrack (c.track);
        EXPECT_EQ (view.noteLabel.getText(), TrackMidiSettingsView::noteName (90));
        view.resetButton.triggerClick();
        drainMessages ("the reset button's click");
        EXPECT_EQ (service.getTrackPitch (c.track), c.note);
        EXPECT_EQ (view.noteLabel.getText(), c.name);
        EXPECT_EQ (view.keyboard.selectedNote, c.note);
    }
    EXPECT_EQ (TrackMidiSettingsView::noteName (60), "C3");
}

TEST_F (MidiSettingsFixture, AKeySendsOneNoteOnAndItsReleaseOneNoteOffOnTheSameChannel)
{
    processor->prepareToPlay (44100.0, 256);
    block();
    service.setTrackMidiChannel (3, 5);
    view.setTrack (3);
    view.keyboard.onKeyDown (62);
    EXPECT_EQ (service.getTrackPitch (3), 62);
    EXPECT_EQ (view.noteLabel.getText(), "D3");
    EXPECT_EQ (block(), (std::vector<std::tuple<int, int, int>> { { 0x94, 62, 90 } }));

    service.setTrackMidiChannel (3, 9); // changed while the key is held
    view.keyboard.onKeyUp (62);
    EXPECT_EQ (block(), (std::vector<std::tuple<int, int, int>> { { 0x84, 62, 64 } }));
    view.keyboard.onKeyUp (62); // a second release sends nothing
    EXPECT_TRUE (block().empty());

    view.keyboard.onKeyDown (40);
    view.setVisible (false); // hiding the view while a key is held ends the note
    EXPECT_EQ (block(), (std::vector<std::tuple<int, int, int>> { { 0x98, 40, 90 }, { 0x88, 40, 64 } }));
    processor->releaseResources();
}

TEST_F (MidiSettingsFixture, ANoteOffRefusedByAFullQueueIsSentLater)
{
    processor->prepareToPlay (44100.0, 256);
    block();
    view.setTrack (0);
    view.keyboard.onKeyDown (48);
    fillCommandQueue();
    view.keyboard.onKeyUp (48); // the queue is full now
    auto first = block();       // empties the queue: note-on, fillers
    EXPECT_EQ (std::count (first.begin(), first.end(), std::make_tuple (0x90, 48, 90)), 1);
    EXPECT_EQ (std::count (first.begin(), first.end(), std::make_tuple (0x80, 48, 64)), 0);

    // The retry finds room.
    EXPECT_EQ (firstBlockWithMidi ("the note-off sent by its retry"),
               (std::vector<std::tuple<int, int, int>> { { 0x80, 48, 64 } }));
    pumpTimerTicks (5, 2, "the note-off was sent");
    EXPECT_TRUE (block().empty()) << "sent once";

    // The same when the view is gone before the queue has room again.
    view.keyboard.onKeyDown (50);
    block();
    fillCommandQueue();
    {
        TrackMidiSettingsView second (*processor, service);
        second.keyboard.onKeyDown (52);
        second.keyboard.onKeyUp (52);
    }
    block();
    EXPECT_EQ (firstBlockWithMidi ("the gone view's note-off sent by its retry"),
               (std::vector<std::tuple<int, int, int>> { { 0x80, 52, 64 } }));
    processor->releaseResources();
}

TEST_F (MidiSettingsFixture, LearningTakesTheLastNoteUntilStoppedOrTakenOver)
{
    view.setTrack (4);
    view.learnButton.triggerClick();
    drainMessages ("the learn button's click");
    ASSERT_TRUE (view.isLearning());
    EXPECT_TRUE (view.learnButton.getToggleState());
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x100 + 4);
    EXPECT_EQ (processor->lastNoteOn.load(), -1);

    for (int note : { 40, 45 })
    {
        processor->lastNoteOn.store (note); // as the audio thread records a note-on
        view.timerCallback();
    }
    EXPECT_EQ (service.getTrackPitch (4), 45);
    EXPECT_EQ (view.noteLabel.getText(), "A1");

    view.learnButton.triggerClick(); // pressed again
    drainMessages ("the learn button's second click");
    EXPECT_FALSE (view.isLearning());
    EXPECT_EQ (processor->midiLearnTarget.load(), 0);

    // Another learner takes over: the toggle turns off by itself and leaves the other's word.
    view.startLearning();
    processor->midiLearnTarget.store (0x200 + 7);
    pumpUntil ([&] { return ! view.isLearning(); }, "the learn timer seeing another learner");
    EXPECT_FALSE (view.isLearning());
    EXPECT_FALSE (view.learnButton.getToggleState());
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x200 + 7);

    processor->midiLearnTarget.store (0);
    view.startLearning();
    view.setVisible (false); // hiding stops it
    EXPECT_FALSE (view.isLearning());
    EXPECT_EQ (processor->midiLearnTarget.load(), 0);
}

TEST_F (MidiSettingsFixture, ChannelKnobShowsWholeChannels)
{
    service.setTrackMidiChannel (7, 12);
    view.setTrack (7);
    EXPECT_EQ (view.channelKnob.getValue(), 12.0);
    EXPECT_EQ (view.channelKnob.getTextFromValue (5.0), "5");
    EXPECT_EQ (view.channelKnob.getMinimum(), 1.0);
    EXPECT_EQ (view.channelKnob.getMaximum(), 16.0);
    EXPECT_EQ (view.channelKnob.getInterval(), 1.0);
    view.channelKnob.setValue (3.4, juce::sendNotificationSync);
    EXPECT_EQ (service.getTrackMidiChannel (7), 3);
    EXPECT_EQ (view.channelKnob.getBounds(), juce::Rectangle<int> (12, 12, 50, 48));
    EXPECT_EQ (view.resetButton.getBounds(), juce::Rectangle<int> (74 + (444 - 74 - 198) / 2, 12 + (48 - 22) / 2, 22, 22));
}
} // namespace
