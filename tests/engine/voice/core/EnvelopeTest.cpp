/*
 * Pins down the envelope's level and stage sample by sample, then checks its faster paths against
 * that behaviour. makeEnvelope() sets up an envelope, startAttack() or startAttackFromZero() sets
 * it going, and next() steps it through attack, decay and sustain until noteOff() or
 * forceRelease() sends it to idle. advanceBlock(), skip() and render() are each compared with a
 * copy stepped by next(): the block step within a tolerance, the other two exactly.
 */
#include "engine/voice/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace palix;

namespace
{
// Times are in seconds and s is a level. The curves default to 0, which gives straight segments.
// The envelope comes back idle, so a test has to start the attack itself.
Envelope makeEnvelope (float sr, float a, float d, float s, float r, float ac = 0, float dc = 0, float rc = 0)
{
    Envelope e;
    e.setSampleRate (sr);
    e.setTimes (a, d, s, r);
    e.setCurves (ac, dc, rc);
    return e;
}
} // namespace

TEST (Envelope, ConstructionValues)
{
    const Envelope e;
    EXPECT_EQ (e.sampleRate, 44100.0f);
    EXPECT_EQ (e.attack, 0.005f);
    EXPECT_EQ (e.decay, 0.6f);
    EXPECT_EQ (e.sustain, 0.8f);
    EXPECT_EQ (e.release, 0.4f);
    EXPECT_EQ (e.stage, Envelope::stageIdle);
    EXPECT_EQ (e.level, 0.0f);
}

// The attack lasts 0.001 * 44100 = 44.1 samples, so each step adds 1 / 44.1. Step 44 reaches about
// 0.998, and step 45 would overshoot, so it is held at exactly 1 and the same call moves on to
// decay.
TEST (Envelope, ShortAttackPeaksOnSample45At44k1)
{
    auto e = makeEnvelope (44100.0f, 0.001f, 1.0f, 1.0f, 0.1f);
    e.startAttack();
    for (int i = 1; i <= 44; ++i)
    {
        const float v = e.next();
        ASSERT_LT (v, 1.0f) << "sample " << i;
        ASSERT_NEAR (v, (float) i / 44.1f, 1e-5f) << "sample " << i;
    }
    EXPECT_EQ (e.next(), 1.0f);
    EXPECT_EQ (e.stage, Envelope::stageDecay);
}

TEST (Envelope, TimesBelowOneSampleEndInOneSample)
{
    auto e = makeEnvelope (44100.0f, 0.001f, 1.0f, 1.0f, 0.1f);
    // The rate changes after the times were set, so the segment length has to follow the new rate.
    // One step now covers two whole attacks and must still stop at 1.
    e.setSampleRate (500.0f); // 0.5 samples of attack
    e.startAttack();
    EXPECT_EQ (e.next(), 1.0f);
    EXPECT_EQ (e.stage, Envelope::stageDecay);
}

TEST (Envelope, CurveShapes)
{
    // A curve this close to 0 counts as a straight line: its norm is 0 and the position comes back
    // unchanged, which avoids dividing by a vanishing expm1.
    EXPECT_FLOAT_EQ (envelopeCurve (0.3f, 0.00005f, envelopeNorm (0.00005f)), 0.3f);
    EXPECT_EQ (envelopeNorm (0.00005f), 0.0f);
    for (const float t : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
    {
        // Curve 1 starts slowly and curve -1 quickly: halfway through, at t = 0.5, they give about
        // 0.076 and 0.924.
        EXPECT_NEAR (envelopeCurve (t, 1.0f, envelopeNorm (1.0f)), std::expm1 (5.0 * t) / std::expm1 (5.0), 1e-6) << t;
        EXPECT_NEAR (envelopeCurve (t, -1.0f, envelopeNorm (-1.0f)), std::expm1 (-5.0 * t) / std::expm1 (-5.0), 1e-6) << t;
    }
    // A position past the end is held at 1, so an overshooting step cannot exceed the target.
    EXPECT_EQ (envelopeCurve (2.0f, 1.0f, envelopeNorm (1.0f)), 1.0f);

    // An attack with curve 1 follows it sample by sample.
    auto e = makeEnvelope (1000.0f, 0.1f, 1.0f, 1.0f, 0.1f, 1.0f);
    // 0.1 s at 1000 Hz is 100 samples, so step i sits at i / 100. The loop stops at 99, one step
    // before the peak.
    e.startAttack();
    for (int i = 1; i < 100; ++i)
    {
        const double t = i / 100.0;
        ASSERT_NEAR (e.next(), std::expm1 (5.0 * t) / std::expm1 (5.0), 1e-4) << i;
    }
}

TEST (Envelope, CurvesSetEveryBlockKeepTheirNorms)
{
    // The settings are written every block; each curve's norm follows the curve it holds,
    // whatever it held before (clamped values, near-linear curves, NaN and back).
    Envelope e;
    struct Case
    {
        float given, curve;
    };
    // Curves are clamped to -1..1, so 3 is stored as 1 and -2 as -1. Repeated values, and a
    // clamped 3 followed by a true 1, check that an unchanged curve keeps the right norm.
    for (const Case c : { Case { 0.5f, 0.5f }, Case { 0.5f, 0.5f }, Case { -0.7f, -0.7f }, Case { 3.0f, 1.0f },
                          Case { 1.0f, 1.0f }, Case { 0.00005f, 0.00005f }, Case { 0.0f, 0.0f }, Case { -2.0f, -1.0f },
                          Case { 0.3f, 0.3f } })
    {
        e.setCurves (c.given, -c.given, c.given);
        EXPECT_EQ (e.acurve, c.curve) << c.given;
        EXPECT_EQ (e.anorm, envelopeNorm (c.curve)) << c.given;
        // Decay was given the negated curve, so its norm is checked against the stored dcurve
        // instead of c.curve.
        EXPECT_EQ (e.dnorm, envelopeNorm (e.dcurve)) << c.given;
        EXPECT_EQ (e.rnorm, envelopeNorm (c.curve)) << c.given;
    }
    // NaN never compares equal, even to itself, so the norm is tested with isnan. The next finite
    // curve must replace it, or the attack would stay NaN.
    e.setCurves (std::nanf (""), 0.2f, 0.2f);
    EXPECT_TRUE (std::isnan (e.anorm));
    e.setCurves (0.2f, 0.2f, 0.2f);
    EXPECT_EQ (e.anorm, envelopeNorm (0.2f));
    EXPECT_EQ (e.dnorm, envelopeNorm (0.2f));
}

TEST (Envelope, DecayToZeroSustainStaysAtZero)
{
    // One sample of attack and ten of decay, so 100 steps end well inside sustain.
    auto e = makeEnvelope (1000.0f, 0.001f, 0.01f, 0.0f, 0.1f);
    e.startAttack();
    for (int i = 0; i < 100; ++i)
        e.next();
    EXPECT_EQ (e.stage, Envelope::stageSustain);
    EXPECT_EQ (e.level, 0.0f);
    // Sustain follows the setting at once.
    e.setTimes (0.001f, 0.01f, 0.5f, 0.1f);
    EXPECT_EQ (e.next(), 0.5f);
}

TEST (Envelope, ReleaseStartsFromTheCurrentLevel)
{
    auto e = makeEnvelope (1000.0f, 0.1f, 1.0f, 1.0f, 0.05f);
    e.startAttack();
    for (int i = 0; i < 50; ++i)
        e.next();
    const float at = e.level;
    e.noteOff();
    EXPECT_EQ (e.stage, Envelope::stageRelease);
    // Fifty steps of a 100-sample attack give a level near 0.5. The release takes 50 samples from
    // there, not from the sustain level, so its first step lands near 0.49.
    EXPECT_NEAR (e.next(), at * (1.0f - 1.0f / 50.0f), 1e-5f);
    for (int i = 0; i < 60; ++i)
        e.next();
    EXPECT_EQ (e.stage, Envelope::stageIdle);
    EXPECT_EQ (e.level, 0.0f);
    // A retrigger in attack starts from the current level: no jump.
    e.startAttack();
    EXPECT_EQ (e.start, 0.0f);
}

TEST (Envelope, ForcedReleaseIsA5msStraightFade)
{
    // The release is set to 2 s with curve 1, so a fade that used either setting would miss the
    // straight 5 ms line checked below.
    auto e = makeEnvelope (44100.0f, 0.001f, 0.01f, 0.8f, 2.0f, 0.0f, 0.0f, 1.0f);
    e.startAttack();
    for (int i = 0; i < 2000; ++i)
        e.next();
    ASSERT_EQ (e.stage, Envelope::stageSustain);
    e.forceRelease();
    EXPECT_EQ (e.linearRelease, 1);
    // 0.005 * 44100 = 220.5 samples: a straight line from 0.8 that ends on the 221st.
    for (int i = 1; i <= 220; ++i)
        ASSERT_NEAR (e.next(), 0.8f * (1.0f - (float) i / 220.5f), 1e-4f) << i;
    EXPECT_EQ (e.next(), 0.0f);
    EXPECT_EQ (e.stage, Envelope::stageIdle);
    // The flag is cleared on reaching idle, so it does not carry over into a later release.
    EXPECT_EQ (e.linearRelease, 0);

    // Already in a release of at most 5 ms: left alone.
    auto f = makeEnvelope (44100.0f, 0.001f, 0.01f, 0.8f, 0.004f);
    f.startAttack();
    f.next();
    f.noteOff();
    f.forceRelease();
    EXPECT_EQ (f.linearRelease, 0);
    EXPECT_EQ (f.segmentTime, 0.004f);
    // Idle stays idle.
    Envelope g;
    g.forceRelease();
    EXPECT_EQ (g.stage, Envelope::stageIdle);
}

TEST (Envelope, BlockStepMatchesTheSegmentBoundaries)
{
    // 100 samples of attack, then 412 of a 1000-sample decay.
    auto e = makeEnvelope (1000.0f, 0.1f, 1.0f, 0.0f, 0.1f);
    e.startAttack();
    // A single call has to cross the segment end: 100 samples finish the attack and the remaining
    // 412 / 1000 leave pos at 0.412.
    e.advanceBlock (512);
    EXPECT_EQ (e.stage, Envelope::stageDecay);
    EXPECT_NEAR (e.pos, 0.412f, 1e-4f);
    EXPECT_NEAR (e.level, 1.0f - 0.412f, 1e-4f);

    // The block step and the per-sample step agree (segment lengths of 64 and 256
    // samples, whose steps are exact in binary).
    auto a = makeEnvelope (1024.0f, 0.0625f, 0.25f, 0.3f, 0.125f, 0.5f, -0.5f, 0.2f);
    auto b = a;
    a.startAttack();
    b.startAttack();
    for (int block = 0; block < 10; ++block)
    {
        // 37 does not divide 64, so the attack ends inside the second block. Ten blocks make 370
        // samples, past the 320 of attack and decay, so the comparison also reaches sustain.
        for (int i = 0; i < 37; ++i)
            a.next();
        b.advanceBlock (37);
        ASSERT_EQ (a.stage, b.stage) << block;
        ASSERT_NEAR (a.level, b.level, 1e-5f) << block;
    }
    a.noteOff();
    b.noteOff();
    for (int i = 0; i < 100; ++i)
        a.next();
    b.advanceBlock (100);
    EXPECT_NEAR (a.level, b.level, 1e-5f);
    // The release lasts 0.125 * 1024 = 128 samples, so the second hundred runs past its end and
    // must stop at idle.
    b.advanceBlock (100);
    EXPECT_EQ (b.stage, Envelope::stageIdle);
}

// Skipping n samples leaves exactly the state of n per-sample steps: through segment
// ends, curved segments, sustain, a release to idle and a forced fade.
TEST (Envelope, SkipLeavesTheStateOfAsManySteps)
{
    struct Case
    {
        const char* name;
        float a, d, s, r, ac, dc, rc;
        int before; // steps before the comparison starts
        bool release, force;
    };
    const Case cases[] = {
        { "attack into decay", 0.002f, 0.01f, 0.5f, 0.02f, 0.0f, 0.0f, 0.0f, 0, false, false },
        { "curved attack and decay", 0.003f, 0.004f, 0.3f, 0.02f, 0.8f, -0.6f, 0.0f, 17, false, false },
        { "decay into sustain", 0.001f, 0.002f, 0.6f, 0.02f, 0.0f, 0.4f, 0.0f, 60, false, false },
        { "sustain", 0.001f, 0.001f, 0.7f, 0.02f, 0.0f, 0.0f, 0.0f, 400, false, false },
        { "curved release to idle", 0.001f, 0.001f, 0.7f, 0.003f, 0.0f, 0.0f, 0.9f, 300, true, false },
        { "forced fade", 0.01f, 0.2f, 0.7f, 1.0f, 0.0f, 0.0f, 0.0f, 100, false, true },
    };
    for (const auto& c : cases)
        for (int n : { 1, 7, 64, 128, 700 })
        {
            SCOPED_TRACE (std::string (c.name) + ", skip " + std::to_string (n));
            auto stepped = makeEnvelope (48000.0f, c.a, c.d, c.s, c.r, c.ac, c.dc, c.rc);
            stepped.startAttackFromZero();
            for (int i = 0; i < c.before; ++i)
                stepped.next();
            if (c.release)
                stepped.noteOff();
            if (c.force)
                stepped.forceRelease();
            // Copied after any release or forced fade, so both envelopes start from the same
            // state.
            auto skipped = stepped;
            for (int i = 0; i < n; ++i)
                stepped.next();
            skipped.skip (n);
            EXPECT_EQ (skipped.stage, stepped.stage);
            // Equality is exact, so skip() has to reproduce the rounding of n separate steps; a
            // single jump of n times the step could differ in the last bits.
            EXPECT_EQ (skipped.level, stepped.level);
            EXPECT_EQ (skipped.pos, stepped.pos);
            EXPECT_EQ (skipped.start, stepped.start);
            EXPECT_EQ (skipped.stepValid, stepped.stepValid);
            EXPECT_EQ (skipped.linearRelease, stepped.linearRelease);
            // And they go on alike.
            EXPECT_EQ (skipped.next(), stepped.next());
        }
}

// render() writes exactly the levels of as many next() calls and leaves the same state.
TEST (Envelope, RenderWritesTheLevelsOfTheSteps)
{
    for (const float curve : { 0.0f, 0.00005f, 0.7f })
        for (const bool release : { false, true })
        {
            SCOPED_TRACE (std::to_string (curve) + (release ? " release" : ""));
            auto stepped = makeEnvelope (48000.0f, 0.002f, 0.003f, 0.4f, 0.004f, curve, curve, curve);
            stepped.startAttackFromZero();
            if (release)
            {
                // 150 steps pass the 96-sample attack and stop partway down the 144-sample decay,
                // so the release starts from an in-between level. It lasts 192 samples, so the 400
                // rendered below also cover idle.
                for (int i = 0; i < 150; ++i)
                    stepped.next();
                stepped.noteOff();
            }
            auto rendered = stepped;
            // No level here is negative, so a -1 that survives marks an entry render() did not
            // write.
            std::vector<float> levels (2 * 400, -1.0f);
            rendered.render (levels.data(), 2, 400);
            for (int i = 0; i < 400; ++i)
                ASSERT_EQ (levels[(size_t) (2 * i)], stepped.next()) << i;
            EXPECT_EQ (levels[1], -1.0f); // the stride is kept
            EXPECT_EQ (rendered.stage, stepped.stage);
            EXPECT_EQ (rendered.level, stepped.level);
            EXPECT_EQ (rendered.pos, stepped.pos);
        }
}
