#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

namespace grovik
{
// The loop range above the bar overview's thumbnails: a thin track with the looped bars in the
// accent colour and a handle at each end. Dragging a handle moves that end bar by bar; the range
// is committed when the drag ends. The strip only shows and reports: its owner writes the range.
class LoopRangeStrip : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum Handle
    {
        noHandle = 0,
        startHandle = 1,
        endHandle = 2
    };

    // How near (px) a press must land to a handle's centre to take it.
    static constexpr float handleReach = 10.0f;
    static constexpr float handleWidth = 4.0f;

    LoopRangeStrip();

    // Shows a range (end inclusive) and repaints.
    void setRange (int startBar, int endBar);
    int getStartBar() const noexcept { return startBar; }
    int getEndBar() const noexcept { return endBar; }
    int getDragHandle() const noexcept { return dragHandle; }

    // x of the nine bar edges in strip coordinates: edge i is the left edge of bar i, edge 8 the
    // right edge of bar 7.
    std::array<float, 9> edges {};

    std::function<void (int startBar, int endBar)> onRangeCommitted;
    std::function<void (int startBar, int endBar)> onRangeChanging;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int nearestEdge (float x) const;

    int dragHandle = noHandle;
    int startBar = 0;
    int endBar = 7;
};
} // namespace grovik
