// One beat pad on its own: which zone a press lands in and what it asks of its bank, when a drag
// starts, which drags it accepts as pads, and the inline rename editor.

#include "MessageLoop.h"
#include "MouseEvents.h"
#include "SnapshotHelper.h"

#include "ui/beats/BeatThumbnailViewV2.h"
#include "ui/theme/TooltipCatalogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace grovik;
using brindlex::test::mouseEventAt;
using brindlex::test::mouseEventWith;

using brindlex::test::drainMessages;

// Writes down every call a pad makes, as "select 3", "drop 2>9".
struct RecordingPadDelegate : BeatThumbnailViewV2Delegate
{
    // Most tests compare the whole list, so a call that is missing, repeated, extra or out of
    // order fails them.
    std::vector<std::string> calls;
    void onDidSelectPad (int pad) override { calls.push_back ("select " + std::to_string (pad)); }
    void onDidToggleLock (int pad) override { calls.push_back ("lock " + std::to_string (pad)); }
    void onDidTapNote (int pad) override { calls.push_back ("note " + std::to_string (pad)); }
    void onDidStartDrag (int pad) override { calls.push_back ("drag " + std::to_string (pad)); }
    void onDidRequestPadMenu (int pad) override { calls.push_back ("menu " + std::to_string (pad)); }
    void onDidDropPad (int from, int to) override { calls.push_back ("drop " + std::to_string (from) + ">" + std::to_string (to)); }
};

// Pads of a bank share a parent; a 104 x 59 pad as in the editor.
struct PadFixture : ::testing::Test
{
    // Members are destroyed in reverse order, so the pads go first, while the delegate they point
    // to and the bank that is their parent still exist.
    RecordingPadDelegate delegate;
    juce::Component bank;
    BeatThumbnailViewV2 pad { 4, &delegate };
    BeatThumbnailViewV2 otherPad { 2, &delegate };

    PadFixture()
    {
        bank.setSize (452, 254);
        for (auto* p : { &pad, &otherPad })
        {
            // Both pads lie at the bank's origin, one on top of the other. That does not matter
            // because the tests call a pad's handlers directly.
            p->setSize (104, 59);
            bank.addAndMakeVisible (*p);
        }
        pad.noteName = "E1";
    }

    void press (juce::Point<float> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        pad.mouseDown (mouseEventWith (pad, at, mods, at));
    }

    // Sends no mouse-down of its own: a test has to press first, and from has to repeat the
    // position of that press.
    void dragTo (juce::Point<float> from, juce::Point<float> at)
    {
        pad.mouseDrag (mouseEventWith (pad, at, juce::ModifierKeys::leftButtonModifier, from, true));
    }
};

TEST_F (PadFixture, APressAsksForWhatItsZoneDoes)
{
    // Pad 104 x 59: lock zone x 77..97, y 34..54 (ends excluded); badge (8, 35, 28, 17) + 2 px.
    struct Case
    {
        const char* what;
        bool midiMode;
        juce::Point<float> at;
        juce::ModifierKeys mods;
        std::string expected;
    };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    // The edge cases sit right at the limits: (77, 35) is in the first column of the lock zone and
    // (76, 44) one pixel left of it. (7, 34) misses the badge itself, which begins at (8, 35), but
    // falls within the 2 px added around it.
    const Case cases[] = {
        { "body", false, { 50, 20 }, left, "select 4" },
        { "lock icon", false, { 87, 44 }, left, "lock 4" },
        { "lock zone edge inside", false, { 77, 35 }, left, "lock 4" },
        { "lock zone edge outside", false, { 76, 44 }, left, "select 4" },
        { "badge in MIDI mode", true, { 20, 43 }, left, "note 4" },
        { "badge margin in MIDI mode", true, { 7, 34 }, left, "note 4" },
        { "badge outside MIDI mode", false, { 20, 43 }, left, "select 4" },
        { "right button on the lock", false, { 87, 44 }, right, "menu 4" },
        { "right button with Ctrl is still the menu", false, { 50, 20 }, right.withFlags (juce::ModifierKeys::ctrlModifier),
          "menu 4" },
        { "Ctrl with the left button is a plain press", false, { 50, 20 }, left.withFlags (juce::ModifierKeys::ctrlModifier),
          "select 4" },
    };
    for (const auto& c : cases)
    {
        delegate.calls.clear();
        // One pad serves all cases, so the recorded calls and the badge setting have to be set
        // anew for each.
        pad.showsNoteBadge = c.midiMode;
        press (c.at, c.mods);
        EXPECT_EQ (delegate.calls, std::vector<std::string> { c.expected }) << c.what;
    }
}

// The distance is measured from the press. 12.16 px does not count as 13, and once the drag has
// started, a further move to about 44.7 px from the press adds no second call.
TEST_F (PadFixture, ADragStartsAtThirteenPixelsAndOnlyOncePerPress)
{
    press ({ 50, 20 });
    dragTo ({ 50, 20 }, { 62, 20 });     // 12 px
    dragTo ({ 50, 20 }, { 58.6f, 28.6f }); // 12.16 px truncates to 12
    EXPECT_EQ (delegate.calls, std::vector<std::string> { "select 4" });
    dragTo ({ 50, 20 }, { 63, 20 });
    dragTo ({ 50, 20 }, { 90, 40 });
    EXPECT_EQ (delegate.calls, (std::vector<std::string> { "select 4", "drag 4" }));

    // A new press may start a drag again, also from the lock zone.
    press ({ 87, 44 });
    // The press before this recorded a call of its own, so only the last one is compared.
    dragTo ({ 87, 44 }, { 40, 44 });
    EXPECT_EQ (delegate.calls.back(), "drag 4");
}

// A drag counts as a pad only if its source is another pad with the same parent and its
// description equals that pad's index. The refused cases break these conditions in different ways.
TEST_F (PadFixture, OnlyAnotherPadOfTheSameBankIsTakenAsADraggedPad)
{
    juce::Label foreign;
    // Placed in the same bank, so a shared parent alone is not enough to be accepted.
    bank.addAndMakeVisible (foreign);
    juce::Component otherBank;
    // It has the same index as otherPad, so the parent is what sets this refused drag apart from
    // the accepted one.
    BeatThumbnailViewV2 padOfOtherBank (2, &delegate);
    otherBank.addAndMakeVisible (padOfOtherBank);

    struct Case
    {
        const char* what;
        juce::var description;
        juce::Component* source;
        bool accepted;
    };
    const Case cases[] = {
        { "pad 2 of this bank", "2", &otherPad, true },
        { "the pad itself", "4", &pad, false },
        { "text from a label", "0", &foreign, false },
        { "non-numeric text from a label", "kick.wav", &foreign, false },
        { "no source at all", "2", nullptr, false },
        { "a pad whose description is not its index", "7", &otherPad, false },
        { "a pad with a non-numeric description", "two", &otherPad, false },
        { "a pad of another bank", "2", &padOfOtherBank, false },
    };
    for (const auto& c : cases)
    {
        delegate.calls.clear();
        const juce::DragAndDropTarget::SourceDetails details (c.description, c.source, { 10, 10 });
        EXPECT_EQ (pad.isInterestedInDragSource (details), c.accepted) << c.what;
        // Enter and drop are called for refused drags too: isDragOver has to switch on and off
        // either way, and the drop has to decide by itself whether to report anything.
        pad.itemDragEnter (details);
        EXPECT_TRUE (pad.isDragOver);
        pad.itemDropped (details);
        EXPECT_FALSE (pad.isDragOver);
        if (c.accepted)
            EXPECT_EQ (delegate.calls, std::vector<std::string> { "drop 2>4" }) << c.what;
        else
            EXPECT_TRUE (delegate.calls.empty()) << c.what << ": a foreign drop is never read as a pad";
    }
}

TEST_F (PadFixture, TooltipsFollowTheZoneTheLockAndALongName)
{
    EXPECT_EQ (pad.getTooltip(), tooltipText ("pad.body")) << "set at construction";

    auto moveTo = [this] (juce::Point<float> at) { pad.mouseMove (mouseEventAt (pad, at)); };
    moveTo ({ 87, 44 });
    EXPECT_EQ (pad.hoverZone, BeatThumbnailViewV2::lockZone);
    EXPECT_EQ (pad.getTooltip(), tooltipText ("pad.lock"));
    pad.isLocked = true;
    // Needed after setting the field directly; for showsNoteBadge below, the mouse move that
    // follows refreshes the text.
    pad.updateTooltip();
    EXPECT_EQ (pad.getTooltip(), tooltipText ("pad.lock.on"));

    pad.showsNoteBadge = true;
    moveTo ({ 20, 43 });
    EXPECT_EQ (pad.getTooltip(), tooltipText ("pad.note"));

    // Leaving the pad returns the hover zone to the body, so the name checks below build on the
    // body text.
    pad.mouseExit (mouseEventAt (pad, { 200, 200 }));
    EXPECT_EQ (pad.hoverZone, BeatThumbnailViewV2::bodyZone);
    pad.padName = "Intro";
    pad.updateTooltip();
    EXPECT_EQ (pad.getTooltip(), tooltipText ("pad.body")) << "a name that fits needs no tooltip of its own";
    // A name too long for the pad is put on a line of its own above the zone's text.
    pad.padName = "A very long pad name here";
    pad.updateTooltip();
    EXPECT_EQ (pad.getTooltip(), "A very long pad name here\n" + tooltipText ("pad.body"));
}

TEST_F (PadFixture, RenameCommitsOnceCapsTheTypingAndEscapeCancels)
{
    std::vector<juce::String> committed;
    pad.padName = "Old";
    pad.beginRename ([&committed] (const juce::String& text) { committed.push_back (text); });
    auto* editor = pad.getRenameEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getName(), "padName");
    EXPECT_EQ (editor->getText(), "Old");
    EXPECT_EQ (editor->getHighlightedText(), "Old") << "all selected, so typing replaces it";

    // Typing replaces the selected text, and the limit of 24 characters keeps a to x.
    editor->insertTextAtCaret ("abcdefghijklmnopqrstuvwxyz0123"); // 30 characters
    EXPECT_EQ (editor->getText().length(), 24);
    EXPECT_EQ (editor->getText(), "abcdefghijklmnopqrstuvwx");

    // Return, then the focus loss it causes: one commit.
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // This second finish arrives while the first is still waiting, and must not add another
    // commit.
    pad.finishRename (true);
    EXPECT_TRUE (committed.empty()) << "the commit waits for the message loop";
    // The pad gives up its editor here, so the local pointer must not be used after this line.
    drainMessages();
    EXPECT_EQ (committed, std::vector<juce::String> { "abcdefghijklmnopqrstuvwx" });
    EXPECT_EQ (pad.getRenameEditor(), nullptr);

    // Escape closes without a commit.
    pad.beginRename ([&committed] (const juce::String& text) { committed.push_back (text); });
    pad.getRenameEditor()->setText ("Changed");
    pad.getRenameEditor()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    drainMessages();
    EXPECT_EQ (pad.getRenameEditor(), nullptr);
    EXPECT_EQ (committed.size(), 1u);
}

// The finish is requested while the pad lives, but its callback would run from the message loop,
// after the pad is destroyed.
TEST_F (PadFixture, ARenameFinishingAfterThePadIsGoneDoesNothing)
{
    int calls = 0;
    auto doomed = std::make_unique<BeatThumbnailViewV2> (1, &delegate);
    doomed->setSize (104, 59);
    doomed->beginRename ([&calls] (const juce::String&) { ++calls; });
    doomed->finishRename (true);
    doomed.reset();
    // Gives the waiting finish its chance to run; without this the count would be 0 in any case.
    drainMessages();
    EXPECT_EQ (calls, 0);
}
} // namespace
