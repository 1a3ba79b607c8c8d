/*
 * Moves track and send-bus settings between the plug-in's parameters, saved XML and the table of
 * track values. Tables of attribute names drive both writing and reading of a track's float
 * values, so the two directions stay in step, while older attributes are converted on reading.
 * Values read from XML reach the parameters through setParameterPlainValue or setDirect, which
 * ignore non-finite numbers. The track table is filled once in full by copyTrackParameterValues
 * and afterwards brought up to date by refreshTrackParameterValues, which marks it dirty only on a
 * real change.
 */
#include "engine/TrackSoundSettings.h"

#include "engine/SendEffects.h"
#include "model/NumberText.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace grovik
{
namespace
{
using Float = juce::AudioParameterFloat;
using FloatGroup = ProcessorParameters::TrackFloats ProcessorParameters::*;

// A float attribute of a track and the parameter group it carries.
struct TrackFloatAttribute
{
    // The name in the saved state, which need not match the parameter: "delay" carries filter and
    // "attackShare" carries attack. Renaming one would cut existing states off from their value.
    const char* name;
    // A plain function pointer lets a track array and an equaliser band's array share one
    // constexpr table.
    Float* (*parameter) (const ProcessorParameters&, size_t track);
    // Set when the attribute is absent, so reading a state resets the parameter instead of keeping
    // its current value.
    float absentValue;
};

// Turns a pointer to a member array, known at compile time, into an ordinary function the tables
// can hold.
template <FloatGroup group>
Float* member (const ProcessorParameters& p, size_t track)
{
    return (p.*group)[track];
}

template <int band>
Float* eqFreq (const ProcessorParameters& p, size_t track) { return p.eqBands[band].freq[track]; }
template <int band>
Float* eqGain (const ProcessorParameters& p, size_t track) { return p.eqBands[band].gain[track]; }
template <int band>
Float* eqQ (const ProcessorParameters& p, size_t track) { return p.eqBands[band].q[track]; }

// In written order; "driveMode" and "choke" (integers) sit between "crush" and "attackShare".
constexpr TrackFloatAttribute attributesBeforeChoices[] = {
    { "volume", member<&ProcessorParameters::volume>, 0.0f },
    { "delay", member<&ProcessorParameters::filter>, 0.0f },
    { "pan", member<&ProcessorParameters::pan>, 0.0f },
    { "macroA", member<&ProcessorParameters::macroA>, 0.0f },
    { "macroB", member<&ProcessorParameters::macroB>, 0.0f },
    { "macroC", member<&ProcessorParameters::macroC>, 0.0f },
    { "pitch", member<&ProcessorParameters::pitch>, 0.0f },
    { "decay", member<&ProcessorParameters::decay>, 1.0f },
    { "djFilter", member<&ProcessorParameters::djFilter>, 0.0f },
    { "resonance", member<&ProcessorParameters::resonance>, 0.0f },
    { "crush", member<&ProcessorParameters::crush>, 0.0f },
};

// The prefixes ls, pk, hs and ph stand for equaliser bands 0 to 3. Absent frequencies and Qs need
// real values, since zero would not be a usable setting.
constexpr TrackFloatAttribute attributesAfterChoices[] = {
    { "attackShare", member<&ProcessorParameters::attack>, 0.0f },
    { "bellFreq", member<&ProcessorParameters::bellFreq>, 1000.0f },
    { "bellGain", member<&ProcessorParameters::bellGain>, 0.0f },
    { "bellQ", member<&ProcessorParameters::bellQ>, 2.0f },
    { "lsFreq", eqFreq<0>, 100.0f },
    { "lsGain", eqGain<0>, 0.0f },
    { "lsQ", eqQ<0>, 0.71f },
    { "pkFreq", eqFreq<1>, 250.0f },
    { "pkGain", eqGain<1>, 0.0f },
    { "pkQ", eqQ<1>, 2.0f },
    { "hsFreq", eqFreq<2>, 8000.0f },
    { "hsGain", eqGain<2>, 0.0f },
    { "hsQ", eqQ<2>, 0.71f },
    { "phFreq", eqFreq<3>, 3500.0f },
    { "phGain", eqGain<3>, 0.0f },
    { "phQ", eqQ<3>, 2.0f },
};

// Older states carried one gain per band with a fixed frequency and Q.
struct LegacyEqGain
{
    const char* name;
    int band;
    float frequency;
    float q;
    // When this attribute is present the state already has the newer form, and the old gain is
    // ignored.
    const char* newGainAttribute;
};

// The frequency and Q listed here are applied along with the old gain, because they differ from
// the absent values above: eqLow uses 250 Hz where lsFreq falls back to 100 Hz.
constexpr LegacyEqGain legacyEqGains[] = {
    { "eqLow", 0, 250.0f, 0.71f, "lsGain" },
    { "eqMid", 1, 800.0f, 0.5f, "pkGain" },
    { "eqHigh", 2, 2500.0f, 0.71f, "hsGain" },
};

float readFloat (const juce::XmlElement& element, const char* name, float absentValue)
{
    // NaN and infinity can pass through here; the setters drop them.
    return static_cast<float> (element.getDoubleAttribute (name, absentValue));
}

// For parameters that run from 0 to 1, whose plain and host values are the same number.
void setDirect (juce::RangedAudioParameter& parameter, float value)
{
    // A non-finite value leaves the parameter as it is.
    if (std::isfinite (value))
        parameter.setValueNotifyingHost (value);
}

// The value the parameter holds, in its own range, without a way through 0..1 and back.
float currentPlainValue (const juce::RangedAudioParameter& parameter)
{
    if (auto* f = dynamic_cast<const juce::AudioParameterFloat*> (&parameter))
        return f->get();
    if (auto* c = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return static_cast<float> (c->getIndex());
    if (auto* i = dynamic_cast<const juce::AudioParameterInt*> (&parameter))
        return static_cast<float> (i->get());
    // Only parameters of other types take the way through the normalised value.
    return parameter.convertFrom0to1 (parameter.getValue());
}

juce::String busAttribute (int bus, const char* suffix)
{
    // Bus 1 with "Effect" gives "send1Effect".
    return "send" + juce::String (bus) + suffix;
}
} // namespace

void writeFloatAttribute (juce::XmlElement& element, const juce::Identifier& name, const juce::AudioParameterFloat& parameter)
{
    // Saves the value in the parameter's own range, which setParameterPlainValue can later restore
    // exactly.
    setDoubleAttribute (element, name, static_cast<double> (parameter.get()));
}

//==============================================================================
void setParameterPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    if (! std::isfinite (plainValue))
        return;

    // A value the parameter already holds is left alone: it may be one (such as a default) that
    // no host value reaches exactly. Otherwise the host value is a float in 0..1, and the way
    // there and back through a logarithmic or scaled range can land a step of float precision
    // off; where a neighbouring host value gives the wanted value exactly, take it, so that a
    // value read back from a saved text is the value that was saved, bit for bit.
    const float wanted = parameter.getNormalisableRange().snapToLegalValue (plainValue);
    // The exact comparison is deliberate, as any tolerance would lose the bit-for-bit result.
    // Returning here also means that listeners are not notified.
    if (currentPlainValue (parameter) == wanted)
        return;
    float normalised = parameter.convertTo0to1 (wanted);
    if (parameter.convertFrom0to1 (normalised) != wanted)
    {
        // Searches outwards one float at a time in both directions, so the closest match wins,
        // with the lower one first on a tie. nextafter stays put once it reaches 0 or 1, so the
        // range is never left. If 64 steps find nothing, the first conversion is kept.
        float below = normalised, above = normalised;
        for (int step = 0; step < 64; ++step)
        {
            below = std::nextafter (below, 0.0f);
            above = std::nextafter (above, 1.0f);
            if (parameter.convertFrom0to1 (below) == wanted)
            {
                normalised = below;
                break;
            }
            if (parameter.convertFrom0to1 (above) == wanted)
            {
                normalised = above;
                break;
            }
        }
    }
    parameter.setValueNotifyingHost (normalised);
}

void setChoiceIndex (juce::AudioParameterChoice& parameter, int index)
{
    // With three choices, an index of 7 becomes 2 and -1 becomes 0.
    const auto clamped = juce::jlimit (0, parameter.choices.size() - 1, index);
    setParameterPlainValue (parameter, static_cast<float> (clamped));
}

//==============================================================================
ParameterChangeCount::ParameterChangeCount (const ProcessorParameters& p) : parameters (p)
{
    // Registers with each parameter that exists. The destructor walks the same indices to undo it,
    // so the parameters must outlive this object.
    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
        if (auto* parameter = parameters.parameterAt (i))
            parameter->addListener (this);
}

ParameterChangeCount::~ParameterChangeCount()
{
    for (int i = 0; i < ProcessorParameters::numParameters; ++i)
        if (auto* parameter = parameters.parameterAt (i))
            parameter->removeListener (this);
}

//==============================================================================
TrackChannelTable::TrackChannelTable (const ProcessorParameters& parameters)
{
    // A new table starts out complete and marked dirty.
    copyTrackParameterValues (parameters, *this);
}

namespace
{
// Calls write (record, index, value) for every value of every track, read from the parameters'
// own atomics (nothing here locks or allocates).
template <typename Write>
void forEachTrackParameterValue (const ProcessorParameters& p, TrackChannelTable::Records& tracks, Write&& write) noexcept
{
    // Both the full copy and the refresh use this walk, so a value added here reaches both. Choke
    // is saved with the track but is not part of the table.
    for (size_t t = 0; t < static_cast<size_t> (ProcessorParameters::numTracks); ++t)
    {
        auto& record = tracks[t];
        using I = TrackChannelValues;
        write (record, I::volume, p.volume[t]->get());
        write (record, I::filter, p.filter[t]->get());
        write (record, I::pan, p.pan[t]->get());
        write (record, I::macroA, p.macroA[t]->get());
        write (record, I::macroB, p.macroB[t]->get());
        write (record, I::macroC, p.macroC[t]->get());
        write (record, I::pitch, p.pitch[t]->get());
        write (record, I::decay, p.decay[t]->get());
        write (record, I::djFilter, p.djFilter[t]->get());
        write (record, I::resonance, p.resonance[t]->get());
        write (record, I::crush, p.crush[t]->get());
        // A choice has no float value of its own, so its index is stored as one.
        write (record, I::driveMode, static_cast<float> (p.driveMode[t]->getIndex()));
        write (record, I::attack, p.attack[t]->get());
        write (record, I::bellFreq, p.bellFreq[t]->get());
        write (record, I::bellGain, p.bellGain[t]->get());
        write (record, I::bellQ, p.bellQ[t]->get());

        for (int band = 0; band < ProcessorParameters::numEqBands; ++band)
        {
            const auto& eq = p.eqBands[static_cast<size_t> (band)];
            write (record, I::eqFreq (band), eq.freq[t]->get());
            write (record, I::eqGain (band), eq.gain[t]->get());
            write (record, I::eqQ (band), eq.q[t]->get());
        }
    }
}
} // namespace

void copyTrackParameterValues (const ProcessorParameters& p, TrackChannelTable& table)
{
    forEachTrackParameterValue (p, table.tracks, [] (TrackChannelValues& record, int index, float value) noexcept
    {
        record.set (index, value);
    });
    // Marks the table dirty even when the values are the same as before;
    // refreshTrackParameterValues is the one that compares.
    table.markDirty();
}

bool refreshTrackParameterValues (const ProcessorParameters& p, TrackChannelTable& table) noexcept
{
    bool changed = false;
    forEachTrackParameterValue (p, table.tracks, [&changed] (TrackChannelValues& record, int index, float value) noexcept
    {
        // Compares exactly, so the smallest movement counts as a change.
        if (record.get (index) != value)
        {
            record.set (index, value);
            changed = true;
        }
    });
    if (changed)
        table.markDirty();
    // Tells the caller whether anything differed; the table has already been marked dirty if so.
    return changed;
}

//==============================================================================
void writeTrackSoundSettings (const ProcessorParameters& p, juce::XmlElement& element, int track)
{
    const auto t = static_cast<size_t> (track);

    for (const auto& a : attributesBeforeChoices)
        writeFloatAttribute (element, a.name, *a.parameter (p, t));

    // These two are written as integers between the float tables, which keeps the attribute order
    // described there.
    element.setAttribute ("driveMode", p.driveMode[t]->getIndex());
    element.setAttribute ("choke", p.choke[t]->getIndex());

    for (const auto& a : attributesAfterChoices)
        writeFloatAttribute (element, a.name, *a.parameter (p, t));
}

// The order matters. The current attributes or their absent values are set first, then older
// equaliser gains overwrite their bands, and last the fourth band is compared with the high shelf
// that results. An old eqHigh moves the shelf to 2500 Hz, so a fourth band at its absent value of
// 3500 Hz is then put at 1600 Hz.
void readTrackSoundSettings (ProcessorParameters& p, const juce::XmlElement& element, int track)
{
    const auto t = static_cast<size_t> (track);

    for (const auto& a : attributesBeforeChoices)
        setParameterPlainValue (*a.parameter (p, t), readFloat (element, a.name, a.absentValue));

    // Limits the saved number to 0..2 before setChoiceIndex limits it again to the choices that
    // exist.
    setChoiceIndex (*p.driveMode[t], juce::jlimit (0, 2, readIntegerAttribute (element, "driveMode", 0)));

    // Tracks count from zero, so the fifth and sixth share choke group 1 when the state names
    // none.
    const int defaultChokeGroup = (track == 4 || track == 5) ? 1 : 0;
    setChoiceIndex (*p.choke[t], juce::jlimit (0, 4, readIntegerAttribute (element, "choke", defaultChokeGroup)));

    for (const auto& a : attributesAfterChoices)
        setParameterPlainValue (*a.parameter (p, t), readFloat (element, a.name, a.absentValue));

    for (const auto& legacy : legacyEqGains)
    {
        const auto gain = element.getDoubleAttribute (legacy.name, 0.0);
        // A gain under 0.05 in size counts as flat and leaves the band at the values just read.
        // This also covers an absent attribute, which reads as 0.
        if (! std::isfinite (gain) || std::abs (gain) < 0.05 || element.hasAttribute (legacy.newGainAttribute))
            continue;

        auto& band = p.eqBands[static_cast<size_t> (legacy.band)];
        // Replaces the whole band, not just the gain: eqMid = 3 without pkGain gives band 1 a
        // frequency of 800 Hz, a gain of 3 and a Q of 0.5.
        setParameterPlainValue (*band.freq[t], legacy.frequency);
        setParameterPlainValue (*band.gain[t], juce::jlimit (-12.0f, 12.0f, static_cast<float> (gain)));
        setParameterPlainValue (*band.q[t], legacy.q);
    }

    // States from before the fourth band put its default above a moved high shelf.
    if (! element.hasAttribute ("phFreq") && p.eqBands[3].freq[t]->get() >= p.eqBands[2].freq[t]->get())
        setParameterPlainValue (*p.eqBands[3].freq[t], 1600.0f);
}

//==============================================================================
void writeGlobalFx (const ProcessorParameters& p, juce::XmlElement& element)
{
    for (int bus = 1; bus <= ProcessorParameters::numSendBuses; ++bus)
    {
        // Attribute names count buses from 1, the parameter arrays from 0.
        const auto i = static_cast<size_t> (bus - 1);
        element.setAttribute (busAttribute (bus, "Effect"), p.sendEffect[i]->getIndex());
        writeFloatAttribute (element, busAttribute (bus, "A").toRawUTF8(), *p.sendA[i]);
        writeFloatAttribute (element, busAttribute (bus, "B").toRawUTF8(), *p.sendB[i]);
        // The suffix 2 marks the bus's second effect slot. The two cut filters have no such pair
        // and belong to the bus.
        element.setAttribute (busAttribute (bus, "Effect2"), p.sendSlotEffect[i]->getIndex());
        writeFloatAttribute (element, busAttribute (bus, "A2").toRawUTF8(), *p.sendSlotA[i]);
        writeFloatAttribute (element, busAttribute (bus, "B2").toRawUTF8(), *p.sendSlotB[i]);
        writeFloatAttribute (element, busAttribute (bus, "LowCut").toRawUTF8(), *p.sendLowCut[i]);
        writeFloatAttribute (element, busAttribute (bus, "HighCut").toRawUTF8(), *p.sendHighCut[i]);
        writeFloatAttribute (element, busAttribute (bus, "Volume").toRawUTF8(), *p.sendVolume[i]);
        writeFloatAttribute (element, busAttribute (bus, "Volume2").toRawUTF8(), *p.sendSlotVolume[i]);
    }
}

void readGlobalFx (ProcessorParameters& p, const juce::XmlElement* element)
{
    // A null element is read as an empty one, so the buses go back to their defaults instead of
    // keeping old settings.
    const juce::XmlElement empty ("GlobalFX");
    const auto& e = element != nullptr ? *element : empty;

    for (int bus = 1; bus <= ProcessorParameters::numSendBuses; ++bus)
    {
        const auto i = static_cast<size_t> (bus - 1);
        // Bus n starts with effect type n - 1, so bus 1 gets Room, bus 2 Reverb and bus 3 Delay.
        // The older attributes below rely on that pairing.
        auto defaults = sendEffectDefaults (bus - 1);

        // Older states kept one setting per bus's fixed effect; they become that effect's A or B.
        bool legacyA = false;
        float a = defaults.a;
        if (bus == 1 && e.hasAttribute ("revSize"))
        {
            // Inverts Room's p1 formula: a revSize of 0.6 gives 0.5 / 0.85, about 0.588, which
            // sendEffectToEngine maps back to 0.6.
            a = (readFloat (e, "revSize", 0.0f) - 0.1f) / 0.85f;
            legacyA = true;
        }
        else if (bus == 2 && e.hasAttribute ("longDecay"))
        {
            // Inverts Reverb's p1 formula, so 0.93 gives 0.43 / 0.49, about 0.878.
            a = (readFloat (e, "longDecay", 0.0f) - 0.5f) / 0.49f;
            legacyA = true;
        }
        else if (bus == 3)
        {
            if (e.hasAttribute ("delayFb"))
            {
                // Inverts Delay's p1 = 0.95 * A, so 0.75 gives about 0.789.
                a = readFloat (e, "delayFb", 0.0f) / 0.95f;
                legacyA = true;
            }
            // Places the old index on the B control: 3 becomes 0.6, which delayDivisionIndex turns
            // back into 3. It is independent of delayFb, so either may appear alone.
            if (e.hasAttribute ("delayDiv"))
                defaults.b = static_cast<float> (juce::jlimit (0, 5, readIntegerAttribute (e, "delayDiv", 0))) / 5.0f;
        }

        // An old value outside its range is limited to 0..1, and a non-finite one falls back to
        // the effect's default A.
        if (legacyA)
            defaults.a = std::isfinite (a) ? juce::jlimit (0.0f, 1.0f, a) : sendEffectDefaults (bus - 1).a;

        setParameterPlainValue (*p.sendEffect[i], static_cast<float> (readIntegerAttribute (e, busAttribute (bus, "Effect").toRawUTF8(), bus - 1)));
        // The converted older settings serve only as fallbacks, so a send attribute in the same
        // element wins over them.
        setDirect (*p.sendA[i], readFloat (e, busAttribute (bus, "A").toRawUTF8(), defaults.a));
        setDirect (*p.sendB[i], readFloat (e, busAttribute (bus, "B").toRawUTF8(), defaults.b));
        setParameterPlainValue (*p.sendSlotEffect[i], static_cast<float> (readIntegerAttribute (e, busAttribute (bus, "Effect2").toRawUTF8(), 0)));
        // The second slot starts with both controls in the middle, whatever its effect, and does
        // not use sendEffectDefaults.
        setDirect (*p.sendSlotA[i], readFloat (e, busAttribute (bus, "A2").toRawUTF8(), 0.5f));
        setDirect (*p.sendSlotB[i], readFloat (e, busAttribute (bus, "B2").toRawUTF8(), 0.5f));
        // Absent cuts mean off at both ends: lowCutHz gives 0 for 0 and highCutHz gives 0 for 1.
        setDirect (*p.sendLowCut[i], readFloat (e, busAttribute (bus, "LowCut").toRawUTF8(), 0.0f));
        setDirect (*p.sendHighCut[i], readFloat (e, busAttribute (bus, "HighCut").toRawUTF8(), 1.0f));
        // Volumes go through setParameterPlainValue because they are saved in the parameter's own
        // range, not as a 0..1 position.
        setParameterPlainValue (*p.sendVolume[i], readFloat (e, busAttribute (bus, "Volume").toRawUTF8(), 0.0f));
        setParameterPlainValue (*p.sendSlotVolume[i], readFloat (e, busAttribute (bus, "Volume2").toRawUTF8(), 0.0f));
    }
}
} // namespace grovik
