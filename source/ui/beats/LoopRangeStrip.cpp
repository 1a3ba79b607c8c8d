/*
 * Draws a bar range as a track with two handles and turns drags into new start and end bars. A
 * press picks a handle, drags snap it to the nearest bar edge and report each move, and the
 * release reports the final range. These steps share dragHandle, startBar and endBar, and all x
 * positions come from the public edges array.
 */
#include "ui/beats/LoopRangeStrip.h"

#include "ui/theme/Palette.h"

namespace grovik
{
// Gives the edges distinct ascending values until real positions are assigned.
LoopRangeStrip::LoopRangeStrip()
{
    for (size_t i = 0; i < edges.size(); ++i)
        edges[i] = (float) i;
}

void LoopRangeStrip::setRange (int newStart, int newEnd)
{
    startBar = newStart;
    endBar = newEnd;
    repaint();
}

void LoopRangeStrip::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    const int s = juce::jlimit (0, 7, startBar);
    const int e = juce::jlimit (0, 7, endBar);
    const float left = edges[(size_t) s];
    // The end bar is inclusive, so its right side is the next edge: bars 2 to 5 span edges 2 to 6.
    const float right = edges[(size_t) e + 1];

    g.setColour (theme::colours::hoverFill);
    g.fillRect (juce::Rectangle<float> (0.0f, h / 2.0f - 1.0f, w, 2.0f));

    g.setColour (theme::colours::accent);
    if (right - 4.0f > left + 4.0f)
        g.fillRect (juce::Rectangle<float> (left + 4.0f, h / 2.0f - 1.0f, right - 4.0f - (left + 4.0f), 2.0f));
    g.fillRoundedRectangle ({ left, 0.0f, handleWidth, h }, 1.0f);
    g.fillRoundedRectangle ({ right - handleWidth, 0.0f, handleWidth, h }, 1.0f);
}

// Distances run to the handle centres, and a tie goes to the start handle. With a bar 20 px wide
// the centres lie at 2 and 18, so a press at 10 takes the start.
void LoopRangeStrip::mouseDown (const juce::MouseEvent& e)
{
    const float x = e.position.x;
    const float ds = std::abs (x - (edges[(size_t) juce::jlimit (0, 7, startBar)] + handleWidth / 2.0f));
    const float de = std::abs (x - (edges[(size_t) juce::jlimit (0, 7, endBar) + 1] - handleWidth / 2.0f));
    if (ds <= handleReach && ds <= de)
        dragHandle = startHandle;
    else if (de <= handleReach)
        dragHandle = endHandle;
    else
        dragHandle = noHandle;
}

int LoopRangeStrip::nearestEdge (float x) const
{
    int best = 0;
    for (int i = 1; i < (int) edges.size(); ++i)
        if (std::abs (x - edges[(size_t) i]) < std::abs (x - edges[(size_t) best]))
            best = i;
    return best;
}

void LoopRangeStrip::mouseDrag (const juce::MouseEvent& e)
{
    if (dragHandle == noHandle)
        return;
    // Edge t is the left of bar t but the right of bar t - 1, so dropping the end handle on edge 4
    // gives end bar 3. Both limits keep at least one bar in the range.
    const int t = nearestEdge (e.position.x);
    if (dragHandle == startHandle)
        startBar = juce::jmin (t, endBar);
    else
        endBar = juce::jlimit (startBar, 7, t - 1);
    if (onRangeChanging)
        onRangeChanging (startBar, endBar);
    repaint();
}

void LoopRangeStrip::mouseUp (const juce::MouseEvent&)
{
    // Cleared before the callback, so code called from it sees no drag in progress. A press on a
    // handle without movement still commits.
    const int released = dragHandle;
    dragHandle = noHandle;
    if (released != noHandle && onRangeCommitted)
        onRangeCommitted (startBar, endBar);
}
} // namespace grovik
