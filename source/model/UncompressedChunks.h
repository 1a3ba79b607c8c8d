#pragma once

// Where a WAV or AIFF file's chunks lie, as their headers give them. JUCE's readers of these
// formats believe a chunk's length: some chunks they read into memory of that size, allocated
// before a byte of it is read and then used unchecked (in a WAV file `bext`, `smpl`, `inst` and
// `cue `, in an AIFF file `INST`). A length of gigabytes in a file of kilobytes makes that
// allocation fail where memory or address space is short, and the reader then writes through a
// null pointer, taking the host with it. And a file's audio begins where its chunk says, after
// whatever chunks come before it (a recorder's `JUNK`, `bext` or `ANNO` may take hundreds of
// kilobytes), so only the bytes from there on hold frames.

#include <juce_core/juce_core.h>

namespace grovik::samples
{
struct UncompressedChunks
{
    // The file begins as a WAV file (RIFF or RF64, WAVE) or an AIFF file (FORM, AIFF or AIFC).
    bool recognised = false;
    // A chunk other than the audio's claims more bytes than the file holds after its header.
    bool chunkRunsPastTheEnd = false;
    // Where the audio's first frame lies (within the file); -1 when no audio chunk was found.
    juce::int64 audioStart = -1;
};

// Walks the chunks from the start of `in` (of the length it gives) as the format's reader walks
// them: up to the end its container's header gives or the file's end, whichever comes first. The
// audio chunk (`data`, `SSND`) may run past the file's end, as it does in a file cut short, which
// the walk then ends with; every other chunk must end within the file, a missing pad byte after
// an odd-length chunk at the very end aside. Leaves the stream's position anywhere.
UncompressedChunks readUncompressedChunks (juce::InputStream& in);
} // namespace grovik::samples
