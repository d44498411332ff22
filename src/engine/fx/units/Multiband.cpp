/*
 * Sets up and steers a three-band splitter with level-dependent gain, leaving the per-sample path
 * inline in the header. prepare derives the rate-dependent steps and ends in reset; update must
 * follow it, since prepare puts the crossover targets back to 120 and 2500 Hz and the time
 * coefficients depend on the rate. Solo and crossover changes only set targets: the sample loop
 * ramps the enables and calls glideCrossovers every 16 samples, which redesigns the filters.
 */
#include "engine/fx/units/Multiband.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
// Keeps the crossovers at least an octave apart: a low of 720 Hz with a high of 500 Hz gives
// highHz = 1440, while 500 is returned.
float multibandCrossovers (float p, float q, float& lowHz, float& highHz) noexcept
{
    lowHz = multibandLowHz (p);
    const float high = multibandHighHz (q);
    highHz = std::max (2.0f * lowHz, high);
    return high;
}

float multibandLowNorm (float hz) noexcept
{
    // Logarithmic, so 120 Hz gives log 6 / log 36 = 0.5. The inner clamp keeps zero and negative
    // input out of the logarithm.
    return std::clamp (std::log (std::clamp (hz, 20.0f, 720.0f) / 20.0f) / std::log (36.0f), 0.0f, 1.0f);
}

float multibandHighNorm (float hz) noexcept
{
    return std::clamp (std::log (std::clamp (hz, 500.0f, 12500.0f) / 500.0f) / std::log (25.0f), 0.0f, 1.0f);
}

int centredStep8 (float x) noexcept
{
    // Without the min, x = 1 would reach step 8 and wrap to mask 4 instead of 3.
    const int step = std::min ((int) std::floor (clamp01 (x) * 8.0f), 7);
    return (step - 4) & 7;
}

//==============================================================================
void Multiband::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    soloStep = (float) (1.0 / std::max (sr * 0.005, 1.0));
    // No target equals -1, so the design below runs even when only the sample rate has changed.
    designedLow = designedHigh = -1.0f;
    lowTarget = 120.0f;
    highTarget = 2500.0f;
    designFilters (lowTarget, highTarget);
    glideCoef = (float) (1.0 - std::exp (-16.0 / (sr * 0.015)));
    smoothCoef = smoothingCoef (1.0, sr);
    reset();
}

void Multiband::reset() noexcept
{
    for (auto* section : { &lowFirst, &lowSecond, &highFirst, &highSecond, &lowAllpass })
        section->clear();
    envelopes = smoothers = Lanes4::fill (0.0f);
    enableCurrent = enableTarget;
    designFilters (lowTarget, highTarget);
    glideTick = 0;
}

void Multiband::update (const float* p) noexcept
{
    lowTarget = multibandLowHz (p[6]);
    highTarget = std::max (2.0f * lowTarget, multibandHighHz (p[7]));

    const int mask = centredStep8 (p[8]);
    auto plays = [mask] (int band) { return (mask == 0 || mask == 7 || ((mask >> band) & 1) != 0) ? 1.0f : 0.0f; };
    enableTarget = Lanes4::of (plays (0), plays (1), plays (2), 0.0f);

    depth = clamp01 (p[0]);
    // t spans 0.15 to 6 ms, so the attack spans 0.3 to 12 ms and the release 9 to 360 ms.
    const double t = 0.15 * std::pow (40.0, (double) clamp01 (p[1])); // ms
    attackCoef = timeCoef (2.0 * t, sampleRate);
    releaseCoef = timeCoef (60.0 * t, sampleRate);
    smoothCoef = smoothingCoef (1.0, sampleRate);
    upward = 1.4f * clamp01 (p[2]);
    auto gain = [] (float x) { return std::pow (10.0f, (2.0f * clamp01 (x) - 1.0f) * 18.0f / 20.0f); };
    bandGains = Lanes4::of (gain (p[3]), gain (p[4]), gain (p[5]), 0.0f);
}

void Multiband::designFilters (float lowHz, float highHz) noexcept
{
    // Exact comparison works because a glide ends on the target itself. A redesign leaves the
    // filter memories alone, so the signal runs on through it.
    if (juce::exactlyEqual (lowHz, designedLow) && juce::exactlyEqual (highHz, designedHigh))
        return;
    designedLow = lowHz;
    designedHigh = highHz;

    constexpr float q = 0.7071f;
    const auto lowLp = makeBiquad (biquadLowpass, lowHz, q, 0.0f, sampleRate);
    const auto lowHp = makeBiquad (biquadHighpass, lowHz, q, 0.0f, sampleRate);
    const auto highLp = makeBiquad (biquadLowpass, highHz, q, 0.0f, sampleRate);
    const auto highHp = makeBiquad (biquadHighpass, highHz, q, 0.0f, sampleRate);
    // LP^2 + HP^2 of a Linkwitz-Riley pair is the second-order allpass of the same
    // poles: the low band goes through it to stay in phase with mid + high.
    const auto highAp = makeBiquad (biquadAllpass, highHz, q, 0.0f, sampleRate);
    lowFirst.setPair (lowLp, lowHp);
    lowSecond.setPair (lowLp, lowHp);
    highFirst.setPair (highLp, highHp);
    highSecond.setPair (highLp, highHp);
    lowAllpass.setPair (highAp, highAp);
}

void Multiband::Section::setPair (const BiquadCoefs& lp, const BiquadCoefs& hp) noexcept
{
    b0 = Lanes4::of (lp.b0, hp.b0, lp.b0, hp.b0);
    b1 = Lanes4::of (lp.b1, hp.b1, lp.b1, hp.b1);
    b2 = Lanes4::of (lp.b2, hp.b2, lp.b2, hp.b2);
    a1 = Lanes4::of (lp.a1, hp.a1, lp.a1, hp.a1);
    a2 = Lanes4::of (lp.a2, hp.a2, lp.a2, hp.a2);
}

// Advances the same filter memories as processSample, so a call between processed samples alters
// the output that follows.
void Multiband::splitBands (float left, float right, Bands& l, Bands& r) noexcept
{
    Lanes4 bl, br;
    split (left, right, bl, br);
    l = { bl.lane (0), bl.lane (1), bl.lane (2) };
    r = { br.lane (0), br.lane (1), br.lane (2) };
}

float Multiband::getBandGainChangeDb (int band) const noexcept
{
    return smoothers.lane (band % numBands) * depth;
}

void Multiband::glideCrossovers() noexcept
{
    glideTick = 16;
    if (! juce::exactlyEqual (designedLow, lowTarget) || ! juce::exactlyEqual (designedHigh, highTarget))
    {
        auto glide = [this] (float d, float target)
        {
            if (d > 0.0f)
            {
                // Covers a fixed fraction of the log distance: at 48 kHz glideCoef is about 0.022,
                // so 120 Hz heading for 240 moves to about 121.8. Within 0.1 % it lands on the
                // target, which stops the redesigns.
                const float ratio = target / d;
                if (ratio < 0.999f || ratio > 1.001f)
                    return d * std::pow (ratio, glideCoef);
            }
            return target;
        };
        designFilters (glide (designedLow, lowTarget), glide (designedHigh, highTarget));
    }
}
} // namespace palix::fx
