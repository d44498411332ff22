// The output's gain and soft clipper at four and at eight float lanes give the same
// samples and peaks, bit for bit, for every length (the last few samples padded) and
// for samples over and under the knee, at it, zero of either sign, NaN and infinity.
#include "processor/SoftClip.h"
#include "support/VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof a) == 0;
}
} // namespace

TEST (SoftClipPaths, FourAndEightLanesGiveTheSameSamplesAndPeaks)
{
    if (! palix::simd::available (palix::simd::Path::avx2))
        GTEST_SKIP() << "this processor has no AVX2";

    const float inf = std::numeric_limits<float>::infinity();
    const float specials[] = { 0.0f, -0.0f, 0.8f, -0.8f, std::nextafter (0.8f, 1.0f), 1.2f, -1.2f, 9.5f, 40.0f,
                               inf, -inf, std::numeric_limits<float>::quiet_NaN(), 1.0e-30f };
    std::mt19937 random (7);
    std::uniform_real_distribution<float> spread (-3.0f, 3.0f);
    std::uniform_int_distribution<int> pick (0, 12);

    struct Gain
    {
        bool scale;
        float gain;
    };
    const Gain gains[] = { { false, 1.0f }, { true, 0.8f }, { true, 1.0f }, { true, 0.0f } };
    for (int n : { 0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 64, 256, 1000 })
        for (const auto& g : gains)
            for (int round = 0; round < 4; ++round)
            {
                std::vector<float> x ((size_t) n);
                for (auto& v : x)
                    v = round == 0 ? spread (random) * 0.25f : (pick (random) < 3 ? specials[pick (random)] : spread (random));
                auto four = x, eight = x;
                const auto a = palix::gainAndSoftClipSse2 (four.data(), n, g.scale, g.gain);
                const auto b = palix::gainAndSoftClipAvx2 (eight.data(), n, g.scale, g.gain);
                SCOPED_TRACE (testing::Message() << "n " << n << ", gain " << g.gain << ", round " << round);
                EXPECT_TRUE (sameBits (a.before, b.before)) << a.before << " " << b.before;
                EXPECT_TRUE (sameBits (a.after, b.after)) << a.after << " " << b.after;
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (sameBits (four[(size_t) i], eight[(size_t) i])) << i << ": " << four[(size_t) i] << " " << eight[(size_t) i];
            }
}
