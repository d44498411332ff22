/*
 * Checks wrapPhase, readLevel and Operator against values worked out by hand or by a simple
 * reference formula. Most operator cases go through a fixture that points the operator at a
 * harmonic table, picks the mip level for the frequency and then pulls samples one by one. The
 * tests also read and set the operator's public state (phase, mip, seed, crossfade, sync offset)
 * directly, so they depend on how nextSample updates it as well as on the audio. The operator
 * keeps a raw pointer to its table, so a table has to outlive every sample played from it.
 */
#include "Analysis.h"

#include "engine/voice/Operator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace palix;

namespace
{
struct OperatorFixture : ::testing::Test
{
    // Bypasses installTable, so no crossfade starts. pickMip comes last because it takes the level
    // from op.table. The phase is left alone, and tests that depend on it set it afterwards.
    void play (const HarmonicTable& t, float sampleRate, float frequency)
    {
        op.sampleRate = sampleRate;
        op.table = &t;
        op.freq = frequency;
        op.pickMip (frequency);
    }

    // State carries over between calls: a second run continues the waveform where the first
    // stopped.
    std::vector<float> run (int n, float pm = 0.0f)
    {
        std::vector<float> out ((size_t) n);
        for (auto& v : out)
            v = op.nextSample (pm);
        return out;
    }

    Operator op;
};
} // namespace

TEST (WrapPhase, ReducesToTheUnitInterval)
{
    EXPECT_EQ (wrapPhase (0.25f), 0.25f);
    EXPECT_FLOAT_EQ (wrapPhase (1.25f), 0.25f);
    EXPECT_FLOAT_EQ (wrapPhase (-0.25f), 0.75f);
    // The interval is half-open: 1 itself has to come back as 0.
    EXPECT_EQ (wrapPhase (1.0f), 0.0f);
    // -1e-9 - floor(-1e-9) rounds to 1 in single precision: that reads 0.
    EXPECT_EQ (wrapPhase (-1.0e-9f), 0.0f);
}

TEST (WaveGenerator, TableReadNeverPassesTheGuardSample)
{
    // A level followed by a poisoned float: a read past the guard would show it.
    std::vector<float> level (2050, 0.5f);
    // Index 2048 is the guard, a copy of index 0 that closes the cycle for interpolation. At p = 1
    // the position is 2048, and reading its right-hand neighbour would give NaN even at weight 0.
    // Just below 1 the position is about 2047.9999, so the blend of 0.5 and 0.25 is already almost
    // 0.25.
    level[0] = level[2048] = 0.25f;
    level[2049] = std::numeric_limits<float>::quiet_NaN();
    const float justBelowOne = std::nextafter (1.0f, 0.0f);
    for (const float p : { justBelowOne, 1.0f })
    {
        const float v = readLevel (level.data(), p);
        EXPECT_TRUE (std::isfinite (v)) << p;
        EXPECT_NEAR (v, 0.25f, 1e-3f) << p;
    }
}

TEST_F (OperatorFixture, FreshOperatorIsSilent)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (op.nextSample (0.3f), 0.0f);
    EXPECT_EQ (op.outL, 0.0f);
    // -1 means that no wrap happened in this sample. 0 cannot serve for that, as it is a valid
    // offset: a wrap landing exactly on the sample.
    EXPECT_EQ (op.syncOffset, -1.0f);
}

TEST_F (OperatorFixture, MipLevelFollowsTheFundamentalBands)
{
    const auto t = std::make_unique<HarmonicTable> (makeSawHarmonicTable());
    op.table = t.get();
    struct Case
    {
        float f;
        int level;
        float low, high;
    };
    // Band n ends at 40 * 2^n Hz, and the upper edge belongs to the band: 40 Hz is still level 0,
    // 40.001 Hz is level 1. 5000 Hz lies between 40 * 64 and 40 * 128, hence level 7. Level 9 is
    // the last, so 30000 Hz stays there although it is above the band.
    const Case cases[] = { { 0.0f, 0, 0.0f, 40.0f },       { 40.0f, 0, 0.0f, 40.0f },
                           { 40.001f, 1, 40.0f, 80.0f },    { 5000.0f, 7, 2560.0f, 5120.0f },
                           { 10240.0f, 8, 5120.0f, 10240.0f }, { 10240.5f, 9, 10240.0f, 20480.0f },
                           { 30000.0f, 9, 10240.0f, 20480.0f } };
    for (const auto& c : cases)
    {
        op.pickMip (c.f);
        EXPECT_EQ (op.mipLevel, c.level) << c.f;
        EXPECT_EQ (op.mipLow, c.low) << c.f;
        EXPECT_EQ (op.mipHigh, c.high) << c.f;
        EXPECT_EQ (op.mip, t->level (c.level)) << c.f;
    }
    op.table = nullptr;
    op.pickMip (440.0f);
    EXPECT_EQ (op.mip, nullptr);
}

TEST_F (OperatorFixture, SawAt5kHzAt48kHzHoldsHarmonicsOneToFourOnly)
{
    auto saw = std::make_unique<HarmonicTable> (makeSawHarmonicTable());
    saw->buildMips (48000.0f);
    play (*saw, 48000.0f, 5000.0f);
    run (1000);
    // 4800 samples hold exactly 500 cycles: bin k is k * 10 Hz.
    const auto bins = voicetest::binAmplitudes (run (4800));
    const double a1 = bins[500];
    for (int h = 1; h <= 4; ++h)
        EXPECT_NEAR (bins[(size_t) (500 * h)] / a1, 1.0 / h, 2e-3) << "harmonic " << h;
    // Everything else must be at least 90 dB below the fundamental, DC included. A fifth harmonic
    // at 25 kHz would fold around the 24 kHz Nyquist limit to 23 kHz and show up in bin 2300.
    double worst = 0.0;
    size_t worstBin = 0;
    for (size_t k = 0; k < bins.size(); ++k)
    {
        if (k == 500 || k == 1000 || k == 1500 || k == 2000)
            continue;
        if (bins[k] > worst)
        {
            worst = bins[k];
            worstBin = k;
        }
    }
    EXPECT_LT (voicetest::decibels (worst / a1), -90.0) << "at " << worstBin * 10 << " Hz";
}

TEST_F (OperatorFixture, SingleCopyWrapReportsTheTimeSinceTheWrap)
{
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    play (*sine, 48000.0f, 12000.0f); // increment 0.25, exact in binary
    op.phase = 0.5f;
    op.nextSample (0.0f);
    EXPECT_EQ (op.syncOffset, -1.0f);
    op.nextSample (0.0f); // lands exactly on 1.0
    EXPECT_EQ (op.syncOffset, 0.0f);
    // 0.875 + 0.25 = 1.125: the wrap lies 0.125 back, which is 0.125 / 0.25 = 0.5 samples.
    op.phase = 0.875f;    // overshoots by half an increment
    op.nextSample (0.0f);
    EXPECT_FLOAT_EQ (op.syncOffset, 0.5f);
}

TEST_F (OperatorFixture, PhaseModulationReadsAheadAndBehind)
{
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    play (*sine, 48000.0f, 100.0f);
    // Modulation is in radians: pi/2 is a quarter cycle, so from phase 0 it reads the sine's peak,
    // and -pi/2 reads its trough. The phase is reset before the second read because nextSample
    // advances it.
    op.phase = 0.0f;
    EXPECT_NEAR (op.nextSample (0.5f * (float) voicetest::pi), 1.0f, 1e-4f);
    op.phase = 0.0f;
    EXPECT_NEAR (op.nextSample (-0.5f * (float) voicetest::pi), -1.0f, 1e-4f);
}

TEST_F (OperatorFixture, NonFinitePhaseModulationIsReadAsNone)
{
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    // One copy and several copies are both tried. 1e30 is finite, but a float that large has no
    // fractional part left to use as a phase.
    for (const int unison : { 1, 4 })
    {
        play (*sine, 48000.0f, 440.0f);
        op.setUnison (unison, 0.5f);
        for (const float pm : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 1.0e30f })
        {
            for (int i = 0; i < 8; ++i)
            {
                const float v = op.nextSample (pm);
                ASSERT_TRUE (std::isfinite (v) && std::isfinite (op.outL) && std::isfinite (op.outR)) << pm;
                ASSERT_TRUE (op.phase >= 0.0f && op.phase < 1.0f);
            }
        }
    }
}

TEST_F (OperatorFixture, UnisonLayout)
{
    op.setUnison (2, 1.0f);
    EXPECT_FLOAT_EQ (op.unisonRatio[0], 1.0f - 0.110023133f);
    EXPECT_FLOAT_EQ (op.unisonRatio[1], 1.0f + 0.107452422f);
    // The pan angles 0.0875 pi and 0.4125 pi lie equally far either side of the centre, 0.25 pi.
    // Cosine and sine keep each copy's power constant, and the gain is 1 / sqrt (copies).
    EXPECT_FLOAT_EQ (op.unisonPanL[0], std::cos (0.0875f * (float) voicetest::pi));
    EXPECT_FLOAT_EQ (op.unisonPanR[0], std::sin (0.0875f * (float) voicetest::pi));
    EXPECT_FLOAT_EQ (op.unisonPanL[1], std::cos (0.4125f * (float) voicetest::pi));
    EXPECT_FLOAT_EQ (op.unisonGain, 1.0f / std::sqrt (2.0f));

    // Seven copies sit on the table's points; the middle one is centred and in tune.
    op.setUnison (7, 0.5f);
    for (int k = 0; k < 7; ++k)
        EXPECT_FLOAT_EQ (op.unisonRatio[k], 1.0f + 0.5f * unisonDetuneTable[k]) << k;
    EXPECT_FLOAT_EQ (op.unisonPanL[3], op.unisonPanR[3]);

    // The same count with a detune change below 1e-6 changes nothing; a count change
    // draws all eight start phases again.
    op.phaseRandom = 1.0f;
    op.setUnison (3, 0.5f);
    // Taken after the call above, since going from seven copies to three has itself drawn new
    // phases.
    const uint32_t seed = op.phaseSeed;
    const float ratio = op.unisonRatio[0];
    op.setUnison (3, 0.5000005f);
    EXPECT_EQ (op.phaseSeed, seed);
    EXPECT_EQ (op.unisonRatio[0], ratio);
    op.setUnison (3, 0.6f); // detune only: layout again, phases kept
    EXPECT_EQ (op.phaseSeed, seed);
    EXPECT_NE (op.unisonRatio[0], ratio);
    op.setUnison (4, 0.6f);
    uint32_t expect = seed;
    for (int k = 0; k < 8; ++k)
        expect = xorshift32 (expect);
    EXPECT_EQ (op.phaseSeed, expect);
}

TEST_F (OperatorFixture, StartPhasesFollowPhaseAndRandomAmount)
{
    op.startPhase = 0.25f;
    op.phaseRandom = 0.0f;
    op.randomiseUnisonPhases();
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (op.unisonStart[k], 0.25f);

    op.phaseRandom = 1.0f;
    op.phaseSeed = 12345u;
    op.randomiseUnisonPhases();
    uint32_t x = 12345u;
    for (int k = 0; k < 8; ++k)
    {
        x = xorshift32 (x);
        // The low 24 bits fit a float exactly and give a value in [0, 1). Added to the start phase
        // the sum can pass 1, so it is wrapped: 0.25 + 0.9 becomes 0.15.
        EXPECT_FLOAT_EQ (op.unisonStart[k], wrapPhase (0.25f + (float) (x & 0xFFFFFF) / 16777216.0f));
        EXPECT_EQ (op.unisonPhase[k], op.unisonStart[k]);
    }
}

TEST_F (OperatorFixture, TableSwitchCrossfadesOver3msAndWaitsWhileFading)
{
    auto a = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    auto b = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    b->phases[0] = 0.5f; // the inverted sine
    // The levels have to be rebuilt after the phase edit, or the inversion would not be in the
    // samples.
    b->buildMips (44100.0f);
    auto c = std::make_unique<HarmonicTable> (makeSawHarmonicTable());

    play (*a, 44100.0f, 440.0f);
    EXPECT_TRUE (op.installTable (b.get()));
    EXPECT_EQ (op.oldMip, a->level (op.mipLevel));
    EXPECT_FLOAT_EQ (op.xfadeInc, 1.0f / (0.003f * 44100.0f));
    // The refused table is not queued: the output below stays on b to the end, and c has to be
    // offered again once the fade is over.
    EXPECT_FALSE (op.installTable (c.get())); // waits for the running fade
    EXPECT_EQ (op.table, b.get());

    const auto out = run (200);
    EXPECT_EQ (op.oldMip, nullptr);
    EXPECT_EQ (op.xfadePos, 1.0f);
    // 3 ms = 132.3 samples: after that only the new table plays.
    float phase = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        // The old table gives s and the new one -s, so the linear mix (1 - x) * s - x * s is (1 -
        // 2x) * s: near silence around sample 66, fully inverted from sample 133.
        const float x = std::min (1.0f, (float) i / 132.3f);
        const float expected = (1.0f - 2.0f * x) * std::sin (2.0f * (float) voicetest::pi * phase);
        ASSERT_NEAR (out[(size_t) i], expected, 2e-2f) << i;
        phase = wrapPhase (phase + 440.0f / 44100.0f);
    }
    EXPECT_TRUE (op.installTable (c.get()));
}

TEST_F (OperatorFixture, SyncRestartLandsAtTheMastersSubSamplePosition)
{
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    Operator master;
    master.sampleRate = 48000.0f;
    master.table = sine.get();
    master.freq = 12000.0f; // increment 0.25
    master.pickMip (master.freq);
    master.phase = 0.875f;
    master.nextSample (0.0f);
    ASSERT_FLOAT_EQ (master.syncOffset, 0.5f);

    play (*sine, 48000.0f, 3000.0f);
    op.startPhaseUsed = 0.1f;
    op.phase = 0.7f;
    // The old phase 0.7 is dropped. The slave's increment is 0.0625, so half a sample after the
    // wrap it stands at 0.1 + 0.03125 = 0.13125.
    op.syncRestart (master.syncOffset);
    EXPECT_FLOAT_EQ (op.phase, 0.1f + 3000.0f / 48000.0f * 0.5f);

    // Unison copies restart from their own start phases at their own rates.
    op.setUnison (3, 1.0f);
    op.phaseRandom = 1.0f;
    op.randomiseUnisonPhases();
    op.syncRestart (0.5f);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ (op.unisonPhase[k], wrapPhase (op.unisonStart[k] + 3000.0f / 48000.0f * 0.5f * op.unisonRatio[k]));

    // A unison master reports its wraps only while something syncs to it.
    master.setUnison (4, 0.2f);
    // Sync in unison follows syncPhase, not the copies' own phases. The first call must also clear
    // the 0.5 left in syncOffset by the earlier wrap. With tracking on, the result is again 0.125
    // / 0.25, so syncPhase runs at the undetuned rate.
    master.syncPhase = 0.875f;
    master.nextSample (0.0f);
    EXPECT_EQ (master.syncOffset, -1.0f);
    master.syncTrack = 1;
    master.syncPhase = 0.875f;
    master.nextSample (0.0f);
    EXPECT_FLOAT_EQ (master.syncOffset, 0.5f);
}
