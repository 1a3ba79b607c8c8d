/*
 * Creates the plugin's host parameters and gives the rest of the engine typed access to them. The
 * constructor makes each parameter through a small builder, which hands ownership to the JUCE
 * layout and returns a raw pointer for the matching member array. Once all are made, the pointers
 * are copied into one flat table for access by index. The settings methods further down read
 * current values through the same pointers and gather them into plain structs. HostParameters ties
 * the two halves together: the parameters must be added to the layout before the value tree state
 * takes that layout over.
 */
#include "engine/ProcessorParameters.h"

#include "engine/ParameterText.h"
#include "engine/SendEffects.h"
#include "model/TrackVocabulary.h"

#include <cmath>

namespace grovik
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using FloatAttributes = juce::AudioParameterFloatAttributes;
using ChoiceAttributes = juce::AudioParameterChoiceAttributes;

// An index outside the tracks is clamped, so it yields the first or last track's name instead of
// reading past the table.
juce::String trackName (int track)
{
    return trackTable[static_cast<size_t> (juce::jlimit (0, grovik::numTracks - 1, track))].displayName;
}

//==============================================================================
// Text kinds: what the host shows for a value and how it reads a typed value.
FloatAttributes textKind (juce::String (*toText) (float), float (*fromText) (const juce::String&))
{
    // The lambdas hold the two function pointers by value, so they stay valid after this call
    // returns. The host's length limit, the unnamed int, is ignored: the text comes back at
    // whatever length toText gives it.
    return FloatAttributes()
        .withStringFromValueFunction ([toText] (float value, int) { return toText (value); })
        .withValueFromStringFunction ([fromText] (const juce::String& text) { return fromText (text); });
}

FloatAttributes percentKind()      { return textKind (percentText, parsePercent); }
FloatAttributes trackVolumeKind()  { return textKind (trackVolumeText, parseNumber); }
FloatAttributes masterVolumeKind() { return textKind (masterVolumeText, parseNumber); }
FloatAttributes panKind()          { return textKind (panText, parsePan); }
FloatAttributes pitchKind()        { return textKind (pitchText, parsePitch); }
FloatAttributes swingKind()        { return textKind (swingText, parseSwing); }
FloatAttributes djFilterKind()     { return textKind (djFilterText, parseDjFilter); }
// Shares its display text with eqGainKind but not its parser; the two serve different ranges, -9
// to 9 here and -12 to 12 for the track EQ.
FloatAttributes masterEqKind()     { return textKind (signedDbText, parseMasterEqGain).withLabel ("dB"); }
FloatAttributes eqFrequencyKind()  { return textKind (eqFrequencyText, parseEqFrequency); }
FloatAttributes eqGainKind()       { return textKind (signedDbText, parseEqGain); }
FloatAttributes eqQKind()          { return textKind (eqQText, parseEqQ); }

//==============================================================================
// Ranges that are not linear.

// -24 dB .. +6 dB spread linearly over the host range, with silence (-120 dB) at the very bottom.
juce::NormalisableRange<float> trackVolumeRange()
{
    // The three functions are from host position, to host position, and snap. Position 0.8 gives
    // 30 * 0.8 - 24 = 0 dB, and 0 dB maps back to 24 / 30 = 0.8. Every value at or below -24 dB
    // maps to position 0, which reads back as -120, so the stretch between the two cannot be
    // reached from the host. Snap returns the value as it is, so no step applies.
    return { -120.0f, 6.0f,
             [] (float, float, float position) { return position <= 0.0f ? -120.0f : 30.0f * position - 24.0f; },
             [] (float, float, float value) { return value <= -24.0f ? 0.0f : juce::jmin (1.0f, (value + 24.0f) / 30.0f); },
             [] (float, float, float value) { return value; } };
}

// Frequencies and Qs keep five significant digits (100.00 Hz, 1234.5 Hz, 0.71000). One step of
// a host value moves a logarithmic value by less than that, so every value on this grid, the
// defaults and whatever a file holds included, is the exact result of some host value: a value
// read back from a saved kit or state is the value that was saved, bit for bit.
float toSignificantDigits (double value)
{
    // The logarithm below needs a positive, finite number. Zero, negatives, infinity and NaN leave
    // here unchanged; the negated comparison is what catches NaN, since any comparison with it is
    // false.
    if (! (value > 0.0) || ! std::isfinite (value))
        return static_cast<float> (value);
    // The scale moves the fifth significant digit to the units place. For 1234.56 the floor of the
    // logarithm is 3, the scale is 10, and 12345.6 rounds to 12346, giving 1234.6. For 0.71 the
    // floor is -1 and the scale 100000. The work stays in double and narrows once, at the end.
    const double scale = std::pow (10.0, 4.0 - std::floor (std::log10 (value)));
    return static_cast<float> (std::round (value * scale) / scale);
}

// Equal host steps multiply the value by equal factors. From 40 to 16000 the ratio is 400, so
// position 0.5 gives 40 * 20 = 800; from 0.5 to 8 it gives 2. Both ends must be above zero and
// differ, because the code divides by the start and by the logarithm of their ratio.
juce::NormalisableRange<float> logarithmicRange (float start, float end)
{
    return { start, end,
             [] (float s, float e, float position)
             {
                 // Rounding comes before the clamp, so a value rounded just past an end is brought
                 // back into the range.
                 const auto value = s * std::pow (static_cast<double> (e) / s, static_cast<double> (position));
                 return juce::jlimit (s, e, toSignificantDigits (value));
             },
             [] (float s, float e, float value)
             {
                 // Clamping first keeps the resulting position within 0 to 1 even for a value from
                 // outside the range.
                 const auto v = juce::jlimit (s, e, value);
                 return static_cast<float> (std::log (static_cast<double> (v) / s) / std::log (static_cast<double> (e) / s));
             },
             [] (float s, float e, float value) { return juce::jlimit (s, e, toSignificantDigits (value)); } };
}

// A step of 0 means no snapping: the parameter takes any value between the ends.
juce::NormalisableRange<float> linear (float start, float end, float step)
{
    return { start, end, step };
}

//==============================================================================
class Builder
{
public:
    // Holds the layout by reference, so the layout must outlive the builder.
    explicit Builder (Layout& l) : layout (l) {}

    juce::AudioParameterFloat* addFloat (const juce::String& id, int version, const juce::String& name,
                                         juce::NormalisableRange<float> range, float defaultValue,
                                         FloatAttributes attributes = {})
    {
        auto parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, version }, name,
                                                                      std::move (range), defaultValue, attributes);
        // The pointer is taken before the move, which leaves the unique_ptr empty. The parameter
        // object itself stays where it is in memory, so the pointer remains good for as long as
        // the new owner keeps it. The two methods below rely on the same order.
        auto* raw = parameter.get();
        layout.add (std::move (parameter));
        return raw;
    }

    juce::AudioParameterChoice* addChoice (const juce::String& id, int version, const juce::String& name,
                                           const juce::StringArray& choices, int defaultIndex, bool automatable)
    {
        auto parameter = std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, version }, name, choices, defaultIndex,
                                                                       ChoiceAttributes().withAutomatable (automatable));
        auto* raw = parameter.get();
        layout.add (std::move (parameter));
        return raw;
    }

    juce::AudioParameterInt* addInt (const juce::String& id, int version, const juce::String& name,
                                     int minimum, int maximum, int defaultValue)
    {
        auto parameter = std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, version }, name, minimum, maximum, defaultValue);
        auto* raw = parameter.get();
        layout.add (std::move (parameter));
        return raw;
    }

private:
    Layout& layout;
};

// Sets no text functions, so parameters using it show JUCE's default number text.
const auto notAutomatable = FloatAttributes().withAutomatable (false);

// Builds ids such as "Volume3". The value tree state stores values under these ids, so changing a
// word or the numbering detaches values already saved.
juce::String withIndex (const char* word, int index)
{
    return word + juce::String (index);
}

// The number counts from 1, as in the ids and names, while the arrays count from 0: LFO 1 lands in
// element 0. The defaults are indices into the name lists: rate 4 is "1 bar", track 0 is "None"
// and target 1 is "Filter".
void addLfoSlot (Builder& b, ProcessorParameters& p, int number, int version)
{
    const auto i = static_cast<size_t> (number - 1);
    const auto name = "LFO " + juce::String (number) + " ";

    p.lfoShape[i] = b.addChoice (withIndex ("LfoShape", number), version, name + "Shape", makeLfoShapeNames(), 0, false);
    p.lfoRate[i] = b.addChoice (withIndex ("LfoRate", number), version, name + "Rate", makeLfoRateNames(), 4, false);
    p.lfoDepth[i] = b.addFloat (withIndex ("LfoDepth", number), version, name + "Depth", linear (0.0f, 1.0f, 0.005f), 0.5f, percentKind());
    p.lfoTrack[i] = b.addChoice (withIndex ("LfoTrack", number), version, name + "Track", makeLfoTrackNames(), 0, false);

    // The loop's 11 has to agree with the list in lfoTargetName. That function clamps its
    // argument, so a larger count would add "Attack" again instead of failing.
    juce::StringArray targets;
    for (int t = 0; t < 11; ++t)
        targets.add (lfoTargetName (t));
    p.lfoTarget[i] = b.addChoice (withIndex ("LfoTarget", number), version, name + "Target", targets, 1, false);
}

struct EqBandSpec
{
    const char* name;
    float frequency;
    float q;
};

// An entry's place is the band number in the ids and the index into eqBands, so reordering would
// attach saved values to other bands. The high shelf is entry 2 although it is shown last;
// eqParameter does that translation.
constexpr EqBandSpec eqBandSpecs[] = { { "Low shelf", 100.0f, 0.71f },
                                       { "Bell 1", 250.0f, 2.0f },
                                       { "High shelf", 8000.0f, 0.71f },
                                       { "Bell 3", 3500.0f, 2.0f } };

// Makes the frequency, gain and Q of one band for one track, and writes the pointers straight into
// the caller's array elements through the reference arguments. The suffix completes the ids, the
// prefix the displayed names. Gain starts at 0 dB.
void addEqBand (Builder& b, const juce::String& idSuffix, const juce::String& namePrefix, const char* freqWord,
                const char* gainWord, const char* qWord, int version, float frequency, float q,
                juce::AudioParameterFloat*& freqOut, juce::AudioParameterFloat*& gainOut, juce::AudioParameterFloat*& qOut)
{
    freqOut = b.addFloat (freqWord + idSuffix, version, namePrefix + "Freq", logarithmicRange (40.0f, 16000.0f), frequency, eqFrequencyKind());
    gainOut = b.addFloat (gainWord + idSuffix, version, namePrefix + "Gain", linear (-12.0f, 12.0f, 0.1f), 0.0f, eqGainKind());
    qOut = b.addFloat (qWord + idSuffix, version, namePrefix + "Q", logarithmicRange (0.5f, 8.0f), q, eqQKind());
}
} // namespace

//==============================================================================
juce::StringArray makeDriveModeChoices()
{
    return { "Tape", "Tube", "Fuzz" };
}

// With "Off" first, the index equals the group number and 0 means no group.
juce::StringArray makeChokeChoices()
{
    return { "Off", "1", "2", "3", "4" };
}

// A choice parameter's value is an index into its list, so the order here is part of what a saved
// project means. Inserting or moving an entry changes which effect a stored index selects.
juce::StringArray makeSendEffectNames()
{
    return { "Room", "Reverb", "Delay", "Grit", "Tape echo", "Gated", "Lo-fi", "Resonator",
             "Chorus", "Flanger", "Reverse", "Wider", "Ensemble", "Plate", "Ducked reverb", "Ring mod" };
}

// The added "Off" shifts every effect up by one: "Room" is 0 in the first slot's list and 1 here.
// Code that treats both slots alike has to allow for that offset.
juce::StringArray makeSecondSlotEffectNames()
{
    auto names = makeSendEffectNames();
    names.insert (0, "Off");
    return names;
}

juce::StringArray makeLfoShapeNames()
{
    return { "Sine", "Triangle", "Saw", "Square", "Random" };
}

juce::StringArray makeLfoRateNames()
{
    return { "1/16", "1/8", "1/4", "1/2", "1 bar", "2 bars", "4 bars", "8 bars" };
}

// "None" takes index 0, so track t sits at t + 1; lfoSlotSettings takes the one off again.
juce::StringArray makeLfoTrackNames()
{
    juce::StringArray names { "None" };
    for (int t = 0; t < ProcessorParameters::numTracks; ++t)
        names.add (trackName (t));
    return names;
}

// Out-of-range targets are clamped: -1 gives "Pitch" and 20 gives "Attack". The upper limit of 10
// is the last index of the list and must grow with it.
juce::String lfoTargetName (int target)
{
    static const char* names[] = { "Pitch", "Filter", "Reso", "Decay", "Pan", "Drive",
                                   "Crush", "Send 1", "Send 2", "Send 3", "Attack" };
    return names[juce::jlimit (0, 10, target)];
}

//==============================================================================
ProcessorParameters::ProcessorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // The blocks below run in rising version order, from 1 to 10, which is why related groups such
    // as the LFOs and the send settings are split up. Adding a parameter inside an earlier block
    // would move the later ones along in the layout.
    Builder b (layout);

    masterVolume = b.addFloat ("MasterVolume", 1, "MASTER VOL", linear (-70.0f, 6.0f, 0.0f), 0.0f, masterVolumeKind());
    masterPunch = b.addFloat ("MasterPunch", 1, "PUNCH", linear (0.0f, 1.0f, 0.0f), 0.75f, percentKind());

    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = static_cast<size_t> (t);
        const auto name = trackName (t) + " ";
        volume[i] = b.addFloat (withIndex ("Volume", t), 1, name + "Volume", trackVolumeRange(), 0.0f, trackVolumeKind());
        pan[i] = b.addFloat (withIndex ("Pan", t), 1, name + "Pan", linear (-1.0f, 1.0f, 0.01f), 0.0f, panKind());
        // Held as -1 to 1; trackLockValues multiplies it by 12.
        pitch[i] = b.addFloat (withIndex ("Pitch", t), 1, name + "Pitch", linear (-1.0f, 1.0f, 0.01f), 0.0f, pitchKind());
        decay[i] = b.addFloat (withIndex ("Decay", t), 1, name + "Decay", linear (0.05f, 1.0f, 0.005f), 1.0f, percentKind());
        // From here the ids and the displayed names part ways: MacroA is shown as Drive, MacroB as
        // Send 1, MacroC as Send 2 and Filter as Send 3. The parameter shown as Filter has the id
        // DJFilter and is made further down.
        macroA[i] = b.addFloat (withIndex ("MacroA", t), 1, name + "Drive", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
        macroB[i] = b.addFloat (withIndex ("MacroB", t), 1, name + "Send 1", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
        macroC[i] = b.addFloat (withIndex ("MacroC", t), 1, name + "Send 2", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
        filter[i] = b.addFloat (withIndex ("Filter", t), 1, name + "Send 3", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
    }

    swing = b.addFloat ("Swing", 2, "Swing", linear (0.0f, 1.0f, 0.005f), 0.0f, swingKind());

    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = static_cast<size_t> (t);
        const auto name = trackName (t) + " ";
        djFilter[i] = b.addFloat (withIndex ("DJFilter", t), 3, name + "Filter", linear (-1.0f, 1.0f, 0.005f), 0.0f, djFilterKind());
        resonance[i] = b.addFloat (withIndex ("Resonance", t), 3, name + "Resonance", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
        crush[i] = b.addFloat (withIndex ("Crush", t), 3, name + "Crush", linear (0.0f, 1.0f, 0.005f), 0.0f, percentKind());
        // The one choice parameter made here that hosts may automate; the others pass false.
        driveMode[i] = b.addChoice (withIndex ("DriveMode", t), 3, name + "Drive Character", makeDriveModeChoices(), 0, true);
    }

    // Hats choke each other by default.
    for (int t = 0; t < numTracks; ++t)
        choke[static_cast<size_t> (t)] = b.addChoice (withIndex ("Choke", t), 4, trackName (t) + " Choke", makeChokeChoices(),
                                                      (t == 4 || t == 5) ? 1 : 0, false);

    // LFOs 1 to 4 only; 5 to 8 are added below under version 8, so they come after the parameters
    // of versions 4 to 7.
    for (int n = 1; n <= 4; ++n)
        addLfoSlot (b, *this, n, 4);

    for (int bus = 1; bus <= numSendBuses; ++bus)
    {
        const auto i = static_cast<size_t> (bus - 1);
        const auto name = "Send " + juce::String (bus) + " ";
        // Buses 1, 2 and 3 start as Room, Reverb and Delay (types 0, 1 and 2); a higher bus would
        // also start as Delay. A and B take their defaults from the same type, so the starting
        // knob positions belong to the starting effect.
        const int type = juce::jmin (juce::jmax (bus - 1, 0), 2);
        const auto defaults = sendEffectDefaults (type);
        sendEffect[i] = b.addChoice (withIndex ("SendEffect", bus), 4, name + "Effect", makeSendEffectNames(), type, false);
        sendA[i] = b.addFloat (withIndex ("SendA", bus), 4, name + "A", linear (0.0f, 1.0f, 0.0f), defaults.a, notAutomatable);
        sendB[i] = b.addFloat (withIndex ("SendB", bus), 4, name + "B", linear (0.0f, 1.0f, 0.0f), defaults.b, notAutomatable);
    }

    for (int t = 0; t < numTracks; ++t)
        attack[static_cast<size_t> (t)] = b.addFloat (withIndex ("Attack", t), 5, trackName (t) + " Attack",
                                                      linear (0.0f, 0.95f, 0.005f), 0.0f, percentKind());

    masterLow = b.addFloat ("MasterLow", 6, "MASTER LOW", linear (-9.0f, 9.0f, 0.1f), 0.0f, masterEqKind());
    masterMid = b.addFloat ("MasterMid", 6, "MASTER MID", linear (-9.0f, 9.0f, 0.1f), 0.0f, masterEqKind());
    masterHigh = b.addFloat ("MasterHigh", 6, "MASTER HIGH", linear (-9.0f, 9.0f, 0.1f), 0.0f, masterEqKind());

    for (int bus = 1; bus <= numSendBuses; ++bus)
    {
        const auto i = static_cast<size_t> (bus - 1);
        const auto name = "Send " + juce::String (bus) + " ";
        // Index 0 is "Off", so the second slot starts without an effect, and A and B have no type
        // to take defaults from; they start in the middle.
        sendSlotEffect[i] = b.addChoice (withIndex ("SendSlotEffect", bus), 7, name + "Effect 2", makeSecondSlotEffectNames(), 0, false);
        sendSlotA[i] = b.addFloat (withIndex ("SendSlotA", bus), 7, name + "A 2", linear (0.0f, 1.0f, 0.0f), 0.5f, notAutomatable);
        sendSlotB[i] = b.addFloat (withIndex ("SendSlotB", bus), 7, name + "B 2", linear (0.0f, 1.0f, 0.0f), 0.5f, notAutomatable);
        sendLowCut[i] = b.addFloat (withIndex ("SendLowCut", bus), 7, name + "Low cut", linear (0.0f, 1.0f, 0.0f), 0.0f, notAutomatable);
        sendHighCut[i] = b.addFloat (withIndex ("SendHighCut", bus), 7, name + "High cut", linear (0.0f, 1.0f, 0.0f), 1.0f, notAutomatable);
    }

    for (int n = 5; n <= 8; ++n)
        addLfoSlot (b, *this, n, 8);

    // The skew puts -9 dB at the middle of the host range: ln 0.5 / ln (31/46).
    const float sendVolumeSkew = 1.75634f;
    for (int bus = 1; bus <= numSendBuses; ++bus)
    {
        const auto i = static_cast<size_t> (bus - 1);
        const auto name = "Send " + juce::String (bus) + " ";
        // With this skew the 0 dB default lies at about 0.78 of the host range: (40 / 46) raised
        // to 1.75634.
        sendVolume[i] = b.addFloat (withIndex ("SendVolume", bus), 8, name + "Volume",
                                    juce::NormalisableRange<float> (-40.0f, 6.0f, 0.1f, sendVolumeSkew), 0.0f, notAutomatable);
        sendSlotVolume[i] = b.addFloat (withIndex ("SendSlotVolume", bus), 8, name + "Volume 2",
                                        juce::NormalisableRange<float> (-40.0f, 6.0f, 0.1f, sendVolumeSkew), 0.0f, notAutomatable);
    }

    // Counts from 1, whereas the processor's pad slots count from 0, so going between the two
    // needs a shift of one.
    pad = b.addInt ("Pad", 8, "Pad", 1, 16, 1);

    for (int t = 0; t < numTracks; ++t)
    {
        const auto i = static_cast<size_t> (t);
        addEqBand (b, juce::String (t), trackName (t) + " Bell ", "BellFreq", "BellGain", "BellQ", 9, 1000.0f, 2.0f,
                   bellFreq[i], bellGain[i], bellQ[i]);
    }

    for (int band = 0; band < numEqBands; ++band)
    {
        const auto& bandSpec = eqBandSpecs[band];
        auto& target = eqBands[static_cast<size_t> (band)];
        for (int t = 0; t < numTracks; ++t)
        {
            const auto i = static_cast<size_t> (t);
            // The suffix is band, underscore, track: the high shelf gain of track 5 has the id
            // "EqxGain2_5".
            addEqBand (b, juce::String (band) + "_" + juce::String (t), trackName (t) + " " + bandSpec.name + " ",
                       "EqxFreq", "EqxGain", "EqxQ", 10, bandSpec.frequency, bandSpec.q, target.freq[i], target.gain[i], target.q[i]);
        }
    }

    // Has to come last: the table copies the pointers as they are now, so a member assigned
    // afterwards would not appear in it.
    buildIndexTable();
}

void ProcessorParameters::buildIndexTable()
{
    // Table order is set by the sequence of calls below and is independent of the order of
    // creation. Master volume is 0, punch is 1 and the first send effect is 2. Putting a new group
    // in the middle shifts the index of everything after it.
    size_t next = 0;
    auto put = [this, &next] (juce::RangedAudioParameter* p) { table[next++] = p; };
    // Generic because the groups are arrays of different parameter classes; each pointer converts
    // to the common base class when it is stored.
    auto putAll = [&put] (const auto& group)
    {
        for (auto* p : group)
            put (p);
    };

    put (masterVolume);
    put (masterPunch);
    putAll (sendEffect);
    putAll (sendA);
    putAll (sendB);
    putAll (sendSlotEffect);
    putAll (sendSlotA);
    putAll (sendSlotB);
    putAll (sendLowCut);
    putAll (sendHighCut);
    putAll (sendVolume);
    putAll (sendSlotVolume);
    put (swing);
    put (pad);
    put (masterLow);
    put (masterMid);
    put (masterHigh);
    putAll (volume);
    putAll (filter);
    putAll (pan);
    putAll (pitch);
    putAll (macroA);
    putAll (macroB);
    putAll (macroC);
    putAll (decay);
    putAll (djFilter);
    putAll (resonance);
    putAll (crush);
    putAll (attack);
    putAll (bellFreq);
    putAll (bellGain);
    putAll (bellQ);
    // Goes band by band, with all tracks' frequencies, then gains, then Qs, before the next band
    // starts.
    for (const auto& band : eqBands)
    {
        putAll (band.freq);
        putAll (band.gain);
        putAll (band.q);
    }
    putAll (driveMode);
    putAll (choke);
    putAll (lfoShape);
    putAll (lfoRate);
    putAll (lfoTrack);
    putAll (lfoTarget);
    putAll (lfoDepth);

    // The table's size and the calls above have to change together: a new group needs the size
    // raised by its length.
    jassert (next == table.size());
}

// Returns null for a negative index or one at or past numParameters, so callers need to check the
// result.
juce::RangedAudioParameter* ProcessorParameters::parameterAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, numParameters) ? table[static_cast<size_t> (index)] : nullptr;
}

// Copies one LFO's current values. The slot counts from 0, so LFO 1 is slot 0, and an out-of-range
// slot is clamped to the nearest one.
LfoSlotSettings ProcessorParameters::lfoSlotSettings (int slot) const
{
    const auto i = static_cast<size_t> (juce::jlimit (0, numLfoSlots - 1, slot));
    LfoSlotSettings s;
    s.shape = lfoShape[i]->getIndex();
    s.rateIndex = lfoRate[i]->getIndex();
    s.depth = lfoDepth[i]->get();
    // Turns the list index into a track number: "None" becomes -1 and the first track 0.
    s.track = lfoTrack[i]->getIndex() - 1;
    s.target = lfoTarget[i]->getIndex();
    return s;
}

// Finds a track's EQ parameter by display band, where kind 0 is frequency, 1 is gain and 2 is Q.
// All three arguments are clamped, so the lookup stays inside the arrays. For example, band 4,
// kind 1, track 2 gives the high shelf's gain, eqBands[2].gain[2].
ProcessorParameters::Float* ProcessorParameters::eqParameter (int band, int kind, int track) const
{
    const auto t = static_cast<size_t> (juce::jlimit (0, numTracks - 1, track));
    const int k = juce::jlimit (0, 2, kind);
    const int b = juce::jlimit (0, numEqDisplayBands - 1, band);
    // The middle display band is the older bell, which lives in its own three arrays and not in
    // eqBands.
    if (b == 2)
        return (k == 0 ? bellFreq : k == 1 ? bellGain : bellQ)[t];
    // Display bands 0, 1, 3 are the groups of the same number; the high shelf is group 2.
    const auto& group = eqBands[static_cast<size_t> (b == 4 ? 2 : b)];
    return (k == 0 ? group.freq : k == 1 ? group.gain : group.q)[t];
}

MasterBusSettings ProcessorParameters::masterBusSettings() const noexcept
{
    // Filled by position, so this order must match the order of the fields in MasterBusSettings.
    return { masterLow->get(), masterMid->get(), masterHigh->get(), masterPunch->get(), masterVolume->get() };
}

TrackLockValues ProcessorParameters::trackLockValues (int track) const
{
    const auto i = static_cast<size_t> (juce::jlimit (0, numTracks - 1, track));
    TrackLockValues v;
    // The position in this list is what identifies a value, so the order must stay in step with
    // the code that reads it. Pitch is scaled by 12, so a setting of 0.25 becomes 3. Positions 9
    // to 11 have no parameter behind them here and stay 0, which keeps the three sends at 12 to
    // 14.
    v.values = { pitch[i]->get() * 12.0f, djFilter[i]->get(), decay[i]->get(), crush[i]->get(), pan[i]->get(),
                 volume[i]->get(), attack[i]->get(), resonance[i]->get(), macroA[i]->get(),
                 0.0f, 0.0f, 0.0f,
                 macroB[i]->get(), macroC[i]->get(), filter[i]->get() };
    return v;
}

//==============================================================================
const juce::Identifier HostParameters::stateType { "parameterState" };

// The table receives the layout by reference and fills it; only then may the state move it away.
// Members are initialised in the order of their declaration, so table has to be declared before
// state, or the state would take an empty layout. The table's pointers do not own the parameters,
// so they must not be used after the processor has destroyed them. The null argument means there
// is no undo manager.
HostParameters::HostParameters (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : table (layout),
      state (processor, nullptr, stateType, std::move (layout))
{
}
} // namespace grovik
