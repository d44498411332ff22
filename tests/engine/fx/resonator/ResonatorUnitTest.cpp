// The RESONATOR unit: TUNED tuning and decay, freeze, the FREE combs, the engine
// crossfade, note following and the display.

#include "ResonatorRig.h"

#include "support/AllocCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

using namespace restest;
using palix::fx::Resonator;

TEST (ResonatorTuned, DefaultChordRingsAtItsNotes)
{
    Rig rig;
    ASSERT_FLOAT_EQ (rig.p[7], 0.42941177f);
    // 2^17 samples match the default transform size of peakFrequency. A bin is 0.37 Hz wide, while
    // 3 cents at 130.8 Hz are only 0.23 Hz, so the check relies on interpolation between bins.
    const auto ir = rig.impulseResponse (1 << 17);

    for (double hz : { 130.8128, 155.5635, 195.9977, 233.0819, 261.6256 })
    {
        // The search spans about half a semitone to each side. The closest notes of the chord are
        // two semitones apart, so no neighbour can be taken for the peak.
        const double found = peakFrequency (ir, rig.sampleRate, hz * 0.97, hz * 1.03);
        EXPECT_NEAR (cents (found, hz), 0.0, 3.0) << hz;
    }
    EXPECT_EQ (rig.unit->getPitchList().count, 5);
    EXPECT_FLOAT_EQ (rig.unit->getPitchList().rootPitch, 48.0f);
}

TEST (ResonatorTuned, TuningHoldsAtHighRatesAndModeB)
{
    // Both ends of the pitch range are covered. Note 96 at 192 kHz has a period of only 91.7
    // samples, where one sample too many would be 19 cents flat, so the loop needs a fractional
    // delay. Note 24 at 96 kHz needs a loop of about 2935 samples.
    struct Case { double rate; float p8; int note; double hz; };
    // MODE B loops at half the period with the sign inverted: the same fundamental.
    for (auto c : { Case { 192000.0, 0.25f, 96, 2093.005 }, Case { 44100.0, 0.75f, 60, 261.6256 },
                    Case { 96000.0, 0.25f, 24, 32.7032 } })
    {
        Rig rig (c.rate, singleNote());
        rig.set (8, c.p8);
        rig.set (7, rootOf (c.note));
        const auto ir = rig.impulseResponse (1 << 17);
        const double found = peakFrequency (ir, c.rate, c.hz * 0.97, c.hz * 1.03, 0, 17);
        EXPECT_NEAR (cents (found, c.hz), 0.0, 3.0) << c.rate << " " << c.note;
    }
}

TEST (ResonatorTuned, DecayTimeFollowsP0AndPitch)
{
    struct Case { int note; bool constDecay; double expected; };
    // The decay time scales with the square root of C4 over the note's frequency. An octave down,
    // C3 rings 1.414 times as long, 1.095 s, and C5 rings 0.548 s. With constDecay the pitch has
    // no influence and C3 stays at 0.775 s.
    const double base = 0.05 * std::sqrt (240.0); // p0 0.5: 0.775 s at C4
    for (auto c : { Case { 60, false, base }, Case { 48, false, base * std::sqrt (261.6256 / 130.8128) },
                    Case { 72, false, base * std::sqrt (0.5) }, Case { 48, true, base } })
    {
        auto model = singleNote();
        // Set before the Rig is made, because its constructor publishes the model.
        model.constDecay = c.constDecay;
        Rig rig (48000.0, model);
        rig.set (0, 0.5f);
        rig.set (7, rootOf (c.note));
        const auto ir = rig.impulseResponse (48000 * 2);
        const double hz = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        // Measured from the fall between 0.1 s and 0.5 s. For the 0.775 s case that is about 31
        // dB, and 60 * 0.4 / 31 leads back to 0.775 s.
        EXPECT_NEAR (t60 (ir, 48000.0, hz, 0.1, 0.5), c.expected, c.expected * 0.02) << c.note;
    }
}

TEST (ResonatorTuned, FreezeHoldsAndStaysFinite)
{
    Rig rig (48000.0, singleNote());
    // The top end of p0 freezes the loop, and 0.97 already counts as frozen.
    rig.set (0, 0.97f);
    const auto ir = rig.impulseResponse (48000 * 10);
    const double c3 = 130.8128;
    const double early = toneDb (ir, 48000.0, c3, 48000, 4800), late = toneDb (ir, 48000.0, c3, 48000 * 10 - 4800, 4800);
    // Guards the next check: two silent windows would also differ by less than 0.5 dB. The windows
    // start at 1 s and at 9.9 s.
    EXPECT_GT (early, -60.0);
    EXPECT_LT (std::abs (early - late), 0.5);

    // Loud noise into a frozen chord: the bank limits itself and nothing overflows.
    Rig loud;
    loud.set (0, 1.0f);
    std::vector<float> l (48000 * 3), r (48000 * 3);
    uint32_t x = 1234567u;
    // Noise peaking at 2.0 fills the first two seconds. The third stays at the zeros the vectors
    // start with, so only the frozen voices sound there.
    for (size_t i = 0; i < 48000 * 2; ++i)
    {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        l[i] = r[i] = ((float) (x >> 8) / 16777216.0f - 0.5f) * 4.0f;
    }
    loud.run (l.data(), r.data(), (int) l.size());
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
        ASSERT_LE (std::abs (l[i]), 0.97f) << i;
    }
    EXPECT_GT (rmsDb (l, 48000 * 2 + 24000, 4800), -40.0); // still ringing after the noise stopped
    // The gain the bank turned down under the noise is still below 1 a second after it stopped.
    EXPECT_LT (loud.unit->getBank().getAutoGain(), 1.0f);
}

TEST (ResonatorFree, PairsAboveTheLimitStaySilent)
{
    struct Case { float note; int stack; float p0; std::array<bool, 4> on; };
    // A pair sounds only if it is within the stack and its frequency is below the limit. At 8 kHz
    // the second harmonic, 16 kHz, is below 0.4 * 48000 = 19200 Hz, but the third, 24 kHz, is not.
    // With p0 at 0.25 the limit is 9600 Hz, so only the first pair is left. At note 57, 220 Hz,
    // the stack alone decides.
    const Case cases[] = {
        { 69.0f + 12.0f * std::log2 (8000.0f / 440.0f), 3, 0.75f, { true, true, false, false } },
        { 57.0f, 3, 0.75f, { true, true, true, false } },
        { 57.0f, 4, 0.75f, { true, true, true, true } },
        // negative feedback halves the limit: 8 kHz is already above 0.2 sr at harmonic 2
        { 69.0f + 12.0f * std::log2 (8000.0f / 440.0f), 3, 0.25f, { true, false, false, false } },
    };
    for (const auto& c : cases)
    {
        palix::ResonatorModel model;
        model.stack = c.stack;
        Rig rig (48000.0, model, 1);
        rig.set (0, c.p0);
        // The inverse of noteRange12to120: note 57 becomes 45 / 108 = 0.41667.
        rig.set (7, (c.note - 12.0f) / 108.0f);
        std::vector<float> l (4800, 0.0f), r (4800, 0.0f);
        l[0] = r[0] = 0.1f;
        rig.run (l.data(), r.data(), 4800);
        EXPECT_NEAR (rig.unit->getFreeHz(), 440.0f * std::pow (2.0f, (c.note - 69.0f) / 12.0f), 0.5f);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (rig.unit->isPairActive (k), c.on[(size_t) k]) << c.note << " pair " << k + 1;
    }
}

TEST (ResonatorFree, RingsAtItsNoteAndFollowsMidi)
{
    palix::ResonatorModel model;
    model.followMidi = true;
    // Without glide the unit is on the new note from the start, so the impulse response holds one
    // steady pitch.
    model.glide = 0;
    Rig rig (48000.0, model, 1);
    rig.set (3, 0.0f); // no spread between the sides
    rig.notes.afterChain.lastNote = 69;
    rig.notes.afterChain.count = 1;
    rig.notes.afterChain.notes[0] = 69;
    rig.notes.afterChain.valid = 1;

    const auto ir = rig.impulseResponse (1 << 15);
    // With p7 at its default of note 57, the unit plays the last MIDI note, 69, itself.
    EXPECT_NEAR (rig.unit->getCurrentNote(), 57.0f + 12.0f, 1e-3f);
    // The order of 15 matches the 2^15 samples recorded above. The default of 17 would fill three
    // quarters of the window with zeros.
    const double found = peakFrequency (ir, 48000.0, 400.0, 480.0, 0, 15);
    EXPECT_NEAR (cents (found, 440.0), 0.0, 5.0);
}

TEST (ResonatorEngines, CrossfadeTurnsBackWithoutAClick)
{
    Rig rig;
    constexpr int n = 48000;
    std::vector<float> l (n), r (n);
    for (int i = 0; i < n; ++i)
        l[(size_t) i] = r[(size_t) i] = 0.2f * std::sin (2.0f * 3.14159265f * 220.0f * (float) i / 48000.0f);

    const int switchAt = 24000, back = switchAt + 96; // back within 2 ms
    rig.run (l.data(), r.data(), switchAt, 512);
    rig.set (9, 0.75f);
    EXPECT_EQ (rig.unit->getEngine(), Resonator::free);
    // Checked before any audio runs: changing p9 starts the fade within update, at its full
    // length.
    EXPECT_EQ (rig.unit->getFadeLeft(), rig.unit->getFadeLength());
    rig.run (l.data() + switchAt, r.data() + switchAt, back - switchAt, 512);
    rig.set (9, 0.25f);
    EXPECT_EQ (rig.unit->getEngine(), Resonator::tuned);
    EXPECT_EQ (rig.unit->getFromEngine(), Resonator::free);
    // After 96 samples of a fade of length L, L - 96 are left. Turning round makes the 96 already
    // done the part still to go, so the blend continues from where it stood. A restart would jump
    // back to a full L.
    EXPECT_EQ (rig.unit->getFadeLeft(), 96); // reversed, not restarted
    rig.run (l.data() + back, r.data() + back, n - back, 512);
    EXPECT_EQ (rig.unit->getFadeLeft(), 0);

    double before = 0.0, around = 0.0;
    for (int i = switchAt - 2400; i < switchAt; ++i)
        before = std::max (before, (double) std::abs (l[(size_t) i] - l[(size_t) i - 1]));
    // Covers the switch, the turn 96 samples later and 600 samples more, so the whole way back
    // lies inside. The steady sine before the switch sets the scale for a normal step between
    // samples.
    for (int i = switchAt; i < back + 600; ++i)
        around = std::max (around, (double) std::abs (l[(size_t) i] - l[(size_t) i - 1]));
    EXPECT_LT (around, 1.5 * before + 1e-4);
}

TEST (ResonatorNotes, MidiSourceWaitsForANoteAndKeepsTheLast)
{
    palix::ResonatorModel model;
    model.source = 1;
    Rig rig (48000.0, model);
    std::vector<float> l (2048, 0.0f), r (2048, 0.0f);
    // No note has arrived yet, so the list stays empty and no voice may start.
    rig.run (l.data(), r.data(), 2048);
    EXPECT_EQ (rig.unit->getPitchList().count, 0);
    for (int v = 0; v < 5; ++v)
        EXPECT_FALSE (rig.unit->getBank().isVoiceActive (v));

    // In order: the held count, the held notes, the last note and the valid flag.
    rig.notes.afterChain = { 1, { 62 }, 62, 1 };
    rig.run (l.data(), r.data(), 2048);
    ASSERT_EQ (rig.unit->getPitchList().count, 5);
    EXPECT_FLOAT_EQ (rig.unit->getPitchList().entries[0].pitch, 62.0f);

    // keys released: the list is no longer valid, but the last note stays
    rig.notes.afterChain.valid = 0;
    rig.notes.afterChain.count = 0;
    rig.run (l.data(), r.data(), 2048);
    EXPECT_FLOAT_EQ (rig.unit->getPitchList().entries[0].pitch, 62.0f);

    palix::fx::ResonatorDisplay shown;
    ASSERT_TRUE (rig.display.read (shown));
    EXPECT_EQ (shown.count, 5);
    EXPECT_EQ (shown.lastNote, 62);
    EXPECT_FLOAT_EQ (shown.rootPitch, 62.0f);
    // Bit n of lowMask stands for note n. The 1 must be 64 bits wide, since a shift by 62
    // overflows an int.
    EXPECT_NE (shown.lowMask & (uint64_t { 1 } << 62), 0u);

    // the keys as played are followed only with KEYS AS PLAYED
    rig.notes.played = { 1, { 50 }, 50, 1 };
    // The model still follows the notes after the chain, so the 50 played must not move the root
    // from 62.
    rig.run (l.data(), r.data(), 512);
    EXPECT_FLOAT_EQ (rig.unit->getPitchList().entries[0].pitch, 62.0f);
    model.afterChain = false;
    // Changing the local model does nothing by itself. The unit sees afterChain only once the
    // model is published again and the next block runs.
    rig.feed.publish (model);
    rig.run (l.data(), r.data(), 512);
    EXPECT_FLOAT_EQ (rig.unit->getPitchList().entries[0].pitch, 50.0f);
}

TEST (ResonatorNotes, UnchangedInputLeavesTheDisplayAlone)
{
    Rig rig;
    std::vector<float> l (64, 0.0f), r (64, 0.0f);
    rig.run (l.data(), r.data(), 64);
    palix::fx::ResonatorDisplay first, second;
    ASSERT_TRUE (rig.display.read (first));
    // The run above already synced these same notes, so a second call must find nothing new and
    // publish nothing.
    rig.unit->syncNotes (rig.notes);
    ASSERT_TRUE (rig.display.read (second));
    EXPECT_EQ (first.counter, second.counter);

    rig.notes.scaleRoot = 2; // a new context recomputes and publishes
    rig.unit->syncNotes (rig.notes);
    ASSERT_TRUE (rig.display.read (second));
    // Exactly one more: a change is published once per sync, not once per changed value.
    EXPECT_EQ (second.counter, first.counter + 1);
}

TEST (ResonatorUnit, AudioThreadWorkAllocatesNothing)
{
    Rig tuned, freeRig (48000.0, {}, 1);
    std::vector<float> l (4096, 0.01f), r (4096, 0.01f);
    // Both units run once before counting starts, and the buffers already exist, so only the
    // repeated audio work is measured.
    tuned.run (l.data(), r.data(), 512);
    freeRig.run (l.data(), r.data(), 512);

    varn::test::AllocationScope scope;
    for (auto* rig : { &tuned, &freeRig })
    {
        rig->notes.afterChain = { 2, { 60, 64 }, 60, 1 };
        // Each rig switches to the engine it isn't using, so the crossfade runs in both directions
        // while allocations are counted.
        rig->set (9, rig == &tuned ? 0.75f : 0.25f); // through an engine switch
        rig->set (8, 0.75f);
        // Blocks of 300 don't divide 4096: after 13 of them a short block of 196 is left, so
        // changing block sizes are covered too. The mono run and the reset below must also stay
        // free of allocations.
        rig->run (l.data(), r.data(), 4096, 300);
        rig->run (l.data(), nullptr, 700, 700);
        rig->unit->reset();
        rig->run (l.data(), r.data(), 512);
    }
    EXPECT_EQ (scope.count(), 0u);
}
