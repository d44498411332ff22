#include "FxRig.h"
#include "HostFixture.h"
#include "SpectrumProbe.h"

#include <cmath>
#include <functional>

// DELAY, REVERB, PHASER, CHORUS and FLANGER in a slot of the FX rack, heard by a host:
// a note on operator A (its 220 Hz saw) with the section filter off goes through slot 0.

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 512;

// FX type choices as the host sees them: index / 25.
constexpr float typeNone = 0.0f;
constexpr float typeDelay = 1.0f / 25.0f;
constexpr float typeReverb = 2.0f / 25.0f;
constexpr float typeChorus = 3.0f / 25.0f;
constexpr float typePhaser = 4.0f / 25.0f;
constexpr float typeFlanger = 5.0f / 25.0f;

// DELAY TIME p0 at 0.5: 0.001 + 1.999 * 0.5^3 s, exactly 12042 frames at 48 kHz.
constexpr int echoFrames = 12042;

class FxUnitsHost : public HostTest
{
protected:
    std::unique_ptr<FxRig> rig (const std::function<void (FxRig&)>& edit) { return makeFxRig (bundle(), edit); }

    juce::AudioBuffer<float> render (const std::function<void (FxRig&)>& edit, int held, int frames)
    {
        auto r = rig (edit);
        return r->error.isEmpty() ? r->playNote (held, frames) : juce::AudioBuffer<float> {};
    }
};

double energy (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length && i < b.getNumSamples(); ++i)
        sum += (double) b.getSample (ch, i) * b.getSample (ch, i);
    return sum;
}

double rms (const juce::AudioBuffer<float>& b, int ch, int start, int length)
{
    return std::sqrt (energy (b, ch, start, length) / juce::jmax (1, length));
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

// The first frame at or after `from` where `a` and `b` differ on either channel, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = from; i < to; ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

// The last frame in [from, to) where `a` and `b` differ on either channel, or -1.
int lastDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from, int to)
{
    for (int i = to - 1; i >= from; --i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return i;
    return -1;
}

// RMS of a - b on the left channel over [start, start + length).
double differenceRms (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int length)
{
    double sum = 0.0;
    for (int i = start; i < start + length; ++i)
    {
        const double d = (double) a.getSample (0, i) - b.getSample (0, i);
        sum += d * d;
    }
    return std::sqrt (sum / length);
}

juce::AudioBuffer<float> concat (std::initializer_list<juce::AudioBuffer<float>> parts)
{
    int total = 0;
    for (const auto& p : parts)
        total += p.getNumSamples();
    juce::AudioBuffer<float> out (2, total);
    int pos = 0;
    for (const auto& p : parts)
    {
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, p, ch, 0, p.getNumSamples());
        pos += p.getNumSamples();
    }
    return out;
}

// The level of `hz` over time: one value every `hop` frames from `start`.
std::vector<double> componentEnvelope (const juce::AudioBuffer<float>& b, double hz, int start, int end, int hop)
{
    constexpr int window = 1024;
    std::vector<double> env;
    for (int pos = start; pos + window <= end; pos += hop)
        env.push_back (probe::hannLevel (b, rate, hz, pos, window));
    return env;
}

// The lag (in envelope steps, within [from, to]) at which the envelope best matches itself.
int envelopePeriod (std::vector<double> env, int from, int to)
{
    double mean = 0.0;
    for (auto v : env)
        mean += v;
    mean /= (double) env.size();
    for (auto& v : env)
        v -= mean;

    int best = from;
    double bestValue = -1.0e300;
    for (int lag = from; lag <= to; ++lag)
    {
        double sum = 0.0;
        const int n = (int) env.size() - lag;
        for (int i = 0; i < n; ++i)
            sum += env[(size_t) i] * env[(size_t) (i + lag)];
        sum /= n;
        if (sum > bestValue)
        {
            bestValue = sum;
            best = lag;
        }
    }
    return best;
}
} // namespace

//==============================================================================
// DELAY

TEST_F (FxUnitsHost, DelayFeedbackHalfMakesEachRepeatAtMostHalfAsLoud)
{
    // FEEDBACK 0.5 and HI-CUT fully open: each pass through the line scales the repeat by
    // 0.5 and the feedback's one-pole high-cut can only take more away.
    const auto out = render ([] (FxRig& r)
    {
        r.slot ("type", typeDelay);
        r.slot ("p1", 0.5f);
        r.slot ("p2", 1.0f);
        r.slot ("p3", 0.0f); // no ping-pong
    }, 1440, 6 * echoFrames + 2400);

    double previous = rms (out, 0, echoFrames, 2400);
    ASSERT_GT (previous, 1.0e-3);
    for (int k = 2; k <= 5; ++k)
    {
        const double level = rms (out, 0, k * echoFrames, 2400);
        EXPECT_LE (level / previous, 0.5 + 1.0e-3) << "repeat " << k;
        // An open high-cut takes little from a 220 Hz saw: the repeat is still near half.
        EXPECT_GT (level / previous, 0.4) << "repeat " << k;
        previous = level;
    }
}

TEST_F (FxUnitsHost, DelayPingPongSendsEachRepeatToTheOtherSide)
{
    struct Case { float pingPong; bool alternates; };
    for (const auto& c : { Case { 1.0f, true }, Case { 0.0f, false } })
    {
        const auto out = render ([&] (FxRig& r)
        {
            r.set ("op.A.pan", 0.0f); // hard left
            r.slot ("type", typeDelay);
            r.slot ("p1", 0.5f);
            r.slot ("p3", c.pingPong);
        }, 1440, 5 * echoFrames + 2400);

        ASSERT_LT (energy (out, 1, 0, 2400), 1.0e-6 * energy (out, 0, 0, 2400)) << "the note is on the left only";
        for (int k = 1; k <= 4; ++k)
        {
            const double left = energy (out, 0, k * echoFrames, 2400);
            const double right = energy (out, 1, k * echoFrames, 2400);
            const bool onRight = c.alternates && k % 2 == 0;
            const double near = onRight ? right : left;
            const double far = onRight ? left : right;
            EXPECT_GT (near, 1.0e-6) << "ping-pong " << c.pingPong << " repeat " << k;
            EXPECT_LT (far, 1.0e-3 * near) << "ping-pong " << c.pingPong << " repeat " << k;
        }
    }
}

TEST_F (FxUnitsHost, DelayAtMixZeroGivesTheInputExactly)
{
    const auto frames = 3 * echoFrames;
    const auto atZero = render ([] (FxRig& r)
    {
        r.slot ("type", typeDelay);
        r.slot ("mix", 0.0f);
    }, 1440, frames);
    const auto none = render ([] (FxRig& r) { r.slot ("type", typeNone); }, 1440, frames);
    const auto off = render ([] (FxRig& r)
    {
        r.slot ("type", typeDelay);
        r.slot ("on", 0.0f);
    }, 1440, frames);
    const auto wet = render ([] (FxRig& r) { r.slot ("type", typeDelay); }, 1440, frames);

    ASSERT_GT (rms (none, 0, 0, 1440), 1.0e-3);
    EXPECT_EQ (firstDifference (atZero, none, 0, frames), -1);
    EXPECT_EQ (firstDifference (atZero, off, 0, frames), -1);
    EXPECT_GT (rms (wet, 0, echoFrames, 2400), 1.0e-3) << "the same slot at the default mix echoes";
}

TEST_F (FxUnitsHost, ATypeSetByTheHostPlaysWithoutWaitingForTheTimer)
{
    // The host edits on the plug-in's message thread, and the plug-in makes the DELAY's
    // line in the edit: a rig whose message loop never runs sounds exactly like a settled one.
    const auto withDelay = [] (FxRig& r) { r.slot ("type", typeDelay); };
    const int frames = echoFrames + 2400;

    FxRig unsettled (bundle());
    ASSERT_TRUE (unsettled.error.isEmpty()) << unsettled.error;
    withDelay (unsettled);
    unsettled.session.render (block); // the block that takes the edits, and no message run
    const auto early = unsettled.playNote (1440, frames);
    const auto settled = render (withDelay, 1440, frames);

    EXPECT_GT (rms (early, 0, echoFrames, 2400), 1.0e-3) << "the echo is there";
    EXPECT_EQ (firstDifference (early, settled, 0, frames), -1);
}

//==============================================================================
// REVERB

TEST_F (FxUnitsHost, HallAtFullSizeAndDecayRingsForAbout22Seconds)
{
    // HALL at SIZE 1 and DECAY 1: comb feedback 0.62 + 0.015 + 0.13 + 0.22 = 0.985, comb
    // lengths 1.45 x (1116..1640) frames at 44.1 kHz, so the sixteen combs ring for 60 dB
    // in 16.8 s (shortest) to 24.65 s (longest). A click gives every comb the same
    // energy; the sum of their sixteen exponential decays, fitted between -5 and -35 dB
    // of its backward integral, falls at 21.9 s per 60 dB. The allpasses smear the tail
    // without changing its slope; 5 % covers what they and the 2 ms burst's spectrum do
    // to the fit, and still catches a feedback 0.001 low (6 % shorter).
    constexpr int burst = 96;
    constexpr int frames = (int) (30.0 * rate);
    const auto out = render ([] (FxRig& r)
    {
        r.slot ("type", typeReverb);
        r.slot ("mix", 1.0f);
        r.slot ("p0", 1.0f); // SIZE
        r.slot ("p1", 1.0f); // DECAY
        r.slot ("p2", 0.0f); // DAMP
        r.slot ("p4", 0.0f); // PREDELAY
        r.slot ("p5", 0.0f); // HALL
    }, burst, frames);
    ASSERT_TRUE (allFinite (out));

    // Schroeder backward integration of both channels from the end of the burst.
    const int start = burst + 480;
    std::vector<double> tail ((size_t) (frames - start) + 1, 0.0);
    for (int i = frames - 1; i >= start; --i)
    {
        const double l = out.getSample (0, i), r = out.getSample (1, i);
        tail[(size_t) (i - start)] = tail[(size_t) (i - start + 1)] + l * l + r * r;
    }
    ASSERT_GT (tail[0], 0.0);

    double n = 0.0, st = 0.0, sd = 0.0, stt = 0.0, slopeSum = 0.0;
    for (size_t i = 0; i < tail.size(); i += 48)
    {
        const double db = 10.0 * std::log10 (tail[i] / tail[0] + 1.0e-300);
        if (db > -5.0 || db < -35.0)
            continue;
        const double t = (double) i / rate;
        n += 1.0;
        st += t;
        sd += db;
        stt += t * t;
        slopeSum += t * db;
    }
    ASSERT_GT (n, 100.0);
    const double slope = (n * slopeSum - st * sd) / (n * stt - st * st); // dB per second
    const double t60 = -60.0 / slope;
    EXPECT_NEAR (t60, 21.9, 0.05 * 21.9);
}

//==============================================================================
// PHASER

namespace
{
// PHASER with its rate synced to 1/4 (division 5 of 14), six stages and no feedback.
void syncedPhaser (FxRig& r, bool synced)
{
    r.slot ("type", typePhaser);
    r.slot ("mix", 1.0f);
    r.slot ("sync", synced ? 1.0f : 0.0f);
    // Synced: the middle of the 1/4 division. Free: the rate law's 2 Hz, cbrt (1.98 / 7.98).
    r.slot ("p0", synced ? 5.5f / 14.0f : (float) std::cbrt (1.98 / 7.98));
    r.slot ("p1", 0.5f); // 1.25 octaves
    r.slot ("p2", 0.0f);
    r.slot ("p3", 0.6f); // 6 stages
    r.slot ("p4", 0.5f); // 537 Hz
}
} // namespace

TEST_F (FxUnitsHost, PhaserSyncedToAQuarterAt120BpmSweepsAtTwoHertz)
{
    auto r = rig ([] (FxRig& x) { syncedPhaser (x, true); });
    ASSERT_TRUE (r->error.isEmpty());
    r->session.setTransport (120.0, 0.0, true);
    const auto out = r->playNote (4 * 48000, 3 * 48000);
    ASSERT_TRUE (allFinite (out));

    // The notches sweep past the second harmonic once up and once down per LFO cycle, so
    // its level repeats with the LFO's period: 1 / 2 Hz = 0.5 s, 200 steps of 120 frames.
    constexpr int hop = 120;
    const auto env = componentEnvelope (out, 440.0, 4800, out.getNumSamples(), hop);
    const int period = envelopePeriod (env, (int) (0.15 * rate / hop), (int) (0.8 * rate / hop));
    EXPECT_NEAR (period * hop / rate, 0.5, 2.0 * hop / rate);

    double lo = 1.0e9, hi = 0.0;
    for (auto v : env)
    {
        lo = std::min (lo, v);
        hi = std::max (hi, v);
    }
    EXPECT_GT (hi, 4.0 * lo) << "the notch passes the harmonic";
}

TEST_F (FxUnitsHost, SyncedPhaserHasTheSamePhaseAtTheSameSongPosition)
{
    // Two instances whose LFOs ran free for different times start at one song position:
    // synced, they sound the same; free-running, they keep their offset (a control).
    for (const bool synced : { true, false })
    {
        auto a = rig ([&] (FxRig& x) { syncedPhaser (x, synced); });
        auto b = rig ([&] (FxRig& x) { syncedPhaser (x, synced); });
        ASSERT_TRUE (a->error.isEmpty() && b->error.isEmpty());
        b->session.render (13 * block); // 0.28 of a 2 Hz cycle more

        a->session.setTransport (120.0, 16.0, true);
        b->session.setTransport (120.0, 16.0, true);
        const auto outA = a->playNote (2 * 48000, 48000);
        const auto outB = b->playNote (2 * 48000, 48000);

        const int from = 4800, length = 48000 - 4800;
        const double level = rms (outA, 0, from, length);
        ASSERT_GT (level, 1.0e-3);
        const double difference = differenceRms (outA, outB, from, length);
        if (synced)
            EXPECT_LT (difference, 1.0e-4 * level);
        else
            EXPECT_GT (difference, 0.05 * level);
    }
}

//==============================================================================
// Slot switching

TEST_F (FxUnitsHost, ASlotSwitchedOffMovesToDryOverFiveMilliseconds)
{
    // The switch reaches the processor with the block that starts at `at`.
    constexpr int at = 47 * block; // the echo is there by now
    constexpr int after = 8 * block;
    constexpr int ramp = 240;      // 5 ms at 48 kHz
    const auto withDelay = [] (FxRig& r)
    {
        r.slot ("type", typeDelay);
        r.slot ("mix", 1.0f);
    };

    auto switched = rig (withDelay);
    auto wet = rig (withDelay);
    auto dry = rig ([] (FxRig& r) { r.slot ("type", typeNone); });
    ASSERT_TRUE (switched->error.isEmpty() && wet->error.isEmpty() && dry->error.isEmpty());

    const auto first = switched->playNote (60 * block, at);
    switched->slot ("on", 0.0f);
    const auto out = concat ({ first, switched->session.render (after) });
    const auto wetOut = wet->playNote (60 * block, at + after);
    const auto dryOut = dry->playNote (60 * block, at + after);

    ASSERT_GT (rms (dryOut, 0, at - ramp, ramp), 1.0e-3);
    EXPECT_EQ (firstDifference (out, wetOut, 0, at), -1) << "wet up to the switch";
    const int lastWet = lastDifference (out, dryOut, at, at + after);
    EXPECT_GE (lastWet, at + ramp - 3) << "not cut at once, and the whole 5 ms";
    EXPECT_LE (lastWet, at + ramp + 1) << "dry once the ramp is down";

    // On the way the output moves from the mixed to the dry signal without a step.
    const double before = differenceRms (out, dryOut, at - ramp, ramp);
    EXPECT_LT (differenceRms (out, dryOut, at + ramp * 3 / 4, ramp / 4), 0.5 * before);
    const auto largestStep = [] (const juce::AudioBuffer<float>& b, int from, int to)
    {
        float s = 0.0f;
        for (int i = from; i < to; ++i)
            s = std::max (s, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
        return s;
    };
    const float usualStep = std::max (largestStep (out, at - ramp, at), largestStep (dryOut, at - ramp, at + ramp));
    EXPECT_LT (largestStep (out, at, at + ramp), 1.5f * usualStep);
}

TEST_F (FxUnitsHost, ChorusToFlangerSwitchesAfterTheRampWithoutNaN)
{
    // The host sets the type from its controller, on the message thread: the FLANGER unit
    // is made at once, so the slot goes from CHORUS to FLANGER without a dry gap.
    constexpr int at = 24 * block;
    constexpr int later = 32 * block;
    constexpr int ramp = 240;
    const auto withChorus = [] (FxRig& r)
    {
        r.slot ("type", typeChorus);
        r.slot ("mix", 1.0f);
    };

    auto changed = rig (withChorus);
    auto dry = rig ([] (FxRig& r) { r.slot ("type", typeNone); });
    ASSERT_TRUE (changed->error.isEmpty() && dry->error.isEmpty());

    const auto chorus = changed->playNote (100 * block, at);
    changed->slot ("type", typeFlanger);
    const auto flanger = changed->session.render (later);
    const auto out = concat ({ chorus, flanger });
    const auto dryOut = dry->playNote (100 * block, at + later);

    ASSERT_TRUE (allFinite (out));
    EXPECT_GT (differenceRms (out, dryOut, at - 4800, 4800), 0.05 * rms (dryOut, 0, at - 4800, 4800))
        << "CHORUS colours the signal before the change";
    const int flangerFrom = at + 2 * ramp;
    EXPECT_GT (differenceRms (out, dryOut, flangerFrom, 8 * block), 0.05 * rms (dryOut, 0, flangerFrom, 8 * block))
        << "FLANGER runs right after CHORUS ramped down";
    EXPECT_LT (out.getMagnitude (0, out.getNumSamples()), 4.0f);
}

//==============================================================================
// PITCH

TEST_F (FxUnitsHost, PitchTwelveSemitonesUpTurns440HzInto880Hz)
{
    // Operator B's sine alone at A4 through PITCH at SEMITONES +12 and FINE centred. The
    // shifted tone is a set of lines 440 + k * sr / W Hz apart (each tap jumps back by the
    // window W when it wraps); a 50 ms window (22 periods of 440 Hz) puts one at 880 Hz.
    constexpr int skip = 9600, window = 65536;
    auto r = rig ([] (FxRig& x)
    {
        x.set ("out.A", 0.0f);
        x.set ("out.B", 1.0f);
        x.slot ("type", 20.0f / 25.0f);
        x.slot ("mix", 1.0f);
        x.slot ("p0", 1.0f);
        x.slot ("p1", 0.5f);
        x.slot ("p2", (0.05f - 0.025f) / 0.095f);
        x.slot ("p3", 0.0f);
        x.slot ("p4", 0.0f); // shifter mode, not FREQSHIFT
    });
    ASSERT_TRUE (r->error.isEmpty());
    const auto out = hostparams::renderHeldNote (r->session, 69, skip + window, skip + window);
    ASSERT_TRUE (allFinite (out));
    const auto x = probe::samples (out, 0, skip, window);
    ASSERT_GT (probe::amplitudeAt (x, rate, 880.0), 1.0e-3);
    const double hz = probe::peakFrequency (x, rate, 880.0, 20.0);
    EXPECT_NEAR (1200.0 * std::log2 (hz / 880.0), 0.0, 2.0) << hz << " Hz";
    EXPECT_LT (probe::amplitudeAt (x, rate, 440.0), 0.01 * probe::amplitudeAt (x, rate, 880.0)) << "no dry tone at mix 1";
}
