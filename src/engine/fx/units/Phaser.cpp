#include "engine/fx/units/Phaser.h"

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/HeapUnit.h"

#include <algorithm>
#include <cmath>

namespace palix::fx
{
namespace
{
    constexpr double pi = 3.141592653589793;
}

float allpassChain (float x, float* states, float a, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float y = a * x + states[i];
        states[i] = x - a * y;
        x = y;
    }
    return x;
}

void Phaser::prepare (double sr) noexcept
{
    sampleRate = (float) sr;
    centreCoef = (float) (1.0 - std::exp (-8.0 / (sr * 0.02)));
    reset();
}

void Phaser::update (float rate, float d, float fb, float st, float centre) noexcept
{
    lfo.rate = phaserRateHz (clamp01 (rate)) / sampleRate;
    depth = clamp01 (d) * 2.5f;
    feedback = clamp01 (fb) * 0.85f;
    stages = phaserStageCount (st);
    targetCentre = phaserCenterHz (centre);
}

void Phaser::reset() noexcept
{
    states.fill (0.0f);
    lastLeft = lastRight = 0.0f;
    lfo.restart();
    countdown = 0;
    smoothedCentre = targetCentre;
}

float Phaser::coefficientFor (float phase) const noexcept
{
    double f = std::exp2 (std::sin (2.0 * pi * (double) phase) * (double) depth) * (double) smoothedCentre;
    f = std::clamp (f, 30.0, 0.45 * (double) sampleRate);
    const double t = std::tan (pi * f / (double) sampleRate);
    return (float) ((t - 1.0) / (t + 1.0));
}

#if PALIX_FX_LFO_SSE2
namespace
{
    // sin (2 pi t) of the two lanes of t (cycles, each within -0.25..0.25), in double: the
    // LFO sine's series without its rounding to float.
    inline __m128d sineOfCycles (__m128d t) noexcept
    {
        const __m128d t2 = _mm_mul_pd (t, t);
        __m128d s = _mm_load_pd (lfosine::seriesLanes[0].v);
        for (int k = 1; k < 10; ++k)
            s = _mm_add_pd (_mm_mul_pd (s, t2), _mm_load_pd (lfosine::seriesLanes[k].v));
        return _mm_mul_pd (s, t);
    }

    // Two lanes of phases (cycles, 0..1) folded into -0.25..0.25 with the same sine, as
    // the LFO sine folds them.
    inline __m128d foldedCycles (__m128d t) noexcept
    {
        const auto pick = [] (__m128d mask, __m128d yes, __m128d no) noexcept
        { return _mm_or_pd (_mm_and_pd (mask, yes), _mm_andnot_pd (mask, no)); };
        const auto fold = [] (int i) noexcept { return _mm_load_pd (lfosine::foldLanes[i].v); };
        t = _mm_sub_pd (t, _mm_and_pd (_mm_cmpgt_pd (t, fold (0)), fold (4)));
        t = pick (_mm_cmpgt_pd (t, fold (1)), _mm_sub_pd (fold (0), t), t);
        return pick (_mm_cmplt_pd (t, fold (2)), _mm_sub_pd (fold (3), t), t);
    }
} // namespace
#endif

void Phaser::renewCoefficients() noexcept
{
    countdown = 7;
    smoothedCentre += (targetCentre - smoothedCentre) * centreCoef;
    const float phaseL = lfo.phase, phaseR = lfoPhaseAhead (lfo.phase, 0.25f);
#if PALIX_FX_LFO_SSE2
    // coefficientFor of both phases with the sines as series: the sweep's sine of each
    // phase, then tan x = sin x / cos x of the allpass angle x = pi f / rate, whose sine
    // and cosine are the series at f / (2 rate) and a quarter cycle less. The doubles are
    // within a few units in their last place of the library's, so the coefficients are
    // the same floats all but never a last bit apart.
    double sweep[2];
    _mm_storeu_pd (sweep, sineOfCycles (foldedCycles (_mm_cvtps_pd (_mm_setr_ps (phaseL, phaseR, 0.0f, 0.0f)))));
    const double rate = (double) sampleRate;
    const auto angle = [&] (double s) noexcept
    {
        const double f = std::clamp (std::exp2 (s * (double) depth) * (double) smoothedCentre, 30.0, 0.45 * rate);
        return f / (2.0 * rate); // cycles, 30 / (2 rate) .. 0.225
    };
    const double xL = angle (sweep[0]), xR = angle (sweep[1]);
    const __m128d quarter = _mm_set1_pd (0.25);
    const __m128d sines = sineOfCycles (_mm_setr_pd (xL, xR));
    const __m128d cosines = sineOfCycles (_mm_sub_pd (quarter, _mm_setr_pd (xL, xR)));
    const __m128d a = _mm_div_pd (_mm_sub_pd (sines, cosines), _mm_add_pd (sines, cosines));
    const __m128 af = _mm_cvtpd_ps (a);
    coefs[0] = _mm_cvtss_f32 (af);
    coefs[1] = _mm_cvtss_f32 (_mm_shuffle_ps (af, af, 1));
#else
    coefs[0] = coefficientFor (phaseL);
    coefs[1] = coefficientFor (phaseR);
#endif
}
} // namespace palix::fx
