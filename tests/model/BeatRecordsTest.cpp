/*
 * Pins down the track tables, the binary and text forms of notes, and the operations that merge,
 * trim and cut out notes. A note travels as four little-endian 32-bit integers in a binary tree
 * property, through XML text and back. The helpers build such blocks by hand and reduce note lists
 * to their steps, so the codec is also checked against bytes it did not write. The merge tests
 * share a fixture with old and new notes on twelve tracks; a merge changes the slot in place, so
 * the tests that compare against its old content copy it first.
 */
#include "NoteFixtures.h"
#include "model/BeatRecords.h"
#include "model/MidiExportDefaults.h"
#include "model/TrackVocabulary.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace
{
using grovik::BeatEventV3;
using grovik::TrackNotes;

using brindlex::test::timedNote;

// Keeps the list's order and any repeats, so a comparison with its result checks the order of the
// notes as well as which steps are there.
std::vector<int> recordSteps (const TrackNotes& notes)
{
    std::vector<int> s;
    for (const auto& n : notes)
        s.push_back (n.step);
    return s;
}

// Builds stored data independently of the encoder. Four integers make one record (step, nudge,
// velocity, ratchet field), and extraBytes adds a partial tail: eight integers and one extra byte
// give 33 bytes.
juce::var block (std::initializer_list<std::int32_t> ints, size_t extraBytes = 0)
{
    juce::MemoryBlock mb;
    for (auto v : ints)
    {
        // The unsigned copy makes the shifts work on the plain bit pattern, so -1 becomes four
        // 0xff bytes.
        const auto u = (std::uint32_t) v;
        const std::uint8_t bytes[] = { (std::uint8_t) u, (std::uint8_t) (u >> 8), (std::uint8_t) (u >> 16), (std::uint8_t) (u >> 24) };
        mb.append (bytes, 4);
    }
    for (size_t i = 0; i < extraBytes; ++i)
        mb.append ("\x7f", 1);
    return juce::var (std::move (mb));
}

// Goes through real text, not just an XmlElement, so the property has to survive being written as
// a base64 attribute and parsed back into binary data.
juce::var roundTripThroughXmlText (const juce::ValueTree& tree)
{
    const auto text = tree.createXml()->toString();
    const auto parsed = juce::parseXML (text);
    EXPECT_NE (parsed, nullptr);
    return juce::ValueTree::fromXml (*parsed).getProperty ("TrackEventsV3");
}

// The tables share one track index: 5 is "O HAT" on screen, "O_HAT" in file names, peak velocity
// 90 and group 1. Reordering one table alone would give tracks another track's values.
TEST (TrackVocabulary, TrackTableNamesGroupsAndVelocities)
{
    const auto display = grovik::makeTrackDisplayNames();
    const auto files = grovik::makeTrackFileNames();
    const std::array<std::string, 12> expectedDisplay { "KICK", "RIM", "SNARE", "CLAP", "HAT", "O HAT",
                                                        "L TOM", "M TOM", "H TOM", "RIDE", "CRASH", "CABASA" };
    const std::array<std::string, 12> expectedFiles { "KICK", "RIM", "SNARE", "CLAP", "HAT", "O_HAT",
                                                      "L_TOM", "M_TOM", "H_TOM", "RIDE", "CRASH", "CABASA" };
    EXPECT_EQ (display, expectedDisplay);
    EXPECT_EQ (files, expectedFiles);
    EXPECT_EQ (grovik::trackPeakVelocities, (std::vector<int> { 120, 105, 115, 110, 90, 90, 70, 70, 70, 48, 56, 64 }));

    const int expectedGroups[] = { 0, 0, 0, 0, 1, 1, 2, 2, 2, 3, 3, 3 };
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (grovik::trackGroup (t), expectedGroups[t]) << t;
    // Indices on either side of 0 to 11 give -1, not a neighbouring group, so callers have to
    // handle -1 before using the result as an index.
    EXPECT_EQ (grovik::trackGroup (12), -1);
    EXPECT_EQ (grovik::trackGroup (-1), -1);
}

// Reading a stored genre turns the names "Rap", "House" and "Dubstep" into "Mixed", index 7. Other
// text passes through unchanged, and matching is case-sensitive: "hip-hop" stays as it is and has
// index -1.
TEST (TrackVocabulary, GenresAndStoredGenreReading)
{
    const auto names = grovik::makeGenreNames();
    EXPECT_EQ (names[0], "Hip-Hop");
    EXPECT_EQ (names[5], "Drum'n'Bass");
    EXPECT_EQ (names[6], "Random");
    EXPECT_EQ (names[7], "Mixed");
    EXPECT_EQ (grovik::makeBrowserGenreNames(), juce::StringArray ({ "Hip-Hop", "Techno", "Drum'n'Bass", "Mixed" }));

    struct Case { const char* stored; const char* read; int index; };
    for (const auto& c : { Case { "Rap", "Mixed", 7 }, Case { "House", "Mixed", 7 }, Case { "Dubstep", "Mixed", 7 },
                           Case { "Techno", "Techno", 2 }, Case { "Hip-Hop", "Hip-Hop", 0 }, Case { "Random", "Random", 6 },
                           Case { "hip-hop", "hip-hop", -1 }, Case { "", "", -1 } })
    {
        const auto read = grovik::readStoredGenre (c.stored);
        EXPECT_EQ (read, c.read) << c.stored;
        EXPECT_EQ (grovik::genreIndexOf (read), c.index) << c.stored;
    }
}

// The stored numbers do not rise with the level: low, mid and high are stored as 0, 2 and 1.
// Stored 2 therefore means amount 0.5 and stored 1 means 1.0, so stored values must not be
// compared by size.
TEST (TrackVocabulary, LevelSegmentsMapLowMidHighToStoredZeroTwoOne)
{
    EXPECT_EQ (grovik::storedLevelFromSegment (0), 0);
    EXPECT_EQ (grovik::storedLevelFromSegment (1), 2);
    EXPECT_EQ (grovik::storedLevelFromSegment (2), 1);
    // The two conversions must undo each other, or a selected segment would come back as a
    // different one after a save.
    for (int seg = 0; seg < 3; ++seg)
        EXPECT_EQ (grovik::segmentFromStoredLevel (grovik::storedLevelFromSegment (seg)), seg);
    EXPECT_FLOAT_EQ (grovik::levelAmount (0), 0.0f);
    EXPECT_FLOAT_EQ (grovik::levelAmount (2), 0.5f);
    EXPECT_FLOAT_EQ (grovik::levelAmount (1), 1.0f);
    // Adding a layer flag without including it in layerAll, or the reverse, breaks this equality.
    EXPECT_EQ (grovik::layerNotes | grovik::layerLocks | grovik::layerFx, grovik::layerAll);
}

TEST (TrackVocabulary, KeyBuildersAppendThePlainDecimalIndex)
{
    EXPECT_EQ (grovik::trackKey (10), "Track10");
    EXPECT_EQ (grovik::trackKey (3), "Track3");
    EXPECT_EQ (grovik::beatKey (0), "Beat0");
    EXPECT_EQ (grovik::beatKey (15), "Beat15");
    EXPECT_EQ (grovik::promptKey (0), "Prompt0");
    EXPECT_EQ (grovik::trackPitchKey (11), "TrackPitch11");
    EXPECT_EQ (grovik::trackMidiRoutingKey (4), "TrackMidiRouting4");
    EXPECT_EQ (grovik::trackMidiChannelKey (4), "TrackMidiChannel4");
    EXPECT_EQ (grovik::trackSwingKey (7), "TrackSwing7");
    EXPECT_EQ (grovik::padNameKey (12), "Name12");
}

// Both tick scales divide a step into 24 nudges: 240 / 10 and 24000 / 1000. One MIDI tick is thus
// 100 engine ticks, and a bar is 384000 / 24000 = 16 steps. Changing one scale alone would shift
// nudged notes on export.
TEST (TrackVocabulary, MidiExportTimingConstants)
{
    EXPECT_EQ (grovik::MidiExportDefaults::midiTicksPerStep, 240);
    EXPECT_EQ (grovik::MidiExportDefaults::midiTicksPerNudge, 10);
    EXPECT_EQ (grovik::MidiExportDefaults::engineTicksPerStep, 24000);
    EXPECT_EQ (grovik::MidiExportDefaults::engineTicksPerNudge, 1000);
    EXPECT_EQ (grovik::MidiExportDefaults::engineTicksPerBar, 384000);
}

// The fourth integer holds both the ratchet flag and its count. Without a ratchet it is 0,
// whatever count the note carries; with one, the count is held within 2 to 4, so 7 is stored as 4
// and 1 as 2.
TEST (TrackEventsV3, EncodesLittleEndianRecordsWithRatchetField)
{
    struct Case { BeatEventV3 in; std::int32_t ratchetField; };
    for (const auto& c : { Case { timedNote (5, 3, 100, true, 7), 4 }, Case { timedNote (5, 3, 100, false, 3), 0 },
                           Case { timedNote (5, 3, 100, true, 1), 2 }, Case { timedNote (5, 3, 100, true, 3), 3 } })
    {
        const auto v = grovik::encodeTrackEventsV3 ({ c.in });
        const auto* mb = v.getBinaryData();
        ASSERT_NE (mb, nullptr);
        // One note takes four fields of four bytes each.
        ASSERT_EQ (mb->getSize(), 16u);
        EXPECT_EQ (*mb, *block ({ 5, 3, 100, c.ratchetField }).getBinaryData());
    }

    // Byte order is fixed, independent of the machine: 0x01020304 is stored 04 03 02 01.
    const auto v = grovik::encodeTrackEventsV3 ({ timedNote (0x01020304, -1) });
    const auto* bytes = static_cast<const std::uint8_t*> (v.getBinaryData()->getData());
    EXPECT_EQ (bytes[0], 0x04);
    EXPECT_EQ (bytes[3], 0x01);
    EXPECT_EQ (bytes[4], 0xff);
    EXPECT_EQ (bytes[7], 0xff);
}

// Any field other than 0 means a ratchet, even a negative one, and the count is brought into 2 to
// 4: 7 reads as 4, -5 as 2. Field 0 also yields count 2, as the value for notes without a ratchet.
TEST (TrackEventsV3, DecodesRatchetFieldTable)
{
    struct Case { std::int32_t field; bool has; int count; };
    for (const auto& c : { Case { 0, false, 2 }, Case { 1, true, 2 }, Case { 2, true, 2 }, Case { 3, true, 3 },
                           Case { 4, true, 4 }, Case { 7, true, 4 }, Case { -5, true, 2 } })
    {
        const auto notes = grovik::decodeTrackEventsV3 (block ({ 9, 2, 80, c.field }));
        ASSERT_EQ (notes.size(), 1u) << c.field;
        EXPECT_EQ (notes[0].hasRatchet, c.has) << c.field;
        EXPECT_EQ (notes[0].ratchetCount, c.count) << c.field;
        EXPECT_EQ (notes[0].step, 9);
        EXPECT_EQ (notes[0].velocity, 80);
    }
}

// A record is 16 bytes and a partial one at the end is dropped: 33 bytes give two notes, 15 give
// none. Void, text and integer values count as no notes, including text in the legacy form.
TEST (TrackEventsV3, DecodesWholeRecordsOnlyAndNothingFromNonBinaryValues)
{
    EXPECT_EQ (grovik::decodeTrackEventsV3 (block ({ 1, 0, 90, 0, 2, 0, 91, 0 }, 1)).size(), 2u); // 33 bytes
    EXPECT_TRUE (grovik::decodeTrackEventsV3 (block ({ 1, 0, 90 }, 3)).empty());                  // 15 bytes
    EXPECT_TRUE (grovik::decodeTrackEventsV3 (juce::var()).empty());
    EXPECT_TRUE (grovik::decodeTrackEventsV3 (juce::var ("0,0,100;")).empty());
    EXPECT_TRUE (grovik::decodeTrackEventsV3 (juce::var (42)).empty());
}

TEST (TrackEventsV3, DecodeKeepsOrderAndOutOfRangeValuesAsStored)
{
    // A file may hold anything: the codec reports it faithfully and leaves the checks to
    // whoever indexes fixed-size storage with it.
    const auto notes = grovik::decodeTrackEventsV3 (block ({ 500, 0, 100, 0, -3, 99, 300, 0, 4, 0, 0, 0 }));
    ASSERT_EQ (notes.size(), 3u);
    EXPECT_EQ (recordSteps (notes), (std::vector<int> { 500, -3, 4 }));
    EXPECT_EQ (notes[1].nudge, 99);
    EXPECT_EQ (notes[1].velocity, 300);
}

// Covers nudge 20, velocity 1, step 127 and both ratchet states in one list, so a field that is
// swapped or cut short in the text form shows up.
TEST (TrackEventsV3, RoundTripsThroughXmlTextIncludingTheEmptyBlock)
{
    const TrackNotes notes { timedNote (0, 0, 127), timedNote (4, 20, 1, true, 4), timedNote (127, 7, 64, true, 2), timedNote (30, 0, 90, false, 3) };

    juce::ValueTree tree ("Track0");
    tree.setProperty ("TrackEvents", "", nullptr);
    tree.setProperty ("TrackEventsV3", grovik::encodeTrackEventsV3 (notes), nullptr);
    const auto back = grovik::decodeTrackEventsV3 (roundTripThroughXmlText (tree));

    TrackNotes expected = notes;
    expected[3].ratchetCount = 2; // a note without ratchet stores no count
    EXPECT_EQ (back, expected);

    juce::ValueTree empty ("Track1");
    empty.setProperty ("TrackEventsV3", grovik::encodeTrackEventsV3 ({}), nullptr);
    const auto xml = empty.createXml();
    // An empty track is still written as a binary attribute of zero bytes. After reading, it is
    // therefore a present but empty block, distinguishable from a property that was not stored.
    EXPECT_TRUE (xml->hasAttribute ("base64:TrackEventsV3"));
    const auto emptyBack = roundTripThroughXmlText (empty);
    ASSERT_NE (emptyBack.getBinaryData(), nullptr);
    EXPECT_EQ (emptyBack.getBinaryData()->getSize(), 0u);
    EXPECT_TRUE (grovik::decodeTrackEventsV3 (emptyBack).empty());
}

// Values are joined by commas and each record ends with a semicolon, so an empty list gives ""
// while one empty record gives ";". Negative values are written as they are.
TEST (LegacyTrackEvents, TextForm)
{
    EXPECT_EQ (grovik::encodeLegacyTrackEvents ({}), "");
    EXPECT_EQ (grovik::encodeLegacyTrackEvents ({ { 0, 0, 100 }, { 4, 3, 90 } }), "0,0,100;4,3,90;");
    EXPECT_EQ (grovik::encodeLegacyTrackEvents ({ {} }), ";");
    EXPECT_EQ (grovik::encodeLegacyTrackEvents ({ { -1, 12, 5 } }), "-1,12,5;");
}

class MergeEvents : public ::testing::Test
{
protected:
    grovik::BeatNotes slot, fresh;
    grovik::TrackStepSelection masks;

    void SetUp() override
    {
        for (int t = 0; t < 12; ++t)
        {
            // Velocity tells where a note came from after a merge: old ones have 10 plus the track
            // number, new ones 90 to 92. Step 8 is in both lists, with nudge 5 only in the new
            // one.
            slot[(size_t) t] = { timedNote (0, 0, 10 + t), timedNote (8, 0, 10 + t) };
            fresh[(size_t) t] = { timedNote (2, 0, 90), timedNote (4, 0, 91), timedNote (8, 5, 92) };
        }
    }
};

TEST_F (MergeEvents, AllMasksEmptyReplacesOnlyListedTracks)
{
    const auto before = slot;
    grovik::mergeTrackEvents (fresh, slot, {}, masks);
    EXPECT_EQ (slot, before);

    // With no steps masked, a listed track is replaced whole, so its old notes at 0 and 8 both go.
    // The entries 12 and -1 name no track and have to be skipped.
    grovik::mergeTrackEvents (fresh, slot, { 1, 3, 12, -1 }, masks);
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ (slot[(size_t) t], (t == 1 || t == 3) ? fresh[(size_t) t] : before[(size_t) t]) << t;
}

// One non-empty mask switches the whole merge to step mode. Track 2 is replaced at steps 4 and 8
// although it is not listed, and the listed tracks 0, 1 and 5 stay as they were.
TEST_F (MergeEvents, AMaskIgnoresTheTrackListAndReplacesOnlyMaskedSteps)
{
    const auto before = slot;
    masks[2] = { 4, 8 };
    grovik::mergeTrackEvents (fresh, slot, { 0, 1, 5 }, masks);

    for (int t = 0; t < 12; ++t)
    {
        if (t != 2)
        {
            EXPECT_EQ (slot[(size_t) t], before[(size_t) t]) << t;
        }
    }

    // The new note at step 2 is left out because its step is not masked.
    EXPECT_EQ (recordSteps (slot[2]), (std::vector<int> { 0, 4, 8 }));
    EXPECT_EQ (slot[2][0].velocity, 12); // step 0 is not masked: kept
    EXPECT_EQ (slot[2][1].velocity, 91);
    EXPECT_EQ (slot[2][2].nudge, 5);     // step 8 was replaced by the new note
}

TEST_F (MergeEvents, LegacyListsMergeByTheirFirstValue)
{
    grovik::LegacyBeatEvents slotLegacy, freshLegacy;
    slotLegacy[2] = { { 8, 0, 1 }, { 0, 0, 2 }, {} };
    freshLegacy[2] = { { 4, 0, 3 }, { 6, 0, 4 } };
    freshLegacy[5] = { { 4, 0, 5 } };
    masks[2] = { 4, 8 };

    grovik::mergeLegacyEvents (freshLegacy, slotLegacy, { 5 }, masks);
    // Old 8 is removed and new 4 added, both being masked, while new 6 is not. The empty record
    // has no first value to match, so it stays, and the result is ordered with it in front.
    EXPECT_EQ (slotLegacy[2], (grovik::LegacyTrackEvents { {}, { 0, 0, 2 }, { 4, 0, 3 } }));
    EXPECT_TRUE (slotLegacy[5].empty());
}

// Notes on one track are enough to trim the legacy lists of another: track 7 has the note, track 0
// is trimmed. For a length of 32, step 127 stays and 128 goes; without notes even 300 stays.
TEST (BeatSlot, TrimLegacyEventsOnlyWhileTheBeatHasNotes)
{
    grovik::LegacyBeatEvents legacy;
    legacy[0] = { { 0, 0, 100 }, { 127, 0, 100 }, { 128, 0, 100 }, { 300, 0, 1 } };

    grovik::BeatSlot silent (32, legacy, {});
    silent.trimLegacyEvents();
    EXPECT_EQ (silent.legacyEvents[0].size(), 4u);

    grovik::BeatNotes notes;
    notes[7] = { timedNote (3) };
    grovik::BeatSlot withNotes (32, legacy, notes);
    withNotes.trimLegacyEvents();
    EXPECT_EQ (withNotes.legacyEvents[0], (grovik::LegacyTrackEvents { { 0, 0, 100 }, { 127, 0, 100 } }));
    EXPECT_EQ (withNotes.events[7].size(), 1u);

    grovik::BeatSlot shortBeat (4, legacy, notes);
    shortBeat.trimLegacyEvents();
    EXPECT_EQ (shortBeat.legacyEvents[0], (grovik::LegacyTrackEvents { { 0, 0, 100 } }));
}

// Steps become relative to the first selected step, whether or not a note is there: with 32 and 40
// selected, the note at 40 lands on 8. Steps that are not selected are left out, which also drops
// 500 and -2.
TEST (EventsAtSteps, MovesSelectedNotesToTheFirstListedStep)
{
    grovik::BeatNotes notes;
    notes[4] = { timedNote (16, 1), timedNote (17, 2), timedNote (18, 3) };
    notes[5] = { timedNote (3) };
    notes[6] = { timedNote (40), timedNote (500), timedNote (-2) }; // 500 and -2 as a damaged file could hold them
    grovik::TrackStepSelection sel;
    sel[4] = { 16, 18 };
    sel[5] = { 8, 9 };
    sel[6] = { 32, 40 };

    const auto result = grovik::eventsAtSteps (notes, sel);
    ASSERT_EQ (result.size(), 3u);
    EXPECT_EQ (recordSteps (result.at (4)), (std::vector<int> { 0, 2 }));
    EXPECT_EQ (result.at (4)[1].nudge, 3);
    // A track with selected steps but no notes on them gets an empty entry, whereas a track with
    // no selection gets no entry at all.
    EXPECT_TRUE (result.at (5).empty());
    EXPECT_EQ (recordSteps (result.at (6)), (std::vector<int> { 8 }));
    EXPECT_EQ (result.count (0), 0u);
}
} // namespace
