// GRANULAR playback: the window tables, the spawn rate and the pool of 32, grain
// lengths, where grains start and how fast they play, the normalising gain and the
// crossfade of grains when the sample is swapped.
#include "SampleFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using namespace sources2test;

namespace
{
SampleParams grains (float density, float size, float position = 0.5f, float spray = 0.0f, float jitter = 0.0f)
{
    SampleParams p;
    p.density = density;
    p.grainSize = size;
    p.grainPos = position;
    p.spray = spray;
    p.jitter = jitter;
    return p;
}

// The position a grain started at: it has moved speed frames for every window step.
double startOf (const SamplePlayer::Grain& g)
{
    return g.position - (double) (g.windowPhase / g.windowStep) * (double) g.speed;
}
} // namespace

TEST (GrainWindows, ShapesAtTheirDefiningPoints)
{
    const auto& w = grainWindows();
    struct Case
    {
        int shape, index;
        float expected;
    };
    const Case cases[] = {
        { 0, 0, 0.0f },   { 0, 256, 1.0f }, { 0, 128, 0.5f }, { 0, 512, 0.0f },
        { 1, 0, 0.0f },   { 1, 128, 0.5f }, { 1, 256, 1.0f }, { 1, 384, 0.5f },
        { 2, 0, 0.0f },   { 2, 64, 0.5f },  { 2, 128, 1.0f }, { 2, 256, 1.0f }, { 2, 384, 1.0f }, { 2, 448, 0.5f },
        { 2, 512, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (w.shape[c.shape][c.index], c.expected, 1.0e-6f) << "shape " << c.shape << " point " << c.index;
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ (w.shape[s][513], w.shape[s][512]);
}

// The first sample spawns; then one grain every sampleRate / density samples.
TEST (Granular, SpawnsAtTheDensity)
{
    auto s = makeSample (std::vector<float> (4096, 0.5f), {}, 1024.0);
    Player p (1024.0f);
    p.setup (2, steady (s.get()), grains (256.0f, 0.01f), 261.63f); // 0.25 grains per sample
    p.run (100, 261.63f);
    EXPECT_EQ (p.player.grainsStarted, 26); // floor(1 + 100 * 0.25)
    EXPECT_EQ (p.player.grainsDropped, 0);
}

TEST (Granular, APoolOf32DropsTheRest)
{
    auto s = makeSample (std::vector<float> (44100, 0.5f));
    Player p;
    p.setup (2, steady (s.get()), grains (0.0f, 0.5f), 261.63f);
    p.player.grainAcc = 33.0; // 33 grains due in one sample
    p.next (261.63f);
    EXPECT_EQ (p.player.grainsStarted, 33);
    EXPECT_EQ (p.player.grainsDropped, 1);
    int active = 0;
    for (const auto& g : p.player.grains)
        active += g.active;
    EXPECT_EQ (active, 32);
}

// A grain lasts grain size * rate samples, and never less than 16.
TEST (Granular, GrainLengthWithItsFloor)
{
    struct Case
    {
        float size;
        int samples;
    };
    const Case cases[] = { { 0.0001f, 16 }, { 0.0f, 16 }, { 0.001f, 32 }, { 0.008f, 256 } };
    for (const auto& c : cases)
    {
        auto s = makeSample (std::vector<float> (44100, 0.5f), {}, 32000.0);
        Player p (32000.0f);
        p.setup (2, steady (s.get()), grains (0.0f, c.size), 261.63f); // only the first sample spawns
        p.run (c.samples - 1, 261.63f);
        EXPECT_EQ (p.player.grains[0].active, 1) << "size " << c.size;
        p.next (261.63f);
        EXPECT_EQ (p.player.grains[0].active, 0) << "size " << c.size;
        EXPECT_EQ (p.player.grainsStarted, 1);
    }
}

// Grains start within spray / 2 of the position and play at the note's rate,
// detuned by at most the jitter.
TEST (Granular, StartWithinTheSprayAndDetuneWithinTheJitter)
{
    struct Case
    {
        float position, spray, jitter;
    };
    const Case cases[] = { { 0.5f, 0.0f, 0.0f }, { 0.5f, 0.2f, 0.0f }, { 0.1f, 0.5f, 1200.0f }, { 0.9f, 1.0f, 50.0f } };
    for (const auto& c : cases)
    {
        auto s = makeSample (std::vector<float> (1001, 0.5f), {}, 22050.0);
        Player p (44100.0f);
        p.setup (2, steady (s.get()), grains (4000.0f, 0.005f, c.position, c.spray, c.jitter), 261.63f);
        const double base = 0.5 * 2.0; // source / output rate times f / root
        int seen = 0;
        for (int i = 0; i < 4000; ++i)
        {
            p.next (2.0f * 261.63f);
            for (const auto& g : p.player.grains)
            {
                if (g.active == 0)
                    continue;
                ++seen;
                const double lo = std::max (0.0, c.position - c.spray * 0.5) * 1000.0;
                const double hi = std::min (1.0, c.position + c.spray * 0.5) * 1000.0;
                ASSERT_GE (startOf (g), lo - 0.05);
                ASSERT_LE (startOf (g), hi + 0.05);
                ASSERT_GE (g.speed, base * std::exp2 (-c.jitter / 1200.0) * 0.99999);
                ASSERT_LE (g.speed, base * std::exp2 (c.jitter / 1200.0) * 1.00001);
            }
        }
        EXPECT_GT (seen, 0);
    }
}

TEST (Granular, FilesOfOneFrameOrNoneSpawnNothing)
{
    auto single = makeSample ({ 1.0f });
    const smp::SampleData* samples[] = { single.get(), nullptr };
    for (const auto* s : samples)
    {
        Player p;
        p.setup (2, steady (s), grains (200.0f, 0.05f), 261.63f);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (p.next (261.63f), 0.0f);
        EXPECT_EQ (p.player.grainsStarted, 0);
    }
}

// The sum is normalised by 1 / sqrt(density * size / 2), never raised above 1.
TEST (Granular, GainFollowsTheAverageOverlap)
{
    struct Case
    {
        float density, size, gain;
    };
    const Case cases[] = {
        { 100.0f, 0.1f, 1.0f / std::sqrt (5.0f) },
        { 200.0f, 0.5f, 1.0f / std::sqrt (50.0f) },
        { 20.0f, 0.08f, 1.0f },
        { 1.0f, 0.005f, 1.0f },
    };
    for (const auto& c : cases)
    {
        auto s = makeSample (std::vector<float> (4410, 0.5f));
        Player p;
        p.setup (2, steady (s.get()), grains (c.density, c.size), 261.63f);
        EXPECT_NEAR (p.player.grainGain, c.gain, 1.0e-6f) << c.density << " per second, " << c.size << " s";
    }
}

// With a ramp length (modulated size or density) the gain glides over it;
// without one it jumps.
TEST (Granular, GainGlidesOverTheRampLength)
{
    auto s = makeSample (std::vector<float> (44100, 0.5f));
    for (int ramp : { 0, 64 })
    {
        Player p;
        p.setup (2, steady (s.get()), grains (20.0f, 0.08f), 261.63f); // gain 1
        auto next = grains (200.0f, 0.5f);
        next.rampLength = ramp;
        p.setup (2, steady (s.get()), next, 261.63f);
        const float h = 1.0f / std::sqrt (50.0f);
        if (ramp == 0)
        {
            EXPECT_NEAR (p.player.grainGain, h, 1.0e-6f);
            continue;
        }
        p.run (32, 261.63f);
        EXPECT_NEAR (p.player.grainGain, 0.5f * (1.0f + h), 1.0e-5f);
        p.run (32, 261.63f);
        EXPECT_EQ (p.player.grainGain, h);
        p.run (10, 261.63f);
        EXPECT_EQ (p.player.grainGain, h);
    }
}

// On a swap the running grains play out on the old sample at a falling weight
// while new grains come from the new one.
TEST (Granular, SwapLetsOldGrainsPlayOut)
{
    auto a = makeSample (std::vector<float> (44100, 0.5f));
    auto b = makeSample (std::vector<float> (44100, -0.5f));
    Player p;
    p.setup (2, steady (a.get()), grains (0.0f, 0.5f), 261.63f);
    p.run (1000, 261.63f); // one grain of a, its window near 0.045
    ASSERT_EQ (p.player.grains[0].active, 1);

    SampleSlotInfo swap;
    swap.current = b.get();
    swap.outgoing = a.get();
    swap.fading = true;
    swap.fadeLength = 220;
    p.player.update (swap, 0);
    EXPECT_EQ (p.player.grains[0].fromPrev, 1);
    p.player.grainAcc = 1.0; // a new grain now, from b
    const float w0 = p.player.grains[0].windowPhase;
    const float v = p.next (261.63f);
    EXPECT_EQ (p.player.grains[1].active, 1);
    EXPECT_EQ (p.player.grains[1].fromPrev, 0);
    // The crossfade's first sample: the old grain at full weight; the new grain
    // starts at window 0, silent.
    const auto& hann = grainWindows().shape[0];
    const float x = w0 * 512.0f;
    const int i = (int) x;
    const float oldWindow = hann[i] + (hann[i + 1] - hann[i]) * (x - (float) i);
    EXPECT_NEAR (v, 0.5f * oldWindow, 1.0e-5f);

    // The fade over: the old grain is gone.
    SampleSlotInfo done;
    done.current = b.get();
    done.fadeLength = 220;
    p.player.update (done, 0);
    EXPECT_EQ (p.player.grains[0].active, 0);
    EXPECT_EQ (p.player.grains[1].active, 1);
}

// The same seed gives the same cloud; another seed another one.
TEST (Granular, GrainRandomnessFollowsTheSeed)
{
    auto s = makeSample (sine (44100, 330.0, 44100.0));
    const auto cloud = [&s] (uint32_t seed)
    {
        Player p;
        p.player.seed (seed);
        p.setup (2, steady (s.get()), grains (80.0f, 0.03f, 0.5f, 0.8f, 300.0f), 261.63f);
        return p.run (8192, 261.63f);
    };
    EXPECT_EQ (cloud (5u), cloud (5u));
    EXPECT_NE (cloud (5u), cloud (6u));
}
