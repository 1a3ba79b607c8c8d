#include "BeatFigures.h"

#include <gtest/gtest.h>

namespace
{
// A House kit whose only snare notes are two quiet ones at the bar's end, next to one that plays
// the backbeat at full level; the two entries differ only in that snare.
juce::String houseKit (bool ghostEntryHasMainHit)
{
    const juce::String fourOnTheFloor = "0.0.0.120 0.4.0.120 0.8.0.120 0.12.0.120 3.4.0.120 3.12.0.120";
    return "1 0 0 0 1 " + fourOnTheFloor + " 2.14.0.40 2.15.0.40" + (ghostEntryHasMainHit ? " 2.4.0.100" : "") + "\n"
           + "1 0 0 0 1 " + fourOnTheFloor + " 2.4.0.100 2.12.0.100\n"
           + "1 0 0 2 1 6.14.0.100\n";
}

TEST (BeatFigures, CountsGhostNotesRaisedToFullLevelAndBarsWithToms)
{
    const auto raised = grovik::lint::measureClass (houseKit (false), 1, 0, 0, 12);
    EXPECT_GE (raised.snareGhostBars, 7) << "a ghost-only entry raises its ghosts in (nearly) every bar it plays";
    EXPECT_EQ (raised.ghostBars, raised.snareGhostBars);

    const auto kept = grovik::lint::measureClass (houseKit (true), 1, 0, 0, 12);
    EXPECT_EQ (kept.snareGhostBars, 0) << "with its main hit the entry's ghosts stay quiet";

    // The single tom entry is too small a bucket for the toms to play.
    EXPECT_EQ (kept.tomBars, 0);
    EXPECT_EQ (kept.bars, 12 * 8);
    EXPECT_LE (kept.kickSnareFigures, 2);
}

TEST (BeatFigures, GridShowsLevelsRelativeToEachTracksPeak)
{
    grovik::GeneratedTracks tracks;
    tracks[0] = { grovik::makeNote (0, 120), grovik::makeNote (17, 80) };
    tracks[9] = { grovik::makeNote (2, 20), grovik::makeNote (3, 48, true, 3) };
    const auto grid = grovik::lint::beatGrid (tracks);
    EXPECT_NE (grid.find ("KICK   |X...............|.x..............|"), std::string::npos) << grid;
    EXPECT_NE (grid.find ("RIDE   |..o3............|"), std::string::npos) << grid;
}
} // namespace
