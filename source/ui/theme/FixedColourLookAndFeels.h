/*
 * Declares three JUCE looks that replace parts of the LookAndFeel_V4 drawing; whatever a class
 * does not override keeps the V4 rendering. JUCE calls the overrides while it paints a component
 * that has the look set, and no state is kept between calls. A look has to outlive the components
 * that use it, or be taken off them first with setLookAndFeel (nullptr).
 */
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Looks with fixed colours (orange on navy) lent to the instrument panel and the EQ editor.
class CustomLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Packed as 0xAARRGGBB, so the leading ff makes both colours opaque. As compile-time constants
    // they do not follow applyPalette().
    static constexpr juce::uint32 orange = 0xffdf740c;
    static constexpr juce::uint32 navy = 0xff141f33;

    // JUCE passes sliderPosProportional as 0 to 1 and the angles in radians clockwise from the
    // top.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
};

// The settings panel's dark circular knob and link-style text buttons.
class CustomLookAndFeel3 : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    // The two unnamed flags are the hover and pressed states, in that order.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
};

// A solid accent button.
class CustomLookAndFeel3B : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isMouseOverButton,
                               bool isButtonDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
};
