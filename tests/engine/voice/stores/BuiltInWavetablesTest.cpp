/*
 * Checks the built-in spectrum banks and the wave presets directly on their partials, without
 * rendering sound. A bank is a list of frames with 256 amplitudes and phases; partial k sits at
 * index k - 1, and phases are counted in cycles from 0 up to but not including 1. Most expected
 * amplitudes come from the Fourier series of the shape. The preset tests fill two arrays with
 * fillWavePreset, sometimes disturb them, and ask matchWavePreset for the number, where 0 means no
 * match.
 */
#include "engine/voice/BuiltInWavetables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace palix;
using namespace palix::wt;

namespace
{
constexpr double pi = 3.14159265358979323846;

// Takes the short way round the cycle, for phases from 0 to 1: 0.99999 and 0 are 0.00001 apart.
// Rounding can leave a phase meant as 0 on either side of the wrap.
float phaseDistance (float a, float b)
{
    const float d = std::abs (a - b);
    return std::min (d, 1.0f - d);
}
} // namespace

TEST (BuiltInBanks, EveryBankHas64FiniteFramesWithSoundingPartials)
{
    for (int bank = 0; bank < kNumBanks; ++bank)
    {
        const auto frames = makeBuiltInBank (bank);
        ASSERT_EQ (frames.size(), 64u) << bank;
        for (size_t f = 0; f < frames.size(); ++f)
        {
            float loudest = 0.0f;
            for (int k = 0; k < 256; ++k)
            {
                const float a = frames[f].amps[k], p = frames[f].phases[k];
                ASSERT_TRUE (std::isfinite (a) && a >= 0.0f) << bank << "/" << f << "/" << k;
                ASSERT_TRUE (p >= 0.0f && p < 1.0f) << bank << "/" << f << "/" << k;
                loudest = std::max (loudest, a);
            }
            EXPECT_GT (loudest, 0.01f) << bank << "/" << f;
        }
    }
    // The frames move: first and last frame differ in every bank.
    for (int bank = 0; bank < kNumBanks; ++bank)
    {
        const auto frames = makeBuiltInBank (bank);
        EXPECT_NE (std::memcmp (&frames.front(), &frames.back(), sizeof (SpectrumFrame)), 0) << bank;
    }
}

TEST (BuiltInBanks, BasicMorphsSineTriangleSawSquareAndUserAnswersWithIt)
{
    const auto basic = makeBuiltInBank (0);
    const auto user = makeBuiltInBank (kUserBank);
    EXPECT_EQ (std::memcmp (basic.data(), user.data(), basic.size() * sizeof (SpectrumFrame)), 0);

    // The shapes sit at frames 0, 21, 42 and 63, which splits the bank into three morphs of 21
    // steps.
    for (int k = 1; k <= 256; ++k)
    {
        const bool odd = (k & 1) != 0;
        EXPECT_FLOAT_EQ (basic[0].amps[k - 1], k == 1 ? 1.0f : 0.0f) << k;
        EXPECT_NEAR (basic[21].amps[k - 1], odd ? 1.0f / (float) (k * k) : 0.0f, 1.0e-6f) << k;
        if (odd && k > 1)
        {
            // A triangle's odd partials alternate in sign, and a minus sign is stored as half a
            // cycle: k = 3 gives 1 % 2 = 1 and phase 0.5, k = 5 gives 2 % 2 = 0 and phase 0.
            EXPECT_FLOAT_EQ (basic[21].phases[k - 1], ((k - 1) / 2) % 2 == 1 ? 0.5f : 0.0f) << k;
        }
        EXPECT_NEAR (basic[42].amps[k - 1], 1.0f / (float) k, 1.0e-6f) << k;
        EXPECT_NEAR (basic[63].amps[k - 1], odd ? 1.0f / (float) k : 0.0f, 1.0e-6f) << k;
    }
}

TEST (BuiltInBanks, ShapesOfSawSweepPwmResoAndSync)
{
    const auto sweep = makeBuiltInBank (2);
    for (int k = 1; k <= 256; ++k)
    {
        EXPECT_EQ (sweep[0].amps[k - 1], k == 1 ? 1.0f : 0.0f) << k;
        EXPECT_FLOAT_EQ (sweep[63].amps[k - 1], 1.0f / (float) k) << k;
    }

    // PWM frame 0 is a square: odd partials 2 / (pi k), phase a quarter cycle.
    const auto pwm = makeBuiltInBank (1);
    for (int k = 1; k <= 15; k += 2)
    {
        EXPECT_NEAR (pwm[0].amps[k - 1], 2.0 / (pi * k), 1.0e-5) << k;
        EXPECT_TRUE (pwm[0].phases[k - 1] == 0.25f || pwm[0].phases[k - 1] == 0.75f) << k;
        // Index k holds partial k + 1, so with k odd this reads the even partials, which a square
        // lacks.
        EXPECT_NEAR (pwm[0].amps[k], 0.0f, 1.0e-6f) << k + 1;
    }

    // RESO frame 0: R = 2, so harmonic 2 sits on the resonance (amplitude 8 / k).
    const auto reso = makeBuiltInBank (10);
    EXPECT_NEAR (reso[0].amps[1], 4.0f, 1.0e-4f);
    EXPECT_GT (reso[0].amps[1], reso[0].amps[0]);
    EXPECT_GT (reso[0].amps[1], reso[0].amps[2]);

    // SYNC frame 0 is one saw falling from 1 to -1: partial k = 2 / (pi k), phase 0.
    const auto sync = makeBuiltInBank (11);
    for (int k = 1; k <= 64; ++k)
    {
        EXPECT_NEAR (sync[0].amps[k - 1], 2.0 / (pi * k), 1.0e-5) << k;
        EXPECT_LT (phaseDistance (sync[0].phases[k - 1], 0.0f), 1.0e-5f) << k;
    }
}

TEST (BuiltInBanks, GritStartsAsAFinelySteppedInvertedSine)
{
    // At position 0 the fold leaves -sin(2 pi x) held over 512 steps, unquantised:
    // partial 1 at sinc(pi / 512) with half a cycle of phase, nothing else below 256.
    const auto grit = makeBuiltInBank (9);
    EXPECT_NEAR (grit[0].amps[0], std::sin (pi / 512) / (pi / 512), 1.0e-5);
    EXPECT_LT (phaseDistance (grit[0].phases[0], 0.5f), 1.0e-5f);
    // A hold over 512 steps puts its first images at partials 511 and 513, above the 256 a frame
    // stores.
    for (int k = 2; k <= 256; ++k)
        EXPECT_LT (grit[0].amps[k - 1], 1.0e-4f) << k;
    // Later frames are quantised and folded harder: more partials appear.
    int present = 0;
    for (int k = 2; k <= 256; ++k)
        present += grit[63].amps[k - 1] > 1.0e-3f ? 1 : 0;
    EXPECT_GT (present, 10);
}

TEST (BuiltInBanks, CurveHarmonicsOfASquareCycle)
{
    // +1 over the first half, -1 over the second: odd partials 4 / (pi k), phase 0.
    SpectrumFrame f;
    // Two points at x = 0.5 make the vertical jump from 1 to -1.
    addCurveHarmonics (f, { { 0.0, 1.0 }, { 0.5, 1.0 }, { 0.5, -1.0 }, { 1.0, -1.0 } }, 1.0);
    for (int k = 1; k <= 256; ++k)
    {
        const bool odd = (k & 1) != 0;
        EXPECT_NEAR (f.amps[k - 1], odd ? 4.0 / (pi * k) : 0.0, 1.0e-5) << k;
        if (odd)
        {
            EXPECT_LT (phaseDistance (f.phases[k - 1], 0.0f), 1.0e-4f) << k;
        }
    }

    SpectrumFrame untouched;
    // A single point spans no segment, so nothing is added to the frame.
    addCurveHarmonics (untouched, { { 0.0, 1.0 } }, 1.0);
    EXPECT_EQ (untouched.amps[0], 0.0f);
}

TEST (BuiltInBanks, SetPartialFoldsTheSignIntoThePhaseAndIgnoresBadInput)
{
    SpectrumFrame f;
    // The minus sign adds half a cycle: 0.75 + 0.5 = 1.25, which wraps to 0.25.
    setPartial (f, 3, -0.5f, 0.75f);
    EXPECT_EQ (f.amps[2], 0.5f);
    EXPECT_FLOAT_EQ (f.phases[2], 0.25f);
    // Partials are numbered 1 to 256; 0 and 257 would land at indices -1 and 256, outside the
    // arrays.
    setPartial (f, 0, 1.0f, 0.0f);
    setPartial (f, 257, 1.0f, 0.0f);
    setPartial (f, 4, std::numeric_limits<float>::quiet_NaN(), 0.0f);
    EXPECT_EQ (f.amps[3], 0.0f);
}

//==============================================================================
TEST (WavePresets, EachPresetIsRecognisedAndNamed)
{
    float amps[256], phases[256];
    for (int p = 1; p <= kNumWavePresets; ++p)
    {
        // The arrays start uninitialised, so the fill has to write all 256 amplitudes, zeros
        // included, before they are matched and compared.
        fillWavePreset (p, amps, phases);
        const int found = matchWavePreset (amps, phases);
        ASSERT_GE (found, 1) << p;
        ASSERT_LE (found, p) << p;
        if (found != p) // only an earlier preset with the very same spectrum may win
        {
            float a2[256], p2[256];
            fillWavePreset (found, a2, p2);
            EXPECT_EQ (std::memcmp (amps, a2, sizeof (amps)), 0) << p;
        }
        EXPECT_TRUE (std::all_of (amps, amps + 256, [] (float a) { return a >= 0.0f && a <= 1.0f; })) << p;
    }
    EXPECT_EQ (wavePresetName (1), "Sine");
    EXPECT_EQ (wavePresetName (5), "Sawtooth");
    EXPECT_EQ (wavePresetName (26), "1+8");
    EXPECT_EQ (wavePresetName (33), "10th Formant");
    EXPECT_EQ (wavePresetName (0), "CUSTOM");

    // A number beyond the last preset fills the sine, which then matches as preset 1.
    fillWavePreset (99, amps, phases);
    EXPECT_EQ (matchWavePreset (amps, phases), 1);
}

TEST (WavePresets, MatchingToleranceAndPhaseWrap)
{
    float amps[256], phases[256];
    fillWavePreset (5, amps, phases);
    amps[10] += 2.0e-4f;
    EXPECT_EQ (matchWavePreset (amps, phases), 0);

    fillWavePreset (5, amps, phases);
    // These phases lie 0.00005 below and 0.00004 above a whole cycle. A plain difference would put
    // the first almost a full cycle away from 0.
    phases[0] = 0.99995f;
    phases[1] = 0.00004f;
    EXPECT_EQ (matchWavePreset (amps, phases), 5);

    fillWavePreset (1, amps, phases);
    phases[7] = 0.3f; // the sine has no partial 8: its phase does not matter
    EXPECT_EQ (matchWavePreset (amps, phases), 1);

    fillWavePreset (4, amps, phases);
    // Comparisons with NaN are false, so a matcher that merely looked for differences above the
    // tolerance would let this through.
    amps[1] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ (matchWavePreset (amps, phases), 0);
}
