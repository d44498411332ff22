/*
 * Checks how a table of 64 random values, four per voice, becomes small differences between
 * voices, and how a tone shelf turns one of those lanes into sound. computeVoiceLanes scales table
 * entries by the control amounts and adds a slow drift over time, while laneValues exposes the
 * table row itself as 0..1 sources. Parameters travel as pointers, so a changed fixture field is
 * seen by the next call. The shelf keeps state: it needs its sample rate and a reset first, then
 * prepareBlock before the frames of each block.
 */
#include "engine/voice/Voicing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace palix;

namespace
{
struct VoicingFixture : ::testing::Test
{
    float on = 1, analog = 1, detune = 0, cutoff = 0, env = 0, fm = 0, glide = 0, drift = 0, seed = 0;
    std::array<float, 64> table = VoicingTable::defaults();

    // Hands out pointers to the fixture's own fields, so a VoicingParams stays linked to them and
    // must not outlive the fixture.
    VoicingParams params()
    {
        return { &on, &analog, &detune, &cutoff, &env, &fm, &glide, &drift, &seed, table.data() };
    }
};

TEST (VoicingRandom, DefaultTableStartsWithKnownValues)
{
    const float first[] = { 0.331f, 0.928f, -0.966f, 0.927f, 0.406f, -0.83f, -0.022f, -0.499f };
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ (voicingRandom (i), first[i]) << i;
    for (int i = 0; i < 64; ++i)
    {
        const float v = voicingRandom (i);
        EXPECT_TRUE (v >= -1.0f && v <= 1.0f);
        EXPECT_NEAR (v * 1000.0f, std::round (v * 1000.0f), 1e-3f); // multiples of 0.001
    }
}

TEST_F (VoicingFixture, DetuneOffsetsEachOperatorByItsTableEntry)
{
    detune = 1;
    const auto lanes = computeVoiceLanes (params(), 0, 0.0);
    EXPECT_EQ (lanes.on, 1);
    EXPECT_NEAR (lanes.cents[0], 0.331f * 30.0f, 1e-4f); // 9.93 cents
    EXPECT_NEAR (lanes.cents[2], -0.966f * 30.0f, 1e-4f);
    EXPECT_EQ (lanes.driftActive, 0);

    // Voice 1 starts at table entry 1 * 4 + 0, which is 0.406. Both controls multiply, 0.5 * 0.5 =
    // 0.25 of the 30 cent span, so the offset is 3.045 cents.
    analog = 0.5f;
    detune = 0.5f;
    EXPECT_NEAR (computeVoiceLanes (params(), 1, 0.0).cents[0], 0.406f * 0.25f * 30.0f, 1e-4f);
}

TEST_F (VoicingFixture, NeutralUnlessOnWithSomeAnalog)
{
    detune = 1;
    drift = 1;
    env = 1;
    for (auto [o, a] : { std::pair { 1.0f, 0.0f }, std::pair { 0.0f, 1.0f } })
    {
        on = o;
        analog = a;
        const auto lanes = computeVoiceLanes (params(), 3, 12.0);
        EXPECT_EQ (lanes.on, 0);
        EXPECT_EQ (lanes.cents, (std::array<float, 4> {}));
        EXPECT_FLOAT_EQ (lanes.envScale, 1.0f);
        EXPECT_EQ (lanes.driftActive, 0);
    }
    // The loop ended with on at 0. Setting it to 1 reaches p through its pointer, which leaves the
    // null analog as the one reason for a neutral result.
    auto p = params();
    p.analog = nullptr;
    on = 1;
    EXPECT_EQ (computeVoiceLanes (p, 0, 0.0).on, 0);
}

TEST_F (VoicingFixture, VoiceSourcesReadTheTableWhileOn)
{
    float out[4];
    on = 1;
    analog = 0; // lanes neutral, sources still read the table
    VoicingTable::laneValues (params(), 0, out);
    EXPECT_FLOAT_EQ (out[0], 0.331f * 0.5f + 0.5f);
    EXPECT_FLOAT_EQ (out[2], -0.966f * 0.5f + 0.5f);

    // Entries outside -1..1 are clamped before they are mapped to 0..1; unclamped, -3 would come
    // out as -1 and 3 as 2.
    table[5 * 4 + 1] = -3.0f;
    table[5 * 4 + 2] = 3.0f;
    VoicingTable::laneValues (params(), 5, out);
    EXPECT_FLOAT_EQ (out[1], 0.0f);
    EXPECT_FLOAT_EQ (out[2], 1.0f);

    on = 0;
    // Voice 99 lies beyond the 16 rows of the table and must still get the neutral middle.
    for (int v : { 0, 7, 15, 99 })
    {
        VoicingTable::laneValues (params(), v, out);
        for (float x : out)
            EXPECT_FLOAT_EQ (x, 0.5f);
    }
}

TEST_F (VoicingFixture, DriftMovesSmoothlyWithinItsRangeAndRetargetsEveryFourSeconds)
{
    drift = 1;
    float lo = 1e9f, hi = -1e9f, largestStep = 0.0f;
    float previous = computeVoiceLanes (params(), 4, 0.0).cents[0];
    for (int i = 1; i <= 6000; ++i) // 60 s in 10 ms steps
    {
        // Time is computed from the index, not summed up, so rounding errors do not pile up over
        // 6000 steps.
        const auto lanes = computeVoiceLanes (params(), 4, i * 0.01);
        EXPECT_EQ (lanes.driftActive, 1);
        const float c = lanes.cents[0];
        EXPECT_FLOAT_EQ (lanes.cents[3], c); // pitch drift is common to the four operators
        lo = std::min (lo, c);
        hi = std::max (hi, c);
        largestStep = std::max (largestStep, std::abs (c - previous));
        previous = c;
    }
    EXPECT_GE (lo, -35.0f);
    EXPECT_LE (hi, 35.0f);
    EXPECT_GT (hi - lo, 10.0f);      // it does wander
    EXPECT_LT (largestStep, 0.5f);   // the steepest smootherstep of ±35 over 4 s moves ≤ 0.33 cents per 10 ms

    // at every multiple of 4 s the curve rests on a target: flat on both sides
    for (int k = 1; k < 10; ++k)
    {
        const double t = 4.0 * k;
        const float at = driftNoise (0, 4, 5, t);
        // 10 ms is 0.0025 of a span, and smootherstep moves about 10 * 0.0025^3, or 1.6e-7 of the
        // way, that close to a target. A linear glide would move 0.0025 of the way and show a
        // corner here.
        EXPECT_NEAR (driftNoise (0, 4, 5, t - 0.01), at, 1e-5f);
        EXPECT_NEAR (driftNoise (0, 4, 5, t + 0.01), at, 1e-5f);
    }
    // and the targets differ from one 4-second span to the next
    EXPECT_NE (driftNoise (0, 4, 5, 4.0), driftNoise (0, 4, 5, 8.0));
}

TEST_F (VoicingFixture, SeedAndControlsGiveBoundedScales)
{
    env = 1;
    glide = 1;
    fm = 1;
    cutoff = 1;
    drift = 1;
    for (int s : { 0, 1, 77, 9999, 20000 })
    {
        seed = (float) s;
        for (int v = 0; v < 16; ++v)
        {
            const auto lanes = computeVoiceLanes (params(), v, 1.5 * v);
            // 0.25 to 4 is two octaves either way.
            EXPECT_TRUE (lanes.envScale >= 0.25f && lanes.envScale <= 4.0f);
            EXPECT_TRUE (lanes.glideScale >= 0.25f && lanes.glideScale <= 4.0f);
            EXPECT_TRUE (std::abs (lanes.cutoffLane) <= 36.0f);
            EXPECT_TRUE (lanes.fmScale >= 0.0f && lanes.fmScale <= 1.95f);
        }
    }
    seed = 1;
    const auto a = computeVoiceLanes (params(), 2, 0.0);
    seed = 2;
    EXPECT_NE (a.envScale, computeVoiceLanes (params(), 2, 0.0).envScale);
}

//==============================================================================
TEST (SoftLimit, FloorAndCeiling)
{
    // The input is multiplied by 1.5 first. Negative results stay linear down to a floor: -10
    // gives -15, but -36 would give -54 and stops at -42. Positive ones bend through 12 * tanh (x
    // / 12), so 36 gives 12 * tanh (54 / 12).
    EXPECT_FLOAT_EQ (voicingSoftLimit (-36.0f), -42.0f);
    EXPECT_NEAR (voicingSoftLimit (36.0f), 12.0f * std::tanh (4.5f), 1e-5f);
    EXPECT_FLOAT_EQ (voicingSoftLimit (-10.0f), -15.0f);
    EXPECT_FLOAT_EQ (voicingSoftLimit (0.0f), 0.0f);
}

struct ShelfCase
{
    float lane, f0, gainDb, cornerHz;
};

class ShelfCorner : public ::testing::TestWithParam<ShelfCase> {};

TEST_P (ShelfCorner, GainAndCorner)
{
    const auto& c = GetParam();
    ToneShelf shelf;
    shelf.setSampleRate (48000.0);
    shelf.reset();
    // The first block after a reset takes its gain at once; later changes glide, so this check
    // would fail without the reset.
    shelf.prepareBlock (c.lane, 64, c.f0);
    EXPECT_NEAR (20.0f * std::log10 (shelf.gain), c.gainDb, 1e-3f);
    const double g = std::tan (3.14159265358979 * c.cornerHz / 48000.0);
    EXPECT_NEAR (shelf.coef, (float) (g / (1.0 + g)), 1e-6f);
}

// The corner is 4 * f0 * 2^(lane / 12), kept between 30 Hz and 0.45 of the sample rate: 100 Hz
// with lane 12 gives 800 Hz, while 2000 Hz with lane 36 would ask for 64 kHz. The upper limit
// keeps the tangent in the coefficient well away from its pole at half the rate.
INSTANTIATE_TEST_SUITE_P (Cases, ShelfCorner,
    ::testing::Values (ShelfCase { -36.0f, 440.0f, -42.0f, 4.0f * 440.0f / 8.0f },
                       ShelfCase { 36.0f, 440.0f, 12.0f * std::tanh (4.5f), 32.0f * 440.0f },
                       ShelfCase { 36.0f, 2000.0f, 12.0f * std::tanh (4.5f), 0.45f * 48000.0f },
                       ShelfCase { -36.0f, 1.0f, -42.0f, 30.0f }, // 4·20/8 = 10 Hz, raised to 30
                       ShelfCase { 12.0f, 100.0f, 12.0f * std::tanh (1.5f), 800.0f }));

TEST (ToneShelfAudio, MakeupKeepsLoudnessAndTheShelfSettlesOff)
{
    ToneShelf shelf;
    shelf.setSampleRate (48000.0);
    shelf.reset();
    double inPow = 0.0, outPow = 0.0;
    const int block = 64;
    for (int b = 0; b < 750 * 2; ++b) // 2 s
    {
        shelf.prepareBlock (24.0f, block, 110.0f); // bright: +12·tanh(3) dB above ~1.8 kHz
        for (int i = 0; i < block; ++i)
        {
            const int n = b * block + i;
            float frame[2];
            frame[0] = frame[1] = 0.5f * std::sin (2.0f * 3.14159265f * 6000.0f * (float) n / 48000.0f);
            // processFrame works in place, so the input has to be saved before the call.
            const float x = frame[0];
            shelf.processFrame (frame, 2, i);
            // Block 750 starts the second second; leaving out the first keeps the settling of
            // filter and gain out of the measurement. Without makeup the 6 kHz tone would come out
            // nearly four times as large.
            if (b >= 750)
            {
                inPow += x * x;
                outPow += frame[0] * frame[0];
            }
        }
    }
    EXPECT_NEAR (std::sqrt (outPow / inPow), 1.0, 0.05);

    // lane back to 0: the gain glides home, then the shelf turns itself off
    for (int b = 0; b < 3000 && shelf.active != 0; ++b)
    {
        shelf.prepareBlock (0.0f, block, 110.0f);
        for (int i = 0; i < block; ++i)
        {
            float frame[2] = { 0.0f, 0.0f };
            shelf.processFrame (frame, 2, i);
        }
    }
    EXPECT_EQ (shelf.active, 0);
}
} // namespace
