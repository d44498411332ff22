#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace palix
{

// tanh of a float without a library call: expm1 (2|x|) in double (2^k times a series
// for the rest, whose next term is below 3e-17 of the result), tanh = e / (e + 2), rounded
// to float once. The library's float tanh is a last bit apart at the most (tested over
// the whole float range). NaN stays NaN; from |x| = 20 on the result is +-1 exactly, as
// the library's is.
inline float tanhFast (float x) noexcept
{
    const double a = std::fabs ((double) x);
    if (! (a < 20.0))
        return a >= 20.0 ? std::copysign (1.0f, x) : x;

    // 2a = k ln2 + r with |r| <= ln2 / 2 (k from 0 to 58).
    constexpr double ln2Hi = 0.6931471803691238, ln2Lo = 1.9082149292705877e-10, invLn2 = 1.4426950408889634;
    const double y = 2.0 * a;
    const auto k = (int) (y * invLn2 + 0.5);
    const double r = (y - (double) k * ln2Hi) - (double) k * ln2Lo;

    // expm1 (r), Taylor to r^13 / 13!.
    double p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    const double em1r = (p * r) * r + r;

    double e = em1r; // expm1 (2a)
    if (k > 0)
    {
        uint64_t bits = (uint64_t) (1023 + k) << 52;
        double scale;
        std::memcpy (&scale, &bits, sizeof scale);
        e = scale * (em1r + 1.0) - 1.0;
    }
    const auto t = (float) (e / (e + 2.0));
    return std::signbit (x) ? -t : t;
}

// tanhFast of two values at once, for x of 0 and above (NaN excluded): the same double
// operations in the same order, so each lane gives exactly what tanhFast gives.
inline __m128 tanhFastPair (__m128d x) noexcept
{
    constexpr double ln2Hi = 0.6931471803691238, ln2Lo = 1.9082149292705877e-10, invLn2 = 1.4426950408889634;
    const __m128d big = _mm_cmpge_pd (x, _mm_set1_pd (20.0));
    const __m128d a = _mm_min_pd (x, _mm_set1_pd (20.0));
    const __m128d y = _mm_mul_pd (_mm_set1_pd (2.0), a);
    const __m128i k = _mm_cvttpd_epi32 (_mm_add_pd (_mm_mul_pd (y, _mm_set1_pd (invLn2)), _mm_set1_pd (0.5)));
    const __m128d kd = _mm_cvtepi32_pd (k);
    const __m128d r = _mm_sub_pd (_mm_sub_pd (y, _mm_mul_pd (kd, _mm_set1_pd (ln2Hi))), _mm_mul_pd (kd, _mm_set1_pd (ln2Lo)));

    const auto term = [r] (__m128d p, double c) noexcept { return _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (c)); };
    __m128d p = _mm_set1_pd (1.0 / 6227020800.0);
    p = term (p, 1.0 / 479001600.0);
    p = term (p, 1.0 / 39916800.0);
    p = term (p, 1.0 / 3628800.0);
    p = term (p, 1.0 / 362880.0);
    p = term (p, 1.0 / 40320.0);
    p = term (p, 1.0 / 5040.0);
    p = term (p, 1.0 / 720.0);
    p = term (p, 1.0 / 120.0);
    p = term (p, 1.0 / 24.0);
    p = term (p, 1.0 / 6.0);
    p = term (p, 0.5);
    const __m128d em1r = _mm_add_pd (_mm_mul_pd (_mm_mul_pd (p, r), r), r);

    // 2^k from its exponent bits; lanes with k = 0 keep expm1 (r) as it is.
    const __m128i k64 = _mm_unpacklo_epi32 (k, _mm_setzero_si128());
    const __m128d scale = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (k64, _mm_set1_epi64x (1023)), 52));
    const __m128d scaled = _mm_sub_pd (_mm_mul_pd (scale, _mm_add_pd (em1r, _mm_set1_pd (1.0))), _mm_set1_pd (1.0));
    const __m128d positive = _mm_cmpgt_pd (kd, _mm_setzero_pd());
    const __m128d e = _mm_or_pd (_mm_and_pd (positive, scaled), _mm_andnot_pd (positive, em1r));
    const __m128d t = _mm_div_pd (e, _mm_add_pd (e, _mm_set1_pd (2.0)));
    const __m128d result = _mm_or_pd (_mm_and_pd (big, _mm_set1_pd (1.0)), _mm_andnot_pd (big, t));
    return _mm_cvtpd_ps (result);
}

// tanhFast of four floats of 0 and above (NaN excluded), lane by lane.
inline __m128 tanhFast4 (__m128 x) noexcept
{
    const __m128 low = tanhFastPair (_mm_cvtps_pd (x));
    const __m128 high = tanhFastPair (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
    return _mm_movelh_ps (low, high);
}

} // namespace palix
