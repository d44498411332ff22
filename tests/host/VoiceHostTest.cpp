#include "HostFixture.h"
#include "SpectrumProbe.h"

#include <cmath>
#include <complex>

// The voices as a host hears them: pitch, tuning modes, band limiting, the amplitude
// envelope, unison, velocity, FM and pan, measured on the rendered output with every
// operator routed straight to OUT (no section filter, no FX stack in the path).

namespace
{
constexpr int skipFrames = 4800;   // attack, de-click and ramps are long over by then
constexpr int windowFrames = 65536;
constexpr float masterVolume = 0.5f; // keeps every peak below the output stage's soft knee

// Normalised values of the plain values a host would type.
float linearNorm (float v, float lo, float hi) { return (v - lo) / (hi - lo); }

// A range whose centre sits at the normalised middle.
float centredNorm (float v, float lo, float hi, float centre)
{
    const double skew = std::log (0.5) / std::log ((double) (centre - lo) / (double) (hi - lo));
    return (float) std::pow ((double) (v - lo) / (double) (hi - lo), skew);
}

float choiceNorm (int index, int count) { return (float) index / (float) (count - 1); }

constexpr int semiMode = 1, hzMode = 2; // tune-mode choices after RATIO

class VoiceHost : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        prepareAt (48000.0);
    }

    void prepareAt (double rate)
    {
        ASSERT_TRUE (session.prepare (rate, 512));
        set ("master.vol", masterVolume);
        for (int s = 0; s <= 8; ++s)
            for (int d = 0; d <= 5; ++d)
                route (s, d, s <= 3 && d == 5);
    }

    // A host edit; it reaches the processor with the next rendered block.
    void set (const juce::String& id, float normalised) { hostparams::setParameter (*session.instance(), id, normalised); }

    void route (int s, int d, bool on) { set ("fx.g" + juce::String (s) + juce::String (d), on ? 1.0f : 0.0f); }

    // Only operator `op` sounds, at full output.
    void solo (char op)
    {
        for (const char* o : { "A", "B", "C", "D" })
            set (juce::String ("out.") + o, *o == op ? 1.0f : 0.0f);
    }

    void tune (char op, int mode) { set (opId (op, "tune"), choiceNorm (mode, 3)); }

    static juce::String opId (char op, const char* suffix) { return juce::String ("op.") + op + "." + suffix; }

    // One block delivers the edits, then the note is held for `frames` and released; the
    // release is rendered too, so the next note starts from silence.
    juce::AudioBuffer<float> play (int note, int velocity = 127, int frames = skipFrames + windowFrames)
    {
        session.render (session.blockSize());
        auto audio = session.render (frames, { { 0, juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity) } });
        session.render ((int) session.sampleRate() / 5, { { 0, juce::MidiMessage::noteOff (1, note) } });
        return audio;
    }

    // The measuring window of a played note: channel 0, 1, or -1 for left + right.
    static std::vector<double> window (const juce::AudioBuffer<float>& audio, int channel = 0)
    {
        return probe::samples (audio, channel, skipFrames, windowFrames);
    }

    double pitchOf (int note, double guess)
    {
        return probe::peakFrequency (window (play (note)), session.sampleRate(), guess, 20.0);
    }
};
} // namespace

TEST_F (VoiceHost, ConcertPitchAndMasterOctaveSetTheNoteFrequency)
{
    solo ('B'); // a sine table

    struct Case { float a4; int octave; int note; double hz; };
    const Case cases[] = {
        { 440.0f, 0, 69, 440.0 },
        { 440.0f, 1, 69, 880.0 },
        { 432.0f, 0, 69, 432.0 },
        { 440.0f, 0, 57, 220.0 },
    };
    for (const auto& c : cases)
    {
        set ("global.a4Hz", linearNorm (c.a4, 420.0f, 460.0f));
        set ("global.masterOct", linearNorm ((float) c.octave, -4.0f, 4.0f));
        EXPECT_NEAR (pitchOf (c.note, c.hz), c.hz, 0.05) << "a4 " << c.a4 << " oct " << c.octave << " note " << c.note;
    }
}

TEST_F (VoiceHost, SemitoneAndFixedFrequencyTuning)
{
    solo ('B');

    tune ('B', semiMode);
    set (opId ('B', "semi"), linearNorm (7.0f, -12.0f, 12.0f));
    set (opId ('B', "semifine"), 1.0f); // +50 cents
    EXPECT_NEAR (pitchOf (69, 678.6), 440.0 * std::pow (2.0, 7.5 / 12.0), 0.05);

    // A fixed-frequency operator ignores the played note.
    tune ('B', hzMode);
    set (opId ('B', "freq"), centredNorm (100.0f, 10.0f, 2000.0f, 220.0f));
    set (opId ('B', "multi"), choiceNorm (4, 6)); // x1
    for (const int note : { 36, 69, 96 })
        EXPECT_NEAR (pitchOf (note, 100.0), 100.0, 0.05) << "note " << note;
}

TEST_F (VoiceHost, SawAtFiveKilohertzKeepsOnlyItsFirstFourHarmonics)
{
    solo ('A'); // the saw table
    tune ('A', hzMode);
    set (opId ('A', "freq"), centredNorm (500.0f, 10.0f, 2000.0f, 220.0f));
    set (opId ('A', "multi"), choiceNorm (5, 6)); // x10

    const auto x = window (play (69));
    const double rate = session.sampleRate();
    const double f0 = probe::peakFrequency (x, rate, 5000.0, 5.0);
    EXPECT_NEAR (f0, 5000.0, 0.05);

    // A band-limited saw: harmonic h at 1/h of the fundamental.
    const double fundamental = probe::amplitudeAt (x, rate, f0);
    for (int h = 2; h <= 4; ++h)
        EXPECT_NEAR (probe::db (probe::amplitudeAt (x, rate, h * f0) / fundamental), probe::db (1.0 / h), 0.1) << "harmonic " << h;

    // Nothing else: no fifth harmonic (25 kHz, it would fold to 23 kHz) and no other alias.
    const auto bins = probe::spectrum (x);
    const double bin = rate / (double) windowFrames;
    double worst = 0.0, worstHz = 0.0;
    for (size_t k = 0; k < bins.size(); ++k)
    {
        const double hz = (double) k * bin;
        const double nearest = std::round (hz / f0);
        if (nearest >= 1.0 && nearest <= 4.0 && std::abs (hz - nearest * f0) < 10.0 * bin)
            continue;
        if (bins[k] > worst)
        {
            worst = bins[k];
            worstHz = hz;
        }
    }
    EXPECT_LT (probe::db (worst / fundamental), -90.0) << "at " << worstHz << " Hz";
}

TEST_F (VoiceHost, OneMillisecondAttackIsFullAfterFortyFiveSamples)
{
    prepareAt (44100.0);

    // A nearly constant signal: a sine at 0.01 Hz started at 90 degrees, so the output
    // shows the amplitude envelope itself.
    solo ('B');
    tune ('B', hzMode);
    set (opId ('B', "freq"), 0.0f);               // 10 Hz
    set (opId ('B', "multi"), choiceNorm (1, 6)); // x0.001
    set (opId ('B', "phase"), linearNorm (90.0f, 0.0f, 360.0f));
    set ("env.B.amp.attack", 0.0f); // 0.001 s
    set ("env.B.amp.sustain", 1.0f);

    constexpr int onset = 300;
    session.render (session.blockSize());
    const auto audio = session.render (2048, { { onset, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127) } });
    const double full = audio.getSample (0, onset + 1000);
    ASSERT_GT (full, 0.1);

    EXPECT_EQ (audio.getMagnitude (0, 0, onset), 0.0f);
    // The envelope rises by 1/44.1 a sample and reaches 1 on the 45th sample; the first
    // 30 samples (0.7 ms) also fade in linearly against clicks.
    for (int i = 0; i < 100; ++i)
    {
        const double env = std::min (1.0, (i + 1) / 44.1);
        const double declick = std::min (1.0, i / 30.0);
        EXPECT_NEAR (audio.getSample (0, onset + i) / full, env * declick, 2.0e-5) << "sample " << i;
    }
    EXPECT_LT (audio.getSample (0, onset + 43) / full, 0.999);
    EXPECT_NEAR (audio.getSample (0, onset + 44) / full, 1.0, 1.0e-5);
}

TEST_F (VoiceHost, UnisonPairSitsAtTheOuterDetunePoints)
{
    solo ('B');
    set (opId ('B', "uni"), linearNorm (2.0f, 1.0f, 8.0f));
    set (opId ('B', "det"), 1.0f);

    const auto audio = play (69);
    const double rate = session.sampleRate();
    const auto mono = window (audio, -1);
    const double low = 440.0 * (1.0 - 0.110023133), high = 440.0 * (1.0 + 0.107452422);
    EXPECT_NEAR (probe::peakFrequency (mono, rate, low, 5.0), low, 0.05);
    EXPECT_NEAR (probe::peakFrequency (mono, rate, high, 5.0), high, 0.05);
    EXPECT_LT (probe::amplitudeAt (mono, rate, 440.0), 1.0e-3 * probe::amplitudeAt (mono, rate, low));

    // The lower copy sits left (0.0875 pi), the upper one right (0.4125 pi).
    const double leftOverRight = probe::db (std::cos (0.0875 * std::numbers::pi) / std::sin (0.0875 * std::numbers::pi));
    const auto left = window (audio, 0), right = window (audio, 1);
    EXPECT_NEAR (probe::db (probe::amplitudeAt (left, rate, low) / probe::amplitudeAt (right, rate, low)), leftOverRight, 0.1);
    EXPECT_NEAR (probe::db (probe::amplitudeAt (right, rate, high) / probe::amplitudeAt (left, rate, high)), leftOverRight, 0.1);
}

TEST_F (VoiceHost, VelocitySensitivityScalesTheNoteGain)
{
    solo ('B');

    struct Case { float sens; double softOverHardDb; };
    const Case cases[] = {
        { 0.0f, 0.0 },                                   // every note at gain 1
        { 0.5f, probe::db ((1.0 / 127.0 - 1.0) * 0.5 + 1.0) },
        { 1.0f, probe::db (1.0 / 127.0) },
    };
    for (const auto& c : cases)
    {
        set ("global.velSens", c.sens);
        const double soft = play (69, 1, skipFrames + 4800).getRMSLevel (0, skipFrames, 4800);
        const double hard = play (69, 127, skipFrames + 4800).getRMSLevel (0, skipFrames, 4800);
        ASSERT_GT (hard, 0.01);
        EXPECT_NEAR (probe::db (soft / hard), c.softOverHardDb, 0.01) << "sensitivity " << c.sens;
    }
}

TEST_F (VoiceHost, PhaseModulationSidebandsFollowBessel)
{
    // Sine B at the note (ratio 1) modulates sine C at eight times the note; B itself is
    // not on the output. Index = amount 0.2 x 5.5 x level 1 = 1.1 radians.
    solo ('C');
    set (opId ('B', "level"), 1.0f);
    set (opId ('C', "coarse"), linearNorm (8.0f, -2.0f, 24.0f));
    set ("mod.B.C", 0.2f);

    const auto x = window (play (45)); // 110 Hz
    const double rate = session.sampleRate();
    const double fm = 110.0, fc = 880.0;
    // Each line at fc + n fm is the carrier's amplitude times |J_n(1.1)|.
    for (int n = -4; n <= 4; ++n)
    {
        const double expected = masterVolume * std::abs (std::cyl_bessel_j ((double) std::abs (n), 1.1));
        EXPECT_NEAR (probe::db (probe::amplitudeAt (x, rate, fc + n * fm) / expected), 0.0, 0.3) << "sideband " << n;
    }
}

TEST_F (VoiceHost, PanHardToOneSideEmptiesTheOther)
{
    solo ('A');

    struct Case { float pan; int silent; };
    for (const Case c : { Case { 1.0f, 0 }, Case { -1.0f, 1 }, Case { 0.0f, -1 } })
    {
        set (opId ('A', "pan"), linearNorm (c.pan, -1.0f, 1.0f));
        const auto audio = play (57, 127, skipFrames + 4800);
        for (int ch = 0; ch < 2; ++ch)
        {
            if (ch == c.silent)
                EXPECT_LT (audio.getMagnitude (ch, 0, audio.getNumSamples()), 1.0e-6f) << "pan " << c.pan << " ch " << ch;
            else
                EXPECT_GT (audio.getRMSLevel (ch, skipFrames, 4800), 0.05f) << "pan " << c.pan << " ch " << ch;
        }
    }
}

TEST_F (VoiceHost, EqualRatioSidebandsFoldOntoTheHarmonics)
{
    // Sine B modulates sine C, both at the note: the lower sidebands fold onto the upper
    // ones, so harmonic k carries J_(k-1) and (-1)^k J_(k+1). The modulator reaches the
    // carrier one sample late, which turns the folded term by twice the phase step.
    solo ('C');
    set (opId ('B', "level"), 1.0f);
    set ("mod.B.C", 0.2f);

    const auto x = window (play (69));
    const double rate = session.sampleRate();
    const double f = 440.0, beta = 1.1;
    const std::complex<double> turn = std::polar (1.0, -4.0 * std::numbers::pi * f / rate);
    for (int k = 1; k <= 5; ++k)
    {
        const double folded = (k % 2 == 0 ? 1.0 : -1.0) * std::cyl_bessel_j ((double) (k + 1), beta);
        const double expected = masterVolume * std::abs (std::cyl_bessel_j ((double) (k - 1), beta) + folded * turn);
        EXPECT_NEAR (probe::db (probe::amplitudeAt (x, rate, k * f) / expected), 0.0, 0.3) << "harmonic " << k;
    }
}

TEST_F (VoiceHost, OperatorFadesOutJustBelowNyquist)
{
    // At 48 kHz the fade runs from 21.6 kHz (0.45 of the rate) down to nothing at 24 kHz.
    // The top note with the fine ratio reaches up there: f = (1 + fine) x note.
    solo ('B');
    const double top = 440.0 * std::pow (2.0, (127 - 69) / 12.0);

    struct Case { double hz; double gain; };
    const Case cases[] = { { 21000.0, 1.0 }, { 22800.0, 0.5 }, { 23400.0, 0.25 }, { 24500.0, 0.0 } };
    for (const auto& c : cases)
    {
        set (opId ('B', "fine"), (float) (c.hz / top - 1.0));
        const auto x = window (play (127));
        EXPECT_NEAR (probe::amplitudeAt (x, session.sampleRate(), c.hz), masterVolume * c.gain, 1.0e-3) << c.hz << " Hz";
    }
}
