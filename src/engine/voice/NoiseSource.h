#pragma once

#include <cstdint>

namespace palix
{

// An xorshift32 state mapped to [-1, 1): (x & 0xFFFFFF) * 2^-23 - 1.
inline float signedNoiseValue (uint32_t x) noexcept
{
    return (float) (x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

// The sample-and-hold rate in Hz of a crunch amount: 22050 Hz at the smallest amount down
// to 100 Hz at 1; 0 (no hold) for 0 and below.
float noiseHoldRate (float crunch) noexcept;

// The gain of the side a tilt cuts: -24 dB at |tilt| = 1, 1 at 0.
float noiseTiltCut (float tilt) noexcept;

// The NOISE source of an operator: white, pink, brown or blue noise, through a
// one-pole split at the note's pitch that cuts one side by up to 24 dB (tilt), then
// an optional sample-and-hold ("crunch") from 22050 Hz down to 100 Hz.
struct NoiseGen
{
    static constexpr int colourWhite = 0, colourPink = 1, colourBrown = 2, colourBlue = 3;

    uint32_t state = 0x6D2B79F5u;
    int32_t colour = colourWhite;
    float pink[7] {};        // pink filter states b0..b6
    float bluePrev = 0.0f;
    float brown = 0.0f;     // brown integrator
    float brownCoef = 0.999f, brownGain = 0.0447f;
    float tilt = 0.0f;
    float tiltCoef = 0.0f;
    float tiltGain = 1.0f;
    float lowState = 0.0f;
    float holdInc = 0.0f;
    float holdAcc = 1.0f;
    float held = 0.0f;
    int32_t rampLeft = 0;
    uint8_t initialised = 0;
    float lowGain = 1.0f, highGain = 1.0f;
    float lowStep = 0.0f, highStep = 0.0f;
    float lowTarget = 1.0f, highTarget = 1.0f;

    // Per block: colour 0..3, crunch 0..1 (0 = off), tilt -1..1 around the pivot
    // frequency. With rampSamples > 0 a tilt change after the note's first set-up
    // glides over that many samples; otherwise it applies at once.
    void setup (int colourIndex, float crunch, float tiltAmount, float pivotHz, float sampleRate, int rampSamples) noexcept;

    // Per note: the generator's seed (0 becomes a fixed non-zero state) and cleared
    // filter, tilt and hold states; the first sample is held at once.
    void seed (uint32_t seedValue) noexcept;

    float next() noexcept;

private:
    float pinkStep (float w) noexcept;
};

} // namespace palix
