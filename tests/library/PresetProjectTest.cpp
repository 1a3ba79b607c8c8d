// Presets saved from and loaded into a whole project service.

#include "../model/ProjectStateTestDoubles.h"

#include "library/PresetService.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace brindlex::test;

// Reaches the preset service through a whole project service, so a save or load also shows its
// effect on the undo history, the listener and the engine double. Presets are real files in a
// folder that is cleared before and after a test.
struct PresetProject : ::testing::Test, ServiceFixture
{
    grovik::PresetService& presets() { return service->getPresetService(); }

    void SetUp() override
    {
        // Deleting takes the folder itself along with files a broken-off run may have left, so it
        // has to be made again before a test writes into it.
        presets().presetFolder.deleteRecursively();
        presets().presetFolder.createDirectory();
    }
    void TearDown() override { presets().presetFolder.deleteRecursively(); }

    juce::File presetFile (const juce::String& name) { return presets().presetFolder.getChildFile (name + ".rvlpreset"); }

    // Writes encoded notes straight into the track's node. The null undo manager keeps this out of
    // the undo history. The beat and track nodes must already exist, as a property set on an
    // invalid ValueTree is lost.
    void setNotes (int pad, int track, const grovik::TrackNotes& notes)
    {
        service->getBeatTree (pad)
            .getChildWithName (grovik::nodes::tracks)
            .getChildWithName (grovik::trackKey (track))
            .setProperty (grovik::keys::trackEventsV3, grovik::encodeTrackEventsV3 (notes), nullptr);
    }

    // An edited project with an undo history.
    void makeEdits()
    {
        setNotes (0, 0, { { 0, 0, 120, false, 2 }, { 8, 5, 100, true, 4 } });
        setNotes (9, 11, { { 127, 20, 1, false, 2 } });
        service->setPadName (3, "Verse");
        service->setPromptGenre (0, "Techno");
        service->setTrackSwing ({ 2 }, false);
        service->setHeld (grovik::keys::heldFxRows, 1, 4, true);
        service->setTrackPitch (4, 44);
        service->setTrackMidiChannel (6, 9);
        service->setPadNote (5, 77);
        service->setTrackSelected (2, true);
        engine.padLocks[4] = true;
        // Drops what the edits themselves triggered, so later expectations cover only the steps
        // that follow.
        engine.calls.clear();
        listener.take();
    }
};

TEST_F (PresetProject, SavedPresetLoadsBackIdentical)
{
    makeEdits();
    // A ValueTree is a handle to shared data, so a plain assignment would follow the save instead
    // of keeping the state before it.
    const auto liveBefore = project().createCopy();
    const auto undoBefore = undoNames();

    ASSERT_TRUE (presets().savePreset ("Round Trip"));
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePresetName" }));
    EXPECT_EQ (undoNames(), undoBefore);
    // Saving does not edit: only the shown name changed in the live project.
    auto expectedLive = liveBefore.createCopy();
    expectedLive.setProperty (grovik::keys::presetName, "Round Trip", nullptr);
    EXPECT_TRUE (project().isEquivalentTo (expectedLive));
    // The saved file holds both of these nodes. Finding one here would mean the save had filled in
    // the live tree instead of a copy.
    EXPECT_FALSE (project().getChildWithName (grovik::nodes::temporaryProjectState).isValid());
    EXPECT_FALSE (project().getChildWithName (grovik::nodes::beatMappings).isValid());

    auto savedXml = juce::parseXML (presetFile ("Round Trip"));
    ASSERT_NE (savedXml, nullptr);
    const auto saved = juce::ValueTree::fromXml (*savedXml);

    // The file carries the notes, the processor's pad mappings and the temporary settings.
    const auto mappings = saved.getChildWithName (grovik::nodes::beatMappings);
    ASSERT_EQ (mappings.getNumChildren(), 16);
    // Mapping children stand in pad order: child 5 has the 77 from setPadNote (5, 77), child 4 the
    // lock set in engine.padLocks.
    EXPECT_EQ ((int) mappings.getChild (5)[grovik::keys::mappingMidiPitch], 77);
    EXPECT_TRUE ((bool) mappings.getChild (4)[grovik::keys::mappingIsLocked]);
    const auto savedTemporary = saved.getChildWithName (grovik::nodes::temporaryProjectState);
    ASSERT_TRUE (savedTemporary.isValid());
    EXPECT_TRUE (savedTemporary.getChildWithName (grovik::nodes::tracks).getChildWithName (grovik::trackKey (2))[grovik::keys::isTrackSelected]);
    const auto savedTrack = saved.getChildWithName (grovik::nodes::beats)
                                .getChildWithName (grovik::beatKey (0))
                                .getChildWithName (grovik::nodes::tracks)
                                .getChildWithName (grovik::trackKey (0));
    EXPECT_TRUE (savedTrack.hasProperty (grovik::keys::trackEvents));
    EXPECT_EQ (grovik::decodeTrackEventsV3 (savedTrack[grovik::keys::trackEventsV3]), service->getBeatSlot (0)->events[0]);

    // Change everything, then load the preset back.
    const auto pad0Notes = service->getBeatSlot (0)->events[0];
    const auto pad9Notes = service->getBeatSlot (9)->events[11];
    setNotes (0, 0, {});
    service->setPadName (3, "Chorus");
    service->setPromptGenre (0, "Hip-Hop");
    service->setTrackMidiChannel (6, 2);
    listener.take();
    engine.calls.clear();

    const int index = presets().getPresetNames().indexOf ("Round Trip");
    presets().loadPreset (index, "Round Trip");

    // The preset's project under the project's own identity: a preset file carries none.
    EXPECT_FALSE (saved.hasProperty (grovik::keys::projectUUID));
    auto expectedProject = saved.createCopy();
    expectedProject.setProperty (grovik::keys::projectUUID, liveBefore[grovik::keys::projectUUID], nullptr);
    EXPECT_TRUE (project().isEquivalentTo (expectedProject));
    EXPECT_EQ (service->getBeatSlot (0)->events[0], pad0Notes);
    EXPECT_EQ (service->getBeatSlot (9)->events[11], pad9Notes);
    EXPECT_EQ (service->getPadName (3), "Verse");
    EXPECT_EQ (service->getPromptGenre (0), "Techno");
    EXPECT_EQ (service->getTrackMidiChannel (6), 9);
    EXPECT_FALSE (service->getUndoManager().canUndo());
    // A preset load leaves the processor's pad notes alone.
    EXPECT_TRUE (engine.calls.empty());
    // There is no onDidChangePresetName here, because the live project was already called "Round
    // Trip" when the file of that name came in.
    EXPECT_EQ (listener.take(), (Calls { "onDidRestoreProjectState", "onDidChangeTrackStates" }));

    // The channel cache follows the loaded project: setting the loaded value announces nothing.
    service->setTrackMidiChannel (6, 9);
    EXPECT_TRUE (listener.take().empty());
}

TEST_F (PresetProject, BadPresetsLeaveTheProjectAndItsHistoryUntouched)
{
    makeEdits();
    ASSERT_TRUE (presets().savePreset ("Good"));
    const auto good = presetFile ("Good").loadFileAsString();
    // The good file stores "Verse" for this pad. If a replacement below found nothing to replace,
    // the file would load and bring "Verse" back, which the loop would notice.
    service->setPadName (3, "After save");
    listener.take();

    // Cutting 40 characters takes away the 15 of the closing root tag, so that file is no longer
    // well formed. The last case keeps the right root and version, so only a check of its content
    // can refuse it.
    const std::pair<const char*, juce::String> cases[] = {
        { "Corrupt", "<ProjectState ProjectVersion=\"2\"><Beats></Prompts></ProjectState>" },
        { "Truncated", good.substring (0, good.length() - 40) },
        { "Wrong Root", good.replace ("<ProjectState ", "<State ").replace ("</ProjectState>", "</State>") },
        { "Old Version", good.replace ("ProjectVersion=\"2\"", "ProjectVersion=\"1\"") },
        { "Loop Past The Beat", good.replace ("EndBeatKey=\"7\"", "EndBeatKey=\"8\"") },
    };
    for (const auto& [name, text] : cases)
    {
        presetFile (name).replaceWithText (text);
        const auto before = project().createCopy();
        const auto undoBefore = undoNames();
        // The index is looked up after the file is written, because a new name in the list can
        // move the others.
        presets().loadPreset (presets().getPresetNames().indexOf (name), name);

        EXPECT_TRUE (project().isEquivalentTo (before)) << name;
        EXPECT_EQ (undoNames(), undoBefore) << name;
        EXPECT_EQ (service->getPadName (3), "After save") << name;
        EXPECT_TRUE (listener.take().empty()) << name;
        EXPECT_TRUE (engine.calls.empty()) << name;
    }
}

TEST_F (PresetProject, LoadingAPresetStoringAnotherNameAnnouncesTheNameFirst)
{
    ASSERT_TRUE (presets().savePreset ("First"));
    ASSERT_TRUE (presets().savePreset ("Second"));
    listener.take();
    // The second save left "Second" as the shown name, so this load changes it and adds the name
    // call that SavedPresetLoadsBackIdentical does not get. The order counts too: name, restored
    // project, track states.
    presets().loadUserPreset ("First");
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePresetName", "onDidRestoreProjectState", "onDidChangeTrackStates" }));
    EXPECT_EQ (presets().presetNameValue.toString(), "First");
}
} // namespace
