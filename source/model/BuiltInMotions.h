#pragma once

// The fifty motions that ship with the program: pan sweeps, volume gates and fades, filter
// ramps, pitch risers, decay and crush builds, and end-of-pattern fills.

#include "model/MotionTemplates.h"

#include <vector>

namespace grovik::motion
{
Curve makeCurve (int lane, bool relative, std::vector<Point> points);     // linear
Curve makeHoldCurve (int lane, bool relative, std::vector<Point> points); // sample and hold
// A one-bar hold curve: a point every `stride` steps (at least 1) cycling through values.
Curve makePatternCurve (int lane, bool relative, std::vector<float> values, int stride);
// A linear curve from (0, from) to (bars x 16 - 1, to).
Curve makeRampCurve (int lane, bool relative, int bars, float from, float to);

// The list, built on the first call (thread-safe) and never changed afterwards.
const std::vector<Template>& builtInTemplates();
std::vector<Template> makeBuiltInTemplates();
} // namespace grovik::motion
