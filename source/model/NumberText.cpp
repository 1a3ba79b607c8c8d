/*
 * Formats doubles for saved files and reads integers back from attributes. doubleToText picks a
 * notation by magnitude, has streamDouble print it in the classic locale and, except for whole
 * numbers and non-finite values, passes the text through shorten. The attribute and tree writers
 * store that finished text, so JUCE never converts the double itself.
 */
#include "model/NumberText.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <string>

namespace grovik
{
namespace
{
std::string streamDouble (double value, int decimals, bool scientific)
{
    std::ostringstream out;
    // A new stream starts with the global C++ locale, so this must come before anything is
    // written.
    out.imbue (std::locale::classic());
    if (decimals > 0)
    {
        out.setf (scientific ? std::ios_base::scientific : std::ios_base::fixed);
        out.precision ((std::streamsize) decimals);
    }
    out << value;
    return out.str();
}

// Drops trailing zeros after the point (keeping one digit after it) and the exponent's leading
// zeros, the way JUCE shortens its own float texts, so files stay as they were.
std::string shorten (const std::string& s)
{
    const size_t end = s.size();
    size_t trimStart = end, trimEnd = end, exponentTrimStart = end, exponentTrimEnd = end;
    char current = '\0';

    // Scans from the end down to index 1 and stops at the point. Meeting an 'e' restarts the zero
    // trimming in front of it, so "1.500000000000000e-07" becomes "1.5e-7" and
    // "1.000000000000000e+06" becomes "1.0e6".
    for (size_t c = end; c-- > 1;)
    {
        current = s[c];
        if (current == '0' && c + 1 == trimStart)
        {
            --trimStart;
        }
        else if (current == '.')
        {
            if (trimStart == c + 1 && trimStart != end && s[trimStart] == '0')
                ++trimStart;
            break;
        }
        else if (current == 'e' || current == 'E')
        {
            size_t next = c + 1;
            if (next != end)
            {
                if (s[next] == '-')
                    ++next;
                exponentTrimStart = next;
                if (next != end && s[next] == '+')
                    ++next;
                exponentTrimEnd = next;
            }
            while (next != end)
            {
                const bool zero = s[next] == '0';
                ++next;
                if (! zero)
                    break;
                exponentTrimEnd = next;
            }
            // An exponent of zeros alone is dropped together with its 'e': 0 is printed as
            // "0.000000000000000e+00" and ends up as "0.0".
            if (exponentTrimEnd == end)
                exponentTrimStart = c;
            trimStart = c;
            trimEnd = trimStart;
        }
    }

    auto part = [&s] (size_t from, size_t to) { return s.substr (from, to - from); };
    // Zeros are cut only when the scan stopped at a point, so the zeros of a text like "100" stay.
    if ((trimStart != trimEnd && current == '.') || exponentTrimStart != exponentTrimEnd)
    {
        if (trimStart == trimEnd)
            return part (0, exponentTrimStart) + part (exponentTrimEnd, end);
        if (exponentTrimStart == exponentTrimEnd)
            return part (0, trimStart) + part (trimEnd, end);
        if (trimEnd == exponentTrimStart)
            return part (0, trimStart) + part (exponentTrimEnd, end);
        return part (0, trimStart) + part (trimEnd, exponentTrimStart) + part (exponentTrimEnd, end);
    }
    return s;
}

// Gives 16 significant digits in fixed notation: 0.05 gets 17 decimals, 5 gets 15 and 50000 gets
// 11.
int decimalsFor (double magnitude)
{
    if (magnitude < 1.0)
    {
        if (magnitude >= 1.0e-3)
        {
            if (magnitude >= 1.0e-1)
                return 16;
            if (magnitude >= 1.0e-2)
                return 17;
            return 18;
        }
        return magnitude >= 1.0e-4 ? 19 : 20;
    }
    if (magnitude < 1.0e3)
    {
        if (magnitude < 1.0e1)
            return 15;
        return magnitude < 1.0e2 ? 14 : 13;
    }
    if (magnitude < 1.0e4)
        return 12;
    return magnitude < 1.0e5 ? 11 : 10;
}
} // namespace

juce::String doubleToText (double value)
{
    // NaN fails every comparison below and would reach the cast to int, which is undefined for it.
    if (! std::isfinite (value))
        return streamDouble (value, 0, false); // "nan", "inf", "-inf"
    const double magnitude = std::abs (value);
    if (magnitude >= 1.0e6 || magnitude <= 1.0e-5)
        return shorten (streamDouble (value, 15, true));
    // The magnitude is below 1.0e6 here, so the cast fits an int. Whole numbers get one decimal: 3
    // gives "3.0".
    if ((double) (int) value == value)
        return streamDouble (value, 1, false);
    return shorten (streamDouble (value, decimalsFor (magnitude), false));
}

juce::String doubleToFixedText (double value, int decimals)
{
    return streamDouble (value, decimals, false);
}

void setDoubleAttribute (juce::XmlElement& element, const juce::Identifier& name, double value)
{
    element.setAttribute (name, doubleToText (value));
}

void writeDoublesAsText (juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        const auto& value = tree.getProperty (name);
        // Replacing a value keeps the property's index, so the loop can go on. Integers and other
        // types stay as they are, and the null undo manager means the change is not recorded.
        if (value.isDouble())
            tree.setProperty (name, doubleToText ((double) value), nullptr);
    }
    // A ValueTree is a handle to shared data, so changing the copied child changes the tree
    // itself.
    for (auto child : tree)
        writeDoublesAsText (child);
}

int readIntegerAttribute (const juce::XmlElement& element, const juce::Identifier& name, int absentValue)
{
    if (! element.hasAttribute (name.toString()))
        return absentValue;

    const auto text = element.getStringAttribute (name).toStdString();
    // Reading stops at the first character that is no digit: "12.7" gives 12. Too large a number
    // saturates at the limits of long, and the clamp then makes "3000000000" 2147483647 instead of
    // letting the cast wrap.
    const long value = std::strtol (text.c_str(), nullptr, 10);
    return (int) juce::jlimit ((long) std::numeric_limits<int>::min(), (long) std::numeric_limits<int>::max(), value);
}
} // namespace grovik
