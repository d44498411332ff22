#pragma once

#include "engine/voice/MultimodeFilter.h"

namespace palix::fx
{
// EXCITER's corner for a FREQ value: 1000 * 10^p Hz, held to 200 Hz .. 0.4 * sr.
float exciterCornerHz (float p, float sampleRate) noexcept;

// The high-pass coefficient 1 / (1 + 2 pi f / sr) at that corner.
float exciterCoeff (float p, float sampleRate) noexcept;

// The band filter of the PEAK mode: a 0 dB band-pass at that corner, Q 1.2.
BiquadCoefs exciterBandFilter (float p, float sampleRate) noexcept;

// EXCITER: the input plus saturated high-frequency content. In SHELF mode the side
// signal is a one-pole high-pass of the input; in PEAK (band) mode a band-pass, with a
// second band-pass after the saturation. A low-passed copy of the saturated signal,
// scaled by TONE, is taken away again. Inline in the slot record.
class Exciter
{
public:
    // Stores the rate and clears the states.
    void prepare (double sampleRate) noexcept;

    // AMOUNT p0, FREQ p1, TONE p2, DRIVE p8, MODE p9.
    void update (float amount, float freq, float tone, float drive, float mode) noexcept;

    // Clears every filter and smoothing state; the settings stay.
    void reset() noexcept;

    // One sample of one channel (0 left, 1 right) with that channel's states.
    float processSample (float x, int channel) noexcept;

    void processSample (float& left, float& right) noexcept
    {
        left = processSample (left, 0);
        right = processSample (right, 1);
    }

    float getAmount() const noexcept { return amount; }
    float getDriveGain() const noexcept { return driveGain; }
    float getNormalisation() const noexcept { return normalisation; }
    float getHighPassCoeff() const noexcept { return highPassCoeff; }
    bool isBandMode() const noexcept { return bandMode; }

private:
    float sampleRate = 44100.0f;
    float amount = 0.0f;
    float tone = 0.0f;
    float driveGain = 4.0f;
    float normalisation = 0.5f;
    bool bandMode = false;
    BiquadStage pre[2], post[2];
    float highPassCoeff = 1.0f;
    float smoothingCoeff = 0.0f;
    float highPass[2] {}, previousInput[2] {}, smoothed[2] {};
};
} // namespace palix::fx
