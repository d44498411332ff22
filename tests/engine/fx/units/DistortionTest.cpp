// DISTORTION and EXCITER: the waveshapes, the parameter mappings, the small-signal
// path, and what the exciter adds.

#include "engine/fx/units/Distortion.h"
#include "engine/fx/units/Exciter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

using namespace palix::fx;

namespace
{
constexpr double sr = 48000.0;
constexpr double twoPi = 6.283185307179586;
const float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Peak amplitudes at the given frequencies of a sine of `hz` and `amplitude` through a
// unit, measured on the left channel over the second half of 9600 samples.
template <typename Unit>
std::vector<double> levelsOf (Unit& unit, double hz, float amplitude, std::initializer_list<double> at)
{
    constexpr int n = 9600;
    std::vector<float> out (n);
    for (int i = 0; i < n; ++i)
    {
        float l = amplitude * (float) std::sin (twoPi * hz * i / sr), r = l;
        unit.processSample (l, r);
        out[(size_t) i] = l;
    }
    std::vector<double> levels;
    for (double f : at)
    {
        std::complex<double> acc;
        for (int i = n / 2; i < n; ++i)
            acc += (double) out[(size_t) i] * std::polar (1.0, -twoPi * f * i / sr);
        levels.push_back (2.0 * std::abs (acc) / (n / 2));
    }
    return levels;
}

double db (double ratio) { return 20.0 * std::log10 (ratio); }
} // namespace

TEST (Waveshape, TheEightShapes)
{
    struct Case { int shape; float x; double y; };
    const Case cases[] = {
        { 0, 0.5f, std::tanh (0.5) },
        { 1, 1.7f, 1.0 },
        { 1, -0.3f, -0.3 },
        { 2, 1.5f, 1.0 },                        // the cubic reaches 1 at 1.5
        { 2, 3.0f, 1.0 },                        // and holds it beyond
        { 2, 0.6f, 0.6 - 0.216 / 6.75 },
        { 3, 2.5f, -0.5 },
        { 3, 3.2f, -0.8 },                       // -1.2 after the first reflection, -0.8 after the second
        { 3, -1.5f, -0.5 },
        { 3, 0.25f, 0.25 },
        { 4, 1.0f, 1.0 },
        { 5, 0.0f, 0.0 },
        { 5, 0.5f, std::tanh (0.78) - std::tanh (0.28) },
        { 6, 1.0f, 1.1 * std::tanh (0.8) },
        { 6, -1.0f, -0.75 * std::tanh (1.6) },
        { 7, 0.9f, std::sin (std::sin (0.5) * 0.8 + 0.5) },
        { 9, 0.5f, std::tanh (0.5) },            // any other index is TANH
    };
    for (const auto& c : cases)
        EXPECT_NEAR (waveshape (c.shape, c.x), c.y, 2.0e-6) << "shape " << c.shape << " x " << c.x;

    // A fold of a non-finite or huge value ends, inside -1..1.
    EXPECT_EQ (waveshape (3, inf), 0.0f);
    EXPECT_EQ (waveshape (3, notANumber), 0.0f);
    EXPECT_EQ (waveshape (7, -inf), 0.0f);
    for (const float big : { 1.0e30f, -3.0e38f, 12345.678f })
    {
        const float y = waveshape (3, big);
        EXPECT_TRUE (y >= -1.0f && y <= 1.0f) << big;
    }
}

TEST (Distortion, ParameterMappings)
{
    Distortion d;
    d.prepare (sr);

    d.update (0.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ (d.getDrive(), 1.0f);
    EXPECT_EQ (d.getTrim(), 1.0f);
    d.update (1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ (d.getDrive(), 32.0f);
    EXPECT_NEAR (d.getTrim(), 1.0 / std::sqrt (32.0), 1.0e-7);

    // DIST TYPE 1.0 is TUBE: PHASE is reachable only through its switch
    struct Shape { float type; float phase; int shape; };
    for (const auto c : { Shape { 0.0f, 0.0f, 0 }, Shape { 0.5f, 0.0f, 3 }, Shape { 11.0f / 14.0f, 0.0f, 5 },
                          Shape { 1.0f, 0.0f, 6 }, Shape { 0.0f, 0.5f, 7 }, Shape { 1.0f, 0.49f, 6 } })
    {
        d.update (0.0f, 0.5f, c.type, 0.5f, 0.0f, 1.0f, c.phase);
        EXPECT_EQ (d.getShape(), c.shape) << c.type << " " << c.phase;
    }

    // OUT: -6 dB .. +6 dB
    d.update (0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (db (d.getOutputGain()), -6.0, 1.0e-4);
    d.update (0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_NEAR (db (d.getOutputGain()), 6.0, 1.0e-4);

    EXPECT_NEAR (distortionLowCutCoeff (0.0f, (float) sr), 1.0 / (1.0 + twoPi * 20.0 / sr), 1.0e-7);
    EXPECT_NEAR (distortionLowCutCoeff (1.0f, (float) sr), 1.0 / (1.0 + twoPi * 1000.0 / sr), 1.0e-7);
    EXPECT_NEAR (distortionPostFiltHz (1.0f, (float) sr), 18000.0, 0.01);
    EXPECT_NEAR (distortionPostFiltHz (1.0f, 22050.0f), 0.45 * 22050.0, 0.01);
    EXPECT_NEAR (distortionPostFiltHz (0.0f, (float) sr), 2000.0, 1.0e-3);
    EXPECT_NEAR (distortionCurve (1.0f, 0.5f, 1.0f, 0.1f, 0.0f), waveshape (3, 3.2f) / std::sqrt (32.0) * std::pow (10.0, 0.3), 1.0e-6);
}

TEST (Distortion, SmallSignalsPassAtUnityGainAndOutSetsTheLevel)
{
    // DRIVE 0, TANH, PRE-FILT at 20 Hz, POST-FILT open, TONE centred: a quiet 500 Hz sine,
    // well between the two one-pole corners, comes out at its own level; OUT 0 and 1
    // move it by -6 and +6 dB.
    struct Case { float out; double dbWanted; };
    for (const auto c : { Case { 0.5f, 0.0 }, Case { 0.0f, -6.0 }, Case { 1.0f, 6.0 } })
    {
        Distortion d;
        d.prepare (sr);
        d.update (0.0f, 0.5f, 0.0f, c.out, 0.0f, 1.0f, 0.0f);
        const auto level = levelsOf (d, 500.0, 0.001f, { 500.0 })[0];
        EXPECT_NEAR (db (level / 0.001), c.dbWanted, 0.03) << c.out;
    }
}

TEST (Distortion, DriveAddsHarmonicsAndTapeAddsEvenOnes)
{
    // TANH is odd: a driven sine gets a third harmonic but no second; TAPE's offset
    // makes it asymmetric, so the second appears.
    for (const auto& [type, even] : { std::pair { 0.0f, false }, std::pair { 11.0f / 14.0f, true } })
    {
        Distortion d;
        d.prepare (sr);
        d.update (0.7f, 0.5f, type, 0.5f, 0.0f, 1.0f, 0.0f);
        const auto l = levelsOf (d, 500.0, 0.5f, { 500.0, 1000.0, 1500.0 });
        EXPECT_GT (l[2], 0.02 * l[0]) << type;
        if (even)
            EXPECT_GT (l[1], 0.02 * l[0]);
        else
            EXPECT_LT (l[1], 1.0e-4 * l[0]);
    }
}

TEST (Distortion, ResetClearsTheFilterStates)
{
    Distortion d;
    d.prepare (sr);
    d.update (0.3f, 0.8f, 0.2f, 0.5f, 0.4f, 0.6f, 0.0f);
    Distortion fresh = d;
    levelsOf (d, 300.0, 0.8f, { 300.0 });
    d.reset();
    for (int i = 0; i < 64; ++i)
    {
        float a = (float) i / 64.0f, b = a, c = a, e = a;
        d.processSample (a, b);
        fresh.processSample (c, e);
        EXPECT_EQ (a, c);
    }
}

//==============================================================================
TEST (Exciter, AmountZeroReturnsTheInput)
{
    for (const float drive : { 0.0f, 1.0f })
        for (const float mode : { 0.0f, 1.0f })
        {
            Exciter e;
            e.prepare (sr);
            e.update (0.0f, 0.3f, 0.7f, drive, mode);
            for (int i = 0; i < 2000; ++i)
            {
                const float x = 0.9f * (float) std::sin (twoPi * 3000.0 * i / sr);
                float l = x, r = -x;
                e.processSample (l, r);
                ASSERT_EQ (l, x);
                ASSERT_EQ (r, -x);
            }
        }
}

TEST (Exciter, ParameterMappings)
{
    Exciter e;
    e.prepare (sr);
    struct Amount { float p; float amount; };
    for (const auto c : { Amount { 0.0f, 0.0f }, Amount { 0.5f, 0.75f }, Amount { 0.75f, 1.125f + 0.375f }, Amount { 1.0f, 3.0f } })
    {
        e.update (c.p, 0.5f, 0.5f, 0.5f, 0.0f);
        EXPECT_NEAR (e.getAmount(), c.amount, 1.0e-6) << c.p;
    }
    e.update (0.5f, 0.5f, 0.5f, 0.0f, 0.0f);
    EXPECT_NEAR (e.getDriveGain(), 0.25f, 1.0e-6);
    EXPECT_NEAR (e.getNormalisation(), 0.5f * 2.0f, 1.0e-6); // (1 / (1/16))^(1/4) = 2
    e.update (0.5f, 0.5f, 0.5f, 1.0f, 0.0f);
    EXPECT_NEAR (e.getDriveGain(), 64.0f, 1.0e-4);
    EXPECT_NEAR (e.getNormalisation(), 0.25f, 1.0e-6);

    // FREQ at 1 asks for 10 kHz; at 22.05 kHz the corner is held at 0.4 * sr, and never
    // goes below 200 Hz.
    EXPECT_NEAR (exciterCornerHz (1.0f, 22050.0f), 8820.0, 0.01);
    EXPECT_NEAR (exciterCornerHz (1.0f, 48000.0f), 10000.0, 0.01);
    EXPECT_NEAR (exciterCornerHz (0.0f, 400.0f), 200.0, 0.01);
    EXPECT_NEAR (exciterCoeff (1.0f, 22050.0f), 1.0 / (1.0 + twoPi * 8820.0 / 22050.0), 1.0e-6);
}

TEST (Exciter, AddsSaturatedTopAndLeavesTheBass)
{
    // What the unit adds to its input (output minus input), at a 1 kHz corner: at DRIVE 0
    // (nearly linear) far more at 3 kHz than at 100 Hz; driven, a third harmonic.
    struct Added
    {
        Exciter e;
        Added (float drive, float mode)
        {
            e.prepare (sr);
            e.update (1.0f, 0.0f, 0.0f, drive, mode);
        }
        void processSample (float& l, float& r) noexcept
        {
            const float x = l;
            e.processSample (l, r);
            l -= x;
        }
    };
    for (const float mode : { 0.0f, 1.0f }) // SHELF, PEAK (band)
    {
        SCOPED_TRACE (mode);
        const double hz = mode > 0.5f ? 1000.0 : 3000.0; // the band sits at the corner
        Added top (0.0f, mode), bass (0.0f, mode), driven (0.8f, mode);
        EXPECT_EQ (top.e.isBandMode(), mode > 0.5f);
        EXPECT_GT (levelsOf (top, hz, 0.5f, { hz })[0], 5.0 * levelsOf (bass, 100.0, 0.5f, { 100.0 })[0]);
        const auto d = levelsOf (driven, hz, 0.5f, { hz, 3.0 * hz });
        EXPECT_GT (d[1], 0.01 * d[0]);
    }
}
