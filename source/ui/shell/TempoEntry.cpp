/*
 * A tempo is edited here by dragging, by mouse wheel or by typing, and drawn above its caption.
 * The juce::Slider base supplies the value, range and listeners, while the press, drag, wheel and
 * paint handling is replaced. Each kind of input limits its result to the range and ends in
 * setValue with a synchronous notification. Typing uses a temporary text field whose existence is
 * the typing state: while it is there, presses and wheel moves are ignored, and it is removed by a
 * later message rather than at once.
 */
#include "ui/shell/TempoEntry.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
namespace
{
// One notch of a mouse wheel as JUCE reports it on this platform.
constexpr float wheelNotch = 50.0f / 256.0f;

// Tries sizes from 15 down to 10 in half steps and returns the first that fits. At 10 it stops,
// even if the text is still too wide.
juce::Font fittedNumberFont (const juce::String& text, float maxWidth)
{
    float height = 15.0f;
    auto font = makeSemiBoldFont (height);
    while (height > 10.0f && font.getStringWidthFloat (text) > maxWidth)
    {
        height -= 0.5f;
        font = makeSemiBoldFont (height);
    }
    return font;
}
} // namespace

TempoEntry::TempoEntry() : juce::Slider ("tempoEntry")
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The interval makes the slider round whatever it is given to tenths, which is why a drag
    // keeps its own unrounded value.
    setRange (minimumBpm, maximumBpm, fineStep);
    setValue (defaultBpm, juce::dontSendNotification);
    setScrollWheelEnabled (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

TempoEntry::~TempoEntry() = default;

std::optional<double> TempoEntry::parseTypedTempo (const juce::String& text)
{
    const auto t = text.trim().replaceCharacter (',', '.');
    // The allowed characters rule out signs and exponents, the digit test rejects a lone ".", and
    // comparing the first and last dot rejects "1.2.3".
    if (t.isEmpty() || ! t.containsOnly ("0123456789.") || ! t.containsAnyOf ("0123456789")
        || t.indexOfChar ('.') != t.lastIndexOfChar ('.'))
        return std::nullopt;
    // Rounding comes before limiting: "97.46" becomes 974.6 tenths, then 975, then 97.5. "20" ends
    // at 40 and "999" at 300.
    const double typed = std::round (t.getDoubleValue() / fineStep) * fineStep;
    return juce::jlimit (minimumBpm, maximumBpm, typed);
}

juce::String TempoEntry::displayText (double bpm)
{
    // Rounding first lets a value just off a whole number show as whole: 119.96 becomes 1200
    // tenths and reads "120", not "120.0".
    const double tenths = std::round (bpm * 10.0);
    if (std::fmod (tenths, 10.0) == 0.0)
        return juce::String ((int) (tenths / 10.0));
    return juce::String (tenths / 10.0, 1);
}

double TempoEntry::stepFor (const juce::ModifierKeys& mods) { return mods.isShiftDown() ? fineStep : coarseStep; }

void TempoEntry::moveBy (double amount)
{
    setValue (juce::jlimit (minimumBpm, maximumBpm, getValue() + amount), juce::sendNotificationSync);
}

// ---- Mouse -------------------------------------------------------------------------------------

void TempoEntry::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || isTyping() || ! e.mods.isLeftButtonDown())
        return;
    // mouseDrag acts only when this flag is set, so a press refused above cannot change the tempo
    // later.
    dragging = true;
    lastDragY = e.position.y;
    dragValue = getValue();
    repaint();
}

void TempoEntry::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    // Up is faster. Each move counts at the step of the modifiers held during it, so pressing or
    // letting go of Shift mid-drag changes the pace, not the tempo.
    dragValue = juce::jlimit (minimumBpm, maximumBpm, dragValue + (double) (lastDragY - e.position.y) * stepFor (e.mods));
    // Measuring from the last position adds the moves up: 3 pixels up from 120 give 123, or 120.3
    // with Shift. As dragValue itself is limited, a drag that ran past 300 responds as soon as it
    // turns back.
    lastDragY = e.position.y;
    setValue (dragValue, juce::sendNotificationSync);
}

void TempoEntry::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void TempoEntry::mouseDoubleClick (const juce::MouseEvent&)
{
    if (isEnabled())
        beginTyping();
}

void TempoEntry::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isEnabled() || isTyping() || e.mods.isAnyMouseButtonDown())
        return;
    // Some systems turn a Shift-wheel into a sideways one: either direction counts.
    float delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;
    if (wheel.isReversed)
        delta = -delta;
    int notches = 0;
    if (wheel.isSmooth)
    {
        // Whole notches are taken out and the rest stays, with its sign, for the next event. A
        // notch is about 0.195, so a first delta of 0.1 does nothing and a second one gives one
        // step, leaving about 0.005.
        wheelAmount += delta;
        notches = (int) (wheelAmount / wheelNotch);
        wheelAmount -= (float) notches * wheelNotch;
    }
    else
    {
        // A stepped wheel counts as one notch per event, whatever the size of its delta.
        notches = delta > 0.0f ? 1 : (delta < 0.0f ? -1 : 0);
    }
    if (notches != 0)
        moveBy (notches * stepFor (e.mods));
}

// ---- Typing ------------------------------------------------------------------------------------

juce::Rectangle<int> TempoEntry::numberArea() const
{
    // paint() divides the box in the same way, so both must change together or the field will not
    // sit over the number. A height of 40 leaves 21 for the number above the 11 of the caption.
    auto area = getLocalBounds().reduced (1, 4);
    area.removeFromBottom (11);
    return area;
}

void TempoEntry::resized()
{
    if (typingField != nullptr)
        typingField->setBounds (numberArea());
}

void TempoEntry::beginTyping()
{
    // A second call leaves the open field and its half-typed text alone.
    if (isTyping())
        return;
    typingFinishing = false;
    typingField = std::make_unique<juce::TextEditor> ("tempoText");
    auto& field = *typingField;
    // Sized for the widest tempo that can be typed, so no digit is cut off while typing.
    const auto font = fittedNumberFont ("300.0", (float) numberArea().getWidth() - 3.0f);
    field.setFont (font);
    // The box around it shows the typing state (its accent outline): the field itself is only
    // the text, so the narrow box keeps its room for the digits.
    field.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::textColourId, theme::colours::text);
    field.setColour (juce::TextEditor::highlightColourId, theme::colours::accentSoft);
    field.setColour (juce::TextEditor::highlightedTextColourId, theme::colours::text);
    field.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    field.setColour (juce::CaretComponent::caretColourId, theme::colours::text);
    field.setIndents (0, 2);
    field.setJustification (juce::Justification::centred);
    // Commas are let in because parseTypedTempo reads them as dots.
    field.setInputRestrictions (6, "0123456789.,");
    field.setText (displayText (getValue()), false);
    field.applyFontToAllText (font);
    // With everything selected, the first key typed replaces the old tempo.
    field.selectAll();
    field.setMouseCursor (juce::MouseCursor::IBeamCursor);
    field.onReturnKey = [this] { finishTyping (true); };
    field.onFocusLost = [this] { finishTyping (true); };
    field.onEscapeKey = [this] { finishTyping (false); };
    field.setBounds (numberArea());
    addAndMakeVisible (field);
    // JUCE expects a component to be on screen before it is asked to take the keyboard focus.
    if (field.isShowing())
        field.grabKeyboardFocus();
    repaint();
}

void TempoEntry::finishTyping (bool commit)
{
    // Return or Escape may be followed by a focus loss before the field is gone. The first call
    // decides the outcome and later ones are dropped, so an Escape is not turned into a commit.
    if (typingField == nullptr || typingFinishing)
        return;
    typingFinishing = true;
    // The text is read now because the field no longer exists when the message runs. Escape and
    // unreadable text both give nothing, which leaves the tempo alone.
    const auto typed = commit ? parseTypedTempo (typingField->getText()) : std::nullopt;
    // The field calls us from inside its own key or focus handling: it goes later.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<TempoEntry> (this), typed] {
        // The entry may have been deleted while the message was waiting.
        if (safe == nullptr)
            return;
        // The flag is cleared after the field is destroyed, so a focus loss caused by its removal
        // cannot finish a second time. Listeners told of the new value then find isTyping() false.
        safe->typingField.reset();
        safe->typingFinishing = false;
        if (typed.has_value())
            safe->setValue (*typed, juce::sendNotificationSync);
        safe->repaint();
    });
}

// ---- Look --------------------------------------------------------------------------------------

void TempoEntry::paint (juce::Graphics& g)
{
    using namespace theme;
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    const bool active = (isMouseOverOrDragging() || isTyping()) && isEnabled();
    g.setColour (active ? colours::hoverFill : colours::panelBackground);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (dragging || isTyping() ? colours::accent : colours::outline);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    auto area = getLocalBounds().reduced (1, 4);
    const auto caption = area.removeFromBottom (11);
    // While typing, the field shows the digits itself; drawing the number too would put one on top
    // of the other.
    if (! isTyping())
    {
        const auto text = displayText (getValue());
        g.setColour (isEnabled() ? colours::text : colours::disabledText);
        g.setFont (fittedNumberFont (text, (float) area.getWidth() - 2.0f));
        g.drawText (text, area, juce::Justification::centred, false);
    }
    g.setColour (colours::controlText);
    g.setFont (makeRegularFont (10.0f).withExtraKerningFactor (0.05f));
    g.drawText ("BPM", caption, juce::Justification::centred, false);
}
} // namespace grovik
