#pragma once

// The vector operations of the voice lanes at four lanes (128-bit vectors), as the lane
// kernel (LaneKernel.h) takes them. Each lane performs exactly the float operations of the
// scalar loop; a wider set of lanes offers the same operations under the same names.
//
// Everything here lies in an unnamed namespace: each source file that includes it gets its
// own copy, compiled for that file's instruction set (the baseline files' SSE2, the AVX2
// files' VEX encoding of the same operations), so no copy compiled for a wider instruction
// set can stand in for the baseline's.
#include "engine/voice/VectorPhase.h"

#include <emmintrin.h>

namespace palix::lanes
{
namespace
{
    struct Four
    {
        using F = __m128;
        static constexpr int width = 4;
        static constexpr int alignment = 16;

        static F zero() noexcept { return _mm_setzero_ps(); }
        static F set1 (float x) noexcept { return _mm_set1_ps (x); }
        static F load (const float* p) noexcept { return _mm_load_ps (p); }
        static F loadu (const float* p) noexcept { return _mm_loadu_ps (p); }
        static void store (float* p, F v) noexcept { _mm_store_ps (p, v); }
        static void storeu (float* p, F v) noexcept { _mm_storeu_ps (p, v); }
        // A store into the lanes' scratch through a plain float vector (not __m128, which
        // may alias anything): the compiler then knows that it leaves the loop's flags,
        // pointers and counters alone, and keeps them in registers.
        typedef float Plain __attribute__ ((vector_size (16), aligned (16)));
        static void storeValues (float* p, F v) noexcept { *reinterpret_cast<Plain*> (p) = (Plain) v; }

        static F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
        static F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
        static F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
        static F div (F a, F b) noexcept { return _mm_div_ps (a, b); }
        static F bitAnd (F a, F b) noexcept { return _mm_and_ps (a, b); }
        // ~a & b
        static F andNot (F a, F b) noexcept { return _mm_andnot_ps (a, b); }
        static F lessThan (F a, F b) noexcept { return _mm_cmplt_ps (a, b); }
        static F greaterThan (F a, F b) noexcept { return _mm_cmpgt_ps (a, b); }
        static F atLeast (F a, F b) noexcept { return _mm_cmpge_ps (a, b); }
        static F notEqual (F a, F b) noexcept { return _mm_cmpneq_ps (a, b); }
        static int signs (F a) noexcept { return _mm_movemask_ps (a); }
        static constexpr int allLanes = 15;
        static F select (F mask, F a, F b) noexcept { return vec::select (mask, a, b); }
        // Truncated to a whole number and back (the operand stays below 2^31).
        static F truncated (F x) noexcept { return _mm_cvtepi32_ps (_mm_cvttps_epi32 (x)); }
        static F finiteMask (F x) noexcept { return _mm_cmpeq_ps (_mm_sub_ps (x, x), _mm_setzero_ps()); }

        static F one() noexcept { return vec::constant (vec::constants.one); }
        static F half() noexcept { return vec::constant (vec::constants.half); }
        static F cyclesPerRadian() noexcept { return vec::constant (vec::constants.cyclesPerRadian); }
        static F fmScale() noexcept { return vec::constant (vec::constants.fmScale); }

        static F maskOf (const bool* b) noexcept
        {
            return _mm_castsi128_ps (_mm_setr_epi32 (b[0] ? -1 : 0, b[1] ? -1 : 0, b[2] ? -1 : 0, b[3] ? -1 : 0));
        }

        static F readPhase (F phase, F cycles) noexcept { return vec::readPhase (phase, cycles); }
        static F readLevels (const float* const* levels, F p) noexcept { return vec::readLevels (levels, p); }
        using I = __m128i;
        static I loadOffsets (const uint32_t* o) noexcept { return _mm_load_si128 ((const __m128i*) (const void*) o); }
        static F readLevelsAt (const float* base, I offsets, F p) noexcept { return vec::readLevelsAt (base, offsets, p); }
        static F nextUnisonPhase (F p, F inc) noexcept { return vec::nextUnisonPhase (p, inc); }
        static F nextPlainPhase (F p, F inc) noexcept { return vec::nextPlainPhase (p, inc); }

        // Samples [0, count) of four voices' values ([sample][voice]) added onto one bus,
        // the voices one after the other as one by one.
        static void addVoices (float* d, const float* src, int count, int voices) noexcept
        {
            int j = 0;
            for (; j + 4 <= count; j += 4)
            {
                const float* s = src + j * 4;
                __m128 r0 = _mm_load_ps (s), r1 = _mm_load_ps (s + 4), r2 = _mm_load_ps (s + 8), r3 = _mm_load_ps (s + 12);
                _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
                // The voices' columns one after the other, kept in registers.
                __m128 acc = _mm_add_ps (_mm_loadu_ps (d + j), r0);
                if (voices > 1)
                    acc = _mm_add_ps (acc, r1);
                if (voices > 2)
                    acc = _mm_add_ps (acc, r2);
                if (voices > 3)
                    acc = _mm_add_ps (acc, r3);
                _mm_storeu_ps (d + j, acc);
            }
            for (; j < count; ++j)
                for (int v = 0; v < voices; ++v)
                    d[j] += src[j * 4 + v];
        }
    };
} // namespace
} // namespace palix::lanes
