#pragma once

// The one check every reader of a sample goes through: the sample-table loader, the Generate-kit
// and re-roll check, the sound-folder scan, the instrument screen's import and its waveform.
// Samples come from outside (a project's custom sample, a kit file, a sound folder, a dropped
// file), so a header is believed only within what the engine can play, and only after it was
// checked is anything allocated or read for the audio.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace grovik::samples
{
// A sample is a regular file that a reader of the basic formats opens, with 1 to maxChannels
// channels (the engine plays the first two, a mono file on both sides), a rate above 0 and at
// most maxRate, and between one frame and maxSeconds of audio.
constexpr int maxChannels = 8;
constexpr double maxRate = 384000.0;
constexpr double maxSeconds = 30.0;
// The channels anything reads from a sample.
constexpr int channelsPlayed = 2;

struct CheckedReader
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when refused
    juce::int64 frames = 0;                          // the frames the file really holds (never more than its header claims)
    juce::String problem;                            // why it was refused; empty when it was not
    // Refused for what its header claims (channels, rate, length), as opposed to being no audio
    // at all (missing, unreadable, not a regular file, empty).
    bool outOfBounds = false;
    // Refused because the file is audio of no length at all.
    bool holdsNoAudio = false;

    explicit operator bool() const noexcept { return reader != nullptr; }
};

// Opens the file when it is a sample as above. A relative path, a pipe or a device, a file no
// reader takes, and a header out of bounds are refused with the reason; nothing of the audio is
// read here. A header that claims more frames than an uncompressed file's bytes hold counts for
// what the file holds.
CheckedReader openSample (juce::AudioFormatManager& formats, const juce::File& file);

// The first `frames` frames of a checked sample as two channels (a mono sample on both), read
// in one go; false when the reader fails. `out` is sized here.
bool readStereo (juce::AudioFormatReader& reader, int frames, juce::AudioBuffer<float>& out);
} // namespace grovik::samples
