#pragma once

#include "engine/fx/units/Lfo.h"

namespace palix::fx
{
// lfoSinePair of n phase pairs (a[i], b[i]) into (sineA[i], sineB[i]), each result to the
// bit as lfoSinePair gives it. The series of one pair is a chain of ten dependent steps;
// four pairs run side by side here, so that their chains overlap.
inline void lfoSinePairs (const float* a, const float* b, float* sineA, float* sineB, int n) noexcept
{
    int i = 0;
#if PALIX_FX_LFO_SSE2
    const auto pick = [] (__m128d mask, __m128d yes, __m128d no) noexcept
    { return _mm_or_pd (_mm_and_pd (mask, yes), _mm_andnot_pd (mask, no)); };
    const auto fold = [] (int k) noexcept { return _mm_load_pd (lfosine::foldLanes[k].v); };
    const auto series = [] (int k) noexcept { return _mm_load_pd (lfosine::seriesLanes[k].v); };
    const __m128d half = fold (0), quarter = fold (1), minusQuarter = fold (2), minusHalf = fold (3), one = fold (4);
    const auto folded = [&] (float pa, float pb) noexcept
    {
        __m128d t = _mm_cvtps_pd (_mm_setr_ps (pa, pb, 0.0f, 0.0f));
        t = _mm_sub_pd (t, _mm_and_pd (_mm_cmpgt_pd (t, half), one));
        t = pick (_mm_cmpgt_pd (t, quarter), _mm_sub_pd (half, t), t);
        return pick (_mm_cmplt_pd (t, minusQuarter), _mm_sub_pd (minusHalf, t), t);
    };
    const auto store = [&] (int k, __m128d s, __m128d t) noexcept
    {
        const __m128 f = _mm_cvtpd_ps (_mm_mul_pd (s, t));
        sineA[k] = _mm_cvtss_f32 (f);
        sineB[k] = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
    };
    for (; i + 4 <= n; i += 4)
    {
        const __m128d t0 = folded (a[i], b[i]), t1 = folded (a[i + 1], b[i + 1]);
        const __m128d t2 = folded (a[i + 2], b[i + 2]), t3 = folded (a[i + 3], b[i + 3]);
        const __m128d q0 = _mm_mul_pd (t0, t0), q1 = _mm_mul_pd (t1, t1);
        const __m128d q2 = _mm_mul_pd (t2, t2), q3 = _mm_mul_pd (t3, t3);
        __m128d s0 = series (0), s1 = s0, s2 = s0, s3 = s0;
        for (int k = 1; k < 10; ++k)
        {
            const __m128d c = series (k);
            s0 = _mm_add_pd (_mm_mul_pd (s0, q0), c);
            s1 = _mm_add_pd (_mm_mul_pd (s1, q1), c);
            s2 = _mm_add_pd (_mm_mul_pd (s2, q2), c);
            s3 = _mm_add_pd (_mm_mul_pd (s3, q3), c);
        }
        store (i, s0, t0);
        store (i + 1, s1, t1);
        store (i + 2, s2, t2);
        store (i + 3, s3, t3);
    }
#endif
    for (; i < n; ++i)
        lfoSinePair (a[i], b[i], sineA[i], sineB[i]);
}
} // namespace palix::fx
