/*
 * Turns parameter values into the texts shown to the user and typed texts back into values. The
 * formatters scale a value where needed and round it with one of two tie rules; those that show
 * decimals go through formatFixed. The parsers take the leading number with parseNumber, undo the
 * scale and in some cases clamp the result. No state is shared, so the functions can be called in
 * any order.
 */
#include "engine/ParameterText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace grovik
{
namespace
{
// Halves go to the even neighbour (the library's rounding).
int roundToEven (double value)
{
    return juce::roundToInt (value);
}

// Halves go away from zero.
long roundAway (double value)
{
    return std::lround (value);
}

juce::String fixedText (double value, int decimals)
{
    return juce::String (formatFixed (value, decimals));
}
} // namespace

std::string formatFixed (double value, int decimals)
{
    if (! std::isfinite (value))
        return std::isnan (value) ? "nan" : (value < 0 ? "-inf" : "inf");

    // A value that shows as zero is shown without a minus sign.
    char buffer[400];
    auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, decimals);
    std::string text (buffer, result.ptr);
    // With one decimal, -0.04 is written as "-0.0", holds nothing but these characters and becomes
    // "0.0"; "-0.1" keeps its sign because of the 1.
    if (! text.empty() && text.front() == '-' && text.find_first_not_of ("-0.") == std::string::npos)
        text.erase (0, 1);
    return text;
}

//==============================================================================
juce::String percentText (float value)
{
    return juce::String (roundToEven (value * 100.0f)) + "%";
}

juce::String trackVolumeText (float db)
{
    if (db <= -119.5f)
        return juce::String (juce::CharPointer_UTF8 ("-\xe2\x88\x9e dB"));

    return masterVolumeText (db);
}

juce::String masterVolumeText (float db)
{
    // Rounding happens twice, to hundredths and then to tenths: 0.046 becomes 0.05 and shows as
    // 0.1, where a single rounding would show 0.0.
    const auto hundredths = static_cast<double> (roundAway (100.0 * static_cast<double> (db))) / 100.0;
    return fixedText (hundredths, 1) + " dB";
}

juce::String panText (float value)
{
    const auto n = roundAway (std::abs (static_cast<double> (value)) * 64.0);
    if (n == 0)
        return "C";

    return juce::String (static_cast<int> (n)) + (value < 0.0f ? "L" : "R");
}

juce::String pitchText (float value)
{
    const auto v = static_cast<double> (value);
    // Two slopes meet at 100%: -1 gives 50%, 0 gives 100% and 1 gives 200%. parsePitch applies the
    // same pair in reverse.
    const auto percent = value <= 0.0f ? roundAway (v * 50.0 + 100.0) : roundAway (v * 100.0 + 100.0);
    return juce::String (static_cast<int> (percent)) + "%";
}

juce::String swingText (float value)
{
    if (value <= 0.0f)
        return "Off";

    // Single precision on purpose: 0.5 gives 62.5, which goes to 62.
    const float percent = value * 25.0f + 50.0f;
    return juce::String (roundToEven (percent)) + "%";
}

juce::String djFilterText (float value)
{
    const auto n = roundToEven (std::abs (value) * 100.0f);
    if (n == 0)
        return "Off";

    return (value < 0.0f ? "LP " : "HP ") + juce::String (n) + "%";
}

juce::String signedDbText (float db)
{
    if (std::abs (db) < 0.05f)
        return "0 dB";

    return (db > 0.0f ? "+" : "") + fixedText (static_cast<double> (db), 1) + " dB";
}

juce::String eqFrequencyText (float hz)
{
    // The unit is chosen before rounding, so 999.6 shows as "1000 Hz", while 1500 shows as "1.50
    // kHz" and 12000 as "12.0 kHz".
    if (hz < 1000.0f)
        return juce::String (roundToEven (hz)) + " Hz";

    const auto khz = static_cast<double> (hz) / 1000.0;
    return fixedText (khz, hz < 10000.0f ? 2 : 1) + " kHz";
}

juce::String eqQText (float q)
{
    return fixedText (static_cast<double> (q), 1);
}

//==============================================================================
float parseNumber (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    const char* p = utf8.c_str();

    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        ++p;

    bool negative = false;
    // The sign is taken by hand because std::from_chars accepts no leading plus.
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');

    const char* start = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    const bool hasIntegerDigits = p != start;

    // A point counts only with a digit after it: ".5" is read as 0.5, and "5." as 5.
    if (*p == '.' && p[1] >= '0' && p[1] <= '9')
    {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
    }
    else if (! hasIntegerDigits)
    {
        return 0.0f;
    }

    double value = 0.0;
    const auto result = std::from_chars (start, p, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return 0.0f;

    return static_cast<float> (negative ? -value : value);
}

float parsePercent (const juce::String& text)
{
    return parseNumber (text) / 100.0f;
}

float parsePan (const juce::String& text)
{
    if (text.equalsIgnoreCase ("C"))
        return 0.0f;

    if (text.endsWith ("L"))
        return -parseNumber (text.dropLastCharacters (1)) / 64.0f;

    if (text.endsWith ("R"))
        return parseNumber (text.dropLastCharacters (1)) / 64.0f;

    return 0.0f;
}

float parsePitch (const juce::String& text)
{
    const auto a = parseNumber (text);
    return a <= 100.0f ? (a - 100.0f) / 50.0f : (a - 100.0f) / 100.0f;
}

float parseSwing (const juce::String& text)
{
    const auto v = parseNumber (text.removeCharacters ("% "));
    // "Off" holds no number and parses as 0, which gives -2 here and is clamped to 0, the value
    // swingText shows as "Off".
    return juce::jlimit (0.0f, 1.0f, (v - 50.0f) / 25.0f);
}

float parseDjFilter (const juce::String& text)
{
    const auto upper = text.trim().toUpperCase();
    // "LP 25%" is stripped to "25" and gives -0.25. A typed minus survives the stripping, so "-25"
    // without a prefix gives -0.25 as well.
    const auto magnitude = parseNumber (upper.removeCharacters ("LPH% ")) / 100.0f;
    const auto value = upper.startsWith ("LP") ? -magnitude : magnitude;
    return juce::jlimit (-1.0f, 1.0f, value);
}

float parseMasterEqGain (const juce::String& text)
{
    return juce::jlimit (-9.0f, 9.0f, parseNumber (text));
}

float parseEqFrequency (const juce::String& text)
{
    auto hz = parseNumber (text);
    if (text.containsChar ('k'))
        hz *= 1000.0f;

    return juce::jlimit (40.0f, 16000.0f, hz);
}

float parseEqGain (const juce::String& text)
{
    return juce::jlimit (-12.0f, 12.0f, parseNumber (text));
}

float parseEqQ (const juce::String& text)
{
    // Text without a number parses as 0 and so ends at the lower limit, 0.5.
    return juce::jlimit (0.5f, 8.0f, parseNumber (text));
}
} // namespace grovik
