/*
 * Turns a motion template into line-based text and back. Writing puts out a header, then name,
 * group and bars, then one line per curve holding its settings and its x:y points. Reading checks
 * the header, cuts each further line into words and lets the first word choose what is filled in.
 * Range checks that need the bar count wait until the last line, since lines may come in any
 * order. No state is kept between calls.
 */
#include "library/MotionText.h"

#include "model/Utf8Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>

namespace grovik::motion
{
namespace
{
constexpr std::string_view motionHeader = "RVMOTION 1";
constexpr int maxNameCharacters = 100;

// %g with six significant digits, as the C locale writes it.
std::string formatNumber (float value)
{
    char buffer[64];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), (double) value, std::chars_format::general, 6);
    // to_chars writes no terminating zero, so the length has to come from result.ptr.
    return std::string (buffer, result.ptr);
}

std::string singleLine (const std::string& text)
{
    std::string out = text;
    // The cast keeps bytes from 0x80 up out of the test where char is signed, so multi-byte UTF-8
    // characters survive.
    for (auto& c : out)
        if ((unsigned char) c < 0x20 || c == 0x7f)
            c = ' ';
    return out;
}

// A number at the start of `token` as strtof reads it (sign, digits, point, exponent; anything
// after it ignored). Not-a-number and infinities are refused.
std::optional<float> readNumber (std::string_view token)
{
    if (! token.empty() && token.front() == '+')
        token.remove_prefix (1);
    // from_chars would also take words such as "inf" and "nan", which this first-character test
    // stops; "-inf" gets past it and is caught by isfinite below.
    if (token.empty() || ! (std::isdigit ((unsigned char) token.front()) || token.front() == '-' || token.front() == '.'))
        return std::nullopt;
    float value = 0.0f;
    const auto result = std::from_chars (token.data(), token.data() + token.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// Digits followed by other text still count, so "4x" gives 4; no digits or a value too big for int
// gives nullopt.
std::optional<int> readInteger (std::string_view token)
{
    if (! token.empty() && token.front() == '+')
        token.remove_prefix (1);
    int value = 0;
    const auto result = std::from_chars (token.data(), token.data() + token.size(), value);
    if (result.ec != std::errc())
        return std::nullopt;
    return value;
}

// A name or group as UTF-8 that is safe to hand on, of at most maxNameCharacters characters, as
// a kit's name is.
std::string validNameText (std::string_view text) { return withValidUtf8 (text, maxNameCharacters); }

bool isBlank (char c) noexcept { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Splits a line into whitespace-delimited words.
std::vector<std::string_view> words (std::string_view line)
{
    // The views point into the caller's text and are valid only while that text lives.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && isBlank (line[i]))
            ++i;
        const size_t begin = i;
        while (i < line.size() && ! isBlank (line[i]))
            ++i;
        if (i > begin)
            out.push_back (line.substr (begin, i - begin));
    }
    return out;
}

// For example, "curve 3 1 0 0:0.5 4:x" gives lane 3, relative on, hold off and the points (0, 0.5)
// and (4, NaN). A curve without points is accepted.
bool readCurve (const std::vector<std::string_view>& w, Curve& curve)
{
    if (w.size() < 4)
        return false;
    const auto lane = readInteger (w[1]);
    const auto relative = readInteger (w[2]);
    const auto hold = readInteger (w[3]);
    if (! lane || ! relative || ! hold || *lane < 0 || *lane >= numLockParams)
        return false;
    curve.lane = *lane;
    curve.relative = *relative != 0;
    curve.hold = *hold != 0;
    for (size_t i = 4; i < w.size(); ++i)
    {
        const auto colon = w[i].find (':');
        if (colon == std::string_view::npos)
            return false;
        const auto x = readNumber (w[i].substr (0, colon));
        const auto yText = w[i].substr (colon + 1);
        // "x" is how toText writes a NaN y; it is allowed only after the colon, never as the x
        // position.
        const auto y = yText == "x" ? std::optional<float> (std::numeric_limits<float>::quiet_NaN()) : readNumber (yText);
        // Each x must be greater than the one before, so duplicates and backward steps refuse the
        // curve.
        if (! x || ! y || (! curve.points.empty() && ! (*x > curve.points.back().x)))
            return false;
        curve.points.push_back ({ *x, *y });
    }
    return true;
}
} // namespace

std::string toText (const Template& t)
{
    std::string text;
    text += std::string (motionHeader) + "\n";
    text += "name " + singleLine (t.name) + "\n";
    text += "group " + singleLine (t.group) + "\n";
    text += "bars " + std::to_string (t.bars) + "\n";
    for (const auto& c : t.curves)
    {
        text += "curve " + std::to_string (c.lane) + " " + (c.relative ? "1" : "0") + " " + (c.hold ? "1" : "0");
        for (const auto& p : c.points)
            text += " " + formatNumber (p.x) + ":" + (std::isnan (p.y) ? std::string ("x") : formatNumber (p.y));
        text += "\n";
    }
    return text;
}

bool fromText (const std::string& text, Template& out)
{
    std::string_view rest (text);
    const auto nextLine = [&rest] (std::string_view& line) {
        if (rest.empty())
            return false;
        // Without a final line end, find gives npos and substr takes all that is left, so the last
        // line is still read.
        const auto end = rest.find ('\n');
        line = rest.substr (0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr (end + 1);
        return true;
    };

    std::string_view line;
    // Only the start of the line is compared, so the CR of a CR LF file does not matter here.
    if (text.empty() || ! nextLine (line) || line.size() < motionHeader.size()
        || line.substr (0, motionHeader.size()) != motionHeader)
        return false;

    // Everything is gathered in a local template, so a refusal at any later line leaves `out`
    // untouched. "USER" stays when the text has no group line.
    Template read ("", "USER", 0, {});
    while (nextLine (line))
    {
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);
        const auto w = words (line);
        if (w.empty())
            continue;
        const auto key = w[0];
        if (key == "name" || key == "group")
        {
            const size_t skip = key.size() + 1;
            // Taken from the line instead of the words, so blanks inside a name are kept: for
            // "name Big Beat" skip is 5, leaving "Big Beat".
            const auto value = line.size() > skip ? line.substr (skip) : std::string_view();
            (key == "name" ? read.name : read.group) = validNameText (value);
        }
        else if (key == "bars")
        {
            const auto bars = w.size() > 1 ? readInteger (w[1]) : std::nullopt;
            // A missing or unreadable count becomes 0, which the check after the loop refuses.
            read.bars = bars.value_or (0);
        }
        else if (key == "curve")
        {
            Curve curve;
            if (! readCurve (w, curve))
                return false;
            read.curves.push_back (std::move (curve));
        }
    }

    if ((read.bars != 1 && read.bars != 2 && read.bars != 4 && read.bars != 8) || read.curves.empty() || read.name.empty())
        return false;
    // Both ends are allowed: with 2 bars, x may run from 0 to 32 inclusive.
    const float end = (float) (read.bars * 16);
    for (const auto& c : read.curves)
        for (const auto& p : c.points)
            if (p.x < 0.0f || p.x > end)
                return false;
    out = std::move (read);
    return true;
}
} // namespace grovik::motion
