/*
 * Two output level bars are drawn here, along with a separate card holding the master volume knob.
 * On each timer tick the meter reads the processor's levels, lets the shown ones rise or decay,
 * and repaints only if a bar's length in pixels changed. The meter does not start its own timer,
 * so its user has to, or call advance directly. The card ties its knob to the parameter through an
 * attachment and, on a click outside its bounds, leaves its parent and then reports the dismissal.
 */
#include "ui/shell/VolumeMeterView.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <cmath>

namespace grovik
{
namespace
{
// The scale is empty at -36 dB and full at 0 dB. The floor lies one decibel lower, so silence
// falls below the scale and is clamped to zero.
constexpr float floorDb = -37.0f;
constexpr float rangeDb = 36.0f;
} // namespace

VolumeMeterView::VolumeMeterView (GrovikAudioProcessor& p) : processor (p)
{
    // An opaque component must cover all its pixels, which paint() does with its first fill.
    setOpaque (true);
}

VolumeMeterView::~VolumeMeterView()
{
    stopTimer();
}

int VolumeMeterView::levelToWidth (float level, int width)
{
    // A NaN or infinite level reads as silence: it must never reach the integer conversion.
    const float db = std::isfinite (level) && level > 0.0f ? std::max (floorDb, 20.0f * std::log10 (level)) : floorDb;
    // A level of 0.5 is about -6.02 dB, or 0.833 of the scale, which lights 99 of 120 pixels.
    // Levels above 1 stay at full width.
    const float fraction = juce::jlimit (0.0f, 1.0f, (db + rangeDb) / rangeDb);
    return (int) ((float) width * fraction);
}

void VolumeMeterView::advance (float left, float right)
{
    // A louder level is taken at once, a quieter one only limits the fall: from 0.8 with 0.2
    // coming in, the next shown level is 0.68. A level that is not finite counts as no input, so
    // it cannot get stuck in the shown value.
    auto follow = [] (float level, float shown) {
        return std::isfinite (level) ? std::max (level, shown * decayPerTick) : shown * decayPerTick;
    };
    shownLeft = follow (left, shownLeft);
    shownRight = follow (right, shownRight);

    const int leftWidth = levelToWidth (shownLeft), rightWidth = levelToWidth (shownRight);
    // The shown levels keep decaying even when no pixel changes. The drawn widths start at -1,
    // which no real length equals, so the first step repaints.
    if (leftWidth == drawnLeftWidth && rightWidth == drawnRightWidth)
        return;
    drawnLeftWidth = leftWidth;
    drawnRightWidth = rightWidth;
    repaint();
}

void VolumeMeterView::timerCallback()
{
    // Relaxed loads are enough because each level is used by itself for display and orders no
    // other data.
    advance (processor.meterLeft.load (std::memory_order_relaxed), processor.meterRight.load (std::memory_order_relaxed));
}

void VolumeMeterView::drawBar (juce::Graphics& g, juce::Rectangle<float> bar, float level) const
{
    const float r = bar.getHeight() / 2.0f;
    g.setColour (theme::colours::meterTrack);
    g.fillRoundedRectangle (bar, r);

    const int lit = levelToWidth (level, (int) bar.getWidth());
    if (lit <= 0)
        return;

    // The zones are plain rectangles, so the clip gives them the bar's round ends. It is undone
    // when this object goes out of scope.
    juce::Graphics::ScopedSaveState state (g);
    juce::Path clip;
    clip.addRoundedRectangle (bar, r);
    g.reduceClipRegion (clip);

    const float width = bar.getWidth();
    // On the 36 dB scale the colours change at -9 dB and -3 dB. A bar 120 wide has zones ending at
    // 90, 110 and 120, so 99 lit pixels are 90 of accent and 9 of warning.
    const std::pair<float, juce::Colour> zones[] = { { 0.75f * width, theme::colours::accent },
                                                      { 0.9166667f * width, theme::colours::warning },
                                                      { width, theme::colours::danger } };
    float start = 0.0f;
    for (const auto& [end, colour] : zones)
    {
        const float stop = std::min ((float) lit, end);
        if (stop > start)
        {
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (bar.getX() + start, bar.getY(), stop - start, bar.getHeight()));
        }
        if (end >= (float) lit)
            break;
        start = end;
    }
}

void VolumeMeterView::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    g.fillAll (theme::colours::windowBackground);
    // Each bar is 6 high, with a gap of 4 between them centred on the middle of the view.
    drawBar (g, { 0.0f, H / 2.0f - 8.0f, W, 6.0f }, shownLeft);
    drawBar (g, { 0.0f, H / 2.0f + 2.0f, W, 6.0f }, shownRight);
    if (hovered)
    {
        g.setColour (theme::colours::text.withAlpha ((juce::uint8) 15));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    }
}

void VolumeMeterView::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    hovered = true;
    repaint();
}

void VolumeMeterView::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    hovered = false;
    repaint();
}

void VolumeMeterView::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

//==============================================================================
MasterControlsOverlayView::MasterControlsOverlayView (GrovikAudioProcessor& processor, juce::Rectangle<int> card,
                                                      std::function<void()> dismiss)
    : cardBounds (card), onDismiss (std::move (dismiss))
{
    auto& parameters = processor.getParameters();
    knob = std::make_unique<ParameterSliderView> (processor, *parameters.masterVolume, "VOLUME");
    addAndMakeVisible (*knob);

    const auto tip = tooltipText ("top.volume");
    knob->slider.setTooltip (tip);
    knob->captionLabel.setTooltip (tip);
    knob->slider.setColour (juce::Slider::textBoxTextColourId, theme::colours::accent);
    knob->captionLabel.setColour (juce::Label::textColourId, theme::colours::controlText);

    // The attachment works on the knob's slider, so the knob has to be built first.
    attachment = std::make_unique<GVMSliderAttachment> (processor.getParameterState(), parameters.masterVolume->getParameterID(),
                                                        knob->slider, "MasterControlsOverlay/MasterVolume", 0.0);
}

MasterControlsOverlayView::~MasterControlsOverlayView()
{
    // For the same reason the attachment goes before the knob, while the slider still exists.
    attachment.reset();
    knob.reset();
}

void MasterControlsOverlayView::paint (juce::Graphics& g)
{
    theme::drawCard (g, cardBounds);
}

void MasterControlsOverlayView::resized()
{
    // The limits keep a card smaller than its margins from giving the knob a negative size.
    knob->setBounds (cardBounds.getX() + 10, cardBounds.getY() + 8, std::max (0, cardBounds.getWidth() - 20),
                     std::max (0, cardBounds.getHeight() - 16));
}

void MasterControlsOverlayView::mouseDown (const juce::MouseEvent& event)
{
    if (cardBounds.contains (event.getPosition()))
        return;
    // The view is already out of its parent when onDismiss runs.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
    if (onDismiss)
        onDismiss();
}
} // namespace grovik
