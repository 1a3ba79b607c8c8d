#pragma once

#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/PitchKeyboardView.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// What a MIDI-routed track sends: its channel and its note. A key of the keyboard picks the note
// and previews it on the MIDI output while it is held; "X" goes back to the track's default
// note; "LEARN" takes the note from incoming MIDI.
class TrackMidiSettingsView : public juce::Component, public juce::Timer
{
public:
    static constexpr int learnTimerMs = 33;

    TrackMidiSettingsView (GrovikAudioProcessor&, ProjectStateService&);
    ~TrackMidiSettingsView() override;

    // Ends any preview and learning, then shows the track's channel and note.
    void setTrack (int track);
    int getTrack() const noexcept { return track; }

    // Sends the note-off of the note being previewed, if any. A note-off the command queue
    // cannot take now is sent as soon as it can (a note left on would sound in the host for ever).
    void flushPreviewNote();
    void showNote (int note);
    void startLearning();
    void stopLearning();
    bool isLearning() const noexcept { return learning; }

    // The track's own note when "X" is pressed.
    static int defaultNote (int track);
    // "C3" for note 60: sharps, middle C in octave 3.
    static juce::String noteName (int note);

    void timerCallback() override;
    void resized() override;
    void visibilityChanged() override;

    juce::Label channelCaption, pitchCaption, noteLabel;
    juce::Slider channelKnob;
    KnobStyleButton resetButton { {} }, octaveDownButton { {} }, octaveUpButton { {} }, learnButton { "LEARN" };
    PitchKeyboardView keyboard;

private:
    void previewKey (int note);
    int learnWord() const noexcept { return track + 0x100; }

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    int track = 0;
    int previewChannel = 1;
    int previewNote = -1;
    bool learning = false;
    juce::InstrumentKnobLookAndFeel knobLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrackMidiSettingsView)
};

// Queues a MIDI note-off for the audio thread, and keeps trying every few milliseconds while the
// command queue is full, for as long as the processor exists. True when it was queued at once.
bool queuePreviewNoteOff (GrovikAudioProcessor& processor, int channel, int note);
} // namespace grovik
