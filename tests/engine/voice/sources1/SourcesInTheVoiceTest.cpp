// NOISE, PLUCK and FORMANT among the voice's other paths: hard sync, unison, FM, and
// a busy render that stays finite and allocates nothing.
#include "SourceRig.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace palix;
using voicetest::VoiceRig;
using namespace sourcetest;

namespace
{
// Operator B plays `source` at 237 Hz; with `synced` it hard-syncs to operator A, a
// silent 100 Hz sine (a period of 441 samples at 44100 Hz).
std::vector<float> syncedB (Source source, bool synced)
{
    VoiceRig rig (44100.0);
    fixedSource (rig, wave, 100.0f, 0);
    rig.set (slot::out + 0, 0.0f);
    fixedSource (rig, source, 237.0f, 1);
    rig.set (slot::sync + 1, synced ? 1.0f : 0.0f);
    rig.noteOn (60, 127);
    return rig.render (44100)[2];
}

// The largest change from one 441-sample period to the next, relative to the peak.
double periodMismatch (const std::vector<float>& x, size_t from)
{
    double worst = 0.0;
    for (size_t i = from; i + 441 < x.size(); ++i)
        worst = std::max (worst, (double) std::abs (x[i + 441] - x[i]));
    return worst / std::max (voicetest::peakAbs (x, from), 1e-12);
}
} // namespace

// FORMANT restarts its saw at the master's wraps, so its output repeats at the
// master's period; NOISE and PLUCK have no phase to restart and play as if unsynced.
TEST (SynthSources, HardSync)
{
    struct Case
    {
        Source source;
        bool restarts;
    };
    const Case cases[] = { { formant, true }, { noise, false }, { pluck, false } };
    for (const auto& c : cases)
    {
        const auto synced = syncedB (c.source, true), free = syncedB (c.source, false);
        ASSERT_GT (voicetest::peakAbs (synced, 22050), 0.01) << c.source;
        if (c.restarts)
        {
            EXPECT_LT (periodMismatch (synced, 22050), 1e-3) << c.source;
            EXPECT_GT (periodMismatch (free, 22050), 0.1) << c.source;
        }
        else
        {
            for (size_t i = 0; i < synced.size(); ++i)
                ASSERT_EQ (synced[i], free[i]) << "source " << c.source << " sample " << i;
        }
    }
}

// Unison copies of PLUCK and FORMANT spread across the stereo field.
TEST (SynthSources, UnisonSpreadsTheCopies)
{
    for (const Source source : { pluck, formant })
    {
        VoiceRig rig (44100.0);
        fixedSource (rig, source, 220.0f);
        rig.set (slots::pdecay, 10.0f);
        rig.set (slot::uni, 4.0f);
        rig.set (slot::det, 0.3f);
        rig.noteOn (60, 127);
        const auto buses = rig.render (44100);
        const auto l = slice (buses[0], 4410, 22050), r = slice (buses[1], 4410, 22050);
        std::vector<float> side (l.size());
        for (size_t i = 0; i < l.size(); ++i)
            side[i] = l[i] - r[i];
        EXPECT_GT (rms (side), 0.1 * rms (l)) << source;
        EXPECT_GT (rms (l), 0.01) << source;
        EXPECT_TRUE (allFinite (buses)) << source;
    }
}

// An operator's FM input moves where a PLUCK string is read and where a FORMANT
// saw is read: a modulated source differs from the plain one but stays bounded.
TEST (SynthSources, PhaseModulationReachesTheSources)
{
    for (const Source source : { pluck, formant })
    {
        auto render = [source] (float amount)
        {
            VoiceRig rig (44100.0);
            fixedSource (rig, wave, 330.0f, 0);
            rig.set (slot::out + 0, 0.0f);
            fixedSource (rig, source, 220.0f, 1);
            rig.set (slots::pdecay + 1, 10.0f);
            rig.set (slot::fmAmount (0, 1), amount);
            rig.noteOn (60, 127);
            return rig.render (22050)[2];
        };
        const auto plain = render (0.0f), modulated = render (0.3f);
        double difference = 0.0;
        for (size_t i = 0; i < plain.size(); ++i)
            difference = std::max (difference, (double) std::abs (plain[i] - modulated[i]));
        EXPECT_GT (difference, 0.05) << source;
        EXPECT_LT (voicetest::peakAbs (modulated), 4.0) << source;
    }
}

// Sixteen voices with all three sources busy (unison, FM into them, modulated tilt,
// crunch, pick, stiffness, vowel and shift, steals and tails) at several rates:
// nothing but finite samples, and no allocation while rendering.
TEST (SynthSources, BusyRenderIsFiniteAndAllocatesNothing)
{
    for (const double sr : { 44100.0, 96000.0, 22050.0 })
    {
        VoiceRig rig (sr, 16);
        const Source sources[4] = { noise, pluck, formant, pluck };
        for (int k = 0; k < 4; ++k)
        {
            rig.set (slot::src + k, (float) sources[k]);
            rig.set (slot::out + k, 0.05f);
            rig.set (slot::level + k, 0.8f);
            rig.set (slot::coarse + k, (float) (k + 1));
            rig.set (slot::uni + k, (float) (1 + k));
            rig.set (slot::det + k, 0.4f);
            rig.set (slots::pstretch + k, 0.7f);
            rig.set (slots::breath + k, 0.4f);
            rig.set (slots::pexcite + k, (float) (k % 3));
            for (int j = 0; j < 4; ++j)
                if (j != k)
                    rig.set (slot::fmAmount (j, k), 0.15f);
        }
        rig.set (slots::crunch, 0.3f);
        rig.set (slots::ncolour, 3.0f);
        rig.set (slot::fb + 1, 0.3f);
        rig.set (slot::sync + 2, 1.0f);
        rig.set (slots::pdecay + 3, 0.0f);
        rig.set (slots::pdecay + 1, 60.0f);

        juce::AudioBuffer<float> buffer (8, 512);
        juce::MidiBuffer none;
        bool finite = true;
        auto check = [&] (int n)
        {
            for (int c = 0; c < 8; ++c)
                for (int i = 0; i < n; ++i)
                    finite = finite && std::isfinite (buffer.getSample (c, i));
        };
        rig.synth.noteOn (1, 60, 0.8f);
        // The voices add into the buffer, whose memory starts as whatever it held before.
        buffer.clear();
        rig.synth.renderNextBlock (buffer, none, 0, 512); // warm-up outside the count
        check (512);

        varn::test::AllocationScope scope;
        for (int round = 0; round < 48; ++round)
        {
            rig.synth.noteOn (1, 20 + (round * 11) % 100, 0.9f);
            for (auto* v : rig.voices)
                for (int k = 0; k < 4; ++k)
                {
                    const float wobble = 0.25f * (float) ((round + k) % 5 - 2);
                    v->modValues[dests::tilt + k] = wobble;
                    v->modValues[dests::crunch + k] = 0.5f * std::abs (wobble);
                    v->modValues[dests::ppick + k] = wobble;
                    v->modValues[dests::pstretch + k] = -wobble;
                    v->modValues[dests::vowel + k] = wobble;
                    v->modValues[dests::fshift + k] = wobble;
                    v->keyTrack.amounts[(size_t) (8 + k)] = 12.0f * wobble;
                }
            const int n = 64 + (round * 37) % 449;
            buffer.clear();
            rig.synth.renderNextBlock (buffer, none, 0, n);
            check (n);
            if (round % 3 == 0)
                rig.synth.noteOff (1, 20 + (round * 5) % 100, 0.0f, true);
            if (round % 7 == 0)
                rig.voices[(size_t) round % 16]->ops[1].reseedPluck();
        }
        EXPECT_EQ (scope.count(), 0u) << sr;
        EXPECT_TRUE (finite) << sr;
    }
}
