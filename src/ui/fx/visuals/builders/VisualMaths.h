#pragma once

// Small value helpers the unit pictures share: parameters arrive as raw snapshot values and
// may be out of range or not numbers, so every read is limited first.

#include <algorithm>
#include <cmath>

namespace varn::fxfeed::visualmaths
{
inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 2.0 * pi;

// Limits by comparisons in this order, so that a value that is not a number gives lo.
inline float limit (float v, float lo, float hi) noexcept { return std::max (lo, std::min (v, hi)); }
inline float unit (float v) noexcept { return limit (v, 0.0f, 1.0f); }
inline float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }
// unit for finite values, 0 for infinities and NaN.
inline float finiteUnit (float v) noexcept { return std::isfinite (v) ? unit (v) : 0.0f; }
// The nearest whole number, halves away from zero; and with halves to even.
inline int roundAway (double x) noexcept { return (int) std::round (x); }
inline int roundEven (double x) noexcept { return (int) std::nearbyint (x); }
// The sample rate a picture computes with: below 1000 (or not a number) it is 44100.
inline double usableRate (float sampleRate) noexcept { return sampleRate >= 1000.0f ? (double) sampleRate : 44100.0; }
} // namespace varn::fxfeed::visualmaths
