// FREQSHIFT: the shift mapping, the shifted tone and its suppressed image, the mirrored
// right channel, the flat response at 0 Hz, the Hilbert design above 48 kHz and the
// slot blend with the aligned dry signal.

#include "engine/fx/units/FreqShifter.h"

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
constexpr double twoPi = 6.283185307179586;

struct Tones
{
    std::vector<float> left, right, dryLeft, dryRight;
};

// A sine of `hz` through the shifter for n samples.
Tones shift (FreqShifter& unit, double sr, double hz, int n)
{
    Tones t;
    for (int i = 0; i < n; ++i)
    {
        float l = (float) std::sin (twoPi * hz * i / sr), r = l, dl = 0.0f, dr = 0.0f;
        unit.processSample (l, r, dl, dr);
        t.left.push_back (l);
        t.right.push_back (r);
        t.dryLeft.push_back (dl);
        t.dryRight.push_back (dr);
    }
    return t;
}

// Peak amplitude of the component at hz over the second half of x (Hann window).
double level (const std::vector<float>& x, double sr, double hz)
{
    const size_t start = x.size() / 2, n = x.size() - start;
    std::complex<double> acc;
    double norm = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) (n - 1));
        acc += w * (double) x[start + i] * std::polar (1.0, -twoPi * hz * (double) i / sr);
        norm += w;
    }
    return 2.0 * std::abs (acc) / norm;
}

double db (double r) { return 20.0 * std::log10 (r); }

FreqShifter prepared (double sr, float shiftValue, float stereo = 0.0f, float feedback = 0.0f)
{
    FreqShifter f;
    f.prepare (sr);
    f.update (shiftValue, 0.5f, feedback, stereo);
    return f;
}
} // namespace

TEST (FreqShifter, ShiftMapping)
{
    struct Case { float shift, fine; float hz; };
    for (const auto c : { Case { 0.5f, 0.5f, 0.0f }, Case { 1.0f, 0.5f, 1000.0f }, Case { 0.0f, 0.5f, -1000.0f },
                          Case { 0.75f, 0.5f, 250.0f }, Case { 0.25f, 0.5f, -250.0f }, Case { 1.0f, 1.0f, 1020.0f },
                          Case { 0.5f, 0.0f, -20.0f }, Case { 7.0f, -3.0f, 980.0f } })
    {
        FreqShifter f;
        f.prepare (48000.0);
        f.update (c.shift, c.fine, 2.0f, 0.0f);
        EXPECT_NEAR (f.getShiftHz(), c.hz, 1.0e-3f) << c.shift << " " << c.fine;
        EXPECT_NEAR (f.getFeedback(), 0.7f, 1.0e-7f);
    }
}

TEST (FreqShifter, ShiftsUpWithTheImageFortyDecibelsDown)
{
    // SHIFT 0.75 is +250 Hz: 1 kHz becomes 1250 Hz; at every rate the 750 Hz image of
    // the other sideband stays at least 40 dB below it. STEREO 1 turns the right
    // channel's shift the other way.
    for (const double sr : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto f = prepared (sr, 0.75f, 1.0f);
        const auto t = shift (f, sr, 1000.0, (int) (sr * 0.4));
        const double up = level (t.left, sr, 1250.0), image = level (t.left, sr, 750.0);
        EXPECT_NEAR (up, 1.0, 0.01) << sr;
        EXPECT_LT (db (image / up), -40.0) << sr;
        EXPECT_LT (level (t.left, sr, 1000.0), 0.01) << sr;

        const double down = level (t.right, sr, 750.0), rightImage = level (t.right, sr, 1250.0);
        EXPECT_NEAR (down, 1.0, 0.01) << sr;
        EXPECT_LT (db (rightImage / down), -40.0) << sr;
    }

    // STEREO 0.5: the right channel carries only the cosine part, both sidebands at half.
    auto half = prepared (48000.0, 0.75f, 0.5f);
    const auto t = shift (half, 48000.0, 1000.0, 19200);
    EXPECT_NEAR (level (t.right, 48000.0, 750.0), 0.5, 0.01);
    EXPECT_NEAR (level (t.right, 48000.0, 1250.0), 0.5, 0.01);
}

TEST (FreqShifter, ZeroHertzIsTheAllpassPairAndMatchesTheDryPath)
{
    for (const double hz : { 60.0, 700.0, 5000.0, 15000.0 })
    {
        auto f = prepared (48000.0, 0.5f);
        const auto t = shift (f, 48000.0, hz, 19200);
        EXPECT_NEAR (level (t.left, 48000.0, hz), 1.0, 0.01) << hz;
        EXPECT_EQ (t.left, t.dryLeft) << hz;
        EXPECT_EQ (t.right, t.dryRight) << hz;
    }
}

TEST (FreqShifter, HilbertSectionsFollowTheRate)
{
    struct Case { double sr; int sections; };
    for (const auto c : { Case { 22050.0, 4 }, Case { 48000.0, 4 }, Case { 88200.0, 5 }, Case { 96000.0, 5 },
                          Case { 192000.0, 6 }, Case { 384000.0, 7 }, Case { 768000.0, 8 }, Case { 3072000.0, 8 } })
    {
        FreqShifter f;
        f.prepare (c.sr);
        EXPECT_EQ (f.getSections(), c.sections) << c.sr;
    }

    // 48 kHz and below: the fixed pair.
    FreqShifter f;
    f.prepare (48000.0);
    EXPECT_FLOAT_EQ (f.getCoefficientsA()[0], 0.4794009f);
    EXPECT_FLOAT_EQ (f.getCoefficientsB()[3], 0.9905992f);

    // The design: increasing coefficients inside 0..1, the even ones on branch B.
    double c[10] {};
    designHalfbandCoeffs (c, 10, 39.69 / 96000.0);
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_GT (c[i], 0.0);
        EXPECT_LT (c[i], 1.0);
        if (i > 0)
        {
            EXPECT_GT (c[i], c[i - 1]);
        }
    }
    FreqShifter high;
    high.prepare (96000.0);
    EXPECT_FLOAT_EQ (high.getCoefficientsB()[0], (float) c[0]);
    EXPECT_FLOAT_EQ (high.getCoefficientsA()[0], (float) c[1]);
    EXPECT_FLOAT_EQ (high.getCoefficientsA()[4], (float) c[9]);
}

TEST (FreqShifter, IsTheHilbertPairOfAllpassChains)
{
    // Sample for sample the unit is its branch chains composed: each a series of
    // (a - z^-2) / (1 - a z^-2) sections, here run in their textbook form; branch A
    // delayed by one sample against the cosine, branch B against the sine (turned on the
    // right by STEREO), the feedback into both branches and the dry path's own branch A.
    struct Textbook
    {
        float x1[8] {}, x2[8] {}, y1[8] {}, y2[8] {};
        float run (float x, const float* a, int n)
        {
            for (int s = 0; s < n; ++s)
            {
                const float y = a[s] * (x + y2[s]) - x2[s];
                x2[s] = x1[s], x1[s] = x, y2[s] = y1[s], y1[s] = y;
                x = y;
            }
            return x;
        }
    };
    for (const double sr : { 48000.0, 192000.0 })
    {
        auto f = prepared (sr, 0.8f, 0.3f, 0.6f);
        const int n = f.getSections();
        const auto& ca = f.getCoefficientsA();
        const auto& cb = f.getCoefficientsB();
        Textbook chains[6];
        float prevA[2] {}, prevDry[2] {}, fb[2] {};
        const float shiftHz = f.getShiftHz(), feedback = f.getFeedback();
        float ph = 0.0f;
        for (int i = 0; i < 2000; ++i)
        {
            const float x[2] = { (float) std::sin (0.05 * i), (float) std::cos (0.031 * i) };
            float l = x[0], r = x[1], dl = 0.0f, dr = 0.0f;
            f.processSample (l, r, dl, dr);

            ph += shiftHz / (float) sr;
            ph -= std::floor (ph);
            const float theta = 6.2831853f * ph;
            const float sines[2] = { std::sin (theta), (1.0f - 2.0f * 0.3f) * std::sin (theta) };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float u = x[ch] + feedback * fb[ch];
                const float a = chains[3 * ch].run (u, ca.data(), n);
                const float b = chains[3 * ch + 1].run (u, cb.data(), n);
                const float d = chains[3 * ch + 2].run (x[ch], ca.data(), n);
                const float y = prevA[ch] * std::cos (theta) + b * sines[ch];
                ASSERT_NEAR (ch == 0 ? l : r, y, 1.0e-5f) << sr << " " << i;
                ASSERT_NEAR (ch == 0 ? dl : dr, prevDry[ch], 1.0e-5f) << sr << " " << i;
                prevA[ch] = a;
                prevDry[ch] = d;
                fb[ch] = y;
            }
        }
    }
}

TEST (FreqShifter, FeedbackStaysBoundedAndResetClears)
{
    auto f = prepared (48000.0, 0.9f, 0.0f, 1.0f);
    const auto t = shift (f, 48000.0, 300.0, 48000);
    float largest = 0.0f;
    for (float x : t.left)
        largest = std::max (largest, std::abs (x));
    EXPECT_TRUE (std::isfinite (largest));
    EXPECT_LT (largest, 4.0f);

    f.reset();
    float l = 0.0f, r = 0.0f, dl = 0.0f, dr = 0.0f;
    f.processSample (l, r, dl, dr);
    EXPECT_EQ (l, 0.0f);
    EXPECT_EQ (dl, 0.0f);
}

TEST (FreqShifterInSlot, HalfMixAtZeroHertzDoesNotComb)
{
    // The dry share of the blend passes the same chain as the cosine part: at 0 Hz and
    // MIX 0.5 every frequency comes out at its own level.
    for (const double hz : { 200.0, 3000.0, 11000.0 })
    {
        TestSlot slot (48000.0, 9600);
        slot.setMix (0.5f);
        slot.handOver (palix::fxtype::freqshift, values ({ { 0, 0.5f }, { 1, 0.5f }, { 2, 0.0f }, { 3, 0.0f } }));
        slot.settle();
        std::vector<float> l (9600), r (9600);
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = r[i] = (float) std::sin (twoPi * hz * (double) i / 48000.0);
        slot.process (l.data(), r.data(), (int) l.size());
        EXPECT_NEAR (level (l, 48000.0, hz), 1.0, 0.005) << hz;
    }
}
