// The kit browser's list, selection, loading, header and closing, through the real processor
// and kit files written by the test.

#include "KitBrowserSupport.h"

#include "ui/shell/RootViewV2.h"
#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

using KitBrowser = KitBrowserFixture;

// A file in the Kits folder that cannot be listed is named in the USER section with why, so a
// kit does not vanish without a word; such a row is neither selected nor loaded.
TEST_F (KitBrowser, FilesThatAreNotListedAreNamedWithTheReason)
{
    writeUserKit ("Mine");
    // The byte F6 on its own is not valid UTF-8. The path is built as a std::string because a
    // juce::String holds Unicode text and could not carry that raw byte.
    const auto raw = kitsFolder.getFullPathName().toStdString() + "/Kr\xf6te.rvkit";
    // The copy is a readable kit, so its name is the one reason left for not listing it. It is
    // made under a plain name first and then renamed with the C call, which takes the bytes as
    // they are.
    ASSERT_TRUE (juce::File (kitsFolder.getChildFile ("Mine.rvkit")).copyFileTo (kitsFolder.getChildFile ("copy")));
    ASSERT_EQ (::rename (kitsFolder.getChildFile ("copy").getFullPathName().toRawUTF8(), raw.c_str()), 0);
    {
        // The inner scope closes the stream, so the file has its full size before the view reads
        // the folder.
        juce::FileOutputStream huge (kitsFolder.getChildFile ("huge.rvkit"));
        // Writing one byte at offset 2 << 20 gives a file of 2,097,153 bytes, over the 1 MB limit,
        // without writing two megabytes of content.
        ASSERT_TRUE (huge.setPosition (2 << 20) && huge.writeByte (0));
    }

    const auto view = makeView();
    const auto texts = rowTexts (*view);
    const int user = texts.indexOf ("USER");
    ASSERT_GE (user, 0);
    EXPECT_EQ (texts[user + 1], "Mine");
    // EF BF BD is U+FFFD, the replacement character, which stands in the row for the byte that
    // could not be decoded.
    EXPECT_EQ (texts[user + 2], juce::String::fromUTF8 ("Kr\xef\xbf\xbdte.rvkit (not listed)"));
    EXPECT_EQ (texts[user + 3], "huge.rvkit (not listed)");
    EXPECT_EQ (view->listModel.getTooltipForRow (user + 2), "Not listed: its name is not valid UTF-8; rename the file to list it.");
    EXPECT_EQ (view->listModel.getTooltipForRow (user + 3), "Not listed: it is larger than 1 MB.");

    const auto before = processor->getKitInfo();
    clickRow (*view, user + 2, 2);
    EXPECT_FALSE (view->hasSelection);
    EXPECT_EQ (processor->getKitInfo(), before);

    view->setBounds (0, 0, grovik::DrumKitView::viewWidth, grovik::DrumKitView::viewHeight);
    renderSnapshot (*view, 1.0f, "kit-browser-not-listed");
}

TEST_F (KitBrowser, ListsFactoryKitsThenUserKitsAndTellsThemApartByKind)
{
    {
        auto view = makeView();
        const auto texts = rowTexts (*view);
        // A header, at least one factory kit, the USER header and the placeholder make four rows;
        // fewer would make the indexes from the end below meaningless.
        ASSERT_GE (texts.size(), 4);
        EXPECT_EQ (texts[0], "FACTORY");
        EXPECT_TRUE (texts.contains ("TightCircuit"));
        EXPECT_EQ (texts[texts.size() - 2], "USER");
        EXPECT_EQ (texts[texts.size() - 1], "Empty");

        // Headers and the placeholder are neither selected nor loaded, and have no tooltip.
        const auto before = processor->getKitInfo();
        for (const int row : { 0, texts.size() - 2, texts.size() - 1 })
        {
            clickRow (*view, row, 2);
            EXPECT_FALSE (view->hasSelection);
            EXPECT_EQ (view->listModel.getTooltipForRow (row), "");
        }
        EXPECT_EQ (processor->getKitInfo(), before);
        EXPECT_EQ (view->listModel.getTooltipForRow (1), tooltipText ("kits.row"));
    }

    // A user kit with a factory kit's name is another entry: selection and the current mark go
    // by kind.
    writeUserKit ("TightCircuit", "my tight circuit");
    // Written after TightCircuit yet expected before it: the user rows are in name order, and show
    // the name inside the kit rather than the file's name.
    writeUserKit ("Basement");
    auto view = makeView();
    EXPECT_EQ (rowTexts (*view).joinIntoString ("|").fromFirstOccurrenceOf ("|USER|", false, false), "Basement|TightCircuit");
    const int factoryRow = rowOf (*view, "TightCircuit", true);
    const int userRow = rowOf (*view, "TightCircuit", false);
    ASSERT_GE (factoryRow, 0);
    ASSERT_GT (userRow, factoryRow);

    clickRow (*view, factoryRow, 2);
    EXPECT_TRUE (view->isCurrentKit (*view->entryForRow (factoryRow)));
    EXPECT_FALSE (view->isCurrentKit (*view->entryForRow (userRow)));
    EXPECT_FALSE (view->renameButton.isEnabled());
    EXPECT_FALSE (view->deleteButton.isEnabled());
    EXPECT_FALSE (view->saveButton.isEnabled());

    // A single click moves the selection while the factory kit stays loaded. Rename and Delete
    // follow the selection, Save follows the current kit.
    clickRow (*view, userRow);
    EXPECT_TRUE (view->isSelected (*view->entryForRow (userRow)));
    EXPECT_FALSE (view->isSelected (*view->entryForRow (factoryRow)));
    EXPECT_TRUE (view->renameButton.isEnabled());
    EXPECT_TRUE (view->deleteButton.isEnabled());
    EXPECT_FALSE (view->saveButton.isEnabled()) << "the current kit is the factory one";
}

TEST_F (KitBrowser, AClickSelectsAndADoubleClickLoadsAsOneUndoStep)
{
    auto view = makeView();
    const int row = rowOf (*view, "TightCircuit", true);
    ASSERT_GE (row, 0);
    const auto before = processor->getKitInfo();
    // Puts text in the status line first, so that the empty line expected after the click proves
    // it was cleared.
    view->showWarning ("an earlier problem");

    clickRow (*view, row);
    EXPECT_TRUE (view->hasSelection);
    EXPECT_EQ (view->selectedName, "TightCircuit");
    EXPECT_EQ (processor->getKitInfo(), before) << "a single click does not load";
    EXPECT_EQ (status (*view), "") << "selecting clears the status line";

    view->showWarning ("another problem");
    clickRow (*view, row, 2);
    const auto info = processor->getKitInfo();
    EXPECT_EQ (info.name, "TightCircuit");
    EXPECT_FALSE (info.isUser);
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Load kit TightCircuit");
    EXPECT_EQ (status (*view), "") << "a load shows no success message";
    EXPECT_EQ (view->kitNameLabel.getText(), "TightCircuit");
    EXPECT_EQ (view->kitNameLabel.findColour (juce::Label::textColourId), theme::colours::text);

    // Reopening selects the current kit again.
    view.reset();
    // The new view has no memory of the old one; it finds its selection from the kit the processor
    // reports as current.
    view = makeView();
    EXPECT_TRUE (view->hasSelection);
    EXPECT_TRUE (view->selectedIsFactory);
    EXPECT_EQ (view->selectedName, "TightCircuit");
}

// The files are sound when the view lists them and are spoiled only afterwards, so the failure
// comes at the load. The cases are XML that breaks off, well-formed XML with another root element,
// and a file that is gone.
TEST_F (KitBrowser, AKitThatCannotBeReadWarnsRefreshesTheListAndLeavesTheKit)
{
    const auto damaged = writeUserKit ("Damaged");
    const auto wrongRoot = writeUserKit ("Wrong root");
    const auto gone = writeUserKit ("Gone");
    auto view = makeView();
    const auto kitBefore = kitContentText (*processor->writeKitXml());
    const auto infoBefore = processor->getKitInfo();

    const struct
    {
        const char* name;
        std::function<void()> spoil;
    } cases[] = {
        { "Damaged", [&] { damaged.replaceWithText ("<BrindlexKit name=\"Damaged\"><Track index=\"0\""); } },
        { "Wrong root", [&] { wrongRoot.replaceWithText ("<Preset name=\"Wrong root\"/>"); } },
        { "Gone", [&] { gone.deleteFile(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Looked up afresh for each case and before the file is spoiled: every failed load drops a
        // row, which can shift the ones after it.
        const int row = rowOf (*view, c.name, false);
        ASSERT_GE (row, 0);
        c.spoil();
        clickRow (*view, row, 2);
        EXPECT_EQ (status (*view), juce::String ("Couldn't read ") + c.name + ".");
        EXPECT_TRUE (view->isStatusWarning());
        EXPECT_EQ (rowOf (*view, c.name, false), -1) << "the list was read again";
        EXPECT_EQ (processor->getKitInfo(), infoBefore);
        EXPECT_EQ (kitContentText (*processor->writeKitXml()), kitBefore);
    }
}

TEST_F (KitBrowser, TheHeaderShowsTheKitNameItsEditedMarkOrUntitled)
{
    auto view = makeView();
    EXPECT_EQ (view->kitNameLabel.getText(), "Untitled kit");
    EXPECT_EQ (view->kitNameLabel.findColour (juce::Label::textColourId), theme::colours::controlText);
    EXPECT_FALSE (view->saveButton.isEnabled());
    EXPECT_TRUE (view->saveAsButton.isEnabled());

    writeUserKit ("Tape Room");
    // The view listed the folder before this kit was written, so it has to read it again before
    // the row can be found.
    view->refreshList();
    clickRow (*view, rowOf (*view, "Tape Room", false), 2);
    EXPECT_EQ (view->kitNameLabel.getText(), "Tape Room");
    EXPECT_TRUE (view->saveButton.isEnabled());
    EXPECT_EQ (view->kitNameLabel.getTooltip(), "");

    // A sound edited elsewhere marks the kit within one timer tick; setting it back takes the
    // mark away.
    auto* volume = processor->getParameterState().getParameter ("Volume3");
    ASSERT_NE (volume, nullptr);
    const float loaded = volume->getValue();
    // Jumps to the far side of the middle, so the new value differs from the loaded one whatever
    // that was: 0.5 goes to 0.9, 0.7 to 0.1.
    volume->setValueNotifyingHost (loaded > 0.5f ? 0.1f : 0.9f);
    view->timerCallback();
    EXPECT_EQ (view->kitNameLabel.getText(), "Tape Room *");
    EXPECT_EQ (view->kitNameLabel.getTooltip(), tooltipText ("kits.edited"));
    // Returning to the loaded value must clear the mark, so it depends on a comparison with the
    // kit and not on a flag that stays set after the first edit.
    volume->setValueNotifyingHost (loaded);
    view->timerCallback();
    EXPECT_EQ (view->kitNameLabel.getText(), "Tape Room");
    EXPECT_EQ (view->kitNameLabel.getTooltip(), "");
}

TEST_F (KitBrowser, EscapeDoneAndAPressOutsideCloseButCtrlEscapeAndAPressInsideDoNot)
{
    int closes = 0;
    auto container = std::make_unique<DrumKitContainerView> (*processor, [&closes] { ++closes; });
    container->setBounds (0, 0, 1074, 563);
    // The card is centred: (1074 - 640) / 2 = 217 and (563 - 458) / 2 = 52.5, cut to 52. That puts
    // the press at (300, 200) inside it and the one at (20, 20) outside.
    EXPECT_EQ (container->kitView.getBounds(), juce::Rectangle<int> (217, 52, 640, 458));

    auto& view = container->kitView;
    const struct
    {
        const char* name;
        std::function<void()> gesture;
        int closes;
    } cases[] = {
        { "ctrl escape", [&] { EXPECT_FALSE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0))); }, 0 },
        { "press inside", [&] { container->mouseDown (leftAt (*container, { 300.0f, 200.0f })); }, 0 },
        { "other key", [&] { EXPECT_FALSE (view.keyPressed (juce::KeyPress ('a'))); }, 0 },
        { "escape", [&] { EXPECT_TRUE (view.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); }, 1 },
        { "done", [&] { view.doneButton.triggerClick(); }, 1 },
        { "press outside", [&] { container->mouseDown (leftAt (*container, { 20.0f, 20.0f })); }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Counted from zero for each gesture, so a case's expected number does not depend on the
        // cases before it.
        closes = 0;
        c.gesture();
        EXPECT_EQ (closes, 0) << "the close is posted, never run inside the gesture";
        drainMessages ("the posted close");
        EXPECT_EQ (closes, c.closes);
    }

    // A close that arrives after the layer is gone does nothing.
    closes = 0;
    // The request is still waiting in the message queue when the layer is destroyed on the next
    // line, so its delivery must not reach the dead layer or call the owner.
    container->requestClose();
    container.reset();
    drainMessages ("the close posted for the gone layer");
    EXPECT_EQ (closes, 0);
}

TEST_F (KitBrowser, TheRootViewOpensOneBrowserFromTheInstrumentScreenAndClosesIt)
{
    auto root = std::make_unique<RootViewV2> (*processor, service, processor->getUserSettings());
    root->setBounds (0, 0, RootViewV2::designWidth, RootViewV2::designHeight);
    click (root->instrumentPanel.kitsButton);
    // Opening and closing take effect through posted messages, so the queue is drained after each
    // click before the state is checked.
    drainMessages();
    ASSERT_TRUE (root->isKitBrowserShowing());
    // Kept to compare identity: a second browser put in place of the first would also count as
    // showing.
    auto* first = root->kitBrowser.get();
    EXPECT_EQ (first->getParentComponent(), root.get());
    EXPECT_EQ (first->getBounds(), root->getLocalBounds());

    // The click goes straight to the button although the browser covers the whole root view, so
    // the refusal has to come from the opening code and not from the cover catching the mouse.
    click (root->instrumentPanel.kitsButton);
    drainMessages();
    EXPECT_EQ (root->kitBrowser.get(), first) << "nothing happens while one is open";

    click (first->kitView.doneButton);
    drainMessages();
    EXPECT_FALSE (root->isKitBrowserShowing());
}
} // namespace
