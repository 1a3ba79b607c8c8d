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

TEST (BeatFigures, CountsRidesThatDoubleTheHatsAndTheFiguresOfTheFirstTwoBars)
{
    // One House entry per group.
    auto house = [] (const juce::String& ride) {
        return juce::String ("1 0 0 0 1 0.0.0.120 0.4.0.120 0.8.0.120 0.12.0.120 2.4.0.110 2.12.0.110\n"
                             "1 0 0 1 1 4.2.0.90 4.6.0.90 4.10.0.90 4.14.0.90\n"
                             "1 0 0 3 1 ")
               + ride + "\n";
    };
    const auto doubled = grovik::lint::measureClass (house ("9.2.0.48 9.6.0.48 9.10.0.48 9.14.0.48"), 1, 0, 0, 10);
    EXPECT_GT (doubled.rideDoubles, 0) << "a ride on the hat's off-beats plays nothing of its own";
    // Fills at low tension change bars 3 and 7 only, so the first two bars are the entries' own.
    EXPECT_EQ (doubled.otherFigures, 1);

    const auto own = grovik::lint::measureClass (house ("9.0.0.48 9.3.0.40 9.8.0.48 9.11.0.40"), 1, 0, 0, 10);
    EXPECT_EQ (own.rideDoubles, 0);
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
