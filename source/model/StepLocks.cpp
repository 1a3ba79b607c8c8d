/*
 * Turns sound parameter values into the bytes of a pad's lock block and back, and manages the four
 * lanes a track shows. Values are clamped, snapped to the parameter's grid and stored as 1..255,
 * which leaves 0 free for no lock; for playback the bytes of one note are decoded and shifted into
 * the engine's number range. Reads and writes of single locks share one bounds check. Lane choices
 * read from text are either accepted as a whole or replaced by the track's defaults, then rid of
 * parameters that cannot be lanes. Nothing is kept between calls except constant tables.
 */
#include "model/StepLocks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace grovik
{
namespace
{
// Rows follow the LockParam order, because the parameter is the index. No range holds more than
// 254 steps (Pan has 200), so each grid value keeps its own byte; a finer step could make
// neighbours share one.
constexpr LockParamSpec lockParamTable[numLockParams] = {
    { "Pitch", -12.0f, 12.0f, 1.0f, 0.0f },
    { "Filter", -1.0f, 1.0f, 0.01f, 0.0f },
    { "Decay", 0.05f, 1.0f, 0.01f, 1.0f },
    { "Crush", 0.0f, 1.0f, 0.01f, 0.0f },
    { "Pan", -1.0f, 1.0f, 0.01f, 0.0f },
    { "Volume", -24.0f, 6.0f, 0.5f, 0.0f },
    { "Attack", 0.0f, 0.95f, 0.01f, 0.0f },
    { "Reso", 0.0f, 1.0f, 0.01f, 0.0f },
    { "Drive", 0.0f, 1.0f, 0.01f, 0.0f },
    { "Low", -30.5f, 9.0f, 0.5f, 0.0f },
    { "Mid", -30.5f, 9.0f, 0.5f, 0.0f },
    { "High", -30.5f, 9.0f, 0.5f, 0.0f },
    { "Send 1", 0.0f, 1.0f, 0.01f, 0.0f },
    { "Send 2", 0.0f, 1.0f, 0.01f, 0.0f },
    { "Send 3", 0.0f, 1.0f, 0.01f, 0.0f },
};

constexpr int clampParam (int param) noexcept { return param < 0 ? 0 : (param >= numLockParams ? numLockParams - 1 : param); }

// byteIndex checks nothing, and a bad coordinate can still hit the array: param 15 of track 0 is
// the same byte as param 0 of track 1. So each coordinate is tested by itself.
bool inBlock (int track, int param, int step) noexcept
{
    return isValidTrack (track) && param >= 0 && param < numLockParams && isValidStep (step);
}

// Nearest integer, halves away from zero, kept inside a range where the int conversion and
// the display texts stay sane for any float a caller might pass.
int roundToInt (double v) noexcept
{
    // NaN fails both comparisons and gives 0; infinities give the limits applied below.
    if (! std::isfinite (v))
        return v > 0 ? 1000000000 : (v < 0 ? -1000000000 : 0);
    return (int) std::round (juce::jlimit (-1.0e9, 1.0e9, v));
}

// "%+.1f" without depending on the C locale's decimal separator.
juce::String signedOneDecimal (float value)
{
    std::ostringstream s;
    s.imbue (std::locale::classic());
    s.setf (std::ios::fixed | std::ios::showpos);
    s.precision (1);
    s << juce::jlimit (-1.0e9, 1.0e9, (double) value);
    return s.str();
}

juce::String percent (double value) { return juce::String (roundToInt (value * 100.0)) + "%"; }

// Each row needs four different laneable parameters, since sanitizeLockSlots takes replacements
// from it without checking that they are laneable.
constexpr LockSlots defaultSlotTable[] = {
    { lockPitch, lockDecay, lockVolume, lockFilter }, // kick
    { lockPitch, lockPan, lockVolume, lockSend2 },    // rim
    { lockPitch, lockDecay, lockVolume, lockSend2 },  // snare
    { lockPitch, lockDecay, lockVolume, lockSend2 },  // clap
    { lockVolume, lockDecay, lockPan, lockFilter },   // hat
    { lockVolume, lockDecay, lockPan, lockFilter },   // open hat
    { lockPitch, lockDecay, lockPan, lockSend2 },     // low tom
    { lockPitch, lockDecay, lockPan, lockSend2 },     // mid tom
    { lockPitch, lockDecay, lockPan, lockSend2 },     // high tom
    { lockVolume, lockPan, lockDecay, lockSend3 },    // ride
    { lockVolume, lockDecay, lockFilter, lockSend2 }, // crash
    { lockVolume, lockPan, lockPitch, lockSend3 },    // cabasa, and any other index
};
} // namespace

const LockParamSpec& getLockParamSpec (int param) noexcept
{
    return lockParamTable[clampParam (param)];
}

// The grid counts from zero, not from the minimum: pitch 3.6 gives 4.
float snapLockValue (int param, float value) noexcept
{
    const auto& paramSpec = getLockParamSpec (param);
    float v = value;
    if (v < paramSpec.minimum) v = paramSpec.minimum;
    if (v > paramSpec.maximum) v = paramSpec.maximum;
    // NaN slips through both comparisons above, so it is caught here and becomes the minimum.
    if (std::isnan (v)) v = paramSpec.minimum;
    v = std::round (v / paramSpec.step) * paramSpec.step;
    // Multiplying by the step can leave a float error just outside the range, so the limits are
    // applied again.
    if (v < paramSpec.minimum) v = paramSpec.minimum;
    if (v > paramSpec.maximum) v = paramSpec.maximum;
    return v;
}

// The range is spread over codes 0..254 and raised by one, so the minimum is not mistaken for no
// lock. Pitch 0 gives 12 / 24 * 254 = 127 and is stored as 128.
std::uint8_t encodeLockValue (int param, float value) noexcept
{
    const auto& paramSpec = getLockParamSpec (param);
    const float snapped = snapLockValue (param, value);
    const float code = std::round ((snapped - paramSpec.minimum) / (paramSpec.maximum - paramSpec.minimum) * 254.0f);
    return (std::uint8_t) (1 + juce::jlimit (0, 254, (int) code));
}

// Snapping removes the error of the byte scale: pitch 1 is stored as 139, which decodes to about
// 1.04 and snaps back to 1. Byte 0 comes out as the minimum, so callers must test for no lock
// first.
float decodeLockValue (int param, std::uint8_t byte) noexcept
{
    const auto& paramSpec = getLockParamSpec (param);
    const float v = (paramSpec.maximum - paramSpec.minimum) * ((float) ((int) byte - 1) / 254.0f) + paramSpec.minimum;
    return snapLockValue (param, v);
}

bool isLockValueMinusInf (int param, float value) noexcept
{
    const int p = clampParam (param);
    if (p != lockVolume && p != lockLow && p != lockMid && p != lockHigh)
        return false;
    return value <= lockParamTable[p].minimum;
}

// Adding 2 keeps locked values above 0, the mark for no lock. Pitch -12..12 becomes 1..3, and
// Volume +6 dB becomes 6 / 24 + 2 = 2.25. Volume at its minimum gives 0.1, clearly apart from the
// next level, -23.5 dB, at about 1.02.
LockEngineValues& lockValuesForEngine (LockEngineValues& out, const LockBytes& in) noexcept
{
    for (int p = 0; p < numLockParams; ++p)
    {
        out[(size_t) p] = 0.0;
        const auto byte = in[(size_t) p];
        // A byte stored for Drive, Low, Mid or High is still reported as no lock.
        if (byte == 0 || (p >= lockDrive && p <= lockHigh))
            continue;

        const float decoded = decodeLockValue (p, byte);
        double v = decoded;
        if (p == lockPitch)
            v = decoded / 12.0;
        else if (p == lockVolume)
            v = isLockValueMinusInf (p, decoded) ? -1.9 : decoded / 24.0;

        out[(size_t) p] = v + 2.0;
    }
    return out;
}

juce::String formatLockValue (int param, float value)
{
    juce::String text;
    const float a = std::abs (value);

    switch (param)
    {
        case lockPitch:
        {
            const int st = roundToInt (value);
            text = (st >= 0 ? "+" : "") + juce::String (st) + " st";
            break;
        }
        case lockFilter:
            // One grid step either side of the centre still reads as off. Beyond that the sign
            // picks the prefix, so -0.25 gives "LP 25%".
            text = a <= 0.01f ? juce::String ("Off")
                              : juce::String (value < 0 ? "LP " : "HP ") + percent (a);
            break;
        case lockPan:
            text = a < 0.005f ? juce::String ("C")
                              : juce::String (value < 0 ? "L " : "R ") + percent (a);
            break;
        case lockVolume:
            text = isLockValueMinusInf (param, value) ? juce::String ("-inf dB") : signedOneDecimal (value) + " dB";
            break;
        case lockLow:
        case lockMid:
        case lockHigh:
            if (isLockValueMinusInf (param, value))
                text = "-Inf";
            else if (a < 0.25f)
                text = "0 dB";
            else
                text = signedOneDecimal (value) + " dB";
            break;
        default:
            text = percent (value);
            break;
    }

    return text.substring (0, 23);
}

// Bad coordinates read as 0, just like a step without a lock, so readStepLocks yields all zeros
// for them.
std::uint8_t getStepLock (const locks::Lane& lane, int track, int param, int step) noexcept
{
    return inBlock (track, param, step) ? lane[locks::byteIndex (track, param, step)] : 0;
}

void setStepLock (locks::Lane& lane, int track, int param, int step, std::uint8_t value) noexcept
{
    if (inBlock (track, param, step))
        lane[locks::byteIndex (track, param, step)] = value;
}

LockBytes& readStepLocks (const locks::Lane& lane, LockBytes& out, int track, int step) noexcept
{
    for (int p = 0; p < numLockParams; ++p)
        out[(size_t) p] = getStepLock (lane, track, p, step);
    return out;
}

// Missing source steps stay 0 but keep their place: startStep -2 with length 4 leaves steps 0 and
// 1 empty and puts source steps 0 and 1 on 2 and 3.
locks::Lane copyLockRange (const locks::Lane& source, int startStep, int length) noexcept
{
    locks::Lane result {};
    const int len = juce::jlimit (0, numSteps, length);

    for (int k = 0; k < len; ++k)
    {
        const int s = startStep + k;
        if (! isValidStep (s))
            continue;
        for (int t = 0; t < numTracks; ++t)
            for (int p = 0; p < numLockParams; ++p)
                result[locks::byteIndex (t, p, k)] = source[locks::byteIndex (t, p, s)];
    }
    return result;
}

LockSlots defaultLockSlots (int track) noexcept
{
    return defaultSlotTable[isValidTrack (track) ? track : numTracks - 1];
}

LockLaneMask lockSlotMask (const AllLockSlots& slots) noexcept
{
    LockLaneMask mask {};
    for (size_t t = 0; t < (size_t) numTracks; ++t)
        for (int entry : slots[t])
            if (entry >= 0 && entry < numLockParams)
                mask[t][(size_t) entry] = 1;
    return mask;
}

// Only entries that cannot be lanes are replaced, by the first of the track's defaults not yet in
// use; the others keep their lane. For the kick, {8, 0, 9, 1} becomes {2, 0, 5, 1}.
LockSlots sanitizeLockSlots (LockSlots slots, int track) noexcept
{
    const auto defaults = defaultLockSlots (track);

    // Captured by reference, so a replacement made for one lane counts as taken for the next.
    auto isTaken = [&slots] (int candidate) {
        return std::find (slots.begin(), slots.end(), candidate) != slots.end();
    };

    for (auto& entry : slots)
    {
        if (isLaneableLockParam (entry))
            continue;

        bool placed = false;
        for (int candidate : defaults)
        {
            if (! isTaken (candidate))
            {
                entry = candidate;
                placed = true;
                break;
            }
        }
        for (size_t i = 0; ! placed && i < lockLaneFallbackOrder.size(); ++i)
        {
            if (! isTaken (lockLaneFallbackOrder[i]))
            {
                entry = lockLaneFallbackOrder[i];
                placed = true;
            }
        }
    }
    return slots;
}

juce::String lockSlotsToText (const LockSlots& slots)
{
    juce::String text;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (i > 0)
            text << ",";
        text << juce::String (slots[i]);
    }
    return text;
}

LockSlots parseLockSlots (const juce::String& text, int track)
{
    LockSlots parsed {};
    int count = 0;
    const auto* p = text.toRawUTF8();

    for (;;)
    {
        const char* end = std::strchr (p, ',');
        const size_t len = end != nullptr ? (size_t) (end - p) : std::strlen (p);

        // Catches empty entries, including the one after a trailing comma, and a fifth entry
        // before it could be written past the array.
        if (len == 0 || count >= numLockLanes)
            return defaultLockSlots (track);

        int value = 0;
        for (size_t i = 0; i < len; ++i)
        {
            if (p[i] < '0' || p[i] > '9')
                return defaultLockSlots (track);
            value = value * 10 + (p[i] - '0');
            if (value > numLockParams - 1) // also rules out digits that would not fit an int
                return defaultLockSlots (track);
        }

        for (int i = 0; i < count; ++i)
            if (parsed[(size_t) i] == value)
                return defaultLockSlots (track);

        parsed[(size_t) count++] = value;

        if (end == nullptr)
            break;
        p = end + 1;
    }

    if (count != numLockLanes)
        return defaultLockSlots (track);

    // Indices 8..11 pass the range check above and are exchanged here.
    return sanitizeLockSlots (parsed, track);
}
} // namespace grovik
