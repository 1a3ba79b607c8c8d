#pragma once

// Where a WAV or AIFF file's chunks lie, as their headers give them. JUCE's readers of these
// formats believe a chunk's length: some chunks they read into memory of that size, allocated
// before a byte of it is read and then used unchecked (in a WAV file `bext`, `smpl`, `inst` and
// `cue `, in an AIFF file `INST`). A length of gigabytes in a file of kilobytes makes that
// allocation fail where memory or address space is short, and the reader then writes through a
// null pointer, taking the host with it. And a file's audio begins where its chunk says, after
// whatever chunks come before it (a recorder's `JUNK`, `bext` or `ANNO` may take hundreds of
// kilobytes), so only the bytes from there to its chunk's end hold frames.
//
// What follows the audio is often not what its headers say: a tag writer counts a few bytes too
// many, a download stops inside a tag after the audio, an ID3v1 tag is appended behind the
// chunks, a writer leaves out the pad byte after an odd-length chunk (the walk, as the format's
// reader, then lands one byte off and reads a length out of other bytes). None of it touches the
// audio, so such a file ends, for its reader, where the first chunk after the audio that runs
// past the file's end begins: the reader never meets that chunk, nor allocates what it claims.

#include <juce_core/juce_core.h>

namespace grovik::samples
{
struct UncompressedChunks
{
    // The file begins as a WAV file (RIFF or RF64, WAVE) or an AIFF file (FORM, AIFF or AIFC).
    bool recognised = false;
    // A chunk met before the audio's claims more bytes than the file holds after its header (or
    // an RF64 file's `ds64` gives its audio a size no file has): the file is damaged where its
    // reader must go, and no part of it can be trusted.
    bool chunkRunsPastTheEnd = false;
    // Where the audio's first frame lies (within the file); -1 when no audio chunk was found.
    juce::int64 audioStart = -1;
    // Where the audio's chunk ends as its header gives it (past the file's end in a file cut
    // short); -1 when no audio chunk was found.
    juce::int64 audioEnd = -1;
    // Where the file ends for its reader: where the first chunk after the audio begins that runs
    // past the file's end (or whose header the file cuts), else the file's length.
    juce::int64 readerEnd = 0;
};

// Walks the chunks from the start of `in` (of the length it gives) as the format's reader walks
// them: up to the end its container's header gives or the file's end, whichever comes first, each
// chunk padded to an even length as the reader pads it. The audio chunk (`data`, `SSND`) may run
// past the file's end, as it does in a file cut short, which the walk then ends with; a chunk
// before the audio's must end within the file (a WAV file's with its pad byte, an AIFF file's a
// missing pad byte after an odd-length last chunk aside); the first one after the audio's that
// does not ends the walk and the file for its reader (readerEnd). Leaves the stream's position
// anywhere.
UncompressedChunks readUncompressedChunks (juce::InputStream& in);
} // namespace grovik::samples
