#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace grovik
{
// A whole audio file as a buffer of at least two channels (a mono file fills both); null when
// the file cannot be read or is empty. `rate` receives the file's sample rate.
std::unique_ptr<juce::AudioBuffer<float>> readAudioAsStereo (juce::AudioFormatManager& formats, const juce::File& file,
                                                              double& rate);
} // namespace grovik
