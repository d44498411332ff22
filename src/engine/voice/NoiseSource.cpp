/*
 * Produces coloured noise one sample at a time. seed() starts a note by clearing the filter and
 * hold states, setup() turns the block's parameters into coefficients, and next() applies them per
 * sample: a random step, the colour filter, the tilt split, then the hold. seed() also clears
 * initialised, which makes the next setup() apply its tilt without a glide.
 */
#include "engine/voice/NoiseSource.h"

#include <algorithm>
#include <cmath>

namespace palix
{

float noiseHoldRate (float crunch) noexcept
{
    // Exponential in crunch, so equal steps divide the rate by equal factors: 0.5 gives about 1485
    // Hz and 1 gives 100 Hz.
    return crunch > 0.0f ? 22050.0f * std::pow (0.0045351475f, std::min (crunch, 1.0f)) : 0.0f;
}

float noiseTiltCut (float t) noexcept { return std::pow (10.0f, -24.0f * std::abs (t) / 20.0f); }

namespace
{
    float tiltCut (float t) noexcept { return noiseTiltCut (t); }
    float lowPartGain (float t) noexcept { return t > 0.0f ? tiltCut (t) : 1.0f; }
    float highPartGain (float t) noexcept { return t < 0.0f ? tiltCut (t) : 1.0f; }
} // namespace

void NoiseGen::setup (int colourIndex, float crunch, float tiltAmount, float pivotHz, float sampleRate, int rampSamples) noexcept
{
    colour = std::clamp (colourIndex, 0, 3);
    const float sr = sampleRate > 0.0f && std::isfinite (sampleRate) ? sampleRate : 44100.0f;

    holdInc = noiseHoldRate (crunch) / sr;

    const float t = std::isfinite (tiltAmount) ? std::clamp (tiltAmount, -1.0f, 1.0f) : 0.0f;
    // A glide needs an earlier setup() since seed(). One still running is restarted over the new
    // length even when the tilt is unchanged.
    const bool ramp = rampSamples > 0 && initialised != 0 && (t != tilt || rampLeft > 0);
    if (ramp)
    {
        // Mid-glide the gains reached so far are the start, which avoids a jump. Otherwise they
        // come from the old tilt, as a set-up without a ramp leaves lowGain and highGain stale.
        const float startLow = rampLeft > 0 ? lowGain : lowPartGain (tilt);
        const float startHigh = rampLeft > 0 ? highGain : highPartGain (tilt);
        lowGain = startLow;
        highGain = startHigh;
        lowTarget = lowPartGain (t);
        highTarget = highPartGain (t);
        rampLeft = rampSamples;
        lowStep = (lowTarget - startLow) / (float) rampSamples;
        highStep = (highTarget - startHigh) / (float) rampSamples;
    }
    else
    {
        rampLeft = 0;
    }
    // The fixed gain is also what plays once a ramp has landed.
    if (t != 0.0f)
        tiltGain = tiltCut (t);
    tilt = t;

    initialised = 1;
    // A glide to zero tilt still splits the signal, so it needs the coefficient too.
    if (t != 0.0f || ramp)
    {
        const float pivot = std::isfinite (pivotHz) ? std::clamp (pivotHz, 20.0f, 0.45f * sr) : 20.0f;
        tiltCoef = 1.0f - std::exp (-2.0f * 3.14159265f * pivot / sr);
    }

    brownCoef = std::exp (-62.831856f / sr);
    // The integrator scales the variance of white input by 1 / (1 - brownCoef^2); this gain undoes
    // that at any sample rate.
    brownGain = std::sqrt (1.0f - brownCoef * brownCoef);
}

void NoiseGen::seed (uint32_t seedValue) noexcept
{
    // Xorshift can never leave a zero state.
    state = seedValue != 0 ? seedValue : 0x6D2B79F5u;
    for (auto& b : pink)
        b = 0.0f;
    bluePrev = 0.0f;
    brown = 0.0f;
    lowState = 0.0f;
    rampLeft = 0;
    initialised = 0;
    holdAcc = 1.0f;
    held = 0.0f;
}

float NoiseGen::pinkStep (float w) noexcept
{
    float* b = pink;
    b[0] = 0.99886f * b[0] + 0.0555179f * w;
    b[1] = 0.99332f * b[1] + 0.0750759f * w;
    b[2] = 0.969f * b[2] + 0.153852f * w;
    b[3] = 0.8665f * b[3] + 0.3104856f * w;
    b[4] = 0.55f * b[4] + 0.5329522f * w;
    b[5] = -0.7616f * b[5] - 0.016898f * w;
    const float result = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + 0.5362f * w;
    // Stored after the sum, so this term enters one sample late.
    b[6] = 0.115926f * w;
    return result;
}

float NoiseGen::next() noexcept
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float w = signedNoiseValue (state);

    float v = w;
    switch (colour)
    {
        case colourPink:
            v = pinkStep (w) * 0.326987f;
            break;
        case colourBrown:
            brown = brownCoef * brown + w;
            v = brown * brownGain;
            break;
        case colourBlue:
        {
            const float p = pinkStep (w);
            v = (p - bluePrev) * 0.551257f;
            bluePrev = p;
            break;
        }
        default:
            break;
    }

    if (rampLeft > 0)
    {
        rampLeft -= 1;
        if (rampLeft == 0)
        {
            // Landing on the target itself drops the rounding error of the added steps.
            lowGain = lowTarget;
            highGain = highTarget;
        }
        else
        {
            lowGain += lowStep;
            highGain += highStep;
        }
        lowState += (v - lowState) * tiltCoef;
        const float low = lowState;
        v = low * lowGain + (v - low) * highGain;
    }
    else if (tilt != 0.0f)
    {
        lowState += (v - lowState) * tiltCoef;
        const float low = lowState;
        v = tilt > 0.0f ? tiltGain * low + (v - low) : low + tiltGain * (v - low);
    }

    if (holdInc > 0.0f)
    {
        holdAcc += holdInc;
        if (holdAcc >= 1.0f)
        {
            held = v;
            // Keeping the fraction preserves the average rate: 100 Hz at 44100 Hz holds each value
            // for about 441 samples.
            holdAcc -= std::floor (holdAcc);
        }
        return held;
    }
    return v;
}

} // namespace palix
