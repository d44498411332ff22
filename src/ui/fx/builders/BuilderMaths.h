#pragma once

// Small value rules the unit pictures share: limits that treat a value that is not a number
// as the low end (or as 0), and rounding with halves away from zero.

#include <algorithm>
#include <cmath>

namespace varn::fxfeed::maths
{
// Limited to 0..1; a NaN gives 0.
inline float clamp01 (float x) noexcept { return std::max (0.0f, std::min (x, 1.0f)); }
// clamp01 for finite values, 0 for infinities and NaN.
inline float fin01 (float x) noexcept { return std::isfinite (x) ? clamp01 (x) : 0.0f; }
// Limited to lo..hi by comparisons in this order, so a NaN gives lo.
inline float clampTo (float x, float lo, float hi) noexcept { return std::max (lo, std::min (x, hi)); }
// The nearest whole number, halves away from zero.
inline int roundAway (double x) noexcept { return (int) std::round (x); }
// The nearest whole number, halves to even.
inline int roundEven (double x) noexcept { return (int) std::nearbyint (x); }
} // namespace varn::fxfeed::maths
