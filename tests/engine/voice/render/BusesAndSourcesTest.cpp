// The operator buses with pan and width, ring modulation, the sidechain source,
// modulation ramps, the activity table and the allocation-free render.
#include "../core/Analysis.h"
#include "../core/VoiceRig.h"
#include "support/AllocCounter.h"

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

// Four sine operators at fixed 200, 300, 500 and 700 Hz, each into its bus.
void fourOperators (VoiceRig& rig)
{
    const float hz[4] = { 200.0f, 300.0f, 500.0f, 700.0f };
    for (int k = 0; k < 4; ++k)
    {
        rig.setTable (k, makeSineHarmonicTable());
        rig.set (slot::out + k, 1.0f);
        rig.set (slot::level + k, 1.0f);
        rig.set (slot::tune + k, 2.0f);
        rig.set (slot::freq + k, hz[k]);
        rig.set (slot::multi + k, 4.0f);
    }
}
} // namespace

TEST (VoiceBuses, EachOperatorHasItsOwnStereoBus)
{
    VoiceRig rig (48000.0);
    fourOperators (rig);
    rig.noteOn (60, 127);
    const auto buses = rig.render (48000 + 4800);
    const double hz[4] = { 200.0, 300.0, 500.0, 700.0 };
    for (int bus = 0; bus < 4; ++bus)
        for (int side = 0; side < 2; ++side)
        {
            const auto x = from (buses[(size_t) (2 * bus + side)], 4800);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR (voicetest::amplitudeAt (x, hz[k], 48000.0), k == bus ? 1.0 : 0.0, 1e-3)
                    << "bus " << bus << " channel " << side << " operator " << k;
        }
}

// Pan is a balance: +1 takes the operator out of the left channel and moves it into
// the right; width 0 folds a stereo (unison) operator to mono.
TEST (VoiceBuses, PanAndWidth)
{
    struct Case
    {
        const char* what;
        float pan, width;
        int unison;
    };
    const Case cases[] = {
        { "pan +1", 1.0f, 1.0f, 1 },
        { "pan -1", -1.0f, 1.0f, 1 },
        { "pan +0.5", 0.5f, 1.0f, 1 },
        { "unison, full width", 0.0f, 1.0f, 4 },
        { "unison, width 0", 0.0f, 0.0f, 4 },
        { "unison, width 0, pan +1", 1.0f, 0.0f, 4 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::pan, c.pan);
        rig.set (slot::width, c.width);
        rig.set (slot::uni, (float) c.unison);
        rig.set (slot::det, 0.5f);
        rig.noteOn (69, 127);
        const auto buses = rig.render (9600);
        const auto l = from (buses[0], 2400), r = from (buses[1], 2400);

        // Expected from the operator's own stereo output (oL, oR) by the balance rules.
        VoiceRig centre (48000.0);
        centre.set (slot::uni, (float) c.unison);
        centre.set (slot::det, 0.5f);
        centre.noteOn (69, 127);
        const auto raw = centre.render (9600);
        double worst = 0.0;
        for (size_t i = 0; i < l.size(); ++i)
        {
            double oL = raw[0][i + 2400], oR = raw[1][i + 2400];
            if (c.width < 1.0f)
            {
                const double mid = 0.5 * (oL + oR), side = 0.5 * (oL - oR) * c.width;
                oL = mid + side;
                oR = mid - side;
            }
            const double pL = c.pan > 0 ? 1.0 - c.pan : 1.0, pR = c.pan < 0 ? 1.0 + c.pan : 1.0;
            worst = std::max (worst, std::abs (l[i] - (pL * oL + (1.0 - pR) * oR)));
            worst = std::max (worst, std::abs (r[i] - (pR * oR + (1.0 - pL) * oL)));
        }
        EXPECT_LT (worst, 1e-5) << c.what;

        if (c.pan == 1.0f)
        {
            EXPECT_EQ (voicetest::peakAbs (buses[0]), 0.0) << c.what;
        }
        if (c.width == 0.0f && c.pan == 0.0f)
        {
            for (size_t i = 0; i < l.size(); ++i)
                ASSERT_EQ (l[i], r[i]) << c.what;
        }
        if (c.unison > 1 && c.width == 1.0f)
        {
            EXPECT_GT (voicetest::peakAbs ([&] { std::vector<float> d (l.size()); for (size_t i = 0; i < d.size(); ++i) d[i] = l[i] - r[i]; return d; }()), 0.1)
                << c.what;
        }
    }
}

// "op.A.ring" = B multiplies A by mix·B + (1 - mix).
TEST (VoiceSources, RingModulation)
{
    struct Case
    {
        const char* what;
        float mix;
        bool sourceOn;
        double at500, at300, at100; // A at 400 Hz, B at 100 Hz
    };
    const Case cases[] = {
        { "mix 0 leaves A as it is", 0.0f, true, 0.0, 0.0, 0.0 },
        { "mix 1 is the product", 1.0f, true, 0.5, 0.5, 0.0 },
        { "mix 0.5", 0.5f, true, 0.25, 0.25, 0.0 },
        { "mix 1 with the source switched off is silence", 1.0f, false, 0.0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::tune, 2.0f);
        rig.set (slot::freq, 400.0f);
        rig.set (slot::multi, 4.0f);
        rig.setTable (1, makeSineHarmonicTable());
        rig.set (slot::level + 1, 1.0f);
        rig.set (slot::tune + 1, 2.0f);
        rig.set (slot::freq + 1, 100.0f);
        rig.set (slot::multi + 1, 4.0f);
        rig.set (slot::on + 1, c.sourceOn ? 1.0f : 0.0f);
        rig.set (slot::ring, 2.0f); // "B"
        rig.set (slot::ringmix, c.mix);
        rig.noteOn (60, 127);
        const auto buses = rig.render (48000 + 4800);
        const auto a = from (buses[0], 4800);
        EXPECT_NEAR (voicetest::amplitudeAt (a, 500.0, 48000.0), c.at500, 2e-3) << c.what;
        EXPECT_NEAR (voicetest::amplitudeAt (a, 300.0, 48000.0), c.at300, 2e-3) << c.what;
        const double carrier = c.sourceOn ? 1.0 - c.mix : 1.0 - c.mix;
        EXPECT_NEAR (voicetest::amplitudeAt (a, 400.0, 48000.0), carrier, 2e-3) << c.what;
        EXPECT_EQ (voicetest::peakAbs (buses[2]), 0.0) << "B's own output stays at 0: " << c.what;
    }
}

// An AUDIO IN operator plays the sidechain scaled by its gain in dB; with follow 1
// the level follower scales it further by min(1, gain·level).
TEST (VoiceSources, AudioInPlaysTheSidechain)
{
    struct Case
    {
        float gainDb, follow, level;
        double expectedGain;
    };
    const double g6 = std::pow (10.0, 6.0 / 20.0);
    const Case cases[] = {
        { 0.0f, 0.0f, 1.0f, 1.0 },
        { 6.0f, 0.0f, 0.1f, g6 },
        { 6.0f, 1.0f, 0.1f, g6 * g6 * 0.1 },
        { 6.0f, 1.0f, 1.0f, g6 },
        { 40.0f, 0.0f, 1.0f, std::pow (10.0, 24.0 / 20.0) }, // clamped to +24 dB
    };
    for (const auto& c : cases)
    {
        VoiceRig rig (48000.0);
        rig.set (slot::src, 2.0f);
        rig.set (slot::ingain, c.gainDb);
        rig.set (slot::follow, c.follow);
        const int n = 4800;
        std::vector<float> left (n), right (n), level (n, c.level);
        for (int i = 0; i < n; ++i)
        {
            left[(size_t) i] = 0.01f * (float) std::sin (0.05 * i);
            right[(size_t) i] = -0.5f * left[(size_t) i];
        }
        rig.sidechain = { left.data(), right.data(), level.data(), n, 2 };
        rig.noteOn (60, 127);
        const auto buses = rig.render (n, n);
        for (int i = 200; i < n; i += 13)
        {
            ASSERT_NEAR (buses[0][(size_t) i], left[(size_t) i] * c.expectedGain, 1e-6) << c.gainDb << " dB, sample " << i;
            ASSERT_NEAR (buses[1][(size_t) i], right[(size_t) i] * c.expectedGain, 1e-6) << c.gainDb << " dB, sample " << i;
        }
        // Past the captured length the operator is silent.
        rig.sidechain.count = 0;
        EXPECT_EQ (voicetest::peakAbs (rig.render (256)[0]), 0.0);
    }
}

// A level modulation that changes between blocks ramps linearly over the next
// block, reaching the new value at its last sample; without modulation the level
// is not interpolated.
TEST (VoiceModulation, LevelChangesRampAcrossTheBlock)
{
    VoiceRig rig (48000.0);
    rig.set (slot::tune, 2.0f);
    rig.set (slot::freq, 12.0f); // a slow sine: the samples near its crest measure the gain
    rig.set (slot::multi, 4.0f);
    rig.set (slot::out, 0.5f);
    rig.set (slot::phase, 90.0f);
    rig.noteOn (60, 127);
    rig.render (960, 480);

    rig.voice->modValues[45] = 0.3f; // "out.A" + 0.3
    const auto block = rig.render (480, 480)[0];
    double worst = 0.0;
    for (int i = 0; i < 480; ++i)
    {
        const double phase = 2.0 * voicetest::pi * 12.0 * (960 + i) / 48000.0 + 0.5 * voicetest::pi;
        const double gain = 0.5 + 0.3 * (i + 1) / 480.0;
        worst = std::max (worst, std::abs (block[(size_t) i] - gain * std::sin (phase)));
    }
    EXPECT_LT (worst, 1e-4);
}

// The note start is published once into the voice's row of the activity table, and
// the gate drops at note off.
TEST (VoiceActivityTable, NoteStartAndGate)
{
    VoiceRig rig (48000.0, 2);
    rig.set (slot::uni, 3.0f);
    rig.noteOn (60, 127);
    rig.render (256);
    const auto& row = rig.activity->rows[0];
    EXPECT_EQ (row.sequence.load(), 2);
    EXPECT_EQ (row.gate.load(), 1);
    EXPECT_EQ (row.stamp.load(), 1);
    EXPECT_EQ (row.unisonCount[0].load(), 3);
    EXPECT_EQ (row.unisonCount[1].load(), 1);
    EXPECT_EQ (rig.activity->writeIndex.load(), 3 + 1 + 1 + 1);
    for (int u = 0; u < 3; ++u)
        EXPECT_EQ (row.startPhase[u].load(), (uint16_t) (rig.voice->ops[0].unisonStart[u] * 65536.0f));

    rig.render (256);
    EXPECT_EQ (row.sequence.load(), 2); // once per note

    rig.noteOn (64, 127);
    rig.render (256);
    EXPECT_EQ (rig.activity->rows[1].stamp.load(), 2);

    rig.noteOff (60);
    EXPECT_EQ (row.gate.load(), 0);
    EXPECT_EQ (rig.activity->rows[1].gate.load(), 1);
}

// Sixteen voices with every path of the render busy (FM matrix with feedback, sync,
// ring, unison, sidechain, modulation ramps, steals and tails) allocate nothing.
TEST (VoiceRender, AllocatesNothing)
{
    VoiceRig rig (48000.0, 16);
    for (int k = 0; k < 4; ++k)
    {
        rig.setTable (k, makeSawHarmonicTable());
        rig.set (slot::out + k, 0.1f);
        rig.set (slot::level + k, 0.7f);
        rig.set (slot::coarse + k, (float) (k + 1));
        rig.set (slot::uni + k, 3.0f);
        rig.set (slot::det + k, 0.2f);
        rig.set (slot::fb + k, 0.2f);
        for (int j = 0; j < 4; ++j)
            if (j != k)
                rig.set (slot::fmAmount (k, j), 0.1f);
    }
    rig.set (slot::sync + 1, 1.0f);
    rig.set (slot::ring + 2, 4.0f);
    rig.set (slot::src + 3, 2.0f);
    std::vector<float> side (4096, 0.1f);
    rig.sidechain = { side.data(), side.data(), side.data(), 4096, 1 };
    rig.setGlide (0.05f, 0.3f);

    juce::AudioBuffer<float> buffer (8, 512);
    juce::MidiBuffer none;
    rig.synth.renderNextBlock (buffer, none, 0, 512); // warm-up outside the count

    varn::test::AllocationScope scope;
    for (int round = 0; round < 40; ++round)
    {
        rig.synth.noteOn (1, 40 + (round * 7) % 48, 0.8f);
        for (auto* v : rig.voices)
            v->modValues[17] = 0.01f * (float) (round % 5);
        rig.synth.renderNextBlock (buffer, none, 0, 512);
        if (round % 3 == 0)
            rig.synth.noteOff (1, 40 + (round * 5) % 48, 0.0f, true);
    }
    EXPECT_EQ (scope.count(), 0u);
}

namespace
{
// Cycles the operator's phase moves over one rendered block.
double phaseAdvance (VoiceRig& rig, int k, int n)
{
    const double before = rig.voice->ops[k].phase;
    rig.render (n, n);
    const double moved = rig.voice->ops[k].phase - before;
    return moved - std::floor (moved);
}

double wrapped (double cycles) { return cycles - std::floor (cycles); }
} // namespace

// A modulated pitch moves geometrically in steps of 8 samples from the previous
// block's frequency to the new one; the block after a legato retrigger jumps instead.
TEST (VoiceModulation, PitchRampsInStepsOf8AndHoldsAfterALegatoRetrigger)
{
    const double sr = 48000.0, up = std::pow (2.0, 1.0 / 12.0);
    const int n = 480;

    VoiceRig rig (sr);
    rig.set (slot::tune, 1.0f); // SEMI
    rig.noteOn (69, 127);
    rig.render (n, n);
    rig.voice->modValues[25] = 1.0f / 12.0f; // "op.A.semi" + 1
    double expected = 0.0;
    for (int j = 0; j < n / 8; ++j)
        expected += 8.0 * 440.0 * std::pow (up, std::min (1.0, (8.0 * j + 8.0) / n)) / sr;
    EXPECT_NEAR (phaseAdvance (rig, 0, n), wrapped (expected), 2e-4);
    EXPECT_NEAR (phaseAdvance (rig, 0, n), wrapped (440.0 * up * n / sr), 2e-4);

    rig.voice->retriggerLegato (81, 1.0f);
    EXPECT_NEAR (phaseAdvance (rig, 0, n), wrapped (880.0 * up * n / sr), 2e-4);
}

// ENV2-ENV4 move once per block, and only while the processor says a modulation row
// (or the editor) needs them.
TEST (VoiceModulation, ModulationEnvelopesRunOnlyWhenNeeded)
{
    VoiceRig rig (48000.0);
    std::atomic<bool> needed { false };
    rig.links.modEnvelopesNeeded = &needed;
    rig.set (slot::modAttack, 0.01f); // ENV2: 480 samples
    rig.noteOn (60, 127);
    rig.render (240, 240);
    EXPECT_EQ (rig.voice->env[4].level, 0.0f);

    needed = true;
    rig.render (240, 240);
    EXPECT_NEAR (rig.voice->env[4].level, 0.5f, 1e-4f);
    EXPECT_EQ (rig.voice->env[5].stage, Envelope::stageDecay); // ENV3: its default 2 ms attack is over
    rig.render (240, 240);
    EXPECT_EQ (rig.voice->env[4].stage, Envelope::stageDecay);
}

// A note that starts inside a host block is rendered from its own sample onwards,
// and so is the tail of a note stolen there.
TEST (VoiceBuses, SubBlocksWriteFromTheirOwnOffset)
{
    VoiceRig rig (48000.0), reference (48000.0);
    juce::AudioBuffer<float> buffer (8, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 127), 100);
    rig.synth.renderNextBlock (buffer, midi, 0, 512);

    reference.noteOn (69, 127);
    const auto ref = reference.render (412, 412)[0];
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0f) << i;
    for (int i = 100; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), ref[(size_t) (i - 100)]) << i;

    // Stolen at sample 300 of the next block: the first 300 samples are the note as
    // it went on, then the tail and the new note start together.
    const auto refNext = reference.render (512, 512)[0];
    buffer.clear();
    midi.clear();
    midi.addEvent (juce::MidiMessage::noteOn (1, 76, (juce::uint8) 127), 300);
    rig.set (slot::ampAttack, 10.0f);
    rig.synth.renderNextBlock (buffer, midi, 0, 512);
    for (int i = 0; i < 300; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), refNext[(size_t) i], 1e-6f) << i;
    for (int i = 300; i < 512; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), refNext[(size_t) i] * (float) (540 - i) / 240.0f, 1e-3f) << i; // + the new note's slow attack
}
