#pragma once

// What one multimode filter does to a sine, for the editor's response curves: the complex
// transfer value and the drawn level in dB. The biquad types are the very cookbook stages
// the engine's filter cascades (palix::makeBiquad); the ladder, comb, phaser and formant
// types are small linear models of the engine's structures; Allpass, Ring Mod and
// Sample & Hold draw a closed-form curve. Pure functions: no state, no allocation, any
// thread.

#include "engine/voice/MultimodeFilter.h"

#include <complex>
#include <cstdint>

namespace varn::fresp
{
// One filter's settings for display, as the filter panel (or the FX page's FILTER unit)
// fills it. Positions (cutoff, the evaluation point) are on the axis 20 * 1000^x Hz.
struct FilterState
{
    bool on = false;
    int32_t type = 0;       // 0..17, as the filter type parameter's choices
    int32_t slope = 1;      // 0..2: 12, 24, 48 dB, or the variant of types 10..17
    float cutoff = 1.0f;    // position 0..1, modulated (key tracking folded in)
    float res = 0.0f;       // 0..1, modulated
    float special = 0.0f;   // the type's special control 0..1
    float sampleRate = 44100.0f; // values up to 1000 Hz count as 44100
    float drive = 0.0f;     // carried for the views; the response ignores it
    float mix = 1.0f;       // dry/wet 0..1, modulated
    float pan = 0.0f;       // carried; not used by the response
    float keytrack = 0.0f;  // carried; already folded into cutoff
    float baseCutoff = -1.0f; // the unmodulated cutoff position, -1 when not given
    float wetGain = 1.0f;   // linear gain of the wet path before mixing
};

// The drawn level in dB of the filter at position x, dry/wet mix included; never below
// -120 dB.
float responseDb (const FilterState& state, float x) noexcept;

// The complex transfer value at position x. False (out untouched) for the types drawn by
// a closed-form curve (7 Allpass, 12 Ring Mod, 15 Sample & Hold) and for unknown types.
bool complexResponse (const FilterState& state, float x, std::complex<double>& out) noexcept;

// The closed-form level in dB of the types without a complex model (-0.5 dB for a type
// that has one or is unknown).
float approxMagnitudeDb (const FilterState& state, float x) noexcept;

// One biquad's level in dB at the angular frequency w (radians per sample), in single
// precision with the magnitudes floored at 1e-12.
float biquadMagnitudeDb (const palix::BiquadCoefs& coeffs, float w) noexcept;

// One biquad's complex transfer value N / D at the angular frequency w, double precision.
std::complex<double> biquadResponse (const palix::BiquadCoefs& coeffs, double w) noexcept;
} // namespace varn::fresp
