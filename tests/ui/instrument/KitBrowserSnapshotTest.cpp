// Pictures of the kit browser over the dimmed editor in both themes at 1x and 2x
// (build/test/snapshots/): factory and user kits, the current kit edited, a locked and a missing
// track, and a scan of the sound folder under way. Probes catch a card, list or status line drawn
// in the wrong colours or places.

#include "KitBrowserSupport.h"

#include "ui/shell/RootViewV2.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct KitBrowserSnapshots : KitBrowserFixture
{
    ScopedDarkPaletteReset resetPalette;
};

TEST_F (KitBrowserSnapshots, TheBrowserOverTheDimmedEditorInBothThemes)
{
    for (int t = 0; t < numTracks; ++t)
        setUpChoices (t, 3, false, "snapshot");
    store.sampleOption[3] = 0;
    store.customPath[3] = freshFolder ("snapshot-missing").getChildFile ("Clap from last year.wav").getFullPathName();
    writeUserKit ("Weekend Session");
    writeUserKit ("Basement Tape");
    const auto crate = makeSoundFolder ("Weekend Crate", { "Kick soft.wav", "Snare rim.wav", "Hat 1.wav", "Hat 2.wav" });

    for (int theme : { 0, 1 })
    {
        const juce::String themeName = theme == 1 ? "light" : "dark";
        theme::applyPalette (theme);
        folder().setFolder ({});
        folder().setLocked (5, true);
        auto root = std::make_unique<RootViewV2> (*processor, service, processor->getUserSettings());
        root->setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
        root->setVisible (true);
        // The step editor's panel left of the card, before the browser dims it.
        const juce::Point<float> editorPoint (60.0f, 400.0f);
        const auto undimmed = renderSnapshot (*root, 1.0f, "kit-browser-editor-" + themeName).at (editorPoint.x, editorPoint.y);
        ASSERT_FALSE (closeTo (undimmed, theme::colours::windowBackground, 2)) << describe (undimmed);
        root->openKitBrowser();
        ASSERT_TRUE (root->isKitBrowserShowing());
        auto& view = root->kitBrowser->kitView;

        clickRow (view, rowOf (view, "Weekend Session", false), 2);
        auto* pitch = processor->getParameterState().getParameter ("Pitch2");
        pitch->setValueNotifyingHost (pitch->getValue() > 0.5f ? 0.3f : 0.7f);
        view.timerCallback();
        ASSERT_EQ (view.kitNameLabel.getText(), "Weekend Session *");
        clickRow (view, rowOf (view, "TightCircuit", true));

        view.useSoundFolder (crate);
        view.generateKit();
        ASSERT_EQ (status (view), "Scanning Weekend Crate...");

        for (float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (*root, scale, "kit-browser-" + themeName);
            const auto card = view.getBounds();
            // The editor around the card is dimmed towards the window colour.
            const auto dimmed = shot.at (editorPoint.x, editorPoint.y);
            EXPECT_TRUE (closeTo (dimmed, undimmed.overlaidWith (theme::colours::windowBackground.withAlpha ((juce::uint8) 0x99)), 4))
                << describe (dimmed);
            EXPECT_TRUE (closeTo (shot.at ((float) card.getX() + 120.0f, (float) card.getY() + 30.0f), theme::colours::panelBackground, 6));
            // The current kit's row in accent, the status note and the divider where they belong.
            const auto listArea = view.list.getBounds() + card.getPosition();
            const int currentRow = rowOf (view, "Weekend Session", false);
            const juce::Rectangle<int> rowArea (listArea.getX(), listArea.getY() + currentRow * DrumKitView::rowHeight,
                                                listArea.getWidth(), DrumKitView::rowHeight);
            EXPECT_GT (shot.countNear (rowArea, theme::colours::accent, 60), 20) << "the current kit in accent";
            const auto statusArea = view.statusLabel.getBounds() + card.getPosition();
            EXPECT_GT (shot.countNear (statusArea, theme::colours::controlText, 60), 20) << "the scanning note";
            EXPECT_TRUE (closeTo (shot.at ((float) card.getX() + 266.5f, (float) card.getY() + 200.0f), theme::colours::outline, 8));
            const auto missingRow = view.trackRows[3]->getBounds() + card.getPosition();
            EXPECT_GT (shot.countNear (missingRow, theme::colours::warning, 60), 10) << "the missing sample in warning";
        }
        waitForScan();
        root.reset();
        folder().setLocked (5, false);
    }
}
} // namespace
