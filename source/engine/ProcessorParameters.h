#pragma once

// The processor's 425 host parameters. They are created in host order into a parameter layout
// that the processor's "parameterState" then owns; ProcessorParameters keeps non-owning pointers
// to them grouped by kind, in a fixed index order, so the audio block, the engine interface, the
// state code and the views reach any parameter by group and index without a lookup.

#include "engine/MasterBus.h"
#include "model/TrackLockValues.h"
#include "model/TrackVocabulary.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace grovik
{
struct LfoSlotSettings
{
    int shape = 0;      // 0..4, "Sine" .. "Random"
    int rateIndex = 4;  // 0..7, "1/16" .. "8 bars"
    float depth = 0.5f; // 0..1
    int track = -1;     // -1 for none, else 0..11
    int target = 1;     // 0..10, see lfoTargetName
};

class ProcessorParameters
{
public:
    static constexpr int numParameters = 425;
    static constexpr int numTracks = grovik::numTracks;
    static constexpr int numSendBuses = 3;
    static constexpr int numLfoSlots = 8;
    static constexpr int numEqBands = 4;

    using Float = juce::AudioParameterFloat;
    using Choice = juce::AudioParameterChoice;
    using TrackFloats = std::array<Float*, numTracks>;
    using TrackChoices = std::array<Choice*, numTracks>;
    using BusFloats = std::array<Float*, numSendBuses>;
    using BusChoices = std::array<Choice*, numSendBuses>;
    using LfoChoices = std::array<Choice*, numLfoSlots>;

    struct EqBand
    {
        TrackFloats freq {};
        TrackFloats gain {};
        TrackFloats q {};
    };

    // Creates every parameter in host order, appends it to the layout and keeps its pointer.
    explicit ProcessorParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    // Index order of the table (see parameterAt).
    Float* masterVolume = nullptr;
    Float* masterPunch = nullptr;
    BusChoices sendEffect {};
    BusFloats sendA {};
    BusFloats sendB {};
    BusChoices sendSlotEffect {};
    BusFloats sendSlotA {};
    BusFloats sendSlotB {};
    BusFloats sendLowCut {};
    BusFloats sendHighCut {};
    BusFloats sendVolume {};
    BusFloats sendSlotVolume {};
    Float* swing = nullptr;
    juce::AudioParameterInt* pad = nullptr;
    Float* masterLow = nullptr;
    Float* masterMid = nullptr;
    Float* masterHigh = nullptr;
    TrackFloats volume {};
    TrackFloats filter {};   // "Filter" + track, shown as "Send 3"
    TrackFloats pan {};
    TrackFloats pitch {};
    TrackFloats macroA {};   // shown as "Drive"
    TrackFloats macroB {};   // shown as "Send 1"
    TrackFloats macroC {};   // shown as "Send 2"
    TrackFloats decay {};
    TrackFloats djFilter {}; // shown as "Filter"
    TrackFloats resonance {};
    TrackFloats crush {};
    TrackFloats attack {};
    TrackFloats bellFreq {};
    TrackFloats bellGain {};
    TrackFloats bellQ {};
    std::array<EqBand, numEqBands> eqBands {};
    TrackChoices driveMode {};
    TrackChoices choke {};
    LfoChoices lfoShape {};
    LfoChoices lfoRate {};
    LfoChoices lfoTrack {};
    LfoChoices lfoTarget {};
    std::array<Float*, numLfoSlots> lfoDepth {};

    // The parameter at a table index 0..424, or null outside that range.
    juce::RangedAudioParameter* parameterAt (int index) const noexcept;

    LfoSlotSettings lfoSlotSettings (int slot) const;

    // A track's EQ band in display order (0 "Low shelf", 1..3 "Bell 1".."Bell 3", 4 "High
    // shelf"); kind 0 frequency, 1 gain, 2 Q. Band 2 is the track's "Bell" group, band 4 the
    // third "Eqx" group. Out-of-range indices are clamped.
    static constexpr int numEqDisplayBands = 5;
    Float* eqParameter (int band, int kind, int track) const;

    // The five master values as the master bus takes them, live and for exports alike.
    MasterBusSettings masterBusSettings() const noexcept;
    TrackLockValues trackLockValues (int track) const;

private:
    std::array<juce::RangedAudioParameter*, numParameters> table {};

    void buildIndexTable();

    JUCE_DECLARE_NON_COPYABLE (ProcessorParameters)
};

// The processor's parameters as one member: the pointer table and the "parameterState" state
// that owns the parameter objects. Construct it inside the processor's constructor, before any
// other parameter is added to the processor.
class HostParameters
{
public:
    explicit HostParameters (juce::AudioProcessor& processor,
                             juce::AudioProcessorValueTreeState::ParameterLayout layout = {});

    ProcessorParameters table;
    juce::AudioProcessorValueTreeState state;

    static const juce::Identifier stateType; // "parameterState"

private:
    JUCE_DECLARE_NON_COPYABLE (HostParameters)
};

juce::StringArray makeDriveModeChoices();
juce::StringArray makeChokeChoices();
juce::StringArray makeSendEffectNames();
juce::StringArray makeSecondSlotEffectNames();
juce::StringArray makeLfoShapeNames();
juce::StringArray makeLfoRateNames();
juce::StringArray makeLfoTrackNames();
juce::String lfoTargetName (int target);
} // namespace grovik
