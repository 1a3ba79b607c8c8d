#pragma once

// A host that plays the plug-in the way a DAW's export does: its process cycles broken into
// uneven pieces (at automation points, loop ends, a transport start), the play head reporting its
// beat position only on a coarse grid, or only a beat position, or only a sample count, a
// timeline that starts before beat 0 by the plug-in's latency, and a transport that starts in the
// middle of a cycle. The tests compare what such a host hears with a host that gives whole exact
// blocks.

#include "ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace brindlex::test
{
// The host's transport for one piece of a cycle.
class DawPlayHead final : public juce::AudioPlayHead
{
public:
    enum class Fields
    {
        beatsAndSamples,
        beatsOnly,
        samplesOnly,
    };

    Fields fields = Fields::beatsAndSamples;
    double bpm = 120.0;
    double sampleRate = 48000.0;
    // Where the piece's first frame lies on the plug-in's timeline, in samples (below 0 before
    // beat 0).
    juce::int64 timelineSample = 0;
    bool playing = false;
    // The host keeps its beat position on a grid of this many beats, rounded down (0: exact), as
    // a host that counts musical time in ticks of a beat does.
    double beatGrid = 0.0;
    // The sample count never goes below 0 (a VST3 host's sample position reaches the plug-in
    // through its wrapper, which clamps it).
    bool clampSamples = true;

    double beatsAt (juce::int64 sample) const noexcept
    {
        const double beats = (double) sample / sampleRate * bpm / 60.0;
        return beatGrid > 0.0 ? std::floor (beats / beatGrid) * beatGrid : beats;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeSignature (TimeSignature { 4, 4 });
        if (fields != Fields::beatsOnly)
        {
            const auto samples = clampSamples ? std::max<juce::int64> (0, timelineSample) : timelineSample;
            info.setTimeInSamples (samples);
            info.setTimeInSeconds ((double) samples / sampleRate);
        }
        if (fields != Fields::samplesOnly)
            info.setPpqPosition (beatsAt (timelineSample));
        return info;
    }
};

// How the host runs an export.
struct DawExport
{
    double rate = 48000.0;
    double bpm = 120.0;
    int cycle = 1024;
    // The pieces cycle k is broken into (their sum is the cycle); none: whole cycles.
    std::function<std::vector<int> (int k)> pieces;
    DawPlayHead::Fields fields = DawPlayHead::Fields::beatsAndSamples;
    double beatGrid = 0.0;
    // The plug-in's timeline starts this many samples before beat 0.
    int lead = 0;
    // The first cycle runs this many frames with the transport stopped before it starts.
    int stoppedFrames = 0;
};

// Pieces of 1..`largest` frames from a fixed seed, as a host that splits at every automation
// point and event.
inline std::function<std::vector<int> (int)> randomPieces (int cycle, int largest, unsigned seed)
{
    return [=] (int k)
    {
        juce::Random random ((juce::int64) seed * 7919 + k);
        std::vector<int> out;
        int left = cycle;
        while (left > 0)
        {
            const int n = std::min (left, 1 + random.nextInt (largest));
            out.push_back (n);
            left -= n;
        }
        return out;
    };
}

// Plays `seconds` of the timeline from beat 0 through the plug-in, already prepared and given its
// state. Returns the stereo output (interleaved pairs as separate channels) from the frame at which
// the plug-in's timeline reached beat 0 on, the plug-in's latency still in it.
inline juce::AudioBuffer<float> playExport (juce::AudioProcessor& plugin, const DawExport& how, double seconds)
{
    DawPlayHead head;
    head.fields = how.fields;
    head.bpm = how.bpm;
    head.sampleRate = how.rate;
    head.beatGrid = how.beatGrid;
    plugin.setPlayHead (&head);

    const auto total = (juce::int64) (seconds * how.rate);
    juce::AudioBuffer<float> out (2, (int) total);
    out.clear();
    juce::AudioBuffer<float> buffer (2, how.cycle);
    // Frames the host has run, and those of them that played the timeline.
    juce::int64 hostFrames = 0, played = 0;
    head.timelineSample = -how.lead;
    for (int k = 0; played < total + how.lead; ++k)
        for (int n : (how.pieces ? how.pieces (k) : std::vector<int> { how.cycle }))
            while (n > 0)
            {
                // A piece the transport starts in is split there, as a host splits its cycle.
                head.playing = hostFrames >= how.stoppedFrames;
                const int m = head.playing ? n : (int) std::min<juce::int64> (n, how.stoppedFrames - hostFrames);
                buffer.setSize (2, m, false, false, true);
                buffer.clear();
                juce::MidiBuffer midi;
                plugin.processBlock (buffer, midi);
                if (head.playing)
                {
                    for (int i = 0; i < m; ++i)
                        if (const auto at = head.timelineSample + i; at >= 0 && at < total)
                            for (int c = 0; c < 2; ++c)
                                out.setSample (c, (int) at, buffer.getSample (c, i));
                    played += m;
                    head.timelineSample += m;
                }
                hostFrames += m;
                n -= m;
            }
    plugin.setPlayHead (nullptr);
    return out;
}

inline std::vector<float> monoOf (const juce::AudioBuffer<float>& stereo)
{
    std::vector<float> mono ((size_t) stereo.getNumSamples());
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = 0.5f * (stereo.getSample (0, (int) i) + stereo.getSample (1, (int) i));
    return mono;
}

// The first frame at which two renders differ by more than `tolerance`, -1 when none does.
inline int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float tolerance = 0.0f)
{
    const int n = std::min (a.getNumSamples(), b.getNumSamples());
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 2; ++c)
            if (std::abs (a.getSample (c, i) - b.getSample (c, i)) > tolerance)
                return i;
    return a.getNumSamples() == b.getNumSamples() ? -1 : n;
}
} // namespace brindlex::test
