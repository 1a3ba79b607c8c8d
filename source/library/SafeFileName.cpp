#include "library/SafeFileName.h"

#include <cstring>
#include <vector>

namespace grovik
{
namespace
{
constexpr int maxFileNameBytes = 200;

bool isForbidden (juce::juce_wchar c) noexcept
{
    return c < 32 || c == 127 || (c < 128 && std::strchr ("<>:\"/\\|?*", (int) c) != nullptr);
}

bool isDeviceName (const juce::String& stem)
{
    const auto upper = stem.toUpperCase();
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    return upper.length() == 4 && (upper.startsWith ("COM") || upper.startsWith ("LPT"))
           && upper[3] >= '1' && upper[3] <= '9';
}

bool isDroppedAtEnds (juce::juce_wchar c) noexcept { return c == '.' || juce::CharacterFunctions::isWhitespace (c); }

int utf8Bytes (juce::juce_wchar c) noexcept { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// One pass over the characters and one string built at the end, so a name of any length costs
// time in proportion to its length.
juce::String sanitise (const juce::String& name, int maxBytes)
{
    std::vector<juce::juce_wchar> chars;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        chars.push_back (isForbidden (c) ? juce::juce_wchar ('_') : c);
    }

    // Ends stripped, cut to whole characters within maxBytes, then stripped again.
    size_t begin = 0, end = chars.size();
    while (begin < end && isDroppedAtEnds (chars[begin]))
        ++begin;
    while (end > begin && isDroppedAtEnds (chars[end - 1]))
        --end;
    int bytes = 0;
    for (size_t i = begin; i < end; ++i)
    {
        bytes += utf8Bytes (chars[i]);
        if (bytes > maxBytes)
        {
            end = i;
            break;
        }
    }
    while (end > begin && isDroppedAtEnds (chars[end - 1]))
        --end;
    if (begin == end)
        return {};

    // A leading "~" makes a file name a path of its own to JUCE's File ("~name" is a user's home).
    if (chars[begin] == '~')
        chars[begin] = '_';

    chars.resize (end);
    chars.push_back (0);
    juce::String result (juce::CharPointer_UTF32 (reinterpret_cast<const juce::CharPointer_UTF32::CharType*> (chars.data() + begin)));

    const int firstDot = result.indexOfChar ('.');
    const auto stem = firstDot < 0 ? result : result.substring (0, firstDot);
    if (isDeviceName (stem))
        result = firstDot < 0 ? result + "_" : stem + "_" + result.substring (firstDot);
    return result;
}
} // namespace

juce::String makeSafeFileName (const juce::String& name)
{
    return sanitise (name, maxFileNameBytes);
}

juce::String makeSafeFileName (const juce::String& name, const juce::String& extension)
{
    const auto safeExtension = sanitise (extension, 32);
    if (safeExtension.isEmpty())
        return makeSafeFileName (name);
    // The base leaves room for the extension and for a "_" the device-name rule may add.
    const auto base = sanitise (name, maxFileNameBytes - (int) safeExtension.getNumBytesAsUTF8() - 2);
    if (base.isEmpty())
        return {};
    // The device-name rule looks at the text before the first dot, so it sees the whole name.
    return sanitise (base + "." + safeExtension, maxFileNameBytes);
}
} // namespace grovik
