/*
 * Turns raw controls and notes into modulation source values, and applies modulation offsets to
 * parameter values. The free functions and KeyRange hold no state, so equal inputs give equal
 * results. The smoothers and the scope trace carry state between calls, so their order matters.
 * Non-finite input is mostly replaced by a fallback before it can settle in that state.
 */
#include "engine/voice/ModSources.h"

#include <algorithm>
#include <cmath>

namespace palix
{

namespace
{
    float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }

    int roundedClamped (float v, int lo, int hi, int fallback) noexcept
    {
        if (! std::isfinite (v))
            return fallback;
        return (int) std::clamp (std::round ((double) v), (double) lo, (double) hi);
    }
} // namespace

//==============================================================================
float onePoleCoeff (float seconds, int samples, double sampleRate) noexcept
{
    // The negated tests also catch NaN. A coefficient of 1 means no smoothing. For example, 0.01 s
    // at 48000 Hz over 480 samples gives 1 - e^-1, about 0.632.
    if (! (seconds > 0.0f) || ! (sampleRate > 0.0))
        return 1.0f;
    return (float) (1.0 - std::exp (-(double) std::max (samples, 0) / ((double) seconds * sampleRate)));
}

float applyModLinear (float value, float offset, float min, float max) noexcept
{
    // A zero offset returns the value as it is, without clamping it to the range.
    if (offset == 0.0f)
        return value;
    const auto lo = std::min (min, max), hi = std::max (min, max);
    // The signed span lets an inverted range work: value 5, offset 0.25, min 10, max 0 gives 2.5.
    // Only the clamp needs ordered ends.
    const auto v = value + finiteOr (offset, 0.0f) * (max - min);
    return std::clamp (finiteOr (v, value), lo, hi);
}

float applyModSkewed (float value, float offset, const SkewedRange& range) noexcept
{
    if (offset == 0.0f)
        return value;

    const double span = (double) range.max - (double) range.min;
    if (! (std::abs (span) > 0.0) || ! std::isfinite (offset))
        return value;

    const double midNorm = ((double) range.mid - range.min) / span;
    double p = 1.0;
    // p solves midNorm^p = 0.5. With range 0..1 and mid 0.25, p is 0.5: value 0.25 becomes 0.5, an
    // offset of 0.25 makes it 0.75, and the inverse power returns 0.5625.
    if (midNorm > 0.0 && midNorm < 1.0 && midNorm != 0.5)
        p = std::log (0.5) / std::log (midNorm);

    double n = std::clamp (((double) value - range.min) / span, 0.0, 1.0);
    if (! std::isfinite (n))
        n = 0.0;
    if (p != 1.0)
        n = std::pow (n, p);
    n = std::clamp (n + (double) offset, 0.0, 1.0);
    if (p != 1.0 && n > 0.0)
        n = std::pow (n, 1.0 / p);
    return (float) (range.min + span * n);
}

//==============================================================================
float KeyRange::valueOfPitch (float pitch) const noexcept
{
    const int c = centre != nullptr ? roundedClamped (*centre, 0, 127, 60) : 60;
    int octaves = 10;
    if (range != nullptr)
        octaves = (std::isfinite (*range) && *range <= 0.0f) ? 1 : roundedClamped (*range, 1, 10, 10);

    const float p = finiteOr (pitch, (float) c);
    // With centre 60 and 10 octaves, pitch 72 gives 12 / 120 + 0.5 = 0.6.
    return std::clamp ((p - (float) c) / (12.0f * (float) octaves) + 0.5f, 0.0f, 1.0f);
}

float KeyRange::valueOfNote (int note) const noexcept
{
    return valueOfPitch ((float) note);
}

//==============================================================================
float noteSourceRandom (int law, int key, uint32_t counter) noexcept
{
    const uint32_t k = 0x27d4eb2fu - (uint32_t) key * 0x7a143595u;
    const auto draw = [k] (uint32_t c) { return unitFromHigh24 (lowbias32 ((c * 0x9e3779b9u) ^ k)); };

    const float u = draw (counter);
    if (law == 1)
    {
        // The square root pushes values outwards: u = 0.625 gives w = 0.25, root 0.5, result 0.75.
        const float w = 2.0f * u - 1.0f;
        const float s = w > 0.0f ? 1.0f : (w < 0.0f ? -1.0f : 0.0f);
        return std::clamp (s * std::sqrt (std::abs (w)) * 0.5f + 0.5f, 0.0f, 1.0f);
    }
    if (law == 2)
    {
        const float sum = u + draw (counter ^ 0x08ea1f48u) + draw (counter ^ 0xadfc08fbu) + draw (counter ^ 0x530df2aeu);
        return std::clamp (sum * 0.25f, 0.0f, 1.0f);
    }
    return u;
}

//==============================================================================
void OpScopeTrace::reset (OpScopeTrace& trace) noexcept
{
    for (auto& lane : trace.lanes)
        lane.fill (0.0f);
    trace.lastValues.fill (0.0f);
    trace.lastBin = -1;
    trace.written = 0;
}

void OpScopeTrace::record (OpScopeTrace& trace, double phase, const float* values) noexcept
{
    const double scaled = std::isfinite (phase) ? std::floor (phase * kBins) : 0.0;
    const int b = (int) std::clamp (scaled, 0.0, (double) (kBins - 1));

    if (trace.lastBin < 0 || b == trace.lastBin)
    {
        for (int k = 0; k < 4; ++k)
            trace.lanes[(size_t) k][(size_t) b] = values[k];
    }
    else
    {
        // Bins skipped since the last call are filled by interpolation, across the wrap too: from
        // bin 62 to bin 1, m is 3 and bins 63, 0 and 1 are written. A backward step therefore
        // counts as nearly a whole cycle forward.
        const int m = (b - trace.lastBin + kBins) % kBins;
        for (int o = 1; o <= m; ++o)
        {
            const auto bin = (size_t) ((trace.lastBin + o) % kBins);
            const float t = (float) o / (float) m;
            for (int k = 0; k < 4; ++k)
                trace.lanes[(size_t) k][bin] = trace.lastValues[(size_t) k] + (values[k] - trace.lastValues[(size_t) k]) * t;
        }
    }

    for (int k = 0; k < 4; ++k)
        trace.lastValues[(size_t) k] = values[k];
    trace.lastBin = b;
    trace.written = 1;
}

//==============================================================================
float BendSmoother::advance (float b, int samples, double sampleRate) noexcept
{
    b = std::clamp (finiteOr (b, 0.0f), -1.0f, 1.0f);
    if (first)
    {
        value = b;
    }
    else
    {
        const double rate = std::max (sampleRate, 1.0);
        value += (b - value) * (float) (1.0 - std::exp (-(double) std::max (samples, 0) / (rate * 0.004)));
        // The exponential only approaches its target, so the last small distance is closed at
        // once.
        if (std::abs (b - value) < 1.0e-4f)
            value = b;
    }
    first = false;
    return value * 0.5f + 0.5f;
}

float AftertouchSmoother::advance (float pressure, float smoothSeconds, int samples, double sampleRate) noexcept
{
    float at = finiteOr (pressure, 0.0f);
    const float s = std::max (0.0f, finiteOr (smoothSeconds, 0.0f));
    if (s > 0.0f)
        at = previous + (at - previous) * onePoleCoeff (s, samples, sampleRate);
    previous = at;
    return at;
}

void GlobalEnvCopy::fall (const float* releaseSeconds, int samples, double sampleRate) noexcept
{
    // The rate is fixed on the first call of a fall, from the level at that moment. From 0.5 with
    // a 0.1 s release at 48000 Hz, it reaches 0 after 4800 samples; later release changes wait for
    // the next fall.
    if (fallRate < 0.0f)
    {
        const float release = releaseSeconds != nullptr ? finiteOr (*releaseSeconds, 0.02f) : 0.02f;
        fallRate = value / (std::max (0.001f, release) * (float) std::max (1.0, sampleRate));
    }
    value = std::max (0.0f, value - (float) std::max (samples, 0) * fallRate);
}

} // namespace palix
