// The IR character engine, its shared controls and the feedback loop.
#include "engine/fx/FxMappings.h"
#include "engine/fx/units/IrEngine.h"
#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace palix::fx;

namespace
{
constexpr float nanValue = std::numeric_limits<float>::quiet_NaN();
constexpr double twoPi = 6.283185307179586;

struct Rendered
{
    std::vector<float> left, right;
};

// Feeds (l0, r0) at sample 0 and silence after.
Rendered impulse (IrEngine& e, int n, float l0 = 1.0f, float r0 = 1.0f)
{
    Rendered out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
    for (int i = 0; i < n; ++i)
    {
        float l = i == 0 ? l0 : 0.0f, r = i == 0 ? r0 : 0.0f;
        e.processSample (l, r);
        out.left[(size_t) i] = l;
        out.right[(size_t) i] = r;
    }
    return out;
}

// The first sample where either side is not silent (-1: none).
int firstSound (const Rendered& x)
{
    for (size_t i = 0; i < x.left.size(); ++i)
        if (x.left[i] != 0.0f || x.right[i] != 0.0f)
            return (int) i;
    return -1;
}

double energy (const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to && i < x.size(); ++i)
        e += (double) x[i] * x[i];
    return e;
}
} // namespace

TEST (IrMappings, ScaleFeedbackToneAndFeedbackAmount)
{
    struct Case { const char* what; float got; float expected; };
    const Case cases[] = {
        { "scale (0, 0)", irEngineScale (0.0f, 0.0f), 0.3f },
        { "scale (1, 1)", irEngineScale (1.0f, 1.0f), 2.3f },
        { "scale (0.5, 0.5)", irEngineScale (0.5f, 0.5f), (1.3f * 0.5f + 0.7f) * 0.5f + 0.3f },
        { "scale clamps", irEngineScale (3.0f, -2.0f), 0.3f },
        { "scale NaN", irEngineScale (nanValue, nanValue), 0.3f },
        { "feedback (0)", irEngineFeedback (0.0f), 0.55f },
        { "feedback (1)", irEngineFeedback (1.0f), 0.97f },
        { "feedback (0.5)", irEngineFeedback (0.5f), 0.76f },
        { "feedback above 1", irEngineFeedback (7.0f), 0.97f },
        { "tone 0.5 is neutral", irToneAmount (0.5f), 0.0f },
        { "tone within the dead zone", irToneAmount (0.502f), 0.0f },
        { "tone just outside", irToneAmount (0.51f), 2.0f * 0.51f - 1.0f },
        { "tone 1", irToneAmount (1.0f), 1.0f },
        { "tone negative", irToneAmount (-0.3f), -1.0f },
        { "tone NaN", irToneAmount (nanValue), -1.0f },
        { "feedback amount 1", irFeedbackAmount (1.0f), 0.95f },
        { "feedback amount above 1", irFeedbackAmount (4.0f), 0.95f },
        { "feedback amount tiny", irFeedbackAmount (0.0004f), 0.0f },
        { "feedback amount NaN", irFeedbackAmount (nanValue), 0.0f },
        { "feedback amount negative", irFeedbackAmount (-1.0f), 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (c.got, c.expected, 1.0e-6f) << c.what;

    struct PreCase { float p; double rate; int maxSamples; int expected; };
    for (auto c : { PreCase { 1.0f, 44100.0, 100000, 22050 }, PreCase { 1.0f, 48000.0, 100, 100 },
                    PreCase { 0.5f, 48000.0, 100000, 6000 }, PreCase { nanValue, 48000.0, 100000, 0 },
                    PreCase { -1.0f, 48000.0, 100000, 0 } })
        EXPECT_EQ (irPreDelaySamples (c.p, c.rate, c.maxSamples), c.expected) << c.p << " at " << c.rate;
}

TEST (IrFeedbackLoop, SetupAndSoftLimit)
{
    IrFeedbackLoop loop;
    loop.rate = 48000.0;
    struct Case { float amount, tone; float level; double frequency; };
    for (auto c : { Case { 0.95f, 0.0f, 0.95f, 7000.0 }, Case { 0.5f, 1.0f, 0.5f / std::pow (10.0f, 9.0f / 20.0f), 16000.0 },
                    Case { 0.5f, -1.0f, 0.5f / std::pow (10.0f, 9.0f / 20.0f), 7000.0 * std::pow (2.0, -1.25) },
                    Case { 0.3f, -0.9f, 0.3f / std::pow (10.0f, 0.9f * 9.0f / 20.0f), 7000.0 * std::pow (2.0, -1.125) } })
    {
        loop.setup (c.amount, c.tone);
        EXPECT_NEAR (loop.level, c.level, 1.0e-6f) << c.tone;
        const double f = std::clamp (c.frequency, 1500.0, 16000.0);
        EXPECT_NEAR (loop.coeff, 1.0 - std::exp (-twoPi * f / 48000.0), 1.0e-6) << c.tone;
    }

    // Every trip stays below 1.5 x level, even for huge or broken input.
    loop.setup (0.95f, 0.0f);
    float worst = 0.0f;
    for (int i = 0; i < 20000; ++i)
    {
        const float x = (i % 7 == 3) ? nanValue : ((i / 50) % 2 == 0 ? 1.0e6f : -1.0e6f);
        const float y = loop.shape (x, i & 1);
        ASSERT_TRUE (std::isfinite (y));
        worst = std::max (worst, std::abs (y));
    }
    EXPECT_LE (worst, 1.5f * 0.95f);
    EXPECT_GT (worst, 0.5f);

    // A constant input dies away through the DC blocker.
    loop.clearStates();
    float last = 0.0f;
    for (int i = 0; i < 48000; ++i)
        last = loop.shape (0.5f, 0);
    EXPECT_LT (std::abs (last), 1.0e-3f);
}

TEST (IrEngine, LinesAreSizedForTheRate)
{
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        IrEngine e;
        e.prepare (rate);
        EXPECT_EQ (e.getPreDelayLength(), std::max (16, 4 + (int) std::floor (rate / 2.0))) << rate;
        const int base[] = { 1116, 1277, 1422, 1617 };
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (e.getCombLength (2 * k), std::max (8, (int) std::floor (base[k] * rate / 44100.0 * 2.2))) << rate;
            EXPECT_EQ (e.getCombLength (2 * k + 1), std::max (8, (int) std::floor ((base[k] + 23) * rate / 44100.0 * 2.2)))
                << rate;
        }
    }
}

TEST (IrEngine, FirstReflectionsArriveOnTheirTapsAndSides)
{
    // Before the first comb has come round, the output is the early reflections only:
    // tap k arrives floor(base_k x scale x rate / 44100) samples late, even taps on the
    // left by f = 0.5 + 0.5 x width and on the right by 1 - f, odd taps the other way.
    struct Case { double rate; float ir, size, early, width; float preDelay; };
    const Case cases[] = {
        { 44100.0, 0.5f, 0.5f, 1.0f, 1.0f, 0.0f },
        { 48000.0, 0.0f, 0.2f, 0.5f, 0.0f, 0.0f },
        { 96000.0, 1.0f, 0.3f, 0.8f, 0.4f, 0.0f },
        { 44100.0, 0.5f, 0.5f, 1.0f, 1.0f, 0.2f },
    };
    for (const auto& c : cases)
    {
        IrEngine e;
        e.prepare (c.rate);
        e.update (c.ir, c.size, 0.5f, c.early, c.width);
        e.updateShared (0.5f, c.preDelay, 0.0f);
        const float scale = (1.3f * c.ir + 0.7f) * c.size + 0.3f;
        const int pre = (int) std::lround (0.5 * c.preDelay * c.preDelay * c.rate);
        ASSERT_EQ (e.getPreDelay(), pre);

        const float r = (float) (c.rate / 44100.0);
        const int d0 = (int) std::floor (233.0f * scale * r);
        const int d1 = (int) std::floor (383.0f * scale * r);
        auto out = impulse (e, pre + d1 + 2, 1.0f, 0.6f);
        const float m = 0.5f * (1.0f + 0.6f);
        const float f = 0.5f + 0.5f * c.width, g = 1.0f - f;

        EXPECT_EQ (firstSound (out), pre + d0) << c.rate;
        EXPECT_NEAR (out.left[(size_t) (pre + d0)], c.early * 0.3f * f * 0.92f * m, 1.0e-6f) << c.rate;
        EXPECT_NEAR (out.right[(size_t) (pre + d0)], c.early * 0.3f * g * 0.92f * m, 1.0e-6f) << c.rate;
        EXPECT_NEAR (out.left[(size_t) (pre + d1)], c.early * 0.3f * g * 0.85f * m, 1.0e-6f) << c.rate;
        EXPECT_NEAR (out.right[(size_t) (pre + d1)], c.early * 0.3f * f * 0.85f * m, 1.0e-6f) << c.rate;
    }
}

TEST (IrEngine, TailDecaysFasterWithLessDecayAndStaysFinite)
{
    constexpr double rate = 48000.0;
    auto tail = [&] (float decay)
    {
        IrEngine e;
        e.prepare (rate);
        e.update (0.6f, 0.7f, decay, 0.5f, 1.0f);
        e.updateShared (0.5f, 0.0f, 0.0f);
        return impulse (e, (int) rate * 3);
    };
    const auto shortTail = tail (0.0f), longTail = tail (1.0f);
    for (const auto* t : { &shortTail, &longTail })
        for (float x : t->left)
            ASSERT_TRUE (std::isfinite (x));

    // both decay: each half second holds less than the one before
    for (const auto* t : { &shortTail, &longTail })
    {
        double previous = energy (t->left, 0, 24000);
        for (size_t w = 1; w < 6; ++w)
        {
            const double now = energy (t->left, w * 24000, (w + 1) * 24000);
            EXPECT_LT (now, previous) << w;
            previous = now;
        }
    }
    // and DECAY sets how fast
    EXPECT_GT (energy (longTail.left, 48000, 144000), 100.0 * energy (shortTail.left, 48000, 144000));
    EXPECT_GT (energy (longTail.left, 48000, 144000), 0.0);
}

TEST (IrEngine, ToneAtTheCentreLeavesTheSignalUntouchedAndTiltsElsewhere)
{
    auto render = [] (float tone)
    {
        IrEngine e;
        e.prepare (44100.0);
        e.update (0.5f, 0.5f, 0.5f, 0.7f, 0.8f);
        e.updateShared (tone, 0.0f, 0.0f);
        return impulse (e, 8000);
    };
    const auto neutral = render (0.5f), nearly = render (0.502f), bright = render (1.0f);
    EXPECT_EQ (neutral.left, nearly.left);
    EXPECT_EQ (neutral.right, nearly.right);
    EXPECT_NE (neutral.left, bright.left);

    IrEngine e;
    e.prepare (44100.0);
    e.updateShared (0.5f, 0.0f, 0.0f);
    EXPECT_FALSE (e.isToneOn());
    e.updateShared (0.0f, 0.0f, 0.0f);
    EXPECT_TRUE (e.isToneOn());
}

TEST (IrEngine, FullFeedbackSettlesInsteadOfGrowing)
{
    IrEngine e;
    e.prepare (48000.0);
    e.update (1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    e.updateShared (0.5f, 0.0f, 1.0f);
    ASSERT_TRUE (e.isFeedbackOn());

    // full-scale noise, independent on each side (opposite sides would cancel in the mono
    // sum the reflections take), for four seconds: the second half is no louder than the first
    uint32_t x = 0x1234567u;
    const auto noise = [&x]
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (float) (x >> 8) / 8388608.0f - 1.0f;
    };
    float peakFirst = 0.0f, peakSecond = 0.0f;
    for (int i = 0; i < 192000; ++i)
    {
        float l = noise(), r = noise();
        e.processSample (l, r);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << i;
        (i < 96000 ? peakFirst : peakSecond) = std::max (i < 96000 ? peakFirst : peakSecond, std::abs (l));
    }
    EXPECT_LT (peakSecond, 1.5f * peakFirst + 0.5f);
    EXPECT_LT (peakSecond, 50.0f);

    // the input stops: every second of the tail holds less energy than the one before, and
    // 20 s on it has fallen by more than 40 dB (the loop sends its strongest resonance round
    // again at nearly the whole amount, so it rings long, but it dies)
    std::vector<double> seconds;
    for (int s = 0; s < 20; ++s)
    {
        double sum = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            float l = 0.0f, r = 0.0f;
            e.processSample (l, r);
            sum += (double) l * l + (double) r * r;
        }
        if (! seconds.empty())
        {
            EXPECT_LT (sum, seconds.back()) << "second " << s;
        }
        seconds.push_back (sum);
    }
    EXPECT_LT (seconds.back(), 1.0e-4 * seconds.front());

    // switching the feedback off clears the loop: silence in gives a tail that dies
    e.updateShared (0.5f, 0.0f, 0.0f);
    EXPECT_FALSE (e.isFeedbackOn());
}

namespace
{
// An engine with these character settings and FEEDBACK, run on silence until it has found
// its loop's peak.
struct LoopRig
{
    IrEngine e;

    LoopRig (double rate, std::array<float, 5> character, float tone, float feedback)
    {
        e.prepare (rate);
        e.update (character[0], character[1], character[2], character[3], character[4]);
        e.updateShared (tone, 0.0f, feedback);
        for (int i = 0; i < (int) rate && ! e.isLoopPeakFound(); ++i)
        {
            float l = 0.0f, r = 0.0f;
            e.processSample (l, r);
        }
    }

    // The energy of both outputs in each of `windows` spans of `seconds`, after an impulse.
    std::vector<double> tail (double rate, int windows, double seconds)
    {
        std::vector<double> out;
        bool first = true;
        for (int w = 0; w < windows; ++w)
        {
            double sum = 0.0;
            for (int i = 0; i < (int) (seconds * rate); ++i)
            {
                float l = first ? 1.0f : 0.0f, r = l;
                first = false;
                e.processSample (l, r);
                sum += (double) l * l + (double) r * r;
            }
            out.push_back (sum);
        }
        return out;
    }
};
} // namespace

// FEEDBACK sends the tail round again: with the loop scaled by its real peak (its DC gain,
// which the loop's DC blocker removes, left a tenth of it) the tail grows clearly with it.
TEST (IrEngine, FeedbackLengthensTheTail)
{
    constexpr double rate = 48000.0;
    std::vector<double> late; // the tail's energy from 1 s to 3 s
    for (float feedback : { 0.0f, 0.6f, 1.0f })
    {
        LoopRig rig (rate, { 0.5f, 0.5f, 0.5f, 0.5f, 1.0f }, 0.5f, feedback);
        if (feedback > 0.0f)
        {
            ASSERT_TRUE (rig.e.isLoopPeakFound()) << feedback;
        }
        const auto windows = rig.tail (rate, 6, 0.5);
        late.push_back (windows[2] + windows[3] + windows[4] + windows[5]);
    }
    EXPECT_GT (late[1], 1.5 * late[0]);
    EXPECT_GT (late[2], 3.0 * late[1]);
}

namespace
{
// The gain of the whole FEEDBACK loop at one frequency (cycles per sample): the loop's shape,
// the tone tilt after it and the loop's level, over what the engine divides the loop by.
double wholeLoopGain (const IrEngine& e, double rate, float tone, float feedback, double cycles)
{
    const float t = irToneAmount (tone);
    double tilt = 1.0;
    if (t != 0.0f)
    {
        const double g = std::pow (10.0, (double) t * 9.0 / 20.0);
        const double c = 1.0 - std::exp (-twoPi * 1000.0 / rate);
        const auto z1 = std::polar (1.0, -twoPi * cycles);
        const auto lows = c / (1.0 - (1.0 - c) * z1);
        tilt = std::abs ((1.0 - lows) * g + lows / g);
    }
    const double level = (double) irFeedbackAmount (feedback) / std::pow (10.0, std::abs ((double) t) * 9.0 / 20.0);
    return level * tilt * (double) IrLoopPeak::gainAt (e.getLoopShape(), cycles) / (double) e.getLoopDivisor();
}
} // namespace

// The search finds the loop's peak wherever it lies, from DC up to half the rate: a scan of a
// quarter of a million frequencies over the whole band, of many more below the combs' first
// resonances and, finely, across every resonance of every comb finds nothing above the peak
// found, and at full FEEDBACK the whole loop stays below unity with the margin. The search's own
// peak lies within a per cent of the highest gain scanned, also where two combs resonate side by
// side (at 8 kHz, where the combs are short, the highest gain lies beside their resonances).
// With the character controls at 0 the loop's peak lies below the first resonances.
TEST (IrEngine, TheLoopPeakIsTheHighestGainFromDcUp)
{
    struct Case { double rate; std::array<float, 5> character; float tone; };
    const Case cases[] = {
        { 22050.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f }, // the peak lies near 10 Hz
        { 32000.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { 44100.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { 48000.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { 96000.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { 22050.0, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }, 0.0f }, // combs ringing long, near 40 Hz
        { 48000.0, { 0.5f, 0.5f, 1.0f, 0.5f, 1.0f }, 0.5f },
        { 96000.0, { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f }, 1.0f }, // the peak lies near 29 kHz
        { 44100.0, { 0.0f, 0.0f, 1.0f, 1.0f, 0.3f }, 0.0f },
        { 96000.0, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }, 0.5f }, // the highest gain beside a resonance
        { 8000.0, { 1.0f, 1.0f, 1.0f, 0.0f, 1.0f }, 0.5f },  // two combs side by side, near 70 Hz
        { 8000.0, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 0.5f },
        { 8000.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
        { 192000.0, { 1.0f, 1.0f, 1.0f, 0.0f, 1.0f }, 0.5f },
        { 192000.0, { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, 0.5f },
        { 192000.0, { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.0f },
    };
    for (const auto& c : cases)
    {
        const auto where = ::testing::Message() << c.rate << " Hz, IR " << c.character[0] << " DECAY "
                                                << c.character[2] << " EARLY " << c.character[3];
        LoopRig rig (c.rate, c.character, c.tone, 1.0f);
        ASSERT_TRUE (rig.e.isLoopPeakFound()) << where;
        const float peak = rig.e.getLoopPeak();
        EXPECT_FLOAT_EQ (rig.e.getLoopDivisor(), std::max (1.0f, peak)) << where;

        const auto& shape = rig.e.getLoopShape();
        const auto shortest = *std::min_element (shape.combLoops.begin(), shape.combLoops.end());
        // The whole loop's gain over the shape's stays below the level times 1.5 times the
        // tilt's largest gain over the divisor: where that cannot reach the whole loop's highest
        // gain so far, it is not worked out.
        const double tilt = std::pow (10.0, std::abs ((double) irToneAmount (c.tone)) * 9.0 / 20.0);
        const double level = (double) irFeedbackAmount (1.0f) / tilt;
        const double bound = level * 1.5 * tilt / (double) rig.e.getLoopDivisor();
        float scanned = 0.0f;
        double at = 0.0, loop = 0.0;
        const auto look = [&] (double cycles)
        {
            const float g = IrLoopPeak::gainAt (shape, cycles);
            if (g > scanned)
            {
                scanned = g;
                at = cycles;
            }
            if ((double) g * bound > loop)
                loop = std::max (loop, wholeLoopGain (rig.e, c.rate, c.tone, 1.0f, cycles));
        };
        for (int i = 0; i <= 250000; ++i)
            look (0.5 * i / 250000.0);
        for (int i = 0; i <= 200000; ++i)
            look (3.0 / shortest * i / 200000.0);
        // Every resonance of every comb, from a little above it down to where the damping's
        // phase lag can take it, in steps of a fifth of its narrowest width; then round the
        // highest point more finely still.
        for (const int n : shape.combLoops)
            for (int k = 1; 2 * k < n; ++k)
                for (int j = -50; j <= 10; ++j)
                    look (((double) k + 0.002 * j) / n);
        for (const double step : { 1.0e-7, 1.0e-8 })
        {
            const double centre = at;
            for (int j = -20; j <= 20; ++j)
                look (centre + step * j);
        }

        // The loop is divided by a peak that no scanned gain exceeds, and not by much more.
        EXPECT_GE (peak, scanned) << where;
        EXPECT_GE (peak / IrEngine::loopPeakMargin, 0.99f * scanned) << where;
        EXPECT_LT (peak, 1.06f * scanned) << where;
        EXPECT_LT (peak, 0.5f * irEnginePeakGain (irEngineFeedback (c.character[2]), c.character[3])) << where;
        EXPECT_LE (loop * IrEngine::loopPeakMargin, 1.0) << where;
    }
}

// Where the loop's peak stays below unity, nothing divides or raises the loop: what goes back
// is the FEEDBACK amount's own trip through the loop, as an engine without FEEDBACK with the
// same loop wrapped round it outside gives. Where the peak exceeds unity, the loop is divided
// by it.
TEST (IrEngine, FeedbackKeepsItsAmountWhereTheLoopCannotRunAway)
{
    struct Case { double rate; float tone; float feedback; };
    for (auto c : { Case { 44100.0, 0.5f, 1.0f }, Case { 44100.0, 0.5f, 0.3f }, Case { 48000.0, 0.0f, 1.0f },
                    Case { 48000.0, 0.8f, 0.6f } })
    {
        const std::array<float, 5> character {};
        LoopRig rig (c.rate, character, c.tone, c.feedback);
        ASSERT_TRUE (rig.e.isLoopPeakFound());
        ASSERT_LT (rig.e.getLoopPeak(), 1.0f) << c.rate << " tone " << c.tone;
        EXPECT_EQ (rig.e.getLoopDivisor(), 1.0f);
        for (int i = 0; i < (int) (0.5 * c.rate); ++i) // past the rise to the new divisor
        {
            float l = 0.0f, r = 0.0f;
            rig.e.processSample (l, r);
        }

        IrEngine plain;
        plain.prepare (c.rate);
        plain.update (0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        plain.updateShared (c.tone, 0.0f, 0.0f);
        IrFeedbackLoop outside;
        outside.rate = c.rate;
        outside.setup (irFeedbackAmount (c.feedback), irToneAmount (c.tone));

        float backL = 0.0f, backR = 0.0f, loudest = 0.0f, worst = 0.0f;
        for (int i = 0; i < (int) c.rate; ++i)
        {
            const float in = i == 0 ? 1.0f : 0.0f;
            float l = in, r = in;
            rig.e.processSample (l, r);
            float pl = in + backL, pr = in + backR;
            plain.processSample (pl, pr);
            backL = outside.shape (pl, 0);
            backR = outside.shape (pr, 1);
            loudest = std::max (loudest, std::abs (pl));
            worst = std::max ({ worst, std::abs (l - pl), std::abs (r - pr) });
        }
        EXPECT_GT (loudest, 0.01f);
        EXPECT_LT (worst, 1.0e-3f * loudest) << c.rate << " tone " << c.tone << " feedback " << c.feedback;
    }

    LoopRig loud (48000.0, { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }, 0.5f, 1.0f);
    ASSERT_TRUE (loud.e.isLoopPeakFound());
    EXPECT_GT (loud.e.getLoopPeak(), 2.0f);
    EXPECT_FLOAT_EQ (loud.e.getLoopDivisor(), loud.e.getLoopPeak());
}

// No setting rings for ever: at full FEEDBACK every corner of the character controls, with
// the tone at both ends and in the middle, dies away after an impulse; at the lowest and the
// highest rates too, with the combs at their longest and ringing longest.
TEST (IrEngine, NoSettingRingsForEver)
{
    const auto diesAway = [] (double rate, std::array<float, 5> character, float tone)
    {
        LoopRig rig (rate, character, tone, 1.0f);
        ASSERT_TRUE (rig.e.isLoopPeakFound()) << rate;
        const auto windows = rig.tail (rate, 11, 1.0);
        const double early = windows[1] + windows[2], late = windows[9] + windows[10];
        EXPECT_LT (late, 0.5 * early) << rate << " Hz, EARLY " << character[3] << " tone " << tone;
        EXPECT_GT (early, 0.0) << rate;
    };
    for (int corner = 0; corner < 32; ++corner)
        for (float tone : { 0.0f, 0.5f, 1.0f })
        {
            std::array<float, 5> character {};
            for (int k = 0; k < 5; ++k)
                character[(size_t) k] = (float) ((corner >> k) & 1);
            SCOPED_TRACE (corner);
            diesAway (32000.0, character, tone);
        }
    for (double rate : { 8000.0, 192000.0 })
        for (float early : { 0.0f, 1.0f })
            diesAway (rate, { 1.0f, 1.0f, 1.0f, early, 1.0f }, 0.5f);
}

TEST (IrEngine, ResetClearsTheStateButKeepsTheSettings)
{
    IrEngine e;
    e.prepare (44100.0);
    e.update (0.2f, 0.9f, 0.8f, 0.4f, 0.6f);
    e.updateShared (0.8f, 0.3f, 0.4f);
    impulse (e, 3000);

    e.reset();
    EXPECT_FLOAT_EQ (e.getScale(), irEngineScale (0.2f, 0.9f));
    EXPECT_FLOAT_EQ (e.getCombFeedback(), irEngineFeedback (0.8f));
    EXPECT_FLOAT_EQ (e.getDamping(), 0.55f - 0.35f * 0.2f);
    EXPECT_TRUE (e.isToneOn());
    EXPECT_TRUE (e.isFeedbackOn());

    for (int i = 0; i < 20000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.processSample (l, r);
        ASSERT_EQ (l, 0.0f) << i;
        ASSERT_EQ (r, 0.0f) << i;
    }
}

TEST (IrEngine, ProcessingAndUpdatesAllocateNothing)
{
    IrEngine e;
    e.prepare (48000.0);
    varn::test::AllocationScope scope;
    for (int i = 0; i < 4096; ++i)
    {
        if (i % 512 == 0)
        {
            e.update ((float) i / 4096.0f, 0.5f, 0.5f, 0.5f, 0.5f);
            e.updateShared (0.9f, 0.4f, 0.7f);
        }
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        e.processSample (l, r);
    }
    e.reset();
    EXPECT_EQ (scope.count(), 0u);
}

TEST (IrEngine, AResetSilencesByPositionWhateverTheSizeThatFollows)
{
    // The reset leaves the lines' old samples in place and reads them as silence until they
    // are written again, so growing the rooms afterwards (longer comb loops, later taps) and
    // a long pre-delay find nothing of the sound before.
    IrEngine e;
    e.prepare (48000.0);
    e.update (0.0f, 0.0f, 1.0f, 1.0f, 1.0f); // the smallest room
    e.updateShared (0.5f, 0.0f, 0.0f);
    for (int i = 0; i < 48000; ++i)
    {
        float l = std::sin (0.05f * (float) i), r = l;
        e.processSample (l, r);
    }

    e.reset();
    e.update (1.0f, 1.0f, 1.0f, 1.0f, 1.0f);  // the largest room
    e.updateShared (0.5f, 1.0f, 0.0f);        // the longest pre-delay
    for (int i = 0; i < 60000; ++i)
    {
        float l = 0.0f, r = 0.0f;
        e.processSample (l, r);
        ASSERT_EQ (l, 0.0f) << i;
        ASSERT_EQ (r, 0.0f) << i;
    }

    // and a click after the reset comes out as it does from a fresh engine
    IrEngine fresh;
    fresh.prepare (48000.0);
    fresh.update (1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    fresh.updateShared (0.5f, 0.0f, 0.0f);
    e.reset();
    e.updateShared (0.5f, 0.0f, 0.0f);
    for (int i = 0; i < 20000; ++i)
    {
        float l1 = i == 0 ? 1.0f : 0.0f, r1 = l1, l2 = l1, r2 = l1;
        e.processSample (l1, r1);
        fresh.processSample (l2, r2);
        ASSERT_EQ (l1, l2) << i;
        ASSERT_EQ (r1, r2) << i;
    }
}
