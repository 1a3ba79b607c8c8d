/*
 * Converts between motion curves and step-lock bytes. fromLockLanes reads a track's locks into
 * hold curves; in the other direction makeApplier binds a template to a start step and base
 * values, and calling the result samples each curve at each listed step, encodes the value with
 * lockByteFor and stores the byte. "No lock" is NaN in a curve and byte 0 in a lane, and both
 * directions translate between the two. Relative curves hold offsets, so the base is subtracted on
 * capture and added on writing.
 */
#include "model/MotionTemplates.h"

#include <cmath>
#include <limits>

namespace grovik::motion
{
Template::Template (Template&& other) noexcept
    : name (std::move (other.name)), group (std::move (other.group)), bars (other.bars), curves (std::move (other.curves))
{
    // A moved-from string or vector is only promised to be valid, and may keep its text, so the
    // clears are what leave the source empty.
    other.name.clear();
    other.group.clear();
    other.curves.clear();
}

Template& Template::operator= (Template&& other) noexcept
{
    // Without this test, self-assignment would reach the clears below and lose the content.
    if (this != &other)
    {
        name = std::move (other.name);
        group = std::move (other.group);
        bars = other.bars;
        curves = std::move (other.curves);
        other.name.clear();
        other.group.clear();
        other.curves.clear();
    }
    return *this;
}

float sampleCurve (const Curve& curve, float position)
{
    const auto& p = curve.points;
    if (p.empty())
        return 0.0f;
    if (position <= p.front().x)
        return p.front().y;
    for (size_t i = 1; i < p.size(); ++i)
    {
        if (! (p[i].x > position))
            continue;
        const auto& a = p[i - 1];
        const auto& b = p[i];
        // All earlier points failed the test above, so a.x <= position < b.x and the span is
        // positive; only a NaN x trips the second condition.
        if (curve.hold || ! (b.x > a.x))
            return a.y;
        return a.y + (b.y - a.y) * (position - a.x) / (b.x - a.x); // a NaN on either side gives NaN
    }
    return p.back().y;
}

std::uint8_t lockByteFor (const Curve& curve, float value, const TrackLockValues& base)
{
    const int lane = juce::jlimit (0, numLockParams - 1, curve.lane);
    const auto& paramSpec = getLockParamSpec (lane);
    if (std::isnan (value))
        return 0;
    if (! curve.relative)
        return encodeLockValue (lane, value);
    // The floor is written without adding the base, just as fromLockLanes stores it without
    // subtracting the base.
    if (lane == lockVolume && value <= paramSpec.minimum)
        return encodeLockValue (lockVolume, paramSpec.minimum);
    if (std::abs (value) < paramSpec.step * 0.5f)
        return 0;
    return encodeLockValue (lane, base[lane] + value);
}

Applier::Applier (Template t, int startStep, const TrackLockValues& base)
    : templ (std::move (t)), start (startStep), baseValues (base)
{
}

void Applier::operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const
{
    const int L = templ.lengthInSteps();
    if (L <= 0) // no span to wrap over: nothing to write
        return;
    for (const auto& curve : templ.curves)
    {
        for (const int s : steps)
        {
            // The second % keeps steps before the start in range: with s = 2, start = 4 and L =
            // 16, -2 becomes 14.
            const int pos = ((s - start) % L + L) % L;
            const auto byte = lockByteFor (curve, sampleCurve (curve, (float) pos), baseValues);
            // Byte 0 is stored as well, so a "no lock" part of a curve clears a lock already
            // there. Out-of-range lanes are skipped here, although lockByteFor clamps them.
            if (isValidTrack (track) && curve.lane >= 0 && curve.lane < numLockParams && isValidStep (s))
                setStepLock (lane, track, curve.lane, s, byte);
        }
    }
}

Applier makeApplier (Template&& t, int startStep, const TrackLockValues& base)
{
    // t is an lvalue once named, so without the move the strings and curves would be copied.
    return Applier (std::move (t), startStep, base);
}

Template fromLockLanes (const locks::Lane& lane, int track, int startStep, int bars, const TrackLockValues& base,
                        std::string name, std::string group)
{
    constexpr float noLock = std::numeric_limits<float>::quiet_NaN();
    std::vector<Curve> kept;
    for (int j = 0; j < numLockParams; ++j)
    {
        Curve curve;
        curve.lane = j;
        curve.relative = j == lockPitch || j == lockVolume;
        curve.hold = true;
        bool hasLock = false;
        for (int n = 0; n < bars * 16; ++n)
        {
            const int step = startStep + n;
            float value = noLock;
            if (isValidTrack (track) && step <= numSteps - 1)
            {
                if (const auto b = getStepLock (lane, track, j, step); b != 0)
                {
                    hasLock = true;
                    value = decodeLockValue (j, b);
                    if (curve.relative && ! isLockValueMinusInf (j, value))
                        value -= base[j];
                }
            }
            // The first step gets a point even without a lock. Values 5, 5, none, none, 5 give
            // points at x = 0, 2 and 4, the middle one NaN.
            const bool differs = curve.points.empty()
                                 || (std::isnan (value) != std::isnan (curve.points.back().y))
                                 || (! std::isnan (value) && value != curve.points.back().y);
            if (differs)
                curve.points.push_back ({ (float) n, value });
        }
        // A curve without locks would be one NaN point, and applying it would clear that
        // parameter's locks, so it is dropped.
        if (hasLock)
            kept.push_back (std::move (curve));
    }
    return Template (std::move (name), std::move (group), bars, std::move (kept));
}

bool operator== (const Point& a, const Point& b) noexcept
{
    const bool sameY = (std::isnan (a.y) && std::isnan (b.y)) || a.y == b.y;
    return a.x == b.x && sameY;
}

bool operator== (const Curve& a, const Curve& b) noexcept
{
    return a.lane == b.lane && a.relative == b.relative && a.hold == b.hold && a.points == b.points;
}

bool operator== (const Template& a, const Template& b) noexcept
{
    return a.name == b.name && a.group == b.group && a.bars == b.bars && a.curves == b.curves;
}
} // namespace grovik::motion
