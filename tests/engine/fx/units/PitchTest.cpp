// PITCH: the ratio of SEMITONES and FINE, the sweeping taps, the pass-through at ratio 1
// and the heap unit in a slot.

#include "engine/fx/units/PitchShifter.h"

#include "SlotDriver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace palix::fx;
using fxtest::TestSlot;
using fxtest::values;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;

// The frequency of the strongest component within +-span Hz of guess over x, in
// 0.05 Hz steps (Hann window).
double peakHz (const std::vector<float>& x, double guess, double span)
{
    double best = guess, bestLevel = -1.0;
    for (double f = guess - span; f <= guess + span; f += 0.05)
    {
        std::complex<double> acc;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) (x.size() - 1));
            acc += w * (double) x[i] * std::polar (1.0, -twoPi * f * (double) i / sr);
        }
        if (std::abs (acc) > bestLevel)
        {
            bestLevel = std::abs (acc);
            best = f;
        }
    }
    return best;
}

// The WINDOW value of a window of `seconds`.
float windowValue (double seconds) { return (float) ((seconds - 0.025) / 0.095); }
} // namespace

TEST (PitchShifter, RatioOfSemitonesAndCents)
{
    struct Case { float semis, fine; double semitones; };
    for (const auto c : { Case { 0.5f, 0.5f, 0.0 }, Case { 1.0f, 0.5f, 12.0 }, Case { 0.0f, 0.5f, -12.0 },
                          Case { 0.5625f, 0.5f, 2.0 },  // 1.5 semitones: halves round away from zero
                          Case { 0.4375f, 0.5f, -2.0 },
                          Case { 0.5f, 1.0f, 1.0 }, Case { 0.5f, 0.0f, -1.0 }, Case { 1.0f, 1.0f, 13.0 },
                          Case { 2.0f, -1.0f, 11.0 } })
        EXPECT_NEAR (pitchRatio (c.semis, c.fine), std::exp2 (c.semitones / 12.0), 1.0e-5) << c.semis << " " << c.fine;
    EXPECT_EQ (pitchRatio (0.5f, 0.5f), 1.0f);
}

TEST (PitchShifter, TapsSweepTheWindow)
{
    PitchShifter p;
    p.prepare (sr);
    EXPECT_EQ (p.getLineSize(), 16384); // 300 ms, rounded up to a power of two
    p.update (1.0f, 0.5f, 0.5f, 0.0f);
    EXPECT_EQ (p.getRatio(), 2.0f);
    EXPECT_NEAR (p.getWindow(), 0.0725 * sr, 0.01);

    // 12 semitones up: the tap position falls by one sample per sample, wrapping in the window
    float l = 0.0f, r = 0.0f;
    p.processSample (l, r);
    EXPECT_NEAR (p.getTapPosition(), p.getWindow() - 1.0f, 1.0e-3f);
    for (int i = 0; i < 99; ++i)
        p.processSample (l, r);
    EXPECT_NEAR (p.getTapPosition(), p.getWindow() - 100.0f, 1.0e-2f);

    // a window below 32 samples acts as 32
    PitchShifter tiny;
    tiny.prepare (200.0); // 25 ms at 200 Hz is 5 samples
    tiny.update (1.0f, 0.5f, 0.0f, 0.0f);
    for (int i = 0; i < 40; ++i)
    {
        tiny.processSample (l, r);
        EXPECT_GE (tiny.getTapPosition(), 0.0f);
        EXPECT_LT (tiny.getTapPosition(), 32.0f);
    }
}

TEST (PitchShifter, RatioOneFillsTheLinesAndPassesTheInput)
{
    PitchShifter p;
    p.prepare (sr);
    p.update (0.5f, 0.5f, 0.0f, 0.0f);
    std::vector<float> in (4800);
    for (size_t i = 0; i < in.size(); ++i)
    {
        in[i] = (float) std::sin (twoPi * 300.0 * (double) i / sr);
        float l = in[i], r = -in[i];
        p.processSample (l, r);
        ASSERT_EQ (l, in[i]);
        ASSERT_EQ (r, -in[i]);
    }
    EXPECT_EQ (p.getTapPosition(), 0.0f);

    // The history is there when a shift starts: the first shifted samples are not silent.
    p.update (1.0f, 0.5f, 0.0f, 0.0f);
    float l = 0.0f, r = 0.0f, largest = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        l = r = 0.0f;
        p.processSample (l, r);
        largest = std::max (largest, std::abs (l));
    }
    EXPECT_GT (largest, 0.5f);
}

TEST (PitchShifter, AnOctaveUpDoublesTheFrequency)
{
    // The shifted tone is a set of lines 440 + k * sr / W Hz apart (each tap jumps back
    // by the window when it wraps); a 50 ms window puts one of them at exactly 880 Hz.
    PitchShifter p;
    p.prepare (sr);
    p.update (1.0f, 0.5f, windowValue (0.05), 0.0f);
    std::vector<float> out;
    for (int i = 0; i < (int) sr; ++i)
    {
        float l = (float) std::sin (twoPi * 440.0 * i / sr), r = l;
        p.processSample (l, r);
        if (i >= (int) sr / 2)
            out.push_back (l);
    }
    EXPECT_NEAR (1200.0 * std::log2 (peakHz (out, 880.0, 10.0) / 880.0), 0.0, 2.0);
}

TEST (PitchShifter, RunsAsTheSlotsHeapUnit)
{
    // The set-up pass makes the unit; the slot then shifts, and a reset empties its lines.
    TestSlot slot (sr, 4800);
    const auto v = values ({ { 0, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.0f } });
    slot.handOver (palix::fxtype::pitch, v);
    slot.setUpUnits();
    ASSERT_NE (slot.unit.units.pitch(), nullptr);
    slot.handOver (palix::fxtype::pitch, v);
    slot.settle();
    EXPECT_EQ (slot.unit.units.pitch()->getRatio(), 2.0f);

    std::vector<float> l (4800), r (4800);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = (float) std::sin (twoPi * 440.0 * (double) i / sr);
    slot.process (l.data(), r.data(), (int) l.size());
    double energy = 0.0;
    for (size_t i = 2400; i < l.size(); ++i)
        energy += (double) l[i] * l[i];
    EXPECT_GT (energy / 2400.0, 0.1);
}
