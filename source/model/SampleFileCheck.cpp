#include "model/SampleFileCheck.h"

#include "model/CompressedSampleLength.h"
#include "model/OggStreamScan.h"
#include "model/RegularFiles.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace grovik::samples
{
namespace
{
bool isUncompressed (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    return format == "WAV file" || format == "AIFF file";
}

std::optional<CompressedFormat> compressedFormatOf (const juce::AudioFormatReader& reader)
{
    const auto format = reader.getFormatName();
    if (format == "FLAC file")
        return CompressedFormat::flac;
    if (format == "Ogg-Vorbis file")
        return CompressedFormat::oggVorbis;
    return std::nullopt;
}

// The channel count a WAV or AIFF header gives is 16 bits without a sign, which JUCE's readers
// read with one: a header's 32,768 to 65,535 channels come out as numbers near 2^32.
juce::int64 channelsTheHeaderGives (const juce::AudioFormatReader& reader)
{
    return isUncompressed (reader) ? (juce::int64) (juce::uint16) reader.numChannels : (juce::int64) reader.numChannels;
}

// The frames an uncompressed file can really deliver: the header's count, but never more than
// its bytes hold, since a header may claim gigabytes in a file of a few kilobytes.
juce::int64 framesTheBytesHold (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
{
    auto frames = std::max<juce::int64> (0, reader.lengthInSamples);
    if (reader.bitsPerSample > 0 && reader.numChannels > 0)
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

bool isSampleRate (double rate) { return rate > 0.0 && rate <= maxRate; }

CheckedReader refusedRate (double rate)
{
    // In plain digits, as a header gives it (juce::String would write 1 MHz as "1e+06").
    const auto hz = rate == std::floor (rate) && std::abs (rate) < 1.0e15 ? juce::String ((juce::int64) rate) : juce::String (rate);
    return refused ("its sample rate of " + hz + " Hz is not one a sample has", true);
}

CheckedReader refusedChannels (juce::int64 channels)
{
    return refused ("it has " + juce::String (channels) + " channels (at most " + juce::String (maxChannels) + ")", true);
}

CheckedReader refusedAsIncoherent()
{
    return refused ("its audio changes its channels, rate or depth midway, or does not decode");
}

CheckedReader refusedAsTooLong (double longestSeconds)
{
    auto tooLong = refused ("it is longer than " + juce::String (longestSeconds, 0) + " seconds", true);
    tooLong.tooLong = true;
    return tooLong;
}

bool runsPast (const DecodedLength& decoded, double longestSeconds)
{
    return (double) decoded.frames > longestSeconds * decoded.rate;
}

// Whether the manager hands the file to its reader of the named format (it picks readers by the
// file's extension).
bool goesToReader (juce::AudioFormatManager& formats, const juce::File& file, const char* formatName)
{
    for (auto* format : formats)
        if (format->canHandleFile (file) && format->getFormatName() == formatName)
            return true;
    return false;
}

// Why an Ogg file is refused before any reader opens it; empty when it may be opened. Its page
// headers are scanned up to the first stream past the most allowed, and no further than the
// largest file allowed, so the scan costs at most that many bytes read whatever the file's size.
juce::String oggFileProblem (const juce::File& file)
{
    if (file.getSize() > maxOggBytes)
        return "it is larger than " + juce::String (maxOggBytes >> 20) + " MB, more than any Ogg Vorbis sample";
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {}; // the reader fails to open it too, and says so
    // Never further than the largest file allowed, also when the file grows meanwhile.
    juce::SubregionStream bounded (&in, 0, maxOggBytes, false);
    if (oggStreamsBegun (bounded, maxChainedStreams + 1) > maxChainedStreams)
        return "it chains more than " + juce::String (maxChainedStreams) + " Ogg streams";
    return {};
}

// The most frames a sample can have: the longest allowed at the highest rate.
juce::int64 mostFrames (double longestSeconds) { return (juce::int64) (longestSeconds * maxRate) + 1; }
} // namespace

CheckedReader openSample (juce::AudioFormatManager& formats, const juce::File& file, double longestSeconds)
{
    // Only a regular file is opened: a FIFO or a device would block the reader, and every thread
    // that waits for it, for ever.
    const auto path = file.getFullPathName();
    if (! path.startsWithChar ('/'))
        return refused ("the path \"" + path + "\" is not absolute");
    if (! isRegularFile (file))
        return refused ("it is not a regular file");

    longestSeconds = std::min (longestSeconds, maxSeconds);

    // JUCE's Ogg Vorbis reader opens a file seeking, and so walks every stream a chained file
    // holds, each with its own decoding tables, before it decodes anything: the streams are
    // counted from the page headers first.
    if (goesToReader (formats, file, "Ogg-Vorbis file"))
        if (const auto problem = oggFileProblem (file); problem.isNotEmpty())
            return refused (problem, true);

    // JUCE's FLAC reader decodes the whole of a file whose header gives no length (0, or a
    // multiple of 2^32, which its 32 bits read as 0) when it opens it: a small file of silence
    // holds hours. Such a file is counted first, no further than the longest allowed, and only
    // one under that is handed to the reader (its own count then stops as soon).
    std::optional<DecodedLength> counted;
    if (goesToReader (formats, file, "FLAC file"))
    {
        const auto header = readFlacHeader (file);
        if (! header.found || header.rate <= 0.0)
            return refused ("it is not audio in a format the program reads");
        if ((header.frames & 0xffffffffu) == 0)
        {
            if (header.channels < 1 || header.channels > maxChannels)
                return refusedChannels (header.channels);
            if (! isSampleRate (header.rate))
                return refusedRate (header.rate);
            counted = decodeLength (CompressedFormat::flac, file, mostFrames (longestSeconds), longestSeconds);
            if (! counted->coherent)
                return refusedAsIncoherent();
            if (runsPast (*counted, longestSeconds) || counted->frames >= mostFrames (longestSeconds))
                return refusedAsTooLong (longestSeconds);
        }
    }

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return refused ("it is not audio in a format the program reads");

    // Checked before anything is allocated by them: a header can claim 65,535 channels (JUCE's
    // WAV reader then never gets through one frame) or any length and rate.
    const auto channels = channelsTheHeaderGives (*reader);
    if (channels < 1 || channels > maxChannels)
        return refusedChannels (channels);
    if (! isSampleRate (reader->sampleRate))
        return refusedRate (reader->sampleRate);

    juce::int64 frames = std::max<juce::int64> (0, reader->lengthInSamples);
    if (isUncompressed (*reader))
    {
        frames = framesTheBytesHold (*reader, file.getSize());
    }
    else if (const auto compressed = compressedFormatOf (*reader))
    {
        // A compressed header's length (and a FLAC header's rate) tell nothing of what its frames
        // hold: the frames are decoded and counted. The FLAC reader decodes no frame beyond the
        // one that holds the last frame asked for, so a FLAC file is counted up to its claim. The
        // Ogg Vorbis reader decodes up to 4,096 frames ahead of what it is asked for, and seeks
        // wherever its pages' positions send it: an Ogg Vorbis file is counted to its end, and
        // one that runs past the longest allowed is too long whatever its pages claim.
        const bool toItsEnd = *compressed == CompressedFormat::oggVorbis;
        const auto decoded = counted ? *counted
                                     : decodeLength (*compressed, file, toItsEnd ? mostFrames (longestSeconds) : frames, longestSeconds);
        if (! decoded.coherent)
            return refusedAsIncoherent();
        if (toItsEnd && (runsPast (decoded, longestSeconds) || decoded.frames >= mostFrames (longestSeconds)))
            return refusedAsTooLong (longestSeconds);
        frames = std::min (decoded.frames, frames);
        if (frames > 0)
        {
            // The reader that plays the file decodes it as its header describes it.
            if (decoded.channels != (int) reader->numChannels
                || (*compressed == CompressedFormat::flac && decoded.bitsPerSample != (int) reader->bitsPerSample))
                return refused ("its frames do not have the channels or depth its header gives");
            if (! isSampleRate (decoded.rate))
                return refusedRate (decoded.rate);
            reader->sampleRate = decoded.rate;
        }
    }
    // Whatever asks the reader for its length is told what the file holds, and it reads no further.
    reader->lengthInSamples = frames;

    if (frames <= 0)
    {
        auto empty = refused ("it holds no audio");
        empty.holdsNoAudio = true;
        return empty;
    }
    if ((double) frames > longestSeconds * reader->sampleRate)
        return refusedAsTooLong (longestSeconds);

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
