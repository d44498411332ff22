/*
 * Checks the in-place FFT and the harmonic tables against direct sums, closed formulas and
 * measured spectra. A table's path runs from `amps` and `phases` through updateActivePartials,
 * which finds the highest partial in use, to buildMips, which fills ten levels of 2048 samples
 * plus a guard for one sample rate. Tests that write a spectrum themselves go through those steps
 * in that order. Since a level is scaled to a peak of 1, the checks compare ratios or normalised
 * shapes, not the amplitudes that were written.
 */
#include "Analysis.h"

#include "engine/voice/HarmonicTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using namespace palix;
using voicetest::harmonicAmplitude;

namespace
{
std::unique_ptr<HarmonicTable> sawTable()
{
    return std::make_unique<HarmonicTable> (makeSawHarmonicTable());
}

// Harmonics of one level whose amplitude is above -120 dB of the fundamental's.
int countPresentHarmonics (const float* level)
{
    // Counting goes on to 300, past the table's 256 partials, so leakage above the last one would
    // show as extra harmonics. The threshold hangs on the fundamental, so the level's scaling
    // drops out; a saw's weakest partial, 1/256, is far above it.
    const double fundamental = harmonicAmplitude (level, 2048, 1);
    int count = 0;
    for (int h = 1; h <= 300; ++h)
        if (harmonicAmplitude (level, 2048, h) > fundamental * 1.0e-6)
            ++count;
    return count;
}
} // namespace

TEST (FftInPlace, MatchesTheDirectTransformUnscaledWithItsSignConvention)
{
    const auto& t = fftTables2048();
    constexpr int n = 2048;
    std::mt19937 rng (7);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> re0 (n), im0 (n);
    for (int i = 0; i < n; ++i)
    {
        re0[(size_t) i] = dist (rng);
        im0[(size_t) i] = dist (rng);
    }

    for (const bool inverse : { false, true })
    {
        // fftInPlace overwrites its input, so both directions start from fresh copies.
        auto re = re0, im = im0;
        fftInPlace (re.data(), im.data(), n, t.cosTable, t.sinTable, t.bitReverse, inverse);
        const double sign = inverse ? 1.0 : -1.0;
        for (int k : { 0, 1, 5, 100, 1023, 1024, 2047 })
        {
            std::complex<double> acc {};
            for (int i = 0; i < n; ++i)
                acc += std::complex<double> (re0[(size_t) i], im0[(size_t) i])
                       * std::polar (1.0, sign * 2.0 * voicetest::pi * (double) k * i / n);
            EXPECT_NEAR (re[(size_t) k], acc.real(), 1e-9) << "bin " << k << " inverse " << inverse;
            EXPECT_NEAR (im[(size_t) k], acc.imag(), 1e-9) << "bin " << k << " inverse " << inverse;
        }
    }

    // Forward then inverse gives n times the input: no scaling either way.
    auto re = re0, im = im0;
    fftInPlace (re.data(), im.data(), n, t.cosTable, t.sinTable, t.bitReverse, false);
    fftInPlace (re.data(), im.data(), n, t.cosTable, t.sinTable, t.bitReverse, true);
    for (int i = 0; i < n; i += 97)
        EXPECT_NEAR (re[(size_t) i], n * re0[(size_t) i], 1e-9);
}

TEST (FftInPlace, WorksWithCallerTablesOfAnotherSize)
{
    constexpr int n = 8;
    double c[n / 2], s[n / 2];
    // Each index maps to its three bits read backwards: 1 = 001 goes to 100 = 4, and 3 = 011 to
    // 110 = 6.
    int br[n] = { 0, 4, 2, 6, 1, 5, 3, 7 };
    for (int k = 0; k < n / 2; ++k)
    {
        c[k] = std::cos (2 * voicetest::pi * k / n);
        s[k] = std::sin (2 * voicetest::pi * k / n);
    }
    // A size that is not a power of two is refused rather than read past the tables.
    double untouched[6] = { 1, 2, 3, 4, 5, 6 }, zeros[6] = {};
    fftInPlace (untouched, zeros, 6, c, s, br, false);
    EXPECT_EQ (untouched[5], 6.0);

    // A delta at index 1 transforms to e^(-2 pi i k / n) forward.
    double re[n] = { 0, 1, 0, 0, 0, 0, 0, 0 }, im[n] = {};
    fftInPlace (re, im, n, c, s, br, false);
    for (int k = 0; k < n; ++k)
    {
        EXPECT_NEAR (re[k], std::cos (2 * voicetest::pi * k / n), 1e-12);
        EXPECT_NEAR (im[k], -std::sin (2 * voicetest::pi * k / n), 1e-12);
    }
}

TEST (HarmonicTable, SawLevelsKeepThePartialsBelowHalfTheSampleRate)
{
    struct Case
    {
        float sampleRate;
        // Level `lvl` serves fundamentals up to 40 * 2^lvl Hz, and a partial stays only if it lies
        // strictly below half the rate there. At 48000 Hz level 2 serves 160 Hz: partial 150 would
        // sit at exactly 24000 Hz, so 149 remain. Level 1 has room for 299, but the table stops at
        // 256.
        int counts[10];
    };
    const Case cases[] = {
        { 44100.0f, { 256, 256, 137, 68, 34, 17, 8, 4, 2, 1 } },
        { 48000.0f, { 256, 256, 149, 74, 37, 18, 9, 4, 2, 1 } },
        { 96000.0f, { 256, 256, 256, 149, 74, 37, 18, 9, 4, 2 } },
    };
    auto t = sawTable();
    for (const auto& c : cases)
    {
        // The same table is rebuilt at a higher rate each time, so partials dropped before have to
        // come back from the spectrum: level 2 goes from 137 to 149 to 256.
        t->buildMips (c.sampleRate);
        for (int lvl = 0; lvl < 10; ++lvl)
        {
            EXPECT_EQ (partialsForLevel (lvl, 256, c.sampleRate), c.counts[lvl]) << c.sampleRate << " level " << lvl;
            EXPECT_EQ (countPresentHarmonics (t->level (lvl)), c.counts[lvl]) << c.sampleRate << " level " << lvl;

            // A saw's partials fall as 1/h, the level peaks at 1, the guard repeats sample 0.
            const double a1 = harmonicAmplitude (t->level (lvl), 2048, 1);
            // Level 9 at 44100 Hz keeps one partial, so there is no second to compare.
            if (c.counts[lvl] >= 2)
            {
                EXPECT_NEAR (harmonicAmplitude (t->level (lvl), 2048, 2) / a1, 0.5, 1e-5);
            }
            float peak = 0.0f;
            for (int i = 0; i < 2048; ++i)
                peak = std::max (peak, std::abs (t->level (lvl)[i]));
            EXPECT_NEAR (peak, 1.0f, 1e-6f);
            EXPECT_EQ (t->level (lvl)[2048], t->level (lvl)[0]);
        }
    }
}

TEST (HarmonicTable, StockTables)
{
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    EXPECT_EQ (sine->numPartials, 256);
    EXPECT_EQ (sine->activePartials, 1);
    // No buildMips call comes first, so the stock sine has to arrive with its levels filled. i =
    // 2048 is the guard, which the modulo compares with sample 0.
    for (int lvl = 0; lvl < 10; ++lvl)
        for (int i = 0; i <= 2048; i += 64)
            EXPECT_NEAR (sine->level (lvl)[i], std::sin (2 * voicetest::pi * (i % 2048) / 2048.0), 1e-6);

    auto saw = sawTable();
    EXPECT_EQ (saw->numPartials, 256);
    EXPECT_EQ (saw->activePartials, 256);
    // Index h - 1 holds harmonic h, so this is harmonic 3 at 1/3.
    EXPECT_EQ (saw->amps[2], 1.0f / 3.0f);
    EXPECT_EQ (saw->phases[10], 0.0f);
}

TEST (HarmonicTable, PhaseIsInCyclesOfASine)
{
    auto t = std::make_unique<HarmonicTable>();
    t->amps[2] = 0.5f;   // harmonic 3
    t->phases[2] = 0.25f; // a quarter cycle: a cosine
    t->numPartials = 16;
    t->updateActivePartials();
    // Three, though one amplitude is set: the count is the position of the highest partial in use.
    EXPECT_EQ (t->activePartials, 3);
    t->buildMips (48000.0f);
    // The amplitude of 0.5 is missing from the expected cosine because the level is scaled to a
    // peak of 1.
    for (int i = 0; i < 2048; i += 31)
        EXPECT_NEAR (t->level (0)[i], std::cos (2 * voicetest::pi * 3 * i / 2048.0), 1e-6);
}

TEST (HarmonicTable, SilentAndOutOfBandTablesAreZeros)
{
    auto t = std::make_unique<HarmonicTable>();
    t->updateActivePartials();
    EXPECT_EQ (t->activePartials, 0);
    // A level without partials has a peak of 0, which the scaling to 1 must not divide by.
    t->buildMips (44100.0f);
    for (int lvl = 0; lvl < 10; ++lvl)
        for (int i = 0; i <= 2048; ++i)
            ASSERT_EQ (t->level (lvl)[i], 0.0f);

    // At 40960 Hz level 9 serves 20480 Hz, exactly half the rate: no partial left.
    auto sine = std::make_unique<HarmonicTable> (makeSineHarmonicTable());
    sine->buildMips (40960.0f);
    EXPECT_EQ (partialsForLevel (9, 1, 40960.0f), 0);
    EXPECT_EQ (partialsForLevel (8, 1, 40960.0f), 1);
    for (int i = 0; i <= 2048; ++i)
        ASSERT_EQ (sine->level (9)[i], 0.0f);

    // An amplitude beyond numPartials is ignored.
    auto u = std::make_unique<HarmonicTable>();
    u->amps[0] = 1.0f;
    u->amps[40] = 1.0f;
    u->numPartials = 16;
    u->updateActivePartials();
    EXPECT_EQ (u->activePartials, 1);
}

TEST (HarmonicTable, NonFiniteSpectrumValuesNeverReachTheLevels)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto t = std::make_unique<HarmonicTable>();
    t->amps[0] = 1.0f;
    t->amps[1] = nan;
    t->amps[2] = inf;
    t->amps[3] = 0.5f;
    t->phases[3] = nan;
    t->amps[4] = 0.25f;
    t->phases[4] = -inf;
    t->numPartials = 8;
    t->updateActivePartials();
    EXPECT_EQ (t->activePartials, 5); // a NaN amplitude still counts as present

    t->activePartials = 100000; // a corrupt count reads no further than 256 partials
    t->buildMips (48000.0f);
    for (int lvl = 0; lvl < 10; ++lvl)
        for (int i = 0; i <= 2048; ++i)
            ASSERT_TRUE (std::isfinite (t->level (lvl)[i])) << "level " << lvl << " sample " << i;

    // The finite partials survive: harmonic 1 at twice the strength of harmonic 4.
    const double a1 = harmonicAmplitude (t->level (0), 2048, 1);
    // The NaN phase does not cost harmonic 4 its amplitude, 0.5 against 1. Harmonic 2, whose
    // amplitude was NaN, has to be absent.
    EXPECT_NEAR (harmonicAmplitude (t->level (0), 2048, 4) / a1, 0.5, 1e-5);
    EXPECT_LT (harmonicAmplitude (t->level (0), 2048, 2) / a1, 1e-6);
}
