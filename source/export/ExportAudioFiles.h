#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace grovik
{
// A whole audio file as a buffer of at least two channels (a mono file fills both); null when
// the file cannot be read or is empty. `rate` receives the file's sample rate.
std::unique_ptr<juce::AudioBuffer<float>> readAudioAsStereo (juce::AudioFormatManager& formats, const juce::File& file,
                                                              double& rate);

// Writes `buffer` as a 16-bit WAV file into `stream` (not taken over). False when the stream
// refused any byte of it, the header the writer completes last included.
bool writeWav16 (juce::OutputStream& stream, const juce::AudioBuffer<float>& buffer, double rate);

// The same into a file, unbuffered so every write reports what the disk took (a full disk takes
// part of a write and then nothing). A write that fails removes the file: nothing partial stays.
bool writeWav16File (const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate);

// The bytes of `buffer` as a 16-bit WAV file, into `bytes` (replacing what it held); false when
// they could not be made.
bool encodeWav16 (const juce::AudioBuffer<float>& buffer, double rate, juce::MemoryBlock& bytes);

// Whether a written file must be on the disk before the write reports success: a file the user
// keeps is; a work file of the instance's own temporary folder, which no later session reads,
// need not wait for the disk.
enum class FileDurability
{
    onDisk,
    workFile
};

// Writes `bytes` as `file` in one unbuffered write, checked as writeWav16File's are: a write that
// fails removes the file.
bool writeFileBytes (const juce::File& file, const juce::MemoryBlock& bytes, FileDurability durability = FileDurability::onDisk);
} // namespace grovik
