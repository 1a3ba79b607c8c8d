/*
 * Checks how pad notes, track notes, MIDI channels and MIDI routings travel from the project
 * service to the tree, the recording audio engine and the recording listener. Pad notes go through
 * the undo manager, and undoing them reaches the engine and the listener again. Track notes,
 * channels and routings leave the undo history empty, and the service compares them with cached
 * values to decide what to announce.
 */
#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace brindlex::test;

struct MidiRouting : ::testing::Test, ServiceFixture
{
};

TEST_F (MidiRouting, PadNotesAreUndoableAndReachTheAudioSide)
{
    service->setPadNote (0, 36); // the same note still makes an unnamed undo step
    EXPECT_EQ (undoNames(), juce::StringArray (""));
    // The audio side is told even though the note did not change.
    EXPECT_EQ (engine.calls, (Calls { "setPadNote(0,36)" }));
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(0,36)" }));

    service->setPadNote (3, 60);
    EXPECT_EQ (service->getPadNote (3), 60);
    EXPECT_FALSE (service->arePadNotesDefault());
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(3,60)" }));
    EXPECT_EQ (engine.padNotes[3], 60);

    // Undo and redo change the tree only; the audio side and the listeners follow it.
    service->getUndoManager().undo();
    // The default notes seen here are 36 plus the pad index: 39 for pad 3 and 43 for pad 7.
    EXPECT_EQ (service->getPadNote (3), 39);
    EXPECT_EQ (engine.padNotes[3], 39);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(3,39)" }));
    service->getUndoManager().redo();
    EXPECT_EQ (engine.padNotes[3], 60);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(3,60)" }));

    service->setPadNote (7, 70);
    engine.calls.clear();
    listener.take();
    const int stepsBefore = undoNames().size();
    // Only the two pads that differ from their default are written, and both changes share one
    // undo step.
    service->resetPadNotes();
    EXPECT_TRUE (service->arePadNotesDefault());
    EXPECT_EQ (undoNames().size(), stepsBefore + 1);
    EXPECT_EQ (engine.calls, (Calls { "setPadNote(3,39)", "setPadNote(7,43)" }));
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(3,39)", "onDidChangePadNote(7,43)" }));

    // Undo takes the reset back in reverse order.
    service->getUndoManager().undo();
    EXPECT_EQ (engine.padNotes[3], 60);
    EXPECT_EQ (engine.padNotes[7], 70);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangePadNote(7,70)", "onDidChangePadNote(3,60)" }));
}

TEST_F (MidiRouting, TrackNotesCompareWithTheCache)
{
    // Setting the note a track already has announces the track states but no pitch.
    service->setTrackPitch (2, 38); // the snare's default
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackStates" }));

    service->setTrackPitch (2, 40);
    EXPECT_EQ (service->getTrackPitch (2), 40);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackPitch(2,40)", "onDidChangeTrackStates" }));
    EXPECT_FALSE (service->getUndoManager().canUndo());

    // With track 2 back at its default, track 0 is the one track whose note differs when the reset
    // comes.
    service->setTrackPitch (2, 38);
    service->setTrackPitch (0, 30);
    listener.take();
    service->resetTrackPitches();
    EXPECT_EQ (listener.count ("onDidChangeTrackPitch(0,36)"), 2);
    EXPECT_EQ (listener.count ("onDidChangeTrackPitch(11,69)"), 1);
    EXPECT_EQ (listener.count ("onDidChangeTrackStates"), 12);
    // One pitch call for each of the 12 tracks, one more for track 0, whose note changes, and 12
    // track state calls make 25.
    EXPECT_EQ (listener.calls.size(), 12u + 1u + 12u);
    EXPECT_EQ (service->getTrackPitch (0), 36);
}

TEST_F (MidiRouting, ChannelsAreLimitedAndAnnouncedOnlyWhenChanged)
{
    struct Case
    {
        int track, channel, stored;
        bool announced;
    };
    const Case cases[] = {
        { 3, 0, 1, false },  // 0 becomes 1, which it already is
        { 3, 40, 16, true }, { 3, 16, 16, false }, { 3, -5, 1, true }, { 0, 10, 10, true }, { 11, 17, 16, true },
    };
    // The rows run in order on one service, so each starts from what the earlier rows stored.
    // Track 3 goes from 1 to 16, stays there when 16 is set again, and returns to 1 for -5.
    for (const auto& c : cases)
    {
        service->setTrackMidiChannel (c.track, c.channel);
        EXPECT_EQ (service->getTrackMidiChannel (c.track), c.stored) << c.track << " " << c.channel;
        const auto expected = c.announced ? Calls { "onDidChangeTrackMidiChannel(" + std::to_string (c.track) + ","
                                                    + std::to_string (c.stored) + ")" }
                                          : Calls {};
        EXPECT_EQ (listener.take(), expected) << c.track << " " << c.channel;
    }
    EXPECT_FALSE (service->getUndoManager().canUndo());
}

TEST_F (MidiRouting, RoutingsKeepTheMidiPlaybackFlag)
{
    auto playback = [this] { return (bool) service->getTemporaryStateTree()[grovik::keys::isMidiPlaybackEnabled]; };

    struct Case
    {
        int track;
        bool toMidi;
        Calls expected;
        bool playbackAfter;
    };
    // These rows build on each other too. The flag stays on as long as some track is routed:
    // turning track 4 off leaves track 9, so only the last row switches it off.
    const Case cases[] = {
        { 4, false, {}, false },
        { 4, true, { "onDidChangeTrackMidiRouting(4,1)" }, true },
        { 4, true, {}, true },
        { 9, true, { "onDidChangeTrackMidiRouting(9,1)" }, true },
        { 4, false, { "onDidChangeTrackMidiRouting(4,0)" }, true },
        { 9, false, { "onDidChangeTrackMidiRouting(9,0)" }, false },
    };
    for (const auto& c : cases)
    {
        service->setTrackMidiRouting (c.track, c.toMidi);
        EXPECT_EQ (listener.take(), c.expected) << c.track << " " << c.toMidi;
        EXPECT_EQ (playback(), c.playbackAfter) << c.track << " " << c.toMidi;
        EXPECT_EQ (service->isTrackMidiRouted (c.track), c.toMidi);
    }

    service->setAllTrackMidiRoutings (true);
    EXPECT_TRUE (playback());
    EXPECT_TRUE (service->isAnyTrackMidiRouted());
    // No track was routed before this call, so each of the 12 is announced.
    EXPECT_EQ (listener.take().size(), 12u);
    EXPECT_EQ ((int) service->getTrackMidiRoutingsTree()[grovik::trackMidiRoutingKey (7)].toString().getIntValue(), 1);

    service->setAllTrackMidiRoutings (false);
    EXPECT_FALSE (playback());
    EXPECT_FALSE (service->isAnyTrackMidiRouted());
    EXPECT_FALSE (service->getUndoManager().canUndo());
}

TEST_F (MidiRouting, AnOldProjectWithoutTheNodesStillUpdatesTheCaches)
{
    project().removeChild (project().getChildWithName (grovik::nodes::trackPitches), nullptr);
    project().removeChild (project().getChildWithName (grovik::nodes::trackMidiRoutings), nullptr);
    listener.take();

    service->setTrackPitch (1, 50);
    service->setTrackMidiChannel (1, 4);
    service->setTrackMidiRouting (1, true);
    EXPECT_EQ (listener.take(), (Calls { "onDidChangeTrackPitch(1,50)", "onDidChangeTrackStates",
                                         "onDidChangeTrackMidiChannel(1,4)", "onDidChangeTrackMidiRouting(1,1)" }));
    // The getters read the tree, which has nothing to offer now, and so return 0, channel 1 and
    // not routed even though the changes were announced.
    EXPECT_EQ (service->getTrackPitch (1), 0);
    EXPECT_EQ (service->getTrackMidiChannel (1), 1);
    EXPECT_FALSE (service->isTrackMidiRouted (1));
    // Announced once: the cache now holds it.
    service->setTrackMidiChannel (1, 4);
    EXPECT_TRUE (listener.take().empty());
}
} // namespace
