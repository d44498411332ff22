// Phase modulation between operators, the operators' frequency modes and the
// near-Nyquist fade, measured on rendered buses.
#include "../core/Analysis.h"
#include "../core/VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using voicetest::VoiceRig;

namespace
{
std::vector<float> from (const std::vector<float>& x, size_t start)
{
    return { x.begin() + (long) start, x.end() };
}

// A carrier B at ratio `carrierRatio` modulated by a sine A at ratio 1 with
// "mod.A.B" = amount; A's own output stays out of the buses unless asked.
void setUpPair (VoiceRig& rig, float amount, float carrierRatio)
{
    rig.setTable (1, makeSineHarmonicTable());
    rig.set (slot::out + 0, 0.0f);
    rig.set (slot::level + 0, 1.0f);
    rig.set (slot::coarse + 0, 1.0f);
    rig.set (slot::out + 1, 1.0f);
    rig.set (slot::level + 1, 1.0f);
    rig.set (slot::coarse + 1, carrierRatio);
    rig.set (slot::fmAmount (0, 1), amount);
}
} // namespace

// The sidebands of carrier B sit at 8·f ± n·f with the amplitudes |J_n(5.5·a)|: the
// modulation index is 5.5 radians per unit of "mod.A.B". A modulator whose own
// envelope has closed still modulates at its full level.
TEST (VoiceFm, SidebandsFollowBesselValuesOfTheIndex)
{
    struct Case
    {
        float amount;
        bool modulatorEnvelopeClosed;
    };
    for (const Case c : { Case { 0.2f, false }, Case { 0.2f, true }, Case { 0.5f, false } })
    {
        VoiceRig rig (44100.0);
        setUpPair (rig, c.amount, 8.0f);
        if (c.modulatorEnvelopeClosed)
        {
            // A reaches its bus, but its envelope falls to 0 within a few ms.
            rig.set (slot::out + 0, 1.0f);
            rig.set (slot::ampSustain + 0, 0.0f);
            rig.set (slot::ampDecay + 0, 0.001f);
        }
        rig.noteOn (69, 127);
        const auto buses = rig.render (44100 + 4410);
        const auto b = from (buses[2], 4410);

        if (c.modulatorEnvelopeClosed)
        {
            ASSERT_EQ (rig.voice->env[0].level, 0.0f);
            EXPECT_EQ (voicetest::peakAbs (buses[0], 4410), 0.0);
        }

        const double beta = 5.5 * c.amount;
        for (int n = -4; n <= 4; ++n)
        {
            const double expected = std::abs (std::cyl_bessel_j ((double) std::abs (n), beta));
            const double measured = voicetest::amplitudeAt (b, 440.0 * (8 + n), 44100.0);
            EXPECT_NEAR (voicetest::decibels (measured / expected), 0.0, 0.3)
                << "a " << c.amount << " sideband " << n << " measured " << measured << " expected " << expected;
        }
    }
}

// Each sample's phase offset comes from the modulator's previous sample:
// B_i = sin(2π·phaseB_i + 5.5·a·A_(i-1)).
TEST (VoiceFm, ModulationUsesThePreviousSampleOfTheModulator)
{
    VoiceRig rig (44100.0);
    const float amount = 0.2f;
    setUpPair (rig, amount, 1.0f);
    rig.noteOn (69, 127);
    const auto b = rig.render (2048)[2];

    const double inc = 440.0 / 44100.0, index = 5.5 * amount;
    double worstDelayed = 0.0, worstImmediate = 0.0;
    for (int i = 200; i < 2000; ++i) // envelope attack and de-click ramp are over
    {
        const double phase = 2.0 * voicetest::pi * inc * i;
        const double previousA = std::sin (2.0 * voicetest::pi * inc * (i - 1));
        worstDelayed = std::max (worstDelayed, std::abs (b[(size_t) i] - std::sin (phase + index * previousA)));
        worstImmediate = std::max (worstImmediate, std::abs (b[(size_t) i] - std::sin (phase + index * std::sin (phase))));
    }
    EXPECT_LT (worstDelayed, 1e-3);
    EXPECT_GT (worstImmediate, 0.02);
}

// A modulator with both its output and its FM amounts at 0 is not rendered at all;
// with output 0 and an FM amount it is.
TEST (VoiceFm, SilentModulatorsAreSkipped)
{
    VoiceRig rig (44100.0);
    setUpPair (rig, 0.0f, 1.0f);
    rig.noteOn (69, 127);
    rig.render (512);
    const float idlePhase = rig.voice->ops[0].phase;
    rig.render (512);
    EXPECT_EQ (rig.voice->ops[0].phase, idlePhase);
    EXPECT_EQ (rig.voice->snapshot.active[0], 0);

    rig.set (slot::fmAmount (0, 1), 0.3f);
    rig.render (512);
    EXPECT_NE (rig.voice->ops[0].phase, idlePhase);
    EXPECT_EQ (rig.voice->snapshot.active[0], 1);
}

TEST (VoiceTuning, FrequencyModes)
{
    struct Case
    {
        const char* what;
        float tune, coarse, semi, semifine, hz, multi;
        int note;
        double expected;
    };
    const double a4 = 440.0;
    const Case cases[] = {
        { "semi 7, semifine 1 is +7.5 semitones", 1, 0, 7, 1, 0, 0, 69, a4 * std::pow (2.0, 7.5 / 12.0) },
        { "semi 7, semifine -1 is +6.5 semitones", 1, 0, 7, -1, 0, 0, 69, a4 * std::pow (2.0, 6.5 / 12.0) },
        { "ratio coarse -1 is half", 0, -1, 0, 0, 0, 0, 69, a4 / 2.0 },
        { "ratio coarse -1 on another note", 0, -1, 0, 0, 0, 0, 81, a4 },
        { "fixed 100 Hz x1, note 69", 2, 0, 0, 0, 100, 4, 69, 100.0 },
        { "fixed 100 Hz x1, note 30", 2, 0, 0, 0, 100, 4, 30, 100.0 },
        { "fixed 100 Hz x1, note 110", 2, 0, 0, 0, 100, 4, 110, 100.0 },
        { "fixed 1000 Hz x0.1", 2, 0, 0, 0, 1000, 3, 69, 100.0 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::tune, c.tune);
        rig.set (slot::coarse, c.coarse);
        rig.set (slot::semi, c.semi);
        rig.set (slot::semifine, c.semifine);
        rig.set (slot::freq, c.hz);
        rig.set (slot::multi, c.multi);
        rig.set (slot::bendRange, 12.0f);
        rig.noteOn (c.note, 100);
        rig.synth.handlePitchWheel (1, 12000); // a fixed frequency ignores the bend
        const auto out = rig.render (48000 + 4800);
        const double bend = c.tune == 2 ? 1.0 : std::pow (2.0, (12000.0 - 8192.0) / 8192.0);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (from (out[0], 4800), 48000.0) / (c.expected * bend), 1.0, 1e-4) << c.what;
    }

    // The "×0" multiplier is silence.
    VoiceRig rig (48000.0);
    rig.set (slot::tune, 2);
    rig.set (slot::freq, 100);
    rig.set (slot::multi, 0);
    rig.noteOn (69, 100);
    const auto out = rig.render (4800);
    EXPECT_EQ (voicetest::peakAbs (out[0]), 0.0);
    EXPECT_EQ (voicetest::peakAbs (out[1]), 0.0);
}

// A WAVE operator fades out between 0.45 and 0.5 of the sample rate: half its level
// (-6.02 dB) at 0.475·sr, silent at 0.5·sr and above. The tuning reference puts
// note 69 straight at the wanted frequency.
TEST (VoiceTuning, NearNyquistFade)
{
    struct Case
    {
        double sampleRate, fraction;
        double expectedGain;
    };
    const Case cases[] = {
        { 44100.0, 0.44, 1.0 },
        { 44100.0, 0.475, 0.5 },
        { 48000.0, 0.475, 0.5 },
        { 44100.0, 0.5, 0.0 },
        { 44100.0, 0.55, 0.0 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (c.sampleRate);
        const double hz = c.fraction * c.sampleRate;
        rig.set (slot::a4Hz, (float) hz);
        rig.noteOn (69, 127);
        const auto out = rig.render ((int) c.sampleRate);
        if (c.expectedGain == 0.0)
        {
            EXPECT_EQ (voicetest::peakAbs (out[0]), 0.0) << c.fraction << " of " << c.sampleRate;
            continue;
        }
        const auto steady = from (out[0], (size_t) (c.sampleRate / 10));
        const double measured = voicetest::amplitudeAt (steady, hz, c.sampleRate);
        EXPECT_NEAR (voicetest::decibels (measured), voicetest::decibels (c.expectedGain), 0.05)
            << c.fraction << " of " << c.sampleRate;
    }
}
