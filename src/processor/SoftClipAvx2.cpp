// The master gain and soft clipper at eight float lanes (AVX2), taken at run time where the
// processor has AVX2 (SoftClip.h). Every lane performs the baseline's float operations in
// its order (no operation is fused: FMA is not enabled here), so the samples and peaks are
// the same bit for bit. Only the functions below the target switch are compiled for AVX2.
#include "processor/SoftClip.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

#if defined(__clang__)
 #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
#elif defined(__GNUC__)
 #pragma GCC push_options
 #pragma GCC target ("avx2")
#endif

namespace palix
{
namespace
{
constexpr float knee = 0.8f;
constexpr float h = 1.0f - knee;

// tanhNonNegative4 (FastTanh.h) in eight lanes, operation for operation.
__m256 tanhNonNegative8 (__m256 u) noexcept
{
    constexpr float ln2Hi = 0.693359375f, ln2Lo = -2.12194440e-4f, invLn2 = 1.44269504f;
    const __m256 one = _mm256_set1_ps (1.0f);
    const __m256 a = _mm256_min_ps (u, _mm256_set1_ps (9.5f));
    const __m256 y = _mm256_add_ps (a, a);
    const __m256i k = _mm256_cvttps_epi32 (_mm256_add_ps (_mm256_mul_ps (y, _mm256_set1_ps (invLn2)), _mm256_set1_ps (0.5f)));
    const __m256 kf = _mm256_cvtepi32_ps (k);
    const __m256 r = _mm256_sub_ps (_mm256_sub_ps (y, _mm256_mul_ps (kf, _mm256_set1_ps (ln2Hi))),
                                    _mm256_mul_ps (kf, _mm256_set1_ps (ln2Lo)));

    const auto term = [r] (__m256 p, float c) noexcept { return _mm256_add_ps (_mm256_mul_ps (p, r), _mm256_set1_ps (c)); };
    __m256 p = _mm256_set1_ps (1.0f / 5040.0f);
    p = term (p, 1.0f / 720.0f);
    p = term (p, 1.0f / 120.0f);
    p = term (p, 1.0f / 24.0f);
    p = term (p, 1.0f / 6.0f);
    p = term (p, 0.5f);
    const __m256 em1r = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (p, r), r), r);

    const __m256 scale = _mm256_castsi256_ps (_mm256_slli_epi32 (_mm256_add_epi32 (k, _mm256_set1_epi32 (127)), 23));
    const __m256 scaled = _mm256_sub_ps (_mm256_mul_ps (scale, _mm256_add_ps (em1r, one)), one);
    const __m256 positive = _mm256_castsi256_ps (_mm256_cmpgt_epi32 (k, _mm256_setzero_si256()));
    const __m256 e = _mm256_or_ps (_mm256_and_ps (positive, scaled), _mm256_andnot_ps (positive, em1r));
    return _mm256_div_ps (e, _mm256_add_ps (e, _mm256_set1_ps (2.0f)));
}

__m256 magnitude (__m256 v) noexcept { return _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7FFFFFFF))); }

// The lanes over the knee through the clipper (the others as they are).
__m256 clip (__m256 v, __m256 a, __m256 over) noexcept
{
    const __m256 kneeV = _mm256_set1_ps (knee);
    const __m256 u = _mm256_max_ps (_mm256_mul_ps (_mm256_sub_ps (a, kneeV), _mm256_set1_ps (1.0f / h)), _mm256_setzero_ps());
    const __m256 t = tanhNonNegative8 (u);
    const __m256 sign = _mm256_and_ps (v, _mm256_castsi256_ps (_mm256_set1_epi32 ((int) 0x80000000u)));
    const __m256 clipped = _mm256_or_ps (_mm256_add_ps (kneeV, _mm256_mul_ps (_mm256_set1_ps (h), t)), sign);
    return _mm256_or_ps (_mm256_and_ps (over, clipped), _mm256_andnot_ps (over, v));
}

#if defined(_MSC_VER)
__declspec (noinline)
#else
__attribute__ ((noinline))
#endif
// Eight samples with a lane over the knee, stored at x; kept out of the loop (see the baseline's).
void clipAt (float* x, __m256 v, __m256 a, __m256 over) noexcept
{
    _mm256_storeu_ps (x, clip (v, a, over));
}

struct Pass
{
    __m256 gain;
    bool scale;

    // Eight samples at x; their largest |x| before and after the clipper into the two.
    void run (float* x, __m256& largest, __m256& after) const noexcept
    {
        __m256 v = _mm256_loadu_ps (x);
        if (scale)
            v = _mm256_mul_ps (v, gain);
        const __m256 a = magnitude (v);
        largest = _mm256_max_ps (a, largest);
        const __m256 over = _mm256_cmp_ps (a, _mm256_set1_ps (knee), _CMP_GT_OS);
        if (_mm256_movemask_ps (over) != 0)
        {
            clipAt (x, v, a, over);
            after = _mm256_max_ps (magnitude (_mm256_loadu_ps (x)), after);
            return;
        }
        after = _mm256_max_ps (a, after);
        if (scale)
            _mm256_storeu_ps (x, v);
    }
};

float largestLane (__m256 v) noexcept
{
    alignas (32) float lanes[8];
    _mm256_store_ps (lanes, v);
    float m = lanes[0];
    for (int i = 1; i < 8; ++i)
        m = std::max (m, lanes[i]);
    return m;
}
} // namespace

ClipPeaks gainAndSoftClipAvx2 (float* x, int n, bool scale, float gain) noexcept
{
    const Pass pass { _mm256_set1_ps (gain), scale };
    // Two groups of eight keep their own peaks, so that their maxima do not wait for each other.
    __m256 largest0 = _mm256_setzero_ps(), after0 = _mm256_setzero_ps();
    __m256 largest1 = _mm256_setzero_ps(), after1 = _mm256_setzero_ps();
    int j = 0;
    for (; j + 16 <= n; j += 16)
    {
        pass.run (x + j, largest0, after0);
        pass.run (x + j + 8, largest1, after1);
    }
    for (; j + 8 <= n; j += 8)
        pass.run (x + j, largest0, after0);
    if (j < n)
    {
        // The last few padded with zeros, through the same operations.
        alignas (32) float rest[8] = {};
        std::memcpy (rest, x + j, sizeof (float) * (size_t) (n - j));
        pass.run (rest, largest1, after1);
        std::memcpy (x + j, rest, sizeof (float) * (size_t) (n - j));
    }
    const __m256 largest = _mm256_max_ps (largest1, largest0);
    const __m256 after = _mm256_max_ps (after1, after0);
    const ClipPeaks peaks { largestLane (largest), largestLane (after) };
    _mm256_zeroupper();
    return peaks;
}

} // namespace palix

#if defined(__clang__)
 #pragma clang attribute pop
#elif defined(__GNUC__)
 #pragma GCC pop_options
#endif
