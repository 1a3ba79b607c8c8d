#pragma once

// The part of an Ogg file a decoder is given: the run of whole, intact pages from its first
// byte. A decoder that opens a file it can seek in (as JUCE's Ogg Vorbis reader does) searches it
// for pages wherever its seeks land, backwards through anything that is not a page and checking
// every capture pattern it meets, and walks every chained stream first, one nested call and one
// set of decoding tables each, before it decodes any audio: junk after the audio costs it minutes
// and tens of thousands of streams exhaust its stack. So the file is read once, page by page, and
// the decoder only ever sees the pages read here, from memory, never the file again (which may
// have changed meanwhile).

#include <juce_core/juce_core.h>

namespace grovik::samples
{
struct OggPageRun
{
    // The pages, as read: each has the capture pattern, version 0, a size within what was read
    // and a checksum that holds. Empty when the first byte begins no such page.
    juce::MemoryBlock bytes;
    // How many of them begin a stream.
    int streamsBegun = 0;
    // The run stopped at a page that would have begun one stream more than allowed.
    bool beginsMoreStreams = false;
};

// Reads `in` from where it is, page by page, until the first byte that does not begin an intact
// page (junk, a damaged page, a page cut short by the end), the end of `in`, or a page that would
// begin stream number `mostStreams + 1`. Every byte is read and checked once, so the cost is linear
// in what is read whatever the bytes hold; the memory is the run's bytes and one read's worth.
// Text such as "OggS" inside a page's body is never taken for a header, since pages are found only
// where the one before ends.
OggPageRun readOggPageRun (juce::InputStream& in, int mostStreams);

// An input stream over a run's bytes that owns them, for a reader to keep.
std::unique_ptr<juce::InputStream> streamOwning (juce::MemoryBlock&& bytes);
} // namespace grovik::samples
