#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace grovik::samplefiles
{
// What the instrument screen takes as a track's own sample, whether imported or dropped: a
// sample as every reader checks it (samples::openSample), at 44.1, 48, 88.2 or 96 kHz, with one
// or two channels, and between one frame and 30 seconds long by its header.
constexpr double maximumSeconds = 30.0;
bool isAcceptableSampleRate (double rate);
bool isAcceptableSampleFile (juce::AudioFormatManager& formats, const juce::File& file);

// ".wav", ".aiff" or ".aif" in any case, read from the file's own name (never from its folders').
bool hasSampleExtension (const juce::File& file);

// The name a sample is listed under: its file name without the extension.
juce::String displayName (const juce::String& path);

// The file of a sample path that can be read now: an absolute path naming a regular file, else
// an empty File.
juce::File readableSampleFile (const juce::String& path);
} // namespace grovik::samplefiles
