/*
 * Runs a ProjectStateService against a recording engine and a recording listener, and checks which
 * callbacks follow from edits of its ValueTree, from undo and redo, from another thread and from a
 * newly loaded project. A typical test empties the listener's log with take(), makes one change
 * and compares the new entries as text, so leftovers of the setup have to be taken first. Where a
 * change also reaches the service's own copies, such as the beat slots, those are read back too.
 */
#include "MessageLoop.h"
#include "ProjectStateTestDoubles.h"

#include "library/PresetService.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using namespace brindlex::test;
using grovik::ProjectStateService;

struct ServiceLifecycle : ::testing::Test, ServiceFixture
{
};

TEST_F (ServiceLifecycle, ConstructionBuildsTheDefaultProjectAndSendsNothing)
{
    // The engine double is handed to create() and logs from the start, while the listener is added
    // after it returns and can only see callbacks that were posted.
    EXPECT_TRUE (engine.calls.empty());
    EXPECT_FALSE (service->getUndoManager().canUndo());
    ASSERT_EQ (service->getStateTree().getNumChildren(), 1);
    EXPECT_TRUE (project().hasType (grovik::nodes::projectState));
    EXPECT_EQ (service->getPresetService().presetNameValue.toString(), "Default");
    EXPECT_EQ (service->getBeatEndBar (5), 7);
    EXPECT_EQ (service->getBeatEndBar (16), 0); // absent beat reads 0, not 7
    EXPECT_EQ (service->getPadNotes()[15], 51);
    for (int pad = 0; pad < 16; ++pad)
    {
        ASSERT_NE (service->getBeatSlot (pad), nullptr);
        EXPECT_EQ (service->getBeatSlot (pad)->beatCount, 32);
    }
    EXPECT_EQ (service->getBeatSlot (16), nullptr);

    // Nothing was posted either.
    drainMessages();
    EXPECT_TRUE (listener.calls.empty());
}

TEST_F (ServiceLifecycle, ListenersAreHeldWeaklyAndCalledOncePerEntry)
{
    RecordingListener second;
    auto third = std::make_unique<RecordingListener>();
    // A listener added twice has two entries and hears a notification twice. The single
    // removeListener below drops both, which is why second stays at two calls.
    service->addListener (&second);
    service->addListener (&second);
    service->addListener (third.get());
    third.reset(); // gone without removing itself

    service->notifyDidChangeSwing();
    EXPECT_EQ (second.calls, (Calls { "onDidChangeSwing", "onDidChangeSwing" }));
    EXPECT_EQ (listener.calls, (Calls { "onDidChangeSwing" }));

    service->removeListener (&second);
    service->notifyShouldExitSelectionMode();
    EXPECT_EQ (second.calls.size(), 2u);
    EXPECT_EQ (listener.count ("onShouldExitSelectionMode"), 1);
}

// Changes of the project tree, made directly or by undo, and what they announce.
TEST_F (ServiceLifecycle, TreeChangesTurnIntoCallbacks)
{
    struct Case
    {
        const char* node;
        const char* property;
        Calls expected;
    };
    // The index comes out of the property name: FX3_2 gives slot 3, Lock5_2_3 gives slot 5.
    // FX15/FX16 and Region11/Region12 sit on either side of the last valid index, and past it
    // nothing is sent. Under FXLanes a name without a number falls back to 0, while FXRack reports
    // -1.
    const Case cases[] = {
        { "FXLanes", "FX3_2", { "onDidChangeFx(3)" } },
        { "FXLanes", "FX15_0", { "onDidChangeFx(15)" } },
        { "FXLanes", "FX16_0", {} },
        { "FXLanes", "Other", { "onDidChangeFx(0)" } },
        { "FXRack", "RowOn2", { "onDidChangeFx(-1)" } },
        { "StepLocks", "Lock5_2_3", { "onDidChangeStepLocks(5)" } },
        { "StepLocks", "Lock20_2_3", {} },
        { "LockSlots", "Slots4", { "onDidChangeLockSlots" } },
        { "SampleRegions", "Region11", { "onDidChangeSampleRegion(11)" } },
        { "SampleRegions", "Region12", {} },
        { "TrackSwings", "TrackSwing3", { "onDidChangeSwing" } },
        { "PadNames", "Name2", { "onDidChangePadNames" } },
        { "Unrelated", "Anything", {} },
    };

    for (const auto& c : cases)
    {
        auto node = project().getOrCreateChildWithName (c.node, nullptr);
        // Creating the node can itself send a callback, as PadNames does, so the log is emptied
        // before the edit under test.
        listener.take();
        service->getUndoManager().beginNewTransaction ("Edit");
        // A fresh Uuid differs from the stored value. This matters because ValueTree sends nothing
        // when a property is set to what it already holds.
        node.setProperty (c.property, juce::Uuid().toString(), &service->getUndoManager());
        EXPECT_EQ (listener.take(), c.expected) << c.node << " " << c.property;

        service->getUndoManager().undo();
        EXPECT_EQ (listener.take(), c.expected) << "undo of " << c.node << " " << c.property;
    }

    project().setProperty (grovik::keys::presetName, "Other", nullptr);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePresetName" }));

    service->getPromptTree (0).setProperty (grovik::keys::promptDensityLevel, 2, nullptr);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePrompt(0)" }));

    // "PadNames" appearing or going announces itself.
    project().removeChild (project().getChildWithName (grovik::nodes::padNames), nullptr);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNames" }));
    project().appendChild (juce::ValueTree (grovik::nodes::padNames), nullptr);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNames" }));
}

TEST_F (ServiceLifecycle, NoteChangesInTheTreeAreReadBackAlsoOnUndo)
{
    const grovik::TrackNotes notes { { 0, 0, 100, false, 2 }, { 4, 3, 90, true, 3 }, { 500, 0, 90, false, 2 } };
    auto track = service->getBeatTree (2).getChildWithName (grovik::nodes::tracks).getChildWithName (grovik::trackKey (5));

    service->getUndoManager().beginNewTransaction ("Step edit");
    track.setProperty (grovik::keys::trackEventsV3, grovik::encodeTrackEventsV3 (notes), &service->getUndoManager());
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackEvents(2,5)" }));
    // The note on step 500 is not the beat's: it never reaches the pad.
    EXPECT_EQ (service->getBeatSlot (2)->events[5], (grovik::TrackNotes { notes[0], notes[1] }));

    service->getUndoManager().undo();
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackEvents(2,5)" }));
    EXPECT_TRUE (service->getBeatSlot (2)->events[5].empty());

    service->getUndoManager().redo();
    // Redo brings back the encoded text with three notes; reading it again drops the one on step
    // 500 and leaves two.
    EXPECT_EQ (service->getBeatSlot (2)->events[5].size(), 2u);
}

TEST_F (ServiceLifecycle, TrackTreesOutsideABeatStandForTheSelectedPad)
{
    // A saved temporary-settings tree inside the project (as a host state brings it).
    auto attached = service->getTemporaryStateTree().createCopy();
    project().appendChild (attached, nullptr);
    auto track3 = attached.getChildWithName (grovik::nodes::tracks).getChildWithName (grovik::trackKey (3));

    // The pad is read from the service's own temporary tree, not from the attached copy: with 6
    // here, a change of track 3 is reported as (6,3).
    service->getTemporaryStateTree().setProperty (grovik::keys::selectedPad, 6, nullptr);
    listener.take();
    track3.setProperty (grovik::keys::isTrackMute, true, nullptr);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackEvents(6,3)" }));

    // 20 is no pad, so the track change that follows is not announced. The log is not emptied in
    // between, so this line must stay silent as well.
    service->getTemporaryStateTree().setProperty (grovik::keys::selectedPad, 20, nullptr);
    track3.setProperty (grovik::keys::isTrackMute, false, nullptr);
    EXPECT_TRUE (listener.take().empty());
}

TEST_F (ServiceLifecycle, AReplacedBeatIsReadBackAndAnnounced)
{
    auto beats = service->getBeatsTree();
    auto copy = service->getBeatTree (4).createCopy();
    copy.getChildWithName (grovik::nodes::tracks)
        .getChildWithName (grovik::trackKey (0))
        .setProperty (grovik::keys::trackEventsV3, grovik::encodeTrackEventsV3 ({ { 8, 0, 110, false, 2 } }), nullptr);
    // Read before the removal, since indexOf gives -1 for a tree that is no longer a child.
    const int index = beats.indexOf (service->getBeatTree (4));

    // Remove and add share one transaction, so a single undo() reverses both. The pair is
    // announced once, not once per half.
    service->getUndoManager().beginNewTransaction ("Store beat");
    beats.removeChild (index, &service->getUndoManager());
    beats.addChild (copy, index, &service->getUndoManager());
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeBeat(4)" }));
    EXPECT_EQ (service->getBeatSlot (4)->events[0].size(), 1u);

    service->getUndoManager().undo();
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeBeat(4)" }));
    EXPECT_TRUE (service->getBeatSlot (4)->events[0].empty());
}

TEST_F (ServiceLifecycle, ChangesFromAnotherThreadArriveOnTheMessageThread)
{
    auto rack = project().getOrCreateChildWithName (grovik::nodes::fxRack, nullptr);
    listener.take();

    // The lambda's copy of rack refers to the same node, and join() ends the write before the
    // check, so an empty log means the callback is still waiting for the message loop.
    std::thread ([rack]() mutable { rack.setProperty ("Muted", 1, nullptr); }).join();
    EXPECT_TRUE (listener.calls.empty());

    drainMessages();
    // Compared without take(), which would also clear the thread ids read next. ASSERT ends the
    // test here if there is no entry at index 0.
    ASSERT_EQ (listener.calls, (Calls { "onDidChangeFx(-1)" }));
    EXPECT_EQ (listener.threads[0], std::this_thread::get_id());
}

TEST_F (ServiceLifecycle, PostedChangesNeverReachADestroyedService)
{
    auto rack = project().getOrCreateChildWithName (grovik::nodes::fxRack, nullptr);
    listener.take();

    std::thread ([rack]() mutable { rack.setProperty ("Muted", 1, nullptr); }).join();
    service->removeListener (&listener);
    service->addListener (&listener); // still registered when the service goes
    // The change is still queued at this point. The listener outlives the service, so a late
    // delivery would show up in its log.
    service.reset();

    drainMessages();
    EXPECT_TRUE (listener.calls.empty());
    service = ProjectStateService::create (&engine); // for the fixture's clean-up
}

// A project appended to "State" (preset or host load) rebuilds the routing state.
struct ProjectReplacement : ServiceLifecycle
{
    void appendProject (juce::ValueTree newProject)
    {
        // The old project goes first, so that the new one is the state tree's single child.
        service->getStateTree().removeAllChildren (nullptr);
        service->getStateTree().appendChild (newProject, nullptr);
    }

    juce::ValueTree projectWithoutRoutings()
    {
        auto p = grovik::makeDefaultProjectState();
        p.removeChild (p.getChildWithName (grovik::nodes::trackMidiRoutings), nullptr);
        return p;
    }
};

TEST_F (ProjectReplacement, FullRefreshAnnouncesRestoreThenTrackStates)
{
    auto p = grovik::makeDefaultProjectState();
    p.getChildWithName (grovik::nodes::beats)
        .getChildWithName (grovik::beatKey (7))
        .getChildWithName (grovik::nodes::tracks)
        .getChildWithName (grovik::trackKey (2))
        .setProperty (grovik::keys::trackEventsV3, grovik::encodeTrackEventsV3 ({ { 12, 0, 80, false, 2 } }), nullptr);
    appendProject (p);

    EXPECT_EQ (listener.take(), (Calls { "onDidRestoreProjectState", "onDidChangeTrackStates" }));
    EXPECT_EQ (service->getBeatSlot (7)->events[2].size(), 1u);
    EXPECT_FALSE (service->wereRoutingsMissing());
    EXPECT_TRUE (engine.calls.empty());
}

TEST_F (ProjectReplacement, LegacyMidiPlaybackRoutesEveryTrackOnlyWhenRoutingsAreMissing)
{
    struct Case
    {
        bool hasRoutings;
        bool legacyRequested;
        bool expectRouted;
    };
    for (const auto& c : { Case { false, true, true }, Case { false, false, false }, Case { true, true, false } })
    {
        // The request has to be set before the project is appended, because the load uses it up:
        // it reads false afterwards in all three cases, also where the project has routings and
        // nothing is rerouted.
        service->requestLegacyMidiPlayback (c.legacyRequested);
        appendProject (c.hasRoutings ? grovik::makeDefaultProjectState() : projectWithoutRoutings());

        EXPECT_TRUE (service->getTrackMidiRoutingsTree().isValid());
        // The routing tree is valid again by now even if the project came without one, so this
        // answer has to be remembered from the load.
        EXPECT_EQ (service->wereRoutingsMissing(), ! c.hasRoutings);
        EXPECT_FALSE (service->isLegacyMidiPlaybackRequested());
        for (int t = 0; t < 12; ++t)
            EXPECT_EQ (service->isTrackMidiRouted (t), c.expectRouted) << t;
        EXPECT_EQ ((bool) service->getTemporaryStateTree()[grovik::keys::isMidiPlaybackEnabled], c.expectRouted);

        const auto calls = listener.take();
        ASSERT_FALSE (calls.empty());
        // 14 is one routing call for each of the 12 tracks plus the restore and track states
        // calls; without rerouting only those two remain. Entry size - 2 is therefore index 12 or
        // index 0.
        EXPECT_EQ (calls.size(), c.expectRouted ? 14u : 2u);
        EXPECT_EQ (calls[calls.size() - 2], "onDidRestoreProjectState");
        if (c.expectRouted)
        {
            EXPECT_EQ (calls[0], "onDidChangeTrackMidiRouting(0,1)");
        }
    }
}

TEST_F (ProjectReplacement, NoteAndChannelCachesFollowTheLoadedProject)
{
    auto p = grovik::makeDefaultProjectState();
    p.getChildWithName (grovik::nodes::trackMidiRoutings).setProperty (grovik::trackMidiChannelKey (3), 5, nullptr);
    p.getChildWithName (grovik::nodes::trackPitches).setProperty (grovik::trackPitchKey (0), 40, nullptr);
    appendProject (p);
    listener.take();

    // The loaded project already has channel 5 for track 3, so setting it again is no change and
    // sends nothing.
    service->setTrackMidiChannel (3, 5);
    EXPECT_TRUE (listener.take().empty());

    // Back to the default note: a real change for this project, so it is written and announced.
    service->setTrackPitch (0, 36);
    // The loaded project has note 40 for track 0. Had the cache kept 36 from the default project,
    // the call would look like no change and be skipped.
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackPitch(0,36)", "onDidChangeTrackStates" }));
    EXPECT_EQ (service->getTrackPitch (0), 36);
}
} // namespace
