#include "model/SampleFileCheck.h"

#include "model/CompressedSampleLength.h"
#include "model/OggPageRun.h"
#include "model/RegularFiles.h"
#include "model/SealedFileStream.h"
#include "model/UncompressedChunks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>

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
// its audio's bytes hold (those from where its audio begins to its chunk's end or the end of what
// its reader is given, whichever comes first), since a header may claim gigabytes in a file of a
// few kilobytes, and a file cut short holds only part of what its header gives.
juce::int64 framesTheBytesHold (const juce::AudioFormatReader& reader, juce::int64 audioBytes)
{
    auto frames = std::max<juce::int64> (0, reader.lengthInSamples);
    if (reader.bitsPerSample > 0 && reader.numChannels > 0)
        frames = std::min (frames, std::max<juce::int64> (0, audioBytes)
                                       / ((juce::int64) reader.numChannels * (((juce::int64) reader.bitsPerSample + 7) / 8)));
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

// A file found changed by the end of an open is opened again from its start, this many times in
// all, then refused.
constexpr int changedFileOpenAttempts = 3;

// What the reader that plays a compressed file is given, and what its frames decoded to there.
struct CheckedSource
{
    CheckedReader refusal; // null reader and a problem when refused
    std::unique_ptr<juce::InputStream> stream;
    DecodedLength decoded;
    // A FLAC file's stream (the same as `stream`, until the reader owns it).
    SealedFileStream* sealed = nullptr;
    // The file changed while it was checked: what was refused or counted may be neither version.
    bool changed = false;
    // The file as it was when the check opened it (unset when it could not be opened).
    std::optional<FileStatus> opened;
    // A FLAC file whose frames decoded to fewer than its header gives, or whose header gives no
    // length: it may be cut short.
    bool shortOfItsHeader = false;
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
    // Taken before the file is read: a change while it is read then shows as one since.
    FileStatus before;
    const bool hasStatus = fileStatusOf (file, before);
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return refusedSource (refused ("it cannot be read (" + in.getStatus().getErrorMessage() + ")"));
    const auto refusedAsRead = [&] (CheckedReader refusal)
    {
        auto s = refusedSource (std::move (refusal));
        if (hasStatus)
            s.opened = before;
        return s;
    };
    // Never further than the largest file allowed, also when the file grows meanwhile.
    juce::SubregionStream bounded (&in, 0, maxOggBytes, false);
    auto run = readOggPageRun (bounded, maxChainedStreams);
    if (run.beginsMoreStreams)
        return refusedSource (refused ("it chains more than " + juce::String (maxChainedStreams) + " Ogg streams", true));
    if (run.bytes.isEmpty())
        return refusedAsRead (refused (notAudioInAFormatRead));

    CheckedSource s;
    juce::MemoryInputStream pages (run.bytes, false);
    s.decoded = decodeLength (CompressedFormat::oggVorbis, pages, mostFrames (longestSeconds), longestSeconds);
    if (! s.decoded.coherent)
        return refusedAsRead (refusedAsIncoherent());
    if (tooLongWhenDecoded (s.decoded, longestSeconds))
        return refusedSource (refusedAsTooLong (longestSeconds));
    s.stream = streamOwning (std::move (run.bytes));
    if (hasStatus)
        s.opened = before;
    return s;
}

// Whether a file changed since its stream opened it: a block read again was not as first read,
// or a write changed its size or times.
bool changedSinceOpened (const SealedFileStream& stream)
{
    return stream.changed() || stream.statusChanged();
}

CheckedSource refusedUnlessChanged (const SealedFileStream& stream, CheckedReader refusal)
{
    auto s = refusedSource (std::move (refusal));
    s.changed = changedSinceOpened (stream);
    s.opened = stream.statusWhenOpened();
    return s;
}

// A FLAC file is opened once: its header read, its frames counted and the reader that plays it
// all read that one open file through a sealed stream (SealedFileStream.h), so the reader decodes
// the very bytes that were counted, no further than the check read them, or fails: a file
// replaced or grown meanwhile is not what the reader meets, and one written over in place is
// found out, whenever the reader meets a block the check read. JUCE's FLAC reader decodes the
// whole of a file whose header gives no length (0, or a multiple of 2^32, which its 32 bits read
// as 0) when it opens it: a small file of silence holds hours. Such a file is counted first, no
// further than the longest allowed, and only one under that is handed to the reader (its own
// count then stops as soon). Any other is counted up to its header's length (the reader decodes
// no frame beyond the one that holds the last frame asked for).
CheckedSource checkFlac (const juce::File& file, double longestSeconds)
{
    auto in = std::make_unique<SealedFileStream> (file);
    if (! in->openedOk())
        return refusedSource (refused (in->openProblem()));
    const auto header = readFlacHeader (*in);
    if (! header.found || header.rate <= 0.0)
        return refusedUnlessChanged (*in, refused (notAudioInAFormatRead));

    CheckedSource s;
    // The length the reader takes from the header: its low 32 bits.
    const auto claimed = (juce::int64) (header.frames & 0xffffffffu);
    if (claimed == 0)
    {
        if (header.channels < 1 || header.channels > maxChannels)
            return refusedUnlessChanged (*in, refusedChannels (header.channels));
        if (! isSampleRate (header.rate))
            return refusedUnlessChanged (*in, refusedRate (header.rate));
        s.decoded = decodeLength (CompressedFormat::flac, *in, mostFrames (longestSeconds), longestSeconds);
        if (! s.decoded.coherent)
            return refusedUnlessChanged (*in, refusedAsIncoherent());
        if (tooLongWhenDecoded (s.decoded, longestSeconds))
            return refusedUnlessChanged (*in, refusedAsTooLong (longestSeconds));
    }
    else
    {
        s.decoded = decodeLength (CompressedFormat::flac, *in, claimed, longestSeconds);
        if (! s.decoded.coherent)
            return refusedUnlessChanged (*in, refusedAsIncoherent());
    }
    s.shortOfItsHeader = claimed == 0 || s.decoded.frames < claimed;
    in->seal();
    s.sealed = in.get();
    s.opened = in->statusWhenOpened();
    s.stream = std::move (in);
    return s;
}

// Any other file (WAV, AIFF) is opened by the reader of the first format that takes it, as the
// format manager would open it by its name, but through a stream of its own (SealedFileStream.h):
// the reader reads the header there, and the audio when it is asked for, as the file holds it
// then. Whether that was one version of the file is asked after each read (CheckedFileReader).
// Before any reader sees it, the file's chunks are walked (UncompressedChunks.h): one whose chunk
// before the audio claims more than the file holds is refused, as JUCE's readers allocate some
// chunks at the size they claim and use that memory unchecked; one whose chunk after the audio
// does is given to its reader through a stream that ends where that chunk begins.
struct UncompressedOpen
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    SealedFileStream* stream = nullptr; // the reader's
    juce::String problem;               // why no reader opened the file
    // No reader opened the file and it changed meanwhile (a file being written over may be empty
    // or cut short for a while).
    bool changed = false;
    std::optional<FileStatus> opened;   // the file as the last stream opened it
    juce::int64 audioStart = 0;         // where its audio begins, as its chunks give it
    // Where the bytes that may hold its frames end: its audio's chunk's end, or the end of the
    // reader's stream when that comes first.
    juce::int64 audioEnd = 0;
};

UncompressedOpen openThroughStream (juce::AudioFormatManager& formats, const juce::File& file)
{
    UncompressedOpen result;
    result.problem = notAudioInAFormatRead;
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        auto in = std::make_unique<SealedFileStream> (file);
        if (! in->openedOk())
        {
            result.problem = in->openProblem();
            return result;
        }
        result.opened = in->statusWhenOpened();
        const auto chunks = readUncompressedChunks (*in);
        if (chunks.chunkRunsPastTheEnd)
        {
            result.changed = result.changed || changedSinceOpened (*in);
            continue;
        }
        in->setPosition (0);
        auto* sealed = in.get();
        std::unique_ptr<juce::InputStream> readerInput = std::move (in);
        if (chunks.readerEnd < sealed->getTotalLength())
            readerInput = std::make_unique<juce::SubregionStream> (readerInput.release(), 0, chunks.readerEnd, true);
        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (readerInput.get(), false));
        if (reader == nullptr)
        {
            result.changed = result.changed || changedSinceOpened (*sealed);
            continue;
        }
        result.audioStart = std::max<juce::int64> (0, chunks.audioStart);
        result.audioEnd = chunks.audioEnd >= 0 ? std::min (chunks.audioEnd, chunks.readerEnd) : chunks.readerEnd;
        result.stream = sealed;
        readerInput.release(); // the reader owns it now (and the sealed stream through it)
        result.reader = std::move (reader);
        return result;
    }
    return result;
}

// The reader a file is played through when it was opened through a SealedFileStream: its
// format's reader over that stream. JUCE's readers read every frame as the header they read first
// describes it and give silence for what their stream does not give, so a read that met the file
// changed since it was checked fails here instead. The stream is asked after each read whether
// all it read since the open was one version of the file: a FLAC file's sealed stream compared
// every block with what the check read as it gave it, and any file's size and times must be as
// they were (a FLAC file caught while it was written, its writer going on after the check, holds
// more now than the check counted); any other file's blocks are all read again.
class CheckedFileReader final : public juce::AudioFormatReader
{
public:
    CheckedFileReader (std::unique_ptr<juce::AudioFormatReader> decoder, SealedFileStream& stream)
        : juce::AudioFormatReader (nullptr, decoder->getFormatName()), inner (std::move (decoder)), file (stream)
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
        metadataValues = inner->metadataValues;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                      int numSamples) override
    {
        if (file.changed())
            return false;
        // Whatever the check set here (the length it counted, the rate the frames carry) holds
        // for the decoder too: JUCE's readers decode no further than their own length.
        inner->lengthInSamples = lengthInSamples;
        inner->sampleRate = sampleRate;
        const bool read = inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
        return file.unchangedSinceOpened() && read;
    }

    bool changed() const noexcept { return file.changed(); }

private:
    std::unique_ptr<juce::AudioFormatReader> inner;
    SealedFileStream& file; // owned by `inner` (or by the stream that ends it early, which `inner` owns)
};

// The verdict on a reader opened over a file, before the reader is handed out: a refusal (with
// its problem), or the frames the file holds. `shortOfItsHeader` when those are fewer than its
// header gives (or a FLAC header gives no length to hold them to).
CheckedReader judgeReader (juce::AudioFormatReader& reader, const std::optional<CheckedSource>& compressed, juce::int64 audioBytes,
                           double longestSeconds, bool& shortOfItsHeader)
{
    // Checked before anything is allocated by them: a header can claim 65,535 channels (JUCE's
    // WAV reader then never gets through one frame) or any length and rate.
    const auto channels = channelsTheHeaderGives (reader);
    if (channels < 1 || channels > maxChannels)
        return refusedChannels (channels);
    if (! isSampleRate (reader.sampleRate))
        return refusedRate (reader.sampleRate);

    juce::int64 frames = std::max<juce::int64> (0, reader.lengthInSamples);
    if (isUncompressed (reader))
    {
        frames = framesTheBytesHold (reader, audioBytes);
        shortOfItsHeader = frames < reader.lengthInSamples;
    }
    else if (compressed)
    {
        // A compressed header's length (and a FLAC header's rate) tell nothing of what its frames
        // hold: what the frames decoded to counts, at the rate they carry.
        const auto& decoded = compressed->decoded;
        frames = std::min (decoded.frames, frames);
        shortOfItsHeader = compressed->shortOfItsHeader;
        if (frames > 0)
        {
            // The reader that plays the file decodes it as its header describes it (Ogg Vorbis
            // decodes to floats, of no depth).
            const bool flac = compressed->sealed != nullptr;
            if (decoded.channels != (int) reader.numChannels || (flac && decoded.bitsPerSample != (int) reader.bitsPerSample))
                return refused ("its frames do not have the channels or depth its header gives");
            if (! isSampleRate (decoded.rate))
                return refusedRate (decoded.rate);
            reader.sampleRate = decoded.rate;
        }
    }
    // Whatever asks the reader for its length is told what the file holds, and it reads no further.
    reader.lengthInSamples = frames;

    if (frames <= 0)
    {
        auto empty = refused ("it holds no audio");
        empty.holdsNoAudio = true;
        return empty;
    }
    if ((double) frames > longestSeconds * reader.sampleRate)
        return refusedAsTooLong (longestSeconds);

    CheckedReader r;
    r.frames = frames;
    return r;
}

// What one open of a file came to.
struct OpenAttempt
{
    CheckedReader checked;
    // The file changed while it was opened: what came out is not to be trusted.
    bool changed = false;
    // The file as it was opened; unset when it could not be.
    std::optional<FileStatus> opened;
    // What came out may be a file caught while it is being written: no audio in a format the
    // program reads, none at all, audio that does not decode, or fewer frames than its header
    // gives (a FLAC header may give no length at all, as an encoder writes it until it is done).
    bool mayBeUnfinished = false;
};

bool isRefusedAsNoAudio (const CheckedReader& checked)
{
    return checked.holdsNoAudio || checked.problem == notAudioInAFormatRead || checked.problem == refusedAsIncoherent().problem;
}

// One open of the file, as openSample describes it.
OpenAttempt openSampleOnce (juce::AudioFormatManager& formats, const juce::File& file, double longestSeconds)
{
    OpenAttempt attempt;
    // A compressed file's frames are decoded and counted before its reader opens, from what that
    // reader is then given.
    std::optional<CheckedSource> compressed;
    juce::AudioFormat* compressedFormat = nullptr;
    if ((compressedFormat = formatTaking (formats, file, "Ogg-Vorbis file")) != nullptr)
        compressed = checkOggVorbis (file, longestSeconds);
    else if ((compressedFormat = formatTaking (formats, file, "FLAC file")) != nullptr)
        compressed = checkFlac (file, longestSeconds);
    if (compressed && compressed->stream == nullptr)
    {
        attempt.changed = compressed->changed;
        attempt.opened = compressed->opened;
        attempt.checked = std::move (compressed->refusal);
        attempt.mayBeUnfinished = isRefusedAsNoAudio (attempt.checked);
        return attempt;
    }

    // The stream the reader reads the file through: a FLAC file's sealed one, or any other file's
    // own (an Ogg Vorbis file's reader reads memory).
    SealedFileStream* stream = compressed ? compressed->sealed : nullptr;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 audioStart = 0, audioEnd = 0;
    juce::String noReader = notAudioInAFormatRead;
    if (compressed)
    {
        attempt.opened = compressed->opened;
        // The stream stays here until a reader takes it, so that a reader that failed to open
        // over a changed file is told apart from a file that is no audio.
        reader.reset (compressedFormat->createReaderFor (compressed->stream.get(), false));
        if (reader != nullptr)
            compressed->stream.release();
        else
            attempt.changed = stream != nullptr && changedSinceOpened (*stream);
    }
    else
    {
        auto opened = openThroughStream (formats, file);
        reader = std::move (opened.reader);
        stream = opened.stream;
        attempt.changed = opened.changed;
        attempt.opened = opened.opened;
        audioStart = opened.audioStart;
        audioEnd = opened.audioEnd;
        noReader = opened.problem;
    }
    if (reader == nullptr)
    {
        attempt.checked = refused (noReader);
        attempt.mayBeUnfinished = isRefusedAsNoAudio (attempt.checked);
        return attempt;
    }

    bool shortOfItsHeader = false;
    const auto audioBytes = compressed ? 0 : std::min (stream->getTotalLength(), audioEnd) - audioStart;
    auto verdict = judgeReader (*reader, compressed, audioBytes, longestSeconds, shortOfItsHeader);
    // The reader read the header (and, for a FLAC file whose header gives no length, every frame)
    // from the stream; a change found by now, there or in the file's size or times, makes what
    // was judged two versions, or one other than the reader may meet.
    if (stream != nullptr && changedSinceOpened (*stream))
    {
        attempt.changed = true;
        return attempt;
    }
    attempt.mayBeUnfinished = verdict.problem.isEmpty() ? shortOfItsHeader : isRefusedAsNoAudio (verdict);
    if (verdict.problem.isEmpty())
        verdict.reader = stream != nullptr ? std::make_unique<CheckedFileReader> (std::move (reader), *stream) : std::move (reader);
    attempt.checked = std::move (verdict);
    return attempt;
}

// A file is taken as written once it has gone this long without a change: a writer that writes a
// file over pauses for far less between emptying it and writing it, and between its writes (an
// encoder some 20 ms, a copy not at all).
constexpr auto writerPause = std::chrono::milliseconds (100);
// The longest one openSample waits for a file that is being written, in all.
constexpr auto longestWaitForAWriter = std::chrono::milliseconds (500);
// How often the file is looked at while it is waited for.
constexpr auto writerPoll = std::chrono::milliseconds (2);

std::mutex whileWaitingLock;
std::function<void (const juce::File&)> whileWaiting;

std::mutex writerClockLock;
WriterClock writerClock;

// The clocks one open waits for a writer by: the system's, or a test's (setWriterClock).
struct Clocks
{
    WriterClock set;

    static juce::int64 nanoseconds (std::chrono::nanoseconds d) { return (juce::int64) d.count(); }

    // Now, on the clock a file's change time is given by.
    juce::int64 wall() const
    {
        if (set.now)
            return set.now();
        timespec now {};
        ::clock_gettime (CLOCK_REALTIME, &now);
        return (juce::int64) now.tv_sec * 1000000000 + now.tv_nsec;
    }

    // Now, on a clock that only moves on (for the deadline).
    juce::int64 steady() const
    {
        return set.now ? set.now() : nanoseconds (std::chrono::steady_clock::now().time_since_epoch());
    }

    void pause (std::chrono::nanoseconds d) const
    {
        if (set.pause)
            set.pause (nanoseconds (d));
        else
            std::this_thread::sleep_for (d);
    }
};

Clocks clocksNow()
{
    const std::lock_guard<std::mutex> hold (writerClockLock);
    return Clocks { writerClock };
}

// Waits while the file looks as if a writer were at it: until it has gone writerPause without a
// change since `known` (its change time as the system gives it, or a change seen here), or the
// deadline. `fromNow`: the pause counts from now at the latest, whatever the change time says (a
// file being emptied by a writer may show an old one for some milliseconds). True when it changed
// meanwhile (or is gone: opening it again tells how).
bool changesBeforeItSettles (const juce::File& file, FileStatus known, const Clocks& clocks, juce::int64 deadline, bool fromNow = false)
{
    const auto pause = Clocks::nanoseconds (writerPause);
    // A change time ahead of this clock (another machine's, over a network) counts as now.
    auto lastChange = fromNow ? clocks.wall() : std::min (known.changedNs, clocks.wall());
    bool changed = false;
    while (clocks.wall() - lastChange < pause && clocks.steady() < deadline)
    {
        {
            const std::lock_guard<std::mutex> hold (whileWaitingLock);
            if (whileWaiting)
                whileWaiting (file);
        }
        clocks.pause (writerPoll);
        FileStatus now;
        if (! fileStatusOf (file, now))
            return true;
        if (now != known)
        {
            known = now;
            lastChange = clocks.wall();
            changed = true;
        }
    }
    return changed;
}

CheckedReader refusedAsChanged()
{
    auto refusal = refused (changedWhileReadProblem);
    refusal.changed = true;
    return refusal;
}
} // namespace

CheckedReader openSample (juce::AudioFormatManager& formats, const juce::File& file, double longestSeconds, const OpenOptions& options)
{
    // Only a regular file is opened: a FIFO or a device would block the reader, and every thread
    // that waits for it, for ever.
    const auto path = file.getFullPathName();
    if (! path.startsWithChar ('/'))
        return refused ("the path \"" + path + "\" is not absolute");
    if (! isRegularFile (file))
        return refused ("it is not a regular file");

    longestSeconds = std::min (longestSeconds, maxSeconds);

    // A file written over while it was opened is opened again, from what it holds once its writer
    // seems done; so is one that looks unfinished and changes soon after it was last changed, or
    // soon after it was found so.
    const auto clocks = clocksNow();
    const auto deadline = clocks.steady() + Clocks::nanoseconds (longestWaitForAWriter);
    bool seenChanging = options.seenChanging;
    bool lookedAgain = ! options.lookAgainAtAnyUnfinishedFile;
    for (int attempt = 1;; ++attempt)
    {
        auto opened = openSampleOnce (formats, file, longestSeconds);
        if (! opened.changed && opened.mayBeUnfinished && opened.opened)
            opened.changed = changesBeforeItSettles (file, *opened.opened, clocks, deadline, ! std::exchange (lookedAgain, true));
        if (! opened.changed)
        {
            // Seen changing moments ago and now empty, cut short or no audio: a writer's work in
            // progress rather than what the file is.
            if (seenChanging && opened.mayBeUnfinished)
                return refusedAsChanged();
            return std::move (opened.checked);
        }
        seenChanging = true;
        if (attempt == changedFileOpenAttempts)
            return refusedAsChanged();
        FileStatus now;
        if (fileStatusOf (file, now))
            changesBeforeItSettles (file, now, clocks, deadline);
    }
}

void setWhileWaitingForAWriter (std::function<void (const juce::File&)> observer)
{
    const std::lock_guard<std::mutex> hold (whileWaitingLock);
    whileWaiting = std::move (observer);
}

void setWriterClock (WriterClock clock)
{
    const std::lock_guard<std::mutex> hold (writerClockLock);
    writerClock = std::move (clock);
}

bool changedSinceChecked (const juce::AudioFormatReader& reader)
{
    const auto* checked = dynamic_cast<const CheckedFileReader*> (&reader);
    return checked != nullptr && checked->changed();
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
