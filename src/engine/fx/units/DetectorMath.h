#pragma once

#include <algorithm>
#include <cmath>

// Small pieces the dynamics units (COMPRESSION, GATE, TRANSIENT, DYNAMICS, MULTIBAND)
// share: one-pole time constants and the level of an envelope in dB.
namespace palix::fx
{
// The per-sample coefficient of a one-pole follower with a time constant in ms; times
// below 0.02 ms count as 0.02 ms.
inline float timeCoef (double ms, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (std::max (ms, 0.02) * 0.001 * sampleRate)));
}

// The 1 ms gain smoother (no floor needed: the time is fixed).
inline float smoothingCoef (double ms, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate)));
}

// 20 log10 of an envelope floored at 1e-6 (-120 dB).
inline float envelopeDb (float env) noexcept { return 20.0f * std::log10 (std::max (env, 0.000001f)); }

// The detector input of the stereo-linked units: the louder channel.
inline float louder (float left, float right) noexcept { return std::max (std::abs (left), std::abs (right)); }
} // namespace palix::fx
