// The one reader of the project format (host states and presets): versions, whole numbers,
// note records, the elements it keeps, and what a loaded project then saves.

#include "SavedProjectText.h"
#include "ProjectStateTestDoubles.h"
#include "UnknownElements.h"

#include "library/PresetService.h"
#include "model/ProjectStateReader.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
using namespace brindlex::test;
using namespace grovik;

// A saved project with notes on pad 2, changed as a file could be changed.
juce::String editedSave (const std::function<void (juce::XmlElement&)>& edit)
{
    // The edit starts from text the service's own save wrote, so whatever a case changes is the
    // one difference from a project the reader accepts.
    ServiceFixture source;
    BeatNotes notes;
    // A note is step, nudge, velocity, ratchet switch and ratchet count. Track 0 gets a plain note
    // on step 0, and one on step 8 with nudge 3, velocity 90 and 3 ratchets.
    notes[0] = { { 0, 0, 120, false, 2 }, { 8, 3, 90, true, 3 } };
    source.service->storeBeatEvents (2, 32, { 0 }, LegacyBeatEvents {}, notes, {});
    juce::String problem;
    auto xml = parseCheckedXml (saveText (*source.service), problem);
    edit (*xml);
    return xml->toString();
}

// Returns a reference into the caller's document, so attributes set on it end up in the edited
// text. The root must still hold the beats node with this pad's child, because getChildByName
// gives null for a missing name.
juce::XmlElement& beatElement (juce::XmlElement& root, int pad)
{
    return *root.getChildByName (nodes::beats)->getChildByName (beatKey (pad));
}

// Track elements sit one level below the pad, inside its tracks node. The same precondition holds
// for that node and for the track key.
juce::XmlElement& trackElement (juce::XmlElement& root, int pad, int track)
{
    return *beatElement (root, pad).getChildByName (nodes::tracks)->getChildByName (trackKey (track));
}

// Creates the rack element when the save has none, so a case can set a rack attribute either way.
// The new element belongs to the root.
juce::XmlElement& fxRackElement (juce::XmlElement& root)
{
    auto* rack = root.getChildByName (nodes::fxRack);
    return rack != nullptr ? *rack : *root.createNewChildElement (nodes::fxRack);
}

// Notes as a file holds them: 16-byte records {step, nudge, velocity, ratchet field} as JUCE's
// base64 text, with whatever values the file has.
void setStoredNotes (juce::XmlElement& track, const std::vector<std::array<std::int32_t, 4>>& records)
{
    // Fields are written without a range check, so a test can store values that the reader has to
    // refuse. The record { 4, 0, 1000, 0 } becomes 16 bytes, with 1000 stored as E8 03 00 00.
    juce::MemoryOutputStream out;
    for (const auto& record : records)
        for (auto field : record)
            out.writeInt (field); // little-endian, as the records are
    track.removeAttribute ("base64:TrackEventsV3");
    // JUCE's text form is the byte count, a dot and then the characters, so one record starts with
    // "16.". The "base64:" prefix in the attribute name makes ValueTree::fromXml turn the text
    // back into binary data under the name that follows it.
    track.setAttribute ("base64:TrackEventsV3", out.getMemoryBlock().toBase64Encoding());
}

TEST (ProjectStateReader, VersionsAreComparedAsWholeNumbers)
{
    // Blanks around the number and leading zeros still read as 2, while a fraction, trailing
    // letters or a sign do not. 18446744073709551618 is 2 to the power 64 plus 2, so a 64-bit wrap
    // would also arrive at 2 and must not be accepted.
    const std::pair<const char*, ProjectRefusal> cases[] = {
        { "2", ProjectRefusal::none },
        { " 2 ", ProjectRefusal::none },
        { "002", ProjectRefusal::none },
        { "2.9", ProjectRefusal::incompatibleVersion },
        { "2abc", ProjectRefusal::incompatibleVersion },
        { "4294967298", ProjectRefusal::incompatibleVersion }, // 2 after a 32-bit wrap
        { "18446744073709551618", ProjectRefusal::incompatibleVersion },
        { "-2", ProjectRefusal::incompatibleVersion },
        { "", ProjectRefusal::incompatibleVersion },
        { "1", ProjectRefusal::incompatibleVersion },
        { "3", ProjectRefusal::incompatibleVersion },
    };
    for (const auto& [version, refusal] : cases)
    {
        SCOPED_TRACE (version);
        // The init capture copies the pointer under a new name, because C++17 does not let a
        // lambda capture a structured binding directly.
        const auto read = readProjectStateText (editedSave ([v = version] (juce::XmlElement& x) { x.setAttribute (keys::projectVersion, v); }));
        EXPECT_EQ (read.refusal, refusal);
        EXPECT_EQ (read.project.isValid(), refusal == ProjectRefusal::none);
    }

    // A version that is absent counts as a different failure from one that is wrong: the text is
    // then not recognised as this format, and the user sees another message.
    const auto missing = readProjectStateText (editedSave ([] (juce::XmlElement& x) { x.removeAttribute (keys::projectVersion); }));
    EXPECT_EQ (missing.refusal, ProjectRefusal::unknownFormat);
    EXPECT_EQ (projectRefusalMessage (missing.refusal), "Error - unknown format");
    EXPECT_EQ (projectRefusalMessage (ProjectRefusal::incompatibleVersion), "Error - incompatible version");
    // The version is right here but the root is called Project instead of ProjectState, so the
    // root's name alone is enough for a refusal.
    EXPECT_EQ (readProjectStateText ("<Project ProjectVersion=\"2\"/>").refusal, ProjectRefusal::unknownFormat);
}

TEST (ProjectStateReader, ValuesThatAreNotWholeNumbersInRangeOrNotesThatCannotPlayAreRefused)
{
    using Edit = std::function<void (juce::XmlElement&)>;
    // Several values are picked to look valid after a careless conversion: 4294967356 is 2 to the
    // power 32 plus 60, and 4294967303 is that power plus 7. The note cases sit on or beyond the
    // limits: nudge 21 is refused where 20 loads, step 128 where 127 loads, and velocity 0 where 1
    // loads. In "3.AA/A" the length is right for 3 bytes, so the slash is what fails.
    const std::pair<const char*, Edit> cases[] = {
        { "loop bar 1e308", [] (juce::XmlElement& x) { beatElement (x, 3).setAttribute (keys::startBeat, "1e308"); } },
        { "loop bar 2.5", [] (juce::XmlElement& x) { beatElement (x, 3).setAttribute (keys::endBeat, "2.5"); } },
        { "pad note 4294967356", [] (juce::XmlElement& x) { beatElement (x, 0).setAttribute (keys::beatPitch, "4294967356"); } },
        { "MIDI channel 1x",
          [] (juce::XmlElement& x) { x.getChildByName (nodes::trackMidiRoutings)->setAttribute (trackMidiChannelKey (2), "1x"); } },
        { "notes in standard base64",
          [] (juce::XmlElement& x) { trackElement (x, 2, 0).setAttribute ("base64:TrackEventsV3", "AAAAAAAAAABkAAAAAAAAAA=="); } },
        { "notes as plain text",
          [] (juce::XmlElement& x)
          {
              auto& t = trackElement (x, 2, 0);
              // The encoded attribute has to go first. If it stayed, the track would still hold
              // readable notes beside the plain text.
              t.removeAttribute ("base64:TrackEventsV3");
              t.setAttribute ("TrackEventsV3", "0,0,100;");
          } },
        // JUCE's reader allocates the size the text states before reading a character.
        { "notes stating 2147483648 bytes",
          [] (juce::XmlElement& x) { trackElement (x, 2, 0).setAttribute ("base64:TrackEventsV3", "2147483648."); } },
        { "notes stating more bytes than their text holds",
          [] (juce::XmlElement& x) { trackElement (x, 2, 0).setAttribute ("base64:TrackEventsV3", "400000000.AAAA"); } },
        { "notes with a character outside the alphabet",
          [] (juce::XmlElement& x) { trackElement (x, 2, 0).setAttribute ("base64:TrackEventsV3", "3.AA/A"); } },
        { "velocity 1000", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, 0, 1000, 0 } }); } },
        { "velocity -3", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, 0, -3, 0 } }); } },
        { "velocity 0", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, 0, 0, 0 } }); } },
        { "nudge 9999999", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, 9999999, 100, 0 } }); } },
        { "nudge -9999999", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, -9999999, 100, 0 } }); } },
        { "nudge 21", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 5), { { 4, 21, 100, 0 } }); } },
        { "step -1", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 15, 11), { { -1, 0, 100, 0 } }); } },
        { "step 128", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 15, 11), { { 128, 0, 100, 0 } }); } },
        // Integer values whose readers clamp: a plain conversion would read these as 1, 2 or a wrapped value.
        { "density level 1e308",
          [] (juce::XmlElement& x)
          { x.getChildByName (nodes::prompts)->getChildByName ("Prompt0")->setAttribute (keys::promptDensityLevel, "1e308"); } },
        { "held tracks 2.5", [] (juce::XmlElement& x) { x.setAttribute (keys::heldTracks, "2.5"); } },
        { "pad layers 4294967303", [] (juce::XmlElement& x) { x.setAttribute (keys::padLayers, "4294967303"); } },
        { "MIDI routing 1x",
          [] (juce::XmlElement& x) { x.getChildByName (nodes::trackMidiRoutings)->setAttribute (trackMidiRoutingKey (4), "1x"); } },
        { "FX row effect 1e308", [] (juce::XmlElement& x) { fxRackElement (x).setAttribute ("RowFx2", "1e308"); } },
        { "mutate level 2abc",
          [] (juce::XmlElement& x) { x.getChildByName (nodes::temporaryProjectState)->setAttribute (keys::mutateLocksLevel, "2abc"); } },
    };

    for (const auto& [name, edit] : cases)
    {
        SCOPED_TRACE (name);
        // Each case edits a newly made save, so one case's damage cannot cause the refusal of the
        // next.
        const auto read = readProjectStateText (editedSave (edit));
        EXPECT_EQ (read.refusal, ProjectRefusal::unknownFormat);
        // A refusal must come with a text saying what was wrong, and without a project that a
        // caller could load by mistake.
        EXPECT_TRUE (read.problem.isNotEmpty());
        EXPECT_FALSE (read.project.isValid());
    }
}

TEST (ProjectStateReader, NotesLoadInStepOrderWithTheRatchetCountsTheRecordReads)
{
    // The records are stored in the order 9, 3, 5 to show that the reader sorts them by step.
    // Their ratchet fields 0, 7 and 1 are expected to read as off with count 2, on with count 4,
    // and on with count 2.
    const auto text = editedSave ([] (juce::XmlElement& x)
                                  { setStoredNotes (trackElement (x, 4, 2), { { 9, 0, 80, 0 }, { 3, 20, 1, 7 }, { 5, 0, 127, 1 } }); });
    const auto read = readProjectStateText (text);
    ASSERT_TRUE (read.accepted()) << read.problem;

    ServiceFixture target;
    ASSERT_TRUE (target.service->loadProjectState (read.project));
    const TrackNotes expected { { 3, 20, 1, true, 4 }, { 5, 0, 127, true, 2 }, { 9, 0, 80, false, 2 } };
    EXPECT_EQ (target.service->getBeatSlot (4)->events[2], expected);
    // The slot and the encoded property in the beat tree are checked separately, since agreement
    // of one says nothing about the other.
    EXPECT_EQ (decodeTrackEventsV3 (target.service->getBeatTrackTree (4, 2)[keys::trackEventsV3]), expected);

    // What was loaded is what is saved, and saving it again changes nothing.
    const auto saved = saveText (*target.service);
    ServiceFixture again;
    ASSERT_TRUE (again.service->loadProjectState (readProjectStateText (saved).project));
    EXPECT_EQ (saveText (*again.service), saved);
}

TEST (ProjectStateReader, OnlyTheFormatsElementsAreKeptSoASaveStaysTheSizeOfTheProject)
{
    ServiceFixture source;
    // The size of an untouched project is the yardstick for both length checks below.
    const auto clean = saveText (*source.service);

    // Unknown elements in every corner, each a chain 20 deep, and repeats of defined ones.
    const auto bloated = editedSave ([] (juce::XmlElement& x)
    {
        const auto chain = addUnknownChains;
        chain (x, 50);
        chain (*x.getChildByName (nodes::beats), 50);
        chain (beatElement (x, 7), 50);
        chain (trackElement (x, 7, 3), 50);
        chain (*x.getChildByName (nodes::trackPitches), 50);
        chain (*x.getChildByName (nodes::temporaryProjectState), 50);
        x.getChildByName (nodes::beats)->addTextElement ("stray text");
        // This is a second beats element after the real one. Its "Second" attribute is a marker:
        // if the repeat were kept or merged, the word would turn up in the final save.
        auto* second = x.createNewChildElement (nodes::beats);
        second->createNewChildElement ("Beat0")->setAttribute ("Second", 1);
        auto* mappings = x.getChildByName (nodes::beatMappings);
        // These come on top of the mappings the save already has, one per pad, so a correct read
        // has to cut the list back to numPads.
        for (int i = 0; i < 100; ++i)
            mappings->createNewChildElement (nodes::beatMapping)->setAttribute (keys::mappingMidiPitch, 60);
    });
    // Guards the test itself: unless the input really is more than ten times larger, the small
    // save at the end would prove nothing.
    ASSERT_GT (bloated.length(), 10 * clean.length());

    const auto read = readProjectStateText (bloated);
    ASSERT_TRUE (read.accepted()) << read.problem;
    EXPECT_EQ (read.project.getChildWithName (nodes::beatMappings).getNumChildren(), numPads);

    ServiceFixture target;
    ASSERT_TRUE (target.service->loadProjectState (read.project));
    const auto saved = saveText (*target.service);
    // The margin of 2000 characters leaves room for the two notes on pad 2, which the clean save
    // does not have, yet is far below what the added elements take.
    EXPECT_LT (saved.length(), clean.length() + 2000);
    EXPECT_FALSE (saved.contains ("Unknown"));
    EXPECT_FALSE (saved.contains ("Second"));
    // Dropping the unknown elements must not cost any real content, so the two notes from
    // editedSave still have to be there.
    EXPECT_EQ (target.service->getBeatSlot (2)->events[0].size(), 2u);
}

// Reading a document again after it was changed: what the format does not define (the
// processor's elements) changing or going gives the earlier result itself; a change of the
// project is read afresh, checks included.
TEST (ProjectStateReader, AReadAgainReusesTheEarlierResultOnlyWhileTheProjectIsUnchanged)
{
    juce::String problem;
    // CustomKit plays the part of data that is stored in the same document but does not belong to
    // the project format.
    const auto document = parseCheckedXml (editedSave ([] (juce::XmlElement& x)
                                                       { x.createNewChildElement ("CustomKit")->setAttribute ("path", "a.wav"); }),
                                           problem);
    ASSERT_NE (document, nullptr) << problem;
    const auto earlier = readProjectState (*document);
    ASSERT_TRUE (earlier.accepted()) << earlier.problem;

    struct Case
    {
        const char* what;
        std::function<void (juce::XmlElement&)> change;
        // Says whether the second read must hand back the very tree of the earlier result, as
        // opposed to a new one with its own content.
        bool sameTree;
        bool accepted;
    };
    // The root attribute case writes whichever sync value the document does not have, so it is a
    // real change. The last two cases change the project into something refused, which shows that
    // the earlier acceptance is not carried over.
    const Case cases[] = {
        { "nothing", [] (juce::XmlElement&) {}, true, true },
        { "the processor's element goes", [] (juce::XmlElement& x) { x.removeChildElement (x.getChildByName ("CustomKit"), true); },
          true, true },
        { "an element the format does not define", [] (juce::XmlElement& x) { x.createNewChildElement ("LFOs"); }, true, true },
        { "a root attribute",
          [] (juce::XmlElement& x) { x.setAttribute (keys::isSyncEnabled, x.getIntAttribute (keys::isSyncEnabled, 1) == 0 ? "1" : "0"); },
          false, true },
        { "a note", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 0), { { 1, 0, 100, 0 } }); }, false, true },
        { "a note outside the beat", [] (juce::XmlElement& x) { setStoredNotes (trackElement (x, 2, 0), { { 128, 0, 100, 0 } }); },
          false, false },
        { "the version", [] (juce::XmlElement& x) { x.setAttribute (keys::projectVersion, 3); }, false, false },
    };
    for (const auto& c : cases)
    {
        // Copying an XmlElement copies its children too, so every case starts from the document
        // that the earlier result was read from.
        juce::XmlElement changed (*document);
        c.change (changed);
        const auto again = rereadProjectState (changed, earlier);
        EXPECT_EQ (again.accepted(), c.accepted) << c.what << ": " << again.problem;
        // Comparing ValueTrees with == asks whether both refer to the same underlying node, so an
        // equal copy would not count as reuse.
        EXPECT_EQ (again.project == earlier.project, c.sameTree) << c.what;
        // A complete read of the changed document is the reference: taking the shortcut must lead
        // to the same verdict and to an equivalent project.
        const auto fresh = readProjectState (changed);
        EXPECT_EQ (fresh.accepted(), again.accepted()) << c.what;
        // A refused read has no valid project, so the trees are compared only if both reads were
        // accepted.
        if (fresh.accepted() && again.accepted())
        {
            EXPECT_TRUE (again.project.isEquivalentTo (fresh.project)) << c.what;
        }
    }
}

TEST (ProjectStateReader, AProjectWithoutBeatTreesGetsThemSoEditsReachTheSave)
{
    // The texts lack the trees at different depths: a beats node without pads, no beats node, and
    // a pad 5 that has track 0 but not track 7, which is the track edited below.
    for (const char* text : { "<ProjectState ProjectVersion=\"2\"><Beats/></ProjectState>",
                              "<ProjectState ProjectVersion=\"2\"/>",
                              "<ProjectState ProjectVersion=\"2\"><Beats><Beat5><Tracks><Track0/></Tracks></Beat5></Beats></ProjectState>" })
    {
        // Presets and host states enter the service by different calls, and both have to fill in
        // what the text leaves out.
        for (const bool asPreset : { false, true })
        {
            SCOPED_TRACE (juce::String (text) + (asPreset ? " as a preset" : " as a host state"));
            ServiceFixture target;
            if (asPreset)
            {
                auto& presets = target.service->getPresetService();
                ASSERT_TRUE (presets.presetFolder.createDirectory());
                const auto file = presets.presetFolder.getChildFile ("Bare.rvlpreset");
                ASSERT_TRUE (file.replaceWithText (text));
                ASSERT_TRUE (presets.loadPresetFile (file, "Bare"));
            }
            else
            {
                const auto read = readProjectStateText (text);
                ASSERT_TRUE (read.accepted()) << read.problem;
                ASSERT_TRUE (target.service->loadProjectState (read.project));
            }
            // The step calls below name a track and a step but no pad. They act on the selected
            // pad, so the selection has to come first.
            target.service->setSelectedBeatSlot (5);
            target.service->setStepActive (7, 12, true, true);
            target.service->setStepVelocity (7, 12, 64);

            // Reading the notes back from a save in another instance shows that the edit reached
            // the saved tree as well as the slot in memory.
            ServiceFixture reloaded;
            ASSERT_TRUE (reloaded.service->loadProjectState (readProjectStateText (saveText (*target.service)).project));
            const TrackNotes expected { { 12, 0, 64, 0 } };
            EXPECT_EQ (target.service->getBeatSlot (5)->events[7], expected);
            EXPECT_EQ (reloaded.service->getBeatSlot (5)->events[7], expected);
            // Pad 0 appears in none of the three texts, so its end bar of 7 is the default it was
            // given when its tree was made.
            EXPECT_EQ (reloaded.service->getBeatEndBar (0), 7);
        }
    }
}

TEST (ProjectStateReader, WholeNumbers)
{
    // An empty optional means refused. A double passes if it has no fraction, so 3.0 gives 3 and
    // 2.5 gives nothing, and true counts as 1. A plus sign is refused. So is 9223372036854775807,
    // although it would fit into 64 bits, while the 18-digit 922337203685477580 is read.
    const std::pair<juce::var, std::optional<juce::int64>> cases[] = {
        { "2", 2 },          { " -17 ", -17 },   { "0007", 7 },       { 5, 5 },
        { 3.0, 3 },          { true, 1 },        { "2.9", {} },       { "2abc", {} },
        { "1e308", {} },     { "", {} },         { "-", {} },         { "+2", {} },
        { 2.5, {} },         { "9223372036854775807", {} },            { "922337203685477580", 922337203685477580 },
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ (readWholeNumber (value), expected) << value.toString();
}
} // namespace
