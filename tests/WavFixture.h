#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace brindlex::test
{
// Writes `audio` as a WAV file (replacing any file there, creating its folder) at the given rate
// and bit depth. Returns false when the file cannot be written.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 16);

// One channel of a sine at `hz` that dies away over a fraction of a second, like a tuned drum
// hit: its pitch tells apart the files a test writes.
juce::AudioBuffer<float> decayingSine (double hz, double seconds = 0.3, double rate = 44100.0);
} // namespace brindlex::test
