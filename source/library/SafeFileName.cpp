#include "library/SafeFileName.h"

namespace grovik
{
namespace
{
constexpr int maxFileNameBytes = 200;

bool isForbidden (juce::juce_wchar c) noexcept
{
    return c < 32 || c == 127 || juce::String ("<>:\"/\\|?*").containsChar (c);
}

bool isDeviceName (const juce::String& stem)
{
    const auto upper = stem.toUpperCase();
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    return upper.length() == 4 && (upper.startsWith ("COM") || upper.startsWith ("LPT"))
           && upper[3] >= '1' && upper[3] <= '9';
}

juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    if ((int) text.getNumBytesAsUTF8() <= maxBytes)
        return text;
    auto cut = text;
    while (cut.isNotEmpty() && (int) cut.getNumBytesAsUTF8() > maxBytes)
        cut = cut.dropLastCharacters (1);
    return cut;
}

juce::String stripEnds (juce::String text)
{
    while (text.isNotEmpty() && (text[0] == '.' || juce::CharacterFunctions::isWhitespace (text[0])))
        text = text.substring (1);
    while (text.isNotEmpty()
           && (text.getLastCharacter() == '.' || juce::CharacterFunctions::isWhitespace (text.getLastCharacter())))
        text = text.dropLastCharacters (1);
    return text;
}

juce::String sanitise (const juce::String& name, int maxBytes)
{
    juce::String replaced;
    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        replaced += isForbidden (c) ? juce::String ("_") : juce::String::charToString (c);
    }

    auto result = stripEnds (cutToBytes (stripEnds (replaced), maxBytes));
    if (result.isEmpty())
        return {};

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
