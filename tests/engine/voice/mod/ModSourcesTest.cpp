/*
 * Checks the numbers behind the modulation sources: bend and aftertouch smoothing, an envelope's
 * linear tail, key position, random values per note, and the scope trace. The smoothers and the
 * envelope are advanced by hand with a frame count and a sample rate, so the expected results
 * follow from frames / (seconds * rate). Their state carries over between calls, which makes the
 * order of calls within a test matter. The random tests use fixed inputs, so their statistics are
 * the same on every run.
 */
#include "engine/voice/ModSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix;

namespace
{
TEST (BendSmoother, FourMillisecondGlideThatLandsOnTarget)
{
    BendSmoother bend;
    EXPECT_FLOAT_EQ (bend.advance (0.0f, 64, 48000.0), 0.5f); // first value taken at once
    const float source = bend.advance (1.0f, 64, 48000.0);
    EXPECT_NEAR (bend.value, 1.0 - std::exp (-64.0 / 192.0), 1e-6); // 0.2835 of the way
    EXPECT_NEAR (bend.value, 0.2835f, 1e-4f);
    EXPECT_FLOAT_EQ (source, bend.value * 0.5f + 0.5f);

    // The remaining distance shrinks by exp(-1/3) per block, so about 28 blocks bring it down to
    // 1e-4, where the value snaps to the target. The block cap turns a missing snap into a failure
    // instead of a long loop.
    int blocks = 0;
    while (bend.value != 1.0f && blocks < 1000)
    {
        bend.advance (1.0f, 64, 48000.0);
        ++blocks;
    }
    EXPECT_FLOAT_EQ (bend.value, 1.0f); // exactly, once within 1e-4
    EXPECT_LT (blocks, 40);

    bend.reset();
    bend.advance (-3.0f, 64, 48000.0); // clamped, and taken at once after a reset
    EXPECT_FLOAT_EQ (bend.value, -1.0f);
    bend.advance (std::numeric_limits<float>::quiet_NaN(), 64, 48000.0);
    EXPECT_TRUE (std::isfinite (bend.value));
}

TEST (OnePole, CoefficientPerBlock)
{
    // A time or rate of zero gives 1, a jump straight to the target. In the last case 480 frames
    // are one time constant of 10 ms, which covers 63.2 % of the distance.
    EXPECT_FLOAT_EQ (onePoleCoeff (0.0f, 64, 48000.0), 1.0f);
    EXPECT_FLOAT_EQ (onePoleCoeff (0.1f, 64, 0.0), 1.0f);
    EXPECT_NEAR (onePoleCoeff (0.01f, 480, 48000.0), 1.0 - std::exp (-1.0), 1e-6);
}

TEST (Aftertouch, SmoothsOnlyWithATime)
{
    AftertouchSmoother at;
    EXPECT_FLOAT_EQ (at.advance (0.8f, 0.0f, 64, 48000.0), 0.8f);
    at.reset();
    // After a reset the aftertouch glides up from 0, unlike the bend, which takes its first value
    // at once.
    EXPECT_NEAR (at.advance (1.0f, 0.01f, 480, 48000.0), 1.0 - std::exp (-1.0), 1e-6);
}

TEST (GlobalEnvCopy, FallsToZeroInTheReleaseTime)
{
    GlobalEnvCopy env;
    // The fall is a straight line from the level last followed: 0.8 is used up after 75 blocks of
    // 64 frames.
    env.follow (0.8f);
    const float release = 0.1f; // 4800 frames at 48 kHz
    int frames = 0;
    while (env.value > 0.0f && frames < 48000)
    {
        env.fall (&release, 64, 48000.0);
        frames += 64;
    }
    EXPECT_NEAR (frames, 4800, 64);
    // Following again discards the slope of the earlier fall; -1 marks it as unset, so the next
    // fall works out its own from 0.5.
    env.follow (0.5f);
    EXPECT_FLOAT_EQ (env.fallRate, -1.0f);
    env.fall (nullptr, 480, 48000.0); // 0.02 s when the parameter is missing: half of it gone
    EXPECT_NEAR (env.value, 0.25f, 1e-5f);
}

//==============================================================================
TEST (ApplyMod, LinearAndSkewed)
{
    EXPECT_FLOAT_EQ (applyModLinear (0.3f, 0.0f, 0.0f, 1.0f), 0.3f);
    EXPECT_FLOAT_EQ (applyModLinear (10.0f, 0.25f, 0.0f, 100.0f), 35.0f);
    EXPECT_FLOAT_EQ (applyModLinear (10.0f, -1.0f, 0.0f, 100.0f), 0.0f);

    // The skew maps 1000 Hz to 0.5, an exponent of ln 0.5 / ln (980 / 19980), about 0.23. Depth is
    // added in that 0..1 space and the sum is mapped back to hertz.
    const SkewedRange hz { 20.0f, 20000.0f, 1000.0f };
    EXPECT_FLOAT_EQ (applyModSkewed (440.0f, 0.0f, hz), 440.0f);
    // the mid-point sits at the skewed 0.5: +0.5 reaches the top, -0.5 the bottom
    EXPECT_NEAR (applyModSkewed (1000.0f, 0.5f, hz), 20000.0f, 0.5f);
    EXPECT_NEAR (applyModSkewed (1000.0f, -0.5f, hz), 20.0f, 1e-3f);
    EXPECT_NEAR (applyModSkewed (20.0f, 0.5f, hz), 1000.0f, 0.05f);
    // an even range is plain linear
    EXPECT_NEAR (applyModSkewed (0.2f, 0.3f, { 0.0f, 1.0f, 0.5f }), 0.5f, 1e-6f);
    // a degenerate range leaves the value alone
    EXPECT_FLOAT_EQ (applyModSkewed (5.0f, 0.3f, { 5.0f, 5.0f, 5.0f }), 5.0f);
}

struct KeyCase
{
    const char* name;
    float centre, range;
    bool haveCentre, haveRange;
    float pitch, expected;
};

class KeyRangeValue : public ::testing::TestWithParam<KeyCase> {};

TEST_P (KeyRangeValue, FromCentreAndRange)
{
    const auto& c = GetParam();
    KeyRange k { c.haveCentre ? &c.centre : nullptr, c.haveRange ? &c.range : nullptr };
    // The value is 0.5 + (pitch - centre) / (12 * range), so range is the full width in octaves.
    // Fractional gives 0.5 + 6 / 24 = 0.75.
    EXPECT_NEAR (k.valueOfPitch (c.pitch), c.expected, 1e-6f);
}

// An uncapped range of 40 would give 0.375 at pitch 0, so the expected 0 shows the cap at work.
INSTANTIATE_TEST_SUITE_P (Cases, KeyRangeValue,
    ::testing::Values (KeyCase { "Defaults", 0, 0, false, false, 60.0f, 0.5f },
                       KeyCase { "DefaultsTopKey", 0, 0, false, false, 120.0f, 1.0f },
                       KeyCase { "OneOctave", 48, 1, true, true, 54.0f, 1.0f },
                       KeyCase { "ZeroRangeCountsAsOne", 60, 0, true, true, 63.0f, 0.75f },
                       KeyCase { "RangeRoundedAndCapped", 60, 40, true, true, 0.0f, 0.0f },
                       KeyCase { "CentreClamped", 500, 2, true, true, 127.0f, 0.5f },
                       KeyCase { "Fractional", 60, 2, true, true, 66.0f, 0.75f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (NoteRandom, LawsStayInRangeAndShapeTheSpread)
{
    // Indexed by law. A uniform spread has variance 1/12 and about 20 % of its values in the outer
    // tenths; averaging four draws divides the variance by 4.
    double sum[3] = {}, sq[3] = {}, ends[3] = {};
    const int n = 20000;
    for (int law = 0; law < 3; ++law)
        for (int i = 0; i < n; ++i)
        {
            const float v = noteSourceRandom (law, 60 + (i % 12), (uint32_t) i);
            ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
            sum[law] += v;
            sq[law] += v * v;
            ends[law] += (v < 0.1f || v > 0.9f) ? 1.0 : 0.0;
        }
    const auto var = [&] (int l) { return sq[l] / n - (sum[l] / n) * (sum[l] / n); };
    EXPECT_NEAR (sum[0] / n, 0.5, 0.01);
    EXPECT_NEAR (var (0), 1.0 / 12.0, 0.003);
    EXPECT_GT (ends[1], ends[0] * 1.5); // bipolar leans to the ends
    EXPECT_NEAR (var (2), 1.0 / 48.0, 0.003); // mean of four
    EXPECT_EQ (noteSourceRandom (0, 64, 9), noteSourceRandom (0, 64, 9));
    EXPECT_NE (noteSourceRandom (0, 64, 9), noteSourceRandom (0, 65, 9));
}

TEST (NoteRandom, UniformFollowsTheHash)
{
    const uint32_t key = 72, counter = 5;
    const uint32_t k = 0x27d4eb2fu - key * 0x7a143595u;
    const uint32_t h = lowbias32 ((counter * 0x9e3779b9u) ^ k);
    // The top 24 bits over 2^24 fit a float exactly, so the result stays below 1; scaling all 32
    // bits could round up to 1.
    EXPECT_FLOAT_EQ (noteSourceRandom (0, (int) key, counter), (float) (h >> 8) / 16777216.0f);
}

//==============================================================================
TEST (ScopeTrace, SkippedBinsAreInterpolatedAcrossTheWrap)
{
    OpScopeTrace trace;
    OpScopeTrace::reset (trace);
    const float zero[4] = { 0, 0, 0, 0 }, four[4] = { 4, 4, 4, 4 }, eight[4] = { 8, 8, 8, 8 };
    OpScopeTrace::record (trace, 60.0 / 64.0, zero);
    EXPECT_EQ (trace.lastBin, 60);
    // Going from bin 60 to bin 0 crosses four bins, so they take a quarter, half, three quarters
    // and all of the step from 0 to 4.
    OpScopeTrace::record (trace, 0.0, four); // bins 61, 62, 63, 0
    EXPECT_FLOAT_EQ (trace.lanes[0][61], 1.0f);
    EXPECT_FLOAT_EQ (trace.lanes[2][63], 3.0f);
    EXPECT_FLOAT_EQ (trace.lanes[3][0], 4.0f);
    OpScopeTrace::record (trace, 0.0, eight); // same bin: overwritten
    EXPECT_FLOAT_EQ (trace.lanes[1][0], 8.0f);
    OpScopeTrace::record (trace, 2.5, eight); // out of range clamps to 63: a whole lap
    EXPECT_EQ (trace.lastBin, 63);
    EXPECT_EQ (trace.written, 1);
    OpScopeTrace::record (trace, std::numeric_limits<double>::quiet_NaN(), zero);
    EXPECT_EQ (trace.lastBin, 0);
    OpScopeTrace::reset (trace);
    EXPECT_EQ (trace.lastBin, -1);
    EXPECT_EQ (trace.written, 0);
}
} // namespace
