#pragma once

// Small shared parts of the modulation path: the integer hashes behind every
// reproducible random value, the per-block one-pole, the helpers that apply a
// modulation offset to a parameter value, the NOTE source's key range, the
// per-note random value, the operator scope trace, and the processor-side
// smoothers of the global sources (bend, aftertouch, the ENV2-ENV4 copies).

#include "engine/voice/WaveGenerator.h"

#include <array>
#include <cstdint>

namespace palix
{

//==============================================================================
// 32-bit integer mixing (all arithmetic modulo 2^32).
constexpr uint32_t lowbias32 (uint32_t u) noexcept
{
    u ^= u >> 16;
    u *= 0x7feb352du;
    u ^= u >> 15;
    u *= 0x846ca68bu;
    u ^= u >> 16;
    return u;
}

// xorshift32, the running sequence step, is shared with the operators' generators
// (WaveGenerator.h).

// 24 high bits of a state as a value in 0..1.
constexpr float unitFromHigh24 (uint32_t u) noexcept
{
    return (float) (u >> 8) * (1.0f / 16777216.0f);
}

//==============================================================================
// Coefficient of a one-pole smoother stepped once per block of `samples`.
float onePoleCoeff (float seconds, int samples, double sampleRate) noexcept;

// value + offset * (max - min), clamped to the range; unchanged for a zero offset.
float applyModLinear (float value, float offset, float min, float max) noexcept;

struct SkewedRange
{
    float min = 0.0f, max = 1.0f, mid = 0.5f;
};

// The offset moves the value in the skewed 0..1 space of the range (mid at 0.5).
float applyModSkewed (float value, float offset, const SkewedRange& range) noexcept;

//==============================================================================
// NOTE source value from "src.note.centre" and "src.note.range" (either may be
// null: centre 60, range 10 octaves).
struct KeyRange
{
    const float* centre = nullptr;
    const float* range = nullptr;

    float valueOfNote (int note) const noexcept;
    float valueOfPitch (float pitch) const noexcept;
};

// The RND source value of a note: law 0 uniform, 1 bipolar (leans to both ends),
// 2 gaussian (mean of four draws).
float noteSourceRandom (int law, int key, uint32_t counter) noexcept;

//==============================================================================
// One cycle of the four operators' outputs in 64 bins, written by the voice the
// editor's operator scope follows (audio thread only).
struct OpScopeTrace
{
    static constexpr int kBins = 64;

    std::array<std::array<float, kBins>, 4> lanes {};
    std::array<float, 4> lastValues {};
    int32_t lastBin = -1;
    uint8_t written = 0;

    static void reset (OpScopeTrace& trace) noexcept;
    static void record (OpScopeTrace& trace, double phase, const float* values) noexcept;
};

//==============================================================================
// Processor-side smoothing of the global sources, stepped once per sub-block.

// Pitch bend with a 4 ms time constant; the first value after a reset is taken at once.
struct BendSmoother
{
    float value = 0.0f;
    bool first = true;

    void reset() noexcept { value = 0.0f; first = true; }

    // b is the bend sum ("wheel.pitch" plus MIDI bend), clamped here to -1..1.
    // Returns the BEND source value 0..1 (0.5 = centre).
    float advance (float b, int samples, double sampleRate) noexcept;
};

// Channel aftertouch through a one-pole of "src.at.smooth" seconds.
struct AftertouchSmoother
{
    float previous = 0.0f;

    void reset() noexcept { previous = 0.0f; }
    float advance (float pressure, float smoothSeconds, int samples, double sampleRate) noexcept;
};

// The global copy of one of ENV2-ENV4: follows the chosen voice, and falls
// linearly to 0 in the envelope's release time once no voice is left.
struct GlobalEnvCopy
{
    float value = 0.0f;
    float fallRate = -1.0f; // per frame; -1 while no fall is in progress

    void reset() noexcept { value = 0.0f; fallRate = -1.0f; }
    void rest() noexcept { reset(); }
    void follow (float voiceLevel) noexcept { value = voiceLevel; fallRate = -1.0f; }
    // releaseSeconds may be null (0.02 s).
    void fall (const float* releaseSeconds, int samples, double sampleRate) noexcept;
};

} // namespace palix
