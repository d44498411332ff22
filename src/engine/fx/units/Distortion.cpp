/*
 * Holds the distortion's transfer shapes and the formulas that turn knob values into gains and
 * filter coefficients. The audio path and the editor curve share waveshape, shapeOf and
 * outputGainOf and use the same drive law, so the drawn curve follows the sound. The filter
 * coefficients depend on the sample rate, so update has to run again after prepare.
 */
#include "engine/fx/units/Distortion.h"

#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // The fold: the value reflected at +-1 until it lies inside -1..1. It is the
    // triangle wave of period 4 through (x, x) on -1..1, computed in one step so that a
    // huge input cannot keep the reflection going for ever.
    float fold (float x) noexcept
    {
        if (! std::isfinite (x))
            return 0.0f;
        if (x >= -1.0f && x <= 1.0f)
            return x;
        // Shifting by 1 puts the rising half of the wave at u = 0..2. For x = 1.5, u is 2.5 and
        // the result 0.5; for x = -1.5, fmod keeps the sign, so -0.5 becomes 3.5 and the result is
        // -0.5.
        double u = std::fmod ((double) x + 1.0, 4.0);
        if (u < 0.0)
            u += 4.0;
        return (float) (u <= 2.0 ? u - 1.0 : 3.0 - u);
    }

    int shapeOf (float typeValue, float phaseSwitch) noexcept
    {
        if (phaseSwitch >= 0.5f)
            return 7;
        // The 0.999 cap makes a full knob 6.993, hence shape 6, leaving 7 to the switch.
        return (int) std::floor (std::min (clamp01 (typeValue), 0.999f) * 7.0f);
    }

    // Spans about -6 to +6 dB, with unity gain at p = 0.5.
    float outputGainOf (float p) noexcept { return (float) std::pow (10.0, (2.0 * clamp01 (p) - 1.0) * 0.3); }
} // namespace

float waveshape (int shape, float x) noexcept
{
    switch (shape)
    {
        case 1: return std::clamp (x, -1.0f, 1.0f);
        case 2:
        {
            // At 1.5 the cubic reaches exactly 1 with zero slope, so the clamp joins it without a
            // corner.
            const float a = std::clamp (x, -1.5f, 1.5f);
            return a - a * a * a / 6.75f;
        }
        case 3: return fold (x);
        case 4: return std::sin (x * 1.5707963267948966f);
        // Subtracting tanh(0.28) keeps silence at zero while the curve stays asymmetric.
        case 5: return std::tanh (x + 0.28f) - std::tanh (0.28f);
        case 6: return x >= 0.0f ? 1.1f * std::tanh (0.8f * x) : 0.75f * std::tanh (1.6f * x);
        case 7:
            if (! std::isfinite (x))
                return 0.0f;
            return std::sin (std::sin (x / 1.8f) * 0.8f + x / 1.8f);
        default: return std::tanh (x);
    }
}

float distortionCurve (float drive, float shapeValue, float outValue, float x, float phaseSwitch) noexcept
{
    const float c = clamp01 (drive);
    // The cube gives fine control at low settings: 0.5 yields a drive of 4.875, 1 yields 32.
    const float h = 1.0f + 31.0f * c * c * c;
    return waveshape (shapeOf (shapeValue, phaseSwitch), h * x) / std::sqrt (h) * outputGainOf (outValue);
}

float onePoleCoeff (float hz, float sampleRate) noexcept
{
    const double w = twoPi * (double) hz / std::max ((double) sampleRate, 1.0);
    return (float) (w / (w + 1.0));
}

float distortionLowCutCoeff (float p, float sampleRate) noexcept
{
    const double c = clamp01 (p);
    // The corner runs from 20 Hz to 1000 Hz, and squaring c spreads out the low end: 0.5 gives
    // about 53 Hz.
    return (float) (1.0 / (1.0 + twoPi * 20.0 * std::pow (50.0, c * c) / std::max ((double) sampleRate, 1.0)));
}

float distortionPostFiltHz (float p, float sampleRate) noexcept
{
    const double top = std::min (0.45 * (double) sampleRate, 18000.0);
    return (float) (2000.0 * std::pow (top / 2000.0, (double) clamp01 (p)));
}

float distortionHighCutCoeff (float p, float sampleRate) noexcept
{
    return onePoleCoeff (distortionPostFiltHz (p, sampleRate), sampleRate);
}

//==============================================================================
void Distortion::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    toneCoeff = onePoleCoeff (800.0f, sampleRate);
    reset();
}

void Distortion::update (float d, float t, float type, float out, float preFilter, float postFilter,
                         float phase) noexcept
{
    const float c = clamp01 (d);
    drive = 1.0f + 31.0f * c * c * c;
    trim = 1.0f / std::sqrt (drive);
    // A centred knob gives 0, at which tiltTone returns its input unchanged.
    tone = 2.0f * clamp01 (t) - 1.0f;
    shape = shapeOf (type, phase);
    outputGain = outputGainOf (out);
    preCoeff = distortionLowCutCoeff (preFilter, sampleRate);
    postCoeff = distortionHighCutCoeff (postFilter, sampleRate);
    toneCoeff = onePoleCoeff (800.0f, sampleRate);
}

void Distortion::reset() noexcept
{
    for (auto& c : channels)
        c = {};
}
} // namespace palix::fx
