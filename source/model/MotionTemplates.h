#pragma once

// Motions: named sets of step-lock curves (a pan sweep, a volume gate, a filter ramp, a pitch
// fill) that can be stamped onto a track's lock lanes, and the reverse: a track's locks turned
// into a motion. Plain values, message thread; no shared state.

#include "model/StepLocks.h"
#include "model/TrackLockValues.h"

#include <cstdint>
#include <string>
#include <vector>

namespace grovik::motion
{
struct Point
{
    float x = 0.0f; // steps from the template's first step
    float y = 0.0f; // the lane parameter's value (or offset for a relative curve); NaN = no lock
};

struct Curve
{
    int lane = 0;          // lock parameter 0..14
    bool relative = false; // y is added to the track's own value
    bool hold = false;     // sample and hold between points instead of linear interpolation
    std::vector<Point> points; // ordered by x
};

struct Template
{
    std::string name;
    std::string group; // "Pan", "Volume", ... for built-ins, "USER" for saved motions
    int bars = 1;      // 1, 2, 4 or 8: the template spans bars x 16 steps
    std::vector<Curve> curves;

    Template() = default;
    Template (std::string nameIn, std::string groupIn, int barsIn, std::vector<Curve> curvesIn)
        : name (std::move (nameIn)), group (std::move (groupIn)), bars (barsIn), curves (std::move (curvesIn))
    {
    }
    Template (const Template&) = default;
    Template& operator= (const Template&) = default;
    // A moved-from template is left with empty strings and no curves.
    Template (Template&& other) noexcept;
    Template& operator= (Template&& other) noexcept;

    int lengthInSteps() const noexcept { return bars * 16; }
};

// The value of a curve at a position (in steps): hold or linear between points, the first
// point's value before it and the last one's after it; 0 for a curve without points.
float sampleCurve (const Curve& curve, float position);

// The lock byte a sampled value writes: 0 (no lock) for NaN and for a relative offset under half
// a parameter step; the Volume floor for a relative Volume at or below its minimum.
std::uint8_t lockByteFor (const Curve& curve, float value, const TrackLockValues& base);

// A lock-lane operation: writes one byte per curve and listed step of the track, the template
// starting (x = 0) at startStep and wrapping every bars x 16 steps.
class Applier
{
public:
    Applier (Template t, int startStep, const TrackLockValues& base);

    void operator() (locks::Lane& lane, int track, const std::vector<int>& steps) const;

private:
    Template templ;
    int start = 0;
    TrackLockValues baseValues;
};

Applier makeApplier (Template&& t, int startStep, const TrackLockValues& base);

// The track's locks over bars x 16 steps from startStep as hold curves (Pitch and Volume
// relative to the track's values), one per parameter that holds a lock; points only where the
// value changes.
Template fromLockLanes (const locks::Lane& lane, int track, int startStep, int bars, const TrackLockValues& base,
                        std::string name, std::string group);

bool operator== (const Point& a, const Point& b) noexcept; // NaN equals NaN
bool operator== (const Curve& a, const Curve& b) noexcept;
bool operator== (const Template& a, const Template& b) noexcept;
} // namespace grovik::motion
