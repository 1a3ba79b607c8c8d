/*
 * Checks that sound settings survive the trip between parameters and XML attributes, and that the
 * channel table mirrors the parameters. The tests set parameters on a processor, call the grovik
 * read and write functions, and compare the result with a second processor or with literal values.
 * Helper lists give the parameters of a track or of the send buses in a fixed order, so that two
 * processors can be compared index by index. The reading tests cover absent, malformed,
 * out-of-range and older attributes. The last two tests cover the table's contents and its dirty
 * flag, which must be taken once before a later change can be detected.
 */
#include "ParameterTestProcessor.h"

#include "engine/SendEffects.h"
#include "engine/TrackSoundSettings.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
using grovik::ProcessorParameters;
using grovik::TrackChannelValues;
using grovik::test::ParameterTestProcessor;

// Takes the value in the parameter's own units, such as -6 for a volume, whereas scramble works
// with normalised positions. The pointer is dereferenced unchecked, so it must not be null.
void setPlain (juce::RangedAudioParameter* p, float value)
{
    grovik::setParameterPlainValue (*p, value);
}

// Every parameter that the two attribute sets carry, for one track and for the buses.
std::vector<juce::RangedAudioParameter*> trackParameters (const ProcessorParameters& p, int track)
{
    const auto t = static_cast<size_t> (track);
    // These 17 entries plus three for each of the four bands make 29, the number of attributes a
    // track element is expected to have. A new track setting has to be added here too, or the
    // round trip will not check it.
    std::vector<juce::RangedAudioParameter*> list { p.volume[t], p.filter[t], p.pan[t], p.macroA[t], p.macroB[t], p.macroC[t],
                                                    p.pitch[t], p.decay[t], p.djFilter[t], p.resonance[t], p.crush[t],
                                                    p.driveMode[t], p.choke[t], p.attack[t], p.bellFreq[t], p.bellGain[t],
                                                    p.bellQ[t] };
    for (const auto& band : p.eqBands)
    {
        list.push_back (band.freq[t]);
        list.push_back (band.gain[t]);
        list.push_back (band.q[t]);
    }
    return list;
}

std::vector<juce::RangedAudioParameter*> busParameters (const ProcessorParameters& p)
{
    // Ten parameters for each of three buses give 30 entries, matching the 30 attributes expected
    // on the bus element.
    std::vector<juce::RangedAudioParameter*> list;
    for (size_t i = 0; i < 3; ++i)
        for (auto* parameter : std::initializer_list<juce::RangedAudioParameter*> {
                 p.sendEffect[i], p.sendA[i], p.sendB[i], p.sendSlotEffect[i], p.sendSlotA[i], p.sendSlotB[i],
                 p.sendLowCut[i], p.sendHighCut[i], p.sendVolume[i], p.sendSlotVolume[i] })
            list.push_back (parameter);
    return list;
}

// Moves every given parameter to a random legal value away from its default.
void scramble (const std::vector<juce::RangedAudioParameter*>& parameters, std::mt19937& random)
{
    // Positions are normalised, from 0 to 1 over the parameter's range. Staying between 0.02 and
    // 0.98 keeps clear of both ends, where a clamped value could pass for a restored one.
    std::uniform_real_distribution<float> position (0.02f, 0.98f);
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (position (random));
}

std::unique_ptr<juce::XmlElement> throughText (const juce::XmlElement& element)
{
    // Going through text makes the test depend on the digits that are really stored, not on values
    // still held in memory. The result is null if the text does not parse, so callers must check
    // it.
    return juce::parseXML (element.toString());
}

// GoogleTest builds a new fixture for each test, so parameter changes do not carry over from one
// test to the next.
class TrackSoundSettingsTest : public ::testing::Test
{
protected:
    ParameterTestProcessor processor;
    // Refers into processor, so it has to be declared after it: members are initialised in
    // declaration order.
    ProcessorParameters& p = processor.table();
};

TEST_F (TrackSoundSettingsTest, WriteThenReadGivesBackEveryValueExactly)
{
    // The seed is fixed so that a failure can be repeated. One generator runs through all the
    // tracks and buses, so each track draws its own values and a mix-up between tracks shows.
    std::mt19937 random (7);
    for (int t = 0; t < 12; ++t)
        scramble (trackParameters (p, t), random);
    scramble (busParameters (p), random);

    juce::XmlElement state ("State");
    // The twelve tracks are added before the bus element, which makes the child index equal to the
    // track number when they are read back below.
    for (int t = 0; t < 12; ++t)
        grovik::writeTrackSoundSettings (p, *state.createNewChildElement ("Instrument"), t);
    grovik::writeGlobalFx (p, *state.createNewChildElement ("GlobalFX"));

    const auto restored = throughText (state);
    ASSERT_NE (restored, nullptr);

    // A separate processor is the target, because reading back into the first one would pass even
    // if the reader did nothing.
    ParameterTestProcessor other;
    auto& q = other.table();
    for (int t = 0; t < 12; ++t)
        grovik::readTrackSoundSettings (q, *restored->getChildElement (t), t);
    grovik::readGlobalFx (q, restored->getChildByName ("GlobalFX"));

    for (int t = 0; t < 12; ++t)
    {
        const auto written = trackParameters (p, t);
        const auto read = trackParameters (q, t);
        // The comparison is exact on purpose: the stored text must hold enough digits to give back
        // the same float, with no tolerance for rounding.
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ (read[i]->getValue(), written[i]->getValue()) << read[i]->getName (40) << " track " << t;
    }

    const auto written = busParameters (p);
    const auto read = busParameters (q);
    for (size_t i = 0; i < written.size(); ++i)
        EXPECT_EQ (read[i]->getValue(), written[i]->getValue()) << read[i]->getName (40);
}

TEST_F (TrackSoundSettingsTest, AttributesAreWrittenInTheirOrderAndNumberForm)
{
    juce::XmlElement track ("Instrument");
    // Track 5 is used because its choke group starts at "1", while track 0 starts at "Off", so the
    // choke check below sees a value other than zero.
    grovik::writeTrackSoundSettings (p, track, 5);

    const juce::StringArray expectedTrack { "volume", "delay", "pan", "macroA", "macroB", "macroC", "pitch", "decay",
                                            "djFilter", "resonance", "crush", "driveMode", "choke", "attackShare",
                                            "bellFreq", "bellGain", "bellQ", "lsFreq", "lsGain", "lsQ", "pkFreq",
                                            "pkGain", "pkQ", "hsFreq", "hsGain", "hsQ", "phFreq", "phGain", "phQ" };
    // A fatal check, so that the loop does not run over attribute lists of different lengths.
    ASSERT_EQ (track.getNumAttributes(), expectedTrack.size());
    for (int i = 0; i < expectedTrack.size(); ++i)
        EXPECT_EQ (track.getAttributeName (i), expectedTrack[i]);

    EXPECT_EQ (track.getStringAttribute ("decay"), "1.0");
    // This is the float nearest to 0.71, widened to double and printed. Reading it back gives the
    // same float, which the exact round trip relies on.
    EXPECT_EQ (track.getStringAttribute ("lsQ"), "0.7099999785423279");
    // Choices are stored as a plain integer index, without the decimal point that continuous
    // values such as decay carry.
    EXPECT_EQ (track.getStringAttribute ("choke"), "1");
    EXPECT_EQ (track.getStringAttribute ("driveMode"), "0");
    EXPECT_EQ (track.getStringAttribute ("volume"), "0.0");

    juce::XmlElement buses ("GlobalFX");
    grovik::writeGlobalFx (p, buses);
    juce::StringArray expectedBuses;
    // Bus numbers in the names start at 1 although the arrays start at 0: entry 0 is
    // "send1Effect", entry 10 is "send2Effect" and entry 29 is "send3Volume2".
    for (int bus = 1; bus <= 3; ++bus)
        for (const char* suffix : { "Effect", "A", "B", "Effect2", "A2", "B2", "LowCut", "HighCut", "Volume", "Volume2" })
            expectedBuses.add ("send" + juce::String (bus) + suffix);
    ASSERT_EQ (buses.getNumAttributes(), 30);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ (buses.getAttributeName (i), expectedBuses[i]);

    EXPECT_EQ (buses.getStringAttribute ("send3Effect"), "2");
    EXPECT_EQ (buses.getStringAttribute ("send1HighCut"), "1.0");
}

TEST_F (TrackSoundSettingsTest, AnElementWithoutAttributesResetsTheTrack)
{
    std::mt19937 random (3);
    // The values are moved first, so that a setting the reader skips keeps its random value and
    // fails the checks below.
    for (int t : { 0, 5 })
        scramble (trackParameters (p, t), random);

    const juce::XmlElement empty ("Instrument");
    for (int t : { 0, 5 })
    {
        grovik::readTrackSoundSettings (p, empty, t);
        const auto i = static_cast<size_t> (t);

        EXPECT_EQ (p.volume[i]->get(), 0.0f);
        for (auto* zero : { p.filter[i], p.pan[i], p.macroA[i], p.macroB[i], p.macroC[i], p.pitch[i], p.djFilter[i],
                            p.resonance[i], p.crush[i], p.attack[i], p.bellGain[i] })
            EXPECT_EQ (zero->get(), 0.0f) << zero->getName (40);
        EXPECT_EQ (p.decay[i]->get(), 1.0f);
        EXPECT_EQ (p.driveMode[i]->getCurrentChoiceName(), "Tape");
        // The choke default depends on the track, which is why both 0 and 5 are tested.
        EXPECT_EQ (p.choke[i]->getCurrentChoiceName(), t == 5 ? "1" : "Off");
        EXPECT_FLOAT_EQ (p.bellFreq[i]->get(), 1000.0f);
        EXPECT_FLOAT_EQ (p.bellQ[i]->get(), 2.0f);

        // Indexed by band in the order of the attribute prefixes ls, pk, hs, ph. The frequencies
        // do not rise with the index: band 3 sits at 3500, below band 2 at 8000.
        const float freqs[] = { 100.0f, 250.0f, 8000.0f, 3500.0f };
        const float qs[] = { 0.71f, 2.0f, 0.71f, 2.0f };
        for (size_t band = 0; band < 4; ++band)
        {
            EXPECT_FLOAT_EQ (p.eqBands[band].freq[i]->get(), freqs[band]) << "band " << band;
            EXPECT_EQ (p.eqBands[band].gain[i]->get(), 0.0f);
            EXPECT_FLOAT_EQ (p.eqBands[band].q[i]->get(), qs[band]);
        }
    }
}

TEST_F (TrackSoundSettingsTest, IntegerAttributesAreClamped)
{
    struct Case
    {
        const char* driveMode;
        const char* choke;
        const char* expectedDrive;
        const char* expectedChoke;
    };

    // The drive choices run from 0 (Tape) to 2 (Fuzz) and choke from 0 (Off) to 4, so "7" ends at
    // 2 and "9" at 4. Text without a leading number counts as 0, and numbers too large for an int
    // must end at the nearer limit instead of wrapping round.
    const Case cases[] = {
        { "7", "9", "Fuzz", "4" },
        { "-1", "-3", "Tape", "Off" },
        { "1", "2", "Tube", "2" },
        { "2.9", "3abc", "Fuzz", "3" },   // the leading integer
        { "abc", "", "Tape", "Off" },
        { "99999999999999999999", "-99999999999999999999", "Fuzz", "Off" },
    };

    for (const auto& c : cases)
    {
        juce::XmlElement e ("Track");
        e.setAttribute ("driveMode", c.driveMode);
        e.setAttribute ("choke", c.choke);
        // Every case reads into the same track, so each one must also replace what the case before
        // it left behind. The element is named "Track" here and "Instrument" elsewhere, and the
        // reader has to take both.
        grovik::readTrackSoundSettings (p, e, 2);
        EXPECT_EQ (p.driveMode[2]->getCurrentChoiceName(), c.expectedDrive) << c.driveMode;
        EXPECT_EQ (p.choke[2]->getCurrentChoiceName(), c.expectedChoke) << c.choke;
    }
}

TEST_F (TrackSoundSettingsTest, OlderEqGainsAreConverted)
{
    {
        juce::XmlElement e ("Instrument");
        // An older high gain places band 2 at 2500 instead of its default 8000. Band 3's default
        // of 3500 would then lie above the shelf, so it goes to 1600.
        e.setAttribute ("eqHigh", 5.0);
        grovik::readTrackSoundSettings (p, e, 1);
        EXPECT_FLOAT_EQ (p.eqBands[2].freq[1]->get(), 2500.0f);
        EXPECT_FLOAT_EQ (p.eqBands[2].gain[1]->get(), 5.0f);
        EXPECT_FLOAT_EQ (p.eqBands[2].q[1]->get(), 0.71f);
        EXPECT_FLOAT_EQ (p.eqBands[3].freq[1]->get(), 1600.0f);   // moved below the new high shelf
    }
    {
        juce::XmlElement e ("Instrument");
        // The gain of 20 is clamped to 12. Since eqMid is ignored, band 1 keeps its default of 250
        // with a Q of 2.
        e.setAttribute ("eqLow", 20.0);
        e.setAttribute ("eqMid", 0.04);
        grovik::readTrackSoundSettings (p, e, 3);
        EXPECT_FLOAT_EQ (p.eqBands[0].freq[3]->get(), 250.0f);
        EXPECT_FLOAT_EQ (p.eqBands[0].gain[3]->get(), 12.0f);
        EXPECT_FLOAT_EQ (p.eqBands[0].q[3]->get(), 0.71f);
        EXPECT_FLOAT_EQ (p.eqBands[1].freq[3]->get(), 250.0f);   // "eqMid" too small to count
        EXPECT_FLOAT_EQ (p.eqBands[1].q[3]->get(), 2.0f);
        EXPECT_FLOAT_EQ (p.eqBands[3].freq[3]->get(), 3500.0f);  // still below the high shelf
    }
    {
        juce::XmlElement e ("Instrument");
        e.setAttribute ("eqMid", -6.0);
        e.setAttribute ("eqHigh", 5.0);
        // With hsGain present, eqHigh is dropped entirely: the gain is 2 and the frequency stays
        // at the default 8000, not the converted 2500. The eqMid conversion still applies, because
        // no newer band 1 gain is given.
        e.setAttribute ("hsGain", 2.0);
        e.setAttribute ("phFreq", 9000.0);
        grovik::readTrackSoundSettings (p, e, 4);
        EXPECT_FLOAT_EQ (p.eqBands[1].freq[4]->get(), 800.0f);
        EXPECT_FLOAT_EQ (p.eqBands[1].gain[4]->get(), -6.0f);
        EXPECT_FLOAT_EQ (p.eqBands[1].q[4]->get(), 0.5f);
        EXPECT_FLOAT_EQ (p.eqBands[2].freq[4]->get(), 8000.0f);   // the new gain wins
        EXPECT_FLOAT_EQ (p.eqBands[2].gain[4]->get(), 2.0f);
        EXPECT_FLOAT_EQ (p.eqBands[3].freq[4]->get(), 9000.0f);   // an explicit band 3 stays
    }
}

TEST_F (TrackSoundSettingsTest, ValuesThatAreNotNumbersLeaveTheParameterAlone)
{
    // Both values differ from the defaults of 0, so the test can tell a parameter left alone from
    // one that was reset as if its attribute were missing.
    setPlain (p.volume[0], -6.0f);
    setPlain (p.pan[0], 0.5f);
    juce::XmlElement e ("Instrument");
    e.setAttribute ("volume", "nan");
    e.setAttribute ("pan", "-inf");
    grovik::readTrackSoundSettings (p, e, 0);
    EXPECT_FLOAT_EQ (p.volume[0]->get(), -6.0f);
    EXPECT_FLOAT_EQ (p.pan[0]->get(), 0.5f);

    // Out-of-range values are clamped by the parameter's range.
    juce::XmlElement loud ("Instrument");
    loud.setAttribute ("volume", 40.0);
    loud.setAttribute ("bellFreq", 5.0);
    grovik::readTrackSoundSettings (p, loud, 0);
    EXPECT_FLOAT_EQ (p.volume[0]->get(), 6.0f);
    EXPECT_FLOAT_EQ (p.bellFreq[0]->get(), 40.0f);
}

TEST_F (TrackSoundSettingsTest, MissingSendBusesTakeTheirDefaults)
{
    std::mt19937 random (11);
    scramble (busParameters (p), random);

    // Null stands for a state with no bus element, which is what getChildByName returns when it
    // finds none. The reader must accept it and still reset all three buses.
    grovik::readGlobalFx (p, nullptr);

    const char* names[] = { "Room", "Reverb", "Delay" };
    for (size_t i = 0; i < 3; ++i)
    {
        const auto defaults = grovik::sendEffectDefaults (static_cast<int> (i));
        EXPECT_EQ (p.sendEffect[i]->getCurrentChoiceName(), names[i]);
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
}

TEST_F (TrackSoundSettingsTest, OlderSendBusAttributesAreConverted)
{
    juce::XmlElement e ("GlobalFX");
    e.setAttribute ("revSize", 0.525);
    e.setAttribute ("longDecay", 3.0);
    e.setAttribute ("delayFb", 0.475);
    // The division index is scaled by its top value of 5, so 2 becomes 2 / 5 = 0.4. Below, 9 is
    // first clamped to 5 and becomes 1.0.
    e.setAttribute ("delayDiv", 2);
    grovik::readGlobalFx (p, &e);
    EXPECT_NEAR (p.sendA[0]->get(), 0.5f, 1.0e-6f);
    EXPECT_EQ (p.sendB[0]->get(), grovik::sendEffectDefaults (0).b);
    EXPECT_EQ (p.sendA[1]->get(), 1.0f);   // clamped
    EXPECT_NEAR (p.sendA[2]->get(), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.sendB[2]->get(), 0.4f, 1.0e-6f);

    // The bus's own attributes win over the older ones.
    e.setAttribute ("send3A", 0.25);
    e.setAttribute ("delayDiv", 9);
    grovik::readGlobalFx (p, &e);
    EXPECT_EQ (p.sendA[2]->get(), 0.25f);
    EXPECT_EQ (p.sendB[2]->get(), 1.0f);   // division index clamped to 5

    // Effects out of range are clamped by the choice range.
    juce::XmlElement f ("GlobalFX");
    f.setAttribute ("send1Effect", 40);
    f.setAttribute ("send2Effect2", -2);
    f.setAttribute ("send2Volume", -60.0);
    grovik::readGlobalFx (p, &f);
    EXPECT_EQ (p.sendEffect[0]->getIndex(), 15);
    EXPECT_EQ (p.sendSlotEffect[1]->getIndex(), 0);
    EXPECT_EQ (p.sendVolume[1]->get(), -40.0f);
}

TEST_F (TrackSoundSettingsTest, ChannelTableIsFilledFromTheParametersFromTheStart)
{
    grovik::TrackChannelTable table (p);
    EXPECT_TRUE (table.isDirty());

    for (int t = 0; t < 12; ++t)
    {
        EXPECT_EQ (table[t].get (TrackChannelValues::decay), 1.0f);
        EXPECT_EQ (table[t].get (TrackChannelValues::bellFreq), 1000.0f);
        EXPECT_EQ (table[t].get (TrackChannelValues::bellQ), 2.0f);
        for (int band = 0; band < 4; ++band)
        {
            // The lowest defaults are 100 for frequency and 0.71 for Q, so a table still filled
            // with zeros fails here.
            EXPECT_GE (table[t].get (TrackChannelValues::eqFreq (band)), 100.0f) << "track " << t << " band " << band;
            EXPECT_GE (table[t].get (TrackChannelValues::eqQ (band)), 0.7f) << "track " << t << " band " << band;
        }
    }

    // takeDirty returns the flag and clears it, so the second call gives false. The isDirty call
    // above only looks, or the first take would already fail.
    EXPECT_TRUE (table.takeDirty());
    EXPECT_FALSE (table.takeDirty());
}

TEST_F (TrackSoundSettingsTest, ChannelTableCarriesEachParameterInItsSlot)
{
    grovik::TrackChannelTable table (p);
    // Clears the flag set at construction, so that the check after the copy can only pass if the
    // copy sets it again.
    table.takeDirty();

    const size_t t = 9;
    // The sixteen values before the bands all differ, so two swapped slots cannot go unnoticed.
    setPlain (p.volume[t], -3.0f);
    setPlain (p.filter[t], 0.1f);
    setPlain (p.pan[t], -0.2f);
    setPlain (p.macroA[t], 0.3f);
    setPlain (p.macroB[t], 0.4f);
    setPlain (p.macroC[t], 0.5f);
    setPlain (p.pitch[t], 0.6f);
    setPlain (p.decay[t], 0.7f);
    setPlain (p.djFilter[t], -0.8f);
    setPlain (p.resonance[t], 0.9f);
    setPlain (p.crush[t], 0.15f);
    grovik::setChoiceIndex (*p.driveMode[t], 2);
    setPlain (p.attack[t], 0.25f);
    setPlain (p.bellFreq[t], 1200.0f);
    setPlain (p.bellGain[t], -4.0f);
    setPlain (p.bellQ[t], 3.0f);
    for (size_t band = 0; band < 4; ++band)
    {
        // Band 0 gets 200, 1 and 1.0, and band 3 gets 500, 4 and 2.5, for frequency, gain and Q.
        setPlain (p.eqBands[band].freq[t], 100.0f * static_cast<float> (band + 2));
        setPlain (p.eqBands[band].gain[t], static_cast<float> (band) + 1.0f);
        setPlain (p.eqBands[band].q[t], 1.0f + 0.5f * static_cast<float> (band));
    }

    grovik::copyTrackParameterValues (p, table);
    EXPECT_TRUE (table.takeDirty());

    // Sixteen single values, then frequency, gain and Q for each band, so band 2's frequency is
    // value 22. Drive mode is carried as its index, 2.0. Choke has no slot, which is why there are
    // 28 values for 29 parameters.
    const float expected[28] = { -3.0f, 0.1f, -0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, -0.8f, 0.9f, 0.15f, 2.0f, 0.25f, 1200.0f,
                                 -4.0f, 3.0f, 200.0f, 1.0f, 1.0f, 300.0f, 2.0f, 1.5f, 400.0f, 3.0f, 2.0f, 500.0f, 4.0f, 2.5f };
    for (int i = 0; i < 28; ++i)
        EXPECT_NEAR (table[9].get (i), expected[i], 1.0e-3f) << "value " << i;

    // Other tracks keep their values.
    EXPECT_EQ (table[8].get (TrackChannelValues::volume), 0.0f);
}
} // namespace
