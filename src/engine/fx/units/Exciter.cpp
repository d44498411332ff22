/*
 * Adds saturated high-frequency content to the input, each channel with its own states. update()
 * turns the 0..1 settings into coefficients and gains, which processSample() applies; prepare()
 * has to run before it, because the corner depends on the rate.
 */
#include "engine/fx/units/Exciter.h"

#include "engine/fx/units/Distortion.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
float exciterCornerHz (float p, float sampleRate) noexcept
{
    const float f = 1000.0f * std::pow (10.0f, clamp01 (p));
    // The 200 Hz floor is applied last and wins over the upper limit, which takes effect only at
    // rates below 25 kHz.
    return std::max (200.0f, std::min (f, 0.4f * sampleRate));
}

float exciterCoeff (float p, float sampleRate) noexcept
{
    const double sr = std::max ((double) sampleRate, 1.0);
    return (float) (1.0 / (1.0 + 6.283185307179586 * (double) exciterCornerHz (p, sampleRate) / sr));
}

BiquadCoefs exciterBandFilter (float p, float sampleRate) noexcept
{
    return makeBiquad (biquadBandpass, exciterCornerHz (p, sampleRate), 1.2f, 0.0f, sampleRate);
}

void Exciter::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    smoothingCoeff = onePoleCoeff (6000.0f, sampleRate);
    reset();
}

void Exciter::update (float a, float freq, float t, float drive, float mode) noexcept
{
    const float c = clamp01 (a);
    // The square term starts with zero slope at 0.5, so the curve has no kink there: 0.5 gives
    // 0.75 and 1 gives 3.
    amount = 1.5f * c + (c > 0.5f ? 6.0f * (c - 0.5f) * (c - 0.5f) : 0.0f);
    highPassCoeff = exciterCoeff (freq, sampleRate);
    smoothingCoeff = onePoleCoeff (6000.0f, sampleRate);
    tone = clamp01 (t);
    const float g = std::pow (16.0f, 2.0f * clamp01 (drive) - 1.0f);
    driveGain = 4.0f * g;
    // Offsets part of the drive's loudness: drive 1 gives gain 64 with factor 0.25, drive 0 gives
    // gain 0.25 with factor 1.
    normalisation = 0.5f * std::pow (1.0f / g, 0.25f);

    const bool band = mode >= 0.5f;
    // The band filters stand still in the other mode, so old histories are dropped on entry only,
    // not on each update.
    if (band && ! bandMode)
        for (int ch = 0; ch < 2; ++ch)
        {
            pre[ch].clear();
            post[ch].clear();
        }
    bandMode = band;
    if (bandMode)
    {
        const auto coefs = exciterBandFilter (freq, sampleRate);
        for (int ch = 0; ch < 2; ++ch)
        {
            pre[ch].setCoefs (coefs);
            post[ch].setCoefs (coefs);
        }
    }
}

void Exciter::reset() noexcept
{
    for (int ch = 0; ch < 2; ++ch)
    {
        pre[ch].clear();
        post[ch].clear();
        highPass[ch] = previousInput[ch] = smoothed[ch] = 0.0f;
    }
}

float Exciter::processSample (float x, int ch) noexcept
{
    // Runs in both modes, so its state is current when the band mode ends.
    highPass[ch] = highPassCoeff * (x + highPass[ch] - previousInput[ch]);
    previousInput[ch] = x;
    const float d = bandMode ? pre[ch].process (x) : highPass[ch];
    float e = std::tanh (d * driveGain) * normalisation;
    if (bandMode)
        e = post[ch].process (e);
    smoothed[ch] += (e - smoothed[ch]) * smoothingCoeff;
    return x + amount * (e - tone * smoothed[ch]);
}
} // namespace palix::fx
