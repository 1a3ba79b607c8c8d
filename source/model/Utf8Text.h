#pragma once

#include <climits>
#include <string>
#include <string_view>

namespace grovik
{
// Bytes from outside (a name in a file, a file name from the disk) as valid UTF-8: every byte
// that does not start a well-formed sequence (overlong forms, surrogates and values past
// U+10FFFF included) becomes U+FFFD, and at most maxCharacters characters are kept.
std::string withValidUtf8 (std::string_view bytes, int maxCharacters = INT_MAX);

// True when the bytes are well-formed UTF-8 in the same strict sense.
bool isValidUtf8 (std::string_view bytes);
} // namespace grovik
