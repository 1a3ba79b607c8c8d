#pragma once

#include "ui/theme/ParameterWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace grovik
{
class GrovikAudioProcessor;

// Two thin bars of the output level (left above right) that jump up at once and fall back by
// 0.85 a tick. A click opens the master volume.
class VolumeMeterView : public juce::Component, public juce::SettableTooltipClient, public juce::Timer
{
public:
    static constexpr float decayPerTick = 0.85f;

    explicit VolumeMeterView (GrovikAudioProcessor& processor);
    ~VolumeMeterView() override;

    // Lit length in pixels of a bar `width` wide for a linear level; silence and anything that
    // is not a finite number light nothing.
    static int levelToWidth (float level, int width);
    int levelToWidth (float level) const { return levelToWidth (level, getWidth()); }

    // One display step from the given levels (the timer passes the processor's).
    void advance (float left, float right);
    float getShownLeft() const noexcept { return shownLeft; }
    float getShownRight() const noexcept { return shownRight; }

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    std::function<void()> onClick;

private:
    void drawBar (juce::Graphics&, juce::Rectangle<float> bar, float level) const;

    GrovikAudioProcessor& processor;
    float shownLeft = 0.0f, shownRight = 0.0f;
    int drawnLeftWidth = -1, drawnRightWidth = -1;
    bool hovered = false;
};

// The card under the meter with one knob, "VOLUME", on the master volume parameter.
class MasterControlsOverlayView : public juce::Component
{
public:
    MasterControlsOverlayView (GrovikAudioProcessor& processor, juce::Rectangle<int> cardBounds, std::function<void()> onDismiss);
    ~MasterControlsOverlayView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Rectangle<int> cardBounds;
    std::unique_ptr<ParameterSliderView> knob;
    std::unique_ptr<GVMSliderAttachment> attachment;
    std::function<void()> onDismiss;
};
} // namespace grovik
