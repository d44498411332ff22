// The master gain and the soft clipper of the output, four float lanes at a time (the
// baseline), and the choice between these and eight lanes (SoftClipAvx2.cpp).
#include "processor/SoftClip.h"
#include "engine/voice/FastTanh.h"
#include "engine/voice/VectorPath.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>

namespace palix
{
namespace
{
// The gain (when `scale`) and the soft clipper, four samples at a time: |x| above 0.8
// becomes 0.8 + 0.2 tanh ((|x| - 0.8) / 0.2) with x's sign (within 6e-8 of the exact
// value, a float's last place near 1); |x| of 0.8 and below, and NaN, pass as they are.
// `largest` takes the largest |x| before the clipper, `after` the largest after it
// (NaN left out of both).
struct SoftClip
{
    static constexpr float knee = 0.8f;
    static constexpr float h = 1.0f - knee;

    __m128 gain;
    bool scale;

    // Scales v; its magnitude and the lanes over the knee.
    __m128 prepare (__m128& v, __m128& largest, __m128& over) const noexcept
    {
        if (scale)
            v = _mm_mul_ps (v, gain);
        const __m128 a = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF)));
        largest = _mm_max_ps (a, largest);
        over = _mm_cmpgt_ps (a, _mm_set1_ps (knee));
        return a;
    }

    static __m128 clip (__m128 v, __m128 a, __m128 over) noexcept
    {
        const __m128 kneeV = _mm_set1_ps (knee);
        const __m128 u = _mm_max_ps (_mm_mul_ps (_mm_sub_ps (a, kneeV), _mm_set1_ps (1.0f / h)), _mm_setzero_ps());
        const __m128 t = tanhNonNegative4 (u);
        const __m128 sign = _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 ((int) 0x80000000u)));
        const __m128 clipped = _mm_or_ps (_mm_add_ps (kneeV, _mm_mul_ps (_mm_set1_ps (h), t)), sign);
        return _mm_or_ps (_mm_and_ps (over, clipped), _mm_andnot_ps (over, v));
    }

    static __m128 magnitude (__m128 v) noexcept { return _mm_and_ps (v, _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF))); }

    // Four samples; whether v changed.
    bool run (__m128& v, __m128& largest, __m128& after) const noexcept
    {
        __m128 over;
        const __m128 a = prepare (v, largest, over);
        if (_mm_movemask_ps (over) == 0)
        {
            after = _mm_max_ps (a, after);
            return scale;
        }
        v = clip (v, a, over);
        after = _mm_max_ps (magnitude (v), after);
        return true;
    }
};

// Eight samples (already scaled) with a lane over the knee through the clipper, stored
// at x. Rare, and kept out of the loop below so that the clipper's constants do not
// crowd its registers.
#if defined(_MSC_VER)
__declspec (noinline)
#else
__attribute__ ((noinline))
#endif
void clipEight (float* x, __m128 v0, __m128 v1, __m128 a0, __m128 a1, __m128 over0, __m128 over1) noexcept
{
    _mm_storeu_ps (x, SoftClip::clip (v0, a0, over0));
    _mm_storeu_ps (x + 4, SoftClip::clip (v1, a1, over1));
}

float largestLane (__m128 v) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    return std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
}
} // namespace

// The gain and the soft clipper over one channel, eight samples at a time (two
// independent groups of four, so that their tanh overlap), then four, then the last
// few padded with zeros: every sample goes through the same operations. Returns the
// largest |x| before and after the clipper (NaN left out).
ClipPeaks gainAndSoftClipSse2 (float* x, int n, bool scale, float gain) noexcept
{
    const SoftClip c { _mm_set1_ps (gain), scale };
    __m128 largest = _mm_setzero_ps(), after = _mm_setzero_ps();
    // Each group of four keeps its own largest values, so that the two groups' maxima
    // do not wait for each other (NaN stays out of each, as of the sum of both).
    __m128 largest1 = _mm_setzero_ps(), after1 = _mm_setzero_ps();
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        __m128 v0 = _mm_loadu_ps (x + j), v1 = _mm_loadu_ps (x + j + 4), over0, over1;
        const __m128 a0 = c.prepare (v0, largest, over0);
        const __m128 a1 = c.prepare (v1, largest1, over1);
        if (_mm_movemask_ps (_mm_or_ps (over0, over1)) != 0)
        {
            clipEight (x + j, v0, v1, a0, a1, over0, over1);
            after = _mm_max_ps (SoftClip::magnitude (_mm_loadu_ps (x + j)), after);
            after1 = _mm_max_ps (SoftClip::magnitude (_mm_loadu_ps (x + j + 4)), after1);
            continue;
        }
        after = _mm_max_ps (a0, after);
        after1 = _mm_max_ps (a1, after1);
        if (! scale)
            continue;
        _mm_storeu_ps (x + j, v0);
        _mm_storeu_ps (x + j + 4, v1);
    }
    largest = _mm_max_ps (largest1, largest);
    after = _mm_max_ps (after1, after);
    for (; j + 4 <= n; j += 4)
    {
        __m128 v = _mm_loadu_ps (x + j);
        if (c.run (v, largest, after))
            _mm_storeu_ps (x + j, v);
    }
    if (j < n)
    {
        alignas (16) float rest[4] = {};
        std::memcpy (rest, x + j, sizeof (float) * (size_t) (n - j));
        __m128 v = _mm_load_ps (rest);
        if (c.run (v, largest, after))
        {
            _mm_store_ps (rest, v);
            std::memcpy (x + j, rest, sizeof (float) * (size_t) (n - j));
        }
    }
    return { largestLane (largest), largestLane (after) };
}

ClipPeaks gainAndSoftClip (float* x, int n, bool scale, float gain) noexcept
{
    if (simd::activePath() == simd::Path::avx2)
        return gainAndSoftClipAvx2 (x, n, scale, gain);
    return gainAndSoftClipSse2 (x, n, scale, gain);
}

} // namespace palix
