// The FORMANT source: the vowel bands, their peaks in the rendered spectrum, the
// constant output level, and a vowel change that glides over the block.
#include "SourceRig.h"

#include "engine/voice/FormantSource.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using voicetest::VoiceRig;
using namespace sourcetest;

namespace
{
// The vowel table: formant frequencies, bandwidths (Hz) and levels (dB).
struct VowelRow
{
    double f[5], bw[5], db[5];
};
const VowelRow vowelTable[5] = {
    { { 730, 1090, 2440, 3400, 4000 }, { 90, 110, 160, 200, 250 }, { -1, -5, -28, -36, -42 } },
    { { 530, 1840, 2480, 3500, 4100 }, { 70, 100, 160, 200, 250 }, { -2, -17, -24, -34, -40 } },
    { { 270, 2290, 3010, 3600, 4200 }, { 60, 100, 170, 200, 250 }, { -4, -24, -28, -34, -40 } },
    { { 570, 840, 2410, 3300, 3900 }, { 80, 100, 160, 200, 250 }, { 0, -7, -34, -40, -46 } },
    { { 300, 870, 2240, 3300, 3900 }, { 65, 90, 150, 200, 250 }, { -3, -19, -43, -46, -50 } },
};

struct FormantSettings
{
    float vowel = 0.0f, shift = 0.0f, resonance = 1.0f / 3.0f, breath = 0.0f;
};

std::vector<float> formantOut (double sr, float hz, const FormantSettings& s, int samples)
{
    VoiceRig rig (sr);
    fixedSource (rig, formant, hz);
    rig.set (slots::vowel, s.vowel);
    rig.set (slots::fshift, s.shift);
    rig.set (slots::fres, s.resonance);
    rig.set (slots::breath, s.breath);
    rig.noteOn (60, 127);
    return rig.render (samples)[0];
}
} // namespace

// Bands between two vowels interpolate in log frequency (bandwidths and levels
// linearly); the shift moves frequencies and bandwidths together; resonance 0
// doubles the bandwidths and 1 makes them a quarter; the sample rate bounds both.
TEST (FormantSource, Bands)
{
    struct Case
    {
        float vowel, shift, resonance, sr;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f / 3.0f, 44100.0f }, { 2.5f, 0.0f, 1.0f / 3.0f, 44100.0f }, { 4.0f, 12.0f, 0.0f, 48000.0f },
        { 1.25f, -7.0f, 1.0f, 44100.0f },      { 3.0f, 24.0f, 0.5f, 16000.0f },       { 0.5f, -48.0f, 0.0f, 44100.0f },
    };
    for (const auto& c : cases)
    {
        const auto bands = makeFormantBands (c.vowel, c.shift, c.resonance, c.sr);
        const int v = std::min ((int) c.vowel, 3);
        const double t = c.vowel - (float) v, m = std::pow (2.0, c.shift / 12.0), g = std::pow (2.0, 1.0 - 3.0 * c.resonance);
        const auto& a = vowelTable[v];
        const auto& b = vowelTable[v + 1];
        const double f1 = std::pow (a.f[0], 1.0 - t) * std::pow (b.f[0], t);
        for (int i = 0; i < 5; ++i)
        {
            const double F = std::pow (a.f[i], 1.0 - t) * std::pow (b.f[i], t);
            const double bw = a.bw[i] + (b.bw[i] - a.bw[i]) * t, db = a.db[i] + (b.db[i] - a.db[i]) * t;
            EXPECT_NEAR (bands.frequency[i], std::clamp (F * m, 40.0, 0.45 * c.sr), 1e-3 * F) << c.vowel << " band " << i;
            EXPECT_NEAR (bands.bandwidth[i], std::clamp (bw * m * g, 8.0, 0.225 * c.sr), 1e-3 * bw) << c.vowel << " band " << i;
            const double gain = std::pow (10.0, std::min (20.0 * std::log10 (F / f1) + db, 6.0) / 20.0);
            EXPECT_NEAR (bands.gain[i], gain, 1e-4 * gain) << c.vowel << " band " << i;
        }
    }
    // Halfway between I and O: the geometric mean of their first formants.
    EXPECT_NEAR (makeFormantBands (2.5f, 0.0f, 0.5f, 44100.0f).frequency[0], std::sqrt (270.0 * 570.0), 0.05);
}

// The rendered saw shows the vowel's first two formants: the response (output
// harmonic over saw harmonic) peaks at the harmonic nearest each formant and dips
// at least 6 dB between them.
TEST (FormantSource, RenderedFormantPeaks)
{
    const double sr = 44100.0, f0 = 50.0;
    struct Case
    {
        float vowel, shift;
    };
    const Case cases[] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 2.0f, 0.0f }, { 3.0f, 0.0f }, { 4.0f, 0.0f }, { 2.0f, 12.0f },
                           { 2.5f, 0.0f } };
    for (const auto& c : cases)
    {
        FormantSettings s;
        s.vowel = c.vowel;
        s.shift = c.shift;
        const auto x = slice (formantOut (sr, (float) f0, s, (int) sr * 2), (size_t) sr / 2, (size_t) sr);
        auto response = [&] (int k)
        {
            return voicetest::amplitudeAt (x, k * f0, sr) / (2.0 / (k * voicetest::pi));
        };
        const auto bands = makeFormantBands (c.vowel, c.shift, 1.0f / 3.0f, (float) sr);
        const int k1 = (int) std::lround (bands.frequency[0] / f0), k2 = (int) std::lround (bands.frequency[1] / f0);
        const int mid = (k1 + k2) / 2;
        for (const int k : { k1, k2 })
        {
            EXPECT_GT (response (k), response (k - 2)) << "vowel " << c.vowel << " harmonic " << k;
            EXPECT_GT (response (k), response (k + 2)) << "vowel " << c.vowel << " harmonic " << k;
            EXPECT_GT (voicetest::decibels (response (k) / response (mid)), 6.0) << "vowel " << c.vowel << " harmonic " << k;
        }
    }
}

// The bank's gain follows the vowel, resonance and pitch so that the output keeps
// about the same level; breath blends in noise of the saw's loudness.
TEST (FormantSource, LevelHeldConstant)
{
    const double sr = 48000.0;
    struct Case
    {
        float hz;
        FormantSettings s;
    };
    const Case cases[] = {
        { 110.0f, { 0.0f, 0.0f, 1.0f / 3.0f, 0.0f } }, { 110.0f, { 2.0f, 0.0f, 1.0f / 3.0f, 0.0f } },
        { 110.0f, { 4.0f, 0.0f, 1.0f, 0.0f } },        { 110.0f, { 1.0f, 0.0f, 0.0f, 0.0f } },
        { 440.0f, { 3.0f, 0.0f, 1.0f / 3.0f, 0.0f } }, { 55.0f, { 1.5f, 5.0f, 0.7f, 0.0f } },
        { 880.0f, { 0.0f, -10.0f, 1.0f / 3.0f, 0.0f } }, { 110.0f, { 0.0f, 0.0f, 1.0f / 3.0f, 1.0f } },
        { 220.0f, { 2.0f, 0.0f, 0.8f, 0.5f } },
    };
    for (const auto& c : cases)
    {
        const auto x = slice (formantOut (sr, c.hz, c.s, (int) sr), (size_t) sr / 4, (size_t) sr / 2);
        EXPECT_NEAR (voicetest::decibels (rms (x) / 0.42), 0.0, 2.5)
            << c.hz << " Hz, vowel " << c.s.vowel << ", resonance " << c.s.resonance << ", breath " << c.s.breath;
    }
}

// A note takes the vowel set since the previous note, even at the same pitch.
TEST (FormantSource, NewNoteTakesTheNewVowel)
{
    const double sr = 44100.0, f0 = 50.0;
    VoiceRig rig (sr);
    fixedSource (rig, formant, (float) f0);
    rig.set (slots::vowel, 2.0f); // I: first formant at 270 Hz
    rig.noteOn (60, 127);
    rig.render (22050);
    rig.noteOff (60);
    rig.render (22050);
    ASSERT_LT (rig.voice->getCurrentlyPlayingNote(), 0);

    rig.set (slots::vowel, 0.0f); // A: first formant at 730 Hz
    rig.noteOn (60, 127);
    const auto x = slice (rig.render ((int) sr + 11025)[0], 11025, (size_t) sr);
    auto response = [&] (double hz) { return voicetest::amplitudeAt (x, hz, sr) * hz; };
    EXPECT_GT (voicetest::decibels (response (700.0) / response (300.0)), 10.0);
}

// A vowel change inside a note glides over the block instead of jumping: the first
// block after the change still sounds mostly like the old vowel, and the next ones
// like the new one.
TEST (FormantSource, VowelChangeGlidesOverTheBlock)
{
    const double sr = 44100.0;
    const int block = 4410; // 100 ms
    VoiceRig rig (sr);
    fixedSource (rig, formant, 100.0f);
    rig.set (slots::vowel, 2.0f); // I: 270 and 2290 Hz
    rig.noteOn (60, 127);
    rig.render (2 * block, block);
    rig.set (slots::vowel, 0.0f); // A: 730 and 1090 Hz
    const auto x = rig.render (3 * block, block)[0];
    auto energyNear = [&] (size_t from, size_t length, double hz)
    {
        return voicetest::amplitudeAt (slice (x, from, length), hz, sr);
    };
    // The 300 Hz harmonic (near I's first formant) against the 700 Hz one (near A's).
    auto balance = [&] (size_t from, size_t length)
    {
        return voicetest::decibels (energyNear (from, length, 300.0) / energyNear (from, length, 700.0));
    };
    const double early = balance (0, block / 4), late = balance (3 * block / 4, block / 4), after = balance (2 * block, block);
    EXPECT_GT (early, late + 6.0);
    EXPECT_GT (late, after - 3.0);
    EXPECT_LT (after, -10.0);
    EXPECT_GT (early, 0.0);
}
