/*
 * These tests pin down the layout of the project trees and the rules for reading them. The default
 * trees are turned into XML and compared by name, order and value, so renaming or reordering a
 * property shows up here. Other tests send a tree through XML text and back, since numbers and
 * flags then return as strings, and check that the read helpers still give the right values. The
 * rest cover absent, out-of-range and outdated values, where the helpers supply a default or a
 * replacement.
 */
#include "model/BeatRecords.h"
#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

// Returns the names in written order. StringArray equality depends on order, so the comparisons
// below also fix the sequence of attributes.
juce::StringArray attributeNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (int i = 0; i < e.getNumAttributes(); ++i)
        names.add (e.getAttributeName (i));
    return names;
}

// Looks at direct children only, so each level of the tree has to be checked by itself.
juce::StringArray childNames (const juce::XmlElement& e)
{
    juce::StringArray names;
    for (auto* c : e.getChildIterator())
        names.add (c->getTagName());
    return names;
}

// Makes the full trip through text. If the text does not parse, the result is an invalid tree,
// which callers can detect with isValid().
juce::ValueTree throughXmlText (const juce::ValueTree& tree)
{
    const auto parsed = juce::parseXML (tree.toXmlString());
    return parsed != nullptr ? juce::ValueTree::fromXml (*parsed) : juce::ValueTree();
}

TEST (ProjectTree, DefaultProjectWritesItsPropertiesAndChildrenInOrder)
{
    // The root is only a wrapper; the project itself is its single child.
    const auto root = makeStateRoot (makeDefaultProjectState());
    ASSERT_EQ (root.getNumChildren(), 1);
    const auto xml = root.getChild (0).createXml();
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getTagName(), "ProjectState");
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ({ "IsSyncEnabled", "ProjectVersion", "projectUUID", "presetName",
                                                           "MidiModeKey", "PromptCount", "BeatCount" }));
    EXPECT_EQ (xml->getStringAttribute ("IsSyncEnabled"), "1");
    EXPECT_EQ (xml->getStringAttribute ("ProjectVersion"), "2");
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Default");
    EXPECT_EQ (xml->getStringAttribute ("MidiModeKey"), "0");
    EXPECT_EQ (xml->getStringAttribute ("PromptCount"), "1");
    EXPECT_EQ (xml->getStringAttribute ("BeatCount"), "16");
    const auto uuid = xml->getStringAttribute ("projectUUID");
    // The identity differs on each run, so only its form can be checked: 32 lower-case hex digits
    // without dashes.
    EXPECT_EQ (uuid.length(), 32);
    EXPECT_TRUE (uuid.containsOnly ("0123456789abcdef")) << uuid;

    EXPECT_EQ (childNames (*xml), juce::StringArray ({ "Prompts", "TrackPitches", "TrackMidiRoutings", "Beats" }));

    const auto* prompt = xml->getChildByName ("Prompts")->getChildByName ("Prompt0");
    ASSERT_NE (prompt, nullptr);
    EXPECT_EQ (attributeNames (*prompt), juce::StringArray ({ "PromptGenre", "PromptTemperature", "DurationInBeats",
                                                              "PromptComplexityLevel", "PromptDensityLevel", "PromptIntensityLevel" }));
    EXPECT_EQ (prompt->getStringAttribute ("PromptGenre"), "Hip-Hop");
    EXPECT_EQ (prompt->getStringAttribute ("PromptDensityLevel"), "1");
    EXPECT_EQ (prompt->getStringAttribute ("PromptIntensityLevel"), "0");
    EXPECT_EQ (prompt->getDoubleAttribute ("PromptTemperature", -1.0), 0.0);

    const auto* pitches = xml->getChildByName ("TrackPitches");
    // One pitch per track, by track index. The values do not rise evenly, so they have to be
    // listed.
    const int expectedPitches[] = { 36, 37, 38, 39, 42, 46, 41, 47, 43, 51, 49, 69 };
    ASSERT_EQ (pitches->getNumAttributes(), 12);
    for (int t = 0; t < 12; ++t)
    {
        EXPECT_EQ (pitches->getAttributeName (t), "TrackPitch" + juce::String (t));
        EXPECT_EQ (pitches->getIntAttribute ("TrackPitch" + juce::String (t)), expectedPitches[t]);
    }

    const auto* routings = xml->getChildByName ("TrackMidiRoutings");
    // Two attributes per track, alternating routing and channel. Track t sits at positions 2t and
    // 2t + 1, which puts track 11 at 22 and 23.
    ASSERT_EQ (routings->getNumAttributes(), 24);
    EXPECT_EQ (routings->getAttributeName (0), "TrackMidiRouting0");
    EXPECT_EQ (routings->getAttributeName (1), "TrackMidiChannel0");
    EXPECT_EQ (routings->getAttributeName (22), "TrackMidiRouting11");
    EXPECT_EQ (routings->getAttributeValue (22), "0");
    EXPECT_EQ (routings->getAttributeValue (23), "1");

    const auto* beats = xml->getChildByName ("Beats");
    ASSERT_EQ (beats->getNumChildElements(), 16);
    for (int n = 0; n < 16; ++n)
    {
        const auto* beat = beats->getChildElement (n);
        EXPECT_EQ (beat->getTagName(), "Beat" + juce::String (n));
        EXPECT_EQ (attributeNames (*beat), juce::StringArray ({ "BeatCount", "StartBeatKey", "EndBeatKey", "BeatPitchKey" }));
        // The same attribute name is used at two levels: 16 on the project element and 32 on each
        // beat.
        EXPECT_EQ (beat->getStringAttribute ("BeatCount"), "32");
        EXPECT_EQ (beat->getStringAttribute ("StartBeatKey"), "0");
        EXPECT_EQ (beat->getStringAttribute ("EndBeatKey"), "7");
        // Beat pitches rise by one from 36, so the sixteen beats cover 36 to 51.
        EXPECT_EQ (beat->getIntAttribute ("BeatPitchKey"), 36 + n);

        const auto* tracks = beat->getChildByName ("Tracks");
        ASSERT_NE (tracks, nullptr);
        ASSERT_EQ (tracks->getNumChildElements(), 12);
        for (int t = 0; t < 12; ++t)
        {
            const auto* track = tracks->getChildElement (t);
            EXPECT_EQ (track->getTagName(), "Track" + juce::String (t));
            // JUCE writes a binary property to XML under a "base64:" prefix. In the tree the
            // property is plain TrackEventsV3, which is the name the next test reads.
            EXPECT_EQ (attributeNames (*track), juce::StringArray ({ "TrackEvents", "base64:TrackEventsV3" }));
            EXPECT_EQ (track->getStringAttribute ("TrackEvents"), "");
        }
    }
}

TEST (ProjectTree, DefaultProjectSurvivesXmlTextWithBinaryNotesAndTextValues)
{
    // Passing a fixed identity lets the test compare it literally after the round trip.
    auto project = makeDefaultProjectState ("0123456789abcdef0123456789abcdef");
    const auto back = throughXmlText (project);
    ASSERT_TRUE (back.isValid());
    // The trees count as equivalent although numbers have become text, because juce::var converts
    // between types when it compares with ==.
    EXPECT_TRUE (back.isEquivalentTo (project));

    // The last track of the last beat is used, so the whole depth and length of the tree must have
    // survived.
    const auto track = back.getChildWithName ("Beats").getChildWithName ("Beat15").getChildWithName ("Tracks").getChildWithName ("Track11");
    const auto v3 = track.getProperty ("TrackEventsV3");
    // Empty notes must come back as a binary block of size 0. If they returned as text or as
    // nothing, getBinaryData() would be null.
    ASSERT_NE (v3.getBinaryData(), nullptr);
    EXPECT_EQ (v3.getBinaryData()->getSize(), 0u);

    // Read back as text, the values still convert.
    EXPECT_TRUE (back.getProperty ("IsSyncEnabled").isString());
    // The fallbacks passed here differ from the expected results, so a lookup that missed the
    // property could not pass by luck.
    EXPECT_TRUE (readBool (back, keys::isSyncEnabled, false));
    EXPECT_EQ (readInt (back, keys::projectVersion, 0), 2);
    EXPECT_EQ (readInt (back.getChildWithName ("Beats").getChildWithName ("Beat4"), keys::beatPitch, 0), 40);
    EXPECT_EQ (readString (back, keys::projectUUID), "0123456789abcdef0123456789abcdef");
}

TEST (ProjectTree, EveryNewProjectGetsItsOwnIdentity)
{
    // Each call with no argument generates a new identity, so two projects made in a row can be
    // told apart.
    const auto a = makeDefaultProjectState().getProperty (keys::projectUUID).toString();
    const auto b = makeDefaultProjectState().getProperty (keys::projectUUID).toString();
    EXPECT_NE (a, b);
    EXPECT_TRUE (makeProjectUuid().containsOnly ("0123456789abcdef"));
}

TEST (ProjectTree, TemporaryTreesInOrder)
{
    const auto temp = makeDefaultTemporaryProjectState();
    const auto xml = temp.createXml();
    // Solo mode, selection and the randomiser settings are kept in this tree, apart from the
    // project tree checked above.
    EXPECT_EQ (attributeNames (*xml), juce::StringArray ({ "SelectedGeneratedBeatSlotID", "SelectedPromptBeatID", "IsInSoloMode",
                                                           "MidiModeKey", "RandomiserCycleKey", "RandomiserAmountKey" }));
    EXPECT_EQ (childNames (*xml), juce::StringArray ({ "Tracks" }));
    const auto* tracks = xml->getChildByName ("Tracks");
    ASSERT_EQ (tracks->getNumChildElements(), 12);
    // The last of the twelve tracks stands for the others.
    EXPECT_EQ (attributeNames (*tracks->getChildElement (11)), juce::StringArray ({ "IsTrackSelected", "IsTrackMute", "IsTrackSolo" }));
    EXPECT_EQ (tracks->getChildElement (11)->getTagName(), "Track11");

    // The amount is the single-precision 0.01 widened, and comes back from text exactly.
    EXPECT_EQ (readDouble (temp, keys::randomiserAmount, 0.0), (double) 0.01f);
    EXPECT_EQ (readDouble (throughXmlText (temp), keys::randomiserAmount, 0.0), (double) 0.01f);

    const auto super = makeDefaultSuperTemporaryProjectState();
    EXPECT_EQ (attributeNames (*super.createXml()), juce::StringArray ({ "IsEventGenerationRunning", "IsBeatGeneratedKey",
                                                                         "MessageLabel", "SelectedBeatEditorBarID" }));
    EXPECT_EQ (super.getNumChildren(), 0);
}

TEST (ProjectTree, AbsentValuesReadAsTheirDefaults)
{
    auto project = makeDefaultProjectState();
    const auto temp = makeDefaultTemporaryProjectState();

    // An absent property reads as 7, while a stored 0 reads as 0 in the cases below. Removing the
    // property is therefore not the same as setting it to 0.
    EXPECT_EQ (readPadLayers (project), 7);
    EXPECT_EQ (readHeldMask (project, keys::heldTracks), 0);
    EXPECT_EQ (readHeldMask (project, keys::heldFxRows), 0);
    EXPECT_EQ (readHeldMask (project, keys::heldLockParams), 0);
    EXPECT_EQ (readInt (temp, keys::mutateLocksLevel, defaults::mutateLocksLevel), 0);
    EXPECT_FALSE (readBool (temp, keys::isTooltipEnabled, defaults::isTooltipEnabled));
    EXPECT_EQ (readInt (project.getChildWithName ("Prompts").getChild (0), keys::locksDensityLevel, defaults::generationLevel), 0);

    // A stored value and the number the reader must return. The stored side is a juce::var, so
    // integers and text can share one table.
    struct Case { juce::var stored; int read; };
    // Values are clamped to 0 to 7: 9 gives 7 and -1 gives 0. Text is converted first, so "3"
    // gives 3, and "junk" converts to 0 instead of falling back to the default of 7.
    for (const auto& c : { Case { 9, 7 }, Case { -1, 0 }, Case { 5, 5 }, Case { "3", 3 }, Case { "junk", 0 }, Case { 0, 0 } })
    {
        project.setProperty (keys::padLayers, c.stored, nullptr);
        EXPECT_EQ (readPadLayers (project), c.read) << c.stored.toString();
        // Repeated after a trip through text, where even the integer cases arrive as strings.
        EXPECT_EQ (readPadLayers (throughXmlText (project)), c.read) << c.stored.toString();
    }

    // 2049 is 2048 + 1, the bits of tracks 11 and 0, given as text because that is what a loaded
    // project holds.
    project.setProperty (keys::heldTracks, "2049", nullptr);
    EXPECT_EQ (readHeldMask (project, keys::heldTracks), 2049);
}

TEST (ProjectTree, TrackSwingIsOnUntilTheSwingNodeExists)
{
    auto project = makeDefaultProjectState();
    for (int t = 0; t < 12; ++t)
        EXPECT_TRUE (readTrackSwing (project, t));

    juce::ValueTree swings (nodes::trackSwings);
    // Appended before its properties are set. A ValueTree is a reference to a shared node, so the
    // later changes to swings are visible through project.
    project.appendChild (swings, nullptr);
    swings.setProperty (trackSwingKey (3), true, nullptr);
    swings.setProperty (trackSwingKey (4), "0", nullptr);
    EXPECT_TRUE (readTrackSwing (project, 3));
    EXPECT_FALSE (readTrackSwing (project, 4));
    // Once the node exists, a track without an entry reads as off, while before it existed every
    // track read as on. Code that creates the node must therefore write all twelve flags, or the
    // tracks it leaves out lose their swing.
    EXPECT_FALSE (readTrackSwing (project, 5));
    EXPECT_TRUE (readTrackSwing (throughXmlText (project), 3));
}

TEST (ProjectTree, PromptGenreReadsRetiredGenresAsMixed)
{
    auto prompt = makeDefaultPrompt();
    EXPECT_EQ (readPromptGenre (prompt), "Hip-Hop");
    // Written straight into the tree, as an older stored value would be, to show that the
    // replacement happens on reading. "Techno" below passes through unchanged.
    prompt.setProperty (keys::promptGenre, "Rap", nullptr);
    EXPECT_EQ (readPromptGenre (prompt), "Mixed");
    prompt.setProperty (keys::promptGenre, "Techno", nullptr);
    EXPECT_EQ (readPromptGenre (prompt), "Techno");
}
} // namespace
