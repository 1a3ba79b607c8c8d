#include "ui/beats/SingleBeatThumbnailView.h"

#include "ui/theme/Palette.h"

#include <map>

namespace grovik
{
namespace
{
bool sameBits (const ProjectStateService::StepBitSet& a, const ProjectStateService::StepBitSet& b)
{
    return a.bitCount == b.bitCount && a.words == b.words;
}

bool bitAt (const ProjectStateService::StepBitSet& set, int index)
{
    const int word = index / 32;
    return index >= 0 && index < set.bitCount && word < (int) set.words.size()
        && ((std::uint32_t) set.words[(size_t) word] >> (index % 32) & 1u) != 0;
}
} // namespace

SingleBeatThumbnailView::SingleBeatThumbnailView (GrovikAudioProcessor& p, ProjectStateService& s, UserSettingsStore& u,
                                                  int barIndex, const Occupancy& initial)
    : GrovikComponent (p, s, u), bar (barIndex), occupancy (initial)
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

bool SingleBeatThumbnailView::setOccupancy (const Occupancy& newOccupancy)
{
    bool differs = false;
    for (size_t e = 0; e < occupancy.size() && ! differs; ++e)
        differs = ! sameBits (occupancy[e], newOccupancy[e]);
    if (! differs)
        return false;
    occupancy = newOccupancy;
    repaint();
    return true;
}

bool SingleBeatThumbnailView::setSelected (bool shouldBeSelected) noexcept
{
    if (selected == shouldBeSelected)
        return false;
    selected = shouldBeSelected;
    return true;
}

juce::Colour SingleBeatThumbnailView::cellColour (juce::Colour noteColour, float fraction)
{
    if (fraction <= 0.0f)
        return juce::Colours::transparentBlack;
    const float level = 0.7f + 0.3f * juce::jmin (1.0f, fraction);
    const int alpha = level >= 1.0f ? 255 : juce::roundToInt (255.0f * level);
    return noteColour.withAlpha ((juce::uint8) alpha);
}

void SingleBeatThumbnailView::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    g.setColour (theme::colours::widgetBackground);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    const float cw = juce::jmax (0.0f, w - 2.0f) / (float) columns;
    const float ch = juce::jmax (0.0f, h - 2.0f) / (float) rows;
    const float side = juce::jmin (cw, ch) * cellScale;
    if (side <= 0.0f)
        return;

    // The occupancy may describe more steps or tracks than there are cells: each cell then
    // shows the share of its steps and tracks that hold notes.
    const int entries = (int) occupancy.size();
    const int bitsPerEntry = occupancy.empty() ? 0 : occupancy[0].bitCount;
    const int stepsPerColumn = juce::jmax (1, bitsPerEntry / columns);
    const int tracksPerRow = juce::jmax (1, entries / rows);

    const auto noteColour = theme::colours::controlText;
    std::map<juce::uint32, juce::RectangleList<float>> byColour;
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            int set = 0, count = 0;
            for (int t = r * tracksPerRow; t < juce::jmin (entries, (r + 1) * tracksPerRow); ++t)
                for (int s = c * stepsPerColumn; s < (c + 1) * stepsPerColumn; ++s)
                {
                    ++count;
                    set += bitAt (occupancy[(size_t) t], s) ? 1 : 0;
                }
            const auto colour = cellColour (noteColour, count > 0 ? (float) set / (float) count : 0.0f);
            if (colour.isTransparent())
                continue;
            const float x = (float) c * cw + 1.0f + cw / 2.0f - side / 2.0f;
            const float y = (float) r * ch + 1.0f + ch / 2.0f - side / 2.0f;
            byColour[colour.getARGB()].addWithoutMerging ({ x, y, side, side });
        }
    }

    if (g.getClipBounds().isEmpty())
        return;
    for (auto& [argb, squares] : byColour)
    {
        if (squares.isEmpty())
            continue;
        g.setColour (juce::Colour (argb));
        g.fillRectList (squares);
    }
}
} // namespace grovik
