// Saving the project into host states and presets, and restoring it from a host state.

#include "SavedProjectText.h"
#include "ProjectStateTestDoubles.h"

#include "library/PresetService.h"
#include "model/LegacyPadTrims.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace
{
using namespace brindlex::test;
using namespace grovik;

// What a host hands back: the text parsed into a fresh tree, as the processor does it.
juce::ValueTree parseText (const juce::String& text)
{
    // parseXML returns null for text that is not well formed. The caller then gets an invalid tree
    // instead of a crash.
    const auto xml = juce::parseXML (text);
    // Ordinary XML attributes come back as strings, so a number that was saved is text in this
    // tree. Loading from here therefore also exercises the conversion from text that a real host
    // state needs.
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
}

int countCalls (const RecordingEngineUpdater& engine, const std::string& call)
{
    // The whole recorded text has to match, arguments included: "setPadLocked(9,1)" does not count
    // a call that unlocks pad 9.
    return (int) std::count (engine.calls.begin(), engine.calls.end(), call);
}

// Takes the parameter in the track's first lock slot, so the tests can lock one that exists
// without writing its number down.
int shownParam (const ProjectStateService& service, int track) { return service.getLockSlots()[(size_t) track][0]; }

// Inheriting from the fixture lets the test bodies use the service, engine and listener directly.
// GoogleTest builds a new object for each test, so nothing carries over between them.
struct SaveRestore : ::testing::Test, ServiceFixture
{
    // A project that touches every part of the saved state, with an undo history.
    void buildProject()
    {
        BeatNotes notes;
        // Track 0 has one plain and one ratcheted note. The note on track 11 lies on the last
        // track and at the edge of what loads: step 127, nudge 20 and velocity 1.
        notes[0] = { { 0, 0, 120, false, 2 }, { 8, 5, 100, true, 4 } };
        notes[11] = { { 127, 20, 1, false, 2 } };
        // The named transaction gives the project a history, which the save must leave alone and a
        // load must clear.
        service->getUndoManager().beginNewTransaction ("Edit");
        service->storeBeatEvents (3, 32, { 0, 11 }, LegacyBeatEvents {}, notes, {});

        // An edit is track, parameter, step and value: track 0 gets 200 on step 8, and track 11
        // gets 7 on the last step.
        service->applyLockEdits (3, { { 0, shownParam (*service, 0), 8, 200 }, { 11, shownParam (*service, 11), 127, 7 } },
                                 "Set lock", true);
        service->setFxLaneSteps (3, 2, { { 4, 3 }, { 5, 3 }, { 100, 1 } }, "Set FX");
        service->setFxRowEffect (1, fxChopper);
        service->setSampleRegion (6, { 0.25f, 0.75f, true, false }, true);
        service->setPadName (3, "Verse");
        service->setBeatStartBar (3, 2);

        // Temporary settings, and the processor's pad notes and locks.
        service->setSelectedBeatSlot (3);
        service->setTrackMuted (4, true);
        // This selection is there to be lost: it is written into the saved text, and loading has
        // to remove it.
        service->setTrackSelected (7, true);
        service->stepRandomiserCycle (2);
        service->setMutateLevel (1, 2);
        // Pad notes and locks are held by the audio side, so they are set on the engine double,
        // from which the save collects them.
        engine.padNotes[5] = 77;
        engine.padLocks[9] = true;

        // Forgets the calls and announcements made while building, so that a test sees just those
        // of the action it examines.
        engine.calls.clear();
        listener.take();
    }
};

TEST_F (SaveRestore, AFullRoundTripThroughTextReproducesTheProject)
{
    buildProject();
    const auto text = saveText (*service);

    ServiceFixture fresh;
    // Drops whatever the new instance sent while it was set up. The count of lock calls at the end
    // then covers the load alone.
    fresh.engine.calls.clear();
    ASSERT_TRUE (fresh.service->loadProjectState (parseText (text)));
    auto& loaded = *fresh.service;

    // Going through every pad also catches data that lands on the wrong one, since the untouched
    // pads have to stay equal too.
    for (int pad = 0; pad < numPads; ++pad)
    {
        EXPECT_EQ (loaded.getBeatSlot (pad)->events, service->getBeatSlot (pad)->events) << pad;
        EXPECT_EQ (loaded.getStepLocks (pad), service->getStepLocks (pad)) << pad;
        EXPECT_EQ (loaded.getFxLanes (pad), service->getFxLanes (pad)) << pad;
        EXPECT_EQ (loaded.getPadName (pad), service->getPadName (pad)) << pad;
        EXPECT_EQ (loaded.getBeatStartBar (pad), service->getBeatStartBar (pad)) << pad;
    }
    // Literal values are checked besides the comparisons above, which would also pass if both
    // projects had lost the note or the lock.
    EXPECT_EQ (loaded.getBeatSlot (3)->events[11].front(), (BeatEventV3 { 127, 20, 1, false, 2 }));
    EXPECT_EQ (getStepLock (loaded.getStepLocks (3), 0, shownParam (loaded, 0), 8), 200);
    EXPECT_EQ (loaded.getFxRack(), service->getFxRack());
    EXPECT_EQ (loaded.getSampleRegion (6), (sample::Region { 0.25f, 0.75f, true, false }));
    // The UUID is part of the saved project, so the loaded instance continues as the same project
    // and does not get a new one.
    EXPECT_EQ (loaded.getProjectStateTree()[keys::projectUUID], service->getProjectStateTree()[keys::projectUUID]);

    // Temporary settings come back without the selection; the processor gets its pad data.
    EXPECT_EQ (loaded.getSelectedBeatSlot(), 3);
    EXPECT_TRUE (loaded.isTrackMuted (4));
    // Track 7 was selected when the project was saved, but a load starts without selected tracks.
    EXPECT_FALSE (loaded.isTrackSelected (7));
    EXPECT_EQ (loaded.getRandomiserCycle(), 2);
    EXPECT_EQ (loaded.getMutateLevel (1), service->getMutateLevel (1));
    EXPECT_EQ (fresh.engine.padNotes, engine.padNotes);
    EXPECT_EQ (countCalls (fresh.engine, "setPadLocked(9,1)"), 1);
    EXPECT_TRUE (fresh.engine.trackMuted[4]);
    // An unmuted neighbour shows that the mute was applied to track 4 and not to everything.
    EXPECT_FALSE (fresh.engine.trackMuted[5]);
}

TEST_F (SaveRestore, SavingLeavesTheLiveProjectAndItsHistoryAlone)
{
    buildProject();
    // Renaming and then undoing leaves one step that can be redone. A save that touched the
    // history would be likely to lose exactly that step.
    service->setPadName (3, "Chorus");
    ASSERT_TRUE (service->getUndoManager().undo());
    ASSERT_EQ (service->getPadName (3), "Verse");
    listener.take();

    // A ValueTree variable refers to shared data, so keeping the state from before the saves takes
    // a real copy.
    const auto liveBefore = project().createCopy();
    const auto temporaryBefore = service->getTemporaryStateTree().createCopy();
    const auto undoBefore = undoNames();
    const auto redoBefore = service->getUndoManager().getRedoDescriptions();

    // Two saves in a row have to give identical text, so nothing that changes from call to call
    // may get into it.
    const auto first = saveText (*service);
    const auto second = saveText (*service);
    EXPECT_EQ (first, second);
    // Repeated saves would make visible any side effect that adds up, such as one more child
    // appended each time.
    for (int i = 0; i < 20; ++i)
        service->createProjectStateToSave();

    EXPECT_TRUE (project().isEquivalentTo (liveBefore));
    EXPECT_TRUE (service->getTemporaryStateTree().isEquivalentTo (temporaryBefore));
    // A tree can have one parent at a time. If the save put the live temporary tree into its
    // result, that tree would get a parent here, so the save has to add a copy.
    EXPECT_FALSE (service->getTemporaryStateTree().getParent().isValid());
    EXPECT_EQ (undoNames(), undoBefore);
    EXPECT_EQ (service->getUndoManager().getRedoDescriptions(), redoBefore);
    EXPECT_TRUE (listener.take().empty());

    // Names alone do not prove that the history still works, so the waiting step is actually
    // redone.
    ASSERT_TRUE (service->getUndoManager().redo());
    EXPECT_EQ (service->getPadName (3), "Chorus");
}

TEST_F (SaveRestore, TheSavedCopyEndsWithOneMappingAndOneTemporaryChild)
{
    buildProject();
    auto saved = parseText (saveText (*service));

    // Saved, loaded and saved again: still one of each, the last two children.
    ServiceFixture fresh;
    // The loaded project already contains a mapping and a temporary child. The next save has to
    // replace them, or it would end up with two of each.
    ASSERT_TRUE (fresh.service->loadProjectState (saved));
    const auto again = fresh.service->createProjectStateToSave();
    const int n = again.getNumChildren();
    int mappings = 0, temporaries = 0;
    for (const auto& child : again)
    {
        mappings += child.hasType (nodes::beatMappings) ? 1 : 0;
        temporaries += child.hasType (nodes::temporaryProjectState) ? 1 : 0;
    }
    EXPECT_EQ (mappings, 1);
    EXPECT_EQ (temporaries, 1);
    // The order counts as well as the number: the mappings come last but one, and the temporary
    // settings are the last child.
    EXPECT_TRUE (again.getChild (n - 2).hasType (nodes::beatMappings));
    EXPECT_TRUE (again.getChild (n - 1).hasType (nodes::temporaryProjectState));

    // The processor's pad notes and locks, in pad order.
    const auto map = saved.getChildWithName (nodes::beatMappings);
    ASSERT_EQ (map.getNumChildren(), numPads);
    // The child at position 5 also carries index 5. The cast is needed because the value is text
    // after parsing.
    EXPECT_EQ ((int) map.getChild (5)[keys::mappingIndex], 5);
    EXPECT_EQ ((int) map.getChild (5)[keys::mappingMidiPitch], 77);
    EXPECT_TRUE ((bool) map.getChild (9)[keys::mappingIsLocked]);
}

TEST_F (SaveRestore, WithoutAnAudioSideOnlyTheNotesAreWritten)
{
    // A null engine updater means there is no audio side to ask for pad notes and locks, so the
    // save has to do without the two children that follow the project's own.
    auto bare = ProjectStateService::create (nullptr);
    BeatNotes notes;
    notes[1] = { { 4, 0, 90, false, 2 } };
    bare->storeBeatEvents (0, 24, { 1 }, LegacyBeatEvents {}, notes, {});
    const auto saved = bare->createProjectStateToSave();
    EXPECT_FALSE (saved.getChildWithName (nodes::beatMappings).isValid());
    EXPECT_FALSE (saved.getChildWithName (nodes::temporaryProjectState).isValid());
    const auto beat = saved.getChildWithName (nodes::beats).getChildWithName (beatKey (0));
    EXPECT_EQ ((int) beat[keys::beatCount], bare->getBeatSlot (0)->beatCount);
    const auto track = beat.getChildWithName (nodes::tracks).getChildWithName (trackKey (1));
    EXPECT_EQ (decodeTrackEventsV3 (track[keys::trackEventsV3]), (TrackNotes { { 4, 0, 90, false, 2 } }));
    // The trackEvents property is written next to the V3 one, even though the notes were stored
    // with an empty LegacyBeatEvents.
    EXPECT_TRUE (track.hasProperty (keys::trackEvents));
}

TEST_F (SaveRestore, LoadingRunsItsStepsAndAnnouncesTheRestore)
{
    buildProject();
    const auto saved = parseText (saveText (*service));
    // From here each setting gets a value that differs from what a load leaves behind, so the
    // checks below cannot pass just because nothing happened.
    service->setSelectedBar (5);
    service->setTrackSelectionMode (true);
    service->getSuperTemporaryStateTree().setProperty (keys::isBeatGenerated, 4, nullptr);
    service->setRenderedBeatFile (2, "/nowhere/pad2.wav");
    engine.calls.clear();
    listener.take();

    ASSERT_TRUE (service->loadProjectState (saved));

    EXPECT_FALSE (service->getUndoManager().canUndo());
    EXPECT_FALSE (service->getUndoManager().canRedo());
    EXPECT_EQ (service->getSelectedBar(), 0);
    // This is a counter and not a switch: it was set to 4 above, and the load raises it by one
    // instead of resetting it.
    EXPECT_EQ (readInt (service->getSuperTemporaryStateTree(), keys::isBeatGenerated, 0), 5);
    EXPECT_FALSE (service->isInTrackSelectionMode());
    EXPECT_TRUE (service->getRenderedBeatFile (2).isEmpty());

    // The audio side: pad notes and locks by position, then muting, then the selected pad plays.
    ASSERT_EQ (engine.calls.size(), 16u * 2u + 12u + 1u);
    // There are 45 calls: 0 to 31 are a note and a lock for each of the 16 pads in turn, 32 to 43
    // mute or unmute the 12 tracks, and 44 starts the pad. Playing comes last, when notes and
    // muting are already in place.
    EXPECT_EQ (engine.calls[0], "setPadNote(0,36)");
    EXPECT_EQ (engine.calls[1], "setPadLocked(0,0)");
    EXPECT_EQ (engine.calls[32], "setTrackMuted(0,0)");
    EXPECT_EQ (engine.calls.back(), "playSelectedBeatSlot");

    // The full refresh of the new project; the saved selection flags, removed inside the loaded
    // project, reach the tree handling as track changes of the selected pad; then the restore's
    // own announcement.
    Calls expected { "onDidRestoreProjectState", "onDidChangeTrackStates" };
    // The pad is 3 because buildProject selected it before saving. With one entry per track the
    // list has 16 announcements: two, then twelve, then two.
    for (int t = 0; t < numTracks; ++t)
        expected.push_back ("onDidChangeTrackEvents(3," + std::to_string (t) + ")");
    expected.push_back ("onDidRestoreProjectState");
    expected.push_back ("onDidChangeTrackStates");
    EXPECT_EQ (listener.take(), expected);
    // The flag has to be gone from the project's own tree, not merely set to false, otherwise a
    // later save could carry it along.
    const auto savedTracks = project().getChildWithName (nodes::temporaryProjectState).getChildWithName (nodes::tracks);
    for (const auto& track : savedTracks)
        EXPECT_FALSE (track.hasProperty (keys::isTrackSelected));
}

// A project saved from a fresh service, changed by each case before it is loaded.
struct LoadCase
{
    const char* name;
    // Runs after both instances exist and before the load. It can change the saved tree, and also
    // give the target old settings that the load has to replace or keep.
    std::function<void (juce::ValueTree& saved, ServiceFixture& target)> prepare;
    // Runs after a load that succeeded. The engine's call list then holds the calls of that load
    // alone.
    std::function<void (const juce::ValueTree& saved, ServiceFixture& target)> check;
};

// The result refers to the same data as the saved tree, so setting a property on it changes what
// will be loaded. This is the track's state in the temporary settings, not its notes in a pad.
juce::ValueTree savedTrackState (juce::ValueTree& saved, int track)
{
    return saved.getChildWithName (nodes::temporaryProjectState).getChildWithName (nodes::tracks).getChildWithName (trackKey (track));
}

TEST (ProjectLoading, EdgeCases)
{
    const LoadCase cases[] = {
        { "a saved solo silences every other track",
          [] (juce::ValueTree& saved, ServiceFixture&) { savedTrackState (saved, 2).setProperty (keys::isTrackSolo, true, nullptr); },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              // With track 2 soloed the condition is false for that track alone, so the other
              // eleven have to be muted.
              for (int t = 0; t < numTracks; ++t)
                  EXPECT_EQ (f.engine.trackMuted[(size_t) t], t != 2) << t;
              // A track's solo flag and the solo mode are separate: the saved flag takes effect on
              // the sound without switching the mode on.
              EXPECT_FALSE (f.service->isInSoloMode());
          } },
        { "a saved solo mode is switched off, the solos stay",
          [] (juce::ValueTree& saved, ServiceFixture&)
          {
              saved.getChildWithName (nodes::temporaryProjectState).setProperty (keys::isInSoloMode, true, nullptr);
              savedTrackState (saved, 4).setProperty (keys::isTrackSolo, true, nullptr);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              EXPECT_FALSE (f.service->isInSoloMode());
              // The default passed here is true, so a missing property would fail the check. The
              // load has to write false explicitly.
              EXPECT_FALSE (readBool (f.service->getTemporaryStateTree(), keys::isInSoloMode, true));
              EXPECT_TRUE (f.service->isTrackSoloed (4));
          } },
        { "without saved solos, muting follows the saved mutes even while a track was soloed",
          [] (juce::ValueTree& saved, ServiceFixture& f)
          {
              savedTrackState (saved, 5).setProperty (keys::isTrackMute, true, nullptr);
              // This solo belongs to the target and not to the saved project. If it survived the
              // load, the other tracks would be silenced and the check that track 5 alone is muted
              // would fail.
              f.service->setTrackSoloed (1, true, false);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              for (int t = 0; t < numTracks; ++t)
                  EXPECT_EQ (f.engine.trackMuted[(size_t) t], t == 5) << t;
          } },
        { "pad mappings count by position and only as far as they go",
          [] (juce::ValueTree& saved, ServiceFixture&)
          {
              auto mappings = saved.getChildWithName (nodes::beatMappings);
              // Removes the fourth child until three are left, so the mappings of pads 0, 1 and 2
              // remain.
              while (mappings.getNumChildren() > 3)
                  mappings.removeChild (3, nullptr);
              // The index contradicts the position on purpose. A load that went by the index would
              // give note 60 to pad 9.
              mappings.getChild (0).setProperty (keys::mappingIndex, 9, nullptr);
              mappings.getChild (0).setProperty (keys::mappingMidiPitch, 60, nullptr);
              mappings.getChild (2).removeProperty (keys::mappingMidiPitch, nullptr);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              EXPECT_EQ (countCalls (f.engine, "setPadNote(0,60)"), 1);
              // The third mapping lost its note above, and a missing note is read as 0.
              EXPECT_EQ (countCalls (f.engine, "setPadNote(2,0)"), 1);
              // Pad 3 has no mapping any more, so no call may be made for it, not even one with
              // its default note of 39.
              EXPECT_EQ (countCalls (f.engine, "setPadNote(3,39)"), 0);
              // Pad 9 still has its default, 36 + 9 = 45, so neither the false index nor the
              // shortened list has touched it.
              EXPECT_EQ (f.engine.padNotes[9], 45);
          } },
        { "a project without a UUID gets one",
          [] (juce::ValueTree& saved, ServiceFixture&) { saved.removeProperty (keys::projectUUID, nullptr); },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              const auto uuid = f.project()[keys::projectUUID].toString();
              // The new UUID is 32 lower-case hexadecimal digits without dashes or braces.
              EXPECT_EQ (uuid.length(), 32);
              EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef"));
              // Adding the UUID must not become a step that the user could undo.
              EXPECT_FALSE (f.service->getUndoManager().canUndo());
          } },
        { "a project with a UUID keeps it",
          [] (juce::ValueTree& saved, ServiceFixture&) { saved.setProperty (keys::projectUUID, "0123456789abcdef0123456789abcdef", nullptr); },
          [] (const juce::ValueTree&, ServiceFixture& f) { EXPECT_EQ (f.project()[keys::projectUUID].toString(), "0123456789abcdef0123456789abcdef"); } },
        { "rendered beats are dropped, pad trims are read and kept",
          [] (juce::ValueTree& saved, ServiceFixture&)
          {
              saved.appendChild (juce::ValueTree (nodes::renderedBeats), nullptr);
              juce::ValueTree trims (nodes::padTrims);
              // One trim is stored as text and one as a number, since both forms have to be read.
              // They belong to the first and the last pad.
              trims.setProperty ("t0", "-3.5", nullptr);
              trims.setProperty ("t15", 6.0, nullptr);
              saved.appendChild (trims, nullptr);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              EXPECT_FALSE (f.project().getChildWithName (nodes::renderedBeats).isValid());
              EXPECT_TRUE (f.project().getChildWithName (nodes::padTrims).isValid());
              EXPECT_FLOAT_EQ (f.service->getPadTrim (0), -3.5f);
              EXPECT_FLOAT_EQ (f.service->getPadTrim (15), 6.0f);
              // A pad without an entry in the trims node has a trim of 0.
              EXPECT_FLOAT_EQ (f.service->getPadTrim (7), 0.0f);
          } },
        { "without pad trims every trim is 0",
          [] (juce::ValueTree&, ServiceFixture& f) { ASSERT_TRUE (brindlex::test::loadLegacyPadTrims (*f.service, { { 4, 2.0f } })); },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              // The target had a trim of 2 on pad 4 before. A project without trims has to clear
              // it and not leave it to the next sound.
              for (int pad = 0; pad < numPads; ++pad)
                  EXPECT_EQ (f.service->getPadTrim (pad), 0.0f);
          } },
        { "without pad mappings or temporary settings, the current ones stay",
          [] (juce::ValueTree& saved, ServiceFixture& f)
          {
              saved.removeChild (saved.getChildWithName (nodes::beatMappings), nullptr);
              saved.removeChild (saved.getChildWithName (nodes::temporaryProjectState), nullptr);
              // These settings belong to the target. The saved text no longer says anything about
              // them, so they have to be the same after the load.
              f.service->setSelectedBeatSlot (6);
              f.service->setTrackMuted (8, true);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              EXPECT_EQ (countCalls (f.engine, "setPadLocked(0,0)"), 0);
              EXPECT_EQ (f.service->getSelectedBeatSlot(), 6);
              EXPECT_TRUE (f.service->isTrackMuted (8));
              EXPECT_TRUE (f.engine.trackMuted[8]);
          } },
        { "missing routings and beats read as defaults and empty pads",
          [] (juce::ValueTree& saved, ServiceFixture& f)
          {
              saved.removeChild (saved.getChildWithName (nodes::trackMidiRoutings), nullptr);
              saved.getChildWithName (nodes::beats).removeChild (saved.getChildWithName (nodes::beats).getChildWithName (beatKey (4)), nullptr);
              BeatNotes notes;
              notes[0] = { { 1, 0, 100, false, 2 } };
              // Gives the target notes on the very pad that the saved project lacks. They have to
              // disappear, as an absent beat means an empty pad.
              f.service->storeBeatEvents (4, 32, { 0 }, LegacyBeatEvents {}, notes, {});
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              // The service remembers that the routings were absent, although it has put a valid
              // default tree in their place.
              EXPECT_TRUE (f.service->wereRoutingsMissing());
              EXPECT_TRUE (f.service->getTrackMidiRoutingsTree().isValid());
              EXPECT_FALSE (f.service->getBeatSlot (4)->hasAnyNote());
          } },
        { "a temporary state without track states keeps working track states",
          [] (juce::ValueTree& saved, ServiceFixture&)
          {
              auto temporary = saved.getChildWithName (nodes::temporaryProjectState);
              temporary.removeChild (temporary.getChildWithName (nodes::tracks), nullptr);
          },
          [] (const juce::ValueTree&, ServiceFixture& f)
          {
              // The mute is set after the load to show that a track state exists to write to, even
              // though the saved settings brought none.
              f.service->setTrackMuted (3, true);
              EXPECT_TRUE (f.service->isTrackMuted (3));
          } },
        { "the MIDI mode of the project reaches the temporary settings",
          [] (juce::ValueTree& saved, ServiceFixture&) { saved.setProperty (keys::midiMode, true, nullptr); },
          [] (const juce::ValueTree&, ServiceFixture& f) { EXPECT_TRUE (readBool (f.service->getTemporaryStateTree(), keys::midiMode, false)); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Source and target are new for every case, so the settings one case leaves behind cannot
        // help or disturb another.
        ServiceFixture source;
        auto saved = parseText (saveText (*source.service));
        ServiceFixture target;
        c.prepare (saved, target);
        // The undoable rename makes sure there is a history to clear. Without it, the check that
        // nothing can be undone after the load could pass by itself.
        target.service->getUndoManager().beginNewTransaction ("Before");
        target.service->setPadName (1, "Before the load");
        // Clears the calls that prepare caused, because several checks count how often a call was
        // made during the load.
        target.engine.calls.clear();
        ASSERT_TRUE (target.service->loadProjectState (saved));
        EXPECT_FALSE (target.service->getUndoManager().canUndo());
        c.check (saved, target);
    }
}

TEST (ProjectLoading, OutOfRangeValuesAreRefusedBeforeAnythingChanges)
{
    using Change = std::function<void (juce::ValueTree&)>;
    auto beat = [] (juce::ValueTree& p, int pad) { return p.getChildWithName (nodes::beats).getChildWithName (beatKey (pad)); };

    // Many of the values lie just past the end of their range, such as bar 8, note 128, pad 16 or
    // note -1. The first case assigns through the reference and so replaces the whole tree with
    // one of another type.
    const std::pair<const char*, Change> cases[] = {
        { "another root", [] (juce::ValueTree& p) { p = juce::ValueTree ("State"); } },
        { "loop start bar 8", [&] (juce::ValueTree& p) { beat (p, 2).setProperty (keys::startBeat, "8", nullptr); } },
        { "loop end bar -1", [&] (juce::ValueTree& p) { beat (p, 15).setProperty (keys::endBeat, -1, nullptr); } },
        { "pad note 128", [&] (juce::ValueTree& p) { beat (p, 0).setProperty (keys::beatPitch, 128, nullptr); } },
        { "note on step 128",
          [&] (juce::ValueTree& p)
          {
              // The note on step 4 is valid and the one on step 128 is not, so one bad record is
              // enough to refuse the whole project.
              beat (p, 1).getChildWithName (nodes::tracks).getChildWithName (trackKey (3)).setProperty (
                  keys::trackEventsV3, encodeTrackEventsV3 ({ { 4, 0, 100, false, 2 }, { 128, 0, 100, false, 2 } }), nullptr);
          } },
        { "track note 300", [] (juce::ValueTree& p) { p.getChildWithName (nodes::trackPitches).setProperty (trackPitchKey (11), 300, nullptr); } },
        { "MIDI channel 17", [] (juce::ValueTree& p) { p.getChildWithName (nodes::trackMidiRoutings).setProperty (trackMidiChannelKey (0), 17, nullptr); } },
        { "selected pad 16", [] (juce::ValueTree& p) { p.getChildWithName (nodes::temporaryProjectState).setProperty (keys::selectedPad, 16, nullptr); } },
        { "pad mapping note -1", [] (juce::ValueTree& p) { p.getChildWithName (nodes::beatMappings).getChild (4).setProperty (keys::mappingMidiPitch, -1, nullptr); } },
        { "pad trim not a number",
          [] (juce::ValueTree& p)
          {
              juce::ValueTree trims (nodes::padTrims);
              // A NaN is refused by a test of its own in mind: comparisons with it are false, so a
              // plain check against a lower and an upper limit could let it through.
              trims.setProperty ("t2", std::numeric_limits<double>::quiet_NaN(), nullptr);
              p.appendChild (trims, nullptr);
          } },
        { "pad trim past single precision",
          [] (juce::ValueTree& p)
          {
              juce::ValueTree trims (nodes::padTrims);
              // 1e300 is a finite double, but a float ends at about 3.4e38. The value has to be
              // refused before it is narrowed.
              trims.setProperty ("t2", "1e300", nullptr);
              p.appendChild (trims, nullptr);
          } },
    };

    for (const auto& [name, change] : cases)
    {
        SCOPED_TRACE (name);
        ServiceFixture source;
        auto saved = parseText (saveText (*source.service));
        change (saved);

        ServiceFixture target;
        // The rename leaves a visible value and an undo step behind, and both must survive the
        // refused load.
        target.service->setPadName (1, "Kept");
        const auto before = target.project().createCopy();
        const auto temporaryBefore = target.service->getTemporaryStateTree().createCopy();
        const auto undoBefore = target.undoNames();
        target.engine.calls.clear();
        target.listener.take();

        EXPECT_FALSE (target.service->loadProjectState (saved));
        EXPECT_TRUE (target.project().isEquivalentTo (before));
        EXPECT_TRUE (target.service->getTemporaryStateTree().isEquivalentTo (temporaryBefore));
        EXPECT_EQ (target.undoNames(), undoBefore);
        EXPECT_TRUE (target.service->getUndoManager().canUndo());
        // No call and no announcement may go out, so the checks have to be finished before the
        // load takes its first step.
        EXPECT_TRUE (target.engine.calls.empty());
        EXPECT_TRUE (target.listener.take().empty());
        // The same tree gets a description of its problem from a static function, so a caller can
        // learn the reason without loading anything.
        EXPECT_FALSE (ProjectStateService::findProjectStateProblem (saved).isEmpty());
    }
}

TEST_F (SaveRestore, APresetLoadLeavesPadNotesAndTemporarySettingsAlone)
{
    auto& presets = service->getPresetService();
    // Presets left in the folder by an earlier run are removed first, so the lookup by name
    // further down finds the one saved here.
    presets.presetFolder.deleteRecursively();
    presets.presetFolder.createDirectory();

    // A preset file that carries pad mappings and temporary settings of its own.
    buildProject();
    ASSERT_TRUE (presets.savePreset ("Carrier"));
    // The trims are set after the preset was saved, so the preset file has no knowledge of the 1.5
    // that must still be there at the end.
    ASSERT_TRUE (brindlex::test::loadLegacyPadTrims (*service, { { 3, 1.5f } }));

    // From here each setting is moved away from what the preset carries: pad note 77 becomes 50,
    // the lock is opened, the selected pad goes from 3 to 11, and the mute moves from track 4 to
    // track 2. Anything taken from the preset would show.
    engine.padNotes[5] = 50;
    engine.padLocks[9] = false;
    service->setSelectedBeatSlot (11);
    service->setTrackMuted (4, false);
    service->setTrackMuted (2, true);
    const auto trackStatesBefore = service->getTemporaryStateTree().getChildWithName (nodes::tracks).createCopy();
    engine.calls.clear();

    presets.loadPreset (presets.getPresetNames().indexOf ("Carrier"), "Carrier");
    EXPECT_EQ (service->getPadName (3), "Verse");
    // An empty call list is stronger than comparing notes: the load did not even send the old
    // values again.
    EXPECT_TRUE (engine.calls.empty());
    EXPECT_EQ (engine.padNotes[5], 50);
    EXPECT_EQ (service->getSelectedBeatSlot(), 11);
    EXPECT_TRUE (service->getTemporaryStateTree().getChildWithName (nodes::tracks).isEquivalentTo (trackStatesBefore));
    EXPECT_FLOAT_EQ (service->getPadTrim (3), 1.5f);
    presets.presetFolder.deleteRecursively();
}
} // namespace

namespace
{
TEST_F (SaveRestore, APresetLoadKeepsTheProjectsIdentity)
{
    const auto identity = project()[keys::projectUUID].toString();
    // Makes sure there is a real UUID to keep, since comparing two empty strings below would also
    // succeed.
    ASSERT_EQ (identity.length(), 32);

    auto& presets = service->getPresetService();
    // The second round loads the preset over a project that already came from one, so the identity
    // has to last through repeated loads.
    for (int load = 0; load < 2; ++load)
    {
        presets.loadPreset (0, presets.getFactoryPresetNames()[0]);
        EXPECT_EQ (project()[keys::projectUUID].toString(), identity) << "load " << load;
        // The saved copy is checked as well as the live tree, because it is the copy that a host
        // stores.
        EXPECT_EQ (service->createProjectStateToSave()[keys::projectUUID].toString(), identity);
    }

    // What a host keeps after the preset reads back as the same project, every time.
    const auto saved = saveText (*service);
    // Two separate instances load the same text. If loading made a new UUID, they would not both
    // match the identity from the beginning.
    for (int reload = 0; reload < 2; ++reload)
    {
        ServiceFixture host;
        ASSERT_TRUE (host.service->loadProjectState (parseText (saved)));
        EXPECT_EQ (host.project()[keys::projectUUID].toString(), identity);
    }
}

TEST_F (SaveRestore, SavingWhatWasLoadedGivesTheSameTextWhateverTheInstanceHeldBefore)
{
    buildProject();
    // Selections are never kept by a load (nor written by the processor): leave them out.
    const auto text = savedProjectText (*service);

    // An instance whose temporary settings were set in another order: one taken away and set
    // again (as loading an older project without it and then a newer one does).
    ServiceFixture used;
    // A ValueTree keeps its properties in the order they were added. Removing this one and setting
    // it again moves it to the end, and saved text that followed that order would differ between
    // instances.
    used.service->getTemporaryStateTree().removeProperty (keys::selectedPad, nullptr);
    used.service->getTemporaryStateTree().setProperty (keys::selectedPad, 6, nullptr);

    ServiceFixture fresh;
    ASSERT_TRUE (used.service->loadProjectState (parseText (text)));
    ASSERT_TRUE (fresh.service->loadProjectState (parseText (text)));
    const auto once = savedProjectText (*fresh.service);
    // Both instances loaded the same text, so their saves may differ only through what they held
    // before, and that must not show.
    EXPECT_EQ (savedProjectText (*used.service), once);

    // And saving what was loaded from that gives it again.
    ServiceFixture next;
    // Another load and save has to give exactly the same text, so a project does not drift each
    // time a host stores and restores it.
    ASSERT_TRUE (next.service->loadProjectState (parseText (once)));
    EXPECT_EQ (savedProjectText (*next.service), once);
}
} // namespace
