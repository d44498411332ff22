#include "engine/fx/units/Multiband.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
float multibandCrossovers (float p, float q, float& lowHz, float& highHz) noexcept
{
    lowHz = multibandLowHz (p);
    const float high = multibandHighHz (q);
    highHz = std::max (2.0f * lowHz, high);
    return high;
}

float multibandLowNorm (float hz) noexcept
{
    return std::clamp (std::log (std::clamp (hz, 20.0f, 720.0f) / 20.0f) / std::log (36.0f), 0.0f, 1.0f);
}

float multibandHighNorm (float hz) noexcept
{
    return std::clamp (std::log (std::clamp (hz, 500.0f, 12500.0f) / 500.0f) / std::log (25.0f), 0.0f, 1.0f);
}

int centredStep8 (float x) noexcept
{
    const int step = std::min ((int) std::floor (clamp01 (x) * 8.0f), 7);
    return (step - 4) & 7;
}

//==============================================================================
void Multiband::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    soloStep = (float) (1.0 / std::max (sr * 0.005, 1.0));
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
    for (auto& channel : stages)
        for (auto& s : channel)
            s.clear();
    envelopes.fill (0.0f);
    smoothers.fill (0.0f);
    enableCurrent = enableTarget;
    designFilters (lowTarget, highTarget);
    glideTick = 0;
}

void Multiband::update (const float* p) noexcept
{
    lowTarget = multibandLowHz (p[6]);
    highTarget = std::max (2.0f * lowTarget, multibandHighHz (p[7]));

    const int mask = centredStep8 (p[8]);
    for (int b = 0; b < numBands; ++b)
        enableTarget[(size_t) b] = (mask == 0 || mask == 7 || ((mask >> b) & 1) != 0) ? 1.0f : 0.0f;

    depth = clamp01 (p[0]);
    const double t = 0.15 * std::pow (40.0, (double) clamp01 (p[1])); // ms
    attackCoef = timeCoef (2.0 * t, sampleRate);
    releaseCoef = timeCoef (60.0 * t, sampleRate);
    smoothCoef = smoothingCoef (1.0, sampleRate);
    upward = 1.4f * clamp01 (p[2]);
    for (int b = 0; b < numBands; ++b)
        bandGains[(size_t) b] = std::pow (10.0f, (2.0f * clamp01 (p[3 + b]) - 1.0f) * 18.0f / 20.0f);
}

void Multiband::designFilters (float lowHz, float highHz) noexcept
{
    if (lowHz == designedLow && highHz == designedHigh)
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
    for (auto& ch : stages)
    {
        ch[lpLow1].setCoefs (lowLp);
        ch[lpLow2].setCoefs (lowLp);
        ch[hpLow1].setCoefs (lowHp);
        ch[hpLow2].setCoefs (lowHp);
        ch[lpHigh1].setCoefs (highLp);
        ch[lpHigh2].setCoefs (highLp);
        ch[hpHigh1].setCoefs (highHp);
        ch[hpHigh2].setCoefs (highHp);
        ch[apHigh].setCoefs (highAp);
    }
}

Multiband::Bands Multiband::splitBands (float x, int channel) noexcept
{
    auto& s = stages[(size_t) (channel & 1)];
    Bands b;
    b.low = s[apHigh].process (s[lpLow2].process (s[lpLow1].process (x)));
    const float above = s[hpLow2].process (s[hpLow1].process (x));
    b.mid = s[lpHigh2].process (s[lpHigh1].process (above));
    b.high = s[hpHigh2].process (s[hpHigh1].process (above));
    return b;
}

float Multiband::getBandGainChangeDb (int band) const noexcept
{
    return smoothers[(size_t) band % numBands] * depth;
}

void Multiband::processSample (float& left, float& right, float& altLeft, float& altRight) noexcept
{
    // 1. the crossovers glide in log frequency, redesigned every 16 samples
    if (--glideTick <= 0)
    {
        glideTick = 16;
        if (designedLow != lowTarget || designedHigh != highTarget)
        {
            auto glide = [this] (float d, float target)
            {
                if (d > 0.0f)
                {
                    const float ratio = target / d;
                    if (ratio < 0.999f || ratio > 1.001f)
                        return d * std::pow (ratio, glideCoef);
                }
                return target;
            };
            designFilters (glide (designedLow, lowTarget), glide (designedHigh, highTarget));
        }
    }

    // 2. the split
    const auto l = splitBands (left, 0);
    const auto r = splitBands (right, 1);
    const float bandsL[numBands] = { l.low, l.mid, l.high };
    const float bandsR[numBands] = { r.low, r.mid, r.high };

    // 3. each band's level-dependent gain, fixed gain and solo
    float wetL = 0.0f, wetR = 0.0f;
    for (size_t n = 0; n < (size_t) numBands; ++n)
    {
        const float v = louder (bandsL[n], bandsR[n]);
        auto& env = envelopes[n];
        env += (v - env) * (v > env ? attackCoef : releaseCoef);

        const float level = envelopeDb (env);
        float change = 0.0f;
        if (level > -24.0f)
            change = -(level + 24.0f) * 0.75f;
        else if (level < -42.0f)
            change = std::min ((-42.0f - level) * 0.6f, 24.0f) * upward;
        smoothers[n] += (change - smoothers[n]) * smoothCoef;
        const float g = std::pow (10.0f, smoothers[n] * depth * 0.05f) * bandGains[n];

        auto& e = enableCurrent[n];
        if (e < enableTarget[n])
            e = std::min (e + soloStep, enableTarget[n]);
        else if (e > enableTarget[n])
            e = std::max (e - soloStep, enableTarget[n]);

        const float k = e == 1.0f ? g : g * e;
        wetL += bandsL[n] * k;
        wetR += bandsR[n] * k;
    }

    // 4. outputs: the wet sums, and the unprocessed bands recombined
    left = wetL;
    right = wetR;
    if (enableCurrent[0] == 1.0f && enableCurrent[1] == 1.0f && enableCurrent[2] == 1.0f)
    {
        altLeft = l.low + l.mid + l.high;
        altRight = r.low + r.mid + r.high;
    }
    else
    {
        altLeft = l.low * enableCurrent[0] + l.mid * enableCurrent[1] + l.high * enableCurrent[2];
        altRight = r.low * enableCurrent[0] + r.mid * enableCurrent[1] + r.high * enableCurrent[2];
    }
}
} // namespace palix::fx
