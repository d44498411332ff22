#pragma once

// The vector operations of the voice lanes at eight lanes (AVX2, 256-bit vectors), under the
// names of the four-lane set (LaneVectors.h). Every lane performs the same float operations
// in the same order as the four-lane set and the per-sample loop; no operation is fused
// (FMA is not enabled), so the samples are the same bit for bit.
//
// Only for the source files compiled for AVX2, below their target switch and after every
// other header. Everything here lies in an unnamed namespace: each such file gets its own
// copy, and none can stand in for code of another file.
#include "engine/voice/VectorPhase.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <cstdint>

namespace palix::lanes
{
namespace
{
    struct Eight
    {
        using F = __m256;
        static constexpr int width = 8;
        static constexpr int alignment = 32;
        static constexpr int allLanes = 255;

        static F zero() noexcept { return _mm256_setzero_ps(); }
        static F set1 (float x) noexcept { return _mm256_set1_ps (x); }
        static F load (const float* p) noexcept { return _mm256_load_ps (p); }
        static F loadu (const float* p) noexcept { return _mm256_loadu_ps (p); }
        static void store (float* p, F v) noexcept { _mm256_store_ps (p, v); }
        static void storeu (float* p, F v) noexcept { _mm256_storeu_ps (p, v); }
        typedef float Plain __attribute__ ((vector_size (32), aligned (32)));
        static void storeValues (float* p, F v) noexcept { *reinterpret_cast<Plain*> (p) = (Plain) v; }

        static F add (F a, F b) noexcept { return _mm256_add_ps (a, b); }
        static F sub (F a, F b) noexcept { return _mm256_sub_ps (a, b); }
        static F mul (F a, F b) noexcept { return _mm256_mul_ps (a, b); }
        static F div (F a, F b) noexcept { return _mm256_div_ps (a, b); }
        static F bitAnd (F a, F b) noexcept { return _mm256_and_ps (a, b); }
        static F andNot (F a, F b) noexcept { return _mm256_andnot_ps (a, b); }
        // The predicates of the four-lane compares (cmplt, cmpgt, cmpge: ordered; cmpneq:
        // unordered, so a NaN differs from everything).
        static F lessThan (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LT_OS); }
        static F greaterThan (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OS); }
        static F atLeast (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OS); }
        static F notEqual (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_NEQ_UQ); }
        static F equal (F a, F b) noexcept { return _mm256_cmp_ps (a, b, _CMP_EQ_OQ); }
        static int signs (F a) noexcept { return _mm256_movemask_ps (a); }
        static F select (F mask, F a, F b) noexcept { return _mm256_or_ps (_mm256_and_ps (mask, a), _mm256_andnot_ps (mask, b)); }
        static F truncated (F x) noexcept { return _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (x)); }
        static F finiteMask (F x) noexcept { return equal (_mm256_sub_ps (x, x), _mm256_setzero_ps()); }

        static F one() noexcept { return _mm256_load_ps (vec::constants.one); }
        static F half() noexcept { return _mm256_load_ps (vec::constants.half); }
        static F cyclesPerRadian() noexcept { return _mm256_load_ps (vec::constants.cyclesPerRadian); }
        static F fmScale() noexcept { return _mm256_load_ps (vec::constants.fmScale); }

        static F maskOf (const bool* b) noexcept
        {
            return _mm256_castsi256_ps (_mm256_setr_epi32 (b[0] ? -1 : 0, b[1] ? -1 : 0, b[2] ? -1 : 0, b[3] ? -1 : 0, b[4] ? -1 : 0,
                                                           b[5] ? -1 : 0, b[6] ? -1 : 0, b[7] ? -1 : 0));
        }

        // vec::readPhase, lane by lane.
        static F readPhase (F phase, F cycles) noexcept
        {
            const F zero = _mm256_setzero_ps(), one = Eight::one();
            const F sum = _mm256_add_ps (phase, cycles);
            const F whole = _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (sum));
            F rest = _mm256_sub_ps (sum, _mm256_sub_ps (whole, _mm256_and_ps (greaterThan (whole, sum), one)));
            rest = _mm256_andnot_ps (atLeast (rest, one), rest);
            return _mm256_and_ps (_mm256_and_ps (atLeast (rest, zero), lessThan (rest, one)), rest);
        }

        // The two neighbouring samples that lane u reads and those of lane w, one after the
        // other (one 64-bit move each, from any address).
        static __m128i pairs (const float* const* levels, const uint32_t* at, int u, int w) noexcept
        {
            return _mm_unpacklo_epi64 (_mm_loadl_epi64 ((const __m128i*) (const void*) (levels[u] + at[u])),
                                       _mm_loadl_epi64 ((const __m128i*) (const void*) (levels[w] + at[w])));
        }

        // vec::readLevels, lane by lane: each lane's two neighbouring samples in one 64-bit
        // load, two lanes' pairs a 128-bit row.
        static F readLevels (const float* const* levels, F p) noexcept
        {
            const F xs = _mm256_mul_ps (p, _mm256_load_ps (vec::constants.tableSize));
            const __m256i index = _mm256_cvttps_epi32 (_mm256_min_ps (xs, _mm256_load_ps (vec::constants.tableLast)));
            const F frac = _mm256_sub_ps (xs, _mm256_cvtepi32_ps (index));
            // The indices lie in [0, 2047].
            alignas (32) uint32_t at[8];
            _mm256_store_si256 ((__m256i*) (void*) at, index);
            // With a the sample at the index and b the one after it, lane by lane:
            // [a0 b0 a1 b1 | a4 b4 a5 b5] and [a2 b2 a3 b3 | a6 b6 a7 b7].
            const F lowPairs = _mm256_castsi256_ps (
                _mm256_inserti128_si256 (_mm256_castsi128_si256 (pairs (levels, at, 0, 1)), pairs (levels, at, 4, 5), 1));
            const F highPairs = _mm256_castsi256_ps (
                _mm256_inserti128_si256 (_mm256_castsi128_si256 (pairs (levels, at, 2, 3)), pairs (levels, at, 6, 7), 1));
            const F a = _mm256_shuffle_ps (lowPairs, highPairs, _MM_SHUFFLE (2, 0, 2, 0));
            const F b = _mm256_shuffle_ps (lowPairs, highPairs, _MM_SHUFFLE (3, 1, 3, 1));
            return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), frac));
        }

        using I = __m256i;
        static I loadOffsets (const uint32_t* o) noexcept { return _mm256_load_si256 ((const __m256i*) (const void*) o); }

        // The two neighbouring samples of lanes u and w at their offsets past one base.
        static inline __attribute__ ((always_inline)) __m128 pairsAt (const float* base, const uint32_t* at, int u, int w) noexcept
        {
            return vec::loadPairHigh (vec::loadPair (vec::offsetFrom (base, at[u])), vec::offsetFrom (base, at[w]));
        }

        // vec::readLevelsAt, lane by lane.
        static inline __attribute__ ((always_inline)) F readLevelsAt (const float* base, I offsets, F p) noexcept
        {
            const F xs = _mm256_mul_ps (p, _mm256_load_ps (vec::constants.tableSize));
            const __m256i index = _mm256_cvttps_epi32 (_mm256_min_ps (xs, _mm256_load_ps (vec::constants.tableLast)));
            const F frac = _mm256_sub_ps (xs, _mm256_cvtepi32_ps (index));
            alignas (32) uint32_t at[8];
            _mm256_store_si256 ((__m256i*) (void*) at, _mm256_add_epi32 (index, offsets));
            // [a0 b0 a1 b1 | a4 b4 a5 b5] and [a2 b2 a3 b3 | a6 b6 a7 b7].
            const F lowPairs = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsAt (base, at, 0, 1)), pairsAt (base, at, 4, 5), 1);
            const F highPairs = _mm256_insertf128_ps (_mm256_castps128_ps256 (pairsAt (base, at, 2, 3)), pairsAt (base, at, 6, 7), 1);
            const F a = _mm256_shuffle_ps (lowPairs, highPairs, _MM_SHUFFLE (2, 0, 2, 0));
            const F b = _mm256_shuffle_ps (lowPairs, highPairs, _MM_SHUFFLE (3, 1, 3, 1));
            return _mm256_add_ps (a, _mm256_mul_ps (_mm256_sub_ps (b, a), frac));
        }

        // vec::nextUnisonPhase, lane by lane.
        static F nextUnisonPhase (F p, F inc) noexcept
        {
            const F up = _mm256_add_ps (p, inc);
            const F wraps = atLeast (up, one());
            const F whole = atLeast (up, _mm256_load_ps (vec::constants.wholeFrom));
            const F rest = _mm256_andnot_ps (whole, _mm256_sub_ps (up, _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (up))));
            const F r = select (wraps, rest, up);
            return _mm256_and_ps (finiteMask (r), r);
        }

        static F nextPlainPhase (F p, F inc) noexcept
        {
            const F up = _mm256_add_ps (p, inc);
            return _mm256_sub_ps (up, _mm256_cvtepi32_ps (_mm256_cvttps_epi32 (up)));
        }

        // Samples [0, count) of eight voices' values ([sample][voice]) added onto one bus,
        // the voices one after the other as one by one.
        static void addVoices (float* d, const float* src, int count, int voices) noexcept
        {
            int j = 0;
            for (; j + 8 <= count; j += 8)
            {
                const float* s = src + j * 8;
                // Eight samples by eight voices, turned into one row of samples per voice.
                const F r0 = _mm256_load_ps (s), r1 = _mm256_load_ps (s + 8), r2 = _mm256_load_ps (s + 16),
                        r3 = _mm256_load_ps (s + 24), r4 = _mm256_load_ps (s + 32), r5 = _mm256_load_ps (s + 40),
                        r6 = _mm256_load_ps (s + 48), r7 = _mm256_load_ps (s + 56);
                const F t0 = _mm256_unpacklo_ps (r0, r1), t1 = _mm256_unpackhi_ps (r0, r1), t2 = _mm256_unpacklo_ps (r2, r3),
                        t3 = _mm256_unpackhi_ps (r2, r3), t4 = _mm256_unpacklo_ps (r4, r5), t5 = _mm256_unpackhi_ps (r4, r5),
                        t6 = _mm256_unpacklo_ps (r6, r7), t7 = _mm256_unpackhi_ps (r6, r7);
                const F u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0)), u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2)),
                        u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0)), u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2)),
                        u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0)), u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2)),
                        u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0)), u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));
                const F column[8] = { _mm256_permute2f128_ps (u0, u4, 0x20), _mm256_permute2f128_ps (u1, u5, 0x20),
                                      _mm256_permute2f128_ps (u2, u6, 0x20), _mm256_permute2f128_ps (u3, u7, 0x20),
                                      _mm256_permute2f128_ps (u0, u4, 0x31), _mm256_permute2f128_ps (u1, u5, 0x31),
                                      _mm256_permute2f128_ps (u2, u6, 0x31), _mm256_permute2f128_ps (u3, u7, 0x31) };
                // The voices' columns one after the other, kept in registers.
                F acc = _mm256_add_ps (_mm256_loadu_ps (d + j), column[0]);
#pragma GCC unroll 8
                for (int v = 1; v < 8; ++v)
                    if (v < voices)
                        acc = _mm256_add_ps (acc, column[v]);
                _mm256_storeu_ps (d + j, acc);
            }
            for (; j < count; ++j)
                for (int v = 0; v < voices; ++v)
                    d[j] += src[j * 8 + v];
        }
    };
} // namespace
} // namespace palix::lanes
