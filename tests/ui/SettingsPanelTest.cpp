/*
 * Drives the settings card through a rig that owns an audio processor, a root component of 1074 by
 * 563 and the container holding the card. A test clicks a row of the card and then reads the
 * project state, the user settings, the engine counters or the row's caption. Requests for web
 * pages and folders end in two vectors, filled by callbacks that open() installs on the card, so a
 * card has to be reopened through open() to stay recorded. The layout and paint checks use fixed
 * coordinates that hold for this root size.
 */
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "model/ProgramFolders.h"
#include "model/ProjectStateService.h"
#include "model/ProjectTree.h"
#include "model/UserSettingsStore.h"
#include "ui/shell/SettingsContainerView.h"
#include "ui/theme/Palette.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using brindlex::test::closeTo;
using brindlex::test::describe;
using brindlex::test::mouseEventAt;
using brindlex::test::renderSnapshot;
namespace colours = theme::colours;

using brindlex::test::click;

// The panel as the root view holds it, with the browser and the folder opener replaced.
struct SettingsRig
{
    // Declared first so that it is destroyed last: the container is built from the processor, its
    // project state and its settings.
    GrovikAudioProcessor processor;
    juce::Component root;
    std::unique_ptr<SettingsContainerView> container;
    // The callbacks that fill these two lists capture the rig's own address, so a rig has to stay
    // where it was constructed.
    std::vector<juce::String> openedPages;
    std::vector<juce::File> openedFolders;

    SettingsRig() { root.setSize (1074, 563); open(); }

    // Replaces the container with a new one, as closing and reopening the panel would. Captions
    // then come from the stored state and not from what the old card displayed. Any reference
    // taken from card() before this call is dangling afterwards.
    void open()
    {
        if (container != nullptr)
            root.removeChildComponent (container.get());
        container = std::make_unique<SettingsContainerView> (processor.getProjectStateService(), processor, processor.getUserSettings());
        container->setBounds (root.getLocalBounds());
        root.addAndMakeVisible (*container);
        // The callbacks belong to one card, so they are set again after each rebuild. Passing true
        // to toString keeps the query parameters in the recorded address.
        card().openWebPage = [this] (const juce::URL& url) { openedPages.push_back (url.toString (true)); };
        card().openFolder = [this] (const juce::File& folder) { openedFolders.push_back (folder); };
    }
    AboutComponent& card() { return container->getCard(); }
};

TEST (SettingsPanel, BuildStampFormat)
{
    // The inputs have the layout of the compiler's __DATE__ and __TIME__ strings. Seconds are cut
    // off and not rounded: 12:59:59 gives 1259, and 00:00:59 gives 0000.
    const struct { const char* date; const char* time; const char* stamp; } cases[] = {
        { "Dec 14 2026", "02:16:29", "20261214.0216" },
        { "Jan  3 2025", "23:05:00", "20250103.2305" }, // a one-digit day is padded with a blank
        { "Sep 30 1999", "00:00:59", "19990930.0000" },
        { "Feb 28 2024", "12:59:59", "20240228.1259" },
        { "Xyz  1 2024", "12:34:56", "20240101.1234" }, // an unknown month counts as January
    };
    for (const auto& c : cases)
        EXPECT_EQ (AboutComponent::formatBuildStamp (c.date, c.time), c.stamp) << c.date << " " << c.time;

    // The real stamp differs with each build, so only its shape is checked: eight date digits, a
    // dot at index 8 and four time digits make 13 characters.
    const auto stamp = AboutComponent::buildStamp();
    EXPECT_TRUE (stamp.length() == 13 && stamp[8] == '.' && stamp.removeCharacters (".").containsOnly ("0123456789")) << stamp;
    EXPECT_GE (stamp.substring (0, 4).getIntValue(), 2024);
}

TEST (SettingsPanel, CardRowsCaptionsAndTooltips)
{
    SettingsRig rig;
    auto& card = rig.card();
    EXPECT_EQ (card.getWidth(), AboutComponent::cardWidth);
    EXPECT_EQ (card.getHeight(), AboutComponent::cardHeight);
    EXPECT_EQ (card.title.getText(), "Brindlex 2.0.0");
    EXPECT_EQ (card.title.getBounds(), juce::Rectangle<int> (0, 27, 468, 22));
    EXPECT_EQ (card.buildLine.getText(), "   Build: " + AboutComponent::buildStamp());
    EXPECT_EQ (card.buildLine.getBounds(), juce::Rectangle<int> (0, 290, 468, 16));

    // Rows are 14 px high and start 21 px apart, which leaves gaps of 7 px: 100, 121, 142 and so
    // on to 226. The table holds references into the current card, so the rig must not be reopened
    // while it is in use.
    const struct { juce::TextButton& button; const char* caption; const char* tooltipId; int y; } rows[] = {
        { card.tooltipsButton, "ToolTip: Off", "settings.tooltips", 100 },
        { card.themeButton, "Theme: Dark", "settings.theme", 121 },
        { card.manualButton, "Manual", "settings.manual", 142 },
        { card.supportButton, "Support", "settings.support", 163 },
        { card.aboutButton, "About", "settings.about", 184 },
        { card.exportsButton, "Open export folder", "settings.exports", 205 },
        { card.restartButton, "Restart sound engine", "settings.restart", 226 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (row.button.getButtonText(), row.caption);
        EXPECT_EQ (row.button.getTooltip(), tooltipText (row.tooltipId)) << row.tooltipId;
        // If the catalogue text and the button's tooltip were both empty, the comparison above
        // would still pass; this check rules that out.
        EXPECT_FALSE (row.button.getTooltip().isEmpty()) << row.tooltipId;
        EXPECT_EQ (row.button.getBounds(), juce::Rectangle<int> (0, row.y, 468, 14)) << row.caption;
        EXPECT_TRUE (row.button.isVisible());
    }
}

TEST (SettingsPanel, TheTooltipRowFlipsTheProjectFlagWithoutAnUndoStep)
{
    SettingsRig rig;
    auto& project = rig.processor.getProjectStateService();
    ASSERT_FALSE (project.isTooltipEnabled());
    // Both undo values are read before the clicks and compared afterwards, so the test does not
    // depend on what a new project already has in its history.
    const int undoSteps = project.getUndoManager().getNumActionsInCurrentTransaction();
    const bool couldUndo = project.getUndoManager().canUndo();

    click (rig.card().tooltipsButton);
    EXPECT_TRUE (project.isTooltipEnabled());
    // The flag is also read straight from the temporary state tree, because that property is what
    // a newly built card shows further down.
    EXPECT_TRUE ((bool) project.getTemporaryStateTree().getProperty (keys::isTooltipEnabled));
    EXPECT_EQ (rig.card().tooltipsButton.getButtonText(), "ToolTip: On");
    click (rig.card().tooltipsButton);
    EXPECT_FALSE (project.isTooltipEnabled());
    EXPECT_EQ (rig.card().tooltipsButton.getButtonText(), "ToolTip: Off");

    EXPECT_EQ (project.getUndoManager().getNumActionsInCurrentTransaction(), undoSteps);
    EXPECT_EQ (project.getUndoManager().canUndo(), couldUndo);

    // The null undo manager makes this a direct write outside the undo history. It bypasses the
    // card, so the caption after reopening can only come from the project.
    project.getTemporaryStateTree().setProperty (keys::isTooltipEnabled, true, nullptr);
    rig.open();
    EXPECT_EQ (rig.card().tooltipsButton.getButtonText(), "ToolTip: On") << "a new card reads the project";
}

TEST (SettingsPanel, TheThemeRowStoresTheOtherThemeAndTheReopenedCardShowsIt)
{
    // applyPalette changes colours that outlast the rig. The reset object is declared before the
    // rig and is therefore destroyed after it.
    brindlex::test::ScopedDarkPaletteReset paletteReset;
    SettingsRig rig;
    std::vector<bool> broadcasts;
    // Stands in for the editor. It records the value, applies palette 1 for light or 0 for dark,
    // and rebuilds the card, so the captions checked after each click belong to a new card.
    rig.processor.onUiThemeChanged = [&] (bool light)
    {
        broadcasts.push_back (light);
        theme::applyPalette (light ? 1 : 0);
        rig.open(); // what the editor does after rebuilding its root view
    };
    ASSERT_FALSE (isLightTheme (rig.processor.getUserSettings()));
    EXPECT_EQ (rig.card().themeButton.getButtonText(), "Theme: Dark");

    click (rig.card().themeButton);
    // Comparing the whole list also counts the notifications: a second call for the same click
    // would make it { true, true } and fail.
    EXPECT_EQ (broadcasts, std::vector<bool> { true });
    EXPECT_TRUE (isLightTheme (rig.processor.getUserSettings()));
    EXPECT_EQ (rig.card().themeButton.getButtonText(), "Theme: Light");

    click (rig.card().themeButton);
    EXPECT_EQ (broadcasts, (std::vector<bool> { true, false }));
    EXPECT_FALSE (isLightTheme (rig.processor.getUserSettings()));
    EXPECT_EQ (rig.card().themeButton.getButtonText(), "Theme: Dark");
}

TEST (SettingsPanel, PageRowsOpenTheirAddressesAndTheFolderRowCreatesTheExportsFolder)
{
    SettingsRig rig;
    click (rig.card().manualButton);
    click (rig.card().supportButton);
    click (rig.card().aboutButton);
    // The list keeps the click order, so this also shows that each row opens its own page, once.
    // It is an ASSERT because the loop below relies on the list's contents.
    ASSERT_EQ (rig.openedPages, (std::vector<juce::String> { AboutComponent::manualAddress, AboutComponent::supportAddress,
                                                              AboutComponent::aboutAddress }));
    for (const auto& page : rig.openedPages)
        EXPECT_TRUE (page.startsWith ("https://")) << page;
    EXPECT_TRUE (rig.openedFolders.empty());

    const auto exports = getExportsFolder();
    // Stops the test before the recursive delete if no exports folder could be determined and the
    // path is empty.
    ASSERT_NE (exports, juce::File());
    // Starts without the folder, so that its existence after the click proves the row created it.
    exports.deleteRecursively();
    click (rig.card().exportsButton);
    EXPECT_TRUE (exports.isDirectory());
    EXPECT_EQ (rig.openedFolders, std::vector<juce::File> { exports });
    click (rig.card().exportsButton); // already there
    EXPECT_EQ (rig.openedFolders.size(), 2u);

    // A folder that cannot be made is not opened.
    exports.deleteRecursively();
    // Prepares the failure case: a plain file takes the folder's name, so creating the directory
    // must fail. The parent has to exist first or the file could not be written.
    ASSERT_TRUE (exports.getParentDirectory().createDirectory());
    ASSERT_TRUE (exports.replaceWithText ("a file in the folder's place"));
    click (rig.card().exportsButton);
    EXPECT_EQ (rig.openedFolders.size(), 2u);
    // Removes the blocking file, which would otherwise keep later runs from creating the folder.
    exports.deleteFile();
}

// A stuck or silent engine is started afresh from the panel: later, on the message thread, with
// the project, its undo history and the kit as they were, and it plays again.
TEST (SettingsPanel, TheRestartRowStartsTheEngineAfreshWithTheProjectKept)
{
    SettingsRig rig;
    auto& p = rig.processor;
    auto& project = p.getProjectStateService();
    // Gives the project one edit, so that there are notes and history to compare after the
    // restart.
    project.setStepActive (0, 4, true, true);
    const auto notes = project.getBeatSlot (0)->events;
    const auto history = project.getUndoManager().getUndoDescriptions();
    // A JUCE processor has to be prepared before it is given blocks. Block size 128 matches the
    // buffer below.
    p.prepareToPlay (44100.0, 128);
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    auto& engine = p.getLiveEngine();
    ASSERT_TRUE (engine.running.load());
    // The counters are compared with their values from before the click. The running flag alone
    // could not tell a restarted engine from one that had been left running.
    const auto performedBefore = engine.framesPerformed.load();
    const int startsBefore = engine.starts.load();

    click (rig.card().restartButton);
    // The click only requests the restart. Pumping the message loop lets the deferred work run
    // until the start counter has moved.
    brindlex::test::pumpUntil ([&] { return engine.starts.load() > startsBefore; }, "the engine compiled and started again");
    EXPECT_FALSE (p.isRestartPending());
    EXPECT_TRUE (p.isEngineReady());
    p.processBlock (buffer, midi);
    EXPECT_TRUE (engine.running.load());
    // The block processed after the restart must raise the frame count above its old value, which
    // shows that audio is being produced and not merely that the engine is flagged as running.
    EXPECT_GT (engine.framesPerformed.load(), performedBefore);
    EXPECT_EQ (project.getBeatSlot (0)->events, notes);
    EXPECT_EQ (project.getUndoManager().getUndoDescriptions(), history);
    p.releaseResources();
}

TEST (SettingsPanel, TheCardStaysCentredAndOnlyAClickOutsideItCloses)
{
    SettingsRig rig;
    auto& c = *rig.container;
    EXPECT_EQ (rig.card().getBounds(), juce::Rectangle<int> (303, 120, 468, 322));
    // The sizes cover doubling, odd and even rounding, and a parent smaller than the card. Halves
    // are whole numbers: 1075 by 564 gives (537 - 234, 282 - 161) = (303, 121). At 400 by 300 the
    // card keeps its size and hangs over the edge at (-34, -11).
    for (auto size : { juce::Point<int> (2148, 1126), juce::Point<int> (1075, 564), juce::Point<int> (400, 300) })
    {
        c.setSize (size.x, size.y);
        EXPECT_EQ (rig.card().getPosition(), juce::Point<int> (size.x / 2 - 234, size.y / 2 - 161)) << size.toString();
        EXPECT_EQ (rig.card().getWidth(), 468);
        EXPECT_EQ (rig.card().getHeight(), 322);
    }
    // Returns to 1074 by 563, since the click points below assume the card at (303, 120).
    c.setBounds (rig.root.getLocalBounds());

    // The first and last points are the outermost pixels inside: the card ends before x 771 and y
    // 442. The top left pixel counts as inside although the rounded corner leaves it unpainted.
    for (auto p : { juce::Point<float> (303.0f, 120.0f), juce::Point<float> (500.0f, 237.0f), juce::Point<float> (770.0f, 441.0f) })
    {
        c.mouseDown (mouseEventAt (c, p)); // inside the card, also between its rows
        EXPECT_TRUE (c.isOpen()) << p.toString();
    }
    // x 302 is one pixel left of the card, so this tests the exact edge. Closing also detaches the
    // container from the root, while the rig still owns it.
    c.mouseDown (mouseEventAt (c, { 302.0f, 300.0f }));
    EXPECT_FALSE (c.isOpen());
    EXPECT_EQ (c.getParentComponent(), nullptr);
}

// Renders the open panel in one palette, 0 for dark or 1 for light, and compares pixels and text
// areas with that palette's colours. The palette is applied before the rig is built, so the views
// are created with it.
void checkPanelLooks (int mode, const juce::String& name)
{
    brindlex::test::ScopedDarkPaletteReset paletteReset;
    theme::applyPalette (mode);
    SettingsRig rig;
    // The stored theme follows the palette, as after a real switch, so the theme row reads right.
    rig.processor.setUiTheme (mode == 1);
    rig.processor.getProjectStateService().getTemporaryStateTree().setProperty (keys::isTooltipEnabled, true, nullptr);
    // The tooltip flag was written behind the card's back, so a new card is needed before its row
    // reads "On".
    rig.open();
    const auto shot = renderSnapshot (rig.root, 1.0f, "settings-panel-" + name);

    // Nothing is painted behind the container, so the dimmed area is expected as a translucent
    // colour with alpha 0x99, or 60 percent, and not as a blend. The points (303, 280) and (303,
    // 121) share the card's left edge: the first hits the outline, the second lies outside the
    // rounded corner.
    const struct { float x, y; juce::Colour expected; const char* what; } probes[] = {
        { 100.0f, 100.0f, colours::windowBackground.withAlpha ((juce::uint8) 0x99), "dimmed editor" },
        { 310.0f, 280.0f, colours::panelBackground, "card" },
        { 303.0f, 280.0f, colours::outline, "card outline" },
        { 303.0f, 121.0f, colours::windowBackground.withAlpha ((juce::uint8) 0x99), "rounded corner" },
    };
    for (const auto& p : probes)
        EXPECT_TRUE (closeTo (shot.at (p.x, p.y), p.expected, 6))
            << name << " " << p.what << ": " << describe (shot.at (p.x, p.y)) << " expected " << describe (p.expected);

    // Child bounds are relative to the card while the snapshot uses root coordinates. The title at
    // (0, 27) becomes (303, 147).
    const auto inCard = [&] (juce::Component& child) { return child.getBounds() + rig.card().getPosition(); };
    EXPECT_GT (shot.countNear (inCard (rig.card().title), colours::text), 20) << name << " title";
    EXPECT_GT (shot.countNear (inCard (rig.card().tooltipsButton), colours::text), 10) << name << " tooltip row";
    EXPECT_GT (shot.countNear (inCard (rig.card().exportsButton), colours::text), 10) << name << " export folder row";
    EXPECT_GT (shot.countNear (inCard (rig.card().buildLine), colours::secondaryText), 10) << name << " build line";
    // The strip from y 180 to 210 lies between the title, which ends at 169, and the first row,
    // which starts at 220.
    EXPECT_EQ (shot.countNear ({ 303 + 20, 120 + 60, 428, 30 }, colours::text), 0) << name << " nothing between title and rows";

    // Probes keep their unscaled coordinates at double resolution, so both renderings can be
    // compared point by point. The wider tolerance of 8 leaves room for different edge smoothing.
    const auto large = renderSnapshot (rig.root, 2.0f, "settings-panel-" + name);
    for (const auto& p : probes)
        EXPECT_TRUE (closeTo (large.at (p.x, p.y), shot.at (p.x, p.y), 8)) << name << " @2x " << p.what;
}

TEST (SettingsPanel, PaintsTheCardOverTheDimmedEditorInBothThemes)
{
    checkPanelLooks (0, "dark");
    checkPanelLooks (1, "light");
}
} // namespace
