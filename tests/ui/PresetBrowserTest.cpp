/*
 * Drives the preset browser against a real project service whose user presets live in a temporary
 * folder. The fixture saves presets that carry a marker in the project tree, open() builds a fresh
 * browser, and clickRow() calls a list's model directly; the tests then compare the shown names,
 * the selection, the DELETE button, the files and the marker. A second fixture adds the
 * confirmation alerts and a Trash folder, and has to drain JUCE's messages between a press and its
 * result. Opening again destroys the previous browser, so a reference from an earlier open() must
 * not be used afterwards.
 */
#include "OverlayPresses.h"
#include "SnapshotHelper.h"
#include "WindowedSupport.h"

#include "library/PresetService.h"
#include "model/ProjectStateService.h"
#include "ui/shell/PresetBrowserComponent.h"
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

// Covers x 183 to 459 and y 55 to 283, with the right and bottom edges exclusive; the press points
// and the snapshot offsets below follow from it.
const juce::Rectangle<int> cardBounds { 183, 55, 276, 228 };

// The real project service with its preset service; user presets in a folder of the test's own.
struct PresetBrowserFixture : ::testing::Test
{
    // Declared before `presets`, which refers into it: members are initialised in this order and
    // destroyed in reverse.
    std::shared_ptr<ProjectStateService> service = ProjectStateService::create (nullptr);
    PresetService& presets = service->getPresetService();
    // Used only for its unique path; SetUp() creates a directory there instead of a file.
    juce::TemporaryFile folderName;
    juce::Component root;
    int closes = 0;
    std::unique_ptr<PresetBrowserContainerView> container;

    void SetUp() override
    {
        // Redirected before anything is saved, so the tests' presets go to this folder.
        presets.presetFolder = folderName.getFile();
        ASSERT_TRUE (presets.presetFolder.createDirectory().wasOk());
        root.setSize (1074, 563);
    }

    void TearDown() override
    {
        // The browser goes first, while the service and the folder it shows still exist.
        container.reset();
        presets.presetFolder.deleteRecursively();
    }

    // A user preset whose project carries a marker, so a load can be seen.
    void saveUserPreset (const juce::String& name, int marker)
    {
        // The marker goes into the live tree before the save, so the file carries it. It also
        // stays in the live tree afterwards, so tests that look for a load need a different marker
        // in each preset. Saving makes the preset the current one.
        service->getProjectStateTree().setProperty ("TestMarker", marker, nullptr);
        ASSERT_TRUE (presets.savePreset (name));
    }

    PresetBrowserComponent& open()
    {
        // The new container is built before the assignment destroys the old one. It gets the
        // root's bounds, so its coordinates match those of cardBounds.
        container = std::make_unique<PresetBrowserContainerView> (presets, cardBounds, [this] { ++closes; });
        container->setBounds (root.getLocalBounds());
        root.addAndMakeVisible (*container);
        return container->getContent();
    }

    static void clickRow (HoverableListBox& list, int row)
    {
        // Goes past the list box's own mouse handling, which would select the row itself. A
        // changed selection after this call is therefore the browser's work.
        list.getModel()->listBoxItemClicked (row, mouseEventAt (list));
    }
};

TEST_F (PresetBrowserFixture, OpensOnTheCurrentPresetsCategoryAndRow)
{
    saveUserPreset ("Beta", 1);
    saveUserPreset ("Alpha", 2);

    struct Case
    {
        juce::String current;
        int category;
        juce::String selected; // empty: no row selected
        bool deleteEnabled;
    };
    const Case cases[] {
        { "Beta", 1, "Beta", true },
        { "Gone", 0, {}, false }, // a name no list holds
        { "beta", 0, {}, false }, // the row must match exactly
        { {}, 0, {}, false },
    };
    for (const auto& c : cases)
    {
        // Sets only the name and loads no project, so a name that belongs to no preset can be
        // tried as well.
        presets.presetNameValue = c.current;
        auto& browser = open();
        EXPECT_EQ (browser.getCategory(), c.category) << c.current;
        EXPECT_EQ (browser.categoryList.getSelectedRow(), c.category);
        EXPECT_EQ (browser.getShownNames(), c.category == 1 ? presets.getUserPresetNames() : presets.getFactoryPresetNames());
        // With no selection the row is -1, which is mapped to an empty string to match the table.
        // Comparing names instead of row numbers keeps the cases independent of the list's order.
        const int row = browser.presetList.getSelectedRow();
        EXPECT_EQ (row >= 0 ? browser.getShownNames()[row] : juce::String(), c.selected) << c.current;
        EXPECT_EQ (browser.deleteButton.isEnabled(), c.deleteEnabled) << c.current;
    }
}

TEST_F (PresetBrowserFixture, CategoriesSwitchTheListAndUserRowsLoadAtOnce)
{
    saveUserPreset ("Mine", 7);
    // Saved last, so "Other" is the current preset and the live marker is 8. Reading 7 after the
    // click on "Mine" therefore proves a load.
    saveUserPreset ("Other", 8);
    auto& browser = open();
    ASSERT_EQ (browser.getCategory(), 1);
    ASSERT_TRUE (browser.deleteButton.isEnabled());

    clickRow (browser.categoryList, 0);
    EXPECT_EQ (browser.getCategory(), 0);
    EXPECT_EQ (browser.getShownNames(), presets.getFactoryPresetNames());
    EXPECT_EQ (browser.presetList.getModel()->getNumRows(), browser.getShownNames().size());
    EXPECT_EQ (browser.presetList.getSelectedRow(), -1) << "the current user preset is not in the factory list";
    EXPECT_FALSE (browser.deleteButton.isEnabled());

    clickRow (browser.categoryList, 1);
    EXPECT_EQ (browser.getShownNames(), presets.getUserPresetNames());
    // Rows are looked up by name, so the test does not depend on how the list is sorted.
    const int mine = browser.getShownNames().indexOf ("Mine");
    const int other = browser.getShownNames().indexOf ("Other");
    ASSERT_TRUE (mine >= 0 && other >= 0);
    EXPECT_EQ (browser.presetList.getSelectedRow(), other) << "the current preset's row";
    clickRow (browser.presetList, mine);
    EXPECT_EQ (presets.presetNameValue.toString(), "Mine");
    EXPECT_EQ ((int) service->getProjectStateTree()["TestMarker"], 7) << "the preset's project replaced ours";
    EXPECT_EQ (browser.presetList.getSelectedRow(), mine);
    EXPECT_TRUE (browser.deleteButton.isEnabled());
    EXPECT_EQ (container->getParentComponent(), &root) << "loading keeps the browser open";

    // A preset removed behind the browser's back loads nothing, but its row is still selected.
    ASSERT_TRUE (presets.getUserPresetFile ("Other").deleteFile());
    // The index is still good because the browser has not read the folder again. The name and the
    // marker must stay those of "Mine", while the selection moves.
    clickRow (browser.presetList, other);
    EXPECT_EQ (presets.presetNameValue.toString(), "Mine");
    EXPECT_EQ ((int) service->getProjectStateTree()["TestMarker"], 7);
    EXPECT_EQ (browser.presetList.getSelectedRow(), other);
}

// A preset file that cannot be listed (its name is not UTF-8, it is a pipe or far too large) is
// named under the user presets with why, instead of missing without a word.
TEST_F (PresetBrowserFixture, UserFilesThatAreNotListedAreNamedUnderTheList)
{
    saveUserPreset ("Mine", 7);
    auto& clean = open();
    EXPECT_EQ (clean.getNotListedText(), "");
    // Copied out now, because the second open() below destroys this browser.
    const auto fullHeight = clean.presetList.getHeight();

    // The byte f6 is not valid UTF-8 here, and a juce::String cannot carry it, so the path is
    // built as a std::string and the file is renamed through the C call. The content is a copy of
    // a good preset, which leaves the name as the only reason to reject it.
    const auto raw = presets.presetFolder.getFullPathName().toStdString() + "/Kr\xf6te.rvlpreset";
    ASSERT_TRUE (presets.getUserPresetFile ("Mine").copyFileTo (presets.presetFolder.getChildFile ("copy")));
    ASSERT_EQ (::rename (presets.presetFolder.getChildFile ("copy").getFullPathName().toRawUTF8(), raw.c_str()), 0);
    {
        juce::FileOutputStream huge (presets.presetFolder.getChildFile ("Huge.rvlpreset"));
        // Seeking to 20 << 20 and writing one byte gives a file of 20,971,521 bytes, over the 16
        // MB limit, without writing all that data. The block closes the stream, so the file is
        // complete before the browser looks at the folder.
        ASSERT_TRUE (huge.setPosition (20 << 20) && huge.writeByte (0));
    }
    auto& browser = open();
    ASSERT_EQ (browser.getCategory(), 1);
    EXPECT_EQ (browser.getShownNames(), juce::StringArray ("Mine"));
    // The bytes ef bf bd are U+FFFD, the replacement character, shown in place of the unreadable
    // byte.
    EXPECT_EQ (browser.getNotListedText(), juce::String::fromUTF8 ("Not listed: Huge.rvlpreset, Kr\xef\xbf\xbdte.rvlpreset"));
    EXPECT_EQ (browser.getNotListedReasons(),
               juce::String::fromUTF8 ("Huge.rvlpreset: it is larger than 16 MB\n"
                                       "Kr\xef\xbf\xbdte.rvlpreset: its name is not valid UTF-8; rename the file to list it"));
    EXPECT_LT (browser.presetList.getHeight(), fullHeight) << "the line takes room under the list, not over it";

    renderSnapshot (*container, 1.0f, "preset-browser-not-listed");

    clickRow (browser.categoryList, 0);
    EXPECT_EQ (browser.getNotListedText(), "") << "only under the user presets";
}

TEST_F (PresetBrowserFixture, FactoryPresetsOpenInTheirCategoryAndLoadFromTheirRow)
{
    const auto factory = presets.getFactoryPresetNames();
    if (factory.size() < 2)
        GTEST_SKIP() << "fewer than two factory presets are built in";
    // Leaves the marker in the live tree. A factory project has none, so its absence after the
    // click shows that the whole tree was replaced.
    saveUserPreset ("Mine", 7);

    // Starts on row 1 so that the click on row 0 is a visible change; this is why at least two
    // factory presets are needed.
    presets.presetNameValue = factory[1];
    auto& browser = open();
    EXPECT_EQ (browser.getCategory(), 0);
    EXPECT_EQ (browser.presetList.getSelectedRow(), 1);
    EXPECT_FALSE (browser.deleteButton.isEnabled()) << "factory presets cannot be deleted";

    clickRow (browser.presetList, 0);
    EXPECT_EQ (presets.presetNameValue.toString(), factory[0]);
    EXPECT_FALSE (service->getProjectStateTree().hasProperty ("TestMarker")) << "the factory project replaced ours";
    EXPECT_EQ (browser.presetList.getSelectedRow(), 0);
    EXPECT_FALSE (browser.deleteButton.isEnabled());
}

TEST_F (PresetBrowserFixture, PressesOnTheCardKeepItOpenPressesOutsideCloseIt)
{
    open();
    // The two inner points lie at opposite corners of the card: (184, 56) is just inside the top
    // left, and (458, 282) is its last pixel, as 183 + 276 = 459 and 55 + 228 = 283. The outer
    // point is one pixel to the left of the card.
    brindlex::test::checkOnlyOutsidePressesClose (*container, root, { { 184.0f, 56.0f }, { 458.0f, 282.0f } },
                                                  { 182.0f, 100.0f }, closes);
}

TEST_F (PresetBrowserFixture, CardLayoutAndLookInBothThemes)
{
    brindlex::test::ScopedDarkPaletteReset reset;
    saveUserPreset ("Night Drive", 1);
    saveUserPreset ("Sunday Loop", 2);
    for (const int mode : { 0, 1 })
    {
        // Switched before open(), so the browser is built in the mode under test.
        theme::applyPalette (mode);
        auto& browser = open();
        EXPECT_EQ (browser.deleteButton.getBounds(), juce::Rectangle<int> (224, 8, 44, 18));
        EXPECT_EQ (browser.categoryList.getBounds(), juce::Rectangle<int> (2, 44, 65, 174));
        // In card coordinates. The categories end at 2 + 65 = 67, a gap of 4 follows, and this
        // list ends at 71 + 203 = 274, which leaves 2 to the card's right edge of 276.
        EXPECT_EQ (browser.presetList.getBounds(), juce::Rectangle<int> (71, 44, 203, 174));
        EXPECT_EQ (browser.presetList.getRowHeight(), 19);
        EXPECT_EQ (browser.categoryList.getRowHeight(), 22);
        EXPECT_EQ (browser.presetList.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), colours::hoverFill);

        juce::Component frame; // the cardBounds and a margin
        frame.setSize (cardBounds.getWidth() + 40, cardBounds.getHeight() + 40);
        frame.addAndMakeVisible (*container);
        // Moves the container to (-163, -35), so the card's corner lands at (20, 20) in the frame.
        // The frame then shows just the card with a margin of 20 around it.
        container->setTopLeftPosition (20 - cardBounds.getX(), 20 - cardBounds.getY());
        const auto shot = renderSnapshot (frame, 2.0f, juce::String ("preset-browser-") + (mode == 1 ? "light" : "dark"));
        const auto at = [&] (float x, float y) { return shot.at (x + 20.0f, y + 20.0f); }; // cardBounds coordinates
        EXPECT_TRUE (closeTo (at (150.0f, 20.0f), colours::panelBackground)) << describe (at (150.0f, 20.0f));
        EXPECT_TRUE (closeTo (at (150.0f, 0.5f), colours::outline)) << describe (at (150.0f, 0.5f));
        // Four units above the card nothing is painted, so the frame stays fully transparent
        // there.
        EXPECT_EQ (at (150.0f, -4.0f).getAlpha(), 0);
        // The "User" category is selected and sits on a fill; "Factory" above it does not.
        EXPECT_FALSE (closeTo (at (10.0f, 44.0f + 22.0f + 11.0f), colours::panelBackground, 2));
        // Category rows are 22 high and start at y 44, so row 0 has its middle at 55 and row 1,
        // sampled above, at 77.
        EXPECT_TRUE (closeTo (at (10.0f, 44.0f + 11.0f), colours::panelBackground, 2));
        // The selected row's text is drawn in the accent.
        const int row = browser.presetList.getSelectedRow();
        ASSERT_GE (row, 0);
        // The rectangle is in frame coordinates, hence the 20s. It starts 2 to the right of the
        // list's left edge at 71 and covers one row of 19.
        EXPECT_GT (shot.countNear ({ 20 + 73, 20 + 44 + row * 19, 70, 19 }, colours::accent), 20);
        // There are exactly two user presets, so 1 - row is the other one.
        EXPECT_EQ (shot.countNear ({ 20 + 73, 20 + 44 + (1 - row) * 19, 70, 19 }, colours::accent, 20), 0) << "only the selected row";
        // Dropped while the local frame, now its parent, still exists; the next round opens a new
        // browser.
        container.reset();
    }
}

//==============================================================================
// The confirmation is a real alert window driven through JUCE's modal manager, so these run
// under the virtual display.
struct WindowedPresetDelete : PresetBrowserFixture
{
    // The tests create this folder themselves when they need it, because whether it exists decides
    // whether a preset can be moved to the Trash.
    juce::File trash = juce::File ("~/.local/share/Trash/files");

    void SetUp() override
    {
        // Comes first, because the presets saved below need the temporary folder.
        PresetBrowserFixture::SetUp();
        ASSERT_TRUE (brindlex::test::installHostXErrorHandler());
        // JUCE's File::moveToTrash() on Linux prefers ~/.Trash when that is a directory. With one
        // present, files could end up there and the counts below would be wrong.
        ASSERT_FALSE (juce::File ("~/.Trash").exists());
        saveUserPreset ("Keep", 1);
        saveUserPreset ("Current", 2);
    }

    void TearDown() override
    {
        // A failed assertion can leave alerts open. Each is dismissed with 0 until none is left,
        // so that no modal window reaches the next test.
        while (auto* alert = brindlex::test::frontAlert())
            alert->exitModalState (0);
        // The answers arrive as messages. They are delivered here, while the browser and the
        // service still exist, and only then does the base class tear them down.
        brindlex::test::drainMessages ("the alerts' answers");
        // Removes the Trash folder itself, not just its "files" folder, so the next test decides
        // afresh whether there is one.
        trash.getParentDirectory().deleteRecursively();
        PresetBrowserFixture::TearDown();
    }

    // Selects the preset in the user list and presses DELETE; the confirmation that opens.
    juce::AlertWindow* pressDeleteOn (PresetBrowserComponent& browser, const juce::String& name)
    {
        const int row = browser.getShownNames().indexOf (name);
        if (row < 0)
            return nullptr;
        clickRow (browser.presetList, row); // loads it and selects its row
        browser.deleteButton.triggerClick();
        // triggerClick() only posts the click, so the alert does not exist until the messages have
        // been handled. The result is null if no alert opened, and the callers assert on it.
        brindlex::test::drainMessages ("the DELETE button's click");
        return brindlex::test::frontAlert();
    }
};

TEST_F (WindowedPresetDelete, AskedFirstThenMovedToTheTrash)
{
    // Must exist before the delete, or the preset would be kept with a message, as the next test
    // shows.
    ASSERT_TRUE (trash.createDirectory().wasOk());
    auto& browser = open();
    auto* confirm = pressDeleteOn (browser, "Keep");
    ASSERT_NE (confirm, nullptr);
    EXPECT_EQ (confirm->getName(), "Delete preset");
    EXPECT_TRUE (confirm->getDescription().contains ("Move the preset \"Keep\" to the Trash?")) << confirm->getDescription();
    EXPECT_EQ (brindlex::test::alertButtonTexts (*confirm), juce::StringArray ({ "Delete", "Cancel" }));

    ASSERT_TRUE (brindlex::test::answerAlert (*confirm, "Cancel"));
    EXPECT_EQ (brindlex::test::frontAlert(), nullptr);
    EXPECT_TRUE (presets.getUserPresetFile ("Keep").existsAsFile()) << "cancelling changes nothing";
    EXPECT_TRUE (browser.getShownNames().contains ("Keep"));

    // Deleting the current preset: its row goes, the name is cleared, nothing is selected.
    confirm = pressDeleteOn (browser, "Current");
    ASSERT_NE (confirm, nullptr);
    ASSERT_TRUE (brindlex::test::answerAlert (*confirm, "Delete"));
    EXPECT_EQ (brindlex::test::frontAlert(), nullptr) << "a delete that worked says nothing more";
    EXPECT_FALSE (presets.getUserPresetFile ("Current").existsAsFile());
    // Only one file, since the cancelled delete of "Keep" must have moved nothing.
    EXPECT_EQ (trash.getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (browser.getShownNames(), juce::StringArray ({ "Keep" }));
    // pressDeleteOn() had loaded "Current", so the deleted preset is also the current one and its
    // name has to be cleared.
    EXPECT_EQ (presets.presetNameValue.toString(), "");
    EXPECT_EQ (browser.presetList.getSelectedRow(), -1);
    EXPECT_FALSE (browser.deleteButton.isEnabled());
}

TEST_F (WindowedPresetDelete, FailuresAreToldAndLoseNothing)
{
    struct Case
    {
        const char* name;
        bool trashExists;
        bool removeFileFirst;
        const char* told;
        bool rowRemains;
    };
    // Both cases use the same "Keep" and depend on their order: the first leaves the file in
    // place, and the second removes it.
    const Case cases[] {
        // No trash folder (common on Linux systems without a desktop): the file stays.
        { "no trash", false, false, "could not be moved to the Trash, so it was kept", true },
        { "already gone", true, true, "no longer exists", false },
    };
    for (const auto& c : cases)
    {
        if (c.trashExists)
        {
            ASSERT_TRUE (trash.createDirectory().wasOk());
        }
        else
        {
            // Makes sure there is no Trash at all, whatever ran before this case.
            trash.getParentDirectory().deleteRecursively();
        }

        auto& browser = open();
        auto* confirm = pressDeleteOn (browser, "Keep");
        ASSERT_NE (confirm, nullptr) << c.name;
        // Removed only once the confirmation is up, so the preset is listed and selected as usual
        // and goes missing between the question and the answer.
        if (c.removeFileFirst)
        {
            ASSERT_TRUE (presets.getUserPresetFile ("Keep").deleteFile());
        }
        ASSERT_TRUE (brindlex::test::answerAlert (*confirm, "Delete"));

        // Answering the confirmation opens a second alert that carries the failure, where a delete
        // that worked opens none.
        auto* told = brindlex::test::frontAlert();
        ASSERT_NE (told, nullptr) << c.name << ": the user is told";
        EXPECT_TRUE (told->getDescription().contains (c.told)) << told->getDescription();
        EXPECT_TRUE (told->getDescription().contains ("\"Keep\""));
        EXPECT_TRUE (brindlex::test::answerAlert (*told, "OK"));
        EXPECT_EQ (brindlex::test::frontAlert(), nullptr);

        EXPECT_EQ (presets.getUserPresetFile ("Keep").existsAsFile(), ! c.removeFileFirst) << c.name;
        // A preset that could not be moved keeps its row; one whose file is gone loses it, so the
        // list does not go on offering it.
        EXPECT_EQ (browser.getShownNames().contains ("Keep"), c.rowRemains) << c.name;
        EXPECT_TRUE (presets.getUserPresetFile ("Current").existsAsFile());
    }
}

TEST_F (WindowedPresetDelete, AnAnswerAfterTheBrowserClosedDoesNothing)
{
    // With a Trash in place the delete could have succeeded, so the unchanged file below is due to
    // the closed browser alone.
    ASSERT_TRUE (trash.createDirectory().wasOk());
    auto* confirm = pressDeleteOn (open(), "Keep");
    ASSERT_NE (confirm, nullptr);
    // Destroys the browser while its confirmation is still open. The alert lives on without it, so
    // the answer must notice that the browser is gone and not touch it.
    container.reset(); // the editor closed the overlay meanwhile
    ASSERT_TRUE (brindlex::test::answerAlert (*confirm, "Delete"));
    EXPECT_TRUE (presets.getUserPresetFile ("Keep").existsAsFile());
    EXPECT_EQ (trash.getNumberOfChildFiles (juce::File::findFiles), 0);
}
} // namespace
