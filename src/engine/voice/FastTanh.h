#pragma once

#include <emmintrin.h>

namespace palix
{

// tanh of four floats of 0 and above (NaN excluded) in single precision, lane by lane:
// tanh u = e / (e + 2) with e = expm1 (2u). 2u = k ln2 + r with |r| <= ln2 / 2 (the
// constant split in two so that k ln2 loses nothing), expm1 (r) by its series to r^7 / 7!
// (the next term is below 2e-8 of the result), e = 2^k (expm1 (r) + 1) - 1 where k > 0.
// Within 1.1e-7 of the exact value over the whole range (2.2e-7 relative where that is
// larger); from u = 9.5 on (where the float nearest tanh is 1 already) the result is 1
// exactly, for every larger value and infinity too.
inline __m128 tanhNonNegative4 (__m128 u) noexcept
{
    constexpr float ln2Hi = 0.693359375f, ln2Lo = -2.12194440e-4f, invLn2 = 1.44269504f;
    const __m128 one = _mm_set1_ps (1.0f);
    const __m128 a = _mm_min_ps (u, _mm_set1_ps (9.5f));
    const __m128 y = _mm_add_ps (a, a);
    const __m128i k = _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (y, _mm_set1_ps (invLn2)), _mm_set1_ps (0.5f)));
    const __m128 kf = _mm_cvtepi32_ps (k);
    const __m128 r = _mm_sub_ps (_mm_sub_ps (y, _mm_mul_ps (kf, _mm_set1_ps (ln2Hi))), _mm_mul_ps (kf, _mm_set1_ps (ln2Lo)));

    const auto term = [r] (__m128 p, float c) noexcept { return _mm_add_ps (_mm_mul_ps (p, r), _mm_set1_ps (c)); };
    __m128 p = _mm_set1_ps (1.0f / 5040.0f);
    p = term (p, 1.0f / 720.0f);
    p = term (p, 1.0f / 120.0f);
    p = term (p, 1.0f / 24.0f);
    p = term (p, 1.0f / 6.0f);
    p = term (p, 0.5f);
    const __m128 em1r = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (p, r), r), r);

    // 2^k from its exponent bits; lanes with k = 0 keep expm1 (r) as it is.
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (k, _mm_set1_epi32 (127)), 23));
    const __m128 scaled = _mm_sub_ps (_mm_mul_ps (scale, _mm_add_ps (em1r, one)), one);
    const __m128 positive = _mm_castsi128_ps (_mm_cmpgt_epi32 (k, _mm_setzero_si128()));
    const __m128 e = _mm_or_ps (_mm_and_ps (positive, scaled), _mm_andnot_ps (positive, em1r));
    return _mm_div_ps (e, _mm_add_ps (e, _mm_set1_ps (2.0f)));
}

} // namespace palix
