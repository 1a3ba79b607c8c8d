#pragma once

#include "model/BeatRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <utility>
#include <vector>

namespace grovik
{
// The step columns every lane of the PARAM, LOCK and FX tabs shares: a 131-px header on the
// left, then four groups of four step cells, 6 px between groups and 2 px between cells.
namespace lanecolumns
{
constexpr int headerWidth = 131;

inline float groupWidth (int width) noexcept { return (float) (width - 149) / 4.0f; }
inline float cellWidth (int width) noexcept { return (groupWidth (width) - 6.0f) / 4.0f; }
inline float cellX (int column, int width) noexcept
{
    return (float) headerWidth + (float) (column / 4) * (groupWidth (width) + 6.0f) + (float) (column % 4) * (cellWidth (width) + 2.0f);
}
// The column under x: -1 left of the header's edge, else the first column whose cell's right
// edge + 3 lies beyond x, else 15.
inline int columnAt (float x, int width) noexcept
{
    if (x < (float) headerWidth)
        return -1;
    for (int c = 0; c < 16; ++c)
        if (x < cellX (c, width) + cellWidth (width) + 3.0f)
            return c;
    return 15;
}
// An alpha factor as the byte lanes draw with: 0 at or below 0, 255 at or above 1.
inline juce::uint8 alphaByte (float a) noexcept
{
    return a <= 0.0f ? (juce::uint8) 0 : a >= 1.0f ? (juce::uint8) 255 : (juce::uint8) juce::roundToInt (255.0f * a);
}

// The hold tack of the lock lanes and the FX rows (a 24 x 24 SVG body).
constexpr const char* tackIcon = R"(<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">)"
                                 R"(<path d="M12 17v5"/><path d="M9 4h6l-1 6 3 3v2H7v-2l3-3z"/></g>)";
} // namespace lanecolumns

// One bar of a track's notes by step within the bar; velocity 0 marks an empty step.
using BarNotes = std::array<BeatEventV3, 16>;

// The track's notes of a pad's bar, by step within the bar (an empty entry when no note).
BarNotes readBarNotes (const BeatSlot* beat, int track, int bar);
// The same from one track's notes.
BarNotes readBarNotes (const std::vector<BeatEventV3>& trackNotes, int bar);

// The note strip over the lock and parameter lanes: 16 cells at y 4, 20 high, each note
// coloured by velocity, shifted by its nudge and split by its ratchets.
void paintNoteStrip (juce::Graphics&, const BarNotes& notes, int width);

// The playing-step outline around a lane cell.
void paintPlayingCell (juce::Graphics&, juce::Rectangle<float> cell);

// Region mode over lanes: a marker left of each selected lane and the selected steps of the
// shown bar (range: absolute steps, end exclusive) as one marquee over those lanes' cells.
void paintLaneSelection (juce::Graphics&, const std::vector<juce::Rectangle<float>>& selectedLanes, std::pair<int, int> range,
                         int bar, int width);
} // namespace grovik
