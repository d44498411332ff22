#pragma once

// Small value rules of the dynamics, tone and EQ pictures: parameters arrive as raw
// snapshot values that may be out of range or not numbers, so every read is limited first
// (by comparisons in an order that turns a NaN into the low end).

#include <algorithm>
#include <cmath>

namespace varn::fxfeed::levels
{
inline constexpr double pi = 3.141592653589793;

inline float clampTo (float v, float lo, float hi) noexcept { return std::max (lo, std::min (v, hi)); }
inline float clamp01 (float v) noexcept { return clampTo (v, 0.0f, 1.0f); }
// Response curves run past the plot and are clipped there; a value that is not a number
// sits below the plot.
inline float responseClamp (float v) noexcept { return std::isfinite (v) ? clampTo (v, -0.5f, 2.5f) : 2.5f; }
// The nearest whole number, halves to even.
inline int roundEven (double x) noexcept { return std::isfinite (x) ? (int) std::nearbyint (std::clamp (x, -1.0e9, 1.0e9)) : 0; }
inline float gainOf (float db) noexcept { return std::pow (10.0f, db / 20.0f); }
inline float dbOf (float gain) noexcept { return 20.0f * std::log10 (std::max (gain, 0.000001f)); }
// The position 0..1 of a frequency on the 20 Hz .. 20 kHz axis.
inline double logPosition (double hz) noexcept { return std::log (hz / 20.0) / std::log (1000.0); }
} // namespace varn::fxfeed::levels
