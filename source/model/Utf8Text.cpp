/*
 * Checks and repairs UTF-8 by stepping through the bytes one sequence at a time. Both public
 * functions rely on sequenceLength: isValidUtf8 stops at its first 0, while withValidUtf8 puts in
 * a replacement character and goes on.
 */
#include "model/Utf8Text.h"

#include <algorithm>

namespace grovik
{
namespace
{
// The length of the well-formed sequence at text[i], or 0 when none starts there.
size_t sequenceLength (std::string_view text, size_t i)
{
    // Past the end this reads as 0, which is no continuation byte, so a sequence cut off by the
    // end fails without a separate bounds check.
    const auto byte = [&text] (size_t k) { return k < text.size() ? (unsigned char) text[k] : 0u; };
    const auto isContinuation = [&byte] (size_t k) { return (byte (k) & 0xc0u) == 0x80u; };
    const unsigned lead = byte (i);
    if (lead < 0x80)
        return 1;
    // 0xc0 and 0xc1 could only begin overlong forms, so they fall through to 0, as do stray
    // continuation bytes.
    if (lead >= 0xc2 && lead <= 0xdf)
        return isContinuation (i + 1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef)
    {
        const unsigned second = byte (i + 1);
        const bool ok = isContinuation (i + 1) && isContinuation (i + 2) && ! (lead == 0xe0 && second < 0xa0)
                        && ! (lead == 0xed && second >= 0xa0);
        return ok ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4)
    {
        const unsigned second = byte (i + 1);
        const bool ok = isContinuation (i + 1) && isContinuation (i + 2) && isContinuation (i + 3)
                        && ! (lead == 0xf0 && second < 0x90) && ! (lead == 0xf4 && second >= 0x90);
        return ok ? 4 : 0;
    }
    return 0;
}
} // namespace

std::string withValidUtf8 (std::string_view text, int maxCharacters)
{
    std::string out;
    out.reserve (std::min (text.size(), (size_t) std::max (0, maxCharacters) * 4));
    int characters = 0;
    for (size_t i = 0; i < text.size() && characters < maxCharacters; ++characters)
    {
        const auto length = sequenceLength (text, i);
        if (length == 0)
        {
            // Only one byte is skipped, so the next is judged afresh: E2 82 41 gives two U+FFFD
            // and then "A".
            out += "\xef\xbf\xbd";
            ++i;
        }
        else
        {
            out.append (text.substr (i, length));
            i += length;
        }
    }
    return out;
}

bool isValidUtf8 (std::string_view text)
{
    for (size_t i = 0; i < text.size();)
    {
        const auto length = sequenceLength (text, i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}
} // namespace grovik
