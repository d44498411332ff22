// The NOISE source through the voice: colours, the tilt around the note's pitch,
// its glide under modulation, and the sample-and-hold crunch.
#include "SourceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace palix;
using voicetest::VoiceRig;
using namespace sourcetest;

namespace
{
constexpr double sr = 44100.0;

// One second of operator A's left bus after the attack, NOISE of `colour`.
std::vector<float> noiseOut (int colour, float tilt, float pivotHz, float crunch = 0.0f, int seconds = 2)
{
    VoiceRig rig (sr);
    fixedSource (rig, noise, pivotHz);
    rig.set (slots::ncolour, (float) colour);
    rig.set (slots::tilt, tilt);
    rig.set (slots::crunch, crunch);
    rig.noteOn (60, 127);
    const auto buses = rig.render ((int) sr * seconds + 4410);
    return slice (buses[0], 4410, (size_t) sr * (size_t) seconds);
}
} // namespace

// Octave bands of equal width in log frequency: white gains 3 dB of band power per
// octave, pink none, brown loses 3 dB (its density falls 6 dB per octave above its
// 10 Hz pole) and blue gains 6 dB.
TEST (NoiseSource, ColourSlopes)
{
    struct Case
    {
        const char* name;
        int colour;
        double dbPerOctave;
    };
    const Case cases[] = { { "WHITE", 0, 3.0 }, { "PINK", 1, 0.0 }, { "BROWN", 2, -3.0 }, { "BLUE", 3, 6.0 } };
    for (const auto& c : cases)
    {
        const auto psd = welch (noiseOut (c.colour, 0.0f, 440.0f, 0.0f, 8));
        const double base = bandDensity (psd, 200.0, 400.0, sr) * 200.0;
        for (double lo = 400.0; lo < 6400.0; lo *= 2.0)
        {
            const double octaves = std::log2 (lo / 200.0);
            const double power = bandDensity (psd, lo, 2.0 * lo, sr) * lo;
            EXPECT_NEAR (powerDb (power / base), c.dbPerOctave * octaves, 1.0) << c.name << " band from " << lo << " Hz";
        }
    }
}

// Power change in lo..hi Hz of the tilt split: a one-pole low-pass at the pivot
// (coefficient 1 - exp(-2 pi pivot / sr)) whose low part (tilt > 0) or high part
// (tilt < 0) is scaled by 10^(-24 |tilt| / 20).
static double splitResponseDb (double tilt, double pivot, double lo, double hi)
{
    const double c = 1.0 - std::exp (-2.0 * voicetest::pi * pivot / sr);
    const double g = std::pow (10.0, -24.0 * std::abs (tilt) / 20.0);
    double sum = 0.0;
    int count = 0;
    for (double f = lo; f <= hi; f += (hi - lo) / 200.0, ++count)
    {
        const std::complex<double> z1 = std::polar (1.0, -2.0 * voicetest::pi * f / sr);
        const std::complex<double> low = c / (1.0 - (1.0 - c) * z1);
        const std::complex<double> h = tilt > 0 ? g * low + (1.0 - low) : low + g * (1.0 - low);
        sum += std::norm (h);
    }
    return powerDb (sum / count);
}

// The same noise with and without tilt: +1 cuts the lows well below the pivot by
// 24 dB and leaves the highs; -1 does the reverse; 0.5 cuts by 12 dB.
TEST (NoiseSource, TiltCutsTheOtherSideOfThePivot)
{
    struct Case
    {
        float tilt, pivot;
        double lowDb, highDb; // the change of the 20-50 Hz and 12-18 kHz bands, near enough
    };
    const Case cases[] = {
        { 1.0f, 2000.0f, -24.0, 0.0 },
        { 0.5f, 2000.0f, -12.0, 0.0 },
        { -1.0f, 200.0f, 0.0, -24.0 },
        { -0.5f, 200.0f, 0.0, -12.0 },
    };
    const auto plainPsd = welch (noiseOut (0, 0.0f, 1000.0f, 0.0f, 8));
    for (const auto& c : cases)
    {
        const auto psd = welch (noiseOut (0, c.tilt, c.pivot, 0.0f, 8));
        const double low = powerDb (bandDensity (psd, 20.0, 50.0, sr) / bandDensity (plainPsd, 20.0, 50.0, sr));
        const double high = powerDb (bandDensity (psd, 12000.0, 18000.0, sr) / bandDensity (plainPsd, 12000.0, 18000.0, sr));
        EXPECT_NEAR (low, c.lowDb, 2.0) << "tilt " << c.tilt;
        EXPECT_NEAR (high, c.highDb, 2.0) << "tilt " << c.tilt;
        EXPECT_NEAR (low, splitResponseDb (c.tilt, c.pivot, 20.0, 50.0), 0.3) << "tilt " << c.tilt;
        EXPECT_NEAR (high, splitResponseDb (c.tilt, c.pivot, 12000.0, 18000.0), 0.3) << "tilt " << c.tilt;
    }
}

// Tilt 0 passes the colour untouched: the output is the same noise whatever the
// pivot (the note's pitch).
TEST (NoiseSource, NoTiltIgnoresThePitch)
{
    const auto a = noiseOut (1, 0.0f, 100.0f, 0.0f, 1), b = noiseOut (1, 0.0f, 1900.0f, 0.0f, 1);
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
}

// A modulated tilt glides over the block and then stays at its new value: long
// after a jump from 0 to 0.5 the lows sit 12 dB down, as with a fixed tilt of 0.5.
TEST (NoiseSource, ModulatedTiltSettlesAtItsTarget)
{
    auto render = [] (bool modulate)
    {
        VoiceRig rig (sr);
        fixedSource (rig, noise, 2000.0f);
        rig.set (slots::tilt, modulate ? 0.0f : 0.5f);
        rig.noteOn (60, 127);
        rig.render (4096);
        if (modulate)
            rig.voice->modValues[dests::tilt] = 0.25f; // +2 x 0.25 of tilt
        return slice (rig.render ((int) sr * 8 + 4096)[0], 4096, (size_t) sr * 8);
    };
    const auto plain = welch (noiseOut (0, 0.0f, 2000.0f, 0.0f, 8));
    const auto modulated = welch (render (true));
    const auto fixed = welch (render (false));
    const double modLow = powerDb (bandDensity (modulated, 20.0, 50.0, sr) / bandDensity (plain, 20.0, 50.0, sr));
    const double fixedLow = powerDb (bandDensity (fixed, 20.0, 50.0, sr) / bandDensity (plain, 20.0, 50.0, sr));
    EXPECT_NEAR (modLow, -12.0, 1.0);
    EXPECT_NEAR (fixedLow, -12.0, 1.0);
}

// Crunch holds each value for 1/r s, r = 22050 * 0.0045351475^crunch: from 22050 Hz
// at the smallest crunch to 100 Hz at 1; 0 holds nothing. Key tracking of crunch
// moves the rate by its semitones.
TEST (NoiseSource, CrunchHoldRate)
{
    struct Case
    {
        float crunch, keyTrack;
        double holdsPerSecond;
    };
    const double semisPerUnit = 12.0 * std::log2 (220.5);
    const Case cases[] = {
        { 0.0f, 0.0f, sr },
        { 0.0001f, 0.0f, 22050.0 * std::pow (0.0045351475, 0.0001) },
        { 0.5f, 0.0f, 22050.0 * std::sqrt (0.0045351475) },
        { 1.0f, 0.0f, 100.0 },
        { 1.0f, (float) (0.5 * semisPerUnit), 22050.0 * std::sqrt (0.0045351475) },
        { 0.5f, (float) (-0.25 * semisPerUnit), 22050.0 * std::pow (0.0045351475, 0.75) },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (sr);
        fixedSource (rig, noise, 440.0f);
        rig.set (slots::crunch, c.crunch);
        rig.voice->keyTrack.amounts[4] = c.keyTrack;
        rig.noteOn (60, 127);
        const auto x = slice (rig.render ((int) sr + 4410)[0], 4410, (size_t) sr);
        int changes = 0;
        for (size_t i = 1; i < x.size(); ++i)
            changes += x[i] != x[i - 1] ? 1 : 0;
        EXPECT_NEAR ((double) changes, c.holdsPerSecond, 0.01 * c.holdsPerSecond + 2.0)
            << "crunch " << c.crunch << " key " << c.keyTrack;
    }
}

// A note stolen just after its tilt glided to a new value fades out in the tail with
// that tilt still applied: the tail goes on exactly as the note would have, faded.
TEST (NoiseSource, TailKeepsTheTiltItGlidedTo)
{
    auto prepare = [] (VoiceRig& rig)
    {
        fixedSource (rig, noise, 2000.0f);
        rig.noteOn (60, 127);
        rig.render (4096);
        rig.voice->modValues[dests::tilt] = 0.5f; // tilt 0 -> 1, gliding over the next block
        rig.render (256, 256);
    };
    VoiceRig stolen (sr), untouched (sr);
    prepare (stolen);
    prepare (untouched);

    stolen.set (slot::ampAttack + 0, 10.0f); // the new note hardly sounds in 5 ms
    stolen.noteOn (72, 127);
    ASSERT_EQ (stolen.voice->getCurrentlyPlayingNote(), 72);
    const int fade = stolen.voice->tailLength;
    const auto x = stolen.render (256, 256)[0];
    const auto y = untouched.render (256, 256)[0];
    double worst = 0.0, loudest = 0.0;
    for (int i = 0; i < fade; ++i)
    {
        const double expected = (double) y[(size_t) i] * (double) (fade - i) / fade;
        worst = std::max (worst, std::abs ((double) x[(size_t) i] - expected));
        loudest = std::max (loudest, std::abs (expected));
    }
    EXPECT_LT (worst, 0.01 * loudest);
    EXPECT_GT (loudest, 0.05);
}
