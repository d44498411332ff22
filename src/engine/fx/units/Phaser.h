#pragma once

#include "engine/fx/units/Lfo.h"

#include <array>
#include <cstdint>
#include <cstring>

#if PALIX_FX_LFO_SSE2
 #include <emmintrin.h>
#endif

namespace palix::fx
{
// A chain of n first-order allpasses (a + z^-1) / (1 + a z^-1) sharing one coefficient.
float allpassChain (float x, float* states, float a, int n) noexcept;

// PHASER: an LFO-swept chain of 2..8 allpass stages with feedback, mixed 50/50
// with its input. Lives inline in the slot record (no heap memory).
class Phaser
{
public:
    static constexpr int maxStages = 8;

    void prepare (double sampleRate) noexcept;

    // RATE p0, DEPTH p1, FEEDBACK p2, STAGES p3, CENTER p4.
    void update (float rate, float depth, float feedback, float stages, float centre) noexcept;

    // Clears the stages and the feedback, the phase and the correction; snaps the centre.
    void reset() noexcept;

    // Inline, so that the slot blend's loop carries the step; the coefficients are
    // recomputed every 8 samples, out of line.
    PALIX_FX_ALWAYS_INLINE void processSample (float& left, float& right) noexcept
    {
        lfo.step();
        if (countdown < 1)
            renewCoefficients();
        else
            --countdown;

        float yL = left - feedback * lastLeft, yR = right - feedback * lastRight;
        runStages (yL, yR);
        lastLeft = yL;
        lastRight = yR;
        left = (yL + left) * 0.5f;
        right = (yR + right) * 0.5f;
    }

    Lfo& getLfo() noexcept { return lfo; }
    const Lfo& getLfo() const noexcept { return lfo; }
    int getStageCount() const noexcept { return stages; }
    float getLeftCoefficient() const noexcept { return coefs[0]; }

private:
    float coefficientFor (float phase) const noexcept;

    // Restarts the 8-sample countdown, moves the centre and sets both coefficients.
    void renewCoefficients() noexcept;

    // allpassChain of the left and the right input through their own states. With SSE2
    // the channels are the two low lanes of one vector, so each lane performs
    // allpassChain's float operations in its order.
    PALIX_FX_ALWAYS_INLINE void runStages (float& l, float& r) noexcept
    {
#if PALIX_FX_LFO_SSE2
        const auto load = [] (const float* p) noexcept
        {
            double pair;
            std::memcpy (&pair, p, sizeof pair);
            return _mm_castpd_ps (_mm_set_sd (pair));
        };
        const auto store = [] (float* p, __m128 v) noexcept
        {
            double pair;
            _mm_store_sd (&pair, _mm_castps_pd (v));
            std::memcpy (p, &pair, sizeof pair);
        };
        const __m128 a = load (coefs.data());
        __m128 x = _mm_setr_ps (l, r, 0.0f, 0.0f);
        const auto stage = [&] (float* state) noexcept
        {
            const __m128 y = _mm_add_ps (_mm_mul_ps (a, x), load (state));
            store (state, _mm_sub_ps (x, _mm_mul_ps (a, y)));
            x = y;
        };
        // two stages at a time, in order; the count is 2, 4, 6 or 8
        const auto stagePair = [&] (int first) noexcept
        {
            stage (states.data() + 2 * first);
            stage (states.data() + 2 * first + 2);
        };
        stagePair (0);
        if (stages > 2)
        {
            stagePair (2);
            if (stages > 4)
            {
                stagePair (4);
                if (stages > 6)
                    stagePair (6);
            }
        }
        l = _mm_cvtss_f32 (x);
        r = _mm_cvtss_f32 (_mm_shuffle_ps (x, x, 1));
#else
        for (int i = 0; i < stages; ++i)
        {
            float* state = states.data() + 2 * i;
            const float yl = coefs[0] * l + state[0];
            const float yr = coefs[1] * r + state[1];
            state[0] = l - coefs[0] * yl;
            state[1] = r - coefs[1] * yr;
            l = yl;
            r = yr;
        }
#endif
    }

    float sampleRate = 44100.0f;
    Lfo lfo;
    float depth = 0.0f; // octaves
    float feedback = 0.0f;
    float smoothedCentre = 0.0f, targetCentre = 0.0f; // Hz
    float centreCoef = 0.0f;                          // per 8 samples
    int32_t stages = 2;
    int32_t countdown = 0;
    std::array<float, 2> coefs {}; // left, right
    std::array<float, 2 * maxStages> states {}; // per stage: left, right
    float lastLeft = 0.0f, lastRight = 0.0f;
};
} // namespace palix::fx
