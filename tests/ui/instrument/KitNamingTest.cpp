// The kit browser's Save, Save as, Rename and Delete with the name editor: what each writes,
// every message it shows, the name rules, and what stays untouched when it fails.

#include "KitBrowserSupport.h"

#include "ui/theme/Palette.h"

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct KitNaming : KitBrowserFixture
{
    // The files of the Kits folder with their texts.
    std::map<juce::String, juce::String> kitFiles() const
    {
        std::map<juce::String, juce::String> files;
        for (const auto& f : kitsFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            files[f.getFileName()] = f.isDirectory() ? juce::String ("(folder)") : f.loadFileAsString();
        return files;
    }

    void editASound()
    {
        auto* pitch = processor->getParameterState().getParameter ("Pitch1");
        pitch->setValueNotifyingHost (pitch->getValue() > 0.5f ? 0.2f : 0.8f);
    }

    // Types a name into the open editor and confirms it with the Return key.
    static void typeAndConfirm (DrumKitView& view, const juce::String& name)
    {
        view.nameEditor.setText (name, true);
        EXPECT_TRUE (view.nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        drainMessages();
    }

    static void expectMessage (const DrumKitView& view, const juce::String& text, bool warning)
    {
        EXPECT_EQ (view.statusLabel.getText(), text);
        EXPECT_EQ (view.isStatusWarning(), warning) << text;
    }
};

TEST_F (KitNaming, SaveWritesTheCurrentKitsOwnFileAndLeavesEveryOtherKitAlone)
{
    // A kit placed by hand under a file name that is not its kit name, and another kit whose
    // file has the name the first kit's name would give.
    const auto handPlaced = writeUserKit ("Groove", "from a friend");
    writeUserKit ("Other groove", "Groove");
    writeUserKit ("Bystander");
    auto view = makeView();
    clickRow (*view, rowOf (*view, "Groove", false), 2);
    ASSERT_EQ (processor->getKitInfo().name, "Groove");
    const auto before = kitFiles();

    editASound();
    view->timerCallback();
    EXPECT_EQ (view->kitNameLabel.getText(), "Groove *");
    click (view->saveButton);

    expectMessage (*view, "Saved Groove.", false);
    EXPECT_EQ (view->kitNameLabel.getText(), "Groove") << "the edited mark goes";
    const auto after = kitFiles();
    ASSERT_EQ (after.size(), before.size()) << "no second file";
    for (const auto& [name, text] : before)
    {
        SCOPED_TRACE (name);
        if (name == handPlaced.getFileName())
        {
            EXPECT_NE (after.at (name), text);
            const auto saved = kit::parseKitXml (after.at (name));
            ASSERT_NE (saved, nullptr);
            EXPECT_EQ (saved->getStringAttribute ("name"), "Groove");
            EXPECT_EQ (kitContentText (*saved), kitContentText (*processor->writeKitXml()));
        }
        else
            EXPECT_EQ (after.at (name), text);
    }

    // A save that cannot write says so and leaves the record: the file is now a folder with
    // something in it.
    editASound();
    handPlaced.deleteFile();
    ASSERT_TRUE (handPlaced.createDirectory());
    ASSERT_TRUE (handPlaced.getChildFile ("inside").replaceWithText ("x"));
    const auto info = processor->getKitInfo();
    click (view->saveButton);
    expectMessage (*view, "Couldn't save Groove.", true);
    EXPECT_EQ (processor->getKitInfo(), info);
}

TEST_F (KitNaming, SaveAsAndRenameOpenTheEditorWithAProposalAndCheckTheName)
{
    writeUserKit ("Dusty");
    writeUserKit ("Spare");
    auto view = makeView();

    // While no kit is named Save as proposes nothing; after a load, the name with " 2".
    click (view->saveAsButton);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::saveAs);
    EXPECT_EQ (view->nameEditor.getText(), "");
    EXPECT_EQ (view->confirmButton.getButtonText(), "Save");
    EXPECT_TRUE (view->nameEditor.isVisible());
    EXPECT_FALSE (view->saveAsButton.isVisible());
    expectMessage (*view, "Name the new kit.", false);
    click (view->cancelButton);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::none);
    EXPECT_TRUE (view->saveAsButton.isVisible());
    EXPECT_FALSE (view->nameEditor.isVisible());
    expectMessage (*view, "", false);

    clickRow (*view, rowOf (*view, "Dusty", false), 2);
    click (view->saveAsButton);
    EXPECT_EQ (view->nameEditor.getText(), "Dusty 2");
    EXPECT_EQ (view->nameEditor.getHighlightedRegion(), juce::Range<int> (0, 7)) << "all of it selected";

    // Refusals keep the editor open with the typed text.
    const struct
    {
        const char* typed;
        const char* message;
    } refusals[] = {
        { "   ", "Type a name." },
        { "tightcircuit", "There is already a kit called tightcircuit." },
        { " SPARE ", "There is already a kit called SPARE." },
        { "Dusty", "There is already a kit called Dusty." },
    };
    for (const auto& r : refusals)
    {
        SCOPED_TRACE (r.typed);
        typeAndConfirm (*view, r.typed);
        expectMessage (*view, r.message, true);
        EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::saveAs);
        EXPECT_EQ (view->nameEditor.getText(), r.typed);
    }
    // Typing clears the status line.
    view->nameEditor.setText ("Dusty t", true);
    drainMessages();
    expectMessage (*view, "", false);

    typeAndConfirm (*view, "  Dusty tape  ");
    expectMessage (*view, "Saved Dusty tape.", false);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::none);
    EXPECT_TRUE (kitsFolder.getChildFile ("Dusty tape.rvkit").existsAsFile());
    EXPECT_EQ (processor->getKitInfo().name, "Dusty tape");
    EXPECT_TRUE (processor->getKitInfo().isUser);
    EXPECT_EQ (view->selectedName, "Dusty tape");
    EXPECT_GE (rowOf (*view, "Dusty tape", false), 0) << "listed at once";

    // Rename: the selected kit's name is proposed; its own name is accepted.
    click (view->renameButton);
    EXPECT_EQ (view->confirmButton.getButtonText(), "OK");
    EXPECT_EQ (view->nameEditor.getText(), "Dusty tape");
    expectMessage (*view, "Rename the kit.", false);
    click (view->confirmButton);
    expectMessage (*view, "Renamed to Dusty tape.", false);

    // Renaming the current kit renames the record; its file follows the name.
    click (view->renameButton);
    typeAndConfirm (*view, "Com1.drums");
    expectMessage (*view, "Renamed to Com1.drums.", false);
    EXPECT_EQ (processor->getKitInfo().name, "Com1.drums");
    EXPECT_TRUE (kitsFolder.getChildFile ("Com1_.drums.rvkit").existsAsFile()) << "through the one sanitiser";
    EXPECT_FALSE (kitsFolder.getChildFile ("Dusty tape.rvkit").exists());
    EXPECT_EQ (view->kitNameLabel.getText(), "Com1.drums");

    // A kit whose file went away cannot be renamed.
    clickRow (*view, rowOf (*view, "Spare", false));
    kitsFolder.getChildFile ("Spare.rvkit").deleteFile();
    click (view->renameButton);
    typeAndConfirm (*view, "Spared");
    expectMessage (*view, "Couldn't rename the kit.", true);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::rename);

    // Escape in the editor cancels without closing; the next Escape closes.
    view->nameEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    drainMessages();
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::none);
    EXPECT_EQ (closeRequests, 0);
    EXPECT_TRUE (view->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeRequests, 1);

    // A save as that cannot write keeps the editor open: the Kits folder is now a file.
    kitsFolder.deleteRecursively();
    ASSERT_TRUE (kitsFolder.replaceWithText ("not a folder"));
    click (view->saveAsButton);
    typeAndConfirm (*view, "Nowhere");
    expectMessage (*view, "Couldn't save Nowhere.", true);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::saveAs);
    kitsFolder.deleteFile();
}

TEST_F (KitNaming, ClickingARowOrLoadingAKitCancelsNaming)
{
    writeUserKit ("Loft");
    auto view = makeView();
    const int row = rowOf (*view, "Loft", false);
    for (const int clicks : { 1, 2 })
    {
        SCOPED_TRACE (clicks);
        click (view->saveAsButton);
        clickRow (*view, row, clicks);
        EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::none);
    }
}

TEST_F (KitNaming, DeleteMovesTheFileToTheTrashAndTheCurrentKitBecomesUntitled)
{
    const auto file = writeUserKit ("Garage");
    writeUserKit ("Attic");
    auto view = makeView();
    clickRow (*view, rowOf (*view, "Garage", false), 2);
    const auto kit = kitContentText (*processor->writeKitXml());

    click (view->deleteButton);
    expectMessage (*view, "Garage was moved to the Trash.", false);
    EXPECT_FALSE (file.exists());
    EXPECT_TRUE (trashFolder.getChildFile ("Garage.rvkit").existsAsFile());
    EXPECT_EQ (processor->getKitInfo(), KitInfo {});
    EXPECT_EQ (kitContentText (*processor->writeKitXml()), kit) << "the sounds stay loaded";
    EXPECT_EQ (view->kitNameLabel.getText(), "Untitled kit");
    EXPECT_FALSE (view->saveButton.isEnabled());
    EXPECT_TRUE (view->saveAsButton.isEnabled());
    EXPECT_FALSE (view->hasSelection);
    EXPECT_EQ (rowOf (*view, "Garage", false), -1);

    // A kit whose file is already gone counts as moved.
    clickRow (*view, rowOf (*view, "Attic", false));
    kitsFolder.getChildFile ("Attic.rvkit").deleteFile();
    click (view->deleteButton);
    expectMessage (*view, "Attic was moved to the Trash.", false);

    // Without a trash folder the file stays where it is and the user is told.
    const auto kept = writeUserKit ("Cellar");
    view->refreshList();
    clickRow (*view, rowOf (*view, "Cellar", false));
    trashFolder.deleteRecursively();
    click (view->deleteButton);
    expectMessage (*view, "Couldn't move Cellar to the Trash.", true);
    EXPECT_TRUE (kept.existsAsFile());
    EXPECT_TRUE (view->hasSelection);
    EXPECT_GE (rowOf (*view, "Cellar", false), 0);

    // Factory kits can be neither renamed nor deleted.
    clickRow (*view, rowOf (*view, "TightCircuit", true));
    EXPECT_FALSE (view->renameButton.isEnabled());
    EXPECT_FALSE (view->deleteButton.isEnabled());
    click (view->deleteButton);
    click (view->renameButton);
    EXPECT_EQ (view->getNamingMode(), DrumKitView::NamingMode::none);
}
} // namespace
