#pragma once

// Hosting the built Brindlex.vst3 through JUCE's own VST3 hosting, as a DAW would: loading it,
// handing it a state the way a host stores one, and playing it against a host transport.

#include "ProcessorTestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace brindlex::test
{
inline juce::File bundlePath()
{
    return juce::File (BRINDLEX_VST3_BINARY).getParentDirectory().getParentDirectory().getParentDirectory();
}

struct HostedPlugin
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::String error;
};

inline HostedPlugin loadPlugin (double rate, int blockSize)
{
    HostedPlugin hosted;
    juce::VST3PluginFormat format;
    // The scan makes an instance of its own and finds the same plug-in every time in one test
    // process: it runs once, and its description is kept as a host keeps its plug-in list.
    static std::string scanned;
    if (scanned.empty())
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundlePath().getFullPathName());
        if (types.size() != 1)
        {
            hosted.error = "found " + juce::String (types.size()) + " plug-ins";
            return hosted;
        }
        scanned = types[0]->createXml()->toString().toStdString();
    }
    juce::PluginDescription description;
    const auto xml = juce::parseXML (juce::String (scanned));
    if (xml == nullptr || ! description.loadFromXml (*xml))
    {
        hosted.error = "the scanned description does not read back";
        return hosted;
    }
    hosted.instance = format.createInstanceFromDescription (description, rate, blockSize, hosted.error);
    return hosted;
}

// A host keeps the component's state the way JUCE's VST3 hosting stores it: the plug-in's own
// bytes (our XML text) as the "IComponent" entry.
inline void setState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
{
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    // Restored completely before the call returns.
    plugin.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

struct Rendered
{
    std::vector<float> mono;
    std::vector<std::pair<juce::int64, juce::MidiMessage>> midi;
    bool allFinite = true;
};

// Plays `seconds` of the host transport from 0 with varying block sizes from `blockSizes` (a hosted
// bundle or the processor itself).
inline Rendered play (juce::AudioProcessor& plugin, TestPlayHead& head, double rate, const std::vector<int>& blockSizes,
               double seconds, const std::vector<std::pair<juce::int64, juce::MidiMessage>>& midiIn = {})
{
    Rendered out;
    const auto total = (juce::int64) (seconds * rate);
    head.sampleRate = rate;
    head.samplePosition = 0;
    int maxBlock = 0;
    for (int b : blockSizes)
        maxBlock = std::max (maxBlock, b);
    juce::AudioBuffer<float> buffer (2, maxBlock);

    // Half a second with the transport stopped first, as in a DAW before the user presses play:
    // the engine has loaded its sample tables by then.
    head.playing = false;
    for (int done = 0; done < (int) (0.5 * rate); done += maxBlock)
    {
        juce::MidiBuffer none;
        buffer.clear();
        plugin.processBlock (buffer, none);
    }
    head.playing = true;
    size_t k = 0;
    while (head.samplePosition < total)
    {
        const int n = blockSizes[k++ % blockSizes.size()];
        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        juce::MidiBuffer midi;
        for (const auto& [at, message] : midiIn)
            if (at >= head.samplePosition && at < head.samplePosition + n)
                midi.addEvent (message, (int) (at - head.samplePosition));
        plugin.processBlock (buffer, midi);
        for (const auto m : midi)
            out.midi.emplace_back (head.samplePosition + m.samplePosition, m.getMessage());
        for (int i = 0; i < n; ++i)
        {
            const float l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            out.allFinite = out.allFinite && std::isfinite (l) && std::isfinite (r);
            out.mono.push_back (0.5f * (l + r));
        }
        head.samplePosition += n;
    }
    return out;
}

struct HostedRender
{
    Rendered rendered;
    int latency = 0;
    juce::String error; // why the bundle did not load; empty when it did
};

// Loads the bundle, prepares it, restores `state` (the plug-in's own bytes) and plays `seconds` of
// the host transport from 0 with the given block sizes.
inline HostedRender playStateInHost (const juce::MemoryBlock& state, double rate, const std::vector<int>& blockSizes,
                                     double seconds)
{
    HostedRender out;
    const int maxBlock = *std::max_element (blockSizes.begin(), blockSizes.end());
    auto hosted = loadPlugin (rate, maxBlock);
    if (hosted.instance == nullptr)
    {
        out.error = hosted.error.isEmpty() ? juce::String ("the bundle did not load") : hosted.error;
        return out;
    }
    auto& plugin = *hosted.instance;
    TestPlayHead head;
    plugin.setPlayHead (&head);
    plugin.prepareToPlay (rate, maxBlock);
    setState (plugin, state);
    out.rendered = play (plugin, head, rate, blockSizes, seconds);
    out.latency = plugin.getLatencySamples();
    plugin.releaseResources();
    plugin.setPlayHead (nullptr);
    return out;
}

// Onset positions in seconds on the host timeline, the plug-in's reported latency removed.
inline std::vector<double> onsetSeconds (const Rendered& r, double rate, int latency)
{
    std::vector<double> seconds;
    for (auto at : findOnsets (r.mono, rate))
        seconds.push_back ((double) (at - latency) / rate);
    return seconds;
}
} // namespace brindlex::test
