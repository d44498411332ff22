/*
 * Shapes transients by comparing two envelopes of one detector signal and turning their relative
 * gap into a gain shared by both channels. The audio unit and the meter both take their envelope
 * times from transientTimes, so they react at the same speeds. The unit needs prepare before
 * update, because update derives its coefficients from the stored rate, and needs update again
 * after a rate change. The meter keeps its own envelopes and only reads the audio.
 */
#include "engine/fx/units/Transient.h"

#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/HeapUnit.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    // The relative lead of the fast envelope over the slow one, 0..1.
    inline float transientAmount (float fast, float slow) noexcept
    {
        // Dividing by the slow envelope makes the result a ratio: fast 0.3 over slow 0.2 gives
        // 0.5, and twice the slow value or more gives 1. The floor prevents a division by zero in
        // silence.
        return std::clamp ((fast - slow) / std::max (slow, 0.0001f), 0.0f, 1.0f);
    }

    inline void follow (float& env, float x, float rise, float fall) noexcept
    {
        env += (x - env) * (x > env ? rise : fall);
    }
} // namespace

TransientTimes transientTimes (float p8) noexcept
{
    TransientTimes t;
    t.speed = std::pow (4.0, 2.0 * (double) clamp01 (p8) - 1.0);
    t.fastMs = 1.0 / t.speed;
    t.slowMs = 60.0 / t.speed;
    // Speeds below 1 lengthen the release, but higher ones don't shorten it: p8 0 gives speed 0.25
    // and 240 ms, p8 1 gives speed 4 and still 60 ms.
    t.releaseMs = 60.0 / std::min (t.speed, 1.0);
    t.windowMs = 180.0 / t.speed;
    return t;
}

//==============================================================================
void Transient::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    meterDecay = (float) std::exp (-1.0 / (0.05 * std::max (sr, 1.0)));
    smoothCoef = smoothingCoef (2.0, sr);
    reset();
}

void Transient::update (float a, float s, float o, float speed, float trigger) noexcept
{
    attackDb = (2.0f * clamp01 (a) - 1.0f) * 12.0f;
    sustainDb = (2.0f * clamp01 (s) - 1.0f) * 12.0f;
    outGain = std::pow (10.0f, (2.0f * clamp01 (o) - 1.0f) * 6.0f / 20.0f);

    const auto t = transientTimes (speed);
    fastCoef = timeCoef (t.fastMs, sampleRate);
    slowCoef = timeCoef (t.slowMs, sampleRate);
    releaseCoef = timeCoef (t.releaseMs, sampleRate);
    smoothCoef = smoothingCoef (2.0, sampleRate);
    const auto w = (int32_t) (t.windowMs * 0.001 * (double) sampleRate);
    window = w < 2 ? 1 : w;
    midi = clamp01 (trigger) >= 0.5f;
}

void Transient::reset() noexcept
{
    fast = slow = 0.0f;
    smoothed = 0.0f;
    meter = 0.0f;
    queue.clear();
}

void Transient::processSample (float& left, float& right) noexcept
{
    const float x = midi ? queue.next (window) : louder (left, right);
    follow (fast, x, fastCoef, releaseCoef);
    follow (slow, x, slowCoef, releaseCoef);
    float t = transientAmount (fast, slow);
    if (midi)
    {
        // The amount is a ratio and so loses the note's velocity; the held level scales it back
        // in.
        t *= queue.level;
        // next() has already counted this sample, so a positive value with nothing left marks the
        // window's last sample. A reset gate-off yields 0 instead, and the envelopes then fall at
        // the release rate.
        if (x > 0.0f && queue.holdRemaining == 0)
            fast = slow = 0.0f; // the window ended: the next note starts from silence
    }
    meter = std::max (meter * meterDecay, t);
    smoothed += ((1.0f - t) * sustainDb + t * attackDb - smoothed) * smoothCoef;
    const float gain = dbToGain (smoothed) * outGain;
    left *= gain;
    right *= gain;
}

//==============================================================================
void TransientMeter::rebuild (float sr, float p8) noexcept
{
    if (juce::exactlyEqual (sr, builtRate) && juce::exactlyEqual (p8, builtSpeed))
        return;
    builtRate = sr;
    builtSpeed = p8;
    const auto t = transientTimes (p8);
    fastCoef = timeCoef (t.fastMs, sr);
    slowCoef = timeCoef (t.slowMs, sr);
    releaseCoef = timeCoef (t.releaseMs, sr);
    const double s = std::max ((double) sr, 1.0);
    peakRelease = (float) std::exp (-1.0 / (t.releaseMs * 0.001 * s));
    meterDecay = (float) std::exp (-1.0 / (0.15 * s));
    peakHoldLength = std::max (1, (int32_t) std::lround (0.025 * (double) sr));
}

void TransientMeter::process (const float* left, const float* right, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const float x = right != nullptr ? louder (left[i], right[i]) : std::abs (left[i]);
        // An equal sample also restarts the hold, so the peak falls only after more than
        // peakHoldLength lower samples in a row.
        if (x >= peak)
        {
            peak = x;
            holdCounter = peakHoldLength;
        }
        else if (holdCounter <= 0)
            peak *= peakRelease;
        else
            --holdCounter;

        follow (fast, peak, fastCoef, releaseCoef);
        follow (slow, peak, slowCoef, releaseCoef);
        meter = std::max (meter * meterDecay, transientAmount (fast, slow));
    }
}

void TransientMeter::clearRunning() noexcept
{
    peak = fast = slow = meter = 0.0f;
    holdCounter = 0;
}
} // namespace palix::fx
