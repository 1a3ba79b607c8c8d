// A locked pad keeps its locks and FX steps as it keeps its notes: the FX tab's Clear and Paste,
// the LOCK tab's Clear and Paste and the STEP tab's lock clears ("Clear pan", "Clear all locks")
// leave them as they are, store no undo step and say why under Generate, as the pad menu's and
// the selection menu's Clear do; on the pad unlocked (another pad locked) the same entries change
// it again.

#include "MenuRig.h"

#include "ui/beats/FxTabMenu.h"
#include "ui/beats/LockTabMenu.h"
#include "ui/beats/SelectionMenu.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace grovik;
using namespace brindlex::test;

struct LockedPadMenus : ::testing::Test, MenuRig
{
    static constexpr int lockedTrack = 0;

    // What the lock keeps of the pad beside its notes.
    struct Kept
    {
        locks::Lane locks {};
        FxLanes fx {};
        bool operator== (const Kept& o) const { return locks == o.locks && fx == o.fx; }
    };
    Kept kept() const { return { service.getStepLocks (pad()), service.getFxLanes (pad()) }; }

    LockedPadMenus()
    {
        // Pan locks and FX steps in the first bar, each copied from there.
        showLanes (lockedTrack, { lockPan, lockVolume, lockPitch, lockDecay });
        addNotes (lockedTrack, { 0, 4 });
        lock (lockedTrack, lockPan, { 0, 1, 2 }, 90);
        std::vector<FxStepEdit> fxSteps;
        for (int s : { 0, 1, 2 })
            fxSteps.push_back ({ s, 2 });
        service.setFxLaneSteps (pad(), 0, fxSteps, "Paint FX");
        service.copyFxRows ({ 0 }, 0, 8);
        service.copyLocks (lockedTrack, { lockPan }, 0, 8);
        selectTracks ({ lockedTrack });
    }

    void fxEntry (int id, bool hasRange)
    {
        FxTabMenu::build (std::make_shared<FxTabMenu> (service, std::vector<int> { 0 }, hasRange, std::pair<int, int> { 64, 72 }),
                          *editor)
            .onResult (id);
    }
    void lockEntry (int id, bool hasRange)
    {
        LockTabMenu::build (std::make_shared<LockTabMenu> (*processor, service, lockedTrack, std::vector<int> { lockPan },
                                                           hasRange, std::pair<int, int> { 64, 72 }, 5u),
                            *editor)
            .onResult (id);
    }
    // An entry of the STEP tab's Locks submenu, by its text.
    void stepLocksEntry (const juce::String& text)
    {
        std::shared_ptr<SelectionMenu> context;
        auto model = openWithSeed (9, &context);
        for (size_t i = 0; i < context->lockItems.size(); ++i)
            if (context->lockItems[i].text == text)
            {
                model.onResult (SelectionMenu::lockIdBase + (int) i);
                return;
            }
        ADD_FAILURE() << "no entry " << text;
    }
};

struct RefusedEntry
{
    const char* what;
    const char* action; // as the line under Generate names it
    std::function<void (LockedPadMenus&)> choose;
};

const RefusedEntry refusedEntries[] = {
    { "the FX tab's Clear", "Clear", [] (LockedPadMenus& t) { t.fxEntry (FxTabMenu::clearId, false); } },
    { "the FX tab's Paste", "Paste", [] (LockedPadMenus& t) { t.fxEntry (FxTabMenu::pasteId, true); } },
    { "the LOCK tab's Clear", "Clear", [] (LockedPadMenus& t) { t.lockEntry (LockTabMenu::clearId, false); } },
    { "the LOCK tab's Paste", "Paste", [] (LockedPadMenus& t) { t.lockEntry (LockTabMenu::pasteId, true); } },
    { "the STEP tab's Locks > Clear > Clear pan", "Clear", [] (LockedPadMenus& t) { t.stepLocksEntry ("Clear pan"); } },
    { "the STEP tab's Locks > Clear all locks", "Clear", [] (LockedPadMenus& t) { t.stepLocksEntry ("Clear all locks"); } },
};

TEST_F (LockedPadMenus, ClearAndPasteOfLocksAndFxStepsLeaveALockedPadAsItIsAndSaySo)
{
    processor->setPadLocked (pad(), true);
    const auto before = kept();
    const auto history = service.getUndoManager().getUndoDescriptions().joinIntoString (" | ");
    const int steps = undoCount();

    for (const auto& entry : refusedEntries)
    {
        SCOPED_TRACE (entry.what);
        service.setMessageLabel ({});
        entry.choose (*this);
        EXPECT_TRUE (kept() == before) << "the pad's locks and FX steps are as they were";
        EXPECT_EQ (service.getUndoManager().getUndoDescriptions().joinIntoString (" | "), history) << "no undo step";
        EXPECT_EQ (service.getMessageLabel(), juce::String ("Pad 1 is locked: ") + entry.action + " leaves it unchanged.");
    }

    // Unlocked, with another pad locked instead, each entry changes the pad again as one undo
    // step (so the refusals above were no empty choices), and one undo takes it back.
    processor->setPadLocked (pad(), false);
    processor->setPadLocked (pad() + 1, true);
    for (const auto& entry : refusedEntries)
    {
        SCOPED_TRACE (juce::String ("unlocked: ") + entry.what);
        service.setMessageLabel ({});
        entry.choose (*this);
        EXPECT_FALSE (kept() == before);
        EXPECT_EQ (undoCount(), steps + 1);
        EXPECT_FALSE (service.getMessageLabel().contains ("locked"));
        service.undo();
        ASSERT_TRUE (kept() == before);
    }
}
} // namespace
