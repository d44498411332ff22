#pragma once

// Four table reads at once (SSE2), lane by lane the same operations in the same order
// as the scalar readPhase, readLevel and nextUnisonPhase, so that both give identical
// samples.
#include <emmintrin.h>

#include <cstdint>

namespace palix::vec
{

// The vector constants of the reads, kept in memory out of the compiler's sight: the
// arithmetic then takes them as memory operands instead of building each one anew
// (a scalar load and a shuffle) wherever registers run short in a long loop.
// Eight of each, for the widest lanes.
struct Constants
{
    alignas (32) float one[8];
    alignas (32) float half[8];
    alignas (32) float cyclesPerRadian[8];
    alignas (32) float tableSize[8];
    alignas (32) float tableLast[8];
    alignas (32) float wholeFrom[8];
    alignas (32) float fmScale[8];
};
extern const Constants constants;

inline __m128 constant (const float* c) noexcept { return _mm_load_ps (c); }

// What vector lanes without a table level read (2049 zeros and room for a read past the
// guard sample); never used for their output.
extern const float silentLevel[2049 + 7];

inline __m128 select (__m128 mask, __m128 a, __m128 b) noexcept
{
    return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b));
}

// readPhase (phase, cycles): the sum reduced to [0, 1), 0 where it is not a number.
inline __m128 readPhase (__m128 phase, __m128 cycles) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = constant (constants.one);
    const __m128 sum = _mm_add_ps (phase, cycles);
    // sum - floor(sum) by truncation (a sum already in [0, 1) truncates to 0 and comes
    // back unchanged); where the truncation cannot hold the value (|sum| of 2^31 and
    // more, infinities, NaN) the remainder comes out negative or at least 1, and the
    // read falls to 0 as the exact reduction makes it.
    const __m128 whole = _mm_cvtepi32_ps (_mm_cvttps_epi32 (sum));
    __m128 rest = _mm_sub_ps (sum, _mm_sub_ps (whole, _mm_and_ps (_mm_cmpgt_ps (whole, sum), one)));
    rest = _mm_andnot_ps (_mm_cmpge_ps (rest, one), rest);
    return _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (rest, zero), _mm_cmplt_ps (rest, one)), rest);
}

// readLevel of each lane's own level (2048 samples and a guard sample) at a phase in [0, 1).
// Two neighbouring floats into the low half (the high half zero), from any address: the
// 64-bit integer move's pointer type is declared unaligned, where a double load is not.
inline __m128 loadPair (const float* p) noexcept
{
    return _mm_castsi128_ps (_mm_loadl_epi64 ((const __m128i*) (const void*) p));
}

inline __m128 readLevels (const float* const* levels, __m128 p) noexcept
{
    const __m128 xs = _mm_mul_ps (p, constant (constants.tableSize));
    const __m128i index = _mm_cvttps_epi32 (_mm_min_ps (xs, constant (constants.tableLast)));
    const __m128 frac = _mm_sub_ps (xs, _mm_cvtepi32_ps (index));
    // The indices lie in [0, 2047]: two at a time through a 64-bit move, split without
    // sign extension.
    const auto low = (uint64_t) _mm_cvtsi128_si64 (index);
    const auto high = (uint64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (index, index));
    const auto i0 = (uint32_t) low, i1 = (uint32_t) (low >> 32);
    const auto i2 = (uint32_t) high, i3 = (uint32_t) (high >> 32);
    // Each lane's two neighbouring samples in one load.
    const __m128 q0 = loadPair (levels[0] + i0);
    const __m128 q1 = loadPair (levels[1] + i1);
    const __m128 q2 = loadPair (levels[2] + i2);
    const __m128 q3 = loadPair (levels[3] + i3);
    const __m128 t01 = _mm_unpacklo_ps (q0, q1), t23 = _mm_unpacklo_ps (q2, q3);
    const __m128 a = _mm_movelh_ps (t01, t23);
    const __m128 b = _mm_movehl_ps (t23, t01);
    return _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), frac));
}

// The sample `at` floats past `base`, the address worked out as an integer, so that one
// base can serve tables that lie apart.
inline const float* offsetFrom (const float* base, uint32_t at) noexcept
{
    return reinterpret_cast<const float*> (reinterpret_cast<std::uintptr_t> (base) + (std::uintptr_t) at * sizeof (float));
}

// Two neighbouring floats at p into the high half of x (its low half kept).
inline __m128 loadPairHigh (__m128 x, const float* p) noexcept
{
    return _mm_loadh_pi (x, reinterpret_cast<const __m64*> (p));
}

// readLevels of lanes whose levels lie at `offsets` floats past one base (each offset at
// most 2^31): the same reads, without a pointer per lane.
inline __m128 readLevelsAt (const float* base, __m128i offsets, __m128 p) noexcept
{
    const __m128 xs = _mm_mul_ps (p, constant (constants.tableSize));
    const __m128i index = _mm_cvttps_epi32 (_mm_min_ps (xs, constant (constants.tableLast)));
    const __m128 frac = _mm_sub_ps (xs, _mm_cvtepi32_ps (index));
    const __m128i at = _mm_add_epi32 (index, offsets);
    const auto low = (uint64_t) _mm_cvtsi128_si64 (at);
    const auto high = (uint64_t) _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (at, at));
    // [a0 b0 a1 b1] and [a2 b2 a3 b3], a the sample at each lane's index and b the next.
    const __m128 q01 = loadPairHigh (loadPair (offsetFrom (base, (uint32_t) low)), offsetFrom (base, (uint32_t) (low >> 32)));
    const __m128 q23 = loadPairHigh (loadPair (offsetFrom (base, (uint32_t) high)), offsetFrom (base, (uint32_t) (high >> 32)));
    const __m128 a = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (2, 0, 2, 0));
    const __m128 b = _mm_shuffle_ps (q01, q23, _MM_SHUFFLE (3, 1, 3, 1));
    return _mm_add_ps (a, _mm_mul_ps (_mm_sub_ps (b, a), frac));
}

// nextUnisonPhase (p, inc): moved on and wrapped below 1, 0 where no longer finite.
inline __m128 nextUnisonPhase (__m128 p, __m128 inc) noexcept
{
    const __m128 one = constant (constants.one);
    const __m128 up = _mm_add_ps (p, inc);
    const __m128 wraps = _mm_cmpge_ps (up, one);
    // From 2^23 on every float is whole: up - floor(up) is 0 (and NaN for +inf).
    const __m128 whole = _mm_cmpge_ps (up, constant (constants.wholeFrom));
    const __m128 rest = _mm_andnot_ps (whole, _mm_sub_ps (up, _mm_cvtepi32_ps (_mm_cvttps_epi32 (up))));
    const __m128 r = select (wraps, rest, up);
    const __m128 finite = _mm_cmpeq_ps (_mm_sub_ps (r, r), _mm_setzero_ps());
    return _mm_and_ps (finite, r);
}

// nextUnisonPhase for a phase and an increment both in [0, 1): the sum lies in [0, 2),
// where taking off its whole part is exactly what the wrap does. Lanes with no copy
// hold phase and increment 0 and stay at 0.
inline __m128 nextPlainPhase (__m128 p, __m128 inc) noexcept
{
    const __m128 up = _mm_add_ps (p, inc);
    return _mm_sub_ps (up, _mm_cvtepi32_ps (_mm_cvttps_epi32 (up)));
}

} // namespace palix::vec
