/*
 * Computes gain reduction from level, ratio and knee, and applies it to a stereo pair. Per sample
 * the louder channel drives one envelope, the envelope's distance from the threshold goes through
 * kneeGainDb, and the smoothed result plus make-up scales both channels alike. The static curve
 * uses the same gain formula and value ranges. Call update after prepare, since the attack and
 * release coefficients depend on the sample rate.
 */
#include "engine/fx/units/Compressor.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/HeapUnit.h"

#include <cmath>

namespace palix::fx
{
float kneeGainDb (float x, float r, float k) noexcept
{
    const float slope = 1.0f / r - 1.0f;
    // Inside the knee a parabola replaces the corner. Ratio 4 and knee 12 at the threshold give
    // -0.75 * 36 / 24 = -1.125 dB, and at x = 6 the curve meets the straight line at -4.5 dB. A
    // knee of 0 skips the division.
    if (k > 0.0f && std::abs (x) < 0.5f * k)
    {
        const float t = x + 0.5f * k;
        return slope * t * t / (2.0f * k);
    }
    return x > 0.0f ? slope * x : 0.0f;
}

float ratioFromNorm (float p) noexcept
{
    if (! std::isfinite (p) || p < 0.004f)
        return 1.0f;
    if (p > 0.97f)
        return 1000.0f;
    return std::pow (20.0f, std::min (p, 1.0f));
}

float compressorCurveDb (float in, float t, float r, float k, float g) noexcept
{
    const float threshold = 48.0f * clamp01 (t) - 48.0f;
    return in + kneeGainDb (in - threshold, compressorRatio (r), 12.0f * clamp01 (k)) + (2.0f * clamp01 (g) - 1.0f) * 12.0f;
}

//==============================================================================
void Compressor::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    smoothCoef = smoothingCoef (1.0, sr);
    reset();
}

void Compressor::update (float t, float r, float a, float rel, float k, float g) noexcept
{
    thresholdDb = 48.0f * clamp01 (t) - 48.0f;
    ratio = compressorRatio (clamp01 (r));
    // The times grow geometrically: half way gives an attack value of about 3.16 and a release
    // value of 100.
    attackCoef = timeCoef (0.1 * std::pow (1000.0, (double) clamp01 (a)), sampleRate);
    releaseCoef = timeCoef (10.0 * std::pow (100.0, (double) clamp01 (rel)), sampleRate);
    kneeDb = 12.0f * clamp01 (k);
    makeUpDb = (2.0f * clamp01 (g) - 1.0f) * 12.0f;
    smoothCoef = smoothingCoef (1.0, sampleRate);
}

void Compressor::reset() noexcept
{
    envelope = 0.0f;
    smoothed = 0.0f;
}

void Compressor::processSample (float& left, float& right) noexcept
{
    const float x = louder (left, right);
    envelope += (x - envelope) * (envelope < x ? attackCoef : releaseCoef);
    const float g = kneeGainDb (envelopeDb (envelope) - thresholdDb, ratio, kneeDb);
    smoothed += (g - smoothed) * smoothCoef;
    // Make-up is added after the smoother, so the gain-reduction reading stays free of it.
    const float gain = dbToGain (smoothed + makeUpDb);
    left *= gain;
    right *= gain;
}
} // namespace palix::fx
