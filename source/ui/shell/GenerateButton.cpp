/*
 * Paints a pill-shaped button and animates it from a single timer that starts in the constructor
 * and runs for the button's whole life. Each tick turns the dots while spinning is set, and at a
 * slower rate asks labelProvider for the caption. paintButton only reads the angle and texts that
 * the ticks leave behind, so a change to them shows only after a repaint.
 */
#include "ui/shell/GenerateButton.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

#include <cmath>

namespace grovik
{
namespace
{
constexpr float iconScale = 26.0f / 24.0f;
constexpr std::array<juce::Point<float>, 3> dotUnits { { { 12.0f, 6.5f }, { 6.5f, 16.0f }, { 17.5f, 16.0f } } };

// Half a pixel lower than half the reduced height, to match the outline's inset in paintButton: a
// height of 47 gives 46 / 2 + 0.5 = 23.5.
float centreLine (const juce::Component& c)
{
    return std::max (0.0f, (float) c.getHeight() - 1.0f) / 2.0f + 0.5f;
}
} // namespace

GenerateButton::GenerateButton (const juce::String& name) : juce::Button (name)
{
    setWantsKeyboardFocus (false);
    startTimer (tickMs);
}

GenerateButton::~GenerateButton()
{
    stopTimer();
}

void GenerateButton::startSpinning()
{
    // A repeated start must not set the angle back to 0, which would make the dots jump.
    if (spinning)
        return;
    spinning = true;
    angle = 0.0f;
}

void GenerateButton::stopSpinning()
{
    if (! spinning)
        return;
    spinning = false;
    angle = 0.0f;
    // The timer repaints for the dots only while spinning, so the return to the rest position has
    // to be painted here.
    repaint();
}

// Repeats the geometry of paintButton without drawing, so a change to the origin, scale or pivot
// must be made in both.
std::array<juce::Point<float>, 3> GenerateButton::dotCentres() const
{
    const float cy = centreLine (*this);
    const juce::Point<float> origin (cy - 11.0f, cy - 13.0f);
    // The pivot is the mean of the three scaled dots: x is 12 * 26 / 24 = 13, y is 38.5 / 3 * 26 /
    // 24 = 13.902778. The dots therefore turn about their common centre.
    const juce::Point<float> pivot (origin.x + 13.0f, origin.y + 13.902778f);
    const auto rotation = juce::AffineTransform::rotation (spinning ? angle : 0.0f, pivot.x, pivot.y);
    std::array<juce::Point<float>, 3> centres;
    for (size_t i = 0; i < 3; ++i)
        centres[i] = (origin + dotUnits[i] * iconScale).transformedBy (rotation);
    return centres;
}

void GenerateButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    namespace colours = theme::colours;
    const float rw = std::max (0.0f, (float) getWidth() - 1.0f), rh = std::max (0.0f, (float) getHeight() - 1.0f);
    const float cy = rh / 2.0f + 0.5f;
    const juce::Rectangle<float> pill (0.5f, 0.5f, rw, rh);

    g.setColour (isButtonDown ? colours::panelBackground : isMouseOverButton ? colours::hoverFill : colours::widgetBackground);
    g.fillRoundedRectangle (pill, rh / 2.0f);
    g.setColour (colours::knobTrack);
    g.drawRoundedRectangle (pill, rh / 2.0f, 1.0f);

    const auto titleFont = makeSemiBoldFont (14.5f);
    const auto subtitleFont = makeRegularFont (12.0f);
    const float textWidth = std::max (titleFont.getStringWidthFloat (title), subtitleFont.getStringWidthFloat (subtitle));

    {
        // The saved state confines the rotation to the dots; without it the caption would turn
        // too.
        juce::Graphics::ScopedSaveState state (g);
        const juce::Point<float> origin (cy - 11.0f, cy - 13.0f);
        if (spinning)
            g.addTransform (juce::AffineTransform::rotation (angle, origin.x + 13.0f, origin.y + 13.902778f));
        g.setColour (colours::accent);
        for (const auto& unit : dotUnits)
            g.fillEllipse ((unit.x - 4.0f) * iconScale + origin.x, (unit.y - 4.0f) * iconScale + origin.y,
                           8.0f * iconScale, 8.0f * iconScale);
    }

    const float x = rw / 2.0f + 0.5f - textWidth / 2.0f + 4.0f;
    // Two lines are 18 + 15 = 33 high and start 16.5 above the centre; a title alone starts 9
    // above it.
    const float titleTop = subtitle.isNotEmpty() ? cy - 16.5f : cy - 9.0f;
    g.setColour (colours::text);
    g.setFont (titleFont);
    g.drawText (title, juce::Rectangle<float> (x, titleTop, textWidth + 4.0f, 18.0f), juce::Justification::centred, false);
    if (subtitle.isNotEmpty())
    {
        g.setColour (colours::controlText);
        g.setFont (subtitleFont);
        g.drawText (subtitle, juce::Rectangle<float> (x, titleTop + 18.0f, textWidth + 4.0f, 15.0f), juce::Justification::centred, false);
    }
}

void GenerateButton::timerCallback()
{
    if (spinning)
    {
        angle += spinStep;
        // One step is a sixtieth of a turn, so a full turn takes 60 ticks of 33 ms, about 2 s.
        if (angle >= juce::MathConstants<float>::twoPi)
            angle -= juce::MathConstants<float>::twoPi;
        repaint();
    }

    ++tickCount;
    // Asks on each sixth tick, about every 200 ms, and repaints only if a text differs.
    if (tickCount % ticksPerLabelRefresh == 0 && labelProvider)
    {
        auto [newTitle, newSubtitle] = labelProvider();
        if (newTitle != title || newSubtitle != subtitle)
        {
            title = newTitle;
            subtitle = newSubtitle;
            repaint();
        }
    }
}
} // namespace grovik
