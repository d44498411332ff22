// The soft clipper's four-lane tanh against tanh in double precision over the float range.
#include "engine/voice/FastTanh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
float floatOf (uint32_t bits)
{
    float f = 0.0f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

uint32_t bitsOf (float f)
{
    uint32_t b = 0;
    std::memcpy (&b, &f, sizeof b);
    return b;
}

float tanh1 (float u)
{
    return _mm_cvtss_f32 (palix::tanhNonNegative4 (_mm_set1_ps (u)));
}
} // namespace

TEST (FastTanh, WithinItsBoundOfTheExactValueOverTheWholeRange)
{
    // Every 23rd float from 0 to 9.6, each lane position in turn, and every float in the
    // stretches where the range reduction changes its step (2u = ln2 / 2 and 3 ln2 / 2).
    double worstAbs = 0.0, worstRel = 0.0;
    const auto check = [&] (const float* in)
    {
        alignas (16) float out[4];
        _mm_store_ps (out, palix::tanhNonNegative4 (_mm_loadu_ps (in)));
        for (int i = 0; i < 4; ++i)
        {
            const double want = std::tanh ((double) in[i]);
            const double err = std::abs ((double) out[i] - want);
            worstAbs = std::max (worstAbs, err);
            if (want > 0.0)
                worstRel = std::max (worstRel, err / want);
        }
    };
    float in[4] = {};
    int filled = 0;
    const auto add = [&] (float u)
    {
        in[filled++] = u;
        if (filled == 4)
        {
            check (in);
            filled = 0;
        }
    };
    for (uint32_t b = 0; b <= bitsOf (9.6f); b += 23)
        add (floatOf (b));
    for (const float at : { 0.17328680f, 0.51986039f })
        for (uint32_t b = bitsOf (at) - 40000; b <= bitsOf (at) + 40000; ++b)
            add (floatOf (b));
    EXPECT_LT (worstAbs, 1.0e-7);
    EXPECT_LT (worstRel, 2.6e-7);
}

TEST (FastTanh, EdgeValuesAndSaturation)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ (tanh1 (0.0f), 0.0f);
    EXPECT_EQ (tanh1 (std::numeric_limits<float>::min()), std::numeric_limits<float>::min());
    EXPECT_EQ (tanh1 (tiny), tiny);
    EXPECT_NEAR (tanh1 (2.0f), std::tanh (2.0), 1.0e-7);
    EXPECT_LT (tanh1 (8.0f), 1.0f);

    // From 9.5 on every float is 1 exactly, and so are huge values and infinity.
    for (uint32_t b = bitsOf (9.5f); b <= bitsOf (12.0f); ++b)
        ASSERT_EQ (tanh1 (floatOf (b)), 1.0f) << floatOf (b);
    for (const float u : { 20.0f, 128.0f, 1.0e30f, std::numeric_limits<float>::max(), inf })
        EXPECT_EQ (tanh1 (u), 1.0f) << u;
}

TEST (FastTanh, LanesAreIndependent)
{
    // A lane gives what it gives alone, whatever its neighbours hold.
    const float values[] = { 0.0f, 1.0e-20f, 0.1f, 0.17328680f, 0.5f, 1.0f, 3.4652855f, 8.9f, 9.5f, 40.0f };
    for (const float u : values)
        for (int lane = 0; lane < 4; ++lane)
        {
            alignas (16) float in[4] = { 9.9f, 0.25f, 1.0e30f, 0.0f }, out[4];
            in[lane] = u;
            _mm_store_ps (out, palix::tanhNonNegative4 (_mm_load_ps (in)));
            ASSERT_EQ (bitsOf (out[lane]), bitsOf (tanh1 (u))) << u << " in lane " << lane;
        }
}
