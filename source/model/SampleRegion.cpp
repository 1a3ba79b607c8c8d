/*
 * Converts a sample's playing region between stored text, bounded fractions and the frames or
 * seconds that playback needs. A small scanner walks the text once, each read starting where the
 * last stopped, so the numbers must be asked for in stored order. The current text form is
 * normalised as it is read, while the legacy one is handed back raw. Both playback conversions
 * normalise a copy first, so they also accept fields that were set out of range.
 */
#include "model/SampleRegion.h"

#include "model/NumberText.h"

#include <cmath>

namespace grovik::sample
{
namespace
{
bool isSpace (juce::juce_wchar c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit (juce::juce_wchar c) noexcept { return c >= '0' && c <= '9'; }

// A tiny scanner over the region text that reads numbers the way the stored form writes them,
// whatever the process locale is.
struct Scanner
{
    juce::String::CharPointerType p;

    void skipSpace()
    {
        while (isSpace (*p))
            ++p;
    }

    // A decimal number; nan and inf are refused so that they never reach frame arithmetic.
    bool readFloat (float& out)
    {
        skipSpace();
        juce::String number;
        if (*p == '+' || *p == '-')
            number << *p++;

        int digits = 0;
        while (isDigit (*p))
            number << *p++, ++digits;
        if (*p == '.')
        {
            number << *p++;
            while (isDigit (*p))
                number << *p++, ++digits;
        }
        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            // Looks ahead on a copy, so an "e" without digits after it stays unread and makes the
            // next number fail.
            auto q = p + 1;
            juce::String exponent ("e");
            if (*q == '+' || *q == '-')
                exponent << *q++;
            if (isDigit (*q))
            {
                while (isDigit (*q))
                    exponent << *q++;
                number << exponent;
                p = q;
            }
        }

        const double value = number.getDoubleValue();
        // The limit lies just under the largest float, so the cast below cannot overflow to
        // infinity.
        if (! std::isfinite (value) || std::abs (value) > 3.0e38)
            return false;
        out = (float) value;
        return true;
    }

    bool readInt (int& out)
    {
        skipSpace();
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        if (! isDigit (*p))
            return false;
        long long value = 0;
        // Capped at 2^40 after each digit, so a long run of digits cannot overflow; only zero or
        // the sign survives, "12" giving 1.
        while (isDigit (*p))
            value = std::min (value * 10 + (*p++ - '0'), (long long) 1 << 40);
        out = value == 0 ? 0 : (negative ? -1 : 1);
        return true;
    }
};
} // namespace

Region Region::normalised() const noexcept
{
    Region r = *this;
    if (! std::isfinite (r.start))
        r.start = 0.0f;
    // NaN compares false and would slip past both tests below; positive infinity is cut to 1
    // there.
    if (std::isnan (r.end))
        r.end = 1.0f;

    r.start = juce::jlimit (0.0f, maximumStart, r.start);
    if (r.end > 1.0f)
        r.end = 1.0f;
    // Comes last so the minimum length wins: start 0.8 with end 0.3 gives end 0.805.
    if (r.end < r.start + minimumLength)
        r.end = r.start + minimumLength;
    return r;
}

juce::String Region::toString() const
{
    return doubleToFixedText ((double) start, 6) + " " + doubleToFixedText ((double) end, 6) + " " + (reverse ? "1" : "0") + " "
           + (loop ? "1" : "0");
}

// Text after the fourth number is not looked at.
Region Region::fromString (const juce::String& text)
{
    Scanner scanner { text.getCharPointer() };
    Region r;
    int reverseFlag = 0, loopFlag = 0;
    if (! (scanner.readFloat (r.start) && scanner.readFloat (r.end) && scanner.readInt (reverseFlag)
           && scanner.readInt (loopFlag)))
        return {};

    r.reverse = reverseFlag != 0;
    r.loop = loopFlag != 0;
    return r.normalised();
}

// On failure both outputs keep their values, as the fifth number is read last.
bool Region::fromLegacyString (const juce::String& text, Region& region, float& fifth)
{
    Scanner scanner { text.getCharPointer() };
    Region r;
    int reverseFlag = 0, loopFlag = 0;
    if (! (scanner.readFloat (r.start) && scanner.readFloat (r.end) && scanner.readInt (reverseFlag)
           && scanner.readInt (loopFlag) && scanner.readFloat (fifth)))
        return false;
    r.reverse = reverseFlag != 0;
    r.loop = loopFlag != 0;
    region = r;
    return true;
}

RegionFrames Region::toFrames (int frameCount) const noexcept
{
    const auto r = normalised();
    if (frameCount <= 0 || r.isDefault())
        return {};

    RegionFrames frames;
    frames.startFrame = std::floor ((double) r.start * frameCount);
    // At least one frame: 0.5 to 0.505 of 10 frames gives 5 and 5, so the end becomes 6.
    frames.endFrame = std::max (std::round ((double) r.end * frameCount), frames.startFrame + 1.0);
    frames.reverse = r.reverse ? 1.0 : 0.0;
    frames.loop = r.loop ? 1.0 : 0.0;
    return frames;
}

double Region::durationSeconds (int frameCount, double loopSeconds) const noexcept
{
    if (frameCount <= 0)
        return 0.0;
    const auto r = normalised();
    if (r.loop)
        return loopSeconds;
    // The default region's frames are all zeros, which would give a duration of 0 below.
    if (r.start == 0.0f && r.end == 1.0f && ! r.reverse)
        return frameCount / framesPerSecond;
    const auto frames = r.toFrames (frameCount);
    return (frames.endFrame - frames.startFrame) / framesPerSecond;
}
} // namespace grovik::sample
