/*
 * Plays notes on a one-voice rig and compares the rendered buses, or the voice's own fields, with
 * values worked out from formulas. A test usually sets parameters, starts the note, renders, and
 * measures what is left once the onset is cut off, since the attack and the ramps would blur a
 * frequency or a level. Channels 2k and 2k + 1 of an eight-channel render are the left and right
 * of operator k, so out[0] is A and out[2] is B. The rig plays a sine on A alone until a test
 * opens another operator.
 */
#include "Analysis.h"
#include "VoiceRig.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using voicetest::VoiceRig;

namespace
{
// Copies `x` from sample `from` to the end; `from` must not exceed the size. At 48000 Hz the usual
// 4800 skips the first 100 ms.
std::vector<float> tail (const std::vector<float>& x, size_t from)
{
    return { x.begin() + (long) from, x.end() };
}
} // namespace

TEST (Voice, NotePitchFollowsTuningAndMasterTranspose)
{
    struct Case
    {
        float a4, oct, semi;
        int note;
        double expected;
    };
    const Case cases[] = {
        { 440.0f, 0.0f, 0.0f, 69, 440.0 },
        { 440.0f, 1.0f, 0.0f, 69, 880.0 },
        { 432.0f, 0.0f, 0.0f, 69, 432.0 },
        { 440.0f, 0.0f, -12.0f, 81, 440.0 },
        { 440.0f, 0.0f, 0.0f, 57, 220.0 },
    };
    for (const auto& c : cases)
    {
        // A new rig for each case keeps the pitch and parameters of the last note out of this one.
        VoiceRig rig (48000.0);
        rig.set (slot::a4Hz, c.a4);
        rig.set (slot::masterOct, c.oct);
        rig.set (slot::masterSemi, c.semi);
        rig.noteOn (c.note, 100);
        const auto out = rig.render (48000 * 2);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (tail (out[0], 4800), 48000.0), c.expected, 0.05)
            << "a4 " << c.a4 << " oct " << c.oct << " note " << c.note;
    }
}

TEST (Voice, OperatorFrequencyModes)
{
    struct Case
    {
        const char* what;
        float tune, coarse, fine, oct, semi, semifine, hz, multi;
        double expected;
    };
    // `tune` picks the mode: 0 is a ratio, 1 is semitones, 2 is a fixed frequency that ignores the
    // note. In ratio mode `fine` adds to the multiplier, so 2 and 0.5 give 440 * 2.5 = 1100 Hz,
    // and negative `coarse` values pick fractions: -1 is 1/2, -5 is 1/4. A `semifine` of 1 is half
    // a semitone. `multi` is an index, not a factor: 4 means x1 and 5 means x10.
    const Case cases[] = {
        { "ratio 3", 0, 3, 0, 0, 0, 0, 0, 0, 1320.0 },
        { "ratio 1/2", 0, -1, 0, 0, 0, 0, 0, 0, 220.0 },
        { "ratio 1/4", 0, -5, 0, 0, 0, 0, 0, 0, 110.0 },
        { "ratio 2 fine 0.5", 0, 2, 0.5f, 0, 0, 0, 0, 0, 1100.0 },
        { "semi 7 + half", 1, 0, 0, 0, 7, 1, 0, 0, 440.0 * std::pow (2.0, 7.5 / 12.0) },
        { "octave -1", 1, 0, 0, -1, 0, 0, 0, 0, 220.0 },
        { "fixed 100 x10", 2, 0, 0, 0, 0, 0, 100, 5, 1000.0 },
        { "fixed 5 (clamped to 10) x1", 2, 0, 0, 0, 0, 0, 5, 4, 10.0 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::tune, c.tune);
        rig.set (slot::coarse, c.coarse);
        rig.set (slot::fine, c.fine);
        rig.set (slot::oct, c.oct);
        rig.set (slot::semi, c.semi);
        rig.set (slot::semifine, c.semifine);
        rig.set (slot::freq, c.hz);
        rig.set (slot::multi, c.multi);
        rig.noteOn (69, 100);
        const auto out = rig.render (48000 * 2);
        EXPECT_NEAR (voicetest::zeroCrossingFrequency (tail (out[0], 4800), 48000.0), c.expected, 0.05) << c.what;
    }

    // Multiplier x0 stops the operator.
    VoiceRig rig (48000.0);
    rig.set (slot::tune, 2);
    rig.set (slot::freq, 100);
    rig.set (slot::multi, 0);
    rig.noteOn (69, 100);
    EXPECT_EQ (voicetest::peakAbs (rig.render (4800)[0]), 0.0);
}

TEST (Voice, PitchWheelAndBendRange)
{
    VoiceRig rig (48000.0);
    rig.set (slot::bendRange, 12.0f);
    rig.noteOn (69, 100);
    // The wheel has 14 bits with its centre at 8192, so the top reaches just 8191/8192 while the
    // bottom is exactly -1. With a range of 12 the bottom is one octave down, 220 Hz.
    rig.synth.handlePitchWheel (1, 16383);
    EXPECT_FLOAT_EQ (rig.voice->pitchWheel, 8191.0f / 8192.0f);
    rig.synth.handlePitchWheel (1, 0);
    EXPECT_EQ (rig.voice->pitchWheel, -1.0f);
    const auto out = rig.render (48000);
    EXPECT_NEAR (voicetest::zeroCrossingFrequency (tail (out[0], 4800), 48000.0), 220.0, 0.05);

    // Split ranges: a downward range of 0 makes downward bends do nothing.
    rig.set (slot::bendSplit, 1.0f);
    rig.set (slot::bendUp, 7.0f);
    rig.set (slot::bendDown, 0.0f);
    // The wheel is still at the bottom and the same note is held, so the return to 440 Hz comes
    // from the new ranges alone.
    const auto down = rig.render (48000);
    EXPECT_NEAR (voicetest::zeroCrossingFrequency (tail (down[0], 4800), 48000.0), 440.0, 0.05);
}

TEST (Voice, VelocityCurveAndSensitivity)
{
    struct Case
    {
        float curve, sens;
        int velocity;
        double expectedGain;
    };
    const double v64 = 64.0 / 127.0;
    // The gain is 1 + (v^(2^(1.5 * curve)) - 1) * sens. For velocity 64, v is about 0.504: curve 1
    // raises it to the power 2.83, about 0.144, and curve -1 to 0.354, about 0.785. Half
    // sensitivity on a straight curve gives about 0.752, and sensitivity 0 gives 1 at any
    // velocity.
    const Case cases[] = {
        { 0.0f, 0.0f, 1, 1.0 },
        { 0.0f, 0.0f, 127, 1.0 },
        { 0.0f, 1.0f, 64, v64 },
        { 1.0f, 1.0f, 64, std::pow (v64, std::pow (2.0, 1.5)) },
        { -1.0f, 1.0f, 64, std::pow (v64, std::pow (2.0, -1.5)) },
        { 0.0f, 0.5f, 64, (v64 - 1.0) * 0.5 + 1.0 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::velCurve, c.curve);
        rig.set (slot::velSens, c.sens);
        rig.noteOn (69, c.velocity);
        // The target is set at note-on, before anything is rendered; the peak below then shows
        // that the audio really reaches it.
        EXPECT_NEAR (rig.voice->velocityTarget, c.expectedGain, 1e-5);
        const auto out = rig.render (9600);
        EXPECT_NEAR (voicetest::peakAbs (out[0], 2400), c.expectedGain, 2e-3)
            << "curve " << c.curve << " sens " << c.sens << " velocity " << c.velocity;
    }
}

TEST (Voice, UnisonCopiesAreDetunedAndSpreadAcrossTheField)
{
    VoiceRig rig (48000.0);
    rig.set (slot::uni, 2.0f);
    rig.set (slot::det, 1.0f);
    rig.noteOn (69, 127);
    const auto out = rig.render (48000 + 4800);
    const auto left = tail (out[0], 4800), right = tail (out[1], 4800);

    // The two copies are not mirror images around 440 Hz: they land near 391.6 and 487.3 Hz. The
    // lower one leans left and the upper one right, with gains of about 0.962 and 0.271 whose
    // squares add up to 1.
    const double low = 440.0 * (1.0 - 0.110023133), high = 440.0 * (1.0 + 0.107452422);
    const double c = std::cos (0.0875 * voicetest::pi), s = std::sin (0.0875 * voicetest::pi);
    EXPECT_NEAR (voicetest::amplitudeAt (left, low, 48000.0), c, 0.01);
    EXPECT_NEAR (voicetest::amplitudeAt (right, low, 48000.0), s, 0.01);
    EXPECT_NEAR (voicetest::amplitudeAt (left, high, 48000.0), s, 0.01);
    EXPECT_NEAR (voicetest::amplitudeAt (right, high, 48000.0), c, 0.01);
    // With two copies none stays in the middle, so the undetuned pitch has to be missing.
    EXPECT_LT (voicetest::amplitudeAt (left, 440.0, 48000.0), 1e-3);

    // The peaks sit at the detuned frequencies, not beside them.
    for (const double f : { low, high })
    {
        // Adding both sides makes this a test of frequency alone, whatever the panning. The tail
        // is exactly one second long, enough to tell 1 Hz apart.
        const double at = voicetest::amplitudeAt (left, f, 48000.0) + voicetest::amplitudeAt (right, f, 48000.0);
        EXPECT_GT (at, voicetest::amplitudeAt (left, f + 1.0, 48000.0) + voicetest::amplitudeAt (right, f + 1.0, 48000.0));
        EXPECT_GT (at, voicetest::amplitudeAt (left, f - 1.0, 48000.0) + voicetest::amplitudeAt (right, f - 1.0, 48000.0));
    }
}

TEST (Voice, TableChangeWhilePlayingHasNoStep)
{
    VoiceRig rig (44100.0);
    rig.noteOn (69, 127);
    // 44 cycles and a quarter: the switch comes at the crest.
    const auto before = rig.render (4410 + 25);

    // Publish the inverted sine into the next buffer: a hard switch would jump by
    // twice the amplitude here.
    HarmonicTable inverted = makeSineHarmonicTable();
    // Half a cycle of phase turns the sine upside down.
    inverted.phases[0] = 0.5f;
    rig.setTable (0, inverted, 1);
    auto after = rig.render (64, 64);
    EXPECT_NE (rig.voice->ops[0].oldMip, nullptr); // still fading after 64 samples
    const auto rest = rig.render (4410 - 64, 64);
    for (int c = 0; c < 8; ++c)
        after[(size_t) c].insert (after[(size_t) c].end(), rest[(size_t) c].begin(), rest[(size_t) c].end());

    std::vector<float> all = before[0];
    all.insert (all.end(), after[0].begin(), after[0].end());
    const double steadySlope = 2.0 * voicetest::pi * 440.0 / 44100.0;
    double worst = 0.0;
    for (size_t i = 2000; i < all.size(); ++i)
        worst = std::max (worst, (double) std::abs (all[i] - all[i - 1]));
    // The steepest step allowed is the sine's own slope, about 0.063, plus the fade's share.
    // Crossing a gap of 2 in 132.3 samples, 3 ms at 44100 Hz, adds about 0.015 per sample. A hard
    // switch would step by 2.
    EXPECT_LT (worst, steadySlope + 2.0 / 132.3 + 1e-3);

    // After 3 ms only the new table plays: the negated continuation of the sine.
    for (size_t i = 140; i < 400; ++i)
        ASSERT_NEAR (after[0][i], -std::sin (2.0 * voicetest::pi * 440.0 * (double) (4435 + i) / 44100.0), 2e-3) << i;
    EXPECT_EQ (rig.voice->ops[0].oldMip, nullptr);
    // Operator `op` owns buffers 3 * op to 3 * op + 2, so A's buffer 1 is tables[1].
    EXPECT_EQ (rig.voice->ops[0].table, &rig.tables->tables[1]);
}

TEST (Voice, OperatorsReachTheirBusesOrTheSummedPair)
{
    VoiceRig rig (48000.0);
    rig.set (slot::out + 1, 1.0f);
    rig.set (slot::level + 1, 1.0f);
    rig.set (slot::coarse + 1, 2.0f);
    rig.set (slot::pan + 1, 1.0f); // B hard right
    rig.setTable (1, makeSineHarmonicTable());
    rig.noteOn (69, 127);
    const auto buses = rig.render (4800);
    EXPECT_NEAR (voicetest::peakAbs (buses[0], 2400), 1.0, 1e-3);
    EXPECT_NEAR (voicetest::peakAbs (buses[1], 2400), 1.0, 1e-3);
    EXPECT_LT (voicetest::peakAbs (buses[2], 2400), 1e-6);
    // Hard right adds the left signal to the right one, 1 + 1 = 2, so a panned operator can exceed
    // its level.
    EXPECT_NEAR (voicetest::peakAbs (buses[3], 2400), 2.0, 1e-3); // balance moves left into right
    EXPECT_EQ (voicetest::peakAbs (buses[4]), 0.0);

    // A stereo buffer gets the sum of the four buses.
    VoiceRig pair (48000.0);
    pair.set (slot::out + 1, 1.0f);
    pair.set (slot::level + 1, 1.0f);
    pair.set (slot::coarse + 1, 2.0f);
    pair.setTable (1, makeSineHarmonicTable());
    pair.noteOn (69, 127);
    juce::AudioBuffer<float> stereo (2, 4800);
    stereo.clear();
    juce::MidiBuffer none;
    pair.synth.renderNextBlock (stereo, none, 0, 4800);
    VoiceRig ref (48000.0);
    ref.set (slot::out + 1, 1.0f);
    ref.set (slot::level + 1, 1.0f);
    ref.set (slot::coarse + 1, 2.0f);
    ref.setTable (1, makeSineHarmonicTable());
    ref.noteOn (69, 127);
    // One block of 4800, like the stereo render, so that anything the voice updates once per block
    // falls on the same samples in both.
    const auto sep = ref.render (4800, 4800);
    for (int i = 0; i < 4800; i += 7)
        ASSERT_NEAR (stereo.getSample (0, i), sep[0][(size_t) i] + sep[2][(size_t) i], 1e-6f);
}

TEST (Voice, FrequencyModulationUsesTheModulatorsLevelNotItsOutput)
{
    // B modulates A with its output at 0: it is still rendered and changes A.
    VoiceRig rig (48000.0);
    rig.setTable (1, makeSineHarmonicTable());
    rig.set (slot::level + 1, 1.0f);
    rig.set (slot::fmAmount (1, 0), 0.5f);
    rig.noteOn (69, 127);
    const auto out = tail (rig.render (48000)[0], 4800);
    // Modulation moves energy from the carrier into sidebands, so 440 Hz weakens and 880 Hz
    // appears.
    EXPECT_LT (voicetest::amplitudeAt (out, 440.0, 48000.0), 0.9);
    EXPECT_GT (voicetest::amplitudeAt (out, 880.0, 48000.0), 0.05);

    // With its FM amount back at 0 it is no longer rendered.
    rig.set (slot::fmAmount (1, 0), 0.0f);
    rig.render (256);
    // The phase shows whether B runs. At 440 Hz a block of 256 samples would move it by about 2.35
    // cycles, so it could not end where it began.
    const float phaseB = rig.voice->ops[1].phase;
    rig.render (256);
    EXPECT_EQ (rig.voice->ops[1].phase, phaseB);
}

TEST (Voice, HardSyncRestartsTheSlaveEveryMasterCycle)
{
    VoiceRig rig (48000.0);
    // A (master, inaudible, modulating nothing) at 200 Hz; B at 3.5 x 200 Hz synced to A.
    rig.set (slot::out + 0, 0.0f);
    rig.set (slot::tune + 0, 2.0f);
    rig.set (slot::freq + 0, 200.0f);
    rig.set (slot::multi + 0, 4.0f);
    rig.setTable (1, makeSineHarmonicTable());
    rig.set (slot::out + 1, 1.0f);
    rig.set (slot::tune + 1, 2.0f);
    rig.set (slot::freq + 1, 700.0f);
    rig.set (slot::multi + 1, 4.0f);
    // A has no output and no FM target, so this setting alone has to keep it running.
    rig.set (slot::sync + 1, 1.0f); // "A"
    rig.noteOn (60, 127);
    const auto b = tail (rig.render (48000 + 4800)[2], 4800);
    // Unsynced, B has nothing at 200 Hz; synced, its waveform repeats every 240 samples.
    EXPECT_GT (voicetest::amplitudeAt (b, 200.0, 48000.0), 0.05);
    // Free-running, B would go through 3.5 cycles in 240 samples and come back negated; repeating
    // with the same sign needs the restart.
    for (size_t i = 240; i < 2400; ++i)
        ASSERT_NEAR (b[i], b[i - 240], 2e-3f) << i;
}

TEST (Voice, ReleaseFreesTheVoiceAndHardStopSilencesIt)
{
    VoiceRig rig (48000.0);
    rig.set (slot::ampRelease, 0.01f);
    rig.noteOn (69, 127);
    rig.render (960);
    EXPECT_TRUE (rig.voice->isVoiceActive());
    rig.noteOff (69);
    EXPECT_TRUE (rig.voice->isVoiceActive());
    const auto out = rig.render (960);
    // The release of 0.01 s is 480 samples, so the voice must have freed itself within these 960,
    // and the output must be exactly 0 from sample 500.
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_GT (voicetest::peakAbs ({ out[0].begin(), out[0].begin() + 100 }), 0.5);
    EXPECT_EQ (voicetest::peakAbs (tail (out[0], 500)), 0.0);

    rig.noteOn (69, 127);
    rig.render (960);
    // Without a tail-off the voice is free at once, before another block is rendered.
    rig.voice->stopNote (0.0f, false);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    EXPECT_EQ (voicetest::peakAbs (rig.render (256)[0]), 0.0);
}

TEST (Voice, ForcedReleaseFadesIn5ms)
{
    VoiceRig rig (48000.0);
    rig.set (slot::ampRelease, 2.0f);
    rig.noteOn (69, 127);
    rig.render (960);
    rig.voice->forceRelease();
    const auto out = rig.render (480);
    EXPECT_FALSE (rig.voice->isVoiceActive());
    // 5 ms at 48000 Hz is 240 samples; the 2 s release set above would still be sounding here.
    EXPECT_EQ (voicetest::peakAbs (tail (out[0], 241)), 0.0);
}

TEST (Voice, SampleRateChangeSetsRampLengths)
{
    VoiceRig rig (96000.0);
    // The lengths are in samples, so they follow the rate: 480 is 5 ms at 96000 Hz and 67 is about
    // 0.7 ms. The rate also has to reach the envelopes and operators inside the voice.
    EXPECT_EQ (rig.voice->attackRampLength, 67);
    EXPECT_EQ (rig.voice->velocityRampLength, 480);
    EXPECT_EQ (rig.voice->tailLength, 480);
    for (const auto& e : rig.voice->env)
        EXPECT_EQ (e.sampleRate, 96000.0f);
    EXPECT_EQ (rig.voice->ops[2].sampleRate, 96000.0f);
}

TEST (Voice, GlideMovesInLogFrequencyAndAStolenVoiceGlidesFromItsPitch)
{
    VoiceRig rig (48000.0);
    rig.noteOn (57, 127); // 220 Hz
    rig.render (480, 480);
    EXPECT_FLOAT_EQ (rig.voice->freq, 220.0f);

    // Stolen while sounding: the new note starts at the old pitch.
    rig.voice->glideTime = 0.1f;
    // Stop and start follow each other with no block between, so the voice has not gone idle and
    // its pitch is still a valid starting point.
    rig.voice->stopNote (0.0f, false);
    rig.voice->startNote (69, 1.0f, nullptr, 8192);
    EXPECT_FLOAT_EQ (rig.voice->freq, 220.0f);
    rig.render (480 * 5, 480); // half the glide time
    // Halfway in log frequency between notes 57 and 69 is note 63, about 311.1 Hz; a glide linear
    // in Hz would be at 330.
    EXPECT_NEAR (rig.voice->freq, 220.0f * std::sqrt (2.0f), 0.01f);
    EXPECT_NEAR (rig.voice->glidedNote, 63.0f, 1e-3f);
    rig.render (480 * 6, 480);
    EXPECT_EQ (rig.voice->freq, 440.0f);

    // From a released, idle voice the note starts at its own pitch.
    rig.voice->stopNote (0.0f, true);
    rig.render (4800);
    // The next check rests on this: `glideTime` is still 0.1, so a voice that was not idle would
    // glide down from 440 Hz.
    ASSERT_TRUE (rig.voice->env[0].isIdle());
    rig.voice->startNote (57, 1.0f, nullptr, 8192);
    EXPECT_FLOAT_EQ (rig.voice->freq, 220.0f);
}

TEST (Voice, MutualModulationDoesNotDependOnOperatorOrder)
{
    auto setUp = [] (VoiceRig& rig, int first, int second)
    {
        // `first` at ratio 1 modulates `second` by 0.3; `second` at ratio 2 modulates `first` by 0.5.
        rig.setTable (1, makeSineHarmonicTable());
        for (const int k : { first, second })
        {
            rig.set (slot::out + k, 1.0f);
            rig.set (slot::level + k, 1.0f);
        }
        rig.set (slot::coarse + first, 1.0f);
        rig.set (slot::coarse + second, 2.0f);
        rig.set (slot::fmAmount (first, second), 0.3f);
        rig.set (slot::fmAmount (second, first), 0.5f);
        rig.noteOn (69, 127);
    };
    VoiceRig ab (48000.0), ba (48000.0);
    setUp (ab, 0, 1);
    setUp (ba, 1, 0);
    const auto x = ab.render (4800), y = ba.render (4800);
    for (size_t i = 0; i < 4800; ++i)
    {
        // Exact equality holds only if both operators read each other's signal from the same
        // moment. If the one rendered later saw a newer value, swapping the roles would change the
        // result.
        ASSERT_EQ (x[0][i], y[2][i]) << i;
        ASSERT_EQ (x[2][i], y[0][i]) << i;
    }
    // Two silent renders would also be equal, so this makes sure that there was something to
    // compare.
    EXPECT_GT (voicetest::peakAbs (x[2]), 0.5);
}
