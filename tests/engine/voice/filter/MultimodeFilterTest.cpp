// The multimode filter: biquad design, slopes, resonance, the character types and the
// FILTER unit's mapping.
#include "engine/fx/FilterUnit.h"
#include "engine/voice/MultimodeFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

using namespace palix;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// An independent cookbook section: magnitude of the transfer function at f.
struct Section
{
    double b0, b1, b2, a1, a2;

    std::complex<double> at (double f, double sr) const
    {
        const auto z1 = std::polar (1.0, -2.0 * kPi * f / sr);
        const auto z2 = z1 * z1;
        return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
    }
};

Section cookbookLowpass (double f0, double q, double sr)
{
    const double w = 2.0 * kPi * f0 / sr, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

Section cookbookPeak (double f0, double q, double gainDb, double sr)
{
    const double w = 2.0 * kPi * f0 / sr, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
    const double A = std::pow (10.0, gainDb / 40.0);
    const double a0 = 1.0 + alpha / A;
    return { (1.0 + alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha * A) / a0, -2.0 * c / a0, (1.0 - alpha / A) / a0 };
}

double toDb (double x) { return 20.0 * std::log10 (std::max (x, 1e-30)); }

std::vector<float> whiteNoise (int n, unsigned seed)
{
    std::mt19937 gen (seed);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> v ((size_t) n);
    for (auto& x : v)
        x = dist (gen);
    return v;
}

// Steady-state gain of the left channel for a sine at f (RMS over the last half).
double sineGainDb (MultiFilter& f, double hz, double sr)
{
    const int settle = (int) (0.3 * sr), measure = (int) (0.2 * sr);
    double inE = 0.0, outE = 0.0;
    for (int i = 0; i < settle + measure; ++i)
    {
        const float x = (float) (0.25 * std::sin (2.0 * kPi * hz * i / sr));
        float l = x, r = x;
        f.processSample (l, r);
        if (i >= settle)
        {
            inE += (double) x * x;
            outE += (double) l * l;
        }
    }
    return 10.0 * std::log10 (outE / inE);
}

MultiFilter makeFilter (double sr, int type, int slope, float cutoff, float res, float special = 0.0f)
{
    MultiFilter f;
    f.prepare (sr);
    f.update (true, type, slope, cutoff, res, 0.0f, 1.0f, special, 0.0f, 0.0f);
    return f;
}
} // namespace

TEST (BiquadDesign, CutoffScaleAndSlopeNames)
{
    EXPECT_NEAR (filterCutoffHz (0.0f), 20.0f, 1e-3f);
    EXPECT_NEAR (filterCutoffHz (1.0f), 20000.0f, 0.5f);
    EXPECT_NEAR (filterCutoffHz (0.5f), 632.456f, 0.01f);
    EXPECT_NEAR (filterCutoffHz (2.0f), 20000.0f, 0.5f);
    EXPECT_NEAR (filterCutoffHz (std::nanf ("")), 20.0f, 1e-3f);

    EXPECT_EQ (filterSpecialChoices (0), juce::StringArray ({ "12dB", "24dB", "48dB" }));
    EXPECT_EQ (filterSpecialChoices (10), juce::StringArray ({ "POS", "NEG", "NOTCH" }));
    EXPECT_EQ (filterSpecialChoices (11)[0], "4STG");
    EXPECT_EQ (filterSpecialChoices (12)[0], "SUB");
    EXPECT_EQ (filterSpecialChoices (14)[2], "III");
    EXPECT_EQ (filterSpecialChoices (15)[2], "CRUSH");
    EXPECT_EQ (filterSpecialChoices (17)[1], "CLASSIC");
}

TEST (BiquadDesign, FrequencyIsHeldBetween10HzAndTheTopOfTheBand)
{
    const float sr = 48000.0f;
    auto same = [] (const BiquadCoefs& a, const BiquadCoefs& b)
    { return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2; };

    for (int type = 0; type < 8; ++type)
    {
        EXPECT_TRUE (same (makeBiquad (type, 30000.0f, 0.7f, 6.0f, sr), makeBiquad (type, 0.45f * sr, 0.7f, 6.0f, sr)))
            << type;
        EXPECT_TRUE (same (makeBiquad (type, 1.0f, 0.7f, 6.0f, sr), makeBiquad (type, 10.0f, 0.7f, 6.0f, sr))) << type;
        const auto nan = makeBiquad (type, std::nanf (""), std::nanf (""), std::nanf (""), sr);
        EXPECT_TRUE (std::isfinite (nan.b0) && std::isfinite (nan.a1) && std::isfinite (nan.a2)) << type;
    }
    // Types outside 0..7 design a low-pass.
    EXPECT_TRUE (same (makeBiquad (-1, 900.0f, 0.7f, 0.0f, sr), makeBiquad (0, 900.0f, 0.7f, 0.0f, sr)));
    EXPECT_TRUE (same (makeBiquad (9, 900.0f, 0.7f, 0.0f, sr), makeBiquad (0, 900.0f, 0.7f, 0.0f, sr)));
}

// Lowpass 12 dB, resonance 0 (Q 0.5), cut-off 0.5: the response measured on white noise
// follows the cookbook section within 0.3 dB up to 10 kHz.
TEST (MultiFilterResponse, Lowpass12MatchesCookbookOnWhiteNoise)
{
    const double sr = 48000.0;
    auto f = makeFilter (sr, 0, 0, 0.5f, 0.0f);
    const auto expected = cookbookLowpass (20.0 * std::sqrt (1000.0), 0.5, sr);

    const int seg = 4096, segments = 48, n = seg * segments;
    auto x = whiteNoise (n, 7);
    std::vector<float> y ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        float l = x[(size_t) i], r = -x[(size_t) i];
        f.processSample (l, r);
        y[(size_t) i] = l;
    }

    std::vector<double> window ((size_t) seg);
    for (int i = 0; i < seg; ++i)
        window[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * kPi * i / seg);

    for (int bin = 4; bin * sr / seg <= 10000.0; bin += 23)
    {
        const double hz = bin * sr / seg;
        std::complex<double> sxy {};
        double sxx = 0.0;
        for (int s = 1; s < segments; ++s) // skip the first segment's start-up
        {
            std::complex<double> X {}, Y {};
            for (int i = 0; i < seg; ++i)
            {
                const auto w = std::polar (window[(size_t) i], -2.0 * kPi * bin * i / seg);
                X += (double) x[(size_t) (s * seg + i)] * w;
                Y += (double) y[(size_t) (s * seg + i)] * w;
            }
            sxy += Y * std::conj (X);
            sxx += std::norm (X);
        }
        const double measured = toDb (std::abs (sxy / sxx));
        EXPECT_NEAR (measured, toDb (std::abs (expected.at (hz, sr))), 0.3) << hz << " Hz";
    }
}

// The slopes: 12 dB is the resonant stage alone, 24 dB puts a Q 0.7071 stage before it,
// 48 dB the stages 0.5412, 1.3066 and 0.7071. At the cut-off a cookbook low-pass has
// the gain Q, so with resonance 0 (Q 0.5) the three slopes stand at -6, -9 and -12 dB
// there; an order-8 Butterworth would be at -3 dB.
TEST (MultiFilterResponse, SlopesUseTheirStageQs)
{
    const double sr = 48000.0;
    const double fc = 20.0 * std::sqrt (1000.0);
    struct Case
    {
        int slope;
        std::vector<double> qs;
    };
    const Case cases[] = { { 0, { 0.5 } }, { 1, { 0.70710677, 0.5 } }, { 2, { 0.5411961, 1.306563, 0.70710677, 0.5 } } };

    for (const auto& c : cases)
    {
        auto f = makeFilter (sr, 0, c.slope, 0.5f, 0.0f);
        ASSERT_EQ (f.getStageCount(), (int) c.qs.size());
        double atCutoff = 1.0;
        for (size_t i = 0; i < c.qs.size(); ++i)
        {
            EXPECT_NEAR (f.getStageQ ((int) i), c.qs[i], 1e-6);
            atCutoff *= c.qs[i];
        }
        for (double hz : { 100.0, fc, 2000.0, 6000.0 })
        {
            std::complex<double> h = 1.0;
            for (double q : c.qs)
                h *= cookbookLowpass (fc, q, sr).at (hz, sr);
            EXPECT_NEAR (sineGainDb (f, hz, sr), toDb (std::abs (h)), 0.1) << "slope " << c.slope << " at " << hz;
        }
        EXPECT_NEAR (toDb (atCutoff), sineGainDb (f, fc, sr), 0.1) << "slope " << c.slope;
    }
}

// Peak with resonance 1 is one stage of Q 18.5 and +18 dB at the cut-off, whatever the slope.
TEST (MultiFilterResponse, PeakAtFullResonance)
{
    const double sr = 48000.0;
    for (int slope = 0; slope < 3; ++slope)
    {
        auto f = makeFilter (sr, 4, slope, 0.5f, 1.0f);
        EXPECT_EQ (f.getStageCount(), 1);
        EXPECT_NEAR (f.getStageQ (0), 18.5f, 1e-5f);
        EXPECT_NEAR (f.getStageGainDb (0), 18.0f, 1e-5f);
    }
    auto f = makeFilter (sr, 4, 2, 0.5f, 1.0f);
    const double fc = 20.0 * std::sqrt (1000.0);
    EXPECT_NEAR (sineGainDb (f, fc, sr), 18.0, 0.1);
    const auto expected = cookbookPeak (fc, 18.5, 18.0, sr);
    for (double hz : { fc * 0.97, fc * 1.05, fc * 2.0 })
        EXPECT_NEAR (sineGainDb (f, hz, sr), toDb (std::abs (expected.at (hz, sr))), 0.15) << hz;

    // Shelves take the same resonant design: resonance 0 is Q 0.5 and +2 dB.
    auto shelf = makeFilter (sr, 5, 2, 0.5f, 0.0f);
    EXPECT_EQ (shelf.getStageCount(), 1);
    EXPECT_NEAR (shelf.getStageQ (0), 0.5f, 1e-6f);
    EXPECT_NEAR (shelf.getStageGainDb (0), 2.0f, 1e-6f);
}

// Every one of the 18 types changes the signal audibly and stays finite, even driven
// hard with full resonance; switched off, the filter passes the input unchanged
// whatever the mix.
TEST (MultiFilterTypes, AllEighteenTypesSound)
{
    const double sr = 44100.0;
    const auto x = whiteNoise (8192, 3);
    for (int type = 0; type < numFilterTypes; ++type)
        for (float res : { 0.5f, 1.0f })
        {
            MultiFilter f;
            f.prepare (sr);
            f.update (true, type, 1, 0.45f, res, res, 1.0f, 0.5f, 0.0f, 0.0f);
            double diff = 0.0, energy = 0.0;
            bool finite = true;
            for (size_t i = 0; i < x.size(); ++i)
            {
                float l = x[i], r = x[(i * 7) % x.size()];
                f.processSample (l, r);
                finite = finite && std::isfinite (l) && std::isfinite (r);
                diff += std::abs (l - x[i]);
                energy += (double) l * l;
            }
            EXPECT_TRUE (finite) << type;
            EXPECT_GT (energy / (double) x.size(), 1e-4) << "type " << type << " is silent";
            EXPECT_GT (diff / (double) x.size(), 1e-3) << "type " << type << " does nothing";
            EXPECT_LT (energy / (double) x.size(), 100.0) << type;
        }

    for (int type : { 0, 8, 15 })
    {
        MultiFilter f;
        f.prepare (sr);
        f.update (false, type, 0, 0.2f, 1.0f, 1.0f, 0.3f, 0.0f, 0.5f, 0.0f);
        for (size_t i = 0; i < 256; ++i)
        {
            float l = x[i], r = -x[i];
            f.processSample (l, r);
            ASSERT_EQ (l, x[i]);
            ASSERT_EQ (r, -x[i]);
        }
    }
}

// The first update jumps to its cut-off; later ones glide once per 8 samples with the
// smoothing time; a slope change in the middle of a glide carries on from where it is.
TEST (MultiFilterGlide, FirstUpdateJumpsLaterOnesGlide)
{
    const double sr = 48000.0;
    MultiFilter f;
    f.prepare (sr);
    f.update (true, 0, 0, 0.2f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (f.getCutoffNow(), 0.2f);

    f.update (true, 0, 0, 0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (f.getCutoffNow(), 0.2f);
    float l = 0.0f, r = 0.0f;
    f.processSample (l, r);
    const float afterOneStep = f.getCutoffNow();
    const float coef = 1.0f - std::exp (-8.0f / (0.01f * 48000.0f));
    EXPECT_NEAR (afterOneStep, 0.2f + 0.6f * coef, 1e-6f);
    for (int i = 0; i < 7; ++i)
        f.processSample (l, r);
    EXPECT_EQ (f.getCutoffNow(), afterOneStep); // held for the 8-sample step

    // A slope change in the middle of the glide neither restarts nor skips it.
    for (int i = 0; i < 20; ++i)
        f.processSample (l, r);
    const float midGlide = f.getCutoffNow();
    ASSERT_LT (midGlide, 0.8f);
    f.update (true, 0, 2, 0.8f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (f.getCutoffNow(), midGlide);
    EXPECT_EQ (f.getStageCount(), 4);
    for (int i = 0; i < 4800; ++i)
    {
        float a = (float) std::sin (2.0 * kPi * 50.0 * i / sr), b = a;
        f.processSample (a, b);
        ASSERT_TRUE (std::isfinite (a));
    }
    EXPECT_EQ (f.getCutoffNow(), 0.8f);

    // Shorter smoothing is limited to 0.3 ms.
    f.setSmoothing (0.0f);
    EXPECT_FLOAT_EQ (f.getGlideTime(), 0.0003f);
    f.setSmoothing (1.0f);
    EXPECT_FLOAT_EQ (f.getGlideTime(), 0.01f);
}

// Pan moves the wet signal only: pan +1 silences the wet left while the dry part stays.
TEST (MultiFilterPan, PanMovesOnlyTheWetSignal)
{
    const auto x = whiteNoise (512, 11);
    for (float mix : { 1.0f, 0.5f })
    {
        MultiFilter f;
        f.prepare (44100.0);
        f.update (true, 0, 0, 0.5f, 0.0f, 0.0f, mix, 0.0f, 1.0f, 0.0f);
        for (float v : x)
        {
            float l = v, r = v;
            f.processSample (l, r);
            ASSERT_FLOAT_EQ (l, (1.0f - mix) * v);
        }
    }
}

// The character filters' limits, and the sample-and-hold period and repeatability.
TEST (MultiFilterCharacter, LimitsAndSampleHold)
{
    const double sr = 44100.0;
    auto comb = makeFilter (sr, 10, 0, 0.0f, 1.0f);
    EXPECT_LE (comb.getCharacter().getCombFeedback(), 0.97f);
    EXPECT_EQ (comb.getCharacter().getCombLength(), 4096); // next power of two >= 2205 + 8
    auto ladder = makeFilter (sr, 8, 0, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ (ladder.getCharacter().getLadderFeedback(), 3.95f);
    auto diode = makeFilter (sr, 9, 0, 0.5f, 1.0f);
    EXPECT_FLOAT_EQ (diode.getCharacter().getLadderFeedback(), 7.0f);

    // Vowel morph at the top of the cut-off knob is back at V1.
    {
        auto top = makeFilter (sr, 17, 1, 1.0f, 0.3f);
        auto bottom = makeFilter (sr, 17, 1, 0.0f, 0.3f);
        const auto x = whiteNoise (2048, 5);
        for (float v : x)
        {
            float a = v, b = v, c = v, d = v;
            top.processSample (a, b);
            bottom.processSample (c, d);
            ASSERT_FLOAT_EQ (a, c);
        }
    }

    // Jitter 0 holds for exactly the target period, fractional periods carrying over:
    // cut-off 0.5 at 44.1 kHz is a period of 44100 / 632.46 = 69.73 samples.
    {
        auto sh = makeFilter (sr, 15, 1, 0.5f, 0.0f, 0.0f); // STEP
        const float period = (float) (sr / (20.0 * std::sqrt (1000.0)));
        EXPECT_NEAR (sh.getCharacter().getSampleHoldTargetPeriod(), period, 1e-3f);
        std::vector<int> changes;
        float last = 0.0f;
        for (int i = 0; i < 1000; ++i)
        {
            float l = (float) (i + 1), r = l;
            sh.processSample (l, r);
            if (l != last)
                changes.push_back (i);
            last = l;
        }
        ASSERT_GE (changes.size(), 10u);
        for (size_t k = 0; k < changes.size(); ++k)
        {
            // The k-th capture happens when the counter first reaches (k+1) periods.
            const int expected = (int) std::ceil ((double) (k + 1) * period) - 1;
            EXPECT_NEAR (changes[k], expected, 1) << k;
        }
    }

    // With jitter the periods vary, but the sequence repeats after a reset and between
    // two filters, so renders are reproducible.
    {
        auto a = makeFilter (sr, 15, 0, 0.6f, 0.0f, 1.0f);
        auto b = makeFilter (sr, 15, 0, 0.6f, 0.0f, 1.0f);
        const auto x = whiteNoise (4096, 9);
        std::vector<float> first;
        for (float v : x)
        {
            float l = v, r = v, l2 = v, r2 = v;
            a.processSample (l, r);
            b.processSample (l2, r2);
            ASSERT_EQ (l, l2);
            first.push_back (l);
        }
        a.reset();
        a.update (true, 15, 0, 0.6f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
        {
            float l = x[i], r = x[i];
            a.processSample (l, r);
            ASSERT_EQ (l, first[i]);
        }
    }
}

// The FILTER unit maps p0 to the type, p4 to the slope and scales its wet output down
// as the drive rises.
TEST (FilterUnit, MapsItsValues)
{
    struct Case
    {
        float p0, p3, p4;
        int stages;
        float wetGain;
    };
    // p0 0 = Lowpass; p4 0.7 = slope 2 (four stages); p0 4.5/18 = Peak (one stage).
    const Case cases[] = { { 0.0f, 0.0f, 0.7f, 4, 1.0f }, { 4.5f / 18.0f, 1.0f, 0.9f, 1, 0.4f },
                           { 0.0f, 0.5f, 0.34f, 2, 1.0f / 1.75f }, { 1.0f, 0.0f, 1.0f, 4, 1.0f } };
    for (const auto& c : cases)
    {
        fx::FilterUnit u;
        u.prepare (48000.0);
        const float p[10] = { c.p0, 0.5f, 0.2f, c.p3, c.p4, 0, 0, 0, 0, 0 };
        u.update (p);
        EXPECT_FLOAT_EQ (u.wetGain, c.wetGain);
        if (c.p0 < 1.0f)
            EXPECT_EQ (u.filter.getStageCount(), c.stages);
        else
            EXPECT_EQ (u.filter.getCharacter().getKind(), 9); // p0 = 1 is Vowel Morph
    }
}

// A filter at rest (biquad stages empty, no glide) turns silence into silence and stays
// as it is, so the rack may skip it on a silent chunk; signal, a cut-off glide or a
// character type keep it from resting.
TEST (MultiFilterRest, RestsOnlyWhenSilenceWouldChangeNothing)
{
    juce::ScopedNoDenormals noDenormals; // as the rack runs it
    const auto settle = [] (MultiFilter& f, int limit)
    {
        for (int i = 0; i < limit && ! f.restsOnSilence(); ++i)
        {
            float l = 0.0f, r = 0.0f;
            f.processSample (l, r);
        }
        return f.restsOnSilence();
    };

    for (const int slope : { 0, 1, 2 })
    {
        SCOPED_TRACE (slope);
        auto f = makeFilter (48000.0, 0, slope, 0.4f, 0.7f);
        EXPECT_TRUE (settle (f, 48000));

        float l = 0.25f, r = -0.5f;
        f.processSample (l, r);
        EXPECT_FALSE (f.restsOnSilence());
        // The resonant tail dies away to exact zeros (denormals flush) and it rests again.
        EXPECT_TRUE (settle (f, 10 * 48000));
        for (int i = 0; i < 256; ++i)
        {
            float a = 0.0f, b = 0.0f;
            f.processSample (a, b);
            EXPECT_EQ (a, 0.0f);
            EXPECT_EQ (b, 0.0f);
        }
        EXPECT_TRUE (f.restsOnSilence());

        // A new cut-off glides: not at rest until the glide has arrived.
        f.update (true, 0, slope, 0.8f, 0.7f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_FALSE (f.restsOnSilence());
        EXPECT_TRUE (settle (f, 48000));
    }

    auto ladder = makeFilter (48000.0, 8, 0, 0.4f, 0.5f);
    EXPECT_FALSE (settle (ladder, 4800));
    MultiFilter off;
    off.prepare (48000.0);
    EXPECT_FALSE (off.restsOnSilence());
}

// A low-pass at the top of the band has poles near Nyquist: fed silence with denormals
// flushed, its stages can keep a cycle of alternating sign near the smallest normal float
// for ever. Settled after each silent block, every such filter comes to rest and gives
// exact zeros; one that is only run on silence may not (the fault the settling mends).
TEST (MultiFilterRest, SilenceAfterSoundComesToRestWithFlushedDenormals)
{
    juce::ScopedNoDenormals noDenormals; // as the rack runs it
    constexpr int block = 512;
    bool someCycled = false;
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const int slope : { 0, 1, 2 })
            for (const float cutoff : { 1.0f, 0.9f })
                for (const unsigned seed : { 1u, 2u, 3u })
                {
                    SCOPED_TRACE (juce::String (rate) + " Hz, slope " + juce::String (slope) + ", cut-off "
                                  + juce::String (cutoff) + ", seed " + juce::String (seed));
                    auto settled = makeFilter (rate, 0, slope, cutoff, 0.0f);
                    auto plain = settled;
                    auto l = whiteNoise (block, seed), r = whiteNoise (block, seed + 10);
                    auto l2 = l, r2 = r;
                    settled.processBlock (l.data(), r.data(), block);
                    plain.processBlock (l2.data(), r2.data(), block);

                    std::vector<float> zl (block), zr (block);
                    for (int b = 0; b < (int) (4.0 * rate) / block && ! settled.restsOnSilence(); ++b)
                    {
                        std::fill (zl.begin(), zl.end(), 0.0f);
                        std::fill (zr.begin(), zr.end(), 0.0f);
                        settled.processBlock (zl.data(), zr.data(), block);
                        settled.settleAfterSilence();
                    }
                    EXPECT_TRUE (settled.restsOnSilence());
                    std::fill (zl.begin(), zl.end(), 0.0f);
                    std::fill (zr.begin(), zr.end(), 0.0f);
                    settled.processBlock (zl.data(), zr.data(), block);
                    for (int i = 0; i < block; ++i)
                        ASSERT_TRUE (zl[(size_t) i] == 0.0f && zr[(size_t) i] == 0.0f) << i;

                    for (int b = 0; b < (int) (4.0 * rate) / block; ++b)
                    {
                        std::fill (zl.begin(), zl.end(), 0.0f);
                        std::fill (zr.begin(), zr.end(), 0.0f);
                        plain.processBlock (zl.data(), zr.data(), block);
                    }
                    someCycled = someCycled || ! plain.restsOnSilence();
                }
    // The fixture does show the cycle where nothing settles the states.
    EXPECT_TRUE (someCycled);
}

// The block form gives every sample bit for bit as the per-sample form, for each biquad
// type and slope, with drive, mix and pan, across a cut-off glide and a pan movement
// that settle inside a block, and for a character type (which never settles).
TEST (MultiFilterBlock, SameSamplesAsOneAtATime)
{
    struct Case
    {
        int type, slope;
        float drive, mix, pan, panMod;
    };
    std::vector<Case> cases;
    for (int type = 0; type < 8; ++type)
        for (int slope = 0; slope < 3; ++slope)
            cases.push_back ({ type, slope, 0.0f, 1.0f, 0.0f, 0.0f });
    cases.push_back ({ 0, 1, 0.7f, 1.0f, 0.0f, 0.0f });
    cases.push_back ({ 1, 2, 0.0f, 0.35f, -0.6f, 0.0f });
    cases.push_back ({ 4, 0, 0.3f, 0.8f, 0.4f, 0.5f });
    cases.push_back ({ 8, 1, 0.2f, 1.0f, 0.0f, 0.0f });
    cases.push_back ({ 10, 0, 0.0f, 0.5f, 0.3f, -0.2f });

    const auto x = whiteNoise (4 * 512, 23);
    for (const auto& c : cases)
    {
        MultiFilter one, block;
        for (auto* f : { &one, &block })
        {
            f->prepare (48000.0);
            f->update (true, c.type, c.slope, 0.3f, 0.4f, c.drive, c.mix, 0.2f, c.pan, 0.0f);
        }
        std::vector<float> l1 (x), r1 (x.rbegin(), x.rend()), l2 (l1), r2 (r1);
        for (int b = 0; b < 4; ++b)
        {
            // A new cut-off and pan modulation at the second block: both glide, then settle.
            if (b == 1)
                for (auto* f : { &one, &block })
                    f->update (true, c.type, c.slope, 0.6f, 0.4f, c.drive, c.mix, 0.2f, c.pan, c.panMod);
            const auto at = (size_t) (b * 512);
            for (size_t i = at; i < at + 512; ++i)
                one.processSample (l1[i], r1[i]);
            block.processBlock (l2.data() + at, r2.data() + at, 512);
        }
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (l1[i], l2[i]) << "type " << c.type << " slope " << c.slope << " sample " << i;
            ASSERT_EQ (r1[i], r2[i]) << "type " << c.type << " slope " << c.slope << " sample " << i;
        }
        EXPECT_EQ (one.restsOnSilence(), block.restsOnSilence());
    }
}

// A settled cascade's block of any length, from one sample on, gives every sample and the
// state after it bit for bit as the per-sample form: every slope (one, two and four
// stages), fully wet and mixed with the dry input under a pan.
TEST (MultiFilterBlock, SettledBlocksOfAnyLengthSameAsOneAtATime)
{
    const auto x = whiteNoise (2048, 77);
    for (const auto& [mix, pan] : { std::pair { 1.0f, 0.0f }, std::pair { 0.6f, -0.4f } })
    for (const int slope : { 0, 1, 2 })
        for (const int type : { 0, 1, 3, 7 })
        {
            SCOPED_TRACE (testing::Message() << "mix " << mix << " pan " << pan);
            MultiFilter one;
            one.prepare (48000.0);
            one.update (true, type, slope, 0.55f, 0.6f, 0.0f, mix, 0.3f, pan, 0.0f);
            auto block = one;
            std::vector<float> l1 (x), r1 (x.rbegin(), x.rend()), l2 (l1), r2 (r1);
            size_t at = 0;
            for (const int length : { 1, 2, 3, 4, 5, 7, 64, 129, 1, 511, 6 })
            {
                for (size_t i = at; i < at + (size_t) length; ++i)
                    one.processSample (l1[i], r1[i]);
                block.processBlock (l2.data() + at, r2.data() + at, length);
                at += (size_t) length;
            }
            for (size_t i = 0; i < at; ++i)
            {
                ASSERT_EQ (l1[i], l2[i]) << "type " << type << " slope " << slope << " sample " << i;
                ASSERT_EQ (r1[i], r2[i]) << "type " << type << " slope " << slope << " sample " << i;
            }
            // The states carry on alike: silence after it rings out the same way.
            for (int i = 0; i < 32; ++i)
            {
                float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f;
                one.processSample (a, b);
                block.processBlock (&c, &d, 1);
                ASSERT_EQ (a, c);
                ASSERT_EQ (b, d);
            }
        }
}

// A cut-off that moves at every block (a modulated filter) keeps the glide going from
// one block into the next: blocks of lengths that are no multiple of 8 end inside a
// coefficient step, a slope change lands in the middle of one, and every sample still
// equals the per-sample form.
TEST (MultiFilterBlock, EndlessGlideSameSamplesAsOneAtATime)
{
    struct Case
    {
        int type, slope;
        float drive, mix, pan, panMod;
    };
    const Case cases[] = {
        { 1, 0, 0.0f, 1.0f, 0.0f, 0.0f }, { 1, 2, 0.0f, 1.0f, 0.0f, 0.0f }, { 0, 1, 0.6f, 0.7f, 0.0f, 0.0f },
        { 5, 0, 0.0f, 1.0f, -0.3f, 0.4f }, { 3, 2, 0.2f, 0.5f, 0.5f, -0.6f }, { 7, 1, 0.0f, 1.0f, 0.0f, 0.0f },
    };
    const int lengths[] = { 37, 256, 5, 100, 1, 64, 203 };
    const auto x = whiteNoise (32 * 256, 41);
    for (const auto& c : cases)
    {
        MultiFilter one, block;
        for (auto* f : { &one, &block })
        {
            f->prepare (48000.0);
            f->update (true, c.type, c.slope, 0.3f, 0.5f, c.drive, c.mix, 0.4f, c.pan, 0.0f);
        }
        std::vector<float> l1 (x), r1 (x.rbegin(), x.rend()), l2 (l1), r2 (r1);
        size_t at = 0;
        for (int b = 0; at < x.size(); ++b)
        {
            const float cutoff = 0.45f + 0.3f * std::sin (0.7f * (float) b);
            const int slope = b == 9 ? (c.slope + 1) % 3 : c.slope;
            for (auto* f : { &one, &block })
                f->update (true, c.type, slope, cutoff, 0.5f, c.drive, c.mix, 0.4f, c.pan, b % 5 == 2 ? c.panMod : 0.0f);
            const size_t len = std::min ((size_t) lengths[b % 7], x.size() - at);
            for (size_t i = at; i < at + len; ++i)
                one.processSample (l1[i], r1[i]);
            block.processBlock (l2.data() + at, r2.data() + at, (int) len);
            at += len;
        }
        for (size_t i = 0; i < x.size(); ++i)
        {
            ASSERT_EQ (l1[i], l2[i]) << "type " << c.type << " slope " << c.slope << " sample " << i;
            ASSERT_EQ (r1[i], r2[i]) << "type " << c.type << " slope " << c.slope << " sample " << i;
        }
        EXPECT_EQ (one.getCutoffNow(), block.getCutoffNow());
    }
}
