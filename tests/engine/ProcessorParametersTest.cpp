/*
 * Checks a plug-in's 425 parameters from the outside: ids, order, version hints, names, defaults,
 * ranges, texts and the settings gathered from them. Two lists built by hand describe two separate
 * orders, the one the host sees and the one of the pointer table, and the tests compare the
 * processor with each. GoogleTest builds a new fixture for each test, so a value set in one test
 * can't reach another. Tests that change a parameter write a normalised 0 to 1 value through
 * setValueNotifyingHost and then read the plain value or a settings struct back.
 */
#include "ParameterTestProcessor.h"

#include "engine/SendEffects.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
using grovik::ProcessorParameters;
using grovik::test::ParameterTestProcessor;

// One row of the host list. Ids are compared as exact text and the version with JUCE's
// getVersionHint.
struct ExpectedParameter
{
    std::string id;
    int version;
};

// Appends the number with no separator, so "Volume" and 11 give "Volume11". The caller picks the
// base: tracks count from 0, sends and LFOs from 1.
std::string indexed (const std::string& word, int index)
{
    return word + std::to_string (index);
}

// The host order, block by block, with each block's version hint.
std::vector<ExpectedParameter> expectedHostOrder()
{
    // Version hints never fall on the way down this list. A new parameter therefore belongs at the
    // end with a hint no lower than the last one; inserting it higher up would shift every
    // position after it.
    std::vector<ExpectedParameter> list;
    auto add = [&list] (const std::string& id, int version) { list.push_back ({ id, version }); };
    auto addLfo = [&add] (int n, int version)
    {
        // The depth comes third here but last in the pointer table, so the two word lists must not
        // be copied from one another.
        for (const char* word : { "LfoShape", "LfoRate", "LfoDepth", "LfoTrack", "LfoTarget" })
            add (indexed (word, n), version);
    };

    add ("MasterVolume", 1);
    add ("MasterPunch", 1);
    // The track is the outer loop, so all eight values of track 0 come before those of track 1.
    // Volume1 is thus at 2 + 8 = 10, counted from 0.
    for (int t = 0; t < 12; ++t)
        for (const char* word : { "Volume", "Pan", "Pitch", "Decay", "MacroA", "MacroB", "MacroC", "Filter" })
            add (indexed (word, t), 1);
    add ("Swing", 2);
    for (int t = 0; t < 12; ++t)
        for (const char* word : { "DJFilter", "Resonance", "Crush", "DriveMode" })
            add (indexed (word, t), 3);
    for (int t = 0; t < 12; ++t)
        add (indexed ("Choke", t), 4);
    // LFOs 1 to 4 sit here with hint 4, while 5 to 8 follow much further down with hint 8. The
    // host positions of one LFO kind are therefore not contiguous across all eight.
    for (int n = 1; n <= 4; ++n)
        addLfo (n, 4);
    for (int b = 1; b <= 3; ++b)
        for (const char* word : { "SendEffect", "SendA", "SendB" })
            add (indexed (word, b), 4);
    for (int t = 0; t < 12; ++t)
        add (indexed ("Attack", t), 5);
    for (const char* id : { "MasterLow", "MasterMid", "MasterHigh" })
        add (id, 6);
    for (int b = 1; b <= 3; ++b)
        for (const char* word : { "SendSlotEffect", "SendSlotA", "SendSlotB", "SendLowCut", "SendHighCut" })
            add (indexed (word, b), 7);
    for (int n = 5; n <= 8; ++n)
        addLfo (n, 8);
    for (int b = 1; b <= 3; ++b)
        for (const char* word : { "SendVolume", "SendSlotVolume" })
            add (indexed (word, b), 8);
    add ("Pad", 8);
    for (int t = 0; t < 12; ++t)
        for (const char* word : { "BellFreq", "BellGain", "BellQ" })
            add (indexed (word, t), 9);
    // The band is the outermost loop and the three values of a track stay together. With 281
    // parameters ahead of it, the block fills positions 281 to 424.
    for (int band = 0; band < 4; ++band)
        for (int t = 0; t < 12; ++t)
            for (const char* word : { "EqxFreq", "EqxGain", "EqxQ" })
                add (word + std::to_string (band) + "_" + std::to_string (t), 10);
    return list;
}

// The pointer table's order, group by group.
std::vector<std::string> expectedTableOrder()
{
    // Here the word is the outer loop and the track or bus the inner one, the reverse of the host
    // list. Each kind forms a run, so an index is the start of the run plus the track: Volume
    // starts at 37, and Filter at 49.
    std::vector<std::string> list { "MasterVolume", "MasterPunch" };
    for (const char* word : { "SendEffect", "SendA", "SendB", "SendSlotEffect", "SendSlotA", "SendSlotB", "SendLowCut",
                              "SendHighCut", "SendVolume", "SendSlotVolume" })
        for (int b = 1; b <= 3; ++b)
            list.push_back (indexed (word, b));
    for (const char* id : { "Swing", "Pad", "MasterLow", "MasterMid", "MasterHigh" })
        list.push_back (id);
    for (const char* word : { "Volume", "Filter", "Pan", "Pitch", "MacroA", "MacroB", "MacroC", "Decay", "DJFilter",
                              "Resonance", "Crush", "Attack", "BellFreq", "BellGain", "BellQ" })
        for (int t = 0; t < 12; ++t)
            list.push_back (indexed (word, t));
    // Each band takes 3 kinds times 12 tracks, 36 entries in all, and the block starts at 217. Its
    // indices run to 360, which puts DriveMode at 361 and Choke at 373.
    for (int band = 0; band < 4; ++band)
        for (const char* word : { "EqxFreq", "EqxGain", "EqxQ" })
            for (int t = 0; t < 12; ++t)
                list.push_back (word + std::to_string (band) + "_" + std::to_string (t));
    for (const char* word : { "DriveMode", "Choke" })
        for (int t = 0; t < 12; ++t)
            list.push_back (indexed (word, t));
    // LFO numbers count from 1 in the id but from 0 in the run, so LfoShape1 is at 385 and
    // LfoDepth8 at 385 + 4 * 8 + 7 = 424, the last index.
    for (const char* word : { "LfoShape", "LfoRate", "LfoTrack", "LfoTarget", "LfoDepth" })
        for (int n = 1; n <= 8; ++n)
            list.push_back (indexed (word, n));
    return list;
}

// A null pointer or a parameter without an id gives an empty string, because dynamic_cast yields
// null for both. A comparison then fails with a readable message instead of crashing.
std::string idOf (const juce::AudioProcessorParameter* p)
{
    auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p);
    return withId != nullptr ? withId->paramID.toStdString() : std::string();
}

class ProcessorParametersTest : public ::testing::Test
{
protected:
    // Must be declared before p, since members are initialised in declaration order and p binds to
    // the table inside this processor.
    ParameterTestProcessor processor;
    ProcessorParameters& p = processor.table();

    // Looks a parameter up by its id in the value tree state, independently of the pointer table.
    juce::RangedAudioParameter& byId (const char* id)
    {
        auto* parameter = processor.parameters.state.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return *parameter;
    }
};

TEST_F (ProcessorParametersTest, HostSeesAll425InTheirOrderWithVersionHints)
{
    const auto& hostList = processor.getParameters();
    const auto expected = expectedHostOrder();
    // Both sizes are asserted before the loop, because a shorter expected list would be indexed
    // past its end. JUCE's size is a signed int, hence 425 without the suffix in the next check.
    ASSERT_EQ (expected.size(), 425u);
    ASSERT_EQ (hostList.size(), 425);

    for (int i = 0; i < hostList.size(); ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (hostList[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID.toStdString(), expected[static_cast<size_t> (i)].id) << "host position " << i + 1;
        EXPECT_EQ (withId->getVersionHint(), expected[static_cast<size_t> (i)].version) << withId->paramID;
    }

    // The positions a host shows, counted from 1.
    EXPECT_EQ (idOf (hostList[0]), "MasterVolume");
    // 2 master values and 12 * 8 track values come first, so Swing is at 98, counted from 0.
    EXPECT_EQ (idOf (hostList[98]), "Swing");
    EXPECT_EQ (idOf (hostList[99]), "DJFilter0");
    // The blocks between Swing and Pad add up to 48 + 12 + 20 + 9 + 12 + 3 + 15 + 20 + 6 = 145,
    // and 99 + 145 = 244.
    EXPECT_EQ (idOf (hostList[244]), "Pad");
    EXPECT_EQ (idOf (hostList[424]), "EqxQ3_11");

    // The type name of the root ValueTree, which JUCE also uses as the tag when a tree is turned
    // into XML.
    EXPECT_EQ (processor.parameters.state.state.getType().toString(), "parameterState");
}

TEST_F (ProcessorParametersTest, PointerTableHoldsEveryParameterAtItsIndex)
{
    const auto expected = expectedTableOrder();
    ASSERT_EQ (expected.size(), 425u);

    // Collects pointers rather than ids, to show that the table has no duplicates: one parameter
    // entered twice would leave 424 members.
    std::set<const juce::AudioProcessorParameter*> seen;
    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
    {
        auto* parameter = p.parameterAt (i);
        ASSERT_NE (parameter, nullptr) << "index " << i;
        EXPECT_EQ (idOf (parameter), expected[static_cast<size_t> (i)]) << "index " << i;
        seen.insert (parameter);
    }

    EXPECT_EQ (seen.size(), 425u);
    // With 425 distinct pointers in the table and each host parameter among them, both orders hold
    // exactly the same objects.
    for (auto* hostParameter : processor.getParameters())
        EXPECT_EQ (seen.count (hostParameter), 1u) << idOf (hostParameter);

    // An index outside the table gives null. It is not moved to the nearest entry, unlike the slot
    // and track numbers of lfoSlotSettings and trackLockValues.
    EXPECT_EQ (p.parameterAt (-1), nullptr);
    EXPECT_EQ (p.parameterAt (425), nullptr);

    // The EQ block's own arithmetic: band b, track t.
    for (int band = 0; band < 4; ++band)
        for (int t = 0; t < 12; ++t)
        {
            const auto suffix = std::to_string (band) + "_" + std::to_string (t);
            // Within a band, freq starts at 0, gain at 12 and q at 24. For band 3, track 11, the q
            // index is 241 + 108 + 11 = 360.
            EXPECT_EQ (idOf (p.parameterAt (217 + 36 * band + t)), "EqxFreq" + suffix);
            EXPECT_EQ (idOf (p.parameterAt (229 + 36 * band + t)), "EqxGain" + suffix);
            EXPECT_EQ (idOf (p.parameterAt (241 + 36 * band + t)), "EqxQ" + suffix);
            // Compares addresses, so the named member and the table entry must be one object and
            // not just share an id.
            EXPECT_EQ (p.parameterAt (217 + 36 * band + t), p.eqBands[(size_t) band].freq[(size_t) t]);
        }

    EXPECT_EQ (p.parameterAt (0), p.masterVolume);
    EXPECT_EQ (p.parameterAt (33), p.pad);
    EXPECT_EQ (p.parameterAt (49 + 7), p.filter[7]);
    EXPECT_EQ (p.parameterAt (385), p.lfoShape[0]);
    EXPECT_EQ (p.parameterAt (424), p.lfoDepth[7]);
}

TEST_F (ProcessorParametersTest, NamesShownToTheHost)
{
    // The shown name can't be derived from the id: MacroA is shown as Drive, Filter11 as Send 3
    // and DJFilter as Filter. Renaming either side must leave the other alone.
    const std::pair<const char*, const char*> cases[] = {
        { "MasterVolume", "MASTER VOL" },
        { "MasterPunch", "PUNCH" },
        { "Volume0", "KICK Volume" },
        { "MacroA5", "O HAT Drive" },
        { "Filter11", "CABASA Send 3" },
        { "DJFilter7", "M TOM Filter" },
        { "DriveMode5", "O HAT Drive Character" },
        { "SendEffect2", "Send 2 Effect" },
        { "SendLowCut3", "Send 3 Low cut" },
        { "SendSlotVolume1", "Send 1 Volume 2" },
        { "LfoTarget8", "LFO 8 Target" },
        { "EqxGain0_2", "SNARE Low shelf Gain" },
        { "EqxFreq3_6", "L TOM Bell 3 Freq" },
        { "BellQ0", "KICK Bell Q" },
        { "MasterHigh", "MASTER HIGH" },
        { "Swing", "Swing" },
        { "Pad", "Pad" },
    };

    // 100 is the maximum length passed to getName, long enough that no name here gets cut.
    for (const auto& [id, name] : cases)
        EXPECT_EQ (byId (id).getName (100), name) << id;
}

TEST_F (ProcessorParametersTest, DefaultsOfAFreshInstance)
{
    for (int t = 0; t < 12; ++t)
    {
        // Tracks 4 and 5 start in choke choice 1, the entry "1", and the other ten at choice 0,
        // which is "Off".
        EXPECT_EQ (p.choke[(size_t) t]->getIndex(), (t == 4 || t == 5) ? 1 : 0) << "track " << t;
        EXPECT_EQ (p.volume[(size_t) t]->get(), 0.0f);
        EXPECT_EQ (p.decay[(size_t) t]->get(), 1.0f);
        EXPECT_EQ (p.driveMode[(size_t) t]->getIndex(), 0);
        EXPECT_EQ (p.bellFreq[(size_t) t]->get(), 1000.0f);
        EXPECT_EQ (p.bellQ[(size_t) t]->get(), 2.0f);
        // One value per band, in band order, and the same for all twelve tracks.
        const float freqs[] = { 100.0f, 250.0f, 8000.0f, 3500.0f };
        const float qs[] = { 0.71f, 2.0f, 0.71f, 2.0f };
        for (size_t band = 0; band < 4; ++band)
        {
            EXPECT_EQ (p.eqBands[band].freq[(size_t) t]->get(), freqs[band]);
            EXPECT_EQ (p.eqBands[band].gain[(size_t) t]->get(), 0.0f);
            EXPECT_EQ (p.eqBands[band].q[(size_t) t]->get(), qs[band]);
        }
    }

    const char* effectNames[] = { "Room", "Reverb", "Delay" };
    for (int bus = 0; bus < 3; ++bus)
    {
        const auto i = (size_t) bus;
        // The expected A and B values come from the engine's own function, called with a bus
        // number from 0, so the parameter defaults have to follow it. The second slot is off and
        // has fixed values of 0.5.
        const auto defaults = grovik::sendEffectDefaults (bus);
        EXPECT_EQ (p.sendEffect[i]->getCurrentChoiceName(), effectNames[bus]);
        EXPECT_EQ (p.sendA[i]->get(), defaults.a);
        EXPECT_EQ (p.sendB[i]->get(), defaults.b);
        EXPECT_EQ (p.sendSlotEffect[i]->getCurrentChoiceName(), "Off");
        EXPECT_EQ (p.sendSlotA[i]->get(), 0.5f);
        EXPECT_EQ (p.sendSlotB[i]->get(), 0.5f);
        EXPECT_EQ (p.sendLowCut[i]->get(), 0.0f);
        EXPECT_EQ (p.sendHighCut[i]->get(), 1.0f);
        EXPECT_EQ (p.sendVolume[i]->get(), 0.0f);
        EXPECT_EQ (p.sendSlotVolume[i]->get(), 0.0f);
    }

    EXPECT_EQ (p.masterVolume->get(), 0.0f);
    EXPECT_EQ (p.masterPunch->get(), 0.75f);
    EXPECT_EQ (p.pad->get(), 1);
    EXPECT_EQ (p.swing->get(), 0.0f);

    const auto lfo = p.lfoSlotSettings (0);
    EXPECT_EQ (lfo.shape, 0);
    EXPECT_EQ (lfo.rateIndex, 4);
    EXPECT_EQ (lfo.depth, 0.5f);
    // -1 is what the settings report while the track choice is at its first entry; real tracks
    // start at 0.
    EXPECT_EQ (lfo.track, -1);
    EXPECT_EQ (lfo.target, 1);
}

TEST_F (ProcessorParametersTest, ChoiceListsAndAutomation)
{
    // The slot list has one entry more than the main effect list, because "Off" comes first. Room
    // is therefore choice 1 here but choice 0 in sendEffect.
    EXPECT_EQ (p.sendSlotEffect[0]->choices.size(), 17);
    EXPECT_EQ (p.sendSlotEffect[0]->choices[1], "Room");
    EXPECT_EQ (p.sendEffect[0]->choices.size(), 16);
    EXPECT_EQ (p.sendEffect[0]->choices[15], "Ring mod");
    EXPECT_EQ (p.lfoTrack[0]->choices.size(), 13);
    // The twelve tracks follow one leading entry, so track 5, O HAT, is choice 6.
    EXPECT_EQ (p.lfoTrack[0]->choices[6], "O HAT");
    EXPECT_EQ (p.lfoTarget[0]->choices.size(), 11);
    EXPECT_EQ (p.lfoTarget[0]->choices[10], "Attack");
    EXPECT_EQ (p.lfoRate[0]->choices[7], "8 bars");
    EXPECT_EQ (p.lfoShape[0]->choices[4], "Random");
    EXPECT_EQ (p.driveMode[0]->choices, juce::StringArray ({ "Tape", "Tube", "Fuzz" }));
    EXPECT_EQ (p.choke[0]->choices, juce::StringArray ({ "Off", "1", "2", "3", "4" }));
    // Numbers outside the eleven targets are clamped to the first or last name.
    EXPECT_EQ (grovik::lfoTargetName (-5), "Pitch");
    EXPECT_EQ (grovik::lfoTargetName (40), "Attack");

    for (const char* id : { "Choke3", "LfoShape1", "LfoRate8", "LfoTrack2", "LfoTarget5", "SendEffect1", "SendA2", "SendB3",
                            "SendSlotEffect1", "SendSlotA2", "SendSlotB3", "SendLowCut1", "SendHighCut2", "SendVolume3",
                            "SendSlotVolume1" })
        EXPECT_FALSE (byId (id).isAutomatable()) << id;

    // LfoDepth is automatable although the shape, rate, track and target of an LFO are not, and
    // DriveMode is automatable although it is a choice.
    for (const char* id : { "MasterVolume", "MasterPunch", "Volume4", "DriveMode0", "Swing", "LfoDepth3", "Attack9",
                            "MasterMid", "Pad", "BellGain2", "EqxQ1_1" })
        EXPECT_TRUE (byId (id).isAutomatable()) << id;

    EXPECT_EQ (byId ("MasterLow").getLabel(), "dB");
    EXPECT_EQ (byId ("Volume0").getLabel(), "");
}

TEST_F (ProcessorParametersTest, RangeMappings)
{
    auto& volume = *p.volume[3];
    // Normalised 0 is a special case that gives -120 dB. Just above it the scale is linear from
    // -24 to +6 dB: 0.8 gives -24 + 0.8 * 30 = 0 dB, and 0.5 gives -9 dB.
    volume.setValueNotifyingHost (0.0f);
    EXPECT_EQ (volume.get(), -120.0f);
    volume.setValueNotifyingHost (0.0001f);
    EXPECT_NEAR (volume.get(), -24.0f, 0.01f);
    volume.setValueNotifyingHost (0.8f);
    EXPECT_NEAR (volume.get(), 0.0f, 1.0e-5f);
    // Plain values below -24 dB land on 0 in the other direction, so -30 dB does not survive a
    // round trip and comes back as -120.
    EXPECT_FLOAT_EQ (volume.convertTo0to1 (-30.0f), 0.0f);
    EXPECT_FLOAT_EQ (volume.convertTo0to1 (-9.0f), 0.5f);
    EXPECT_FLOAT_EQ (volume.convertTo0to1 (6.0f), 1.0f);
    // The cast is needed because AudioParameterFloat overrides getDefaultValue as a private
    // member; it is public in the base class.
    EXPECT_FLOAT_EQ (static_cast<juce::AudioProcessorParameter&> (volume).getDefaultValue(), 0.8f);

    p.sendVolume[0]->setValueNotifyingHost (0.5f);
    EXPECT_NEAR (p.sendVolume[0]->get(), -9.0f, 1.0e-4f);

    auto& freq = *p.eqBands[1].freq[0];
    freq.setValueNotifyingHost (0.5f);
    EXPECT_NEAR (freq.get(), 800.0f, 0.01f);   // 40 * sqrt (400)
    EXPECT_FLOAT_EQ (freq.convertTo0to1 (10.0f), 0.0f);
    EXPECT_FLOAT_EQ (freq.convertTo0to1 (20000.0f), 1.0f);
    EXPECT_FLOAT_EQ (freq.convertTo0to1 (800.0f), 0.5f);
    EXPECT_EQ (freq.getNormalisableRange().snapToLegalValue (10.0f), 40.0f);
    EXPECT_EQ (freq.getNormalisableRange().snapToLegalValue (1.0e6f), 16000.0f);

    // The scale is geometric from 0.5 to 8, so the middle is 0.5 * sqrt (16) = 2. A linear scale
    // would give 4.25.
    auto& q = *p.bellQ[0];
    q.setValueNotifyingHost (1.0f);
    EXPECT_NEAR (q.get(), 8.0f, 1.0e-4f);
    q.setValueNotifyingHost (0.5f);
    EXPECT_NEAR (q.get(), 2.0f, 1.0e-4f);

    // Stepped parameters snap to their step.
    p.pan[0]->setValueNotifyingHost (p.pan[0]->convertTo0to1 (0.123f));
    EXPECT_NEAR (p.pan[0]->get(), 0.12f, 1.0e-6f);
}

TEST_F (ProcessorParametersTest, HostTextsFollowTheTextKinds)
{
    // getText takes the normalised value and a maximum length. The bytes go through
    // CharPointer_UTF8 because a plain char literal given to juce::String is expected to be ASCII.
    EXPECT_EQ (byId ("Volume0").getText (0.0f, 20), juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB")));
    EXPECT_EQ (byId ("Volume0").getText (0.8f, 20), "0.0 dB");
    EXPECT_EQ (byId ("Pan1").getText (0.0f, 20), "64L");
    EXPECT_EQ (byId ("Pitch2").getText (1.0f, 20), "200%");
    EXPECT_EQ (byId ("Swing").getText (0.0f, 20), "Off");
    EXPECT_EQ (byId ("DJFilter0").getText (0.0f, 20), "LP 100%");
    EXPECT_EQ (byId ("MasterPunch").getText (0.75f, 20), "75%");
    EXPECT_EQ (byId ("MasterLow").getText (1.0f, 20), "+9.0 dB");
    // The master volume shows a number at the bottom of its range, where a track volume shows its
    // special text.
    EXPECT_EQ (byId ("MasterVolume").getText (0.0f, 20), "-70.0 dB");
    EXPECT_EQ (byId ("EqxFreq0_0").getText (1.0f, 20), "16.0 kHz");
    EXPECT_EQ (byId ("EqxGain2_3").getText (0.0f, 20), "-12.0 dB");
    EXPECT_EQ (byId ("EqxQ1_1").getText (0.0f, 20), "0.5");
    EXPECT_EQ (byId ("LfoDepth1").getText (0.5f, 20), "50%");
    EXPECT_EQ (byId ("DriveMode0").getText (1.0f, 20), "Fuzz");

    EXPECT_FLOAT_EQ (byId ("EqxFreq0_0").getValueForText ("2.5k"), byId ("EqxFreq0_0").convertTo0to1 (2500.0f));
    // 32R is half of the full 64 to the right, so it lies halfway between the centre at 0.5 and
    // the end at 1.0.
    EXPECT_FLOAT_EQ (byId ("Pan0").getValueForText ("32R"), 0.75f);
    // 75% is the top of the swing range, not three quarters of it, so it parses to 1.0.
    EXPECT_FLOAT_EQ (byId ("Swing").getValueForText ("75%"), 1.0f);
    EXPECT_FLOAT_EQ (byId ("Decay0").getValueForText ("50%"), byId ("Decay0").convertTo0to1 (0.5f));
}

TEST_F (ProcessorParametersTest, LfoSlotSettingsAndTrackLockValues)
{
    p.lfoShape[7]->setValueNotifyingHost (p.lfoShape[7]->convertTo0to1 (3.0f));
    p.lfoRate[7]->setValueNotifyingHost (p.lfoRate[7]->convertTo0to1 (6.0f));
    p.lfoDepth[7]->setValueNotifyingHost (0.25f);
    // Choice 1 is the first real track, which the settings report as track 0: the choice index
    // minus one.
    p.lfoTrack[7]->setValueNotifyingHost (p.lfoTrack[7]->convertTo0to1 (1.0f));
    p.lfoTarget[7]->setValueNotifyingHost (p.lfoTarget[7]->convertTo0to1 (9.0f));

    const auto s = p.lfoSlotSettings (7);
    EXPECT_EQ (s.shape, 3);
    EXPECT_EQ (s.rateIndex, 6);
    EXPECT_FLOAT_EQ (s.depth, 0.25f);
    EXPECT_EQ (s.track, 0);   // "KICK"
    EXPECT_EQ (s.target, 9);
    EXPECT_EQ (p.lfoSlotSettings (12).shape, 3);   // out-of-range slots read the nearest one
    EXPECT_EQ (p.lfoSlotSettings (0).track, -1);

    // Takes plain values and normalises them, since setValueNotifyingHost expects 0 to 1.
    auto set = [] (juce::RangedAudioParameter* parameter, float plain)
    { parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain)); };

    set (p.pitch[11], 1.0f);
    set (p.djFilter[11], -0.5f);
    set (p.decay[11], 0.5f);
    set (p.crush[11], 0.25f);
    set (p.pan[11], -0.3f);
    set (p.volume[11], -6.0f);
    set (p.attack[11], 0.1f);
    set (p.resonance[11], 0.7f);
    set (p.macroA[11], 0.2f);
    set (p.macroB[11], 0.3f);
    set (p.macroC[11], 0.4f);
    set (p.filter[11], 0.6f);
    // This value must not show up in the lock values: 5.0 appears nowhere in the expected array.
    set (p.bellGain[11], 5.0f);
    set (p.pitch[0], -0.5f);

    // Track 15 is clamped to 11, the track set above. Pitch is scaled by 12, so 1.0 becomes 12.0.
    // Entries 9 to 11 stay 0, which separates macroA at 8 from macroB at 12, and the order is not
    // that of the pointer table.
    const auto v = p.trackLockValues (15);
    const float expected[] = { 12.0f, -0.5f, 0.5f, 0.25f, -0.3f, -6.0f, 0.1f, 0.7f, 0.2f, 0.0f, 0.0f, 0.0f, 0.3f, 0.4f, 0.6f };
    for (int i = 0; i < 15; ++i)
        EXPECT_NEAR (v[i], expected[i], 1.0e-5f) << "lock parameter " << i;

    // Track -3 is clamped to 0, where pitch -0.5 gives -6.0. The decay there was never set, so
    // entry 2 is its default of 1.0.
    EXPECT_FLOAT_EQ (p.trackLockValues (-3)[0], -6.0f);
    EXPECT_FLOAT_EQ (p.trackLockValues (-3)[2], 1.0f);
}

TEST_F (ProcessorParametersTest, MasterBusSettingsComeFromTheMasterParameters)
{
    auto set = [] (juce::RangedAudioParameter* parameter, float plain)
    { parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain)); };

    // Five different values, none of them a default, so a swapped or unread field makes a check
    // fail.
    set (p.masterLow, -3.0f);
    set (p.masterMid, 1.5f);
    set (p.masterHigh, 9.0f);
    set (p.masterPunch, 0.25f);
    set (p.masterVolume, -12.0f);

    const auto s = p.masterBusSettings();
    EXPECT_FLOAT_EQ (s.lowDb, -3.0f);
    EXPECT_FLOAT_EQ (s.midDb, 1.5f);
    EXPECT_FLOAT_EQ (s.highDb, 9.0f);
    EXPECT_FLOAT_EQ (s.punch, 0.25f);
    EXPECT_FLOAT_EQ (s.volumeDb, -12.0f);
}
} // namespace
