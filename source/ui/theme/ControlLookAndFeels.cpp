/*
 * Paints the flat buttons, knobs, sliders, drop-down fields and text fields, with colours from the
 * palette and sizes mostly derived from the control being drawn. What differs between two controls
 * under the same look is read from the component at paint time: its toggle, enabled, hover or
 * focus state, or a named boolean property such as the one setGhostStyle writes. Draw methods
 * therefore pick up palette values at each paint, while the two constructors that call setColour
 * copy them once and keep those copies for the life of the look.
 */
#include "ui/theme/ControlLookAndFeels.h"

#include "model/Fonts.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"

#include <cmath>

// Every menu and dialog of the editor is shown asynchronously: a modal loop inside a plug-in would
// run the host's message loop from within the editor. Only test targets may run one.
#if JUCE_MODAL_LOOPS_PERMITTED
#error "The editor is compiled without modal loops"
#endif

namespace grovik::theme
{
namespace
{
// A property that was never set counts as false, so a component needs no preparation to be drawn
// in the default style.
bool isOn (const juce::Component& c, const char* property)
{
    return (bool) c.getProperties().getWithDefault (property, false);
}

// The half-pixel inset puts a 1-pixel outline on whole pixels, where it stays sharp and inside the
// component: 100 by 24 gives a box of 99 by 23 at (0.5, 0.5). The lower limit of zero keeps an
// empty component from producing a negative size.
juce::Rectangle<float> insetBox (int width, int height)
{
    return { 0.5f, 0.5f, std::max (0.0f, (float) width - 1.0f), std::max (0.0f, (float) height - 1.0f) };
}
} // namespace

void setGhostStyle (juce::Button& button)
{
    // drawButtonBackground looks the flag up under this same name, so the two strings must stay
    // identical.
    button.getProperties().set ("ghost", true);
}

void showMenuAsync (juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> callback)
{
    auto look = getSharedAppLookAndFeel();
    menu.setLookAndFeel (look.get());
    // The menu window is built during this call, so the look has to be set before it. The call
    // returns at once; the callback runs later with the chosen item's ID, or 0 when the menu is
    // dismissed.
    menu.showMenuAsync (options, std::move (callback));
}

//==============================================================================
void FlatButtonLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                  bool isMouseOverButton, bool isButtonDown)
{
    const auto box = insetBox (button.getWidth(), button.getHeight());
    const float corner = cornerFor ((float) button.getHeight());

    // The on state wins over hover, press and ghost, and returns before the outline, so a button
    // that is on shows the plain accent fill only.
    if (button.getToggleState())
    {
        g.setColour (colours::accent);
        g.fillRoundedRectangle (box, corner);
        return;
    }

    // Hover fill also applies to ghost buttons, which have no other fill. A disabled button skips
    // this branch and keeps its resting look under the mouse.
    if (button.isEnabled() && (isMouseOverButton || isButtonDown))
    {
        g.setColour (colours::hoverFill);
        g.fillRoundedRectangle (box, corner);
    }
    else if (! isOn (button, "ghost"))
    {
        g.setColour (colours::widgetBackground);
        g.fillRoundedRectangle (box, corner);
    }

    // The outline is shared by the resting, hovered and ghost cases; for a resting ghost button it
    // is all that marks the edge.
    g.setColour (colours::outline);
    g.drawRoundedRectangle (box, corner, 1.0f);
}

void FlatButtonLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const bool on = button.getToggleState();
    const float height = textHeightFor (button.getHeight());
    g.setFont ((on ? makeSemiBoldFont (height) : makeRegularFont (height)).withExtraKerningFactor (0.04f));
    // Disabled is tested first, so it decides the text colour even for a button that is on.
    g.setColour (! button.isEnabled() ? colours::disabledText : on ? colours::textOnAccent : colours::text);
    // Leaves 4 pixels free on each side and allows one line; text that is too long is squeezed and
    // then shortened.
    g.drawFittedText (button.getButtonText(), 4, 0, std::max (0, button.getWidth() - 8), button.getHeight(),
                      juce::Justification::centred, 1);
}

//==============================================================================
void FlatKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float position, float start, float end, juce::Slider& slider)
{
    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat();
    const float s = std::min (bounds.getWidth(), bounds.getHeight());
    // The knob is laid out on a grid of 34 units across its shorter side, so all parts scale
    // together. At 68 pixels u is 2, which gives a track radius of 26, a stroke of 6 and a body 36
    // wide. Track and half its stroke reach 14.5 units from the centre, within the 17 available.
    const float u = s / 34.0f;
    const float cx = bounds.getCentreX(), cy = bounds.getCentreY();
    const float radius = 13.0f * u;
    const juce::PathStrokeType stroke (3.0f * u, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, start, end, true);
    g.setColour (colours::knobTrack);
    g.strokePath (track, stroke);

    // Angles are in radians, clockwise from twelve o'clock, as JUCE arcs expect.
    const float angle = start + position * (end - start);
    float arcFrom = start, arcTo = angle;
    if (isOn (slider, "bipolar"))
    {
        // The arc runs from the middle to the value on either side, and min and max keep its ends
        // in rising order. With start 4, end 8 and position 0.25 the angle is 5 and the middle 6,
        // so the arc spans 5 to 6.
        const float middle = (start + end) / 2.0f;
        arcFrom = std::min (angle, middle);
        arcTo = std::max (angle, middle);
    }

    // The stroke has round ends, so an arc of almost no length would still leave a dot on the
    // track.
    if (std::abs (arcTo - arcFrom) > 0.01f)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, radius, radius, 0.0f, arcFrom, arcTo, true);
        // Disabled comes first, then a colour set on this very slider, then the accent.
        // isColourSpecified ignores defaults held by the look; calling findColour without it would
        // return such a default and the accent would never be reached.
        const auto fill = ! slider.isEnabled() ? colours::disabledText
                        : slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                            ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                            : colours::accent;
        g.setColour (fill);
        g.strokePath (value, stroke);
    }

    const float body = 18.0f * u;
    g.setColour (slider.isMouseOverOrDragging() ? colours::hoverFill : colours::widgetBackground);
    g.fillEllipse (cx - body / 2.0f, cy - body / 2.0f, body, body);

    g.setColour (colours::text);
    // With y growing downwards, sine and negated cosine make angle 0 point straight up. The
    // pointer is 8 units long and the body has a radius of 9, so its tip stays on the body.
    g.drawLine (cx, cy, cx + 8.0f * u * std::sin (angle), cy - 8.0f * u * std::cos (angle), 2.0f * u);
}

//==============================================================================
void FlatSliderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                              float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The bar stops 7 pixels short of each side, half the width of the 14-pixel thumb. It is laid
    // out horizontally whatever slider style is passed in.
    const float left = (float) x + 7.0f, right = (float) (x + width) - 7.0f;
    const float m = (float) y + (float) height / 2.0f;
    g.setColour (colours::hoverFill);
    g.fillRoundedRectangle (left, m - 2.0f, std::max (0.0f, right - left), 4.0f, 2.0f);

    // jlimit needs its limits in order, and below 14 pixels of width right falls under left. At x
    // 0 and width 10, left is 7 and right is 3, so the range collapses to 7 and the filled part
    // gets width 0 instead of a negative one.
    const float thumb = juce::jlimit (left, std::max (left, right), sliderPos);
    g.setColour (colours::accent);
    g.fillRoundedRectangle (left, m - 2.0f, thumb - left, 4.0f, 2.0f);

    g.setColour (slider.isMouseOverOrDragging() ? juce::Colours::white : colours::text);
    g.fillEllipse (sliderPos - 7.0f, m - 7.0f, 14.0f, 14.0f);
}

juce::Label* FlatSliderLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label and copies the slider's colours into it, so the settings
    // below must come afterwards to take effect. The slider takes ownership of the returned label.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeRegularFont (14.0f));
    label->setColour (juce::Label::textColourId, colours::text);
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setJustificationType (juce::Justification::centredRight);
    return label;
}

// JUCE's label drawing asks the look for the font, so this size has to match the one set in
// createSliderTextBox.
juce::Font FlatSliderLookAndFeel::getLabelFont (juce::Label&)
{
    return makeRegularFont (14.0f);
}

//==============================================================================
SelectLookAndFeel::SelectLookAndFeel (float height) : fontHeight (height) {}

void SelectLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool isMouseOverButton, bool)
{
    const auto box = insetBox (button.getWidth(), button.getHeight());
    // Hover changes the fill and the toggle state changes the outline, so both can show at once.
    g.setColour (isMouseOverButton ? colours::hoverFill : colours::widgetBackground);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (button.getToggleState() ? colours::accent : colours::outline);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    const float w = (float) button.getWidth(), h = (float) button.getHeight();
    juce::Path chevron;
    // The chevron is 7 wide and 3.5 high, centred vertically, with its right end 12 pixels from
    // the edge. In a field 120 wide it spans 101 to 108, while the text drawn by drawButtonText
    // ends at 94.
    chevron.startNewSubPath (w - 19.0f, h / 2.0f - 1.75f);
    chevron.lineTo (w - 15.5f, h / 2.0f + 1.75f);
    chevron.lineTo (w - 12.0f, h / 2.0f - 1.75f);
    g.setColour (colours::controlText);
    g.strokePath (chevron, { 1.75f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}

void SelectLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // fontHeight is a public field and may hold any value; the limits keep a zero or negative
    // height away from the font.
    g.setFont (makeRegularFont (juce::jlimit (0.1f, 10000.0f, fontHeight)));
    g.setColour (colours::text);
    g.drawFittedText (button.getButtonText(), 10, 0, std::max (0, button.getWidth() - 36), button.getHeight(),
                      juce::Justification::centredLeft, 1);
}
} // namespace grovik::theme

//==============================================================================
namespace juce
{
InstrumentKnobLookAndFeel::InstrumentKnobLookAndFeel()
{
    using namespace grovik::theme;
    setColour (Slider::textBoxTextColourId, colours::secondaryText);
    setColour (Slider::textBoxOutlineColourId, Colours::transparentBlack);
    setColour (Slider::textBoxBackgroundColourId, Colours::transparentBlack);
    // Alpha 0x66 is 102 of 255, or 40 percent, so the selection tints the box without hiding what
    // is behind it.
    setColour (Slider::textBoxHighlightColourId, colours::accent.withAlpha ((uint8) 0x66));
    setColour (TextEditor::textColourId, colours::text);
    setColour (TextEditor::backgroundColourId, colours::widgetBackground);
    setColour (CaretComponent::caretColourId, colours::accent);
}

Font InstrumentKnobLookAndFeel::getLabelFont (Label&)
{
    return grovik::makeRegularFont (12.0f);
}
} // namespace juce

//==============================================================================
namespace grovik
{
RoundedTextEditorLookAndFeel::RoundedTextEditorLookAndFeel()
{
    setColour (juce::TextEditor::backgroundColourId, theme::colours::widgetBackground);
    setColour (juce::TextEditor::textColourId, theme::colours::text);
    setColour (juce::TextEditor::highlightColourId, theme::colours::accentSoft);
    setColour (juce::TextEditor::highlightedTextColourId, theme::colours::accentStrong);
    setColour (juce::CaretComponent::caretColourId, theme::colours::accent);
}

void RoundedTextEditorLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // Must use the same box and corner as drawTextEditorOutline, or the fill would show outside
    // the outline.
    g.setColour (theme::colours::widgetBackground);
    g.fillRoundedRectangle (1.0f, 1.0f, std::max (0.0f, (float) width - 2.0f), std::max (0.0f, (float) height - 2.0f), 6.0f);
}

void RoundedTextEditorLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Passing true also counts focus held by a child of the editor.
    g.setColour (editor.hasKeyboardFocus (true) ? theme::colours::accent : theme::colours::outline);
    g.drawRoundedRectangle (1.0f, 1.0f, std::max (0.0f, (float) width - 2.0f), std::max (0.0f, (float) height - 2.0f), 6.0f, 1.0f);
}
} // namespace grovik
