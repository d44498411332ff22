// The per-sample level conversions of the dynamics units: close to the library's
// logarithm and exponential over the range the units use, the same in four lanes, and
// safe for values out of range.

#include "engine/fx/units/DetectorMath.h"
#include "engine/fx/units/Lanes4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace palix::fx;

TEST (DetectorMath, LogAndExpFollowTheLibrary)
{
    double worstLog = 0.0, worstExp = 0.0;
    for (double e = -6.0; e <= 9.0; e += 0.001) // 1e-6 .. 1e9
    {
        const float x = (float) std::pow (10.0, e);
        // The reference takes the rounded float x, not 10^e, so the error of the conversion to
        // float is not counted against fastLog2.
        worstLog = std::max (worstLog, std::abs ((double) fastLog2 (x) - std::log2 ((double) x)));
    }
    for (double x = -40.0; x <= 40.0; x += 0.0007)
    {
        const float xf = (float) x;
        const double exact = std::exp2 ((double) xf);
        // The error here is relative because the results span 2^-40 to 2^40; the logarithm's error
        // is absolute, as it becomes a fixed error in dB.
        worstExp = std::max (worstExp, std::abs ((double) fastExp2 (xf) - exact) / exact);
    }
    EXPECT_LT (worstLog, 2.0e-6) << "in log2 units: 1.2e-5 dB";
    EXPECT_LT (worstExp, 1.0e-6);
    EXPECT_NEAR (envelopeDb (0.5f), -6.0206, 1e-4);
    // The floor keeps silence away from the logarithm of zero: 0 and 1e-6 both read as -120 dB.
    EXPECT_FLOAT_EQ (envelopeDb (0.0f), envelopeDb (0.000001f)) << "floored at -120 dB";
    EXPECT_NEAR (dbToGain (-6.0206f), 0.5f, 1e-6f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The exponent is held within -126..126, so results stay finite, normal floats. NaN takes the
    // lower end, which makes it a tiny gain instead of letting it spread.
    EXPECT_EQ (fastExp2 (nan), std::exp2 (-126.0f));
    EXPECT_EQ (fastExp2 (inf), std::exp2 (126.0f));
    EXPECT_EQ (fastExp2 (-inf), std::exp2 (-126.0f));
    // A million dB would be an exponent of about 166000; the same limit keeps the gain finite.
    EXPECT_TRUE (std::isfinite (dbToGain (1.0e6f)));
}

TEST (DetectorMath, LanesComputeWhatTheScalarsDo)
{
    // 1.4142 and 1.4143 lie on either side of the square root of 2, and the halves in `es` are
    // ties when rounding to a whole exponent, places where scalar and lane code could easily part.
    const float xs[] = { 1.0e-6f, 0.001f, 0.37f, 1.0f, 1.4142f, 1.4143f, 3.0f, 1000.0f };
    const float es[] = { -30.0f, -1.5f, -0.5f, 0.0f, 0.25f, 0.5f, 3.7f, 20.0f };
    for (int i = 0; i < 8; i += 4)
    {
        const auto l = fastLog2 (Lanes4::of (xs[i], xs[i + 1], xs[i + 2], xs[i + 3]));
        const auto e = fastExp2 (Lanes4::of (es[i], es[i + 1], es[i + 2], es[i + 3]));
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ (l.lane (k), fastLog2 (xs[i + k])) << xs[i + k];
            EXPECT_FLOAT_EQ (e.lane (k), fastExp2 (es[i + k])) << es[i + k];
        }
    }
    const auto a = Lanes4::of (1.0f, 2.0f, 3.0f, 4.0f), b = Lanes4::of (10.0f, 20.0f, 30.0f, 40.0f);
    EXPECT_EQ (a.sum(), 10.0f);
    const auto left = Lanes4::leftOf (a, b), right = Lanes4::rightOf (a, b), odd = a.oddPairs();
    // The tens in b show which input each lane came from. leftOf gives a0, b0, b1, b1; rightOf
    // gives a2, b2, b3, b3; oddPairs repeats lanes 1 and 3 of a.
    const float expectLeft[] = { 1, 10, 20, 20 }, expectRight[] = { 3, 30, 40, 40 }, expectOdd[] = { 2, 2, 4, 4 };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (left.lane (k), expectLeft[k]);
        EXPECT_EQ (right.lane (k), expectRight[k]);
        EXPECT_EQ (odd.lane (k), expectOdd[k]);
    }
    // Lanes of a above 2.5 take the third argument and the rest the fourth, giving 0, 0, 1, 1. The
    // two sums below check both halves.
    const auto sel = selectGreater (a, Lanes4::fill (2.5f), Lanes4::fill (1.0f), Lanes4::fill (0.0f));
    EXPECT_EQ (sel.lane (0) + sel.lane (1), 0.0f);
    EXPECT_EQ (sel.lane (2) + sel.lane (3), 2.0f);
}
