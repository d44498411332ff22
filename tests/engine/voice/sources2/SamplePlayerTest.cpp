// The SAMPLE player on its own: cubic reads, pitch, one-shot and reverse, the two
// loop modes, unison playheads, the crossfade when the store swaps samples, and
// hard sync.
#include "SampleFixtures.h"

#include "engine/voice/Operator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using namespace sources2test;

namespace
{
constexpr float pi = 3.14159265358979f;

SampleParams oneShot (float start = 0.0f)
{
    SampleParams p;
    p.start = start;
    return p;
}

SampleParams looped (int mode, float loopStart, float loopEnd, float start, float xfadeSeconds = 0.0f)
{
    SampleParams p;
    p.loopMode = mode;
    p.loopStart = loopStart;
    p.loopEnd = loopEnd;
    p.start = start;
    p.loopXfade = xfadeSeconds;
    return p;
}
} // namespace

// Half-frame steps across an impulse read the Catmull-Rom curve through it:
// 0.5 * (2e + (h - d) t + (2d - 5e + 4h - f) t^2 + (3e - d - 3h + f) t^3).
TEST (SamplePlayer, ReadsBetweenFramesOnTheCatmullRomCurve)
{
    auto s = makeSample (generate (64, [] (int i) { return i == 10 ? 1.0f : 0.0f; }));
    Player p;
    p.setup (1, steady (s.get()), oneShot(), 100.0f);
    const auto out = p.run (24, 50.0f); // half the root: half a frame per sample, sample j reads frame j / 2

    struct Case
    {
        int index;
        float expected;
    };
    const Case cases[] = {
        { 16, 0.0f },       // frame 8
        { 17, -0.0625f },   // 8.5: d e h f = 0 0 0 1
        { 19, 0.5625f },    // 9.5: 0 0 1 0
        { 20, 1.0f },       // frame 10
        { 21, 0.5625f },    // 10.5: 0 1 0 0
        { 23, -0.0625f },   // 11.5: 1 0 0 0
    };
    for (const auto& c : cases)
        EXPECT_NEAR (out[(size_t) c.index], c.expected, 1.0e-6f) << "output " << c.index;
}

// The playhead moves (f / root) * source rate / output rate frames per sample.
TEST (SamplePlayer, StepFollowsPitchAndBothRates)
{
    struct Case
    {
        double sourceRate;
        float outputRate, f, root;
        double framesPerSample;
    };
    const Case cases[] = {
        { 44100.0, 44100.0f, 261.63f, 261.63f, 1.0 },
        { 22050.0, 44100.0f, 261.63f, 261.63f, 0.5 },
        { 48000.0, 48000.0f, 880.0f, 440.0f, 2.0 },
        { 96000.0, 48000.0f, 220.0f, 440.0f, 1.0 },
        { 44100.0, 44100.0f, 0.0f, 440.0f, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto s = makeSample (std::vector<float> (20000, 0.25f), {}, c.sourceRate);
        Player p (c.outputRate);
        p.setup (1, steady (s.get()), oneShot(), c.root);
        p.run (1000, c.f);
        EXPECT_NEAR (p.player.heads[0].position, 1000.0 * c.framesPerSample, 1.0e-3)
            << c.sourceRate << " Hz source at " << c.outputRate << ", f " << c.f;
    }
}

// Phase modulation moves the read point by up to one root period (pm / 2pi of it).
TEST (SamplePlayer, PhaseModulationShiftsTheReadPoint)
{
    // A ramp reads back its position exactly; at 44100 Hz a root of 441 Hz is 100 frames.
    auto s = makeSample (generate (2000, [] (int i) { return (float) i / 1000.0f; }));
    const float start = 100.0f / 1999.0f; // frame 100
    struct Case
    {
        float pm, expected;
    };
    const Case cases[] = { { 0.0f, 0.1f }, { pi, 0.15f }, { -pi, 0.05f }, { 0.5f * pi, 0.125f } };
    for (const auto& c : cases)
    {
        Player p;
        p.setup (1, steady (s.get()), oneShot (start), 441.0f);
        EXPECT_NEAR (p.next (441.0f, c.pm), c.expected, 1.0e-4f) << "pm " << c.pm;
    }
}

TEST (SamplePlayer, OneShotStopsAtTheEndAndReverseStartsAtTheLastFrame)
{
    auto ramp = makeSample (generate (101, [] (int i) { return (float) i / 100.0f; }));
    {
        Player p;
        p.setup (1, steady (ramp.get()), oneShot(), 261.63f);
        p.run (100, 261.63f);
        EXPECT_EQ (p.player.heads[0].active, 1) << "still on the last frame";
        p.next (261.63f);
        EXPECT_EQ (p.player.heads[0].active, 0);
        EXPECT_EQ (p.next (261.63f), 0.0f);
    }
    {
        SampleParams params = oneShot (0.0f);
        params.reverse = true;
        Player p;
        p.setup (1, steady (ramp.get()), params, 261.63f);
        EXPECT_FLOAT_EQ (p.next (261.63f), 1.0f);   // the file's last frame first
        EXPECT_FLOAT_EQ (p.next (261.63f), 0.99f);
    }
}

TEST (SamplePlayer, FilesOfOneFrameOrNoneAreSilent)
{
    auto single = makeSample ({ 1.0f });
    const smp::SampleData* samples[] = { single.get(), nullptr };
    for (const auto* s : samples)
    {
        Player p;
        p.setup (1, steady (s), looped (1, 0.0f, 1.0f, 0.0f), 261.63f);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (p.next (261.63f), 0.0f);
        EXPECT_EQ (p.player.heads[0].active, 0);
    }
}

// A loop needs at least 32 frames; a shorter one plays through to the file's end.
TEST (SamplePlayer, ALoopShorterThan32FramesDoesNotLoop)
{
    auto s = makeSample (std::vector<float> (1000, 0.5f));
    struct Case
    {
        float loopEnd;
        bool loops;
    };
    const Case cases[] = { { 0.5f + 0.031f, false }, { 0.5f + 0.032f, true } };
    for (const auto& c : cases)
    {
        Player p;
        p.setup (1, steady (s.get()), looped (1, 0.5f, c.loopEnd, 0.0f), 261.63f);
        EXPECT_EQ (p.player.heads[0].loopable != 0, c.loops);
        p.run (1200, 261.63f);
        EXPECT_EQ (p.player.heads[0].active != 0, c.loops) << "loop end " << c.loopEnd;
    }
}

// FWD runs on from lo + seam after hi; the seam is at most half the loop.
TEST (SamplePlayer, ForwardLoopContinuesAfterItsSeam)
{
    auto s = makeSample (std::vector<float> (1000, 0.5f)); // lo 200, hi 600 (0.2 and 0.6 of 1000 frames)
    struct Case
    {
        const char* what;
        float seamSeconds;
        double afterWrap;
    };
    const Case cases[] = {
        { "no seam", 0.0f, 200.5 },
        { "1 ms seam (44.1 frames)", 0.001f, 244.6 },
        { "seam longer than half the loop", 10.0f, 400.5 },
    };
    for (const auto& c : cases)
    {
        Player p;
        p.setup (1, steady (s.get()), looped (1, 0.2f, 0.6f, 0.5f, c.seamSeconds), 261.63f);
        EXPECT_DOUBLE_EQ (p.player.heads[0].position, 499.5); // (frames - 1) * start
        p.run (101, 261.63f);                                  // 600.5: just past hi
        EXPECT_NEAR (p.player.heads[0].position, c.afterWrap, 1.0e-3) << c.what;
        for (int i = 0; i < 5000; ++i)
        {
            p.next (261.63f);
            ASSERT_GE (p.player.heads[0].position, 200.0) << c.what;
            ASSERT_LT (p.player.heads[0].position, 600.0) << c.what;
        }
    }
}

// The seam blends the loop's end into the frames after its start, so the wrap
// does not jump.
TEST (SamplePlayer, ForwardSeamMakesTheWrapContinuous)
{
    // A ramp jumps by 0.4 from hi back to lo; with a seam the output moves smoothly.
    auto s = makeSample (generate (1000, [] (int i) { return (float) i / 1000.0f; }));
    Player p;
    p.setup (1, steady (s.get()), looped (1, 0.2f, 0.6f, 0.2f, 0.002f), 261.63f);
    float previous = p.next (261.63f), largest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        const float v = p.next (261.63f);
        largest = std::max (largest, std::abs (v - previous));
        previous = v;
    }
    EXPECT_LT (largest, 0.01f);
}

TEST (SamplePlayer, PingPongReflectsAtBothEnds)
{
    auto s = makeSample (std::vector<float> (1000, 0.5f)); // lo 200, hi 600
    {
        // 100 frames per sample from 549.45.
        Player p;
        p.setup (1, steady (s.get()), looped (2, 0.2f, 0.6f, 0.55f), 100.0f);
        const double expected[] = { 550.55, 450.55, 350.55, 250.55, 249.45, 349.45 };
        const float directions[] = { -1, -1, -1, -1, 1, 1 };
        for (int i = 0; i < 6; ++i)
        {
            p.next (10000.0f);
            EXPECT_NEAR (p.player.heads[0].position, expected[i], 1.0e-3) << "step " << i;
            EXPECT_EQ (p.player.heads[0].direction, directions[i]) << "step " << i;
        }
    }
    {
        // Far beyond the loop per sample: at most four reflections, then kept inside.
        Player p;
        p.setup (1, steady (s.get()), looped (2, 0.2f, 0.6f, 0.3f), 1.0f);
        for (int i = 0; i < 2000; ++i)
        {
            p.next (977.0f + (float) i);
            // lo and hi: 0.2f and 0.6f of 1000 frames.
            ASSERT_GE (p.player.heads[0].position, 200.0);
            ASSERT_LE (p.player.heads[0].position, 600.0 + 1.0e-3);
            ASSERT_EQ (p.player.heads[0].active, 1);
        }
    }
    {
        // A playhead that starts before the loop runs forward into it.
        Player p;
        p.setup (1, steady (s.get()), looped (2, 0.2f, 0.6f, 0.0f), 261.63f);
        p.run (3, 261.63f);
        EXPECT_DOUBLE_EQ (p.player.heads[0].position, 3.0);
        EXPECT_EQ (p.player.heads[0].direction, 1.0f);
    }
}

// Eight playheads start together and drift apart by their ratios; their sum is
// panned and scaled like the WAVE unison copies.
TEST (SamplePlayer, UnisonPlayheadsDriftByTheirRatios)
{
    auto s = makeSample (std::vector<float> (50000, 0.5f), std::vector<float> (50000, -0.25f));
    Player p;
    p.unison = 8;
    for (int k = 0; k < 8; ++k)
    {
        p.ratios[k] = 1.0f + 0.01f * (float) (k - 4);
        p.gainsL[k] = 0.1f * (float) (k + 1);
        p.gainsR[k] = 0.05f;
    }
    p.unisonGain = 1.0f / std::sqrt (8.0f);
    p.setup (1, steady (s.get()), oneShot (0.1f), 261.63f);
    for (int k = 1; k < 8; ++k)
        EXPECT_EQ (p.player.heads[k].position, p.player.heads[0].position);
    const double startAt = p.player.heads[0].position;

    p.next (261.63f);
    const float sumL = 0.5f * (0.1f + 0.2f + 0.3f + 0.4f + 0.5f + 0.6f + 0.7f + 0.8f);
    EXPECT_NEAR (p.l, p.unisonGain * 1.4142135f * sumL, 1.0e-5f);
    EXPECT_NEAR (p.r, p.unisonGain * 1.4142135f * (-0.25f * 0.05f * 8.0f), 1.0e-5f);

    p.run (999, 261.63f);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR (p.player.heads[k].position, startAt + 1000.0 * p.ratios[k], 1.0e-3) << "playhead " << k;
}

// A swap in the store crossfades linearly from the sample being played, over the
// store's fade length, from the fade's position at this render's first sample.
TEST (SamplePlayer, SwapCrossfadesFromThePlayedSample)
{
    auto a = makeSample (std::vector<float> (20000, 0.5f));
    auto b = makeSample (std::vector<float> (20000, -0.5f));
    struct Case
    {
        const char* what;
        int startSample;
        bool outgoingIsPlayed;
    };
    const Case cases[] = {
        { "from the first sample", 0, true },
        { "render starting 100 samples into the block", 100, true },
        { "the store fades from a sample this voice does not play", 0, false },
    };
    for (const auto& c : cases)
    {
        auto other = makeSample (std::vector<float> (20000, 0.9f));
        Player p;
        p.setup (1, steady (a.get()), oneShot (0.1f), 261.63f);
        p.run (10, 261.63f);

        SampleSlotInfo swap;
        swap.current = b.get();
        swap.outgoing = c.outgoingIsPlayed ? a.get() : other.get();
        swap.fading = true;
        swap.fadeLength = 220;
        p.player.update (swap, c.startSample);

        for (int j = 0; j + c.startSample < 240; ++j)
        {
            const float v = p.next (261.63f);
            const float e = std::min (1.0f, (float) (j + c.startSample) / 220.0f);
            const float expected = c.outgoingIsPlayed ? 0.5f * (1.0f - e) - 0.5f * e : -0.5f;
            ASSERT_NEAR (v, expected, 1.0e-5f) << c.what << ", sample " << j;
        }
        EXPECT_EQ (p.player.crossfading, 0) << c.what;
    }
}

TEST (SamplePlayer, SwapToNoSampleFadesOutAndTheFadeEndsWithTheStore)
{
    auto a = makeSample (std::vector<float> (20000, 0.5f));
    Player p;
    p.setup (1, steady (a.get()), oneShot (0.1f), 261.63f);
    p.next (261.63f);

    SampleSlotInfo swap;
    swap.outgoing = a.get();
    swap.fading = true;
    swap.fadeLength = 220;
    p.player.update (swap, 0);
    EXPECT_NEAR (p.next (261.63f), 0.5f, 1.0e-6f);
    EXPECT_NEAR (p.next (261.63f), 0.5f * (1.0f - 1.0f / 220.0f), 1.0e-6f);

    // The store's fade ended (a later block): the outgoing sample is let go.
    SampleSlotInfo done;
    done.fadeLength = 220;
    done.fadePosition = 220;
    p.player.update (done, 0);
    EXPECT_EQ (p.player.crossfading, 0);
    EXPECT_EQ (p.player.prev, nullptr);
    EXPECT_EQ (p.next (261.63f), 0.0f);
}

// A note starts from the store's current sample without a fade, whatever the
// store is doing.
TEST (SamplePlayer, ANewNoteTakesTheCurrentSampleAtOnce)
{
    auto a = makeSample (std::vector<float> (20000, 0.5f));
    auto b = makeSample (std::vector<float> (20000, -0.5f));
    Player p;
    p.player.seed (99u);
    SampleSlotInfo fading;
    fading.current = b.get();
    fading.outgoing = a.get();
    fading.fading = true;
    fading.fadeLength = 220;
    p.setup (1, fading, oneShot (0.1f), 261.63f);
    EXPECT_EQ (p.player.crossfading, 0);
    EXPECT_NEAR (p.next (261.63f), -0.5f, 1.0e-6f);
}

// Hard sync puts a SAMPLE operator's playheads back at the start; GRANULAR ignores it.
TEST (SamplePlayer, HardSyncRestartsSamplePlayheadsOnly)
{
    auto s = makeSample (std::vector<float> (20000, 0.5f));
    for (int mode : { 1, 2 })
    {
        Operator op;
        op.freq = 261.63f;
        op.sampler.seed (7u);
        op.setupSample (mode, steady (s.get()), 0, oneShot (0.25f), 261.63f);
        for (int i = 0; i < 300; ++i)
            op.nextSample (0.0f);
        const double grainAt = op.sampler.grains[0].position;
        const float phase = op.phase;
        op.syncRestart (0.5f);
        if (mode == 1)
        {
            EXPECT_DOUBLE_EQ (op.sampler.heads[0].position, 19999.0 * 0.25);
        }
        else
        {
            EXPECT_EQ (op.sampler.grains[0].active, 1);
            EXPECT_DOUBLE_EQ (op.sampler.grains[0].position, grainAt);
        }
        EXPECT_EQ (op.phase, phase);
    }
}
