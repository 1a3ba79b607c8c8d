/*
 * Draws the controls of a track row and sorts their mouse presses into callbacks. The
 * look-and-feel paints text buttons in one of two styles picked at construction, while the step,
 * preview and hold controls paint themselves from their public fields. None of them touches the
 * project: owners set the fields, react to the callbacks and repaint where a field is written
 * directly.
 */
#include "ui/beats/TrackRowButtons.h"

#include "model/Fonts.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

namespace grovik
{
namespace
{
// A thumbtack, stroked 2 px in the current colour.
constexpr const char* thumbtackIcon =
    R"(<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
    R"(<path d="M12 17v5"/><path d="M9 4h6l-1 6 3 3v2H7v-2l3-3z"/></g>)";

// Each channel moved 2/27 of the way toward white: the highlighted selected name.
juce::Colour selectedHoverTint (juce::Colour c)
{
    // Works on the distance to white, so 0 becomes 19 and 255 stays 255.
    auto lift = [] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0 - (255.0 - v) * 25.0 / 27.0); };
    return juce::Colour (lift (c.getRed()), lift (c.getGreen()), lift (c.getBlue()), c.getAlpha());
}

// Alpha factor for the on-colour style: 0.4 when the button or its direct parent is disabled,
// otherwise 1.
float dimOf (const juce::Button& button)
{
    const auto* parent = button.getParentComponent();
    const bool disabled = ! button.isEnabled() || (parent != nullptr && ! parent->isEnabled());
    return disabled ? 0.4f : 1.0f;
}
} // namespace

//==============================================================================
BeatEditorRawButtonComponentLookAndFeel::BeatEditorRawButtonComponentLookAndFeel (juce::Colour onColourToUse,
                                                                                  bool useOnColourToUse)
    : onColour (onColourToUse), useOnColour (useOnColourToUse)
{
}

void BeatEditorRawButtonComponentLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                                     bool isMouseOverButton, bool isButtonDown)
{
    namespace colours = theme::colours;
    const auto area = button.getLocalBounds().toFloat();
    // Half a pixel inward, so the 1 px outline lies wholly within the button's bounds instead of
    // being cut at the edge.
    const auto outlineArea = area.reduced (0.5f);
    const bool highlighted = isMouseOverButton || isButtonDown;
    const float dim = dimOf (button);
    const bool on = button.getToggleState();

    if (useOnColour)
    {
        if (on)
        {
            g.setColour (colours::widgetBackground.interpolatedWith (onColour, 0.22f).withMultipliedAlpha (dim));
            g.fillRoundedRectangle (area, 4.0f);
            g.setColour (onColour.withMultipliedAlpha (dim));
            g.drawRoundedRectangle (outlineArea, 4.0f, 1.0f);
        }
        else if (highlighted)
        {
            g.setColour (colours::hoverFill);
            g.fillRoundedRectangle (area, 4.0f);
        }
        // An off button that is neither hovered nor pressed has drawn nothing here, so the row
        // behind it shows through. The other style below fills its background in every state.
        return;
    }

    if (on)
    {
        g.setColour (highlighted ? selectedHoverTint (colours::accentSoft) : colours::accentSoft);
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (colours::accent);
        g.drawRoundedRectangle (outlineArea, 4.0f, 1.0f);
        return;
    }
    g.setColour (highlighted ? colours::hoverFill : colours::widgetBackground);
    g.fillRoundedRectangle (area, 4.0f);
}

void BeatEditorRawButtonComponentLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                                               bool isMouseOverButton, bool isButtonDown)
{
    namespace colours = theme::colours;
    const bool highlighted = isMouseOverButton || isButtonDown;
    const bool on = button.getToggleState();

    if (useOnColour)
    {
        const auto colour = on ? onColour : (highlighted ? colours::text : colours::secondaryText);
        g.setColour (colour.withMultipliedAlpha (dimOf (button)));
        g.setFont (on ? makeSemiBoldFont (11.5f) : makeRegularFont (11.5f));
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    g.setColour (on ? colours::accentStrong : (highlighted ? colours::text : colours::controlText));
    g.setFont ((on ? makeSemiBoldFont (12.0f) : makeRegularFont (12.0f)).withExtraKerningFactor (0.05f));
    // Starts the text 4 px in from the left; the clamp keeps the width from going negative on a
    // very narrow button.
    const auto area = juce::Rectangle<int> (4, 0, std::max (0, button.getWidth() - 4), button.getHeight());
    g.drawText (button.getButtonText(), area, juce::Justification::centredLeft, false);
}

//==============================================================================
StepButton::StepButton (int stepInBarToUse) : juce::Button ({}), stepInBar (stepInBarToUse), step (stepInBarToUse) {}

// Clears only the note's look and the playhead mark. The toggle state and the step number stay as
// they are, and no repaint is requested.
void StepButton::resetNote()
{
    hasRatchet = false;
    velocity = 1.0f;
    nudge = 0.0f;
    isPlayhead = false;
}

void StepButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        // The base class never sees a right press, so the button does not go down and no click can
        // follow from it.
        if (onRightClick)
            onRightClick (e);
        return;
    }
    juce::Button::mouseDown (e);
}

void StepButton::mouseUp (const juce::MouseEvent& e)
{
    // A right-button press was answered on the press; its release clicks nothing.
    if (e.mods.isRightButtonDown())
        return;
    juce::Button::mouseUp (e);
}

void StepButton::paintButton (juce::Graphics& g, bool, bool)
{
    namespace colours = theme::colours;
    const float w = (float) getWidth(), h = (float) getHeight();
    // The largest centred square that leaves 1 px free on each side, the room the playhead ring
    // needs. A 24 by 30 button gives a side of 22 and a corner radius of about 5.1.
    const float c = std::min (w, h) - 2.0f;
    if (c <= 0.0f)
        return;
    const juce::Rectangle<float> square (w / 2.0f - c / 2.0f, h / 2.0f - c / 2.0f, c, c);
    const float r = c * 0.23333333f;

    // The first step of each group of four gets its own background: 0, 4, 8 and so on within the
    // bar.
    g.setColour (stepInBar % 4 == 0 ? colours::beatStepBackground : colours::widgetBackground);
    g.fillRoundedRectangle (square, r);

    if (getToggleState())
    {
        const auto colour = colours::stepOnLow.interpolatedWith (colours::stepOnHigh, juce::jlimit (0.0f, 1.0f, velocity));
        const float offset = c * nudge;
        // An unshifted note without ratchet fills the square exactly, so it needs no clipping.
        if (offset == 0.0f && ! hasRatchet)
        {
            g.setColour (colour);
            g.fillRoundedRectangle (square, r);
        }
        else
        {
            // Keeps a shifted fill inside this step's rounded square. The saved state ends with
            // this block, which lifts the clip before the playhead ring is drawn outside the
            // square.
            juce::Graphics::ScopedSaveState save (g);
            juce::Path clip;
            clip.addRoundedRectangle (square, r);
            g.reduceClipRegion (clip);
            if (offset != 0.0f)
            {
                // A fainter tint covers the whole square first and stays visible where the note
                // has moved away. With a side of 20 and a nudge of 0.25, the full colour starts 5
                // px to the right and the left 5 px stay faint.
                g.setColour (colours::widgetBackground.interpolatedWith (colour, 0.4f));
                g.fillRect (square);
            }
            const auto moved = square.translated (offset, 0.0f);
            g.setColour (colour);
            g.fillRoundedRectangle (moved, r);
            if (hasRatchet)
            {
                g.setColour (colours::textOnAccent.withAlpha ((juce::uint8) 140));
                // Three 1.5 px lines centred on the quarter points split the note into four; they
                // start from the moved square, so they shift with the nudge.
                for (int i = 1; i <= 3; ++i)
                    g.fillRect (juce::Rectangle<float> (moved.getX() + (float) i * c * 0.25f - 0.75f, moved.getY(), 1.5f, c));
            }
        }
    }

    if (isPlayhead)
    {
        g.setColour (colours::text);
        // The 1.5 px stroke runs 0.25 px outside the square, so its outer edge is exactly 1 px out
        // and fits the margin left above. Drawn last, it stays on top of the note.
        g.drawRoundedRectangle (square.getX() - 0.25f, square.getY() - 0.25f, c + 0.5f, c + 0.5f, r + 0.5f, 1.5f);
    }
}

//==============================================================================
void TrackPreviewButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
    if (onPress)
        onPress();
}

void TrackPreviewButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void TrackPreviewButton::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const auto circle = juce::Rectangle<float> (12.0f, 12.0f).withCentre (getLocalBounds().toFloat().getCentre());
    if (pressed)
    {
        g.setColour (colours::accent);
        g.fillEllipse (circle);
        // The same outline as the idle ring, so the filled circle keeps its outer size while
        // pressed.
        g.drawEllipse (circle, 1.25f);
        return;
    }
    g.setColour (isMouseOver() ? colours::controlText : colours::secondaryText);
    g.drawEllipse (circle, 1.25f);
}

//==============================================================================
TrackHoldButton::TrackHoldButton() { icon.drawable = theme::makeSvgIcon (thumbtackIcon); }

void TrackHoldButton::setHeld (bool shouldBeHeld)
{
    // Setting the same state again costs no tooltip change or repaint.
    if (held == shouldBeHeld)
        return;
    held = shouldBeHeld;
    setTooltip (tooltipText (held ? "row.hold.on" : "row.hold"));
    repaint();
}

void TrackHoldButton::mouseUp (const juce::MouseEvent& e)
{
    // A press that turned into a drag is ignored. The click does not change held here; that goes
    // through setHeld().
    if (! e.mouseWasDraggedSinceMouseDown() && onClick)
        onClick();
}

void TrackHoldButton::paint (juce::Graphics& g)
{
    namespace colours = theme::colours;
    const auto area = getLocalBounds().toFloat();
    if (held)
        theme::drawSelectedCell (g, area);
    // The held colour takes precedence over the hover colour.
    const auto colour = held ? colours::accentStrong : (isMouseOver() ? colours::text : colours::secondaryText);
    icon.draw (g, area.reduced (2.0f), colour, 0.0f);
}

//==============================================================================
void TrackNameButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick (e);
        return;
    }
    // The base class handles the press first, then the callback gets the raw modifier flags, also
    // when no modifier key is down.
    juce::TextButton::mouseDown (e);
    if (onModifierClick)
        onModifierClick (e.mods.getRawFlags());
}
} // namespace grovik
