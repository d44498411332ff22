/*
 * Exercises the modulation generators: cycle length, SHAPE and RANDOM output by mode, restarts at
 * a note-on and curve edits from another thread. applySettings reads parameters and transport,
 * then advanceBlock moves the shared phase or random line by a number of frames and stores the
 * result in output. voiceValue does this for one voice, whose own progress sits in a VoiceGenState
 * seeded by reseedForNote. Points given to setPoints count from the next advanceBlock on, which is
 * why several tests first run a block of zero frames.
 */
#include "engine/voice/ModGenerator.h"
#include "engine/voice/ModSources.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace palix;

namespace
{
constexpr double kRate = 48000.0;

//==============================================================================
struct CycleCase
{
    const char* name;
    float sync, bpm, knob, feel, rate;
    float seconds;
};

class CycleLength : public ::testing::TestWithParam<CycleCase> {};

TEST_P (CycleLength, FromTheParameters)
{
    const auto& c = GetParam();
    BreakpointLfo g;
    GeneratorParams p;
    p.sync = &c.sync;
    p.feel = &c.feel;
    p.rate = &c.rate;
    p.ratePosition = c.knob;
    g.applySettings (p, { c.bpm, 0.0, true }, 0);
    EXPECT_NEAR (g.cycleSeconds(), c.seconds, c.seconds * 1e-5f);
}

// At 120 BPM a beat lasts 0.5 s, so dotted gives 0.5 · 1.5 = 0.75 and triplet 0.5 · 2/3 = 0.333.
// Thirty-two bars are 128 beats: 64 s at 120 BPM, but 768 s at 10 BPM, which the upper limit cuts
// to 600. A free rate gives 1 / rate within the same 10 ms to 600 s: 0.001 would be 1000 s, 200
// would be 5 ms. Rate 0 counts as a 60 s cycle, and sync at 0 BPM falls back to the rate, 1 / 4 =
// 0.25 s.
INSTANTIATE_TEST_SUITE_P (Cases, CycleLength,
    ::testing::Values (
        // 13 · 0.5 = 6.5 rounds to 7: one beat
        CycleCase { "QuarterAt120", 1, 120, 0.5f, 0, 1, 0.5f },
        CycleCase { "DottedQuarterAt120", 1, 120, 0.5f, 1, 1, 0.75f },
        CycleCase { "TripletQuarterAt120", 1, 120, 0.5f, 2, 1, 1.0f / 3.0f },
        CycleCase { "ThirtyTwoBarsAt120", 1, 120, 0.0f, 0, 1, 64.0f },
        CycleCase { "ThirtyTwoBarsCapped", 1, 10, 0.0f, 0, 1, 600.0f },
        CycleCase { "ShortestHeldAt10ms", 1, 120, 1.0f, 0, 1, 0.01f },
        CycleCase { "SyncWithoutTempoUsesRate", 1, 0, 0.5f, 0, 4, 0.25f },
        CycleCase { "FreeRateZero", 0, 120, 0.5f, 0, 0, 60.0f },
        CycleCase { "FreeRateSlow", 0, 120, 0.5f, 0, 0.001f, 600.0f },
        CycleCase { "FreeRateFast", 0, 120, 0.5f, 0, 200, 0.01f },
        CycleCase { "FreeRateTwo", 0, 0, 0.5f, 0, 2, 0.5f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
struct GeneratorFixture : ::testing::Test
{
    BreakpointLfo g;

    void SetUp() override
    {
        g.prepare (kRate);
        // A straight ramp makes the output equal the phase, so the tests can read the position in
        // the cycle off the value.
        const CurvePoint ramp[] = { { 0.f, 0.f, 0.f }, { 1.f, 1.f, 0.f } };
        g.setPoints (ramp, 2);
    }

    void settings (int mode, bool random, float rate, bool sync = false, float bpm = 0.0f, double beats = 0.0, bool playing = false,
                   bool step = false, float smooth = 0.5f)
    {
        const float m = (float) mode, r = random ? 1.0f : 0.0f, s = sync ? 1.0f : 0.0f, st = step ? 1.0f : 0.0f;
        GeneratorParams p;
        // p points at locals and at the arguments of this call, so it must not be kept beyond it.
        p.mode = &m;
        p.rate = &rate;
        p.sync = &s;
        p.random = &r;
        p.rndStep = &st;
        p.rndSmooth = &smooth;
        g.applySettings (p, { bpm, beats, playing }, 1);
    }
};

TEST_F (GeneratorFixture, SyncedLoopTakesHalfASecondPerCycleAt120)
{
    // One beat at 120 BPM is 24000 samples. Block 187 ends at 187 · 64 = 11968, phase 0.4987;
    // block 375 ends at exactly 24000 and has wrapped to 0, as block 750 has for the second time.
    // settings runs once, so between blocks the phase moves by frames alone.
    settings (BreakpointLfo::loop, false, 1.0f, true, 120.0f, 0.0, true);
    std::vector<float> out;
    for (int b = 0; b < 750; ++b) // 1 s in 64-frame blocks
        out.push_back (g.advanceBlock (64, true));
    // the ramp reads the phase: a quarter second is half way, half a second wraps
    EXPECT_NEAR (out[187 - 1], 187.0f * 64.0f / 24000.0f, 1e-4f);
    EXPECT_NEAR (out[375 - 1], 0.0f, 1e-4f);
    EXPECT_NEAR (out[750 - 1], 0.0f, 1e-4f);
}

TEST_F (GeneratorFixture, LoopStandsAtPhaseZeroWhileNothingPlays)
{
    settings (BreakpointLfo::loop, false, 5.0f);
    for (int b = 0; b < 20; ++b)
        EXPECT_FLOAT_EQ (g.advanceBlock (64, false), 0.0f);
    g.advanceBlock (4800, true);
    EXPECT_NEAR (g.output, 0.5f, 1e-5f);
}

TEST_F (GeneratorFixture, WithoutRateShapeHoldsAndEmptyCurveGivesZero)
{
    settings (BreakpointLfo::freeRun, false, 2.0f);
    g.advanceBlock (6000, true); // a quarter cycle
    settings (BreakpointLfo::freeRun, false, 0.0f);
    for (int b = 0; b < 10; ++b)
        EXPECT_NEAR (g.advanceBlock (512, true), 0.25f, 1e-5f);
    g.setPoints (nullptr, 0);
    EXPECT_FLOAT_EQ (g.advanceBlock (64, true), 0.0f);
}

TEST_F (GeneratorFixture, OneShotShapeInAVoiceRunsOnceThenHolds)
{
    const CurvePoint rise[] = { { 0.f, 0.1f, 0.f }, { 0.5f, 0.9f, 0.f }, { 1.f, 0.6f, 0.f } };
    g.setPoints (rise, 3);
    settings (BreakpointLfo::oneShot, false, 10.0f); // 4800 samples per cycle
    g.advanceBlock (0, true);

    // The first 2400 samples reach the middle point, 0.9. The next 2400 complete the cycle, and
    // from there on the voice keeps the last point's 0.6 instead of wrapping to 0.1.
    VoiceGenState v;
    v.reseedForNote (0, 1, 0);
    EXPECT_NEAR (g.voiceValue (v, 2400), 0.9f, 1e-5f);
    EXPECT_FALSE (v.finished);
    for (int b = 0; b < 10; ++b)
        EXPECT_FLOAT_EQ (g.voiceValue (v, 2400), 0.6f);
    EXPECT_TRUE (v.finished);

    // a shared LOOP instance is what the voice reads in LOOP
    settings (BreakpointLfo::loop, false, 10.0f);
    g.advanceBlock (1200, true);
    EXPECT_FLOAT_EQ (g.voiceValue (v, 64), g.output);
}

TEST_F (GeneratorFixture, OneShotWithoutRateRunsOverSixtySeconds)
{
    settings (BreakpointLfo::oneShot, false, 0.0f);
    g.advanceBlock (0, true);
    VoiceGenState v;
    v.reseedForNote (3, 7, 2);
    // Unlike the free-running SHAPE, which stands still at rate 0, ONESHOT uses the 60 s cycle, so
    // 15 s give 15 / 60 = 0.25 of the ramp.
    EXPECT_NEAR (g.voiceValue (v, 48000 * 15), 0.25f, 1e-5f);
}

//==============================================================================
TEST_F (GeneratorFixture, RandomStepJumpsOnlyAtCycleBoundaries)
{
    settings (BreakpointLfo::freeRun, true, 10.0f, false, 0, 0, false, true);
    g.advanceBlock (0, true); // the first call seeds the line
    const int firstStep = g.line.stepCounter;
    float held = g.line.next;
    int changes = 0;
    // 4810 blocks are 48100 samples and a cycle is 4800, so the tenth boundary, at 48000, lies
    // inside the run with 100 samples to spare.
    for (int b = 0; b < 4810; ++b) // blocks of 10 samples: just over 1 s = 10 cycles
    {
        g.advanceBlock (10, true);
        if (g.line.next != held)
        {
            ++changes;
            held = g.line.next;
            EXPECT_LT (g.line.phase, 10.0 / 4800.0 + 1e-9); // just past a boundary
        }
    }
    EXPECT_EQ (g.line.stepCounter - firstStep, 10);
    // stepCounter counts draws, changes counts visible ones: a draw equal to the held value would
    // not show, hence one may be missing.
    EXPECT_GE (changes, 9);
    // with STEP the target is the new value at once: 10 ms later the output sits on it
    for (int b = 0; b < 48; ++b)
        g.advanceBlock (10, true);
    EXPECT_NEAR (g.output, g.line.next, 1e-4f);
}

TEST_F (GeneratorFixture, RandomSmoothFullNeverHolds)
{
    settings (BreakpointLfo::freeRun, true, 1.0f, false, 0, 0, false, false, 1.0f);
    g.advanceBlock (0, true);
    // 480 samples are one hundredth of the 1 s cycle, and the 300 blocks below cover three cycles.
    // With smooth at 1 the glide fills the whole cycle, so two equal blocks in a row would mean a
    // hold.
    float last = g.advanceBlock (480, true);
    int still = 0;
    for (int b = 0; b < 300; ++b)
    {
        const float now = g.advanceBlock (480, true);
        still += now == last ? 1 : 0;
        last = now;
    }
    EXPECT_EQ (still, 0);
}

TEST (GlideValue, RaisedCosineThenHold)
{
    // The arguments are previous, next, phase, step and smooth. Phase 0.25 is half of the 0.5
    // glide, so 0.2 + 0.6 · (1 - cos(π/2)) / 2 = 0.5; past the glide the next value holds. Step,
    // or smooth 0, gives the next value at once.
    EXPECT_FLOAT_EQ (glideValue (0.2f, 0.8f, 0.25, false, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ (glideValue (0.2f, 0.8f, 0.75, false, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ (glideValue (0.2f, 0.8f, 0.1, true, 0.5f), 0.8f);
    EXPECT_FLOAT_EQ (glideValue (0.2f, 0.8f, 0.1, false, 0.0f), 0.8f);
}

// A RANDOM FREE generator under SYNC follows the song position: two passes over
// the same bars give the same sequence.
TEST (RandomLocked, SamePositionRendersTheSameLine)
{
    const auto render = [] (BreakpointLfo& g, double fromBeat, int blocks) {
        std::vector<float> out;
        const float mode = 2, random = 1, sync = 1, rate = 1, smooth = 0.3f;
        GeneratorParams p;
        p.mode = &mode;
        p.random = &random;
        p.sync = &sync;
        p.rate = &rate;
        p.rndSmooth = &smooth;
        p.ratePosition = 8.0f / 13.0f; // eighth notes
        for (int b = 0; b < blocks; ++b)
        {
            // applySettings gets the position at the end of the block that advanceBlock renders
            // next. 64 frames at 120 BPM are 0.00267 beats, so 1500 blocks cover four beats, or
            // eight eighth notes.
            const double end = fromBeat + (double) (b + 1) * 64.0 * 120.0 / (60.0 * kRate);
            g.applySettings (p, { 120.0f, end, true }, 2);
            out.push_back (g.advanceBlock (64, true));
        }
        return out;
    };

    BreakpointLfo first, second;
    first.prepare (kRate);
    second.prepare (kRate);
    const auto a = render (first, 16.0, 1500);
    const auto b = render (second, 16.0, 1500);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << "block " << i; // bit-identical

    // A generator with another history lands on the same values within 1 ms
    // smoothing after a locate to the same bars.
    BreakpointLfo third;
    third.prepare (kRate);
    // This run leaves third with another line and another smoothed output, and the jump back to
    // beat 16 must replace both. The comparison starts at block 8, about 10.7 ms after the jump,
    // when the smoothing has settled.
    render (third, 200.0, 700);
    const auto c = render (third, 16.0, 1500);
    for (size_t i = 8; i < a.size(); ++i)
        ASSERT_NEAR (a[i], c[i], 1e-5f) << "block " << i;

    // the value changes along the bars (it is not a constant)
    EXPECT_GT (std::abs (a[100] - a[1400]) + std::abs (a[300] - a[900]), 0.0f);
}

TEST (RandomLocked, StoppedTransportRunsOnFreely)
{
    BreakpointLfo g;
    g.prepare (kRate);
    const float mode = 2, random = 1, sync = 1, rate = 1;
    GeneratorParams p;
    p.mode = &mode;
    p.random = &random;
    p.sync = &sync;
    p.rate = &rate;
    // playing is false, so the fixed position of 4 beats must not hold the line in place: it steps
    // by the frames of each block instead.
    g.applySettings (p, { 120.0f, 4.0, false }, 0);
    const int before = g.line.stepCounter;
    for (int b = 0; b < 750; ++b) // 1 s: two beats at 120
        g.advanceBlock (64, false);
    EXPECT_EQ (g.line.stepCounter - before, 1 + 2); // the seed, then one new value per beat
}

//==============================================================================
// The restart at a note-on, by kind and mode.
struct RestartCase
{
    const char* name;
    bool random;
    int mode;
    bool phaseCleared, reseeded;
};

class Restart : public ::testing::TestWithParam<RestartCase> {};

TEST_P (Restart, FollowsKindAndMode)
{
    const auto& c = GetParam();
    BreakpointLfo g;
    g.prepare (kRate);
    g.random = c.random;
    g.mode = c.mode;
    g.number = 1;
    g.phase = 0.4;
    g.finished = true;
    g.retriggerCounter = 4;
    const auto lineBefore = g.line.state;
    g.restartOnNote();
    EXPECT_EQ (g.phase == 0.0, c.phaseCleared);
    EXPECT_EQ (g.retriggerCounter == 5, c.reseeded);
    EXPECT_EQ (g.line.state != lineBefore, c.reseeded);
    if (c.mode != BreakpointLfo::freeRun && (c.random || c.mode == BreakpointLfo::oneShot))
    {
        EXPECT_FALSE (g.finished);
    }
    if (c.mode == BreakpointLfo::freeRun)
    {
        EXPECT_TRUE (g.finished);
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, Restart,
    ::testing::Values (RestartCase { "ShapeOneShot", false, 0, true, false }, RestartCase { "ShapeLoop", false, 1, true, false },
                       RestartCase { "ShapeFree", false, 2, false, false }, RestartCase { "RandomOneShot", true, 0, true, true },
                       RestartCase { "RandomLoop", true, 1, true, true }, RestartCase { "RandomFree", true, 2, false, false }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Restart, RandomSeedFollowsNoteCounterAndGenerator)
{
    // x = 0x139F562F + n · 0xC2B2AE35, h = L(x) xor ((g + 1) · 0x9E3779B9), s = L(h) | 1,
    // then two xorshift steps: the first is the held value, the second the next one.
    for (int gen = 0; gen < 4; ++gen)
    {
        BreakpointLfo g;
        g.prepare (kRate);
        g.random = true;
        g.number = gen;
        // Starts at 1 because restartOnNote raises the counter before it seeds. Each note is
        // seeded from the counter and the generator number, not from the line's earlier state, so
        // every expected state can be computed on its own.
        for (uint32_t n = 1; n <= 3; ++n)
        {
            g.restartOnNote();
            const uint32_t x = 0x139F562Fu + n * 0xC2B2AE35u;
            // The | 1 keeps the seed from being 0, a state xorshift never leaves.
            const uint32_t s = lowbias32 (lowbias32 (x) ^ ((uint32_t) (gen + 1) * 0x9E3779B9u)) | 1u;
            const uint32_t s1 = xorshift32 (s), s2 = xorshift32 (s1);
            EXPECT_EQ (g.line.state, s2);
            // Dropping 8 bits leaves 24, which a float holds exactly; dividing by 2^24 then gives
            // a value from 0 up to, but not including, 1.
            EXPECT_FLOAT_EQ (g.line.previous, (float) (s1 >> 8) / 16777216.0f);
            EXPECT_FLOAT_EQ (g.line.output, g.line.previous);
            EXPECT_FLOAT_EQ (g.line.next, (float) (s2 >> 8) / 16777216.0f);
        }
    }
}

TEST (ActiveGenerators, NeedSomethingToRunAndARate)
{
    BreakpointLfo g;
    g.prepare (kRate);
    g.advanceBlock (0, false);
    g.freeRate = 1.0f;
    EXPECT_FALSE (g.isActive (false)); // no points
    const CurvePoint ramp[] = { { 0.f, 0.f, 0.f }, { 1.f, 1.f, 0.f } };
    g.setPoints (ramp, 2);
    g.advanceBlock (0, false);
    EXPECT_TRUE (g.isActive (false));
    g.mode = BreakpointLfo::oneShot;
    g.finished = true;
    EXPECT_FALSE (g.isActive (false));
    // The argument decides whether a finished ONESHOT still counts: true keeps the generator
    // active although its shared run is over, but not without a rate.
    EXPECT_TRUE (g.isActive (true));
    g.freeRate = 0.0f;
    EXPECT_FALSE (g.isActive (true));
    g.random = true;
    g.sync = true;
    g.tempo = 90.0f;
    EXPECT_TRUE (g.isActive (true));
}

// The curve travels as one whole set of points: a reader never sees points of
// two different edits in one block.
TEST (GeneratorThreads, CurveEditsNeverTearAcrossABlock)
{
    BreakpointLfo g;
    g.prepare (kRate);
    g.freeRate = 0.0f;
    std::array<CurvePoint, 16> low {}, high {};
    for (int i = 0; i < 16; ++i)
    {
        low[(size_t) i] = { (float) i / 15.0f, 0.25f, 0.f };
        high[(size_t) i] = { (float) i / 15.0f, 0.75f, 0.f };
    }
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        for (int i = 0; i < 20000; ++i)
            g.setPoints (i % 2 == 0 ? low.data() : high.data(), i % 2 == 0 ? 16 : 12);
        done = true;
    });
    int torn = 0, blocks = 0;
    while (! done.load() || blocks < 100)
    {
        g.advanceBlock (64, true);
        const auto& pts = g.activePoints();
        const float y = pts.points[0].y;
        const int expectedCount = y == 0.25f ? 16 : (y == 0.75f ? 12 : 0);
        // Before the first edit arrives the set is empty with zeroed points, which is whole too.
        bool whole = pts.count == expectedCount || (pts.count == 0 && y == 0.0f);
        for (int i = 0; i < pts.count; ++i)
            whole = whole && pts.points[(size_t) i].y == y;
        torn += whole ? 0 : 1;
        ++blocks;
    }
    writer.join();
    EXPECT_EQ (torn, 0) << "of " << blocks << " blocks";
}

TEST (VoiceGenerators, RandomLineIsSeededPerVoiceAndNote)
{
    VoiceGenState a, b, c;
    a.reseedForNote (0, 1, 0);
    b.reseedForNote (1, 1, 0);
    c.reseedForNote (0, 1, 0);
    EXPECT_NE (a.line.state, b.line.state);
    EXPECT_EQ (a.line.state, c.line.state);
    // Voice 0 and note 1 enter through the two products, generator 0 through (0 + 1) · 0x9E3779B9.
    // The held value comes from the first xorshift step and the stored state from the second, as
    // in restartOnNote.
    const uint32_t base = 0u * 0x85EBCA6Bu + 1u * 0xC2B2AE35u + 0xADC0B59Au;
    const uint32_t h = lowbias32 (lowbias32 (base) ^ 0x9E3779B9u) | 1u;
    EXPECT_EQ (a.line.state, xorshift32 (xorshift32 (h)));
    EXPECT_FLOAT_EQ (a.line.output, (float) (xorshift32 (h) >> 8) / 16777216.0f);
}

TEST (VoiceGenerators, RandomOneShotGlidesOnceThenHolds)
{
    BreakpointLfo g;
    g.prepare (kRate);
    g.random = true;
    g.mode = BreakpointLfo::oneShot;
    g.freeRate = 10.0f;
    g.smooth = 0.5f;
    VoiceGenState v;
    v.reseedForNote (2, 5, 1);
    const float from = v.line.previous, to = v.line.next;
    // 100 blocks of 96 are 9600 samples, two cycles at 10 Hz, so the glide is long over and the
    // voice must have stopped drawing new targets.
    for (int b = 0; b < 100; ++b)
        g.voiceValue (v, 96);
    EXPECT_TRUE (v.finished);
    EXPECT_NEAR (v.output, to, 1e-4f);
    EXPECT_NE (from, to);
}

TEST (Generators, HostileInputsStayFinite)
{
    BreakpointLfo g;
    g.prepare (0.0); // falls back to 44.1 kHz
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    GeneratorParams p;
    p.mode = &nan;
    p.rate = &inf;
    p.ratePosition = nan;
    p.rndSmooth = &nan;
    g.applySettings (p, { nan, std::numeric_limits<double>::quiet_NaN(), true }, 9);
    // NaN fails every >= comparison, so this rules it out besides checking the lower limit.
    EXPECT_GE (g.cycleSeconds(), 0.01f);
    // A count above 16 takes the first 16 points of the list.
    CurvePoint pts[16] = { { nan, nan, nan }, { 1.f, 1.f, 0.f } };
    g.setPoints (pts, 99);
    for (bool random : { false, true })
    {
        g.random = random;
        for (int b = 0; b < 10; ++b)
            EXPECT_TRUE (std::isfinite (g.advanceBlock (1 << 20, true)));
    }
    SampleHold line;
    line.advance (1 << 20, 1e-30f, 1.0, false, false, 0.5f); // bounded work
    EXPECT_TRUE (std::isfinite (line.output));
}
} // namespace
