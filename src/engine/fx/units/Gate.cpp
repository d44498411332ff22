/*
 * Mutes a stereo signal while its louder channel stays quiet. For each sample, processSample()
 * follows the level, decides between open and closed, and moves one gain for both channels towards
 * 1 or 0 with the coefficients from update().
 */
#include "engine/fx/units/Gate.h"

#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/HeapUnit.h"

#include <cmath>

namespace palix::fx
{
void Gate::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    meterDecay = (float) std::exp (-1.0 / (0.05 * std::max (sr, 1.0)));
    detectorCoef = smoothingCoef (1.0, sr);
    reset();
}

void Gate::update (float t, float a, float h, float r) noexcept
{
    // Spans -70 dB at 0 to -6 dB at 1.
    thresholdDb = 64.0f * clamp01 (t) - 70.0f;
    attackCoef = timeCoef (0.1 * std::pow (500.0, (double) clamp01 (a)), sampleRate);
    holdLength = (int32_t) (0.5 * (double) clamp01 (h) * (double) sampleRate);
    releaseCoef = timeCoef (5.0 * std::pow (200.0, (double) clamp01 (r)), sampleRate);
    detectorCoef = smoothingCoef (1.0, sampleRate);
}

void Gate::reset() noexcept
{
    envelope = 0.0f;
    holdCounter = 0;
    open = false;
    gain = 0.0f;
    meter = 0.0f;
}

void Gate::processSample (float& left, float& right) noexcept
{
    const float x = louder (left, right);
    envelope += (x - envelope) * detectorCoef;
    meter = std::max (meter * meterDecay, envelope);

    const float level = envelopeDb (envelope);
    if (level > thresholdDb)
    {
        // Reloaded on each sample above the threshold, so the hold starts in full when the level
        // drops.
        holdCounter = holdLength;
        open = true;
    }
    else if (level < thresholdDb - hysteresisDb)
    {
        // the hold runs down only while the level stays below the lower threshold
        if (holdCounter <= 0)
            open = false;
        else
            --holdCounter;
    }

    // Switching state changes only the goal and speed, so the gain continues from its present
    // value without a step.
    gain += ((open ? 1.0f : 0.0f) - gain) * (open ? attackCoef : releaseCoef);
    left *= gain;
    right *= gain;
}
} // namespace palix::fx
