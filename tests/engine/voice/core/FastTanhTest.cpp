// The soft clipper's tanh without a library call, against the library's float tanh and
// the correctly rounded value over the float range.
#include "engine/voice/FastTanh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

using palix::tanhFast;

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

// Distance in last places between two floats of the same sign.
uint32_t ulpsApart (float a, float b)
{
    const uint32_t x = bitsOf (a), y = bitsOf (b);
    return x > y ? x - y : y - x;
}
} // namespace

TEST (FastTanh, WithinTwoLastPlacesOfTheLibraryOverTheWholeRange)
{
    // Every 7th positive float up to 20 (past which both give 1 exactly), and its negative.
    const uint32_t end = bitsOf (20.0f);
    uint32_t worst = 0, apart = 0, checked = 0;
    for (uint32_t b = 0; b <= end; b += 7)
    {
        const float x = floatOf (b);
        const float lib = std::tanh (x), got = tanhFast (x);
        const uint32_t d = ulpsApart (lib, got);
        worst = std::max (worst, d);
        apart += d != 0 ? 1u : 0u;
        ++checked;
        ASSERT_EQ (tanhFast (-x), -got) << x;
    }
    EXPECT_LE (worst, 2u);
    EXPECT_LT (apart, checked / 10); // the library itself is up to two places off (about 5 % here)
}

TEST (FastTanh, CorrectlyRoundedWhereTheLibraryIsNot)
{
    // Against tanh in long double rounded to float, every 101st positive float below 20.
    const uint32_t end = bitsOf (20.0f);
    for (uint32_t b = 0; b <= end; b += 101)
    {
        const float x = floatOf (b);
        ASSERT_EQ (tanhFast (x), (float) std::tanh ((long double) x)) << x;
    }
    // A place where the library's float tanh is two places from the true value.
    const float x = floatOf (0x3c7b912c); // about 0.01535
    EXPECT_EQ (tanhFast (x), (float) std::tanh ((long double) x));
}

TEST (FastTanh, EveryFloatFromTenOnIsExactlyOne)
{
    // The output stage's clipper skips tanh there (0.8 + 0.2 * 1).
    for (uint32_t b = bitsOf (10.0f); b <= bitsOf (20.0f); ++b)
        ASSERT_EQ (tanhFast (floatOf (b)), 1.0f) << floatOf (b);
    EXPECT_LT (tanhFast (std::nextafter (10.0f, 0.0f) / 2.0f), 1.0f);
}

TEST (FastTanh, EdgeValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Case
    {
        float x, want;
    };
    for (const Case c : { Case { 0.0f, 0.0f }, Case { tiny, tiny }, Case { -tiny, -tiny }, Case { 20.0f, 1.0f },
                          Case { -20.0f, -1.0f }, Case { 1.0e30f, 1.0f }, Case { inf, 1.0f }, Case { -inf, -1.0f },
                          Case { std::nextafter (20.0f, 0.0f), std::tanh (std::nextafter (20.0f, 0.0f)) } })
        EXPECT_EQ (tanhFast (c.x), c.want) << c.x;
    EXPECT_TRUE (std::signbit (tanhFast (-0.0f)));
    EXPECT_TRUE (std::isnan (tanhFast (std::numeric_limits<float>::quiet_NaN())));
    // The soft clipper's case: 1.2 leaves it as 0.8 + 0.2 tanh (2).
    EXPECT_NEAR (0.8f + 0.2f * tanhFast (2.0f), 0.99281f, 1.0e-5f);
}

// The four-lane form gives exactly tanhFast on every lane, from 0 up past 20 (every 13th
// float, so each lane position sees every kind of value), with +inf.
TEST (FastTanh, FourLanesGiveExactlyTheSingleForm)
{
    const uint32_t end = bitsOf (24.0f);
    alignas (16) float in[4], out[4];
    int filled = 0;
    uint64_t checked = 0;
    const auto flush = [&]
    {
        _mm_store_ps (out, palix::tanhFast4 (_mm_load_ps (in)));
        for (int i = 0; i < filled; ++i)
            ASSERT_EQ (bitsOf (out[i]), bitsOf (tanhFast (in[i]))) << in[i];
        checked += (uint64_t) filled;
        filled = 0;
    };
    for (uint32_t b = 0; b <= end; b += 13)
    {
        in[filled++] = floatOf (b);
        if (filled == 4)
            flush();
    }
    in[filled++] = std::numeric_limits<float>::infinity();
    while (filled < 4)
        in[filled++] = 1.0f;
    flush();
    EXPECT_GT (checked, (uint64_t) 80000000);
}
