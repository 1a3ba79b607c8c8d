// Real mouse clicks through a window on the mutate card and the browsers: a press on a card's
// own controls or its empty area reaches the card and never closes it; a press beside the card
// closes it. Runs under the virtual display with the other windowed tests.

#include "WindowedSupport.h"

#include "engine/GrovikAudioProcessor.h"
#include "library/PresetService.h"
#include "model/ProjectStateService.h"
#include "ui/shell/GenreBrowserComponent.h"
#include "ui/shell/PresetBrowserComponent.h"
#include "ui/shell/RandomiserView.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// A root-sized window that clicks at design positions.
struct ClickWindow
{
    juce::Component root;

    ClickWindow()
    {
        // With the root's corner at 0, 0, a design position is also the position the peer expects,
        // so no conversion is needed. The peer that clickAt uses exists only after addToDesktop.
        root.setBounds (0, 0, 1074, 563);
        root.addToDesktop (0);
        root.setVisible (true);
        brindlex::test::drainMessages ("the window's first messages");
    }

    ~ClickWindow() { root.removeFromDesktop(); }

    // The overlay stays the caller's. It fills the whole root, not just its card, so a press
    // beside the card still lands on the overlay.
    void add (juce::Component& overlay)
    {
        overlay.setBounds (root.getLocalBounds());
        root.addAndMakeVisible (overlay);
    }

    // Sends a move, a left press and a release straight to the peer, so JUCE's own hit testing
    // picks the component. A missing peer fails the test but returns only from this method.
    void clickAt (juce::Point<int> position)
    {
        auto* peer = root.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto p = position.toFloat();
        // The count goes up before it is used, so the first click is stamped 1000 ms ahead and the
        // second 2000 ms: two clicks are at least a second apart however fast the test runs.
        const auto now = (juce::int64) juce::Time::getMillisecondCounter() + 1000 * ++clicks; // never a double click
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, now);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p,
                                juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, now + 10);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, {}, 0.0f, 0.0f, now + 30);
        brindlex::test::drainMessages ("the click's messages");
    }

    int clicks = 0;
};

TEST (WindowedOverlayClicks, MutateCardControlsAnswerAndOnlyAPressBesideItCloses)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    GrovikAudioProcessor processor;
    auto& service = processor.getProjectStateService();
    ClickWindow window;
    int dismissed = 0;
    RandomiserContainerView container (processor, service, { 440, 124, 236, 165 }, [&] { ++dismissed; });
    window.add (container);

    window.clickAt ({ 440 + 161 + 15, 124 + 99 + 14 }); // locks row, "L"
    window.clickAt ({ 440 + 215, 124 + 48 });           // the up arrow
    // That is 560, 274, still inside the card, whose bottom edge is at 124 + 165 = 289.
    window.clickAt ({ 440 + 120, 124 + 150 });          // the card's empty bottom edge
    EXPECT_EQ (service.getMutateLevel (1), 2);
    EXPECT_EQ (service.getRandomiserCycle(), 1);
    EXPECT_EQ (dismissed, 0);
    EXPECT_EQ (container.getParentComponent(), &window.root);

    // Level with the card but left of its edge at x = 440.
    window.clickAt ({ 400, 200 });
    EXPECT_EQ (dismissed, 1);
    // Closing only detaches the container; it is a local here and must outlive its own callback.
    EXPECT_EQ (container.getParentComponent(), nullptr);
}

TEST (WindowedOverlayClicks, PresetBrowserRowsAnswerAndOnlyAPressBesideItCloses)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    auto service = ProjectStateService::create (nullptr);
    auto& presets = service->getPresetService();
    juce::TemporaryFile folder;
    presets.presetFolder = folder.getFile();
    ASSERT_TRUE (presets.savePreset ("Mine"));
    // Emptied so that "Mine" can later come only from the click on the row, not from the save.
    presets.presetNameValue = juce::String();

    ClickWindow window;
    int closes = 0;
    const juce::Rectangle<int> card { 183, 55, 276, 228 };
    PresetBrowserContainerView container (presets, card, [&] { ++closes; });
    window.add (container);
    auto& browser = container.getContent();
    ASSERT_EQ (browser.getCategory(), 0);

    // The categories start 44 down and are 22 high, so 44 + 22 + 11 = 77 is the middle of the
    // second one.
    window.clickAt (card.getPosition() + juce::Point<int> (30, 44 + 22 + 11)); // "User"
    EXPECT_EQ (browser.getCategory(), 1);
    EXPECT_EQ (browser.getShownNames(), juce::StringArray ({ "Mine" }));
    window.clickAt (card.getPosition() + juce::Point<int> (100, 44 + 9)); // the "Mine" row
    EXPECT_EQ (presets.presetNameValue.toString(), "Mine");
    EXPECT_TRUE (browser.deleteButton.isEnabled());
    window.clickAt (card.getPosition() + juce::Point<int> (120, 20)); // empty space at the top
    window.clickAt (card.getPosition() + juce::Point<int> (200, 200)); // below the rows
    EXPECT_EQ (closes, 0);
    EXPECT_EQ (container.getParentComponent(), &window.root);

    window.clickAt ({ 600, 400 });
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (container.getParentComponent(), nullptr);
    // TemporaryFile's own cleanup does not remove a folder that still has files in it.
    presets.presetFolder.deleteRecursively();
}

TEST (WindowedOverlayClicks, GenreRowChosenWithTheMouseClosesTheCard)
{
    ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
    auto service = ProjectStateService::create (nullptr);
    const int prompt = service->getSelectedPromptId();
    ClickWindow window;
    int closes = 0;
    const auto card = GenreBrowserContainerView::cardAbove ({ 20, 484, 150, 34 }, 4);
    GenreBrowserContainerView container (*service, card, [&] { ++closes; });
    window.add (container);

    window.clickAt (card.getPosition() + juce::Point<int> (60, 4)); // the card's top margin
    EXPECT_EQ (closes, 0);
    const auto names = makeBrowserGenreNames();
    // The genre after the current one, so the click makes a real change. The last wraps to row 0,
    // and a genre not in the list (-1) also gives row 0.
    const int row = (names.indexOf (service->getPromptGenre (prompt)) + 1) % names.size();
    // Rows are 19 high below a margin of 10: row 2 covers 48 to 66 and is clicked at 57.
    window.clickAt (card.getPosition() + juce::Point<int> (40, 10 + row * 19 + 9));
    EXPECT_EQ (service->getPromptGenre (prompt), names[row]);
    // Unlike a preset row, a genre row closes its card, and the callback must run just once.
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (container.getParentComponent(), nullptr);
}
} // namespace
