#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace grovik
{
// The own transport's tempo in the top bar: a small box showing the beats per minute above a
// "BPM" caption. Dragging up or down changes it by one per pixel, the mouse wheel steps it,
// a double click returns to 120.
class TempoEntry : public juce::Slider
{
public:
    static constexpr double minimumBpm = 40.0;
    static constexpr double maximumBpm = 300.0;
    static constexpr double defaultBpm = 120.0;

    TempoEntry();

    void paint (juce::Graphics&) override;
};
} // namespace grovik
