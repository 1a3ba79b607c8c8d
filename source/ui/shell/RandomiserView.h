#pragma once

#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;
class ProjectStateService;

// The lit and resting looks of the mutate card's level buttons.
class RandomiserSliderCustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
};

// A circle with a clock hand: how far the current mutation cycle has run. No hand outside 0..1
// (playback stopped).
class CircularProgressView : public juce::Component
{
public:
    void paint (juce::Graphics&) override;

    float progress = -1.0f;
};

// The MUTATE card: the cycle count (OFF, 1..8) and a level (OFF, S, M, L, XL) for each of the
// notes, locks and FX layers. Everything it shows is read back from the project; its timer
// (started by the owner) follows the playing cycle's progress.
class RandomiserView : public juce::Component, private juce::ValueTree::Listener, public juce::Timer
{
public:
    static constexpr int cardWidth = 236;
    static constexpr int cardHeight = 165;
    static constexpr int levelCount = 5;   // OFF, S, M, L, XL
    static constexpr int layerCount = 3;   // notes, locks, FX

    RandomiserView (GrovikAudioProcessor&, ProjectStateService&);
    ~RandomiserView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The button of a layer (0 notes, 1 locks, 2 FX) and level column (0 OFF .. 4 XL).
    juce::TextButton& levelButton (int layer, int column) { return *levelButtons[(size_t) (layer * levelCount + column)]; }

    void refreshLevels();
    void refreshCycles();

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handlePropertyChange (const juce::Identifier& property);
    void addSectionLabel (juce::Label& label, const juce::String& text, const juce::String& tooltip);
    void chooseLevel (int layer, int column);

    GrovikAudioProcessor& processor;
    ProjectStateService& projectService;
    RandomiserSliderCustomLookAndFeel feel;

public:
    theme::IconButton loopCounterDown, loopCounterUp;
    juce::Label title;
    CircularProgressView ring;
    juce::Label cyclesValue;
    juce::Label cyclesCaption;
    std::array<juce::Label, layerCount> rowCaptions;
    std::array<std::unique_ptr<juce::TextButton>, (size_t) (layerCount * levelCount)> levelButtons;
};

// A transparent layer over the root view holding the MUTATE card; a press outside the card
// closes it.
class RandomiserContainerView : public juce::Component
{
public:
    RandomiserContainerView (GrovikAudioProcessor&, ProjectStateService&, juce::Rectangle<int> cardBounds,
                             std::function<void()> onDismiss);

    void mouseDown (const juce::MouseEvent&) override;

    RandomiserView& getCard() noexcept { return *card; }
    std::function<void()> onDismiss;

private:
    std::unique_ptr<RandomiserView> card;
};
} // namespace grovik
