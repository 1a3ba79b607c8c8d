#include "ui/shell/TempoEntry.h"

#include "model/Fonts.h"
#include "ui/theme/Palette.h"

namespace grovik
{
TempoEntry::TempoEntry() : juce::Slider ("tempoEntry")
{
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (minimumBpm, maximumBpm, 1.0);
    setValue (defaultBpm, juce::dontSendNotification);
    setDoubleClickReturnValue (true, defaultBpm);
    // One beat per minute for each pixel dragged, whatever the box's size.
    setMouseDragSensitivity ((int) (maximumBpm - minimumBpm));
    setScrollWheelEnabled (true);
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

void TempoEntry::paint (juce::Graphics& g)
{
    using namespace theme;
    const auto box = getLocalBounds().toFloat().reduced (0.5f);
    const bool active = isMouseOverOrDragging() && isEnabled();
    g.setColour (active ? colours::hoverFill : colours::panelBackground);
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (isMouseButtonDown() ? colours::accent : colours::outline);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);

    auto area = getLocalBounds().reduced (1, 4);
    const auto caption = area.removeFromBottom (11);
    g.setColour (isEnabled() ? colours::text : colours::disabledText);
    g.setFont (makeSemiBoldFont (15.0f));
    g.drawText (juce::String ((int) std::lround (getValue())), area, juce::Justification::centred, false);
    g.setColour (colours::controlText);
    g.setFont (makeRegularFont (10.0f).withExtraKerningFactor (0.05f));
    g.drawText ("BPM", caption, juce::Justification::centred, false);
}
} // namespace grovik
