// Resolving a resonator's notes into pitches, its default values, the value maps it shares,
// and the bank's voice allocation.

#include "ResonatorRig.h"

#include "engine/fx/FxMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using palix::ResonatorModel;
using palix::ResonatorRequest;

namespace
{
// Builds a model whose first notes have the given offsets. The whole note array is reset first, so
// no gain, fine tuning or side of the default chord survives. The list must fit the model's fixed
// array, since the loop doesn't check.
ResonatorModel notesOf (std::initializer_list<int> offsets, int source = 0)
{
    ResonatorModel m;
    m.source = source;
    m.count = (int) offsets.size();
    m.notes = {};
    int i = 0;
    for (int o : offsets)
        m.notes[(size_t) i++].offset = o;
    return m;
}
} // namespace

TEST (ResonatorPitches, SourcesPlaceTheRoot)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { const char* what; int source; float root; float tune; int lastNote; int scaleRoot; int mask;
                  std::vector<float> pitches; };
    // The pitches are the root plus 0, 3, 7, 10 and 12, the default chord. The KEY root fits 12
    // plus the whole part of 85 times the value: 0.42941177 gives 36.5, so 48, and 0.5 gives 42.5,
    // so 54. Tune runs from -50 to +50 cents around 0.5, which is why NaN read as 0 lands on 11.5.
    // With MIDI the root value becomes an offset from the last note, so 60 can rise no further
    // than 84.
    const Case cases[] = {
        { "KEY at C3", 0, 0.42941177f, 0.5f, -1, 0, 2741, { 48, 51, 55, 58, 60 } },
        { "KEY at C0, tuned up 50 cents", 0, 0.0f, 1.0f, -1, 0, 2741, { 12.5f, 15.5f, 19.5f, 22.5f, 24.5f } },
        { "KEY root is not rounded", 0, 0.5f, 0.5f, -1, 0, 2741, { 54.0f, 57.0f, 61.0f, 64.0f, 66.0f } },
        { "MIDI follows the last note", 1, 0.42941177f, 0.5f, 64, 0, 2741, { 64, 67, 71, 74, 76 } },
        { "MIDI offset limited to two octaves", 1, 1.0f, 0.5f, 60, 0, 2741, { 84, 87, 91, 94, 96 } },
        { "MIDI before any note: nothing", 1, 0.42941177f, 0.5f, -1, 0, 2741, {} },
        { "NaN values count as 0", 0, nan, nan, -1, 0, 2741, { 11.5f, 14.5f, 18.5f, 21.5f, 23.5f } },
    };
    for (const auto& c : cases)
    {
        ResonatorRequest r;
        r.model.source = c.source;
        r.rootValue = c.root;
        r.tuneValue = c.tune;
        r.notes.lastNote = c.lastNote;
        r.scaleRoot = c.scaleRoot;
        r.scaleMask = (int16_t) c.mask;
        const auto list = ResonatorModel::resolvePitches (r);
        // Stops the test on a wrong count, since the loop below indexes the expected list by the
        // resolved one.
        ASSERT_EQ (list.count, (int) c.pitches.size()) << c.what;
        EXPECT_EQ (list.resolved, list.count) << c.what;
        for (int i = 0; i < list.count; ++i)
            EXPECT_NEAR (list.entries[i].pitch, c.pitches[(size_t) i], 1e-4f) << c.what << " " << i;
    }
}

TEST (ResonatorPitches, ScaleDegreesGainsSidesAndLitNotes)
{
    ResonatorRequest r;
    // With source 2 the offsets count scale steps, not semitones. From D at 50, steps 0, 2, 4 and
    // 7 of D major land on 50, 54, 57 and 62.
    r.model = notesOf ({ 0, 2, 4, 7 }, 2);
    r.model.notes[1].gain = -12; // -6 dB
    r.model.notes[2].fine = 30;
    r.model.notes[3].side = 2;
    r.scaleRoot = 2; // D major
    r.rootValue = 0.42941177f;
    const auto list = ResonatorModel::resolvePitches (r);
    ASSERT_EQ (list.count, 4);
    EXPECT_FLOAT_EQ (list.rootPitch, 50.0f);
    EXPECT_FLOAT_EQ (list.entries[0].pitch, 50.0f);
    EXPECT_FLOAT_EQ (list.entries[1].pitch, 54.0f);
    // The fine value is in cents: 57 plus 30 cents is 57.3. The lit note below stays the whole
    // number 57.
    EXPECT_FLOAT_EQ (list.entries[2].pitch, 57.3f);
    EXPECT_FLOAT_EQ (list.entries[3].pitch, 62.0f);
    // Gain is stored in half dB, so -12 is -6 dB and 10^(-6/20) = 0.5011872.
    EXPECT_NEAR (list.entries[1].linGain, 0.5011872f, 1e-6f);
    EXPECT_EQ (list.entries[3].side, 2);
    EXPECT_EQ (list.entries[2].index, 2);
    // The entry keeps the offset as the model holds it, 7 scale steps, although the pitch lies 12
    // semitones above the root.
    EXPECT_EQ (list.entries[3].offset, 7);
    EXPECT_EQ (list.litCount, 4);
    EXPECT_EQ (list.litNotes[2], 57);
    EXPECT_EQ (list.pitchClasses, 3); // D, F#, A and D again
}

TEST (ResonatorPitches, DefaultsAndMaps)
{
    using namespace palix::fx;
    // Listed from p0 to p9. The two engines differ in p3, p7 and p9, and p9 is also the value that
    // selects the engine.
    const float tunedDefaults[10] = { 0.75f, 0.5f, normFromFreq (4000.0), 0.7f, 0.5f, 0.5f, 0.0f, 0.42941177f, 0.25f, 0.25f };
    const float freeDefaults[10] = { 0.75f, 0.5f, normFromFreq (4000.0), 0.35f, 0.5f, 0.5f, 0.0f, 0.41666666f, 0.25f, 0.75f };
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FLOAT_EQ (resonatorDefaultValue (i, 0), tunedDefaults[i]) << i;
        EXPECT_FLOAT_EQ (resonatorDefaultValue (i, 1), freeDefaults[i]) << i;
    }
    // The engines read p7 through different maps, so their defaults aren't interchangeable. TUNED
    // takes whole notes in 85 steps from 12, and FREE takes a continuous 12 + 108 * value:
    // 0.41666666 gives 57.
    EXPECT_EQ (noteFromNorm (resonatorDefaultValue (7, 0)), 48);
    EXPECT_FLOAT_EQ (noteRange12to120 (resonatorDefaultValue (7, 1)), 57.0f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Out-of-range input is held at the ends of the map in both directions, and NaN goes to the
    // lower end, so no invalid frequency reaches a filter.
    EXPECT_FLOAT_EQ (freqFromNorm (-1.0f), 20.0f);
    EXPECT_FLOAT_EQ (freqFromNorm (nan), 20.0f);
    EXPECT_FLOAT_EQ (freqFromNorm (2.0f), 20000.0f);
    EXPECT_NEAR (freqFromNorm (normFromFreq (4000.0)), 4000.0f, 0.05f);
    EXPECT_FLOAT_EQ (normFromFreq (5.0), 0.0f);
    EXPECT_FLOAT_EQ (normFromFreq (1.0e6), 1.0f);
    EXPECT_FLOAT_EQ (noteRange12to120 (nan), 12.0f);
    EXPECT_FLOAT_EQ (noteRange12to120 (-3.0f), 12.0f);
    EXPECT_FLOAT_EQ (noteRange12to120 (1.0f), 120.0f);
    EXPECT_NEAR (rootHzFromNorm (0.42941177f), 130.8128f, 0.01f);
    // 5/12 of the 108-semitone range is 45, so the note is 57, an octave below A 440.
    EXPECT_NEAR (combHzFromNorm (5.0f / 12.0f), 220.0f, 0.01f);
}

TEST (ResonatorBank, PitchesFoldIntoTheirOctaveRange)
{
    using palix::fx::ResonatorBank;
    // Pitches move by whole octaves until they lie within 12 to 108, both ends included. Infinity
    // can't be folded and becomes 60.
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (120.0), 108.0);
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (5.0), 17.0);
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (108.0), 108.0);
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (12.0), 12.0);
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (std::numeric_limits<double>::infinity()), 60.0);
    // From -1000, adding 85 octaves gives 20. Folding -5000 directly would give 16, so the result
    // shows that the limit is applied.
    EXPECT_DOUBLE_EQ (ResonatorBank::wrapPitch (-5000.0), 20.0); // limited to -1000 first
}

TEST (ResonatorBank, ChangedChordsGlideInPitchOrder)
{
    palix::fx::ResonatorBank bank;
    bank.prepare (48000.0);
    // Sets a chord of at most five pitches, the size of t. Each target starts with voice -1, and
    // allocateVoices fills in the real voice, so it must follow setTargets before any voice number
    // is read.
    const auto setPitches = [&] (std::initializer_list<double> pitches)
    {
        palix::fx::ResonatorBank::Target t[5];
        int n = 0;
        for (double p : pitches)
            t[n++] = { p, 1.0f, 0, -1 };
        bank.setTargets (t, n);
        bank.allocateVoices();
    };

    // All voices are silent here, so they are handed out in list order, not in pitch order.
    setPitches ({ 67, 60, 64 });
    const int v67 = bank.getTarget (0).voice, v60 = bank.getTarget (1).voice, v64 = bank.getTarget (2).voice;
    EXPECT_EQ (v67, 0);
    EXPECT_EQ (v60, 1);
    EXPECT_EQ (v64, 2);
    bank.smoothParams (16);

    // Old and new notes are paired by rank: 60 goes to 62, 64 to 65 and 67 to 69. Pairing by list
    // position would send 67 down to 62 and make the voices cross.
    setPitches ({ 62, 65, 69 });
    EXPECT_EQ (bank.getTarget (0).voice, v60);
    EXPECT_EQ (bank.getTarget (1).voice, v64);
    EXPECT_EQ (bank.getTarget (2).voice, v67);
    EXPECT_DOUBLE_EQ (bank.getVoicePitch (v60), 60.0); // still gliding from its old note
    // 1000 steps of 16 samples are a third of a second at 48 kHz, enough for the glide to settle.
    for (int i = 0; i < 1000; ++i)
        bank.smoothParams (16);
    EXPECT_NEAR (bank.getVoicePitch (v60), 62.0, 1e-3);
    EXPECT_NEAR (bank.getVoicePitch (v67), 69.0, 1e-3);

    // a kept note keeps its voice; the new one takes a silent voice
    setPitches ({ 65, 50 });
    EXPECT_EQ (bank.getTarget (0).voice, v64);
    EXPECT_EQ (bank.getTarget (1).voice, 3);
    // A voice that was silent starts right at its note. Only a voice taken over from an old note
    // glides.
    EXPECT_DOUBLE_EQ (bank.getVoicePitch (3), 50.0);
    EXPECT_FALSE (bank.isVoiceActive (v60));

    // an empty list: every voice fades out within a few tens of milliseconds
    setPitches ({});
    std::vector<float> silence (16, 0.0f), l (16), r (16);
    // Integer division gives 187 * 5 = 935 blocks of 16 samples, about 310 ms. The level must then
    // be exactly 0, not merely small.
    for (int i = 0; i < 3000 / 16 * 5; ++i)
    {
        bank.smoothParams (16);
        bank.process (silence.data(), silence.data(), l.data(), r.data(), 16, 16);
    }
    for (int v = 0; v < 5; ++v)
        EXPECT_EQ (bank.getVoiceLevel (v), 0.0) << v;
}

TEST (ResonatorBank, FreezeSetsTheLoopForAnHour)
{
    palix::fx::ResonatorBank bank;
    bank.prepare (48000.0);
    bank.params.freeze = true;
    palix::fx::ResonatorBank::Target t { 60.0, 1.0f, 0, -1 };
    bank.setTargets (&t, 1);
    bank.allocateVoices();
    bank.smoothParams (16);
    // per period the loop keeps 10^(-3 P / (3600 sr)) of its level
    const double period = 48000.0 / 261.6255653005986;
    // A fall of 60 dB is a factor of 10^-3, spread here over an hour. At C4 the period is 183.47
    // samples, so the loop keeps about 0.9999927 of its level per pass.
    const double perPeriod = std::pow (10.0, -3.0 * period / (3600.0 * 48000.0));
    EXPECT_NEAR (bank.getVoiceFeedback (0), perPeriod, 1e-4);

    bank.params.freeze = false;
    palix::fx::ResonatorBank::Target high { 120.0, 1.0f, 0, -1 };
    bank.setTargets (&high, 1);
    bank.allocateVoices();
    bank.smoothParams (16);
    // The requested 120 folds to 108, so the loop runs at about 4186 Hz, and it must do so after a
    // single smoothing step.
    EXPECT_NEAR (bank.getVoicePeriodHz (0), 440.0 * std::pow (2.0, (108.0 - 69.0) / 12.0), 1e-6);
}

TEST (ResonatorBank, ModeChangeCrossfadesARingingVoice)
{
    restest::Rig rig (48000.0, restest::singleNote());
    constexpr int n = 24000;
    std::vector<float> l (n, 0.0f), r (n, 0.0f);
    l[0] = r[0] = 0.05f;
    rig.run (l.data(), r.data(), 12000, 64);
    // p8 moves from 0.25 to 0.75 while the note from the impulse still rings. The input stays
    // silent, so any jump in the output comes from the mode change.
    rig.set (8, 0.75f);
    rig.run (l.data() + 12000, r.data() + 12000, n - 12000, 64);

    double before = 0.0, after = 0.0;
    for (int i = 9600; i < 12000; ++i)
        before = std::max (before, (double) std::abs (l[(size_t) i] - l[(size_t) i - 1]));
    // Starts at sample 12000 and compares it with 11999, so the step across the change itself is
    // counted. The window is 10 ms, against 50 ms for the reference before it.
    for (int i = 12000; i < 12000 + 480; ++i)
        after = std::max (after, (double) std::abs (l[(size_t) i] - l[(size_t) i - 1]));
    EXPECT_LT (after, 1.2 * before);
}
