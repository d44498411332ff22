/*
 * Carries four floats through arithmetic, comparison, lane shuffles and fast log2/exp2 as one
 * value. Values come in through of, fill or load, are combined by the operators and friend
 * functions, and leave through store, lane or sum. PALIX_FX_LANES_SSE2 picks one of two bodies
 * with the same interface; a build may define it beforehand to choose for itself. The type of v
 * differs between them, so code that touches v directly works with one body only. A change to an
 * operation in one body needs its match in the other.
 */
#pragma once

// Four float lanes for the per-sample work of units that run several filters or bands
// side by side (MULTIBAND). On x86-64 (which every supported host runs) the lanes are
// one SSE2 register, so the lanes' values never leave the registers for memory between
// the steps of a sample; elsewhere they are four plain floats.

#include "engine/fx/units/DetectorMath.h"

#include <array>
#include <cstdint>

#ifndef PALIX_FX_LANES_SSE2
 #if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
  #define PALIX_FX_LANES_SSE2 1
 #else
  #define PALIX_FX_LANES_SSE2 0
 #endif
#endif
#if PALIX_FX_LANES_SSE2
 #include <emmintrin.h>
#endif

namespace palix::fx
{
// A default-made Lanes4 holds indeterminate lanes; fill it before reading.
struct Lanes4
{
#if PALIX_FX_LANES_SSE2
    __m128 v;

    static Lanes4 of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    static Lanes4 fill (float x) noexcept { return { _mm_set1_ps (x) }; }
    // The unaligned load is needed because a std::array of floats promises only the alignment of a
    // float.
    static Lanes4 load (const std::array<float, 4>& a) noexcept { return { _mm_loadu_ps (a.data()) }; }
    void store (std::array<float, 4>& a) const noexcept { _mm_storeu_ps (a.data(), v); }

    friend Lanes4 operator+ (Lanes4 a, Lanes4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Lanes4 operator- (Lanes4 a, Lanes4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Lanes4 operator* (Lanes4 a, Lanes4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Lanes4 operator/ (Lanes4 a, Lanes4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    // min (a, b) is a where a < b, else b; max the same the other way (as minps, maxps)
    friend Lanes4 min (Lanes4 a, Lanes4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    friend Lanes4 max (Lanes4 a, Lanes4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    // -0.0f has only the sign bit set, so and-not clears that bit and leaves the rest: -0 becomes
    // +0 and NaN stays NaN.
    friend Lanes4 abs (Lanes4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    // per lane: a > b ? yes : no
    friend Lanes4 selectGreater (Lanes4 a, Lanes4 b, Lanes4 yes, Lanes4 no) noexcept
    {
        // The mask is all ones where a > b and all zeros elsewhere; a NaN on either side compares
        // false and so picks no.
        const __m128 m = _mm_cmpgt_ps (a.v, b.v);
        return { _mm_or_ps (_mm_and_ps (m, yes.v), _mm_andnot_ps (m, no.v)) };
    }
    float lane (int i) const noexcept
    {
        // The aligned store below needs 16-byte alignment. The index wraps, so lane (5) reads lane
        // 1.
        alignas (16) float a[4];
        _mm_store_ps (a, v);
        return a[i & 3];
    }
    // Adds (0 + 2) + (1 + 3). Float addition depends on its order, so the plain version adds in
    // the same one.
    float sum() const noexcept
    {
        const __m128 h = _mm_add_ps (v, _mm_movehl_ps (v, v)); // (0 + 2, 1 + 3)
        return _mm_cvtss_f32 (_mm_add_ss (h, _mm_shuffle_ps (h, h, 1)));
    }
    // (a0, a0, a2, a2) and (a1, a1, a3, a3)
    Lanes4 evenPairs() const noexcept { return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (2, 2, 0, 0)) }; }
    Lanes4 oddPairs() const noexcept { return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 1, 1)) }; }
    // (a0, b0, b1, b1) and (a2, b2, b3, b3)
    static Lanes4 leftOf (Lanes4 a, Lanes4 b) noexcept
    {
        const __m128 t = _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (1, 0, 0, 0)); // a0 a0 b0 b1
        // _MM_SHUFFLE lists the highest lane first, so this takes lanes 0, 2, 3, 3 of t. One
        // shuffle cannot do it alone, as its two low lanes must come from the first operand.
        return { _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 2, 0)) };
    }
    static Lanes4 rightOf (Lanes4 a, Lanes4 b) noexcept
    {
        const __m128 t = _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 2, 2, 2)); // a2 a2 b2 b3
        return { _mm_shuffle_ps (t, t, _MM_SHUFFLE (3, 3, 2, 0)) };
    }

    // fastLog2 and fastExp2 (DetectorMath.h) on every lane, step for step.
    friend Lanes4 fastLog2 (Lanes4 x) noexcept
    {
        // Splits x into exponent and mantissa. The sign bit is masked off, so a negative x gives
        // the result of its magnitude, and 0 gives -127.
        const __m128i bits = _mm_castps_si128 (x.v);
        const __m128i exponent = _mm_sub_epi32 (_mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (0xFF)),
                                                _mm_set1_epi32 (127));
        Lanes4 e { _mm_cvtepi32_ps (exponent) };
        // The mantissa bits under an exponent field of 127 read as a float in 1..2.
        Lanes4 m { _mm_castsi128_ps (_mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF)),
                                                   _mm_set1_epi32 (0x3F800000))) };
        // Above the square root of 2 the mantissa is halved and the exponent raised by one, which
        // keeps m near 1 and s small. For x = 12, m = 1.5 and e = 3 become 0.75 and 4.
        const Lanes4 high { _mm_and_ps (_mm_cmpgt_ps (m.v, _mm_set1_ps (1.41421356f)), _mm_set1_ps (1.0f)) };
        m = m * (fill (1.0f) - fill (0.5f) * high);
        e = e + high;
        const Lanes4 s = (m - fill (1.0f)) / (m + fill (1.0f));
        const Lanes4 s2 = s * s, s4 = s2 * s2;
        // The odd series of log2 (m) in s, with factors 2 / (k ln 2) for k = 1, 3, 5, 7, 9. For x
        // = 12, s is -1/7 and the sum 4 - 0.415 = 3.585.
        return e + s * ((fill (2.88539008f) + s2 * fill (0.961796694f))
                        + s4 * ((fill (0.577078016f) + s2 * fill (0.412198583f)) + s4 * fill (0.320598898f)));
    }
    friend Lanes4 fastExp2 (Lanes4 x) noexcept
    {
        x = min (max (fill (-126.0f), x), fill (126.0f)); // in this order NaN gives -126
        // Rounds x to the nearest integer. The clamp keeps x + 126.5 positive, so truncation acts
        // as floor: 2.7 gives 129, less 126 is 3, and f becomes -0.3.
        const __m128i i = _mm_sub_epi32 (_mm_cvttps_epi32 ((x + fill (126.5f)).v), _mm_set1_epi32 (126));
        const Lanes4 f = x - Lanes4 { _mm_cvtepi32_ps (i) };
        const Lanes4 f2 = f * f;
        // The Taylor series of 2^f up to the sixth power, for f within about half of zero.
        const Lanes4 p = (fill (1.0f) + f * fill (0.693147181f))
                         + f2 * ((fill (0.240226507f) + f * fill (0.0555041087f))
                                 + f2 * ((fill (0.00961812911f) + f * fill (0.00133335581f)) + f2 * fill (0.000154035304f)));
        // Builds 2^i by writing i + 127 into the exponent field. The clamp holds that field in
        // 1..253, so it is neither subnormal nor infinite. For 2.7 this is 0.812 * 8, about 6.5.
        return p * Lanes4 { _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (i, _mm_set1_epi32 (127)), 23)) };
    }
#else
    std::array<float, 4> v;

    static Lanes4 of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static Lanes4 fill (float x) noexcept { return { { x, x, x, x } }; }
    static Lanes4 load (const std::array<float, 4>& a) noexcept { return { a }; }
    void store (std::array<float, 4>& a) const noexcept { a = v; }

    // Applies op to each pair of lanes. One-argument functions pass their vector twice and ignore
    // the second value.
    template <typename Op>
    static Lanes4 each (Lanes4 a, Lanes4 b, Op op) noexcept
    {
        return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } };
    }
    friend Lanes4 operator+ (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x + y; }); }
    friend Lanes4 operator- (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x - y; }); }
    friend Lanes4 operator* (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x * y; }); }
    friend Lanes4 operator/ (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x / y; }); }
    // The ternary returns y when either value is NaN, as minps does; std::min would return x.
    friend Lanes4 min (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    friend Lanes4 max (Lanes4 a, Lanes4 b) noexcept { return each (a, b, [] (float x, float y) { return x > y ? x : y; }); }
    friend Lanes4 abs (Lanes4 a) noexcept { return each (a, a, [] (float x, float) { return std::abs (x); }); }
    friend Lanes4 selectGreater (Lanes4 a, Lanes4 b, Lanes4 yes, Lanes4 no) noexcept
    {
        Lanes4 r;
        // As with the SSE2 mask, a NaN compares false and picks no.
        for (size_t k = 0; k < 4; ++k)
            r.v[k] = a.v[k] > b.v[k] ? yes.v[k] : no.v[k];
        return r;
    }
    float lane (int i) const noexcept { return v[(size_t) (i & 3)]; }
    float sum() const noexcept { return (v[0] + v[2]) + (v[1] + v[3]); }
    Lanes4 evenPairs() const noexcept { return of (v[0], v[0], v[2], v[2]); }
    Lanes4 oddPairs() const noexcept { return of (v[1], v[1], v[3], v[3]); }
    static Lanes4 leftOf (Lanes4 a, Lanes4 b) noexcept { return of (a.v[0], b.v[0], b.v[1], b.v[1]); }
    static Lanes4 rightOf (Lanes4 a, Lanes4 b) noexcept { return of (a.v[2], b.v[2], b.v[3], b.v[3]); }
    // The fx:: qualifier reaches the scalar function of DetectorMath.h rather than this friend.
    friend Lanes4 fastLog2 (Lanes4 x) noexcept { return each (x, x, [] (float a, float) { return fx::fastLog2 (a); }); }
    friend Lanes4 fastExp2 (Lanes4 x) noexcept { return each (x, x, [] (float a, float) { return fx::fastExp2 (a); }); }
#endif
};
} // namespace palix::fx
