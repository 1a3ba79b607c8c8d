#pragma once

#include "ui/common/GrovikComponent.h"
#include "ui/theme/IconButtons.h"
#include "ui/theme/PitchKeyboardView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
// The small card that picks one track's pitch: keyboard, octave arrows, a reset button, or a
// note played on a MIDI controller while the card is open.
class PitchSelectorView : public GrovikComponent, public juce::Component, public juce::Timer
{
public:
    static constexpr int cardWidth = 151;
    static constexpr int cardHeight = 110;
    static constexpr std::array<int, 12> defaultTrackPitches { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 };

    PitchSelectorView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, int track, int note);
    ~PitchSelectorView() override;

    // Stores the track's pitch and the shown note; the label and keyboard are the caller's.
    void setNote (int note);
    int getLearnWord() const noexcept { return learnWord; }
    static juce::String noteName (int note);

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    theme::IconButton octaveDown, octaveUp, reset;
    juce::Label noteLabel;
    PitchKeyboardView keyboard;

private:
    void showNote (int newNote);

    int track = 0;
    int learnWord = 0x100;
    int note = 36;
};

// A transparent layer over the root view that holds the card and closes it on a click outside.
class PitchSelectorContainerView : public juce::Component
{
public:
    PitchSelectorContainerView (GrovikAudioProcessor&, ProjectStateService&, UserSettingsStore&, int track,
                                juce::Rectangle<int> cardBounds, int note, std::function<void()> onDismiss);

    void mouseDown (const juce::MouseEvent&) override;

    PitchSelectorView& getCard() noexcept { return *card; }
    std::function<void()> onDismiss;

private:
    std::unique_ptr<PitchSelectorView> card;
    GrovikAudioProcessor& processor;
    int learnWord;
};
} // namespace grovik
