#pragma once

// How many streams an Ogg file chains, told from its page headers alone, before any decoder
// opens it. A decoder that opens a file it can seek in (as JUCE's Ogg Vorbis reader does) walks
// every chained stream first, one nested call and one set of decoding tables each, before it
// decodes any audio: a file of tens of thousands of streams exhausts the stack or the memory.

#include <juce_core/juce_core.h>

namespace grovik::samples
{
// Counts the pages of `in` that begin a stream (the "first page" flag of an Ogg page header),
// reading from where `in` is until its end or until `enough` were found, whichever comes first;
// returns the count (never more than `enough`). Every stream a decoder can find begins with such
// a page, so the count is at least the decoder's. Pages are found at any byte, as a decoder
// finds them: it takes a page only when the page's checksum holds and otherwise resynchronises
// one byte further, and its seeks land anywhere, also inside another page, so a walk from page
// header to page header would step over pages that the decoder reads.
int oggStreamsBegun (juce::InputStream& in, int enough);
} // namespace grovik::samples
