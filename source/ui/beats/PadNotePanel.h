#pragma once

#include "ui/theme/ControlLookAndFeels.h"
#include "ui/theme/PitchKeyboardView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// Assigns the MIDI note that triggers one pad: learned from a played note or clicked on the
// keyboard. The pad bank opens it for a pad and arms the learning; "Done", Escape, hiding it or
// the same badge again close it.
class PadNotePanel : public juce::Component, public juce::Timer
{
public:
    // The learn word of a pad: the processor's learn target while this pad learns.
    static constexpr int learnWordOf (int pad) noexcept { return 0x200 | pad; }

    PadNotePanel (GrovikAudioProcessor& processor, ProjectStateService& projectService);
    ~PadNotePanel() override;

    // Opens the panel's state for a pad with learning armed (the bank shows it).
    void open (int pad);
    void close();
    void refresh();
    void assignNote (int note);
    void setLearning (bool on);

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void timerCallback() override;

    std::function<void()> onClose;
    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    theme::FlatButtonLookAndFeel buttonLook;
    juce::TextButton downButton { "<" }, upButton { ">" }, learnButton { "LEARN" }, doneButton { "Done" },
        resetButton { "Reset all" };
    PitchKeyboardView keyboard;
    int currentPad = -1;
    bool isLearning = false;

private:
    // Takes the learn word back only when it is still this panel's, so another view's armed
    // learning survives.
    void _disarm();
    void _showLearning();
    void _refreshResetButton();
};
} // namespace grovik
