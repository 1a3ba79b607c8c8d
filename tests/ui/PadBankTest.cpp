// The pad bank with the real processor and project service: selection, the queued pad's
// countdown, drag and drop copies, the pad menu, locks, MIDI badges and note learning, the
// panel switching and the export dimming.

#include "MessageLoop.h"
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "engine/GrovikAudioProcessor.h"
#include "ui/beats/BeatThumbnailContainerView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace grovik;
using brindlex::test::mouseEventWith;

using brindlex::test::drainMessages;
using brindlex::test::pumpUntil;

// Drives a real bank view, project service and processor with no window. A test changes the
// project or calls the view's handlers, then reads the pads' public state, the undo list and the
// processor's atomics. Direct service calls show in the pads at once, while button clicks, drops
// and rename commits are posted, so those tests drain the message queue before checking. Play
// state reaches the pads through refreshPlayState, which the tests call by hand. The fixture owns
// the processor, and the bank borrows its service, so the bank has to go first.
struct RecordingBankDelegate : BeatThumbnailContainerViewDelegate
{
    // Pads in the order they were reported, repeats included, so a test can tell one report from
    // two. The slot callback below is left empty and leaves no trace here.
    std::vector<int> selected;
    void onDidSelectPadSlot (int) override {}
    void onDidSelectPad (int pad) override { selected.push_back (pad); }
};

// The items of a menu level: "---" for a separator, "#text" for a section header, "text>" for a
// sub-menu; "text (shortcut)" when it has one and "[text]" when it is disabled.
std::vector<std::string> describeItems (const juce::PopupMenu& menu)
{
    std::vector<std::string> items;
    // The iterator stays on this level and does not enter sub-menus; a sub-menu is described by
    // finding it and passing it in separately.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        std::string text = item.text.toStdString();
        if (item.isSeparator)
            text = "---";
        else if (item.isSectionHeader)
            text = "#" + text;
        else if (item.subMenu != nullptr)
            text += ">";
        // The marks are added from the inside out: the sub-menu arrow, then the shortcut, then the
        // brackets. A disabled Paste on the selected pad therefore reads "[Paste (Ctrl+V)]", and
        // expected lists must use that order.
        if (item.shortcutKeyDescription.isNotEmpty())
            text += " (" + item.shortcutKeyDescription.toStdString() + ")";
        // JUCE items carry an enabled flag whatever their kind, so separators and headers are left
        // out here and keep their plain "---" and "#text" forms.
        if (! item.isEnabled && ! item.isSeparator && ! item.isSectionHeader)
            text = "[" + text + "]";
        items.push_back (text);
    }
    return items;
}

const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& text)
{
    // Returns the sub-menu of the first item with this text, or null when nothing matches or the
    // match is a plain item. The pointer belongs to the menu passed in, so that menu must outlive
    // it.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == text)
            return it.getItem().subMenu.get();
    return nullptr;
}

struct PadBankFixture : ::testing::Test
{
    // The order of these members matters. makeBank runs in the last initialiser and uses the three
    // above it, and destruction in reverse removes the bank before the delegate and the processor
    // it refers to.
    std::unique_ptr<GrovikAudioProcessor> processor = std::make_unique<GrovikAudioProcessor>();
    ProjectStateService& service = processor->getProjectStateService();
    RecordingBankDelegate delegate;
    std::unique_ptr<BeatThumbnailContainerView> bank = makeBank();

    std::unique_ptr<BeatThumbnailContainerView> makeBank()
    {
        // The bank gets the address of the fixture's delegate, so what it reports can be read from
        // delegate.selected.
        auto view = std::make_unique<BeatThumbnailContainerView> (*processor, service, processor->getUserSettings(), &delegate,
                                                                  nullptr);
        view->setBounds (0, 0, 452, 344);
        // A JUCE component starts out hidden. Without this call, the test that hides the bank
        // would change nothing and its panels would not be told to close.
        view->setVisible (true);
        return view;
    }

    void addNotes (int pad, int track, std::initializer_list<int> steps)
    {
        // setStepActive edits the selected pad, so the target pad is selected for the edit and the
        // earlier selection is put back. This goes through the service and not through a pad
        // press, so the delegate hears nothing of it.
        const int before = service.getSelectedBeatSlot();
        service.setSelectedBeatSlot (pad);
        for (int step : steps)
            service.setStepActive (track, step, true, true);
        service.setSelectedBeatSlot (before);
    }

    // Newest first.
    juce::StringArray undoNames() const { return service.getUndoManager().getUndoDescriptions(); }
};

// ---- Layout and selection ----------------------------------------------------------------------

TEST_F (PadBankFixture, PadsFillFourRowsFromTheBottomAndThePanelsTheAreaBelow)
{
    // Column width (452 - 24) / 4 = 107.
    EXPECT_EQ (bank->getPad (0).getBounds(), juce::Rectangle<int> (0, 195, 107, 59));
    // Columns start every 107 + 8 = 115 pixels and rows every 59 + 6 = 65, counted from the
    // bottom. Pad 5 is column 1 of the second row from below, so x = 115 and y = 195 - 65 = 130.
    EXPECT_EQ (bank->getPad (3).getBounds(), juce::Rectangle<int> (345, 195, 107, 59));
    EXPECT_EQ (bank->getPad (5).getBounds(), juce::Rectangle<int> (115, 130, 107, 59));
    EXPECT_EQ (bank->getPad (15).getBounds(), juce::Rectangle<int> (345, 0, 107, 59));
    // All three panels share one rectangle, so showing one means hiding the others. It starts 8
    // pixels under the pads: 254 + 8 = 262, and 262 + 82 fills the height of 344.
    for (juce::Component* panel : { (juce::Component*) &bank->masterStrip, (juce::Component*) &bank->padNotePanel,
                                    (juce::Component*) &bank->swingPanel })
        EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (0, 262, 452, 82));
    EXPECT_TRUE (bank->masterStrip.isVisible());
    EXPECT_FALSE (bank->padNotePanel.isVisible());
    EXPECT_FALSE (bank->swingPanel.isVisible());
    // Four rows of 59 and three gaps of 6 make 236 + 18 = 254.
    EXPECT_EQ (bank->getPadAreaHeight(), 254);
}

TEST_F (PadBankFixture, AClickSelectsAndPlaysANewPadButTheSamePadOnlyTellsTheRootView)
{
    // Calls the pad's handler directly, with the press position in the pad's own coordinates, so
    // neither a window nor a message loop is involved.
    auto press = [this] (int pad) {
        auto& view = bank->getPad (pad);
        view.mouseDown (mouseEventWith (view, { 50, 20 }, juce::ModifierKeys::leftButtonModifier, { 50, 20 }));
    };
    const auto commandsBefore = processor->queuedCommandCount();
    press (6);
    EXPECT_EQ (service.getSelectedBeatSlot(), 6);
    EXPECT_TRUE (bank->getPad (6).isSelected);
    EXPECT_FALSE (bank->getPad (0).isSelected);
    EXPECT_GT (processor->queuedCommandCount(), commandsBefore) << "the processor is asked to play it";
    EXPECT_EQ (delegate.selected, std::vector<int> { 6 });

    // Both baselines are taken after the first press, so what follows measures the second press
    // alone. The delegate's list is not reset, which is why it ends as 6, 6.
    const auto commandsAfter = processor->queuedCommandCount();
    const auto undoBefore = undoNames();
    press (6);
    EXPECT_EQ (processor->queuedCommandCount(), commandsAfter) << "the selected pad is not played again";
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_EQ (delegate.selected, (std::vector<int> { 6, 6 }));

    // A selection made elsewhere (the processor following MIDI, an undo) shows too.
    service.setSelectedBeatSlot (11);
    // No messages are pumped between the service call and these checks, so the bank has to pass
    // the new selection to its pads within the call itself.
    EXPECT_TRUE (bank->getPad (11).isSelected);
    EXPECT_FALSE (bank->getPad (6).isSelected);
}

TEST_F (PadBankFixture, PadsShowEmptinessNamesNotesAndLocksFromTheProject)
{
    EXPECT_TRUE (bank->getPad (2).isEmpty);
    addNotes (2, 0, { 0, 4 });
    EXPECT_FALSE (bank->getPad (2).isEmpty);
    service.clearPad (2);
    EXPECT_TRUE (bank->getPad (2).isEmpty);

    // Default notes run upwards from 36 on pad 0, so pad 15 has 51. Names put note 60 at C3, which
    // makes 36 C1 and 51 D#2.
    EXPECT_EQ (bank->getPad (0).noteName, "C1");
    EXPECT_EQ (bank->getPad (15).noteName, "D#2");
    service.setPadNote (3, 60);
    EXPECT_EQ (bank->getPad (3).noteName, "C3");

    service.setPadName (2, "Intro");
    EXPECT_EQ (bank->getPad (2).padName, "Intro");

    // The lock is the processor's flag, no project edit.
    const auto undoBefore = undoNames();
    bank->onDidToggleLock (7);
    EXPECT_TRUE (bank->getPad (7).isLocked);
    // The lock is read from both the pad view and the processor, since the view shows a copy of
    // the flag that the processor holds.
    EXPECT_TRUE (processor->getPadLocks()[7]);
    bank->onDidToggleLock (7);
    EXPECT_FALSE (processor->getPadLocks()[7]);
    EXPECT_EQ (undoNames(), undoBefore);
}

// ---- The queued pad ------------------------------------------------------------------------------

TEST_F (PadBankFixture, AQueuedPadCountsDownTheBeatsLeftInTheBarAndFlashesOnEachBeat)
{
    auto& scheduler = processor->getMutableScheduler();
    struct Case
    {
        double beats;
        int countdown;
        bool flash;
    };
    // The position is taken within a bar of four beats: 5.1 is 1.1 beats in, so 4 - 1 = 3 beats
    // are left, and 31.0 is 3 beats in, which leaves 1. The flash covers the first quarter of a
    // beat, so 0.24 is still lit and 0.25 is not.
    const Case cases[] = {
        { 5.1, 3, true }, { 6.5, 2, false }, { 7.9, 1, false }, { 4.0, 4, true },
        { 0.24, 4, true }, { 0.25, 4, false }, { 3.99, 1, false }, { 31.0, 1, true },
    };
    // The scheduler's state is written by hand and no audio block runs, so nothing moves the
    // position or consumes the queued slot between the cases.
    scheduler.queuedSlot = 9;
    for (const auto& c : cases)
    {
        scheduler.loopBeats.store (c.beats);
        bank->refreshPlayState();
        const auto& pad = bank->getPad (9);
        EXPECT_TRUE (pad.isQueued) << c.beats;
        EXPECT_EQ (pad.countdown, c.countdown) << c.beats;
        EXPECT_EQ (pad.isBeatFlash, c.flash) << c.beats;
        // The neighbours on both sides and pad 0 must stay at rest, so the queued state cannot
        // leak to another index.
        for (int other : { 0, 8, 10 })
        {
            EXPECT_FALSE (bank->getPad (other).isQueued);
            EXPECT_EQ (bank->getPad (other).countdown, 0);
            EXPECT_FALSE (bank->getPad (other).isBeatFlash);
        }
    }

    // A slot of -1 means nothing is queued. The next refresh has to clear the mark, the digit and
    // the flash together, although the beat position is still the last one from the table.
    scheduler.queuedSlot = -1; // the sequencer switched
    bank->refreshPlayState();
    EXPECT_FALSE (bank->getPad (9).isQueued);
    EXPECT_EQ (bank->getPad (9).countdown, 0);
    EXPECT_FALSE (bank->getPad (9).isBeatFlash);
}

// The real sequencer queues a pad picked while the transport plays and switches at the bar; the
// bank shows the countdown meanwhile and drops it when the switch happens.
TEST_F (PadBankFixture, APadPickedWhilePlayingCountsDownUntilTheSequencerSwitches)
{
    processor->prepareToPlay (48000.0, 512);
    addNotes (0, 0, { 0, 4, 8, 12 });
    addNotes (9, 2, { 4, 12 });
    juce::AudioBuffer<float> buffer (2, 512);
    auto block = [&] {
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
    };
    processor->setSyncEnabled (false);
    processor->transportPlaying.store (true);
    // Play into the first bar, past its first beat (120 bpm: a beat is 24000 samples).
    for (int b = 0; b < 60; ++b)
        block();

    bank->onDidSelectPad (9);
    // The pick travels to the audio side, so one more block has to run before the scheduler shows
    // the queued slot.
    block();
    auto& scheduler = processor->getScheduler();
    ASSERT_EQ (scheduler.queuedSlot.load(), 9);
    bank->refreshPlayState();
    // Read with no block in between, so this is the same position that the refresh above used and
    // the two countdowns can be compared exactly.
    const double beats = scheduler.loopBeats.load();
    EXPECT_TRUE (bank->getPad (9).isQueued);
    EXPECT_EQ (bank->getPad (9).countdown, BeatThumbnailContainerView::countdownAt (beats));
    EXPECT_GE (bank->getPad (9).countdown, 1);
    EXPECT_LE (bank->getPad (9).countdown, 3) << "a beat of the bar has gone";

    int blocks = 0;
    // A bar is 96000 samples, or 187.5 blocks, so the switch is due well within the 400 allowed.
    // The limit turns a switch that never comes into a failed check instead of an endless loop.
    while (scheduler.queuedSlot.load() == 9 && blocks++ < 400)
        block();
    ASSERT_EQ (scheduler.queuedSlot.load(), -1) << "the switch came at the bar";
    bank->refreshPlayState();
    EXPECT_FALSE (bank->getPad (9).isQueued);
    EXPECT_EQ (bank->getPad (9).countdown, 0);
    processor->releaseResources();
}

// ---- Drag and drop -------------------------------------------------------------------------------

TEST_F (PadBankFixture, DroppingPadTwoOnPadNineCopiesItAsOnePastePadAndSelectsNine)
{
    addNotes (2, 0, { 0, 8 });
    addNotes (2, 5, { 3 });
    // The parameter in the first lock slot of track 0 is used, so the test does not depend on a
    // particular parameter number.
    const int param = service.getLockSlots()[0][0];
    service.applyLockEdits (2, { { 0, param, 8, 200 } }, "Set lock", true);
    // Asserted before the drop, because the comparison of the two pads' locks further down would
    // also pass if neither had one.
    ASSERT_EQ (getStepLock (service.getStepLocks (2), 0, param, 8), 200);
    // Pad 9 starts with a note on another track than pad 2 uses first. The paste has to remove it
    // and the undo has to bring it back, so a merge of the two beats would be noticed.
    addNotes (9, 1, { 1 });
    const auto undoBefore = undoNames();

    auto& target = bank->getPad (9);
    // The drag carries the source pad's index as text together with the component it started from;
    // the target looks at both.
    const juce::DragAndDropTarget::SourceDetails details ("2", &bank->getPad (2), { 20, 20 });
    ASSERT_TRUE (target.isInterestedInDragSource (details));
    target.itemDropped (details);
    // The drop is handled in a posted message, so the project is still unchanged when itemDropped
    // returns.
    drainMessages();

    const auto undo = undoNames();
    ASSERT_EQ (undo.size(), undoBefore.size() + 1) << "one undo step";
    EXPECT_EQ (undo[0], "Paste pad");
    EXPECT_EQ (service.getBeatSlot (9)->events, service.getBeatSlot (2)->events);
    EXPECT_EQ (getStepLock (service.getStepLocks (9), 0, param, 8), 200);
    EXPECT_TRUE (service.getStepLocks (9) == service.getStepLocks (2));
    EXPECT_EQ (service.getSelectedBeatSlot(), 9);
    EXPECT_TRUE (bank->getPad (9).isSelected);
    EXPECT_EQ (delegate.selected, std::vector<int> { 9 });
    ASSERT_NE (service.getPadClipboard(), nullptr);
    EXPECT_EQ (service.getPadClipboard()->beat.events, service.getBeatSlot (2)->events) << "pad 2 stays in the clipboard";

    // A single undo must restore the whole pad: the step on track 1 returns and the pasted steps
    // on track 0 go.
    service.getUndoManager().undo();
    EXPECT_EQ (service.getBeatSlot (9)->events[1].size(), 1u) << "undo brings pad 9 back";
    EXPECT_TRUE (service.getBeatSlot (9)->events[0].empty());
}

TEST_F (PadBankFixture, APadDroppedOntoALockedPadLeavesItAndSaysWhy)
{
    addNotes (2, 0, { 0, 8 });
    addNotes (9, 1, { 1 });
    bank->onDidToggleLock (9);
    const auto undoBefore = undoNames();

    auto& target = bank->getPad (9);
    const juce::DragAndDropTarget::SourceDetails details ("2", &bank->getPad (2), { 20, 20 });
    target.itemDropped (details);
    brindlex::test::drainMessages ("the posted drop");

    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_TRUE (service.getBeatSlot (9)->events[0].empty());
    EXPECT_EQ (service.getBeatSlot (9)->events[1].size(), 1u);
    // Messages count pads from 1, so index 9 is called Pad 10.
    EXPECT_EQ (service.getMessageLabel(), "Pad 10 is locked: Paste leaves it unchanged.");
    EXPECT_EQ (service.getSelectedBeatSlot(), 9) << "the drop shows the pad it refused, and the reason stays";

    // Unlocked, the pad no longer refuses: the line stops saying it does.
    bank->onDidToggleLock (9);
    EXPECT_TRUE (service.getMessageLabel().isEmpty());
}

TEST_F (PadBankFixture, ADropFromOutsideTheBankChangesNothing)
{
    addNotes (0, 0, { 0 });
    // The label is a child of the bank, yet it is no pad. Sitting inside the bank is therefore not
    // enough to count as a drag source, even with a valid index such as "0".
    juce::Label foreign;
    bank->addAndMakeVisible (foreign);
    const auto undoBefore = undoNames();
    // Text without digits and an empty var both convert to 0 in JUCE, so a careless read would
    // paste pad 0. That is why pad 0 holds a note here: such a paste would show up in pad 9.
    for (const auto& description : { juce::var ("0"), juce::var ("nonsense"), juce::var() })
    {
        const juce::DragAndDropTarget::SourceDetails details (description, &foreign, { 20, 20 });
        EXPECT_FALSE (bank->getPad (9).isInterestedInDragSource (details));
        // Called in spite of the refusal above, so itemDropped has to make its own check and
        // cannot rely on having been asked first.
        bank->getPad (9).itemDropped (details);
    }
    drainMessages();
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_TRUE (service.getBeatSlot (9)->events[0].empty()) << "nothing was read as pad 0";
    EXPECT_TRUE (delegate.selected.empty());
}

TEST_F (PadBankFixture, ADropArrivingAfterTheBankIsGoneDoesNothing)
{
    addNotes (2, 0, { 0 });
    bank->onDidDropPad (2, 9);
    // The bank is destroyed while its drop message is still queued. The callback must find out
    // that the view is gone before it touches it.
    bank.reset();
    const auto undoBefore = undoNames();
    drainMessages();
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_TRUE (service.getBeatSlot (9)->events[0].empty());
}

// ---- The pad menu --------------------------------------------------------------------------------

TEST_F (PadBankFixture, ThePadMenuOverEmptyNamedLockedAndLearningPads)
{
    addNotes (2, 0, { 0 });
    addNotes (5, 0, { 0 });
    service.setPadName (2, "Intro");
    // Selecting pad 2 is what puts the shortcuts into its menu; the two pads that are not selected
    // list the same commands without them.
    service.setSelectedBeatSlot (2);
    bank->onDidToggleLock (5);
    service.setMidiModeEnabled (true);
    bank->onDidTapNote (5); // pad 5 learns its note

    struct Case
    {
        const char* what;
        int pad;
        std::vector<std::string> items;
    };
    // Nothing has been copied yet, so Paste is disabled throughout this table. Vary needs notes in
    // the pad, the last item depends on whether there is a name, and neither the lock nor learning
    // on pad 5 changes its menu.
    const Case beforeCopy[] = {
        { "an empty pad", 0, { "#Pad 1", "Copy", "[Paste]", "Clear", "---", "Name..." } },
        { "the selected named pad with notes", 2,
          { "#Pad 3 (Intro)", "Copy (Ctrl+C)", "[Paste (Ctrl+V)]", "Clear", "---", "Vary>", "---", "Rename..." } },
        { "a locked pad that is learning its note", 5, { "#Pad 6", "Copy", "[Paste]", "Clear", "---", "Vary>", "---", "Name..." } },
    };
    for (const auto& c : beforeCopy)
    {
        auto menu = bank->buildPadMenu (c.pad);
        ASSERT_TRUE (menu.has_value()) << c.what;
        EXPECT_EQ (describeItems (menu->menu), c.items) << c.what;
    }
    // Kept in a local because the pointer found below points into this menu; a temporary would be
    // destroyed at the end of its statement.
    const auto padMenu = bank->buildPadMenu (2);
    const auto* vary = findSubMenu (padMenu->menu, "Vary");
    ASSERT_NE (vary, nullptr);
    EXPECT_EQ (describeItems (*vary), (std::vector<std::string> { "Subtle", "Medium", "Strong" }));

    // Pad 0 is empty, so copying an empty pad is enough to enable Paste.
    service.copyPad (0);
    EXPECT_EQ (describeItems (bank->buildPadMenu (0)->menu)[2], "Paste") << "enabled once something was copied";

    // A rendered pad has no menu at all.
    const auto rendered = juce::File::createTempFile (".wav");
    rendered.replaceWithText ("not really audio");
    service.setRenderedBeatFile (4, rendered.getFullPathName());
    EXPECT_FALSE (bank->buildPadMenu (4).has_value());
    // The project lets go of the path before the file is deleted, so it does not keep a reference
    // to a file that no longer exists.
    service.setRenderedBeatFile (4, {});
    rendered.deleteFile();
}

TEST_F (PadBankFixture, ThePadMenuHandlersCopyPasteClearVaryAndRename)
{
    addNotes (2, 0, { 0, 4, 8, 12 });
    addNotes (2, 2, { 4, 12 });

    // Passing an id to onResult stands for choosing that item, so the handlers run without a menu
    // on the screen.
    bank->buildPadMenu (2)->onResult (BeatThumbnailContainerView::copyId);
    ASSERT_NE (service.getPadClipboard(), nullptr);

    auto undoCount = undoNames().size();
    bank->buildPadMenu (7)->onResult (BeatThumbnailContainerView::pasteId);
    EXPECT_EQ (undoNames()[0], "Paste pad");
    EXPECT_EQ (service.getBeatSlot (7)->events, service.getBeatSlot (2)->events);

    bank->buildPadMenu (7)->onResult (BeatThumbnailContainerView::clearId);
    EXPECT_EQ (undoNames()[0], "Clear pad");
    EXPECT_FALSE (service.getBeatSlot (7)->hasAnyNote());

    // The baseline for the rest of the test. The dismissed menus must leave it as it is; the
    // variation and the first rename then add one step each.
    undoCount = undoNames().size();
    // JUCE reports 0 when a menu is closed without a choice.
    bank->buildPadMenu (2)->onResult (0);
    bank->buildPadMenu (2)->onResult (-1);
    EXPECT_EQ (undoNames().size(), undoCount) << "a dismissed menu does nothing";

    // Vary asks the processor for a variation: a changed beat is one "RandomiseBeat".
    processor->seedAlgorithms (7);
    bool varied = false;
    // A variation may leave the beat as it was and then records no step, so up to five tries are
    // made. The loop stops at the first one that does record, which keeps the later count at
    // exactly one step for Vary.
    for (int attempt = 0; attempt < 5 && ! varied; ++attempt)
    {
        bank->buildPadMenu (2)->onResult (BeatThumbnailContainerView::varyStrongId);
        varied = undoNames().size() > undoCount;
    }
    ASSERT_TRUE (varied);
    EXPECT_EQ (undoNames()[0], "RandomiseBeat");

    // Rename opens the pad's editor; the commit stores the trimmed name as one step.
    bank->buildPadMenu (2)->onResult (BeatThumbnailContainerView::renameId);
    auto* editor = bank->getPad (2).getRenameEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("  Verse  ");
    // Return commits, and the finishRename call below commits a second time before any message
    // runs. The pair must end in a single undo step.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    bank->getPad (2).finishRename (true); // the focus loss that follows
    drainMessages();
    EXPECT_EQ (service.getPadName (2), "Verse");
    EXPECT_EQ (undoNames()[0], "Rename pad");
    EXPECT_EQ (bank->getPad (2).padName, "Verse");
    EXPECT_EQ (undoNames().size(), undoCount + 2) << "vary and one rename";

    // Text longer than the editor lets anyone type (pasted, say) is stored at 24 characters.
    bank->buildPadMenu (2)->onResult (BeatThumbnailContainerView::renameId);
    bank->getPad (2).getRenameEditor()->setText ("Thirty characters of a name!!");
    bank->getPad (2).finishRename (true);
    drainMessages();
    // The first 24 characters end with the "n" of "name"; the cut falls within the word.
    EXPECT_EQ (service.getPadName (2), "Thirty characters of a n");
    EXPECT_EQ (undoNames()[0], "Rename pad");

    bank->buildPadMenu (2)->onResult (BeatThumbnailContainerView::renameId);
    bank->getPad (2).getRenameEditor()->setText ("");
    bank->getPad (2).finishRename (true);
    drainMessages();
    // An empty text is a valid commit that removes the name, and it gets an undo name of its own.
    EXPECT_EQ (service.getPadName (2), "");
    EXPECT_EQ (undoNames()[0], "Remove pad name");
}

TEST_F (PadBankFixture, ARenameCommittedAfterTheBankIsGoneDoesNothing)
{
    auto menu = bank->buildPadMenu (3);
    menu->onResult (BeatThumbnailContainerView::renameId);
    bank->getPad (3).getRenameEditor()->setText ("Late");
    bank->getPad (3).finishRename (true);
    // The commit has been posted but not run when the bank goes. The menu object is held by the
    // test and outlives the view, so its handler can still be called afterwards and has to cope
    // with that.
    bank.reset();
    drainMessages();
    EXPECT_EQ (service.getPadName (3), "");
    menu->onResult (BeatThumbnailContainerView::copyId);
    EXPECT_EQ (service.getPadClipboard(), nullptr) << "a menu answer after the bank is gone does nothing";
}

// ---- MIDI badges and note learning ---------------------------------------------------------------

TEST_F (PadBankFixture, MidiModeShowsTheBadgesAndTurningItOffClosesThePadNotePanel)
{
    EXPECT_FALSE (bank->getPad (0).showsNoteBadge);
    service.setMidiModeEnabled (true);
    for (int pad : { 0, 7, 15 })
        EXPECT_TRUE (bank->getPad (pad).showsNoteBadge);

    bank->onDidTapNote (4);
    EXPECT_TRUE (bank->padNotePanel.isVisible());
    service.setMidiModeEnabled (false);
    EXPECT_FALSE (bank->getPad (4).showsNoteBadge);
    EXPECT_FALSE (bank->padNotePanel.isVisible());
    EXPECT_EQ (bank->padNotePanel.currentPad, -1);
    EXPECT_TRUE (bank->masterStrip.isVisible());
    // Closing the panel also has to disarm the learning that the tap on the badge started; 0 means
    // that nobody is learning.
    EXPECT_EQ (processor->midiLearnTarget.load(), 0);
}

TEST_F (PadBankFixture, NoteLearningIsArmedAndDisarmedByCompareAndSwap)
{
    service.setMidiModeEnabled (true);
    processor->lastNoteOn.store (50);

    bank->onDidTapNote (4);
    // The word holds the pad index on top of 0x200, so pad 4 gives 0x204. The track view's words
    // in this test are 0x103 and 0x105, which lets each side recognise its own.
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x204);
    EXPECT_EQ (processor->lastNoteOn.load(), -1) << "an old held note is not taken";
    EXPECT_TRUE (bank->getPad (4).isNoteLearnTarget);
    EXPECT_TRUE (bank->padNotePanel.isLearning);
    EXPECT_TRUE (bank->padNotePanel.learnButton.getToggleState());
    EXPECT_FALSE (bank->masterStrip.isVisible());

    // Another pad's badge moves the panel, the mark and the word.
    bank->onDidTapNote (6);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x206);
    EXPECT_FALSE (bank->getPad (4).isNoteLearnTarget);
    EXPECT_TRUE (bank->getPad (6).isNoteLearnTarget);
    EXPECT_EQ (bank->padNotePanel.currentPad, 6);

    // A played note is learned on the next tick; learning stays on.
    processor->lastNoteOn.store (40);
    // The tick is called by hand. No messages are pumped in this test, so the panel's own timer
    // cannot fire between two steps.
    bank->padNotePanel.timerCallback();
    EXPECT_EQ (service.getPadNote (6), 40);
    EXPECT_EQ (bank->getPad (6).noteName, "E1");
    EXPECT_TRUE (bank->padNotePanel.isLearning);

    // The track view arms its own learning: the panel lets go within a tick and never clears it.
    processor->midiLearnTarget.store (0x103);
    bank->padNotePanel.timerCallback();
    EXPECT_FALSE (bank->padNotePanel.isLearning);
    EXPECT_FALSE (bank->padNotePanel.learnButton.getToggleState());
    // Closing clears the word only if it still equals the 0x206 that this panel stored. It now
    // reads 0x103, so the swap fails and the word is left alone.
    bank->onDidTapNote (6); // the same badge closes the panel
    EXPECT_EQ (bank->padNotePanel.currentPad, -1);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x103) << "the other view's word survives";
    EXPECT_FALSE (bank->getPad (6).isNoteLearnTarget);
    EXPECT_TRUE (bank->masterStrip.isVisible());

    // Switching pads while another view learns leaves that word alone too.
    bank->onDidTapNote (2);
    processor->midiLearnTarget.store (0x105);
    bank->onDidTapNote (3);
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x203) << "armed by a plain store, as opening always does";
    processor->midiLearnTarget.store (0x105);
    bank.reset();
    EXPECT_EQ (processor->midiLearnTarget.load(), 0x105) << "destroying the panel disarms only its own word";
}

// ---- Panels ---------------------------------------------------------------------------------------

TEST_F (PadBankFixture, EditOpensTheSwingPanelAndDoneOrEscapeOrHidingBringsTheMasterStripBack)
{
    // triggerClick posts the click in JUCE, so the panels have not switched until the queue is
    // drained. The direct keyPressed and onEditSwing calls further down need no such wait.
    bank->masterStrip.editButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (bank->swingPanel.isVisible());
    EXPECT_FALSE (bank->masterStrip.isVisible());

    bank->swingPanel.doneButton.triggerClick();
    drainMessages();
    EXPECT_FALSE (bank->swingPanel.isVisible());
    EXPECT_TRUE (bank->masterStrip.isVisible());

    bank->masterStrip.editButton.triggerClick();
    drainMessages();
    EXPECT_TRUE (bank->swingPanel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (bank->masterStrip.isVisible());
    EXPECT_FALSE (bank->swingPanel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0)));

    // The pad-note panel gives way to the swing panel, and hiding the bank closes both.
    service.setMidiModeEnabled (true);
    bank->onDidTapNote (1);
    bank->masterStrip.onEditSwing();
    // Closing the pad-note panel would normally bring the strip back, but here the swing panel
    // takes the shared area. No pad may remain current behind it.
    EXPECT_EQ (bank->padNotePanel.currentPad, -1);
    EXPECT_TRUE (bank->swingPanel.isVisible());
    bank->setVisible (false);
    EXPECT_FALSE (bank->swingPanel.isVisible());
    EXPECT_TRUE (bank->masterStrip.isVisible());
}

TEST_F (PadBankFixture, TheSwingTogglesFollowChangesMadeElsewhere)
{
    bank->masterStrip.onEditSwing();
    bank->swingPanel.noneButton.triggerClick();
    drainMessages();
    // The bank passes the service's notices on to the panel, so the toggles follow without a
    // refresh call from the test.
    EXPECT_FALSE (bank->swingPanel.trackButtons[3].getToggleState()) << "refreshed by the project's swing notice";
    // The first per-track edit created the project's swing settings; its undo removes them.
    service.getUndoManager().undo();
    EXPECT_TRUE (bank->swingPanel.trackButtons[3].getToggleState()) << "an undo shows too";
    service.getUndoManager().redo();
    EXPECT_FALSE (bank->swingPanel.trackButtons[3].getToggleState()) << "and a redo";

    // The master Swing knob reaches the project through the processor's timer.
    auto* swing = processor->getParameterState().getParameter ("Swing");
    // setValueNotifyingHost expects a value from 0 to 1, so the knob's own value is converted
    // first.
    swing->setValueNotifyingHost (swing->convertTo0to1 (0.48f));
    pumpUntil ([&] { return std::abs (service.getSwingSettings().amount - 0.48) < 1e-6; },
               "the swing amount through the processor's timer");
    EXPECT_NEAR (service.getSwingSettings().amount, 0.48, 1e-6);
    // The text runs from 50% to 75% over the amount's range: 50 + 0.48 * 25 = 62.
    EXPECT_EQ (SwingTracksPanel::amountText (service.getSwingSettings().amount), "62%");
}

TEST_F (PadBankFixture, AMixExportDimsTheBankAndStopsItsClicksUntilItEnds)
{
    bank->onDidStartMixExport();
    EXPECT_FLOAT_EQ (bank->getAlpha(), 0.4f);
    // Both flags start as true, so the checks fail if the call leaves them untouched.
    bool selfClicks = true, childClicks = true;
    bank->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);
    EXPECT_FALSE (childClicks);
    EXPECT_EQ (bank->getComponentAt (50, 20), nullptr) << "no pad takes a press";

    bank->onDidEndMixExport();
    EXPECT_FLOAT_EQ (bank->getAlpha(), 1.0f);
    // The point lies in the top left cell. Rows count from the bottom, so that is pad 12, the
    // first pad of the last row.
    EXPECT_EQ (bank->getComponentAt (50, 20), &bank->getPad (12));
}
} // namespace
