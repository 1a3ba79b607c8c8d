#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace brindlex::test
{
// Writes `audio` as a WAV file (replacing any file there, creating its folder) at the given rate
// and bit depth. Returns false when the file cannot be written.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 16);
} // namespace brindlex::test
