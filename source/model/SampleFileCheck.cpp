#include "model/SampleFileCheck.h"

#include "model/RegularFiles.h"

#include <algorithm>

namespace grovik::samples
{
namespace
{
// The frames a file can really deliver: the header's count, but never more than an uncompressed
// file's bytes hold, since a header may claim gigabytes in a file of a few kilobytes.
juce::int64 framesTheFileHolds (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    auto frames = std::max<juce::int64> (0, reader.lengthInSamples);
    const auto format = reader.getFormatName();
    if ((format == "WAV file" || format == "AIFF file") && reader.bitsPerSample > 0 && reader.numChannels > 0)
        frames = std::min (frames, fileBytes / ((juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8)));
    return frames;
}

CheckedReader refused (const juce::String& problem, bool outOfBounds = false)
{
    CheckedReader r;
    r.problem = problem;
    r.outOfBounds = outOfBounds;
    return r;
}
} // namespace

CheckedReader openSample (juce::AudioFormatManager& formats, const juce::File& file)
{
    // Only a regular file is opened: a FIFO or a device would block the reader, and every thread
    // that waits for it, for ever.
    const auto path = file.getFullPathName();
    if (! path.startsWithChar ('/'))
        return refused ("the path \"" + path + "\" is not absolute");
    if (! isRegularFile (file))
        return refused ("it is not a regular file");

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return refused ("it is not audio in a format the program reads");

    // Checked before anything is allocated by them: a header can claim 65,535 channels (JUCE's
    // WAV reader then never gets through one frame) or any length and rate.
    if (reader->numChannels < 1 || reader->numChannels > (unsigned) maxChannels)
        return refused ("it has " + juce::String (reader->numChannels) + " channels (at most " + juce::String (maxChannels) + ")", true);
    if (! (reader->sampleRate > 0.0 && reader->sampleRate <= maxRate))
        return refused ("its sample rate of " + juce::String (reader->sampleRate) + " Hz is not one a sample has", true);
    const auto frames = framesTheFileHolds (*reader, file.getSize());
    if (frames <= 0)
    {
        auto empty = refused ("it holds no audio");
        empty.holdsNoAudio = true;
        return empty;
    }
    if ((double) frames > maxSeconds * reader->sampleRate)
        return refused ("it is longer than " + juce::String (maxSeconds, 0) + " seconds", true);

    CheckedReader r;
    r.reader = std::move (reader);
    r.frames = frames;
    return r;
}

bool readStereo (juce::AudioFormatReader& reader, int frames, juce::AudioBuffer<float>& out)
{
    out.setSize (channelsPlayed, std::max (1, frames));
    out.clear();
    // The reader's left and right (its only channel twice for a mono file); further channels are
    // never copied anywhere.
    return frames > 0 && reader.read (&out, 0, frames, 0, true, true);
}
} // namespace grovik::samples
