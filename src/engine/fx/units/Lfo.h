#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#ifndef PALIX_FX_LFO_SSE2
 #if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
  #define PALIX_FX_LFO_SSE2 1
 #else
  #define PALIX_FX_LFO_SSE2 0
 #endif
#endif
#if PALIX_FX_LFO_SSE2
 #include <emmintrin.h>
#endif

// For the per-sample steps of the LFO units, which the slot blend's loops must carry
// inline whatever the inliner's budget says.
#if defined(_MSC_VER)
 #define PALIX_FX_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__)
 #define PALIX_FX_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
 #define PALIX_FX_ALWAYS_INLINE inline
#endif

namespace palix::fx
{
// The LFO of CHORUS, FLANGER and PHASER: a phase in cycles advanced per sample by
// its rate plus a small correction that keeps it locked to the song position.
struct Lfo
{
    float phase = 0.0f;      // 0..1 cycles
    float rate = 0.0f;       // cycles per sample
    float correction = 0.0f; // extra cycles per sample from the tempo lock

    // Back to phase 0 without a correction (prepare, PHASER reset).
    void restart() noexcept
    {
        phase = 0.0f;
        correction = 0.0f;
    }

    void step() noexcept
    {
        phase += rate + correction;
        if (phase >= 1.0f)
            phase -= 1.0f;
    }
};

namespace lfosine
{
    // The odd series of sin (2 pi t) on -0.25..0.25, highest power first.
    inline constexpr double series[] = { -0.012031585942120619, 0.10422916220813978, -0.7181223017785001,
                                         3.8199525848482803,    -15.094642576822984, 42.058693944897634,
                                         -76.70585975306136,    81.60524927607504,   -41.341702240399755,
                                         6.283185307179586 };

#if PALIX_FX_LFO_SSE2
    // A double for both lanes of a vector, aligned so that it loads as one.
    struct alignas (16) Lanes
    {
        double v[2];
    };

    constexpr Lanes both (double x) noexcept { return { { x, x } }; }

    inline constexpr Lanes seriesLanes[] = { both (series[0]), both (series[1]), both (series[2]), both (series[3]),
                                             both (series[4]), both (series[5]), both (series[6]), both (series[7]),
                                             both (series[8]), both (series[9]) };
    inline constexpr Lanes foldLanes[] = { both (0.5), both (0.25), both (-0.25), both (-0.5), both (1.0) };
#endif
} // namespace lfosine

// sin (2 pi phase) of a phase in cycles (0..1): the sweep of CHORUS and FLANGER.
// The sweep scales a delay of up to a few hundred samples, so it has to be as exact as
// the library sine; it is evaluated in double (folded into a quarter cycle, where every
// step of the fold is exact, then a Taylor series whose next term is below 3e-16) and
// rounded to float, which gives the library's float result all but never a last bit
// apart, without a call and a general range reduction twice a sample.
inline float lfoSine (float phase) noexcept
{
    double t = (double) phase;
    t = t > 0.5 ? t - 1.0 : t;          // -0.5..0.5
    t = t > 0.25 ? 0.5 - t : t;         // sin (pi - x) = sin x
    t = t < -0.25 ? -0.5 - t : t;       // -0.25..0.25
    const double t2 = t * t;
    const auto* c = lfosine::series;
    double s = c[0];
    s = s * t2 + c[1];
    s = s * t2 + c[2];
    s = s * t2 + c[3];
    s = s * t2 + c[4];
    s = s * t2 + c[5];
    s = s * t2 + c[6];
    s = s * t2 + c[7];
    s = s * t2 + c[8];
    s = s * t2 + c[9];
    return (float) (s * t);
}

// lfoSine of two phases at once (the two taps of CHORUS). With SSE2 the phases are the
// two lanes of one double vector and the fold's choices are lane masks, so each lane
// performs lfoSine's double operations in lfoSine's order: the results are lfoSine's
// to the bit.
PALIX_FX_ALWAYS_INLINE void lfoSinePair (float phaseA, float phaseB, float& sineA, float& sineB) noexcept
{
#if PALIX_FX_LFO_SSE2
    const auto pick = [] (__m128d mask, __m128d yes, __m128d no) noexcept
    { return _mm_or_pd (_mm_and_pd (mask, yes), _mm_andnot_pd (mask, no)); };
    const auto fold = [] (int i) noexcept { return _mm_load_pd (lfosine::foldLanes[i].v); };
    const __m128d half = fold (0), quarter = fold (1);
    __m128d t = _mm_cvtps_pd (_mm_setr_ps (phaseA, phaseB, 0.0f, 0.0f));
    t = _mm_sub_pd (t, _mm_and_pd (_mm_cmpgt_pd (t, half), fold (4))); // t - 0 is exactly t
    t = pick (_mm_cmpgt_pd (t, quarter), _mm_sub_pd (half, t), t);
    t = pick (_mm_cmplt_pd (t, fold (2)), _mm_sub_pd (fold (3), t), t);
    const __m128d t2 = _mm_mul_pd (t, t);
    const auto step = [&t2] (__m128d s, int i) noexcept
    { return _mm_add_pd (_mm_mul_pd (s, t2), _mm_load_pd (lfosine::seriesLanes[i].v)); };
    __m128d s = _mm_load_pd (lfosine::seriesLanes[0].v);
    s = step (s, 1);
    s = step (s, 2);
    s = step (s, 3);
    s = step (s, 4);
    s = step (s, 5);
    s = step (s, 6);
    s = step (s, 7);
    s = step (s, 8);
    s = step (s, 9);
    const __m128 f = _mm_cvtpd_ps (_mm_mul_pd (s, t));
    sineA = _mm_cvtss_f32 (f);
    sineB = _mm_cvtss_f32 (_mm_shuffle_ps (f, f, 1));
#else
    sineA = lfoSine (phaseA);
    sineB = lfoSine (phaseB);
#endif
}

// Phase one quarter of a cycle (or `offset` cycles) ahead, wrapped into 0..1.
inline float lfoPhaseAhead (float phase, float offset) noexcept
{
    const float p = phase + offset;
    return p >= 1.0f ? p - 1.0f : p;
}

// The transport as the rack sees it for the current block.
struct TempoClock
{
    double songPosition = 0.0;   // beats at the start of the block
    double beatsPerSample = 0.0; // 0 without a running transport
    int32_t blockLength = 0;     // samples of the block
};

// A slot's part of the tempo lock: the cycle length the rack sets each block, the
// fresh flag (set each block, cleared by the first lock) and the kind locked last.
struct PhaseLock
{
    double cycleBeats = 0.0;
    bool fresh = false;
    int32_t lastLockedKind = 0;
};

// The tempo lock of one phase (cycles, 0..1) and its per-sample correction, once a
// block: when the slot runs `ownKind` and its lock is fresh, the phase is pulled to the
// song position's place in the slot's cycle. A first lock or an error above 0.05
// cycles jumps; smaller drift becomes a correction over the rest of the block, limited
// to +-`limit` per sample. Returns true when the phase jumped.
template <typename Real>
bool lockPhase (Real& phase, Real& correction, double limit, PhaseLock& lock, int32_t runningKind,
                int32_t ownKind, const TempoClock& clock, int32_t position) noexcept
{
    if (runningKind != ownKind)
    {
        correction = Real (0);
        return false;
    }
    if (! lock.fresh)
        return false;
    lock.fresh = false;

    const double cycle = lock.cycleBeats;
    if (! (cycle > 0.0))
    {
        correction = Real (0);
        lock.lastLockedKind = 0;
        return false;
    }

    const double at = ((double) (position - 1) * clock.beatsPerSample + clock.songPosition) / cycle;
    double target = at - std::floor (at);
    if (! (target < 1.0) || ! std::isfinite (target))
        target = 0.0;

    const double err = target - (double) phase;
    const double k = std::round (err); // halves away from zero
    const double off = err - k;
    bool jumped = false;
    if (lock.lastLockedKind != runningKind || std::abs (off) > 0.05)
    {
        phase = (Real) target;
        correction = Real (0);
        jumped = true;
    }
    else
    {
        const double perSample = off / (double) std::max (clock.blockLength - position, 1);
        correction = (Real) std::clamp (perSample, -limit, limit);
    }
    lock.lastLockedKind = runningKind;
    return jumped;
}

// Locks an LFO to the song position once a block. `runningKind` is the slot's kind,
// `ownKind` the unit's; `position` the piece's first sample within the block. A jump
// of more than 0.05 cycles re-aligns the phase at once; smaller drift is removed
// over the rest of the block by a per-sample correction of at most a quarter rate.
// Returns true when the phase jumped.
bool lockLfoPhase (Lfo& lfo, PhaseLock& lock, int32_t runningKind, int32_t ownKind,
                   const TempoClock& clock, int32_t position) noexcept;
} // namespace palix::fx
