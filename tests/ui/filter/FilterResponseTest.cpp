#include "engine/voice/MultimodeFilter.h"
#include "ui/filter/FilterResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The response curves of the filter panel: levels worked out by hand from the filters'
// designs, the closed-form curves, the limits of the axis and the mix, and the curve
// against what the engine's own filter does to a sine.
namespace
{
using varn::fresp::FilterState;

constexpr double kPi = 3.14159265358979323846;

FilterState make (int type, int slope, float cutoff, float res = 0.0f, float special = 0.0f, float mix = 1.0f)
{
    FilterState s;
    s.on = true;
    s.type = type;
    s.slope = slope;
    s.cutoff = cutoff;
    s.res = res;
    s.special = special;
    s.mix = mix;
    return s;
}

// The position of a frequency on the 20 Hz .. 20 kHz axis.
float positionOf (double hz)
{
    return (float) (std::log (hz / 20.0) / std::log (1000.0));
}

double db (double linear)
{
    return 20.0 * std::log10 (linear);
}

struct Level
{
    const char* what;
    FilterState state;
    float x;
    double expectedDb;
    double tolerance;
};

void expectLevels (const std::vector<Level>& table)
{
    for (const auto& c : table)
        EXPECT_NEAR (varn::fresp::responseDb (c.state, c.x), c.expectedDb, c.tolerance) << c.what;
}
} // namespace

TEST (FilterResponse, ModelledTypesMatchTheirDesignsAtKnownPoints)
{
    // At its cutoff a cookbook low- or high-pass of quality Q passes Q; the Butterworth
    // stages of a 24 or 48 dB slope multiply in 0.7071, or 0.5412 * 1.3066 * 0.7071.
    // Resonance 0 makes the resonant stage's Q 0.5 and its (unused) gain 2 dB.
    const float mid = 0.5f; // 632 Hz
    expectLevels ({
        { "LP 12 at the cutoff", make (0, 0, mid), mid, db (0.5), 0.005 },
        { "LP 12 golden value", make (0, 0, mid), mid, -6.02, 0.01 },
        { "LP 24 at the cutoff", make (0, 1, mid), mid, db (0.5 * 0.70710677), 0.005 },
        { "LP 48 at the cutoff", make (0, 2, mid), mid, db (0.25), 0.005 },
        { "HP 12 at the cutoff", make (1, 0, mid), mid, db (0.5), 0.005 },
        { "HP 48 at the cutoff", make (1, 2, mid), mid, db (0.25), 0.005 },
        { "LP 12 far below the cutoff", make (0, 0, 0.9f), 0.0f, 0.0, 0.01 },
        { "BP peaks at 0 dB", make (2, 2, mid, 0.7f), mid, 0.0, 0.005 },
        { "Notch at its centre", make (3, 0, mid), mid, -110.0, 10.0 }, // a zero, up to float coefficients
        // Peak: Q = 18 res^2 + 0.5, gain 16 res + 2 dB at the cutoff.
        { "Peak res 0", make (4, 0, mid), mid, 2.0, 0.005 },
        { "Peak res 1", make (4, 2, mid, 1.0f), mid, 18.0, 0.005 },
        { "Low shelf far below", make (5, 1, 0.7f, 0.5f), 0.0f, 10.0, 0.05 },
        { "High shelf far above", make (6, 1, 0.2f, 0.25f), 1.0f, 6.0, 0.05 },
        // Ladder and diode near DC (cutoff 20 kHz): the loop gives 1 / (1 + k).
        { "Ladder k = 2", make (8, 1, 1.0f, 0.5f), 0.0f, db (1.0 / 3.0), 0.01 },
        { "Ladder k capped at 3.95", make (8, 0, 1.0f, 1.0f), 0.0f, db (1.0 / 4.95), 0.01 },
        { "Diode k = 3.75", make (9, 1, 1.0f, 0.5f), 0.0f, db (1.0 / 4.75), 0.01 },
        { "Ladder 48: second loop", make (8, 2, 1.0f, 0.5f), 0.0f, db (1.0 / 3.0 / 1.6), 0.01 },
        // Comb near DC (cutoff 20 kHz, a two-sample delay): g = 0.45 + 0.5 res.
        { "Comb POS", make (10, 0, 1.0f), 0.0f, db (1.0 / 0.55), 0.01 },
        { "Comb NEG", make (10, 1, 1.0f), 0.0f, db (1.0 / 1.45), 0.01 },
        { "Comb NOTCH", make (10, 2, 1.0f), 0.0f, db (0.6 * 1.45), 0.01 },
        { "Comb feedback capped at 0.95", make (10, 0, 1.0f, 1.0f), 0.0f, db (1.0 / 0.05), 0.1 },
        // Phaser: each first-order all-pass turns 90 degrees at the cutoff, so four
        // stages add back in phase and six cancel the dry path.
        { "Phaser 4 stages at the cutoff", make (11, 0, mid), mid, 0.0, 0.005 },
        { "Phaser 6 stages at the cutoff", make (11, 1, mid), mid, -120.0, 0.01 },
        { "Phaser feedback near DC", make (11, 2, 1.0f, 0.5f), 0.0f, db (0.5 * (1.0 + 1.0 / 0.525)), 0.01 },
        // Scream: Q = 12 res + 0.7, the dB value divided by 1 + 1.5 Scream.
        { "Scream LP", make (13, 0, mid), mid, db (0.7), 0.005 },
        { "Scream LP with Scream", make (13, 0, mid, 0.0f, 1.0f), mid, db (0.7) / 2.5, 0.005 },
        { "Scream BP peak", make (14, 1, mid, 0.5f), mid, 0.0, 0.005 },
    });
}

TEST (FilterResponse, ClosedFormCurves)
{
    const float mid = 0.5f;
    const float octaveUp = positionOf (2.0 * 20.0 * std::pow (1000.0, 0.5));
    expectLevels ({
        // Allpass: 10 cos(2 n atan r) - 4 res, with n = 1, 2, 4 by slope.
        { "Allpass at the cutoff, n 1", make (7, 0, mid, 0.5f), mid, -2.0, 0.001 },
        { "Allpass at the cutoff, n 2", make (7, 1, mid), mid, -10.0, 0.001 },
        { "Allpass at the cutoff, n 4", make (7, 2, mid), mid, 10.0, 0.001 },
        { "Allpass far below", make (7, 0, 1.0f), 0.0f, 10.0, 0.001 },
        // Ring Mod: a bump at the carrier, 0.65 res + 0.35 of 44 dB above -32 dB.
        { "Ring Mod at the carrier", make (12, 1, mid), mid, 0.35 * 44.0 - 32.0, 0.001 },
        { "Ring Mod full amount", make (12, 1, mid, 1.0f), mid, 12.0, 0.001 },
        { "Ring Mod SUB carrier an octave down", make (12, 0, octaveUp, 1.0f), mid, 12.0, 0.001 },
        { "Ring Mod x2 carrier an octave up", make (12, 2, mid, 1.0f), octaveUp, 12.0, 0.001 },
        { "Ring Mod away from the carrier", make (12, 1, mid, 1.0f), 0.0f, -32.0, 0.001 },
        // Sample & Hold: a sinc of r / 2, zero at twice the cutoff, floored by Jitter.
        { "S&H below the cutoff", make (15, 1, 1.0f), 0.0f, 0.0, 0.001 },
        { "S&H STEP at 2 fc", make (15, 1, mid), octaveUp, -80.0, 0.01 },
        { "S&H GLIDE at 2 fc", make (15, 0, mid), octaveUp, -85.0, 0.01 },
        { "S&H CRUSH at 2 fc", make (15, 2, mid), octaveUp, -20.0, 0.01 },
        { "S&H Jitter floor", make (15, 1, mid, 0.0f, 1.0f), octaveUp, db (0.22), 0.01 },
        { "unknown type", make (18, 0, mid), mid, -0.5, 0.0001 },
    });
}

TEST (FilterResponse, ComplexModelExistsForModelledTypesOnly)
{
    for (int type = -1; type <= 18; ++type)
    {
        const bool closedForm = type == 7 || type == 12 || type == 15 || type < 0 || type > 17;
        std::complex<double> h { 123.0, 456.0 };
        EXPECT_EQ (varn::fresp::complexResponse (make (type, 1, 0.5f, 0.3f, 0.3f), 0.4f, h), ! closedForm) << type;
        if (closedForm)
            EXPECT_EQ (h, std::complex<double> (123.0, 456.0)) << type;
        else
            EXPECT_TRUE (std::isfinite (h.real()) && std::isfinite (h.imag())) << type;
    }
}

TEST (FilterResponse, AxisAndSampleRateLimits)
{
    for (int type = 0; type < 18; ++type)
    {
        const auto s = make (type, 1, 0.55f, 0.4f, 0.3f);

        // Outside the axis the ends hold.
        EXPECT_EQ (varn::fresp::responseDb (s, -0.3f), varn::fresp::responseDb (s, 0.0f)) << type;
        EXPECT_EQ (varn::fresp::responseDb (s, 1.7f), varn::fresp::responseDb (s, 1.0f)) << type;

        // Before the host reports a rate (0, or anything up to 1000) the curve is 44.1 kHz's.
        for (float rate : { 0.0f, 1000.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            auto unknown = s;
            unknown.sampleRate = rate;
            EXPECT_EQ (varn::fresp::responseDb (unknown, 0.8f), varn::fresp::responseDb (s, 0.8f)) << type;
        }

        // At 32 kHz the modelled types are evaluated up to 0.49 sr = 15.68 kHz: the axis
        // beyond repeats that value. (The closed-form curves follow the frequency itself.)
        auto low = s;
        low.sampleRate = 32000.0f;
        std::complex<double> h;
        if (varn::fresp::complexResponse (low, 1.0f, h))
        {
            EXPECT_NEAR (varn::fresp::responseDb (low, 1.0f), varn::fresp::responseDb (low, positionOf (15680.0)), 1e-3)
                << type;
        }
    }

    // A cutoff of 1.0 (or beyond) stands at 20 kHz: the Allpass curve, which follows the
    // cutoff itself, is at its n = 2 value of -10 dB at the right end.
    EXPECT_NEAR (varn::fresp::responseDb (make (7, 1, 1.0f), 1.0f), -10.0, 0.001);
    EXPECT_NEAR (varn::fresp::responseDb (make (7, 1, 1.4f), 1.0f), -10.0, 0.001);
}

TEST (FilterResponse, MixAndWetGain)
{
    for (int type = -1; type <= 18; ++type)
        for (float x : { 0.0f, 0.3f, 0.5f, 0.77f, 1.0f })
        {
            auto dry = make (type, 2, 0.5f, 0.9f, 0.6f, 0.0f);
            dry.wetGain = 3.0f;
            EXPECT_EQ (varn::fresp::responseDb (dry, x), 0.0f) << type << " at " << x;
        }

    // Wet gain scales the wet path: a band-pass at its centre shows it.
    auto loud = make (2, 0, 0.5f);
    loud.wetGain = 2.0f;
    EXPECT_NEAR (varn::fresp::responseDb (loud, 0.5f), db (2.0), 0.005);

    // Modelled types mix as complex values: a low-pass at its cutoff is -j Q, so half of
    // it beside half the dry path is |0.5 - 0.25 j|, not 0.75.
    EXPECT_NEAR (varn::fresp::responseDb (make (0, 0, 0.5f, 0.0f, 0.0f, 0.5f), 0.5f), db (std::abs (std::complex<double> (0.5, -0.25))),
                 0.005);
    // A six-stage phaser's cancellation leaves the dry half.
    EXPECT_NEAR (varn::fresp::responseDb (make (11, 1, 0.5f, 0.0f, 0.0f, 0.5f), 0.5f), db (0.5), 0.005);

    // The closed-form curves and the screaming filters mix magnitudes.
    const float octaveUp = positionOf (2.0 * 20.0 * std::pow (1000.0, 0.5));
    EXPECT_NEAR (varn::fresp::responseDb (make (15, 1, 0.5f, 0.0f, 0.0f, 0.5f), octaveUp), db (0.5 + 0.5e-4), 0.005);
    EXPECT_NEAR (varn::fresp::responseDb (make (12, 1, 0.5f, 1.0f, 0.0f, 0.5f), 0.5f), db (0.5 + 0.5 * std::pow (10.0, 0.6)),
                 0.005);
    EXPECT_NEAR (varn::fresp::responseDb (make (13, 0, 0.5f, 0.0f, 0.0f, 0.5f), 0.5f), db (0.5 + 0.5 * 0.7), 0.005);
}

TEST (FilterResponse, NeverBelowTheFloorNorNonFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int type = 0; type < 18; ++type)
        for (int slope = 0; slope < 3; ++slope)
            for (int k = 0; k <= 40; ++k)
            {
                const float x = (float) k / 40.0f;
                const float level = varn::fresp::responseDb (make (type, slope, 0.5f, 0.5f, 0.5f), x);
                EXPECT_GE (level, -120.0f) << type << "/" << slope << " at " << x;

                auto broken = make (type, slope, nan, nan, inf, nan);
                broken.wetGain = nan;
                broken.sampleRate = inf;
                EXPECT_TRUE (std::isfinite (varn::fresp::responseDb (broken, x))) << type << "/" << slope;
            }
}

TEST (FilterResponse, StageCountsFollowTheType)
{
    // Peak and the shelves are one stage whatever the slope; the others steepen.
    for (int type : { 4, 5, 6 })
        for (float x : { 0.1f, 0.45f, 0.9f })
        {
            const float one = varn::fresp::responseDb (make (type, 0, 0.5f, 0.6f), x);
            EXPECT_EQ (varn::fresp::responseDb (make (type, 1, 0.5f, 0.6f), x), one) << type;
            EXPECT_EQ (varn::fresp::responseDb (make (type, 2, 0.5f, 0.6f), x), one) << type;
        }

    // Two octaves above the cutoff every stage is close to its analog prototype.
    const auto analogLp = [] (double r, double q) { return db (1.0 / std::abs (std::complex<double> (1.0 - r * r, r / q))); };
    const float twoOctavesUp = positionOf (4.0 * 20.0 * std::pow (1000.0, 0.4));
    EXPECT_NEAR (varn::fresp::responseDb (make (0, 0, 0.4f), twoOctavesUp), analogLp (4, 0.5), 0.3);
    EXPECT_NEAR (varn::fresp::responseDb (make (0, 1, 0.4f), twoOctavesUp), analogLp (4, 0.5) + analogLp (4, 0.70710678), 0.3);
    EXPECT_NEAR (varn::fresp::responseDb (make (0, 2, 0.4f), twoOctavesUp),
                 analogLp (4, 0.5) + analogLp (4, 0.5411961) + analogLp (4, 1.3065629) + analogLp (4, 0.70710678), 0.6);
}

TEST (FilterResponse, CombDelayFollowsTheCutoffAtEveryRate)
{
    // At 48 kHz a 20 Hz cutoff is a delay of 2400 samples (the line holds 4095): the
    // comb's teeth stand at 20 Hz and its multiples, its troughs half-way between.
    auto s = make (10, 0, 0.0f);
    s.sampleRate = 48000.0f;
    EXPECT_NEAR (varn::fresp::responseDb (s, positionOf (20.0)), db (1.0 / 0.55), 0.01);
    EXPECT_NEAR (varn::fresp::responseDb (s, positionOf (30.0)), db (1.0 / 1.45), 0.01);
    EXPECT_NEAR (varn::fresp::responseDb (s, positionOf (100.0)), db (1.0 / 0.55), 0.05);

    // A fractional delay interpolates between its two neighbours: a 480 Hz cutoff at
    // 48 kHz is 100 samples, at 44.1 kHz 91.875.
    for (float rate : { 48000.0f, 44100.0f })
    {
        auto t = make (10, 0, positionOf (480.0), 0.6f);
        t.sampleRate = rate;
        EXPECT_NEAR (varn::fresp::responseDb (t, positionOf (480.0)), db (1.0 / (1.0 - 0.75)), 0.1) << rate;
        EXPECT_NEAR (varn::fresp::responseDb (t, positionOf (960.0)), db (1.0 / (1.0 - 0.75)), 0.4) << rate;
    }
}

TEST (FilterResponse, VowelMorphWrapsToItsFirstVowel)
{
    for (int variant = 0; variant < 3; ++variant)
        for (int k = 0; k <= 20; ++k)
        {
            const float x = (float) k / 20.0f;
            EXPECT_NEAR (varn::fresp::responseDb (make (17, variant, 1.0f, 0.4f, 0.5f), x),
                         varn::fresp::responseDb (make (17, variant, 0.0f, 0.4f, 0.5f), x), 1e-4)
                << variant << " at " << x;
        }
}

TEST (FilterResponse, BiquadMagnitudeAgreesWithTheComplexValue)
{
    const palix::BiquadCoefs designs[] = {
        palix::makeBiquad (palix::biquadLowpass, 800.0f, 2.0f, 0.0f, 44100.0f),
        palix::makeBiquad (palix::biquadHighShelf, 3000.0f, 0.7f, 9.0f, 48000.0f),
        palix::makeBiquad (palix::biquadPeak, 120.0f, 5.0f, -12.0f, 96000.0f),
    };
    for (const auto& c : designs)
        for (int k = 1; k < 40; ++k)
        {
            const float w = (float) (kPi * k / 40.0);
            EXPECT_NEAR (varn::fresp::biquadMagnitudeDb (c, w), db (std::abs (varn::fresp::biquadResponse (c, w))), 0.01);
        }

    // A notch's zero floors the single-precision level at 1e-12 in power: -120 dB.
    const auto notch = palix::makeBiquad (palix::biquadNotch, 1000.0f, 1.0f, 0.0f, 44100.0f);
    const double w0 = 2.0 * kPi * 1000.0 / 44100.0;
    EXPECT_GE (varn::fresp::biquadMagnitudeDb (notch, (float) w0), -120.0f);
    EXPECT_LT (varn::fresp::biquadMagnitudeDb (notch, (float) w0), -60.0f);
    EXPECT_NEAR (varn::fresp::biquadMagnitudeDb ({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.3f), -120.0f, 1e-3);
}

//==============================================================================
// The drawn curve against the engine: a quiet sine through palix::MultiFilter, its steady
// state fitted to a sine and a cosine of the same frequency.
namespace
{
double measuredLevelDb (const FilterState& s, double hz)
{
    const double sr = s.sampleRate;
    palix::MultiFilter filter;
    filter.prepare (sr);
    filter.update (true, s.type, s.slope, s.cutoff, s.res, 0.0f, s.mix, s.special, 0.0f, 0.0f);

    const double w = 2.0 * kPi * hz / sr;
    const int settle = (int) (0.2 * sr);
    const int measure = std::max (4096, (int) std::ceil (10.0 * sr / hz));
    const double amplitude = 0.01;

    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (int n = 0; n < settle + measure; ++n)
    {
        const double sn = std::sin (w * n), cn = std::cos (w * n);
        float left = (float) (amplitude * sn), right = left;
        filter.processSample (left, right);
        if (n < settle)
            continue;
        ss += sn * sn;
        sc += sn * cn;
        cc += cn * cn;
        ys += left * sn;
        yc += left * cn;
    }
    const double det = ss * cc - sc * sc;
    const double a = (ys * cc - yc * sc) / det;
    const double b = (yc * ss - ys * sc) / det;
    return db (std::max (std::hypot (a, b) / amplitude, 1e-9));
}

struct EngineCase
{
    const char* what;
    int type, slope;
    float cutoff, res, special, mix, sampleRate;
    int intervals = 30; // points from 20 Hz to 20 kHz, less one
};
} // namespace

TEST (FilterResponse, DrawnCurveFollowsTheEnginesFilter)
{
    const EngineCase cases[] = {
        { "LP 12", 0, 0, 0.5f, 0.0f, 0.0f, 1.0f, 44100.0f },
        { "LP 24 resonant", 0, 1, 0.55f, 0.6f, 0.0f, 1.0f, 44100.0f },
        { "LP 48 at 48 kHz", 0, 2, 0.6f, 0.3f, 0.0f, 1.0f, 48000.0f },
        { "LP 24 half wet", 0, 1, 0.5f, 0.8f, 0.0f, 0.5f, 44100.0f },
        { "HP 12", 1, 0, 0.45f, 0.4f, 0.0f, 1.0f, 44100.0f },
        { "HP 48", 1, 2, 0.5f, 0.0f, 0.0f, 1.0f, 44100.0f },
        { "BP 24", 2, 1, 0.5f, 0.5f, 0.0f, 1.0f, 44100.0f },
        { "Notch 12", 3, 0, 0.6f, 0.2f, 0.0f, 1.0f, 44100.0f },
        { "Peak", 4, 1, 0.4f, 0.7f, 0.0f, 1.0f, 44100.0f },
        { "Low Shelf", 5, 0, 0.3f, 0.3f, 0.0f, 1.0f, 44100.0f },
        { "High Shelf at 96 kHz", 6, 2, 0.7f, 0.5f, 0.0f, 1.0f, 96000.0f },
        { "Ladder 12", 8, 0, 0.5f, 0.5f, 0.0f, 1.0f, 44100.0f },
        { "Ladder 24", 8, 1, 0.6f, 0.7f, 0.0f, 1.0f, 44100.0f },
        { "Ladder 48", 8, 2, 0.45f, 0.4f, 0.0f, 1.0f, 44100.0f },
        { "Diode 24", 9, 1, 0.55f, 0.4f, 0.0f, 1.0f, 48000.0f },
        { "Comb POS damped", 10, 0, 0.35f, 0.5f, 0.3f, 1.0f, 44100.0f },
        { "Comb NEG", 10, 1, 0.5f, 0.4f, 0.0f, 1.0f, 44100.0f },
        { "Comb NOTCH damped", 10, 2, 0.4f, 0.6f, 0.5f, 1.0f, 48000.0f },
        { "Comb POS 60% wet", 10, 0, 0.45f, 0.5f, 0.0f, 0.6f, 44100.0f },
        { "Phaser 4STG", 11, 0, 0.5f, 0.5f, 0.0f, 1.0f, 44100.0f },
        { "Phaser 8STG", 11, 2, 0.6f, 0.3f, 0.0f, 1.0f, 44100.0f },
        // The formant banks' peaks are narrow: every variant, sampled densely.
        { "Formant DARK shifted", 16, 0, 0.7f, 0.1f, 0.8f, 1.0f, 44100.0f, 90 },
        { "Formant CLASSIC", 16, 1, 0.5f, 0.2f, 0.4f, 1.0f, 44100.0f, 90 },
        { "Formant BRIGHT", 16, 2, 0.4f, 0.0f, 0.1f, 1.0f, 44100.0f, 90 },
        { "Vowel Morph DARK", 17, 0, 0.8f, 0.1f, 0.0f, 1.0f, 44100.0f, 90 },
        { "Vowel Morph CLASSIC", 17, 1, 0.2f, 0.0f, 1.0f, 1.0f, 48000.0f, 90 },
        { "Vowel Morph BRIGHT", 17, 2, 0.45f, 0.3f, 0.6f, 1.0f, 44100.0f, 90 },
    };

    // Compared down to -60 dB (the view's plot ends at -48 dB), from 20 Hz to 20 kHz, and
    // held well inside the 0.5 dB the view may be off: both sides share the designs.
    const auto shown = [] (double level) { return std::max (level, -60.0); };
    for (const auto& c : cases)
    {
        auto s = make (c.type, c.slope, c.cutoff, c.res, c.special, c.mix);
        s.sampleRate = c.sampleRate;

        double worst = 0.0, worstHz = 0.0;
        for (int k = 0; k <= c.intervals; ++k)
        {
            const float x = (float) k / (float) c.intervals;
            const double hz = 20.0 * std::pow (1000.0, (double) x);
            const double diff = std::abs (shown (varn::fresp::responseDb (s, x)) - shown (measuredLevelDb (s, hz)));
            if (diff > worst)
            {
                worst = diff;
                worstHz = hz;
            }
        }
        EXPECT_LT (worst, 0.05) << c.what << ": " << worst << " dB off at " << worstHz << " Hz";
    }
}
