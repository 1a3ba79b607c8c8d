/*
 * Checks how the notes of the pads are stored, edited, undone and exported. The service keeps each
 * pad's notes twice, as text in the project tree and decoded in a cache; cacheAgreesWithTree()
 * decodes the text again and compares, and the edit tests call it after their changes. BeatService
 * supplies the service, the recording listener and a store helper that opens its own transaction,
 * and MidiExport adds reading an exported file back. The last test mixes these edits at random
 * with undo and redo, checking the agreement after every operation.
 */
#include "NoteFixtures.h"
#include "ProjectStateTestDoubles.h"

#include "model/ProjectStateReader.h"
#include "model/ProjectTree.h"
#include "TestEnvironment.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using namespace brindlex::test;
using namespace grovik;

using brindlex::test::timedNote;

juce::File rootFolder() { return juce::File (privateRoot()); }

struct BeatService : ::testing::Test, ServiceFixture
{
    // The null undo manager keeps the selection out of the history, so no undo step is spent on
    // it.
    void select (int pad) { service->getTemporaryStateTree().setProperty (keys::selectedPad, pad, nullptr); }

    const TrackNotes& cached (int slot, int track) const { return service->getBeatSlot (slot)->events[(size_t) track]; }

    // Decodes the tree's text on every call and never asks the cache, so a stale cache shows up as
    // a difference.
    TrackNotes stored (int slot, int track) const
    {
        return decodeTrackEventsV3 (service->getBeatTrackTree (slot, track)[keys::trackEventsV3]);
    }

    // The cache holds exactly what the tree's "TrackEventsV3" decodes to, for every pad and track.
    ::testing::AssertionResult cacheAgreesWithTree() const
    {
        for (int slot = 0; slot < numPads; ++slot)
            for (int t = 0; t < numTracks; ++t)
                if (cached (slot, t) != stored (slot, t))
                {
                    // Writes each note as step/nudge/velocity, with r and the count when the
                    // ratchet is on: step 20, nudge 7, velocity 60 and a ratchet of 3 read "
                    // 20/7/60r3".
                    auto text = [] (const TrackNotes& notes) {
                        std::string out;
                        for (const auto& n : notes)
                            out += " " + std::to_string (n.step) + "/" + std::to_string (n.nudge) + "/" + std::to_string (n.velocity)
                                   + (n.hasRatchet ? "r" + std::to_string (n.ratchetCount) : "");
                        return out;
                    };
                    return ::testing::AssertionFailure() << "pad " << slot << " track " << t << ": cache" << text (cached (slot, t))
                                                         << ", tree" << text (stored (slot, t));
                }
        return ::testing::AssertionSuccess();
    }

    // Stores notes as Generate does: whole tracks, inside one transaction.
    void storeTracks (int slot, const BeatNotes& notes, std::vector<int> tracks = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 })
    {
        // storeBeatEvents records into whatever transaction is open. Without a new one here, the
        // store would be undone together with the edit before it.
        service->getUndoManager().beginNewTransaction ("Generate");
        service->storeBeatEvents (slot, 32, std::move (tracks), {}, notes, {});
    }
};

TEST_F (BeatService, TransactionNamesAndCallbacksPerMethod)
{
    struct Case
    {
        const char* name;
        std::function<void()> action;
        const char* undoName; // nullptr: nothing recorded
        Calls calls;
    };

    BeatNotes beat;
    beat[0] = { timedNote (0), timedNote (4) };
    beat[3] = { timedNote (8, 2, 90) };

    // Selects steps 0 to 15 of track 1 alone, which is where the fill in the table puts its notes.
    TrackStepSelection firstBar;
    for (int s = 0; s < 16; ++s)
        firstBar[1].add (s);

    // The cases run in this order on one service and lean on each other. The second fill changes
    // nothing because the first already placed its notes, and the second stroke finds step 9 on
    // and step 11 off. Moving or removing a case can change what later ones should record.
    const std::vector<Case> cases {
        { "store joins the caller's transaction", [&] { storeTracks (0, beat); }, "Generate",
          { "onDidChangeBeat(0)", "onDidChangeBeat(0)" } },
        { "start bar, even unchanged", [&] { service->setBeatStartBar (0, 0); }, "Set start bar", { "onDidChangeBeat(0)" } },
        { "end bar", [&] { service->setBeatEndBar (2, 5); }, "Set end bar", { "onDidChangeBeat(2)" } },
        { "velocity", [&] { service->setStepVelocity (0, 4, 90); }, "Set step velocity",
          { "onDidChangeBeat(0)", "onDidChangeBeat(0)" } },
        { "velocity on an empty step", [&] { service->setStepVelocity (5, 9, 90); }, "Set step velocity",
          { "onDidChangeBeat(0)", "onDidChangeBeat(0)" } },
        { "nudge", [&] { service->setStepNudge (3, 8, 5); }, "Set step nudge", { "onDidChangeBeat(0)", "onDidChangeBeat(0)" } },
        { "ratchet", [&] { service->setStepRatchet (0, 0, true); }, "Set step rachet",
          { "onDidChangeBeat(0)", "onDidChangeBeat(0)" } },
        { "step operation", [&] { service->applyStepOperation ("Fill 1/4", firstBar, stepops::makeFillEveryNth (4), true); },
          "Fill 1/4", { "onDidChangeTrackEvents(0,1)" } },
        { "step operation that changes nothing",
          [&] { service->applyStepOperation ("Fill 1/4", firstBar, stepops::makeFillEveryNth (4), true); }, nullptr, {} },
        { "step on", [&] { service->setStepActive (6, 8, true, true); }, "Set step active", { "onDidChangeTrackEvents(0,6)" } },
        { "step off", [&] { service->setStepActive (6, 8, false, true); }, "Set step active", { "onDidChangeTrackEvents(0,6)" } },
        { "a stroke of step switches", [&] { service->setStepsActive (0, 6, { { 8, false }, { 9, true }, { 10, true } }, "Drag toggle steps"); },
          "Drag toggle steps", { "onDidChangeTrackEvents(0,6)" } },
        { "a stroke that changes nothing", [&] { service->setStepsActive (0, 6, { { 9, true }, { 11, false } }, "Drag toggle steps"); },
          nullptr, {} },
        { "vary", [&] { service->varySteps ({ 0 }, 0, 4, { { { timedNote (2) } } }); }, "Vary", { "onDidChangeTrackEvents(0,0)" } },
        { "vary that changes nothing", [&] { service->varySteps ({ 0 }, 0, 4, { { { timedNote (2) } } }); }, nullptr, {} },
    };

    for (const auto& c : cases)
    {
        // Drops calls left over from the case before, so that the comparison below sees this
        // action's callbacks alone.
        listener.take();
        const int before = undoNames().size();
        c.action();
        if (c.undoName != nullptr)
        {
            // Exactly one new entry: an edit that split into two transactions would need two undos
            // and fail here.
            EXPECT_EQ (undoNames().size(), before + 1) << c.name;
            EXPECT_EQ (lastUndoName(), c.undoName) << c.name;
        }
        else
        {
            // An action without effect must not leave an empty undo step, which the user would
            // have to undo with nothing to see.
            EXPECT_EQ (undoNames().size(), before) << c.name;
        }
        EXPECT_EQ (listener.calls, c.calls) << c.name;
        EXPECT_TRUE (cacheAgreesWithTree()) << c.name;
    }

    // What the edits left: the ratchet on step 0 was varied away, velocity 90 stayed on step 4.
    EXPECT_EQ (cached (0, 0), (TrackNotes { timedNote (2), timedNote (4, 0, 90) }));
    // Stored with nudge 2 and velocity 90; the nudge edit changed the first to 5 and left the
    // second alone.
    EXPECT_EQ (cached (0, 3), (TrackNotes { timedNote (8, 5, 90) }));
    // Every fourth of the 16 selected steps makes four notes.
    EXPECT_EQ (cached (0, 1).size(), 4u);
    EXPECT_EQ (cached (0, 6), (TrackNotes { timedNote (9), timedNote (10) })) << "the stroke's steps";
    EXPECT_EQ (service->getBeatEndBar (2), 5);
}

TEST_F (BeatService, MaskModeReplacesOnlyTheMaskedStep)
{
    BeatNotes beat;
    beat[0] = { timedNote (0), timedNote (4), timedNote (8) };
    beat[2] = { timedNote (4) };
    storeTracks (0, beat);

    // A mask that is not empty switches the store to single steps: only what is masked is
    // replaced. Step 4 of track 0 is cleared because the replacement has no note there, while
    // track 2 is listed but has no mask and keeps its note.
    TrackStepSelection masks;
    masks[0].add (4);
    BeatNotes replacement; // holds nothing on step 4, and other notes that must be ignored
    replacement[0] = { timedNote (12) };
    replacement[2] = { timedNote (1) };
    service->storeBeatEvents (0, 32, { 0, 2 }, {}, replacement, masks);

    EXPECT_EQ (cached (0, 0), (TrackNotes { timedNote (0), timedNote (8) }));
    EXPECT_EQ (cached (0, 2), (TrackNotes { timedNote (4) }));
    EXPECT_TRUE (cacheAgreesWithTree());
}

TEST_F (BeatService, TrackModeWithNoTracksStillReplacesTheSubtree)
{
    BeatNotes beat;
    beat[0] = { timedNote (0) };
    storeTracks (1, beat);
    // A ValueTree is a handle to a shared node and compares by identity, not content. This one
    // goes on naming the old node, so the comparison below can tell a replaced subtree from one
    // edited in place.
    const auto oldTree = service->getBeatTree (1);
    listener.take();

    BeatNotes other;
    other[0] = { timedNote (5) };
    service->getUndoManager().beginNewTransaction ("Paste pad");
    // With neither tracks nor masks the incoming note on step 5 is ignored and the old note on
    // step 0 survives, yet the subtree is still exchanged and both callbacks are sent.
    service->storeBeatEvents (1, 32, {}, {}, other, {});

    EXPECT_EQ (cached (1, 0), (TrackNotes { timedNote (0) }));
    EXPECT_EQ (listener.calls, (Calls { "onDidChangeBeat(1)", "onDidChangeBeat(1)" }));
    EXPECT_NE (service->getBeatTree (1), oldTree); // a new subtree, at the same place
    EXPECT_EQ (service->getBeatsTree().indexOf (service->getBeatTree (1)), 1);
    EXPECT_EQ (lastUndoName(), "Paste pad");
}

TEST_F (BeatService, NotesOutsideTheBeatAreNeverStored)
{
    BeatNotes beat;
    // Valid steps run from 0 to 127, so -1 and 128 test the values just outside each end.
    beat[4] = { timedNote (-1), timedNote (3), timedNote (128), timedNote (500) };
    storeTracks (0, beat);
    EXPECT_EQ (cached (0, 4), (TrackNotes { timedNote (3) }));
    EXPECT_TRUE (cacheAgreesWithTree());

    // An operation that pushes notes past the end loses them rather than storing them.
    TrackStepSelection steps;
    steps[4].add (3);
    // The operation may write anything into the list it is given; the service filters the result
    // afterwards, which is why step 200 never reaches the cache or the tree.
    service->applyStepOperation ("Move", steps, [] (TrackNotes& n, const std::vector<int>&, int) { n.push_back (timedNote (200)); }, true);
    EXPECT_EQ (cached (0, 4), (TrackNotes { timedNote (3) }));
    EXPECT_TRUE (cacheAgreesWithTree());
}

TEST_F (BeatService, EditsKeepNotesInStepOrderAndInsideTheRangesAFileMayHold)
{
    // An operation that appends out of order, with fields no file may hold.
    TrackStepSelection steps;
    steps[3].add (2);
    steps[3].add (9);
    service->applyStepOperation ("Scatter", steps,
                                 [] (TrackNotes& n, const std::vector<int>&, int)
                                 {
                                     // Nudge 30 becomes 20 and velocity 500 becomes 127; in the
                                     // next note nudge -4 becomes 0 and velocity -7 becomes 1. The
                                     // notes are also sorted, so step 2 ends up before step 9.
                                     n.push_back (timedNote (9, 30, 500));
                                     n.push_back (timedNote (2, -4, -7));
                                 },
                                 true);
    EXPECT_EQ (cached (0, 3), (TrackNotes { timedNote (2, 0, 1), timedNote (9, 20, 127) }));
    EXPECT_TRUE (cacheAgreesWithTree());

    // Velocity 0 is raised to 1 and does not remove the note.
    service->setStepVelocity (3, 2, 0);
    service->setStepNudge (3, 9, -1);
    EXPECT_EQ (cached (0, 3), (TrackNotes { timedNote (2, 0, 1), timedNote (9, 0, 127) }));
    service->setStepVelocity (3, 9, 1000);
    // A nudge far too large stops at 20, the same limit that applies to operations.
    service->setStepNudge (3, 2, 9999999);
    EXPECT_EQ (cached (0, 3), (TrackNotes { timedNote (2, 20, 1), timedNote (9, 0, 127) }));
    EXPECT_TRUE (cacheAgreesWithTree());

    // So whatever the edits did, the saved project loads back.
    const auto saved = service->createProjectStateToSave().createXml()->toString();
    EXPECT_TRUE (readProjectStateText (saved).accepted());
}

TEST_F (BeatService, LegacyTextIsKeptBySingleStepEditsAndTrimmedToTheBeat)
{
    LegacyBeatEvents legacy;
    legacy[0] = { { 0, 0, 100 }, { 200, 0, 90 } }; // 200 lies past the 32-beat pad
    legacy[1] = { { 4, 2, 80 } };
    BeatNotes beat;
    beat[0] = { timedNote (0) };
    service->getUndoManager().beginNewTransaction ("Generate");
    service->storeBeatEvents (0, 32, { 0, 1 }, legacy, beat, {});

    // The older text lists step, nudge and velocity, each note ended by a semicolon. It sits
    // beside the newer property in the same track node.
    const auto legacyText = [this] (int t) { return service->getBeatTrackTree (0, t)[keys::trackEvents].toString(); };
    EXPECT_EQ (legacyText (0), "0,0,100;");
    EXPECT_EQ (legacyText (1), "4,2,80;");

    // Only the newer notes change: the older text still says velocity 100 while the cached note
    // now has 64.
    service->setStepVelocity (0, 0, 64);
    EXPECT_EQ (legacyText (0), "0,0,100;");
    EXPECT_EQ (legacyText (1), "4,2,80;");
    EXPECT_EQ (cached (0, 0), (TrackNotes { timedNote (0, 0, 64) }));
    EXPECT_EQ (service->getBeatTree (0)[keys::beatCount], juce::var (32));
}

TEST_F (BeatService, AMissingTrackNodeIsCreatedSoNotesStayInTheTree)
{
    auto tracks = service->getBeatTree (0).getChildWithName (nodes::tracks);
    // Removed without the undo manager, so the history knows nothing of it and the undo below
    // takes back the step edit alone.
    tracks.removeChild (tracks.getChildWithName (trackKey (7)), nullptr);

    // The edit has to create the node first. Were the note put only into the cache, it would show
    // on screen but be gone from the tree.
    service->setStepActive (7, 12, true, true);
    EXPECT_EQ (cached (0, 7), (TrackNotes { timedNote (12) }));
    EXPECT_TRUE (cacheAgreesWithTree());

    service->getUndoManager().undo();
    EXPECT_TRUE (cached (0, 7).empty());
    service->getUndoManager().redo();
    EXPECT_EQ (cached (0, 7), (TrackNotes { timedNote (12) }));
    EXPECT_TRUE (cacheAgreesWithTree());
}

TEST_F (BeatService, EveryBarSwitchJoinsTheClickAndKeepsExistingNotes)
{
    service->setBeatStartBar (0, 0);
    service->setBeatEndBar (0, 3);
    BeatNotes beat;
    beat[2] = { timedNote (20, 7, 60, true, 3) }; // bar 1, position 4
    storeTracks (0, beat);
    const int before = undoNames().size();

    service->setStepActive (2, 4, true, true);
    // Opens no transaction of its own but adds to the one the click began, so a single undo takes
    // back the click and the other bars together. Bar 1 already has a note on step 20, which keeps
    // its nudge, velocity and ratchet; only 36 and 52 are new.
    service->setStepActiveInEveryBar (2, 4, true);

    EXPECT_EQ (cached (2 - 2, 2), (TrackNotes { timedNote (4), timedNote (20, 7, 60, true, 3), timedNote (36), timedNote (52) }));
    EXPECT_EQ (undoNames().size(), before + 1);
    EXPECT_EQ (lastUndoName(), "Set step active");
    EXPECT_TRUE (cacheAgreesWithTree());

    service->getUndoManager().undo();
    EXPECT_EQ (cached (0, 2), (TrackNotes { timedNote (20, 7, 60, true, 3) }));
    EXPECT_TRUE (cacheAgreesWithTree());
    // Brings all four notes back, so that switching off below has something to clear in every bar.
    service->getUndoManager().redo();

    service->setStepActive (2, 4, false, true);
    // Switching off takes the note on step 20 too, although its nudge, velocity and ratchet differ
    // from the others.
    service->setStepActiveInEveryBar (2, 4, false);
    EXPECT_TRUE (cached (0, 2).empty());
    EXPECT_EQ (lastUndoName(), "Set step active");
}

TEST_F (BeatService, StepsToEditTable)
{
    struct Case
    {
        int start, end, step;
        bool everyBar;
        std::vector<int> expected;
    };
    // The clicked step comes first, then the same position in the loop's other bars, in rising
    // order. Step 21 is position 5 of bar 1, so a loop over bars 0 to 3 adds 5, 37 and 53. A step
    // outside the loop, such as 5 or 64 with bars 2 to 3, yields only itself.
    const Case cases[] {
        { 0, 7, 5, false, { 5 } },
        { 0, 3, 21, true, { 21, 5, 37, 53 } },
        { 2, 2, 36, true, { 36 } },     // a one-bar loop
        { 2, 3, 5, true, { 5 } },       // outside the loop
        { 2, 3, 64, true, { 64 } },
        { 1, 2, 31, true, { 31, 47 } },
    };
    for (const auto& c : cases)
    {
        service->setBeatStartBar (0, c.start);
        service->setBeatEndBar (0, c.end);
        EXPECT_EQ (service->getStepsToEdit (0, c.step, c.everyBar), c.expected) << c.start << ".." << c.end << " " << c.step;
    }
}

TEST_F (BeatService, LoopBarsFromAFileAreClampedAndOrdered)
{
    struct Case { juce::var start, end; int first, last; };
    // Both bars are held within 0 to 7, and an end before the start is raised to the start: 5 and
    // 2 give 5 and 5. Numbers stored as text are converted, and missing properties count as 0.
    const Case cases[] {
        { 0, 7, 0, 7 }, { -3, 12, 0, 7 }, { 5, 2, 5, 5 }, { 9, 9, 7, 7 }, { "2", "4", 2, 4 }, { juce::var(), juce::var(), 0, 0 },
    };
    for (const auto& c : cases)
    {
        auto beat = service->getBeatTree (3);
        // Written straight into the tree, past the setters, because a loaded file can hold values
        // that the setters would not produce.
        beat.setProperty (keys::startBeat, c.start, nullptr);
        beat.setProperty (keys::endBeat, c.end, nullptr);
        // A property holding a void value still exists; removing it tests the case where the file
        // has none.
        if (c.start.isVoid())
        {
            beat.removeProperty (keys::startBeat, nullptr);
            beat.removeProperty (keys::endBeat, nullptr);
        }
        EXPECT_EQ (service->getLoopBars (3), std::make_pair (c.first, c.last)) << c.start.toString() << " " << c.end.toString();
        const auto window = service->buildFxLaneWindow (3);
        // The effect window follows the corrected loop at 16 steps a bar: bars 2 to 4 make 48
        // steps.
        EXPECT_EQ (window.length, (c.last - c.first + 1) * 16);
    }
}

TEST_F (BeatService, SegmentsAndBarOccupancy)
{
    BeatNotes beat;
    // Steps 41 and 42 lie on either side of the first segment border, and 126 and 127 in the
    // remainder that three equal segments leave over.
    beat[0] = { timedNote (0), timedNote (41), timedNote (42), timedNote (126), timedNote (127) };
    beat[11] = { timedNote (17) };
    storeTracks (0, beat);

    // 128 steps divided by 3 gives 42 whole steps a segment: 0 to 41, 42 to 83 and 84 to 125.
    const auto segments = service->getBeatEventsBySegment (0, 3, true);
    ASSERT_EQ (segments.size(), 3u);
    EXPECT_EQ (segments[0][0], (TrackNotes { timedNote (0), timedNote (41) }));
    EXPECT_EQ (segments[1][0], (TrackNotes { timedNote (42) }));
    EXPECT_TRUE (segments[2][0].empty()); // 84..125: steps 126 and 127 belong to no segment
    EXPECT_EQ (segments[0][11], (TrackNotes { timedNote (17) }));

    // With false the track order is turned round: track 0 appears in row 11 and track 11 in row 0.
    const auto bottomUp = service->getBeatEventsBySegment (0, 3, false);
    EXPECT_EQ (bottomUp[0][11], (TrackNotes { timedNote (0), timedNote (41) }));
    EXPECT_EQ (bottomUp[0][0], (TrackNotes { timedNote (17) }));
    // Zero segments give an empty list rather than a division by zero.
    EXPECT_TRUE (service->getBeatEventsBySegment (0, 0, true).empty());
    EXPECT_EQ (service->getBeatEventsBySegment (0, 128, true).size(), 128u);

    const auto bars = service->getBarStepOccupancy (0);
    // Rows are turned round here as well, so track 0 is row 11. Within a bar the bit number is the
    // step modulo 16: step 41 lies in bar 2 and sets bit 9, step 127 lies in bar 7 and sets bit
    // 15.
    EXPECT_EQ (bars[0][11].words, (std::vector<int> { 1 }));     // kick, step 0
    EXPECT_EQ (bars[1][0].words, (std::vector<int> { 1 << 1 })); // cabasa, step 17
    EXPECT_EQ (bars[2][11].words, (std::vector<int> { (1 << 9) | (1 << 10) }));
    EXPECT_EQ (bars[7][11].words, (std::vector<int> { (1 << 14) | (1 << 15) }));
    // An empty bar still has its one word, with value 0, and a length of 16 bits.
    EXPECT_EQ (bars[3][5].words, (std::vector<int> { 0 }));
    EXPECT_EQ (bars[3][5].bitCount, 16);
}

TEST_F (BeatService, RenderedPadsRefuseStepOperationsButTheStepRowsStillSwitchSteps)
{
    const auto rendered = rootFolder().getChildFile ("rendered.wav");
    // The content is not audio, yet the pad counts as rendered: that the file exists is enough.
    ASSERT_TRUE (rendered.replaceWithText ("x"));
    service->setRenderedBeatFile (0, rendered.getFullPathName());
    EXPECT_TRUE (service->hasRenderedBeatFile (0));

    TrackStepSelection steps;
    steps[0].add (0);
    // Given no pad, the operation goes to pad 0 and is refused because of the rendered file. The
    // same call for pad 1, which has none, succeeds.
    EXPECT_FALSE (service->applyStepOperation ("Fill", steps, stepops::makeFillEveryNth (1), true));
    EXPECT_TRUE (cached (0, 0).empty());
    EXPECT_TRUE (service->applyStepOperation ("Fill", steps, stepops::makeFillEveryNth (1), true, 1));
    // Switching single steps takes another way in and ignores the rendered file, so pad 0 does get
    // its note.
    EXPECT_TRUE (service->setStepsActive (0, 0, { { 3, true } }, "Drag toggle steps"));
    EXPECT_EQ (cached (0, 0).size(), 1u);

    // A rendered file counts only when its path is absolute and names an existing file; a relative
    // path and a folder both fail.
    service->setRenderedBeatFile (0, "relative/rendered.wav");
    EXPECT_FALSE (service->hasRenderedBeatFile (0));
    service->setRenderedBeatFile (0, rootFolder().getFullPathName()); // a folder
    EXPECT_FALSE (service->hasRenderedBeatFile (0));
    // Pads run from 0 to 15, so 16 is the first index out of range and gives false.
    EXPECT_FALSE (service->hasRenderedBeatFile (16));
}

// ---- MIDI export ---------------------------------------------------------------------------

struct MidiExport : BeatService
{
    juce::File file = rootFolder().getChildFile ("export.mid");

    // The tests share one folder and file name, so an export left by an earlier test could make a
    // failed one look written.
    void SetUp() override { file.deleteFile(); }

    juce::MidiFile readBack() const
    {
        juce::MidiFile midi;
        juce::FileInputStream in (file);
        EXPECT_TRUE (in.openedOk());
        // Passing false stops JUCE from adding matching note-offs while it reads, so the events
        // are those in the file.
        EXPECT_TRUE (midi.readFrom (in, false));
        return midi;
    }

    static std::vector<std::pair<int, int>> noteOns (const juce::MidiFile& midi) // tick, note
    {
        std::vector<std::pair<int, int>> ons;
        const auto* track = midi.getTrack (0);
        // Timestamps stay in ticks, since the file is never converted to seconds.
        for (int i = 0; i < track->getNumEvents(); ++i)
            if (const auto& m = track->getEventPointer (i)->message; m.isNoteOn())
                ons.push_back ({ juce::roundToInt (m.getTimeStamp()), m.getNoteNumber() });
        return ons;
    }
};

TEST_F (MidiExport, WritesTheLoopOfUnmutedTracksMovedToStepZero)
{
    BeatNotes beat;
    // The loop set below covers bars 1 and 2, steps 16 to 47. Step 0 is left out, 16 moves to 0,
    // 33 to 17, and 47, the loop's last step, to 31.
    beat[0] = { timedNote (0), timedNote (16), timedNote (33) };
    beat[2] = { timedNote (47) };
    beat[4] = { timedNote (20) };
    storeTracks (5, beat);
    service->setBeatStartBar (5, 1);
    service->setBeatEndBar (5, 2);
    service->setTrackMuted (4, true);
    service->setTrackPitch (2, 40);

    ASSERT_TRUE (service->exportBeatToMidiFile (5, file, 120.0));
    const auto midi = readBack();
    EXPECT_EQ (midi.getNumTracks(), 1);
    // One step is 240 ticks, so the last note starts at 31 * 240 = 7440. Track 4 is muted and
    // missing, and track 2 plays note 40 as set above.
    EXPECT_EQ (noteOns (midi), (std::vector<std::pair<int, int>> { { 0, 36 }, { 17 * 240, 36 }, { 31 * 240, 40 } }));
    const auto* track = midi.getTrack (0);
    const auto& last = track->getEventPointer (track->getNumEvents() - 1)->message;
    EXPECT_TRUE (last.isEndOfTrackMetaEvent());
    // The track ends with the loop, not with its last note: 32 steps * 240 ticks = 7680. That
    // keeps the length right when the file is looped.
    EXPECT_EQ (juce::roundToInt (last.getTimeStamp()), 7680);

    // A second export replaces the file rather than appending to it.
    const auto size = file.getSize();
    ASSERT_TRUE (service->exportBeatToMidiFile (5, file, 120.0));
    EXPECT_EQ (file.getSize(), size);
}

TEST_F (MidiExport, OnlyMutedNotesWriteNothing)
{
    BeatNotes beat;
    beat[1] = { timedNote (3) };
    beat[6] = { timedNote (100) }; // outside the loop below
    storeTracks (0, beat);
    service->setBeatEndBar (0, 3);
    // Track 3 has no notes itself. Track 1 is thus silent, and the note of track 6 is ruled out by
    // both the solo and the loop.
    service->setTrackSoloed (3, true, false); // soloing mutes every other track

    EXPECT_FALSE (service->exportBeatToMidiFile (0, file, 120.0));
    EXPECT_FALSE (file.exists());

    // The decision that there is nothing to write must come before the target is opened, or an
    // existing file would be emptied by a refused export.
    ASSERT_TRUE (file.replaceWithText ("keep me"));
    EXPECT_FALSE (service->exportBeatToMidiFile (0, file, 120.0));
    EXPECT_EQ (file.loadFileAsString(), "keep me");
}

TEST_F (MidiExport, AFileThatCannotBeWrittenIsAFailure)
{
    BeatNotes beat;
    beat[0] = { timedNote (0) };
    storeTracks (0, beat);

    auto folder = rootFolder().getChildFile ("occupied");
    // A folder with something in it cannot be replaced by a file, so the export has to report
    // failure.
    ASSERT_TRUE (folder.getChildFile ("inside.txt").create());
    EXPECT_FALSE (service->exportBeatToMidiFile (0, folder, 120.0));
    EXPECT_FALSE (service->exportBeatToMidiFile (0, rootFolder().getChildFile ("missing/dir/x.mid"), 120.0));
}

// ---- Agreement -----------------------------------------------------------------------------

TEST_F (BeatService, CacheAlwaysEqualsTheTreeThroughRandomEditsUndosAndRedos)
{
    std::mt19937 rng (20261213);
    auto pick = [&rng] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };
    // Steps from -2 to 129 include some outside the beat, which the store must drop. The other
    // fields stay in range.
    auto randomNote = [&] { return BeatEventV3 { pick (-2, 129), pick (0, 20), pick (1, 127), pick (0, 1) == 1, pick (2, 4) }; };
    auto randomNotes = [&] {
        BeatNotes b;
        for (auto& list : b)
        {
            const int n = pick (0, 4);
            for (int i = 0; i < n; ++i)
                list.push_back (randomNote());
            // Puts the notes in step order but leaves repeated steps in, so the service also
            // receives two notes on one step.
            std::stable_sort (list.begin(), list.end(), [] (auto& a, auto& c) { return a.step < c.step; });
        }
        return b;
    };
    auto randomSteps = [&] {
        TrackStepSelection sel;
        // One range of steps is shared by all chosen tracks, and each track is chosen one time in
        // three. The selection can therefore be empty.
        const int first = pick (0, 120), last = pick (first, 127);
        for (int t = 0; t < numTracks; ++t)
            if (pick (0, 2) == 0)
                for (int s = first; s <= last; ++s)
                    sel[(size_t) t].add (s);
        return sel;
    };
    const auto menu = stepops::makeSelectionMenuOperations();

    int undos = 0, redos = 0;
    for (int i = 0; i < 3000; ++i)
    {
        // Of the 14 kinds two undo and two redo, so the history is walked often while edits keep
        // adding to it.
        const int kind = pick (0, 13);
        switch (kind)
        {
            case 0: select (pick (0, 3)); break;
            case 1:
            {
                std::vector<int> tracks;
                for (int t = 0; t < numTracks; ++t)
                    if (pick (0, 1) == 1)
                        tracks.push_back (t);
                service->getUndoManager().beginNewTransaction ("Generate");
                TrackStepSelection masks;
                // One store in four masks a single step and so replaces only that; the others have
                // empty masks and replace whole tracks.
                if (pick (0, 3) == 0)
                    masks[(size_t) pick (0, 11)].add (pick (0, 127));
                service->storeBeatEvents (pick (0, 3), 32, tracks, {}, randomNotes(), masks);
                break;
            }
            case 2: service->setStepVelocity (pick (0, 11), pick (0, 127), pick (1, 127)); break;
            case 3: service->setStepNudge (pick (0, 11), pick (0, 127), pick (0, 20)); break;
            case 4: service->setStepRatchet (pick (0, 11), pick (0, 127), pick (0, 1) == 1); break;
            case 5:
            {
                const auto& item = menu[(size_t) pick (0, (int) menu.size() - 1)];
                service->applyStepOperation (item.label, randomSteps(), item.op, pick (0, 3) != 0, pick (-1, 3));
                break;
            }
            case 6: service->setStepActive (pick (0, 11), pick (0, 127), pick (0, 1) == 1, pick (0, 3) != 0); break;
            case 7:
            {
                const int track = pick (0, 11), step = pick (0, 127);
                const bool on = pick (0, 1) == 1;
                service->setStepActive (track, step, on, true);
                service->setStepActiveInEveryBar (track, step, on);
                break;
            }
            case 8:
            {
                // Starting at 112 at the latest, with at most 16 steps, keeps the exclusive end at
                // or below 128.
                const int start = pick (0, 112);
                service->varySteps ({ pick (0, 11), pick (0, 11) }, start, start + pick (1, 16), randomNotes());
                break;
            }
            case 9:
                if (pick (0, 1) == 0)
                    service->setBeatStartBar (pick (0, 3), pick (0, 3));
                else
                    service->setBeatEndBar (pick (0, 3), pick (3, 7));
                break;
            case 10:
            case 11:
                // undo() returns false when there is nothing left to take back, so only real steps
                // are counted.
                undos += service->getUndoManager().undo() ? 1 : 0;
                break;
            case 12:
            default:
                redos += service->getUndoManager().redo() ? 1 : 0;
                break;
        }
        // Checking after every operation names the first one that broke the agreement, rather than
        // a later one that merely shows it.
        ASSERT_TRUE (cacheAgreesWithTree()) << "after operation " << i << " of kind " << kind;
    }
    // The walk really went back and forth through the history.
    EXPECT_GT (undos, 300);
    // The bound is lower than for undo because a new edit discards what could be redone, which
    // leaves many redo calls without effect.
    EXPECT_GT (redos, 50);

    // All the way back, and forward again.
    while (service->getUndoManager().undo())
        ASSERT_TRUE (cacheAgreesWithTree());
    while (service->getUndoManager().redo())
        ASSERT_TRUE (cacheAgreesWithTree());
    EXPECT_TRUE (cacheAgreesWithTree());
}
} // namespace
