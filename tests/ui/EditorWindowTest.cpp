// The plug-in window: sizes and scaling, the stored size, the tooltip setting, the theme switch
// and snapshots of the whole editor.

#include "MessageLoop.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/UserSettingsStore.h"
#include "ui/shell/GVMachineAudioProcessorEditor.h"
#include "ui/theme/Palette.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using Editor = GVMachineAudioProcessorEditor;
namespace colours = theme::colours;

using brindlex::test::drainMessages;

void storeSize (UserSettingsStore& store, int w, int h)
{
    const juce::ScopedLock sl (store.lock);
    store.getUserSettings().setValue (UserSettingsStore::editorWidthKey, w);
    store.getUserSettings().setValue (UserSettingsStore::editorHeightKey, h);
}

std::unique_ptr<Editor> openEditor (GrovikAudioProcessor& p)
{
    return std::unique_ptr<Editor> (dynamic_cast<Editor*> (p.createEditor()));
}

// Puts the theme back to dark (stored setting and palette) when a test that switched it ends.
struct ScopedDarkTheme
{
    explicit ScopedDarkTheme (GrovikAudioProcessor& processor) : p (processor) {}
    GrovikAudioProcessor& p;
    brindlex::test::ScopedDarkPaletteReset palette;
    ~ScopedDarkTheme()
    {
        p.setUiTheme (false);
        drainMessages ("the theme switch");
    }
};

TEST (EditorWindowLayout, SizesAreCorrectedToTheAspectRatioAndClamped)
{
    struct Case
    {
        int w, h;
        bool resize;
        int toW, toH;
        float scale;
    };
    const Case cases[] = {
        { 1074, 563, false, 1074, 563, 1.0f },
        { 3222, 1689, false, 3222, 1689, 3.0f },
        { 2000, 563, true, 1074, 563, 0.0f },
        { 1080, 563, true, 1074, 563, 0.0f }, // single precision: 563 x 1.9076376 is 1074, not 1073
        { 400, 200, true, 537, 281, 0.0f },
        { 537, 281, false, 537, 281, 0.4991119f },
        { 5000, 3000, true, 3222, 1689, 0.0f },
        { 1200, 1000, true, 1200, 629, 0.0f },
        { 1500, 700, true, 1335, 700, 0.0f },
        { 800, 420, false, 800, 420, 0.7448789f },
        { 2148, 1126, false, 2148, 1126, 2.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        const auto layout = Editor::computeLayout (c.w, c.h);
        EXPECT_EQ (layout.resize, c.resize);
        EXPECT_EQ (layout.width, c.toW);
        EXPECT_EQ (layout.height, c.toH);
        if (! c.resize)
        {
            EXPECT_NEAR (layout.scale, c.scale, 1.0e-6f);
        }
    }
}

// The editor fits its stored size to the screen it opens on. The test command runs these tests
// without a display (tests/CMakeLists.txt), so an editor opened here has no screen to fit and
// opens at its stored size; the fitting itself is tested below with the screen's area given.
TEST (EditorWindow, OpensAtTheStoredSizeCorrectedAndStoresItsSizeOnClosing)
{
    GrovikAudioProcessor p;
    auto& store = p.getUserSettings();
    struct Case
    {
        int storedW, storedH, openW, openH;
    };
    const Case cases[] = {
        { 0, 0, 1074, 563 },     // nothing stored yet
        { -5, 700, 1074, 563 },  // a broken entry
        { 1500, 700, 1335, 700 },
        { 800, 420, 800, 420 },  // smaller than the corner allows, kept
        { 2148, 1126, 2148, 1126 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedW) + " x " + juce::String (c.storedH));
        storeSize (store, c.storedW, c.storedH);
        auto editor = openEditor (p);
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), c.openW);
        EXPECT_EQ (editor->getHeight(), c.openH);
        auto* root = editor->getRootView();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563)) << "the root view never changes its layout size";
        const float scale = std::min ((float) c.openH / 563.0f, (float) c.openW / 1074.0f);
        EXPECT_NEAR (root->getTransform().mat00, scale, 1.0e-6f);
        EXPECT_NEAR (root->getTransform().mat11, scale, 1.0e-6f);

        editor->setSize (1611, 845);
        editor.reset();
        EXPECT_EQ (storedEditorSize (store), juce::Rectangle<int> (0, 0, 1611, 845));
    }
}

TEST (EditorWindowLayout, AStoredSizeTooBigForTheScreenOpensAtTheLargestThatFitsAtTheDesignRatio)
{
    // The area is what the screen leaves for the editor (its free area less the window's frame).
    struct Case
    {
        int storedW, storedH, areaW, areaH, openW, openH;
    };
    const Case cases[] = {
        { 3222, 1689, 1912, 1046, 1911, 1002 }, // the largest, then 1920 x 1080 less the Standalone's frame
        { 3222, 1689, 1920, 1080, 1919, 1006 }, // width-bound
        { 2148, 1126, 2560, 1000, 1907, 1000 }, // height-bound: a wide, low screen
        { 3222, 1689, 1366, 768, 1365, 716 },
        { 1074, 563, 1024, 768, 1022, 536 },    // below the corner's minimum, as a stored small size may be
        { 1074, 563, 400, 300, 537, 281 },      // never below half the design size
        { 1500, 700, 1200, 800, 1199, 629 },    // opens at 1335 x 700 after the ratio's correction: too wide
        // What fits is kept as stored, to be corrected by the layout as ever.
        { 1500, 700, 1400, 800, 1500, 700 },
        { 5000, 3000, 3300, 1800, 5000, 3000 }, // opens at 3222 x 1689, which fits
        { 3222, 1689, 3222, 1689, 3222, 1689 }, // exactly
        { 3222, 1689, 0, 0, 3222, 1689 },       // no display known
        { 3222, 1689, 2000, -40, 3222, 1689 },  // a frame larger than the screen leaves no area
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedW) + " x " + juce::String (c.storedH) + " in " + juce::String (c.areaW) + " x "
                      + juce::String (c.areaH));
        const auto size = Editor::fitStoredSize ({ c.storedW, c.storedH }, { 0, 0, c.areaW, c.areaH });
        EXPECT_EQ (size.toString(), juce::Rectangle<int> (c.openW, c.openH).toString());
        const bool fitted = size != juce::Rectangle<int> (c.storedW, c.storedH);
        if (fitted)
        {
            EXPECT_LE (size.getWidth(), std::max (537, c.areaW));
            EXPECT_LE (size.getHeight(), std::max (281, c.areaH));
            EXPECT_FALSE (Editor::computeLayout (size.getWidth(), size.getHeight()).resize) << "the layout keeps a fitted size";
        }
    }
}

TEST (EditorWindow, ASizeFittedToASmallerScreenKeepsTheStoredSizeForABiggerOne)
{
    GrovikAudioProcessor p;
    auto& store = p.getUserSettings();
    storeSize (store, 3222, 1689);

    // Closed at the size the screen allowed: the stored size stays.
    {
        auto editor = openEditor (p);
        editor->fitWithin ({ 0, 0, 1912, 1046 });
        EXPECT_EQ (editor->getBounds().toString().toStdString(), "0 0 1911 1002");
        EXPECT_NEAR (editor->getRootView()->getTransform().mat00, std::min (1002.0f / 563.0f, 1911.0f / 1074.0f), 1.0e-6f);
    }
    EXPECT_EQ (storedEditorSize (store).toString().toStdString(), "0 0 3222 1689");

    // On a screen big enough the window opens at the stored size again.
    {
        auto editor = openEditor (p);
        editor->fitWithin ({ 0, 0, 3392, 1866 });
        EXPECT_EQ (editor->getBounds().toString().toStdString(), "0 0 3222 1689");
    }
    EXPECT_EQ (storedEditorSize (store).toString().toStdString(), "0 0 3222 1689");

    // A size the user chose on the small screen is the one stored.
    {
        auto editor = openEditor (p);
        editor->fitWithin ({ 0, 0, 1912, 1046 });
        editor->setSize (1300, 681);
    }
    EXPECT_EQ (storedEditorSize (store).toString().toStdString(), "0 0 1300 681");
}

// A host sets the size of the editor it shows to suit its own window, as JUCE's VST3 wrapper
// passes it on (the editor's bounds set from outside): a few pixels off the fitted size keep the
// stored size, a real resize is stored, whatever the layout makes of the host's size. A host
// that takes its window away before it closes the editor collapses the editor first (1 x 1, then
// 0 x 0): what is stored is the same.
TEST (EditorWindow, AHostsRoundingOfTheFittedSizeKeepsTheStoredSize)
{
    GrovikAudioProcessor p;
    auto& store = p.getUserSettings();
    struct Case
    {
        int hostW, hostH, storedW, storedH;
    };
    // Fitted at 1919 x 1006 (1920 x 1050 left for the editor).
    const Case cases[] = {
        { 1919, 1009, 3222, 1689 }, // 3 pixels of height, as a host fits its own window
        { 1918, 1009, 3222, 1689 }, // and the width the ratio gives them
        { 1927, 1010, 3222, 1689 }, // 8 pixels wider, the most the slack takes
        { 1911, 998, 3222, 1689 },  // 8 smaller on both sides
        { 1919, 1030, 3222, 1689 }, // off the ratio: the layout takes it back to 1919 x 1005
        { 2000, 1006, 3222, 1689 }, // and to 1919 x 1006
        { 1928, 1010, 1928, 1010 }, // past the slack
        { 1911, 997, 1911, 997 },
        { 1880, 986, 1880, 986 },   // resized by the user
        { 1960, 1027, 1960, 1027 },
        { 1960, 1100, 1960, 1027 }, // stored as the layout corrects it
    };
    for (const auto& c : cases)
        for (const bool collapsed : { false, true })
        {
            SCOPED_TRACE (juce::String (c.hostW) + " x " + juce::String (c.hostH) + (collapsed ? ", collapsed" : ""));
            storeSize (store, 3222, 1689);
            {
                auto editor = openEditor (p);
                editor->fitWithin ({ 0, 0, 1920, 1050 });
                ASSERT_EQ (editor->getBounds().toString().toStdString(), "0 0 1919 1006");
                editor->setBounds (0, 0, c.hostW, c.hostH);
                if (collapsed)
                {
                    editor->setBounds (0, 0, 1, 1);
                    EXPECT_EQ (editor->getBounds().toString().toStdString(), "0 0 537 281") << "the layout's smallest";
                    editor->setBounds (0, 0, 0, 0);
                }
            }
            EXPECT_EQ (storedEditorSize (store).toString(), juce::Rectangle<int> (c.storedW, c.storedH).toString());
        }

    // A size stored below half the design size opens at the layout's smallest, all the window
    // was ever shown at: closed, that is stored.
    storeSize (store, 400, 200);
    {
        auto editor = openEditor (p);
        editor->fitWithin ({});
        EXPECT_EQ (editor->getBounds().toString().toStdString(), "0 0 537 281");
    }
    EXPECT_EQ (storedEditorSize (store).toString().toStdString(), "0 0 537 281");
}

TEST (EditorWindow, TheResizeCornerHoldsTheRatioBetweenOneAndThreeTimesTheDesignSize)
{
    GrovikAudioProcessor p;
    storeSize (p.getUserSettings(), 0, 0);
    auto editor = openEditor (p);
    const auto& constrainer = editor->getConstrainer();
    EXPECT_EQ (constrainer.getMinimumWidth(), 1074);
    EXPECT_EQ (constrainer.getMinimumHeight(), 563);
    EXPECT_EQ (constrainer.getMaximumWidth(), 3222);
    EXPECT_EQ (constrainer.getMaximumHeight(), 1689);
    EXPECT_DOUBLE_EQ (constrainer.getFixedAspectRatio(), 1.907637596130371);
}

TEST (EditorWindow, TooltipDelayFollowsTheProjectSettingAlsoFromAnotherThread)
{
    GrovikAudioProcessor p;
    auto& service = p.getProjectStateService();
    auto editor = openEditor (p);
    const bool initiallyOn = service.isTooltipEnabled();
    EXPECT_EQ (editor->getTooltipDelay(), initiallyOn ? 700 : 1000000);

    service.getTemporaryStateTree().setProperty ("IsTooltipEnabled", false, nullptr);
    EXPECT_EQ (editor->getTooltipDelay(), 1000000);

    std::thread ([&] { service.getTemporaryStateTree().setProperty ("IsTooltipEnabled", true, nullptr); }).join();
    EXPECT_EQ (editor->getTooltipDelay(), 1000000) << "handled on the message thread, not on the caller's";
    drainMessages ("the tooltip change");
    EXPECT_EQ (editor->getTooltipDelay(), 700);

    // A change posted from another thread for an editor that closes before it arrives.
    std::thread ([&] { service.getTemporaryStateTree().setProperty ("IsTooltipEnabled", false, nullptr); }).join();
    editor.reset();
    drainMessages ("the change posted for the closed editor");
}

TEST (EditorWindow, ThemeSwitchRebuildsTheRootViewInTheNewPalette)
{
    GrovikAudioProcessor p;
    ScopedDarkTheme dark (p);
    theme::applyPalette (1);
    const auto lightBackground = colours::windowBackground;
    theme::applyPalette (0);
    ASSERT_NE (lightBackground, colours::windowBackground);
    auto editor = openEditor (p);
    auto* before = editor->getRootView();
    before->onDidSelectSegment (1, &before->componentSelector); // view-only state: the chosen component
    before->openSettingsPanel(); // the switch is made from the settings panel
    before->onDidTapExport();
    before->openKitBrowser();

    p.setUiTheme (true);
    drainMessages();
    auto* after = editor->getRootView();
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->getParentComponent(), editor.get());
    EXPECT_EQ (after->chosenComponent, 0) << "a new root view starts afresh";
    EXPECT_EQ (colours::windowBackground, lightBackground);
    EXPECT_TRUE (isLightTheme (p.getUserSettings()));
    EXPECT_EQ (after->getBounds(), juce::Rectangle<int> (0, 0, 1074, 563));
    EXPECT_TRUE (after->isSettingsPanelShowing()) << "the settings panel stays open on the new root view";
    EXPECT_FALSE (after->isExportOverlayShowing()) << "other overlays close with the old one";
    EXPECT_TRUE (after->isKitBrowserShowing()) << "the kit browser opens again on the new root view";

    // With the settings panel and the kit browser closed, a switch back opens nothing.
    after->kitBrowser->requestClose();
    drainMessages();
    ASSERT_FALSE (after->isKitBrowserShowing());
    auto& panel = *after->settingsPanel;
    panel.mouseDown (brindlex::test::mouseEventAt (panel, { 3.0f, 3.0f }));
    p.setUiTheme (false);
    drainMessages();
    EXPECT_FALSE (editor->getRootView()->isSettingsPanelShowing());
    EXPECT_FALSE (editor->getRootView()->isKitBrowserShowing());
    p.setUiTheme (true);
    drainMessages();

    // An editor opened later starts in the stored theme.
    editor.reset();
    theme::applyPalette (0);
    auto reopened = openEditor (p);
    EXPECT_EQ (colours::windowBackground, lightBackground);
}

// The whole editor at its design size and at twice that, in both themes, as a musician sees it.
TEST (EditorWindow, SnapshotsOfTheWholeEditorInBothThemes)
{
    GrovikAudioProcessor p;
    ScopedDarkTheme dark (p);
    for (const bool light : { false, true })
    {
        p.setUiTheme (light);
        drainMessages ("the theme switch");
        for (const int factor : { 1, 2 })
        {
            storeSize (p.getUserSettings(), 1074 * factor, 563 * factor);
            auto editor = openEditor (p);
            ASSERT_EQ (editor->getWidth(), 1074 * factor);
            auto* root = editor->getRootView();
            // The Generate button takes its labels on its timer, every sixth 33 ms tick; on a
            // loaded machine those ticks can come later than a fixed wait allows.
            brindlex::test::pumpUntil ([root] { return root->generateButton.getTitle() == "Generate 12 tracks"; },
                                       "the Generate button's labels");
            const juce::String name = juce::String ("editor-") + (light ? "light" : "dark") + "-" + juce::String (1074 * factor)
                                      + "x" + juce::String (563 * factor);
            // Rendered at scale 1: the window's own transform makes the larger picture.
            auto shot = brindlex::test::renderSnapshot (*editor, 1.0f, name);
            const auto at = [&] (juce::Point<int> designPoint) {
                return shot.image.getPixelAt (designPoint.x * factor, designPoint.y * factor);
            };
            const auto centreOf = [] (juce::Component& c) { return c.getBounds().getCentre(); };

            EXPECT_TRUE (closeTo (at ({ 6, 300 }), colours::windowBackground)) << describe (at ({ 6, 300 }));
            // The step editor's panel, left of its track rows.
            const auto editorPanel = root->beatEditor.getPosition() + juce::Point<int> (10, 150);
            EXPECT_TRUE (closeTo (at (editorPanel), colours::panelBackground)) << describe (at (editorPanel));
            EXPECT_TRUE (closeTo (at ({ 1020, 300 }), colours::panelBackground)) << "the pad bank's panel";
            // Between the two panels the window shows, darkened a little by the editor's shadow.
            const auto gap = at ({ 573, 300 });
            EXPECT_LE (gap.getPerceivedBrightness(), colours::windowBackground.getPerceivedBrightness() + 0.01f);
            // The Generate button: its dots in the accent and the labels for all twelve tracks.
            const auto dot = root->generateButton.dotCentres()[0] + root->generateButton.getPosition().toFloat();
            EXPECT_TRUE (closeTo (at (dot.roundToInt()), colours::accent, 24)) << describe (at (dot.roundToInt()));
            EXPECT_EQ (root->generateButton.getTitle(), "Generate 12 tracks");
            EXPECT_NE (at (centreOf (root->presetPanel).translated (0, -19)), colours::windowBackground)
                << "the preset panel's outline";
        }
    }
}
} // namespace
