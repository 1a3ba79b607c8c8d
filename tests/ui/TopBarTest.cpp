// The top bar's additions for the Standalone and JUCE's own windows: the own transport's tempo
// entry beside the transport panel, and the save-preset dialog in the app's look.

#include "MessageLoop.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/shell/RootViewV2.h"
#include "ui/theme/AppLookAndFeel.h"
#include "ui/theme/Palette.h"
#include "ui/theme/SharedTheme.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;
namespace colours = theme::colours;

using brindlex::test::drainMessages;

// A root view inside a stand-in editor that wears the shared look, as the real editor does.
struct TopBar
{
    GrovikAudioProcessor processor;
    std::shared_ptr<theme::AppLookAndFeel> look = theme::getSharedAppLookAndFeel();
    juce::Component editor;
    std::unique_ptr<RootViewV2> root;

    TopBar()
    {
        editor.setLookAndFeel (look.get());
        editor.setSize (RootViewV2::designWidth, RootViewV2::designHeight);
        root = std::make_unique<RootViewV2> (processor, processor.getProjectStateService(), processor.getUserSettings());
        root->setBounds (editor.getLocalBounds());
        editor.addAndMakeVisible (*root);
    }

    ~TopBar()
    {
        root.reset();
        editor.setLookAndFeel (nullptr);
    }

    void setSync (bool on)
    {
        if (root->syncButton.getToggleState() != on)
            root->syncButton.triggerClick();
        drainMessages();
    }
};

TEST (TopBarTempo, ShownWhileTheOwnTransportLeadsAndSetsTheProcessorsTempo)
{
    TopBar bar;
    auto& entry = bar.root->tempoEntry;
    EXPECT_FALSE (entry.isVisible()) << "the host leads while sync is on";

    bar.setSync (false);
    ASSERT_TRUE (entry.isVisible());
    EXPECT_EQ (entry.getParentComponent(), bar.root.get());
    EXPECT_EQ (entry.getBounds(), juce::Rectangle<int> (461, 13, 30, 42));
    EXPECT_FALSE (entry.getBounds().intersects (bar.root->presetPanel.getBounds()));
    EXPECT_FALSE (entry.getBounds().intersects (bar.root->transportPanel.getBounds()));
    EXPECT_EQ (entry.getTooltip(), tooltipText ("top.tempo"));
    EXPECT_EQ (entry.getValue(), 120.0);

    // A drag up by 30 pixels: 30 beats per minute faster.
    entry.mouseDown (mouseEventAt (entry, { 15.0f, 20.0f }));
    entry.mouseDrag (mouseEventAt (entry, { 15.0f, -10.0f }));
    entry.mouseUp (mouseEventAt (entry, { 15.0f, -10.0f }));
    drainMessages();
    EXPECT_EQ (bar.processor.tempoBpm.load(), 150.0);

    struct Case
    {
        double typed, expected;
    };
    for (const auto& c : { Case { 1000.0, 300.0 }, Case { 5.0, 40.0 }, Case { 87.4, 87.0 }, Case { 300.0, 300.0 } })
    {
        entry.setValue (c.typed, juce::sendNotificationSync);
        EXPECT_EQ (bar.processor.tempoBpm.load(), c.expected) << c.typed;
    }

    // A new root view (a theme change, the editor opened again) shows the processor's tempo.
    RootViewV2 again (bar.processor, bar.processor.getProjectStateService(), bar.processor.getUserSettings());
    EXPECT_EQ (again.tempoEntry.getValue(), 300.0);
    EXPECT_TRUE (again.tempoEntry.isVisible()) << "the project keeps sync off";

    bar.setSync (true);
    EXPECT_FALSE (entry.isVisible());
}

TEST (TopBarTempo, SnapshotsInBothThemes)
{
    ScopedDarkPaletteReset reset;
    for (const int mode : { 0, 1 })
    {
        theme::applyPalette (mode);
        TopBar bar;
        bar.look->applyPalette();
        bar.setSync (false);
        bar.root->tempoEntry.setValue (96.0, juce::dontSendNotification);
        const auto box = bar.root->tempoEntry.getBounds();
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto name = juce::String ("top-bar-tempo-") + (mode == 1 ? "light" : "dark");
            const auto shot = renderSnapshot (bar.editor, scale, name);
            SCOPED_TRACE (name.toStdString() + " @" + juce::String (scale).toStdString());
            // Its own panel, the window in the gaps on either side, the number and the caption.
            EXPECT_TRUE (closeTo (shot.at ((float) box.getX() + 3.0f, (float) box.getY() + 21.0f), colours::panelBackground, 6))
                << describe (shot.at ((float) box.getX() + 3.0f, (float) box.getY() + 21.0f));
            EXPECT_TRUE (closeTo (shot.at ((float) box.getX() - 1.5f, 34.0f), colours::windowBackground, 6));
            EXPECT_TRUE (closeTo (shot.at ((float) box.getRight() + 1.5f, 34.0f), colours::windowBackground, 6));
            EXPECT_GT (shot.countNear ({ box.getX(), box.getY() + 4, box.getWidth(), 22 }, colours::text, 60), (int) (12 * scale * scale))
                << "the tempo reads";
            EXPECT_GT (shot.countNear ({ box.getX(), box.getBottom() - 15, box.getWidth(), 11 }, colours::controlText, 60),
                       (int) (4 * scale * scale))
                << "the caption reads";
        }
    }
}

// JUCE's save dialog opens inside the root view. Its background, its title and its "file:"
// label come from the palette, not from JUCE's own dark defaults (which left the light theme's
// dark text on a dark dialog).
TEST (SavePresetDialog, WearsTheThemeInBothThemesAndScales)
{
    if (juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a platform dialog would open instead of JUCE's";
    ScopedDarkPaletteReset reset;
    for (const int mode : { 1, 0 })
    {
        theme::applyPalette (mode);
        TopBar bar;
        bar.look->applyPalette();
        bar.root->_savePresetAs();
        drainMessages();

        juce::FileChooserDialogBox* dialog = nullptr;
        for (auto* child : bar.root->getChildren())
            if (auto* d = dynamic_cast<juce::FileChooserDialogBox*> (child))
                dialog = d;
        ASSERT_NE (dialog, nullptr);
        const auto area = dialog->getBounds();
        juce::Label* fileLabel = nullptr;
        for (auto* content : dialog->getChildren())
            for (auto* inner : content->getChildren())
                for (auto* c : inner->getChildren())
                    if (auto* l = dynamic_cast<juce::Label*> (c); l != nullptr && l->getText() == "file:")
                        fileLabel = l;
        ASSERT_NE (fileLabel, nullptr);
        const auto labelArea = bar.root->getLocalArea (fileLabel, fileLabel->getLocalBounds());

        const auto name = juce::String ("save-preset-dialog-") + (mode == 1 ? "light" : "dark");
        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = renderSnapshot (bar.editor, scale, name);
            SCOPED_TRACE (name.toStdString() + " @" + juce::String (scale).toStdString());
            const auto background = shot.at ((float) area.getX() + 8.0f, (float) area.getY() + 3.0f);
            EXPECT_TRUE (closeTo (background, colours::widgetBackground, 4)) << describe (background);
            const juce::Rectangle<int> title (area.getX(), area.getY() + 4, area.getWidth(), 22);
            EXPECT_GT (shot.countNear (title, colours::text, 50), (int) (30 * scale * scale)) << "the title reads";
            EXPECT_GT (shot.countNear (labelArea, colours::text, 60), (int) (8 * scale * scale)) << "the file: label reads";
        }
        bar.root->savePresetChooser.reset();
        drainMessages();
    }
}
} // namespace
