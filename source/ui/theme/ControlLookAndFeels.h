#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik::theme
{
// Flat rounded text buttons: accent fill when on, outline otherwise; a "ghost" button has no
// resting fill.
class FlatButtonLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static float cornerFor (float height) { return height - 1.0f <= 20.0f ? 4.0f : 6.0f; }
    static float textHeightFor (int height) { return height <= 16 ? 11.0f : height <= 20 ? 12.0f : 13.0f; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;
};

// Thin arc knobs; a slider with the "bipolar" property draws its value from the middle.
class FlatKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};

class FlatSliderLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Font getLabelFont (juce::Label&) override;
};

// A text button drawn as a drop-down field with a chevron.
class SelectLookAndFeel : public juce::LookAndFeel_V4
{
public:
    explicit SelectLookAndFeel (float fontHeight);

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isMouseOverButton, bool isButtonDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isMouseOverButton, bool isButtonDown) override;

    float fontHeight;
};

// Marks a button so the flat look leaves out its resting fill. Does not repaint.
void setGhostStyle (juce::Button& button);

// Shows a menu through the shared application look.
void showMenuAsync (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback);
} // namespace grovik::theme

namespace juce
{
// The knob of the parameter widgets: the flat knob with text-box colours of the palette at
// the moment of construction.
class InstrumentKnobLookAndFeel : public grovik::theme::FlatKnobLookAndFeel
{
public:
    InstrumentKnobLookAndFeel();
    juce::Font getLabelFont (juce::Label&) override;
};
} // namespace juce

namespace grovik
{
// Single rounded text fields; the outline turns accent while the field has the focus.
class RoundedTextEditorLookAndFeel : public juce::LookAndFeel_V4
{
public:
    RoundedTextEditorLookAndFeel();
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};
} // namespace grovik
