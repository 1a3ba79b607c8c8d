/*
 * Turns one bar of a track's notes into a step-indexed array and paints the strip, outline and
 * selection that sit on the shared column grid. The readers produce the BarNotes that
 * paintNoteStrip draws. Nothing is kept between calls, and x positions of columns come from the
 * lanecolumns helpers, so strip and selection line up when given the same width.
 */
#include "ui/beats/LaneColumns.h"

#include "ui/theme/DrawingHelpers.h"
#include "ui/theme/Palette.h"

namespace grovik
{
// Event steps are absolute: bar 2 keeps steps 32 to 47, and step 37 lands at index 5. When two
// notes share a step, the later one in the list wins.
BarNotes readBarNotes (const std::vector<BeatEventV3>& trackNotes, int bar)
{
    BarNotes notes {};
    for (auto& n : notes)
        n = BeatEventV3 { 0, 0, 0, false, 2 };
    for (const auto& e : trackNotes)
        if (e.step >= bar * stepsPerBar && e.step < (bar + 1) * stepsPerBar)
            notes[(size_t) (e.step - bar * stepsPerBar)] = e;
    return notes;
}

BarNotes readBarNotes (const BeatSlot* beat, int track, int bar)
{
    if (beat == nullptr || ! isValidTrack (track))
        return readBarNotes (std::vector<BeatEventV3> {}, bar);
    return readBarNotes (beat->events[(size_t) track], bar);
}

void paintNoteStrip (juce::Graphics& g, const BarNotes& notes, int width)
{
    namespace colours = theme::colours;
    const float cw = lanecolumns::cellWidth (width);
    for (int c = 0; c < 16; ++c)
    {
        const float x = lanecolumns::cellX (c, width);
        const juce::Rectangle<float> cell (x, 4.0f, cw, 20.0f);
        g.setColour (c % 4 == 0 ? colours::beatStepBackground : colours::widgetBackground);
        g.fillRoundedRectangle (cell, 3.0f);

        const auto& note = notes[(size_t) c];
        if (note.velocity <= 0)
            continue;
        // A nudge of 24 shifts by a whole cell width, so 12 shifts by half a cell and negative
        // values shift left.
        const float dx = (float) note.nudge / 24.0f * cw;
        const auto colour = colours::stepOnLow.interpolatedWith (colours::stepOnHigh, juce::jlimit (0.0f, 1.0f, (float) note.velocity / 127.0f));
        // Keeps a nudged note inside its own cell. The saved state ends with this iteration;
        // without it the clips would intersect and later notes would vanish.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (cell.getSmallestIntegerContainer());
        if (dx != 0.0f)
        {
            g.setColour (colours::widgetBackground.interpolatedWith (colour, 0.4f));
            g.fillRoundedRectangle (cell, 3.0f);
        }
        g.setColour (colour);
        g.fillRoundedRectangle (cell.translated (dx, 0.0f), 3.0f);
        if (note.hasRatchet)
        {
            // n parts take n - 1 dividers, and the 0.75 centres each 1.5 px line on its boundary.
            const int n = juce::jlimit (2, 4, note.ratchetCount);
            g.setColour (colours::textOnAccent.withAlpha ((juce::uint8) 0x8c));
            for (int k = 1; k < n; ++k)
                g.fillRect (juce::Rectangle<float> (x + dx + (float) k * cw / (float) n - 0.75f, 4.0f, 1.5f, 20.0f));
        }
    }
}

void paintPlayingCell (juce::Graphics& g, juce::Rectangle<float> cell)
{
    g.setColour (theme::colours::text);
    g.drawRoundedRectangle (cell.getX() + 0.5f, cell.getY() + 0.5f, std::max (0.0f, cell.getWidth() - 1.0f),
                            std::max (0.0f, cell.getHeight() - 1.0f), 3.0f, 1.5f);
}

// Clips the range to the shown bar: 12..20 on bar 1 gives first 0 and last 3. A range outside the
// bar leaves last below first, so lanes get their marker but no box.
void paintLaneSelection (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& selectedLanes, std::pair<int, int> range,
                         int bar, int width)
{
    const int b = bar * stepsPerBar;
    const int first = std::max (range.first, b) - b;
    const int last = std::min (b + stepsPerBar, range.second) - b - 1;
    std::vector<juce::Rectangle<float>> boxes;
    for (const auto& lane : selectedLanes)
    {
        g.setColour (theme::colours::marqueeOutline);
        g.fillRect (juce::Rectangle<float> (0.0f, lane.getY() + 2.0f, 2.0f, lane.getHeight() - 4.0f));
        if (last >= first)
        {
            const float x0 = lanecolumns::cellX (first, width);
            const float x1 = lanecolumns::cellX (last, width) + lanecolumns::cellWidth (width);
            boxes.push_back (juce::Rectangle<float> (x0, lane.getY(), x1 - x0, lane.getHeight()).expanded (2.0f));
        }
    }
    theme::drawSelectionMarquee (g, std::move (boxes), 4.0f);
}
} // namespace grovik
