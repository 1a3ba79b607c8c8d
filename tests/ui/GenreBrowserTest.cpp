/*
 * Drives the genre card without a window, against a real project state service. A click is handed
 * to the list's model, and the tests then read the outcome from the service, its undo manager, the
 * close counter and the container's parent. Other tests check the card's layout, presses inside
 * and outside it, and its colours in both palettes. SetUp doubles as reopening the card, since
 * choosing a genre takes the container off its parent.
 */
#include "OverlayPresses.h"
#include "SnapshotHelper.h"

#include "model/ProjectStateService.h"
#include "model/TrackVocabulary.h"
#include "ui/shell/GenreBrowserComponent.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::mouseEventAt;
using brindlex::test::renderSnapshot;
namespace colours = theme::colours;

// The card above a style selector at (20, 484, 150, 34) in the root view.
const juce::Rectangle<int> genreCard =
    GenreBrowserContainerView::cardAbove ({ 20, 484, 150, 34 }, makeBrowserGenreNames().size());

// The container is declared last, so it is destroyed before the service, root and counter it
// refers to.
struct GenreFixture : ::testing::Test
{
    std::shared_ptr<ProjectStateService> service = ProjectStateService::create (nullptr);
    juce::Component root;
    int closes = 0;
    std::unique_ptr<GenreBrowserContainerView> container;

    void SetUp() override
    {
        root.setSize (1074, 563);
        // A second SetUp replaces the container but leaves the counter and the service alone, so
        // closes and undo steps add up over both openings.
        container = std::make_unique<GenreBrowserContainerView> (*service, genreCard, [this] { ++closes; });
        container->setBounds (root.getLocalBounds());
        root.addAndMakeVisible (*container);
    }

    void clickRow (int row)
    {
        auto& list = container->getContent().genreList;
        // Calls the model directly, so neither row positions nor real mouse input matter.
        list.getModel()->listBoxItemClicked (row, mouseEventAt (list));
    }

    int undoSteps() const { return service->getUndoManager().getUndoDescriptions().size(); }
};

TEST_F (GenreFixture, ListsTheBrowserGenresOnTheCardAboveTheSelector)
{
    // The card is inset by 4 on each side of the selector (20 + 4 = 24, 150 - 8 = 142), and its
    // bottom, 382 + 102 = 484, meets the selector's top.
    EXPECT_EQ (genreCard, juce::Rectangle<int> (24, 382, 142, 102));
    auto& list = container->getContent().genreList;
    EXPECT_EQ (container->getContent().getBounds(), genreCard);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (13, 10, 116, 82));
    EXPECT_EQ (list.getModel()->getNumRows(), 4);
    EXPECT_EQ (list.getRowHeight(), 19);
    EXPECT_EQ (list.getSelectedRow(), -1) << "no row starts selected";
}

TEST_F (GenreFixture, TheSameGenreClosesWithoutAnUndoStepAnotherAddsOne)
{
    const int prompt = service->getSelectedPromptId();
    const auto names = makeBrowserGenreNames();
    const auto current = service->getPromptGenre (prompt);
    const int currentRow = names.indexOf (current);
    ASSERT_GE (currentRow, 0) << current;
    // Wraps round, so the last row, 3 of 4, gives row 0.
    const int otherRow = (currentRow + 1) % names.size();
    const int stepsBefore = undoSteps();

    clickRow (currentRow);
    EXPECT_EQ (undoSteps(), stepsBefore);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (container->getParentComponent(), nullptr) << "choosing closes the card, also without a change";

    SetUp(); // opened again, as the root view does: a new container
    clickRow (otherRow);
    EXPECT_EQ (service->getPromptGenre (prompt), names[otherRow]);
    EXPECT_EQ (undoSteps(), stepsBefore + 1);
    EXPECT_EQ (service->getUndoManager().getUndoDescription(), "Set prompt genre");
    EXPECT_EQ (closes, 2);
    EXPECT_EQ (container->getParentComponent(), nullptr);

    service->getUndoManager().undo();
    EXPECT_EQ (service->getPromptGenre (prompt), current) << "one undo brings the old genre back";
}

TEST_F (GenreFixture, PressesOnTheCardKeepItOpenPressesOutsideCloseIt)
{
    // The inside points lie one unit in from opposite corners of the card; the outside one is on
    // the selector below it.
    brindlex::test::checkOnlyOutsidePressesClose (*container, root, { { 25.0f, 383.0f }, { 165.0f, 483.0f } },
                                                  { 100.0f, 500.0f }, closes);
}

TEST_F (GenreFixture, CardInBothThemes)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        // Builds the container again under the palette just applied.
        SetUp();
        juce::Component frame; // the card and a margin, so the snapshot is not mostly empty
        frame.setSize (190, 150);
        frame.addAndMakeVisible (*container);
        // Puts the card at (24, 24): its 142 by 102 plus a margin of 24 on each side fills the 190
        // by 150 frame.
        container->setBounds (-genreCard.getX() + 24, -genreCard.getY() + 24, 1074, 563);
        const auto shot = renderSnapshot (frame, 2.0f, juce::String ("genre-browser-") + (mode == 1 ? "light" : "dark"));
        const auto at = [&] (float x, float y) {
            return shot.at (x - (float) genreCard.getX() + 24.0f, y - (float) genreCard.getY() + 24.0f);
        };
        EXPECT_TRUE (closeTo (at (30.0f, 480.0f), colours::panelBackground)) << describe (at (30.0f, 480.0f));
        // The half unit hits the middle of the one-unit top border, which spans 382 to 383.
        EXPECT_TRUE (closeTo (at (100.0f, 382.5f), colours::outline)) << describe (at (100.0f, 382.5f));
        EXPECT_EQ (at (100.0f, 378.0f).getAlpha(), 0) << "the layer outside the card is transparent";
        // The first row's text (card-local 13..80, 10..29) in the resting row colour.
        EXPECT_GT (shot.countNear ({ 37, 34, 67, 19 }, colours::controlText), 20);
    }
}
} // namespace
