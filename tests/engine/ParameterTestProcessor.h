/*
 * The fixed answers and empty bodies satisfy the juce::AudioProcessor interface and nothing more,
 * so constructing the class is enough to get a parameter set to test. HostParameters is built on
 * the processor itself, and tests reach its table through table().
 */
#pragma once

// A bare processor that owns the host parameters the way the plug-in's processor does, so the
// parameter code can be tested without the engine.

#include "engine/ProcessorParameters.h"

namespace grovik::test
{
class ParameterTestProcessor : public juce::AudioProcessor
{
public:
    // The base is built before the member, so HostParameters receives a reference to a complete
    // AudioProcessor base.
    ParameterTestProcessor()
        : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
          parameters (*this)
    {
    }

    // The reference points into this object, so the processor must outlive whatever uses it.
    ProcessorParameters& table() { return parameters.table; }

    const juce::String getName() const override { return "ParameterTest"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    HostParameters parameters;
};
} // namespace grovik::test
