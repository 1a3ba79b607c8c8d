#pragma once

#include "ui/theme/IconButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// The flat look of a track row's name, mute and solo buttons. With useOnColour the on state is
// tinted toward onColour ("M", "S"); without it the on state is the accent's selected cell (name).
class BeatEditorRawButtonComponentLookAndFeel : public juce::LookAndFeel_V4
{
public:
    BeatEditorRawButtonComponentLookAndFeel (juce::Colour onColourToUse, bool useOnColourToUse);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

    juce::Colour onColour;
    bool useOnColour;
};

// One step of the shown bar: on while a note starts on it (its toggle state).
class StepButton : public juce::Button
{
public:
    explicit StepButton (int stepInBarToUse);

    // Back to an off step without a note's look.
    void resetNote();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;

    std::function<void (const juce::MouseEvent&)> onRightClick;
    bool hasRatchet = false;
    float velocity = 1.0f; // note velocity / 127
    float nudge = 0.0f;    // fraction of a step the note starts late
    const int stepInBar;
    int step;              // absolute step 0..127
    bool isPlayhead = false;
};

// The round preview button at the start of a row: plays the track while pressed.
class TrackPreviewButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;

    std::function<void()> onPress;
    bool pressed = false;
};

// The thumbtack that keeps a track out of Generate, Paste and Clear.
class TrackHoldButton : public juce::Component, public juce::SettableTooltipClient
{
public:
    TrackHoldButton();

    void setHeld (bool shouldBeHeld);

    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;

    std::function<void()> onClick;
    bool held = false;
    theme::SvgIcon icon;
};

// The track's name: it acts on the press (selection gestures), never on the release.
class TrackNameButton : public juce::TextButton
{
public:
    void mouseDown (const juce::MouseEvent&) override;

    std::function<void (const juce::MouseEvent&)> onRightClick;
    std::function<void (int modifierFlags)> onModifierClick;
};

// A text button whose click reports the modifier keys held when it was clicked.
class ModifierClickTextButton : public juce::TextButton
{
public:
    using juce::TextButton::TextButton;

    std::function<void (juce::ModifierKeys)> onModifierClick;

protected:
    using juce::TextButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override
    {
        if (onModifierClick)
            onModifierClick (modifiers);
    }
};
} // namespace grovik
