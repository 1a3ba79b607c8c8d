#pragma once

// The one check every reader of a sample goes through: the sample-table loader, the Generate-kit
// and re-roll check, the sound-folder scan, the instrument screen's import and its waveform.
// Samples come from outside (a project's custom sample, a kit file, a sound folder, a dropped
// file), so a header is believed only within what the engine can play and what the file holds,
// and only after it was checked is anything allocated for the audio.

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>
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
// An Ogg Vorbis sample chains at most this many streams (a file joined from a few of one kind),
// and is at most this large: the largest the reference encoder writes for the longest sample
// (eight channels at its highest rate and quality) is half that.
constexpr int maxChainedStreams = 16;
constexpr juce::int64 maxOggBytes = (juce::int64) 64 << 20;

struct CheckedReader
{
    // Null when refused. Its length and rate are what the file holds (see openSample), so
    // whatever asks the reader rather than `frames` is told the same.
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 frames = 0; // the frames the file really holds (never more than its header claims)
    juce::String problem;   // why it was refused; empty when it was not
    // Refused for what it holds (channels, rate, length), as opposed to being no audio at all
    // (missing, unreadable, damaged, not a regular file, empty).
    bool outOfBounds = false;
    // Refused because it is longer than asked for (an out-of-bounds refusal too).
    bool tooLong = false;
    // Refused because the file is audio of no length at all (or decodes to nothing).
    bool holdsNoAudio = false;
    // Refused because the file was written over each time it was opened, or was seen changing
    // and then found empty, cut short or no audio, as a file is while it is being written: what
    // it holds is not in question, and a later open may take it.
    bool changed = false;

    explicit operator bool() const noexcept { return reader != nullptr; }
};

// What an open is told beyond the file's name (see openSample below).
struct OpenOptions
{
    // The file was seen changing moments ago (a read of the reader an open of it gave failed as
    // changed): found empty, no audio or cut short and then staying so, it is refused as changed,
    // as one this open saw changing is, rather than taken for what a writer left of it so far.
    bool seenChanging = false;
    // False: a file found empty, no audio or cut short is looked at again only when it changed
    // within the last tenth of a second, and taken as it is at once otherwise (for the
    // sound-folder scan, which opens many files, counts one that is no audio only until its next
    // scan and must not spend a tenth of a second on each).
    bool lookAgainAtAnyUnfinishedFile = true;
};

// Opens the file when it is a sample as above, of at most `longestSeconds` (never more than
// maxSeconds). A relative path, a pipe or a device, a file that cannot be read ("it cannot be
// read (Permission denied)"), a file no reader takes, and channels or a rate out of bounds are
// refused with the reason before any audio is read. A header's length is believed only for what
// the file holds: an uncompressed file (WAV, AIFF) counts no more frames than the bytes from where
// its audio begins hold; a compressed one (FLAC, Ogg Vorbis) is decoded once here, block by block
// and without keeping its audio, and counts the frames that came out (never more than its header
// claims), at the rate its frames carry. A compressed file's reader is given exactly what was
// decoded here, never the file by its name again: a FLAC file is opened once, and its reader
// reads only the bytes the check read, as the check read them (SealedFileStream.h): a file
// written over in place meanwhile, or grown since it was opened (a file caught while it was
// written), makes that reader's read fail (changedSinceChecked); an Ogg Vorbis file is read once
// into memory as the run of intact pages it begins with (OggPageRun.h), and nothing after them is
// decoded. A FLAC file is decoded up to its end, its header's length or the longest allowed,
// whichever comes first; one whose header gives no length is decoded before any reader opens it
// (JUCE's reader would decode all of it to count it), and refused when it runs past the longest
// allowed. An Ogg Vorbis file larger than maxOggBytes, or whose intact pages begin more than
// maxChainedStreams streams, is refused before any reader opens it (a reader that can seek walks
// every chained stream before it decodes anything); the others are decoded to the end of their
// intact pages or past the longest allowed, whatever their pages claim, and every chained stream
// that decodes to any audio must have the first one's channels and rate. A file that decodes to
// nothing holds no audio.
// Any other file (WAV, AIFF) is opened once too, by its format's reader through a stream of its
// own (SealedFileStream.h), after its chunks were walked (UncompressedChunks.h): one whose chunk
// before its audio's claims more bytes than the file holds is refused as no audio in a format the
// program reads, before any reader sees it, while its audio's chunk may run past the file's end
// (a file cut short plays the frames it holds), and one whose chunk after its audio's does (a
// tag that claims too much, a file cut after its audio, an ID3v1 tag appended to it) ends for its
// reader where that chunk begins, its audio played whole. Its length is counted from where its
// audio begins to its audio chunk's end or the end of what its reader is given, whichever comes
// first (as of the size the file had when opened), and its audio is read when the reader is asked
// for it, as the file holds it then, after which the reader asks whether all it read since the
// open was one version of the file (every block read again as it was, no read short of that size,
// the size and times unchanged); when not, its read fails (changedSinceChecked).
// A file found changed (a block read again, its size or times) by the time this returns, or that
// no reader opened while it changed, is opened again once it has gone a tenth of a second
// unchanged, three times in all, then refused as changed. A file that an open found empty, no
// audio, not decoding or holding fewer frames than its header gives (a FLAC header that gives no
// length included) may be one being written over: such a file is emptied and then written, in
// pieces, and its change time may not show it yet (a truncation empties a file at once but moves
// its change time only when it ends, some milliseconds later). The first time an open finds it so,
// it is looked at again until it has gone a tenth of a second unchanged since then, whatever its
// change time says; after that, when it changed within the last tenth of a second, until it has
// gone that long unchanged. So the verdict on a file that is truly empty, no audio or cut short
// comes a tenth of a second late. Such a file that stays as it is is taken as it is (refused, or
// its frames played); one that changed while it was opened, or that the caller saw changing
// (OpenOptions), and then stays so is refused as changed. Waiting for a writer costs at most half
// a second in all. A missing or unreadable file is refused at once.
CheckedReader openSample (juce::AudioFormatManager& formats, const juce::File& file, double longestSeconds = maxSeconds,
                          const OpenOptions& options = {});

// Why a file that kept changing while it was read is refused, by openSample or by a reader.
constexpr auto changedWhileReadProblem = "it changed while it was read";

// Runs on the calling thread each time openSample looks at a file it waits for (a file that may
// be being written, above), before it looks: for tests, which write the file there. Empty: none.
void setWhileWaitingForAWriter (std::function<void (const juce::File&)> observer);

// The clock openSample waits for a writer by, for tests: `now` gives the time in nanoseconds on
// the clock a file's change time is given by (the system's wall clock), and `pause` waits that
// many nanoseconds. Set, it makes the check's time the test's alone: how long passed between a
// change to a file and the check's look is what `now` says, however long the machine took
// between them. Empty functions: the system's clocks (the half second counted on a steady one).
struct WriterClock
{
    std::function<juce::int64()> now;
    std::function<void (juce::int64)> pause;
};
void setWriterClock (WriterClock clock);

// True when a read of this checked reader failed because the file no longer holds what the check
// read (a FLAC file written over in place since it was opened), or was written over while the
// reader read it (a WAV or AIFF file): the read gave no audio of either version, and opening the
// file again may give the new one.
bool changedSinceChecked (const juce::AudioFormatReader& reader);

// The first `frames` frames of a checked sample as two channels (a mono sample on both), read
// in one go; false when the reader fails (see changedSinceChecked). `out` is sized here.
bool readStereo (juce::AudioFormatReader& reader, int frames, juce::AudioBuffer<float>& out);
} // namespace grovik::samples
