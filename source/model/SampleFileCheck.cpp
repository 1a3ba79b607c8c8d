#include "model/SampleFileCheck.h"

#include "model/CompressedSampleLength.h"
#include "model/OggPageRun.h"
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

// The format the manager hands the file to when it is the named one, else null (the manager
// picks readers by the file's extension).
juce::AudioFormat* formatTaking (juce::AudioFormatManager& formats, const juce::File& file, const char* formatName)
{
    for (auto* format : formats)
        if (format->canHandleFile (file))
            return format->getFormatName() == formatName ? format : nullptr;
    return nullptr;
}

// The most frames a sample can have: the longest allowed at the highest rate.
juce::int64 mostFrames (double longestSeconds) { return (juce::int64) (longestSeconds * maxRate) + 1; }

constexpr auto notAudioInAFormatRead = "it is not audio in a format the program reads";

// What the reader that plays a compressed file is given, and what its frames decoded to there.
struct CheckedSource
{
    CheckedReader refusal; // null reader and a problem when refused
    std::unique_ptr<juce::InputStream> stream;
    DecodedLength decoded;
};

CheckedSource refusedSource (CheckedReader refusal)
{
    CheckedSource s;
    s.refusal = std::move (refusal);
    return s;
}

// Whether frames decoded this way run past the longest allowed (or the most frames any rate
// allows in that time, where decoding stopped).
bool tooLongWhenDecoded (const DecodedLength& decoded, double longestSeconds)
{
    return runsPast (decoded, longestSeconds) || decoded.frames >= mostFrames (longestSeconds);
}

// An Ogg Vorbis file is read once, page by page (see OggPageRun.h), and its run of intact pages
// is all that is decoded, here to count its frames and then by the reader that plays it, from
// memory: what changes in the file afterwards, or lies after the run, never reaches a decoder.
// It is decoded to its end or past the longest allowed, whatever its pages claim (the reader
// decodes up to 4,096 frames ahead of what it is asked for and seeks wherever its pages'
// positions send it).
CheckedSource checkOggVorbis (const juce::File& file, double longestSeconds)
{
    if (file.getSize() > maxOggBytes)
        return refusedSource (refused ("it is larger than " + juce::String (maxOggBytes >> 20) + " MB, more than any Ogg Vorbis sample", true));
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return refusedSource (refused (notAudioInAFormatRead));
    // Never further than the largest file allowed, also when the file grows meanwhile.
    juce::SubregionStream bounded (&in, 0, maxOggBytes, false);
    auto run = readOggPageRun (bounded, maxChainedStreams);
    if (run.beginsMoreStreams)
        return refusedSource (refused ("it chains more than " + juce::String (maxChainedStreams) + " Ogg streams", true));
    if (run.bytes.isEmpty())
        return refusedSource (refused (notAudioInAFormatRead));

    CheckedSource s;
    juce::MemoryInputStream pages (run.bytes, false);
    s.decoded = decodeLength (CompressedFormat::oggVorbis, pages, mostFrames (longestSeconds), longestSeconds);
    if (! s.decoded.coherent)
        return refusedSource (refusedAsIncoherent());
    if (tooLongWhenDecoded (s.decoded, longestSeconds))
        return refusedSource (refusedAsTooLong (longestSeconds));
    s.stream = streamOwning (std::move (run.bytes));
    return s;
}

// A FLAC file is opened once: its header read, its frames counted and the reader that plays it
// all read that one open file, no further than its length when it was opened, so a file replaced
// or grown meanwhile is not what the reader meets. JUCE's FLAC reader decodes the whole of a file
// whose header gives no length (0, or a multiple of 2^32, which its 32 bits read as 0) when it
// opens it: a small file of silence holds hours. Such a file is counted first, no further than
// the longest allowed, and only one under that is handed to the reader (its own count then stops
// as soon). Any other is counted up to its header's length (the reader decodes no frame beyond
// the one that holds the last frame asked for).
CheckedSource checkFlac (const juce::File& file, double longestSeconds)
{
    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk())
        return refusedSource (refused (notAudioInAFormatRead));
    const auto checkedBytes = in->getTotalLength();
    const auto header = readFlacHeader (*in);
    if (! header.found || header.rate <= 0.0)
        return refusedSource (refused (notAudioInAFormatRead));

    CheckedSource s;
    // The length the reader takes from the header: its low 32 bits.
    const auto claimed = (juce::int64) (header.frames & 0xffffffffu);
    if (claimed == 0)
    {
        if (header.channels < 1 || header.channels > maxChannels)
            return refusedSource (refusedChannels (header.channels));
        if (! isSampleRate (header.rate))
            return refusedSource (refusedRate (header.rate));
        s.decoded = decodeLength (CompressedFormat::flac, *in, mostFrames (longestSeconds), longestSeconds);
        if (! s.decoded.coherent)
            return refusedSource (refusedAsIncoherent());
        if (tooLongWhenDecoded (s.decoded, longestSeconds))
            return refusedSource (refusedAsTooLong (longestSeconds));
    }
    else
    {
        s.decoded = decodeLength (CompressedFormat::flac, *in, claimed, longestSeconds);
        if (! s.decoded.coherent)
            return refusedSource (refusedAsIncoherent());
    }
    s.stream = std::make_unique<juce::SubregionStream> (in.release(), 0, checkedBytes, true);
    return s;
}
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

    // A compressed file's frames are decoded and counted before its reader opens, from what that
    // reader is then given.
    std::optional<CheckedSource> compressed;
    juce::AudioFormat* compressedFormat = nullptr;
    if ((compressedFormat = formatTaking (formats, file, "Ogg-Vorbis file")) != nullptr)
        compressed = checkOggVorbis (file, longestSeconds);
    else if ((compressedFormat = formatTaking (formats, file, "FLAC file")) != nullptr)
        compressed = checkFlac (file, longestSeconds);
    if (compressed && compressed->stream == nullptr)
        return std::move (compressed->refusal);

    std::unique_ptr<juce::AudioFormatReader> reader (compressed ? compressedFormat->createReaderFor (compressed->stream.release(), true)
                                                                : formats.createReaderFor (file));
    if (reader == nullptr)
        return refused (notAudioInAFormatRead);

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
    else if (compressed)
    {
        // A compressed header's length (and a FLAC header's rate) tell nothing of what its frames
        // hold: what the frames decoded to counts, at the rate they carry.
        const auto& decoded = compressed->decoded;
        frames = std::min (decoded.frames, frames);
        if (frames > 0)
        {
            // The reader that plays the file decodes it as its header describes it (Ogg Vorbis
            // decodes to floats, of no depth).
            const bool flac = compressedFormat->getFormatName() == "FLAC file";
            if (decoded.channels != (int) reader->numChannels || (flac && decoded.bitsPerSample != (int) reader->bitsPerSample))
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
