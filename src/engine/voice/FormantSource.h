#pragma once

#include <cstdint>

namespace palix
{

// The five formants of a vowel position 0..4 (A, E, I, O, U, interpolated), shifted
// by `shift` semitones, with the bandwidths widened (resonance 0) or narrowed
// (resonance 1), limited to what the sample rate allows.
struct FormantBands
{
    float frequency[5] {};
    float bandwidth[5] {};
    float gain[5] {};
};

FormantBands makeFormantBands (float vowel, float shiftSemitones, float resonance, float sampleRate) noexcept;

// A saw in [-1, 1) at phase 0..1 with its step smoothed by a two-sample polynomial
// (increment = cycles per sample).
float polyBlepSaw (float phase, float increment) noexcept;

// The FORMANT source's bank: five parallel band-pass resonators fed by a saw and
// breath noise, scaled so that the output level stays the same across vowels,
// resonances and pitches.
struct FormantGen
{
    struct Coefficients
    {
        float b0 = 0.0f, a1 = 0.0f, a2 = 0.0f; // b1 = 0, b2 = -b0
    };
    struct BandState
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    Coefficients coef[5] {};
    float bandGain[5] {};
    float sawMix = 1.0f, noiseMix = 0.0f;
    BandState stateL[5] {}, stateR[5] {};
    float from[4] {}, to[4] {}; // vowel, shift, resonance, breath
    float morphPos = 1.0f, morphInc = 1.0f;
    float lastFreq = 0.0f;
    int32_t countdown = 0;
    uint8_t first = 1;
    uint8_t valid = 0;
    uint32_t noiseState = 0x2545F491u;

    // Fills the coefficients, the band gains and the saw/noise blend for a saw at
    // `frequency`.
    void design (float vowel, float shift, float resonance, float breath, float frequency, float sampleRate) noexcept;

    // Per note: both banks silent, and the next set-up starts without a morph.
    void resetForNote() noexcept;

    // One sample of one bank.
    float filter (BandState* state, float x) noexcept;
};

} // namespace palix
