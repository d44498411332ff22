// The vector path the render starts with: the widest the processor has, unless VARN_SIMD
// holds it to the baseline.
#include "engine/voice/VectorPath.h"

#include <gtest/gtest.h>

using palix::simd::Path;

TEST (VectorPath, StartsOnTheWidestPathUnlessTheEnvironmentAsksForTheBaseline)
{
    struct Case
    {
        const char* value;
        bool hasAvx2;
        Path expected;
    };
    const Case cases[] = {
        { nullptr, true, Path::avx2 },   { nullptr, false, Path::sse2 }, { "sse2", true, Path::sse2 },
        { "SSE2", true, Path::sse2 },    { "avx2", true, Path::avx2 },   { "avx2", false, Path::sse2 },
        { "", true, Path::avx2 },        { "sse", true, Path::avx2 },    { "sse2 ", true, Path::avx2 },
        { "fast", false, Path::sse2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (palix::simd::startingPath (c.value, c.hasAvx2), c.expected)
            << (c.value != nullptr ? c.value : "(unset)") << (c.hasAvx2 ? " with" : " without") << " AVX2";
}
