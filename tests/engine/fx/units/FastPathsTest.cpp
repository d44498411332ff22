// The faster paths of the FX units give the very floats of the plain ones: the LFO
// sine against the library sine, the reverb's stretch path against sample by sample.

#include "engine/fx/units/Lfo.h"
#include "engine/fx/units/Reverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace palix::fx;

TEST (LfoSine, MatchesTheLibrarySineRoundedToFloat)
{
    // every 1000th float phase in 0..1 and the fold points themselves
    int apart = 0;
    double worst = 0.0;
    auto check = [&] (float p)
    {
        const float want = (float) std::sin (6.283185307179586 * (double) p);
        const float got = lfoSine (p);
        if (got != want)
            ++apart;
        worst = std::max (worst, (double) std::abs (got - want));
    };
    const float one = 1.0f;
    uint32_t end = 0;
    std::memcpy (&end, &one, sizeof end);
    for (uint32_t bits = 0; bits < end; bits += 1000)
    {
        float p = 0.0f;
        std::memcpy (&p, &bits, sizeof p);
        check (p);
    }
    for (float p : { 0.25f, 0.5f, 0.75f, std::nextafter (0.25f, 0.0f), std::nextafter (0.75f, 1.0f),
                     std::nextafter (1.0f, 0.0f) })
        check (p);
    EXPECT_LE (apart, 2); // sin (pi) is 1.2e-16 from the library, 0 here
    EXPECT_LT (worst, 1.0e-15);
}

namespace
{
struct ReverbCase
{
    int room;
    float size, decay, damp, width, preDelay;
    bool mono;
};

class ReverbStretches : public ::testing::TestWithParam<ReverbCase>
{
};

std::unique_ptr<Reverb> makeReverb (const ReverbCase& c)
{
    auto r = std::make_unique<Reverb>();
    r->prepare (48000.0);
    r->update (c.size, c.decay, c.damp, c.width, c.preDelay, c.room);
    r->setShimmer (0.0f, 0.5f);
    return r;
}
} // namespace

TEST_P (ReverbStretches, BlocksGiveTheSampleBySampleFloats)
{
    const auto c = GetParam();
    auto a = makeReverb (c), b = makeReverb (c);
    // blocks of odd lengths so the lines wrap inside and across them
    const int lengths[] = { 1, 63, 64, 65, 200, 512, 7, 1000 };
    uint32_t noise = 12345;
    int differing = 0;
    for (int round = 0; round < 12; ++round)
        for (int n : lengths)
        {
            std::vector<float> l ((size_t) n), r ((size_t) n), l2, r2;
            for (int j = 0; j < n; ++j)
            {
                noise = noise * 1664525u + 1013904223u;
                l[(size_t) j] = round < 8 ? (float) (noise >> 8) / 8388608.0f - 1.0f : 0.0f;
                r[(size_t) j] = c.mono ? 0.0f : -0.5f * l[(size_t) j];
            }
            l2 = l;
            r2 = r;
            for (int j = 0; j < n; ++j)
                a->processSample (l[(size_t) j], r[(size_t) j]);
            b->processBlock (l2.data(), c.mono ? nullptr : r2.data(), n);
            differing += std::memcmp (l.data(), l2.data(), sizeof (float) * (size_t) n) != 0;
            if (! c.mono)
                differing += std::memcmp (r.data(), r2.data(), sizeof (float) * (size_t) n) != 0;
        }
    EXPECT_EQ (differing, 0);
}

INSTANTIATE_TEST_SUITE_P (Rooms, ReverbStretches,
                          ::testing::Values (ReverbCase { roomHall, 0.7f, 0.6f, 0.5f, 1.0f, 0.2f, false },
                                             ReverbCase { roomPlate, 0.3f, 0.9f, 0.0f, 0.4f, 0.0f, false },
                                             ReverbCase { roomRoom, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, true },
                                             ReverbCase { roomSpring, 0.5f, 0.2f, 0.3f, 0.8f, 0.05f, false }));

TEST (ReverbStretches, ShimmerRunsSampleBySample)
{
    ReverbCase c { roomHall, 0.7f, 0.6f, 0.5f, 1.0f, 0.1f, false };
    auto a = makeReverb (c), b = makeReverb (c);
    a->setShimmer (0.8f, 0.5f);
    b->setShimmer (0.8f, 0.5f);
    std::vector<float> l (300), r (300);
    for (int j = 0; j < 300; ++j)
        l[(size_t) j] = r[(size_t) j] = std::sin (0.05f * (float) j);
    auto l2 = l, r2 = r;
    for (int j = 0; j < 300; ++j)
        a->processSample (l[(size_t) j], r[(size_t) j]);
    b->processBlock (l2.data(), r2.data(), 300);
    EXPECT_EQ (std::memcmp (l.data(), l2.data(), sizeof (float) * 300), 0);
    EXPECT_EQ (std::memcmp (r.data(), r2.data(), sizeof (float) * 300), 0);
}
