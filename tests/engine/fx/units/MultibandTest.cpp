// MULTIBAND: the crossover maps, a flat recombination for every crossover pair, the
// aligned alternative output, the band gains at DEPTH 1, solo and the crossover glide.

#include "engine/fx/FxMappings.h"
#include "engine/fx/units/Multiband.h"

#include "DynamicsRig.h"
#include "support/Fft.h"

#include <gtest/gtest.h>

#include <complex>
#include <limits>
#include <random>
#include <vector>

using namespace palix::fx;
namespace fxtype = palix::fxtype;
using namespace fxtest;

namespace
{
constexpr double sr = 48000.0;

// DEPTH 0, every band at 0 dB, SOLO "NONE", the crossovers given.
std::array<float, 10> neutral (float xoverLow = 0.5f, float xoverHigh = 0.5f)
{
    return values ({ { 0, 0.0f }, { 1, 0.5f }, { 2, 0.5f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f },
                     { 6, xoverLow }, { 7, xoverHigh }, { 8, 0.5f } });
}

std::vector<float> noise (int n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> d (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = d (gen);
    return v;
}
} // namespace

TEST (Multiband, CrossoverMaps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (multibandLowHz (0.5f), 120.0f);
    EXPECT_EQ (multibandHighHz (0.5f), 2500.0f);
    EXPECT_FLOAT_EQ (multibandLowHz (0.0f), 20.0f);
    EXPECT_FLOAT_EQ (multibandLowHz (1.0f), 720.0f);
    EXPECT_FLOAT_EQ (multibandHighHz (1.0f), 12500.0f);
    // out-of-range and NaN values are clamped; NaN gives the bottom of the range
    EXPECT_FLOAT_EQ (multibandLowHz (-3.0f), 20.0f);
    EXPECT_FLOAT_EQ (multibandLowHz (7.0f), 720.0f);
    EXPECT_FLOAT_EQ (multibandLowHz (nan), 20.0f);
    EXPECT_FLOAT_EQ (multibandHighHz (2.0f), 12500.0f);
    EXPECT_FLOAT_EQ (multibandHighHz (nan), 500.0f);

    float low = 0.0f, high = 0.0f;
    EXPECT_FLOAT_EQ (multibandCrossovers (1.0f, 0.0f, low, high), 500.0f);
    EXPECT_FLOAT_EQ (low, 720.0f);
    EXPECT_FLOAT_EQ (high, 1440.0f) << "XOVER HIGH below twice XOVER LOW is raised to it";
    EXPECT_NEAR (multibandLowNorm (120.0f), 0.5f, 1e-6f);
    EXPECT_NEAR (multibandHighNorm (2500.0f), 0.5f, 1e-6f);
    EXPECT_EQ (multibandLowNorm (5.0f), 0.0f);
    EXPECT_EQ (multibandHighNorm (20000.0f), 1.0f);

    // SOLO steps "HIGH", "LOW + HIGH", "MID + HIGH", "ALL", "NONE", "LOW", "MID", "LOW + MID"
    const int masks[8] = { 4, 5, 6, 7, 0, 1, 2, 3 };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (centredStep8 (((float) k + 0.5f) / 8.0f), masks[k]) << k;
    EXPECT_EQ (centredStep8 (1.0f), 3) << "the top of the range is the last step";
    EXPECT_EQ (centredStep8 (nan), 4);
}

TEST (Multiband, RecombinationIsFlatForEveryCrossoverPair)
{
    // The three bands at DEPTH 0 sum to an allpass: the magnitude of the impulse
    // response stays within 0.1 dB of 0 dB across the audio band, the crossovers an
    // octave apart (720 / 1440 Hz) included.
    constexpr int n = 1 << 16;
    const float lows[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    const float highs[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    for (float p6 : lows)
        for (float p7 : highs)
        {
            Multiband unit;
            unit.prepare (sr);
            const auto v = neutral (p6, p7);
            unit.update (v.data());
            unit.reset();
            std::vector<std::complex<double>> wet ((size_t) n), alt ((size_t) n);
            for (int i = 0; i < n; ++i)
            {
                float l = i == 0 ? 1.0f : 0.0f, r = l, al = 0.0f, ar = 0.0f;
                unit.processSample (l, r, al, ar);
                wet[(size_t) i] = l;
                alt[(size_t) i] = al;
            }
            fft::transform (wet);
            fft::transform (alt);
            double worst = 0.0, worstAlt = 0.0;
            for (int k = (int) (20.0 * n / sr); k <= (int) (20000.0 * n / sr); ++k)
            {
                worst = std::max (worst, std::abs (gainToDb (std::abs (wet[(size_t) k]))));
                worstAlt = std::max (worstAlt, std::abs (gainToDb (std::abs (alt[(size_t) k]))));
            }
            EXPECT_LT (worst, 0.1) << unit.getDesignedLowHz() << " / " << unit.getDesignedHighHz() << " Hz";
            EXPECT_LT (worstAlt, 0.1) << unit.getDesignedLowHz() << " / " << unit.getDesignedHighHz() << " Hz";
        }
}

TEST (Multiband, DepthZeroWithDefaultsEqualsTheAlignedAlternative)
{
    // The slot at MIX 1 (wet) and at MIX 0 (the alternative output) play the same.
    auto wetL = noise (9600, 1), wetR = noise (9600, 2);
    auto altL = wetL, altR = wetR;
    DynamicsRig wet (sr), alt (sr);
    wet.slot.setMix (1.0f);
    alt.slot.setMix (0.0f);
    wet.play (fxtype::multiband, neutral());
    alt.play (fxtype::multiband, neutral());
    wet.run (wetL, &wetR);
    alt.run (altL, &altR);
    for (size_t i = 0; i < wetL.size(); ++i)
    {
        ASSERT_NEAR (wetL[i], altL[i], 1e-6f) << i;
        ASSERT_NEAR (wetR[i], altR[i], 1e-6f) << i;
    }
}

TEST (Multiband, BandGainAtDepthOne)
{
    // A 1 kHz tone alone in the mid band (crossovers 20 Hz and 12.5 kHz), in quadrature
    // on the two channels so that the band's detector (the louder channel) sits near the
    // tone's level; TIME at its slowest. The gain at DEPTH 1 against DEPTH 0 follows the
    // band's detected level: -(level + 24) * 0.75 dB above -24 dB (a band at -12 dB is
    // lowered by 9 dB), min((-42 - level) * 0.6, 24) * upward dB below -42 dB.
    struct Case
    {
        double levelDb;
        float upward;
        double nominalDb; // the change at exactly the tone's level
    };
    const Case cases[] = {
        { -12.0, 0.0f, -9.0 },
        { -30.0, 1.0f, 0.0 },
        { -60.0, 1.0f, 18.0 * 0.6 * 1.4 },
        { -48.0, 0.5f, 6.0 * 0.6 * 0.7 },
    };
    auto law = [] (double level, double upward)
    {
        if (level > -24.0)
            return -(level + 24.0) * 0.75;
        return level < -42.0 ? std::min ((-42.0 - level) * 0.6, 24.0) * upward : 0.0;
    };
    for (const auto& c : cases)
    {
        double out[2] = {};
        double detected = 0.0;
        for (int d = 0; d < 2; ++d)
        {
            auto v = neutral (0.0f, 1.0f);
            v[0] = (float) d;
            v[1] = 1.0f;
            v[2] = c.upward;
            DynamicsRig rig (sr);
            rig.play (fxtype::multiband, v);
            auto l = sine (48000, 1000.0, dbToGain (c.levelDb), sr);
            std::vector<float> r (l.size());
            for (size_t i = 0; i < r.size(); ++i)
                r[i] = l[(i + 12) % l.size()]; // a quarter cycle on
            rig.run (l, &r);
            out[d] = toneAmplitude (l, 1000.0, sr, 38400, 9600);
            detected = gainToDb (rig.slot.unit.multiband.getBandLevel (1));
        }
        EXPECT_NEAR (detected, c.levelDb, 0.2) << c.levelDb;
        EXPECT_NEAR (gainToDb (out[1] / out[0]), law (detected, 1.4 * c.upward), 0.05) << c.levelDb;
        EXPECT_NEAR (gainToDb (out[1] / out[0]), c.nominalDb, 0.2) << c.levelDb;
    }
}

TEST (Multiband, SoloPlaysOneBandInTheWetAndTheAlternative)
{
    // 60 Hz and 6 kHz through the default crossovers (120 Hz, 2.5 kHz), SOLO "LOW".
    for (float mix : { 1.0f, 0.0f })
    {
        DynamicsRig rig (sr);
        rig.slot.setMix (mix);
        rig.play (fxtype::multiband, neutral());
        std::vector<float> silence (480, 0.0f);
        rig.run (silence);
        auto v = neutral();
        v[8] = 0.7f;
        rig.slot.handOver (fxtype::multiband, v);

        auto x = sine (19200 + 120, 60.0, 0.25, sr);
        const auto hi = sine (19200 + 120, 6000.0, 0.25, sr);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] += hi[i];
        std::vector<float> head (x.begin(), x.begin() + 120);
        rig.run (head, nullptr, 120);
        EXPECT_NEAR (rig.slot.unit.multiband.getBandEnable (1), 0.5f, 0.01f) << "a 5 ms fade, half way";
        std::vector<float> rest (x.begin() + 120, x.end());
        rig.run (rest);

        EXPECT_GT (toneAmplitude (rest, 60.0, sr, 9600, 9600), 0.25 * 0.9) << mix;
        EXPECT_LT (toneAmplitude (rest, 6000.0, sr, 9600, 9600), 0.25 * 1e-3) << mix;
    }
}

TEST (Multiband, CrossoverChangeGlidesInLogFrequency)
{
    DynamicsRig rig (sr);
    rig.play (fxtype::multiband, neutral());
    std::vector<float> x (512, 0.0f);
    rig.run (x);
    ASSERT_EQ (rig.slot.unit.multiband.getDesignedLowHz(), 120.0f);

    // XOVER LOW jumps to 720 Hz: after 15 ms (45 redesigns) a third (1/e) of the way in
    // log frequency is left.
    rig.slot.handOver (fxtype::multiband, neutral (1.0f, 0.5f));
    std::vector<float> y (720, 0.0f);
    rig.run (y, nullptr, 720);
    const double left = std::log (720.0 / rig.slot.unit.multiband.getDesignedLowHz()) / std::log (6.0);
    EXPECT_NEAR (left, std::exp (-1.0), 0.03);
    std::vector<float> z (9600, 0.0f);
    rig.run (z);
    EXPECT_EQ (rig.slot.unit.multiband.getDesignedLowHz(), 720.0f) << "it lands on the target";
}
