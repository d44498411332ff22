// DELAY and the shared delay line: echo spacing, feedback, ping-pong and pre-delay.

#include "engine/fx/units/Delay.h"
#include "engine/fx/units/DelayLine.h"

#include "UnitRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace palix::fx;
using fxtest::renderImpulse;

namespace
{
// At 48 kHz one millisecond is 48 samples, which the sample counts in the pre-delay test rely on.
// Tests that need another rate pass their own to prepare.
constexpr double sr = 48000.0;

// Peak |x| within [from, to) and where it lies.
std::pair<float, int> peakIn (const std::vector<float>& x, int from, int to)
{
    float best = 0.0f;
    int at = from;
    // The window is clipped to the buffer, so callers may ask for ranges that reach past either
    // end. The strict comparison keeps the first of equal peaks, and a silent or empty window
    // gives 0 at `from`.
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        if (std::abs (x[(size_t) i]) > best)
            best = std::abs (x[(size_t) i]), at = i;
    return { best, at };
}
} // namespace

TEST (DelayLine, AllocatesPowersOfTwo)
{
    struct Case { int n; int size; };
    // Sizes round up to the next power of two, so 1025 needs 2048 while 1024 stays as it is. Zero
    // and negative requests still get one sample.
    for (auto c : { Case { 1000, 1024 }, Case { 1024, 1024 }, Case { 1025, 2048 }, Case { 0, 1 }, Case { 1, 1 }, Case { -5, 1 } })
    {
        DelayLine line;
        line.allocate (c.n);
        EXPECT_EQ (line.size(), c.size) << c.n;
        EXPECT_EQ (line.getWriteIndex(), 0);
    }
}

TEST (DelayLine, ReadsWrittenSamplesWithFractionsAndLimits)
{
    DelayLine line;
    line.allocate (16);
    for (int i = 1; i <= 10; ++i)
        line.write ((float) i); // last written: 10

    EXPECT_EQ (line.read (1.0f), 10.0f); // whole delays read exactly
    EXPECT_EQ (line.read (3.0f), 8.0f);
    // Delay 1 is the newest sample, so delays 2 and 3 hold 9 and 8, and 2.5 lies halfway between
    // them.
    EXPECT_FLOAT_EQ (line.read (2.5f), 8.5f);
    EXPECT_FLOAT_EQ (line.read (0.2f), 10.0f); // below 1 reads as 1
    // A NaN delay falls to the lower limit of 1 and so returns the newest sample.
    EXPECT_FLOAT_EQ (line.read (std::numeric_limits<float>::quiet_NaN()), 10.0f);
    EXPECT_FLOAT_EQ (line.read (1000.0f), line.read (14.0f)); // held at size - 2

    line.clear();
    EXPECT_EQ (line.read (3.0f), 0.0f);
}

TEST (Delay, EchoesAreTimeApartAndEachAtMostHalfAsLoud)
{
    Delay d;
    d.prepare (sr, 2.5);
    d.update (0.5f, 0.5f, 1.0f, 0.0f, 0.0f);

    // The time law is 1 ms plus 1.999 s times the cube of the parameter. 0.5 cubed is 0.125, and
    // 0.250875 s at 48 kHz makes a spacing of 12042 samples.
    const double seconds = 0.001 + 1.999 * 0.125; // 0.250875 s
    EXPECT_NEAR (seconds, 0.2509, 5e-5);
    const int spacing = (int) std::lround (seconds * sr);

    const auto r = renderImpulse (d, spacing * 5 + 100, 1.0f, 0.0f);
    float previous = 0.0f;
    for (int echo = 1; echo <= 4; ++echo)
    {
        // Each window reaches half a spacing to either side of its echo, so neighbouring windows
        // meet without overlapping and hold one echo each.
        const auto [peak, at] = peakIn (r.left, echo * spacing - spacing / 2, echo * spacing + spacing / 2);
        EXPECT_NEAR (at, echo * spacing, 1) << "echo " << echo;
        EXPECT_GT (peak, 0.0f);
        if (echo > 1) // each repeat of the one before
        {
            // Feedback of 0.5 halves every repeat at the least. This is an upper bound because
            // further loss in the loop may lower the peak more; the small term allows for
            // rounding.
            EXPECT_LE (peak, 0.5f * previous + 1e-6f) << "echo " << echo;
        }
        previous = peak;
    }
    // the delay is wet only: nothing before the first echo
    EXPECT_EQ (peakIn (r.left, 0, spacing - 2).first, 0.0f);
    // without ping-pong the right channel stays silent
    EXPECT_EQ (peakIn (r.right, 0, (int) r.right.size()).first, 0.0f);
}

TEST (Delay, FeedbackAboveLimitActsAsLimit)
{
    Delay a, b;
    a.prepare (sr, 2.5);
    b.prepare (sr, 2.5);
    a.update (0.2f, 0.95f, 0.6f, 0.0f, 0.0f);
    b.update (0.2f, 3.0f, 0.6f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ (b.getFeedback(), 0.95f);
    // The outputs must match exactly, not just closely. At time 0.2 the spacing is about 816
    // samples, so 20000 samples hold some 24 repeats and even a slight difference in feedback
    // would build up.
    const auto ra = renderImpulse (a, 20000, 1.0f, 0.0f), rb = renderImpulse (b, 20000, 1.0f, 0.0f);
    EXPECT_EQ (ra.left, rb.left);
}

TEST (Delay, PingPongAlternatesChannels)
{
    Delay d;
    d.prepare (sr, 2.5);
    d.update (0.3f, 0.8f, 1.0f, 1.0f, 0.0f);
    // 0.3 cubed is 0.027, which gives 0.054973 s or 2639 samples.
    const int spacing = (int) std::lround ((0.001 + 1.999 * 0.027) * sr);
    const auto r = renderImpulse (d, spacing * 5 + 50, 1.0f, 0.0f);

    for (int echo = 1; echo <= 4; ++echo)
    {
        const int from = echo * spacing - 20, to = echo * spacing + 40;
        const float l = peakIn (r.left, from, to).first, rr = peakIn (r.right, from, to).first;
        // The impulse enters on the left, so echo 1 sounds there, and each pass through the
        // feedback crosses over: odd echoes left, even ones right.
        const bool onLeft = (echo % 2) == 1;
        EXPECT_GT (onLeft ? l : rr, 0.05f) << "echo " << echo;
        // At full ping-pong the other side must be exactly zero, since no part of the feedback
        // stays on its own channel.
        EXPECT_EQ (onLeft ? rr : l, 0.0f) << "echo " << echo;
    }
}

TEST (Delay, HalfPingPongSendsTheAverageBothWays)
{
    Delay d;
    d.prepare (sr, 2.5);
    d.update (0.3f, 0.8f, 1.0f, 0.5f, 0.0f);
    const int spacing = (int) std::lround ((0.001 + 1.999 * 0.027) * sr);
    const auto r = renderImpulse (d, spacing * 3, 1.0f, 0.0f);
    // the second repeat comes from both feedback paths alike
    const float l = peakIn (r.left, 2 * spacing - 20, 2 * spacing + 40).first;
    // The first echo is on the left only. At 0.5 each side is fed the average of both, so the
    // second echo is the first one to be equal left and right.
    const float rr = peakIn (r.right, 2 * spacing - 20, 2 * spacing + 40).first;
    EXPECT_NEAR (l, rr, 1e-6f);
    EXPECT_GT (l, 0.0f);
}

TEST (Delay, TimeLimitsAndFreshStartWithoutGlide)
{
    Delay d;
    d.prepare (44100.0, 2.5);
    d.update (0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR (d.getDelayTarget(), 44.1f, 1e-3f);
    // The first update after prepare sets the smoothed delay straight to its target.
    EXPECT_FLOAT_EQ (d.getSmoothedDelay(), d.getDelayTarget()); // no glide from 0

    d.update (1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR (d.getDelayTarget(), 2.0f * 44100.0f, 0.1f);
    // The second update moves only the target. No sample has been processed since, so the smoothed
    // delay is still at 1 ms, or 44.1 samples.
    EXPECT_NEAR (d.getSmoothedDelay(), 44.1f, 1e-3f); // later changes glide

    // the glide's time constant is about 28 ms at any rate
    for (double rate : { 44100.0, 96000.0 })
    {
        Delay g;
        g.prepare (rate, 2.5);
        // A one-pole glide with coefficient c leaves (1 - c)^n of the distance after n samples.
        // Solving for 1/e gives n = -1 / ln(1 - c), and dividing by the rate turns that into
        // seconds.
        const double tau = -1.0 / (rate * std::log (1.0 - g.getSmoothingCoefficient()));
        EXPECT_NEAR (tau, 0.0283, 0.0005) << rate;
    }
}

TEST (Delay, SecondSmoothingTimeQuickensTheGlide)
{
    Delay d;
    d.prepare (sr, 2.5);
    // Zero selects the base glide, whose coefficient is kept to compare with the last case.
    d.setSmoothing (0.0f);
    const float base = d.getSmoothingCoefficient();
    d.setSmoothing (0.01f);
    EXPECT_NEAR (d.getSmoothingCoefficient(), 1.0f - std::exp (-1.0f / (0.01f * (float) sr)), 1e-6f);
    d.setSmoothing (0.001f); // held at 5 ms
    EXPECT_NEAR (d.getSmoothingCoefficient(), 1.0f - std::exp (-1.0f / (0.005f * (float) sr)), 1e-6f);
    // A longer time would give a smaller coefficient than the base, so it is not used: this
    // setting can only quicken the glide.
    d.setSmoothing (0.03f); // beyond 0.0283 s: the base glide
    EXPECT_FLOAT_EQ (d.getSmoothingCoefficient(), base);
}

TEST (Delay, PreDelayShiftsTheEchoAndFadesBetweenTaps)
{
    Delay d;
    d.prepare (sr, 2.5);
    d.update (0.0f, 0.0f, 1.0f, 0.0f, 1.0f); // 1 ms time, 250 ms pre-delay
    EXPECT_EQ (d.getPreDelayTarget(), 12000);
    // The two delays add up: 250 ms of pre-delay is 12000 samples and the shortest echo time
    // another 48.
    const int first = 12000 + 48;
    auto r = renderImpulse (d, 14000, 1.0f, 0.0f);
    EXPECT_NEAR (peakIn (r.left, 0, 14000).second, first, 1);
    EXPECT_EQ (peakIn (r.left, 0, 11990).first, 0.0f);

    // a changed pre-delay crossfades the two taps over 10 ms instead of jumping:
    // on a rising input the 480-sample tap change shows as a gentle slope
    Delay c;
    c.prepare (sr, 2.5);
    c.update (0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    std::vector<float> out;
    for (int i = 0; i < 4000; ++i)
    {
        if (i == 2000)
            c.update (0.0f, 0.0f, 1.0f, 0.0f, 0.2f); // 0.25 * 0.04 * 48000 = 480 samples
        // The ramp rises by 0.001 per sample, so the output level tells how old the sample being
        // heard is.
        float l = 0.001f * (float) i, rr = 0.0f;
        c.processSample (l, rr);
        out.push_back (l);
    }
    EXPECT_EQ (c.getPreDelayTarget(), 480);
    float largestStep = 0.0f;
    for (int i = 2001; i < 4000; ++i)
        largestStep = std::max (largestStep, std::abs (out[(size_t) i] - out[(size_t) i - 1]));
    // Moving the tap back by 480 samples lowers the output by 0.48. Spread evenly over a
    // 480-sample fade that is 0.001 per sample, about as much as the ramp rises, so the steps stay
    // well under the limit.
    EXPECT_LT (largestStep, 0.0025f); // a jump would be 0.48
    // After the fade the output lags by 480 + 48 samples, so the last value is about 3.471.
    EXPECT_NEAR (out[3999], 0.001f * (3999 - 480 - 48), 0.003f);
}

TEST (Delay, ResetEmptiesTheLines)
{
    Delay d;
    d.prepare (sr, 2.5);
    d.update (0.3f, 0.9f, 1.0f, 0.0f, 0.0f);
    // The spacing is 2639 samples, so after 3000 the first echo has sounded and its repeat is
    // still waiting in the line.
    renderImpulse (d, 3000, 1.0f, 0.0f);
    d.reset();
    // A zero impulse feeds pure silence, so any sound within these seven or so spacings would have
    // to be left over from before the reset.
    const auto r = renderImpulse (d, 20000, 0.0f, 0.0f);
    EXPECT_EQ (peakIn (r.left, 0, 20000).first, 0.0f);
}

TEST (Delay, HiCutMapping)
{
    EXPECT_FLOAT_EQ (delayHiCutHz (0.0f, 48000.0f), 800.0f);
    EXPECT_NEAR (delayHiCutHz (1.0f, 48000.0f), 18000.0f, 0.05f);
    // The top is also held at 0.45 of the sample rate, here 9922.5 Hz, which keeps the corner
    // below half the rate.
    EXPECT_NEAR (delayHiCutHz (1.0f, 22050.0f), 0.45f * 22050.0f, 0.05f);
    // The mapping is exponential, so the middle of the range is the geometric mean of its ends,
    // about 3795 Hz.
    EXPECT_NEAR (delayHiCutHz (0.5f, 48000.0f), std::sqrt (800.0f * 18000.0f), 0.1f);
}
