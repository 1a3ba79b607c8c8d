// The motions of the lock lanes: the motion list and user motion files, the motions submenu,
// the lanes' motions menu (apply, ranges, save, delete) on a real step editor, with a private
// motions folder per test.

#include "../StepEditorRig.h"
#include "FileOpens.h"
#include "FileSizeLimit.h"
#include "MotionFolderFixture.h"
#include "ScratchFolder.h"

#include "library/MotionFiles.h"
#include "library/MotionText.h"
#include "model/BuiltInMotions.h"
#include "ui/beats/LockTabMenu.h"
#include "ui/beats/SelectionMenu.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;
using namespace brindlex::test;

motion::Template panSteps (std::string name, int bars, std::vector<motion::Point> points)
{
    return { std::move (name), "Pan", bars, { motion::makeHoldCurve (lockPan, false, std::move (points)) } };
}

// A user motion saved the way the editor saves one, into `folder`.
bool saveMotion (const motion::Template& t, const juce::File& folder)
{
    return motion::saveUserMotion (t, folder) != juce::File();
}

struct Motions : ::testing::Test, StepEditorRig
{
    juce::TemporaryFile folderHolder;
    juce::File folder = folderHolder.getFile();
    StepLocksView& view = editor->lockLanes;
    int pad = service.getSelectedBeatSlot();
    static constexpr int track = 0;
    std::vector<juce::String> asked;
    bool answer = true;
    juce::StringArray warnings;

    Motions()
    {
        folder.createDirectory();
        processor->setSelectedInstrumentTrack (track);
        editor->selectTab (2);
        view.motionsFolder = [this] { return folder; };
        view.confirm = [this] (const juce::String& title, const juce::String& message, const juce::String&, std::function<void (bool)> reply) {
            asked.push_back (title + ": " + message);
            reply (answer);
        };
        view.warn = [this] (const juce::String& title, const juce::String& message) { warnings.add (title + ": " + message); };
        service.setLockLane (track, 0, lockPan);
        view.refresh();
    }
    ~Motions() override { folder.deleteRecursively(); }

    std::uint8_t stored (int param, int step) const { return getStepLock (service.getStepLocks (pad), track, param, step); }

    // The index of a motion in the list the menu was built from, -1 when absent.
    int indexOf (const juce::String& name) const
    {
        for (size_t i = 0; i < view.motions->templates.size(); ++i)
            if (juce::String (view.motions->templates[i].name) == name)
                return (int) i;
        return -1;
    }

    // Every entry of the menu and its submenus, by id.
    static std::map<int, juce::PopupMenu::Item> entries (const juce::PopupMenu& menu)
    {
        std::map<int, juce::PopupMenu::Item> out;
        juce::PopupMenu::MenuItemIterator it (menu, true);
        while (it.next())
            if (it.getItem().itemID != 0)
                out[it.getItem().itemID] = it.getItem();
        return out;
    }
};

TEST_F (Motions, TheListHoldsBuiltInsThenReadableUserFilesInPathOrder)
{
    ASSERT_TRUE (saveMotion (panSteps ("b", 1, { { 0, 0.5f } }), folder));
    ASSERT_TRUE (saveMotion (panSteps ("A", 2, { { 0, 0.5f } }), folder));
    folder.getChildFile ("broken.rvmotion").replaceWithText ("RVMOTION 1\nnonsense");
    folder.getChildFile ("other.txt").replaceWithText (juce::String (motion::toText (panSteps ("t", 1, { { 0, 0 } }))));
    ASSERT_TRUE (saveMotion (panSteps ("deep", 1, { { 0, 0 } }), folder.getChildFile ("sub")));

    const auto list = loadMotionList (folder);
    const auto builtIns = motion::builtInTemplates().size();
    ASSERT_EQ (list->templates.size(), builtIns + 2);
    ASSERT_EQ (list->files.size(), list->templates.size());
    EXPECT_EQ (list->templates[0], motion::builtInTemplates()[0]);
    EXPECT_EQ (list->files[0], juce::File());
    EXPECT_EQ (list->templates[builtIns].name, "A");
    EXPECT_EQ (list->templates[builtIns + 1].name, "b");
    EXPECT_EQ (list->templates[builtIns].group, "USER");
    EXPECT_EQ (list->files[builtIns + 1], folder.getChildFile ("b.rvmotion"));

    EXPECT_EQ (loadMotionList (juce::File())->templates.size(), builtIns) << "no folder: built-ins only";
}

TEST_F (Motions, FilesAreWrittenWithCrLfAndNoByteOrderMark)
{
    const auto t = panSteps ("Drift", 4, { { 0, -1.0f }, { 8, 0.25f } });
    const auto file = motion::saveUserMotion (t, folder.getChildFile ("new"));
    ASSERT_EQ (file, folder.getChildFile ("new/Drift.rvmotion")) << "the folder is created";
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto text = bytes.toString();
    EXPECT_TRUE (text.startsWith ("RVMOTION 1\r\n"));
    int lf = 0, crlf = 0;
    for (int i = 0; i < text.length(); ++i)
        if (text[i] == '\n')
            ++lf, crlf += i > 0 && text[i - 1] == '\r' ? 1 : 0;
    EXPECT_GT (lf, 2);
    EXPECT_EQ (crlf, lf);
    motion::Template back;
    ASSERT_TRUE (motion::loadMotionFile (file, back));
    EXPECT_EQ (back, t);

    EXPECT_EQ (motionLabel (t), "Drift  (4 bars)");
    EXPECT_EQ (motionLabel (panSteps ("One", 1, {})), "One  (1 bar)");
}

TEST_F (Motions, TheSubmenuListsTheWantedLengthFirstAndDisablesMotionsOffTheLanes)
{
    const std::vector<motion::Template> templates { panSteps ("long", 4, { { 0, 0 } }), panSteps ("short", 1, { { 0, 0 } }),
                                                    { "vol", "Volume", 1, { motion::makeHoldCurve (lockVolume, false, { { 0, 0 } }) } } };
    juce::PopupMenu menu;
    buildMotionsSubmenu (menu, templates, 1, 100, true, nullptr, 1u << lockPan);
    juce::PopupMenu::MenuItemIterator groups (menu);
    ASSERT_TRUE (groups.next());
    EXPECT_EQ (groups.getItem().text, "Pan");
    juce::PopupMenu::MenuItemIterator pan (*groups.getItem().subMenu);
    ASSERT_TRUE (pan.next());
    EXPECT_EQ (pan.getItem().itemID, 101);
    EXPECT_EQ (pan.getItem().text, "short  (1 bar)");
    ASSERT_TRUE (pan.next());
    EXPECT_TRUE (pan.getItem().isSeparator);
    ASSERT_TRUE (pan.next());
    EXPECT_EQ (pan.getItem().itemID, 100);
    EXPECT_TRUE (pan.getItem().isEnabled);
    ASSERT_TRUE (groups.next());
    EXPECT_EQ (groups.getItem().text, "Volume");
    EXPECT_FALSE (entries (menu)[102].isEnabled) << "a motion off the lanes is listed but disabled";

    juce::PopupMenu off;
    buildMotionsSubmenu (off, templates, 4, 2000, false, nullptr, 0);
    for (const auto& [id, item] : entries (off))
        EXPECT_FALSE (item.isEnabled) << item.text;
}

TEST_F (Motions, AMotionTakesItsPhaseFromTheLoopStartAndIsOneUndoStep)
{
    ASSERT_TRUE (saveMotion (panSteps ("Steps", 2, { { 0, -1.0f }, { 16, 1.0f } }), folder));
    service.setBeatStartBar (pad, 2);
    service.setBeatEndBar (pad, 5);
    service.setSelectedBar (3);
    view.refresh();

    auto menu = view.buildMotionsMenu();
    const int index = indexOf ("Steps");
    ASSERT_GE (index, 0);
    EXPECT_TRUE (entries (menu.menu)[100 + index].isEnabled);
    menu.onResult (100 + index);
    for (int s = 48; s < 64; ++s)
        EXPECT_FLOAT_EQ (decodeLockValue (lockPan, stored (lockPan, s)), 1.0f) << "bar 3 plays the motion's second bar, step " << s;
    EXPECT_EQ (stored (lockPan, 47), 0) << "only the shown bar";
    EXPECT_EQ (service.getUndoManager().getUndoDescription(), "Motion: Steps");

    // The whole pattern: the menu opens again with the loop's length first.
    auto again = view.buildMotionsMenu();
    again.onResult (2);
    EXPECT_TRUE (view.previewWholePattern);
    EXPECT_EQ (view.motionRange(), std::make_pair (32, 64));
    auto whole = view.buildMotionsMenu();
    whole.onResult (100 + indexOf ("Steps"));
    EXPECT_FLOAT_EQ (decodeLockValue (lockPan, stored (lockPan, 32)), -1.0f);
    EXPECT_FLOAT_EQ (decodeLockValue (lockPan, stored (lockPan, 95)), 1.0f);
    EXPECT_EQ (stored (lockPan, 96), 0);
}

TEST_F (Motions, SaveRangeRoundsTheLoopUpToAMotionLength)
{
    service.setSelectedBar (6);
    view.refresh();
    EXPECT_EQ (view.saveRange(), std::make_pair (96, 1));
    view.previewWholePattern = true;
    service.setBeatStartBar (pad, 5);
    service.setBeatEndBar (pad, 7);
    view.refresh();
    EXPECT_EQ (view.saveRange(), std::make_pair (80, 4));

    // A three-bar loop saves four bars; the steps past 127 count as unlocked.
    service.applyLockEdits (pad, { { track, lockPan, 80, encodeLockValue (lockPan, 0.5f) } }, "Seed", true);
    view.refresh();
    auto menu = view.buildMotionsMenu();
    EXPECT_EQ (entries (menu.menu)[3].text, "Save the pattern's locks as a motion...");
    EXPECT_TRUE (entries (menu.menu)[3].isEnabled);
    view.pendingMotion = motion::fromLockLanes (view.locks, track, 80, 4, view.trackValues, {}, "USER");
    EXPECT_EQ (view.pendingMotion.bars, 4);
    view.saveMotionToFile (folder.getChildFile ("Wobble.txt"));
    const auto written = folder.getChildFile ("Wobble.rvmotion");
    ASSERT_TRUE (written.existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("Wobble.txt").exists());
    EXPECT_TRUE (asked.empty());

    auto listed = view.buildMotionsMenu();
    const int index = indexOf ("Wobble");
    ASSERT_GE (index, 0);
    EXPECT_EQ (view.motions->templates[(size_t) index].group, "USER");
    EXPECT_EQ (view.motions->templates[(size_t) index].bars, 4);
}

TEST_F (Motions, SavingAsksAgainWhenTheFileWithTheMotionExtensionExists)
{
    const auto existing = folder.getChildFile ("Wobble.rvmotion");
    ASSERT_TRUE (saveMotion (panSteps ("Wobble", 1, { { 0, 0.25f } }), folder));
    const auto before = existing.loadFileAsString();
    view.pendingMotion = panSteps ({}, 2, { { 0, -0.5f } });

    answer = false;
    view.saveMotionToFile (folder.getChildFile ("Wobble.txt"));
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_TRUE (asked[0].contains ("Wobble.rvmotion"));
    EXPECT_EQ (existing.loadFileAsString(), before) << "declined: the file stays";

    answer = true;
    view.saveMotionToFile (folder.getChildFile ("Wobble.txt"));
    EXPECT_NE (existing.loadFileAsString(), before);

    // The dialog itself warned about a chosen file that already has the extension.
    asked.clear();
    view.saveMotionToFile (existing);
    EXPECT_TRUE (asked.empty());

    // A failed write (a full disk) says where, and the motion's file stays as it was.
    const auto saved = existing.loadFileAsString();
    {
        const ScopedFileSizeLimit full (10);
        ASSERT_TRUE (full.isActive());
        view.pendingMotion = panSteps ({}, 4, { { 0, 0.75f } });
        view.saveMotionToFile (existing);
    }
    ASSERT_EQ (warnings.size(), 1);
    EXPECT_TRUE (warnings[0].startsWith ("Motion not saved: Could not write " + existing.getFullPathName())) << warnings[0];
    EXPECT_EQ (existing.loadFileAsString(), saved);
}

TEST_F (Motions, WithoutAUserFolderSavingAndUserMotionsAreOff)
{
    saveMotion (panSteps ("Mine", 1, { { 0, 0.5f } }), folder);
    service.applyLockEdits (pad, { { track, lockPan, 0, 100 } }, "Seed", true);
    view.refresh();
    view.motionsFolder = [] { return juce::File(); };
    auto menu = view.buildMotionsMenu();
    EXPECT_EQ (view.motions->templates.size(), motion::builtInTemplates().size());
    EXPECT_FALSE (entries (menu.menu)[3].isEnabled);
    view.saveLocksAsMotion();
    EXPECT_EQ (warnings.size(), 1) << "a save without a folder refuses";
    EXPECT_EQ (view.saveChooser, nullptr) << "no dialog opens";
}

TEST_F (Motions, DeleteRemovesTheFileChosenInTheMenuAndNeverABuiltIn)
{
    saveMotion (panSteps ("Keep", 1, { { 0, 0.5f } }), folder);
    saveMotion (panSteps ("Gone", 1, { { 0, 0.5f } }), folder);
    auto menu = view.buildMotionsMenu();
    const int gone = indexOf ("Gone");
    ASSERT_GE (gone, 0);
    EXPECT_EQ (entries (menu.menu)[100000 + gone].text, "Gone  (1 bar)");

    // The folder changes while the menu is open: a new file sorts first and shifts the indices.
    saveMotion (panSteps ("Also", 1, { { 0, 0.5f } }), folder);
    view.buildMotionsMenu();
    menu.onResult (100000 + gone);
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0], "Delete motion: Delete the saved motion Gone  (1 bar)?");
    EXPECT_FALSE (folder.getChildFile ("Gone.rvmotion").exists());
    EXPECT_TRUE (folder.getChildFile ("Keep.rvmotion").exists());
    EXPECT_TRUE (folder.getChildFile ("Also.rvmotion").exists());

    asked.clear();
    view.deleteMotion (view.motions, 0);
    EXPECT_TRUE (asked.empty()) << "a built-in has no file to delete";

    answer = false;
    view.deleteMotion (view.motions, indexOf ("Keep"));
    EXPECT_TRUE (folder.getChildFile ("Keep.rvmotion").exists());
}

TEST_F (Motions, ARenderedPadDisablesMotionsAndSaving)
{
    service.applyLockEdits (pad, { { track, lockPan, 0, 100 } }, "Seed", true);
    juce::TemporaryFile wav (".wav");
    wav.getFile().replaceWithText ("x");
    service.setRenderedBeatFile (pad, wav.getFile().getFullPathName());
    view.refresh();
    auto menu = view.buildMotionsMenu();
    for (const auto& [id, item] : entries (menu.menu))
        if (id >= 3 && id < 100000)
        {
            EXPECT_FALSE (item.isEnabled) << item.text;
        }
    editor->setRegionMode (false);
    EXPECT_FALSE (editor->motionsButton.isEnabled());
    service.setRenderedBeatFile (pad, {});
}

TEST_F (Motions, PreviewFollowsTheHighlightAndAnyResultClearsIt)
{
    view.onPreviewHighlight (4, true);
    EXPECT_EQ (view.previewMotion, 4);
    view.onPreviewHighlight (7, false);
    EXPECT_EQ (view.previewMotion, 4) << "an unhighlight of another entry is ignored";
    view.onPreviewHighlight (4, false);
    EXPECT_EQ (view.previewMotion, -1);
    view.onPreviewHighlight (5, true);
    view.buildMotionsMenu().onResult (0);
    EXPECT_EQ (view.previewMotion, -1);
}

// A Motions folder crowded with large motions: twelve valid files just under 1 MB each, some
// 58,000 curves apiece. The lanes, the selection menu and the lock menu list the folder only up
// to its bound (500 files, 4 MB), name what it leaves out once on the line under Generate, share
// one list while the folder stays as it is (a menu opening reads no file), and read it again when
// a file is added, changed or removed. It is the user's own folder, as the menus read it.
TEST_F (Motions, ACrowdedFolderIsReadWithinItsBoundOnceAndAgainWhenItChanges)
{
    const auto motionsFolder = motion::getMotionsFolder();
    motionsFolder.deleteRecursively();
    ASSERT_TRUE (motionsFolder.createDirectory());
    struct Removed
    {
        juce::File folder;
        ~Removed() { folder.deleteRecursively(); } // every later editor of this process lists it
    } const removed { motionsFolder };
    view.motionsFolder = [motionsFolder] { return motionsFolder; };
    const auto big = [] (int i) { return "Big " + juce::String (i).paddedLeft ('0', 2); };
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE (writeInPlace (motionsFolder.getChildFile (big (i) + ".rvmotion"), largeMotionText (big (i).toStdString(), 1000000)));

    const auto builtIns = motion::builtInTemplates().size();
    const auto userNames = [&] (const auto& list) {
        juce::StringArray names;
        for (size_t i = builtIns; i < list->templates.size(); ++i)
            names.add (juce::String::fromUTF8 (list->templates[i].name.c_str()));
        return names.joinIntoString (", ").toStdString();
    };
    const auto openEveryMenu = [&] {
        view.buildMotionsMenu();
        auto selection = std::make_shared<SelectionMenu> (*processor, service, false, std::make_pair (0, 128), 1u);
        auto locks = std::make_shared<LockTabMenu> (*processor, service, track, std::vector<int> { lockPan }, false, std::make_pair (0, 128), 1u);
        return std::make_pair (selection, locks);
    };

    service.setMessageLabel ({});
    auto [selection, locks] = openEveryMenu();
    EXPECT_EQ (userNames (view.motions), "Big 00, Big 01, Big 02, Big 03") << "4 MB of motions";
    EXPECT_EQ (selection->motions.get(), view.motions.get()) << "one list for the lanes and the menus";
    EXPECT_EQ (std::count_if (locks->motions.begin(), locks->motions.end(), [] (const motion::Template& t) { return t.group == "USER"; }), 4);
    EXPECT_EQ (service.getMessageLabel().toStdString(), "8 motion files left out: the Motions folder lists up to 500 files and 4 MB.");

    // Unchanged: the same list, no file read, nothing said again.
    service.setMessageLabel ({});
    const auto list = view.motions;
    const auto readBefore = bytesReadByProcess();
    ASSERT_GE (readBefore, 0);
    std::tie (selection, locks) = openEveryMenu();
    EXPECT_LT (bytesReadByProcess() - readBefore, 100000) << "the menus read no motion file again";
    EXPECT_EQ (view.motions.get(), list.get());
    EXPECT_EQ (selection->motions.get(), list.get());
    EXPECT_EQ (service.getMessageLabel().toStdString(), "");

    // A motion added in front: read again, the same files left out, nothing said again.
    ASSERT_TRUE (saveMotion (panSteps ("Aaa", 1, { { 0, 0.5f } }), motionsFolder));
    openEveryMenu();
    EXPECT_NE (view.motions.get(), list.get());
    EXPECT_EQ (userNames (view.motions), "Aaa, Big 00, Big 01, Big 02, Big 03");
    EXPECT_EQ (service.getMessageLabel().toStdString(), "");

    // One changed in place (as an editor writes it), one removed: the next large ones move in,
    // and the new set left out is named.
    ASSERT_TRUE (writeInPlace (motionsFolder.getChildFile (big (0) + ".rvmotion"), motion::toText (panSteps ("Edited", 1, { { 0, 0.25f } }))));
    ASSERT_TRUE (motionsFolder.getChildFile (big (1) + ".rvmotion").deleteFile());
    openEveryMenu();
    EXPECT_EQ (userNames (view.motions), "Aaa, Edited, Big 02, Big 03, Big 04, Big 05");
    EXPECT_EQ (service.getMessageLabel().toStdString(), "6 motion files left out: the Motions folder lists up to 500 files and 4 MB.");
}

// The user's Motions folder, emptied for a test and removed after it (every later editor of this
// process lists it).
struct OwnMotionsFolder
{
    juce::File folder = motion::getMotionsFolder();
    OwnMotionsFolder()
    {
        folder.deleteRecursively();
        folder.createDirectory();
    }
    ~OwnMotionsFolder() { folder.deleteRecursively(); }
};

// The folder is read once per change of its listing, whichever view or menu asks first: an editor
// opened again once the last one closed reads no file, and after a change (the lanes still show
// the list before it) the first selection menu reads the folder while the next ones, the lock
// menu and the lanes' menu read nothing.
TEST (MotionFolderReads, OncePerChangeWhicheverViewOrMenuAsksFirst)
{
    const OwnMotionsFolder own;
    const auto& folder = own.folder;
    ASSERT_TRUE (folder.isDirectory());
    constexpr int saved = 12;
    for (int i = 0; i < saved; ++i)
        ASSERT_TRUE (saveMotion (panSteps ("Saved " + std::to_string (i), 1, { { 0, 0.5f } }), folder));
    FolderFileOpens opens (folder);
    ASSERT_TRUE (opens.isActive());

    StepEditorRig rig;
    EXPECT_EQ (opens.take(), saved) << "the first editor reads the folder";
    for (int again = 0; again < 2; ++again)
    {
        rig.editor.reset();
        rig.editor = rig.makeEditor();
        EXPECT_EQ (opens.take(), 0) << "an editor opened again";
    }

    ASSERT_TRUE (saveMotion (panSteps ("Added", 1, { { 0, 0.25f } }), folder));
    opens.take();
    for (int click = 0; click < 3; ++click)
    {
        const SelectionMenu menu (*rig.processor, rig.service, false, std::make_pair (0, 128), 1u);
        EXPECT_EQ (opens.take(), click == 0 ? saved + 1 : 0) << "selection menu " << click;
        EXPECT_EQ (menu.motions->templates.size(), motion::builtInTemplates().size() + saved + 1);
    }
    const LockTabMenu locks (*rig.processor, rig.service, 0, std::vector<int> { lockPan }, false, std::make_pair (0, 128), 1u);
    rig.editor->lockLanes.buildMotionsMenu();
    EXPECT_EQ (opens.take(), 0) << "the lock menu and the lanes' menu";
    EXPECT_EQ (rig.editor->lockLanes.motions->templates.size(), motion::builtInTemplates().size() + saved + 1);
}

// The line under Generate names how many motion files the bound leaves out whenever that set
// changes; once none is left out, a line that still names the earlier set is cleared, and a line
// said since by something else stays.
TEST (MotionFolderReads, TheLeftOutLineFollowsTheSetLeftOut)
{
    const ScratchFolder folder;
    const auto processor = std::make_unique<GrovikAudioProcessor>();
    auto& service = processor->getProjectStateService();
    const auto name = [] (int i) { return "M" + juce::String (i).paddedLeft ('0', 3) + ".rvmotion"; };
    const auto text = motion::toText (panSteps ("M", 1, { { 0, 0.5f } }));
    int count = 0;
    const auto resize = [&] (int files) {
        for (; count < files; ++count)
            ASSERT_TRUE (writeInPlace (folder / name (count), text));
        for (; count > files; --count)
            ASSERT_TRUE ((folder / name (count - 1)).deleteFile());
    };
    const auto lineAt = [&] (int files) {
        resize (files);
        loadMotionList (folder.get(), &service);
        return service.getMessageLabel().toStdString();
    };
    const std::string bound = " left out: the Motions folder lists up to 500 files and 4 MB.";

    service.setMessageLabel ({});
    EXPECT_EQ (lineAt (motion::motionfolder::maxFiles + 3), "3 motion files" + bound);
    EXPECT_EQ (lineAt (motion::motionfolder::maxFiles + 1), "1 motion file" + bound);
    EXPECT_EQ (lineAt (motion::motionfolder::maxFiles), "") << "nothing left out any more";
    EXPECT_EQ (lineAt (motion::motionfolder::maxFiles + 2), "2 motion files" + bound);
    service.setMessageLabel ("Generated");
    EXPECT_EQ (lineAt (motion::motionfolder::maxFiles - 1), "Generated");
}

// Two instances over one crowded Motions folder: each one's line under Generate names the files
// left out (the second editor reads no file for it), and once the folder is mended each line is
// cleared the next time that instance lists the folder, unless something else wrote it since.
TEST (MotionFolderReads, EachInstancesLeftOutLineFollowsTheFolder)
{
    const OwnMotionsFolder own;
    const auto& folder = own.folder;
    const auto text = motion::toText (panSteps ("M", 1, { { 0, 0.5f } }));
    const auto name = [] (int i) { return "M" + juce::String (i).paddedLeft ('0', 3) + ".rvmotion"; };
    const auto crowd = [&] {
        for (int i = 0; i < motion::motionfolder::maxFiles + 2; ++i)
        {
            if (! folder.getChildFile (name (i)).existsAsFile())
            {
                ASSERT_TRUE (writeInPlace (folder.getChildFile (name (i)), text));
            }
        }
    };
    const auto mend = [&] {
        for (int i = motion::motionfolder::maxFiles; i < motion::motionfolder::maxFiles + 2; ++i)
            ASSERT_TRUE (folder.getChildFile (name (i)).deleteFile());
    };
    const std::string leftOut = "2 motion files left out: the Motions folder lists up to 500 files and 4 MB.";
    crowd();
    FolderFileOpens opens (folder);
    ASSERT_TRUE (opens.isActive());

    StepEditorRig first;
    EXPECT_EQ (opens.take(), motion::motionfolder::maxFiles) << "the first editor reads the folder";
    StepEditorRig second;
    EXPECT_EQ (opens.take(), 0) << "the second editor shares the list read";
    EXPECT_EQ (first.service.getMessageLabel().toStdString(), leftOut);
    EXPECT_EQ (second.service.getMessageLabel().toStdString(), leftOut);

    mend();
    for (auto* rig : { &second, &first })
        rig->editor->lockLanes.buildMotionsMenu();
    EXPECT_EQ (first.service.getMessageLabel().toStdString(), "") << "mended";
    EXPECT_EQ (second.service.getMessageLabel().toStdString(), "") << "mended, in the second instance too";

    // Crowded again, then mended after the second instance's line said something else.
    crowd();
    for (auto* rig : { &first, &second })
        rig->editor->lockLanes.buildMotionsMenu();
    EXPECT_EQ (first.service.getMessageLabel().toStdString(), leftOut);
    EXPECT_EQ (second.service.getMessageLabel().toStdString(), leftOut);
    second.service.setMessageLabel ("Generated");
    mend();
    for (auto* rig : { &first, &second })
        rig->editor->lockLanes.buildMotionsMenu();
    EXPECT_EQ (first.service.getMessageLabel().toStdString(), "");
    EXPECT_EQ (second.service.getMessageLabel().toStdString(), "Generated");
}
} // namespace
