#pragma once

#include <cmath>
#include <cstdint>

namespace palix
{

// x reduced to [0, 1): x itself inside that range, else x - floor(x), with 0 where
// the result rounds to 1.
inline float wrapPhase (float x) noexcept
{
    if (x >= 0.0f && x < 1.0f)
        return x;
    const float r = x - std::floor (x);
    return r >= 1.0f ? 0.0f : r;
}

inline uint32_t xorshift32 (uint32_t x) noexcept
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The MurmurHash3 32-bit finaliser.
inline uint32_t fmix32 (uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return x;
}

// Frequency offsets of the unison copies, interpolated across the copies.
inline constexpr float unisonDetuneTable[7] = { -0.110023133f, -0.0628843903f, -0.0195235591f, 0.0f,
                                                0.0199122094f, 0.0621653795f, 0.107452422f };

// A phase offset in radians as a fraction of a cycle; one that is not finite adds nothing.
inline float phaseModCycles (float pm) noexcept
{
    return std::isfinite (pm) ? pm * 0.15915494f : 0.0f;
}

// phase + pmCycles reduced to [0, 1); a phase that is not a number reads from 0, so a
// wild offset never turns into a wild table index.
inline float readPhase (float phase, float pmCycles) noexcept
{
    const float p = wrapPhase (phase + pmCycles);
    return (p >= 0.0f && p < 1.0f) ? p : 0.0f;
}

// Moves a phase that drives hard sync on by inc. On a cycle wrap, syncOffset becomes
// the time since the wrap in samples; a phase that is no longer finite restarts at 0.
inline void advanceSyncedPhase (float& phase, float inc, float& syncOffset) noexcept
{
    phase += inc;
    if (phase >= 1.0f)
    {
        phase -= std::floor (phase);
        syncOffset = phase / inc;
    }
    if (! std::isfinite (phase))
        phase = 0.0f;
}

// The next phase of a unison copy: p moved on by inc and wrapped below 1; a phase that
// is no longer finite restarts at 0.
inline float nextUnisonPhase (float p, float inc) noexcept
{
    float up = p + inc;
    if (up >= 1.0f)
        up -= std::floor (up);
    return std::isfinite (up) ? up : 0.0f;
}

// Linear read of one table level (2048 samples and a guard sample) at a phase in
// [0, 1]; the index is kept inside the level whatever the phase.
inline float readLevel (const float* level, float phase) noexcept
{
    const float x = phase * 2048.0f;
    int i = (int) x;
    i = i < 0 ? 0 : (i > 2047 ? 2047 : i);
    const float f = x - (float) i;
    return level[i] + (level[i + 1] - level[i]) * f;
}

} // namespace palix
