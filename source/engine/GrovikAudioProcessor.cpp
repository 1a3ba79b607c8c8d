#include "engine/GrovikAudioProcessor.h"

namespace grovik
{
GrovikAudioProcessor::GrovikAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

GrovikAudioProcessor::~GrovikAudioProcessor() = default;

void GrovikAudioProcessor::prepareToPlay (double, int) {}

void GrovikAudioProcessor::releaseResources() {}

bool GrovikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.inputBuses.isEmpty() && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void GrovikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    buffer.clear();
}
} // namespace grovik

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new grovik::GrovikAudioProcessor();
}
