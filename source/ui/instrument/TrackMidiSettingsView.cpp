/*
 * Edits the MIDI channel and note of one track and sounds a note on the MIDI output while a key is
 * held. Edits go to the project service at once, and values read back from it are put into the
 * knob and label without notification. A preview is a note-on and a note-off command queued on the
 * processor; previewChannel and previewNote remember what is still sounding. Learning works
 * through two atomics of the processor, a target word claimed here and the last note received,
 * which a timer polls. Changing the track, hiding the view and destroying it each end the preview
 * and learning first.
 */
#include "ui/instrument/TrackMidiSettingsView.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/Fonts.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
constexpr const char* resetIconBody =
    R"(<path d="M7 7l10 10M17 7L7 17" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"/>)";

EngineCommand midiCommand (EngineCommandType type, int channel, int note)
{
    EngineCommand command;
    command.type = type;
    command.midiChannel = channel;
    command.midiNote = note;
    return command;
}

// Lives on the message thread until its note-off is queued or the processor is gone.
class NoteOffRetry final : private juce::Timer
{
public:
    NoteOffRetry (GrovikAudioProcessor& p, int c, int n) : processor (&p), channel (c), note (n) { startTimer (5); }

private:
    void timerCallback() override
    {
        // The weak reference is null once the processor is deleted; testing it first drops the
        // note-off instead of calling a dead object. While the queue refuses the command, the
        // timer simply fires again 5 ms later.
        if (processor == nullptr || processor->queueEngineCommand (midiCommand (EngineCommandType::MidiNoteOff, channel, note)))
        {
            stopTimer();
            // The object was created with a bare new and nobody else holds it, so it frees itself
            // here. No member may be touched after this line.
            delete this;
        }
    }

    juce::WeakReference<GrovikAudioProcessor> processor;
    const int channel, note;
};
} // namespace

bool queuePreviewNoteOff (GrovikAudioProcessor& processor, int channel, int note)
{
    if (processor.queueEngineCommand (midiCommand (EngineCommandType::MidiNoteOff, channel, note)))
        return true;
    // The retry object keeps its own copy of channel and note, so the note-off still goes out
    // after the calling view is destroyed.
    new NoteOffRetry (processor, channel, note);
    return false;
}

TrackMidiSettingsView::TrackMidiSettingsView (GrovikAudioProcessor& p, ProjectStateService& s) : processor (p), projectService (s)
{
    for (auto* caption : { &channelCaption, &pitchCaption })
    {
        caption->setFont (makeRegularFont (12.0f));
        caption->setColour (juce::Label::textColourId, theme::colours::controlText);
        caption->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*caption);
    }
    channelCaption.setText ("Channel", juce::dontSendNotification);
    pitchCaption.setText ("Pitch", juce::dontSendNotification);

    channelKnob.setLookAndFeel (&knobLook);
    channelKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    channelKnob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 80, 16);
    channelKnob.setRange (1.0, 16.0, 1.0);
    channelKnob.setValue (1.0, juce::dontSendNotification);
    channelKnob.textFromValueFunction = [] (double value) { return juce::String (juce::roundToInt (value)); };
    // The text function was installed after the value was set, so the box has to be refreshed to
    // use it.
    channelKnob.updateText();
    channelKnob.onValueChange = [this] { projectService.setTrackMidiChannel (track, juce::roundToInt (channelKnob.getValue())); };
    channelKnob.setTooltip (tooltipText ("midi.channel"));
    addAndMakeVisible (channelKnob);

    noteLabel.setFont (makeRegularFont (16.0f));
    noteLabel.setColour (juce::Label::textColourId, theme::colours::accent);
    noteLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (noteLabel);

    resetButton.setIcon (resetIconBody);
    resetButton.setTooltip (tooltipText ("midi.reset"));
    resetButton.onClick = [this] {
        const int n = defaultNote (track);
        projectService.setTrackPitch (track, n);
        showNote (n);
    };
    octaveDownButton.setIcon (theme::icons::chevronLeft);
    octaveDownButton.setTooltip (tooltipText ("midi.down"));
    octaveDownButton.onClick = [this] { keyboard.shiftOctaves (-1); };
    octaveUpButton.setIcon (theme::icons::chevronRight);
    octaveUpButton.setTooltip (tooltipText ("midi.up"));
    octaveUpButton.onClick = [this] { keyboard.shiftOctaves (1); };
    learnButton.setClickingTogglesState (true);
    learnButton.setTooltip (tooltipText ("midi.learn"));
    learnButton.onClick = [this] {
        if (learnButton.getToggleState())
            startLearning();
        else
            stopLearning();
    };
    for (auto* button : { &resetButton, &octaveDownButton, &octaveUpButton, &learnButton })
    {
        // Keeps the buttons from taking keyboard focus, so a press of space or return is not
        // caught by the last one clicked.
        button->setWantsKeyboardFocus (false);
        addAndMakeVisible (*button);
    }

    keyboard.setTooltip (tooltipText ("midi.key"));
    keyboard.octaveForMiddleC = 3;
    keyboard.onKeyDown = [this] (int note) { previewKey (note); };
    // The number of the released key is not needed: previewNote already holds the note that was
    // started.
    keyboard.onKeyUp = [this] (int) { flushPreviewNote(); };
    keyboard.repaintKeys();
    addAndMakeVisible (keyboard);
}

TrackMidiSettingsView::~TrackMidiSettingsView()
{
    flushPreviewNote();
    stopLearning();
    // knobLook is declared after channelKnob and so is destroyed before it; the knob must let go
    // of it here.
    channelKnob.setLookAndFeel (nullptr);
}

int TrackMidiSettingsView::defaultNote (int t)
{
    static constexpr int notes[] = { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 };
    // A track outside 0 to 11 takes the nearest entry: -1 gives 36 and 12 gives 69.
    return notes[juce::jlimit (0, 11, t)];
}

juce::String TrackMidiSettingsView::noteName (int note)
{
    return juce::MidiMessage::getMidiNoteName (note, true, true, 3);
}

void TrackMidiSettingsView::setTrack (int t)
{
    flushPreviewNote();
    // Must run before track changes. stopLearning releases the target by comparing it with
    // learnWord(), which is built from track, so the claim of the old track would no longer match
    // and would stay set.
    stopLearning();
    track = juce::jlimit (0, 11, t);
    channelKnob.setValue (projectService.getTrackMidiChannel (track), juce::dontSendNotification);
    channelKnob.updateText();
    showNote (projectService.getTrackPitch (track));
}

void TrackMidiSettingsView::showNote (int note)
{
    keyboard.setSelectedNote (note);
    noteLabel.setText (noteName (juce::jlimit (0, 127, note)), juce::dontSendNotification);
}

void TrackMidiSettingsView::previewKey (int note)
{
    projectService.setTrackPitch (track, note);
    showNote (note);
    // A second key while one still sounds ends the first.
    flushPreviewNote();
    // Read only after the flush, which still needs the old channel. Keeping the channel with the
    // note means that turning the knob while the key is held cannot send the note-off to a
    // different channel than the note-on.
    previewChannel = projectService.getTrackMidiChannel (track);
    previewNote = note;
    processor.queueEngineCommand (midiCommand (EngineCommandType::MidiNoteOn, previewChannel, previewNote));
}

void TrackMidiSettingsView::flushPreviewNote()
{
    if (previewNote == -1)
        return;
    queuePreviewNoteOff (processor, previewChannel, previewNote);
    // Cleared even when the queue was full, because the retry object has taken over the note-off
    // by then. A second flush therefore sends nothing.
    previewNote = -1;
}

void TrackMidiSettingsView::startLearning()
{
    // Clears the previous note before the target is claimed, so the timer does not take a note
    // from before learning began; -1 fails its range test.
    processor.lastNoteOn.store (-1);
    // The word is the track plus 0x100, so track 0 claims with 256 and stays distinct from 0,
    // which means that nobody is learning.
    processor.midiLearnTarget.store (learnWord());
    learning = true;
    learnButton.setToggleState (true, juce::dontSendNotification);
    startTimer (learnTimerMs);
}

void TrackMidiSettingsView::stopLearning()
{
    stopTimer();
    if (learning)
    {
        int mine = learnWord();
        // Clears the target only while it still holds this view's word. If something else has
        // claimed it meanwhile, the exchange fails and that claim stays.
        processor.midiLearnTarget.compare_exchange_strong (mine, 0);
    }
    learning = false;
    learnButton.setToggleState (false, juce::dontSendNotification);
}

void TrackMidiSettingsView::timerCallback()
{
    // A different word means that the target was taken over or cleared elsewhere, so this view
    // gives up and its button goes off.
    if (processor.midiLearnTarget.load() != learnWord())
    {
        stopLearning();
        return;
    }
    const int note = processor.lastNoteOn.load();
    // Learning goes on after a note is taken: a later one replaces it until the button is switched
    // off.
    if (note >= 0 && note <= 127)
    {
        projectService.setTrackPitch (track, note);
        showNote (note);
    }
}

void TrackMidiSettingsView::visibilityChanged()
{
    if (! isVisible())
    {
        flushPreviewNote();
        stopLearning();
    }
}

void TrackMidiSettingsView::resized()
{
    // At 600 x 200, s is 60, c is 12 and L is 100. The 198 wide button row then starts at x = 251,
    // y = 25, and the keyboard gets (2, 64, 596, 136).
    const int w = getWidth(), h = getHeight();
    const int s = std::min (h, 60);
    const int c = std::min (s, 12);
    const int L = std::min (w, std::max (72, w / 6));
    channelCaption.setBounds (0, 0, L, c);
    channelKnob.setBounds (L / 6, c, std::max (0, L - 2 * (L / 6)), std::max (0, s - c));
    pitchCaption.setBounds (L, 0, std::max (0, w - L), c);

    // 198 is the sum of the widths and gaps placed below: 22+4+22+4+56+4+22+12+52. Change both
    // together.
    const int g = std::min (w - L, 198);
    int x = L + (w - L - g) / 2;
    const int y = c + (s - c - 22) / 2;
    const int right = x + std::max (0, g);
    auto place = [&x, y, right] (juce::Component& component, int width, int gapAfter) {
        // In a narrow view the components past the right edge shrink to zero width, since right -
        // x may be negative.
        const int cw = std::max (0, std::min (width, right - x));
        component.setBounds (x, y, cw, 22);
        x += cw + gapAfter;
    };
    place (resetButton, 22, 4);
    place (octaveDownButton, 22, 4);
    place (noteLabel, 56, 4);
    place (octaveUpButton, 22, 12);
    place (learnButton, 52, 0);

    const int gap = std::min (h - s, 4);
    keyboard.setBounds (2, s + gap, std::max (0, w - 4), std::max (0, h - s - gap));
}
} // namespace grovik
