// The PLUCK source through the voice: tuning and its limits, the decay time, the
// pick-position comb, the excitations, the legato re-pluck and the tail's own
// delay lines.
#include "SourceRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

using namespace palix;
using voicetest::VoiceRig;
using namespace sourcetest;

namespace
{
struct PluckSettings
{
    float decay = 1.5f, bright = 0.5f, pick = 0.0f, stretch = 0.0f;
    int excite = 0;
};

void pluckSource (VoiceRig& rig, float hz, const PluckSettings& p, int op = 0)
{
    fixedSource (rig, pluck, hz, op);
    rig.set (slots::pdecay + op, p.decay);
    rig.set (slots::pbright + op, p.bright);
    rig.set (slots::ppick + op, p.pick);
    rig.set (slots::pstretch + op, p.stretch);
    rig.set (slots::pexcite + op, (float) p.excite);
}

std::vector<float> pluckOut (double sr, float hz, const PluckSettings& p, int samples)
{
    VoiceRig rig (sr);
    pluckSource (rig, hz, p);
    rig.noteOn (60, 127);
    return rig.render (samples)[0];
}

double cents (double measured, double expected) { return 1200.0 * std::log2 (measured / expected); }
} // namespace

// The string sounds at its pitch; below 20 Hz it is tuned as 20 Hz, above a
// sample rate / 8 as sample rate / 8.
TEST (PluckSource, Tuning)
{
    struct Case
    {
        double sr;
        float hz;
        double expected;
    };
    const Case cases[] = {
        { 44100.0, 110.0f, 110.0 },   { 44100.0, 440.0f, 440.0 },     { 44100.0, 1234.5f, 1234.5 },
        { 96000.0, 440.0f, 440.0 },   { 48000.0, 3000.0f, 3000.0 },   { 44100.0, 12.0f, 20.0 },
        { 44100.0, 8000.0f, 5512.5 }, { 96000.0, 15000.0f, 12000.0 },
    };
    for (const auto& c : cases)
    {
        PluckSettings p;
        p.decay = 20.0f;
        const auto x = pluckOut (c.sr, c.hz, p, (int) (c.sr * 1.2));
        const auto window = (size_t) (c.sr * 0.2);
        // The phase gained over a gap short enough to stay inside half a cycle of a
        // 20-cent error.
        const auto gap = (size_t) std::min (c.sr * 0.4, c.sr / (c.expected * 0.025));
        const double f = measuredFrequency (x, (size_t) (c.sr * 0.1), window, gap, c.expected, c.sr);
        EXPECT_NEAR (cents (f, c.expected), 0.0, 2.0) << c.hz << " Hz at " << c.sr;
    }
}

// The fundamental falls 60 dB in the decay time at C4; the time scales with the
// square root of C4 / f. A decay of 0 is taken as 5 ms.
TEST (PluckSource, DecayTime)
{
    struct Case
    {
        float hz, decay;
        double dbPerSecond;
    };
    const double c4 = 261.6256;
    const Case cases[] = {
        { (float) c4, 1.0f, 60.0 },
        { (float) c4, 0.5f, 120.0 },
        { (float) (2.0 * c4), 1.0f, 60.0 / std::sqrt (0.5) },
        { (float) (0.5 * c4), 2.0f, 30.0 / std::sqrt (2.0) },
    };
    const double sr = 48000.0;
    for (const auto& c : cases)
    {
        PluckSettings p;
        p.decay = c.decay;
        p.bright = 0.8f;
        const auto x = pluckOut (sr, c.hz, p, (int) (sr * 0.6));
        const auto window = (size_t) (sr * 0.05);
        const double a1 = voicetest::amplitudeAt (slice (x, (size_t) (sr * 0.1), window), c.hz, sr);
        const double a2 = voicetest::amplitudeAt (slice (x, (size_t) (sr * 0.4), window), c.hz, sr);
        const double rate = -voicetest::decibels (a2 / a1) / 0.3;
        EXPECT_NEAR (rate / c.dbPerSecond, 1.0, 0.05) << c.hz << " Hz, decay " << c.decay;
    }

    PluckSettings zero, fiveMs;
    zero.decay = 0.0f;
    fiveMs.decay = 0.005f;
    const auto a = pluckOut (sr, 440.0f, zero, 2048), b = pluckOut (sr, 440.0f, fiveMs, 2048);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i], b[i]) << i;
    EXPECT_GT (voicetest::peakAbs (a), 0.01);
}

// The pick position runs from the bridge (0) to the middle of the string (1): the
// comb sits at pick / 2 of a period. At the middle it cancels the even harmonics, at
// 0.5 (a quarter period) every fourth; a position that rounds to 0 (below 0.005)
// is no comb at all.
TEST (PluckSource, PickPositionComb)
{
    const double sr = 44100.0;
    const float hz = 441.0f; // a period of 100 samples
    struct Case
    {
        float pick;
        int cancelledEvery; // harmonics k with k % cancelledEvery == 0 vanish; 0 = none
    };
    const Case cases[] = { { 0.0f, 0 }, { 1.0f, 2 }, { 0.5f, 4 }, { 0.004f, 0 } };
    PluckSettings plain;
    plain.excite = 1;
    plain.decay = 5.0f;
    plain.bright = 1.0f;
    const auto reference = pluckOut (sr, hz, plain, 22050);
    for (const auto& c : cases)
    {
        PluckSettings p = plain;
        p.pick = c.pick;
        const auto x = pluckOut (sr, hz, p, 22050);
        const auto seg = slice (x, 4410, 8820);
        double h[9] {};
        for (int k = 1; k <= 8; ++k)
            h[k] = voicetest::amplitudeAt (seg, k * (double) hz, sr);
        if (c.cancelledEvery == 0)
        {
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (x[i], reference[i]) << "pick " << c.pick << " sample " << i;
            continue;
        }
        double loudest = 0.0;
        for (int k = 1; k <= 8; ++k)
            if (k % c.cancelledEvery != 0)
                loudest = std::max (loudest, h[k]);
        for (int k = 1; k <= 8; ++k)
            if (k % c.cancelledEvery == 0)
                EXPECT_LT (h[k], 5e-3 * loudest) << "pick " << c.pick << " harmonic " << k;
            else
                EXPECT_GT (h[k], 0.1 * loudest) << "pick " << c.pick << " harmonic " << k;
    }
}

// Every note of a CLICK pluck sounds the same; NOISE bursts differ from note to note.
TEST (PluckSource, ExcitationsAcrossNotes)
{
    struct Case
    {
        int excite;
        bool identical;
    };
    const Case cases[] = { { 0, false }, { 1, true } };
    for (const auto& c : cases)
    {
        VoiceRig rig (44100.0);
        PluckSettings p;
        p.excite = c.excite;
        p.decay = 0.3f;
        pluckSource (rig, 330.0f, p);
        rig.noteOn (60, 127);
        const auto first = rig.render (4096)[0];
        rig.noteOff (60);
        rig.render (44100);
        ASSERT_LT (rig.voice->getCurrentlyPlayingNote(), 0);
        rig.noteOn (60, 127);
        const auto second = rig.render (4096)[0];
        double difference = 0.0;
        for (size_t i = 0; i < first.size(); ++i)
            difference = std::max (difference, (double) std::abs (first[i] - second[i]));
        if (c.identical)
            EXPECT_EQ (difference, 0.0) << "excite " << c.excite;
        else
            EXPECT_GT (difference, 0.01) << "excite " << c.excite;
        EXPECT_GT (voicetest::peakAbs (first), 0.05) << "excite " << c.excite;
    }
}

// The WAVE excitation plays one cycle of the operator's table: a sine table gives a
// string far weaker in its upper harmonics than a saw table.
TEST (PluckSource, WaveExcitationPlaysTheTable)
{
    auto harmonicRatio = [] (bool saw)
    {
        VoiceRig rig (44100.0);
        rig.setTable (0, saw ? makeSawHarmonicTable() : makeSineHarmonicTable());
        PluckSettings p;
        p.excite = 2;
        p.bright = 1.0f;
        p.decay = 5.0f;
        pluckSource (rig, 441.0f, p);
        rig.noteOn (60, 127);
        const auto seg = slice (rig.render (8820)[0], 2205, 4410);
        return voicetest::amplitudeAt (seg, 3.0 * 441.0, 44100.0) / voicetest::amplitudeAt (seg, 441.0, 44100.0);
    };
    const double sine = harmonicRatio (false), saw = harmonicRatio (true);
    EXPECT_LT (sine, 0.05);
    EXPECT_GT (saw, 0.2);
}

// A legato retrigger plucks a PLUCK operator again over its ringing string; other
// sources are not touched.
TEST (PluckSource, LegatoReplucks)
{
    struct Case
    {
        Source source;
        bool replucked;
    };
    const Case cases[] = { { pluck, true }, { wave, false } };
    for (const auto& c : cases)
    {
        VoiceRig rig (44100.0), plain (44100.0);
        for (auto* r : { &rig, &plain })
        {
            PluckSettings p;
            p.decay = 0.2f;
            pluckSource (*r, 330.0f, p);
            r->set (slot::src, (float) c.source);
            r->noteOn (60, 127);
            r->render (22050);
        }
        rig.voice->ops[0].reseedPluck();
        const auto x = rig.render (4096)[0], y = plain.render (4096)[0];
        if (c.replucked)
            EXPECT_GT (voicetest::peakAbs (x), 20.0 * voicetest::peakAbs (y));
        else
            for (size_t i = 0; i < x.size(); ++i)
                ASSERT_EQ (x[i], y[i]) << i;
    }
}

// A stolen pluck note rings on in the tail from its own delay lines while the new
// note starts its string in the other half of the voice's pluck memory: the tail is
// the old note as it would have gone on, faded, plus the new note as it sounds alone.
// (The old note's period is far shorter than the fade, and the fade spans several
// blocks, so the tail reads back what it wrote after the steal.)
TEST (PluckSource, TailRingsInItsOwnDelayLines)
{
    const double sr = 44100.0;
    PluckSettings p;
    p.excite = 1; // the same burst for every note, whatever the seeds
    p.decay = 2.0f;
    auto prepare = [&] (VoiceRig& rig, int note)
    {
        pluckSource (rig, 0.0f, p);
        rig.set (slot::tune, 0.0f); // the note's pitch
        rig.noteOn (note, 127);
    };
    VoiceRig stolen (sr), untouched (sr), fresh (sr);
    prepare (stolen, 90);
    prepare (untouched, 90);
    stolen.render (3000);
    untouched.render (3000);

    stolen.noteOn (86, 127);
    ASSERT_EQ (stolen.voice->getCurrentlyPlayingNote(), 86);
    prepare (fresh, 86);

    const int fade = stolen.voice->tailLength;
    const auto x = stolen.render (1024, 64)[0], y = untouched.render (1024, 64)[0], z = fresh.render (1024, 64)[0];
    double worst = 0.0, loudest = 0.0;
    for (int i = 0; i < 1024; ++i)
    {
        const double tail = i < fade ? (double) y[(size_t) i] * (double) (fade - i) / fade : 0.0;
        worst = std::max (worst, std::abs ((double) x[(size_t) i] - tail - z[(size_t) i]));
        loudest = std::max (loudest, std::abs (tail));
    }
    EXPECT_LT (worst, 1e-5);
    EXPECT_GT (loudest, 0.05);
}

// Stiffness shortens the loop for the upper partials, so they run sharp of the
// harmonic series, while the fundamental stays at the note's pitch.
TEST (PluckSource, StiffnessStretchesThePartials)
{
    const double sr = 44100.0, f0 = 110.0;
    auto partialCents = [&] (float stretch, int k)
    {
        PluckSettings p;
        p.stretch = stretch;
        p.decay = 20.0f;
        p.bright = 1.0f;
        p.excite = 1;
        const auto x = pluckOut (sr, (float) f0, p, (int) sr);
        // Search the partial near k f0 on a coarse grid, then measure it there.
        double best = k * f0, loudest = 0.0;
        for (double c = -20.0; c <= 120.0; c += 2.0)
        {
            const double hz = k * f0 * std::pow (2.0, c / 1200.0);
            const double a = voicetest::amplitudeAt (slice (x, 4410, 16384), hz, sr);
            if (a > loudest)
            {
                loudest = a;
                best = hz;
            }
        }
        return cents (measuredFrequency (x, 4410, 8192, 256, best, sr), k * f0);
    };
    EXPECT_NEAR (partialCents (1.0f, 1), 0.0, 1.0);
    EXPECT_NEAR (partialCents (0.0f, 8), 0.0, 1.0);
    EXPECT_GT (partialCents (1.0f, 8), 40.0);
    EXPECT_GT (partialCents (1.0f, 8), partialCents (0.3f, 8) + 30.0);
}

// An operator switched to PLUCK inside a note is plucked afresh, even when it was a
// decayed PLUCK a moment before.
TEST (PluckSource, SwitchingToPluckPlucks)
{
    VoiceRig rig (44100.0);
    PluckSettings p;
    p.decay = 0.1f;
    pluckSource (rig, 330.0f, p);
    rig.noteOn (60, 127);
    const double start = voicetest::peakAbs (rig.render (2048)[0]);
    rig.render (44100);
    const double decayed = voicetest::peakAbs (rig.render (2048)[0]);
    rig.set (slot::src, (float) wave);
    rig.render (256, 256);
    rig.set (slot::src, (float) pluck);
    const double again = voicetest::peakAbs (rig.render (2048)[0]);
    EXPECT_LT (decayed, 1e-3 * start);
    EXPECT_GT (again, 0.3 * start);
}

// The phase delay of (a + z^-1) / (1 + a z^-1): minus its phase at w over w, with
// (1 - a) / (1 + a) at w = 0.
TEST (PluckSource, AllpassPhaseDelay)
{
    for (const double a : { -0.95, -0.5, 0.0, 0.3, 0.8 })
    {
        for (const double w : { 1e-4, 0.01, 0.3, 1.5, 3.0 })
        {
            const std::complex<double> z1 = std::polar (1.0, -w);
            const double expected = -std::arg ((a + z1) / (1.0 + a * z1)) / w;
            EXPECT_NEAR (allpassPhaseDelay (a, w), expected, 1e-9 * std::max (1.0, expected)) << "a " << a << " w " << w;
        }
        EXPECT_NEAR (allpassPhaseDelay (a, 0.0), (1.0 - a) / (1.0 + a), 1e-12) << "a " << a;
    }
}

// Once the pick position is modulated the comb glides (3 ms) to its new place: a
// modulated pick at the middle sounds as the fixed one does, and after a move to 0.5
// the comb settles at a quarter period, cancelling every fourth harmonic.
TEST (PluckSource, ModulatedPickGlidesToItsComb)
{
    const double sr = 44100.0;
    const float hz = 441.0f;
    PluckSettings p;
    p.excite = 1;
    p.decay = 5.0f;
    p.bright = 1.0f;
    p.pick = 1.0f;
    const auto fixed = pluckOut (sr, hz, p, 8192);

    VoiceRig rig (sr);
    p.pick = 0.5f;
    pluckSource (rig, hz, p);
    rig.voice->modValues[dests::ppick] = 0.5f;
    rig.noteOn (60, 127);
    const auto modulated = rig.render (8192)[0];
    for (size_t i = 0; i < fixed.size(); ++i)
        ASSERT_NEAR (modulated[i], fixed[i], 1e-6) << i;

    rig.voice->modValues[dests::ppick] = 0.0f;
    const auto seg = slice (rig.render (4410 + 8820)[0], 4410, 8820);
    const double h2 = voicetest::amplitudeAt (seg, 2.0 * hz, sr), h3 = voicetest::amplitudeAt (seg, 3.0 * hz, sr),
                 h4 = voicetest::amplitudeAt (seg, 4.0 * hz, sr);
    EXPECT_GT (h2, 0.1 * h3);
    EXPECT_LT (h4, 5e-3 * h3);
}
