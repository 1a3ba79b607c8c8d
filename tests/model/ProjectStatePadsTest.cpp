// The selected pad and bar, and the pad and step clipboards of the project service.

#include "NoteFixtures.h"
#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"
#include "TestEnvironment.h"

#include <gtest/gtest.h>

namespace
{
using namespace brindlex::test;
using namespace grovik;

using Pairs = std::vector<std::pair<int, int>>;

struct PadService : ::testing::Test, ServiceFixture
{
    const TrackNotes& notes (int slot, int track) const { return service->getBeatSlot (slot)->events[(size_t) track]; }

    // Fills one track through the service. The transaction is named Setup so that a test can tell
    // whether a later call added an undo step of its own.
    void store (int slot, int track, const TrackNotes& list)
    {
        BeatNotes beat;
        beat[(size_t) track] = list;
        service->getUndoManager().beginNewTransaction ("Setup");
        service->storeBeatEvents (slot, 32, { track }, {}, beat, {});
    }

    // A lane the track shows, so lock values can land on it.
    int shown (int track, int lane = 0) const { return service->getLockSlots()[(size_t) track][(size_t) lane]; }
    // Goes through the service and not straight into the tree, so the parameter has to be one the
    // track shows, or the value is dropped.
    void lock (int slot, int track, int param, int step, int value)
    {
        service->applyLockEdits (slot, { { track, param, step, (std::uint8_t) value } }, "Setup", true);
    }
    int lockAt (int slot, int track, int param, int step) const { return getStepLock (service->getStepLocks (slot), track, param, step); }

    void fx (int slot, int row, int step, int value) { service->setFxLaneSteps (slot, row, { { step, (std::uint8_t) value } }, "Setup"); }

    // Drops the calls that setup caused, so that later comparisons see only the action under test.
    // The undo history is kept.
    void prepareAndForget()
    {
        engine.calls.clear();
        listener.take();
    }

    // Gives the pad a real file on disk as its rendered beat. A failed ASSERT leaves only this
    // helper, and the calling test runs on.
    void renderPad (int slot)
    {
        const auto file = juce::File (privateRoot()).getChildFile ("pad" + juce::String (slot) + ".wav");
        ASSERT_TRUE (file.replaceWithText ("audio"));
        service->setRenderedBeatFile (slot, file.getFullPathName());
    }
};

// ---- Selection -----------------------------------------------------------------------------

TEST_F (PadService, SelectedPadAndBarAreWrittenWithoutUndoOrCallbacks)
{
    const auto undoBefore = undoNames();
    service->setSelectedBeatSlot (9);
    service->setSelectedBar (6);

    EXPECT_EQ (service->getSelectedBeatSlot(), 9);
    EXPECT_EQ ((int) service->getTemporaryStateTree()[keys::selectedPad], 9);
    EXPECT_EQ (service->getSelectedBar(), 6);
    // The bar lives in a different tree from the pad, and that tree is left out of the saved
    // state.
    EXPECT_EQ ((int) service->getSuperTemporaryStateTree()[keys::selectedBeatEditorBar], 6);
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_TRUE (listener.take().empty());

    // The selected pad is saved with the project; the shown bar is not.
    const auto saved = service->createProjectStateToSave();
    EXPECT_EQ ((int) saved.getChildWithName (nodes::temporaryProjectState)[keys::selectedPad], 9);
    EXPECT_FALSE (saved.toXmlString().contains (keys::selectedBeatEditorBar));
}

TEST_F (PadService, RenderedPathsStartEmptyAndEveryLoadEmptiesThem)
{
    for (int pad = 0; pad < numPads; ++pad)
        EXPECT_FALSE (service->hasRenderedBeatFile (pad));
    renderPad (4);
    EXPECT_TRUE (service->hasRenderedBeatFile (4));

    ASSERT_TRUE (service->loadProjectState (makeDefaultProjectState()));
    for (int pad = 0; pad < numPads; ++pad)
        EXPECT_FALSE (service->hasRenderedBeatFile (pad));
}

// ---- Track pairs ---------------------------------------------------------------------------

TEST_F (PadService, ClipboardTracksMapOntoTargets)
{
    EXPECT_TRUE (service->mapClipboardTracks ({ 1, 2 }).empty()); // nothing copied yet

    struct Case
    {
        const char* name;
        std::vector<int> copied;
        std::vector<int> targets;
        int heldTrack; // -1: none
        Pairs expected;
    };
    // One copied track fans out to each target. Several tracks onto one target run downwards from
    // it in sorted order: 2 to 9, 3 to 8, 4 to 7, and pairs that would fall below track 0 are
    // dropped. Several onto several pair up by rank, and the surplus on either side is ignored. A
    // held target loses its pair without the others moving up, so 4 still goes to 7.
    const Case cases[] = {
        { "one track onto three", { 5 }, { 9, 1, 3 }, -1, { { 5, 1 }, { 5, 3 }, { 5, 9 } } },
        { "three tracks onto one", { 4, 2, 3 }, { 9 }, -1, { { 2, 9 }, { 3, 8 }, { 4, 7 } } },
        { "three tracks onto track 1", { 2, 3, 4 }, { 1 }, -1, { { 2, 1 }, { 3, 0 } } },
        { "several onto fewer", { 0, 1, 2 }, { 7, 6 }, -1, { { 0, 6 }, { 1, 7 } } },
        { "several onto more", { 0, 1 }, { 4, 5, 6 }, -1, { { 0, 4 }, { 1, 5 } } },
        { "held targets are dropped", { 2, 3, 4 }, { 9 }, 8, { { 2, 9 }, { 4, 7 } } },
        { "all targets held", { 3 }, { 8 }, 8, {} },
        { "no targets", { 3 }, {}, -1, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        service->copySteps (c.copied, 0, 16);
        // Sets the state of all tracks and not just the held one, which also releases the hold
        // left by the previous case.
        for (int t = 0; t < numTracks; ++t)
            service->setHeld (keys::heldTracks, t, numTracks, t == c.heldTrack);
        EXPECT_EQ (service->mapClipboardTracks (c.targets), c.expected);
    }
}

// ---- Step clipboard ------------------------------------------------------------------------

TEST_F (PadService, StepCopyKeepsNotesAndLocksRelativeToItsStart)
{
    store (0, 2, { note (4), note (8, 90, 3), note (23, 80), note (24) });
    lock (0, 2, shown (2), 8, 50);
    lock (0, 2, shown (2), 24, 60);
    prepareAndForget();
    const auto undoBefore = undoNames();

    // The tracks are given out of order and stored sorted. The range is half open, so step 8 is
    // the first one copied and step 23 the last.
    service->copySteps ({ 2, 0 }, 8, 24);

    EXPECT_EQ (listener.take(), (Calls { "onShouldExitSelectionMode" }));
    EXPECT_EQ (undoNames(), undoBefore);
    const auto* clip = service->getStepClipboard();
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->tracks, (std::vector<int> { 0, 2 }));
    EXPECT_EQ (clip->startStep, 8);
    EXPECT_EQ (clip->length, 16);
    // Steps 8 and 23 become 0 and 15 after subtracting the start of 8. The notes at 4 and 24 lie
    // outside the range.
    EXPECT_EQ (clip->events.at (2), (TrackNotes { note (0, 90, 3), note (15, 80) }));
    // A copied track without notes still has its own entry, and at() would throw without one.
    EXPECT_TRUE (clip->events.at (0).empty());
    EXPECT_EQ (getStepLock (clip->locks, 2, shown (2), 0), 50);
    EXPECT_EQ (getStepLock (clip->locks, 2, shown (2), 16), 0); // step 24 is past the range
}

TEST_F (PadService, ATrackListedTwiceIsCopiedOnceAndPastesOneNotePerStep)
{
    store (0, 2, { note (4), note (8, 90) });
    service->copySteps ({ 2, 2 }, 0, 16);

    const auto* clip = service->getStepClipboard();
    ASSERT_NE (clip, nullptr);
    EXPECT_EQ (clip->tracks, (std::vector<int> { 2 }));
    EXPECT_EQ (clip->events.at (2), (TrackNotes { note (4), note (8, 90) }));

    // The notes at 4 and 8 land 32 steps later, at 36 and 40.
    EXPECT_TRUE (service->pasteSteps ({ 7 }, 32));
    EXPECT_EQ (notes (0, 7), (TrackNotes { note (36), note (40, 90) }));
    // If track 2 were kept twice, the two entries would run downwards from the target and the
    // second would land on track 6.
    EXPECT_TRUE (notes (0, 6).empty());
}

TEST_F (PadService, StepPasteWritesAtItsStepAndCutsAtTheBeatsEnd)
{
    store (0, 2, { note (8, 90), note (20, 70) });
    lock (0, 2, shown (2), 8, 50);
    service->copySteps ({ 2 }, 8, 24);

    // atStep -1: back at the copied start, on another pad and track.
    service->setSelectedBeatSlot (1);
    store (1, 5, { note (10), note (30) });
    prepareAndForget();
    EXPECT_TRUE (service->pasteSteps ({ 5 }, -1));
    // The paste replaces steps 8 to 23 completely: the old note at 10 disappears although nothing
    // was copied for that step, while the one at 30 is past the range and stays.
    EXPECT_EQ (notes (1, 5), (TrackNotes { note (8, 90), note (20, 70), note (30) }));
    EXPECT_EQ (lastUndoName(), "Paste");
    const auto calls = listener.take();
    ASSERT_FALSE (calls.empty());
    // Selection mode is left before any change is announced, and only once for the whole paste.
    EXPECT_EQ (calls.front(), "onShouldExitSelectionMode");
    EXPECT_EQ (std::count (calls.begin(), calls.end(), "onShouldExitSelectionMode"), 1);

    // atStep 120: only steps 120..127 are written, the rest of the clipboard is dropped.
    store (1, 6, { note (3), note (127, 30) });
    EXPECT_TRUE (service->pasteSteps ({ 6 }, 120));
    // The copied notes sit at offsets 0 and 12, so the second would fall on step 132 and is
    // dropped. The old note at 127 lies in the overwritten part and goes as well.
    EXPECT_EQ (notes (1, 6), (TrackNotes { note (3), note (120, 90) }));

    // One undo takes a paste back whole.
    service->getUndoManager().undo();
    EXPECT_EQ (notes (1, 6), (TrackNotes { note (3), note (127, 30) }));
}

TEST_F (PadService, StepPasteLandsLocksOnlyOnShownLanesAndKeepsHeldParams)
{
    const int p = shown (3);
    const int q = shown (3, 1);
    lock (0, 3, p, 0, 11);
    lock (0, 3, q, 1, 22);
    service->copySteps ({ 3 }, 0, 4);

    // The target pad gets its own values before the hold is set. One lies under a held parameter
    // and must stay, the other under a free one and must go.
    lock (2, 3, q, 1, 99);
    lock (2, 3, p, 2, 77);
    service->setSelectedBeatSlot (2);
    service->setHeld (keys::heldLockParams, q, numLockParams, true);
    prepareAndForget();

    // Steps 0 to 3 are written. For the free parameter, step 0 takes 11 and step 2 takes the
    // copied zero. For the held one, the copied 22 does not replace the 99 at step 1.
    EXPECT_TRUE (service->pasteSteps ({ 3 }, 0));
    EXPECT_EQ (lockAt (2, 3, p, 0), 11);
    EXPECT_EQ (lockAt (2, 3, p, 2), 0);  // cleared by the paste
    EXPECT_EQ (lockAt (2, 3, q, 1), 99); // held parameter kept

    // A track that does not show the copied parameter gets no lock of it.
    const auto mask = lockSlotMask (service->getLockSlots());
    int target = -1;
    // Searches for the first track without a lane for this parameter instead of naming one, so the
    // test does not depend on a particular set of default lanes.
    for (int t = 0; t < numTracks && target < 0; ++t)
        if (mask[(size_t) t][(size_t) p] == 0)
            target = t;
    // Stops here if every track shows the parameter, since -1 would otherwise be used as a track
    // index.
    ASSERT_GE (target, 0);
    service->pasteSteps ({ target }, 0);
    EXPECT_EQ (lockAt (2, target, p, 0), 0);
}

TEST_F (PadService, PastesThatCannotWriteAreRefusedWithoutTrace)
{
    // The paste runs while the arguments are evaluated, so by the time the body starts its calls
    // and undo steps would already be visible.
    const auto check = [this] (const char* name, bool result)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (result);
        EXPECT_TRUE (listener.take().empty());
        EXPECT_FALSE (service->getUndoManager().canUndo());
    };

    check ("no clipboard", service->pasteSteps ({ 1 }, 0));
    store (0, 1, { note (0) });
    service->copySteps ({ 1 }, 0, 16);
    // Storing the note made an undo step. Without clearing it, canUndo() would be true before any
    // paste was tried.
    service->getUndoManager().clearUndoHistory();

    service->setHeld (keys::heldTracks, 4, numTracks, true);
    // Discards what the copy and the hold announced, because the check expects no calls at all.
    listener.take();
    check ("every target held", service->pasteSteps ({ 4 }, 0));
    check ("every target held, all pads", service->pasteStepsToAllPads ({ 4 }, 0));

    service->setSelectedBeatSlot (7);
    renderPad (7);
    check ("rendered pad", service->pasteSteps ({ 2 }, 0));
    EXPECT_TRUE (notes (7, 2).empty());
}

TEST_F (PadService, PasteToAllPadsIsOneUndoStepAndKeepsHeldLockParams)
{
    const int p = shown (0);
    const int held = shown (0, 1);
    store (0, 0, { note (0), note (2) });
    lock (0, 0, p, 0, 40);
    lock (0, 0, held, 2, 41);
    service->copySteps ({ 0 }, 0, 4);
    // Each other pad gets its own value at step 2 under the parameter that will be held, which
    // shows later whether the paste touched it.
    for (int pad = 1; pad < numPads; ++pad)
        lock (pad, 0, held, 2, 90);
    // This pad must be skipped while the paste still succeeds for the others. It is rendered after
    // its lock was set, since a rendered pad refuses edits.
    renderPad (12);
    service->setHeld (keys::heldLockParams, held, numLockParams, true);
    const int stepsBefore = undoNames().size();
    prepareAndForget();

    EXPECT_TRUE (service->pasteStepsToAllPads ({ 0 }, 8));
    EXPECT_EQ (undoNames().size(), stepsBefore + 1);
    EXPECT_EQ (lastUndoName(), "Paste to all pads");
    EXPECT_EQ (listener.count ("onShouldExitSelectionMode"), 1);
    for (int pad = 0; pad < numPads; ++pad)
    {
        SCOPED_TRACE (pad);
        if (pad == 12)
        {
            EXPECT_TRUE (notes (pad, 0).empty());
            continue;
        }
        // The copy covers steps 0 to 3 and goes to steps 8 to 11, so the lock from step 0 is
        // expected at 8.
        EXPECT_EQ (lockAt (pad, 0, p, 8), 40);
        // The held parameter's lock at step 2 would arrive at step 10, and the hold keeps it out.
        EXPECT_EQ (lockAt (pad, 0, held, 10), 0);
        // Step 2 lies outside the written range, so each pad keeps the value it had before.
        EXPECT_EQ (lockAt (pad, 0, held, 2), pad == 0 ? 41 : 90);
        EXPECT_NE (std::find (notes (pad, 0).begin(), notes (pad, 0).end(), note (10)), notes (pad, 0).end());
    }

    service->getUndoManager().undo();
    for (int pad = 1; pad < numPads; ++pad)
    {
        EXPECT_TRUE (notes (pad, 0).empty()) << pad;
        EXPECT_EQ (lockAt (pad, 0, p, 8), 0) << pad;
    }
    // Pad 0 was the source and also a target. Undo removes what was pasted into it and leaves the
    // notes it had at the start.
    EXPECT_EQ (notes (0, 0), (TrackNotes { note (0), note (2) }));
}

TEST_F (PadService, StepClearRemovesNotesAndLocksOfUnheldTracksOnly)
{
    const int p = shown (1);
    const int heldParam = shown (1, 1);
    store (0, 1, { note (3), note (4), note (9) });
    store (0, 2, { note (4) });
    lock (0, 1, p, 4, 10);
    lock (0, 1, heldParam, 4, 20);
    // Puts an FX value inside the range to be cleared. Clearing steps is about notes and locks, so
    // this value has to survive.
    fx (0, 0, 4, 2);
    service->setHeld (keys::heldTracks, 2, numTracks, true);
    service->setHeld (keys::heldLockParams, heldParam, numLockParams, true);
    prepareAndForget();

    // The only track asked for is held, so the call reports false, announces nothing and leaves
    // Setup as the last undo name.
    EXPECT_FALSE (service->clearSteps ({ 2 }, 0, 16));
    EXPECT_TRUE (listener.take().empty());
    EXPECT_EQ (lastUndoName(), "Setup");

    // With one free track among the two the clear goes ahead. The end step is exclusive, so the
    // note at 9 remains while the one at 4 goes.
    EXPECT_TRUE (service->clearSteps ({ 1, 2 }, 4, 9));
    EXPECT_EQ (listener.take().front(), "onShouldExitSelectionMode");
    EXPECT_EQ (lastUndoName(), "Clear");
    EXPECT_EQ (notes (0, 1), (TrackNotes { note (3), note (9) }));
    EXPECT_EQ (notes (0, 2), (TrackNotes { note (4) }));
    EXPECT_EQ (lockAt (0, 1, p, 4), 0);
    EXPECT_EQ (lockAt (0, 1, heldParam, 4), 20);
    EXPECT_EQ (service->getFxLanes (0).get (0, 4), 2);

    // The held parameter's lock is still at step 4, but it may not be removed and so does not
    // count as something to clear.
    EXPECT_FALSE (service->clearSteps ({ 1 }, 4, 9)); // nothing left to clear
}

// ---- Pad clipboard -------------------------------------------------------------------------

TEST_F (PadService, PadPasteReplacesEverythingHeldOrNotInOneStep)
{
    store (0, 2, { note (1), note (5) });
    lock (0, 2, shown (2), 5, 33);
    fx (0, 1, 6, 4);
    prepareAndForget();
    service->copyPad (0);
    EXPECT_EQ (listener.take(), (Calls { "onShouldExitSelectionMode" }));

    // The target pad starts with other notes, locks and FX than the source, so anything the paste
    // fails to replace shows up in the comparisons.
    store (3, 2, { note (9) });
    store (3, 7, { note (12) });
    lock (3, 7, shown (7), 12, 44);
    fx (3, 1, 7, 1);
    fx (3, 3, 0, 2);
    // Both holds cover content of the target pad. Unlike a step paste, a pad paste ignores them
    // and replaces the held track and the held FX row too.
    service->setHeld (keys::heldTracks, 7, numTracks, true);
    service->setHeld (keys::heldFxRows, 1, numFxRows, true);
    // A deep copy is needed because the project tree is a shared handle that would change along
    // with the paste. It lets the undo be checked against the whole project.
    const auto before = project().createCopy();
    const int stepsBefore = undoNames().size();
    prepareAndForget();

    service->pastePad (3);
    EXPECT_EQ (listener.take().front(), "onShouldExitSelectionMode");
    EXPECT_EQ (undoNames().size(), stepsBefore + 1);
    EXPECT_EQ (lastUndoName(), "Paste pad");
    EXPECT_EQ (notes (3, 2), notes (0, 2));
    EXPECT_TRUE (notes (3, 7).empty());
    EXPECT_EQ (service->getStepLocks (3), service->getStepLocks (0));
    EXPECT_EQ (service->getFxLanes (3), service->getFxLanes (0));

    service->getUndoManager().undo();
    EXPECT_TRUE (project().isEquivalentTo (before));
    EXPECT_EQ (notes (3, 7), (TrackNotes { note (12) }));
    EXPECT_EQ (lockAt (3, 7, shown (7), 12), 44);
}

TEST_F (PadService, PadPasteAndClearAreRefusedOnRenderedPadsAndPasteWithoutAClipboard)
{
    store (5, 0, { note (0) });
    prepareAndForget();
    const auto undoBefore = undoNames();

    // No pad has been copied yet, so this paste has nothing to write and must leave no undo step.
    service->pastePad (5);
    renderPad (5);
    // With a clipboard in place, the next paste can only be stopped by the pad being rendered.
    service->copyPad (1);
    listener.take();
    service->pastePad (5);
    service->clearPad (5);

    EXPECT_EQ (notes (5, 0), (TrackNotes { note (0) }));
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_TRUE (listener.take().empty());
}

TEST_F (PadService, PadClearEmptiesNotesLocksAndFxAndKeepsTheClipboards)
{
    store (2, 4, { note (0) });
    lock (2, 4, shown (4), 0, 12);
    fx (2, 2, 3, 3);
    // Clearing a pad ignores held tracks and held FX rows, just as pasting one does.
    service->setHeld (keys::heldTracks, 4, numTracks, true);
    service->setHeld (keys::heldFxRows, 2, numFxRows, true);
    // Fills both clipboards from the pad about to be cleared, to show that they hold their own
    // data and do not follow the pad.
    service->copyPad (2);
    service->setSelectedBeatSlot (2);
    service->copySteps ({ 4 }, 0, 8);
    prepareAndForget();

    service->clearPad (2);
    EXPECT_EQ (lastUndoName(), "Clear pad");
    EXPECT_FALSE (service->getBeatSlot (2)->hasAnyNote());
    EXPECT_EQ (service->getStepLocks (2), locks::Lane {});
    EXPECT_EQ (service->getFxLanes (2), FxLanes {});
    ASSERT_NE (service->getPadClipboard(), nullptr);
    EXPECT_EQ (service->getPadClipboard()->beat.events[4], (TrackNotes { note (0) }));
    EXPECT_EQ (service->getStepClipboard()->events.at (4), (TrackNotes { note (0) }));

    service->getUndoManager().undo();
    EXPECT_EQ (notes (2, 4), (TrackNotes { note (0) }));
    EXPECT_EQ (lockAt (2, 4, shown (4), 0), 12);
    EXPECT_EQ (service->getFxLanes (2).get (2, 3), 3);
}

TEST_F (PadService, ACopiedPadSurvivesAProjectLoad)
{
    store (6, 9, { note (40) });
    service->copyPad (6);
    service->setSelectedBeatSlot (6);
    // The note at 40 is stored in this copy as step 8, counted from 32.
    service->copySteps ({ 9 }, 32, 48);

    // Loading replaces the whole project, but the clipboards belong to the service and are kept,
    // so a pad can be carried from one project to another.
    ASSERT_TRUE (service->loadProjectState (makeDefaultProjectState()));
    EXPECT_FALSE (service->getBeatSlot (6)->hasAnyNote());

    service->pastePad (0);
    EXPECT_EQ (notes (0, 9), (TrackNotes { note (40) }));
    EXPECT_EQ (service->getStepClipboard()->events.at (9), (TrackNotes { note (8) }));
}

// ---- Pad variation -------------------------------------------------------------------------

TEST_F (PadService, PadVariationReplacesTheSelectedTracksWhole)
{
    std::array<std::vector<BeatEventV3>, 12> varied;
    varied[1] = { note (2) };
    varied[3] = { note (6) };
    varied[5] = { note (8) };

    prepareAndForget();
    const auto undoBefore = undoNames();
    // The pad has no notes, so the call returns without leaving selection mode or adding an undo
    // step, even though variations are supplied.
    service->applyRandomisedBeat (0, varied); // nothing to vary on an empty pad
    EXPECT_TRUE (listener.take().empty());
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_FALSE (service->getBeatSlot (0)->hasAnyNote());

    store (0, 1, { note (0), note (4) });
    store (0, 3, { note (1) });
    store (0, 5, { note (9) });
    service->setSelectedBeatSlot (0);
    service->setStepActive (1, 12, true, true); // a single-step edit before the variation
    // Only tracks 1 and 3 are selected. Track 5 has a variation as well but must not receive it.
    service->setTrackSelected (1, true);
    service->setTrackSelected (3, true);
    service->setHeld (keys::heldTracks, 3, numTracks, true); // held tracks are not consulted
    prepareAndForget();

    service->applyRandomisedBeat (0, varied);
    EXPECT_EQ (listener.take().front(), "onShouldExitSelectionMode");
    EXPECT_EQ (lastUndoName(), "RandomiseBeat");
    // The notes at 0, 4 and 12 are all gone: the variation replaces the track and is not merged
    // into it.
    EXPECT_EQ (notes (0, 1), (TrackNotes { note (2) }));
    EXPECT_EQ (notes (0, 3), (TrackNotes { note (6) }));
    // Not selected, so it keeps its note at 9 and the offered one at 8 is ignored.
    EXPECT_EQ (notes (0, 5), (TrackNotes { note (9) }));
}

// ---- What the beat editor relies on ---------------------------------------------------------

TEST_F (PadService, ADragOverStepsIsTheEditorsOwnUndoStep)
{
    service->setSelectedBeatSlot (0);
    // The beat now runs over bars 0 and 1, so a step set in every bar is written twice, 16 steps
    // apart.
    service->setBeatEndBar (0, 1);
    const int stepsBefore = undoNames().size();

    // The drag opens its transaction; each step it crosses joins it.
    service->getUndoManager().beginNewTransaction ("Draw steps");
    for (int step : { 0, 1, 2 })
    {
        // The last argument is false so that the step joins the open transaction instead of
        // starting a new one.
        service->setStepActive (0, step, true, false);
        service->setStepActiveInEveryBar (0, step, true);
    }

    EXPECT_EQ (undoNames().size(), stepsBefore + 1);
    EXPECT_EQ (lastUndoName(), "Draw steps");
    // Three steps in two bars give six notes, with 0, 1 and 2 repeated at 16, 17 and 18. The first
    // bar is written by both calls and still holds one note per step.
    EXPECT_EQ (notes (0, 0), (TrackNotes { note (0), note (1), note (2), note (16), note (17), note (18) }));
    // One undo removes the whole drag, in both bars.
    service->getUndoManager().undo();
    EXPECT_FALSE (service->getBeatSlot (0)->hasAnyNote());
}
} // namespace
