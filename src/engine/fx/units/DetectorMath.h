#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Small pieces the dynamics units (COMPRESSION, GATE, TRANSIENT, DYNAMICS, MULTIBAND)
// share: one-pole time constants, and the per-sample conversions between levels and
// decibels. The conversions run once or more per sample in every one of these units,
// so they use a logarithm and an exponential of their own (relative error about 1e-7,
// far below anything audible) that the compiler can keep inline and vectorise.
namespace palix::fx
{
// The per-sample coefficient of a one-pole follower with a time constant in ms; times
// below 0.02 ms count as 0.02 ms.
inline float timeCoef (double ms, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (std::max (ms, 0.02) * 0.001 * sampleRate)));
}

// A one-pole coefficient for a fixed time (no floor).
inline float smoothingCoef (double ms, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / (ms * 0.001 * sampleRate)));
}

// log2 of a positive normal float: its exponent plus log2 of the mantissa m, taken to
// sqrt(1/2)..sqrt(2), by the series 2/ln 2 * atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
inline float fastLog2 (float x) noexcept
{
    const auto bits = std::bit_cast<uint32_t> (x);
    float e = (float) ((int32_t) ((bits >> 23) & 0xFFu) - 127);
    float m = std::bit_cast<float> ((bits & 0x007FFFFFu) | 0x3F800000u);
    const float high = (float) (m > 1.41421356f); // 0 or 1, without a branch
    m *= 1.0f - 0.5f * high;
    e += high;
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s, s4 = s2 * s2;
    // the series' terms paired, so that it is not one long chain of dependent steps
    return e + s * ((2.88539008f + s2 * 0.961796694f) + s4 * ((0.577078016f + s2 * 0.412198583f) + s4 * 0.320598898f));
}

// 2^x for x limited to -126..126 (NaN gives 2^-126): 2^round(x) from the exponent bits
// times the Taylor series of 2^f, |f| <= 0.5.
inline float fastExp2 (float x) noexcept
{
    x = std::min (std::max (-126.0f, x), 126.0f); // in this order NaN gives -126
    const int32_t i = (int32_t) (x + 126.5f) - 126;
    const float f = x - (float) i;
    const float f2 = f * f;
    const float p = (1.0f + f * 0.693147181f)
                    + f2 * ((0.240226507f + f * 0.0555041087f)
                            + f2 * ((0.00961812911f + f * 0.00133335581f) + f2 * 0.000154035304f));
    return p * std::bit_cast<float> ((uint32_t) (i + 127) << 23);
}

// 20 log10 of an envelope floored at 1e-6 (-120 dB).
inline float envelopeDb (float env) noexcept { return 6.02059991f * fastLog2 (std::max (env, 0.000001f)); }

// 10^(dB / 20) (at most about +758 dB, at least about -758 dB).
inline float dbToGain (float db) noexcept { return fastExp2 (db * 0.166096405f); }

// The detector input of the stereo-linked units: the louder channel.
inline float louder (float left, float right) noexcept { return std::max (std::abs (left), std::abs (right)); }
} // namespace palix::fx
