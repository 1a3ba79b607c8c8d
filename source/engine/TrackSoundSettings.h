#pragma once

// Each track's sound settings and the send buses as XML attributes (host state, kit files), with
// the conversions of older attributes, and the per-track table through which the track parameters
// reach the engine's control channels.

#include "engine/ProcessorParameters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace grovik
{
// A parameter's value as an XML attribute, written the same in every locale.
void writeFloatAttribute (juce::XmlElement& element, const juce::Identifier& name, const juce::AudioParameterFloat& parameter);

// One track's values as the engine's control channels take them (plain parameter values).
// Written on the message thread and read on the audio thread: every value is its own atomic
// word; a reader may see a record that is half refreshed, and the next dirty flag makes it
// send the record again.
struct TrackChannelValues
{
    enum Index
    {
        volume = 0,
        filter,      // shown as "Send 3"
        pan,
        macroA,      // shown as "Drive"
        macroB,      // shown as "Send 1"
        macroC,      // shown as "Send 2"
        pitch,
        decay,
        djFilter,    // shown as "Filter"
        resonance,
        crush,
        driveMode,   // the choice index 0..2 as a float
        attack,
        bellFreq,
        bellGain,
        bellQ,
        eqBand0Freq, // then gain and Q; bands 0..3 follow each other
        count = eqBand0Freq + 12
    };

    static constexpr int eqFreq (int band) noexcept { return eqBand0Freq + 3 * band; }
    static constexpr int eqGain (int band) noexcept { return eqBand0Freq + 3 * band + 1; }
    static constexpr int eqQ (int band) noexcept { return eqBand0Freq + 3 * band + 2; }

    float get (int index) const noexcept { return values[static_cast<size_t> (index)].load (std::memory_order_relaxed); }
    void set (int index, float value) noexcept { values[static_cast<size_t> (index)].store (value, std::memory_order_relaxed); }

    std::array<std::atomic<float>, count> values {};
};

static_assert (TrackChannelValues::count == 28);
static_assert (sizeof (std::atomic<float>) == sizeof (float) && std::atomic<float>::is_always_lock_free);

// The twelve records and the flag that tells the audio thread to send them again. The table is
// filled from the parameters when it is made, so the engine never sees placeholder values
// (an EQ frequency or Q of 0) however early it reads.
class TrackChannelTable
{
public:
    using Records = std::array<TrackChannelValues, ProcessorParameters::numTracks>;

    explicit TrackChannelTable (const ProcessorParameters& parameters);

    const TrackChannelValues& operator[] (int track) const noexcept { return tracks[static_cast<size_t> (track)]; }

    // Audio thread: true once after each change (atomic exchange with false).
    bool takeDirty() noexcept { return channelsDirty.exchange (false, std::memory_order_acq_rel); }
    void markDirty() noexcept { channelsDirty.store (true, std::memory_order_release); }
    bool isDirty() const noexcept { return channelsDirty.load (std::memory_order_acquire); }

private:
    friend void copyTrackParameterValues (const ProcessorParameters&, TrackChannelTable&);
    friend bool refreshTrackParameterValues (const ProcessorParameters&, TrackChannelTable&) noexcept;

    Records tracks;
    std::atomic<bool> channelsDirty { false };
};

// Counts the changes of every parameter of the processor. Host automation, the editor and a
// restored state all set parameters through their notifying setter, which tells this counter on
// the thread that made the change: the audio thread reads the parameters again only when the
// count has moved since its last look.
class ParameterChangeCount final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit ParameterChangeCount (const ProcessorParameters& parameters);
    ~ParameterChangeCount() override;

    std::uint32_t current() const noexcept { return count.load (std::memory_order_acquire); }
    // Counts a change that came another way (an engine start: every channel is sent again).
    void bump() noexcept { count.fetch_add (1, std::memory_order_acq_rel); }

private:
    void parameterValueChanged (int, float) override { bump(); }
    void parameterGestureChanged (int, bool) override {}

    const ProcessorParameters& parameters;
    std::atomic<std::uint32_t> count { 1 };

    JUCE_DECLARE_NON_COPYABLE (ParameterChangeCount)
};

// Refills all twelve records from the current parameter values, then marks the table dirty.
void copyTrackParameterValues (const ProcessorParameters& parameters, TrackChannelTable& table);
// Audio thread, in the block after a parameter changed: takes the parameters' current values
// (host automation lands on the block it belongs to, also in an offline bounce where no message
// loop runs). Marks the table dirty and returns true when any value changed.
bool refreshTrackParameterValues (const ProcessorParameters& parameters, TrackChannelTable& table) noexcept;

// Writes a value through the parameter's host-notifying setter: snapped to a legal value of the
// parameter's range and converted to 0..1 by that range. A value that is not finite is ignored.
void setParameterPlainValue (juce::RangedAudioParameter& parameter, float plainValue);
void setChoiceIndex (juce::AudioParameterChoice& parameter, int index);

// The 29 sound-settings attributes of one track (0..11; callers check the index).
void writeTrackSoundSettings (const ProcessorParameters& parameters, juce::XmlElement& element, int track);
void readTrackSoundSettings (ProcessorParameters& parameters, const juce::XmlElement& element, int track);

// The 30 send-bus attributes on one element; a null element reads as one without attributes,
// so every bus parameter takes its default.
void writeGlobalFx (const ProcessorParameters& parameters, juce::XmlElement& element);
void readGlobalFx (ProcessorParameters& parameters, const juce::XmlElement* element);
} // namespace grovik
