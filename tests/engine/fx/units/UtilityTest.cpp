// UTILITY: the centres pass the signal, pan, gain, the 4 ms switches, bass mono, width
// and the DC blocker.

#include "engine/fx/units/Utility.h"
#include "engine/fx/FxMappings.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

using namespace palix::fx;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

// The ten values at their centres with every switch off and BASS MONO off.
std::array<float, 10> centres()
{
    std::array<float, 10> v {};
    v.fill (0.5f);
    v[1] = 0.0f; // BASS MONO off (at 0.5 it would make the side mono below 250 Hz)
    v[9] = 0.0f;
    return v;
}

struct UtilityRig
{
    explicit UtilityRig (const std::array<float, 10>& v)
    {
        unit.prepare (sr);
        unit.update (v.data());
        unit.reset(); // everything at its target
    }

    std::pair<float, float> run (float l, float r)
    {
        unit.processSample (l, r);
        return { l, r };
    }

    Utility unit;
};

// A stereo test signal with side content: two unrelated sines.
std::pair<float, float> stereoAt (int i)
{
    return { (float) (0.6 * std::sin (twoPi * 440.0 * i / sr)), (float) (0.4 * std::sin (twoPi * 97.0 * i / sr + 1.0)) };
}
} // namespace

TEST (Utility, CentresPassTheSignal)
{
    UtilityRig rig (centres());
    for (int i = 0; i < 4800; ++i)
    {
        const auto [l, r] = stereoAt (i);
        const auto [ol, orr] = rig.run (l, r);
        ASSERT_NEAR (ol, l, 1.0e-6f) << i;
        ASSERT_NEAR (orr, r, 1.0e-6f) << i;
    }

    // Within the dead zone PAN and GAIN stay exactly centred.
    for (const float x : { 0.49f, 0.5f, 0.51f })
    {
        auto v = centres();
        v[3] = v[4] = x;
        UtilityRig near (v);
        EXPECT_EQ (near.unit.getGainTarget(), 1.0f) << x;
        EXPECT_EQ (near.unit.getLeftPanTarget(), 1.0f) << x;
        EXPECT_EQ (near.unit.getRightPanTarget(), 1.0f) << x;
    }
}

TEST (Utility, PanIsConstantPower)
{
    auto v = centres();
    v[4] = 0.0f; // fully left
    UtilityRig left (v);
    const auto [l, r] = left.run (0.5f, 0.5f);
    EXPECT_NEAR (l, 0.5f * std::sqrt (2.0f), 1.0e-6f);
    EXPECT_NEAR (r, 0.0f, 1.0e-6f);

    for (float p = 0.0f; p <= 1.0f; p += 0.0625f)
    {
        v[4] = p;
        UtilityRig rig (v);
        const float a = rig.unit.getLeftPanTarget(), b = rig.unit.getRightPanTarget();
        EXPECT_NEAR (a * a + b * b, 2.0f, 1.0e-5f) << p;
    }
}

TEST (Utility, GainRange)
{
    struct Case { float p; double db; };
    for (const auto c : { Case { 1.0f, 24.0 }, Case { 0.0021f, -60.0 * (0.4979 - 0.01) / 0.49 }, Case { 0.25f, 60.0 * -0.24 / 0.49 } })
    {
        auto v = centres();
        v[3] = c.p;
        UtilityRig rig (v);
        EXPECT_NEAR (20.0 * std::log10 (rig.unit.getGainTarget()), c.db, 1.0e-3) << c.p;
        EXPECT_NEAR (20.0 * std::log10 (std::abs (rig.run (0.25f, 0.25f).first / 0.25f)), c.db, 1.0e-3) << c.p;
    }
    auto v = centres();
    v[3] = 0.0f;
    EXPECT_EQ (UtilityRig (v).run (0.7f, -0.3f), std::make_pair (0.0f, 0.0f)) << "GAIN 0 mutes";
    v[3] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (UtilityRig (v).unit.getGainTarget(), 1.0f);
}

TEST (Utility, PhaseFlipGlidesOverFourMilliseconds)
{
    UtilityRig rig (centres());
    auto v = centres();
    v[5] = 1.0f; // PHASE L
    rig.unit.update (v.data());

    // a constant input: the left output is the sign glide itself
    const int quarter = (int) (0.001 * sr); // 48 samples
    std::array<float, 4 * 48 + 2> left {};
    for (auto& x : left)
        x = rig.run (1.0f, 0.5f).first;
    EXPECT_NEAR (left[(size_t) (2 * quarter - 1)], 0.0f, 1.0e-5f) << "silent on the left at 2 ms";
    EXPECT_NEAR (left[(size_t) (quarter - 1)], 0.5f, 1.0e-5f);
    EXPECT_GT (left[(size_t) (4 * quarter - 3)], -1.0f);
    EXPECT_EQ (left[(size_t) (4 * quarter)], -1.0f) << "inverted after 4 ms";
    for (size_t i = 1; i < left.size(); ++i)
        EXPECT_LE (left[i], left[i - 1]);
    EXPECT_EQ (rig.run (1.0f, 0.5f).second, 0.5f) << "the right channel is untouched";
}

TEST (Utility, BassMonoCornerAndWidth)
{
    // BASS MONO up to 0.002 (1 Hz) does nothing; just above, the corner is already 5 Hz.
    auto v = centres();
    v[1] = 0.002f;
    EXPECT_EQ (UtilityRig (v).unit.getBassMonoCoeff(), 0.0f);
    v[1] = 0.0021f;
    const double w = twoPi * 5.0 / sr;
    EXPECT_NEAR (UtilityRig (v).unit.getBassMonoCoeff(), w / (w + 1.0), 1.0e-9);

    // BASS MONO 1 (500 Hz): a 50 Hz side signal becomes mono, a 5 kHz one stays wide.
    v[1] = 1.0f;
    for (const auto& [hz, wide] : { std::pair { 50.0, false }, std::pair { 5000.0, true } })
    {
        UtilityRig rig (v);
        double side = 0.0;
        for (int i = 0; i < 9600; ++i)
        {
            const float x = (float) std::sin (twoPi * hz * i / sr);
            const auto [l, r] = rig.run (x, -x);
            if (i >= 4800)
                side = std::max (side, (double) std::abs (l - r) * 0.5);
        }
        if (wide)
            EXPECT_GT (side, 0.9) << hz;
        else
            EXPECT_LT (side, 0.12) << hz;
    }

    // WIDTH 0 with MONO off: the mid alone on both sides.
    auto narrow = centres();
    narrow[0] = 0.0f;
    UtilityRig rig (narrow);
    for (int i = 0; i < 10; ++i)
        rig.run (0.0f, 0.0f);
    const auto [l, r] = rig.run (0.8f, 0.2f);
    EXPECT_NEAR (l, 0.5f, 1.0e-6f);
    EXPECT_NEAR (r, 0.5f, 1.0e-6f);
}

TEST (Utility, SwapMonoAndDcBlock)
{
    auto v = centres();
    v[7] = 1.0f; // SWAP
    EXPECT_EQ (UtilityRig (v).run (0.25f, -0.5f), std::make_pair (-0.5f, 0.25f));
    v = centres();
    v[8] = 1.0f; // MONO
    const auto m = UtilityRig (v).run (0.25f, -0.5f);
    EXPECT_NEAR (m.first, -0.125f, 1.0e-7f);
    EXPECT_NEAR (m.second, -0.125f, 1.0e-7f);

    // DC BLOCK: a constant input decays towards 0 (6 Hz corner).
    v = centres();
    v[9] = 1.0f;
    UtilityRig dc (v);
    float l = 0.0f;
    for (int i = 0; i < (int) sr; ++i)
        l = dc.run (0.5f, 0.5f).first;
    EXPECT_LT (std::abs (l), 1.0e-3f);

    // Switched on while running: it starts from the current sample, without a jump.
    v = centres();
    UtilityRig later (v);
    for (int i = 0; i < 100; ++i)
        later.run (0.5f, 0.5f);
    v[9] = 1.0f;
    later.unit.update (v.data());
    EXPECT_NEAR (later.run (0.5f, 0.5f).first, 0.5f, 1.0e-3f);
}
