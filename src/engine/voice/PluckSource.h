#pragma once

#include <cstdint>

namespace palix
{

// Phase delay in samples, at w radians per sample, of the first-order allpass
// (a + z^-1) / (1 + a z^-1).
double allpassPhaseDelay (double a, double w) noexcept;

// One plucked string: a delay-line loop tuned to the pitch with a fractional-delay
// allpass, a one-pole damping filter whose corner follows the brightness, up to two
// dispersion allpasses for stiffness, and a pick-position comb on the output. The
// delay memory belongs to the voice; the string only points into it.
struct PluckModel
{
    float* buffer = nullptr;
    int32_t capacity = 0;
    int32_t writeIndex = 0;
    int32_t filled = 0;     // samples written since the reset (older taps read 0)
    int32_t delayInt = 1;
    float apCoef = 0.0f;
    float dampPole = 0.0f;
    float feedback = 0.0f;
    float period = 1.0f;    // samples per cycle
    int32_t pickDelay = 0;  // 0 = comb off
    float apX1 = 0.0f, apY1 = 0.0f;
    float dampState = 0.0f;
    int32_t dispStages = 0;
    float dispCoef = 0.0f;
    float dispX1[2] {}, dispY1[2] {};
    uint8_t excitePending = 0;
    int32_t exciteCount = 0, exciteLength = 0;
    float exciteMean = 0.0f;
    uint32_t noiseState = 0x12345u;
    float cachedFreq = -1.0f, cachedBright = -1.0f, cachedDecay = -1.0f, cachedPick = -1.0f, cachedStretch = -1.0f;
    uint8_t smoothPick = 0;      // once the pick position is modulated, the comb glides
    uint8_t keepDispersion = 0;  // once the stiffness is modulated, the dispersion stays in
    float pickDelayNow = 1.0f, pickDelayTarget = 1.0f;
    float pickSmoothCoef = 1.0f;
    float pickMixNow = 0.0f, pickMixTarget = 0.0f;

    // Tunes the string; does nothing when the inputs equal the last ones. Frequencies
    // are taken as 20 Hz .. sampleRate / 8; the fundamental falls 60 dB in `decay`
    // seconds at C4 (the time scales with the square root of C4 / f).
    void setParams (float frequency, float sampleRate, float brightness, float decay, float pickPosition,
                    float stiffness) noexcept;

    // Gives the string its delay line (length `length`, write index 0, empty).
    void attachLine (float* line, int32_t length) noexcept;

    // The line `delay` samples back (0 = the sample just written), linearly
    // interpolated; 0 for what lies beyond the samples written or the line's length.
    float tap (float delay) const noexcept;
    // The same at a whole-sample delay.
    float tapWhole (int32_t delay) const noexcept;
};

} // namespace palix
