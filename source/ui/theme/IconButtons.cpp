/*
 * Turns SVG fragments into drawables and paints two kinds of flat button in the colours of the
 * current palette. An icon is parsed in white, and SvgIcon::draw later swaps the colour it
 * remembers for the one wanted, so the drawable and its remembered colour must change together.
 * Both paint routines choose the box from the toggle state and the pointer, then put the icon or
 * text on top. Palette colours are read at each paint, so a repaint is enough to pick up a new
 * mode.
 */
#include "ui/theme/IconButtons.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik::theme
{
namespace icons
{
const char* const chevronLeft = "<path d=\"M15 6l-6 6 6 6\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" "
                                "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
const char* const chevronRight = "<path d=\"M9 6l6 6-6 6\" fill=\"none\" stroke=\"currentColor\" stroke-width=\"1.75\" "
                                 "stroke-linecap=\"round\" stroke-linejoin=\"round\"/>";
const char* const padlock =
    R"(<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><rect x="5" y="11" width="14" height="10" rx="2"/>)"
    R"(<path d="M8 11V8a4 4 0 0 1 8 0v3"/></g>)";
} // namespace icons

std::unique_ptr<juce::Drawable> makeSvgIcon (const char* svgBody)
{
    // White matches the initial value of SvgIcon::colour, which the first replaceColour searches
    // for; another colour here would leave icons unrecoloured. A null body is treated as empty
    // text.
    const auto body = juce::String (juce::CharPointer_UTF8 (svgBody != nullptr ? svgBody : "")).replace ("currentColor", "#FFFFFF");
    const auto text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + body + "</svg>";
    if (auto xml = juce::parseXML (text))
        return juce::Drawable::createFromSVG (*xml);
    // Text that does not parse as XML gives null, which SvgIcon::draw accepts by drawing nothing.
    return nullptr;
}

void SvgIcon::draw (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour newColour, float angle)
{
    if (drawable == nullptr)
        return;
    // The drawable itself is rewritten, so the search colour is the one from the last draw: white
    // to accent first, then accent to text. An unchanged colour skips that work.
    if (newColour != colour)
    {
        drawable->replaceColour (colour, newColour);
        colour = newColour;
    }
    if (angle != 0.0f)
    {
        // The icon is fitted into the area first and turned afterwards, because the rotation
        // centre is given in the area's coordinates.
        const auto placement = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                                   .getTransformToFit (drawable->getDrawableBounds(), area);
        drawable->draw (g, 1.0f, placement.followedBy (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY())));
    }
    else
    {
        drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    }
}

//==============================================================================
IconButton::IconButton (const juce::String& name, const char* iconBody, const char* onIconBody)
    : juce::Button (name)
{
    icon.drawable = makeSvgIcon (iconBody);
    // Parsed a second time even when both bodies are the same, as each SvgIcon owns its drawable
    // and remembers its own colour.
    onIcon.drawable = makeSvgIcon (onIconBody != nullptr ? onIconBody : iconBody);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (false);
}

void IconButton::setShowsToggleState()
{
    showsToggleState = true;
    repaint();
}

void IconButton::setSoftOnStyle()
{
    softOnStyle = true;
    repaint();
}

bool IconButton::showsOnState() const
{
    // A button that is on but neither toggleable nor opted in through setShowsToggleState() keeps
    // the off look, although paintButton still picks onIcon from the bare toggle state.
    return getToggleState() && (isToggleable() || showsToggleState);
}

juce::Colour IconButton::disabledIconColour()
{
    // Goes 45 percent of the way to the window colour: in the dark palette red 104 moves towards
    // 17 and ends near 65.
    return colours::disabledText.interpolatedWith (colours::windowBackground, disabledIconFade);
}

juce::Colour IconButton::currentIconColour() const
{
    // The order is the priority: disabled beats a custom iconColour, which beats the on colours,
    // which beat hover.
    if (! isEnabled())
        return disabledIconColour();
    if (hasIconColour)
        return iconColour;
    if (showsOnState())
        return softOnStyle ? colours::accentStrong : colours::accent;
    return isOver() ? colours::text : colours::controlText;
}

void IconButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    // The half-pixel inset keeps the 1 pixel outline inside the button: at width 30 the box runs
    // from 0.5 to 29.5 and its stroke covers 0 to 30. The clamp stops an empty button from giving
    // negative sizes.
    const float w = std::max (0.0f, (float) getWidth() - 1.0f), h = std::max (0.0f, (float) getHeight() - 1.0f);
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);
    const float corner = circular ? std::min (w, h) / 2.0f : 6.0f;
    const bool active = isEnabled() && (isMouseOverButton || isButtonDown);

    if (showsOnState())
    {
        if (softOnStyle)
        {
            g.setColour (active ? hoverTint (colours::accentSoft) : colours::accentSoft);
            g.fillRoundedRectangle (box, corner);
            g.setColour (colours::accent);
        }
        else
        {
            // Unlike the soft style, this on look has the same fill whether or not the pointer is
            // over it.
            g.setColour (colours::widgetBackground);
            g.fillRoundedRectangle (box, corner);
            g.setColour (colours::outline);
        }
        g.drawRoundedRectangle (box, corner, 1.0f);
    }
    else if (active)
    {
        g.setColour (colours::hoverFill);
        g.fillRoundedRectangle (box, corner);
    }

    const auto colour = currentIconColour();
    const auto area = juce::Rectangle<float> (iconSize, iconSize).withCentre ({ w / 2.0f + 0.5f, h / 2.0f + 0.5f });
    (getToggleState() ? onIcon : icon).draw (g, area, colour, angle);
}

void IconButton::timerCallback()
{
    // Sixty steps make a full turn; single-precision sums fall a hair short of 2 pi, so the
    // last step of a turn is taken as reaching it and the angle starts again at 0.
    angle += spinStep;
    // The clamp matters when the sum stops just short of 2 pi, where the subtraction would leave a
    // tiny negative angle. At exactly 0, draw() takes its unrotated path.
    if (angle >= juce::MathConstants<float>::twoPi - 1.0e-4f)
        angle = std::max (0.0f, angle - juce::MathConstants<float>::twoPi);
    repaint();
}
} // namespace grovik::theme

//==============================================================================
namespace grovik
{
KnobStyleButton::KnobStyleButton() : juce::TextButton (juce::String()) {}

KnobStyleButton::KnobStyleButton (const juce::String& buttonText) : juce::TextButton (juce::String())
{
    setButtonText (buttonText);
}

void KnobStyleButton::setIcon (const char* svgBody)
{
    // Starting from a fresh SvgIcon resets the remembered colour to white along with the new white
    // drawable. Keeping the old colour would make the next replaceColour search for one the
    // drawable does not contain.
    icon = theme::SvgIcon();
    icon.drawable = theme::makeSvgIcon (svgBody);
    hasIcon = true;
    repaint();
}

juce::Colour KnobStyleButton::contentColour() const
{
    if (! isEnabled())
        return theme::colours::disabledText;
    if (! getToggleState())
        return theme::colours::text;
    return softOnStyle ? theme::colours::accentStrong : theme::colours::textOnAccent;
}

void KnobStyleButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    namespace colours = theme::colours;
    const float w = std::max (0.0f, (float) getWidth() - 1.0f), h = std::max (0.0f, (float) getHeight() - 1.0f);
    const juce::Rectangle<float> box (0.5f, 0.5f, w, h);
    const float corner = pill ? h / 2.0f : 4.0f;
    const bool active = isEnabled() && (isMouseOverButton || isButtonDown);

    if (! getToggleState())
    {
        g.setColour (active ? colours::hoverFill : colours::widgetBackground);
        g.fillRoundedRectangle (box, corner);
        g.setColour (colours::outline);
        g.drawRoundedRectangle (box, corner, 1.0f);
    }
    else if (! softOnStyle)
    {
        // A custom fill applies only to the solid on look; the off and soft looks ignore it.
        const auto fill = hasFillColour ? fillColour : colours::accent;
        g.setColour (active ? theme::hoverTint (fill) : fill);
        g.fillRoundedRectangle (box, corner);
    }
    else
    {
        g.setColour (active ? theme::hoverTint (colours::accentSoft) : colours::accentSoft);
        g.fillRoundedRectangle (box, corner);
        g.setColour (colours::accent);
        g.drawRoundedRectangle (box, corner, 1.0f);
    }

    const auto content = contentColour();
    const juce::Point<float> centre (w / 2.0f + 0.5f, h / 2.0f + 0.5f);
    if (hasIcon)
    {
        // At most 14 pixels, with 2 spare on each side: a 30 x 12 button has w = 29 and h = 11, so
        // the side is min (14, 25, 7) = 7.
        const float side = std::max (0.0f, std::min ({ 14.0f, w - 4.0f, h - 4.0f }));
        icon.draw (g, juce::Rectangle<float> (side, side).withCentre (centre), content, 0.0f);
        return;
    }

    const bool on = getToggleState();
    // The kerning factor is a share of the font height, so 0.04 adds about half a pixel between
    // letters.
    g.setFont ((on ? makeSemiBoldFont (12.5f) : makeRegularFont (12.5f)).withExtraKerningFactor (0.04f));
    g.setColour (content);
    if (! showsChevron)
    {
        g.drawText (getButtonText(), box, juce::Justification::centred, true);
        return;
    }

    // The text is centred in what the chevron leaves free. At width 80, w is 79 and the text spans
    // 6.5 to 63.5, while the chevron is centred at 68.5 and spans 65 to 72.
    const float chevronSpace = std::min (w, 16.0f);
    g.drawText (getButtonText(), juce::Rectangle<float> (6.5f, 0.5f, std::max (0.0f, w - chevronSpace - 6.0f), h),
                juce::Justification::centred, true);
    const float c = w + 0.5f - chevronSpace / 2.0f - 3.0f, m = centre.y;
    juce::Path chevron;
    chevron.startNewSubPath (c - 3.5f, m - 1.5f);
    chevron.lineTo (c, m + 2.0f);
    chevron.lineTo (c + 3.5f, m - 1.5f);
    g.strokePath (chevron, { 1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded });
}
} // namespace grovik
