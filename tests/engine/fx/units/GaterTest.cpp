// GATER: the value mappings of both modes, the LFO shape, the step position with swing,
// the step pattern through the slot's feed (ping-pong, offset, closed without a
// pattern), the tempo lock of both modes on the song grid, transport jumps and the
// step feed's two writers.

#include "engine/fx/UnitDispatch.h"
#include "engine/fx/units/Gater.h"

#include "SlotDriver.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

// The gains a unit applies: a constant 1 on both channels through processSample.
template <typename Unit>
std::pair<std::vector<float>, std::vector<float>> gains (Unit& unit, int n)
{
    std::vector<float> l ((size_t) n), r ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float a = 1.0f, b = 1.0f;
        unit.processSample (a, b);
        l[(size_t) i] = a;
        r[(size_t) i] = b;
    }
    return { l, r };
}

GaterStepRecord recordOf (const palix::GaterPattern& p)
{
    GaterStepRecord r;
    r.steps = p.steps;
    r.levels = p.levels;
    return r;
}

// The stored value that selects a division of the standard table (the middle of its range).
float divisionValue (int division) { return ((float) division + 0.5f) / 14.0f; }
} // namespace

//==============================================================================
TEST (Gater, ValueMappingsOfBothModes)
{
    GaterLfo lfo;
    lfo.prepare (sr);
    struct RateCase { float p0; double hz; };
    for (const auto& c : { RateCase { 0.0f, 0.1 }, RateCase { 1.0f, 20.0 }, RateCase { 0.5f, 0.1 + 19.9 * 0.25 }, RateCase { -1.0f, 0.1 } })
    {
        lfo.update (c.p0, 1.0f, 0.0f, 0.0f, 0.5f);
        EXPECT_NEAR (lfo.getLfo().rate * sr, c.hz, 1e-4 * c.hz) << c.p0;
    }
    lfo.update (0.5f, 0.3f, 1.0f, 1.0f, 0.25f);
    EXPECT_FLOAT_EQ (lfo.getDepth(), 0.3f);
    EXPECT_NEAR (lfo.getDrive(), 24.0f, 1e-4f);
    EXPECT_FLOAT_EQ (lfo.getRightOffset(), 0.5f);
    EXPECT_FLOAT_EQ (lfo.getTilt(), 0.25f);
    // w = clamp (rate * 0.0015 * max (k / 3, 1), 0.002, 0.25) = 5.075 * 0.0015 * 8
    EXPECT_NEAR (lfo.getWidth(), 5.075f * 0.0015f * 8.0f, 1e-5f);

    GaterSteps steps;
    steps.prepare (sr);
    for (const auto& c : { RateCase { 0.0f, 0.1 }, RateCase { 1.0f, 64.0 } })
    {
        steps.update (c.p0, 1.0f, 0.5f, 0.5f, 0.0f, 0.0f);
        EXPECT_NEAR (steps.getIncrement() * sr, c.hz, 1e-4 * c.hz) << c.p0;
    }

    struct OffsetCase { float p3; int steps; };
    for (const auto& c : { OffsetCase { 0.5f, 0 }, OffsetCase { 0.0f, -8 }, OffsetCase { 1.0f, 8 }, OffsetCase { 0.53125f, 0 },
                           OffsetCase { 0.59375f, 2 } }) // 1.5 rounds to 2 (ties to even)
    {
        steps.update (0.5f, 1.0f, c.p3, 0.5f, 0.0f, 0.0f);
        EXPECT_EQ (steps.getRightOffset(), c.steps) << c.p3;
    }

    steps.update (0.5f, 1.0f, 0.5f, 1.0f, 0.0f, 0.7f);
    EXPECT_FLOAT_EQ (steps.getSwing(), 0.5f);
    EXPECT_TRUE (steps.getPingPong());

    // SMOOTH 0 still smooths over 0.4 ms; SMOOTH 1 at 4 steps per second over 0.1125 s
    struct SmoothCase { float p0, p5; double tau; };
    const float fourPerSecond = std::sqrt ((4.0f - 0.1f) / 63.9f);
    for (const auto& c : { SmoothCase { 0.5f, 0.0f, 0.0004 }, SmoothCase { fourPerSecond, 1.0f, 0.1125 } })
    {
        steps.update (c.p0, 1.0f, 0.5f, 0.5f, c.p5, 0.0f);
        EXPECT_NEAR (steps.getSmoothing(), 1.0 - std::exp (-1.0 / (c.tau * sr)), 1e-6) << c.p5;
    }
}

TEST (Gater, LfoGainShapes)
{
    const float n1 = std::tanh (1.0f);
    for (float phase : { 0.0f, 0.1f, 0.25f, 0.6f, 0.9f })
    {
        // DEPTH 0 leaves the gain at 1
        EXPECT_FLOAT_EQ (gaterLfoGain (phase, 1.0f, n1, 0.0f, 0.3f, 0.002f), 1.0f);

        // TILT 0.5, SHAPE 0: a softened sine between 1 - D and 1
        const double y = std::tanh (std::sin (twoPi * phase)) / std::tanh (1.0);
        EXPECT_NEAR (gaterLfoGain (phase, 1.0f, n1, 1.0f, 0.5f, 0.002f), 1.0 - 0.5 * (1.0 - y), 1e-6) << phase;

        // TILT 0.4999 takes the shaped path and lands very close
        EXPECT_NEAR (gaterLfoGain (phase, 1.0f, n1, 1.0f, 0.4999f, 0.002f),
                     gaterLfoGain (phase, 1.0f, n1, 1.0f, 0.5f, 0.002f), 2e-3) << phase;
    }

    // SHAPE 1 (drive 24): nearly a square wave between 1 - D and 1
    const float k = 24.0f, n = std::tanh (24.0f);
    EXPECT_NEAR (gaterLfoGain (0.25f, k, n, 0.8f, 0.5f, 0.002f), 1.0f, 1e-5f);
    EXPECT_NEAR (gaterLfoGain (0.75f, k, n, 0.8f, 0.5f, 0.002f), 0.2f, 1e-5f);
    EXPECT_NEAR (gaterLfoGain (0.1f, k, n, 0.8f, 0.5f, 0.002f), 1.0f, 1e-4f);

    // TILT 0 / 1: the apex moves to the start / end of the cycle (a falling / rising saw)
    EXPECT_NEAR (gaterLfoGain (0.75f + 0.01f, 1.0f, n1, 1.0f, 0.0f, 0.01f), 1.0f, 1e-4f) << "top just after the apex";
    EXPECT_NEAR (gaterLfoGain (0.75f - 0.02f, 1.0f, n1, 1.0f, 1.0f, 0.01f), 1.0f, 0.02f) << "top just before the apex";
}

TEST (Gater, StepPositionWithSwing)
{
    struct Case { float x; int steps; float swing; int step; };
    const Case cases[] = {
        { 0.99f, 16, 0.0f, 0 }, { 1.0f, 16, 0.0f, 1 }, { 5.5f, 16, 0.0f, 5 },   // straight
        { 1.4f, 16, 0.5f, 0 }, { 1.5f, 16, 0.5f, 1 }, { 3.49f, 16, 0.5f, 2 },   // first of a pair 1.5 long
        { 0.6f, 16, -0.5f, 1 },                                                 // negative swing
        { 2.5f, 3, 0.0f, 2 }, { 2.99f, 3, 0.5f, 2 },                            // never above S - 1
        { 7.0f, 1, 0.0f, 0 },                                                   // one step plays all the time
        { -0.5f, 16, 0.0f, 0 }, { std::nanf (""), 16, 0.0f, 0 }, { 3.0e9f, 16, 0.0f, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (gaterStepAt (c.x, c.steps, c.swing), c.step) << c.x << " " << c.steps << " " << c.swing;
}

//==============================================================================
TEST (Gater, LfoPhaseOneIsHalfACycleApart)
{
    GaterLfo lfo;
    lfo.prepare (sr);
    lfo.update (0.3f, 1.0f, 0.2f, 1.0f, 0.5f);
    const auto [l, r] = gains (lfo, 48000);
    const int half = (int) std::lround (0.5 / (lfo.getLfo().rate)); // samples per half cycle
    for (int i = 0; i + half < 48000; i += 997)
        ASSERT_NEAR (r[(size_t) i], l[(size_t) (i + half)], 2e-3f) << i;
}

TEST (Gater, StepPatternPingPongAndOffset)
{
    GaterStepFeed feed;
    auto pattern = palix::GaterPattern::fromPreset (0);
    pattern.levels.fill (100);
    pattern.levels[3] = 0;
    feed.publish (recordOf (pattern));

    GaterSteps steps;
    steps.prepare (sr);
    steps.setFeed (&feed);
    ASSERT_TRUE (steps.takePattern());
    EXPECT_EQ (steps.patternSteps(), 16);

    // STEP 1: 64 steps a second (750 samples per step), SMOOTH 0
    auto levelsAtStepMiddles = [&] (float offset, float pingPong)
    {
        steps.reset();
        steps.update (1.0f, 1.0f, offset, 0.5f, 0.0f, pingPong);
        const double perStep = 1.0 / (steps.getIncrement());
        const auto [l, r] = gains (steps, (int) (16 * perStep));
        std::vector<std::pair<float, float>> mids;
        for (int s = 0; s < 16; ++s)
        {
            const auto i = (size_t) ((s + 0.6) * perStep);
            mids.push_back ({ l[i], r[i] });
        }
        return mids;
    };

    const auto plain = levelsAtStepMiddles (0.5f, 0.0f);
    for (int s = 0; s < 16; ++s)
    {
        EXPECT_NEAR (plain[(size_t) s].first, s == 3 ? 0.0f : 1.0f, 1e-4f) << s;
        EXPECT_NEAR (plain[(size_t) s].second, s == 3 ? 0.0f : 1.0f, 1e-4f) << s;
    }

    // OFFSET +1 step: the right channel plays the step after the left one
    const auto shifted = levelsAtStepMiddles (0.5f + 1.0f / 16.0f, 0.0f);
    EXPECT_NEAR (shifted[2].second, 0.0f, 1e-4f);
    EXPECT_NEAR (shifted[3].second, 1.0f, 1e-4f);

    // PING-PONG with OFFSET 0: left plays the even steps, right the odd ones
    const auto pp = levelsAtStepMiddles (0.5f, 1.0f);
    for (int s = 0; s < 16; ++s)
    {
        const float open = s == 3 ? 0.0f : 1.0f;
        EXPECT_NEAR (pp[(size_t) s].first, s % 2 == 0 ? open : 0.0f, 1e-4f) << s;
        EXPECT_NEAR (pp[(size_t) s].second, s % 2 == 1 ? open : 0.0f, 1e-4f) << s;
    }
    EXPECT_EQ (steps.getPublishedStep(), 15);
    steps.reset();
    EXPECT_EQ (steps.getPublishedStep(), 0);
    EXPECT_EQ (steps.getPhase(), 0.0);

    // without a pattern every step plays closed
    GaterSteps none;
    none.prepare (sr);
    none.update (0.5f, 0.7f, 0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_FALSE (none.takePattern());
    const auto [cl, cr] = gains (none, 1000);
    EXPECT_NEAR (cl.back(), 0.3f, 1e-6f);
    EXPECT_NEAR (cr.back(), 0.3f, 1e-6f);
}

//==============================================================================
namespace
{
// A GATER slot of a rack with a host transport: 120 BPM from `start` beats.
struct GaterRig
{
    explicit GaterRig (const std::array<float, 10>& v, double start, bool sync = true)
    {
        slot.sync = sync;
        slot.rack->setTransport (120.0f, start, true);
        slot.handOver (fxtype::gater, v);
        slot.settle();
        position = start;
    }

    // One block (at most 8192 samples) of a constant 1 on both channels: the gains, in
    // buffers the rig keeps.
    std::pair<const std::vector<float>&, const std::vector<float>&> block (int n)
    {
        slot.rack->setTransport (120.0f, position, true);
        left.assign ((size_t) n, 1.0f);
        right.assign ((size_t) n, 1.0f);
        slot.process (left.data(), right.data(), n);
        position += (double) n * 120.0 / (60.0 * sr);
        return { left, right };
    }

    TestSlot slot { sr, 8192 };
    double position = 0.0;
    std::vector<float> left = std::vector<float> (8192), right = std::vector<float> (8192);
};

// TRANCE, DEPTH 1, SMOOTH 0, synced to 1/16 (division 11 of the standard table).
std::array<float, 10> tranceSixteenths()
{
    return values ({ { 0, divisionValue (11) }, { 1, 1.0f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.0f }, { 9, 1.0f } });
}
} // namespace

TEST (Gater, TranceSyncedToSixteenthsFollowsTheSongGrid)
{
    // 1/16 at 120 BPM: 125 ms steps (6000 samples), a 16-step pattern of 4 beats; the
    // step playing is the song position's sixteenth within the bar.
    const auto trance = palix::GaterPattern::fromPreset (0);
    const double start = 37.3; // beats: the pattern starts mid-step
    GaterRig rig (tranceSixteenths(), start);
    EXPECT_EQ (rig.slot.unit.runningKind, kindGaterSteps);
    EXPECT_NEAR (rig.slot.unit.gaterSteps.getIncrement() * sr, 8.0, 1e-3);
    EXPECT_DOUBLE_EQ (rig.slot.unit.lock.cycleBeats, 0.0) << "before the first block";

    std::vector<float> gain;
    for (int b = 0; b < 200; ++b)
    {
        const auto [l, r] = rig.block (512);
        gain.insert (gain.end(), l.begin(), l.end());
    }
    EXPECT_DOUBLE_EQ (rig.slot.unit.lock.cycleBeats, 4.0);

    const double beatsPerSample = 120.0 / (60.0 * sr);
    int checked = 0;
    for (size_t i = 0; i < gain.size(); ++i)
    {
        const double pos = start + (double) i * beatsPerSample;
        const double inStep = pos / 0.25 - std::floor (pos / 0.25);
        if (inStep < 0.1 || inStep > 0.95)
            continue; // the 0.4 ms smoothing at the step edges
        const int step = (int) std::floor (pos / 0.25) % 16;
        ASSERT_NEAR (gain[i], trance.levels[(size_t) step] * 0.01f, 1e-3f) << "sample " << i << " step " << step;
        ++checked;
    }
    EXPECT_GT (checked, 80000);
}

TEST (Gater, StepCountSetsTheLockedCycle)
{
    // the cycle of the step lock is the whole pattern: 1/16 x 12 steps = 3 beats
    GaterRig rig (tranceSixteenths(), 8.0);
    GaterStepRecord r;
    r.steps = 12;
    r.levels.fill (100);
    r.levels[0] = 0;
    rig.slot.unit.feeds.gater.publish (r);
    for (int b = 0; b < 40; ++b)
        rig.block (512);
    EXPECT_DOUBLE_EQ (rig.slot.unit.lock.cycleBeats, 3.0);
    // step 0 (closed) plays for the first sixteenth of every 3 beats of the song
    const double at = rig.position;
    std::vector<float> l;
    for (int b = 0; b < 100; ++b)
    {
        const auto [bl, br] = rig.block (480);
        l.insert (l.end(), bl.begin(), bl.end());
    }
    const double beatsPerSample = 120.0 / (60.0 * sr);
    for (int i = 0; i < 48000; i += 50)
    {
        const double pos = at + i * beatsPerSample;
        const double cycle = pos / 3.0 - std::floor (pos / 3.0);
        const double inStep = pos / 0.25 - std::floor (pos / 0.25);
        if (inStep < 0.1 || inStep > 0.95)
            continue;
        ASSERT_NEAR (l[(size_t) i], cycle < 1.0 / 12.0 ? 0.0f : 1.0f, 1e-3f) << pos;
    }
}

TEST (Gater, TransportJumpLandsOnTheNewPositionWithoutAClick)
{
    // A locate in the middle of playback: the step grid follows the new song position at
    // once, and the gain never moves faster than at an ordinary step edge.
    const auto trance = palix::GaterPattern::fromPreset (0);
    GaterRig rig (tranceSixteenths(), 0.0);
    std::vector<float> gain;
    float steepestEdge = 0.0f;
    for (int b = 0; b < 60; ++b)
    {
        const auto [l, r] = rig.block (512);
        gain.insert (gain.end(), l.begin(), l.end());
    }
    for (size_t i = 1; i < gain.size(); ++i)
        steepestEdge = std::max (steepestEdge, std::abs (gain[i] - gain[i - 1]));
    ASSERT_GT (steepestEdge, 0.01f);

    rig.position = 13.8; // from step 5 (open) to step 7 (closed)
    float last = gain.back();
    float steepest = 0.0f;
    const double beatsPerSample = 120.0 / (60.0 * sr);
    const double jumpedTo = rig.position;
    for (int b = 0; b < 20; ++b)
    {
        const auto [l, r] = rig.block (512);
        for (int i = 0; i < 512; ++i)
        {
            steepest = std::max (steepest, std::abs (l[(size_t) i] - last));
            last = l[(size_t) i];
            const double pos = jumpedTo + (b * 512 + i) * beatsPerSample;
            const double inStep = pos / 0.25 - std::floor (pos / 0.25);
            if (b * 512 + i > 200 && inStep > 0.1 && inStep < 0.95)
            {
                ASSERT_NEAR (l[(size_t) i], trance.levels[(size_t) ((int) std::floor (pos / 0.25) % 16)] * 0.01f, 1e-3f) << pos;
            }
        }
    }
    EXPECT_LE (steepest, steepestEdge * 1.001f);

    // LFO mode: the phase jumps with the song, the gain glides over 3 ms
    GaterRig lfo (values ({ { 0, divisionValue (8) }, { 1, 1.0f }, { 2, 0.0f }, { 8, 0.5f } }), 0.0); // 1/8: 4 Hz
    std::vector<float> lfoGain;
    for (int b = 0; b < 40; ++b)
    {
        if (b == 20)
            lfo.position += 0.3; // a locate by 0.6 of a cycle
        const auto [l, r] = lfo.block (512);
        lfoGain.insert (lfoGain.end(), l.begin(), l.end());
    }
    float lfoSteepest = 0.0f;
    for (size_t i = 1; i < lfoGain.size(); ++i)
        lfoSteepest = std::max (lfoSteepest, std::abs (lfoGain[i] - lfoGain[i - 1]));
    // a 4 Hz softened sine of depth 1 moves at most 2 pi 4 / 2 / tanh (1) / 48000 per sample;
    // the 3 ms glide adds at most 1 / 144 per sample
    EXPECT_LT (lfoSteepest, (float) (twoPi * 4.0 * 0.5 / std::tanh (1.0) / sr) + 1.0f / 144.0f + 1e-4f);
    // and it landed on the song: the phase at the block's end is the position in 1/8 cycles
    const double endPos = lfo.position - beatsPerSample;
    double err = lfo.slot.unit.gaterLfo.getLfo().phase - (endPos / 0.5 - std::floor (endPos / 0.5));
    err -= std::round (err);
    EXPECT_LT (std::abs (err), 1e-3);
}

TEST (Gater, ModesKeepTheirOwnPhaseAndRunWithoutAllocating)
{
    GaterRig rig (values ({ { 0, 0.4f }, { 1, 0.8f }, { 9, 0.0f } }), 0.0, false);
    rig.block (4096);
    const float lfoPhase = rig.slot.unit.gaterLfo.getLfo().phase;
    ASSERT_GT (lfoPhase, 0.0f);

    // to step mode and back: the LFO phase resumes where it was (no reset in between)
    auto v = values ({ { 0, 0.4f }, { 1, 0.8f }, { 9, 1.0f } });
    rig.slot.handOver (fxtype::gater, v);
    rig.slot.settle();
    EXPECT_EQ (rig.slot.unit.runningKind, kindGaterSteps);
    {
        varn::test::AllocationScope scope;
        for (int b = 0; b < 20; ++b)
            rig.block (512);
        EXPECT_EQ (scope.count(), 0u);
    }
    EXPECT_FLOAT_EQ (rig.slot.unit.gaterLfo.getLfo().phase, lfoPhase);
}

//==============================================================================
TEST (GaterStepFeed, TwoWritersNeverShowAMixedPattern)
{
    // The processor publishes a slot's steps from the message thread and from a host
    // thread restoring a state. Each writer's patterns have their step count in every
    // level, so a reader that took the count of one write and levels of another sees it.
    GaterStepFeed feed;
    GaterStepRecord first;
    first.steps = 5;
    first.levels.fill (5);
    feed.publish (first);

    std::atomic<bool> stop { false };
    auto writer = [&] (int base)
    {
        for (int i = 0; i < 50000; ++i)
        {
            GaterStepRecord r;
            r.steps = base + (i % 2) * 2; // 1, 3 or 2, 4
            r.levels.fill ((uint8_t) r.steps);
            feed.publish (r);
        }
    };
    std::thread a (writer, 1), b (writer, 2);
    std::thread stopper ([&] { a.join(); b.join(); stop = true; });

    int bad = 0, reads = 0;
    for (bool last = false; ! last;)
    {
        last = stop.load();
        GaterStepRecord r;
        uint32_t version = 0;
        if (feed.read (r, version))
        {
            ++reads;
            bad += (version & 1u) != 0 ? 1 : 0;
            for (auto l : r.levels)
                bad += l == (uint8_t) r.steps ? 0 : 1;
        }
    }
    stopper.join();
    EXPECT_EQ (bad, 0);
    EXPECT_GT (reads, 0);
    EXPECT_EQ (feed.sequence() % 2u, 0u);
    EXPECT_EQ (feed.sequence(), 4u + 2u * 100000u) << "every write counted once";
}
