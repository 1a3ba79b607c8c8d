// The track tiles: where each sits, what a click and a right click do, and the marks that follow
// the processor and the project while the grid's timer runs.

#include "InstrumentTestSupport.h"
#include "ui/LayoutChecks.h"

#include "ui/instrument/InstrumentThumbnailView.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

// Puts a tile grid on the real processor and records what it asks of its owner: the track of each
// selection and of each menu request. The tests press on tiles directly and call the grid's timer
// callback by hand, so nothing waits for real time to pass.
struct TilesFixture : ProcessorFixture
{
    // Declared before the grid because its callbacks push into them; members are destroyed in
    // reverse order, so the vectors outlive the grid.
    std::vector<int> selections, menus;
    InstrumentThumbnailContainerView grid { *processor, service, [this] (int t) { selections.push_back (t); } };

    TilesFixture()
    {
        grid.onDidRequestTrackMenu = [this] (int t) { menus.push_back (t); };
        grid.setBounds (0, 0, 452, 126);
    }
};

// Tracks run left to right from the bottom row up, four to a row, with gaps of 8. Track 7 is
// column 3 of the middle row: x = 3 * (107 + 8) = 345, y = 86 - (31 + 8) = 47.
TEST_F (TilesFixture, GridPlacesKickBottomLeftAndCabasaTopRight)
{
    // tileW = (452 - 24) / 4 = 107, tileH = (126 - 32) / 3 = 31
    const std::pair<int, juce::Rectangle<int>> cases[] = {
        { 0, { 0, 86, 107, 31 } },   { 3, { 345, 86, 107, 31 } }, { 4, { 0, 47, 107, 31 } },
        { 7, { 345, 47, 107, 31 } }, { 8, { 0, 8, 107, 31 } },    { 11, { 345, 8, 107, 31 } },
    };
    for (const auto& [track, bounds] : cases)
        EXPECT_EQ (grid.getTile (track).getBounds(), bounds) << "track " << track;
    EXPECT_EQ (grid.getTile (11).name, "CABASA");
    EXPECT_TRUE (grid.getTile (0).selected);
    EXPECT_EQ (processor->getSelectedInstrumentTrack(), 0) << "building the grid does not choose a track";

    // Squeezed, the tiles shrink toward nothing: whatever still shows stays inside the grid, apart.
    for (auto size : { juce::Point<int> (452, 126), juce::Point<int> (120, 60), juce::Point<int> (10, 5) })
    {
        // At 10 by 5 the gaps alone need more than the grid has (10 - 24 and 5 - 32 are negative),
        // so this size covers a tile size that would come out below zero.
        grid.setBounds (0, 0, size.x, size.y);
        expectChildrenInsideAndApart (grid, size.toString().toStdString());
    }
}

TEST_F (TilesFixture, ClickSelectsAndRightClickOnlyAsksForTheMenu)
{
    auto& snare = grid.getTile (2);
    snare.mouseDown (leftAt (snare, { 10.0f, 10.0f }));
    EXPECT_EQ (selections, std::vector<int> { 2 });
    EXPECT_EQ (processor->getSelectedInstrumentTrack(), 2);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (grid.getTile (t).selected, t == 2) << t;

    auto& hat = grid.getTile (4);
    // The menu is asked for on a tile other than the selected one, so a selection made by mistake
    // would show.
    hat.mouseDown (rightAt (hat, { 10.0f, 10.0f }));
    EXPECT_EQ (menus, std::vector<int> { 4 });
    EXPECT_EQ (selections.size(), 1u) << "a right click does not select";
    EXPECT_TRUE (grid.getTile (2).selected);
    EXPECT_EQ (processor->getSelectedInstrumentTrack(), 2);
}

TEST_F (TilesFixture, TimerFollowsSoundingRoutingAndLocks)
{
    processor->getMutableScheduler().trackSounding[1].store (1);
    service.setTrackMidiRouting (6, true);
    processor->getKitFolderService().setLocked (9, true);
    // The routing has changed but the tile has not: marks are fetched on a timer tick, not pushed
    // by the service.
    EXPECT_FALSE (grid.getTile (6).midiMode);

    grid.timerCallback();
    // Each mark was set on a track of its own, so a mark copied from the wrong source or to the
    // wrong tile fails here.
    for (int t = 0; t < 12; ++t)
    {
        EXPECT_EQ (grid.getTile (t).sounding, t == 1) << t;
        EXPECT_EQ (grid.getTile (t).midiMode, t == 6) << t;
        EXPECT_EQ (grid.getTile (t).locked, t == 9) << t;
    }

    processor->getMutableScheduler().trackSounding[1].store (0);
    service.setTrackMidiRouting (6, false);
    grid.timerCallback();
    EXPECT_FALSE (grid.getTile (1).sounding);
    EXPECT_FALSE (grid.getTile (6).midiMode);
}

TEST_F (TilesFixture, PaintShowsSelectionFlashAndMarks)
{
    namespace colours = theme::colours;
    grid.setSelectedTrack (0);
    auto& kick = grid.getTile (0);
    auto& rim = grid.getTile (1);

    auto plain = renderSnapshot (rim, 1.0f, "instrument-tile-plain");
    EXPECT_TRUE (closeTo (plain.at (1.0f, 15.0f), colours::outline, 40)) << "an unselected tile has its outline";
    EXPECT_TRUE (closeTo (plain.at (60.0f, 4.0f), colours::widgetBackground, 6)) << describe (plain.at (60.0f, 4.0f));

    auto selected = renderSnapshot (kick, 1.0f, "instrument-tile-selected");
    EXPECT_TRUE (closeTo (selected.at (60.0f, 4.0f), colours::accent, 6));
    EXPECT_TRUE (closeTo (selected.at (1.0f, 15.0f), colours::accent, 40)) << "no outline on the selected tile";

    // Set on the tile itself, with no timer tick, so only the painting is under test.
    kick.sounding = true;
    auto flashing = renderSnapshot (kick, 1.0f, "instrument-tile-sounding");
    // The flash mixes 46/255, about 18 percent, of the text colour into the accent fill.
    EXPECT_TRUE (closeTo (flashing.at (60.0f, 4.0f), colours::accent.interpolatedWith (colours::textOnAccent, 46.0f / 255.0f), 6))
        << describe (flashing.at (60.0f, 4.0f));

    // The type icon sits in the last 14 pixels before the right margin, the lock left of it.
    const juce::Rectangle<int> typeStrip (107 - 8 - 14, 8, 14, 15), lockStrip (107 - 8 - 14 - 16, 8, 16, 15);
    // The strips meet at x = 85 without overlapping: the lock has 69 to 85, the type icon 85 to
    // 99. The earlier plain picture serves as the unlocked baseline.
    EXPECT_GT (plain.countNear (typeStrip, colours::secondaryText), 5);
    EXPECT_EQ (plain.countNear (lockStrip, colours::controlText), 0);
    rim.locked = true;
    auto locked = renderSnapshot (rim, 1.0f, "instrument-tile-locked");
    EXPECT_GT (locked.countNear (lockStrip, colours::controlText), 5);
}
} // namespace
