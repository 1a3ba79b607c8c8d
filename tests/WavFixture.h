#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

namespace brindlex::test
{
// Writes `audio` as a WAV file (replacing any file there, creating its folder) at the given rate
// and bit depth. Returns false when the file cannot be written.
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0, int bits = 16);

// One channel of a sine at `hz` that dies away over a fraction of a second, like a tuned drum
// hit: its pitch tells apart the files a test writes.
juce::AudioBuffer<float> decayingSine (double hz, double seconds = 0.3, double rate = 44100.0);

// A burst of noise in `channels` channels that dies away over the second, the same every time:
// unlike a pure tone it fills a compressed file's pages (an Ogg Vorbis file's length is read
// from its last page, and audio on a single page is taken to start late instead).
juce::AudioBuffer<float> noiseBurst (int channels, double seconds, double rate = 44100.0);

// A hostile WAV file: a header that claims `channels` channels at `rate` and a data chunk of
// `claimedDataBytes` bytes, followed by only `presentDataBytes` bytes of (silent) data. A real
// file of a few kilobytes can so claim 65,535 channels or gigabytes of audio.
bool writeWavClaiming (const juce::File& file, int channels, juce::uint32 rate, int bits, juce::uint32 claimedDataBytes,
                       int presentDataBytes);

// A tone at `hz` (each further channel a fifth above the one before) over noise, at half of full
// scale at most: a FLAC file of it fills a new block of the file every few tenths of a second,
// and its pitch tells apart the files a test writes.
juce::AudioBuffer<float> toneOverNoise (int channels, double hz, double seconds, double rate = 44100.0);

// Writes `audio` with JUCE's FLAC writer (16 bits) or its Ogg Vorbis writer (its middle quality,
// with the tags given in the writer's metadata keys, such as OggVorbisAudioFormat::id3comment),
// replacing any file there and creating its folder. False when the file cannot be written.
bool writeFlacFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0);
// The bytes of a file of `audio` as the format's writer makes it, at a depth the writer takes
// (FLAC 16 or 24 bits; WAV and AIFF 8 to 32). Empty when the writer refuses.
juce::MemoryBlock audioFileBytes (juce::AudioFormat& format, const juce::AudioBuffer<float>& audio, double rate, int bits);
// The bytes of a FLAC file of `audio` as JUCE's writer makes it, at 16 or 24 bits.
juce::MemoryBlock flacBytes (const juce::AudioBuffer<float>& audio, double rate, int bits);
// The bytes of a FLAC file's frames: everything after its header blocks (empty for no FLAC file).
juce::MemoryBlock flacFrameBytes (const juce::File& file);

// Writes `bytes` over the file in place, as an editor that saves in place does: the same file
// opened for writing, emptied and written (never a new file renamed over it). False when the
// file cannot be written.
bool writeOverInPlace (const juce::File& file, const juce::MemoryBlock& bytes);
bool writeOggVorbisFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate = 44100.0,
                         const juce::StringPairArray& tags = {});

// Makes a FLAC file's header (its STREAMINFO block) claim `frames` frames at `rate` while its
// frames stay as they were, each still carrying the rate it was encoded at: a file of a few
// kilobytes that claims half a minute at 384 kHz. False when the file is no FLAC file.
bool claimInFlacHeader (const juce::File& file, juce::uint32 rate, juce::uint64 frames);

// Makes an Ogg Vorbis file claim `frames` frames: its last page's position (where readers take
// the length from) is set and the page's checksum made again. False when the file is no Ogg file.
bool claimInOggLastPage (const juce::File& file, juce::int64 frames);

// Writes an Ogg Vorbis file of two chained streams, `first` and then `second`, each as JUCE's
// writer makes it: the second may have other channels or another rate, as a player meets when
// files are joined. False when a stream cannot be written.
bool writeChainedOggVorbisFile (const juce::File& file, const juce::AudioBuffer<float>& first, double firstRate,
                                const juce::AudioBuffer<float>& second, double secondRate);

// Writes `audio` once as an Ogg Vorbis stream (as writeOggVorbisFile does) and then that stream
// `links` times over, one after another, each copy with a serial number of its own: a chained
// file of `links` streams of one kind, as files joined end to end make. Each copy is preceded by
// `before(link)`, bytes a player skips (nothing, junk, or a damaged page), so readers that find
// pages as players do meet the same chain. Written as it goes, so a long chain takes no memory.
// False when the file cannot be written.
bool writeOggVorbisChain (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int links,
                          const std::function<juce::MemoryBlock (int link, size_t linkBytes)>& before = {});

// `bytes` bytes of page headers that are not pages, one every 32 bytes: "OggS", version 0, no
// flags, zeros up to the segment count and then 255 in every byte, so each claims 255 segments
// of 255 bytes (whose checksum never holds). A decoder that searches for pages checks every one.
juce::MemoryBlock fakeOggPageHeaders (size_t bytes);

// A page header that no player takes (its checksum is wrong) claiming a body of `bodyBytes`
// bytes (at most 65,025): what a reader that trusts headers steps over.
juce::MemoryBlock damagedOggPageClaiming (size_t bodyBytes);

// Writes a FLAC file of `frames` frames of silence, 16 bits, as few bytes as the format allows
// (blocks of 65,535 frames, each channel stored as one constant): a kilobyte of it plays for
// minutes. With `declareLength` false its header gives the length 0, "unknown", as a FLAC file
// written to a pipe has. False when the file cannot be written.
bool writeSilentFlacFile (const juce::File& file, juce::uint32 rate, int channels, juce::uint64 frames, bool declareLength);

// Overwrites everything after a FLAC file's header blocks with zeros: a header that promises audio
// over bytes that decode to nothing. False when the file is no FLAC file.
bool blankFlacFrames (const juce::File& file);

// Headers beyond what the engine plays, 16-bit each: every reader of a sample refuses them
// before it reads or allocates anything. Once they had a reader spin for ever inside JUCE's WAV
// reader (a frame wider than its read buffer) or allocate by the claimed channel count.
struct HostileWavHeader
{
    const char* name;
    int channels;
    juce::uint32 rate, claimedBytes;
    int presentBytes;
    const char* refusal; // the reason the check gives, in the header's own numbers

    bool writeTo (const juce::File& file) const { return writeWavClaiming (file, channels, rate, 16, claimedBytes, presentBytes); }
};

inline constexpr HostileWavHeader hostileWavHeaders[] = {
    { "65535 channels claiming 4 GB, two frames present", 65535, 44100, 0xfffffff0u, 65535 * 2 * 2, "it has 65535 channels (at most 8)" },
    { "32768 channels, two frames", 32768, 44100, 32768 * 2 * 2, 32768 * 2 * 2, "it has 32768 channels (at most 8)" },
    { "30000 channels claiming 4 GB", 30000, 44100, 0xfffffff0u, 30000 * 2 * 2, "it has 30000 channels (at most 8)" },
    { "3000 channels at 48 kHz, four frames", 3000, 48000, 3000 * 2 * 4, 3000 * 2 * 4, "it has 3000 channels (at most 8)" },
    { "9 channels", 9, 44100, 9 * 2 * 441, 9 * 2 * 441, "it has 9 channels (at most 8)" },
    { "a rate of 1 MHz", 2, 1000000, 4 * 441, 4 * 441, "its sample rate of 1000000 Hz is not one a sample has" },
    { "31 seconds of a 10-minute header", 2, 44100, 44100u * 4u * 600u, 44100 * 4 * 31, "it is longer than 30 seconds" },
};
} // namespace brindlex::test
